/*
 * Applies the shipped colours and styles to a highlighter's attributes. ShipCodeColors sends each
 * of its five through ShipAttribute, whose null check lets a language leave some out.
 */
#include "highlight/language_descriptor.h"

namespace vor {

void ShipAttribute(TVorHighlighterAttributes* attr, TColor foreground, TVorShippedStyle style) {
    if (attr == nullptr) return;
    attr->SetForeground(foreground);
    // With ssKeep neither test matches, so only the foreground changes.
    if (style == TVorShippedStyle::ssBold) attr->SetStyle(TFontStyles{fsBold});
    if (style == TVorShippedStyle::ssPlain) attr->SetStyle(TFontStyles{});
}

void ShipCodeColors(TVorHighlighterAttributes* comment, TVorHighlighterAttributes* key,
                    TVorHighlighterAttributes* number, TVorHighlighterAttributes* string,
                    TVorHighlighterAttributes* symbol) {
    ShipAttribute(comment, kShippedOrange, TVorShippedStyle::ssBold);
    ShipAttribute(key, kShippedGreen);
    ShipAttribute(number, kShippedLightBlue, TVorShippedStyle::ssBold);
    ShipAttribute(string, clHighlight);
    ShipAttribute(symbol, clRed);
}

}  // namespace vor
