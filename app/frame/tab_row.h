#pragma once
// One pane of the main window: a row of document tabs (a tab bar without
// pages), the client area that holds the editors of the pane (only the
// shown one is visible), and the status panel at the bottom with its
// side-bar button and six labels.

#include <QWidget>

#include <array>

class QFrame;
class QGridLayout;
class QLabel;
class QTabBar;
class QToolButton;

namespace vor::app {

// A file name as tabs, status labels and the window title show it: on one
// line, a line break, tab or other control character written as its escape
// ("\n", "\t", "\r", "\x1B", "\u2028"), so that it neither wraps nor hides.
QString SingleLineName(const QString& name);

class TTabRow : public QWidget {
    Q_OBJECT
public:
    // name: "TabControl1" or "TabControl2"; panel: 1 or 2 (pnlStatus1 ...).
    TTabRow(const QString& name, int panel, QWidget* parent = nullptr);

    QTabBar* Tabs() const { return tabs_; }
    // The parent of the pane's editors.
    QWidget* Client() const { return client_; }
    // Puts an editor into the pane (hidden until shown).
    void AddEditor(QWidget* editor);
    QWidget* StatusPanel() const { return panel_; }
    // Labels 1 to 6.
    QLabel* StatusLabel(int number) const { return labels_.at(static_cast<size_t>(number - 1)); }
    // Sets label 1 to 5 to text; `alike`: the texts it shows in turn, or a
    // text with the most digits it shows for now. Where the panel has the
    // room, the label is as wide as the widest of them with room on both
    // sides, so that the labels right of it do not move as it changes.
    // Label 6 is a file's path: whole, or its folder shortened from its
    // start at a folder's boundary with the file's own name whole
    // ("…/f.txt"), or not shown. Where the panel lacks the room, labels 1,
    // 2 and 4 (the document's number, the caret's position, the modified
    // mark) stay whole before all else but a notice (SetNameStatus); the
    // others are as wide as their texts, then shortened together, so that
    // none is shortened or hidden while another keeps room: labels 3 and 5
    // at their end, never inside their first word, label 6 to the file's
    // own name (its folder gets only the room left); a label that cannot
    // keep that is not shown. Only where not even labels 1, 2 and 4 fit are
    // they shortened together the same way.
    void SetStatus(int number, const QString& text, const QStringList& alike = {});
    // Sets label 6 to a notice: its words, then the file's name. Where they
    // do not fit, it shows `keyWords` (empty: the words are all key words)
    // and the name, the rest in its tool tip; where the rest is too small,
    // only the path's folder is shortened, from its start; the file's own
    // name stays whole, or is left out with its ": " where not even it
    // fits. Where not even the key words fit, it shows `shortForm` (empty:
    // the key words) the same way, and where not even that fits, `least`
    // (empty: none); no words are cut. Where not even that fits, it shows
    // its mark, a warning sign; its tool tip, as always, is the whole text.
    // The mark comes before all else; labels 1, 2 and 4 then, and the
    // notice's fewest words, short form or key words before labels 3 and 5
    // and the file's name, which shorten or hide first. While it holds a
    // notice, label 6 stands right after label 2, before labels 3 to 5.
    void SetNameStatus(const QString& words, const QString& name, const QString& keyWords = {},
                       const QString& shortForm = {}, const QString& least = {});
    // The panel's width that shows labels 1, 2 and 4 whole with the widest
    // texts they show for now, and a notice's mark beside them (0 while the
    // panel is hidden).
    int LeastWidth() const;
    // The text label 1 to 5 draws where it is `width` wide (-1: as wide as
    // it is now): its whole text, its text shortened at the end with "…",
    // or "" where it draws none.
    QString ShownStatus(int number, int width = -1) const;
    // Label 6's text as it is drawn where its text area is `width` wide
    // (-1: as wide as it is now); a notice's mark is "\u26A0".
    QString ShownNameStatus(int width = -1) const;
    QToolButton* SideBarButton() const { return sideBarButton_; }

    // The selected tab, -1 for none (no tabs, or the selection was cleared
    // by a click beside the tabs).
    int SelectedTab() const;
    // Selects tab `tab` without reporting a change; -1 (or any index
    // without a tab) clears the selection until a tab is selected again.
    void SelectTab(int tab);

signals:
    void tabMousePressed(int tab, Qt::MouseButton button, QPoint globalPos);
    void insertModeLabelClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shares the panel's width out among the button and the labels.
    void PlaceStatus();

    QTabBar* tabs_ = nullptr;
    QWidget* client_ = nullptr;
    QGridLayout* clientLayout_ = nullptr;
    QWidget* panel_ = nullptr;
    QToolButton* sideBarButton_ = nullptr;
    std::array<QFrame*, 6> bevels_{};  // the line before each label
    std::array<QLabel*, 6> labels_{};
    bool selectionCleared_ = false;
};

}  // namespace vor::app
