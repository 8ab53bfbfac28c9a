#pragma once
// The command states: which commands are enabled, which highlighter and
// wrap mode carry the check mark, the caption of the wrap-after-N command,
// and the clipboard, recent-search, clear and all-documents controls of the
// find, replace and match-list windows (which keep no states of their own).
//
// Everything is recomputed from the current document, the clipboard, the
// view mode, the presets and the search state by update(). The main window
// runs it on a coalesced zero-interval timer that this class arms on focus
// changes, input anywhere in the application, editor status changes and
// clipboard changes, and synchronously before a menu opens and, while the
// timer is armed, before a key or mouse press is handled. Whether the
// clipboard offers text is asked once per clipboard change, never per
// update.

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/frame/command_id.h"

class QAction;
class QMenu;

namespace vor {
class TVorEdit;
}

namespace vor::app {

class MainWindow;

class CommandStates : public QObject {
public:
    // arm starts the main window's coalescing timer. Puts every action in
    // the state of the stored form: all enabled, "ohne" checked.
    CommandStates(MainWindow& window, std::function<void()> arm);
    ~CommandStates() override;

    // Recomputes every state. Does nothing while there is no document.
    void update();

    // Asks for an update at the next idle moment (for changes made by code
    // without input, such as a view or preset applied by a command).
    void arm() { arm_(); }

    // An editor's selection, modified and read-only changes arm the update.
    void WatchEditor(TVorEdit* edit);

    // The clipboard offers plain text (as last seen on a clipboard change).
    bool ZwischenablageHatText() const { return clipboardHasText_; }
    // How often update() ran (for tests of the coalescing).
    int64_t UpdateCount() const { return updateCount_; }

    // The component name each highlighter command stands for ("" for
    // "ohne"), in menu order (from the languages' descriptors).
    struct THighlighterCommand {
        const char* Action;
        const char* Component;
    };
    static const std::vector<THighlighterCommand>& HighlighterCommands();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A control of a tool window, found by its objectName once it exists.
    struct TControl {
        const char* Window;
        const char* Name;
        QPointer<QObject> Found;
        QPointer<QObject> In;  // the window it was found in
    };
    enum TControlIndex : size_t {
        tbSuchenEinfuegen,
        tbSuchenZuletztGesucht,
        tbSuchenLoescheSuchtext,
        memoSuchenSuchtext,
        rbSuchenInAllenDateien,
        tbErsetzenSuchenEinfuegen,
        tbErsetzenSuchenZuletztGesucht,
        tbErsetzenSuchenLoescheSuchtext,
        tbErsetzenErsetzenEinfuegen,
        tbErsetzenErsetzenLoescheSuchtext,
        memoErsetzenSuchtext,
        memoErsetzenErsetzenText,
        rbErsetzenInAllenDateien,
        tbToolBarListSucheSuchen,
        tbToolBarListSucheLoechen,
        ediListeSuchtext,
        kControlCount
    };

    void ClipboardChanged();
    QObject* Control(TControlIndex index);
    void EnableControl(TControlIndex index, bool enabled);
    // The control holds no text (a missing control counts as empty).
    bool ControlEmpty(TControlIndex index);

    MainWindow& window_;
    std::function<void()> arm_;
    bool clipboardHasText_ = false;
    int64_t updateCount_ = 0;
    std::array<TControl, kControlCount> controls_;
    // The highlighter actions in the order of HighlighterCommands().
    std::vector<QAction*> highlighterActions_;
    QMenu* menTextUmbrechen_ = nullptr;
    // The editors watched, so that one released later is told to forget us.
    std::vector<QPointer<TVorEdit>> watched_;
};

}  // namespace vor::app
