// Keys as a person presses them on a US, a German and a French keyboard
// layout, through the editor widget: the X server turns each key into
// events by its layout (set with setxkbmap), xdotool presses the keys
// there, and Qt's xcb platform delivers them to the editor as it delivers a
// person's. A key with Ctrl, Alt or Super that no binding takes types
// nothing; AltGr and composed characters are typed; the digit keys of the
// top row set and reach bookmarks and fold to a level whatever Shift puts
// on them (on the French layout Shift gives the digits); Shift+Alt with the
// key that carries "+" unfolds. Every case runs on each layout, and each
// test gives the X server back the layout it found.
//
// Only on a real X server: tests/CMakeLists.txt runs this suite once more
// on a virtual server of its own, whose layout it changes.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "display/fold/folded_view.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_marks.h"
#include "edit_test_support.h"
#include "highlight/languages/jscript_highlighter.h"
#include "model/edit_marks.h"
#include "platform/image_list.h"
#include "platform/key_input.h"
#include "support/keyboard_layout.h"

namespace vor::test {
namespace {

using TLines = std::vector<std::string>;

// Every sequence of keys ends with this key (it has no binding): once its
// release has reached the editor, so has every key before it, since the X
// server delivers a client's events in order.
constexpr Qt::Key kLastKey = Qt::Key_F12;
constexpr const char* kLastKeyName = "F12";

// What reached the editor: to know when a sequence is through and, when a
// case fails, to show what the platform made of the keys.
class TKeyLog : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (key->key() == kLastKey) {
                if (event->type() == QEvent::KeyRelease) ++sequencesEnded;
            } else if (event->type() == QEvent::KeyPress) {
                QString text;
                for (const QChar c : key->text()) text += QString::asprintf(" U+%04X", c.unicode());
                seen += QString::asprintf("\n  key 0x%x, modifiers 0x%x, key code %u, X state 0x%x, text",
                                          key->key(), static_cast<unsigned>(key->modifiers()),
                                          key->nativeScanCode(), key->nativeModifiers()) +
                        text;
            }
        } else if (event->type() == QEvent::InputMethod) {
            seen += QStringLiteral("\n  input method: commit \"%1\"")
                        .arg(static_cast<const QInputMethodEvent*>(event)->commitString());
        }
        return QObject::eventFilter(watched, event);
    }

    int sequencesEnded = 0;
    QString seen;
};

enum class TLayoutKind { Us, De, Fr };

// A layout under test, and how its keys are named there.
struct TLayout {
    TLayoutKind Kind;
    const char* Name;  // setxkbmap's
    // xdotool's names of the top row's keys 1 to 9 and 0 by what they give
    // without Shift.
    std::array<const char*, 10> DigitKeys;
    const char* ShiftTwo;  // what Shift with the top row's second key types (UTF-8)
    const char* PlusKey;   // xdotool's name of the key that carries "+"
    // The keysyms of the key left of Backspace and of the one right of "P"
    // (the US layout's "=" and "]") without Shift.
    uint32_t BesideBackspace;
    uint32_t RightOfP;
};

// gtest names the layout in its reports by this.
void PrintTo(const TLayout& layout, std::ostream* out) { *out << layout.Name; }

// The X key codes of those keys (evdev's, which the X server uses).
constexpr uint32_t kKeyCodeBesideBackspace = 21;
constexpr uint32_t kKeyCodeRightOfP = 35;
// The keysyms of the US layout's keys there.
constexpr uint32_t kUsBesideBackspace = 0x3D;  // equal
constexpr uint32_t kUsRightOfP = 0x5D;         // bracketright

const TLayout kLayouts[] = {
    {TLayoutKind::Us, "us", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, "@", "equal", kUsBesideBackspace,
     kUsRightOfP},
    {TLayoutKind::De, "de", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}, "\"", "plus",
     0xFE51,  // dead_acute
     0x2B},   // plus
    {TLayoutKind::Fr,
     "fr",
     {"ampersand", "eacute", "quotedbl", "apostrophe", "parenleft", "minus", "egrave", "underscore", "ccedilla",
      "agrave"},
     "2",
     "equal",
     0x3D,   // equal
     0x24},  // dollar
};

