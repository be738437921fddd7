// The checks of a font: its TFM, and its VF or map line.
#include "doctor/doctor.h"

#include <cstdlib>

#include "doctor/checkup.h"
#include "doctor/locate.h"
#include "texfont/tfm_reader.h"
#include "texfont/vf_reader.h"

namespace doctor {

namespace {

// Virtual fonts may name virtual fonts; a chain longer than this is taken for a loop.
constexpr int deepest_virtual_font = 8;

std::string without_tfm_suffix(std::string name) {
    if (name.size() > 4 && name.ends_with(".tfm"))
        name.erase(name.size() - 4);
    return name;
}

}  // namespace

std::optional<std::string> checkup::located(const std::string &name, int format) {
    location where = locate(name, static_cast<trv_file_format>(format), dbs_);
    found_.push_back(std::move(where.line));
    return where.file;
}

void checkup::font(const std::string &tfm_name, int depth) {
    if (!fonts_checked_.insert(tfm_name).second)
        return;
    if (std::optional<std::string> tfm = located(tfm_name + ".tfm", TRV_FMT_TFM)) {
        std::string error;
        if (!metrix::read_tfm_path(*tfm, error)) {
            add(outcome::problem, tfm_name + ".tfm (" + *tfm + ") is no valid TFM file (" + error +
                                      "): install the font again");
        }
    }
    const std::string vf_name = tfm_name + ".vf";
    if (char *vf = trv_find_file(vf_name.c_str(), TRV_FMT_VF, 1)) {
        std::free(vf);
        if (std::optional<std::string> file = located(vf_name, TRV_FMT_VF))
            virtual_font(tfm_name, *file, depth);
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
    if (depth == deepest_virtual_font) {
        add(outcome::problem, tfm_name + ".vf (" + file + ") ends a chain of " +
                                  std::to_string(depth) +
                                  " virtual fonts naming each other: the chain must end in "
                                  "fonts that have map lines");
        return;
    }
    std::string names;
    for (const auto &[number, def] : vf->fonts)
        names += (names.empty() ? "" : ", ") + def.name;
    add(outcome::ok, tfm_name + ".vf names " + (names.empty() ? "no font" : "the fonts " + names));
    for (const auto &[number, def] : vf->fonts)
        font(def.name, depth + 1);
}

findings check_fonts(const std::vector<std::string> &tfm_names) {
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
