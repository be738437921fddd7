// Checking an install.
#include "metrix/install_check.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "doctor/doctor.h"

namespace metrix {

void check_installed(const std::vector<std::string> &installed) {
    // An installer that stages its conversions in trees of its own (metrix-family) checks the
    // user's tree once at its end: the checks of each staged tree would be thrown away.
    if (const char *check = std::getenv("METRIX_INSTALL_CHECK");
        check != nullptr && std::string_view(check) == "0")
        return;
    std::vector<std::string> fonts;
    for (const std::string &file : installed) {
        if (file.size() > 4 && file.ends_with(".tfm"))
            fonts.push_back(file.substr(file.find_last_of("/\\") + 1));
    }
    doctor::check_installed_fonts(fonts, stderr);
}

}  // namespace metrix
