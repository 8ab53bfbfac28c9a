// A paste, an inserted file or a typed character that would make a line
// longer than a document can hold is refused with the reason opening such a
// file gives, and the text, its undo steps and its modified state stay as
// they were. The editor's limit is set small, so that the texts need not be
// 2 GiB.

#include <QApplication>
#include <QClipboard>

#include <functional>
#include <string>
#include <vector>

#include "tests/app/app_test_support.h"
#include "tests/editor/edit_test_support.h"
#include "text/line_limit.h"

namespace vor::app::testing {
namespace {

using Lines = std::vector<std::string>;
using vor::test::LinesText;
using vor::test::SetLinesText;

const QString kReason = QStringLiteral(
    "Eine Zeile der Datei ist zu lang: Eine Zeile darf höchstens 2.147.483.647 Bytes enthalten.");

class LongLineEditTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
    }
    // The lines, unmodified and with nothing to undo, the caret placed, and
    // a limit of 10 bytes a line.
    void Prepare(const Lines& lines, TPoint caret) {
        SetLinesText(*Current(), lines);
        Current()->ClearUndo();
        Current()->SetModified(false);
        Current()->SetLogicalCaretXY(caret);
        Current()->SetMaxLineBytes(10);
        ui_.TaskDialogs.clear();
    }
    void ExpectUnchanged(const Lines& lines) {
        EXPECT_EQ(LinesText(*Current()), lines);
        EXPECT_FALSE(Current()->GetCanUndo());
        EXPECT_FALSE(Current()->GetModified());
    }
};

TEST_F(LongLineEditTest, APasteIsRefusedWithTheReasonOfOpening) {
    struct Way {
        const char* Name;
        std::function<void()> Paste;
    };
    const Way ways[] = {
        {"Ctrl+V in the editor", [this] { Key(Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert in the editor", [this] { Key(Qt::Key_Insert, Qt::ShiftModifier); }},
        {"the menu command", [this] { Trigger("actBearbeitenEinfuegen"); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.Name);
        // "abcdefgh" and "123" make a line of 11 bytes.
        Prepare({"abcdefgh", "x"}, {9, 1});
        QApplication::clipboard()->setText(QStringLiteral("123\r\nyz"));
        way.Paste();
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        EXPECT_EQ(ui_.TaskDialogs[0].Text, kReason);
        EXPECT_EQ(ui_.TaskDialogs[0].Icon, TTaskDialogIcon::tdiError);
        ExpectUnchanged({"abcdefgh", "x"});
        EXPECT_EQ(Current()->GetLogicalCaretXY(), (TPoint{9, 1}));

        // Within the limit the same way pastes, as one undo step.
        Prepare({"abcdefgh", "x"}, {9, 1});
        QApplication::clipboard()->setText(QStringLiteral("12\r\nyz"));
        way.Paste();
        EXPECT_TRUE(ui_.TaskDialogs.empty());
        EXPECT_EQ(LinesText(*Current()), (Lines{"abcdefgh12", "yz", "x"}));
        Trigger("actBearbeitenRueckgaengig");
        EXPECT_EQ(LinesText(*Current()), (Lines{"abcdefgh", "x"}));
    }
}

TEST_F(LongLineEditTest, ATypedCharacterIsRefusedWithTheReasonOfOpening) {
    struct Way {
        const char* Name;
        bool Overwrite;  // Insert pressed first
        TPoint Caret;    // in "abcdefghij"
    };
    const Way ways[] = {
        {"a letter inside a full line", false, {5, 1}},
        {"a letter at the end of a full line", false, {11, 1}},
        {"a letter overwriting past the end of a full line", true, {11, 1}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.Name);
        Prepare({"abcdefghij", "x"}, way.Caret);
        if (way.Overwrite) Key(Qt::Key_Insert);
        ASSERT_EQ(Current()->InsertMode(), !way.Overwrite);
        Key(Qt::Key_X);
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        EXPECT_EQ(ui_.TaskDialogs[0].Text, kReason);
        EXPECT_EQ(ui_.TaskDialogs[0].Icon, TTaskDialogIcon::tdiError);
        ExpectUnchanged({"abcdefghij", "x"});
        EXPECT_EQ(Current()->GetLogicalCaretXY(), way.Caret);
        if (way.Overwrite) Key(Qt::Key_Insert);
    }
    // A line with room takes the letter.
    Prepare({"abcdefghi", "x"}, {10, 1});
    Key(Qt::Key_X);
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    EXPECT_EQ(LinesText(*Current()), (Lines{"abcdefghix", "x"}));
}

TEST_F(LongLineEditTest, AnInsertedFileIsRefusedWithTheReasonOfOpening) {
    struct Case {
        const char* Name;
        std::string Bytes;
        TPoint Caret;  // in "abcdefgh"
    };
    const Case cases[] = {
        // The reader refuses it before it takes the memory for the text.
        {"a line of the file is too long", "ab\n12345678901\ncd\n", {5, 1}},
        // The editor refuses it before it changes anything. (Every line of
        // the file goes in with its break: the text after the caret stays
        // a line of its own.)
        {"the file's first line joined to the text before the caret", "123\nyz", {9, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = MakeFile("import.txt", c.Bytes);
        Prepare({"abcdefgh", "x"}, c.Caret);
        ui_.OpenAnswers.push_back({QString::fromStdString(file)});
        Trigger("actEinfuegenTextAusDatei");
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        EXPECT_EQ(ui_.TaskDialogs[0].Caption, QStringLiteral("Datei öffnen"));
        EXPECT_EQ(ui_.TaskDialogs[0].Text, QStringLiteral("Die Datei ") + QString::fromStdString(file) +
                                               QStringLiteral(" kann nicht geöffnet werden.\r\n\r\n") + kReason);
        ExpectUnchanged({"abcdefgh", "x"});
        EXPECT_EQ(Current()->GetLogicalCaretXY(), c.Caret);
    }
    // A file whose lines fit goes in.
    Prepare({"abcdefgh", "x"}, {5, 1});
    ui_.OpenAnswers.push_back({QString::fromStdString(MakeFile("import.txt", "12\nyz"))});
    Trigger("actEinfuegenTextAusDatei");
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    EXPECT_EQ(LinesText(*Current()), (Lines{"abcd12", "yz", "efgh", "x"}));
}

}  // namespace
}  // namespace vor::app::testing
