/*
 * Runs a proof from font names to a finished PDF file. All fonts are loaded first, then drawn, and
 * the document's closing objects are written last. Warnings gathered on the way are printed once
 * the pages are done, whereas a named font that cannot be loaded ends the run before any output is
 * opened.
 */
#include "proof/proof.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pdf/pdf_document.h"
#include "platform/output_file.h"
#include "proof/proof_pages.h"

namespace metrix {
namespace {

void warn(const std::string &text) {
    std::fprintf(stderr, "warning: %s.\n", text.c_str());
}

int fail(const std::string &text) {
    std::fprintf(stderr, "metrix: fatal: %s.\n", text.c_str());
    return 1;
}

// Writes through a replacement file that is installed only after every byte is written and the
// stream closed; otherwise it is discarded.
bool write_file(const std::string &name, const std::vector<uint8_t> &bytes) {
    namespace platform = trove::platform;
    std::optional<platform::replacement_file> file = platform::open_replacement(name);
    if (!file) {
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file->stream) == bytes.size();
    int saved = errno;
    // fclose stands first in the condition so that the stream is closed after a short write too,
    // and buffered bytes that fail to go out count as a failure.
    ok = std::fclose(file->stream) == 0 && ok;
    if (!ok) {
        platform::discard_replacement(*file);
        errno = saved != 0 ? saved : errno;
        return false;
    }
    return platform::install_replacement(*file);
}

}  // namespace

int write_proof(const std::string &out, const std::vector<std::string> &names) {
    proof_fonts fonts;
    std::vector<int> shown;
    for (std::string name : names) {
        if (name.ends_with(".tfm")) {
            name.erase(name.size() - 4);
        }
        int index = fonts.load(name);
        if (index < 0) {
            // The last warning says why the font is not there; the others stay warnings.
            const std::vector<std::string> &w = fonts.warnings();
            for (size_t i = 0; i + 1 < w.size(); ++i) {
                warn(w[i]);
            }
            return fail(w.back());
        }
        // A font named twice gets the same index twice, and so its pages twice.
        shown.push_back(index);
    }
    pdf_document pdf;
    proof_pages pages(pdf, fonts);
    for (int index : shown) {
        pages.add_font(index);
    }
    // This must follow the last add_font, because it writes the page list and the fonts the pages
    // have used.
    int catalog = pages.finish();
    int info = pdf.reserve();
    pdf.add(info,
            "<< /Producer (metrix) /Title " + pdf_string("Proof of " + names.front()) + " >>");
    for (const std::string &w : fonts.warnings()) {
        warn(w);
    }
    for (const std::string &w : pages.warnings()) {
        warn(w);
    }
    if (!write_file(out, pdf.finish(catalog, info))) {
        return fail(out + ": " + std::strerror(errno));
    }
    return 0;
}

}  // namespace metrix
