/*
 * Writes diagnostic lines to stderr, testing the environment variable before each one and flushing
 * after it.
 */
#include "base/debug_log.h"

#include <cstdio>
#include <cstdlib>

namespace vor {

bool VorDebugLogEnabled() {
    const char* value = std::getenv("VOR_DEBUG_LOG");
    return value != nullptr && value[0] != '\0';
}

void VorDebugLn(const std::string& line) {
    if (!VorDebugLogEnabled()) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace vor
