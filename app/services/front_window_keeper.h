#pragma once
// The UiServices that the main window hands to everything it holds: each
// dialog goes to the services given to the window, and once it is answered
// the window that was in front before it (the find window, the settings
// dialog, the main window) is in front again with the focus where it was.
// Left alone, a box gives the activation back to its parent, which is the
// main window for most boxes, whichever window the person was using.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

#include "app/services/app_ui_services.h"

namespace vor::app {

class TFrontWindowKeeper : public UiServices {
public:
    // inner: the services that show the dialogs; not owned, outlives this.
    // droppedKeys: asked before a message or question opens, while nothing
    // has moved the focus yet (may be empty): how many keys a wait dropped
    // that nobody was told of yet; the message then says that what was typed
    // during the wait was not taken.
    using TDroppedKeys = std::function<int()>;
    explicit TFrontWindowKeeper(UiServices& inner, TDroppedKeys droppedKeys = {})
        : inner_(inner), droppedKeys_(std::move(droppedKeys)) {}

    int TaskDialog(QWidget* parent, const TTaskDialogRequest& request) override;
    QStringList OpenFiles(QWidget* parent, const TFileDialogRequest& request) override;
    std::optional<QString> SaveFile(QWidget* parent, const TFileDialogRequest& request) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& title, const QString& folder) override;
    std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) override;
    std::optional<QColor> ChooseColor(QWidget* parent, const QColor& initial) override;
    // Neither the beep nor the browser is a dialog of ours: the browser
    // rightly takes the front.
    void Beep() override;
    bool OpenUrl(const QUrl& url) override;
    std::optional<TFontChoice> ChooseFontWithColor(QWidget* parent, const TFontChoice& initial) override;
    bool PrinterSetup(QWidget* parent, PrinterService& printer) override;

    // The window in front and its focused control when a dialog opens.
    struct TFront {
        QPointer<QWidget> Window;
        QPointer<QWidget> Focus;
    };
    static TFront Front();
    // Brings the window back to the front and its control the focus, when
    // both are still there and shown; a dialog's answer that closed the
    // window leaves it closed.
    static void ReturnTo(const TFront& front);

private:
    // Runs one dialog between Front and ReturnTo, also when it throws.
    template <typename Dialog>
    auto Keeping(Dialog&& dialog) {
        const TFront front = Front();
        try {
            auto result = dialog();
            ReturnTo(front);
            return result;
        } catch (...) {
            ReturnTo(front);
            throw;
        }
    }

    UiServices& inner_;
    TDroppedKeys droppedKeys_;
};

}  // namespace vor::app
