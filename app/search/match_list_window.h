#pragma once
// The match list: every occurrence of a one-line search text in the current
// document as a table of line, column and line text; choosing a row selects
// that occurrence in the editor. It has a search box and options of its own
// (ListenSuchtext, ListenSuchOptionen in the application state) and is
// non-modal and resizable; its bounds come from the current preset when it
// is shown and go back there when it is hidden.

#include <QDialog>
#include <QKeySequence>

#include <functional>
#include <memory>
#include <string>

#include "app/search/match_list_model.h"
#include "editor/search_replace_options.h"

class QAction;
class QLineEdit;
class QMenu;
class QTableView;
class QToolButton;

namespace Ui {
class TfrmFundstellen;
}

namespace vor {
class TVorEdit;
}

namespace vor::app {

class MainWindow;

class TfrmFundstellen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFundstellen(MainWindow& main);
    ~TfrmFundstellen() override;

    // ---- for the other windows
    // Shows the window with the options of the last find or replace search
    // and lists the occurrences of text (one line) in the current document.
    void ShowSearch(const std::string& text);
    // A recent-search entry was chosen: it becomes the search text, and
    // while the window is showing the list is built for it.
    void SetSearchText(const std::string& text);
    // An editor got the focus: while the window is showing, the list is
    // built anew for the now current document.
    void DocumentEntered();
    // The current editor lost the focus: no row stays chosen.
    void DocumentLeft();
    // While the window shows: its bounds go into the current preset before
    // another one becomes current, and it takes the new one's after.
    void LeavePreset();
    void EnterPreset();

    // ---- the window's own operations
    // Builds the list for the current document; the editor's caret,
    // selection and first visible line stay as they were. False when the
    // search failed (reported; the list is then unchanged).
    bool SucheFundstellen();
    // The list search of the tool button and of Enter: builds the list and
    // chooses its first row.
    void tbToolBarListSucheSuchenClick();
    void tbToolBarListSucheLoechenClick();

    // ---- parts (for the command states and tests)
    QLineEdit* Suchtext() const;
    QTableView* List() const;
    TMatchListModel& Model() { return model_; }
    QMenu* Optionen() const { return popSuchOptionen_; }
    QToolButton* Button(const char* objectName) const;

    // Alt+O: opens the options menu from anywhere in the window.
    static QKeySequence OptionsKey();
    // The background of a search box whose text was not found ($7D7DFF).
    static QColor NotFoundColor();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void LoadBounds();
    void SaveBounds();
    void CheckMarksFrom(TVorSearchReplaceOptions options);
    void ColumnWidths();
    void lvFundstellenSelectItem(int32_t row);
    void ColorSearchText(bool notFound);
    bool Guard(const std::function<void()>& body);
    TVorEdit* CurrentEditor() const;

    MainWindow& main_;
    std::unique_ptr<Ui::TfrmFundstellen> ui_;
    TMatchListModel model_;
    QMenu* popSuchOptionen_ = nullptr;
    QAction* menSuchOptGanzesWort_ = nullptr;
    QAction* menSuchOptGrossKlein_ = nullptr;
};

}  // namespace vor::app
