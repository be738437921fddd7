// What a GSUB or GPOS table offers: for each script and language system its features, each
// with the types of its lookups.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace metrix {

struct feature_description {
    std::string tag;
    bool required = false;               ///< the language system's required feature
    std::vector<uint16_t> lookup_types;  ///< distinct, in lookup order; extensions resolved
    friend bool operator==(const feature_description &, const feature_description &) = default;
};

struct language_description {
    std::string script;
    std::string language;  ///< empty for the script's default language system
    std::vector<feature_description> features;
    friend bool operator==(const language_description &, const language_description &) = default;
};

struct layout_description {
    /// In the table's order, each script's default language system first.
    std::vector<language_description> languages;
    /// The fault of a damaged table; what was read before it stays.
    std::string failure;
};

/// Describes the layout table `table`; `extension_type` is 7 for GSUB, 9 for GPOS.
layout_description describe_layout(std::span<const uint8_t> table, uint16_t extension_type);

}  // namespace metrix
