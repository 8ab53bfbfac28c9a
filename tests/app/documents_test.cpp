// Start-up with its command line, the document commands (New, Close, Next,
// Previous, Esc) and the ask-to-save question at Close and at shut-down.

#include <QCloseEvent>
#include <QMouseEvent>
#include <QTabBar>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "app/frame/tab_row.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

// Adds nothing to the fixture; it only groups these tests under their own name. Each test calls
// Start itself, because the command line is what varies.
class StartUpTest : public AppTest {};

TEST_F(StartUpTest, WithoutArgumentsOneEmptyUntitledDocument) {
    Start();
    ASSERT_EQ(W().DocumentCount(), 1);
    EXPECT_EQ(S().AktTextfenster, 0);
    EXPECT_EQ(W().Document(0).FileName, "Unbenannt1");
    EXPECT_EQ(W().Document(0).Encoding, "UTF8");
    // An empty document still reads as one line with its line break, not as an empty string.
    EXPECT_EQ(Text(0), "\r\n");
    EXPECT_EQ(Names(W().TabControl1()->Tabs()), QStringList{"Unbenannt1"});
    EXPECT_EQ(W().windowTitle(), QStringLiteral("Unbenannt1 \u2013 Vorlindo"));
    EXPECT_TRUE(S().TextLeer);
}

TEST_F(StartUpTest, CommandLineFilesEachInTheirDocumentFirstShown) {
    const std::string a = MakeFile("a.txt", "alpha\r\n");
    const std::string b = MakeFile("b.txt", "beta\r\n");
    const std::string fifo = Path("pipe");
    // Opening a pipe for reading normally waits for a writer, and none exists here, so a start-up
    // that tried to read it would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    QDir().mkpath(QString::fromStdString(Path("folder")));
    // A missing name, a folder and a pipe are skipped; the pipe never
    // blocks the start-up.
    Start({QString::fromStdString(a), QString::fromStdString(Path("missing.txt")),
           QString::fromStdString(Path("folder")), QString::fromStdString(fifo), QString::fromStdString(b)});
    // An assertion that stops the test, because the lines below index both documents.
    ASSERT_EQ(W().DocumentCount(), 2);
    EXPECT_EQ(W().Document(0).FileName, a);
    EXPECT_EQ(W().Document(1).FileName, b);
    EXPECT_EQ(Text(0), "alpha\r\n");
    EXPECT_EQ(Text(1), "beta\r\n");
    EXPECT_EQ(S().AktTextfenster, 0);
    EXPECT_TRUE(W().Editor(0)->isVisible());
    // Both files are loaded, but only the current document's editor is shown.
    EXPECT_FALSE(W().Editor(1)->isVisible());
    EXPECT_EQ(Names(W().TabControl1()->Tabs()), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(W().TabControl1()->Tabs()->currentIndex(), 0);
    EXPECT_FALSE(W().Editor(0)->GetModified());
}

TEST_F(StartUpTest, RelativeNamesBecomeAbsoluteSoUnbenanntFilesAreFiles) {
    // A real file whose name starts with "Unbenannt", given relatively:
    // saving it writes the file instead of asking for a name.
    const std::string file = MakeFile("Unbenannt7.txt", "x\r\n");
    const QString old = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(Path("")));
    Start({QStringLiteral("Unbenannt7.txt")});
    // The working directory belongs to the whole process, so it is put back before the first
    // assertion that could leave the test early.
    QDir::setCurrent(old);
    ASSERT_EQ(W().DocumentCount(), 1);
    EXPECT_EQ(W().Document(0).FileName, file);
    Type(QStringLiteral("y"));
    Trigger("actDateiSpeichern");
    EXPECT_TRUE(ui_.SaveRequests.empty());
    // The caret stands at the start of the loaded text, so the typed letter comes first, and the
    // file keeps its CR LF.
    EXPECT_EQ(ReadBytes(file), "yx\r\n");
}

class DocumentsTest : public AppTest {};

