// The lig/kern program of a TFM file as a LIGTABLE. The marks that only the file needs (the
// right boundary at instruction 0, indirect starts, the left boundary's pointer at the end)
// are left out: the compiler makes them again from the labels.
#include <array>
#include <vector>

#include "texfont/lig_ops.h"
#include "texfont/pl_scanner.h"
#include "texfont/pl_text.h"
#include "texfont/pl_writer.h"

namespace metrix {
namespace {

// Writes the instruction array of a TFM file back as labels, LIG, KRN, SKIP and STOP properties.
// map_program first finds where each program starts and which instructions are mere marks;
// write_ligtable then goes through the array once, printing the labels that start at an
// instruction before the instruction itself. A failure returns false with a message in error, and
// what was written to out until then stays there.
constexpr int stop_flag = 128;
constexpr int boundary_skip = 255;

using instruction = ligkern_step;

// Both vectors have one entry per instruction of the file, and the values in start are indexes
// into them.
struct program_map {
    std::vector<instruction> steps;
    std::vector<bool> mark;      // an instruction that no program runs
    std::array<int, 257> start;  // per code (256: the left boundary), -1 when none
};

program_map map_program(const tfm_file &tfm) {
    program_map m;
    for (size_t k = 0; k < tfm.ligkern.size(); ++k) {
        m.steps.push_back(tfm.ligkern_at(k));
    }
    const size_t nl = m.steps.size();
    m.mark.assign(nl, false);
    m.start.fill(-1);
    if (nl > 0 && m.steps[0].skip == boundary_skip) {
        m.mark[0] = true;
    }
    if (nl > 0 && m.steps[nl - 1].skip == boundary_skip) {
        m.mark[nl - 1] = true;
        // The pointer's target is split over two bytes: build_ligkern_program stores 260 as 260 /
        // 256 = 1 and 260 % 256 = 4.
        m.start[256] = int(m.steps[nl - 1].restart());
    }
    for (int c = tfm.counts.bc; c <= tfm.counts.ec; ++c) {
        const tfm_char &ch = tfm.chars[size_t(c - tfm.counts.bc)];
        // Tag 1 is the one whose remainder leads to a lig/kern program.
        if (ch.tag != 1) {
            continue;
        }
        int r = ch.remainder;
        // A character's remainder is one byte, so programs further on are reached through an
        // instruction with a skip above 128. That instruction becomes a mark and the start moves
        // to its target.
        if (m.steps[size_t(r)].skip > stop_flag) {
            m.mark[size_t(r)] = true;
            r = int(m.steps[size_t(r)].restart());
        }
        m.start[size_t(c)] = r;
    }
    // Indirect starts that no character uses (the one after a lone boundary mark).
    std::vector<bool> reached(nl, false);
    for (int s : m.start) {
        // Walks one program as TeX would: a skip of 2 at instruction 5 leads to 8. Meeting a
        // reached instruction ends the walk, since the rest was followed before. For a start of -1
        // the test of s fails before i is used.
        for (size_t i = size_t(s); s >= 0 && i < nl && !reached[i];) {
            reached[i] = true;
            if (m.steps[i].skip >= stop_flag) {
                break;
            }
            i += size_t(m.steps[i].skip) + 1;
        }
    }
    for (size_t i = 0; i < nl; ++i) {
        // Ordinary steps that no program reaches are still written, while unreached ones with a
        // skip above 128 are left out.
        m.mark[i] = m.mark[i] || (!reached[i] && m.steps[i].skip > stop_flag);
    }
    return m;
}

bool write_step(pl_text &out, const tfm_file &tfm, const instruction &in, std::string &error) {
    if (in.op >= 128) {
        size_t k = in.kern_index();
        if (k >= tfm.kerns.size()) {
            error = "a kern beyond the kern table";
            return false;
        }
        out.property("KRN " + code_name(in.next) + " R " + fix_word_text(tfm.kerns[k]));
    } else {
        std::string_view keyword = lig_op_keyword_of(in.op);
        if (keyword.empty()) {
            error = "a ligature of the unknown operation " + std::to_string(in.op);
            return false;
        }
        out.property(std::string(keyword) + " " + code_name(in.next) + " " +
                     code_name(in.remainder));
    }
    // A skip of 0 prints nothing, as the program simply goes on with the next step.
    if (in.skip >= stop_flag) {
        out.property("STOP");
    } else if (in.skip > 0) {
        out.property("SKIP D " + std::to_string(in.skip));
    }
    return true;
}

}  // namespace

bool write_ligtable(pl_text &out, const tfm_file &tfm, std::string &error) {
    program_map m = map_program(tfm);
    for (int s : m.start) {
        // A label is printed in front of its instruction, so a start on a mark or past the end
        // would vanish from the output without a word.
        if (s >= 0 && (size_t(s) >= m.steps.size() || m.mark[size_t(s)])) {
            error = "a lig/kern program that starts outside the program";
            return false;
        }
    }
    bool opened = false;
    for (size_t i = 0; i < m.steps.size(); ++i) {
        if (m.mark[i]) {
            continue;
        }
        // The list is opened at the first step to be written, so a program made up of marks alone
        // gives no LIGTABLE at all.
        if (!opened) {
            out.open("LIGTABLE");
            opened = true;
        }
        if (m.start[256] == int(i)) {
            out.property("LABEL BOUNDARYCHAR");
        }
        for (int c = 0; c < 256; ++c) {
            if (m.start[size_t(c)] == int(i)) {
                out.property("LABEL " + code_name(c));
            }
        }
        if (!write_step(out, tfm, m.steps[i], error)) {
            return false;
        }
    }
    if (opened) {
        out.close();
    }
    return true;
}

}  // namespace metrix
