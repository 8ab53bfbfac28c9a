// The web-address check of the selected text, the port number it accepts,
// the strict address handed to the browser, and the open-link command from
// the menu.

#include <QUrl>

#include <string>
#include <vector>

#include "app/commands/url_check.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

struct TUrlCase {
    std::string Text;
    bool Accepted;
};

TEST(UrlPruefenTest, AcceptedAndRefusedTexts) {
    const TUrlCase cases[] = {
        // The five prefixes, ASCII letters in any case.
        {"www.example.com", true},
        {"WWW.example.com", true},
        {"wWw.Example.COM", true},
        {"http://example.com", true},
        {"HTTP://example.com:8080", true},
        {"hTtP://www.example.com", true},
        {"https://example.org", true},
        {"HTTPS://WWW.example.org", true},
        {"https://www.example.com/pfad/seite.html?x=1&y=2", true},
        // Everything from the first "/" on is not checked.
        {"https://www.example.com/", true},
        {"www.example.com/(klammer)x", true},
        {"http://a.b/@:;", false},  // ends in a reserved character
        {"http://a.b/@:;x", true},
        // Letters beyond ASCII are no control characters.
        {"www.b\xC3\xBC" "cher.de", true},
        // The port is any integer the usual conversion reads.
        {"www.example.com:80", true},
        {"www.example.com:+80", true},
        {"www.example.com:$1F", true},
        {"www.example.com:http", false},
        {"www.example.com:99999999999", false},
        {"www.example.com:8080/x", true},
        {"www.example.com:/x", false},  // an empty port
        // Not a web address at all.
        {"", false},
        {"example.com", false},
        {"ftp://example.com", false},
        {"mailto:jemand@example.com", false},
        {"javascript://a.b", false},
        {"Hallo Welt", false},
        {"C:\\Programme\\datei.txt", false},
        {"/usr/share/doc", false},
        // Control characters and blanks anywhere.
        {"www.example .com", false},
        {"www.example.com\r\nx", false},
        {"www.example.com\tx", false},
        {std::string("www.exa\0mple.com", 16), false},
        {"www.exa\x01mple.com", false},
        {"www.exa\x1Fmple.com", false},
        {" www.example.com", false},
        // Hosts.
        {"http://localhost", false},
        {"http://localhost:8080", false},
        {"http://", false},
        {"https://www.", false},
        {"http://user@example.com", false},
        {"www.example..com", false},
        {"http://.example.com", false},
        {"www.exa#mple.com", false},
        {"www.exa:mple.com:80", false},
    };
    for (const TUrlCase& c : cases) EXPECT_EQ(URLPruefen(c.Text), c.Accepted) << "\"" << c.Text << "\"";
}

TEST(UrlPruefenTest, EveryPrefixInEveryLetterCase) {
    for (const std::string prefix : {"https://www.", "http://www.", "https://", "http://", "www."}) {
        std::vector<size_t> letters;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (prefix[i] >= 'a' && prefix[i] <= 'z') letters.push_back(i);
        for (size_t mask = 0; mask < (size_t{1} << letters.size()); ++mask) {
            std::string spelled = prefix;
            for (size_t bit = 0; bit < letters.size(); ++bit)
                if ((mask >> bit) & 1u) spelled[letters[bit]] = static_cast<char>(spelled[letters[bit]] - 'a' + 'A');
            EXPECT_TRUE(URLPruefen(spelled + "example.com")) << spelled;
            EXPECT_FALSE(URLPruefen(spelled + "localhost")) << spelled;
        }
    }
    // Only ASCII letters fold: full-width letters are no prefix.
    EXPECT_FALSE(URLPruefen("\xEF\xBC\xB7\xEF\xBC\xB7\xEF\xBC\xB7.example.com"));
    EXPECT_FALSE(URLPruefen("HTTP\xEF\xBC\xB3://example.com"));
}

TEST(UrlPruefenTest, NoneOfTheReservedCharactersMayEndTheText) {
    for (const char c : std::string(" :?#[]@!$&()*+,;=.'")) {
        EXPECT_FALSE(URLPruefen(std::string("www.example.com") + c)) << c;
        EXPECT_FALSE(URLPruefen(std::string("https://www.example.com/pfad") + c)) << c;
        // Inside a host part it refuses too (a full stop there only
        // separates parts).
        if (c != '.') {
            EXPECT_FALSE(URLPruefen(std::string("www.exa") + c + "mple.com")) << c;
        }
    }
    // Other characters may end it.
    for (const char c : std::string("/-_~%\"<>\\^`{|}"))
        EXPECT_TRUE(URLPruefen(std::string("https://www.example.com/pfad") + c)) << c;
}

TEST(UrlPruefenTest, LongTextsLookForTheHostInTheFirst255Bytes) {
    // A 300-character address with a long path.
    const std::string longPath = "www.example.com/" + std::string(284, 'p');
    ASSERT_EQ(longPath.size(), 300u);
    EXPECT_TRUE(URLPruefen(longPath));
    // A 300-character host: its second part starts inside the window.
    const std::string longHost = "www.a." + std::string(294, 'b');
    ASSERT_EQ(longHost.size(), 300u);
    EXPECT_TRUE(URLPruefen(longHost));
    // A dot beyond the window does not count.
    EXPECT_FALSE(URLPruefen("www." + std::string(300, 'a') + ".com"));
    // Nor does a bad port beyond it.
    EXPECT_TRUE(URLPruefen("www.a." + std::string(260, 'b') + ":zz"));
    // 300 letters are no address.
    EXPECT_FALSE(URLPruefen(std::string(300, 'a')));
    // A control character beyond the window still refuses.
    EXPECT_FALSE(URLPruefen("www.a." + std::string(294, 'b') + "\x07" + "c"));
}

