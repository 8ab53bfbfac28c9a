// Input methods through Qt's events: synthetic QInputMethodEvents and
// input-method queries sent to a widget over the test editor, on the
// offscreen platform.

#include "model/input_method_qt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QRect>
#include <QTextCharFormat>
#include <QWidget>
#include <memory>

#include "tests/model/ime_test_editor.h"

namespace vor {
namespace {

// Sends real Qt events through a widget into the composition code and checks what becomes of the
// editor. The widget hands input-method events and queries to a bridge, which works on a
// VorImeFull, which in turn edits the test editor. The fixture builds preedit, commit and empty
// events and delivers them synchronously, so results can be read right after the call. Qt counts
// in UTF-16 units from 0, while the expected TPoints hold a byte column and a line, both from 1.
class TImeWidget : public QWidget {
public:
    TImeWidget() {
        setAttribute(Qt::WA_InputMethodEnabled);
        ime = std::make_unique<VorImeFull>(&ed);
        bridge = std::make_unique<TVorImeQtBridge>(ime.get());
        ed.Context = bridge.get();
    }
    // Takes things down from user to used: the editor lets go of the bridge, then the bridge goes
    // before the VorImeFull it was given, and that before the editor it was built on.
    ~TImeWidget() override {
        ed.Context = nullptr;
        bridge.reset();
        ime.reset();
    }

    test::TImeTestEditor ed;
    std::unique_ptr<VorImeFull> ime;
    std::unique_ptr<TVorImeQtBridge> bridge;

protected:
    void inputMethodEvent(QInputMethodEvent* event) override {
        bridge->InputMethodEvent(*event);
        event->accept();
    }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
        return bridge->InputMethodQuery(query);
    }
};

using Attr = QInputMethodEvent::Attribute;

QTextCharFormat Underlined() {
    QTextCharFormat f;
    f.setUnderlineStyle(QTextCharFormat::DashUnderline);
    return f;
}

QTextCharFormat Highlighted() {
    QTextCharFormat f;
    f.setBackground(Qt::black);
    f.setForeground(Qt::white);
    return f;
}

class ImeQtTest : public ::testing::Test {
protected:
    // Positions are UTF-16 units within text. The underline spans the whole text; a targetFrom of
    // -1 leaves out the highlighted segment, so no clause is marked as the target.
    void Preedit(const QString& text, int cursor, int targetFrom = -1, int targetLength = 0) {
        QList<Attr> attrs;
        attrs << Attr(QInputMethodEvent::TextFormat, 0, static_cast<int>(text.size()), Underlined());
        if (targetFrom >= 0) attrs << Attr(QInputMethodEvent::TextFormat, targetFrom, targetLength, Highlighted());
        // The length must not be 0, which Qt reads as a hidden cursor.
        attrs << Attr(QInputMethodEvent::Cursor, cursor, 1, QVariant());
        QInputMethodEvent ev(text, attrs);
        QCoreApplication::sendEvent(&w, &ev);
    }
    // The event has an empty preedit, so it ends a composition and delivers its text at once.
    // replaceFrom counts from the cursor and may be negative.
    void CommitString(const QString& text, int replaceFrom = 0, int replaceLength = 0) {
        QInputMethodEvent ev;
        ev.setCommitString(text, replaceFrom, replaceLength);
        QCoreApplication::sendEvent(&w, &ev);
    }
    // With neither preedit nor commit string, the event ends the composition without a result.
    void Cancel() {
        QInputMethodEvent ev;
        QCoreApplication::sendEvent(&w, &ev);
    }
    QVariant Query(Qt::InputMethodQuery q) {
        QInputMethodQueryEvent ev(q);
        QCoreApplication::sendEvent(&w, &ev);
        return ev.value(q);
    }

