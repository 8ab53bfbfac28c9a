#pragma once
// The search windows as the main window sees them: the find and replace
// windows (created hidden once and reused), the find, replace and find-next
// commands, and the links through which the match list joins in (it is
// built apart and wired to these hooks).

#include <QObject>

#include <functional>
#include <string>

#include "app/frame/window_links.h"

namespace vor::app {

class MainWindow;
class TfrmErsetzen;
class TfrmSuchen;

class TSearchWindows : public SearchWindows {
public:
    // Creates the two windows and makes them the main window's tool
    // windows of their names.
    explicit TSearchWindows(MainWindow& main);

    void CloseAll() override;
    void DocumentEntered() override;
    void DocumentLeft() override;
    void DocumentCountChanged(int32_t count) override;
    void RecentSearchChosen(const std::string& text) override;
    void LeavePreset() override;
    void EnterPreset() override;
    void actBearbeitenSuchenExecute() override;
    void actBearbeitenErsetzenExecute() override;
    void actBearbeitenWeitersuchenExecute() override;

    TfrmSuchen& Suchen() const { return *findWindow_; }
    TfrmErsetzen& Ersetzen() const { return *replaceWindow_; }

    // The match list's part: closing it, an editor got or lost the focus,
    // a recent-search entry was chosen, a preset switch. Unset hooks do
    // nothing.
    std::function<void()> MatchListClose;
    std::function<void()> MatchListDocumentEntered;
    std::function<void()> MatchListDocumentLeft;
    std::function<void(const std::string& text)> MatchListRecentSearch;
    std::function<void()> MatchListLeavePreset;
    std::function<void()> MatchListEnterPreset;

private:
    MainWindow& main_;
    TfrmSuchen* findWindow_;
    TfrmErsetzen* replaceWindow_;
};

}  // namespace vor::app
