#include "app/frame/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

#include <utility>
#include <vector>

#include "app/commands/text_commands.h"
#include "app/files/recent_menu.h"
#include "app/frame/command_states.h"
#include "app/frame/guarded.h"
#include "app/frame/highlighter_choice.h"
#include "app/frame/tab_row.h"
#include "app/frame/version_info.h"
#include "app/help/help.h"
#include "app/search/find_window.h"
#include "app/search/search_windows.h"
#include "app/services/app_ui_services.h"
#include "app/services/front_window_keeper.h"
#include "app/search/match_list_window.h"
#include "app/settings/presets.h"
#include "editor/edit.h"
#include "platform/wait_input_dropper.h"
#include "text/edit_string_list.h"
#include "text/saving/save_lock.h"
#include "text/saving/wait_bound.h"

namespace vor::app {

bool IsUntitled(const std::string& fileName) { return fileName.rfind("Unbenannt", 0) == 0; }

namespace {

const QString kMatchListName = QStringLiteral("frmFundstellen");

// Ends a loop once the window it watches is exposed. It only ends the loop:
// nothing here can throw.
class TExposeWatch : public QObject {
public:
    explicit TExposeWatch(QEventLoop& loop) : loop_(loop) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            const auto* window = qobject_cast<const QWindow*>(watched);
            if (window != nullptr && window->isExposed()) loop_.quit();
        }
        return false;
    }

private:
    QEventLoop& loop_;
};

// Handles events until `window` is on the screen, at most `milliseconds`
// (a window started minimised or on another workspace is never exposed).
// It sleeps until an event comes: the expose, the bound's timer, or any
// other, which is handled meanwhile.
void WaitUntilExposed(QWindow* window, int milliseconds) {
    if (window == nullptr || window->isExposed()) return;
    QEventLoop loop;
    TExposeWatch watch(loop);
    window->installEventFilter(&watch);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    window->removeEventFilter(&watch);
}

}  // namespace

MainWindow::MainWindow(UiServices& ui, QWidget* parent)
    : QMainWindow(parent),
      // A box after a wait says that what was typed during it was not taken.
      frontKeeper_(std::make_unique<TFrontWindowKeeper>(ui, [this] { return inputDropper_->TakeDroppedKeys(); })),
      ui_(*frontKeeper_) {
    setObjectName(QStringLiteral("frmMain"));
    setMinimumSize(300, 300);
    setAcceptDrops(true);
    inputDropper_ = std::make_unique<TWaitInputDropper>(this);
    // A wait's keys nobody was told of (the action that waited ended where
    // no guard saw it): told once the window has handled them.
    inputDropper_->OnDroppedByLoop = [this](int keys) {
        if (keys > 0) RunGuarded([this] { TellDroppedInput(); });
    };
    SetHighlighterChooser(std::make_unique<THighlighterChoice>(*this));
    // A failed handling inside the editors (their events, timers and queued
    // calls) is shown in this window's error dialog, as the window's own are.
    previousErrorReport_ = SetErrorReport([this](const std::string& message) {
        ShowErrorReport(ui_, this, state_.Caption(),
                        message);
    });

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlMain"));
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabControl2_ = new TTabRow(QStringLiteral("TabControl2"), 2, central);
    tabControl1_ = new TTabRow(QStringLiteral("TabControl1"), 1, central);
    layout->addWidget(tabControl2_);
    layout->addWidget(tabControl1_);
    tabControl2_->Tabs()->addTab(QStringLiteral("Tab"));
    tabControl2_->hide();
    setCentralWidget(central);

    commandStatesTimer_.setSingleShot(true);
    commandStatesTimer_.setInterval(0);
    connect(&commandStatesTimer_, &QTimer::timeout, this, [this] { RunGuarded([this] { CommandStatesUpdate(); }); });
    noticeTimer_.setSingleShot(true);
    noticeTimer_.setInterval(kNoticeMilliseconds);
    connect(&noticeTimer_, &QTimer::timeout, this, [this] {
        RunGuarded([this] {
            // Seen: the notice goes, unless it tells of saves left alone.
            const int32_t index = IndexOfEditor(noticeSeenIn_);
            noticeSeenIn_ = nullptr;
            if (index < 0 || !Document(index).LeftAlone.empty()) return;
            Document(index).Notice = {};
            if (index == state_.AktTextfenster) StatusAktualisieren();
        });
    });

    FormCreate();
    auto search = std::make_unique<TSearchWindows>(*this);
    // The match list opens from the find window, follows the documents and
    // takes a chosen recent search. Until it is first shown or given a text
    // it need not exist: a list never shown has no selection, bounds or
    // search of its own to follow.
    search->Suchen().ShowMatchList = [this](const std::string& text) { MatchList()->ShowSearch(text); };
    search->MatchListClose = [this] { WithMadeMatchList([](TfrmFundstellen& list) { list.close(); }); };
    search->MatchListDocumentEntered = [this] {
        WithMadeMatchList([](TfrmFundstellen& list) { list.DocumentEntered(); });
    };
    search->MatchListDocumentLeft = [this] { WithMadeMatchList([](TfrmFundstellen& list) { list.DocumentLeft(); }); };
    search->MatchListRecentSearch = [this](const std::string& text) { MatchList()->SetSearchText(text); };
    search->MatchListLeavePreset = [this] { WithMadeMatchList([](TfrmFundstellen& list) { list.LeavePreset(); }); };
    search->MatchListEnterPreset = [this] { WithMadeMatchList([](TfrmFundstellen& list) { list.EnterPreset(); }); };
    searchWindows_ = std::move(search);
    // A save that waits for another instance's save of its file, or a save
    // or an opening that waits for another program to give the file up,
    // says what it waits for.
    SetSaveLockWaiting([this](const std::string& fileName, int64_t waited, const std::string& blockedBy) {
        return WaitingForFile(fileName, waited, blockedBy.empty() ? TNoticeKind::nkWaiting : TNoticeKind::nkBlockedWaiting);
    });
    SetLeaseWaiting([this](const std::string& fileName, int64_t waited) {
        return WaitingForFile(fileName, waited, TNoticeKind::nkLeaseWaiting);
    });
    // What the person does from the end of a wait on is type-ahead.
    SetWaitEnded([this] { inputDropper_->WaitOver(); });
}

