#include "library.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "trove/hash.h"
#include "trove/init.h"

namespace fuzz {

void start_library() {
    static bool started = false;
    if (started)
        return;
    started = true;
    const std::string block = "trove_fuzz_" + std::to_string(getpid());
    setenv("TROVE_SHM_NAME", block.c_str(), 1);
    // Paths that name nothing: the configuration and the databases are what an input says.
    for (const char *name : {"TEXMFCNF", "TEXMFDBS", "TEXFONTMAPS", "TEXMF"})
        setenv(name, "/nonexistent/trove-fuzz", 1);
    setenv("HOME", "/home/fuzz", 1);
    unsetenv("TROVE_DEBUG");
    unsetenv("TROVE_DEBUG_OUTPUT");
    trove::trv_initialize("/usr/bin/trove-fuzz", "metrix");
}

void fresh_tables() {
    trove::hash_memory_cleanup();
}

}  // namespace fuzz
