// A save gives the file back as it was read, apart from what the user
// changed: its line breaks, the break after its last line and its encoding.
// A file that cannot come back byte for byte is announced when it is opened,
// and saving it asks first.

#include <QLabel>

#include <string>

#include "app/frame/tab_row.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

const QString kNotUnchanged = QStringLiteral("Nicht unverändert speicherbar");

std::string Utf16Le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The start of a program file: NUL bytes, CR LF, lone LFs and bytes that are
// no UTF-8.
std::string ProgramBytes() {
    std::string bytes = std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16);
    for (int i = 0; i < 600; ++i) bytes += static_cast<char>((i * 37 + 11) % 256);
    return bytes;
}

class SaveAsFoundTest : public AppTest {
protected:
    // Opens a file through the File menu's open command.
    void Open(const std::string& file) {
        ui_.OpenAnswers.push_back({QString::fromStdString(file)});
        Trigger("actDateiOeffnen");
    }
    // Ctrl+S, once the command states are what the idle update makes them.
    void Save() {
        W().CommandStatesUpdate();
        Key(Qt::Key_S, Qt::ControlModifier);
    }
    // What a person does who changes nothing: a letter typed and deleted
    // again, then Ctrl+S. (Taken back with Ctrl+Z instead, the document is
    // unmodified again and Save is disabled.)
    void TypeDeleteSave() {
        Type(QStringLiteral("x"));
        Key(Qt::Key_Backspace);
        Save();
    }
    // The task dialogs about a file that cannot come back unchanged, shown
    // under this caption.
    int Shown(const QString& caption) const {
        int n = 0;
        for (const TTaskDialogRequest& r : ui_.TaskDialogs)
            if (r.Title == kNotUnchanged && r.Caption == caption) ++n;
        return n;
    }
};

TEST_F(SaveAsFoundTest, EveryFileComesBackByteForByteOrIsAnnouncedAndLeftAlone) {
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Encoding;
        bool Announced;
    };
    const Case cases[] = {
        {"lf.txt", "eins\nzwei\n", "utf8", false},
        {"crlf.txt", "eins\r\nzwei\r\n", "utf8", false},
        {"cr.txt", "eins\rzwei\r", "utf8", false},
        {"no-final-break.txt", "eins\nzwei", "utf8", false},
        {"Makefile", "all: x\n\tcc -o x x.c\n\n.PHONY: all\n", "utf8", false},
        {"script.sh", "#!/bin/sh\necho \"hallo\"\n", "utf8", false},
        {"utf8.txt", "Gr\xC3\xBC\xC3\x9F" "e\n", "utf8", false},
        {"utf8-mark.txt", "\xEF\xBB\xBF" "Gr\xC3\xBC\xC3\x9F" "e\r\n", "utf8bom", false},
        {"utf16le.txt", Utf16Le(u"Gr\u00FC\u00DFe\r\nzwei"), "ucs2le", false},
        {"cp1252.txt", "Gr\xFC\xDF" "e\r\n", "cp1252", false},
        {"shift-jis.txt", "{%encoding SHIFT_JIS}\n\\~\x82\xA0\x81\x5F\n", "SHIFT_JIS", false},
        {"iso-2022-jp.txt", "{%encoding ISO-2022-JP}\na\x1B$B0!\x1B(B\n", "ISO-2022-JP", false},
        // A tag of single bytes names no two-byte encoding: the usual guess.
        {"ucs2le-tag-odd.txt", "{%encoding ucs2le}\nab", "utf8", false},
        {"mark-not-at-start.txt", "a\xEF\xBB\xBF" "b\n", "utf8", false},
        // A tag names the encoding whatever follows: bytes that are no UTF-8
        // stay as they are and come back.
        {"utf8-tag-stray-byte.txt", "{%encoding UTF-8}\n\xC3\xA4\n\xE4\n", "UTF-8", false},
        {"iso-2022-jp-needless-escape.txt", "{%encoding ISO-2022-JP}\n\x1B(Babc\n", "ISO-2022-JP", true},
        {"iso-2022-kr.txt", "{%encoding ISO-2022-KR}\nabc\n", "ISO-2022-KR", true},
        {"ucs2le-odd.txt", Utf16Le(u"ab\n") + "c", "ucs2le", true},
        {"utf8bom-tag.txt", "{%encoding utf8bom}\nx\n", "utf8bom", true},
        {"utf8bom-tag-stray-byte.txt", "{%encoding utf8bom}\n\xC3\xA4\xE4\n", "utf8bom", true},
        {"mixed.txt", "a\nb\r\nc\rd\n", "utf8", true},
        {"program", ProgramBytes(), "cp1252", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = MakeFile(c.Name, c.Bytes);
        Start();
        Open(file);
        ASSERT_EQ(W().Document(0).FileName, file);
        EXPECT_EQ(W().Document(0).Encoding, c.Encoding);
        EXPECT_EQ(W().TabControl1()->StatusLabel(5)->text(), QString::fromLatin1(c.Encoding).toUpper());
        EXPECT_EQ(Shown(QStringLiteral("Datei öffnen")), c.Announced ? 1 : 0);
        if (c.Announced) ui_.TaskAnswers.push_back(mrNo);
        TypeDeleteSave();
        EXPECT_EQ(Shown(QStringLiteral("Datei speichern")), c.Announced ? 1 : 0);
        if (c.Announced && ui_.TaskDialogs.size() == 2) {
            EXPECT_EQ(ui_.TaskDialogs[0].Icon, TTaskDialogIcon::tdiWarning);
            const TTaskDialogRequest& question = ui_.TaskDialogs[1];
            EXPECT_EQ(question.Icon, TTaskDialogIcon::tdiQuestion);
            EXPECT_EQ(question.Buttons, (std::vector<int>{mrYes, mrNo}));
            EXPECT_EQ(question.DefaultButton, mrNo);
        }
        EXPECT_EQ(static_cast<int>(ui_.TaskDialogs.size()), c.Announced ? 2 : 0);
        EXPECT_EQ(ReadBytes(file), c.Bytes);
        EXPECT_TRUE(ui_.Drained());
        window_.reset();
        ui_.TaskDialogs.clear();
        ui_.TaskAnswers.clear();
    }
}