MainWindow::~MainWindow() {
    SetWaitEnded(nullptr);
    SetLeaseWaiting(nullptr);
    SetSaveLockWaiting(nullptr);
    SetErrorReport(previousErrorReport_);
    // The editors go before the window's other children; none of them
    // reports anything on the way.
    for (TVorEdit* edit : state_.Textfenster) delete edit;
    state_.Textfenster.clear();
    state_.PropListe.clear();
}

bool MainWindow::RunGuarded(const std::function<void()>& body) {
    const std::string caption = state_.Caption();
    ++guardedDepth_;
    const bool ran = Guarded(ui_, this, caption, body);
    --guardedDepth_;
    // An action over that waited: the status bar says that what was typed
    // during the wait was not taken, where no message said it.
    if (guardedDepth_ > 0 || !inputDropper_->Pending()) return ran;
    return Guarded(ui_, this, caption, [this] { DropHeldInput(); }) && ran;
}

void MainWindow::FormCreate() {
    state_.Firmenname = VersionsinfoLesen("CompanyName");
    state_.CopyrightText = VersionsinfoLesen("LegalCopyright");
    state_.Produktname = VersionsinfoLesen("ProductName");
    state_.Textfenster.clear();
    state_.PropListe.clear();
    state_.Presets = TPresetList{};
    state_.AktTextfenster = -1;

    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateToolWindows();
    CreateTextCommands(*this);
    CreateHelpWindows();
    CreatePanesAndPresets();
    CreatePrintWindow();
    commandStates_ = std::make_unique<CommandStates>(*this, [this] { ArmCommandStates(); });
}

void MainWindow::CreateToolWindows() {
    // The other windows of the program are made once and reused: the match
    // list here, the settings, information and print windows with their
    // parts, the find and replace windows with the search windows.
    SetToolWindowMaker(kMatchListName, [this] { return new TfrmFundstellen(*this); });
}

TfrmFundstellen* MainWindow::MatchList() const { return qobject_cast<TfrmFundstellen*>(ToolWindow(kMatchListName)); }

void MainWindow::WithMadeMatchList(const std::function<void(TfrmFundstellen&)>& use) const {
    if (auto* list = qobject_cast<TfrmFundstellen*>(MadeToolWindow(kMatchListName))) use(*list);
}

QDialog* MainWindow::ToolWindow(const QString& objectName) const {
    if (const auto found = toolWindows_.find(objectName); found != toolWindows_.end()) return found->second.data();
    const auto maker = toolWindowMakers_.find(objectName);
    if (maker == toolWindowMakers_.end()) return nullptr;
    // Taken out first: a window is made once, also when making it asks for
    // itself.
    const std::function<QDialog*()> make = std::move(maker->second);
    toolWindowMakers_.erase(maker);
    QDialog* window = make();
    toolWindows_[objectName] = window;
    // Its controls take the states the commands give them before anyone
    // sees it, as if it had been there all along.
    if (commandStates_) commandStates_->update();
    return window;
}

