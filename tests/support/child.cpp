// The parts of the child support that are the same on every platform: children made by
// re-running this test program, and what they must see again of the test.
#include "child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>

#include "replay.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
// Runs a piece of a test in a child by starting this test program again on that one test and
// replaying it up to the same call. The test sends its run id, tree roots and earlier results as
// one message on the child's standard input; start_child() reads it into state(), and current()
// hands it to the test there. A counter in the record numbers the run_in_child calls, so both
// processes agree on which one is meant. In a child, start_child() has to come before the test
// first asks for its record.
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace test_support {

namespace replay {

namespace {

constexpr const char *child_variable = "TROVE_TEST_CHILD";

/// What a child was sent by its test.
struct child_state {
    // Index of the run_in_child call whose body this process is to run, counted from 0; -1 in a
    // process that is no such child.
    int target = -1;
    bool body_started = false;
    std::string run_id;
    test_record record;
};

child_state &state() {
    static child_state s;
    return s;
}

std::string own_run_id() {
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return std::to_string(getpid()) + "-" + std::to_string(now.count());
}

// Suite and name joined as --gtest_filter takes them; empty outside a running test.
std::string running_test() {
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr) {
        return "";
    }
    return std::string(info->test_suite_name()) + "." + info->name();
}

// The message is a list of fields, each its length in decimal, a newline and its bytes.
void put(std::string &message, const std::string &field) {
    // The length goes first so that a field may hold newlines or NUL bytes: "a\nb" is sent as
    // "3\na\nb", and the number 12 as "2\n12".
    message += std::to_string(field.size()) + "\n" + field;
}

void put(std::string &message, long number) {
    put(message, std::to_string(number));
}

class fields {
  public:
    explicit fields(std::string text) : text_(std::move(text)) {}
    std::optional<std::string> text() {
        const std::size_t end = text_.find('\n', at_);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        const std::size_t size = std::strtoul(text_.c_str() + at_, nullptr, 10);
        // Catches a message cut short: for "5\nab" the newline is at 1 and two bytes follow it,
        // fewer than the 5 announced.
        if (size > text_.size() - end - 1) {
            return std::nullopt;
        }
        std::string field = text_.substr(end + 1, size);
        at_ = end + 1 + size;
        return field;
    }
    std::optional<long> number() {
        std::optional<std::string> field = text();
        return field ? std::optional<long>(std::strtol(field->c_str(), nullptr, 10)) : std::nullopt;
    }

  private:
    std::string text_;
    std::size_t at_ = 0;
};

// Reads the fields in the order message_for_child() puts them, so the two must change together.
// False as soon as one is missing; s may then be partly filled.
bool read_record(fields &in, child_state &s) {
    std::optional<std::string> id = in.text();
    std::optional<long> sequence = in.number();
    std::optional<long> roots = in.number();
    if (!id || !sequence || !roots) {
        return false;
    }
    s.run_id = *id;
    s.record.sequence = static_cast<int>(*sequence);
    for (long i = 0; i < *roots; ++i) {
        std::optional<std::string> root = in.text();
        if (!root) {
            return false;
        }
        s.record.roots.push_back(*root);
    }
    std::optional<long> results = in.number();
    for (long i = 0; results && i < *results; ++i) {
        std::optional<long> status = in.number();
        std::optional<long> timed_out = in.number();
        std::optional<std::string> out = in.text();
        std::optional<std::string> err = in.text();
        if (!status || !timed_out || !out || !err) {
            return false;
        }
        s.record.results.push_back(run_result{static_cast<int>(*status), *timed_out != 0,
                                              std::move(*out), std::move(*err)});
    }
    return results.has_value();
}

}  // namespace

test_record &current() {
    static test_record record;
    static int tests_seen = 0;
    const std::string test = running_test();
    // A new test name means a new record, which sets the counters of calls, trees and names back
    // to their start. A child takes the sequence, roots and results it was sent instead of
    // counting tests, since it runs just one and would number it 1.
    if (test != record.test) {
        if (state().target >= 0) {
            record = state().record;
        } else {
            record = test_record{};
            record.sequence = ++tests_seen;
        }
        record.test = test;
    }
    return record;
}

const std::string &run_id() {
    static const std::string own = own_run_id();
    return state().target >= 0 ? state().run_id : own;
}

int target() {
    return state().target;
}

std::string next_tree_root(bool &from_test) {
    test_record &record = current();
    // Trees are matched by the order they are asked for: the third request in the replay gets the
    // third root of the test. Once the body has started, replaying() is false and the caller gets
    // an empty root, with from_test false.
    const std::size_t index = static_cast<std::size_t>(record.trees++);
    from_test = replaying() && index < state().record.roots.size();
    return from_test ? state().record.roots[index] : "";
}

void made_tree(const std::string &root) {
    current().roots.push_back(root);
}

bool start_child() {
    const char *variable = std::getenv(child_variable);
    if (variable == nullptr) {
        return false;
    }
    const int call = std::atoi(variable);  // before the variable goes, and its text with it
#ifdef _WIN32
    // The test compares the body's bytes, so no line ends are translated.
    for (int fd = 0; fd < 3; ++fd) {
        _setmode(fd, _O_BINARY);
    }
    // With the variable gone, programs that the body starts do not take themselves for test
    // children.
    _putenv_s(child_variable, "");
#else
    unsetenv(child_variable);
#endif
    // Reads to the end of the input, which comes when the test closes its end of the pipe after
    // the message.
    fields in(std::string(std::istreambuf_iterator<char>(std::cin), {}));
    if (!read_record(in, state())) {
        std::fputs("test child: the message from the test is incomplete\n", stderr);
        std::exit(125);
    }
    // Set only after the whole message was read, because a target of 0 or more is what switches
    // the other functions to the child's behaviour.
    state().target = call;
    return true;
}

std::string message_for_child(int call) {
    const test_record &record = current();
    std::string message;
    put(message, run_id());
    put(message, record.sequence);
    put(message, static_cast<long>(record.roots.size()));
    for (const std::string &root : record.roots) {
        put(message, root);
    }
    put(message, static_cast<long>(call));
    // Only the results before this call are sent: for call 2 those of calls 0 and 1, which the
    // child returns without running their bodies.
    for (int i = 0; i < call; ++i) {
        const run_result &r = record.results[static_cast<std::size_t>(i)];
        put(message, r.status);
        put(message, r.timed_out ? 1 : 0);
        put(message, r.out);
        put(message, r.err);
    }
    return message;
}

}  // namespace replay

