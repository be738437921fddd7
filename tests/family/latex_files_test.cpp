// The .fd files and the package of a family, whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "family/latex_files.h"

namespace {

using namespace metrix::family;

// Fills in the facts by hand, so the path is only a string here. Each font claims the glyphs A and
// a and no old-style figures unless onum is passed, which is why most plans below have a single
// figure style.
placed_font font(const char *name, const char *series, const char *shape, bool small_caps,
                 bool onum = false) {
    placed_font f;
    f.facts.ps_name = name;
    f.facts.file = std::string("/f/") + name + ".otf";
    f.facts.glyphs = {"A", "a"};
    f.facts.has_onum = onum;
    f.series = series;
    f.shape = shape;
    f.small_caps = small_caps ? "real" : "";
    return f;
}

// The family is fixed as demo2, so each expected file, font and macro name below contains it. The
// role decides which LaTeX default the package redefines: rm gives \rmdefault, sf gives
// \sfdefault.
family_plan plan_of(std::vector<placed_font> fonts, std::vector<const char *> encodings,
                    const char *role = "rm") {
    family_request request;
    request.family = "demo2";
    request.role = role;
    // The result of the lookup is stored unchecked, so a test must pass encoding names the library
    // knows.
    for (const char *name : encodings)
        request.encodings.push_back(find_text_encoding(name));
    return make_plan(request, std::move(fonts));
}

// Regular with small capitals, italic, bold: the shapes, then the substitutions sl by it (in
// both series that have an it, b by way of b/sl) and bx by b.
TEST(LatexFiles, FdFileOfOneFigureStyle) {
    // Three fonts give four real shapes, because the small capitals flag on the regular adds m/sc.
    // The declarations come out sorted by series and then shape (b/n, m/it, m/n, m/sc), not in the
    // order given here.
    family_plan plan =
        plan_of({font("D-Regular", "m", "n", true), font("D-Italic", "m", "it", false),
                 font("D-Bold", "b", "n", false)},
                {"T1", "TS1"});
    // The last argument is the figure style; with an empty one the name is just encoding, family
    // and .fd.
    EXPECT_EQ(fd_file_name(plan, *find_text_encoding("T1"), ""), "T1demo2.fd");
    // The \@ifundefined guard gives the scale a value of 1 when the .fd file is loaded without the
    // package, yet keeps a scale the package has already set. The ssub substitutions are silent,
    // so a document asking for bx or sl gets no font warning.
    EXPECT_EQ(fd_file_text(plan, *find_text_encoding("T1"), ""),
              "%% T1demo2.fd: font family demo2 in encoding T1, written by metrix-family.\n"
              "\\ProvidesFile{T1demo2.fd}[metrix-family]\n"
              "\\@ifundefined{metrix@demo2@scale}{\\@namedef{metrix@demo2@scale}{1}}{}\n"
              "\\DeclareFontFamily{T1}{demo2}{}\n"
              "\\DeclareFontShape{T1}{demo2}{b}{n}{<-> s*[\\@nameuse{metrix@demo2@scale}] "
              "demo2-b-n-t1}{}\n"
              "\\DeclareFontShape{T1}{demo2}{m}{it}{<-> s*[\\@nameuse{metrix@demo2@scale}] "
              "demo2-m-it-t1}{}\n"
              "\\DeclareFontShape{T1}{demo2}{m}{n}{<-> s*[\\@nameuse{metrix@demo2@scale}] "
              "demo2-m-n-t1}{}\n"
              "\\DeclareFontShape{T1}{demo2}{m}{sc}{<-> s*[\\@nameuse{metrix@demo2@scale}] "
              "demo2-m-sc-t1}{}\n"
              "\\DeclareFontShape{T1}{demo2}{bx}{n}{<-> ssub * demo2/b/n}{}\n"
              "\\DeclareFontShape{T1}{demo2}{m}{sl}{<-> ssub * demo2/m/it}{}\n"
              "\\endinput\n");
}

TEST(LatexFiles, PackageOfOneFigureStyle) {
    family_plan plan = plan_of({font("D-Regular", "m", "n", false)}, {"T1", "TS1"}, "sf");
    // The option parser relies on the == appended to \CurrentOption: scale=0.9 becomes
    // scale=0.9==, giving key scale and value 0.9, while a bare foo becomes foo==, giving key foo
    // and an empty value, and so reaches the warning. TS1 precedes T1 because fontenc makes its
    // last option the default encoding. \pdfmapfile is used only where it exists and PDF output is
    // on; otherwise the map goes into the DVI file as a special.
    EXPECT_EQ(
        sty_file_text(plan, "metrix.map"),
        "%% demo2.sty: font family demo2, written by metrix-family.\n"
        "\\NeedsTeXFormat{LaTeX2e}\n"
        "\\ProvidesPackage{demo2}[metrix-family]\n"
        "\\@namedef{metrix@demo2@scale}{1}\n"
        "\\DeclareOption{osf}{\\PackageWarning{demo2}{The fonts have one figure style}}\n"
        "\\DeclareOption{lining}{\\PackageWarning{demo2}{The fonts have one figure style}}\n"
        "\\def\\metrix@scale@option#1=#2=#3\\@nil#4{\\def\\metrix@key{#1}%\n"
        "  \\def\\metrix@scale@key{scale}%\n"
        "  \\ifx\\metrix@key\\metrix@scale@key\\@namedef{metrix@#4@scale}{#2}%\n"
        "  \\else\\PackageWarning{#4}{Unknown option `#1'}\\fi}\n"
        "\\DeclareOption*{\\expandafter\\metrix@scale@option\\CurrentOption==\\@nil{demo2}}\n"
        "\\ProcessOptions\\relax\n"
        "\\RequirePackage[TS1,T1]{fontenc}\n"
        "\\edef\\sfdefault{demo2}\n"
        "\\newif\\ifmetrix@pdfmap\n"
        "\\ifx\\pdfmapfile\\@undefined\\else\\ifnum\\pdfoutput>\\z@\\metrix@pdfmaptrue\\fi\\fi\n"
        "\\ifmetrix@pdfmap\\pdfmapfile{+metrix.map}\\else\\AtBeginDvi{\\special{pdf:mapfile "
        "metrix.map}}\\fi\n"
        "\\endinput\n");
}

// Fonts with onum: two families, LF the default of lining fonts; osf and lining choose.
TEST(LatexFiles, TwoFigureStylesAreTwoFamilies) {
    family_plan plan = plan_of({font("D-Regular", "m", "n", false, true)}, {"OT1"});
    // Fatal on failure, since the checks below take OsF as an existing style and index the
    // conversions.
    ASSERT_EQ(plan.figure_styles, (std::vector<std::string>{"LF", "OsF"}));
    EXPECT_EQ(fd_file_name(plan, *find_text_encoding("OT1"), "OsF"), "OT1demo2-OsF.fd");
    // The family carries the suffix -OsF but the scale macro keeps the plain demo2, so one scale
    // option governs both figure styles.
    EXPECT_EQ(
        fd_file_text(plan, *find_text_encoding("OT1"), "OsF"),
        "%% OT1demo2-OsF.fd: font family demo2-OsF in encoding OT1, written by metrix-family.\n"
        "\\ProvidesFile{OT1demo2-OsF.fd}[metrix-family]\n"
        "\\@ifundefined{metrix@demo2@scale}{\\@namedef{metrix@demo2@scale}{1}}{}\n"
        "\\DeclareFontFamily{OT1}{demo2-OsF}{}\n"
        "\\DeclareFontShape{OT1}{demo2-OsF}{m}{n}{<-> s*[\\@nameuse{metrix@demo2@scale}] "
        "demo2-m-n-ot1-osf}{}\n"
        "\\endinput\n");
    std::string sty = sty_file_text(plan, "metrix.map");
    // LF is stored before the options are declared, so it stands when neither is given. The \edef
    // fixes the choice at once: with osf, \rmdefault becomes demo2-OsF.
    for (const char *part : {"\\@namedef{metrix@demo2@figures}{LF}\n"
                             "\\DeclareOption{osf}{\\@namedef{metrix@demo2@figures}{OsF}}\n"
                             "\\DeclareOption{lining}{\\@namedef{metrix@demo2@figures}{LF}}\n",
                             "\\RequirePackage[OT1]{fontenc}\n"
                             "\\edef\\rmdefault{demo2-\\@nameuse{metrix@demo2@figures}}\n"}) {
        EXPECT_NE(sty.find(part), std::string::npos) << sty;
    }
    // The entry at index 1 is the OsF conversion, where -f onum selects the figures. Its VPL name
    // must match the font named in the .fd file above, demo2-m-n-ot1-osf.
    EXPECT_EQ(
        plan.conversions[1].options,
        (std::vector<std::string>{"-T", "metrix-ot1.enc", "-u", "-f", "onum", "-v",
                                  "demo2-m-n-ot1-osf.vpl", "-F", "-a", "demo2-m-n-ot1-osf-raw"}));
}

}  // namespace
