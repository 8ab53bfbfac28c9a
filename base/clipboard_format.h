#pragma once
// Clipboard format numbers. The editor's layers name the formats they put on
// the clipboard by number; a format other than plain text is registered by
// name once per program run and keeps its number until the program ends. The
// toolkit layer turns numbers back into names (its MIME types).

#include <cstdint>
#include <string>
#include <string_view>

namespace vor {

using TVorClipboardFormat = uint32_t;

// The plain-text format.
inline constexpr TVorClipboardFormat cfText = 1;
// Named formats are numbered from here on.
inline constexpr TVorClipboardFormat cfFirstNamedFormat = 0xC000;

// The number of a named format, registered on first use (names are compared
// exactly). An empty name gives 0 (no format).
TVorClipboardFormat RegisterClipboardFormat(std::string_view name);
// The name of a registered format ("" for cfText or an unknown number).
std::string ClipboardFormatName(TVorClipboardFormat format);

}  // namespace vor
