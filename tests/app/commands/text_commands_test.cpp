// The editing, insert and text commands through the main window's actions,
// as a person uses them: each one changes the current document in one undo
// step, and that one undo brings back the text, the caret and the first
// visible line.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QRegularExpression>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/character_map.h"
#include "app/commands/character_sets.h"
#include "app/commands/date_format.h"
#include "app/commands/text_commands.h"
#include "app/commands/text_transforms.h"
#include "app/commands/wrapping_tool_bar.h"
#include "tests/app/app_test_support.h"
#include "highlight/languages/cpp_highlighter.h"
#include "highlight/languages/css_highlighter.h"
#include "model/edit_marks.h"
#include "support/keyboard_layout.h"
#include "tests/editor/edit_test_support.h"

namespace vor::app::testing {
namespace {

using Lines = std::vector<std::string>;
using vor::test::LinesText;
using vor::test::SetLinesText;

// The user's locale for one test; the previous default comes back after it.
class TLocaleScope {
public:
    explicit TLocaleScope(const QLocale& locale) : saved_(QLocale()) { QLocale::setDefault(locale); }
    ~TLocaleScope() { QLocale::setDefault(saved_); }
    TLocaleScope(const TLocaleScope&) = delete;
    TLocaleScope& operator=(const TLocaleScope&) = delete;

private:
    QLocale saved_;
};

class TextCommandsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
    }
    void TearDown() override {
        Current()->SetHighlighter(nullptr);
        highlighter_.reset();
        AppTest::TearDown();
    }
    TPresetRecord& Preset() { return S().CurrentPreset(); }
    // Sets the text as a loaded file does, with the status (and so the
    // command states) following it.
    void SetText(const Lines& lines) {
        SetLinesText(*Current(), lines);
        W().StatusAktualisieren();
    }
    void Select(TPoint start, TPoint end) {
        Current()->SetLogicalCaretXY(end);
        Current()->SetBlockBegin(start);
        Current()->SetBlockEnd(end);
    }
    Lines Text() { return LinesText(*Current()); }
    void UseHighlighter(std::unique_ptr<TVorCustomHighlighter> highlighter, const char* name) {
        highlighter_ = std::move(highlighter);
        highlighter_->SetName(name);
        Current()->SetHighlighter(highlighter_.get());
    }
    TTextCommands& Commands() { return *TextCommandsOf(W()); }

    std::unique_ptr<TVorCustomHighlighter> highlighter_;
};