class EditKeyboardLayouts : public ::testing::TestWithParam<TLayout> {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server in this run: the suite runs on one of its own (editor_keyboard_layouts_xcb)";
        // The layout with no options but the Menu key as the compose key, as
        // many set it up: the US layout has no dead keys to compose with.
        ASSERT_TRUE(layout_.Set(QString::fromLatin1(GetParam().Name), {QStringLiteral("compose:menu")}));
        xdotool_ = layout_.Xdotool;
        setxkbmap_ = layout_.Setxkbmap;

        window_ = std::make_unique<QWidget>();
        window_->resize(480, 400);
        edit_ = new TVorEdit(window_.get());
        edit_->setGeometry(0, 0, 480, 400);
        edit_->installEventFilter(&log_);
        window_->show();
        ASSERT_TRUE(TakeKeyboardFocus(*window_, *edit_)) << "the editor did not get the keyboard focus";

        // The layout is in force: Shift with the second key of the top row
        // types its character there.
        SetLinesText(*edit_, {""});
        ASSERT_TRUE(Press({QStringLiteral("shift+") + DigitKey(2)}));
        ASSERT_EQ(LinesText(*edit_), (TLines{GetParam().ShiftTwo})) << "the layout is not in force:" << Seen();
    }

    void TearDown() override {
        window_.reset();
        QApplication::processEvents();
        layout_.GiveBack();
    }

    // xdotool's name of the top row's key of a digit on the layout.
    QString DigitKey(int digit) const {
        return QString::fromLatin1(GetParam().DigitKeys[static_cast<size_t>((digit + 9) % 10)]);
    }

    // Nine blocks one inside the other, each line one deeper, and a
    // highlighter that finds them; the caret at the start.
    TVorEditFoldedView* ShowNestedBlocks(TLines& lines) {
        lines.clear();
        for (int depth = 0; depth < 9; ++depth)
            lines.push_back(std::string(static_cast<size_t>(depth), ' ') + "if (a) {");
        lines.push_back(std::string(9, ' ') + "x();");
        for (int depth = 8; depth >= 0; --depth) lines.push_back(std::string(static_cast<size_t>(depth), ' ') + "}");
        SetLinesText(*edit_, lines);
        highlighter_ = std::make_unique<TVorJScriptHighlighter>();
        edit_->SetHighlighter(highlighter_.get());
        highlighter_->SetCurrentLines(edit_->GetTextBuffer());
        highlighter_->ScanRanges();
        edit_->SetLogicalCaretXY({1, 1});
        return edit_->GetFoldedTextBuffer();
    }

    // Presses the keys (xdotool's names: "ctrl+shift+2", "ISO_Level3_Shift+q")
    // one after another, and waits until the editor has had them all.
    bool Press(const QStringList& keys) {
        log_.seen.clear();
        const int before = log_.sequencesEnded;
        QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")};
        arguments << keys << QString::fromLatin1(kLastKeyName);
        if (RunWhileEventsFlow(xdotool_, arguments) != 0) {
            ADD_FAILURE() << "xdotool failed on " << keys.join(QLatin1Char(' ')).toStdString();
            return false;
        }
        for (int i = 0; i < 3000 && log_.sequencesEnded == before; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (log_.sequencesEnded == before) QThread::msleep(10);
        }
        if (log_.sequencesEnded == before) {
            ADD_FAILURE() << "the keys " << keys.join(QLatin1Char(' ')).toStdString() << " never reached the editor";
            return false;
        }
        QApplication::processEvents();
        return true;
    }
    bool Press(const char* keys) { return Press(QString::fromUtf8(keys).split(QLatin1Char(' '))); }

    std::string Seen() const { return log_.seen.toStdString(); }

    QString xdotool_;
    QString setxkbmap_;
    TTestLayout layout_;  // set for the test, given back at its end
    TKeyLog log_;
    // What the editor draws with outlives it: the window goes in TearDown.
    std::unique_ptr<TVorJScriptHighlighter> highlighter_;
    std::unique_ptr<TVorImageList> images_;
    std::unique_ptr<QWidget> window_;
    TVorEdit* edit_ = nullptr;  // owned by the window
};

struct TTypingCase {
    const char* Keys;  // xdotool's names, one key (with its modifiers) after another
    // What the keys type on each layout (UTF-8); nullptr where the layout
    // has no such key.
    const char* Us;
    const char* De;
    const char* Fr;

    const char* On(TLayoutKind layout) const {
        switch (layout) {
            case TLayoutKind::Us:
                return Us;
            case TLayoutKind::De:
                return De;
            case TLayoutKind::Fr:
                return Fr;
        }
        return nullptr;
    }
};

