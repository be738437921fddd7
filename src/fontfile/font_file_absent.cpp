// Font files in a build without FreeType: none can be read.
#include "fontfile/font_file.h"
#include "fontfile/font_program.h"

namespace metrix {

namespace {

// The leading "!" marks the error as fatal, as font_file.h describes for the results that carry
// it.
std::string no_font_files(std::string_view name) {
    return "! this build of metrix reads no font files (it was built without FreeType): " +
           std::string(name) + "; convert an AFM file instead";
}

}  // namespace

// The bytes are never looked at, so even an empty or damaged file gives this same error. `metrics`
// stays empty, which tells the caller that the read failed.
font_file_result read_font_bytes(std::span<const uint8_t>, std::string_view name,
                                 const feature_request &, const kern_choice &) {
    font_file_result result;
    result.error = no_font_files(name);
    return result;
}

// Nothing is deferred: `boxes` stays null and the bytes are dropped on return.
font_file_result read_font_deferring_boxes(std::vector<uint8_t> bytes, std::string_view name,
                                           const feature_request &request,
                                           const kern_choice &kerned) {
    return read_font_bytes(bytes, name, request, kerned);
}

// `bytes` must not be null, since it is dereferenced for the call although its contents go unused.
font_file_result read_font_deferring_boxes(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                           std::string_view name, const feature_request &request,
                                           const kern_choice &kerned) {
    return read_font_bytes(*bytes, name, request, kerned);
}

font_info_result read_font_info(std::span<const uint8_t>, std::string_view name) {
    font_info_result result;
    result.error = no_font_files(name);
    return result;
}

// Unlike the errors above, this one has no leading "!" and does not name the file.
font_program_facts read_font_program(std::span<const uint8_t>, std::string_view) {
    font_program_facts facts;
    facts.readable = false;
    facts.error = "this build reads no font programs (it was built without FreeType)";
    return facts;
}

}  // namespace metrix