// A text of numbered lines, long enough to scroll.
Lines NumberedLines(int count) {
    Lines lines;
    for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

// ---------------------------------------------------------------- transforms

struct TTransformCase {
    const char* Action;
    Lines Before;
    TPoint SelStart;  // equal to SelEnd: no selection, the caret there
    TPoint SelEnd;
    Lines After;
};

TEST_F(TextCommandsTest, EachTransformIsOneUndoStepThatRestoresTextCaretAndTopLine) {
    Preset().Tabweite = 4;
    Preset().UmbruchAmFensterrand = false;
    Preset().UmbruchPos = 10;
    Current()->SetBlockIndent(2);
    const TTransformCase cases[] = {
        {"actTextSortAuf", {"x", "b", "B", "a", "y"}, {1, 2}, {2, 4}, {"x", "a", "b", "B", "y"}},
                // Ending at column 1 of a line takes that line too.
        {"actTextSortAb", {"x", "b", "a", "c", "y"}, {1, 2}, {1, 5}, {"x", "y", "c", "b", "a"}},
        {"actTextGrossUmwandeln", {"straße öl", "x"}, {1, 1}, {12, 1}, {"STRAßE ÖL", "x"}},
        {"actTextKleinUmwandeln", {"ÄPFEL UND", "X"}, {1, 1}, {7, 1}, {"äpfel UND", "X"}},
        {"actTextTabsZuLeerzeichen", {"a\tb", "\tc"}, {2, 1}, {2, 1}, {"a    b", "    c"}},
        {"actTextEinruecken", {"a", "b", "c"}, {1, 1}, {2, 2}, {"  a", "  b", "c"}},
        {"actTextAusruecken", {"    a", "  b", "c"}, {1, 1}, {2, 2}, {"  a", "b", "c"}},
        {"actTextUmbrechenNachZeichen",
         {"abcd efgh ijkl", "abcdefghijklmnop", "tab\tx"},
         {3, 2},
         {3, 2},
         {"abcd efgh", "ijkl", "abcdefghij", "klmnop", "tab    x"}},
    };
    for (const TTransformCase& c : cases) {
        SCOPED_TRACE(c.Action);
        // The lines under test come after many others, so that the first
        // visible line is not the first line.
        Lines before = NumberedLines(150);
        before.insert(before.end(), c.Before.begin(), c.Before.end());
        SetText(before);
        const int32_t offset = 150;
        Current()->SetTopLine(120);
        Select({c.SelStart.x, c.SelStart.y + offset}, {c.SelEnd.x, c.SelEnd.y + offset});
        const TPoint caret = Current()->GetCaretXY();
        const int32_t top = Current()->GetTopLine();

        Trigger(c.Action);
        Lines after = NumberedLines(150);
        after.insert(after.end(), c.After.begin(), c.After.end());
        if (std::string(c.Action) == "actTextUmbrechenNachZeichen") {
            // Every line of the document is looked at; the numbered ones are
            // short enough to stay.
            EXPECT_EQ(Current()->GetCaretXY(), (TPoint{1, 1}));
        }
        EXPECT_EQ(Text(), after);

        Trigger("actBearbeitenRueckgaengig");
        EXPECT_EQ(Text(), before);
        EXPECT_EQ(Current()->GetCaretXY(), caret);
        EXPECT_EQ(Current()->GetTopLine(), top);
        // Redo does it again.
        Trigger("actBearbeitenWiederherstellen");
        EXPECT_EQ(Text(), after);
    }
}

// Sorting selected lines as a person does it: select, the menu command,
// Ctrl+Z and Ctrl+Shift+Z. The sorted lines get their new texts in place,
// so a bookmark stays on its line and column through the sort, its undo
// and its redo; the caret stays, the selection goes after the sort and
// after the redo and comes back with the undo; lines of a width of their
// own and lines that compare equal (kept in their order) are among them,
// and an empty last line of the selection stays where it is.
TEST_F(TextCommandsTest, SortingLinesKeepsBookmarksCaretAndUndoSteps) {
    const TLocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        const char* Action;
        Lines Sorted;  // lines 3 to 9
    };
    const Lines selected{"Zebra", "\xC3\xA4pfel", "apfel", "Apfel", "\xE4\xB8\xAD\xE6\x96\x87", "birne", "Birne"};
    const Case cases[] = {
        {"actTextSortAuf", {"apfel", "Apfel", "\xC3\xA4pfel", "birne", "Birne", "Zebra", "\xE4\xB8\xAD\xE6\x96\x87"}},
        {"actTextSortAb", {"\xE4\xB8\xAD\xE6\x96\x87", "Zebra", "birne", "Birne", "\xC3\xA4pfel", "apfel", "Apfel"}},
    };
    Lines before = {"erste", "zweite"};
    before.insert(before.end(), selected.begin(), selected.end());
    before.insert(before.end(), {"", "letzte"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Action);
        SetText(before);
        Current()->SetModified(false);
        auto* mark = new TVorEditBookMark(Current());
        mark->SetBookmarkNumber(1);
        mark->SetLine(5);
        mark->SetColumn(3);
        Current()->GetMarks()->Add(mark);
        const auto markInPlace = [&] {
            ASSERT_NE(Current()->Bookmark(1), nullptr);
            EXPECT_EQ(Current()->Bookmark(1)->Line(), 5);
            EXPECT_EQ(Current()->Bookmark(1)->Column(), 3);
        };
        // From the middle of line 3 to column 1 of the empty line 10: that
        // line is no entry and stays.
        Select({2, 3}, {1, 10});
        const TPoint caret = Current()->GetLogicalCaretXY();
        Trigger(c.Action);
        Lines after = {"erste", "zweite"};
        after.insert(after.end(), c.Sorted.begin(), c.Sorted.end());
        after.insert(after.end(), {"", "letzte"});
        const auto sortedState = [&] {
            EXPECT_EQ(Text(), after);
            EXPECT_EQ(Current()->GetLogicalCaretXY(), caret);
            EXPECT_FALSE(Current()->SelAvail());
            EXPECT_TRUE(Current()->GetModified());
            markInPlace();
        };
        sortedState();

        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Text(), before);
        EXPECT_EQ(Current()->GetBlockBegin(), (TPoint{2, 3}));
        EXPECT_EQ(Current()->GetBlockEnd(), (TPoint{1, 10}));
        EXPECT_FALSE(Current()->GetModified());
        markInPlace();
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        sortedState();
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Text(), before);
        EXPECT_FALSE(Current()->GetCanUndo());
        Current()->GetMarks()->Delete(mark);
    }
}

