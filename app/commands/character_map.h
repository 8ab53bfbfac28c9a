#pragma once
// The character map: a tool window with two pages, the Unicode characters
// block by block and the characters of a single-byte code page. A double
// click on a character, or Return on the grid's current cell, hands it to
// the main window, which inserts it; the window stays open so that several
// characters can go in a row. Its place, size, character size and page
// belong to the preset.

#include <QDialog>

#include <functional>
#include <string>

#include "app/commands/character_grid.h"

class QComboBox;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace vor::app {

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
    TCharacterGrid* UnicodeGrid() const { return unicodeGrid_; }
    TCharacterGrid* AnsiGrid() const { return ansiGrid_; }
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
    TCharacterGrid* unicodeGrid_ = nullptr;
    TCharacterGridModel* unicodeModel_ = nullptr;
    QComboBox* codePageList_ = nullptr;
    QSpinBox* ansiSize_ = nullptr;
    TCharacterGrid* ansiGrid_ = nullptr;
    TCharacterGridModel* ansiModel_ = nullptr;
};

}  // namespace vor::app
