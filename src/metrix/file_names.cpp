// The names of the converter's inputs and outputs as typed: suffixes and base names.
#include "metrix/file_names.h"

namespace metrix {

bool has_suffix(std::string_view name) {
    size_t dot = name.rfind('.');
    return dot != std::string_view::npos &&
           name.find_first_of("/\\", dot) == std::string_view::npos;
}

std::string default_tfm_name(const std::string &afm_name) {
    // Beside a URL no file can be written: the TFM file of a downloaded AFM goes into the
    // current directory, under the URL's last component.
    const bool url = afm_name.starts_with("http://") || afm_name.starts_with("ftp://");
    if (!url) {
        return afm_name;
    }
    return afm_name.substr(afm_name.find_last_of('/') + 1);
}

std::string output_base_of(std::string_view tfm_name) {
    if (tfm_name.ends_with(".tfm"))
        tfm_name.remove_suffix(4);
    size_t separator = tfm_name.find_last_of("/:\\");
    if (separator != std::string_view::npos)
        tfm_name.remove_prefix(separator + 1);
    return std::string(tfm_name);
}

}  // namespace metrix