// Upper and lower case of a whole document, as a person does it: Ctrl+A, the
// menu command, Ctrl+Z and Ctrl+Shift+Z. Every line gets its converted text
// (also lines whose text stays, lines of a width of their own, an empty
// last line), the caret ends after the text, bookmarks stay on their lines
// and columns through the command, its undo and its redo, and the text
// counts as unmodified again after the undo.
TEST_F(TextCommandsTest, CaseOfAWholeDocumentKeepsBookmarksThroughUndoAndRedo) {
    struct Case {
        const char* Action;
        Lines (*Expected)(const Lines&);
    };
    const Case cases[] = {
        {"actTextGrossUmwandeln",
         [](const Lines& l) {
             Lines out;
             for (const std::string& s : l) out.push_back(ToUpperCase(s));
             return out;
         }},
        {"actTextKleinUmwandeln",
         [](const Lines& l) {
             Lines out;
             for (const std::string& s : l) out.push_back(ToLowerCase(s));
             return out;
         }},
    };
    Lines before = NumberedLines(400);
    before[10] = "Straße öl \xC4\xB0stanbul \xE4\xB8\xAD";  // a line whose bytes change in length
    before[20] = "1234 ;;";
    before[30] = std::string(300, 'w');
    before.push_back("");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Action);
        SetText(before);
        Current()->SetModified(false);
        auto* first = new TVorEditBookMark(Current());
        first->SetBookmarkNumber(1);
        first->SetLine(11);
        first->SetColumn(4);
        Current()->GetMarks()->Add(first);
        auto* second = new TVorEditBookMark(Current());
        second->SetBookmarkNumber(2);
        second->SetLine(390);
        second->SetColumn(2);
        Current()->GetMarks()->Add(second);
        const auto marksInPlace = [&] {
            ASSERT_NE(Current()->Bookmark(1), nullptr);
            ASSERT_NE(Current()->Bookmark(2), nullptr);
            EXPECT_EQ(Current()->Bookmark(1)->Line(), 11);
            EXPECT_EQ(Current()->Bookmark(1)->Column(), 4);
            EXPECT_EQ(Current()->Bookmark(2)->Line(), 390);
            EXPECT_EQ(Current()->Bookmark(2)->Column(), 2);
        };
        Key(Qt::Key_A, Qt::ControlModifier);
        Trigger(c.Action);
        const Lines after = c.Expected(before);
        EXPECT_EQ(Text(), after);
        EXPECT_EQ(Current()->GetLogicalCaretXY(), (TPoint{1, static_cast<int32_t>(before.size())}));
        EXPECT_FALSE(Current()->SelAvail());
        EXPECT_TRUE(Current()->GetModified());
        marksInPlace();

        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Text(), before);
        EXPECT_FALSE(Current()->GetModified());
        marksInPlace();
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Text(), after);
        EXPECT_TRUE(Current()->GetModified());
        marksInPlace();
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Text(), before);
        marksInPlace();
        Current()->GetMarks()->Delete(first);
        Current()->GetMarks()->Delete(second);
    }
}

// A selection from the middle of one line to the middle of another changes
// only the selected characters; the caret ends after them.
TEST_F(TextCommandsTest, CaseOfAPartialSelectionKeepsTheRestOfItsLines) {
    SetText({"abc def", "ghi", "jkl mno", "pqr"});
    Select({5, 1}, {4, 3});
    Trigger("actTextGrossUmwandeln");
    EXPECT_EQ(Text(), (Lines{"abc DEF", "GHI", "JKL mno", "pqr"}));
    EXPECT_EQ(Current()->GetLogicalCaretXY(), (TPoint{4, 3}));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), (Lines{"abc def", "ghi", "jkl mno", "pqr"}));
}

TEST_F(TextCommandsTest, TabsToSpacesKeepsTheCaretAndTheFirstVisibleLine) {
    Preset().Tabweite = 4;
    Lines text = NumberedLines(200);
    text[160] = "a\tb";
    SetText(text);
    Current()->SetCaretXY({3, 150});
    Current()->SetTopLine(140);
    Trigger("actTextTabsZuLeerzeichen");
    EXPECT_EQ(Text()[160], "a    b");
    EXPECT_EQ(Current()->GetCaretXY(), (TPoint{3, 150}));
    EXPECT_EQ(Current()->GetTopLine(), 140);
}