// xdotool presses Shift itself where a name needs it: "shift+7" and "7" are
// the top row's seventh key with Shift on the French layout, "period" is
// Shift with its ";" key.
const TTypingCase kTypingCases[] = {
    // Keys without Ctrl, Alt or Super type their characters.
    {"x", "x", "x", "x"},
    {"shift+7", "&", "/", "7"},
    {"period", ".", ".", "."},
    // Alt with a letter that no binding has.
    {"alt+c", "", "", ""},
    {"alt+q", "", "", ""},
    {"alt+x", "", "", ""},
    {"alt+shift+x", "", "", ""},
    // Ctrl with punctuation, and with a digit and Shift (which sets a bookmark).
    {"ctrl+period", "", "", ""},
    {"ctrl+minus", "", "", ""},
    {"ctrl+comma", "", "", ""},
    {"ctrl+shift+1", "", "", ""},
    {"ctrl+shift+2", "", "", ""},
    {"ctrl+shift+3", "", "", ""},
    {"ctrl+shift+7", "", "", ""},
    // Ctrl and Alt together are not AltGr on X.
    {"ctrl+alt+period", "", "", ""},
    {"ctrl+alt+q", "", "", ""},
    // Super (the Windows key) with a letter, a digit, punctuation.
    {"super+a", "", "", ""},
    {"super+shift+a", "", "", ""},
    {"super+7", "", "", ""},
    {"super+period", "", "", ""},
    {"super+comma", "", "", ""},
    // The characters the German and the French layout put on AltGr.
    {"ISO_Level3_Shift+q", nullptr, "@", nullptr},
    {"ISO_Level3_Shift+e", nullptr, "\xE2\x82\xAC", "\xE2\x82\xAC"},
    {"ISO_Level3_Shift+7", nullptr, "{", nullptr},
    {"ISO_Level3_Shift+8", nullptr, "[", nullptr},
    {"ISO_Level3_Shift+9", nullptr, "]", nullptr},
    {"ISO_Level3_Shift+0", nullptr, "}", nullptr},
    {"ISO_Level3_Shift+ssharp", nullptr, "\\", nullptr},
    {"ISO_Level3_Shift+plus", nullptr, "~", nullptr},
    {"ISO_Level3_Shift+less", nullptr, "|", nullptr},
    {"ISO_Level3_Shift+agrave", nullptr, nullptr, "@"},
    {"ISO_Level3_Shift+apostrophe", nullptr, nullptr, "{"},
    {"ISO_Level3_Shift+parenleft", nullptr, nullptr, "["},
    {"ISO_Level3_Shift+underscore", nullptr, nullptr, "\\"},
    {"ISO_Level3_Shift+equal", nullptr, nullptr, "}"},
    // Composed by the input method: with the compose key, and with the
    // German and the French layout's dead keys.
    {"Multi_key apostrophe e", "\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
    {"Multi_key quotedbl a", "\xC3\xA4", "\xC3\xA4", "\xC3\xA4"},
    {"dead_acute e", nullptr, "\xC3\xA9", nullptr},
    {"dead_circumflex o", nullptr, "\xC3\xB4", "\xC3\xB4"},
    {"dead_diaeresis e", nullptr, nullptr, "\xC3\xAB"},
};

TEST_P(EditKeyboardLayouts, KeysWithCtrlAltOrSuperTypeNothingAndAltGrAndComposedCharactersType) {
    for (const TTypingCase& c : kTypingCases) {
        const char* typed = c.On(GetParam().Kind);
        if (typed == nullptr) continue;
        SCOPED_TRACE(c.Keys);
        SetLinesText(*edit_, {"abc", "def"});
        edit_->SetLogicalCaretXY({4, 1});
        ASSERT_TRUE(Press(c.Keys));
        EXPECT_EQ(LinesText(*edit_), (TLines{"abc" + std::string(typed), "def"})) << Seen();
        EXPECT_EQ(edit_->GetLogicalCaretXY(), (TPoint{4 + static_cast<int32_t>(std::strlen(typed)), 1}));
    }
}

// Ctrl+Shift+digit sets that bookmark at the caret, and its glyph shows in
// the gutter; Ctrl+digit goes back to it from the end of the file.
TEST_P(EditKeyboardLayouts, CtrlShiftDigitSetsABookmarkAndCtrlDigitReachesIt) {
    TLines lines;
    for (int i = 1; i <= 12; ++i) lines.push_back("line " + std::to_string(i));
    SetLinesText(*edit_, lines);
    // A glyph of its own colour for each bookmark number.
    const QColor colours[10] = {{255, 0, 0}, {0, 160, 0}, {0, 0, 255}, {255, 200, 0}, {255, 0, 255},
                                {0, 200, 200}, {128, 0, 0}, {0, 80, 0}, {0, 0, 128}, {128, 0, 128}};
    auto colourOf = [&colours](int number) { return colours[number]; };
    images_ = std::make_unique<TVorImageList>(10, 10);
    for (const QColor& colour : colours) {
        QImage glyph(10, 10, QImage::Format_RGB32);
        glyph.fill(colour);
        images_->Add(glyph);
    }
    edit_->BookMarkOptions().SetBookmarkImages(images_.get());
    const char digits[] = "1234567890";  // the top row's keys, in order
    auto lineOf = [](int index) { return index + 2; };  // lines 2 to 11

    for (int index = 0; index < 10; ++index) {
        const int number = digits[index] - '0';
        SCOPED_TRACE("bookmark " + std::to_string(number));
        edit_->SetLogicalCaretXY({3, lineOf(index)});
        ASSERT_TRUE(Press({QStringLiteral("ctrl+shift+") + DigitKey(number)}));
        const TVorEditMark* mark = edit_->Bookmark(number);
        ASSERT_NE(mark, nullptr) << Seen();
        EXPECT_EQ(mark->Line(), lineOf(index));
        EXPECT_EQ(mark->Column(), 3);
    }
    EXPECT_EQ(LinesText(*edit_), lines);

    // The marks column shows each number's glyph on its line.
    edit_->Invalidate();
    QApplication::processEvents();
    const QImage image = edit_->viewport()->grab().toImage();
    const auto* marks = edit_->Gutter()->Parts()->ByClass<TVorGutterMarks>(0);
    ASSERT_NE(marks, nullptr);
    ASSERT_LE(edit_->GetLineHeight() * 12, image.height()) << "the window shows every line";
    auto rowShows = [&](int line, const QColor& colour) {
        const int32_t top = (line - edit_->GetTopLine()) * edit_->GetLineHeight();
        for (int32_t y = top; y < top + edit_->GetLineHeight(); ++y)
            for (int32_t x = marks->Left(); x < marks->Left() + marks->Width(); ++x)
                if (image.pixelColor(x, y) == colour) return true;
        return false;
    };
    for (int index = 0; index < 10; ++index) {
        const int number = digits[index] - '0';
        EXPECT_TRUE(rowShows(lineOf(index), colourOf(number))) << "bookmark " << number;
        EXPECT_FALSE(rowShows(lineOf(index), colourOf((number + 1) % 10))) << "bookmark " << number;
    }

    for (const char digit : std::string("7290381564")) {
        const int number = digit - '0';
        SCOPED_TRACE("bookmark " + std::to_string(number));
        ASSERT_TRUE(Press("ctrl+End"));
        ASSERT_EQ(edit_->GetLogicalCaretXY().y, 12);
        ASSERT_TRUE(Press({QStringLiteral("ctrl+") + DigitKey(number)}));
        const int index = static_cast<int>(std::strchr(digits, digit) - digits);
        EXPECT_EQ(edit_->GetLogicalCaretXY(), (TPoint{3, lineOf(index)})) << Seen();
    }
    EXPECT_EQ(LinesText(*edit_), lines);
}

// Shift+Alt+digit folds every block from that depth on (Shift+Alt+0 unfolds
// all): nine blocks one inside the other show 2n-1 lines at level n.
TEST_P(EditKeyboardLayouts, ShiftAltDigitFoldsToThatLevel) {
    TLines lines;
    TVorEditFoldedView* view = ShowNestedBlocks(lines);
    ASSERT_NE(view, nullptr);
    const auto count = static_cast<int32_t>(lines.size());
    ASSERT_EQ(view->GetViewedCount(), count);

    for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        ASSERT_TRUE(Press({QStringLiteral("shift+alt+") + DigitKey(level)}));
        EXPECT_EQ(view->GetViewedCount(), 2 * level - 1) << Seen();
        // The lines of the blocks from depth `level` on are hidden, the
        // opening line of the outermost of them is not.
        EXPECT_FALSE(view->IsLineHidden(level - 1));
        EXPECT_TRUE(view->IsLineHidden(level));
    }
    ASSERT_TRUE(Press({QStringLiteral("shift+alt+") + DigitKey(0)}));
    EXPECT_EQ(view->GetViewedCount(), count) << Seen();
    ASSERT_TRUE(Press({QStringLiteral("shift+alt+") + DigitKey(3)}));
    EXPECT_EQ(view->GetViewedCount(), 5) << Seen();
    EXPECT_EQ(edit_->GetTextBuffer()->GetCount(), count);
}

