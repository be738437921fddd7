/*
 * Answers the search's file system calls from a flat map of normalized path to node, and logs each
 * call before it looks the name up. Building goes through make(), which creates missing parents
 * and enters each new child in its parent's list, and queries go through find(); both reduce names
 * with key_of(), so they agree on keys. The rest prepares a process for the tests: start_library()
 * sets the environment before the library reads it, then clears the per-search state on every
 * call. run_child_test() sets up similar surroundings for a new process.
 */
#include "fake_fs_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "scoped.h"
#include "trove/elt_dirs.h"
#include "trove/hash.h"
#include "trove/init.h"
#include "trove/messages.h"
#include "trove/pathsearch.h"

namespace trove_search_fake {
namespace {

using trove::platform::fs_result;

/// The name without trailing separators, so that "/t/a/" and "/t/a" are one directory.
std::string key_of(std::string name) {
    // A lone `/' and a drive root such as `c:/' keep their slash, since without it they would no
    // longer name the root.
    while (name.size() > 1 && name.back() == '/' && !name.ends_with(":/")) {
        name.pop_back();
    }
    return name;
}

// Gives an empty string for a root and for a name without a slash, which is what ends the
// recursion in make(). `/t/a' gives `/t'.
std::string parent_of(const std::string &key) {
    const auto slash = key.find_last_of('/');
    if (slash == std::string::npos || key.size() == 1 || key.ends_with(":/")) {
        return {};
    }
    std::string parent = key.substr(0, slash);
    // The cut removed the root's own slash, so it is put back: `/t' leaves nothing and becomes
    // `/', `c:/t' leaves `c:' and becomes `c:/'.
    if (parent.empty() || parent.back() == ':') {
        parent += '/';
    }
    return parent;
}

/// The prefix that a child's name is appended to.
std::string base_of(const std::string &name) {
    std::string key = key_of(name);
    return key.ends_with("/") ? key : key + "/";
}

// Without a slash, npos + 1 wraps to 0 and the whole key is returned.
std::string last_component(const std::string &key) {
    return key.substr(key.find_last_of('/') + 1);
}

}  // namespace

fake_file_system::node *fake_file_system::find(const std::string &name) {
    const auto found = nodes_.find(key_of(name));
    return found == nodes_.end() ? nullptr : &found->second;
}

// An existing node is returned as it is and `directory' is ignored, so the first call for a path
// decides its kind. The early return also keeps a child from being listed twice in its parent.
fake_file_system::node &fake_file_system::make(const std::string &path, bool directory) {
    const std::string key = key_of(path);
    if (node *existing = find(key)) {
        return *existing;
    }
    const std::string parent = parent_of(key);
    if (!parent.empty()) {
        // The parent comes first, so children stand in the order in which they were added, and
        // list_directory() reports them in that order.
        make(parent, true).children.push_back(last_component(key));
    }
    node &made = nodes_[key];
    made.directory = directory;
    // The node is already in the map, so numbers start at 1 and no two are alike. Adding `/t/a' to
    // an empty tree gives `/' 1, `/t' 2 and `/t/a' 3.
    made.inode = nodes_.size();
    return made;
}

void fake_file_system::add_directory(const std::string &path) {
    make(path, true);
}

void fake_file_system::add_file(const std::string &path, int read_error) {
    make(path, false).read_error = read_error;
}

void fake_file_system::deny_listing(const std::string &path) {
    make(path, true).listable = false;
}

std::vector<std::string> fake_file_system::probes_of(const std::string &kind) const {
    std::vector<std::string> names;
    for (const auto &probe : probes_) {
        if (probe.starts_with(kind + " ")) {
            names.push_back(probe.substr(kind.size() + 1));
        }
    }
    return names;
}

fs_result fake_file_system::attributes(const std::string &name,
                                       trove::platform::file_attributes &out) {
    // Logs the name as the caller spelled it, not its key, so that a test can see a trailing
    // slash.
    probes_.push_back("stat " + name);
    out = {};
    const node *found = find(name);
    if (found == nullptr) {
        out.error = ENOENT;
        return fs_result::not_found;
    }
    out.is_directory = found->directory;
    out.device = 1;
    out.inode = found->inode;
    // Follows the Unix convention: a directory has two links plus one for each subdirectory. Two
    // subdirectories and a file make 4, and a directory without subdirectories has 2.
    out.link_count = found->directory ? 2 : 1;
    if (found->directory) {
        const std::string base = base_of(name);
        for (const auto &child : found->children) {
            const node *sub = find(base + child);
            out.link_count += sub != nullptr && sub->directory ? 1 : 0;
        }
    }
    return fs_result::ok;
}

fs_result fake_file_system::readable_file(const std::string &name, int &error) {
    probes_.push_back("read " + name);
    const node *found = find(name);
    if (found == nullptr) {
        error = ENOENT;
        return fs_result::not_found;
    }
    // A directory is reported as not found, with EISDIR to tell it from a missing name.
    if (found->directory) {
        error = EISDIR;
        return fs_result::not_found;
    }
    error = found->read_error;
    return error == 0 ? fs_result::ok : fs_result::error;
}

fs_result fake_file_system::list_directory(const std::string &name,
                                           std::vector<trove::platform::directory_entry> &out) {
    probes_.push_back("list " + name);
    out.clear();
    const node *found = find(name);
    if (found == nullptr || !found->directory) {
        return fs_result::not_found;
    }
    // A denied directory gives an error, distinct from the not_found of a missing one, and `out'
    // is already empty.
    if (!found->listable) {
        return fs_result::error;
    }
    const std::string base = base_of(name);
    for (const auto &child : found->children) {
        auto &entry = out.emplace_back();
        entry.name = child;
        entry.type_known = true;
        // Needs no null check: make() stores a node for every name that it puts in a child list.
        entry.is_directory = find(base + child)->directory;
    }
    return fs_result::ok;
}

std::FILE *fake_file_system::open(const std::string &name, const char *) {
    // Nodes have no contents, so every open fails after it has been logged.
    probes_.push_back("open " + name);
    return nullptr;
}

}  // namespace trove_search_fake

