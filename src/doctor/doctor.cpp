// The checks of a font: its TFM, and its VF or map line.
#include "doctor/doctor.h"

#include <algorithm>
#include <cstdio>

#include "doctor/checkup.h"
#include "doctor/locate.h"
#include "doctor/text_files.h"
#include "texfont/tfm_reader.h"
#include "texfont/vf_reader.h"

namespace doctor {

namespace {

// Virtual fonts may name virtual fonts; a chain longer than this is taken for a loop.
constexpr int deepest_virtual_font = 8;

std::string without_tfm_suffix(std::string name) {
    // A name that is just ".tfm" stays as it is, since cutting it would leave no name.
    if (name.size() > 4 && name.ends_with(".tfm"))
        name.erase(name.size() - 4);
    return name;
}

std::string hex_word(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// A code has a character where its width index is not 0.
tfm_facts facts_of(const metrix::tfm_file &tfm) {
    tfm_facts facts{tfm.checksum(), std::vector<bool>(256, false)};
    for (size_t i = 0; i < tfm.chars.size(); ++i) {
        // The characters start at code bc, not at 0: with bc 32, entry 33 describes code 65. The
        // sum must stay below 256, the size of the vector.
        if (tfm.chars[i].width_index != 0)
            (*facts.characters)[static_cast<size_t>(tfm.counts.bc) + i] = true;
    }
    return facts;
}

}  // namespace

std::optional<std::string> checkup::located(const std::string &name, trv_file_format format) {
    location where = locate(name, format, dbs_);
    // The line is recorded whether or not a file was found, so callers need not report a missing
    // file themselves.
    found_.push_back(std::move(where.line));
    return where.file;
}

void checkup::font(const std::string &tfm_name, int depth) {
    // The name is entered before anything is read, so a font shared by several virtual fonts is
    // checked once and a virtual font that names itself does not recurse. Until a valid TFM is
    // read, its facts stay at checksum 0 and no characters.
    if (!tfms_.emplace(tfm_name, tfm_facts{}).second)
        return;
    // A missing or invalid TFM does not end the check: the VF or map line is still examined, and
    // the checksum comparisons then stay silent.
    if (std::optional<std::string> tfm = located(tfm_name + ".tfm", TRV_FMT_TFM)) {
        std::string error;
        if (std::optional<metrix::tfm_file> read = metrix::read_tfm_path(*tfm, error)) {
            tfms_[tfm_name] = facts_of(*read);
        } else {
            add(outcome::problem, tfm_name + ".tfm (" + *tfm + ") is no valid TFM file (" + error +
                                      "): install the font again");
        }
    }
    const std::string vf_name = tfm_name + ".vf";
    // This asks the library directly instead of going through located(), because having no VF is
    // the normal case for a raw font and must not become a finding.
    if (char *vf = trv_find_file(vf_name.c_str(), TRV_FMT_VF, 1)) {
        std::string file = take_string(vf);
        found_.push_back(found_through(vf_name, file, dbs_));
        virtual_font(tfm_name, file, depth);
        // A font with a VF needs no map line of its own; the fonts it names are checked instead.
        return;
    }
    raw_font(tfm_name);
}

void checkup::virtual_font(const std::string &tfm_name, const std::string &file, int depth) {
    std::string error;
    std::optional<metrix::vf_file> vf = metrix::read_vf_path(file, error);
    if (!vf) {
        add(outcome::problem, tfm_name + ".vf (" + file + ") is no valid VF file (" + error +
                                  "): install the font again");
        return;
    }
    // The font asked for has depth 0, so the ninth virtual font in a chain is reported and the
    // fonts it names are not followed.
    if (depth == deepest_virtual_font) {
        add(outcome::problem, tfm_name + ".vf (" + file + ") ends a chain of " +
                                  std::to_string(depth) +
                                  " virtual fonts naming each other: the chain must end in "
                                  "fonts that have map lines");
        return;
    }
    std::vector<std::string> names;  // once each, though a font may come at several sizes
    for (const auto &[number, def] : vf->fonts) {
        if (std::find(names.begin(), names.end(), def.name) == names.end())
            names.push_back(def.name);
    }
    add(outcome::ok,
        tfm_name + ".vf names " + (names.empty() ? "no font" : "the fonts " + joined(names)));
    // font() stored this font's own TFM facts before calling here, so the VF can be compared with
    // them at once.
    checksum_agrees(tfm_name + ".vf", vf->checksum, tfm_name);
    for (const auto &[number, def] : vf->fonts) {
        // font() must come first, because it fills in the checksum that the next call compares. A
        // font defined at several sizes is checked once, but the checksum of each definition is
        // compared.
        font(def.name, depth + 1);
        checksum_agrees(tfm_name + ".vf", def.checksum, def.name);
    }
}

// A checksum of 0 stands for none, on either side.
void checkup::checksum_agrees(const std::string &vf, uint32_t expected,
                              const std::string &tfm_name) {
    // Indexing creates an empty entry for a name not seen yet, and font() would then skip that
    // font. Call this only after font() has had the name.
    const uint32_t actual = tfms_[tfm_name].checksum;
    if (expected == 0 || actual == 0 || expected == actual)
        return;
    add(outcome::problem, vf + " was made for a " + tfm_name + ".tfm of checksum " +
                              hex_word(expected) + ", but " + tfm_name + ".tfm has " +
                              hex_word(actual) +
                              ", so drivers warn of a checksum mismatch: make the virtual font "
                              "again from the TFM files installed");
}

findings check_fonts(const std::vector<std::string> &tfm_names) {
    // One checkup serves all the names, so a raw font used by two of them is read and reported
    // once.
    checkup run;
    for (const std::string &name : tfm_names)
        run.font(without_tfm_suffix(name));
    return run.take_findings();
}

bool check_installed_fonts(const std::vector<std::string> &tfm_names, std::FILE *out) {
    findings found = check_fonts(tfm_names);
    print_findings(found, out, true);
    return all_well(found);
}

}  // namespace doctor
