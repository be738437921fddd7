// The ls-R databases along TEXMFDBS as they are on disk now, for telling whether one that
// covers a file lists it. A program that starts now reads them so; the library's shared
// tables may hold older copies while other processes hold them.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace doctor {

class databases {
  public:
    /// The databases of TEXMFDBS, found as the library finds them.
    databases();
    /// The databases whose directory holds `file`, at any depth.
    std::vector<std::string> covering(const std::string &file) const;
    /// Whether the database `ls_r` lists `file`.
    bool lists(const std::string &ls_r, const std::string &file);
    /// The tree of a database: its directory without the trailing separator.
    static std::string tree_of(const std::string &ls_r);

  private:
    std::vector<std::string> files_;
    std::map<std::string, std::set<std::string>> listings_;  ///< folded full names
};

/// A file name folded for comparison as the databases compare: case ignored, runs of
/// separators made one "/".
std::string folded_name(const std::string &name);

}  // namespace doctor
