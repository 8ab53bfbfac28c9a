/*
 * Passes search commands and notices from the main window on to the find window, the replace
 * window and the match list. The two windows exist from construction on, while the match list is
 * reached through hooks that may be unset; each is tested first, because calling an empty
 * std::function throws.
 */
#include "app/search/search_windows.h"

#include "app/frame/main_window.h"
#include "app/search/find_window.h"
#include "app/search/replace_window.h"

namespace vor::app {

TSearchWindows::TSearchWindows(MainWindow& main)
    : main_(main), findWindow_(new TfrmSuchen(main)), replaceWindow_(new TfrmErsetzen(main)) {
    main_.SetToolWindow(findWindow_);
    main_.SetToolWindow(replaceWindow_);
}

// The callback closes the match list and the other window, but not the window the command is for.
void TSearchWindows::actBearbeitenSuchenExecute() {
    findWindow_->actBearbeitenSuchenExecute([this] {
        if (MatchListClose) MatchListClose();
        replaceWindow_->close();
    });
}

void TSearchWindows::actBearbeitenErsetzenExecute() {
    replaceWindow_->actBearbeitenErsetzenExecute([this] {
        if (MatchListClose) MatchListClose();
        findWindow_->close();
    });
}

void TSearchWindows::actBearbeitenWeitersuchenExecute() { findWindow_->actBearbeitenWeitersuchenExecute(); }

void TSearchWindows::CloseAll() {
    findWindow_->close();
    replaceWindow_->close();
    // Without the hook the list is looked up by its name, and a null result leaves nothing to
    // close.
    if (MatchListClose)
        MatchListClose();
    else if (QDialog* list = main_.MadeToolWindow(QStringLiteral("frmFundstellen")))
        list->close();
}

void TSearchWindows::DocumentEntered() {
    if (MatchListDocumentEntered) MatchListDocumentEntered();
}

void TSearchWindows::DocumentLeft() {
    if (MatchListDocumentLeft) MatchListDocumentLeft();
}

void TSearchWindows::DocumentCountChanged(int32_t count) {
    findWindow_->DocumentCountChanged(count);
    replaceWindow_->DocumentCountChanged(count);
}

void TSearchWindows::RecentSearchChosen(const std::string& text) {
    findWindow_->SetSearchText(text);
    replaceWindow_->SetSearchText(text);
    if (MatchListRecentSearch) MatchListRecentSearch(text);
}

// Has to run while the old preset is still current, and EnterPreset once the new one is.
void TSearchWindows::LeavePreset() {
    findWindow_->LeavePreset();
    replaceWindow_->LeavePreset();
    if (MatchListLeavePreset) MatchListLeavePreset();
}

void TSearchWindows::EnterPreset() {
    findWindow_->EnterPreset();
    replaceWindow_->EnterPreset();
    if (MatchListEnterPreset) MatchListEnterPreset();
}

}  // namespace vor::app
