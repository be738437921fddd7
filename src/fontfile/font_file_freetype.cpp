// Font files read with FreeType: the glyphs' names, codes, widths and outline boxes from
// FreeType, the layout tables through its table access.
#include "fontfile/freetype_calls.h"

#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "fontfile/font_file.h"
#include "fontfile/gpos_kern.h"
#include "fontfile/gsub_features.h"
#include "fontfile/kern_table.h"
#include "fontfile/postscript_name.h"
#include "fontfile/standard_encoding.h"

namespace metrix {

namespace {

// FreeType's functions, set by read_font_bytes before anything else here runs.
const freetype_calls *ft = nullptr;

struct library_closer {
    void operator()(FT_Library library) const { ft->done_freetype(library); }
};
struct face_closer {
    void operator()(FT_Face face) const { ft->done_face(face); }
};
using library_handle = std::unique_ptr<FT_LibraryRec_, library_closer>;
using face_handle = std::unique_ptr<FT_FaceRec_, face_closer>;

// The font being read: FreeType's face and what the steps share. Read with its boxes
// deferred, it keeps the face and the font's bytes to answer for them.
class font_reader final : public deferred_boxes {
  public:
    std::shared_ptr<const std::vector<uint8_t>> bytes;  // the font's, when the reader keeps them
    library_handle library;
    face_handle face_owner;  // after the library, which outlives it
    FT_Face face = nullptr;
    std::string name;  // as typed
    size_t glyph_count = 0;
    int units_per_em = 1000;
    bool deferring = false;           // boxes are read when asked for
    std::vector<uint32_t> unicode;    // a glyph's lowest Unicode code point, 0 for none
    std::vector<bool> listed;         // whether a glyph has a C line (all but .notdef)
    std::vector<int> glyph_of_entry;  // the glyph of each C line
    std::vector<int> entry_of;        // the C line of each glyph, -1 for none
    afm_metrics metrics;
    std::vector<std::string> warnings;
    feature_request request;
    std::vector<std::pair<std::string, std::string>> substitutions;
    const kern_choice *kerned = nullptr;  // none: every glyph's kerns

    int units(long value) const { return afm_units(value, units_per_em); }
    afm_box box(size_t entry, std::string &warning) override;

