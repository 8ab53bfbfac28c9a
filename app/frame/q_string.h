#pragma once
// The one conversion of the engine's UTF-8 strings into the toolkit's, for the windows' texts.

#include <QString>

#include <string>

namespace vor::app {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace vor::app
