/*
 * Decodes a VF file into font definitions and packets of readable commands, and lists the lig/kern
 * programs of a TFM file as text. read_vf_bytes moves one byte_reader through the file and hands
 * each opcode to read_packet, read_font_def or read_postamble, which advance the same position.
 * Fonts have to be defined before the packets, because decode_command looks up a font when a
 * command selects it. In the lig/kern half, program_of and boundary_program_of find a start and
 * run_from follows it, while ligkern_fault checks the array instruction by instruction without
 * running a program.
 */
#include "texfont/vf_reader.h"

#include "texfont/dvi_opcodes.h"
#include "texfont/lig_ops.h"

namespace metrix {
namespace {

// A cursor that does not check its own reads: the caller asks has(n) before taking n bytes. It
// refers to the vector, which must outlive it.
class byte_reader {
  public:
    explicit byte_reader(const std::vector<unsigned char> &bytes) : bytes_(bytes) {}
    bool has(size_t n) const { return pos_ + n <= bytes_.size(); }
    bool at_end() const { return pos_ == bytes_.size(); }
    size_t pos() const { return pos_; }
    uint32_t unsigned_of(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            v = v << 8 | bytes_[pos_++];
        }
        return v;
    }
    // Shifts the value to the top and back down to extend the sign: the single byte 0xFF becomes
    // 0xFF000000 and then -1. n must be 1 to 4, since 0 would shift by 32 bits.
    int32_t signed_of(int n) {
        uint32_t v = unsigned_of(n);
        int shift = 32 - 8 * n;
        return shift == 0 ? int32_t(v) : int32_t(v << shift) >> shift;
    }
    std::string text(size_t n) {
        std::string s(bytes_.begin() + std::ptrdiff_t(pos_),
                      bytes_.begin() + std::ptrdiff_t(pos_ + n));
        pos_ += n;
        return s;
    }

