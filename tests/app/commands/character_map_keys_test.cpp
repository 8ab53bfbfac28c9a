// The character map by keyboard alone, opened through the main window's command: Tab into a grid gives it a current
// cell (the last chosen, else the first character), the arrow, page, Home and End keys walk the characters only,
// passing over the cells with nothing to insert, the current cell is drawn framed, and Return inserts it into the
// text, on both pages.
//
// On a real X server (the suite's own, tests/CMakeLists.txt: app_search_keys_xcb runs CharacterMapKeysTest too) the
// keys are pressed through it (xdotool) on the US, German and French layouts, which the test sets and gives back;
// elsewhere they are Qt key events sent as a keyboard's.

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QSpinBox>
#include <QTabWidget>

#include <string>
#include <vector>

#include "app/commands/character_map.h"
#include "app/commands/character_sets.h"
#include "app/commands/text_commands.h"
#include "support/keyboard_layout.h"
#include "support/pressed_keys.h"
#include "tests/app/app_test_support.h"
#include "tests/editor/edit_test_support.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace character_map_keys {

using test::TKey;
using namespace test::keys;

const TKey kHome{Qt::Key_Home, Qt::NoModifier, "Home"};
const TKey kEnd{Qt::Key_End, Qt::NoModifier, "End"};
const TKey kCtrlHome{Qt::Key_Home, Qt::ControlModifier, "ctrl+Home"};
const TKey kCtrlEnd{Qt::Key_End, Qt::ControlModifier, "ctrl+End"};
const TKey kPageUp{Qt::Key_PageUp, Qt::NoModifier, "Prior"};
const TKey kPageDown{Qt::Key_PageDown, Qt::NoModifier, "Next"};

// One key: the control that has the focus after it and, where given, the character of its current cell (the focus
// in a grid) and the whole text of the document.
struct TStep {
    TKey Key;
    const char* To;
    const char* Current = nullptr;
    const char* Text = nullptr;
};

QString FocusName() {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : QString();
}

// The character of the current cell of the grid that has the focus; "<no grid>" where none has it.
QString CurrentCharacter() {
    const auto* grid = dynamic_cast<const TCharacterGrid*>(QApplication::focusWidget());
    if (grid == nullptr) return QStringLiteral("<no grid>");
    return static_cast<const TCharacterGridModel*>(grid->model())->CharacterAt(grid->currentIndex());
}

// The main window started with an empty document, the keys pressed on each layout.
class CharacterMapKeysTest : public test::TOnEachLayout<AppTest> {
protected:
    void SetUp() override {
        TOnEachLayout::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Start();
        W().resize(800, 600);
        QCoreApplication::processEvents();
    }

    // The map opened through the main window's command, on `page` (0 Unicode, 1 ANSI).
    TCharacterMapForm& Open(int page) {
        Trigger("actEinfuegenZeichentabelle");
        TCharacterMapForm* map = TextCommandsOf(W())->CharacterMap();
        EXPECT_NE(map, nullptr);
        map->SetActivePage(page);
        QCoreApplication::processEvents();
        return *map;
    }
    // The document's lines, "\n" between them.
    std::string DocumentText() {
        std::string text;
        for (const std::string& line : vor::test::LinesText(*Current())) text += (text.empty() ? "" : "\n") + line;
        return text;
    }

    // Presses the steps' keys, checking after each where the focus is, the current cell and the text named.
    void Walk(const std::vector<TStep>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const TStep& step = steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.Key.Xdo);
            ASSERT_TRUE(keys_.Press(step.Key));
            const QString current = QString::fromUtf8(step.Current != nullptr ? step.Current : "");
            const std::string text = step.Text != nullptr ? step.Text : "";
            test::TPressedKeys::Until([&] {
                return FocusName() == QLatin1String(step.To) &&
                       (step.Current == nullptr || CurrentCharacter() == current) &&
                       (step.Text == nullptr || DocumentText() == text);
            });
            EXPECT_EQ(FocusName().toStdString(), step.To);
            if (step.Current != nullptr) {
                EXPECT_EQ(CurrentCharacter().toStdString(), step.Current);
            }
            if (step.Text != nullptr) {
                EXPECT_EQ(DocumentText(), text);
            }
        }
    }

    void TakeTheKeyboard(QWidget& window, QWidget& control) {
        ASSERT_TRUE(test::TakeKeyboardFocus(window, control))
            << "set-up: " << control.objectName().toStdString() << " did not get the keyboard focus";
    }
};