namespace trove_search_fake {

namespace {

/// Variables of the caller's environment that would change what the search does.
const char *const unset_variables[] = {"TROVE_DEBUG", "TROVE_DEBUG_OUTPUT", "TRV_DOT",
                                       "TEX_HUSH",    "TEXMFLOG",           "TEXMFDBS"};

void set_process_environment() {
    // The process id keeps test programs that run at the same time on separate blocks.
    const std::string shm = "trove-search-test-" + std::to_string(getpid());
    test_support::set_variable("TROVE_SHM_NAME", shm.c_str());
    test_support::set_variable("TEXMFCNF", "/nonexistent-trove-search-cnf");
    for (const char *name : unset_variables) {
        test_support::set_variable(name, std::nullopt);
    }
}

// A process id and not a flag, so that a forked child, which inherits this variable, starts the
// library again on a block of its own.
pid_t started_in = 0;

}  // namespace

void start_library() {
    if (started_in != getpid()) {
        started_in = getpid();
        set_process_environment();
        trove::trv_initialize("search_test", "metrix");
        // Attached and loaded now, so that the searches of a test meet a started library.
        trove::hash_memory_require();
    }
    trove::trv_debug = 0;
    trove::trv_clear_element_cache();
    trove::trv_reset_search_state();
    trove::first_search = false;
}

std::string stderr_of(const std::function<void()> &body) {
    // The body must not throw, or the capture stays open, and GoogleTest allows one capture of
    // stderr at a time.
    testing::internal::CaptureStderr();
    body();
    return testing::internal::GetCapturedStderr();
}

bool in_child_test() {
    return std::getenv("TROVE_SEARCH_CHILD_TEST") != nullptr;
}

test_support::run_result run_child_test(
    const std::string &test_name, const std::vector<std::pair<std::string, std::string>> &env) {
    const std::string block = test_support::unique_block_name("search");
    test_support::run_options options;
    options.inherit_environment = true;
    options.argv0 = "search_test";
    options.env = {"TROVE_SHM_NAME=" + block, "TEXMFCNF=/nonexistent-trove-search-cnf"};
    for (const char *name : unset_variables) {
        options.env.emplace_back(name);
    }
    options.env.emplace_back("TROVE_SEARCH_CHILD_TEST=1");
    // The caller's pairs come after the defaults, because a test may give TEXMFCNF a second time
    // to supply its own configuration.
    for (const auto &[name, value] : env) {
        options.env.push_back(name + "=" + value);
    }
    auto outcome = test_support::run_program(
        test_support::this_program(), {"--gtest_filter=" + test_name, "--gtest_brief=1"}, options);
    // Done after the child has ended, when it no longer needs the block.
    test_support::remove_blocks(block);
    return outcome;
}

}  // namespace trove_search_fake