TEST_F(TextCommandsTest, IndentOnAnEmptyLineWithoutSelectionDoesNothing) {
    SetText({"a", "", "b"});
    Current()->SetCaretXY({1, 2});
    Trigger("actTextEinruecken");
    EXPECT_EQ(Text(), (Lines{"a", "", "b"}));
    EXPECT_FALSE(Current()->GetCanUndo());
}

TEST_F(TextCommandsTest, CommentsUseTheMarkersOfTheCurrentLanguage) {
    struct Case {
        const char* Name;
        std::function<std::unique_ptr<TVorCustomHighlighter>()> Make;
        const char* Component;
        Lines Before;
        Lines Commented;
    };
    const Case cases[] = {
        {"C++", [] { return std::make_unique<TVorCppHighlighter>(); }, "VorCppHighlighter", {"  a();", "b();"},
         {"//  a();", "//b();"}},
        {"CSS", [] { return std::make_unique<TVorCssHighlighter>(); }, "VorCssHighlighter", {"p {}", "q {}"},
         {"/*p {}*/", "/*q {}*/"}},
        // A language without line comments leaves the text as it is.
        {"diff", [] { return std::make_unique<TVorCppHighlighter>(); }, "VorDiffHighlighter", {"+a", "-b"},
         {"+a", "-b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        UseHighlighter(c.Make(), c.Component);
        SetText(c.Before);
        Select({2, 1}, {2, 2});
        Trigger("actTextKommentieren");
        EXPECT_EQ(Text(), c.Commented);
        Select({1, 1}, {3, 2});
        Trigger("actTextEntkommentieren");
        EXPECT_EQ(Text(), c.Before);
        Current()->SetHighlighter(nullptr);
    }
}

TEST_F(TextCommandsTest, AWrapWidthBelowOneLeavesTheTextAndSaysWhy) {
    Preset().UmbruchPos = 0;
    SetText({"a line that is long enough"});
    Trigger("actTextUmbrechenNachZeichen");
    EXPECT_FALSE(Preset().UmbruchAmFensterrand);
    EXPECT_EQ(Text(), (Lines{"a line that is long enough"}));
    EXPECT_FALSE(Current()->GetCanUndo());
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[0].Text.toStdString(), vor::kWrapWidthInvalid);
}

TEST_F(TextCommandsTest, WrapAtTheWindowEdgeUsesTheColumnsOfTheTextArea) {
    Preset().UmbruchAmFensterrand = false;
    const int32_t columns = Current()->GetCharsInWindow();
    ASSERT_GT(columns, 5);
    SetText({std::string(static_cast<size_t>(columns) + 3, 'x'), std::string(static_cast<size_t>(columns), 'y')});
    Trigger("actTextUmbrechenFensterrand");
    EXPECT_TRUE(Preset().UmbruchAmFensterrand);
    EXPECT_EQ(Text(), (Lines{std::string(static_cast<size_t>(columns), 'x'), "xxx",
                             std::string(static_cast<size_t>(columns), 'y')}));
}

// ---------------------------------------------------------------- Bearbeiten

TEST_F(TextCommandsTest, ClipboardCommandsAndPasteReplacingAllAsOneStep) {
    SetText({"one two", "three"});
    Select({1, 1}, {4, 1});
    Trigger("actBearbeitenKopieren");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("one"));
    Trigger("actBearbeitenAusschneiden");
    EXPECT_EQ(Text(), (Lines{" two", "three"}));
    Trigger("actBearbeitenEinfuegen");
    EXPECT_EQ(Text(), (Lines{"one two", "three"}));

    QApplication::clipboard()->setText(QStringLiteral("new"));
    Trigger("actBearbeitenEinfuegenAllesErsetzen");
    EXPECT_EQ(Text(), (Lines{"new"}));
    Trigger("actBearbeitenRueckgaengig");
    EXPECT_EQ(Text(), (Lines{"one two", "three"}));

    Trigger("actBearbeitenAllesAuswaehlen");
    EXPECT_EQ(Current()->GetSelText(), "one two\r\nthree");
    Trigger("actBearbeitenLoeschen");
    EXPECT_EQ(Text(), (Lines{""}));
}