TEST_F(SaveAsFoundTest, EditsTakeTheFilesLineBreakAndKeepItsLastLineAsFound) {
    struct Case {
        const char* Name;
        std::string Bytes;
        std::string Saved;  // after a new line "drei" at the end
    };
    const Case cases[] = {
        {"lf.txt", "eins\nzwei\n", "eins\nzwei\ndrei\n"},
        {"crlf.txt", "eins\r\nzwei", "eins\r\nzwei\r\ndrei"},
        {"cr.txt", "eins\rzwei\r", "eins\rzwei\rdrei\r"},
        {"one-line.txt", "eins", "eins\ndrei"},
        {"empty.txt", "", "\ndrei\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = MakeFile(c.Name, c.Bytes);
        Start({QString::fromStdString(file)});
        Key(Qt::Key_End, Qt::ControlModifier);
        Key(Qt::Key_Return);
        Type(QStringLiteral("drei"));
        Save();
        EXPECT_EQ(ReadBytes(file), c.Saved);
        EXPECT_TRUE(ui_.TaskDialogs.empty());
        window_.reset();
    }
}

TEST_F(SaveAsFoundTest, ANewDocumentIsSavedWithLfAndABreakAfterItsLastLine) {
    Start();
    const std::string file = Path("neu.txt");
    ui_.SaveAnswers.push_back(QString::fromStdString(file));
    Type(QStringLiteral("a"));
    Key(Qt::Key_Return);
    Type(QStringLiteral("b"));
    Save();
    EXPECT_EQ(ReadBytes(file), "a\nb\n");
    EXPECT_TRUE(ui_.Drained());
}

TEST_F(SaveAsFoundTest, YesWritesMixedLineBreaksAsTheFirstOneAndAsksOnlyOnce) {
    const std::string file = MakeFile("mixed.txt", "a\nb\r\nc\rd");
    Start({QString::fromStdString(file)});
    ASSERT_EQ(ui_.Titles(), std::vector<std::string>{kNotUnchanged.toStdString()});
    EXPECT_EQ(ui_.TaskDialogs[0].Text.toStdString(),
              "Die Datei " + file + " kann nicht unverändert gespeichert werden:\r\n\r\nDie Zeilen der Datei enden mit "
              "unterschiedlichen Zeilenumbrüchen; beim Speichern endet jede Zeile mit LF wie die erste.\r\n\r\nVor dem "
              "Speichern wird nachgefragt.");
    ui_.TaskAnswers.push_back(mrYes);
    Type(QStringLiteral("!"));
    Save();
    EXPECT_EQ(ReadBytes(file), "!a\nb\nc\nd");
    EXPECT_FALSE(Current()->GetModified());
    // The file now holds what the document writes: no more questions.
    Type(QStringLiteral("!"));
    Save();
    EXPECT_EQ(ReadBytes(file), "!!a\nb\nc\nd");
    EXPECT_EQ(ui_.TaskDialogs.size(), 2u);
    EXPECT_TRUE(ui_.Drained());
}

// German UTF-8 under a tag naming UTF-8, with one stray byte on its last
// line: the umlauts read as umlauts, the status bar says UTF8, and the save
// of the unchanged text gives back every byte, the stray one included.
TEST_F(SaveAsFoundTest, AUtf8TagOverAStrayByteReadsAsUtf8AndComesBackWhole) {
    const std::string bytes =
        "{%encoding utf8}\nGr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen, \xC3\xA4rgerlich.\nzwei \xE4\n";
    const std::string file = MakeFile("tag-stray.txt", bytes);
    Start();
    Open(file);
    ASSERT_EQ(W().Document(0).FileName, file);
    EXPECT_EQ(W().Document(0).Encoding, "utf8");
    EXPECT_EQ(W().TabControl1()->StatusLabel(5)->text(), QStringLiteral("UTF8"));
    EXPECT_EQ(Text(0), "{%encoding utf8}\r\nGr\xC3\xBC\xC3\x9F" "e aus M\xC3\xBCnchen, \xC3\xA4rgerlich.\r\nzwei \xE4\r\n");
    TypeDeleteSave();
    EXPECT_FALSE(Current()->GetModified());
    EXPECT_EQ(ReadBytes(file), bytes);
    EXPECT_TRUE(ui_.TaskDialogs.empty());
}

TEST_F(SaveAsFoundTest, AnEncodingTagWithoutAMarkKeepsEveryCharacter) {
    const std::string file = MakeFile("tag.txt", "{%encoding utf8bom}\nx\n");
    Start({QString::fromStdString(file)});
    EXPECT_EQ(Text(0), "{%encoding utf8bom}\r\nx\r\n");
    EXPECT_EQ(W().Document(0).Encoding, "utf8bom");
    // The save the tag asks for puts the mark in front, once the user agrees.
    ui_.TaskAnswers.push_back(mrYes);
    Type(QStringLiteral("!"));
    Save();
    EXPECT_EQ(ReadBytes(file), "\xEF\xBB\xBF!{%encoding utf8bom}\nx\n");
    EXPECT_TRUE(ui_.Drained());
}

}  // namespace
}  // namespace vor::app::testing
