// The property-list text the writer builds: properties one a line, each list's contents
// indented by three blanks and its closing parenthesis on a line of its own, as in the VPL
// files of the converter.
#pragma once

#include <string>
#include <string_view>

#include "texfont/tfm_reader.h"

namespace metrix {

class pl_text {
  public:
    void property(std::string_view text) {
        indent();
        out_ += "(";
        out_ += text;
        out_ += ")\n";
    }
    void open(std::string_view head) {
        indent();
        out_ += "(";
        out_ += head;
        out_ += "\n";
        ++level_;
    }
    void close() {
        indent();
        out_ += ")\n";
        --level_;
    }
    const std::string &text() const { return out_; }

  private:
    void indent() {
        for (int i = 0; i < level_; ++i) {
            out_ += "   ";
        }
    }
    std::string out_;
    int level_ = 0;
};

/// The LIGTABLE of `tfm` (nothing when it has no program); false, with `error` set, for a
/// program the syntax cannot say.
bool write_ligtable(pl_text &out, const tfm_file &tfm, std::string &error);

}  // namespace metrix
