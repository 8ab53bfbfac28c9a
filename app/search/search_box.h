#pragma once
// The multi-line search and replacement boxes of the find and replace
// windows: Enter goes to the window's default button instead of breaking
// the line, and with the preset's decimal-key swap the numeric keypad's
// decimal key types "." (the main keyboard's comma key is left alone). The
// box's own clipboard keys (Ctrl+X, Ctrl+C, Ctrl+V) and Delete stay the
// box's. Tab goes on to the next control; in a box whose Tab types a tab
// (tabChangesFocus off) Ctrl+Tab does. Shift+Tab always goes back.

#include <QPlainTextEdit>

#include <functional>
#include <string>

namespace vor::app {

class TSearchMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TSearchMemo(QWidget* parent = nullptr);

    // Whether the decimal key becomes "." (read at each key press).
    std::function<bool()> KommaTausch;
    // The last key pressed was the keypad's decimal key.
    bool KeypadKomma() const { return keypadComma_; }

    // The text as the program keeps it: lines joined by CR LF.
    std::string Text() const;
    // The first line of the text.
    QString FirstLine() const;
    // The number of lines (an empty box holds one).
    int LineCount() const;
    // Shows a kept text (CR LF, CR or LF between lines).
    void SetText(const std::string& text);

    // The not-found colour of the background, or back to the default.
    void SetNotFound(bool notFound);
    bool IsNotFound() const { return notFound_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool keypadComma_ = false;
    bool notFound_ = false;
};

// The light red of a search without result ($7D7DFF as blue-green-red).
QColor NotFoundColor();

}  // namespace vor::app
