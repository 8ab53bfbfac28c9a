// The search windows by keyboard alone: Tab and Shift+Tab go from control to control and out of the match list (whose
// chosen row, and the match it shows in the text, stay as they were), and the drop-downs of the tool buttons, which
// Tab passes by, open by their keys where the person is: Alt+Down in a search field opens "Zuletzt gesucht", Alt+O the
// match list's "Optionen".
//
// On a real X server (the suite's own, tests/CMakeLists.txt: app_search_keys_xcb) the keys are pressed through it
// (xdotool) on the US, German and French layouts, which the test sets and gives back; elsewhere they are Qt key events
// sent as a keyboard's.

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>

#include <functional>
#include <string>
#include <vector>

#include "app/search/match_list_window.h"
#include "support/keyboard_layout.h"
#include "support/pressed_keys.h"
#include "tests/app/search/search_test_support.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace search_keys {

using test::TKey;
using namespace test::keys;

const TKey kAltDown{Qt::Key_Down, Qt::AltModifier, "alt+Down"};
const TKey kAltO{Qt::Key_O, Qt::AltModifier, "alt+o"};

// One key of a walk: where the keys go after it (an open menu, else the focused control) and, where Control is
// set, the text that control holds then.
struct TStep {
    TKey Key;
    const char* To;
    const char* Control = nullptr;
    const char* Text = nullptr;
};

// Where the keys go now: the open menu, else the control that has the focus.
QString KeysGoTo() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->objectName();
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QString();
}

QString TextOf(const QWidget* control) {
    if (const auto* line = qobject_cast<const QLineEdit*>(control)) return line->text();
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(control)) return box->toPlainText();
    return QStringLiteral("<no text control>");
}

class SearchKeysTest : public test::TOnEachLayout<SearchTest> {
protected:
    void Press(const TKey& key) { ASSERT_TRUE(keys_.Press(key)); }
    static void Until(const std::function<bool()>& done) { test::TPressedKeys::Until(done); }

    // Presses the steps' keys in `window`, checking after each where the keys go, the text named and `always`.
    void Walk(QWidget& window, const std::vector<TStep>& steps, const std::function<void()>& always = {}) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const TStep& step = steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.Key.Xdo);
            Press(step.Key);
            const QWidget* control =
                step.Control != nullptr ? window.findChild<QWidget*>(QString::fromLatin1(step.Control)) : nullptr;
            const QString text = QString::fromUtf8(step.Text != nullptr ? step.Text : "");
            Until([&] { return KeysGoTo() == QLatin1String(step.To) && (control == nullptr || TextOf(control) == text); });
            EXPECT_EQ(KeysGoTo().toStdString(), step.To);
            if (step.Control != nullptr) {
                ASSERT_NE(control, nullptr) << step.Control;
                EXPECT_EQ(TextOf(control).toStdString(), step.Text) << step.Control;
            }
            EXPECT_TRUE(window.isVisible());
            if (always) always();
        }
    }

    void TakeTheKeyboard(QWidget& window, QWidget& control) {
        ASSERT_TRUE(test::TakeKeyboardFocus(window, control)) << "set-up: " << control.objectName().toStdString()
                                                              << " did not get the keyboard focus";
    }

};

std::vector<int> SelectedRows(const QTableView& list) {
    std::vector<int> rows;
    for (const QModelIndex& row : list.selectionModel()->selectedRows()) rows.push_back(row.row());
    return rows;
}

TEST_P(SearchKeysTest, TabLeavesTheMatchListWithItsRowAndTheKeysOpenTheDropDowns) {
    Documents({"abc x\r\nyy abc\r\nabc\r\n"});
    TfrmSuchen* find = OpenFind(QStringLiteral("abc"), "rbAlleAuflisten");
    Control<QPushButton>(find, "btnSuchen")->click();
    TfrmFundstellen& matches = *W().MatchList();
    ASSERT_TRUE(matches.isVisible());
    QTableView& list = *matches.List();
    ASSERT_EQ(list.model()->rowCount(), 3);
    TakeTheKeyboard(matches, list);

    // The arrow keys choose a row, which shows its match in the text.
    Walk(matches, {{kDown, "lvFundstellen"}});
    ASSERT_EQ(SelectedRows(list), std::vector<int>{1});
    const TSpot shown = Spot();
    ASSERT_EQ(shown, (TSpot{0, 2, 4}));
    // Tab and Shift+Tab go between the list and the search box, whose text they leave alone (three times each: a list
    // that walked its three columns with them would be in another row by then); the chosen row stays, and so does
    // the match in the text. The options open from both, and Esc closes only the menu.
    Walk(matches,
         {{kTab, "ediSuchtext", "ediSuchtext", "abc"},
          {kTab, "lvFundstellen"},
          {kTab, "ediSuchtext"},
          {kShiftTab, "lvFundstellen"},
          {kShiftTab, "ediSuchtext"},
          {kShiftTab, "lvFundstellen"},
          {kAltO, "PopSuchOptionen"},
          {kEsc, "lvFundstellen"},
          {kShiftTab, "ediSuchtext"},
          {kAltDown, "popZuletztGesucht"},
          {kEsc, "ediSuchtext", "ediSuchtext", "abc"},
          {kAltO, "PopSuchOptionen"}},
         [&] {
             EXPECT_EQ(SelectedRows(list), std::vector<int>{1});
             EXPECT_EQ(Spot(), shown);
         });
    // The options menu opens on its first entry: Return checks it.
    const auto* wholeWord = matches.Optionen()->findChild<QAction*>(QStringLiteral("menSuchOptGanzesWort"));
    ASSERT_NE(wholeWord, nullptr);
    ASSERT_FALSE(wholeWord->isChecked());
    Walk(matches, {{kReturn, "ediSuchtext"}});
    EXPECT_TRUE(wholeWord->isChecked());
    // A recent search taken with Return is listed at once (its first match chosen).
    W().ZuletztGesuchtHinzufuegen(QStringLiteral("yy"));
    Walk(matches, {{kAltDown, "popZuletztGesucht"}, {kReturn, "lvFundstellen", "ediSuchtext", "yy"}});
    EXPECT_EQ(list.model()->rowCount(), 1);
    EXPECT_EQ(SelectedRows(list), std::vector<int>{0});
}

