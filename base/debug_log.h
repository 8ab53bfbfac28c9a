#pragma once
// The diagnostics log: lines that nothing reads back. They go to stderr only
// while the environment variable VOR_DEBUG_LOG is set to a non-empty value,
// so that normal runs stay quiet.

#include <string>

namespace vor {

// Whether diagnostics are written (read from the environment at each call,
// so a test can switch it on and off).
bool VorDebugLogEnabled();

// Writes `line` and a line break to stderr when the log is enabled.
void VorDebugLn(const std::string& line);

}  // namespace vor
