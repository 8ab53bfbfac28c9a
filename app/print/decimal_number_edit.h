#pragma once
// A single-line edit that accepts only a decimal number fitting a picture,
// its matrix: "999,9" allows numbers up to 999.9 with at most one decimal,
// "-99" whole numbers from -99 to 99. Typed keys are filtered, the whole text
// is checked after every change and falls back to the last text that fitted
// (with a warning beep), the number is kept as Value(), Enter moves to the
// next control, and leaving the control shows the value in its standard
// form. The print window's page margins are such controls.
//
// The decimal separator is the user's locale's (QLocale()) at the moment of
// use; a matrix may be written with a full stop or a comma, in any locale.

#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace vor {

class TDecimalNumberEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TDecimalNumberEdit(QWidget* parent = nullptr);

    // Enter moves the focus to the next control instead of reaching the
    // window (its default button); default true.
    bool EnterKey() const { return enterKey_; }
    void SetEnterKey(bool value) { enterKey_ = value; }

    // Beep when a key or a change is refused; default true.
    bool WarningTone() const { return warningTone_; }
    void SetWarningTone(bool value) { warningTone_ = value; }

    // The number the text stands for (0 for an empty or incomplete text).
    // Setting a different value shows its standard form, which is checked
    // like any other change: a value that does not fit the matrix is
    // refused and the previous text and value return.
    double Value() const { return value_; }
    void SetValue(double value);

    // The picture, shown with the current decimal separator. Setting it
    // takes "." and "," as the decimal separator and leaves the text alone;
    // a picture that is not an optional "-", digits and optionally the
    // separator with digits is refused with std::invalid_argument.
    QString Matrix() const;
    void SetMatrix(const QString& picture);

    // The decimals the matrix allows, and the format mask of the standard
    // form ("0." followed by that many zeros).
    int32_t Nachkommastellen() const;
    QString FormatMaske() const;
    // The value as the control shows it on leaving: rounded to the allowed
    // decimals, at least one digit before the separator, no grouping.
    QString StandardForm(double value) const;

    // The beep of a refused key or change (the application's beep by
    // default; the main window passes its UI services' beep).
    void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

    // Events. OnChange: after a change to a valid number. OnKeyPress: a
    // typed character after the filter (0 when refused; the handler may
    // replace or refuse it). OnClick, OnEnter, OnExit: after the control's
    // own handling of a click, of getting and of losing the focus.
    std::function<void()> OnChange;
    std::function<void(char32_t& key)> OnKeyPress;
    std::function<void()> OnClick;
    std::function<void()> OnEnter;
    std::function<void()> OnExit;

    // The number a text stands for by the conversion the control uses:
    // blanks around it are ignored, an optional sign, digits with at most one
    // `separator` (digits may end in it), an optional exponent ("1e2"); any
    // other character (a thousands separator, a full stop that is not the
    // separator) makes it fail, and so does a number beyond double's range.
    static std::optional<double> TextToNumber(const QString& text, const QString& separator);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static QString DecimalSeparator();
    bool AllowsMinus() const { return matrix_.startsWith(QLatin1Char('-')); }
    // Which of the incomplete forms (empty, "-", the separator, "-" and the
    // separator) the text is, as the caret position it leaves; -1 for none.
    int32_t IncompleteForm(const QString& text) const;
    // The number of a text that fits the matrix.
    std::optional<double> FittingNumber(const QString& text) const;
    void Change(const QString& text);
    void Refused();
    void Beep();

    // The picture with "." as its separator, whatever the locale.
    QString matrix_;
    double largest_ = 0;
    bool enterKey_ = true;
    bool warningTone_ = true;
    double value_ = 0;
    QString lastText_;
    int32_t cursorPos_ = 0;
    std::function<void()> beep_;
};

}  // namespace vor
