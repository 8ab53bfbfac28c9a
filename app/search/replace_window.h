#pragma once
// The replace window: a non-modal tool window above the main window that
// finds a search text ("Suchen") and replaces the selected match
// ("Ersetzen") or every match at once ("Alles ersetzen") in the current
// document or in all documents, reporting the count. Each document's
// replace-all is one undo step of that document. The window takes its
// place and choices from the current preset when shown and writes them
// back when hidden.


#include <functional>
#include <memory>
#include <string>

#include "app/search/search_tool_window.h"

namespace Ui {
class TfrmErsetzen;
}

namespace vor::app {

class MainWindow;
class TSearchMemo;

class TfrmErsetzen : public TSearchToolWindow {
    Q_OBJECT
public:
    explicit TfrmErsetzen(MainWindow& main);
    ~TfrmErsetzen() override;

    // The replace command: closes the other search windows (closeOthers),
    // takes the selection as the search text and shows the window, or puts
    // the text into its search box when it is showing.
    void actBearbeitenErsetzenExecute(const std::function<void()>& closeOthers);
    TSearchMemo* ReplaceBox() const;

    void btnSuchenClick();
    void btnErsetzenClick();
    void btnAlleErsetzenClick();

protected:
    void FormShow() override;
    void LoadFromPreset(bool showing) override;
    void StoreIntoPreset() override { FormCloseQuery(); }

private:
    void FormCloseQuery();
    void memoSuchtextChange();
    // Takes the search and replacement texts; false without a document.
    bool TakeTexts();
    void ReportReplacedCount(int32_t count);
    // After a replace-all: the not-found or the count message, then close.
    void FinishReplaceAll(int32_t count);

    std::unique_ptr<Ui::TfrmErsetzen> ui_;
};

}  // namespace vor::app
