#pragma once
// The highlighter components' settings in the settings file.
//
// The program ships each component with its colours, font styles and file
// filter; the settings file may hold other values for them, under
//   Software/QMV/Vorlindo/Highlighter/<component>            DefaultFilter
//   Software/QMV/Vorlindo/Highlighter/<component>/<attribute> Background,
//                                       Foreground, Style, StyleMask
// (colours as signed 32-bit numbers like every colour of the file, styles as
// their bits). They are read at start-up; at shut-down the values that
// differ from the shipped ones are written back, so the file keeps exactly
// what was chosen beside the program's own settings. Values that cannot be
// read as their kind, styles outside the four style bits and filters longer
// than kMaxFilterLength are ignored.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/color.h"

namespace vor {

class TVorCustomHighlighter;

// Where the components' values lie.
inline constexpr const char* kHighlighterPath = "Software/QMV/Vorlindo/Highlighter";
// Longest filter text taken from the file.
inline constexpr size_t kMaxFilterLength = 4096;

// The values of one attribute that the file can hold.
struct TAttributeState {
    std::string Name;  // stored name
    TColor Background = clNone;
    TColor Foreground = clNone;
    uint32_t Style = 0;
    uint32_t StyleMask = 0;
    bool operator==(const TAttributeState&) const = default;
};

// The values of one component that the file can hold.
struct THighlighterState {
    std::string Filter;
    std::vector<TAttributeState> Attribute;
};

THighlighterState HighlighterState(const TVorCustomHighlighter& highlighter);

// Reads every component's stored values (under its component name) from the
// file; a missing or damaged file changes nothing.
void ReadHighlighterSettings(std::span<const std::unique_ptr<TVorCustomHighlighter>> components,
                                   const std::string& fileName);

// Adds the values that differ from shipped (one entry per component, same
// order) to the file, keeping its other values. Throws ESettingsError
// when the file cannot be written; it is then unchanged.
void WriteHighlighterSettings(std::span<const std::unique_ptr<TVorCustomHighlighter>> components,
                                       std::span<const THighlighterState> shipped, const std::string& fileName);

}  // namespace vor
