// The options -f (GSUB features) and -l (script and language system) of font-file input.
#pragma once

#include <string>

namespace metrix {

/// -f TAGS: turns on the comma-separated features; "-TAG" turns one off again (liga and kern,
/// which are on from the start, too). Fatal for a tag that is no OpenType tag.
void apply_feature_option(const std::string &argument);
/// -l SCRIPT[.LANG]: the language system of the features, liga and kern.
void apply_language_option(const std::string &argument);
/// Fatal when -f or -l was given for an input that is no font file.
void check_feature_options();

}  // namespace metrix