    TImeWidget w;
    // Both references need w to be built already, so they must stay declared after it.
    test::TImeTestEditor& ed = w.ed;
    VorImeFull& ime = *w.ime;
};

TEST_F(ImeQtTest, TwoClausesThenCommit) {
    ed.Lines.SetText("ab");
    ed.Caret().SetLineBytePos({2, 1});
    const int32_t groups = ed.UndoGroups();
    // Reading typed, then converted in two clauses, the first one the target.
    Preedit(QString::fromUtf8("\xe3\x81\x8b"), 1);
    Preedit(QString::fromUtf8("\xe6\xbc\xa2\xe5\xad\x97"), 1, 0, 1);
    EXPECT_TRUE(ime.Composing());
    EXPECT_EQ(ed.Lines.GetString(0), "a\xe6\xbc\xa2\xe5\xad\x97" "b");
    // Each ideograph takes three bytes: from column 2 the first ends at 5, the second at 8. The
    // cursor after one unit therefore stands at 5.
    EXPECT_EQ(ime.UnconvertedSelection()->FirstLineBytePos(), (TPoint{2, 1}));
    EXPECT_EQ(ime.UnconvertedSelection()->LastLineBytePos(), (TPoint{5, 1}));
    EXPECT_EQ(ed.Caret().LineBytePos(), (TPoint{5, 1}));
    // The second clause becomes the target.
    Preedit(QString::fromUtf8("\xe6\xbc\xa2\xe5\xad\x97"), 2, 1, 1);
    EXPECT_EQ(ime.UnconvertedSelection()->FirstLineBytePos(), (TPoint{5, 1}));
    EXPECT_EQ(ime.UnconvertedSelection()->LastLineBytePos(), (TPoint{8, 1}));
    // Neither preedit has left an undo step; the commit below adds the one step.
    EXPECT_EQ(ed.UndoGroups(), groups);
    CommitString(QString::fromUtf8("\xe6\xbc\xa2\xe5\xad\x97"));
    EXPECT_FALSE(ime.Composing());
    EXPECT_EQ(ed.Lines.GetString(0), "a\xe6\xbc\xa2\xe5\xad\x97" "b");
    EXPECT_EQ(ed.Caret().LineBytePos(), (TPoint{8, 1}));
    EXPECT_EQ(ed.UndoGroups(), groups + 1);
    ed.Undo();
    EXPECT_EQ(ed.Lines.GetString(0), "ab");
}

TEST_F(ImeQtTest, CompositionOverASelectionThenCancel) {
    ed.Lines.SetText("xabcy");
    ed.Select({2, 1}, {5, 1});
    Preedit("q", 1);
    EXPECT_EQ(ed.Lines.GetString(0), "xqy");
    Cancel();
    EXPECT_FALSE(ime.Composing());
    EXPECT_EQ(ed.Lines.GetString(0), "xabcy");
    EXPECT_EQ(ed.Selection().SelText(), "abc");
}

TEST_F(ImeQtTest, CommitWithoutPreeditReplacesTheSelection) {
    ed.Lines.SetText("xabcy");
    ed.Select({2, 1}, {5, 1});
    CommitString("Z");
    EXPECT_EQ(ed.Lines.GetString(0), "xZy");
    EXPECT_FALSE(ime.Composing());
    ed.Undo();
    EXPECT_EQ(ed.Lines.GetString(0), "xabcy");
}

TEST_F(ImeQtTest, EmojiAndCjkPositions) {
    ed.Lines.SetText("ab");
    ed.Caret().SetLineBytePos({2, 1});
    // An emoji (a surrogate pair) then a CJK ideograph; cursor after the
    // emoji, the ideograph the target.
    const QString text = QString::fromUtf8("\xf0\x9f\x98\x80\xe4\xb8\xad");
    ASSERT_EQ(text.size(), 3);
    Preedit(text, 2, 2, 1);
    // Two units are the emoji's four bytes, 2 + 4 = 6; the ideograph then runs from 6 to 9.
    EXPECT_EQ(ed.Caret().LineBytePos(), (TPoint{6, 1}));
    EXPECT_EQ(ime.UnconvertedSelection()->FirstLineBytePos(), (TPoint{6, 1}));
    EXPECT_EQ(ime.UnconvertedSelection()->LastLineBytePos(), (TPoint{9, 1}));
    // The cursor between the two units of the pair stays before the emoji.
    Preedit(text, 1);
    EXPECT_EQ(ed.Caret().LineBytePos(), (TPoint{2, 1}));
    // A format segment reaching past the preedit is cut to it.
    Preedit(text, 3, 1, 50);
    EXPECT_EQ(ime.UnconvertedSelection()->LastLineBytePos(), (TPoint{9, 1}));
    CommitString(text);
    EXPECT_EQ(ed.Lines.GetString(0), "a\xf0\x9f\x98\x80\xe4\xb8\xad" "b");
    EXPECT_EQ(ed.Caret().LineBytePos(), (TPoint{9, 1}));
    // Surrounding text and positions in UTF-16 units.
    EXPECT_EQ(Query(Qt::ImSurroundingText).toString(), QString::fromUtf8("a\xf0\x9f\x98\x80\xe4\xb8\xad" "b"));
    // One unit for a, two for the emoji, one for the ideograph: 4, though the byte column is 9.
    EXPECT_EQ(Query(Qt::ImCursorPosition).toInt(), 4);
    // While composing, the composition is not part of the surrounding text.
    Preedit("zz", 2);
    EXPECT_EQ(Query(Qt::ImSurroundingText).toString(), QString::fromUtf8("a\xf0\x9f\x98\x80\xe4\xb8\xad" "b"));
    EXPECT_EQ(Query(Qt::ImCursorPosition).toInt(), 4);
    Cancel();
}

TEST_F(ImeQtTest, CursorRectangleIsTheCellAtTheCaret) {
    ed.Lines.SetText("a\xe4\xb8\xad");
    ed.Caret().SetLineBytePos({2, 1});
    // Column 1 starts at x = 30 and a cell is 8 wide, so column 2 is at 38 and the ideograph
    // covers two cells, 16.
    EXPECT_EQ(Query(Qt::ImCursorRectangle).toRect(), QRect(38, 0, 16, 16));
    ed.Caret().SetLineBytePos({1, 1});
    Preedit("xy", 1);
    // The caret stands at the composition cursor.
    EXPECT_EQ(Query(Qt::ImCursorRectangle).toRect(), QRect(38, 0, 8, 16));
    EXPECT_TRUE(ime.PositionQueried());
    EXPECT_TRUE(Query(Qt::ImEnabled).toBool());
    Cancel();
}

TEST_F(ImeQtTest, ReplacementRangeOfACommit) {
    ed.Lines.SetText("hello");
    ed.Caret().SetLineBytePos({6, 1});
    // From the caret after the o, two units back and two long covers lo; P! goes in at column 4
    // and the caret ends at 4 + 2 = 6.
    CommitString("P!", -2, 2);
    EXPECT_EQ(ed.Lines.GetString(0), "helP!");
    EXPECT_EQ(ed.Caret().LineBytePos(), (TPoint{6, 1}));
}

TEST_F(ImeQtTest, FocusLossCommitsAComposition) {
    ed.Lines.SetText("ab");
    Preedit("q", 1);
    ime.FocusKilled();  // the offscreen platform has no input method to answer
    EXPECT_FALSE(ime.Composing());
    // No caret was set after SetText, so the text went in at column 1.
    EXPECT_EQ(ed.Lines.GetString(0), "qab");
}

}  // namespace
}  // namespace vor