TEST_F(DocumentsTest, NewNumbersByIndexAndCloseKeepsTabsInStep) {
    Start();
    Trigger("actDateiNeu");
    Trigger("actDateiNeu");
    EXPECT_EQ(Names(W().TabControl1()->Tabs()), (QStringList{"Unbenannt1", "Unbenannt2", "Unbenannt3"}));
    // Indexes count from 0, so the newest of the three documents is current.
    EXPECT_EQ(S().AktTextfenster, 2);
    // Closing the last makes the one before current; New numbers by index.
    Trigger("actDateiSchliessen");
    EXPECT_EQ(S().AktTextfenster, 1);
    Trigger("actDateiNeu");
    // The name comes from the free position, not from a running counter: index 2 is vacant again,
    // so the new document is Unbenannt3 and not Unbenannt4.
    EXPECT_EQ(W().Document(2).FileName, "Unbenannt3");
    // Closing a middle one makes the following one current in its place.
    W().TextfensterAnzeigen(1);
    Trigger("actDateiSchliessen");
    // Unbenannt3 moves from index 2 to index 1 but keeps its name, so name and position may differ
    // after a close.
    EXPECT_EQ(Names(W().TabControl1()->Tabs()), (QStringList{"Unbenannt1", "Unbenannt3"}));
    // The current index stays 1 although it now means another document; the tab and the visible
    // editor must follow that change.
    EXPECT_EQ(S().AktTextfenster, 1);
    EXPECT_EQ(W().TabControl1()->Tabs()->currentIndex(), 1);
    EXPECT_TRUE(W().Editor(1)->isVisible());
}

TEST_F(DocumentsTest, NextAndPreviousWrapAround) {
    Start();
    Trigger("actDateiNeu");
    Trigger("actDateiNeu");
    // The second New left index 2 current, so going forward wraps to 0, going back wraps to 2, and
    // going back once more is a plain step to 1.
    Trigger("actAnsichtVor");
    EXPECT_EQ(S().AktTextfenster, 0);
    Trigger("actAnsichtZurueck");
    EXPECT_EQ(S().AktTextfenster, 2);
    Trigger("actAnsichtZurueck");
    EXPECT_EQ(S().AktTextfenster, 1);
    EXPECT_EQ(W().TabControl1()->Tabs()->currentIndex(), 1);
}

TEST_F(DocumentsTest, CommandStatesOfTheBuiltCommands) {
    Start();
    // The states are refreshed explicitly before each group of checks, so the test does not depend
    // on when the application would next do it.
    W().CommandStatesUpdate();
    // With a single document there is nothing to switch to, and the last one cannot be closed.
    // Both save commands are off as well while the untitled text is empty and unchanged.
    EXPECT_FALSE(W().Action("actDateiSchliessen")->isEnabled());
    EXPECT_FALSE(W().Action("actAnsichtVor")->isEnabled());
    EXPECT_FALSE(W().Action("actDateiSpeichern")->isEnabled());
    EXPECT_FALSE(W().Action("actDateiSpeichernUnter")->isEnabled());
    Type(QStringLiteral("a"));
    W().CommandStatesUpdate();
    EXPECT_TRUE(W().Action("actDateiSpeichern")->isEnabled());
    EXPECT_TRUE(W().Action("actDateiSpeichernUnter")->isEnabled());
    Trigger("actDateiNeu");
    W().CommandStatesUpdate();
    EXPECT_TRUE(W().Action("actDateiSchliessen")->isEnabled());
    EXPECT_TRUE(W().Action("actAnsichtZurueck")->isEnabled());
}

