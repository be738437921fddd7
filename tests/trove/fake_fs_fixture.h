// An in-memory file system for the search's tests: it records every probe the search makes,
// so that tests assert the order of disk accesses instead of guessing it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "child.h"
#include "platform/file_system.h"

namespace trove_search_fake {

class fake_file_system final : public trove::platform::file_system {
  public:
    /// Adds a directory and every missing parent, in that order of listing.
    void add_directory(const std::string &path);
    /// Adds a file and its missing parents; reading it fails with read_error unless 0.
    void add_file(const std::string &path, int read_error = 0);
    /// The directory exists but cannot be listed.
    void deny_listing(const std::string &path);

    /// "stat NAME", "read NAME" and "list NAME" for every call, in order.
    const std::vector<std::string> &probes() const { return probes_; }
    void clear_probes() { probes_.clear(); }
    /// Only the probes of one kind ("stat", "read" or "list"), their names alone.
    std::vector<std::string> probes_of(const std::string &kind) const;

    trove::platform::fs_result attributes(const std::string &name,
                                          trove::platform::file_attributes &out) override;
    trove::platform::fs_result readable_file(const std::string &name, int &error) override;
    trove::platform::fs_result list_directory(
        const std::string &name, std::vector<trove::platform::directory_entry> &out) override;
    std::FILE *open(const std::string &name, const char *mode) override;

  private:
    struct node {
        bool directory = false;
        bool listable = true;
        int read_error = 0;
        uint64_t inode = 0;
        std::vector<std::string> children;
    };
    node *find(const std::string &name);
    node &make(const std::string &path, bool directory);

    std::map<std::string, node> nodes_;
    std::vector<std::string> probes_;
};

/// Installs a fake file system for the life of the object.
class scoped_fake_file_system {
  public:
    scoped_fake_file_system() { trove::platform::set_file_system(&fs); }
    ~scoped_fake_file_system() { trove::platform::set_file_system(nullptr); }
    scoped_fake_file_system(const scoped_fake_file_system &) = delete;
    scoped_fake_file_system &operator=(const scoped_fake_file_system &) = delete;

    fake_file_system fs;
};

/// Starts the library once per process on a shared block of its own, with no configuration
/// file, and puts the search back in the state of a later search: element cache empty,
/// first_search cleared, no debug flags.
void start_library();

/// start_library() as a member, declared before a scoped_fake_file_system so that the
/// library's first configuration lookup reads the real disk.
struct library_started {
    library_started() { start_library(); }
};

/// Stderr written while a body runs.
std::string stderr_of(const std::function<void()> &body);

/// Runs one test of this program in a new process of its own (its own shared block, the
/// configuration read afresh) with the given environment added. Bounded to a minute.
test_support::run_result run_child_test(
    const std::string &test_name, const std::vector<std::pair<std::string, std::string>> &env);
/// True inside the process that run_child_test started; such tests skip themselves
/// otherwise.
bool in_child_test();

}  // namespace trove_search_fake
