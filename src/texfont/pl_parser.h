// The property-list parser's state, shared by the files that read its kinds of lists.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "texfont/dvi_commands.h"
#include "texfont/pl_checks.h"
#include "texfont/pl_scanner.h"
#include "texfont/virtual_font.h"

namespace metrix {

// Builds a virtual_font from the text of a property list, with one scanner whose position the
// methods share. The template properties() walks a list, reads each parenthesis and name, and
// hands the name to a handler that must read the rest. Fatal errors are thrown as pl_failure,
// while warn() only collects its message and lets the reading go on. The text is viewed, not
// copied, so it must outlive the parser.
class pl_parser {
  public:
    pl_parser(std::string_view text, pl_kind kind) : in_(text), kind_(kind) {
        font_.params.clear();
    }
    virtual_font parse();
    std::vector<pl_message> warnings;

  private:
    template <typename Handler>
    void properties(const char *owner, pl_position opened, Handler handle);
    [[noreturn]] void unknown(const std::string &name, pl_position at, const char *where) const;
    void warn(pl_position at, std::string text) { warnings.push_back({at, std::move(text)}); }
    void vpl_only(const std::string &name, pl_position at) const;

    void top(const std::string &name, pl_position at);
    void header_word(size_t index, uint32_t value, uint32_t mask);
    std::string bcpl_string(const char *name, size_t max, pl_position at);
    void fontdimen(pl_position opened);
    void parameter(int index);
    void mapfont(pl_position opened);
    void ligtable(pl_position opened);
    void ligtable_property(const std::string &name, pl_position at);
    void label(int code, pl_position at);
    void step(ligtable_item item, pl_position at);
    void character(pl_position opened);
    void varchar(vf_char &ch, int code, pl_position opened);
    void map(vf_char &ch, int code, pl_position opened);
    bool map_command(byte_string &dvi, const std::string &name, int &pushed);
    int32_t move_amount(bool negated);
    std::string special_hex();
    void drop_replaced_labels();
    void finish();

    pl_scanner in_;
    pl_kind kind_;
    virtual_font font_;
    // At the start one unit is one design size, so R 0.5 means half a design size.
    decimal units_{1, 0};
    pl_places places_;
    std::vector<bool> removed_;         // label items given up for a later label
    std::map<int, size_t> label_item_;  // code (256: the boundary) to its label item
    bool step_ended_ = false;           // the last item was a LIG or KRN
    std::array<bool, 256> mapped_{};
};

// Reads the properties of one list, or of the whole text when owner is null. The handler must
// consume its property up to and including the closing parenthesis, because the loop next accepts
// just a new "(" or the ")" of the list itself.
template <typename Handler>
void pl_parser::properties(const char *owner, pl_position opened, Handler handle) {
    for (;;) {
        in_.skip_blanks();
        if (in_.at_end()) {
            // The end of the text is a normal end at the top level; inside a list it means a
            // missing ")", so the message names the place where that list began.
            if (owner == nullptr) {
                return;
            }
            in_.fail(std::string("the file ends inside the ") + owner + " of line " +
                     std::to_string(opened.line) + ", column " + std::to_string(opened.column) +
                     "; expected \")\"");
        }
        char c = in_.peek();
        if (c == ')' && owner != nullptr) {
            in_.get();
            return;
        }
        if (c != '(') {
            in_.fail(owner == nullptr ? "expected \"(\" to begin a property"
                                      : "expected \"(\" to begin a property or \")\" to end the " +
                                            std::string(owner));
        }
        in_.get();
        pl_position at = in_.position();
        std::string name = in_.name();
        if (name.empty()) {
            in_.fail("expected a property name after \"(\"");
        }
        // Comments are dropped here, so they may stand in any list read by this loop and no
        // handler sees them.
        if (name == "COMMENT") {
            in_.skip_property();
        } else {
            handle(name, at);
        }
    }
}

}  // namespace metrix