TEST_F(DocumentsTest, EscClosesFromInsideTheEditorsOwnKeyHandling) {
    Start();
    Key(Qt::Key_Escape);
    EXPECT_EQ(W().DocumentCount(), 1) << "the last document is never closed";
    Trigger("actDateiNeu");
    Type(QStringLiteral("abc"));
    // Modified: the question comes first; No closes without saving. The
    // editor is released after its key handler returned (ASan watches).
    ui_.TaskAnswers = {mrNo};
    Key(Qt::Key_Escape);
    EXPECT_EQ(W().DocumentCount(), 1);
    // One title in the list shows that the first Esc, on the lone document, asked nothing.
    EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Achtung"});
    EXPECT_EQ(S().AktTextfenster, 0);
}

TEST_F(DocumentsTest, KeypadDecimalKeyTypesAFullStopWithKommaTausch) {
    Start();
    S().CurrentPreset().KommaTausch = true;
    // Only the comma with the keypad modifier is exchanged; the comma typed next stays a comma,
    // which gives ".," in the text.
    QTest::keyClick(Current(), Qt::Key_Comma, Qt::KeypadModifier);
    Type(QStringLiteral(","));
    EXPECT_EQ(Text(0), ".,\r\n");
}

TEST_F(DocumentsTest, TheStatusShowsWhereAMouseDragLeftTheCaret) {
    Start({QString::fromStdString(MakeFile("drag.txt", "eins\r\nzwei\r\ndrei\r\nvier\r\n"))});
    W().resize(700, 500);
    W().show();
    // The window must be laid out before cells are converted to pixels, or the positions would not
    // match the editor on screen.
    QCoreApplication::processEvents();
    TVorEdit* edit = Current();
    QWidget* viewport = edit->viewport();
    // Gives a point inside the character cell, one pixel right of its left edge and half a line
    // down, so that rounding at a cell border cannot select a neighbour. Column and row count from
    // 1.
    const auto cell = [edit](int32_t col, int32_t row) {
        const TPoint p = edit->RowColumnToPixels(TPoint{col, row});
        return QPoint(p.x + 1, p.y + edit->GetLineHeight() / 2);
    };
    // Delivers the event straight to the viewport, where the editor receives its mouse input, and
    // returns once it has been handled.
    const auto send = [viewport](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &e);
    };
    send(QEvent::MouseButtonPress, cell(1, 1), Qt::LeftButton, Qt::LeftButton);
    // As Qt reports a drag, a move names no button of its own; the held left button appears only
    // in the set of pressed buttons.
    send(QEvent::MouseMove, cell(3, 3), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, cell(3, 3), Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(edit->GetCaretXY().y, 3);
    // The label must show the caret's final place after the release, not where the press put it.
    EXPECT_EQ(W().TabControl1()->StatusLabel(2)->text(), QStringLiteral("Zeile: 3 - Spalte: 3"));
}

TEST_F(DocumentsTest, OneEmptyLineNeverCountsAsModified) {
    Start();
    Type(QStringLiteral("ab"));
    EXPECT_TRUE(Current()->GetModified());
    EXPECT_EQ(W().TabControl1()->Tabs()->tabText(0), QStringLiteral("*Unbenannt1"));
    // Two Backspaces take out both typed letters. The text is then one empty line again, so the
    // flag and the star on the tab go away without a save.
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    EXPECT_FALSE(Current()->GetModified());
    EXPECT_EQ(W().TabControl1()->Tabs()->tabText(0), QStringLiteral("Unbenannt1"));
}

TEST_F(DocumentsTest, AChangeInAnotherDocumentIsJudgedByItsOwnText) {
    // The current document is one empty line; a change in document 1 (as
    // replacing in every document makes) keeps document 1 modified, and an
    // edit that empties document 1 clears its own flag.
    Start();
    Trigger("actDateiNeu");
    W().TextfensterAnzeigen(0);
    TVorEdit* other = W().Editor(1);
    // Points are column and row, counted from 1, and equal points make a pure insertion. "text"
    // fills columns 1 to 4, so the later deletion runs from column 1 up to column 5.
    other->SetTextBetweenPoints({1, 1}, {1, 1}, "text");
    EXPECT_TRUE(other->GetModified());
    // This flag follows the current document, which is still empty, and must not be changed by an
    // edit in document 1.
    EXPECT_TRUE(S().TextLeer);
    other->SetTextBetweenPoints({1, 1}, {5, 1}, "");
    EXPECT_FALSE(other->GetModified());
    // And a non-empty current document does not keep an emptied other one
    // modified.
    Type(QStringLiteral("x"));
    other->SetTextBetweenPoints({1, 1}, {1, 1}, "y");
    other->SetTextBetweenPoints({1, 1}, {2, 1}, "");
    EXPECT_FALSE(other->GetModified());
}

