// The format table. Everything here is constant data, so that no start-up code runs for it.
#include "trove/formats.h"

#include <iterator>

#include "trove/alloc.h"
#include "trove/messages.h"
#include "trove/paths.h"

namespace trove {
namespace {

using list = const char *const[];

// These lists go into the variables column of the rows. The closing nullptr is required:
// trv_format_variables walks a list until it meets it and knows no length. The order matters too,
// with the format's own variable placed before the ones it shares.
constexpr list gf_vars{"GFFONTS", "GLYPHFONTS", "TEXFONTS", nullptr};
constexpr list pk_vars{"PKFONTS", "TEXPKS", "GLYPHFONTS", "TEXFONTS", nullptr};
// GLYPHFONTS is shared by the gf, pk and bitmap rows. TEXFONTS reaches further, standing last for
// these three and for tfm, ofm, opl, ovf, ovp and vf.
constexpr list bitmap_vars{"GLYPHFONTS", "TEXFONTS", nullptr};
constexpr list tfm_vars{"TFMFONTS", "TEXFONTS", nullptr};
constexpr list afm_vars{"AFMFONTS", nullptr};
// TEXMFINI is the shared second choice of the files a program loads at start: base, fmt and mem
// here, and the three pool formats below.
constexpr list base_vars{"MFBASES", "TEXMFINI", nullptr};
constexpr list bib_vars{"BIBINPUTS", "TEXBIB", nullptr};
constexpr list bst_vars{"BSTINPUTS", nullptr};
constexpr list cnf_vars{"TEXMFCNF", nullptr};
constexpr list db_vars{"TEXMFDBS", nullptr};
constexpr list fmt_vars{"TEXFORMATS", "TEXMFINI", nullptr};
constexpr list fontmap_vars{"TEXFONTMAPS", nullptr};
constexpr list mem_vars{"MPMEMS", "TEXMFINI", nullptr};
constexpr list mf_vars{"MFINPUTS", nullptr};
constexpr list mfpool_vars{"MFPOOL", "TEXMFINI", nullptr};
constexpr list mft_vars{"MFTINPUTS", nullptr};
constexpr list mp_vars{"MPINPUTS", nullptr};
constexpr list mppool_vars{"MPPOOL", "TEXMFINI", nullptr};
constexpr list mpsupport_vars{"MPSUPPORT", nullptr};
constexpr list ocp_vars{"OCPINPUTS", nullptr};
constexpr list ofm_vars{"OFMFONTS", "TEXFONTS", nullptr};
constexpr list opl_vars{"OPLFONTS", "TEXFONTS", nullptr};
constexpr list otp_vars{"OTPINPUTS", nullptr};
constexpr list ovf_vars{"OVFFONTS", "TEXFONTS", nullptr};
constexpr list ovp_vars{"OVPFONTS", "TEXFONTS", nullptr};
// Falls back to the variable of the tex format, so figures can be found along the TeX input path
// when TEXPICTS gives none.
constexpr list pict_vars{"TEXPICTS", "TEXINPUTS", nullptr};
constexpr list tex_vars{"TEXINPUTS", nullptr};
constexpr list texdoc_vars{"TEXDOCS", nullptr};
constexpr list texpool_vars{"TEXPOOL", "TEXMFINI", nullptr};
constexpr list texsource_vars{"TEXSOURCES", nullptr};
constexpr list ps_header_vars{"TEXPSHEADERS", "PSHEADERS", nullptr};
constexpr list troff_vars{"TRFONTS", nullptr};
// The last two names are those of ps_header_vars, in the same order; a change to one list probably
// belongs in the other.
constexpr list type1_vars{"T1FONTS", "T1INPUTS", "TEXPSHEADERS", "PSHEADERS", nullptr};
constexpr list vf_vars{"VFFONTS", "TEXFONTS", nullptr};
constexpr list lumen_vars{"TEXCONFIG", nullptr};
constexpr list ist_vars{"TEXINDEXSTYLE", "INDEXSTYLE", nullptr};
constexpr list truetype_vars{"TTFONTS", nullptr};
constexpr list type42_vars{"T42FONTS", nullptr};
constexpr list forge_vars{"FORGE", nullptr};
// Holds just the terminator. Both program formats use it, and trv_format_variables computes their
// variable name before it would read this list.
constexpr list program_vars{nullptr};
constexpr list miscfonts_vars{"MISCFONTS", nullptr};
constexpr list web_vars{"WEBINPUTS", nullptr};
constexpr list cweb_vars{"CWEBINPUTS", nullptr};
constexpr list opentype_vars{"OPENTYPEFONTS", nullptr};

// No leading dot here or for pk, unlike the suffixes below: names of TeX bitmap fonts carry the
// resolution between the dot and these letters, as in "cmr10.600pk".
constexpr list gf_suffix{"gf", nullptr};
constexpr list pk_suffix{"pk", nullptr};
constexpr list tfm_suffix{".tfm", nullptr};
constexpr list afm_suffix{".afm", nullptr};
constexpr list base_suffix{".base", nullptr};
constexpr list bib_suffix{".bib", nullptr};
constexpr list bst_suffix{".bst", nullptr};
constexpr list cnf_suffix{".cnf", nullptr};
// A whole file name rather than an extension, kept in the suffix column of the ls-R row.
constexpr list db_suffix{"ls-R", nullptr};
constexpr list fmt_suffix{".fmt", nullptr};
// The lists named "other" go into the other_suffixes column, apart from the defaults: fmt has
// ".fmt" as its default and these two beside it.
constexpr list fmt_other{".efmt", ".efm", nullptr};
constexpr list map_suffix{".map", nullptr};
constexpr list mem_suffix{".mem", nullptr};
constexpr list mf_suffix{".mf", nullptr};
// Shared by the mfpool, mppool and texpool rows, so a change here alters all three.
constexpr list pool_suffix{".pool", nullptr};
constexpr list mft_suffix{".mft", nullptr};
constexpr list mp_suffix{".mp", nullptr};
constexpr list ocp_suffix{".ocp", nullptr};
constexpr list ofm_suffix{".ofm", ".tfm", nullptr};
constexpr list opl_suffix{".opl", nullptr};
constexpr list otp_suffix{".otp", nullptr};
constexpr list ovf_suffix{".ovf", nullptr};
constexpr list ovp_suffix{".ovp", nullptr};
// The figure row has no default suffix at all; its extensions are listed only as other suffixes.
// The PostScript header row is built the same way.
constexpr list pict_other{".eps", ".epsi", nullptr};
constexpr list tex_suffix{".tex", nullptr};
constexpr list ps_header_other{".pro", ".enc", nullptr};
constexpr list type1_suffix{".pfa", ".pfb", nullptr};
constexpr list vf_suffix{".vf", nullptr};
constexpr list ist_suffix{".ist", nullptr};
constexpr list truetype_suffix{".ttf", ".ttc", nullptr};
constexpr list web_suffix{".web", nullptr};
// Serves both the web and the cweb row.
constexpr list web_other{".ch", nullptr};
constexpr list cweb_suffix{".w", ".web", nullptr};
constexpr list opentype_suffix{".otf", nullptr};

// Used by the pk and bitmap font rows, the two that name genpk. The "$" names are stored as plain
// text; their values are not filled in here, as the table is constant.
constexpr const char *bitmap_args =
    "--mfmode $FONTGEN_MODE --bdpi $FONTGEN_BASE_DPI --mag $FONTGEN_MAG --dpi $TROVE_DPI";

// S stands in the fifth place of a row, search_only_with_suffix, and B in the sixth, binary_mode.
// Both are plain true, so the compiler does not notice if they are swapped; only the position
// counts.
constexpr bool S = true;
constexpr bool B = true;
constexpr bool o = false;  // an empty cell of the S and B columns

// clang-format off
constexpr trv_format_row rows[TRV_FMT_LAST] = {
    {"gf", gf_vars, gf_suffix, nullptr, S, B, nullptr, nullptr},
    {"pk", pk_vars, pk_suffix, nullptr, S, B, "genpk", bitmap_args},
    {"bitmap font", bitmap_vars, nullptr, nullptr, S, B, "genpk", bitmap_args},
    {"tfm", tfm_vars, tfm_suffix, nullptr, S, B, "gentfm", nullptr},
    {"afm", afm_vars, afm_suffix, nullptr, o, o, nullptr, nullptr},
    {"base", base_vars, base_suffix, nullptr, o, B, "genfmt", nullptr},
    {"bib", bib_vars, bib_suffix, nullptr, o, o, nullptr, nullptr},
    {"bst", bst_vars, bst_suffix, nullptr, o, o, nullptr, nullptr},
    {"cnf", cnf_vars, cnf_suffix, nullptr, o, o, nullptr, nullptr},
    {"ls-R", db_vars, db_suffix, nullptr, o, o, nullptr, nullptr},
    {"fmt", fmt_vars, fmt_suffix, fmt_other, o, B, "genfmt", nullptr},
    {"map", fontmap_vars, map_suffix, nullptr, o, o, nullptr, nullptr},
    {"mem", mem_vars, mem_suffix, nullptr, o, B, "genfmt", nullptr},
    {"mf", mf_vars, mf_suffix, nullptr, o, o, "genmf", nullptr},
    {"mfpool", mfpool_vars, pool_suffix, nullptr, o, o, nullptr, nullptr},
    {"mft", mft_vars, mft_suffix, nullptr, o, o, nullptr, nullptr},
    {"mp", mp_vars, mp_suffix, nullptr, o, o, nullptr, nullptr},
    {"mppool", mppool_vars, pool_suffix, nullptr, o, o, nullptr, nullptr},
    {"MetaPost support", mpsupport_vars, nullptr, nullptr, o, o, nullptr, nullptr},
    {"ocp", ocp_vars, ocp_suffix, nullptr, S, B, "genocp", nullptr},
    {"ofm", ofm_vars, ofm_suffix, nullptr, S, B, "genofm", nullptr},
    {"opl", opl_vars, opl_suffix, nullptr, S, o, nullptr, nullptr},
    {"otp", otp_vars, otp_suffix, nullptr, S, o, nullptr, nullptr},
    {"ovf", ovf_vars, ovf_suffix, nullptr, S, B, nullptr, nullptr},
    {"ovp", ovp_vars, ovp_suffix, nullptr, S, o, nullptr, nullptr},
    {"graphic/figure", pict_vars, nullptr, pict_other, o, B, nullptr, nullptr},
    {"tex", tex_vars, tex_suffix, nullptr, o, o, "gentex", nullptr},
    {"TeX system documentation", texdoc_vars, nullptr, nullptr, o, o, nullptr, nullptr},
    {"texpool", texpool_vars, pool_suffix, nullptr, o, o, nullptr, nullptr},
    {"TeX system sources", texsource_vars, nullptr, nullptr, o, o, nullptr, nullptr},
    {"PostScript header", ps_header_vars, nullptr, ps_header_other, o, B, nullptr, nullptr},
    {"Troff fonts", troff_vars, nullptr, nullptr, o, B, nullptr, nullptr},
    {"type1 fonts", type1_vars, type1_suffix, nullptr, o, B, nullptr, nullptr},
    {"vf", vf_vars, vf_suffix, nullptr, S, B, nullptr, nullptr},
    {"lumen config", lumen_vars, nullptr, nullptr, o, o, nullptr, nullptr},
    {"ist", ist_vars, ist_suffix, nullptr, o, o, nullptr, nullptr},
    {"truetype fonts", truetype_vars, truetype_suffix, nullptr, S, B, nullptr, nullptr},
    {"type42 fonts", type42_vars, nullptr, nullptr, o, B, nullptr, nullptr},
    {"forge files", forge_vars, nullptr, nullptr, o, o, nullptr, nullptr},
    {"other text files", program_vars, nullptr, nullptr, o, o, nullptr, nullptr},
    {"other binary files", program_vars, nullptr, nullptr, o, B, nullptr, nullptr},
    {"misc fonts", miscfonts_vars, nullptr, nullptr, o, B, nullptr, nullptr},
    {"web", web_vars, web_suffix, web_other, o, o, nullptr, nullptr},
    {"cweb", cweb_vars, cweb_suffix, web_other, o, o, nullptr, nullptr},
    {"opentype fonts", opentype_vars, opentype_suffix, nullptr, S, B, nullptr, nullptr},
};
// clang-format on

}  // namespace

// A new format needs its enumerator, a compiled-in path and a row at the same position. This
// compares the number of paths only. The order, and a row for each enumerator, must be kept by
// hand: the array's size is fixed by TRV_FMT_LAST, and a row left out would be filled with nulls.
static_assert(std::size(trv_compile_time_paths) == TRV_FMT_LAST, "one compiled-in path a format");

// The enumerator is used directly as the index, without a range check, so TRV_FMT_LAST itself is
// not a valid argument. The reference is to constant static data and stays valid for the whole
// run.
const trv_format_row &trv_format_row_of(trv_file_format format) {
    return rows[format];
}

// The path and the variable names of these two formats depend on the running program, so both
// functions below ask this before they turn to the tables.
bool trv_is_program_format(trv_file_format format) {
    return format == TRV_FMT_PROGRAM_TEXT || format == TRV_FMT_PROGRAM_BINARY;
}

std::string trv_compile_time_path(trv_file_format format) {
    if (trv_is_program_format(format)) {
        // For a program named "lumen" this is ".;$TEXMF/lumen//", with "$TEXMF" left unexpanded.
        // The name is read at each call, so it must be set before the path is asked for. The first
        // operand is made a std::string because two literals cannot be joined with "+".
        return std::string(".") + ";" + "$TEXMF/" + trv_program_name + "//";
    }
    return trv_compile_time_paths[format];
}

std::vector<std::string> trv_format_variables(trv_file_format format) {
    if (trv_is_program_format(format))
        return {uppercase_copy(trv_program_name) + "INPUTS"};
    std::vector<std::string> names;
    // Copies the names in table order up to the nullptr: tfm gives "TFMFONTS", then "TEXFONTS".
    // The caller owns the strings.
    for (auto name = rows[format].variables; *name; ++name)
        names.emplace_back(*name);
    return names;
}

}  // namespace trove
