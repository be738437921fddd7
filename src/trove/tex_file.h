// The file formats and find-file (module tex-file): each format's search path, built once
// from the environment, texmf.cnf and the compiled-in default, and the lookup of a name in
// it with suffixes, aliases and generation.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trove/trove.h"

namespace trove {

/// One format's record. Everything stays empty until the format is first used; an empty
/// record is all zero bytes, so that the table costs a process nothing until it is used.
struct trv_format_info {
    const char *type_name = nullptr;
    /// The final expanded search path; never rebuilt once set.
    std::optional<std::string> path;
    std::optional<std::string> unexpanded_path;
    /// Where the path came from ("texmf.cnf", "AFMFONTS environment variable", ...).
    std::optional<std::string> source;
    std::optional<std::string> app_override_path;
    std::optional<std::string> app_config_path;
    std::optional<std::string> texmf_cnf_path;
    std::optional<std::string> compile_time_path;
    std::optional<std::vector<std::string>> default_suffixes;
    std::optional<std::vector<std::string>> other_suffixes;
    bool search_only_with_suffix = false;
    std::optional<std::string> generation_program;
    std::optional<std::string> extra_program_args;
    bool program_enabled = false;
    int program_enable_level = 0;
    bool binary_mode = false;
};

/// The records by format number. They are never destroyed, so exit does not touch them either.
extern trv_format_info (&trv_format_table)[TRV_FMT_LAST];

/// The format's expanded search path, built on the first call.
const std::string &trv_init_format(trv_file_format format);
/// The file found for name, or nullopt; must_exist searches the disk past the databases
/// and finally tries generation.
std::optional<std::string> trv_find_file(std::string_view name, trv_file_format format,
                                         bool must_exist);
/// The open file; exits with a message when it is not found or cannot be opened.
std::FILE *trv_open_file(const char *name, trv_file_format format);
/// The command line that generates name: the program, a blank, its expanded arguments, a
/// blank and the name, which the generator hands to the program as one word of its own;
/// nullopt when the format has no enabled program.
std::optional<std::string> trv_generation_command(trv_file_format format, std::string_view name);
/// The file the format's generation program produced for name, or nullopt.
std::optional<std::string> trv_generate_file(trv_file_format format, std::string_view name);

}  // namespace trove