TEST_P(CharacterMapKeysTest, TabIntoTheGridArrowsAndReturnInsertOnBothPages) {
    vor::test::SetLinesText(*Current(), {"ab"});
    Current()->SetCaretXY({2, 1});
    TCharacterMapForm& map = Open(0);
    ASSERT_EQ(map.BlockList()->currentText(), QStringLiteral("Basic Latin"));
    TakeTheKeyboard(map, *map.findChild<QSpinBox*>(QStringLiteral("seUnicodeGroesse")));
    // Basic Latin begins with two rows of control characters: the grid begins at the space, above which no key
    // goes; Left from the start of a row goes to the end of the one before.
    Walk({{kTab, "gridUnicode", " "},
          {kUp, "gridUnicode", " "},
          {kLeft, "gridUnicode", " "},
          {kRight, "gridUnicode", "!"},
          {kDown, "gridUnicode", "1"},
          {kLeft, "gridUnicode", "0"},
          {kLeft, "gridUnicode", "/"},
          {kReturn, "gridUnicode", "/", "a/b"},
          // Tab leaves the grid, Shift+Tab comes back to the cell chosen.
          {kTab, "btnHilfe"},
          {kShiftTab, "gridUnicode", "/"},
          {kReturn, "gridUnicode", "/", "a//b"}});
    // The ANSI page (Windows-1252): 0x81, 0x8D, 0x8F and 0x90 are no characters.
    Walk({{kCtrlTab, "cbCodeSeite"}, {kTab, "seAnsiGroesse"}, {kTab, "gridAnsi", " "}});
    ASSERT_EQ(map.ActivePage(), 1);
    Walk({{kDown, "gridAnsi", "0"},
          {kDown, "gridAnsi", "@"},
          {kDown, "gridAnsi", "P"},
          {kDown, "gridAnsi", "`"},
          {kDown, "gridAnsi", "p"},
          {kRight, "gridAnsi", "q"},
          {kDown, "gridAnsi", "‘"},
          {kLeft, "gridAnsi", "Ž"},
          {kReturn, "gridAnsi", "Ž", "a//Žb"}});
    EXPECT_TRUE(map.isVisible());
}

// ---------------------------------------------------------------- every key, as key events

// Every key and case, in the ordinary run as key events (the suite's X server run presses the walk above only): one
// layout is enough.
class CharacterGridTest : public CharacterMapKeysTest {
protected:
    // Shows `entry` of the page's list (a block or a code page) as a person chooses it.
    void Choose(TCharacterMapForm& map, int page, const char* entry) {
        QComboBox* list = page == 0 ? map.BlockList() : map.CodePageList();
        const int index = list->findText(QString::fromUtf8(entry));
        ASSERT_GE(index, 0) << entry;
        list->setCurrentIndex(index);
    }
    static QSpinBox& SizeBox(TCharacterMapForm& map, int page) {
        auto* box = map.findChild<QSpinBox*>(page == 0 ? QStringLiteral("seUnicodeGroesse")
                                                       : QStringLiteral("seAnsiGroesse"));
        EXPECT_NE(box, nullptr);
        return *box;
    }
};

