/*
 * Shifts a colour's HSL lightness by a percentage, using the palette's conversions to and from
 * QColor.
 */
#include "app/commands/colour_adjust.h"

#include <QColor>

#include "platform/palette_colors.h"

namespace vor::app {

TColor FarbeAnpassen(TColor farbe, int prozent) {
    if (prozent == 0 || prozent < -100 || prozent > 100) return farbe;
    const QColor rgb = ToQColor(farbe);
    int h = 0;
    int s = 0;
    int l = 0;
    rgb.getHsl(&h, &s, &l);
    // Integer division drops small steps: -1 at lightness 50 changes nothing.
    if (prozent < 0)
        l = l - (-prozent) * l / 100;
    else
        l = l + prozent * (255 - l) / 100;
    return FromQColor(QColor::fromHsl(h, s, l));
}

}  // namespace vor::app
