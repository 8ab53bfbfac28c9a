// The command states: for each situation a person can bring about, every
// action's enabled state, check mark and caption; the controls of the find,
// replace and match-list windows; the update coalesced into one run per
// burst of changes.

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/files/recent_menu.h"
#include "app/frame/action_table.h"
#include "app/frame/command_states.h"
#include "highlight/languages/diff_highlighter.h"
#include "highlight/languages/html_highlighter.h"
#include "highlight/pascal_highlighter.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

using Names = std::vector<const char*>;

// Takes the left operand by value, so the shared groups stay unchanged and a chain of sums works
// on its own copy. Names that occur twice are kept twice: kEmptyText and kNoHighlighter both hold
// actDateiHTMLExport. That does no harm, since ExpectStates puts the names into a set.
Names operator+(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Leaves out of `a` what `b` names and ignores names in `b` that `a` lacks. The FileEmptied row
// uses it to take the two save commands out of kEmptyText.
Names operator-(Names a, const Names& b) {
    // Compared as strings: two equal literals in different places need not have the same address,
    // so comparing the pointers could miss a name.
    std::erase_if(a, [&b](const char* name) {
        return std::any_of(b.begin(), b.end(), [name](const char* other) { return std::string(name) == other; });
    });
    return a;
}

// Groups of commands that one condition disables.
const Names kOneDocument = {"actAnsichtNebeneinander", "actAnsichtUebereinander", "actAnsichtVor",
                            "actAnsichtZurueck", "actDateiSchliessen"};
// Left out of the rows whose Ansicht is 1 or 2: from a split view the way back to the single view
// is offered, even with one document left.
const Names kSingleView = {"actAnsichtEinzelfenster"};
// A row with a selection drops this group and names again what its selection does not satisfy: the
// two sort commands where it holds no line break, and the link command where it is no web address.
const Names kNoSelection = {"actBearbeitenAusschneiden", "actBearbeitenKopieren", "actBearbeitenLoeschen",
                            "actTextGrossUmwandeln",     "actTextKleinUmwandeln", "actTextSortAuf",
                            "actTextSortAb",             "actBearbeitenLinkImBrowserOeffnen"};
// Overlaps two other groups. actBearbeitenEinfuegenAllesErsetzen is also in kEmptyClipboard, so
// the EmptyDocumentClipboardText row can leave that group out and still expects this one command
// disabled, because there is no text to replace.
const Names kEmptyText = {"actBearbeitenAllesAuswaehlen", "actBearbeitenSuchen",     "actBearbeitenErsetzen",
                          "actDateiSpeichern",            "actDateiSpeichernUnter",  "actDateiHTMLExport",
                          "actDateiDrucken",              "actTextUmbrechen",        "actTextTabsZuLeerzeichen",
                          "actTextEinruecken",            "actTextAusruecken",       "actBearbeitenEinfuegenAllesErsetzen"};
// Dropped whole for the diff highlighter and for one without a command of its own. The HTML row
// names actDateiHTMLExport again but expects the two comment commands enabled.
const Names kNoHighlighter = {"actDateiHTMLExport", "actTextKommentieren", "actTextEntkommentieren"};
// Holds for a row that sets no clipboard text itself, because SetUp clears the clipboard before
// the window is made.
const Names kEmptyClipboard = {"actBearbeitenEinfuegen", "actBearbeitenEinfuegenAllesErsetzen"};
// Preset 0 current, no undo or redo, no search text.
const Names kFresh = {"actAnsichtPreset0", "actBearbeitenRueckgaengig", "actBearbeitenWiederherstellen",
                      "actBearbeitenWeitersuchen"};
// Belongs in the Checked column, unlike the groups above. It is the wrap mode a window starts with
// here; the WrapPositionChanged row replaces it by actTextUmbrechenNachZeichen.
const Names kWindowEdge = {"actTextUmbrechenFensterrand"};

// Fixture that compares the window's actions with the lists a test expects. It makes no window
// itself: W(), S() and Current() may be used after a test has called Start or built window_.
class CommandStatesTest : public AppTest {
protected:
    // The clipboard belongs to the application and outlives a test's window, so a text left by the
    // test before would enable pasting here. It is cleared after the base part has run and before
    // a window exists.
    void SetUp() override {
        AppTest::SetUp();
        QGuiApplication::clipboard()->clear();
    }

    // The idle moment after a change: the armed update runs.
    void Settle() { QCoreApplication::processEvents(); }

    // A person opens a menu: the states are computed before it shows.
    void OpenAndCloseMenu(const char* name) {
        // Looked up by object name. A missing menu ends only this helper: ASSERT returns from the
        // function it stands in, and the calling test goes on with its failure recorded.
        QMenu* menu = W().Menu(QString::fromLatin1(name));
        ASSERT_NE(menu, nullptr) << name;
        // popup returns at once, where exec would wait for a choice. It announces the opening
        // before the menu shows, which is the moment the states are computed; hiding the menu
        // right after leaves no popup open to take the following input.
        menu->popup(QPoint(10, 10));
        menu->hide();
    }

    std::string MakeFileNamed(const std::string& name, const std::string& text) { return MakeFile(name, text); }
    // Starts with a file on the command line.
    void StartWithFileFor(const std::string& name, const std::string& text) {
        // Start stores presets that replace no tabs, so the editor holds the text as given here,
        // and the document counts as unmodified.
        Start({QString::fromStdString(MakeFile(name, text))});
    }

    // The check mark goes by the highlighter's component name and not by its class, which is why
    // the name is given here. One object can thus stand for different commands, as foreign_ does
    // in HighlighterMarksFollowTheCurrentDocument. Only the current document's editor gets it.
    void SetHighlighter(TVorCustomHighlighter* highlighter, const char* component) {
        highlighter->SetName(component);
        Current()->SetHighlighter(highlighter);
    }

    // Walks the whole action table, so the two lists are complete statements: an action not in
    // `disabled` must be enabled, and one not in `checked` must be unmarked. An action added to
    // the program therefore has to be placed in the rows where it is disabled or marked.
    void ExpectStates(const Names& disabled, const Names& checked, const QString& wrapCaption) {
        // Sets of strings, so that the lookup goes by the text of a name and a name given by two
        // groups counts once.
        const std::set<std::string> off(disabled.begin(), disabled.end());
        const std::set<std::string> marked(checked.begin(), checked.end());
        for (const TActionDef& def : ActionTable()) {
            // Names the action in a failure message; without it the failures of this loop would
            // look alike.
            SCOPED_TRACE(def.Name);
            QAction* action = W().Action(QString::fromLatin1(def.Name));
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->isEnabled(), off.count(def.Name) == 0);
            EXPECT_EQ(action->isChecked(), marked.count(def.Name) == 1);
            // The one caption that depends on the state, since it shows the preset's wrap
            // position. The other actions must keep the caption of the table.
            const bool afterChars = std::string(def.Name) == "actTextUmbrechenNachZeichen";
            EXPECT_EQ(action->text(), afterChars ? wrapCaption : def.Caption);
        }
        // The wrap commands' sub-menu follows actTextUmbrechen. Both the menu and the entry that
        // opens it are checked, as a person meets the entry in the menu above it.
        EXPECT_EQ(W().Menu(QStringLiteral("menTextUmbrechen"))->isEnabled(), off.count("actTextUmbrechen") == 0);
        EXPECT_EQ(W().Menu(QStringLiteral("menTextUmbrechen"))->menuAction()->isEnabled(),
                  off.count("actTextUmbrechen") == 0);
    }

    // Editors are given pointers to these. They belong to the fixture, and AppTest::TearDown
    // destroys the window before the fixture's members go, so the editors do not outlive the
    // highlighters set in them.
    TVorDiffHighlighter diff_;
    TVorHTMLHighlighter html_;
    TVorPasHighlighter foreign_;
};