// Each walk comes into the grid with Tab from the character size, and so begins at the first character of what
// its list shows.
TEST_P(CharacterGridTest, TheKeysWalkTheCharactersOnly) {
    struct TWalk {
        int Page;
        const char* Entry;
        std::vector<TStep> Steps;
    };
    const char* const kGrid[] = {"gridUnicode", "gridAnsi"};
    const TWalk walks[] = {
        // Down from "o" finds DEL below, the nearest character of that row instead; the page keys keep the column,
        // going a page (the grid shows all eight rows) as far as its characters go.
        {0,
         "Basic Latin",
         {{kTab, "", " "},
          {kCtrlEnd, "", "~"},
          {kUp, "", "n"},
          {kRight, "", "o"},
          {kDown, "", "~"},
          {kHome, "", "p"},
          {kEnd, "", "~"},
          {kPageUp, "", "."},
          {kPageDown, "", "~"},
          {kCtrlHome, "", " "}}},
        {0,
         "Latin-1 Supplement",
         {{kTab, "", "\u00A0"}, {kUp, "", "\u00A0"}, {kRight, "", "¡"}, {kCtrlEnd, "", "ÿ"}}},
        // Nothing in the block can be inserted: no current cell, and Return inserts nothing.
        {0, "High Surrogates", {{kTab, "", ""}, {kDown, "", ""}, {kCtrlEnd, "", ""}, {kReturn, "", "", ""}}},
        // Windows-1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D undefined; below "o" come DEL and 0x8F.
        {1,
         "1252 (Westeuropäisch)",
         {{kTab, "", " "},
          {kDown, "", "0"},
          {kCtrlEnd, "", "ÿ"},
          {kHome, "", "ð"},
          {kCtrlHome, "", " "},
          {kEnd, "", "/"},
          {kDown, "", "?"},
          {kDown, "", "O"},
          {kDown, "", "_"},
          {kDown, "", "o"},
          {kDown, "", "Ÿ"},
          {kLeft, "", "ž"},
          {kLeft, "", "œ"},
          {kUp, "", "Œ"},
          {kRight, "", "Ž"},
          {kRight, "", "‘"},
          {kUp, "", "q"}}},
    };
    for (const TWalk& walk : walks) {
        SCOPED_TRACE(walk.Entry);
        TCharacterMapForm& map = Open(walk.Page);
        Choose(map, walk.Page, walk.Entry);
        TakeTheKeyboard(map, SizeBox(map, walk.Page));
        std::vector<TStep> steps = walk.Steps;
        for (TStep& step : steps) step.To = kGrid[walk.Page];
        Walk(steps);
        EXPECT_EQ(DocumentText(), "");
    }
}

// The current cell is framed while the grid has the keyboard, and only then; a block shown while it has it begins
// at its first character.
TEST_P(CharacterGridTest, TheCurrentCellIsFramedWhileTheGridHasTheKeyboard) {
    TCharacterMapForm& map = Open(0);
    Choose(map, 0, "Latin-1 Supplement");
    TCharacterGrid& grid = *map.UnicodeGrid();
    TakeTheKeyboard(map, grid);
    Walk({{kRight, "gridUnicode", "¡"}});
    const QColor frame = grid.palette().color(QPalette::Active, QPalette::Text);
    // The pixels of a cell's frame: its left edge, halfway down, as deep as the frame.
    auto edge = [&](const QModelIndex& index) {
        const QImage image = grid.viewport()->grab().toImage();
        const QRect cell = grid.visualRect(index);
        std::vector<QColor> pixels;
        for (int x = 0; x < TCharacterGrid::kFrameWidth; ++x)
            pixels.push_back(image.pixelColor(cell.left() + x, cell.center().y()));
        return pixels;
    };
    const std::vector<QColor> framed(TCharacterGrid::kFrameWidth, frame);
    const QModelIndex current = grid.currentIndex();
    EXPECT_EQ(edge(current), framed);
    EXPECT_NE(edge(current.siblingAtColumn(current.column() + 1)), framed);
    Walk({{kTab, "btnHilfe"}});
    EXPECT_NE(edge(current), framed);
    Walk({{kShiftTab, "gridUnicode", "¡"}});
    EXPECT_EQ(edge(current), framed);

    Choose(map, 0, "Basic Latin");
    EXPECT_TRUE(grid.hasFocus());
    EXPECT_EQ(CurrentCharacter(), QStringLiteral(" "));
}

INSTANTIATE_TEST_SUITE_P(Layouts, CharacterMapKeysTest, ::testing::Values("us", "de", "fr"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Layouts, CharacterGridTest, ::testing::Values("us"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace character_map_keys
}  // namespace
}  // namespace vor::app::testing
