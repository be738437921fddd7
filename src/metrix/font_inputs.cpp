// Reading the converter's inputs.
#include "metrix/font_inputs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "metrix/messages.h"
#include "metrix/output_files.h"

namespace metrix {
namespace {

// unique_ptr doesn't call its deleter for a null pointer, so a failed fopen needs no test before
// clean-up.
struct file_closer {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

}  // namespace

bool read_stream(std::FILE *stream, std::string &out) {
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, stream)) > 0) {
        out.append(block, n);
    }
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
    // After an error, out keeps the bytes read so far.
    return std::ferror(stream) == 0;
}

std::optional<std::string> find_along_path(const std::string &name, trv_file_format format,
                                           bool must_exist) {
    char *found = trv_find_file(name.c_str(), format, must_exist ? 1 : 0);
    if (found == nullptr) {
        return std::nullopt;
    }
    std::string path = found;
    // The library hands over an allocated string, so it is copied first and then freed.
    std::free(found);
    return path;
}

std::string read_text_file(const std::string &name) {
    file_ptr in(std::fopen(name.c_str(), "rb"));
    std::string text;
    if (!in || !read_stream(in.get(), text)) {
        conv_error("! can't read " + name + ": " + std::strerror(errno));
    }
    check_not_output(in.get());
    return text;
}

// The area is joined as it stands and must bring its own separator: "fonts/" and "cmr10" give
// "fonts/cmr10.tfm". With an area, the search path is not tried.
std::optional<tfm_file> read_mapped_tfm(const std::string &area, const std::string &name) {
    std::string path = area + name + ".tfm";
    if (area.empty()) {
        std::optional<std::string> found = find_along_path(path, TRV_FMT_TFM, false);
        if (!found) {
            return std::nullopt;
        }
        path = *found;
    }
    file_ptr in(std::fopen(path.c_str(), "rb"));
    std::string bytes;
    if (!in || !read_stream(in.get(), bytes)) {
        return std::nullopt;
    }
    check_not_output(in.get());
    std::string error;
    // The error text is dropped: the caller gets none for a missing, unreadable or malformed file
    // alike.
    return read_tfm_bytes(std::vector<unsigned char>(bytes.begin(), bytes.end()), error);
}

}  // namespace metrix
