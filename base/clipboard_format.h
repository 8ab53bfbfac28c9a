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
inline constexpr TVorClipboardFormat VorClipboardFormatText = 1;
// Registered formats are numbered from here on.
inline constexpr TVorClipboardFormat VorClipboardFormatFirstRegistered = 0xC000;

// The number of the format registered under name; the first call for a name
// registers it. Names compare ignoring the case of ASCII letters. An empty
// name has no number: 0.
TVorClipboardFormat RegisterClipboardFormat(std::string_view name);
// The name a format was registered under; "text/plain" for the plain-text
// format, empty for a number that was never registered.
std::string ClipboardFormatName(TVorClipboardFormat format);

}  // namespace vor
