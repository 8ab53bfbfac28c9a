/*
 * Keeps a line edit's text and a number in step under a picture that limits sign, size and
 * decimals. Changed text, whether typed, pasted or set by code, arrives through textChanged in
 * Change, which accepts it, takes it as an unfinished beginning, or hands it to Refused to restore
 * lastText_. Restoring sets the text again and so runs Change once more, which brings the number
 * back too. The key filter only stops unsuitable characters early; the check of the whole text
 * decides. The key, mouse and focus handlers record cursorPos_, so that a refusal can put the
 * caret back.
 */
#include "app/print/decimal_number_edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

#include "editor/edit_event_guard.h"

namespace vor {

namespace {

using edit_internal::RunEventGuarded;

// Compared by range because QChar::isDigit also accepts digits of other scripts, which the casts
// to char in TextToNumber would spoil.
bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Whether a focus change is a real leaving or entering of the control, not a
// pop-up menu or another window coming in front for a while.
bool IsRealFocusChange(Qt::FocusReason reason) {
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

}  // namespace

TDecimalNumberEdit::TDecimalNumberEdit(QWidget* parent) : QLineEdit(parent) {
    // The matrix is set before the signal is connected, as each check of a text reads it.
    SetMatrix(QStringLiteral("999999.99"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { RunEventGuarded([&] { Change(text); }); });
}

QString TDecimalNumberEdit::DecimalSeparator() { return QLocale().decimalPoint(); }

// ---------------------------------------------------------------- the matrix

QString TDecimalNumberEdit::Matrix() const {
    QString shown = matrix_;
    return shown.replace(QLatin1Char('.'), DecimalSeparator());
}

void TDecimalNumberEdit::SetMatrix(const QString& picture) {
    const QString ds = DecimalSeparator();
    // From here the picture has only "." as separator. "1.234,5" becomes "1.234.5" and is refused
    // below, because the second "." is not a digit.
    QString normal = picture;
    normal.replace(ds, QStringLiteral("."));
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    // An optional "-", digits, optionally "." and digits: anything else would
    // let the control accept texts that do not convert.
    qsizetype i = normal.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype digitsStart = i;
    while (i < normal.size() && IsAsciiDigit(normal[i])) ++i;
    // A digit is needed before the separator and, by the next check, one after it: ".5" and "99."
    // are both refused.
    bool fits = i > digitsStart;
    if (fits && i < normal.size()) {
        fits = normal[i] == QLatin1Char('.') && i + 1 < normal.size();
        for (++i; fits && i < normal.size(); ++i) fits = IsAsciiDigit(normal[i]);
    }
    const std::optional<double> largest = fits ? TextToNumber(normal, QStringLiteral(".")) : std::nullopt;
    if (!largest)
        throw std::invalid_argument("Ungültige Zahlenmatrix: \"" + picture.toStdString() +
                                    "\" (erlaubt: ein Minuszeichen, Ziffern, ein Dezimaltrennzeichen und Ziffern)");
    // Assigned only after all checks, so a refused picture leaves the old matrix in force. The
    // limit is the picture's own number without its sign: "-99" gives 99, and "500" allows up to
    // 500, not 999.
    matrix_ = normal;
    largest_ = std::fabs(*largest);
}

int32_t TDecimalNumberEdit::Nachkommastellen() const {
    const qsizetype dot = matrix_.indexOf(QLatin1Char('.'));
    // For "999.99" the size is 6 and the dot is at 3, which leaves 2 decimals.
    return dot < 0 ? 0 : static_cast<int32_t>(matrix_.size() - dot - 1);
}

QString TDecimalNumberEdit::FormatMaske() const {
    return QStringLiteral("0.") + QString(Nachkommastellen(), QLatin1Char('0'));
}

// ---------------------------------------------------------------- the value

QString TDecimalNumberEdit::StandardForm(double value) const {
    const int32_t decimals = Nachkommastellen();
    // Halves of a whole number go to the even neighbour (the default
    // rounding mode); decimals round as the formatting does.
    QString text = decimals < 1 ? QString::number(std::nearbyint(value), 'f', 0) : QString::number(value, 'f', decimals);
    // A negative value that rounds to zero shows as zero.
    if (text.startsWith(QLatin1Char('-')) && QStringView(text).mid(1).toDouble() == 0.0) text.remove(0, 1);
    // The separator is replaced last, since the zero test above reads the text with a full stop:
    // -0.004 with two decimals goes from "-0.00" to "0.00".
    return text.replace(QLatin1Char('.'), DecimalSeparator());
}

void TDecimalNumberEdit::SetValue(double value) {
    if (value == value_) return;  // not-a-number is never equal, so it is always set
    value_ = value;
    // When this changes the text, Change runs at once and takes the number from the rounded text:
    // 1.239 with two decimals shows 1.24 and Value() then gives 1.24. A number beyond the matrix
    // ends in Refused, which also replaces the value_ set above.
    setText(StandardForm(value));
}

std::optional<double> TDecimalNumberEdit::TextToNumber(const QString& text, const QString& separator) {
    const QString t = text.trimmed();
    // The number is rebuilt in the form std::from_chars reads, whatever the separator: a full
    // stop, no leading plus sign, and a zero where one side has no digits. With a comma as
    // separator, "+5," becomes "5.0" and ",5" becomes "0.5".
    std::string number;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        if (t[i] == QLatin1Char('-')) number += '-';
        ++i;
    }
    int32_t digits = 0;
    std::string whole;
    while (i < t.size() && IsAsciiDigit(t[i])) {
        whole += static_cast<char>(t[i].unicode());
        ++i;
        ++digits;
    }
    std::string fraction;
    if (!separator.isEmpty() && QStringView(t).mid(i).startsWith(separator)) {
        i += separator.size();
        while (i < t.size() && IsAsciiDigit(t[i])) {
            fraction += static_cast<char>(t[i].unicode());
            ++i;
            ++digits;
        }
    }
    // Counts the digits on both sides, so a lone sign or separator is no number.
    if (digits == 0) return std::nullopt;
    number += whole.empty() ? "0" : whole;
    number += '.';
    number += fraction.empty() ? "0" : fraction;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        number += 'e';
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
            number += static_cast<char>(t[i].unicode());
            ++i;
        }
        const qsizetype expStart = i;
        while (i < t.size() && IsAsciiDigit(t[i])) {
            number += static_cast<char>(t[i].unicode());
            ++i;
        }
        // An exponent mark without digits, as in "1e", is refused.
        if (i == expStart) return std::nullopt;
    }
    // Whatever the steps above did not consume makes the text invalid, such as the second
    // separator in "1,2,3".
    if (i != t.size()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// ---------------------------------------------------------------- checking changes

int32_t TDecimalNumberEdit::IncompleteForm(const QString& text) const {
    const QString ds = DecimalSeparator();
    const bool decimals = Nachkommastellen() > 0;
    // The order of results matters to Change: 0 and above means unfinished but acceptable, and a
    // positive result is also the length of the text, used as the caret position.
    if (text.isEmpty()) return 0;
    if (text == QStringLiteral("-") && AllowsMinus()) return 1;
    if (text == ds && decimals) return 1;
    if (text == QStringLiteral("-") + ds && AllowsMinus() && decimals) return 2;
    return -1;
}

std::optional<double> TDecimalNumberEdit::FittingNumber(const QString& text) const {
    const QString ds = DecimalSeparator();
    const qsizetype separatorAt = text.indexOf(ds);
    if (separatorAt >= 0) {
        if (Nachkommastellen() == 0) return std::nullopt;
        // With a comma and two decimals, "12,345" has 6 - 2 - 1 = 3 characters after the separator
        // and is refused. Everything behind the separator counts, an exponent included.
        if (text.size() - separatorAt - ds.size() > Nachkommastellen()) return std::nullopt;
    }
    // Looks for a minus anywhere, so without a minus in the matrix "1e-2" is refused as well.
    if (text.contains(QLatin1Char('-')) && !AllowsMinus()) return std::nullopt;
    const std::optional<double> number = TextToNumber(text, ds);
    if (!number || std::fabs(*number) > largest_) return std::nullopt;
    return number;
}

// Unfinished texts count as 0 and are remembered like valid ones, so a refused change after "-"
// returns to "-". OnChange is not called for them.
void TDecimalNumberEdit::Change(const QString& text) {
    const int32_t incomplete = IncompleteForm(text);
    if (incomplete >= 0) {
        value_ = 0;
        lastText_ = text;
        if (incomplete > 0) cursorPos_ = incomplete;
        return;
    }
    if (const std::optional<double> number = FittingNumber(text)) {
        value_ = *number;
        lastText_ = text;
        if (OnChange) OnChange();
        return;
    }
    Refused();
}

void TDecimalNumberEdit::Refused() {
    // The last text that fitted comes back (and is checked again, which sets
    // the value); one that no longer fits a changed matrix gives way to an
    // empty text.
    QString back = lastText_;
    if (IncompleteForm(back) < 0 && !FittingNumber(back)) back.clear();
    // The restored text differs from the refused one, so textChanged fires and Change runs again.
    // This ends there, because the text now fits or is unfinished; for a valid number OnChange is
    // called.
    setText(back);
    // setText leaves the caret at the end, so it is moved back to the remembered place, limited to
    // the length of the restored text.
    setCursorPosition(std::clamp<int32_t>(cursorPos_, 0, static_cast<int32_t>(text().size())));
    Beep();
}

void TDecimalNumberEdit::Beep() {
    if (!warningTone_) return;
    if (beep_)
        beep_();
    else
        QApplication::beep();
}

// ---------------------------------------------------------------- keys, mouse, focus

void TDecimalNumberEdit::keyPressEvent(QKeyEvent* event) {
    RunEventGuarded([&] {
        // Taken before the key has any effect, so that Refused can return the caret to where it
        // was.
        cursorPos_ = cursorPosition();
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter) {
            // The handler is told of Enter, as 0 when the control consumes it, but what it writes
            // into key is not used here.
            char32_t key = enterKey_ ? 0 : U'\r';
            if (OnKeyPress) OnKeyPress(key);
            if (!enterKey_) {
                QLineEdit::keyPressEvent(event);
                return;
            }
            // Consumed here, so that no default button of the window is
            // pressed.
            event->accept();
            // Moving the focus leads to focusOutEvent, which puts the text into its standard form.
            focusNextChild();
            return;
        }
        // Shortcuts (copy, paste, cut, undo, select all), keys without a
        // character (caret movement, Delete), control characters (Backspace,
        // Escape for the window) and composed input of several characters
        // are the edit's own; what they change is checked as a change.
        const QList<uint> typed = event->text().toUcs4();
        const bool shortcut = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
        if (shortcut || typed.size() != 1 || typed[0] < 0x20 || typed[0] == 0x7F) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        const char32_t original = typed[0];
        char32_t key = original;
        const QString character = QString::fromUcs4(&key, 1);
        // Plus signs and exponents are stopped here, though a pasted "1e2" can still pass the
        // check of the whole text.
        const bool allowed = (key >= U'0' && key <= U'9') || key == U'-' || character == DecimalSeparator();
        bool refused = !allowed;
        // No second leading zero.
        if (allowed && key == U'0' && !hasSelectedText()) {
            const QString t = text();
            // A zero is refused at or before an existing leading zero: in "0,5" with the caret at
            // 0 or 1, but not at 2, so "0,05" can be typed. With a minus the limit moves by one.
            // Selected text is exempt because the key would replace it.
            refused = (t.startsWith(QStringLiteral("-0")) && cursorPos_ < 3) ||
                      (t.startsWith(QLatin1Char('0')) && cursorPos_ < 2);
        }
        if (refused) {
            key = 0;
            Beep();
        }
        // Called for refused keys too, so the handler can put a character in place of the 0.
        if (OnKeyPress) OnKeyPress(key);
        if (key == 0) {
            event->accept();
            return;
        }
        // An unchanged key takes the edit's normal path; a replaced one no longer matches the
        // event and is inserted as text. Either way Change checks the result.
        if (key == original)
            QLineEdit::keyPressEvent(event);
        else
            insert(QString::fromUcs4(&key, 1));
    });
}

void TDecimalNumberEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    RunEventGuarded([&] {
        // Read after the base class has handled the release, so it is the caret's new place.
        cursorPos_ = cursorPosition();
        if (OnClick) OnClick();
    });
}

void TDecimalNumberEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (!IsRealFocusChange(event->reason())) return;
    RunEventGuarded([&] {
        // The text found on entering becomes the one a refused change falls back to.
        lastText_ = text();
        cursorPos_ = cursorPosition();
        if (OnEnter) OnEnter();
    });
}

void TDecimalNumberEdit::focusOutEvent(QFocusEvent* event) {
    if (!IsRealFocusChange(event->reason())) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    RunEventGuarded([&] {
        // Done before the base class runs, because QLineEdit emits editingFinished there and its
        // receivers should find the final text. With two decimals "5," becomes "5,00", while an
        // unfinished "-" is cleared.
        if (IncompleteForm(text()) < 0) {
            setText(StandardForm(value_));
        } else {
            setText(QString());
            value_ = 0;
        }
    });
    QLineEdit::focusOutEvent(event);
    RunEventGuarded([&] {
        if (OnExit) OnExit();
    });
}

}  // namespace vor