// Shift+Alt with the key that carries "+" unfolds the block at the caret,
// one level: the "=" key, whose Shift gives "+", on the US and the French
// layout, the plus key, whose Shift gives "*", on the German one. The
// keypad's plus is a key of its own that no binding has.
TEST_P(EditKeyboardLayouts, ShiftAltPlusUnfoldsTheBlockAtTheCaret) {
    TLines lines;
    TVorEditFoldedView* view = ShowNestedBlocks(lines);
    ASSERT_NE(view, nullptr);
    const QString plus = QStringLiteral("shift+alt+") + QString::fromLatin1(GetParam().PlusKey);
    ASSERT_TRUE(Press({QStringLiteral("shift+alt+") + DigitKey(1)}));
    ASSERT_EQ(view->GetViewedCount(), 1) << Seen();

    ASSERT_TRUE(Press("shift+alt+KP_Add"));
    EXPECT_EQ(view->GetViewedCount(), 1) << Seen();
    // The opening and the closing line of the outer block, and between
    // them the next block, folded.
    ASSERT_TRUE(Press({plus}));
    EXPECT_EQ(view->GetViewedCount(), 3) << Seen();
    EXPECT_FALSE(view->IsLineHidden(1));
    EXPECT_TRUE(view->IsLineHidden(2));
    // On the next block's line, the next level.
    edit_->SetLogicalCaretXY({1, 2});
    ASSERT_TRUE(Press({plus}));
    EXPECT_EQ(view->GetViewedCount(), 5) << Seen();
    EXPECT_FALSE(view->IsLineHidden(2));
    EXPECT_TRUE(view->IsLineHidden(3));
    // Nothing typed.
    TVorEditStringList* text = edit_->GetTextBuffer();
    ASSERT_EQ(text->GetCount(), static_cast<int32_t>(lines.size()));
    for (int32_t i = 0; i < text->GetCount(); ++i) EXPECT_EQ(text->GetString(i), lines[static_cast<size_t>(i)]);
}