TEST_F(TextCommandsTest, TheDeleteKeyWithoutSelectionDeletesTheCharacterAtTheCaret) {
    // The delete command carries the Delete key but is enabled only with a
    // selection: without one the key reaches the editor, which deletes the
    // character at the caret; with one the command deletes the selection.
    SetText({"abcd"});
    Current()->SetCaretXY({2, 1});
    QCoreApplication::processEvents();
    QTest::keyClick(Current(), Qt::Key_Delete);
    EXPECT_EQ(Text(), (Lines{"acd"}));
    Current()->SetBlockBegin({1, 1});
    Current()->SetBlockEnd({3, 1});
    QCoreApplication::processEvents();
    QTest::keyClick(Current(), Qt::Key_Delete);
    EXPECT_EQ(Text(), (Lines{"d"}));
    Trigger("actBearbeitenRueckgaengig");
    EXPECT_EQ(Text(), (Lines{"acd"}));
}

TEST_F(TextCommandsTest, UndoAndRedoWithNothingToDoChangeNothing) {
    SetText({"abc"});
    Trigger("actBearbeitenRueckgaengig");
    Trigger("actBearbeitenWiederherstellen");
    EXPECT_EQ(Text(), (Lines{"abc"}));
}

// ---------------------------------------------------------------- dates and lines

TEST(DateFormatTest, FormatsEveryFieldWithTheGivenTimeSeparator) {
    const QDateTime when(QDate(2025, 12, 24), QTime(18, 5, 9));
    struct Case {
        const char* Format;
        const char* Separator;
        const char* Expected;
    };
    const Case cases[] = {
        {"dd.mm.yyyy", ":", "24.12.2025"},
        {"dd.mm.yyyy - hh:nn:ss", ":", "24.12.2025 - 18:05:09"},
        {"yyyy-mm-dd", ":", "2025-12-24"},
        {"yyyy-mm-dd - hh:nn:ss", ".", "2025-12-24 - 18.05.09"},
        {"hh:nn:ss", ".", "18.05.09"},
        {"d.m.yy h:n:s", ":", "24.12.25 18:5:9"},
        {"", ":", ""},
        {"[dd]", ":", "[24]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDate(when, c.Format, QString::fromLatin1(c.Separator)), c.Expected) << c.Format;
    const QDateTime morning(QDate(2026, 2, 1), QTime(7, 4, 3));
    EXPECT_EQ(FormatDate(morning, "dd.mm.yyyy - hh:nn:ss", QStringLiteral(":")), "01.02.2026 - 07:04:03");
}

TEST(DateFormatTest, TheTimeSeparatorComesFromTheLocale) {
    EXPECT_EQ(TimeSeparator(QLocale(QLocale::German, QLocale::Germany)), QStringLiteral(":"));
    EXPECT_EQ(TimeSeparator(QLocale(QLocale::Finnish, QLocale::Finland)), QStringLiteral("."));
    EXPECT_EQ(TimeSeparator(QLocale::c()), QStringLiteral(":"));
}

TEST_F(TextCommandsTest, DateCommandsStoreTheirFormatAndUseTheLocalesTimeSeparator) {
    struct Case {
        QLocale Locale;
        const char* Time;  // the time as a pattern
    };
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), "\\d\\d:\\d\\d:\\d\\d"},
        {QLocale(QLocale::Finnish, QLocale::Finland), "\\d\\d\\.\\d\\d\\.\\d\\d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Locale.name().toStdString());
        const TLocaleScope locale(c.Locale);
        Preset().DatumsFormat = "dd.mm.yyyy";
        SetText({""});
        // The date button of a fresh preset inserts the day.
        Trigger("actEinfuegenDatum");
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$"))
                        .match(QString::fromStdString(Text()[0]))
                        .hasMatch())
            << Text()[0];
        SetText({""});
        Trigger("actEinfuegenDatum5");
        EXPECT_EQ(Preset().DatumsFormat, "hh:nn:ss");
        const QRegularExpression time(QStringLiteral("^") + QString::fromLatin1(c.Time) + QStringLiteral("$"));
        EXPECT_TRUE(time.match(QString::fromStdString(Text()[0])).hasMatch()) << Text()[0];
        // From now on the date button inserts the time alone.
        SetText({""});
        Trigger("actEinfuegenDatum");
        EXPECT_TRUE(time.match(QString::fromStdString(Text()[0])).hasMatch()) << Text()[0];
        SetText({""});
        Trigger("actEinfuegenDatum4");
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d - ") + QString::fromLatin1(c.Time) +
                                       QStringLiteral("$"))
                        .match(QString::fromStdString(Text()[0]))
                        .hasMatch())
            << Text()[0];
        // One undo takes the date out again.
        Trigger("actBearbeitenRueckgaengig");
        EXPECT_EQ(Text(), (Lines{""}));
    }
}