  private:
    const std::vector<unsigned char> &bytes_;
    size_t pos_ = 0;
};

// The size in bytes of the parameter of a DVI command, or -1 for one a packet may not hold.
int parameter_size(int op, const char *&name) {
    struct family {
        int first, count;
        const char *name;
        int size;  // 0: the count decides
    };
    static const family families[] = {
        {dvi::set1, 4, "set", 0},  {dvi::set_rule, 1, "rule", 8}, {dvi::push, 1, "push", 0},
        {dvi::pop, 1, "pop", 0},   {dvi::right1, 4, "right", 0},  {dvi::down1, 4, "down", 0},
        {dvi::fnt1, 4, "font", 0}, {dvi::xxx1, 4, "special", 0},
    };
    for (const family &f : families) {
        if (op >= f.first && op < f.first + f.count) {
            name = f.name;
            // A given size wins, and a family of one without a size has no parameter. In a family
            // of four the place gives the size: right1 + 2 takes three bytes.
            return f.size != 0 ? f.size : f.count == 1 ? 0 : op - f.first + 1;
        }
    }
    return -1;
}

// Reads one command and writes its text to `out`; `depth` carries the open pushes from call to
// call within a packet. The bounds checked are those of the file, so read_packet has to notice a
// command that runs past its packet.
bool decode_command(byte_reader &in, const vf_file &vf, int &depth, std::string &out,
                    std::string &error) {
    int op = int(in.unsigned_of(1));
    if (op < dvi::set1) {
        out = "set " + std::to_string(op);
        return true;
    }
    if (op >= dvi::fnt_num_0 && op <= dvi::fnt_num_63) {
        // The font number is part of the opcode: fnt_num_0 + 3 selects font 3.
        out = "font " + std::to_string(op - dvi::fnt_num_0);
    } else {
        const char *name = nullptr;
        int size = parameter_size(op, name);
        if (size < 0 || !in.has(size_t(size))) {
            error = size < 0 ? "DVI command " + std::to_string(op) + " in a packet"
                             : "DVI command cut short";
            return false;
        }
        out = name;
        if (op == dvi::set_rule) {
            // Read in a statement of its own, because the operands of + have no fixed order of
            // evaluation and the two reads could swap.
            int32_t h = in.signed_of(4);
            out += " " + std::to_string(h) + " " + std::to_string(in.signed_of(4));
        } else if (op >= dvi::xxx1) {
            // The parameter is only the length of the text, so the text needs a second bounds
            // check.
            size_t length = in.unsigned_of(size);
            if (!in.has(length)) {
                error = "special cut short";
                return false;
            }
            out += " " + in.text(length);
        } else if (op < dvi::set_rule || op >= dvi::fnt1) {
            // Character codes and font numbers are unsigned, while right and down carry a sign.
            // push and pop have size 0 and get no number.
            out += " " + std::to_string(in.unsigned_of(size));
        } else if (size > 0) {
            out += " " + std::to_string(in.signed_of(size));
        }
    }
    // A special cannot be mistaken for a push or pop, as its text starts with its own name.
    depth += out == "push" ? 1 : out == "pop" ? -1 : 0;
    if (depth < 0) {
        error = "pop without push";
        return false;
    }
    if (out.starts_with("font ") && !vf.fonts.count(std::stoi(out.substr(5)))) {
        error = out + " is not defined";
        return false;
    }
    return true;
}

bool read_packet(byte_reader &in, int op, vf_file &vf, std::string &error) {
    vf_packet p;
    size_t length = 0;
    int code = 0;
    p.long_form = op == dvi::long_char;
    // After the opcode, the long form has three fields of four bytes; the short form has one byte
    // of code and three of width.
    if (!in.has(p.long_form ? 12 : 4)) {
        error = "packet header cut short";
        return false;
    }
    // In the short form the opcode itself is the length.
    length = p.long_form ? in.unsigned_of(4) : size_t(op);
    code = int(in.unsigned_of(p.long_form ? 4 : 1));
    p.width = p.long_form ? in.signed_of(4) : int32_t(in.unsigned_of(3));
    if (!in.has(length) || code > 255 || vf.packets.count(code)) {
        error = "packet of code " + std::to_string(code) + " cut short, too large or repeated";
        return false;
    }
    size_t end = in.pos() + length;
    int depth = 0;
    while (in.pos() < end) {
        std::string command;
        if (!decode_command(in, vf, depth, command, error)) {
            return false;
        }
        p.commands.push_back(command);
    }
    // The loop also stops when a command has passed the end, which means that it took bytes
    // belonging to whatever follows the packet.
    if (in.pos() != end || depth != 0) {
        error = "packet of code " + std::to_string(code) + " runs over or leaves pushes open";
        return false;
    }
    vf.packets[code] = p;
    return true;
}

bool read_font_def(byte_reader &in, int op, vf_file &vf, std::string &error) {
    int size = op - dvi::fnt_def1 + 1;
    // The 14 bytes after the number are three values of four bytes and two length bytes.
    if (!in.has(size_t(size) + 14)) {
        error = "font definition cut short";
        return false;
    }
    int number = int(in.unsigned_of(size));
    vf_font_def f;
    f.checksum = in.unsigned_of(4);
    f.at = in.unsigned_of(4);
    f.design_size = in.unsigned_of(4);
    // The two initializers run from left to right, so the area's length is read first, as it
    // stands in the file.
    size_t area = in.unsigned_of(1), name = in.unsigned_of(1);
    // Refusing a definition after a packet means that the fonts are complete before decode_command
    // consults them.
    if (!in.has(area + name) || !vf.packets.empty() || vf.fonts.count(number)) {
        error = "font definition cut short, repeated or after a packet";
        return false;
    }
    f.area = in.text(area);
    f.name = in.text(name);
    vf.fonts[number] = f;
    // The map sorts by number, so the order of the file is kept here.
    vf.font_order.push_back(number);
    return true;
}

// After the first post byte: only post bytes, to a multiple of four.
bool read_postamble(byte_reader &in, const std::vector<unsigned char> &bytes, std::string &error) {
    while (!in.at_end()) {
        if (in.unsigned_of(1) != dvi::post) {
            error = "postamble holds other bytes";
            return false;
        }
    }
    // The length of the whole file counts, not that of the run of post bytes; vf_bytes pads in the
    // same way.
    if (bytes.size() % 4 != 0) {
        error = "file length not a multiple of four";
        return false;
    }
    return true;
}

// Runs a program from instruction `i` as TeX does: until an instruction with the stop flag.
std::optional<std::vector<std::string>> run_from(const tfm_file &tfm, size_t i,
                                                 std::string &error) {
    std::vector<std::string> steps;
    for (;;) {
        // Tested on each round, since a restart or a skip may lead past the array. As i grows by
        // at least one each time, the loop must end.
        if (i >= tfm.ligkern.size()) {
            error = "program runs beyond the lig/kern array";
            return std::nullopt;
        }
        ligkern_step in = tfm.ligkern_at(i);
        if (in.op >= 128) {
            // For example, op 129 with remainder 2 is kern (129 - 128) * 256 + 2 = 258.
            size_t k = in.kern_index();
            if (k >= tfm.kerns.size()) {
                error = "kern index beyond the kern table";
                return std::nullopt;
            }
            steps.push_back("KRN " + std::to_string(in.next) + " " + std::to_string(tfm.kerns[k]));
        } else {
            steps.push_back(std::string(lig_op_keyword_of(in.op)) + " " + std::to_string(in.next) +
                            " " + std::to_string(in.remainder));
        }
        // Below 128, skip counts the instructions passed over: skip 2 at instruction 10 leads to
        // 13.
        if (in.skip >= 128) {
            return steps;
        }
        i += size_t(in.skip) + 1;
    }
}

}  // namespace

