#pragma once
// Bitmaps compiled into the program (the Qt resource system), found by the
// resource name the painting code asks for.

#include <QImage>

#include <string_view>

namespace vor {

// The named bitmap, or a null image when the program holds none of that name.
QImage LoadResourceImage(std::string_view name);

}  // namespace vor
