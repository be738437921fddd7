#include "writer_fixture.h"

#include <sys/wait.h>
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
    if (code >= 0 && code < 256) {
        metrix::adobe_by_code[size_t(code)] = ch;
    }
    return *ch;
}

void add_part(metrix::adobe_char &ch, const std::string &name, int dx, int dy) {
    ch.parts.push_back(metrix::pcc_entry{name, dx, dy});
}

child_result run_in_child(const std::function<void()> &body) {
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        body();
        std::fflush(nullptr);
        _exit(0);
    }
    close(fds[1]);
    child_result r;
    char buf[4096];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0) {
        r.err.append(buf, size_t(got));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

temp_file::temp_file() {
    const char *dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr ? dir : "/tmp") + "/metrix-out-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd >= 0) {
        close(fd);
        path_ = pattern;
    }
}

temp_file::~temp_file() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
    }
    if (!path_.empty()) {
        unlink(path_.c_str());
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

#include <dirent.h>

namespace metrix_out_test {

int run_metrix(const std::vector<std::string> &args, const std::string &dir) {
    std::string program = std::string(TROVE_TEST_BIN_DIR) + "/metrix";
    std::string shm = "metrix-out-" + std::to_string(getpid());
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        setenv("AFMFONTS", TROVE_TEST_DATA_DIR, 1);
        setenv("TROVE_SHM_NAME", shm.c_str(), 1);
        std::vector<char *> argv{program.data()};
        for (const std::string &a : args) {
            argv.push_back(const_cast<char *>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

temp_dir::temp_dir() {
    const char *dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr ? dir : "/tmp") + "/metrix-out-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

temp_dir::~temp_dir() {
    if (path_.empty()) {
        return;
    }
    if (DIR *d = opendir(path_.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") {
                unlink((path_ + "/" + name).c_str());
            }
        }
        closedir(d);
    }
    rmdir(path_.c_str());
}

std::string temp_dir::read(const std::string &name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace metrix_out_test