TEST_F(TextCommandsTest, TheLineCommandInsertsItsCharactersAndALineBreak) {
    struct Case {
        const char* Character;
        int32_t Count;
        Lines After;  // inserted after "ab" of "abcd"
    };
    const Case cases[] = {
        {"=", 3, {"ab===", "cd"}},
        {"", 80, {"ab", "cd"}},
        {"ä", 2, {"abää", "cd"}},
        // A settings file may hold several characters: repeated whole.
        {"-=", 3, {"ab-=-=-=", "cd"}},
        {"\xE2\x94\x80=", 2, {"ab\xE2\x94\x80=\xE2\x94\x80=", "cd"}},
        {"0123456789abcdefXYZ", 2, {"ab0123456789abcdef0123456789abcdef", "cd"}},
        // A damaged one: bytes that are no UTF-8, a line break inside, a
        // count far out.
        {"\xC3", 3, {"ab---", "cd"}},
        {"=\xE2\x94", 3, {"ab---", "cd"}},
        {"=\r\n", 2, {"ab--", "cd"}},
        {"*", 100000, {"ab" + std::string(500, '*'), "cd"}},
        {"*", -5, {"ab", "cd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Character);
        Preset().Linienzeichen = c.Character;
        Preset().LinienzeichenZahl = c.Count;
        SetText({"abcd"});
        Current()->SetCaretXY({3, 1});
        Trigger("actEinfuegenLinie");
        EXPECT_EQ(Text(), c.After);
        EXPECT_EQ(Current()->GetCaretXY(), (TPoint{1, 2}));
    }
}

// ---------------------------------------------------------------- text from a file

TEST_F(TextCommandsTest, InsertsAFileInAnyEncodingAsTheSameText) {
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    const Case cases[] = {
        {"UTF-8, LF", "Grüße\nÖl\n"},
        {"UTF-8 with byte-order mark, CR LF", "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e\r\n\xC3\x96l"},
        {"Windows-1252", "Gr\xFC\xDF" "e\r\xD6" "l\r\n"},
        {"UCS-2 LE with byte-order mark", std::string("\xFF\xFEG\0r\0\xFC\0\xDF\0e\0\n\0\xD6\0l\0", 18)},
    };
    Preset().StartOrdnerImportieren = dir_.path().toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = MakeFile("import.txt", c.Bytes);
        SetText({"[]"});
        Current()->SetCaretXY({2, 1});
        ui_.OpenAnswers.push_back({QString::fromStdString(file)});
        Trigger("actEinfuegenTextAusDatei");
        EXPECT_EQ(Text(), (Lines{"[Grüße", "Öl", "]"}));
        ASSERT_FALSE(ui_.OpenRequests.empty());
        EXPECT_EQ(ui_.OpenRequests.back().Title, QStringLiteral("Datei importieren"));
        EXPECT_EQ(ui_.OpenRequests.back().Folder, dir_.path() + QStringLiteral("/"));
        EXPECT_EQ(ui_.OpenRequests.back().Filter, QStringLiteral("Alle Dateien|*.*|Textdateien (*.txt)|*.txt"));
        Trigger("actBearbeitenRueckgaengig");
        EXPECT_EQ(Text(), (Lines{"[]"}));
    }
    EXPECT_TRUE(ui_.TaskDialogs.empty());
}

TEST_F(TextCommandsTest, AFileThatCannotBeReadChangesNothingAndIsReported) {
    // Each with the reason opening the file gives.
    const QString notRegular = QStringLiteral(
        "Der Name gehört nicht zu einer gewöhnlichen Datei (sondern zu einem Ordner, einem Gerät oder einer Pipe).");
    std::vector<std::pair<std::string, QString>> refused;
    const std::string fifo = Path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    refused.emplace_back(fifo, notRegular);      // a special file: never read (it would block)
    refused.emplace_back(Path(""), notRegular);  // a folder
    if (geteuid() != 0) {                        // root reads every file
        const std::string locked = MakeFile("locked.txt", "secret");
        ASSERT_EQ(chmod(locked.c_str(), 0), 0);
        refused.emplace_back(locked, QStringLiteral("Zugriff verweigert: Es fehlt die Berechtigung."));
    }
    for (const auto& [name, reason] : refused) {
        SCOPED_TRACE(name);
        ui_.TaskDialogs.clear();
        SetText({"keep"});
        ui_.OpenAnswers.push_back({QString::fromStdString(name)});
        Trigger("actEinfuegenTextAusDatei");
        EXPECT_EQ(Text(), (Lines{"keep"}));
        EXPECT_FALSE(Current()->GetCanUndo());
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        const TTaskDialogRequest& report = ui_.TaskDialogs[0];
        EXPECT_EQ(report.Caption, QStringLiteral("Datei öffnen"));
        EXPECT_EQ(report.Title, QStringLiteral("Fehler"));
        EXPECT_EQ(report.Icon, TTaskDialogIcon::tdiError);
        EXPECT_EQ(report.Text, QStringLiteral("Die Datei ") + QString::fromStdString(name) +
                                   QStringLiteral(" kann nicht geöffnet werden.\r\n\r\n") + reason);
    }
    // A cancelled dialog and a file that is gone insert nothing, silently.
    ui_.TaskDialogs.clear();
    ui_.OpenAnswers.push_back({});
    Trigger("actEinfuegenTextAusDatei");
    ui_.OpenAnswers.push_back({QString::fromStdString(Path("gone.txt"))});
    Trigger("actEinfuegenTextAusDatei");
    EXPECT_EQ(Text(), (Lines{"keep"}));
    EXPECT_TRUE(ui_.TaskDialogs.empty());
}

// ---------------------------------------------------------------- character map

TEST_F(TextCommandsTest, TheCharacterMapInsertsTheCharacterDoubleClicked) {
    SetText({"ab"});
    Current()->SetCaretXY({2, 1});
    Trigger("actEinfuegenZeichentabelle");
    TCharacterMapForm* map = Commands().CharacterMap();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isVisible());
    EXPECT_EQ(map->windowTitle(), QStringLiteral("Zeichentabelle"));
    map->BlockList()->setCurrentIndex(map->BlockList()->findText(QStringLiteral("Latin-1 Supplement")));
    QTableView* grid = map->UnicodeGrid();
    // U+00E4 is the fifth character of the seventh row of its block.
    const QModelIndex index = grid->model()->index(6, 4);
    ASSERT_EQ(grid->model()->data(index).toString(), QStringLiteral("ä"));
    grid->scrollTo(index);
    const QPoint centre = grid->visualRect(index).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(Text(), (Lines{"aäb"}));
    // The window stays open for the next one; each is one undo step.
    EXPECT_TRUE(map->isVisible());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(Text(), (Lines{"aääb"}));
    Trigger("actBearbeitenRueckgaengig");
    EXPECT_EQ(Text(), (Lines{"aäb"}));
}

