/*
 * Darkens or lightens a colour by changing only the lightness in its HSL form.
 */
#include "app/commands/color_lightness.h"

#include <QColor>

namespace vor {

TColor FarbeAnpassen(TColor color, int32_t percent) {
    if (percent == 0 || percent < -100 || percent > 100) return color;
    const TColor rgb = ColorToRGB(color);
    if ((rgb & 0xFF000000u) != 0) return color;  // no colour at all (clNone, clDefault)
    int hue = 0;
    int saturation = 0;
    int lightness = 0;
    QColor::fromRgb(RedOf(rgb), GreenOf(rgb), BlueOf(rgb)).getHsl(&hue, &saturation, &lightness);
    // With lightness 200, -25 takes off 50 and gives 150; +20 adds 20 * 55 / 100 = 11 and gives
    // 211.
    if (percent < 0)
        lightness -= -percent * lightness / 100;
    else
        lightness += percent * (255 - lightness) / 100;
    // A grey has hue -1, which fromHsl accepts.
    const QColor adjusted = QColor::fromHsl(hue, saturation, lightness);
    return RGBColor(static_cast<uint8_t>(adjusted.red()), static_cast<uint8_t>(adjusted.green()),
                    static_cast<uint8_t>(adjusted.blue()));
}

}  // namespace vor
