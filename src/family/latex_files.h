// The LaTeX side of a family: one .fd file per encoding and NFSS family, and the package.
#pragma once

#include <string>

#include "family/plan.h"

namespace metrix::family {

/// The .fd file's name: T1nimbus.fd, T1nimbus-OsF.fd.
std::string fd_file_name(const family_plan &plan, const text_encoding &encoding,
                         const std::string &figures);
/// Its text: the family, a shape for every series and shape of the plan, and the usual
/// substitutions (sl by it, bx by b, scsl by scit) as ssub where the plan has no font.
std::string fd_file_text(const family_plan &plan, const text_encoding &encoding,
                         const std::string &figures);
/// The package FAMILY.sty: fontenc with the encodings, the family as \rmdefault (\sfdefault,
/// \ttdefault), the osf/lining and scale= options, and the map file made known to pdfTeX and
/// dvipdfmx.
std::string sty_file_text(const family_plan &plan, const std::string &map_file);

}  // namespace metrix::family