// Tab and Shift+Tab stop at the chosen direction, whichever it is (the preset's, then the one the arrow keys chose),
// never at another one beside it; Return there runs the search the way the focus shows.
TEST_P(SearchKeysTest, TabWalksTheSearchWindowsStoppingOnlyAtTheChosenDirectionAndAltDownOpensRecentSearches) {
    struct TCase {
        const char* Command;
        const char* Window;
        TSearchWindowSettings& (*Settings)(TPresetRecord&);
        std::vector<TStep> Steps;
        TSpot Found;  // by the forward search Return runs
    };
    const TCase cases[] = {
        {"actBearbeitenSuchen",
         "frmSuchen",
         [](TPresetRecord& preset) -> TSearchWindowSettings& { return preset.Suchen; },
         {{kTab, "cbGanzesWort"},
          {kShiftTab, "memoSuchtext"},
          {kShiftTab, "btnAbbrechen"},
          {kTab, "memoSuchtext"},
          {kAltDown, "popZuletztGesucht"},
          {kEsc, "memoSuchtext", "memoSuchtext", "zz"},
          {kAltDown, "popZuletztGesucht"},
          {kReturn, "memoSuchtext", "memoSuchtext", "abc"},
          {kTab, "cbGanzesWort"},
          {kTab, "cbGrossKlein"},
          {kTab, "rbRueckwaertssuche"},
          {kTab, "cbSucheSchliessen"},
          {kShiftTab, "rbRueckwaertssuche"},
          {kUp, "rbVorwaertssuche"},
          {kTab, "cbSucheSchliessen"},
          {kShiftTab, "rbVorwaertssuche"}},
         {0, 1, 1}},
        // Tab types a tab in the replacement box: Ctrl+Tab leaves it forwards, Shift+Tab backwards, typing nothing.
        {"actBearbeitenErsetzen",
         "frmErsetzen",
         [](TPresetRecord& preset) -> TSearchWindowSettings& { return preset.Ersetzen; },
         {{kTab, "memoErsetzenText"},
          {kTab, "memoErsetzenText", "memoErsetzenText", "\t"},
          {kCtrlTab, "cbGanzesWort"},
          {kShiftTab, "memoErsetzenText"},
          {kShiftTab, "memoSuchtext", "memoErsetzenText", "\t"},
          {kShiftTab, "btnAbbrechen"},
          {kTab, "memoSuchtext"},
          {kAltDown, "popZuletztGesucht"},
          {kReturn, "memoSuchtext", "memoSuchtext", "abc"},
          {kTab, "memoErsetzenText"},
          {kCtrlTab, "cbGanzesWort"},
          {kTab, "cbGrossKlein"},
          {kTab, "rbRueckwaertssuche"},
          {kTab, "btnSuchen"},
          {kShiftTab, "rbRueckwaertssuche"},
          {kUp, "rbVorwaertssuche"},
          {kTab, "btnSuchen"},
          {kShiftTab, "rbVorwaertssuche"}},
         {0, 1, 5}},
    };
    Documents({"abc abc\r\n"});
    W().ZuletztGesuchtHinzufuegen(QStringLiteral("abc"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Window);
        c.Settings(S().CurrentPreset()).Richtung = TSearchDirection::sdBackward;
        Trigger(c.Command);
        auto* window = dynamic_cast<TSearchToolWindow*>(W().ToolWindow(QString::fromLatin1(c.Window)));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        TypeInto(window->SearchBox(), QStringLiteral("zz"));
        TakeTheKeyboard(*window, *window->SearchBox());
        Walk(*window, c.Steps);
        EXPECT_TRUE(Control<QRadioButton>(window, "rbVorwaertssuche")->isChecked());
        Press(kReturn);
        Until([&] { return Spot() == c.Found; });
        EXPECT_EQ(Spot(), c.Found);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SearchKeysTest, ::testing::Values("us", "de", "fr"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace search_keys
}  // namespace
}  // namespace vor::app::testing
