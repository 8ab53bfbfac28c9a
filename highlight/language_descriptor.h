#pragma once
// One language in one place: its highlighter class, the filter the class
// installs, and what the program ships for it (the component's name, filter,
// colours and styles, the command of the "Highlighter" menu with its
// caption, the comment markers of the comment commands).
//
// Each language defines its descriptor beside its class (the class's static
// Language()); highlight/languages/register_languages.h lists them, and the
// program derives from that list its components, the highlighter commands
// with their check marks, and the comment markers. The class itself keeps
// its own defaults: only the component the program creates gets the shipped
// settings, through Ship.

#include <cstdint>

#include "base/color.h"
#include "highlight/highlighter_attributes.h"
#include "highlight/highlighter_base.h"

namespace vor {

struct TVorLanguageDescriptor {
    // The class: language name, capabilities and factory.
    const TVorHighlighterClassInfo& (*Class)();
    // The default filter the class installs ("" for none): a text, "|" and
    // the patterns ("*.java"), separated by ";".
    const char* ClassFilter;
    // The program's component of this language ("VorJavaHighlighter").
    const char* Component;
    // The filter the component ships with; nullptr: the class's own.
    const char* Filter;
    // The command that chooses the language and its caption
    // ("actHighlighterJava", "Java-Quelltexte").
    const char* Command;
    const char* Caption;
    // The markers the comment commands put around a line; both "" for a
    // language without comments.
    const char* CommentStart;
    const char* CommentEnd;
    // Applies the colours, styles and other settings the component ships
    // with to an instance of Class; nullptr when it ships the class's own.
    void (*Ship)(TVorCustomHighlighter& component);
};

// Ship for class H from a function on H (the descriptor holds no types).
template <class H, void (*Settings)(H&)>
void ShipAs(TVorCustomHighlighter& component) {
    Settings(dynamic_cast<H&>(component));
}

// ---------------------------------------------------------------------------
// The palette the program ships ($BBGGRR) and the helpers the languages'
// Ship functions share.

inline constexpr TColor kShippedOrange = 0x0066FF;
inline constexpr TColor kShippedGreen = 0x009F00;
inline constexpr TColor kShippedLightBlue = 0xFF8000;
inline constexpr TColor kShippedBlueGreen = 0xC8AB37;

enum class TVorShippedStyle : uint8_t {
    ssKeep,   // the class's style stays
    ssBold,   // exactly bold
    ssPlain,  // no style
};

// Foreground and style of one attribute (nothing for nullptr).
void ShipAttribute(TVorHighlighterAttributes* attr, TColor foreground,
                   TVorShippedStyle style = TVorShippedStyle::ssKeep);

// What the code languages share: comment orange and bold, key green, number
// light blue and bold, string in the selection colour, symbol red. Pass
// nullptr for what a language ships otherwise or lacks.
void ShipCodeColors(TVorHighlighterAttributes* comment, TVorHighlighterAttributes* key,
                    TVorHighlighterAttributes* number, TVorHighlighterAttributes* string,
                    TVorHighlighterAttributes* symbol);

}  // namespace vor