// The X server names what a key gives without Shift in the layout (group)
// a key event's state names: the first, and the second of two layouts set
// at once; a third or fourth is not known.
TEST_P(EditKeyboardLayouts, TheXServerNamesWhatAKeyGivesWithoutShift) {
    constexpr uint32_t kSecondGroup = 1u << 13;
    constexpr uint32_t kThirdGroup = 2u << 13;
    constexpr uint32_t kShift = 1;  // the state's Shift bit: not a level of the answer
    EXPECT_EQ(UnshiftedKeySymOnXServer(kKeyCodeBesideBackspace, 0), GetParam().BesideBackspace);
    EXPECT_EQ(UnshiftedKeySymOnXServer(kKeyCodeRightOfP, kShift), GetParam().RightOfP);
    EXPECT_EQ(UnshiftedKeySymOnXServer(kKeyCodeRightOfP, kSecondGroup), GetParam().RightOfP)
        << "a key of one layout is the same in the second";

    ASSERT_EQ(RunWhileEventsFlow(setxkbmap_, {QStringLiteral("-layout"),
                                              QStringLiteral("us,") + QString::fromLatin1(GetParam().Name)}),
              0)
        << "setxkbmap failed";
    EXPECT_EQ(UnshiftedKeySymOnXServer(kKeyCodeBesideBackspace, 0), kUsBesideBackspace);
    EXPECT_EQ(UnshiftedKeySymOnXServer(kKeyCodeRightOfP, 0), kUsRightOfP);
    EXPECT_EQ(UnshiftedKeySymOnXServer(kKeyCodeBesideBackspace, kSecondGroup | kShift), GetParam().BesideBackspace);
    EXPECT_EQ(UnshiftedKeySymOnXServer(kKeyCodeRightOfP, kSecondGroup), GetParam().RightOfP);
    EXPECT_EQ(UnshiftedKeySymOnXServer(kKeyCodeRightOfP, kThirdGroup), 0u);
    EXPECT_EQ(UnshiftedKeySymOnXServer(0, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EditKeyboardLayouts, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<TLayout>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace vor::test