class AskToSaveTest : public AppTest {
protected:
    // Three documents with files, each modified.
    void ThreeModified() {
        // Leaves the third document current and each text with a "+" in front, so a saved file can
        // be told from an unsaved one by its first byte.
        Start({QString::fromStdString(MakeFile("1.txt", "one\r\n")), QString::fromStdString(MakeFile("2.txt", "two\r\n")),
               QString::fromStdString(MakeFile("3.txt", "three\r\n"))});
        for (int i = 0; i < 3; ++i) {
            W().TextfensterAnzeigen(i);
            Type(QStringLiteral("+"));
        }
    }
    // Sends the close request directly and returns whether the window agreed. A close event starts
    // out accepted, so false means that the window refused it.
    bool CloseWindow() {
        QCloseEvent event;
        QCoreApplication::sendEvent(&W(), &event);
        return event.isAccepted();
    }
};

TEST_F(AskToSaveTest, CloseAnswers) {
    struct Case {
        int Answer;
        bool Closed;
        bool Saved;
    };
    for (const Case c : {Case{mrYes, true, true}, Case{mrNo, true, false}, Case{mrCancel, false, false}}) {
        SCOPED_TRACE(c.Answer);
        const std::string file = MakeFile("f.txt", "old\r\n");
        Start({QString::fromStdString(file)});
        // The second document is needed because the last one cannot be closed. It stays
        // unmodified, so only document 0 can raise a question.
        Trigger("actDateiNeu");
        W().TextfensterAnzeigen(0);
        Type(QStringLiteral("new "));
        ui_.TaskAnswers = {c.Answer};
        Trigger("actDateiSchliessen");
        // Yes and No both leave one document, but only Yes writes the file; Cancel leaves both
        // documents and the old bytes.
        EXPECT_EQ(W().DocumentCount(), c.Closed ? 1 : 2);
        EXPECT_EQ(ReadBytes(file), c.Saved ? "new old\r\n" : "old\r\n");
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        // Close never offers "Alle speichern".
        EXPECT_TRUE(ui_.TaskDialogs[0].CustomButtons.empty());
        EXPECT_EQ(ui_.TaskDialogs[0].DefaultButton, mrYes);
        // The list of recorded questions grows across rounds, so it is emptied for the check of
        // exactly one question to hold in the next round.
        ui_.TaskDialogs.clear();
    }
}

TEST_F(AskToSaveTest, ShutDownCancelForTheFirstStillAsksTheOthers) {
    ThreeModified();
    // The answers are used in the order of the documents: Cancel for 1.txt, Yes for 2.txt, No for
    // 3.txt.
    ui_.TaskAnswers = {mrCancel, mrYes, mrNo};
    // One Cancel is enough to keep the window open, whatever the later answers are.
    EXPECT_FALSE(CloseWindow());
    EXPECT_EQ(ui_.TaskDialogs.size(), 3u);
    EXPECT_EQ(ui_.TaskDialogs[0].CustomButtons.size(), 1u);
    EXPECT_EQ(ui_.TaskDialogs[0].CustomButtons[0].ModalResult, mrSaveAll);
    EXPECT_EQ(ReadBytes(Path("1.txt")), "one\r\n");
    // The Yes takes effect although the shut-down as a whole is refused; only this file gains its
    // "+".
    EXPECT_EQ(ReadBytes(Path("2.txt")), "+two\r\n");
    EXPECT_EQ(ReadBytes(Path("3.txt")), "three\r\n");
    // Answering No does not remove a document while the shut-down is still undecided, so all three
    // remain.
    EXPECT_EQ(W().DocumentCount(), 3);
    EXPECT_EQ(S().AktTextfenster, 2);
    EXPECT_TRUE(W().Editor(0)->GetModified());
}

