/*
 * Checks which link texts become a URL and that just the accepted ones are opened. The first half
 * compares VorLinkUrl's answers with a table; the second calls VorOpenLink with Qt's URL handlers
 * redirected to a catcher, so no browser starts.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <string>
#include <vector>

#include "platform/open_link.h"

namespace vor {
namespace {

// A QObject with a slot, since QDesktopServices calls its handler by the slot's name.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

TEST(OpenLinkTest, OnlyStrictHttpAddressesAreOpened) {
    struct TCase {
        std::string text;
        std::string url;  // "" = refused
    };
    const TCase cases[] = {
        {"http://example.org/a?b=1#c", "http://example.org/a?b=1#c"},
        {"https://example.org", "https://example.org"},
        {"HTTPS://Example.org/x", "https://example.org/x"},
        {"www.example.org/path", "http://www.example.org/path"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://example.org", ""},
        {"http:example.org", ""},
        {"http://", ""},
        {"http://exa mple.org", ""},
        {"http://example.org\n/x", ""},
        {"example.org", ""},
        {"-e http://x", ""},
        {"", ""},
        {"http://[::1", ""},
    };
    for (const TCase& c : cases) {
        const auto url = VorLinkUrl(c.text);
        if (c.url.empty()) {
            EXPECT_FALSE(url.has_value()) << c.text;
        } else {
            // Ends the test here, since the next line reads the optional's value.
            ASSERT_TRUE(url.has_value()) << c.text;
            EXPECT_EQ(url->toString().toStdString(), c.url) << c.text;
        }
    }

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    // The file scheme is caught too, so a wrongly opened file link would show as a third URL.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    EXPECT_TRUE(VorOpenLink("www.example.org"));
    EXPECT_FALSE(VorOpenLink("file:///etc/passwd"));
    EXPECT_TRUE(VorOpenLink("https://example.org/q"));
    // Handlers are global to the process and point at the local catcher, so they must go before it
    // does.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 2u);
    EXPECT_EQ(catcher.urls[0].toString().toStdString(), "http://www.example.org");
    EXPECT_EQ(catcher.urls[1].toString().toStdString(), "https://example.org/q");
}

}  // namespace
}  // namespace vor

#include "open_link_test.moc"