  private:
    std::unordered_map<size_t, afm_box> read_boxes_;  // by C line: few of them are asked for
};

std::vector<uint8_t> sfnt_table(FT_Face face, FT_ULong tag) {
    FT_ULong length = 0;
    if (ft->load_sfnt_table(face, tag, 0, nullptr, &length) != 0 || length == 0)
        return {};
    std::vector<uint8_t> bytes(length);
    if (ft->load_sfnt_table(face, tag, 0, bytes.data(), &length) != 0)
        return {};
    return bytes;
}

bool has_table(FT_Face face, FT_ULong tag) {
    FT_ULong length = 0;
    return ft->load_sfnt_table(face, tag, 0, nullptr, &length) == 0;
}

std::string base_name(std::string_view name) {
    size_t separator = name.find_last_of("/\\:");
    if (separator != std::string_view::npos)
        name.remove_prefix(separator + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        name.remove_suffix(name.size() - dot);
    return std::string(name);
}

// A name record in printable ASCII, as a PostScript name is; none when it is not one (a
// record with a blank or a delimiter is no name a map line or a driver can use).
std::optional<std::string> ascii_name(const FT_SfntName &record) {
    bool wide = record.platform_id != TT_PLATFORM_MACINTOSH;
    size_t step = wide ? 2 : 1;
    if (record.string_len == 0 || record.string_len % step != 0)
        return {};
    std::string text;
    for (size_t i = 0; i < record.string_len; i += step) {
        unsigned high = wide ? record.string[i] : 0;
        unsigned low = record.string[i + step - 1];
        if (high != 0 || low < 33 || low > 126)
            return {};
        text += static_cast<char>(low);
    }
    if (!is_postscript_name(text))
        return {};
    return text;
}

// Name record 6, from the Windows, Macintosh or Unicode platform in that order of preference.
std::optional<std::string> postscript_name(FT_Face face) {
    FT_UInt count = ft->get_sfnt_name_count(face);
    for (FT_UShort platform :
         {TT_PLATFORM_MICROSOFT, TT_PLATFORM_MACINTOSH, TT_PLATFORM_APPLE_UNICODE}) {
        for (FT_UInt i = 0; i < count; ++i) {
            FT_SfntName record;
            if (ft->get_sfnt_name(face, i, &record) != 0 || record.name_id != TT_NAME_ID_PS_NAME ||
                record.platform_id != platform) {
                continue;
            }
            if (std::optional<std::string> name = ascii_name(record))
                return name;
        }
    }
    return {};
}

void read_unicode(font_reader &r) {
    r.unicode.assign(r.glyph_count, 0);
    if (ft->select_charmap(r.face, FT_ENCODING_UNICODE) != 0)
        return;
    FT_UInt glyph = 0;
    for (FT_ULong code = ft->get_first_char(r.face, &glyph); glyph != 0;
         code = ft->get_next_char(r.face, code, &glyph)) {
        if (glyph < r.glyph_count && r.unicode[glyph] == 0)
            r.unicode[glyph] = static_cast<uint32_t>(code);
    }
}

std::string fallback_name(const font_reader &r, size_t glyph) {
    char text[32];
    uint32_t code = r.unicode[glyph];
    if (code == 0) {
        std::snprintf(text, sizeof text, "glyph%zu", glyph);
    } else if (code <= 0xFFFF) {
        std::snprintf(text, sizeof text, "uni%04X", static_cast<unsigned>(code));
    } else {
        // Beyond the BMP the glyph list's form: "u" and five or six digits.
        std::snprintf(text, sizeof text, "u%05X", static_cast<unsigned>(code));
    }
    return text;
}

// A glyph's AFM name: its own where it has a usable one, else from its code point or index.
std::string glyph_name(const font_reader &r, size_t glyph) {
    char text[256] = "";
    if (FT_HAS_GLYPH_NAMES(r.face) &&
        ft->get_glyph_name(r.face, static_cast<FT_UInt>(glyph), text, sizeof text) == 0 &&
        usable_glyph_name(text)) {
        return text;
    }
    return fallback_name(r, glyph);
}

// The C lines with their names: every glyph but .notdef, in glyph order.
void read_names(font_reader &r) {
    r.listed.assign(r.glyph_count, false);
    r.entry_of.assign(r.glyph_count, -1);
    r.metrics.glyphs.reserve(r.glyph_count);
    r.glyph_of_entry.reserve(r.glyph_count);
    for (size_t g = 1; g < r.glyph_count; ++g) {
        std::string name = glyph_name(r, g);
        if (name == ".notdef")
            continue;
        r.listed[g] = true;
        r.entry_of[g] = static_cast<int>(r.glyph_of_entry.size());
        r.glyph_of_entry.push_back(static_cast<int>(g));
        afm_glyph glyph;
        glyph.name = std::move(name);
        r.metrics.glyphs.push_back(std::move(glyph));
    }
}

// The name of a glyph that has a C line.
const std::string &listed_name(const font_reader &r, size_t glyph) {
    return r.metrics.glyphs[static_cast<size_t>(r.entry_of[glyph])].name;
}

// The codes of the CFF font's own Encoding (custom or expert), -1 for glyphs it leaves out;
// empty when it has none or encodes no glyph.
std::vector<int> own_encoding(font_reader &r) {
    std::vector<int> codes(r.glyph_count, -1);
    bool any = false;
    for (FT_Int i = 0; i < r.face->num_charmaps; ++i) {
        FT_CharMap map = r.face->charmaps[i];
        if (map->encoding != FT_ENCODING_ADOBE_CUSTOM && map->encoding != FT_ENCODING_ADOBE_EXPERT)
            continue;
        if (ft->set_charmap(r.face, map) != 0)
            continue;
        for (FT_ULong code = 0; code < 256; ++code) {
            FT_UInt glyph = ft->get_char_index(r.face, code);
            if (glyph != 0 && glyph < r.glyph_count && r.listed[glyph] && codes[glyph] < 0) {
                codes[glyph] = static_cast<int>(code);
                any = true;
            }
        }
    }
    if (!any)
        codes.clear();
    return codes;
}

// The exact box of a glyph's outline in AFM units (empty without one), none when FreeType
// cannot load it.
std::optional<afm_box> outline_box(const font_reader &r, size_t glyph) {
    constexpr FT_Int32 flags =
        FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM;
    if (ft->load_glyph(r.face, static_cast<FT_UInt>(glyph), flags) != 0)
        return {};
    FT_GlyphSlot slot = r.face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0)
        return afm_box{};
    FT_BBox box;
    ft->outline_get_bbox(&slot->outline, &box);
    return afm_box{r.units(box.xMin), r.units(box.yMin), r.units(box.xMax), r.units(box.yMax)};
}

// Every C line's box, read at once; the glyphs whose outlines cannot be read in one warning.
void read_boxes(font_reader &r) {
    size_t unreadable = 0;
    for (size_t i = 0; i < r.metrics.glyphs.size(); ++i) {
        afm_glyph &g = r.metrics.glyphs[i];
        std::optional<afm_box> box = outline_box(r, r.glyph_of_entry[i]);
        if (!box)
            ++unreadable;
        afm_box b = box.value_or(afm_box{});
        g.llx = b.llx;
        g.lly = b.lly;
        g.urx = b.urx;
        g.ury = b.ury;
    }
    if (unreadable == 1) {
        r.warnings.push_back("1 glyph outline of " + r.name +
                             " cannot be read; its box is left empty");
    } else if (unreadable > 1) {
        r.warnings.push_back(std::to_string(unreadable) + " glyph outlines of " + r.name +
                             " cannot be read; their boxes are left empty");
    }
}

afm_box font_reader::box(size_t entry, std::string &warning) {
    auto [at, first] = read_boxes_.try_emplace(entry);
    if (first) {
        int glyph = glyph_of_entry[entry];
        std::optional<afm_box> box = outline_box(*this, static_cast<size_t>(glyph));
        if (box) {
            at->second = *box;
        } else {
            warning = "outline of glyph " + glyph_name(*this, static_cast<size_t>(glyph)) + " in " +
                      name + " cannot be read; its box is left empty";
        }
    }
    return at->second;
}

// Names, codes and widths of the C lines; their boxes too unless they are deferred. A glyph's
// width is its advance, whether or not its outline can be read.
void read_glyphs(font_reader &r) {
    std::vector<int> codes = own_encoding(r);
    r.metrics.encoding_scheme = codes.empty() ? "AdobeStandardEncoding" : "FontSpecific";
    for (size_t i = 0; i < r.metrics.glyphs.size(); ++i) {
        afm_glyph &glyph = r.metrics.glyphs[i];
        auto g = static_cast<FT_UInt>(r.glyph_of_entry[i]);
        glyph.code = codes.empty() ? standard_encoding_code(glyph.name) : codes[g];
        FT_Fixed advance = 0;
        ft->get_advance(r.face, g, FT_LOAD_NO_SCALE, &advance);
        glyph.width = r.units(advance);
    }
    if (!r.deferring)
        read_boxes(r);
}

void read_font_values(font_reader &r) {
    std::optional<std::string> name = postscript_name(r.face);
    // A file name may hold anything: blanks, quotes, line breaks that would split a map line.
    r.metrics.font_name = name ? *name : as_postscript_name(base_name(r.name));
    if (has_table(r.face, TTAG_post)) {
        auto *post = static_cast<TT_Postscript *>(ft->get_sfnt_table(r.face, FT_SFNT_POST));
        if (post) {
            r.metrics.italic_angle = static_cast<double>(post->italicAngle) / 65536.0;
            r.metrics.fixed_pitch = post->isFixedPitch != 0;
        }
    }
}

// OS/2's x-height where it gives one, else the top of glyph x's box.
void read_x_height(font_reader &r) {
    auto *os2 = static_cast<TT_OS2 *>(ft->get_sfnt_table(r.face, FT_SFNT_OS2));
    if (os2 && os2->version >= 2 && os2->version != 0xFFFF && os2->sxHeight != 0) {
        r.metrics.x_height = r.units(os2->sxHeight);
        return;
    }
    for (size_t i = 0; i < r.metrics.glyphs.size(); ++i) {
        const afm_glyph &g = r.metrics.glyphs[i];
        if (r.unicode[r.glyph_of_entry[i]] != 'x' && g.name != "x")
            continue;
        afm_box b{g.llx, g.lly, g.urx, g.ury};
        if (r.deferring) {
            std::string warning;
            b = r.box(i, warning);
            if (!warning.empty())
                r.warnings.push_back(warning);
        }
        if (b.llx != 0 || b.lly != 0 || b.urx != 0 || b.ury != 0) {
            r.metrics.x_height = b.ury;
            return;
        }
    }
}

// The substitutions of the requested features, between glyphs that have C lines.
void keep_substitutions(font_reader &r, const std::vector<uint16_t> &substitute) {
    for (size_t g = 0; g < substitute.size(); ++g) {
        if (substitute[g] != g && r.listed[g] && r.listed[substitute[g]])
            r.substitutions.emplace_back(listed_name(r, g), listed_name(r, substitute[g]));
    }
}

void read_ligatures(font_reader &r) {
    std::vector<uint8_t> gsub = sfnt_table(r.face, TTAG_GSUB);
    if (gsub.empty() && r.request.features.empty())
        return;
    gsub_result features = read_gsub_features(gsub, r.glyph_count, r.request);
    if (!features.failure.empty()) {
        r.warnings.push_back("GSUB table of " + r.name + " is damaged (" + features.failure +
                             (r.request.features.empty()
                                  ? "); its ligatures are left out"
                                  : "); its ligatures and the features of -f are left out"));
    }
    std::string language = language_warning(gsub, "GSUB", r.request.language, r.name);
    if (!language.empty())
        r.warnings.push_back(language);
    for (std::string &warning : feature_warnings(features, r.request, r.name))
        r.warnings.push_back(std::move(warning));
    keep_substitutions(r, features.substitute);
    for (const glyph_ligature &l : features.ligatures) {
        if (!r.listed[l.first] || !r.listed[l.second] || !r.listed[l.ligature])
            continue;
        r.metrics.glyphs[static_cast<size_t>(r.entry_of[l.first])].ligatures.emplace_back(
            listed_name(r, l.second), listed_name(r, l.ligature));
    }
}

// The glyphs whose kerns are read: those with a C line, of those the ones chosen and the
// glyphs that draw them under the requested features, whose kerns they take.
std::vector<bool> kerned_glyphs(const font_reader &r) {
    std::vector<bool> kerned = r.listed;
    if (r.kerned == nullptr || !*r.kerned)
        return kerned;
    std::vector<bool> chosen = (*r.kerned)(r.metrics.glyphs);
    chosen.resize(r.metrics.glyphs.size());
    if (!r.substitutions.empty()) {
        std::unordered_map<std::string_view, size_t> entry_named;
        for (size_t i = 0; i < r.metrics.glyphs.size(); ++i)
            entry_named.emplace(r.metrics.glyphs[i].name, i);
        for (const auto &[name, substitute] : r.substitutions) {
            auto from = entry_named.find(name), to = entry_named.find(substitute);
            if (from != entry_named.end() && to != entry_named.end() && chosen[from->second])
                chosen[to->second] = true;
        }
    }
    for (size_t g = 0; g < kerned.size(); ++g) {
        auto entry = static_cast<size_t>(r.entry_of[g]);
        kerned[g] = kerned[g] && entry < chosen.size() && chosen[entry];
    }
    return kerned;
}

std::vector<glyph_kern> kern_pairs(font_reader &r, const std::vector<bool> &kerned) {
    std::string failure;
    if (!r.request.kern)
        return {};
    std::vector<uint8_t> gpos = sfnt_table(r.face, TTAG_GPOS);
    if (!gpos.empty()) {
        std::string language = language_warning(gpos, "GPOS", r.request.language, r.name);
        if (!language.empty())
            r.warnings.push_back(language);
        gpos_kerns kerns =
            read_gpos_kern(gpos, r.glyph_count, failure, r.request.language, &kerned);
        if (!failure.empty()) {
            r.warnings.push_back("GPOS table of " + r.name + " is damaged (" + failure +
                                 "); its kerns are left out");
        }
        if (kerns.has_feature)
            return kerns.pairs;
    }
    std::vector<uint8_t> kern = sfnt_table(r.face, TTAG_kern);
    if (kern.empty())
        return {};
    std::vector<glyph_kern> pairs = read_kern_table(kern, r.glyph_count, failure);
    if (!failure.empty()) {
        r.warnings.push_back("kern table of " + r.name + " is damaged (" + failure +
                             "); its kerns are left out");
    }
    return pairs;
}

void read_kerns(font_reader &r) {
    const std::vector<bool> kerned = kerned_glyphs(r);
    std::vector<glyph_kern> pairs = kern_pairs(r, kerned);
    r.metrics.kerns.reserve(pairs.size());
    for (const glyph_kern &k : pairs) {
        int amount = r.units(k.amount);
        if (amount != 0 && kerned[k.first] && kerned[k.second])
            r.metrics.kerns.push_back({listed_name(r, k.first), listed_name(r, k.second), amount});
    }
}

}  // namespace

namespace {

// The errors found before FreeType sees the bytes; empty when there is none.
std::string refusal(std::span<const uint8_t> bytes, const std::string &shown) {
    if (bytes.empty())
        return "! font file " + shown + " is empty";
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "ttcf", 4) == 0)
        return "! " + shown + " is a font collection; metrix reads single font files";
    std::string load_error;
    ft = load_freetype(load_error);
    if (ft == nullptr) {
        return "! FreeType cannot be loaded to read font file " + shown + " (" + load_error +
               "); install it or convert an AFM file instead";
    }
    return "";
}

