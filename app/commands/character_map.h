#pragma once
// The character map: a tool window with two pages, the Unicode characters
// block by block and the characters of a single-byte code page. A double
// click (or Enter) on a character hands it to the main window, which
// inserts it; the window stays open so that several characters can go in
// a row. Its place, size, character size and page belong to the preset.

#include <QAbstractTableModel>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <string>

class QComboBox;
class QSpinBox;
class QTabWidget;
class QTableView;
class QToolButton;

namespace vor::app {

// Characters in rows of sixteen.
class TCharacterGridModel : public QAbstractTableModel {
public:
    static constexpr int kColumns = 16;
    explicit TCharacterGridModel(QObject* parent) : QAbstractTableModel(parent) {}
    // firstCode is the code (code point or byte) of the first entry; the
    // tool tips show codes.
    void SetCharacters(QStringList characters, char32_t firstCode, bool unicode);
    void SetPointSize(int size);
    QString CharacterAt(const QModelIndex& index) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList characters_;
    char32_t firstCode_ = 0;
    bool unicode_ = true;
    int pointSize_ = 10;
};

class TCharacterMapForm : public QDialog {
    Q_OBJECT
public:
    explicit TCharacterMapForm(QWidget* parent);

    // The picked character as UTF-8.
    std::function<void(const std::string&)> OnInsert;
    std::function<void()> OnHelp;
    // Runs whenever the window is hidden (closed by any means).
    std::function<void()> OnClose;
    // Runs every handler of the window; the owner turns an escaping
    // exception into its error report (no exception reaches Qt).
    std::function<bool(const std::function<void()>&)> Guard;

    // Character size of both pages, in points (clamped to 6..72).
    void SetCharSize(int points);
    int CharSize() const;
    // 0 the Unicode page, 1 the ANSI page.
    void SetActivePage(int page);
    int ActivePage() const;

    // For tests and for the person at the keyboard alike.
    QTableView* UnicodeGrid() const { return unicodeGrid_; }
    QTableView* AnsiGrid() const { return ansiGrid_; }
    QComboBox* BlockList() const { return blockList_; }
    QComboBox* CodePageList() const { return codePageList_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void Run(const std::function<void()>& body);
    void FillBlockList(bool alphabetical);
    void ShowBlock();
    void ShowCodePage();
    void Pick(const TCharacterGridModel* model, const QModelIndex& index);
    void ResizeCells();

    QTabWidget* pages_ = nullptr;
    QComboBox* blockList_ = nullptr;
    QToolButton* sortButton_ = nullptr;
    QSpinBox* unicodeSize_ = nullptr;
    QTableView* unicodeGrid_ = nullptr;
    TCharacterGridModel* unicodeModel_ = nullptr;
    QComboBox* codePageList_ = nullptr;
    QSpinBox* ansiSize_ = nullptr;
    QTableView* ansiGrid_ = nullptr;
    TCharacterGridModel* ansiModel_ = nullptr;
};

}  // namespace vor::app
