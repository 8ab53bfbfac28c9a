// The change marks as a person sees them: typed text marks its line in the
// modified colour, and a save (Ctrl+S, "Speichern unter", on quitting), or
// an undo or redo back to the saved state, turns the mark into the saved
// colour at once, in either pane of the split view, without anything else
// repainting the gutter first.

#include <QImage>

#include <string>
#include <vector>

#include "app/frame/tab_row.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_changes.h"
#include "platform/palette_colors.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

// Forty numbered lines.
std::string FortyLines() {
    std::string text;
    for (int i = 1; i <= 40; ++i) text += "Zeile " + std::to_string(i) + "\n";
    return text;
}

class ChangeMarksTest : public AppTest {
protected:
    enum class TMark { None, Modified, Saved };

    // A key as an X server gives it: Ctrl with a letter carries the control
    // character, so that a key the window does not take types nothing.
    void Press(TVorEdit* edit, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QString text;
        if ((modifiers & Qt::ControlModifier) != 0 && key >= Qt::Key_A && key <= Qt::Key_Z)
            text = QString(QChar(static_cast<char16_t>(key - Qt::Key_A + 1)));
        QTest::sendKeyEvent(QTest::Click, edit, key, text, modifiers);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The caret to the end of `line` (1-based, from the first line), then
    // the text typed there.
    void TypeAtEndOf(TVorEdit* edit, int line, const char* text) {
        Press(edit, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 1; i < line; ++i) Press(edit, Qt::Key_Down);
        Press(edit, Qt::Key_End);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    // A click into the text of an editor, as a person moves to the other
    // pane.
    void ClickInto(TVorEdit* edit) {
        const TPoint cell = edit->RowColumnToPixels(TPoint{3, 1});
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(cell.x + 2, cell.y + edit->GetLineHeight() / 2));
        QCoreApplication::processEvents();
    }

    // A click on a tab of the first row.
    void ClickTab(int tab) {
        QTabBar* tabs = W().TabControl1()->Tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
        QCoreApplication::processEvents();
    }

    // What the change bar shows beside `line` (1-based) now: the editor's
    // pixels as they reach the screen, with no repaint asked for first.
    TMark MarkOf(TVorEdit* edit, int line) {
        TVorGutterChanges* bar = edit->Gutter()->ChangesPart(0);
        EXPECT_NE(bar, nullptr);
        if (bar == nullptr) return TMark::None;
        const QImage image = edit->viewport()->grab().toImage();
        const TPoint row = edit->RowColumnToPixels(TPoint{1, line - edit->GetTopLine() + 1});
        const QColor pixel = image.pixelColor(bar->Left() + bar->Width() / 2, row.y + edit->GetLineHeight() / 2);
        if (pixel == ToQColor(bar->ModifiedColor())) return TMark::Modified;
        if (pixel == ToQColor(bar->SavedColor())) return TMark::Saved;
        return TMark::None;
    }
    // The marks of lines 1 to 6.
    std::vector<TMark> Marks(TVorEdit* edit) {
        std::vector<TMark> marks;
        for (int line : {1, 2, 3, 4, 5, 6}) marks.push_back(MarkOf(edit, line));
        return marks;
    }
    static std::vector<TMark> Only(int line, TMark mark) {
        std::vector<TMark> marks(6, TMark::None);
        marks.at(static_cast<size_t>(line - 1)) = mark;
        return marks;
    }
    void Shown() {
        W().resize(900, 700);
        QCoreApplication::processEvents();
    }
};

TEST_F(ChangeMarksTest, ASaveTurnsTheMarkIntoTheSavedColourAtOnce) {
    const std::string path = MakeFile("vierzig.txt", FortyLines());
    Start({QString::fromStdString(path)});
    Shown();
    TVorEdit* edit = Current();
    ASSERT_EQ(Marks(edit), Only(3, TMark::None));

    TypeAtEndOf(edit, 3, "xyz");
    EXPECT_EQ(Marks(edit), Only(3, TMark::Modified));
    Press(edit, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(ReadBytes(path).substr(0, 24), "Zeile 1\nZeile 2\nZeile 3x");
    EXPECT_EQ(Marks(edit), Only(3, TMark::Saved));

    // Typed again: modified; undone back to the saved text: saved again.
    TypeAtEndOf(edit, 3, "q");
    EXPECT_EQ(Marks(edit), Only(3, TMark::Modified));
    Press(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Marks(edit), Only(3, TMark::Saved));

    // Undone past the save the line is as it was read; redone back to the
    // saved text it shows the saved colour again.
    Press(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Marks(edit), Only(3, TMark::None));
    Press(edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Marks(edit), Only(3, TMark::Saved));
    EXPECT_EQ(W().TabControl1()->StatusLabel(4)->text(), QStringLiteral("Unverändert"));

    // "Speichern unter": a line typed before it shows saved at once, the
    // one saved before too.
    TypeAtEndOf(edit, 5, "abc");
    EXPECT_EQ(MarkOf(edit, 5), TMark::Modified);
    ui_.SaveAnswers.push_back(QString::fromStdString(Path("kopie.txt")));
    Press(edit, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(ui_.SaveRequests.size(), 1u);
    ASSERT_NE(ReadBytes(Path("kopie.txt")).find("Zeile 5abc\n"), std::string::npos);
    EXPECT_EQ(Marks(edit), (std::vector<TMark>{TMark::None, TMark::None, TMark::Saved, TMark::None, TMark::Saved,
                                               TMark::None}));
}

// Both panes of the split view: the document moved to the second pane and
// the one that stays in the first each show their saved marks at once,
// and a save of one leaves the other's marks as they are.
TEST_F(ChangeMarksTest, InTheSplitViewEachPaneShowsItsSaveAtOnce) {
    const std::string first = MakeFile("erste.txt", FortyLines());
    const std::string second = MakeFile("zweite.txt", FortyLines());
    Start({QString::fromStdString(first), QString::fromStdString(second)});
    Shown();
    const int moved = S().AktTextfenster;
    Trigger("actAnsichtNebeneinander");
    ASSERT_EQ(S().Ansicht, 1);
    ASSERT_EQ(S().ZweitesTextfenster, moved);
    const int stayed = S().ErstesTextfensterGeteilt;
    TVorEdit* right = W().Editor(moved);
    TVorEdit* left = W().Editor(stayed);
    ASSERT_TRUE(right->isVisible());
    ASSERT_TRUE(left->isVisible());

    TypeAtEndOf(right, 3, "xyz");
    EXPECT_EQ(Marks(right), Only(3, TMark::Modified));
    Press(right, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Marks(right), Only(3, TMark::Saved));

    ClickInto(left);
    ASSERT_EQ(S().AktTextfenster, stayed);
    TypeAtEndOf(left, 4, "uvw");
    EXPECT_EQ(Marks(left), Only(4, TMark::Modified));
    TypeAtEndOf(right, 3, "q");
    EXPECT_EQ(Marks(right), Only(3, TMark::Modified));
    ClickInto(left);
    Press(left, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Marks(left), Only(4, TMark::Saved));
    EXPECT_EQ(Marks(right), Only(3, TMark::Modified));

    ClickInto(right);
    ASSERT_EQ(S().AktTextfenster, moved);
    Press(right, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Marks(right), Only(3, TMark::Saved));
    EXPECT_EQ(Marks(left), Only(4, TMark::Saved));
}

// Quitting asks for each changed document, showing it; Ja saves it. A
// Cancel for the next one keeps the window: the saved document, shown
// again by its tab, has its mark in the saved colour, the other one still
// in the modified colour. (An editor shown again paints itself whole, so
// this holds by that too; it is the way a person meets a save on
// quitting.)
TEST_F(ChangeMarksTest, ADocumentSavedOnQuittingShowsItsSaveWhenTheQuitStops) {
    const std::string first = MakeFile("erste.txt", FortyLines());
    const std::string second = MakeFile("zweite.txt", FortyLines());
    Start({QString::fromStdString(first), QString::fromStdString(second)});
    Shown();
    ASSERT_EQ(W().DocumentCount(), 2);
    ClickTab(0);
    TypeAtEndOf(Current(), 3, "xyz");
    ClickTab(1);
    TypeAtEndOf(Current(), 6, "uvw");
    ui_.TaskAnswers = {mrYes, mrCancel};
    Trigger("actDateiBeenden");
    ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
    ASSERT_TRUE(W().isVisible());
    ASSERT_NE(ReadBytes(first).find("Zeile 3xyz\n"), std::string::npos);
    ASSERT_EQ(S().AktTextfenster, 1);
    EXPECT_EQ(Marks(W().Editor(1)), Only(6, TMark::Modified));

    ClickTab(0);
    ASSERT_EQ(S().AktTextfenster, 0);
    EXPECT_EQ(Marks(W().Editor(0)), Only(3, TMark::Saved));
}

}  // namespace
}  // namespace vor::app::testing
