// The converter's output files. Each is written into a temporary beside the file it replaces
// and renamed into place only when the whole conversion succeeded, so a failed run leaves the
// user's earlier files as they were and no partial output behind.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace metrix {

/// What an output holds, as its messages name it: "! can't write map output file".
enum class output_kind { tfm, vpl, map, copy, vf, pfb, encoding };

/// "tfm", "vpl", "map", "copied", "vf", "pfb" or "encoding", as messages name the kinds.
const char *output_kind_name(output_kind kind);

/// A stream to write the output `name` into: "! can't open tfm output file" (or vpl) on
/// failure, and a fatal error when the name reaches a file this run reads.
std::FILE *open_output(const std::string &name, output_kind kind);
/// The kind of an output of this run whose file `name` reaches, or none.
std::optional<output_kind> output_reaching(const std::string &name);
/// Refuses an input that is the file an output would replace; remembers it for later outputs.
void check_not_output(std::FILE *input);
/// Flushes an output: "! can't write tfm output file" (or vpl) when a write failed.
void check_output(std::FILE *stream);
/// Writes `bytes` into the output `stream`, then checks it as check_output does.
void write_output(std::FILE *stream, std::string_view bytes);
void write_output(std::FILE *stream, const std::vector<unsigned char> &bytes);
/// Closes every output and renames it into place; a failure is fatal as in check_output.
void commit_outputs();
/// Remembers a directory that this run made for its outputs (parents first): a failed run
/// removes it again.
void note_made_directory(const std::string &dir);
/// Keeps the directories made so far: the files in them are in place.
void keep_made_directories();
/// Removes the temporaries not yet committed and the directories this run made (deepest
/// first, each only when empty); runs at exit, so every fatal exit cleans up.
void discard_outputs();

}  // namespace metrix
