// Scratch streams for tests: a file to write and read back, gone once closed.
#pragma once

#include <cstdio>
#include <string>

namespace test_support {

/// A new empty stream open for binary reading and writing, removed when closed or at the
/// process's end; none when no file can be made. On Win32 the C runtime's tmpfile picks names
/// that other processes pick too, and fails now and then in a parallel run, so the file gets a
/// name of this process's own there.
std::FILE *scratch_stream();
/// A scratch stream holding text, at its start; the test process ends with a message when no
/// file can be made.
std::FILE *stream_holding(const std::string &text);

}  // namespace test_support