// ---- the situations

struct TSituation {
    // Becomes the last part of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores, as GoogleTest demands.
    const char* Name;
    // Starts the window and brings the situation about. It takes the base fixture because the
    // parameterized one is declared further down and needs this type first; Arr bridges the two.
    std::function<void(CommandStatesTest&)> Arrange;
    // The complete list of actions expected to be disabled; see ExpectStates.
    Names Disabled;
    Names Checked;
    const char* WrapCaption;
};

// The fixture of the table's rows. Their arrangements are lambdas outside the class, which cannot
// reach protected members, so the helpers they call are made public here.
class CommandStatesSituation : public CommandStatesTest, public ::testing::WithParamInterface<TSituation> {
public:
    // The body of an arrangement, with the fixture's protected helpers.
    void Run(const std::function<void(CommandStatesSituation&)>& body) { body(*this); }
    using CommandStatesTest::Current;
    using CommandStatesTest::Key;
    using CommandStatesTest::MakeFileNamed;
    using CommandStatesTest::S;
    using CommandStatesTest::SetHighlighter;
    using CommandStatesTest::Start;
    using CommandStatesTest::StartWithFileFor;
    using CommandStatesTest::Trigger;
    using CommandStatesTest::Type;
    using CommandStatesTest::W;
    // A row cannot hold a highlighter itself: the table is built once, before a fixture exists. It
    // asks the running test's fixture for it instead.
    TVorDiffHighlighter& Diff() { return diff_; }
    TVorHTMLHighlighter& Html() { return html_; }
    TVorPasHighlighter& Foreign() { return foreign_; }
};

// Wraps an arrangement written for CommandStatesSituation into the function type that TSituation
// stores.
template <class F>
std::function<void(CommandStatesTest&)> Arr(F body) {
    // The downcast holds because the rows are run by the TEST_P below, which passes its own
    // object, a CommandStatesSituation. Handing such a function a plain CommandStatesTest would be
    // undefined behaviour.
    return [body](CommandStatesTest& t) { body(static_cast<CommandStatesSituation&>(t)); };
}

// A row that starts this way and sets no highlighter expects actHighlighterOhne marked, so
// text.txt is taken to open without one.
void StartWithFile(CommandStatesSituation& t, const std::string& text) { t.StartWithFileFor("text.txt", text); }