// The arrow keys walk the grid's cells; Tab and Shift+Tab leave it and come back to the cell chosen.
TEST_F(TextCommandsTest, TabLeavesTheCharacterMapsGridWithItsCellChosen) {
    Trigger("actEinfuegenZeichentabelle");
    TCharacterMapForm* map = Commands().CharacterMap();
    ASSERT_NE(map, nullptr);
    QTableView* grid = map->UnicodeGrid();
    const QModelIndex chosen = grid->model()->index(2, 3);
    grid->setCurrentIndex(chosen);
    ASSERT_TRUE(test::TakeKeyboardFocus(*map, *grid));
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_FALSE(grid->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->currentIndex(), chosen);
}

TEST_F(TextCommandsTest, TheCharacterMapComesBackWhereItWasWithTheCurrentPresetsPlace) {
    Trigger("actEinfuegenZeichentabelle");
    TCharacterMapForm* map = Commands().CharacterMap();
    ASSERT_NE(map, nullptr);
    map->move(123, 77);
    map->resize(640, 520);
    map->SetCharSize(14);
    map->SetActivePage(1);
    map->close();
    const TCharacterMapSettings& stored = Preset().Zeichentabelle;
    EXPECT_EQ(stored.PosX, 123);
    EXPECT_EQ(stored.PosY, 77);
    EXPECT_EQ(stored.Width, 640);
    EXPECT_EQ(stored.Height, 520);
    EXPECT_EQ(stored.FontSize, 14);
    EXPECT_EQ(stored.ActivePage, 1);

    // Another preset made current: its own stored place.
    S().AktPreset = 2;
    S().Presets[2].Zeichentabelle = {40, 50, 600, 500, 12, 0};
    Trigger("actEinfuegenZeichentabelle");
    EXPECT_EQ(Commands().CharacterMap(), map);
    EXPECT_EQ(map->pos(), QPoint(40, 50));
    EXPECT_EQ(map->size(), QSize(600, 500));
    EXPECT_EQ(map->CharSize(), 12);
    EXPECT_EQ(map->ActivePage(), 0);
    // Closing the main window closes the character map first.
    ui_.AnswerMessagesWithOk = true;
    W().close();
    EXPECT_FALSE(map->isVisible());
}

