#pragma once
// Opening a link taken from the text in the user's browser. Text from a
// document is untrusted: it is opened only when it is a plain http or https
// address (a leading "www." gets "http://"), and only through the desktop's
// URL handler, never through a shell or a program named by the text.

#include <QUrl>

#include <optional>
#include <string_view>

namespace vor {

// The address the text stands for, or none when it is not a strict http(s)
// URL with a host (no spaces or control characters, nothing but the address).
std::optional<QUrl> VorLinkUrl(std::string_view text);

// Opens the address with QDesktopServices::openUrl; false when the text is
// no such address or the desktop could not open it.
bool VorOpenLink(std::string_view text);

}  // namespace vor
