// What a child of run_in_child must see again of the test that started it: the results of
// the test's earlier children, its temporary trees and its unique names. Inside the test
// support only.
#pragma once

#include <string>
#include <vector>

#include "child.h"

namespace test_support::replay {

/// The running test's record; a new one begins whenever another test runs.
struct test_record {
    std::string test;                 // Suite.Name, as --gtest_filter takes it
    int sequence = 0;                 // which test of this process's run
    int calls = 0;                    // run_in_child calls so far
    int names = 0;                    // unique names handed out so far
    int trees = 0;                    // temp_trees made so far
    std::vector<std::string> roots;   // their directories, in order
    std::vector<run_result> results;  // the results of the earlier calls
};

test_record &current();

/// Tells this process's run from every other: the same in a child as in its test.
const std::string &run_id();

/// In a child of run_in_child: the call whose body it runs; -1 in a test program's own run.
int target();

/// The directory of the next temp_tree: the test's own in a child that replays, otherwise
/// empty (the tree makes one); from_test says which.
std::string next_tree_root(bool &from_test);
/// Records a tree the test made.
void made_tree(const std::string &root);

/// Called by main: when this process is a child of run_in_child, reads what the test sent on
/// standard input and returns true.
bool start_child();

/// The bytes that start_child reads, for the call numbered call of the running test.
std::string message_for_child(int call);

}  // namespace test_support::replay
