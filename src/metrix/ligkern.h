// LIGKERN instructions: the comments of an output encoding that add or change ligatures,
// remove kern pairs, make characters share kerns and set the boundary character.
#pragma once

#include <string_view>

#include "metrix/model.h"

namespace metrix {

/// Processes the comment that starts at line_buffer[comment] (its "%"); scan_pos is kept.
void parse_ligkern(int comment);
/// The "{}" command: removes the kerns from left to right ("*" for all) of `character`, or of
/// the character named left ("*" for every character) when none is given.
void remove_kerns(std::string_view left, std::string_view right, adobe_char *character);
/// The "<>" command: left takes over right's kerns, unless it has kerns of its own.
void add_kern_like(std::string_view left, std::string_view right);
/// Runs the built-in LIGKERN lines, each made the current line in turn.
void apply_builtin_ligkern();

}  // namespace metrix
