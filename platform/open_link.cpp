#include "platform/open_link.h"

#include <QDesktopServices>
#include <QString>

namespace vor {

std::optional<QUrl> VorLinkUrl(std::string_view text) {
    // At most a sane length; no byte below 0x21, no DEL: spaces, line
    // breaks and control characters never belong to an address.
    if (text.empty() || text.size() > 4096) return std::nullopt;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x21 || b == 0x7F) return std::nullopt;
    }
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (s.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) s.prepend(QLatin1String("http://"));
    const QUrl url(s, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    if (url.host().isEmpty()) return std::nullopt;
    // The scheme must be followed by "//" and a host: "http:foo" is not one.
    if (!s.mid(scheme.size(), 3).startsWith(QLatin1String("://"))) return std::nullopt;
    return url;
}

bool VorOpenLink(std::string_view text) {
    const std::optional<QUrl> url = VorLinkUrl(text);
    if (!url) return false;
    return QDesktopServices::openUrl(*url);
}

}  // namespace vor
