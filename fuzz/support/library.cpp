/*
 * Readies the library to take many inputs in one process, inside a directory tree and a shared
 * block named after the process id. start_library comes first and acts once; fresh_tables then
 * clears what an earlier input left, and run_library runs the code under test. A fatal message
 * becomes an exception that run_library turns into a false result.
 */
#include "library.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "trove/cnf.h"
#include "trove/db_internal.h"
#include "trove/elt_dirs.h"
#include "trove/hash.h"
#include "trove/init.h"
#include "trove/messages.h"
#include "trove/pathsearch.h"

namespace fuzz {

namespace {

/// Thrown by the fatal hook: unwinding frees what the stopped body held.
struct library_stopped {};

[[noreturn]] void stop_library() {
    throw library_stopped{};
}

std::string tree_root;

void remove_tree() {
    // With an error_code a failed removal is not thrown; an exception leaving an exit handler
    // would terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(tree_root, ignored);
}

void make_tree() {
    tree_root = "/dev/shm/trove-fuzz-" + std::to_string(getpid());
    for (const char *dir : {"cnf", "map", "db", "tmp"})
        std::filesystem::create_directories(tree_root + "/" + dir);
    std::atexit(remove_tree);
}

}  // namespace

std::string tree_path(std::string_view relative) {
    return tree_root + "/" + std::string(relative);
}

void write_tree_file(std::string_view relative, std::string_view text) {
    std::ofstream out(tree_path(relative), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushing here exposes a failed write, so that no input is run against a file cut short.
    if (!out.flush())
        std::abort();
}

void start_library() {
    static bool started = false;
    if (started)
        return;
    started = true;
    make_tree();
    const std::string block = "trove_fuzz_" + std::to_string(getpid());
    setenv("TROVE_SHM_NAME", block.c_str(), 1);
    setenv("TEXMFCNF", tree_path("cnf").c_str(), 1);
    setenv("TEXFONTMAPS", tree_path("map").c_str(), 1);
    setenv("TEXMFDBS", tree_path("db").c_str(), 1);
    setenv("TEXMF", tree_path("db").c_str(), 1);
    setenv("HOME", "/home/fuzz", 1);
    setenv("TMP", tree_path("tmp").c_str(), 1);
    // A URL in an input is fetched through a proxy that refuses at once: no input reaches
    // the network, not even a name server.
    for (const char *proxy : {"http_proxy", "ftp_proxy", "https_proxy", "all_proxy"})
        setenv(proxy, "http://127.0.0.1:9", 1);
    // An inherited no_proxy could exempt hosts from the proxy set above and let a fetch go out
    // directly.
    unsetenv("no_proxy");
    unsetenv("TROVE_DEBUG");
    unsetenv("TROVE_DEBUG_OUTPUT");
    // Installed before trv_initialize, but a fatal message during that call is thrown outside
    // run_library and is not caught here.
    trove::trv_fatal_hook = stop_library;
    trove::trv_initialize("/usr/bin/trove-fuzz", "metrix");
}

void fresh_tables() {
    trove::hash_memory_cleanup();
    // Attached again at once, as at the library's start.
    trove::hash_memory_init();
    trove::hash_memory_init_done();
    // From here on, state kept beside the hash tables is reset too, so that no directory list,
    // configuration or search result carries over to the next input.
    trove::db_dir_list.clear();
    trove::cnf_reading = false;
    trove::trv_cnf_forget();
    trove::trv_clear_element_cache();
    trove::trv_reset_search_state();
}

// Only the fatal hook's exception is caught; any other leaves through the caller.
bool run_library(const std::function<void()> &body) {
    try {
        body();
        return true;
    } catch (const library_stopped &) {
        return false;
    }
}

}  // namespace fuzz
