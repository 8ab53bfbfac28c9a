#pragma once
// The find window: a non-modal tool window above the main window that
// collects a search text and options and searches the current document
// forwards, backwards or from the start, or every document in turn; or
// hands the text to the match list. Find next (F3) repeats the last search
// forwards without the window. The window takes its place and choices from
// the current preset when shown and writes them back when hidden.


#include <functional>
#include <memory>
#include <string>

#include "app/search/search_tool_window.h"
#include "editor/search_replace_options.h"

namespace Ui {
class TfrmSuchen;
}

namespace vor::app {

class MainWindow;
class TSearchMemo;

class TfrmSuchen : public TSearchToolWindow {
    Q_OBJECT
public:
    explicit TfrmSuchen(MainWindow& main);
    ~TfrmSuchen() override;

    // The find command: closes the other search windows (closeOthers),
    // takes the selection as the search text and shows the window, or puts
    // the text into its search box when it is showing.
    void actBearbeitenSuchenExecute(const std::function<void()>& closeOthers);
    // Find next: the last search again, forwards from the caret.
    void actBearbeitenWeitersuchenExecute();

    // Shows the match list with the given text and runs its search; set by
    // whoever builds the match list. Unset, listing does nothing.
    std::function<void(const std::string& firstLine)> ShowMatchList;

    void btnSuchenClick();

protected:
    void FormShow() override;
    void LoadFromPreset(bool showing) override;
    void StoreIntoPreset() override { FormDeactivate(); }

private:
    void FormDeactivate();
    void memoSuchtextChange();
    void Suchen();
    void FindInAllDocuments();

    std::unique_ptr<Ui::TfrmSuchen> ui_;
};

}  // namespace vor::app
