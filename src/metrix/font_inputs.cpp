// Reading the files that property lists are made from and compiled against.
#include "metrix/font_inputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "metrix/messages.h"
#include "metrix/output_files.h"
#include "trove/trove.h"

namespace metrix {
namespace {

struct file_closer {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// The whole stream; false on a read error.
bool read_all(std::FILE *in, std::string &out) {
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, in)) > 0) {
        out.append(block, n);
    }
    return std::ferror(in) == 0;
}

}  // namespace

std::string read_text_file(const std::string &name) {
    file_ptr in(std::fopen(name.c_str(), "rb"));
    std::string text;
    if (!in || !read_all(in.get(), text)) {
        conv_error("! can't read " + name + ": " + std::strerror(errno));
    }
    check_not_output(in.get());
    return text;
}

std::optional<tfm_file> read_mapped_tfm(const std::string &area, const std::string &name) {
    std::string path = area + name + ".tfm";
    if (area.empty()) {
        char *found = trv_find_file(path.c_str(), TRV_FMT_TFM, 0);
        if (found == nullptr) {
            return std::nullopt;
        }
        path = found;
        std::free(found);
    }
    file_ptr in(std::fopen(path.c_str(), "rb"));
    std::string bytes;
    if (!in || !read_all(in.get(), bytes)) {
        return std::nullopt;
    }
    check_not_output(in.get());
    std::string error;
    return read_tfm_bytes(std::vector<unsigned char>(bytes.begin(), bytes.end()), error);
}

}  // namespace metrix
