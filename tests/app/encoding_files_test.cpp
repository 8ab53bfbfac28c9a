// Every encoding the guess gives, through the program: a file is opened,
// guessed, converted to the document's text and saved back unchanged, byte
// for byte; a save that would lose a character is refused.

#include <QLabel>

#include <string>

#include "app/frame/tab_row.h"
#include "tests/app/app_test_support.h"
#include "text/encoding.h"

#include <unistd.h>

namespace vor::app::testing {
namespace {

std::string Utf16(const std::u16string& text, bool littleEndian) {
    std::string bytes = littleEndian ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
    for (const char16_t unit : text) {
        const char lo = static_cast<char>(unit & 0xFF);
        const char hi = static_cast<char>(unit >> 8);
        bytes += littleEndian ? lo : hi;
        bytes += littleEndian ? hi : lo;
    }
    return bytes;
}

// Every byte once, with CR and LF together as the one line break at the
// end (lines are cut at CR and LF and written with CR LF).
std::string AllBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n') bytes += static_cast<char>(b);
    return bytes + "\r\n";
}

class EncodingFilesTest : public AppTest {};

TEST_F(EncodingFilesTest, EveryGuessReadsAndSavesBackByteIdentical) {
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Encoding;
        std::string Text;  // the document's UTF-8 text
    };
    const Case cases[] = {
        {"utf8", "Gr\xC3\xBC\xC3\x9F" "e\r\nzwei\r\n", "utf8", "Gr\xC3\xBC\xC3\x9F" "e\r\nzwei\r\n"},
        {"utf8 with NUL", std::string("a\0b\r\n", 5), "utf8", std::string("a\0b\r\n", 5)},
        {"utf8bom", "\xEF\xBB\xBF" "\xE2\x82\xAC\r\n", "utf8bom", "\xE2\x82\xAC\r\n"},
        {"ucs2le", Utf16(u"A\u00E4\U0001F600\r\n", true), "ucs2le", "A\xC3\xA4\xF0\x9F\x98\x80\r\n"},
        {"ucs2be", Utf16(u"A\u00E4\U0001F600\r\n", false), "ucs2be", "A\xC3\xA4\xF0\x9F\x98\x80\r\n"},
        {"cp1252 all bytes", AllBytes(), "cp1252", ""},
        {"invalid utf8", "ok \xC3(\r\n\xFF\r\n", "cp1252", "ok \xC3\x83(\r\n\xC3\xBF\r\n"},
        {"written name", "{%encoding ISO-8859-15}\r\n\xA4\r\n", "ISO-8859-15",
         "{%encoding ISO-8859-15}\r\n\xE2\x82\xAC\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = MakeFile(std::string(c.Name) + ".txt", c.Bytes);
        Start({QString::fromStdString(file)});
        ASSERT_EQ(W().Document(0).FileName, file);
        EXPECT_EQ(W().Document(0).Encoding, c.Encoding);
        EXPECT_EQ(W().TabControl1()->StatusLabel(5)->text(), QString::fromStdString(c.Encoding).toUpper());
        if (!c.Text.empty()) {
            EXPECT_EQ(Text(0), c.Text);
        }
        ASSERT_TRUE(W().DateiSchreiben(0, file));
        EXPECT_EQ(ReadBytes(file), c.Bytes);
        EXPECT_TRUE(ui_.TaskDialogs.empty());
        window_.reset();
    }
}

TEST_F(EncodingFilesTest, AnEmptyFileIsOneEmptyLineInPlainUtf8AndComesBackEmpty) {
    const std::string file = MakeFile("empty.txt", "");
    Start({QString::fromStdString(file)});
    // Line 1, where the caret stands, has its number; the status bar names
    // the encoding the file is written in.
    EXPECT_EQ(W().Editor(0)->Lines()->GetCount(), 1);
    EXPECT_TRUE(S().TextLeer);
    EXPECT_EQ(W().Document(0).Encoding, "utf8");
    EXPECT_EQ(W().TabControl1()->StatusLabel(5)->text(), QStringLiteral("UTF8"));
    Trigger("actDateiSpeichern");
    EXPECT_EQ(ReadBytes(file), "");
    Type(QString::fromUtf8("\xC3\xA4"));
    Trigger("actDateiSpeichern");
    // No line end to go by: LF, with a break after the last line.
    EXPECT_EQ(ReadBytes(file), "\xC3\xA4\n");
}

TEST_F(EncodingFilesTest, EncodingCommandsChangeTheNextWrite) {
    const std::string file = MakeFile("e.txt", "\xC3\xA4\r\n");
    Start({QString::fromStdString(file)});
    Trigger("actKodierungUCS2BE");
    Trigger("actDateiSpeichern");
    EXPECT_EQ(ReadBytes(file), Utf16(u"\u00E4\r\n", false));
    Trigger("actKodierungANSI");
    Trigger("actDateiSpeichern");
    EXPECT_EQ(ReadBytes(file), "\xE4\r\n");
    Trigger("actKodierungUTF8BOM");
    Trigger("actDateiSpeichern");
    EXPECT_EQ(ReadBytes(file), "\xEF\xBB\xBF\xC3\xA4\r\n");
    // Read back: the program reads its own files.
    window_.reset();
    Start({QString::fromStdString(file)});
    EXPECT_EQ(W().Document(0).Encoding, "utf8bom");
    EXPECT_EQ(Text(0), "\xC3\xA4\r\n");
}

TEST_F(EncodingFilesTest, ALossySaveIsRefusedNamingTheCharacterAndItsLine) {
    const std::string file = MakeFile("lossy.txt", "old\r\n");
    Start({QString::fromStdString(file)});
    Current()->SetTextBetweenPoints({1, 1}, {4, 1}, "\xE2\x82\xAC ok\r\n\xE4\xB8\xAD");
    Trigger("actKodierungANSI");
    Trigger("actDateiSpeichern");
    EXPECT_EQ(ReadBytes(file), "old\r\n");
    EXPECT_TRUE(Current()->GetModified());
    ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Zeichen passt nicht in die Kodierung"});
    const QString text = ui_.TaskDialogs[0].Text;
    EXPECT_TRUE(text.contains(QStringLiteral("U+4E2D"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Zeile 2"))) << text.toStdString();
}

// Large texts are converted and written in pieces: the byte-order mark comes
// once, every line arrives, and a character that does not convert in a late
// piece still refuses the whole save, also for a file written in place (a
// hard link), whose bytes are then untouched.
TEST_F(EncodingFilesTest, ALargeTextIsConvertedInPiecesAndRefusedWhole) {
    std::string text;
    int32_t lines = 0;
    while (text.size() < (size_t{3} << 20)) {
        text += "Zeile " + std::to_string(++lines) + " mit \xC3\xA4\xC3\xB6\xC3\xBC und mehr Text darin\r\n";
    }
    const std::string file = MakeFile("big.txt", text);
    Start({QString::fromStdString(file)});
    Trigger("actKodierungUCS2LE");
    ASSERT_TRUE(W().DateiSchreiben(0, file));
    const std::string ucs2 = ReadBytes(file);
    EXPECT_EQ(ucs2, ConvertEncodingFromUTF8(text, "UCS2LE"));
    Trigger("actKodierungANSI");
    ASSERT_TRUE(W().DateiSchreiben(0, file));
    EXPECT_EQ(ReadBytes(file), ConvertEncodingFromUTF8(text, "ANSI"));

    const std::string link = Path("link.txt");
    ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    const std::string before = ReadBytes(file);
    Current()->SetTextBetweenPoints({1, lines}, {1, lines}, "\xE4\xB8\xAD");
    ASSERT_FALSE(W().DateiSchreiben(0, file));
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(ReadBytes(link), before);
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    const QString message = ui_.TaskDialogs[0].Text;
    EXPECT_TRUE(message.contains(QStringLiteral("Zeile %1 ").arg(lines))) << message.toStdString();
}

// Tabs become spaces on saving while the preset asks for it, and only in
// the file: the document keeps them.
TEST_F(EncodingFilesTest, TabsBecomeSpacesOnSavingWhenThePresetSaysSo) {
    const std::string file = MakeFile("tabs.txt", "a\tb\r\n\tc\r\n");
    Start({QString::fromStdString(file)});
    TPresetRecord& preset = W().State().CurrentPreset();
    preset.Tabweite = 3;
    preset.TabZuLeerSpeichern = true;
    ASSERT_TRUE(W().DateiSchreiben(0, file));
    EXPECT_EQ(ReadBytes(file), "a   b\r\n   c\r\n");
    EXPECT_EQ(Text(0), "a\tb\r\n\tc\r\n");
    preset.TabZuLeerSpeichern = false;
    ASSERT_TRUE(W().DateiSchreiben(0, file));
    EXPECT_EQ(ReadBytes(file), "a\tb\r\n\tc\r\n");
}

// The same in the other encodings: the tabs go before the conversion, so
// each becomes blanks of that encoding, never a changed byte of a unit.
TEST_F(EncodingFilesTest, TabsBecomeSpacesOnSavingInEveryEncoding) {
    const struct {
        const char* Command;
        std::string Expected;
    } cases[] = {
        {"actKodierungUCS2LE", Utf16(u"\u00E4   b\r\n   c\r\n", true)},
        {"actKodierungUCS2BE", Utf16(u"\u00E4   b\r\n   c\r\n", false)},
        {"actKodierungANSI", "\xE4   b\r\n   c\r\n"},
        {"actKodierungUTF8BOM", "\xEF\xBB\xBF\xC3\xA4   b\r\n   c\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        const std::string file = MakeFile("tabs.txt", "\xC3\xA4\tb\r\n\tc\r\n");
        Start({QString::fromStdString(file)});
        TPresetRecord& preset = W().State().CurrentPreset();
        preset.Tabweite = 3;
        preset.TabZuLeerSpeichern = true;
        Trigger(c.Command);
        Trigger("actDateiSpeichern");
        EXPECT_EQ(ReadBytes(file), c.Expected);
        EXPECT_EQ(Text(0), "\xC3\xA4\tb\r\n\tc\r\n");
        window_.reset();
    }
}

}  // namespace
}  // namespace vor::app::testing