// The AFM items of the reader's open face.
void read_face(font_reader &r, font_file_result &result) {
    FT_Face face = r.face;
    const std::string &shown = r.name;
    r.glyph_count = face->num_glyphs > 0 ? static_cast<size_t>(face->num_glyphs) : 0;
    r.units_per_em = face->units_per_EM;
    read_unicode(r);
    read_names(r);
    if (std::find(r.listed.begin(), r.listed.end(), true) == r.listed.end()) {
        result.error = "! font file " + shown + " has no glyphs";
        return;
    }
    if (r.units_per_em == 0) {
        result.error =
            "! font file " + shown + " gives no units per em (its head table is damaged)";
        return;
    }
    read_font_values(r);
    read_glyphs(r);
    read_x_height(r);
    read_ligatures(r);
    read_kerns(r);
    result.metrics = std::move(r.metrics);
    result.warnings = std::move(r.warnings);
    result.substitutions = std::move(r.substitutions);
}

// Opens `bytes` (which must outlive the reader) as the font file `name`; the error, empty when
// it opened.
std::string open_face(font_reader &r, std::span<const uint8_t> bytes, std::string_view name) {
    r.name = std::string(name);
    std::string error_text = refusal(bytes, r.name);
    if (!error_text.empty())
        return error_text;
    FT_Library raw_library = nullptr;
    if (ft->init_freetype(&raw_library) != 0)
        return "! out of memory";
    r.library.reset(raw_library);
    FT_Error error = ft->new_memory_face(raw_library, bytes.data(),
                                         static_cast<FT_Long>(bytes.size()), 0, &r.face);
    if (error != 0)
        return "! FreeType cannot read font file " + r.name + " (" + freetype_error(error) + ")";
    r.face_owner.reset(r.face);
    if (!FT_IS_SFNT(r.face))
        return "! " + r.name + " is not an OpenType or TrueType font";
    return "";
}

