// Names that go into a font-map line: the TFM name, the font's PostScript name and the files
// named after "<". A blank, a quote, a "<" or a line break in one of them would split the line,
// or make a second one, in the map file of every driver that reads it.
#pragma once

namespace metrix {

/// Refuses, before anything is written, a TFM name (also the virtual font's with -F -a), font
/// name, or file name of the map line that a map line cannot hold.
void check_map_names();

}  // namespace metrix
