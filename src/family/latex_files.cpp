// The .fd files and the package.
#include "family/latex_files.h"

#include <set>
#include <utility>

namespace metrix::family {

namespace {

using place = std::pair<std::string, std::string>;  // series, shape

// Encodings are matched by address, so `encoding` must be the object the plan points to, not a
// copy. With fonts from place_fonts, which refuses clashes, no two conversions compete for one
// key.
std::map<place, std::string> font_names(const family_plan &plan, const text_encoding &encoding,
                                        const std::string &figures) {
    std::map<place, std::string> names;
    for (const conversion &c : plan.conversions) {
        if (c.encoding == &encoding && c.figures == figures)
            names[{c.font->series, c.shape}] = c.name;
    }
    return names;
}

std::set<place> places_of(const std::map<place, std::string> &names) {
    std::set<place> places;
    for (const auto &[p, font] : names)
        places.insert(p);
    return places;
}

// The substitutions: a missing shape by its near one in the same series, then a missing bx
// series by b in the same shape.
std::map<place, place> substitutions(const std::set<place> &places) {
    const std::pair<const char *, const char *> shapes[] = {{"sl", "it"}, {"scsl", "scit"}};
    std::map<place, place> subs;
    std::set<std::string> series;
    for (const place &p : places)
        series.insert(p.first);
    for (const std::string &s : series) {
        for (const auto &[missing, near] : shapes) {
            if (!places.contains({s, missing}) && places.contains({s, near}))
                subs[{s, missing}] = {s, near};
        }
    }
    // Shapes just added by substitution count as declared too, or bx would lack them. Given only
    // b/n and b/it, the loop above adds b/sl as b/it; the next one adds bx/n, bx/it and bx/sl, the
    // last pointing at b/sl, itself a substitution.
    std::set<place> declared = places;
    for (const auto &[from, to] : subs)
        declared.insert(from);
    for (const place &p : declared) {
        if (p.first == "b" && !places.contains({"bx", p.second}))
            subs[{"bx", p.second}] = p;
    }
    return subs;
}

// The name is used through \@namedef and \@nameuse, not as a plain control sequence, so the family
// name may hold digits or hyphens. The package and the .fd files must agree on it.
std::string scale_macro(const family_plan &plan) {
    return "metrix@" + plan.request.family + "@scale";
}

std::string shape_line(const std::string &encoding, const std::string &family, const place &p,
                       const std::string &spec) {
    return "\\DeclareFontShape{" + encoding + "}{" + family + "}{" + p.first + "}{" + p.second +
           "}{" + spec + "}{}\n";
}

// The \@nameuse is left for the package's \edef to expand once the options have run: for family
// nimbus with osf given it becomes nimbus-OsF, the name nfss_family gives that style.
std::string default_family(const family_plan &plan) {
    std::string family = plan.request.family;
    if (plan.default_figures.empty())
        return family;
    return family + "-\\@nameuse{metrix@" + family + "@figures}";
}

// The defaults are defined before \ProcessOptions runs the option code, which overwrites them; set
// afterwards, they would undo the user's choice.
std::string options_part(const family_plan &plan) {
    const std::string &family = plan.request.family;
    std::string text = "\\@namedef{" + scale_macro(plan) + "}{1}\n";
    if (!plan.default_figures.empty()) {
        std::string macro = "metrix@" + family + "@figures";
        text += "\\@namedef{" + macro + "}{" + plan.default_figures + "}\n";
        text += "\\DeclareOption{osf}{\\@namedef{" + macro + "}{OsF}}\n";
        text += "\\DeclareOption{lining}{\\@namedef{" + macro + "}{LF}}\n";
    } else {
        std::string note = "\\PackageWarning{" + family + "}{The fonts have one figure style}";
        text += "\\DeclareOption{osf}{" + note + "}\n";
        text += "\\DeclareOption{lining}{" + note + "}\n";
    }
    // scale=FACTOR, read by splitting the option at its "=".
    text +=
        "\\def\\metrix@scale@option#1=#2=#3\\@nil#4{\\def\\metrix@key{#1}%\n"
        "  \\def\\metrix@scale@key{scale}%\n"
        "  \\ifx\\metrix@key\\metrix@scale@key\\@namedef{metrix@#4@scale}{#2}%\n"
        "  \\else\\PackageWarning{#4}{Unknown option `#1'}\\fi}\n";
    // \expandafter opens \CurrentOption first, so that its "=" can delimit the arguments. The
    // added "==" completes the pattern for options without one: scale=0.95 splits into key scale
    // and value 0.95, while draft gives key draft with an empty value and ends in the warning.
    text += "\\DeclareOption*{\\expandafter\\metrix@scale@option\\CurrentOption==\\@nil{" + family +
            "}}\n";
    return text + "\\ProcessOptions\\relax\n";
}

std::string fontenc_part(const family_plan &plan) {
    // The last encoding fontenc is given becomes the document's: T1 where it is installed.
    std::string list;
    bool t1 = false;
    for (const text_encoding *encoding : plan.encodings) {
        if (std::string(encoding->name) == "T1")
            t1 = true;
        else
            list += std::string(list.empty() ? "" : ",") + encoding->name;
    }
    if (t1)
        list += list.empty() ? "T1" : ",T1";
    return "\\RequirePackage[" + list + "]{fontenc}\n";
}

// \pdfoutput is tested only where \pdfmapfile exists, so other engines skip the \ifnum. The "+"
// adds the file's entries to the map already in force; without it pdfTeX would drop its default
// map.
std::string map_part(const std::string &map_file) {
    // pdfTeX writing PDF reads the map file it is told of; a DVI file carries a special for
    // dvipdfmx (dvips ignores it and needs the map file in its configuration).
    return "\\newif\\ifmetrix@pdfmap\n"
           "\\ifx\\pdfmapfile\\@undefined\\else\\ifnum\\pdfoutput>\\z@\\metrix@pdfmaptrue\\fi\\fi\n"
           "\\ifmetrix@pdfmap\\pdfmapfile{+" +
           map_file + "}\\else\\AtBeginDvi{\\special{pdf:mapfile " + map_file + "}}\\fi\n";
}

}  // namespace

std::string fd_file_name(const family_plan &plan, const text_encoding &encoding,
                         const std::string &figures) {
    return std::string(encoding.name) + nfss_family(plan, figures) + ".fd";
}

std::string fd_file_text(const family_plan &plan, const text_encoding &encoding,
                         const std::string &figures) {
    std::string name = fd_file_name(plan, encoding, figures);
    std::string family = nfss_family(plan, figures);
    std::string scale = scale_macro(plan);
    std::string text = "%% " + name + ": font family " + family + " in encoding " + encoding.name +
                       ", written by metrix-family.\n";
    text += "\\ProvidesFile{" + name + "}[metrix-family]\n";
    // A document may select the family without loading the package; the scale is then 1. A value
    // the package has already set is kept.
    text += "\\@ifundefined{" + scale + "}{\\@namedef{" + scale + "}{1}}{}\n";
    text += "\\DeclareFontFamily{" + std::string(encoding.name) + "}{" + family + "}{}\n";
    std::map<place, std::string> names = font_names(plan, encoding, figures);
    // `<->` matches any size and the bracketed factor multiplies it, so 10pt text at scale 0.95
    // loads the font at 9.5pt.
    for (const auto &[p, font] : names)
        text += shape_line(encoding.name, family, p, "<-> s*[\\@nameuse{" + scale + "}] " + font);
    for (const auto &[from, to] : substitutions(places_of(names)))
        text += shape_line(encoding.name, family, from,
                           "<-> ssub * " + family + "/" + to.first + "/" + to.second);
    return text + "\\endinput\n";
}

std::string sty_file_text(const family_plan &plan, const std::string &map_file) {
    const std::string &family = plan.request.family;
    std::string text =
        "%% " + family + ".sty: font family " + family + ", written by metrix-family.\n";
    text += "\\NeedsTeXFormat{LaTeX2e}\n";
    text += "\\ProvidesPackage{" + family + "}[metrix-family]\n";
    text += options_part(plan);
    text += fontenc_part(plan);
    // Has to follow options_part: \edef fixes the family name here, so a figure style set later
    // would not reach it.
    text += "\\edef\\" + plan.request.role + "default{" + default_family(plan) + "}\n";
    text += map_part(map_file);
    return text + "\\endinput\n";
}

}  // namespace metrix::family