// Opens `bytes` (which must outlive the reader) as the font file `name` and reads it.
void read_font(font_reader &r, std::span<const uint8_t> bytes, std::string_view name,
               font_file_result &result) {
    result.error = open_face(r, bytes, name);
    if (result.error.empty())
        read_face(r, result);
}

}  // namespace

font_file_result read_font_bytes(std::span<const uint8_t> bytes, std::string_view name,
                                 const feature_request &request, const kern_choice &kerned) {
    font_file_result result;
    font_reader r;
    r.request = request;
    r.kerned = &kerned;
    read_font(r, bytes, name, result);
    return result;
}

font_file_result read_font_deferring_boxes(std::vector<uint8_t> bytes, std::string_view name,
                                           const feature_request &request,
                                           const kern_choice &kerned) {
    return read_font_deferring_boxes(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)),
                                     name, request, kerned);
}

font_file_result read_font_deferring_boxes(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                           std::string_view name, const feature_request &request,
                                           const kern_choice &kerned) {
    font_file_result result;
    auto r = std::make_unique<font_reader>();
    r->bytes = std::move(bytes);
    r->deferring = true;
    r->request = request;
    r->kerned = &kerned;
    read_font(*r, *r->bytes, name, result);
    r->kerned = nullptr;  // the caller's, which may not outlive the boxes
    if (result.metrics)
        result.boxes = std::move(r);
    return result;
}

font_info_result read_font_info(std::span<const uint8_t> bytes, std::string_view name) {
    font_info_result result;
    font_reader r;
    result.error = open_face(r, bytes, name);
    if (!result.error.empty())
        return result;
    font_info info;
    info.flavour = has_table(r.face, TTAG_CFF) || has_table(r.face, TTAG_CFF2) ? "CFF" : "TrueType";
    info.postscript_name = postscript_name(r.face).value_or(base_name(name));
    info.family_name = r.face->family_name != nullptr ? r.face->family_name : "";
    info.units_per_em = r.face->units_per_EM;
    info.glyph_count = r.face->num_glyphs > 0 ? static_cast<size_t>(r.face->num_glyphs) : 0;
    info.gsub = sfnt_table(r.face, TTAG_GSUB);
    info.gpos = sfnt_table(r.face, TTAG_GPOS);
    result.info = std::move(info);
    return result;
}

}  // namespace metrix
