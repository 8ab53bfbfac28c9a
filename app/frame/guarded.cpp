/*
 * Turns an exception thrown by a piece of work into an error box and a false result. The message
 * is taken from the exception first, and the box opens after its handler has ended, in a second
 * try block.
 */
#include "app/frame/guarded.h"

#include <QApplication>
#include <QString>

#include <new>

#include "app/services/app_ui_services.h"

namespace vor::app {

void ShowErrorReport(UiServices& ui, QWidget* parent, const std::string& caption, const std::string& message) {
    TTaskDialogRequest request;
    request.Caption = QString::fromStdString(caption);
    request.Title = QString::fromStdString(caption);
    request.Text = QString::fromStdString(message);
    request.Icon = TTaskDialogIcon::tdiError;
    request.Buttons = {mrOk};
    request.DefaultButton = mrOk;
    ui.TaskDialog(parent, request);
}

bool Guarded(UiServices& ui, QWidget* parent, const std::string& caption, const std::function<void()>& body) {
    std::string message;
    try {
        body();
        return true;
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise take it and show
        // what().
        message = "Nicht genügend Arbeitsspeicher.";
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unbekannter Fehler.";
    }
    // The report itself must not throw into Qt either.
    try {
        ShowErrorReport(ui, parent, caption, message);
    } catch (...) {
    }
    return false;
}

// Qt stacks override cursors, so nested scopes each pop the one they pushed.
TBusyCursor::TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
TBusyCursor::~TBusyCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace vor::app