TEST(CharacterSetsTest, CodePagesGiveTheirCharactersAndLeaveUndefinedBytesEmpty) {
    const QStringList cp1252 = CodePageCharacters("cp1252");
    ASSERT_EQ(cp1252.size(), 224);
    EXPECT_EQ(cp1252.at(0x80 - kFirstAnsiChar), QStringLiteral("€"));
    EXPECT_EQ(cp1252.at(0xE4 - kFirstAnsiChar), QStringLiteral("ä"));
    EXPECT_TRUE(cp1252.at(0x81 - kFirstAnsiChar).isEmpty());
    EXPECT_TRUE(cp1252.at(0x7F - kFirstAnsiChar).isEmpty());
    const QStringList cyrillic = CodePageCharacters("CP1251");
    EXPECT_EQ(cyrillic.at(0xC0 - kFirstAnsiChar), QStringLiteral("А"));
    EXPECT_TRUE(cyrillic.at(0x98 - kFirstAnsiChar).isEmpty());
    for (const TCodePage& page : CodePages()) EXPECT_EQ(CodePageCharacters(page.Name).size(), 224) << page.Name;
    // A name no converter knows yields no characters above ASCII.
    const QStringList unknown = CodePageCharacters("no-such-code-page");
    EXPECT_EQ(unknown.at(0), QStringLiteral(" "));
    EXPECT_TRUE(unknown.at(0xE4 - kFirstAnsiChar).isEmpty());
}

TEST(CharacterSetsTest, TheBlocksCoverUnicodeInOrder) {
    const std::vector<TUnicodeBlock>& blocks = UnicodeBlocks();
    ASSERT_GT(blocks.size(), 300u);
    EXPECT_EQ(blocks.front().First, 0u);
    EXPECT_STREQ(blocks.front().Name, "Basic Latin");
    for (size_t i = 1; i < blocks.size(); ++i) {
        EXPECT_LE(blocks[i].First, blocks[i].Last) << blocks[i].Name;
        EXPECT_GT(blocks[i].First, blocks[i - 1].Last) << blocks[i].Name;
    }
    EXPECT_EQ(blocks.back().Last, 0x10FFFFu);
    // Control characters and surrogates are nothing to insert.
    const QStringList basic = BlockCharacters(blocks.front());
    EXPECT_TRUE(basic.at(0x0A).isEmpty());
    EXPECT_EQ(basic.at(0x41), QStringLiteral("A"));
}

// ---------------------------------------------------------------- tool bar

TEST_F(TextCommandsTest, TheToolBarWrapsOntoMoreRowsInsteadOfHidingButtons) {
    TWrappingButtons* buttons = Commands().ToolBarButtons();
    ASSERT_NE(buttons, nullptr);
    // The date button keeps its menu of formats.
    QToolButton* date = buttons->ButtonFor(W().Action(QStringLiteral("actEinfuegenDatum")));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->menu(), W().Menu(QStringLiteral("popDatum")));
    EXPECT_EQ(date->popupMode(), QToolButton::MenuButtonPopup);

    W().resize(2000, 600);
    QApplication::processEvents();
    const int wideRows = buttons->RowCount();
    const int wideHeight = W().ToolBar()->height();
    W().resize(360, 600);
    QApplication::processEvents();
    EXPECT_GT(buttons->RowCount(), wideRows);
    EXPECT_GT(W().ToolBar()->height(), wideHeight);
    // Every button is on screen inside the tool bar; there is no overflow
    // button.
    for (QToolButton* button : buttons->findChildren<QToolButton*>()) {
        EXPECT_TRUE(button->isVisible()) << button->defaultAction()->objectName().toStdString();
        EXPECT_LE(buttons->mapTo(W().ToolBar(), button->geometry().bottomRight()).y(), W().ToolBar()->height());
    }
    for (QToolButton* button : W().ToolBar()->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        EXPECT_FALSE(button->isVisible());
    // The buttons' actions still act.
    SetText({"b", "a"});
    Select({1, 1}, {2, 2});
    QCoreApplication::processEvents();  // the idle moment enables the command
    buttons->ButtonFor(W().Action(QStringLiteral("actTextSortAuf")))->click();
    EXPECT_EQ(Text(), (Lines{"a", "b"}));
}

}  // namespace
}  // namespace vor::app::testing