// One row per situation: the disabled actions as a sum of reasons, then the marked ones, then the
// wrap caption. Variables of one source file are initialized in the order they are written, so the
// groups must stay above this table; a group defined below would still be empty when the sums are
// formed.
const TSituation kSituations[] = {
    {"NewEmptyDocument", Arr([](CommandStatesSituation& t) { t.Start(); }),
     kOneDocument + kSingleView + kNoSelection + kEmptyText + kNoHighlighter + kEmptyClipboard + kFresh,
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"EmptyDocumentClipboardText",
     Arr([](CommandStatesSituation& t) {
         // Set before the window exists: the states must come from the clipboard as found at the
         // start, not from a change noticed later.
         QGuiApplication::clipboard()->setText(QStringLiteral("aus der Zwischenablage"));
         t.Start();
     }),
     // Paste works, paste replacing all needs a text to replace.
     kOneDocument + kSingleView + kNoSelection + kEmptyText + kNoHighlighter + kFresh,
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"TypedTextNoSelection",
     Arr([](CommandStatesSituation& t) {
         t.Start();
         // Typing makes undo possible and the document modified, so kFresh is replaced by its
         // names without actBearbeitenRueckgaengig, and the save commands go with kEmptyText.
         t.Type(QStringLiteral("abc"));
     }),
     kOneDocument + kSingleView + kNoSelection + kNoHighlighter + kEmptyClipboard +
         Names{"actAnsichtPreset0", "actBearbeitenWiederherstellen", "actBearbeitenWeitersuchen"},
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"SelectionInOneLine",
     Arr([](CommandStatesSituation& t) {
         t.Start();
         t.Type(QStringLiteral("abc def"));
         // Selects from the end of the line back to its start, "abc def". Without a line break in
         // it there is nothing to sort, and it is no web address, so these three commands stay
         // disabled while cutting, copying and changing case are offered.
         t.Key(Qt::Key_Home, Qt::ShiftModifier);
     }),
     kOneDocument + kSingleView + kNoHighlighter + kEmptyClipboard +
         Names{"actAnsichtPreset0", "actBearbeitenWiederherstellen", "actBearbeitenWeitersuchen", "actTextSortAuf",
               "actTextSortAb", "actBearbeitenLinkImBrowserOeffnen"},
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"SelectionOverALineBreak",
     Arr([](CommandStatesSituation& t) {
         t.Start();
         t.Type(QStringLiteral("abc"));
         t.Key(Qt::Key_Return);
         t.Type(QStringLiteral("def"));
         // From the end of the second line to the start of the text, so the selection holds the
         // line break. The sort commands are therefore missing from the disabled names, unlike in
         // the row above.
         t.Key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
     }),
     kOneDocument + kSingleView + kNoHighlighter + kEmptyClipboard +
         Names{"actAnsichtPreset0", "actBearbeitenWiederherstellen", "actBearbeitenWeitersuchen",
               "actBearbeitenLinkImBrowserOeffnen"},
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"WholeLineUpToTheNextLineStart",
     Arr([](CommandStatesSituation& t) {
         StartWithFile(t, "eins\r\nzwei\r\n");
         t.Key(Qt::Key_Down, Qt::ShiftModifier);
     }),
     // Ends at column 1 of the next line: the text holds CR LF.
     kOneDocument + kSingleView + kNoHighlighter + kEmptyClipboard +
         Names{"actAnsichtPreset0", "actBearbeitenRueckgaengig", "actBearbeitenWiederherstellen",
               "actBearbeitenWeitersuchen", "actDateiSpeichern", "actBearbeitenLinkImBrowserOeffnen"},
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"WebAddressSelected",
     Arr([](CommandStatesSituation& t) {
         t.Start();
         t.Type(QStringLiteral("www.example.com"));
         // The same steps as in SelectionInOneLine, and the expected lists differ in one name: the
         // link command is enabled.
         t.Key(Qt::Key_Home, Qt::ShiftModifier);
     }),
     kOneDocument + kSingleView + kNoHighlighter + kEmptyClipboard +
         Names{"actAnsichtPreset0", "actBearbeitenWiederherstellen", "actBearbeitenWeitersuchen", "actTextSortAuf",
               "actTextSortAb"},
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"WebAddressWithFullStopSelected",
     Arr([](CommandStatesSituation& t) {
         t.Start();
         // One full stop more than in the row before disables the link command again: the
         // selection is judged as it stands and not trimmed to an address.
         t.Type(QStringLiteral("www.example.com."));
         t.Key(Qt::Key_Home, Qt::ShiftModifier);
     }),
     kOneDocument + kSingleView + kNoHighlighter + kEmptyClipboard +
         Names{"actAnsichtPreset0", "actBearbeitenWiederherstellen", "actBearbeitenWeitersuchen", "actTextSortAuf",
               "actTextSortAb", "actBearbeitenLinkImBrowserOeffnen"},
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"ReadOnlyFile",
     Arr([](CommandStatesSituation& t) {
         const std::string path = t.MakeFileNamed("fest.txt", "nur lesen\r\n");
         // Done after the file was written and before the window opens it, since the mode would
         // otherwise hinder the test's own writing.
         EXPECT_EQ(::chmod(path.c_str(), 0444), 0);
         t.Start({QString::fromStdString(path)});
     }),
     // A file that cannot be written is refused when saved, not before:
     // the commands are those of any unmodified document.
     kOneDocument + kSingleView + kNoSelection + kNoHighlighter + kEmptyClipboard + kFresh +
         Names{"actDateiSpeichern"},
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"ReadOnlyEditorWithSelection",
     Arr([](CommandStatesSituation& t) {
         StartWithFile(t, "abc def\r\n");
         t.Key(Qt::Key_End, Qt::ShiftModifier);
         // Set after the selection was made. The expected states are those of an unmodified file
         // with one line selected: cutting and deleting stay enabled, so the read-only flag is not
         // what the commands go by.
         t.Current()->SetReadOnly(true);
     }),
     kOneDocument + kSingleView + kNoHighlighter + kEmptyClipboard + kFresh +
         Names{"actDateiSpeichern", "actTextSortAuf", "actTextSortAb", "actBearbeitenLinkImBrowserOeffnen"},
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"DeletedDownToOneEmptyLine",
     Arr([](CommandStatesSituation& t) {
         t.Start();
         t.Type(QStringLiteral("ab"));
         t.Key(Qt::Key_Backspace);
         // The second Backspace removes the last character. The text is empty and yet has a
         // history, so undo is missing from the disabled names while the save commands are in
         // them.
         t.Key(Qt::Key_Backspace);
     }),
     // Modified or not, an empty text is not saved; undo stays possible.
     kOneDocument + kSingleView + kNoSelection + kEmptyText + kNoHighlighter + kEmptyClipboard +
         Names{"actAnsichtPreset0", "actBearbeitenWiederherstellen", "actBearbeitenWeitersuchen"},
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"FileEmptied",
     Arr([](CommandStatesSituation& t) {
         StartWithFile(t, "abc\r\n");
         t.Key(Qt::Key_A, Qt::ControlModifier);
         // Deletes the whole text of a file that held some. Compare DeletedDownToOneEmptyLine:
         // there the document was new and is not saved, here both save commands are enabled.
         t.Key(Qt::Key_Delete);
     }),
     // Emptying a file that holds text is a change: it is saved, under its
     // name or another. An empty text is still not printed or searched.
     kOneDocument + kSingleView + kNoSelection + (kEmptyText - Names{"actDateiSpeichern", "actDateiSpeichernUnter"}) +
         kNoHighlighter + kEmptyClipboard +
         Names{"actAnsichtPreset0", "actBearbeitenWiederherstellen", "actBearbeitenWeitersuchen"},
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"UndoneTyping",
     Arr([](CommandStatesSituation& t) {
         StartWithFile(t, "geladen\r\n");
         t.Type(QStringLiteral("x"));
         // Back at the text as loaded: redo is possible, while undo and save are disabled again.
         // The modified state thus follows the history and is not merely set by the first key.
         t.Current()->Undo();
     }),
     kOneDocument + kSingleView + kNoSelection + kNoHighlighter + kEmptyClipboard +
         Names{"actAnsichtPreset0", "actBearbeitenRueckgaengig", "actBearbeitenWeitersuchen", "actDateiSpeichern"},
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"DiffHighlighter",
     Arr([](CommandStatesSituation& t) {
         StartWithFile(t, "+neu\r\n-alt\r\n");
         // With a highlighter set, HTML export and the two comment commands are enabled, so
         // kNoHighlighter is missing as a whole.
         t.SetHighlighter(&t.Diff(), "VorDiffHighlighter");
     }),
     kOneDocument + kSingleView + kNoSelection + kEmptyClipboard + kFresh + Names{"actDateiSpeichern"},
     Names{"actHighlighterDiff"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"HtmlHighlighter",
     Arr([](CommandStatesSituation& t) {
         StartWithFile(t, "<p>Text</p>\r\n");
         t.SetHighlighter(&t.Html(), "VorHTMLHighlighter");
     }),
     // HTML is not exported as HTML again; comments work.
     kOneDocument + kSingleView + kNoSelection + kEmptyClipboard + kFresh +
         Names{"actDateiSpeichern", "actDateiHTMLExport"},
     Names{"actHighlighterHTML"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"HighlighterNoCommandStandsFor",
     Arr([](CommandStatesSituation& t) {
         StartWithFile(t, "begin end.\r\n");
         // A name that no highlighter command carries. No highlighter mark is expected, not even
         // actHighlighterOhne, yet export and comments work, since they need just some
         // highlighter.
         t.SetHighlighter(&t.Foreign(), "EinAndererHighlighter");
     }),
     kOneDocument + kSingleView + kNoSelection + kEmptyClipboard + kFresh + Names{"actDateiSpeichern"},
     kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"TwoDocumentsSingleView",
     Arr([](CommandStatesSituation& t) {
         t.Start();
         // The second document is what enables the view commands and closing, so kOneDocument is
         // gone.
         t.Trigger("actDateiNeu");
     }),
     kSingleView + kNoSelection + kEmptyText + kNoHighlighter + kEmptyClipboard + kFresh,
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"SplitSideBySide",
     Arr([](CommandStatesSituation& t) {
         t.Start();
         t.Trigger("actDateiNeu");
         // Only the state's field is set; the panes are not rearranged. That is enough, as the
         // menu opened after the arrangement computes the states afresh. 1 stands for side by
         // side, so that command is disabled as the current view, and 2 in the next row for one
         // above the other.
         t.S().Ansicht = 1;
     }),
     Names{"actAnsichtNebeneinander"} + kNoSelection + kEmptyText + kNoHighlighter + kEmptyClipboard + kFresh,
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"SplitOneAboveTheOther",
     Arr([](CommandStatesSituation& t) {
         t.Start();
         t.Trigger("actDateiNeu");
         t.S().Ansicht = 2;
     }),
     Names{"actAnsichtUebereinander"} + kNoSelection + kEmptyText + kNoHighlighter + kEmptyClipboard + kFresh,
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"SplitWithOneDocumentLeft",
     Arr([](CommandStatesSituation& t) {
         t.Start();
         t.S().Ansicht = 1;
     }),
     // Back to the single view is offered; nothing else of the view.
     Names{"actAnsichtNebeneinander", "actAnsichtUebereinander", "actAnsichtVor", "actAnsichtZurueck",
           "actDateiSchliessen"} +
         kNoSelection + kEmptyText + kNoHighlighter + kEmptyClipboard + kFresh,
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"PresetThreeCurrent",
     Arr([](CommandStatesSituation& t) {
         t.Start();
         // Counted from 0: the third preset is 2, so actAnsichtPreset2 is disabled as the current
         // one and actAnsichtPreset0 becomes available.
         t.S().AktPreset = 2;
     }),
     kOneDocument + kSingleView + kNoSelection + kEmptyText + kNoHighlighter + kEmptyClipboard +
         Names{"actAnsichtPreset2", "actBearbeitenRueckgaengig", "actBearbeitenWiederherstellen",
               "actBearbeitenWeitersuchen"},
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
    {"WrapPositionChanged",
     Arr([](CommandStatesSituation& t) {
         t.Start();
         // The caption follows this number, 72 instead of 80. The mark follows the flag in the
         // next line: with false it moves from the window's edge to the fixed position. In the
         // other rows the caption shows 80 although the edge is marked.
         t.S().CurrentPreset().UmbruchPos = 72;
         t.S().CurrentPreset().UmbruchAmFensterrand = false;
     }),
     kOneDocument + kSingleView + kNoSelection + kEmptyText + kNoHighlighter + kEmptyClipboard + kFresh,
     Names{"actHighlighterOhne", "actTextUmbrechenNachZeichen"}, "Nach 72 Zeichen umbrechen"},
    {"SearchTextAndClipboardText",
     Arr([](CommandStatesSituation& t) {
         StartWithFile(t, "Text\r\n");
         // A search text enables actBearbeitenWeitersuchen, which the names below therefore lack.
         // The clipboard text set next enables both paste commands, since the document has a text
         // that can be replaced.
         t.S().Suchtext = "Text";
         QGuiApplication::clipboard()->setText(QStringLiteral("neu"));
     }),
     kOneDocument + kSingleView + kNoSelection + kNoHighlighter +
         Names{"actAnsichtPreset0", "actBearbeitenRueckgaengig", "actBearbeitenWiederherstellen",
               "actDateiSpeichern"},
     Names{"actHighlighterOhne"} + kWindowEdge, "Nach 80 Zeichen umbrechen"},
};

TEST_P(CommandStatesSituation, EveryActionsStateThroughTheIdleUpdateAndTheMenus) {
    const TSituation& situation = GetParam();
    // Must come first: the arrangement starts the window that the lines below use.
    situation.Arrange(*this);
    Settle();
    // Opening a menu computes the same states at once.
    OpenAndCloseMenu("menText");
    ExpectStates(situation.Disabled, situation.Checked, QString::fromUtf8(situation.WrapCaption));
}

// The row's Name replaces the running number in the test's name, so that a failure tells the
// situation.
INSTANTIATE_TEST_SUITE_P(Situations, CommandStatesSituation, ::testing::ValuesIn(kSituations),
                         [](const ::testing::TestParamInfo<TSituation>& info) { return info.param.Name; });

// ---- before the first document, timing and coalescing

TEST_F(CommandStatesTest, BeforeTheFirstDocumentEveryActionKeepsTheStoredForm) {
    // Built without startUp, so there is no document the states could be computed from.
    window_ = std::make_unique<MainWindow>(ui_);
    W().CommandStatesUpdate();
    // Without a document the update changes nothing: no action is disabled, and the wrap caption
    // still holds its placeholder x. The update count of 0 confirms that the call was not counted
    // as a run.
    ExpectStates({}, {"actHighlighterOhne"}, QStringLiteral("Nach x Zeichen umbrechen"));
    EXPECT_EQ(W().GetCommandStates().UpdateCount(), 0);
}

TEST_F(CommandStatesTest, StatesLagAChangeUntilTheNextIdleMoment) {
    Start();
    // Uses up the update that the start has armed. Otherwise it would still be waiting, and the
    // checks below could not tell it from the one the typing arms.
    Settle();
    Type(QStringLiteral("abc"));
    // Key delivers posted deletions after the key but no other posted events, so the armed update
    // has not run when the next check looks at the action.
    Key(Qt::Key_Home, Qt::ShiftModifier);
    QAction* copy = W().Action(QStringLiteral("actBearbeitenKopieren"));
    EXPECT_FALSE(copy->isEnabled()) << "not before the idle moment";
    Settle();
    EXPECT_TRUE(copy->isEnabled());
    // A selection made by code (as a search does) is followed too.
    Current()->SetCaretXY({1, 1});
    Settle();
    EXPECT_FALSE(copy->isEnabled());
}

TEST_F(CommandStatesTest, OneUpdatePerBurstOfChanges) {
    Start();
    Settle();
    const CommandStates& states = W().GetCommandStates();
    // The count after the start has settled. The next Settle must leave it alone: an update that
    // armed another one would run again at each idle moment.
    const int64_t before = states.UpdateCount();
    Settle();
    EXPECT_EQ(states.UpdateCount(), before) << "an update arms no further update";

    // Keys, a selection, the clipboard, a new document and a focus change
    // in one go.
    Type(QStringLiteral("Hallo Welt"));
    Key(Qt::Key_Home, Qt::ShiftModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    // Creates the second document, which also makes 0 a change of the shown document in the next
    // line.
    Trigger("actDateiNeu");
    W().TextfensterAnzeigen(0);
    const int64_t afterTrigger = states.UpdateCount();  // Trigger opens no menu but runs the update itself
    Settle();
    // Typing, selection, clipboard, new document and change of document together cost one run. The
    // count is taken after Trigger, whose own direct update would otherwise add to it.
    EXPECT_EQ(states.UpdateCount(), afterTrigger + 1);
    Settle();
    EXPECT_EQ(states.UpdateCount(), afterTrigger + 1);

    // Every menu runs it before it opens.
    OpenAndCloseMenu("menBearbeiten");
    // Opening a menu runs the update directly, without Settle, and exactly once.
    EXPECT_EQ(states.UpdateCount(), afterTrigger + 2);
}

TEST_F(CommandStatesTest, WrapPositionShowsInTheTextMenuAndTheWrapDropDown) {
    Start();
    Settle();
    // A plain write to the preset announces nothing. The number reaches the caption because
    // opening the drop-down below computes the states.
    S().CurrentPreset().UmbruchPos = 120;
    // The wrap drop-down of the tool bar opens: its entry shows the number.
    QMenu* dropDown = W().Menu(QStringLiteral("popUmbrechen"));
    dropDown->popup(QPoint(10, 10));
    QStringList entries;
    for (QAction* entry : dropDown->actions()) entries << entry->text();
    dropDown->hide();
    EXPECT_TRUE(entries.contains(QStringLiteral("Nach 120 Zeichen umbrechen"))) << entries.join(u'|').toStdString();
    // And so does the Text menu's sub-menu after the next idle moment.
    S().CurrentPreset().UmbruchPos = 60;
    // No menu is opened this time, so the update has to be armed by hand after the write; Settle
    // then runs it.
    W().GetCommandStates().arm();
    Settle();
    QMenu* subMenu = W().Menu(QStringLiteral("menTextUmbrechen"));
    entries.clear();
    for (QAction* entry : subMenu->actions()) entries << entry->text();
    EXPECT_TRUE(entries.contains(QStringLiteral("Nach 60 Zeichen umbrechen"))) << entries.join(u'|').toStdString();
}

TEST_F(CommandStatesTest, PasteFollowsTheClipboardWithoutInput) {
    Start();
    Type(QStringLiteral("Text"));
    Settle();
    QAction* paste = W().Action(QStringLiteral("actBearbeitenEinfuegen"));
    QAction* pasteAll = W().Action(QStringLiteral("actBearbeitenEinfuegenAllesErsetzen"));
    EXPECT_FALSE(paste->isEnabled());
    // No key or click goes with it: the change of the clipboard itself has to arm the update.
    QGuiApplication::clipboard()->setText(QStringLiteral("neu"));
    Settle();
    EXPECT_TRUE(W().GetCommandStates().ZwischenablageHatText());
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_TRUE(pasteAll->isEnabled());
    // Data that is no text does not count.
    auto* image = new QMimeData;
    // Two bytes under a type of their own, with no text form beside them. The clipboard is then
    // not empty, but it offers nothing to paste as text. setMimeData takes ownership of the
    // object.
    image->setData(QStringLiteral("application/x-fremd"), QByteArray("\x01\x02", 2));
    QGuiApplication::clipboard()->setMimeData(image);
    Settle();
    EXPECT_FALSE(paste->isEnabled());
    QGuiApplication::clipboard()->clear();
    Settle();
    EXPECT_FALSE(paste->isEnabled());
}

TEST_F(CommandStatesTest, UndoAndRedoFollowTheEditorsHistory) {
    StartWithFileFor("text.txt", "eins\r\n");
    Settle();
    QAction* undo = W().Action(QStringLiteral("actBearbeitenRueckgaengig"));
    QAction* redo = W().Action(QStringLiteral("actBearbeitenWiederherstellen"));
    QAction* save = W().Action(QStringLiteral("actDateiSpeichern"));
    // Loading a file is no step that can be undone, and the loaded text counts as saved.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    Type(QStringLiteral("x"));
    Settle();
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    // Called on the editor and not through the action, so the states must follow the editor's
    // history whoever changes it. One character was typed, so one undo uses up the history.
    Current()->Undo();
    Settle();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
}

TEST_F(CommandStatesTest, HighlighterMarksFollowTheCurrentDocument) {
    StartWithFileFor("a.txt", "+a\r\n");
    SetHighlighter(&diff_, "VorDiffHighlighter");
    // The new document becomes the current one and has no highlighter, so the mark must leave
    // actHighlighterDiff although the first document keeps its highlighter.
    Trigger("actDateiNeu");
    Settle();
    EXPECT_TRUE(W().Action(QStringLiteral("actHighlighterOhne"))->isChecked());
    EXPECT_FALSE(W().Action(QStringLiteral("actHighlighterDiff"))->isChecked());
    // With two documents this leads back to the first one, and the mark returns with it.
    Trigger("actAnsichtVor");
    Settle();
    EXPECT_FALSE(W().Action(QStringLiteral("actHighlighterOhne"))->isChecked());
    EXPECT_TRUE(W().Action(QStringLiteral("actHighlighterDiff"))->isChecked());
    // Every highlighter command by its component's name.
    for (const CommandStates::THighlighterCommand& command : CommandStates::HighlighterCommands()) {
        // An entry without a component name is passed over, as there is no name to give the
        // highlighter.
        if (*command.Component == '\0') continue;
        SCOPED_TRACE(command.Action);
        // The same highlighter object each time under another name, so a mark that moves can have
        // moved only because of the name. The inner loop then expects exactly this command marked
        // among the highlighter commands.
        SetHighlighter(&foreign_, command.Component);
        W().CommandStatesUpdate();
        for (const CommandStates::THighlighterCommand& other : CommandStates::HighlighterCommands())
            EXPECT_EQ(W().Action(QString::fromLatin1(other.Action))->isChecked(), other.Action == command.Action)
                << other.Action;
    }
    Current()->SetHighlighter(nullptr);
}

// ---- a key or a click at once after a change, before any idle moment

// A person who changes the text or the selection and presses a command's key
// at once (before the idle update could run) gets the command: the key is
// neither dropped nor left to the editor. No event is processed between the
// keys; each row names the command that must run and what it leaves.
class KeysAtOnceTest : public CommandStatesTest {
public:
    // A key as an X server gives it: Ctrl with a letter carries the control
    // character, so that a key left to the editor types nothing.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Ctrl+A gives character 1 and Ctrl+S gives 0x13, the letter's place in the alphabet.
        // Unlike AppTest::Key, this function delivers no posted events after the key, so the next
        // key meets the window just as this one left it.
        QString text;
        if ((modifiers & Qt::ControlModifier) != 0 && key >= Qt::Key_A && key <= Qt::Key_Z)
            text = QString(QChar(static_cast<char16_t>(key - Qt::Key_A + 1)));
        QTest::sendKeyEvent(QTest::Click, Current(), key, text, modifiers);
    }
    void Letters(const char* text) { QTest::keyClicks(Current(), QString::fromLatin1(text)); }
    // Shift+Home from the end of the first line.
    void SelectLine() {
        // End first, so that the whole line is selected wherever the caret stood. The line break
        // stays outside the selection.
        Press(Qt::Key_End);
        Press(Qt::Key_Home, Qt::ShiftModifier);
    }
    bool Shown(const char* window) {
        // A window that has not been made yet counts as not shown.
        QDialog* dialog = W().MadeToolWindow(QString::fromLatin1(window));
        return dialog != nullptr && dialog->isVisible();
    }
    using CommandStatesTest::Current;
    using CommandStatesTest::MakeFile;
    using CommandStatesTest::Path;
    using CommandStatesTest::Text;
    using CommandStatesTest::ui_;
};

// One row: the start, the keys pressed without a pause, the commands that must have run, and the
// result. Both the commands and the result are checked, since some keys could leave the same text
// without their command.
struct TKeysAtOnce {
    const char* Name;
    const char* File;  // nullptr: a new, empty document
    std::function<void(KeysAtOnceTest&)> Keys;
    std::vector<const char*> Commands;  // each must have run once
    std::function<void(KeysAtOnceTest&)> Expect;
};

const char kHalloText[] = "Hallo\r\n";

// These lambdas need no wrapper like Arr: KeysAtOnceTest is complete here and has public helpers.
const TKeysAtOnce kKeysAtOnce[] = {
    {"SaveAfterTyping", kHalloText,
     [](KeysAtOnceTest& t) {
         // Typed at the start of the file. Until then the document is unmodified and saving is
         // disabled, so the key that follows works only if the states are brought up to date when
         // it arrives.
         t.Letters("x");
         t.Press(Qt::Key_S, Qt::ControlModifier);
     },
     {"actDateiSpeichern"}, [](KeysAtOnceTest& t) { EXPECT_EQ(ReadBytes(t.Path("text.txt")), "xHallo\r\n"); }},
    {"SaveAsAfterTypingIntoANewDocument", nullptr,
     [](KeysAtOnceTest& t) {
         // Queued before the keys, because the file dialog is answered while the key is still
         // being handled. The new document is written with LF: "x\n".
         t.ui_.SaveAnswers.push_back(QString::fromStdString(t.Path("neu.txt")));
         t.Letters("x");
         t.Press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
     },
     {"actDateiSpeichernUnter"}, [](KeysAtOnceTest& t) { EXPECT_EQ(ReadBytes(t.Path("neu.txt")), "x\n"); }},
    {"SelectAllAfterTypingIntoANewDocument", nullptr,
     [](KeysAtOnceTest& t) {
         // An empty document has nothing to select, so this typing is what enables the next key's
         // command. The selection is expected without a line break.
         t.Letters("abc");
         t.Press(Qt::Key_A, Qt::ControlModifier);
     },
     {"actBearbeitenAllesAuswaehlen"}, [](KeysAtOnceTest& t) { EXPECT_EQ(t.Current()->GetSelText(), "abc"); }},
    {"CopyAfterSelectingByKeys", kHalloText,
     [](KeysAtOnceTest& t) {
         t.SelectLine();
         t.Press(Qt::Key_C, Qt::ControlModifier);
     },
     {"actBearbeitenKopieren"},
     [](KeysAtOnceTest&) { EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Hallo")); }},
    {"CutAfterSelectingByKeys", kHalloText,
     [](KeysAtOnceTest& t) {
         t.SelectLine();
         t.Press(Qt::Key_X, Qt::ControlModifier);
     },
     {"actBearbeitenAusschneiden"},
     [](KeysAtOnceTest& t) {
         EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Hallo"));
         // The line's break was not selected, so an empty line remains.
         EXPECT_EQ(t.Text(0), "\r\n");
     }},
    {"DeleteAfterSelectingByKeys", kHalloText,
     [](KeysAtOnceTest& t) {
         t.SelectLine();
         // The text alone would not show who deleted it; the count of actBearbeitenLoeschen shows
         // that the command did.
         t.Press(Qt::Key_Delete);
     },
     {"actBearbeitenLoeschen"}, [](KeysAtOnceTest& t) { EXPECT_EQ(t.Text(0), "\r\n"); }},
    // The copy changes the clipboard, which enables pasting.
    {"PasteAfterACopy", kHalloText,
     [](KeysAtOnceTest& t) {
         t.SelectLine();
         t.Press(Qt::Key_C, Qt::ControlModifier);
         // Drops the selection and puts the caret behind "Hallo", so pasting gives "HalloHallo".
         // With the selection kept, the paste would replace the word by itself and the text would
         // look untouched.
         t.Press(Qt::Key_End);
         t.Press(Qt::Key_V, Qt::ControlModifier);
     },
     {"actBearbeitenKopieren", "actBearbeitenEinfuegen"},
     [](KeysAtOnceTest& t) { EXPECT_EQ(t.Text(0), "HalloHallo\r\n"); }},
    {"UndoAfterTyping", kHalloText,
     [](KeysAtOnceTest& t) {
         t.Letters("x");
         t.Press(Qt::Key_Z, Qt::ControlModifier);
     },
     {"actBearbeitenRueckgaengig"}, [](KeysAtOnceTest& t) { EXPECT_EQ(t.Text(0), kHalloText); }},
    {"RedoAfterUndo", kHalloText,
     [](KeysAtOnceTest& t) {
         t.Letters("x");
         t.Press(Qt::Key_Z, Qt::ControlModifier);
         // Redo becomes possible only through the undo just before it, so the states change twice
         // within these three keys.
         t.Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
     },
     {"actBearbeitenRueckgaengig", "actBearbeitenWiederherstellen"},
     [](KeysAtOnceTest& t) { EXPECT_EQ(t.Text(0), "xHallo\r\n"); }},
    {"IndentAndOutdentAfterTypingIntoANewDocument", nullptr,
     [](KeysAtOnceTest& t) {
         t.Letters("a");
         // Both commands are disabled while the document is empty. Indenting and outdenting cancel
         // each other out, so the text ends as "a" again, and the counts show that both ran. Text
         // gives the line with CR LF, though a new document is saved with LF.
         t.Press(Qt::Key_I, Qt::ControlModifier);
         t.Press(Qt::Key_U, Qt::ControlModifier);
     },
     {"actTextEinruecken", "actTextAusruecken"}, [](KeysAtOnceTest& t) { EXPECT_EQ(t.Text(0), "a\r\n"); }},
    {"FindAfterTypingIntoANewDocument", nullptr,
     [](KeysAtOnceTest& t) {
         t.Letters("a");
         t.Press(Qt::Key_F, Qt::ControlModifier);
     },
     {"actBearbeitenSuchen"}, [](KeysAtOnceTest& t) { EXPECT_TRUE(t.Shown("frmSuchen")); }},
    {"ReplaceAfterTypingIntoANewDocument", nullptr,
     [](KeysAtOnceTest& t) {
         t.Letters("a");
         t.Press(Qt::Key_E, Qt::ControlModifier);
     },
     {"actBearbeitenErsetzen"}, [](KeysAtOnceTest& t) { EXPECT_TRUE(t.Shown("frmErsetzen")); }},
    {"PrintAfterTypingIntoANewDocument", nullptr,
     [](KeysAtOnceTest& t) {
         t.Letters("a");
         t.Press(Qt::Key_D, Qt::ControlModifier);
     },
     {"actDateiDrucken"}, [](KeysAtOnceTest& t) { EXPECT_TRUE(t.Shown("frmDrucken")); }},
};

// Apart from KeysAtOnceTest, so that the tool button test below can use that fixture without a
// parameter.
class KeysAtOnce : public KeysAtOnceTest, public ::testing::WithParamInterface<TKeysAtOnce> {};

TEST_P(KeysAtOnce, TheCommandRunsAtOnce) {
    const TKeysAtOnce& row = GetParam();
    if (row.File != nullptr)
        StartWithFileFor("text.txt", row.File);
    else
        Start();
    // Brings the actions to the state before the change. The commands to be tested are then
    // disabled, or, like pasting, become so by the row's own steps, and no armed update from the
    // start is left over.
    Settle();
    std::map<std::string, int> ran;
    // Context object of the connections below: they end with it. The window lives on until
    // TearDown, after `ran` is gone, so the connections must not outlast this function. It is
    // declared after `ran` and therefore destroyed before it.
    const QObject listening;
    for (const char* name : row.Commands)
        QObject::connect(W().Action(QString::fromLatin1(name)), &QAction::triggered, &listening,
                         [&ran, name] { ++ran[name]; });
    row.Keys(*this);
    // Exactly once: 0 means the key was dropped or left to the editor, 2 that it was handled
    // twice. A command that never ran has no entry, and the lookup yields 0.
    for (const char* name : row.Commands) EXPECT_EQ(ran[name], 1) << name;
    row.Expect(*this);
}

INSTANTIATE_TEST_SUITE_P(Commands, KeysAtOnce, ::testing::ValuesIn(kKeysAtOnce),
                         [](const ::testing::TestParamInfo<TKeysAtOnce>& info) { return info.param.Name; });

// A tool button clicked at once after the change that enables it.
TEST_F(KeysAtOnceTest, AToolButtonClickedAtOnceAfterAChangeActs) {
    StartWithFileFor("text.txt", kHalloText);
    Settle();
    const auto click = [this](const char* name) {
        QToolButton* button = nullptr;
        // The button is found by the action it shows, as that ties it to the command whatever its
        // own name. A missing button ends only the lambda.
        for (QToolButton* b : W().ToolBar()->findChildren<QToolButton*>())
            if (b->defaultAction() == W().Action(QString::fromLatin1(name))) button = b;
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    Letters("x");
    // The save button was disabled at the last Settle, the document being unmodified. No event is
    // processed between the letter and the click, so the click itself must find the new state.
    click("actDateiSpeichern");
    EXPECT_EQ(ReadBytes(Path("text.txt")), "xHallo\r\n");
    SelectLine();
    click("actBearbeitenKopieren");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("xHallo"));
}

// ---- the controls of the search windows

// The find, replace and match-list windows' controls that the states
// reach; stand-ins of those names where a window has none yet.
class SearchControlsTest : public CommandStatesTest {
protected:
    template <class T>
    T* ControlIn(const char* window, const char* name) {
        QDialog* dialog = W().ToolWindow(QString::fromLatin1(window));
        EXPECT_NE(dialog, nullptr) << window;
        if (dialog == nullptr) return nullptr;
        if (auto* found = dialog->findChild<T*>(QString::fromLatin1(name))) return found;
        auto* made = new T(dialog);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    }
    // Enough for the checks here, which ask a button just for its enabled state.
    QWidget* Button(const char* window, const char* name) { return ControlIn<QToolButton>(window, name); }
};

TEST_F(SearchControlsTest, FindWindowsPasteButtonFollowsTheClipboardEvenWithTheFocus) {
    Start();
    QWidget* paste = Button("frmSuchen", "tbSuchenEinfuegen");
    auto* memo = ControlIn<QPlainTextEdit>("frmSuchen", "memoSuchtext");
    QDialog* find = W().ToolWindow(QStringLiteral("frmSuchen"));
    find->show();
    find->activateWindow();
    // The keyboard is now in the find window and not in the main window, so the button can follow
    // the clipboard only if the update does not depend on the main window having the focus.
    memo->setFocus();
    Settle();
    EXPECT_FALSE(paste->isEnabled());
    QGuiApplication::clipboard()->setText(QStringLiteral("Suchtext"));
    Settle();
    EXPECT_TRUE(paste->isEnabled());
    QGuiApplication::clipboard()->clear();
    Settle();
    EXPECT_FALSE(paste->isEnabled());
    find->hide();
}

TEST_F(SearchControlsTest, ClearRecentAndAllDocumentsControlsOfTheThreeWindows) {
    Start();
    // Find window.
    QWidget* findClear = Button("frmSuchen", "tbSuchenLoescheSuchtext");
    QWidget* findRecent = Button("frmSuchen", "tbSuchenZuletztGesucht");
    QWidget* findAll = ControlIn<QRadioButton>("frmSuchen", "rbInAllenDateien");
    auto* findMemo = ControlIn<QPlainTextEdit>("frmSuchen", "memoSuchtext");
    // Replace window.
    QWidget* replacePasteSearch = Button("frmErsetzen", "tbErsetzenSuchenEinfuegen");
    QWidget* replacePasteReplacement = Button("frmErsetzen", "tbErsetzenErsetzenEinfuegen");
    QWidget* replaceRecent = Button("frmErsetzen", "tbErsetzenSuchenZuletztGesucht");
    QWidget* replaceClearSearch = Button("frmErsetzen", "tbErsetzenSuchenLoescheSuchtext");
    QWidget* replaceClearReplacement = Button("frmErsetzen", "tbErsetzenErsetzenLoescheSuchtext");
    QWidget* replaceAll = ControlIn<QRadioButton>("frmErsetzen", "rbInAllenDateien");
    auto* replaceMemo = ControlIn<QPlainTextEdit>("frmErsetzen", "memoSuchtext");
    auto* replacementMemo = ControlIn<QPlainTextEdit>("frmErsetzen", "memoErsetzenText");
    // Match list.
    QWidget* listSearch = Button("frmFundstellen", "tbToolBarListSucheSuchen");
    QWidget* listClear = Button("frmFundstellen", "tbToolBarListSucheLoechen");
    auto* listBox = ControlIn<QLineEdit>("frmFundstellen", "ediSuchtext");
    // Empties the first recent entry, so that the two buttons for recent searches start without
    // anything to offer.
    W().RecentSearches()->SetCaption(0, QString());
    Settle();
    // Computes the states directly once more, with the controls made above in place and the list
    // of recent searches emptied.
    W().CommandStatesUpdate();

    // Disabled for different reasons: empty boxes, an empty clipboard, no recent search, and just
    // one document for the choice of all documents. The steps below lift these one after another.
    for (QWidget* w : {findClear, findRecent, findAll, replacePasteSearch, replacePasteReplacement, replaceRecent,
                       replaceClearSearch, replaceClearReplacement, replaceAll, listSearch, listClear}) {
        // The parent's name is needed too: rbInAllenDateien exists in both the find and the
        // replace window.
        SCOPED_TRACE(w->objectName().toStdString() + " in " + w->parentWidget()->objectName().toStdString());
        EXPECT_FALSE(w->isEnabled());
    }

    // A person types into the boxes (the key release arms the update).
    QDialog* find = W().ToolWindow(QStringLiteral("frmSuchen"));
    find->show();
    QTest::keyClicks(findMemo, QStringLiteral("abc"));
    Settle();
    EXPECT_TRUE(findClear->isEnabled());
    // Both windows call their box memoSuchtext, so a lookup not bound to the window would show up
    // here.
    EXPECT_FALSE(replaceClearSearch->isEnabled()) << "each window's own box";
    find->hide();
    replaceMemo->setPlainText(QStringLiteral("a"));
    // A text set by code brings no key release that would arm the update, so it is run directly.
    W().CommandStatesUpdate();
    EXPECT_TRUE(replaceClearSearch->isEnabled());
    EXPECT_FALSE(replaceClearReplacement->isEnabled());
    replacementMemo->setPlainText(QStringLiteral("b"));
    listBox->setText(QStringLiteral("c"));
    W().CommandStatesUpdate();
    EXPECT_TRUE(replaceClearReplacement->isEnabled());
    EXPECT_TRUE(listSearch->isEnabled());
    EXPECT_TRUE(listClear->isEnabled());

    // A recent search text and a second document.
    W().ZuletztGesuchtHinzufuegen(QStringLiteral("zuletzt"));
    // The second document enables the choice of all documents in both windows; the clipboard text
    // in the next line enables the two paste buttons of the replace window.
    Trigger("actDateiNeu");
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    Settle();
    for (QWidget* w : {findRecent, replaceRecent, findAll, replaceAll, replacePasteSearch, replacePasteReplacement}) {
        SCOPED_TRACE(w->objectName().toStdString() + " in " + w->parentWidget()->objectName().toStdString());
        EXPECT_TRUE(w->isEnabled());
    }
}

// The match list is made when first needed, long after the start's states
// ran: its controls have their states as soon as it exists.
TEST_F(SearchControlsTest, AMatchListMadeWhenFirstNeededStartsWithTheControlsStates) {
    Start();
    Settle();
    // Asked for after the start's update has run, and no Settle follows: the states must be
    // applied while the window is made.
    QDialog* list = W().ToolWindow(QStringLiteral("frmFundstellen"));
    ASSERT_NE(list, nullptr);
    for (const char* name : {"tbToolBarListSucheSuchen", "tbToolBarListSucheLoechen"}) {
        // Looked up directly and not through ControlIn, which would make a missing control and so
        // hide that the window lacks it.
        const auto* control = list->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_FALSE(control->isEnabled()) << name << ": an empty search box";
    }
}

TEST_F(SearchControlsTest, AControlThatIsAnActionIsEnabledToo) {
    Start();
    QDialog* list = W().ToolWindow(QStringLiteral("frmFundstellen"));
    // The action made below takes this name. With a control of the same name in the window, the
    // lookup by name could find either, so the test is for a window without one.
    if (list->findChild<QObject*>(QStringLiteral("tbToolBarListSucheSuchen")) != nullptr)
        GTEST_SKIP() << "the match list has its own controls";
    // A QAction is no QWidget, so the states have to find and enable it as an action. At this
    // point the search box does not exist yet, and the first check expects a missing box to count
    // as an empty one.
    auto* search = new QAction(list);
    search->setObjectName(QStringLiteral("tbToolBarListSucheSuchen"));
    W().CommandStatesUpdate();
    EXPECT_FALSE(search->isEnabled()) << "no match-list box: an empty text";
    auto* box = ControlIn<QLineEdit>("frmFundstellen", "ediSuchtext");
    box->setText(QStringLiteral("x"));
    W().CommandStatesUpdate();
    EXPECT_TRUE(search->isEnabled());
}

}  // namespace
}  // namespace vor::app::testing
