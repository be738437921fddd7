// Building each format's search path once, and finding, opening and generating its files.
#include "trove/tex_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/environment.h"
#include "trove/alloc.h"
#include "trove/cnf.h"
#include "trove/expand.h"
#include "trove/fontmap.h"
#include "trove/formats.h"
#include "trove/messages.h"
#include "trove/pathsearch.h"
#include "trove/tex_make.h"
#include "trove/traced_open.h"
#include "trove/variable.h"

namespace trove {

namespace {

// A union does not destroy its members by itself, so the empty destructor leaves the records alive
// through exit. The constexpr constructor lets the whole table be initialised at compile time.
union format_records {
    trv_format_info records[TRV_FMT_LAST];
    constexpr format_records() : records{} {}
    ~format_records() {}
};

constinit format_records format_storage;

}  // namespace

// Binding a reference to the array lets other code index the table directly without knowing about
// the union.
trv_format_info (&trv_format_table)[TRV_FMT_LAST] = format_storage.records;

namespace {

bool is_valid_format(int format) {
    // TRV_FMT_LAST is the number of records, so it is not a valid format itself.
    return format >= 0 && format < TRV_FMT_LAST;
}

trv_format_info &checked_record(trv_file_format format) {
    if (!is_valid_format(format)) {
        // The indexing below relies on this call not returning.
        trv_fatal("trv_init_format: Unknown format %d", static_cast<int>(format));
    }
    return trv_format_table[format];
}

/// A non-empty environment value; an empty one counts as unset.
std::optional<std::string> env_value(const std::string &name) {
    auto value = platform::get_env(name.c_str());
    if (value && value->empty())
        return std::nullopt;
    return value;
}

// A null table gives nullopt, while a table holding just its final null gives an empty list. The
// strings are copied, so the record does not depend on the table afterwards.
std::optional<std::vector<std::string>> suffix_list(const char *const *suffixes) {
    if (!suffixes)
        return std::nullopt;
    std::vector<std::string> list;
    for (; *suffixes; ++suffixes)
        list.emplace_back(*suffixes);
    return list;
}

// Needs a row that names a program, as the caller checks, since the name is dereferenced below. A
// program already set in the record is kept, but the extra arguments are always taken from the
// row.
void init_generation_program(trv_format_info &info, const trv_format_row &row) {
    if (!info.generation_program)
        info.generation_program = row.generation_program;
    if (row.extra_program_args) {
        info.extra_program_args = row.extra_program_args;
    } else {
        info.extra_program_args.reset();
    }
    // The switch is a variable named after the program in upper case, so mktexpk is governed by
    // MKTEXPK. A value starting with "1" enables the program and any other non-empty value
    // disables it.
    auto value = trv_variable_value(uppercase_copy(*info.generation_program));
    // A setting made at a level above 3 outranks the variable and stays; an unset or empty
    // variable changes neither the flag nor the level.
    if (value && !value->empty() && info.program_enable_level <= 3) {
        info.program_enabled = (*value)[0] == '1';
        info.program_enable_level = 3;
    }
}

/// The name and value of the environment variable that gives the path, if any.
struct env_choice {
    std::string name;
    std::string value;
};

std::optional<env_choice> choose_env_variable(const std::string &name) {
    // The program's own variable comes first: for TEXINPUTS and a program called latex,
    // TEXINPUTS_latex is tried before TEXINPUTS. An empty qualified variable falls through to the
    // plain one.
    std::string qualified = name + "_" + trv_program_name;
    if (auto value = env_value(qualified))
        return env_choice{qualified, *value};
    if (auto value = env_value(name))
        return env_choice{name, *value};
    return std::nullopt;
}

// Layers one source over those applied before it: the path so far is handed over as the default
// for the new text. The path must already have a value, and the order of calls decides which
// source wins.
void apply_source(trv_format_info &info, const std::string &text, std::string source) {
    info.unexpanded_path = text;
    info.path = trv_insert_default(text, *info.path);
    info.source = std::move(source);
}

void init_format_path(trv_format_info &info, trv_file_format format) {
    info.compile_time_path = trv_compile_time_path(format);
    std::optional<env_choice> env;
    // The environment and texmf.cnf are each settled by the first variable that has a value for
    // them, so the two may come from different variables. The loop goes on until both are known or
    // the names run out.
    for (const auto &name : trv_format_variables(format)) {
        if (!env)
            env = choose_env_variable(name);
        // The path on which the configuration files are found cannot itself be read from them, so
        // that format skips this lookup. A value already in the record is kept.
        if (!info.texmf_cnf_path && format != TRV_FMT_CNF)
            info.texmf_cnf_path = trv_cnf_value(name);
        if (env && info.texmf_cnf_path)
            break;
    }
    // The lowest layer goes in first; texmf.cnf, the program's config file, the environment and
    // the application override follow in rising priority. The source and unexpanded path end up
    // describing the last one applied.
    info.path = info.compile_time_path;
    info.unexpanded_path = info.compile_time_path;
    info.source = "compile-time paths.h";
    if (info.texmf_cnf_path)
        apply_source(info, *info.texmf_cnf_path, "texmf.cnf");
    if (info.app_config_path)
        apply_source(info, *info.app_config_path, "program config file");
    if (env)
        apply_source(info, env->value, env->name + " environment variable");
    if (info.app_override_path) {
        apply_source(info, *info.app_override_path, "application override variable");
    }
    // Expansion waits until all the layers are merged, so text brought in as a default is expanded
    // too.
    info.path = trv_expand_path(*info.path);
}

bool at_element_start(const std::string &path, size_t at) {
    return at == 0 || path[at - 1] == ';';
}

/// Database-only marks make no sense in the list of databases themselves.
std::string remove_db_marks(const std::string &path) {
    std::string out;
    for (size_t i = 0; i < path.size();) {
        // The test looks at the output, not the input, so repeated marks at the start of an
        // element all go: "!!!!/a;!!/b" becomes "/a;/b". A "!!" inside an element stays.
        if (at_element_start(out, out.size()) && path.compare(i, 2, "!!") == 0) {
            i += 2;
            continue;
        }
        out += path[i++];
    }
    return out;
}

const char *or_none(const std::optional<std::string> &text) {
    // The pointer belongs to the optional passed in and is valid only while that is unchanged.
    return text ? text->c_str() : "(none)";
}

void trace_suffixes(const char *label, const std::optional<std::vector<std::string>> &list) {
    std::string text = label;
    if (!list) {
        text += " (none)";
    } else {
        for (const auto &suffix : *list)
            text += " " + suffix;
    }
    trv_trace("%s\n", text.c_str());
}

// Dereferences the source and path without a check, so it may run only once the path has been
// built.
void dump_format(const trv_format_info &info, trv_file_format format) {
    trv_trace("Search path for %s files (from %s)\n", info.type_name, info.source->c_str());
    trv_trace("  = %s\n", info.path->c_str());
    trv_trace("  before expansion = %s\n", or_none(info.unexpanded_path));
    trv_trace("  application override path = %s\n", or_none(info.app_override_path));
    trv_trace("  application config file path = %s\n", or_none(info.app_config_path));
    trv_trace("  texmf.cnf path = %s\n", or_none(info.texmf_cnf_path));
    trv_trace("  compile-time path = %s\n", or_none(info.compile_time_path));
    trace_suffixes("  default suffixes =", info.default_suffixes);
    trace_suffixes("  other suffixes =", info.other_suffixes);
    trv_trace("  search only with suffix = %d\n", info.search_only_with_suffix ? 1 : 0);
    trv_trace("  numeric format value = %d\n", static_cast<int>(format));
    trv_trace("  runtime generation program = %s\n", or_none(info.generation_program));
    trv_trace("  extra program args = %s\n", or_none(info.extra_program_args));
    trv_trace("  program enabled = %d\n", info.program_enabled ? 1 : 0);
    trv_trace("  program enable level = %d\n", info.program_enable_level);
}

}  // namespace

const std::string &trv_init_format(trv_file_format format) {
    auto &info = checked_record(format);
    // A set path marks the record as complete, so later calls skip all the work. The returned
    // reference stays good because the table lives as long as the process.
    if (info.path)
        return *info.path;
    const auto &row = trv_format_row_of(format);
    if (row.generation_program)
        init_generation_program(info, row);
    info.type_name = row.type_name;
    init_format_path(info, format);
    info.default_suffixes = suffix_list(row.default_suffixes);
    info.other_suffixes = suffix_list(row.other_suffixes);
    info.search_only_with_suffix = row.search_only_with_suffix;
    info.binary_mode = row.binary_mode;
    // Done before the dump, so the trace shows the path that searches will really use.
    if (format == TRV_FMT_DB)
        info.path = remove_db_marks(*info.path);
    if (trv_debugging(TRV_DEBUG_PATHS))
        dump_format(info, format);
    return *info.path;
}

namespace {

/// Read once per process. Plain state rather than a guarded static: the lookup may end in a
/// search of its own, which must not find an initialisation in progress.
std::optional<bool> multiple_suffixes;

bool multiple_suffixes_allowed() {
    if (!multiple_suffixes) {
        // Only the first character counts: "false", "no" and "0" turn the feature off, while an
        // unset or empty variable leaves it on.
        auto value = trv_variable_value("allow_multiple_suffixes");
        char first = value && !value->empty() ? (*value)[0] : '\0';
        multiple_suffixes = first != 'f' && first != 'n' && first != '0';
    }
    return *multiple_suffixes;
}

// Handles ASCII letters only, so the result does not depend on the locale.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ends_with_ignoring_case(std::string_view name, std::string_view suffix) {
    // Keeps the subtraction below from wrapping around when the suffix is longer than the name.
    if (suffix.size() > name.size())
        return false;
    auto tail = name.substr(name.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        if (ascii_lower(tail[i]) != ascii_lower(suffix[i]))
            return false;
    }
    return true;
}

bool ends_with_any(std::string_view name, const std::optional<std::vector<std::string>> &list) {
    if (!list)
        return false;
    for (const auto &suffix : *list) {
        if (ends_with_ignoring_case(name, suffix))
            return true;
    }
    return false;
}

bool has_suffix(std::string_view name, const trv_format_info &info) {
    // When multiple suffixes are off, a dot followed by exactly three characters counts as a
    // suffix, known or not: "foo.bar" is then searched as it is, without first trying it with a
    // default suffix added.
    if (!multiple_suffixes_allowed() && name.size() >= 4 && name[name.size() - 4] == '.') {
        return true;
    }
    return ends_with_any(name, info.default_suffixes) || ends_with_any(name, info.other_suffixes);
}

bool uses_aliases(trv_file_format format) {
    return format == TRV_FMT_GF || format == TRV_FMT_PK || format == TRV_FMT_TFM ||
           format == TRV_FMT_OFM;
}

/// One search request of find-file: the format's path in one of the two modes.
class finder {
  public:
    // Keeps a reference to the path rather than a copy, so the format must be initialised before a
    // finder is made.
    finder(const trv_format_info &info, trv_file_format format)
        : path_(*info.path), aliases_(uses_aliases(format)) {}

