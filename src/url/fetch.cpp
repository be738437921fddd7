#include "url/fetch.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/signal_cleanup.h"
#include "platform/temp_file.h"
#include "trove/hash.h"
#include "url/download.h"
#include "url/url_stream.h"

namespace trove {

namespace {

/// The URL shown by the progress line of the download under way.
std::string progress_url;

bool still_there(const std::string &name) {
    std::error_code error;
    return std::filesystem::is_regular_file(name, error);
}

/// The download into the temporary file created for it; false when it did not arrive whole.
bool download(const std::string &url, platform::temporary_file &file) {
    bool whole = false;
    output_file out(file.stream);
    auto stream = open_url_stream(url, nullptr, URL_METHOD_WININET, nullptr, 80);
    if (stream != nullptr) {
        whole = copy_stream(*stream, out.get(), print_url_progress);
    }
    whole = out.close() && whole;
    if (!whole) {
        std::remove(file.name.c_str());
    }
    return whole;
}

/// A new temporary file, known before any byte arrives to this process's signal clean-up and
/// to the block's table of downloads (under its own name, which no URL can be), so that
/// neither an interrupt nor a crash leaves it behind once the block is gone.
std::optional<platform::temporary_file> temporary_for_download(hash_table table) {
    std::optional<platform::temporary_file> file;
    {
        platform::signals_deferred hold;
        file = platform::create_temporary_file("trv");
        if (!file) {
            return std::nullopt;
        }
        platform::remove_on_signal(file->name);
    }
    hash_insert(table, file->name, file->name);
    return file;
}

}  // namespace

void print_url_progress(int32_t received, int32_t total) {
    std::printf("%s -> %8ld/%8ld\r", progress_url.c_str(), static_cast<long>(received),
                static_cast<long>(total));
    std::fflush(stdout);
}

std::optional<std::string> trv_fetch_url(std::string_view url) {
    hash_table table = hash_get_table(TRV_HASH_URL_FILES);
    if (!table) {
        table = hash_create(1007, TRV_HASH_URL_FILES);
    }
    // A file that has vanished since (removed by hand, or by a clean-up) is fetched again.
    for (const std::string &name : hash_lookup(table, url)) {
        if (still_there(name)) {
            return name;
        }
    }
    auto file = temporary_for_download(table);
    if (!file) {
        return std::nullopt;
    }
    std::string name = std::string(url);
    progress_url = url_for_display(name);
    std::optional<std::string> result;
    if (download(name, *file)) {
        hash_insert(table, url, file->name);
        result = file->name;
    }
    // Downloaded, the file serves every process of the block and goes with the block;
    // failed, it is gone already.
    platform::forget_on_signal(file->name);
    std::puts("\n");
    progress_url.clear();
    return result;
}

}  // namespace trove
