#pragma once
// The program's version information: the four fields of its version and
// its named strings, both fixed when the program is built.

#include <string>

namespace vor::app {

// The first `count` fields of the version joined by "." (at most four);
// empty for fewer than one.
std::string VersionsnummerLesen(int count);

// "CompanyName", "LegalCopyright" or "ProductName"; empty for any other
// name.
std::string VersionsinfoLesen(const std::string& name);

}  // namespace vor::app
