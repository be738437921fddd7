// The AFM items of a font file put into the converter's model, as read_afm puts those of an AFM.
#include "metrix/metrics_model.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "metrix/messages.h"
#include "metrix/model.h"

namespace metrix {

namespace {

// The boxes of the installed font, when it left them out; kept to the end of the process.
deferred_boxes *boxes_to_read = nullptr;

// What read_afm's character line does with a B item.
char_box installed_box(const afm_box &b) {
    char_box c;
    c.lly = std::min(b.lly, 0);
    c.llx = transform(b.llx, b.lly);
    c.ury = std::max(b.ury, 0);
    c.urx = transform(b.urx, b.ury);
    return c;
}

char_box read_deferred_box(int entry) {
    std::string warning;
    afm_box box = boxes_to_read->box(static_cast<size_t>(entry), warning);
    if (!warning.empty()) {
        // The glyph's own message: the line last read (of an encoding file) is no context of it.
        std::string context;
        context.swap(line_record);
        conv_error(warning);
        line_record.swap(context);
    }
    return installed_box(box);
}

// What read_afm's character line does with the values of one C line; the box is left pending
// under the line's index when the boxes are read later.
void install_glyph(const afm_glyph &g, int entry, bool box_deferred) {
    adobe_char &c = *new_char();
    c.adobe_code = g.code >= 0 && g.code < 256 ? g.code : -1;
    c.width = transform(g.width, 0);
    if (c.adobe_code >= 0)
        adobe_by_code[c.adobe_code] = &c;
    name_char(c, g.name);
    if (box_deferred) {
        c.llx.leave_pending(entry);
        c.lly.leave_pending(entry);
        c.urx.leave_pending(entry);
        c.ury.leave_pending(entry);
    } else {
        char_box box = installed_box({g.llx, g.lly, g.urx, g.ury});
        c.llx = box.llx;
        c.lly = box.lly;
        c.urx = box.urx;
        c.ury = box.ury;
    }
    if (fixed_pitch)
        return;
    for (const auto &[successor, ligature] : g.ligatures) {
        lig_entry lig;
        lig.successor = successor;
        lig.substitute = ligature;
        c.ligs.push_front(std::move(lig));
    }
}

void install_kern(const afm_kern &k) {
    adobe_char *left = lookup_char(k.left);
    if (left == nullptr) {
        conv_error("kern char not found");
        return;
    }
    left->kerns.push_front(kern_entry{k.right, transform(k.amount, 0)});
}

}  // namespace

void install_metrics(const afm_metrics &m, std::unique_ptr<deferred_boxes> boxes) {
    adobe_char &boundary = *new_char();
    name_char(boundary, "||");
    font_name = m.font_name;
    if (m.italic_angle)
        italic_angle = static_cast<float>(*m.italic_angle);
    if (m.fixed_pitch)
        fixed_pitch = *m.fixed_pitch;
    if (m.x_height)
        x_height = *m.x_height;
    coding_scheme = m.encoding_scheme;
    bool deferred = boxes != nullptr;
    if (deferred) {
        delete boxes_to_read;  // of an earlier conversion in this process
        boxes_to_read = boxes.release();
        pending_box = read_deferred_box;
    }
    for (size_t i = 0; i < m.glyphs.size(); ++i)
        install_glyph(m.glyphs[i], static_cast<int>(i), deferred);
    for (const afm_kern &k : m.kerns)
        install_kern(k);
}

}  // namespace metrix
