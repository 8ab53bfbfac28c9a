#pragma once
// The find window: a non-modal tool window above the main window that
// collects a search text and options and searches the current document
// forwards, backwards or from the start, or every document in turn; or
// hands the text to the match list. Find next (F3) repeats the last search
// forwards without the window. The window takes its place and choices from
// the current preset when shown and writes them back when hidden.

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

#include "editor/search_replace_options.h"

namespace Ui {
class TfrmSuchen;
}

namespace vor::app {

class MainWindow;
class TSuchMemo;

class TfrmSuchen : public QDialog {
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
    // A recent-search entry was chosen: its text goes into the search box.
    void SuchtextSetzen(const std::string& text);
    // The number of documents changed.
    void DokumentanzahlGeaendert(int32_t count);

    // Shows the match list with the given text and runs its search; set by
    // whoever builds the match list. Unset, listing does nothing.
    std::function<void(const std::string& firstLine)> ShowMatchList;

    TSuchMemo* SearchBox() const;
    // The next search is the first one since the window was shown, its
    // text changed or a start choice was clicked.
    bool VonAnfang() const { return vonAnfang_; }

    void btnSuchenClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void FormDeactivate();
    void memoSuchtextChange();
    void Suchen();
    void InAllenDateienSuchen();

    MainWindow& main_;
    std::unique_ptr<Ui::TfrmSuchen> ui_;
    bool vonAnfang_ = true;
};

}  // namespace vor::app
