// The numeric edit control as a person uses it: keys typed into a shown
// window, pasting, leaving the control, Enter, and the value set by code;
// with the German (comma) and the C (full stop) decimal separator.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/print/decimal_number_edit.h"

namespace vor {
namespace {

// One step of input: typed text, a key, a paste, a value set by code, or
// leaving the control.
struct TInput {
    // Kind decides which of the other members Run reads: Text for Type and Paste, KeyCode for Key,
    // Value for SetValue, none for Leave. The helpers below fill the struct by position, so the
    // order of the members matters.
    enum TKind { Type, Key, Paste, SetValue, Leave } Kind;
    QString Text;
    Qt::Key KeyCode = Qt::Key_unknown;
    double Value = 0;
};
TInput Type(const char* text) { return {TInput::Type, QString::fromUtf8(text), Qt::Key_unknown, 0}; }
TInput Press(Qt::Key key) { return {TInput::Key, {}, key, 0}; }
TInput Paste(const char* text) { return {TInput::Paste, QString::fromUtf8(text), Qt::Key_unknown, 0}; }
TInput Set(double value) { return {TInput::SetValue, {}, Qt::Key_unknown, value}; }
TInput Leave() { return {TInput::Leave, {}, Qt::Key_unknown, 0}; }

// A dialog with two numeric edits and a default button, shown and active,
// the first edit focused; the beeps, changes and exits of the first edit
// counted.
class NumberEditTest : public ::testing::Test {
protected:
    // QLocale() is a copy of the process-wide default, which Open replaces; without restoring it,
    // later tests would run with the wrong decimal separator.
    void SetUp() override { saved_ = QLocale(); }
    void TearDown() override {
        // The dialog goes first, while the counters and keys_ that the callbacks write to still
        // exist. Left to the destructor, it would outlive them, because members are destroyed in
        // reverse order of declaration.
        dialog_.reset();
        QLocale::setDefault(saved_);
    }

    // Sets the locale before the controls are created, so they see the requested separator from
    // the start. The counters are not reset here; a test that opens more than one dialog has to do
    // that itself.
    void Open(QLocale::Language language, QLocale::Country country) {
        QLocale::setDefault(QLocale(language, country));
        dialog_ = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(dialog_.get());
        edit_ = new TDecimalNumberEdit(dialog_.get());
        next_ = new TDecimalNumberEdit(dialog_.get());
        button_ = new QPushButton(QStringLiteral("OK"), dialog_.get());
        // An Enter key that reaches the dialog clicks its default button, so buttonClicks_ tells
        // whether the edit kept the key or passed it on.
        button_->setDefault(true);
        QObject::connect(button_, &QPushButton::clicked, [this] { ++buttonClicks_; });
        layout->addWidget(edit_);
        layout->addWidget(next_);
        layout->addWidget(button_);
        edit_->SetBeep([this] { ++beeps_; });
        edit_->OnChange = [this] { ++changes_; };
        edit_->OnExit = [this] { ++exits_; };
        // Records the key as the handler receives it and leaves it unchanged, although the
        // reference would allow a handler to replace it.
        edit_->OnKeyPress = [this](char32_t& key) { keys_.push_back(key); };
        dialog_->show();
        dialog_->activateWindow();
        // The window has to be active before the edit can take the keyboard focus, so pending
        // events are handled first. Without real focus, Leave would cause no focus loss in the
        // edit.
        QApplication::processEvents();
        edit_->setFocus();
        QApplication::processEvents();
    }

    void Run(const std::vector<TInput>& inputs) {
        for (const TInput& input : inputs) {
            switch (input.Kind) {
            case TInput::Type:
                QTest::keyClicks(edit_, input.Text);
                break;
            case TInput::Key:
                QTest::keyClick(edit_, input.KeyCode);
                break;
            case TInput::Paste:
                // Goes through the real clipboard and the paste shortcut, so the text arrives in
                // one piece, as a user's paste does, and not key by key. The clipboard's former
                // content is lost.
                QApplication::clipboard()->setText(input.Text);
                QTest::keyClick(edit_, Qt::Key_V, Qt::ControlModifier);
                break;
            case TInput::SetValue:
                edit_->SetValue(input.Value);
                break;
            case TInput::Leave:
                // Moving the focus to the second edit is what makes the first one run its exit
                // handling.
                next_->setFocus();
                QApplication::processEvents();
                break;
            }
        }
    }