bool replaying() {
    return replay::target() >= 0 && !replay::state().body_started;
}

run_result run_in_child(const std::function<int()> &body, int timeout_seconds) {
    replay::test_record &record = replay::current();
    // Counted in the test and in the child alike, so the same number means the same call in both.
    const int call = record.calls++;
    if (replay::target() >= 0) {
        if (call < replay::target()) {
            return record.results[static_cast<std::size_t>(call)];
        }
        // A call made inside the body has already moved the counter past the target, so it ends
        // here instead of starting children without end.
        if (call > replay::target() || replay::state().body_started) {
            std::fputs("test child: a body called run_in_child\n", stderr);
            std::_Exit(125);
        }
        replay::state().body_started = true;
        const int status = body();
        std::fflush(nullptr);
        // Leaves the process from inside the test, so no step after the call runs in the child.
        std::exit(status);
    }
    run_options options;
    options.inherit_environment = true;
    // Bare names are removed from the child's environment. Inherited sharding settings could leave
    // the one wanted test to another shard, and an inherited output setting would have the child
    // write a report of its own.
    options.env = {std::string(replay::child_variable) + "=" + std::to_string(call),
                   "GTEST_OUTPUT",
                   "GTEST_FILTER",
                   "GTEST_SHARD_INDEX",
                   "GTEST_TOTAL_SHARDS",
                   "GTEST_SHARD_STATUS_FILE"};
    options.input = replay::message_for_child(call);
    options.timeout_seconds = timeout_seconds;
    run_result result = run_program(this_program(), {"--gtest_filter=" + record.test}, options);
    // Kept at index call, where message_for_child() looks for it when a later call starts its
    // child.
    record.results.push_back(result);
    return result;
}

std::string built_program(const std::string &name) {
#ifdef _WIN32
    return std::string(TROVE_TEST_BIN_DIR) + "/" + name + ".exe";
#else
    return std::string(TROVE_TEST_BIN_DIR) + "/" + name;
#endif
}

namespace {

std::string name_of(const std::string &entry) {
    // On Win32 the environment holds entries such as "=C:=C:\dir", whose name is "=C:".
    return entry.substr(0, entry.find('=', 1));
}

}  // namespace

std::vector<std::string> environment_with(const std::vector<std::string> &changes) {
    std::vector<std::string> env = current_environment();
    for (const std::string &change : changes) {
        const std::string name = name_of(change);
        // Removes old entries first, so a name is replaced and not listed twice. "NAME=" still
        // holds a '=' and sets an empty value; a bare "NAME" stops after the removal.
        std::erase_if(env, [&](const std::string &entry) { return name_of(entry) == name; });
        if (change.find('=', 1) != std::string::npos) {
            env.push_back(change);
        }
    }
    return env;
}

std::string unique_block_name(const std::string &tag) {
    // The clock in the run's id tells this run from an earlier one of the same process
    // number, whose child killed by a signal may have left its block behind.
    replay::test_record &record = replay::current();
    // The sequence separates the tests of one run and the counter the names within a test. A child
    // has the run id and sequence from the message and counts from the same start, so it arrives
    // at the same name.
    return "trove-" + tag + "-" + replay::run_id() + "-" + std::to_string(record.sequence) + "-" +
           std::to_string(++record.names);
}

}  // namespace test_support
