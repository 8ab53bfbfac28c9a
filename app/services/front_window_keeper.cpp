/*
 * Wraps another UiServices and brings back the earlier window and focus after each dialog it
 * forwards. The dialog methods hand Keeping a lambda; Keeping calls Front, runs the inner dialog
 * and then calls ReturnTo. TaskDialog may also add a sentence to the message before it is shown.
 * Beep and OpenUrl go straight to the inner services.
 */
#include "app/services/front_window_keeper.h"

#include <QApplication>

#include "app/files/status_notices.h"

namespace vor::app {

// Both members are QPointers, so either turns null by itself when its widget is destroyed while
// the dialog is open. With no active window in this application both stay null, and ReturnTo then
// does nothing.
TFrontWindowKeeper::TFront TFrontWindowKeeper::Front() {
    TFront front;
    front.Window = QApplication::activeWindow();
    if (front.Window != nullptr) front.Focus = front.Window->focusWidget();
    return front;
}

void TFrontWindowKeeper::ReturnTo(const TFront& front) {
    QWidget* window = front.Window.data();
    if (window == nullptr || !window->isVisible()) return;
    if (QApplication::activeWindow() != window) {
        window->raise();
        window->activateWindow();
    }
    // The control gets the focus now when its window is active, or as soon
    // as the window manager has activated it.
    QWidget* focus = front.Focus.data();
    // A control that was moved to another window, hidden or disabled in the meantime is left
    // alone. One that is still its window's focus widget is not focused a second time.
    if (focus != nullptr && focus->window() == window && focus->isVisible() && focus->isEnabled() &&
        window->focusWidget() != focus)
        focus->setFocus(Qt::ActiveWindowFocusReason);
}

int TFrontWindowKeeper::TaskDialog(QWidget* parent, const TTaskDialogRequest& request) {
    return Keeping([&] {
        if (!droppedKeys_ || droppedKeys_() == 0) return inner_.TaskDialog(parent, request);
        // The request is const, so the sentence goes into a copy. A text "A" becomes "A", a blank
        // line and the sentence; an empty text becomes the sentence alone, without leading line
        // breaks.
        TTaskDialogRequest told = request;
        told.Text += (told.Text.isEmpty() ? QString() : QStringLiteral("\r\n\r\n")) + DroppedInputSentence();
        return inner_.TaskDialog(parent, told);
    });
}

QStringList TFrontWindowKeeper::OpenFiles(QWidget* parent, const TFileDialogRequest& request) {
    return Keeping([&] { return inner_.OpenFiles(parent, request); });
}

std::optional<QString> TFrontWindowKeeper::SaveFile(QWidget* parent, const TFileDialogRequest& request) {
    return Keeping([&] { return inner_.SaveFile(parent, request); });
}

std::optional<QString> TFrontWindowKeeper::ChooseFolder(QWidget* parent, const QString& title,
                                                        const QString& folder) {
    return Keeping([&] { return inner_.ChooseFolder(parent, title, folder); });
}

std::optional<QFont> TFrontWindowKeeper::ChooseFont(QWidget* parent, const QFont& initial) {
    return Keeping([&] { return inner_.ChooseFont(parent, initial); });
}

std::optional<QColor> TFrontWindowKeeper::ChooseColor(QWidget* parent, const QColor& initial) {
    return Keeping([&] { return inner_.ChooseColor(parent, initial); });
}

void TFrontWindowKeeper::Beep() { inner_.Beep(); }

bool TFrontWindowKeeper::OpenUrl(const QUrl& url) { return inner_.OpenUrl(url); }

std::optional<TFontChoice> TFrontWindowKeeper::ChooseFontWithColor(QWidget* parent, const TFontChoice& initial) {
    return Keeping([&] { return inner_.ChooseFontWithColor(parent, initial); });
}

bool TFrontWindowKeeper::PrinterSetup(QWidget* parent, PrinterService& printer) {
    return Keeping([&] { return inner_.PrinterSetup(parent, printer); });
}

}  // namespace vor::app
