#include "app/commands/url_check.h"

#include <QChar>
#include <QString>
#include <QUrl>

#include <array>
#include <string>

#include "app/frame/main_window.h"
#include "app/services/app_ui_services.h"
#include "editor/edit.h"
#include "text/encoding.h"

namespace vor::app {

namespace {

// Characters that may neither end an address nor stand in its host.
constexpr std::string_view kReserved = " :?#[]@!$&()*+,;=.'";

bool IsReserved(char c) { return kReserved.find(c) != std::string_view::npos; }

// text starts with prefix (which is lower case) when ASCII letters of text
// are taken in lower case.
bool StartsWithAsciiLower(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// The most bytes of the text, prefix included, in which the host is looked
// for.
constexpr size_t kHostWindow = 255;

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<int32_t> StrToIntOrNothing(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size()) {
        switch (text[i]) {
            case '$':
            case 'x':
            case 'X':
                base = 16;
                ++i;
                break;
            case '%':
                base = 2;
                ++i;
                break;
            case '&':
                base = 8;
                ++i;
                break;
            case '0':
                if (i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
                    base = 16;
                    i += 2;
                }
                break;
            default:
                break;
        }
    }
    if (i >= text.size()) return std::nullopt;
    const int64_t limit = negative ? int64_t{2147483648} : int64_t{2147483647};
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * base + digit;
        if (value > limit) return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

namespace {

// No control character and no blank anywhere.
bool HasNoBlank(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= 32) return false;
    return true;
}

// The length of the first prefix of an address that text starts with.
std::optional<size_t> AddressPrefix(std::string_view text) {
    static constexpr std::array<std::string_view, 5> kPrefixes = {"https://www.", "http://www.", "https://",
                                                                  "http://", "www."};
    for (const std::string_view p : kPrefixes)
        if (StartsWithAsciiLower(text, p)) return p.size();
    return std::nullopt;
}

// The host without a port behind its last colon; nothing when that port is
// no number.
std::optional<std::string_view> StripPort(std::string_view host) {
    const size_t colon = host.rfind(':');
    if (colon == std::string_view::npos) return host;
    if (!StrToIntOrNothing(host.substr(colon + 1))) return std::nullopt;
    return host.substr(0, colon);
}

// At least two dot-separated parts, none empty, none holding a reserved
// character.
bool HostHasTwoParts(std::string_view host) {
    size_t parts = 0;
    size_t start = 0;
    while (true) {
        const size_t dot = host.find('.', start);
        const std::string_view part = host.substr(start, dot == std::string_view::npos ? host.npos : dot - start);
        if (part.empty()) return false;
        for (const char c : part)
            if (IsReserved(c)) return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return parts >= 2;
}

}  // namespace

bool URLPruefen(std::string_view text) {
    // A character that ends a sentence or stands around an address is no
    // part of it.
    if (!HasNoBlank(text) || text.empty() || IsReserved(text.back())) return false;
    const std::optional<size_t> prefix = AddressPrefix(text);
    if (!prefix) return false;
    // Only the host is checked, within its window; the path may hold
    // anything.
    std::string_view host = text.substr(*prefix, kHostWindow - *prefix);
    host = host.substr(0, host.find('/'));
    const std::optional<std::string_view> bare = StripPort(host);
    return bare && HostHasTwoParts(*bare);
}

std::optional<QUrl> BrowserUrl(std::string_view text) {
    if (!URLPruefen(text) || !IsValidUTF8(text)) return std::nullopt;
    QString address = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Nothing invisible or steering (control, format and direction
    // characters, line and paragraph separators) goes to the browser.
    for (const char32_t c : address.toUcs4()) {
        switch (QChar::category(c)) {
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
            case QChar::Separator_Space:
                return std::nullopt;
            default:
                break;
        }
    }
    if (address.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)) address.prepend(QStringLiteral("http://"));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return std::nullopt;
    if (url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
    return url;
}

void OpenLinkInBrowser(MainWindow& window) {
    const AppState& state = window.State();
    if (state.AktTextfenster < 0 || state.AktTextfenster >= window.DocumentCount()) return;
    const std::string text = window.Editor(state.AktTextfenster)->GetSelText();
    if (const std::optional<QUrl> url = BrowserUrl(text))
        window.Ui().OpenUrl(*url);
    else
        window.Ui().Beep();
}

}  // namespace vor::app
