#pragma once
// The two panes of the main window: which tabs each tab row holds, showing a
// document in its pane, splitting side by side or one above the other and
// rejoining, the layout of the panes, the mouse on the tab rows and the two
// clickable items of each status panel.
//
// In the single view the first row holds one tab per document, in document
// order. While split, the second row holds the one document Z that was
// current at the split (the second pane is left of or above the first), and
// tab k of the first row stands for document k below Z and k + 1 from Z on.

#include <QObject>
#include <QPoint>

#include <cstdint>
#include <functional>

#include "app/frame/window_links.h"

namespace vor::app {

class TTabRow;

class TPaneLayout : public QObject, public PaneLayout {
    Q_OBJECT
public:
    explicit TPaneLayout(MainWindow& window);

    // Takes over the geometry of the two rows and connects the rows and
    // the status panels.
    void Join();

    // ---- PaneLayout
    void AnsichtZusammenfuehren() override;
    void FormResize() override;
    void ShowDocument(int32_t index) override;

    // Moves the current document into the second pane (the view mode is
    // set already).
    void AnsichtTeilen();
    void actAnsichtEinzelfensterExecute() override;
    void actAnsichtNebeneinanderExecute() override;
    void actAnsichtUebereinanderExecute() override;

    // The mouse and the selection of the tab rows.
    void TabControl1Change(int tab);
    void TabControl1MouseDown(int tab, Qt::MouseButton button, QPoint globalPos);
    void TabControl2MouseDown(int tab, Qt::MouseButton button, QPoint globalPos);
    // The status panels' side-bar buttons and insert-mode labels.
    void sbStatus1BtnLeistLEinAusClick();
    void sbStatus2BtnLeistLEinAusClick();
    void lblStatus1Label3Click();
    void lblStatus2Label3Click();

    // ---- queries
    // The view is split (the second row shows a document).
    bool IsSplit() const;
    // The document a tab of the first row stands for.
    int32_t DocumentOfTab(int tab) const;
    // The tab of the first row that shows a document (-1 for the second
    // pane's document).
    int32_t TabOfDocument(int32_t document) const;
    int32_t TabInItsRow(int32_t document) const override;
    // The document the first pane shows, -1 when it shows none.
    int32_t FirstPaneDocument() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Splits in view mode `mode` (1 side by side, 2 one above the other).
    void Split(int32_t mode);
    void Guarded(const std::function<void()>& body);

    MainWindow& window_;
};

}  // namespace vor::app
