/*
 * Puts characters into the converter's global model by hand and collects what the writers make of
 * them. A test calls clean_model before its first add_char, since the model outlives each test,
 * then writes through a temp_file and reads the bytes back, or uses run_in_child where the code
 * may exit. run_metrix starts the built program instead, which sees none of this state.
 */
#include "writer_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "metrix/afm.h"

namespace metrix_out_test {

void clean_model() {
    metrix::reset_model();
    metrix::line_record.clear();
    metrix::scan_pos = metrix::no_scan;
}

metrix::adobe_char &add_char(const std::string &name, int code, int width, int llx, int lly,
                             int urx, int ury) {
    metrix::adobe_char *ch = metrix::new_char();
    metrix::name_char(*ch, name);
    ch->adobe_code = code;
    ch->width = width;
    ch->llx = llx;
    ch->lly = lly;
    ch->urx = urx;
    ch->ury = ury;
    // A code outside the table, such as -1, leaves the character in the model with no entry by
    // code; a repeated code replaces the earlier entry.
    if (code >= 0 && code < 256) {
        metrix::adobe_by_code[size_t(code)] = ch;
    }
    return *ch;
}

void add_part(metrix::adobe_char &ch, const std::string &name, int dx, int dy) {
    ch.parts.push_back(metrix::pcc_entry{name, dx, dy});
}

child_result run_in_child(const std::function<void()> &body) {
    return test_support::run_in_child([&] {
        body();
        // _exit does not flush stdio, so output still buffered would be lost without this.
        std::fflush(nullptr);
        _exit(0);
        return 0;
    });
}

temp_file::temp_file() : path_(dir_.path("out")) {}

temp_file::~temp_file() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
}

std::FILE *temp_file::open_for_writing() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
    stream_ = std::fopen(path_.c_str(), "wb");
    return stream_;
}

std::string temp_file::contents() {
    // Closing flushes the buffer, so the read below sees every byte; the null keeps the destructor
    // from closing twice.
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    std::ifstream in(path_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> to_bytes(const std::string &s) {
    return std::vector<unsigned char>(s.begin(), s.end());
}

}  // namespace metrix_out_test

namespace metrix_out_test {

int run_metrix(const std::vector<std::string> &args, const std::string &dir) {
    test_support::run_options options;
    options.inherit_environment = true;
    options.cwd = dir;
    options.env = {std::string("AFMFONTS=") + TROVE_TEST_DATA_DIR,
                   "TROVE_SHM_NAME=" + test_support::unique_block_name("metrix-out")};
    return test_support::run_program(test_support::built_program("metrix"), args, options).status;
}

}  // namespace metrix_out_test
