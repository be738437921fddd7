// Checking an install.
#include "metrix/install_check.h"

#include <cstdio>

#include "doctor/doctor.h"

namespace metrix {

void check_installed(const std::vector<std::string> &installed) {
    std::vector<std::string> fonts;
    for (const std::string &file : installed) {
        if (file.size() > 4 && file.ends_with(".tfm"))
            fonts.push_back(file.substr(file.find_last_of("/\\") + 1));
    }
    doctor::check_installed_fonts(fonts, stderr);
}

}  // namespace metrix
