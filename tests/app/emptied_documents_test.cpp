// A document whose whole text a person deletes (Ctrl+A, Delete). Where its
// file holds text, that is a change like any other: marked, saved as an
// empty file, asked about at close and at quit. A new document, and one
// whose file is empty, are unchanged when their text is empty.

#include <QCloseEvent>
#include <QLabel>
#include <QTabBar>

#include <sys/stat.h>

#include <optional>
#include <string>

#include "app/frame/tab_row.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

// 32 bytes, two lines with CR LF, the last one ended.
const std::string kFileText = "Eine Zeile Text\r\nund noch eine\r\n";

enum class TOrigin { FileWithText, EmptyFile, Untitled };
enum class TEnding { Speichern, Close, Quit };

struct TEmptiedCase {
    const char* Name;
    TOrigin Origin;
    TEnding Ending;
};

// The file as the kernel has it: which file, its size and last change.
struct TFileFacts {
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Changed{};
};

std::optional<TFileFacts> FactsOf(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return std::nullopt;
    return TFileFacts{st.st_ino, st.st_size, st.st_mtim};
}

class EmptiedDocumentTest : public AppTest {
protected:
    // Ctrl and a letter into the current editor, once the command states are
    // what the idle update makes them; with the control character an X
    // server gives such a key as its text (QTest would give the letter,
    // which a disabled command's key would type).
    void Chord(Qt::Key letter) {
        W().CommandStatesUpdate();
        const QChar control(static_cast<char16_t>(letter - Qt::Key_A + 1));
        QTest::sendKeyEvent(QTest::Click, Current(), letter, QString(control), Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Ctrl+A, Delete, as a person empties a text.
    void EmptyText() {
        Chord(Qt::Key_A);
        Key(Qt::Key_Delete);
        W().CommandStatesUpdate();
    }
    void Save() { Chord(Qt::Key_S); }
    QString Tab() { return W().TabControl1()->Tabs()->tabText(0); }
    QString ModifiedLabel() { return W().TabControl1()->StatusLabel(4)->text(); }
    bool Enabled(const char* action) { return W().Action(QString::fromLatin1(action))->isEnabled(); }

    // What document 0 shows: changed or not, in every place a person sees it.
    void ExpectShownAs(bool changed, const QString& name) {
        W().CommandStatesUpdate();
        EXPECT_EQ(Tab(), changed ? QLatin1Char('*') + name : name);
        EXPECT_EQ(ModifiedLabel(), changed ? QStringLiteral("Geändert") : QStringLiteral("Unverändert"));
        EXPECT_EQ(W().windowTitle().startsWith(QLatin1Char('*')), changed);
        EXPECT_EQ(Enabled("actDateiSpeichern"), changed);
    }
};

class EmptiedDocumentCase : public EmptiedDocumentTest, public ::testing::WithParamInterface<TEmptiedCase> {};

TEST_P(EmptiedDocumentCase, IsAChangeOnlyWhereItsFileHoldsText) {
    const TEmptiedCase& c = GetParam();
    const std::string file = Path("text.txt");
    if (c.Origin != TOrigin::Untitled) {
        ASSERT_EQ(MakeFile("text.txt", c.Origin == TOrigin::FileWithText ? kFileText : std::string()), file);
    }
    if (c.Origin == TOrigin::Untitled)
        Start();
    else
        Start({QString::fromStdString(file)});
    ASSERT_EQ(W().DocumentCount(), 1);
    // The last document cannot be closed: a second one stands beside it.
    if (c.Ending == TEnding::Close) {
        Trigger("actDateiNeu");
        W().TextfensterAnzeigen(0);
    }
    // Text typed into the new or empty document, to be taken out again.
    if (c.Origin != TOrigin::FileWithText) Type(QStringLiteral("abc"));
    const std::optional<TFileFacts> before = FactsOf(file);
    EmptyText();
    ASSERT_TRUE(W().IsEmptyText(0));

    const bool changed = c.Origin == TOrigin::FileWithText;
    const QString name = c.Origin == TOrigin::Untitled ? QStringLiteral("Unbenannt1") : QStringLiteral("text.txt");
    ExpectShownAs(changed, name);
    EXPECT_EQ(Enabled("actDateiSpeichernUnter"), changed);
    // Nothing to print.
    EXPECT_FALSE(Enabled("actDateiDrucken"));

    if (changed) ui_.TaskAnswers = {mrYes};
    switch (c.Ending) {
    case TEnding::Speichern:
        Save();
        break;
    case TEnding::Close:
        Trigger("actDateiSchliessen");
        EXPECT_EQ(W().DocumentCount(), 1);
        break;
    case TEnding::Quit:
        Trigger("actDateiBeenden");
        EXPECT_FALSE(W().isVisible()) << "the window stays open";
        break;
    }
    // Only the changed document is asked about, with the ask-to-save
    // question; no name is asked for.
    ASSERT_EQ(ui_.TaskDialogs.size(), changed && c.Ending != TEnding::Speichern ? 1u : 0u);
    for (const TTaskDialogRequest& question : ui_.TaskDialogs) EXPECT_EQ(question.Title, QStringLiteral("Achtung"));
    EXPECT_TRUE(ui_.SaveRequests.empty());

    const std::optional<TFileFacts> after = FactsOf(file);
    if (c.Origin == TOrigin::Untitled) {
        EXPECT_FALSE(after) << "an untitled document made a file";
    } else if (changed) {
        // Written empty: not even a line break is left of the text.
        ASSERT_TRUE(after);
        EXPECT_EQ(after->Size, 0);
        EXPECT_EQ(ReadBytes(file), "");
    } else {
        // Not written at all: the same file, unchanged since.
        ASSERT_TRUE(before && after);
        EXPECT_EQ(after->Inode, before->Inode);
        EXPECT_EQ(after->Size, 0);
        EXPECT_EQ(after->Changed.tv_sec, before->Changed.tv_sec);
        EXPECT_EQ(after->Changed.tv_nsec, before->Changed.tv_nsec);
    }
    // Saved, the document is what its file holds.
    if (c.Ending == TEnding::Speichern) ExpectShownAs(false, name);
}

const TEmptiedCase kEmptiedCases[] = {
    {"FileWithTextSpeichern", TOrigin::FileWithText, TEnding::Speichern},
    {"FileWithTextClose", TOrigin::FileWithText, TEnding::Close},
    {"FileWithTextQuit", TOrigin::FileWithText, TEnding::Quit},
    {"EmptyFileSpeichern", TOrigin::EmptyFile, TEnding::Speichern},
    {"EmptyFileClose", TOrigin::EmptyFile, TEnding::Close},
    {"EmptyFileQuit", TOrigin::EmptyFile, TEnding::Quit},
    {"UntitledSpeichern", TOrigin::Untitled, TEnding::Speichern},
    {"UntitledClose", TOrigin::Untitled, TEnding::Close},
    {"UntitledQuit", TOrigin::Untitled, TEnding::Quit},
};

INSTANTIATE_TEST_SUITE_P(Origins, EmptiedDocumentCase, ::testing::ValuesIn(kEmptiedCases),
                         [](const ::testing::TestParamInfo<TEmptiedCase>& info) { return info.param.Name; });

TEST_F(EmptiedDocumentTest, UndoBackToTheFilesTextIsUnchangedAgain) {
    Start({QString::fromStdString(MakeFile("text.txt", kFileText))});
    EmptyText();
    ExpectShownAs(true, QStringLiteral("text.txt"));
    Chord(Qt::Key_Z);
    EXPECT_EQ(Text(0), kFileText);
    ExpectShownAs(false, QStringLiteral("text.txt"));
    // Redone, the text is empty again, and again a change.
    Trigger("actBearbeitenWiederherstellen");
    ASSERT_TRUE(W().IsEmptyText(0));
    ExpectShownAs(true, QStringLiteral("text.txt"));
}

TEST_F(EmptiedDocumentTest, AnEncodingCommandKeepsTheEmptiedTextAChange) {
    // The command marks the document as changed unless its text is empty:
    // here emptying is the change, and it stays one.
    Start({QString::fromStdString(MakeFile("text.txt", kFileText))});
    EmptyText();
    Trigger("actKodierungANSI");
    EXPECT_EQ(W().Document(0).Encoding, "ANSI");
    ExpectShownAs(true, QStringLiteral("text.txt"));
}

TEST_F(EmptiedDocumentTest, SavedEmptyItsFileIsAnEmptyFile) {
    // After the save the file is empty: an empty text is no change any
    // more, while the text it held is one again.
    const std::string file = MakeFile("text.txt", kFileText);
    Start({QString::fromStdString(file)});
    EmptyText();
    Save();
    ASSERT_EQ(ReadBytes(file), "");
    Type(QStringLiteral("x"));
    ExpectShownAs(true, QStringLiteral("text.txt"));
    Key(Qt::Key_Backspace);
    ExpectShownAs(false, QStringLiteral("text.txt"));
    EXPECT_FALSE(Enabled("actDateiSpeichernUnter"));
    // Back through the letter to the text the file held before.
    for (int i = 0; i < 3; ++i) Chord(Qt::Key_Z);
    EXPECT_EQ(Text(0), kFileText);
    ExpectShownAs(true, QStringLiteral("text.txt"));
    Save();
    EXPECT_EQ(ReadBytes(file), kFileText);
}

TEST_F(EmptiedDocumentTest, WrittenWithoutALineBreakWhateverItsForm) {
    // The line break the file ended with belonged to the text taken out; a
    // byte-order mark belongs to the encoding, which the file keeps.
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Saved;
    } cases[] = {
        {"LF, ended", "eins\nzwei\n", ""},
        {"CR LF, ended", "eins\r\nzwei\r\n", ""},
        {"CR, ended", "eins\rzwei\r", ""},
        {"not ended", "eins\nzwei", ""},
        {"empty lines only", "\n\n", ""},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" "eins\n", "\xEF\xBB\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = MakeFile("form.txt", c.Bytes);
        Start({QString::fromStdString(file)});
        EmptyText();
        Save();
        EXPECT_TRUE(ui_.TaskDialogs.empty());
        EXPECT_EQ(ReadBytes(file), c.Saved);
        ExpectShownAs(false, QStringLiteral("form.txt"));
        window_.reset();
    }
}

TEST_F(EmptiedDocumentTest, SaveAsWritesTheEmptiedTextUnderTheChosenName) {
    // Where its own file cannot be written, the emptied text goes elsewhere.
    const std::string file = MakeFile("text.txt", kFileText);
    Start({QString::fromStdString(file)});
    EmptyText();
    const std::string target = Path("leer.txt");
    ui_.SaveAnswers = {QString::fromStdString(target)};
    Trigger("actDateiSpeichernUnter");
    EXPECT_EQ(ReadBytes(target), "");
    EXPECT_EQ(FactsOf(target)->Size, 0);
    EXPECT_EQ(ReadBytes(file), kFileText);
    EXPECT_EQ(W().Document(0).FileName, target);
    ExpectShownAs(false, QStringLiteral("leer.txt"));
}

}  // namespace
}  // namespace vor::app::testing