QDialog* MainWindow::MadeToolWindow(const QString& objectName) const {
    const auto found = toolWindows_.find(objectName);
    return found == toolWindows_.end() ? nullptr : found->second.data();
}

void MainWindow::SetToolWindow(QDialog* window) {
    toolWindowMakers_.erase(window->objectName());
    QPointer<QDialog>& slot = toolWindows_[window->objectName()];
    if (slot != nullptr && slot != window) delete slot.data();
    slot = window;
}

void MainWindow::SetToolWindowMaker(const QString& objectName, std::function<QDialog*()> make) {
    toolWindows_.erase(objectName);
    toolWindowMakers_[objectName] = std::move(make);
}

void MainWindow::SetPresetApplier(std::unique_ptr<PresetApplier> applier) { presetApplier_ = std::move(applier); }
void MainWindow::SetPaneLayout(std::unique_ptr<PaneLayout> layout) { paneLayout_ = std::move(layout); }
void MainWindow::SetHighlighterChooser(std::unique_ptr<HighlighterChooser> chooser) {
    highlighterChooser_ = std::move(chooser);
}
void MainWindow::SetSearchWindows(std::unique_ptr<SearchWindows> windows) { searchWindows_ = std::move(windows); }

void MainWindow::ReadGlobalSettings() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
    // The stored values with their defaults; positions beyond the right or
    // bottom edge of the primary screen are back on it already.
    const TSettings stored = ReadSettings({screenRect.width(), screenRect.height()});
    const TGlobalSettings& global = stored.Global;
    setGeometry(global.Left, global.Top, std::max(global.Width, minimumWidth()),
                std::max(global.Height, minimumHeight()));
    normalGeometry_ = geometry();
    // The window state: normal first, pending events once, then the stored
    // one (0 normal, 1 minimised, 2 maximised).
    setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    if (global.WindowState == 1)
        setWindowState(Qt::WindowMinimized);
    else if (global.WindowState == 2)
        setWindowState(Qt::WindowMaximized);

    for (int i = 0; i < TRecentMenu::kCount; ++i)
        recentFiles_->SetCaption(i, QString::fromStdString(global.ZuletztGeoeffnet.at(static_cast<size_t>(i))));
    if (QMenu* menu = Menu(QStringLiteral("menDateiZuletztGeoeffnet")))
        menu->setEnabled(!recentFiles_->Caption(0).isEmpty());
    for (int i = 0; i < TRecentMenu::kCount; ++i)
        recentSearches_->SetCaption(i, QString::fromStdString(global.ZuletztGesucht.at(static_cast<size_t>(i))));

    state_.AktPreset = global.Preset;
    state_.Presets = stored.Presets;
    highlighterChooser_->ReadSettings(SettingsFileName());
}

