// Font files as input: recognised by their names, read whole, reported in the converter's way.
#include "metrix/font_file.h"

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "metrix/font_program.h"
#include "metrix/metrics_model.h"
#include "metrix/model.h"

namespace metrix {

namespace {

bool ends_with_ignoring_case(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size())
        return false;
    name.remove_prefix(name.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != suffix[i])
            return false;
    }
    return true;
}

// Far below what the 32-bit offsets of a font file reach, and above the largest fonts made
// (collections of CJK fonts come to some 100 MB): more is no font, as /dev/zero or a pipe
// that never ends is none.
constexpr size_t max_font_file_mb = 256;
constexpr size_t max_font_file_bytes = max_font_file_mb << 20;

// The whole stream: in one read where its size is known (a font file is read at the
// start of every conversion, and growing a buffer block by block costs more than the
// read), else block by block (a pipe). None when it is larger than a font file can be.
std::optional<std::vector<uint8_t>> read_all_bytes(std::FILE *stream) {
    std::vector<uint8_t> bytes;
    long size = -1;
    if (std::fseek(stream, 0, SEEK_END) == 0) {
        size = std::ftell(stream);
        std::rewind(stream);
    }
    if (size > 0) {
        if (static_cast<unsigned long>(size) > max_font_file_bytes)
            return std::nullopt;
        bytes.resize(static_cast<size_t>(size) + 1);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), stream));
    }
    uint8_t block[1 << 16];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, stream)) > 0) {
        if (bytes.size() + n > max_font_file_bytes)
            return std::nullopt;
        bytes.insert(bytes.end(), block, block + n);
    }
    return bytes;
}

feature_request requested_features() {
    feature_request request;
    request.features = options.features;
    request.liga = options.liga;
    request.kern = options.kern;
    request.language = {options.script, options.language};
    return request;
}

}  // namespace

std::vector<uint8_t> read_font_stream(std::FILE *stream, std::string_view name) {
    std::optional<std::vector<uint8_t>> bytes = read_all_bytes(stream);
    bool failed = std::ferror(stream) != 0;
    trv_traced_fclose(stream);
    if (failed)
        conv_error("! can't read font file " + std::string(name));
    if (!bytes) {
        conv_error("! font file " + std::string(name) + " is larger than " +
                   std::to_string(max_font_file_mb) + " MB, more than any font holds");
    }
    return std::move(*bytes);
}

bool is_font_file_name(std::string_view name) {
    return ends_with_ignoring_case(name, ".otf") || ends_with_ignoring_case(name, ".ttf");
}

trv_file_format font_file_format(std::string_view name) {
    return ends_with_ignoring_case(name, ".otf") ? TRV_FMT_OPENTYPE : TRV_FMT_TRUETYPE;
}

void read_font_file(std::FILE *stream, std::string_view name, const kern_choice &kerned) {
    auto bytes = std::make_shared<const std::vector<uint8_t>>(read_font_stream(stream, name));
    // The boxes are read as the steps need them, unless -e or -s transform them: a value out of
    // range must then stop the conversion at once, as it stops that of the AFM.
    make_font_program(bytes, name);
    bool deferred = options.efactor == 1.0f && options.slant == 0.0f;
    feature_request request = requested_features();
    font_file_result result =
        deferred ? read_font_deferring_boxes(std::move(bytes), name, request, kerned)
                 : read_font_bytes(*bytes, name, request, kerned);
    if (!result.metrics)
        conv_error(result.error);
    for (const std::string &warning : result.warnings)
        conv_error(warning);
    report_font_program();
    install_metrics(*result.metrics, std::move(result.boxes));
    glyph_substitutions = std::move(result.substitutions);
}

}  // namespace metrix