    QLocale saved_;
    std::unique_ptr<QDialog> dialog_;
    // The dialog owns the three controls; these pointers are valid from Open until the dialog is
    // reset.
    TDecimalNumberEdit* edit_ = nullptr;
    TDecimalNumberEdit* next_ = nullptr;
    QPushButton* button_ = nullptr;
    int beeps_ = 0;
    int changes_ = 0;
    int exits_ = 0;
    int buttonClicks_ = 0;
    std::vector<char32_t> keys_;
};

// One row of the table. Value is 0 where the final text is no number, such as an empty text or a
// lone comma. Changes counts the texts that are numbers: "12,5" passes through 1, 12, "12," and
// "12,5", which makes 4. A character stopped by the key filter beeps without a further change, so
// "1a2" gives 2. Leaving adds a change when it rewrites the number: 12 becoming "12,0" gives 3,
// while "0,05" stays as it is and keeps its 4.
struct TNumberCase {
    const char* Name;
    const char* Matrix;
    bool German;  // comma as decimal separator, else the C locale's full stop
    std::vector<TInput> Inputs;
    const char* Text;
    double Value;
    int Beeps;
    int Changes;  // OnChange calls
};

// A refused change brings the last valid text back, and that text is checked
// again: when it is a number, OnChange reports it once more.
const TNumberCase kCases[] = {
    {"one, two, comma, five", "999,9", true, {Type("12,5")}, "12,5", 12.5, 0, 4},
    {"a number may end in the separator", "999,9", true, {Type("12,")}, "12,", 12, 0, 3},
    {"a second decimal is refused", "999,9", true, {Type("12,56")}, "12,5", 12.5, 1, 5},
    {"1000 is refused at the last zero", "999,9", true, {Type("1000")}, "100", 100, 1, 4},
    {"999,9 is the largest", "999,9", true, {Type("999,9")}, "999,9", 999.9, 0, 5},
    {"minus without a minus in the matrix", "999,9", true, {Type("-")}, "", 0, 1, 0},
    {"minus after digits", "999,9", true, {Type("5-")}, "5", 5, 1, 2},
    {"a second leading zero", "999,9", true, {Type("00")}, "0", 0, 1, 1},
    {"a zero before a single zero", "999,9", true, {Type("0"), Press(Qt::Key_Home), Type("0")}, "0", 0, 1, 1},
    {"a zero behind a zero and a separator", "999,9", true, {Type("0,0")}, "0,0", 0, 0, 3},
    {"0,05 with two decimals", "999,99", true, {Type("0,05")}, "0,05", 0.05, 0, 4},
    {"a zero after another digit", "999,9", true, {Type("100")}, "100", 100, 0, 3},
    {"a full stop with a comma separator", "999,9", true, {Type(".")}, "", 0, 1, 0},
    {"letters", "999,9", true, {Type("1a2")}, "12", 12, 1, 2},
    {"a lone comma", "999,9", true, {Type(",")}, ",", 0, 0, 0},
    {"comma and digit", "999,9", true, {Type(",5")}, ",5", 0.5, 0, 1},
    {"backspace to empty", "999,9", true, {Type("7"), Press(Qt::Key_Backspace)}, "", 0, 0, 1},
    {"no separator without decimals", "999", true, {Type("1,")}, "1", 1, 1, 2},
    {"pasted text that is no number", "999,9", true, {Type("12"), Paste("abc")}, "12", 12, 1, 3},
    {"pasted thousands separator", "9999,9", true, {Paste("1.000")}, "", 0, 1, 0},
    {"pasted number with blanks", "999,9", true, {Paste(" 42 ")}, " 42 ", 42, 0, 1},
    {"pasted exponent", "999,9", true, {Paste("1e2")}, "1e2", 100, 0, 1},
    {"pasted exponent too large", "999,9", true, {Paste("1e3")}, "", 0, 1, 0},
    {"value 5000 is refused", "999,9", true, {Type("12"), Set(5000)}, "12", 12, 1, 3},
    {"value set in range", "999,9", true, {Set(12.25)}, "12,3", 12.3, 0, 1},
    {"value not a number", "999,9", true, {Type("3"), Set(std::nan(""))}, "3", 3, 1, 2},
    {"value rounded to even", "99", true, {Set(2.5)}, "2", 2, 0, 1},
    {"leaving with 12 shows 12,0", "999,9", true, {Type("12"), Leave()}, "12,0", 12, 0, 3},
    {"leaving with a lone comma", "999,9", true, {Type(","), Leave()}, "", 0, 0, 0},
    {"leaving empty", "999,9", true, {Leave()}, "", 0, 0, 0},
    {"leaving with 0,05 and one decimal", "999,99", true, {Type("0,05"), Leave()}, "0,05", 0.05, 0, 4},
    {"leaving rounds to the decimals", "999,99", true, {Type("7,5"), Leave()}, "7,50", 7.5, 0, 4},
    {"minus matrix: a lone minus", "-99", true, {Type("-")}, "-", 0, 0, 0},
    {"minus matrix: minus five", "-99", true, {Type("-5")}, "-5", -5, 0, 1},
    {"minus matrix: minus ninety-nine", "-99", true, {Type("-99")}, "-99", -99, 0, 2},
    {"minus matrix: minus one hundred", "-99", true, {Type("-100")}, "-10", -10, 1, 3},
    {"minus matrix: a separator", "-99", true, {Type("-,")}, "-", 0, 1, 0},
    {"minus matrix: leaving with a lone minus", "-99", true, {Type("-"), Leave()}, "", 0, 0, 0},
    {"minus matrix: a zero after minus zero", "-99", true, {Type("-00")}, "-0", 0, 1, 1},
    {"minus and decimals: minus and comma", "-99,9", true, {Type("-,5")}, "-,5", -0.5, 0, 1},
    {"C: full stop separator", "999,9", false, {Type("12.5")}, "12.5", 12.5, 0, 4},
    {"C: a comma is refused", "999,9", false, {Type("1,")}, "1", 1, 1, 1},
    {"C: leaving shows a full stop", "999.9", false, {Type("3"), Leave()}, "3.0", 3, 0, 2},
    {"C: pasted comma is a thousands separator", "9999.9", false, {Paste("1,000")}, "", 0, 1, 0},
};

TEST_F(NumberEditTest, TableOfMatrixSeparatorAndInput) {
    for (const TNumberCase& c : kCases) {
        if (c.German)
            Open(QLocale::German, QLocale::Germany);
        else
            Open(QLocale::C, QLocale::AnyCountry);
        edit_->SetMatrix(QString::fromUtf8(c.Matrix));
        // Zeroed after SetMatrix, so that only the row's own input is counted and nothing carries
        // over from the row before.
        beeps_ = 0;
        changes_ = 0;
        Run(c.Inputs);
        EXPECT_EQ(edit_->text(), QString::fromUtf8(c.Text)) << c.Name;
        EXPECT_DOUBLE_EQ(edit_->Value(), c.Value) << c.Name;
        EXPECT_EQ(beeps_, c.Beeps) << c.Name;
        EXPECT_EQ(changes_, c.Changes) << c.Name;
        // Closes this window before the next Open changes the locale, since Open would otherwise
        // destroy the old dialog only after building the new one.
        dialog_.reset();
    }
}

// Covers both ways of refusing a key: the digit passes the filter and is refused for the text it
// would produce, while the letter is stopped by the filter itself.
TEST_F(NumberEditTest, ARefusedKeyLeavesTextAndCaretAsTheyWere) {
    Open(QLocale::German, QLocale::Germany);
    edit_->SetMatrix(QStringLiteral("999,9"));
    QTest::keyClicks(edit_, QStringLiteral("12,5"));
    // The caret moves from 4 to 3, between the comma and the 5. Away from the end, the test can
    // tell a restored caret from one that was merely put behind the restored text.
    QTest::keyClick(edit_, Qt::Key_Left);
    keys_.clear();
    QTest::keyClicks(edit_, QStringLiteral("6"));  // 12,65: two decimals
    EXPECT_EQ(edit_->text(), QStringLiteral("12,5"));
    EXPECT_EQ(edit_->cursorPosition(), 3);
    QTest::keyClicks(edit_, QStringLiteral("x"));  // refused by the filter
    EXPECT_EQ(edit_->cursorPosition(), 3);
    // The key handler sees the digit, and the letter as 0.
    EXPECT_EQ(keys_, (std::vector<char32_t>{U'6', 0}));
}

// With the matrix "9", the 2 is refused because 12 is too large and the x because it is a letter,
// so both kinds of refusal have to stay silent.
TEST_F(NumberEditTest, WithoutWarningToneNothingBeeps) {
    Open(QLocale::German, QLocale::Germany);
    edit_->SetMatrix(QStringLiteral("9"));
    edit_->SetWarningTone(false);
    QTest::keyClicks(edit_, QStringLiteral("12x"));
    EXPECT_EQ(edit_->text(), QStringLiteral("1"));
    EXPECT_EQ(beeps_, 0);
}

// Enter moves the focus, so the edit is left in the normal way: the exit handler runs once and the
// text takes the two decimals of the default matrix. Enter itself must not count as a refused
// character, hence no beep.
TEST_F(NumberEditTest, EnterMovesToTheNextControlInsteadOfTheDefaultButton) {
    Open(QLocale::German, QLocale::Germany);
    ASSERT_TRUE(edit_->EnterKey());
    QTest::keyClicks(edit_, QStringLiteral("4"));
    QTest::keyClick(edit_, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(buttonClicks_, 0);
    EXPECT_TRUE(next_->hasFocus());
    EXPECT_EQ(edit_->text(), QStringLiteral("4,00"));  // left: the standard form
    EXPECT_EQ(exits_, 1);
    EXPECT_EQ(beeps_, 0);
}

TEST_F(NumberEditTest, WithoutEnterKeyTheWindowGetsEnter) {
    Open(QLocale::German, QLocale::Germany);
    edit_->SetEnterKey(false);
    QTest::keyClick(edit_, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(buttonClicks_, 1);
}

TEST_F(NumberEditTest, ShortcutsAndEscapeAreNotFiltered) {
    Open(QLocale::German, QLocale::Germany);
    QTest::keyClicks(edit_, QStringLiteral("12"));
    // The filter has to let key combinations through; otherwise Ctrl+A would beep and select
    // nothing. The 7 typed next replaces the selection, so the text checked is "7" and not "127".
    QTest::keyClick(edit_, Qt::Key_A, Qt::ControlModifier);  // select all
    EXPECT_EQ(edit_->selectedText(), QStringLiteral("12"));
    QTest::keyClicks(edit_, QStringLiteral("7"));
    EXPECT_EQ(edit_->text(), QStringLiteral("7"));
    EXPECT_EQ(beeps_, 0);
}

// A matrix may be written with a comma or a full stop. Matrix() returns it with the separator of
// the current locale, while the mask uses a full stop throughout and leaves the minus out.
TEST_F(NumberEditTest, DefaultsAndDerivedValues) {
    Open(QLocale::German, QLocale::Germany);
    EXPECT_EQ(edit_->Matrix(), QStringLiteral("999999,99"));
    EXPECT_TRUE(edit_->WarningTone());
    EXPECT_EQ(edit_->Value(), 0);
    EXPECT_TRUE(edit_->alignment() & Qt::AlignRight);
    struct TMatrixCase {
        const char* Picture;
        const char* Shown;
        int32_t Decimals;
        const char* Mask;
    };
    for (const TMatrixCase& m : {TMatrixCase{"999,9", "999,9", 1, "0.0"}, TMatrixCase{"99.99", "99,99", 2, "0.00"},
                                 TMatrixCase{"-99", "-99", 0, "0."}, TMatrixCase{"-9,999", "-9,999", 3, "0.000"}}) {
        edit_->SetMatrix(QString::fromUtf8(m.Picture));
        EXPECT_EQ(edit_->Matrix(), QString::fromUtf8(m.Shown)) << m.Picture;
        EXPECT_EQ(edit_->Nachkommastellen(), m.Decimals) << m.Picture;
        EXPECT_EQ(edit_->FormatMaske(), QString::fromUtf8(m.Mask)) << m.Picture;
    }
    // The same control, with no new SetMatrix, now shows a full stop: the separator is looked up
    // when Matrix() is called, not fixed when the matrix is set.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(edit_->Matrix(), QStringLiteral("-9.999"));
}

// A picture is an optional single minus, digits, and optionally one separator with digits on both
// sides. A refused one throws and leaves the previous matrix in force, which is checked after each
// attempt.
TEST_F(NumberEditTest, AMatrixThatIsNoPictureIsRefused) {
    Open(QLocale::German, QLocale::Germany);
    edit_->SetMatrix(QStringLiteral("99,9"));
    for (const char* bad : {"", "-", ",9", "9,", "abc", "9,9,9", "1e5", "9 9", "--9", "+9"}) {
        EXPECT_THROW(edit_->SetMatrix(QString::fromUtf8(bad)), std::invalid_argument) << bad;
        EXPECT_EQ(edit_->Matrix(), QStringLiteral("99,9")) << bad;
    }
}

// StandardForm rounds to the matrix's decimals but does not check the range: 1234567.5 is
// formatted although the matrix ends at 999,9. A value that rounds to zero loses its minus, so
// -0.04 gives "0,0". Without decimals a tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives
// 4.
TEST_F(NumberEditTest, StandardForm) {
    Open(QLocale::German, QLocale::Germany);
    edit_->SetMatrix(QStringLiteral("999,9"));
    EXPECT_EQ(edit_->StandardForm(12), QStringLiteral("12,0"));
    EXPECT_EQ(edit_->StandardForm(0.26), QStringLiteral("0,3"));
    EXPECT_EQ(edit_->StandardForm(0.24), QStringLiteral("0,2"));
    EXPECT_EQ(edit_->StandardForm(-0.04), QStringLiteral("0,0"));
    EXPECT_EQ(edit_->StandardForm(1234567.5), QStringLiteral("1234567,5"));
    edit_->SetMatrix(QStringLiteral("-99"));
    EXPECT_EQ(edit_->StandardForm(2.5), QStringLiteral("2"));
    EXPECT_EQ(edit_->StandardForm(3.5), QStringLiteral("4"));
    EXPECT_EQ(edit_->StandardForm(-7.6), QStringLiteral("-8"));
}

// TextToNumber is static and is given the separator, so neither a window nor a locale is needed.
// Blanks around the number are accepted, blanks inside are not, and at least one digit is
// required. The other separator is refused instead of being skipped as a thousands mark, and
// 1e999, too large for a double, gives no value instead of infinity.
TEST(DecimalNumberText, Conversion) {
    struct TCase {
        const char* Text;
        const char* Separator;
        bool Converts;
        double Value;
    };
    const TCase cases[] = {
        {"12,5", ",", true, 12.5},  {" 12 ", ",", true, 12},    {"12,", ",", true, 12},
        {",5", ",", true, 0.5},     {"-,5", ",", true, -0.5},   {"+3", ",", true, 3},
        {"1e2", ",", true, 100},    {"1,5E-1", ",", true, 0.15}, {"1.000", ",", false, 0},
        {"12.5", ",", false, 0},    {"1,000", ".", false, 0},   {"", ",", false, 0},
        {"-", ",", false, 0},       {",", ",", false, 0},       {"1e", ",", false, 0},
        {"1e999", ",", false, 0},   {"1 2", ",", false, 0},     {"0x10", ",", false, 0},
        {"nan", ",", false, 0},     {"٣", ",", false, 0},
    };
    for (const TCase& c : cases) {
        const auto value = TDecimalNumberEdit::TextToNumber(QString::fromUtf8(c.Text), QString::fromUtf8(c.Separator));
        EXPECT_EQ(value.has_value(), c.Converts) << c.Text;
        // The expectation above does not end the test when it fails, so this condition keeps an
        // empty result from being dereferenced.
        if (value && c.Converts) {
            EXPECT_DOUBLE_EQ(*value, c.Value) << c.Text;
        }
    }
}

}  // namespace
}  // namespace vor
