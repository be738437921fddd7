// Locating files.
#include "doctor/locate.h"

#include "doctor/text_files.h"

namespace doctor {

namespace {

// The command that shows the format's path, its type name quoted where it has blanks.
std::string path_command(trv_file_format format) {
    std::string type = trv_format_type_name(format);
    // Without the quotes a shell would split a type name with a blank into two arguments of the
    // suggested command.
    if (type.find(' ') != std::string::npos)
        type = "\"" + type + "\"";
    return "`trove path " + type + "'";
}

}  // namespace

// Expects `file` to be on disk already: the question here is only whether an ls-R lets programs
// see it.
finding found_through(const std::string &name, const std::string &file, databases &dbs) {
    const std::vector<std::string> covering = dbs.covering(file);
    if (covering.empty())
        return {outcome::ok, name + " is " + file + ", found on disk (no ls-R covers it)"};
    // One listing is enough: the file counts as found even when another covering ls-R lacks it.
    for (const std::string &ls_r : covering) {
        if (dbs.lists(ls_r, file))
            return {outcome::ok, name + " is " + file + ", listed in " + ls_r};
    }
    // The list can't be empty here, and its first ls-R stands for all of them in the advice.
    const std::string &ls_r = covering.front();
    return {outcome::problem, name + " is " + file + ", but " + ls_r +
                                  " does not list it, so programs do not find it: run `trove "
                                  "mkdb " +
                                  databases::tree_of(ls_r) + "'"};
}

location locate(const std::string &name, trv_file_format format, databases &dbs) {
    char *found = trv_find_file(name.c_str(), format, 1);
    if (found == nullptr) {
        return {
            std::nullopt,
            {outcome::problem, name + " is not found along the " + trv_format_type_name(format) +
                                   " path: put it into a directory of " + path_command(format)}};
    }
    std::string file = take_string(found);
    // The file is handed back even when the finding is a problem, since checkup::map_file_known()
    // compares its path before it looks at the outcome.
    return {file, found_through(name, file, dbs)};
}

}  // namespace doctor
