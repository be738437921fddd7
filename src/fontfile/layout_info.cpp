// The scripts, language systems and features of a layout table, for a user to read.
#include "fontfile/layout_info.h"

#include <algorithm>
#include <optional>

#include "fontfile/layout_common.h"
#include "fontfile/table_reader.h"

namespace metrix {

namespace {

// Turns a layout table into a readable list of language systems, each with its features and the
// lookup types they use. describe_layout walks the script records; describe_script adds an entry
// for each language system, and describe_language fills it through describe_feature. They share
// one table_reader, whose fault state ends the loops, and one description that only grows. On
// damage the entries gathered so far stay in the result beside the failure.
constexpr size_t script_list_field = 4;
constexpr size_t feature_list_field = 6;

feature_description describe_feature(table_reader &table, size_t features, uint16_t index,
                                     uint16_t extension_type) {
    feature_description d;
    std::optional<std::string> tag = feature_tag(table, features, index);
    // For an index beyond the list the description stays blank. describe_language still adds it,
    // and the damaged reader then ends its loop.
    if (!tag)
        return d;
    d.tag = *tag;
    for (uint16_t lookup : feature_lookup_indices(table, features, index)) {
        if (!table.ok())
            break;
        uint16_t type = lookup_type(table, lookup, extension_type);
        // Type 0 stands for a type that could not be resolved and is left out. The search keeps
        // the order of first use: lookups of types 4, 1, 4 give 4, 1.
        if (type != 0 &&
            std::find(d.lookup_types.begin(), d.lookup_types.end(), type) == d.lookup_types.end())
            d.lookup_types.push_back(type);
    }
    return d;
}

void describe_language(table_reader &table, size_t at, size_t features, uint16_t extension_type,
                       language_description &d) {
    uint16_t required = table.u16(at + 2);
    if (required != 0xFFFF) {
        d.features.push_back(describe_feature(table, features, required, extension_type));
        d.features.back().required = true;
    }
    uint16_t count = table.u16(at + 4);
    if (!table.holds(at + 6, count, 2, "a language system's feature indices"))
        return;
    for (uint16_t i = 0; i < count && table.ok(); ++i) {
        uint16_t index = table.u16(at + 6 + 2 * size_t{i});
        d.features.push_back(describe_feature(table, features, index, extension_type));
    }
}

void describe_script(table_reader &table, size_t record, size_t list, size_t features,
                     uint16_t extension_type, layout_description &out) {
    std::string script = table.tag(record);
    std::optional<size_t> at = offset16(table, list, record + 4);
    if (!at)
        return;
    // The default language system has no record and so no tag; it is listed first, with an empty
    // one. The reference from back() stays valid because describe_language adds features, not
    // languages.
    if (std::optional<size_t> language = offset16(table, *at, *at)) {
        out.languages.push_back({script, "", {}});
        describe_language(table, *language, features, extension_type, out.languages.back());
    }
    uint16_t count = table.u16(*at + 2);
    if (!table.holds(*at + 4, count, 6, "language system records"))
        return;
    for (uint16_t i = 0; i < count && table.ok(); ++i) {
        size_t language_record = *at + 4 + 6 * size_t{i};
        std::optional<size_t> language = offset16(table, *at, language_record + 4);
        if (!language)
            continue;
        out.languages.push_back({script, table.tag(language_record), {}});
        describe_language(table, *language, features, extension_type, out.languages.back());
    }
}

}  // namespace

layout_description describe_layout(std::span<const uint8_t> bytes, uint16_t extension_type) {
    table_reader table(bytes);
    layout_description out;
    // No return is needed: offset16 gives none on a damaged table, so the walk below is skipped.
    if (table.u16(0) != 1)
        table.fail("unknown table version");
    std::optional<size_t> list = offset16(table, 0, script_list_field);
    std::optional<size_t> features = offset16(table, 0, feature_list_field);
    // A null offset for either list gives an empty description and is no fault in itself.
    if (list && features) {
        uint16_t count = table.u16(*list);
        if (table.holds(*list + 2, count, 6, "script records")) {
            for (uint16_t i = 0; i < count && table.ok(); ++i)
                describe_script(table, *list + 2 + 6 * size_t{i}, *list, *features, extension_type,
                                out);
        }
    }
    out.failure = table.failure();
    return out;
}

}  // namespace metrix
