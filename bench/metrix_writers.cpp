// Time of the output side for a font that fills every code: 256 glyphs of distinct heights
// and depths (so both tables are merged), 40 kern pairs and a composite each, small capitals.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "metrix/model.h"

namespace {

// Gives A to Z for 0 to 25 and a numbered name after that: 2 is C, 26 is g26, 255 is g255.
std::string glyph(int i) {
    std::string name(1, 'g');
    if (i < 26) {
        name[0] = char('A' + i);
    } else {
        name += std::to_string(i);
    }
    return name;
}

void make_font() {
    metrix::reset_model();
    metrix::name_char(*metrix::new_char(), "||");
    for (int i = 0; i < 256; ++i) {
        metrix::adobe_char *c = metrix::new_char();
        // Codes 26 to 51 are named a to z instead, so both cases are present when make_smallcaps
        // runs.
        metrix::name_char(*c, i >= 26 && i < 52 ? std::string(1, char('a' + i - 26)) : glyph(i));
        c->adobe_code = i;
        c->width = 200 + i % 200 * 3;
        // 7 has no common factor with 250, so the depths repeat only from code 250 on (255 gives
        // 35, as 5 does). The heights below step by 11 modulo 450 and differ for all 256 codes.
        c->lly = -(i * 7 % 250);
        c->ury = 300 + i * 11 % 450;
        c->llx = 0;
        c->urx = c->width + i % 30;
        // Steps of 13 modulo 256 reach 40 different partners, beginning with the glyph itself at k
        // = 0; the amounts run from 0 to -39.
        for (int k = 0; k < 40; ++k) {
            c->kerns.push_front(metrix::kern_entry{glyph((i + k * 13) % 256), -(k % 90)});
        }
        metrix::adobe_by_code[size_t(i)] = c;
    }
    metrix::adobe_char *comp = metrix::new_char();
    metrix::name_char(*comp, "Abar");
    comp->width = 600;
    comp->parts = {{"A", 0, 0}, {"B", 50, 100}};
    metrix::out_vector.name = "Synthetic";
    metrix::options.vpl_level = 2;
    metrix::options.output_base = "bench";
    metrix::options.title_text = "metrix bench -V bench";
}

// The font is rebuilt with the clock stopped, so every iteration starts from the same model. The
// streams are set after make_font, which begins by resetting that model.
void BM_output_side(benchmark::State &state) {
    std::FILE *sink = std::fopen("/dev/null", "wb");
    for (auto _ : state) {
        state.PauseTiming();
        make_font();
        metrix::options.tfm_file = sink;
        metrix::options.vpl_file = sink;
        state.ResumeTiming();
        metrix::build_tfm();
        metrix::write_tfm();
        metrix::assign_codes();
        metrix::make_smallcaps();
        metrix::write_vpl();
    }
    std::fclose(sink);
}
BENCHMARK(BM_output_side)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
