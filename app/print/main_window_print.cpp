// The main window's printing: the print window and the print command.

#include "app/files/status_notices.h"
#include "app/frame/main_window.h"
#include "app/frame/q_string.h"
#include "app/print/print_window.h"

namespace vor::app {

void MainWindow::CreatePrintWindow() {
    SetToolWindowMaker(QStringLiteral("frmDrucken"), [this] {
        auto* window = new TfrmDrucken(state_, ui_, this);
        window->OnWaitsOver = [this] { EndWaitingNotice(); };
        window->OnPrintBegins = [this] { return WaitsTold(); };
        window->OnWrittenIntoFile = [this](int begun, const std::string& file) {
            TellDoneAfterWait(begun, state_.AktTextfenster,
                              MakeNotice(TNoticeKind::nkSavedAfterWait, QStringLiteral(" (") + Q(file) + QStringLiteral(")")));
        };
        // A print to a file that waited: what came meanwhile is dropped
        // once the print window's handler is done.
        window->OnHandled = [this] { RunGuarded([this] { DropHeldInput(); }); };
        return window;
    });
}

void MainWindow::actDateiDruckenExecute() {
    if (state_.AktTextfenster < 0 || state_.AktTextfenster >= DocumentCount()) return;
    auto* window = qobject_cast<TfrmDrucken*>(ToolWindow(QStringLiteral("frmDrucken")));
    if (window == nullptr) return;
    // Modal to the whole program; the handler does not wait for it to close.
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace vor::app