void MainWindow::startUp(const QStringList& args) {
    if (startedUp_) return;
    startedUp_ = true;
    // The help lives beside the program, or under share/ once installed.
    state_.HelpBase = FindHelpFolder(QCoreApplication::applicationDirPath()).toStdString();
    QGuiApplication::setApplicationDisplayName(QString());
    // Bounds and state are in place before the window is first shown: a
    // window manager frames the window at the size it has when it is
    // mapped, and a size set after that races its first placement (and can
    // lose, leaving the window at the size of its contents).
    ReadGlobalSettings();
    show();
    // Settings that cannot be kept are told now, before anything is changed, and not again at quit.
    settingsUnkept_ = SettingsCannotBeKept();
    if (!settingsUnkept_.empty())
        ShowErrorReport(ui_, this, state_.Caption(),
                        "Die Einstellungen werden nicht gespeichert, auch nicht beim Beenden. " + settingsUnkept_);

    // The single view, laid out once, pending events handled.
    state_.Ansicht = 0;
    tabControl2_->hide();
    paneLayout_->FormResize();
    QCoreApplication::processEvents();

    presetApplier_->PresetAnwenden(state_.AktPreset);

    actDateiNeuExecute();
    // On the screen and painted before a file is read: the opening of a file
    // that another program holds waits, and a waiting window handles no
    // events, its first paint among them.
    if (!args.isEmpty()) {
        WaitUntilExposed(windowHandle(), 1000);
        QCoreApplication::processEvents();
    }

    for (const QString& arg : args) {
        // Names become absolute first, so that a relative name that starts
        // with "Unbenannt" is never taken for an untitled document.
        const QFileInfo info(arg);
        if (!info.exists() || info.isDir()) continue;
        const int32_t index = DateiLaden(info.absoluteFilePath().toStdString());
        if (index != -1) state_.AktTextfenster = index;
    }
    if (state_.AktTextfenster > -1) {
        state_.AktTextfenster = 0;
        TextfensterAnzeigen(0);
    }
    activateWindow();
    raise();
    ArmCommandStates();
    // An opening that waited: what came meanwhile is dropped, the empty
    // start document's keys among them, before the window takes input.
    DropHeldInput();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    RunGuarded([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    RunGuarded([&] { FormClose(); });
    event->accept();
}

bool MainWindow::FormCloseQuery() {
    searchWindows_->CloseAll();
    if (state_.Ansicht > 0) paneLayout_->AnsichtZusammenfuehren();
    state_.AlleSpeichern = false;
    bool canClose = true;
    // Every document is shown and asked for, even after a Cancel: the
    // answers already given are kept. What each text was once its question
    // was answered (and its save done):
    std::vector<std::pair<QPointer<TVorEdit>, int64_t>> answered;
    const auto stampOf = [](TVorEdit* edit) { return edit->GetTextBuffer()->GetTextChangeStamp(); };
    for (int32_t i = 0; i < DocumentCount(); ++i) {
        if (!DateiSpeichernAbfragen(i, true)) canClose = false;
        answered.emplace_back(Editor(i), stampOf(Editor(i)));
    }
    // No document goes with changes it was not asked about, whatever came
    // between its question and the end: one changed since is asked again
    // ("Alle speichern" covered the texts as they were then).
    constexpr int kMostAskings = 3;
    for (int asking = 0; canClose; ++asking) {
        std::vector<size_t> changed;
        for (size_t i = 0; i < answered.size(); ++i)
            if (IndexOfEditor(answered[i].first.data()) >= 0 && stampOf(answered[i].first.data()) != answered[i].second)
                changed.push_back(i);
        if (changed.empty()) return true;
        // Still changing after being asked again and again: the window stays.
        if (asking == kMostAskings) return false;
        state_.AlleSpeichern = false;
        for (const size_t i : changed) {
            TVorEdit* edit = answered[i].first.data();
            const int32_t index = IndexOfEditor(edit);
            if (index < 0) continue;
            if (!DateiSpeichernAbfragen(index, false)) canClose = false;
            answered[i].second = stampOf(edit);
        }
    }
    return canClose;
}

void MainWindow::FormClose() {
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    TSettings settings;
    TGlobalSettings& global = settings.Global;
    // The restored bounds, also while the window is maximised.
    const QRect bounds = (isMaximized() || isFullScreen()) ? normalGeometry_ : geometry();
    global.WindowState = isMaximized() ? 2 : 0;
    global.Left = bounds.x();
    global.Top = bounds.y();
    global.Width = bounds.width();
    global.Height = bounds.height();
    const TPresetRecord& preset = state_.CurrentPreset();
    for (int i = 0; i < TRecentMenu::kCount; ++i) {
        const auto slot = static_cast<size_t>(i);
        global.ZuletztGeoeffnet.at(slot) =
            preset.ZuletztGeoeffnetLoeschen ? std::string() : recentFiles_->Caption(i).toStdString();
        global.ZuletztGesucht.at(slot) =
            preset.ZuletztGesuchtLoeschen ? std::string() : recentSearches_->Caption(i).toStdString();
    }
    global.Preset = state_.AktPreset;
    settings.Presets = state_.Presets;
    try {
        WriteSettings(settings);
        highlighterChooser_->WriteSettings(SettingsFileName());
    } catch (const ESettingsError&) {
        if (settingsUnkept_.empty()) throw;
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (windowState() == Qt::WindowNoState) normalGeometry_ = geometry();
    RunGuarded([this] { paneLayout_->FormResize(); });
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && windowState() == Qt::WindowNoState && normalGeometry_.isValid())
        normalGeometry_ = geometry();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    // A file is opened as a copy, whatever the source proposes: a source
    // that honours a move would remove the original. One that offers no
    // copy is refused.
    if (data != nullptr && data->hasUrls() && (event->possibleActions() & Qt::CopyAction) != 0) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                event->setDropAction(Qt::CopyAction);
                event->accept();
                return;
            }
        }
    }
    QMainWindow::dragEnterEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    QStringList names;
    if (data != nullptr && (event->possibleActions() & Qt::CopyAction) != 0)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) names.append(QFileInfo(url.toLocalFile()).absoluteFilePath());
    if (names.isEmpty()) {
        QMainWindow::dropEvent(event);
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    RunGuarded([&] { FormDropFiles(names); });
}

}  // namespace vor::app
