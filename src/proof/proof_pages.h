// The pages of a proof drawn into a PDF file: a font's header and chart, its sample lines.
#pragma once

#include <string>
#include <vector>

#include "pdf/pdf_document.h"
#include "proof/proof_fonts.h"
#include "proof/typeset.h"

namespace metrix {

class proof_pages {
  public:
    proof_pages(pdf_document &pdf, proof_fonts &fonts) : pdf_(pdf), fonts_(fonts) {}
    /// The chart page and the sample page of font `font`.
    void add_font(int font);
    /// The page tree, the fonts and the catalogue; returns the catalogue's number.
    int finish();
    /// Codes of the sample lines the font lacks, and ligature circles met, as warnings.
    std::vector<std::string> &warnings() { return warnings_; }

  private:
    void header(int font, std::string &content);
    void chart(int font, std::string &content);
    void samples(int font, std::string &content);
    /// Draws what `p` placed; true when every glyph was in its font program.
    bool draw(const placement &p, std::string &content);
    void draw_glyph(const placed_glyph &g, std::string &content);
    int pdf_font_of(int font);
    void add_page(std::string content);

    pdf_document &pdf_;
    proof_fonts &fonts_;
    std::vector<int> pages_;
    int pages_object_ = 0;
    std::vector<std::string> warnings_;
};

}  // namespace metrix