    std::optional<std::string> forced(const std::string &candidate) const {
        // Passing true makes a database answer without a match fall through to the disk. Aliases
        // are not tried in this mode.
        return trv_search_first(path_, candidate, true);
    }

    /// The candidate, then its aliases, trusting the databases.
    std::optional<std::string> trusting_with_aliases(const std::string &candidate) const {
        // The real name is tried along the whole path before any alias, so an alias cannot hide an
        // existing file. The aliases then follow in the order the lookup gives them.
        if (auto found = trv_search_first(path_, candidate, false))
            return found;
        if (!aliases_)
            return std::nullopt;
        auto aliases = trv_font_alias_lookup(candidate);
        if (!aliases)
            return std::nullopt;
        for (const auto &alias : *aliases) {
            if (auto found = trv_search_first(path_, alias, false))
                return found;
        }
        return std::nullopt;
    }

  private:
    const std::string &path_;
    bool aliases_;
};

/// The suffix stage; `decided` tells whether the plain stage is skipped.
std::optional<std::string> find_with_suffixes(const std::string &name, const trv_format_info &info,
                                              const finder &search, bool must_exist,
                                              bool &decided) {
    // Stands in for a missing suffix list, so that both loops below simply do nothing.
    const std::vector<std::string> none;
    const auto &suffixes = info.default_suffixes ? *info.default_suffixes : none;
    // Every suffix gets its cheaper pass before any is forced to the disk, so a later suffix
    // listed in a database beats an earlier one that exists only on disk.
    for (const auto &suffix : suffixes) {
        if (auto found = search.trusting_with_aliases(name + suffix))
            return found;
    }
    decided = info.search_only_with_suffix;
    // The forced pass is for formats that accept suffixed names only. For the others the caller
    // goes on to the plain name, and just that name is forced to the disk.
    if (!decided || !must_exist)
        return std::nullopt;
    for (const auto &suffix : suffixes) {
        if (auto found = search.forced(name + suffix))
            return found;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> trv_find_file(std::string_view name_view, trv_file_format format,
                                         bool must_exist) {
    const auto &info = checked_record(format);
    // Called for its effect of caching the setting before the search begins; the result is not
    // needed here.
    multiple_suffixes_allowed();
    if (!info.path)
        trove::trv_init_format(format);
    const std::string name(name_view);
    // Must follow the initialisation above, because the constructor dereferences the path.
    const finder search(info, format);
    if (!has_suffix(name, info)) {
        bool decided = false;
        auto found = find_with_suffixes(name, info, search, must_exist, decided);
        if (found)
            return found;
        // A suffix-only format ends here without trying the plain name. The generator still gets
        // the name as the caller wrote it, without a suffix.
        if (decided)
            return must_exist ? trove::trv_generate_file(format, name) : std::nullopt;
    }
    // For a name "foo" with default suffix ".tex" the order is foo.tex, then foo, then foo forced
    // to the disk, and finally generation. The last two steps happen only with must_exist.
    if (auto found = search.trusting_with_aliases(name))
        return found;
    if (!must_exist)
        return std::nullopt;
    if (auto found = search.forced(name))
        return found;
    return trove::trv_generate_file(format, name);
}

std::FILE *trv_open_file(const char *name, trv_file_format format) {
    TRV_ASSERT("tex-file", name);
    auto found = trove::trv_find_file(name, format, true);
    if (!found) {
        // The type name is filled in by now, since trv_find_file initialises the format. The code
        // below relies on this call not returning.
        trv_fatal("%s file `%s' not found", trv_format_table[format].type_name, name);
    }
    std::FILE *file =
        trv_traced_fopen(found->c_str(), trv_format_table[format].binary_mode ? "rb" : "r");
    if (!file) {
        // Saved at once, because the calls that build and print the message may change errno.
        const int error = errno;
        std::fprintf(stderr, "%s: %s\n", trove::trv_name_for_message(found->c_str()).c_str(),
                     trove::trv_open_failure_text(error).c_str());
        std::exit(1);
    }
    return file;
}

std::optional<std::string> trv_generation_command(trv_file_format format, std::string_view name) {
    auto &info = checked_record(format);
    if (!info.path)
        trove::trv_init_format(format);
    // Checked before the steps below, so a disabled program causes no variable to be set and no
    // arguments to be expanded.
    if (!info.generation_program || !info.program_enabled)
        return std::nullopt;
    // The comparison relies on the format numbers: every format up to and including
    // TRV_FMT_BITMAP_FONT gets this call. It precedes the expansion so that the arguments can
    // refer to what it sets.
    if (format <= TRV_FMT_BITMAP_FONT)
        trv_set_mag_variable();
    std::string args =
        info.extra_program_args ? trv_expand_variables(*info.extra_program_args) : "";
    // Without extra arguments the middle part is empty and two blanks separate program and name,
    // as in "mktexpk  cmr10".
    return *info.generation_program + " " + args + " " + std::string(name);
}

std::optional<std::string> trv_generate_file(trv_file_format format, std::string_view name) {
    auto command = trv_generation_command(format, name);
    // No command means nothing is run, so a disabled generator looks to the caller like a file
    // that was not found.
    if (!command)
        return std::nullopt;
    return trv_run_generator(*command, format);
}

}  // namespace trove
