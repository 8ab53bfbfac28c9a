/*
 * Divides the window's client area between two tab rows and keeps tab indices, visible editors and
 * the current document in step. The window's state holds the view mode (Ansicht), the second
 * pane's document (ZweitesTextfenster, called Z here) and the first pane's document at the split.
 * Mouse and tab signals are turned into document indices and passed to the window's
 * TextfensterAnzeigen, which calls back into ShowDocument. Splitting moves an editor widget into
 * the second row, and rejoining moves it back to its old tab position. Join has to run before the
 * rows react to anything.
 */
#include "app/frame/pane_layout.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>

#include "app/frame/action_table.h"
#include "app/frame/main_window.h"
#include "app/frame/tab_row.h"
#include "app/settings/preset_application.h"
#include "display/gutter/gutter.h"
#include "editor/edit.h"

namespace vor::app {

TPaneLayout::TPaneLayout(MainWindow& window) : window_(window) {}

// Signal and resize handlers run through the window's RunGuarded, as its own focus handlers do.
void TPaneLayout::Guarded(const std::function<void()>& body) { window_.RunGuarded(body); }

// Meant to run once: a second call would connect every signal again, and each click would then be
// handled twice.
void TPaneLayout::Join() {
    TTabRow* row1 = window_.TabControl1();
    TTabRow* row2 = window_.TabControl2();
    // The rows are placed by FormResize alone: the halves follow the
    // window's size exactly, whatever the rows' own size hints say.
    QWidget* client = row1->parentWidget();
    // Deleting a layout leaves its widgets alive, and deleting null does nothing, so this also
    // holds for a client without a layout.
    delete client->layout();
    client->installEventFilter(this);

    // Only the first row reports a changed selection. The second holds the single tab of Z, so its
    // mouse presses are enough.
    connect(row1->Tabs(), &QTabBar::currentChanged, this, [this](int tab) { Guarded([&] { TabControl1Change(tab); }); });
    connect(row1, &TTabRow::tabMousePressed, this, [this](int tab, Qt::MouseButton button, QPoint globalPos) {
        Guarded([&] { TabControl1MouseDown(tab, button, globalPos); });
    });
    connect(row2, &TTabRow::tabMousePressed, this, [this](int tab, Qt::MouseButton button, QPoint globalPos) {
        Guarded([&] { TabControl2MouseDown(tab, button, globalPos); });
    });
    const QIcon sideBar = ActionImage("sidebar-expand-left");
    for (TTabRow* row : {row1, row2}) {
        row->SideBarButton()->setIcon(sideBar);
        row->SideBarButton()->setToolTip(QStringLiteral("Seitenleiste ein/aus"));
    }
    connect(row1->SideBarButton(), &QToolButton::clicked, this,
            [this] { Guarded([&] { sbStatus1BtnLeistLEinAusClick(); }); });
    connect(row2->SideBarButton(), &QToolButton::clicked, this,
            [this] { Guarded([&] { sbStatus2BtnLeistLEinAusClick(); }); });
    connect(row1, &TTabRow::insertModeLabelClicked, this, [this] { Guarded([&] { lblStatus1Label3Click(); }); });
    connect(row2, &TTabRow::insertModeLabelClicked, this, [this] { Guarded([&] { lblStatus2Label3Click(); }); });
}

bool TPaneLayout::eventFilter(QObject* watched, QEvent* event) {
    // The event arrives when the client already has its new size, so FormResize can read it from
    // the widget. The event is only observed and still reaches the client.
    if (event->type() == QEvent::Resize && watched == window_.TabControl1()->parentWidget())
        Guarded([&] { FormResize(); });
    return QObject::eventFilter(watched, event);
}

// ---- queries

bool TPaneLayout::IsSplit() const {
    // The view mode alone is not enough: Split sets it before the editor has moved. The view
    // counts as split only once Z's editor sits in the second row.
    const AppState& state = window_.State();
    const int32_t z = state.ZweitesTextfenster;
    return state.Ansicht > 0 && z >= 0 && z < state.DocumentCount() &&
           window_.Editor(z)->parentWidget() == window_.TabControl2()->Client();
}

// With four documents and Z = 1, tabs 0, 1 and 2 stand for documents 0, 2 and 3. A negative tab,
// as for a click beside the tabs, gives -1, which TextfensterAnzeigen ignores.
int32_t TPaneLayout::DocumentOfTab(int tab) const {
    if (tab < 0) return -1;
    return IsSplit() && tab >= window_.State().ZweitesTextfenster ? tab + 1 : tab;
}

// The inverse of DocumentOfTab: with Z = 1, document 3 is on tab 2 and document 0 stays on tab 0.
int32_t TPaneLayout::TabOfDocument(int32_t document) const {
    if (!IsSplit()) return document;
    const int32_t z = window_.State().ZweitesTextfenster;
    if (document == z) return -1;
    return document > z ? document - 1 : document;
}

// Z is the only document in the second row, so its tab there is 0.
int32_t TPaneLayout::TabInItsRow(int32_t document) const {
    return IsSplit() && document == window_.State().ZweitesTextfenster ? 0 : TabOfDocument(document);
}

int32_t TPaneLayout::FirstPaneDocument() const {
    QWidget* client = window_.TabControl1()->Client();
    for (int32_t i = 0; i < window_.DocumentCount(); ++i) {
        // isHidden asks for the editor's own hidden flag, so the answer does not depend on whether
        // the window is on screen.
        TVorEdit* edit = window_.Editor(i);
        if (edit->parentWidget() == client && !edit->isHidden()) return i;
    }
    return -1;
}

// ---- showing, splitting, rejoining

void TPaneLayout::ShowDocument(int32_t index) {
    const int32_t count = window_.DocumentCount();
    if (index < 0 || index >= count) return;
    TTabRow* row1 = window_.TabControl1();
    if (!IsSplit()) {
        for (int32_t i = 0; i < count; ++i) window_.Editor(i)->setVisible(i == index);
        row1->SelectTab(index);
        return;
    }
    const AppState& state = window_.State();
    const int32_t z = state.ZweitesTextfenster;
    // The first pane shows one document; the second always shows Z.
    int32_t first = index;
    if (index == z) {
        // Showing Z brings back the document the first pane showed right
        // after the split.
        first = state.ErstesTextfensterGeteilt;
        // A remembered index that is out of range or equal to Z cannot fill the first pane.
        // Document 1 steps in when Z is 0, otherwise document 0.
        if (first < 0 || first >= count || first == z) first = z == 0 ? 1 : 0;
    }
    for (int32_t i = 0; i < count; ++i) window_.Editor(i)->setVisible(i == z || i == first);
    // The first pane's document is never Z here, so TabOfDocument does not return -1.
    row1->SelectTab(TabOfDocument(first));
}

void TPaneLayout::AnsichtTeilen() {
    AppState& state = window_.State();
    const int32_t count = state.DocumentCount();
    const int32_t z = state.AktTextfenster;
    // Two documents at least: the first pane needs one of its own.
    if (count < 2 || z < 0 || z >= count) {
        // Split has set the mode already. Left above zero, it would make FormResize give the first
        // row only half the area.
        state.Ansicht = 0;
        return;
    }
    // Z must be stored before the editor moves, because IsSplit and the tab conversions read it
    // from then on.
    state.ZweitesTextfenster = z;
    TTabRow* row1 = window_.TabControl1();
    TTabRow* row2 = window_.TabControl2();
    TVorEdit* edit = window_.Editor(z);
    row2->AddEditor(edit);
    row2->show();
    row2->Tabs()->setTabText(0, MainWindow::TabText(window_.Document(z)));
    row2->SelectTab(0);
    {
        // Removing the selected tab emits currentChanged, which would show another document in the
        // middle of the move.
        const QSignalBlocker block(row1->Tabs());
        if (z < row1->Tabs()->count()) row1->Tabs()->removeTab(z);
    }
    // The right-hand neighbour fills the first pane, or the left-hand one when Z is last: of three
    // documents, Z = 0 gives 1 and Z = 2 gives 1.
    state.ErstesTextfensterGeteilt = z == count - 1 ? z - 1 : z + 1;
    window_.TextfensterAnzeigen(state.ErstesTextfensterGeteilt);
    // The split document stays current.
    window_.FocusEditor(z);
    FormResize();
}

void TPaneLayout::AnsichtZusammenfuehren() {
    AppState& state = window_.State();
    // Asked before the mode is cleared, since IsSplit is false as soon as Ansicht is 0.
    const bool split = IsSplit();
    state.Ansicht = 0;
    if (!split) return;
    const int32_t z = state.ZweitesTextfenster;
    TTabRow* row1 = window_.TabControl1();
    TVorEdit* edit = window_.Editor(z);
    edit->hide();
    row1->AddEditor(edit);
    {
        // The mark "*" comes back with the next status update while the
        // document is current.
        const QSignalBlocker block(row1->Tabs());
        // Inserting at Z restores the rule that tab k is document k, on which closing a document
        // relies.
        row1->Tabs()->insertTab(z, MainWindow::TabText(window_.Document(z)));
    }
    window_.TabControl2()->hide();
    state.ZweitesTextfenster = 0;
    // The mode is 0 by now, so ShowDocument takes its single-view path and hides every editor but
    // the current one.
    window_.TextfensterAnzeigen(state.AktTextfenster);
    FormResize();
}

void TPaneLayout::FormResize() {
    TTabRow* row1 = window_.TabControl1();
    TTabRow* row2 = window_.TabControl2();
    const QWidget* client = row1->parentWidget();
    const int width = client->width();
    const int height = client->height();
    switch (window_.State().Ansicht) {
    case 1: {
        // Side by side: the second pane on the left gets the odd pixel.
        const int half = width / 2;
        // For a width of 801, half is 400: the second row covers 0 to 400 and the first starts at
        // 401.
        row1->setGeometry(width - half, 0, half, height);
        row2->setGeometry(0, 0, width - half, height);
        break;
    }
    case 2: {
        // One above the other: the second pane on top.
        const int half = height / 2;
        row1->setGeometry(0, height - half, width, half);
        row2->setGeometry(0, 0, width, height - half);
        break;
    }
    default:
        row1->setGeometry(0, 0, width, height);
        break;
    }
}

void TPaneLayout::Split(int32_t mode) {
    AppState& state = window_.State();
    if (state.DocumentCount() < 2) return;
    // Rejoining first puts the old Z back, so that the document current now becomes the new Z. It
    // also clears the mode, which is why the mode is set afterwards.
    if (state.Ansicht > 0) AnsichtZusammenfuehren();
    state.Ansicht = mode;
    AnsichtTeilen();
}

void TPaneLayout::actAnsichtEinzelfensterExecute() {
    if (window_.State().Ansicht > 0) AnsichtZusammenfuehren();
}

void TPaneLayout::actAnsichtNebeneinanderExecute() { Split(1); }

void TPaneLayout::actAnsichtUebereinanderExecute() { Split(2); }

// ---- the tab rows

void TPaneLayout::TabControl1Change(int tab) {
    // An emptied tab bar reports -1, for which no document is shown.
    window_.TabControl1()->SelectTab(tab);
    window_.TextfensterAnzeigen(DocumentOfTab(tab));
}

void TPaneLayout::TabControl1MouseDown(int tab, Qt::MouseButton button, QPoint globalPos) {
    TTabRow* row1 = window_.TabControl1();
    if (button == Qt::LeftButton) {
        // In the single view the tab bar selects by itself. While split, a
        // click brings the first pane's document back into focus, also on
        // the selected tab; beside the tabs it clears the selection.
        if (window_.TabControl2()->isHidden()) return;
        row1->SelectTab(tab);
        window_.TextfensterAnzeigen(DocumentOfTab(tab));
        return;
    }
    if (button != Qt::MiddleButton && button != Qt::RightButton) return;
    if (tab < 0) return;
    row1->SelectTab(tab);
    // Closing and the menu's commands act on the current document, so the clicked one is made
    // current first.
    window_.TextfensterAnzeigen(DocumentOfTab(tab));
    if (button == Qt::MiddleButton) {
        if (window_.DocumentCount() > 1) window_.actDateiSchliessenExecute();
    } else if (QMenu* menu = window_.Menu(QStringLiteral("popTabs"))) {
        // The click may have changed the current document, so the command states are refreshed
        // before the menu opens.
        window_.CommandStatesUpdate();
        menu->popup(globalPos);
    }
}

void TPaneLayout::TabControl2MouseDown(int tab, Qt::MouseButton button, QPoint globalPos) {
    if (!IsSplit()) return;
    const int32_t z = window_.State().ZweitesTextfenster;
    switch (button) {
    case Qt::LeftButton:
        window_.TabControl2()->SelectTab(tab);
        window_.FocusEditor(z);
        break;
    case Qt::MiddleButton:
        // Focusing makes Z current, and closing then applies to it. The close itself rejoins the
        // panes once the question about saving has been answered.
        window_.FocusEditor(z);
        window_.actDateiSchliessenExecute();
        break;
    case Qt::RightButton:
        window_.FocusEditor(z);
        if (QMenu* menu = window_.Menu(QStringLiteral("popTabs"))) {
            window_.CommandStatesUpdate();
            menu->popup(globalPos);
        }
        break;
    default:
        break;
    }
}

// ---- the status panels

void TPaneLayout::sbStatus1BtnLeistLEinAusClick() {
    const int32_t shown = FirstPaneDocument();
    if (shown < 0) return;
    // The button belongs to the first pane, while Z may be current, so the pane's own document is
    // made current before its gutter is toggled.
    window_.State().AktTextfenster = shown;
    window_.FocusEditor(shown);
    TVorGutter* gutter = window_.Editor(shown)->Gutter();
    gutter->SetVisible(!gutter->Visible());
}

void TPaneLayout::sbStatus2BtnLeistLEinAusClick() {
    if (!IsSplit()) return;
    const int32_t z = window_.State().ZweitesTextfenster;
    window_.FocusEditor(z);
    TVorGutter* gutter = window_.Editor(z)->Gutter();
    gutter->SetVisible(!gutter->Visible());
}

void TPaneLayout::lblStatus1Label3Click() {
    const int32_t shown = FirstPaneDocument();
    if (shown < 0) return;
    window_.State().AktTextfenster = shown;
    window_.FocusEditor(shown);
    TVorEdit* edit = window_.Editor(shown);
    edit->SetInsertMode(!edit->InsertMode());
    // The label is rewritten from the current document's insert mode, which is why that document
    // was made current above.
    window_.StatusAktualisieren();
}

void TPaneLayout::lblStatus2Label3Click() {
    if (!IsSplit()) return;
    const int32_t z = window_.State().ZweitesTextfenster;
    window_.FocusEditor(z);
    TVorEdit* edit = window_.Editor(z);
    edit->SetInsertMode(!edit->InsertMode());
    window_.StatusAktualisieren();
}

// ---- the main window's part

void MainWindow::FocusEditor(int32_t index) {
    if (index < 0 || index >= DocumentCount()) return;
    TVorEdit* edit = Editor(index);
    // Read before setFocus, whose focus-in event may already change the current document through
    // SEditEnter.
    const int32_t before = state_.AktTextfenster;
    const bool hadFocus = edit->hasFocus();
    edit->setFocus();
    // A focus-in event made it current already; an inactive window gets
    // none, so the document is entered here instead.
    const bool entered = !hadFocus && edit->hasFocus();
    // SEditEnter runs directly when focus was not gained, or when the editor had it already but
    // another document was current. If the focus-in event has done the work, or nothing changed,
    // it is not repeated.
    if (!entered && (!hadFocus || before != index)) SEditEnter(edit);
}

void MainWindow::CreatePanesAndPresets() {
    auto panes = std::make_unique<TPaneLayout>(*this);
    // The signals are connected before the window takes ownership of the layout.
    panes->Join();
    SetPaneLayout(std::move(panes));
    SetPresetApplier(std::make_unique<TWindowPresetApplier>(*this));
}

}  // namespace vor::app
