#include "platform/palette_colors.h"

#include <QGuiApplication>

#include <array>
#include <optional>

namespace vor {
namespace {

struct TPaletteRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Index = system colour number; empty where no role fits.
std::optional<TPaletteRole> RoleOf(uint32_t index) {
    using P = QPalette;
    static const std::array<std::optional<TPaletteRole>, 31> roles = {{
        TPaletteRole{P::Active, P::Button},                  // scroll bar
        TPaletteRole{P::Active, P::Dark},                    // desktop background
        TPaletteRole{P::Active, P::Highlight},               // active caption
        TPaletteRole{P::Inactive, P::Highlight},             // inactive caption
        TPaletteRole{P::Active, P::Window},                  // menu
        TPaletteRole{P::Active, P::Base},                    // window
        TPaletteRole{P::Active, P::Shadow},                  // window frame
        TPaletteRole{P::Active, P::WindowText},              // menu text
        TPaletteRole{P::Active, P::Text},                    // window text
        TPaletteRole{P::Active, P::HighlightedText},         // caption text
        TPaletteRole{P::Active, P::Window},                  // active border
        TPaletteRole{P::Inactive, P::Window},                // inactive border
        TPaletteRole{P::Active, P::Dark},                    // application work space
        TPaletteRole{P::Active, P::Highlight},               // highlight
        TPaletteRole{P::Active, P::HighlightedText},         // highlight text
        TPaletteRole{P::Active, P::Button},                  // button face
        TPaletteRole{P::Active, P::Dark},                    // button shadow
        TPaletteRole{P::Disabled, P::Text},                  // grey text
        TPaletteRole{P::Active, P::ButtonText},              // button text
        TPaletteRole{P::Inactive, P::HighlightedText},       // inactive caption text
        TPaletteRole{P::Active, P::Light},                   // button highlight
        TPaletteRole{P::Active, P::Shadow},                  // 3D dark shadow
        TPaletteRole{P::Active, P::Midlight},                // 3D light
        TPaletteRole{P::Active, P::ToolTipText},             // info text
        TPaletteRole{P::Active, P::ToolTipBase},             // info background
        std::nullopt,                                        // (no colour 25)
        TPaletteRole{P::Active, P::Link},                    // hot light
        TPaletteRole{P::Active, P::Highlight},               // gradient active caption
        TPaletteRole{P::Inactive, P::Highlight},             // gradient inactive caption
        TPaletteRole{P::Active, P::Highlight},               // menu highlight
        TPaletteRole{P::Active, P::Window},                  // menu bar
    }};
    return index < roles.size() ? roles[index] : std::nullopt;
}

}  // namespace

TColor PaletteSystemColorToRGB(const QPalette& palette, TColor systemColor) {
    if (!IsSystemColor(systemColor)) {
        return DefaultSystemColorToRGB(systemColor);
    }
    const auto role = RoleOf(systemColor & 0x00FFFFFFu);
    if (!role) {
        return DefaultSystemColorToRGB(systemColor);
    }
    return FromQColor(palette.color(role->group, role->role));
}

void InstallPaletteColorResolver() {
    SetSystemColorResolver([](TColor systemColor) {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
            return DefaultSystemColorToRGB(systemColor);
        }
        return PaletteSystemColorToRGB(QGuiApplication::palette(), systemColor);
    });
}

QColor ToQColor(TColor color) {
    if (color == clNone) {
        return QColor(0, 0, 0, 0);
    }
    if (color == clDefault) {
        return QColor();
    }
    const TColor rgb = ColorToRGB(color);
    return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

TColor FromQColor(const QColor& color) {
    if (!color.isValid()) {
        return clNone;
    }
    const QRgb rgb = color.rgb();
    return RGBColor(static_cast<uint8_t>(qRed(rgb)), static_cast<uint8_t>(qGreen(rgb)),
                    static_cast<uint8_t>(qBlue(rgb)));
}

}  // namespace vor