std::optional<vf_file> read_vf_bytes(const std::vector<unsigned char> &bytes, std::string &error) {
    byte_reader in(bytes);
    vf_file vf;
    // The tests run from left to right: the length first, then the two bytes in file order.
    if (!in.has(3) || in.unsigned_of(1) != dvi::pre || in.unsigned_of(1) != dvi::vf_id) {
        error = "no VF preamble";
        return std::nullopt;
    }
    size_t comment = in.unsigned_of(1);
    // The 8 bytes are the checksum and the design size.
    if (!in.has(comment + 8)) {
        error = "preamble cut short";
        return std::nullopt;
    }
    vf.comment = in.text(comment);
    vf.checksum = in.unsigned_of(4);
    vf.design_size = in.unsigned_of(4);
    for (;;) {
        if (in.at_end()) {
            error = "no postamble";
            return std::nullopt;
        }
        int op = int(in.unsigned_of(1));
        // Relies on the order of the opcodes: packets up to long_char, then font definitions, then
        // post. The last branch uses the comma operator to set the error and yield false.
        bool ok = op <= dvi::long_char  ? read_packet(in, op, vf, error)
                  : op <= dvi::fnt_def4 ? read_font_def(in, op, vf, error)
                  : op == dvi::post
                      ? read_postamble(in, bytes, error)
                      : (error = "command " + std::to_string(op) + " between packets", false);
        if (!ok) {
            return std::nullopt;
        }
        if (op == dvi::post) {
            return vf;
        }
    }
}

std::optional<vf_file> read_vf_path(const std::string &path, std::string &error) {
    std::optional<std::vector<unsigned char>> bytes = read_binary_file(path, error);
    if (!bytes) {
        return std::nullopt;
    }
    return read_vf_bytes(*bytes, error);
}

std::optional<std::vector<std::string>> program_of(const tfm_file &tfm, int code,
                                                   std::string &error) {
    // Having no program is no failure: the result is an empty list, and nullopt is kept for a
    // program that breaks off.
    if (code < tfm.counts.bc || code > tfm.counts.ec) {
        return std::vector<std::string>();
    }
    const tfm_char &ch = tfm.chars[size_t(code - tfm.counts.bc)];
    if (ch.tag != 1) {
        return std::vector<std::string>();
    }
    size_t i = size_t(ch.remainder);
    ligkern_step first = tfm.ligkern_at(i);
    // A remainder is one byte, so a restart is what reaches programs beyond instruction 255: op 1
    // with remainder 44 leads to 1 * 256 + 44 = 300. A skip of exactly 128 is an ordinary last
    // instruction. One jump is taken, and run_from checks where it lands.
    if (first.skip > 128) {
        i = first.restart();
    }
    return run_from(tfm, i, error);
}

std::optional<std::vector<std::string>> boundary_program_of(const tfm_file &tfm,
                                                            std::string &error) {
    // Skip 255 in the last instruction marks a left boundary program. The empty test comes first,
    // because size() - 1 would wrap around.
    if (tfm.ligkern.empty() || tfm.ligkern_at(tfm.ligkern.size() - 1).skip != 255) {
        return std::vector<std::string>();
    }
    return run_from(tfm, tfm.ligkern_at(tfm.ligkern.size() - 1).restart(), error);
}

int right_boundary_of(const tfm_file &tfm) {
    if (tfm.ligkern.empty() || tfm.ligkern_at(0).skip != 255) {
        // No byte equals -1, so in ligkern_fault a font without a boundary character exempts no
        // next character.
        return -1;
    }
    return tfm.ligkern_at(0).next;
}

std::string ligkern_fault(const tfm_file &tfm) {
    int bchar = right_boundary_of(tfm);
    for (size_t i = 0; i < tfm.ligkern.size(); ++i) {
        ligkern_step in = tfm.ligkern_at(i);
        std::string at = "instruction " + std::to_string(i) + ": ";
        // Such an instruction is checked for its target alone; its next byte need not name a
        // character of the font.
        if (in.skip > 128) {
            if (in.restart() >= tfm.ligkern.size()) {
                return at + "restart beyond the array";
            }
            continue;
        }
        // The right boundary character may be named here even if the font lacks it.
        if (in.next != bchar && !tfm.has_char(in.next)) {
            return at + "next character " + std::to_string(in.next) + " missing";
        }
        // The inserted character must exist in the font, with no exception for the boundary
        // character.
        if (in.op < 128 && (lig_op_keyword_of(in.op).empty() || !tfm.has_char(in.remainder))) {
            return at + "bad ligature";
        }
        if (in.op >= 128 && in.kern_index() >= tfm.kerns.size()) {
            return at + "kern beyond the table";
        }
        // Skip 128 ends the program and needs no successor. Otherwise the target must exist:
        // instruction 10 with skip 2 needs at least 14 instructions.
        if (in.skip < 128 && i + size_t(in.skip) + 1 >= tfm.ligkern.size()) {
            return at + "the next instruction is missing";
        }
    }
    return "";
}

}  // namespace metrix