TEST_F(AskToSaveTest, AlleSpeichernIsOfferedOnlyWhileMoreThanOneDocumentIsModified) {
    const struct {
        const char* Name;
        std::vector<int32_t> Modified;
        bool Offered;
    } cases[] = {
        {"one of three modified", {1}, false},
        {"two of three modified", {0, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Start({QString::fromStdString(MakeFile("1.txt", "one\r\n")), QString::fromStdString(MakeFile("2.txt", "two\r\n")),
               QString::fromStdString(MakeFile("3.txt", "three\r\n"))});
        // The numbers are document indexes: {0, 2} changes the first and third, so the modified
        // documents need not be neighbours.
        for (const int32_t i : c.Modified) {
            W().TextfensterAnzeigen(i);
            Type(QStringLiteral("+"));
        }
        ui_.TaskDialogs.clear();
        // One No for each modified document; unmodified ones raise no question and use up no
        // answer.
        ui_.TaskAnswers.assign(c.Modified.size(), mrNo);
        EXPECT_TRUE(CloseWindow());
        ASSERT_EQ(ui_.TaskDialogs.size(), c.Modified.size());
        for (const TTaskDialogRequest& question : ui_.TaskDialogs)
            EXPECT_EQ(question.CustomButtons.size(), c.Offered ? 1u : 0u);
        // Destroys this round's window before the next round writes the same three files again and
        // starts anew.
        window_.reset();
    }
}

TEST_F(AskToSaveTest, ShutDownAlleSpeichernSavesEveryDocumentWithoutMoreQuestions) {
    ThreeModified();
    // A single answer is enough, because choosing to save all covers the document asked about and
    // those after it.
    ui_.TaskAnswers = {mrSaveAll};
    EXPECT_TRUE(CloseWindow());
    EXPECT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_EQ(ReadBytes(Path("1.txt")), "+one\r\n");
    EXPECT_EQ(ReadBytes(Path("2.txt")), "+two\r\n");
    EXPECT_EQ(ReadBytes(Path("3.txt")), "+three\r\n");
}

TEST_F(AskToSaveTest, ShutDownUntitledYesAsksForANameAndWritesThere) {
    Start();
    Type(QStringLiteral("neu"));
    const std::string target = Path("neu.txt");
    ui_.TaskAnswers = {mrYes};
    ui_.SaveAnswers = {QString::fromStdString(target)};
    EXPECT_TRUE(CloseWindow());
    EXPECT_EQ(ReadBytes(target), "neu\n");  // a new document: LF
    // The name suggested in the save dialog is a fixed one, not the "Unbenannt1" shown on the tab.
    EXPECT_EQ(ui_.SaveRequests.at(0).FileName, QStringLiteral("Noname.txt"));
}

TEST_F(AskToSaveTest, AFailedSaveKeepsTheProgramOpen) {
    ThreeModified();
    // Write permission is taken away only after loading and typing, so the document opens normally
    // and the failure comes at the save.
    ASSERT_EQ(chmod(Path("2.txt").c_str(), 0444), 0);
    ui_.TaskAnswers = {mrSaveAll};
    // Save all was chosen, yet one failed write must refuse the close, or the text of 2.txt would
    // be lost with the window.
    EXPECT_FALSE(CloseWindow());
    EXPECT_EQ(ReadBytes(Path("2.txt")), "two\r\n");
    EXPECT_TRUE(W().Editor(1)->GetModified());
    // The failure does not end the round of saves: the document after the failed one is still
    // written.
    EXPECT_EQ(ReadBytes(Path("3.txt")), "+three\r\n");
}

}  // namespace
}  // namespace vor::app::testing
