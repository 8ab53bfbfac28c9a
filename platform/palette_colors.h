#pragma once
// Colour values between the editor's 32-bit colours and Qt: system colours
// (0x80000000 + n) resolve to the roles of the application's palette.

#include <QColor>
#include <QPalette>

#include "base/color.h"

namespace vor {

// The palette colour a system colour stands for; a value that is not a system
// colour, or an index without a palette role, resolves through the fixed
// default table instead.
TColor PaletteSystemColorToRGB(const QPalette& palette, TColor systemColor);

// Installs the resolver that reads the application's current palette at each
// call (so a theme change is seen at once). Done once at start-up; without a
// running QGuiApplication the resolver answers from the fixed table.
void InstallPaletteColorResolver();

// An editor colour as a QColor: system colours resolved, RGB taken as is.
// clNone comes out as a fully transparent colour; clDefault, which only the
// caller can resolve, comes out invalid.
QColor ToQColor(TColor color);
// A QColor as an editor RGB colour (alpha ignored); an invalid one is clNone.
TColor FromQColor(const QColor& color);

}  // namespace vor
