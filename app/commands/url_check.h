#pragma once
// The web-address check of the selected text and the command that opens
// the selection in the browser.
//
// URLPruefen is deliberately loose and cheap (it runs on every command-state
// update): it decides whether "Link im Browser öffnen" is offered. Opening
// is stricter: only a text that parses as a complete http or https address
// is handed to the desktop's URL opener, never to a shell.

#include <cstdint>
#include <optional>
#include <string_view>

class QUrl;

namespace vor::app {

class MainWindow;

// True when text has the form of a web address: no byte 0..32, no final
// character of " :?#[]@!$&()*+,;=.'", one of the prefixes "https://www.",
// "http://www.", "https://", "http://", "www." (ASCII letters in any case),
// and behind it a host of at least two non-empty dot-separated parts, each
// free of those characters, optionally followed by ":" and an integer port.
// The host is looked for in at most 255 bytes of the text (prefix
// included); everything from the first "/" on is not checked.
bool URLPruefen(std::string_view text);

// The integer conversion the port check accepts: an optional sign, then
// decimal digits, or hexadecimal digits behind "$", "0x" or "x", binary
// behind "%", octal behind "&"; the value must fit 32 signed bits.
std::optional<int32_t> StrToIntOrNothing(std::string_view text);

// The address to hand to the browser for a selected text: nothing unless
// URLPruefen accepts it and, with "http://" put before a leading "www.", it
// parses strictly as an http or https URL with a host and no user name,
// holding valid UTF-8 without control or format characters.
std::optional<QUrl> BrowserUrl(std::string_view text);

// "Link im Browser öffnen": opens the current document's selected text in
// the default browser when it is such an address; anything else is refused
// with a beep.
void OpenLinkInBrowser(MainWindow& window);

}  // namespace vor::app