TEST(StrToIntOrNothingTest, TheConversionThePortCheckUses) {
    struct Case {
        const char* Text;
        std::optional<int32_t> Value;
    };
    const Case cases[] = {
        {"80", 80},
        {"+80", 80},
        {"-1", -1},
        {"007", 7},
        {"$1F", 31},
        {"0x1f", 31},
        {"X10", 16},
        {"%101", 5},
        {"&17", 15},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"8a", std::nullopt},
        {"%102", std::nullopt},
        {"&8", std::nullopt},
        {"1 ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(StrToIntOrNothing(c.Text), c.Value) << c.Text;
}

TEST(BrowserUrlTest, OnlyStrictHttpAddressesGoToTheBrowser) {
    struct Case {
        std::string Text;
        const char* Url;  // nullptr: refused
    };
    const Case cases[] = {
        {"www.example.com", "http://www.example.com"},
        {"WWW.Example.com/Seite", "http://www.example.com/Seite"},
        {"HTTPS://example.org:8443/a?b=c", "https://example.org:8443/a?b=c"},
        {"http://www.example.com/#anker", "http://www.example.com/#anker"},
        {"www.b\xC3\xBC" "cher.de", "http://www.b\xC3\xBC" "cher.de"},
        // Accepted by the check, but no address.
        {"http://a.b:$1F", nullptr},
        {"http://a.b:-1", nullptr},
        {"http://a.b:70000", nullptr},
        {"http://a.b/%zz", nullptr},
        {"http://exa<mple.com", nullptr},
        {"www.a.b/\xFF\xFE", nullptr},
        // Invisible and steering characters.
        {"www.a.b/\x7F", nullptr},
        {"www.a.b/\xC2\x85", nullptr},
        {"www.exa\xE2\x80\xAEmple.com", nullptr},
        {"www.a.b/\xE2\x80\xA8x", nullptr},
        {"www.a.b/\xC2\xA0x", nullptr},
        // Refused by the check.
        {"file:///etc/passwd", nullptr},
        {"www.example.com.", nullptr},
        {"http://user@example.com", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = BrowserUrl(c.Text);
        if (c.Url == nullptr) {
            EXPECT_FALSE(url.has_value()) << c.Text << " -> " << (url ? url->toString().toStdString() : "");
        } else {
            ASSERT_TRUE(url.has_value()) << c.Text;
            EXPECT_EQ(*url, QUrl(QString::fromUtf8(c.Url))) << c.Text << " -> " << url->toString().toStdString();
            EXPECT_TRUE(url->scheme() == QStringLiteral("http") || url->scheme() == QStringLiteral("https"));
        }
    }
}

class OpenLinkTest : public AppTest {
protected:
    void SelectTypedLine(const QString& text) {
        Type(text);
        Key(Qt::Key_Home, Qt::ShiftModifier);
        QCoreApplication::processEvents();
    }
};

TEST_F(OpenLinkTest, TheSelectedAddressOpensInTheBrowser) {
    Start();
    SelectTypedLine(QStringLiteral("www.example.com/seite"));
    QAction* open = W().Action(QStringLiteral("actBearbeitenLinkImBrowserOeffnen"));
    EXPECT_TRUE(open->isEnabled());
    Trigger("actBearbeitenLinkImBrowserOeffnen");
    ASSERT_EQ(ui_.OpenedUrls.size(), 1u);
    EXPECT_EQ(ui_.OpenedUrls.front(), QUrl(QStringLiteral("http://www.example.com/seite")));
    EXPECT_EQ(ui_.Beeps, 0);
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    EXPECT_EQ(Text(0), "www.example.com/seite\r\n") << "the text stays as it is";
}

TEST_F(OpenLinkTest, AnAddressThatDoesNotParseIsRefusedWithABeep) {
    Start();
    // The check lets a hexadecimal port through; the browser never sees it.
    SelectTypedLine(QStringLiteral("http://www.example.com:$50"));
    EXPECT_TRUE(W().Action(QStringLiteral("actBearbeitenLinkImBrowserOeffnen"))->isEnabled());
    Trigger("actBearbeitenLinkImBrowserOeffnen");
    EXPECT_TRUE(ui_.OpenedUrls.empty());
    EXPECT_EQ(ui_.Beeps, 1);
}

TEST_F(OpenLinkTest, WithoutAnAddressTheCommandIsDisabledAndOpensNothing) {
    Start();
    SelectTypedLine(QStringLiteral("rm -rf www.example.com"));
    QAction* open = W().Action(QStringLiteral("actBearbeitenLinkImBrowserOeffnen"));
    EXPECT_FALSE(open->isEnabled());
    Trigger("actBearbeitenLinkImBrowserOeffnen");
    EXPECT_TRUE(ui_.OpenedUrls.empty());
    // Run directly (a state lagging the selection), it still refuses.
    OpenLinkInBrowser(W());
    EXPECT_TRUE(ui_.OpenedUrls.empty());
    EXPECT_EQ(ui_.Beeps, 1);
}

}  // namespace
}  // namespace vor::app::testing
