#pragma once
// The main window: menus, tool bar and the tab rows of the documents, the
// documents themselves (an editor and a record per document), start-up and
// shut-down, opening and saving.
//
// One class spread over several sources:
//   frame/main_window.cpp            creation, start-up, close query, close
//   frame/main_window_actions.cpp    actions, menus, tool bar, command states
//   frame/main_window_documents.cpp  new editors, showing, status, New,
//                                    Close, Next, Previous, editor events
//   files/main_window_files.cpp      open, read, drop, save, save as, write,
//                                    ask to save, encodings, recent lists
//
// The current document (AktTextfenster) is set by code before an editor is
// focused; focus changes by the user only keep it in step. Nothing relies on
// a focus-in event (an inactive or offscreen window gets none).

#include <QMainWindow>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/files/status_notices.h"
#include "app/frame/app_state.h"
#include "app/frame/command_id.h"
#include "app/frame/window_links.h"
#include "platform/event_guard.h"

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;

namespace vor {
class TWaitInputDropper;
class TVorEdit;
class TVorObject;
}  // namespace vor

namespace vor::app {

class CommandStates;
class TRecentMenu;
class TTabRow;
class TfrmFundstellen;
class UiServices;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Creates the window with its lists, menus, actions and the other
    // windows.
    explicit MainWindow(UiServices& ui, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence, run once after the window was created: stored
    // geometry and lists, presets, the first document, the files named by
    // args (arguments after the program name), the caption. Shows the window.
    void startUp(const QStringList& args);

    // ---- state and parts (for the other windows and for tests)
    AppState& State() { return state_; }
    UiServices& Ui() { return ui_; }
    TVorEdit* Editor(int32_t index) const;
    TPropClass& Document(int32_t index);
    int32_t DocumentCount() const { return state_.DocumentCount(); }
    // The index of the editor's document; -1 where it has none (closed).
    int32_t IndexOfEditor(const TVorObject* sender) const;
    // Takes the notice of a wait for a file off once the save (or opening,
    // export, printing to a file) goes on or ends.
    void EndWaitingNotice();
    // How many waits for a file the status bar has told so far: an action
    // that finds the count grown since it began was seen waiting.
    int WaitsTold() const { return waitsTold_; }
    // Tells in document `index`'s status bar what an action seen waiting
    // since the count was `waitsBefore` (WaitsTold) did once its wait was
    // over (`done`: nkSavedAfterWait, naming its file where that is not the
    // document's); nothing where it was not seen waiting.
    void TellDoneAfterWait(int waitsBefore, int32_t index, const TNotice& done);
    // The document's text is exactly one empty line.
    bool IsEmptyText(int32_t index) const;
    // The document counts as modified: its editor says so, and its text is
    // not one empty line, unless emptying it is a change (its file holds
    // text; TPropClass::EmptyingIsChange). The "*", the status, Speichern
    // and the editor's own flag after each change follow this one rule.
    bool CountsAsModified(int32_t index) const;
    QAction* Action(CommandId id) const { return commandActions_.at(CommandIndex(id)); }
    // By objectName ("actDateiNeu"), nullptr for none.
    QAction* Action(const QString& name) const;
    TTabRow* TabControl1() const { return tabControl1_; }
    TTabRow* TabControl2() const { return tabControl2_; }
    QToolBar* ToolBar() const { return toolBar_; }
    TRecentMenu* RecentFiles() const { return recentFiles_.get(); }
    TRecentMenu* RecentSearches() const { return recentSearches_.get(); }
    QMenu* Menu(const QString& objectName) const;
    // The tool window of that name; one made on first use is made now.
    QDialog* ToolWindow(const QString& objectName) const;
    // The tool window of that name if it was made already (none is made).
    QDialog* MadeToolWindow(const QString& objectName) const;
    CommandStates& GetCommandStates() { return *commandStates_; }
    // Makes window the tool window of its objectName.
    void SetToolWindow(QDialog* window);
    // The tool window of objectName is made by `make` when it is first asked
    // for: most sessions never open it, and the start waits for none.
    void SetToolWindowMaker(const QString& objectName, std::function<QDialog*()> make);
    SearchWindows& SearchLinks() const { return *searchWindows_; }
    // The match list, made when first asked for.
    TfrmFundstellen* MatchList() const;

    // ---- links to windows built apart (the main window owns them)
    void SetPresetApplier(std::unique_ptr<PresetApplier> applier);
    void SetPaneLayout(std::unique_ptr<PaneLayout> layout);
    void SetHighlighterChooser(std::unique_ptr<HighlighterChooser> chooser);
    void SetSearchWindows(std::unique_ptr<SearchWindows> windows);
    HighlighterChooser& Highlighters() const { return *highlighterChooser_; }
    PaneLayout& Panes() const { return *paneLayout_; }
    PresetApplier& Presets() const { return *presetApplier_; }

    // ---- documents (main_window_documents.cpp)
    int32_t NeuesTextfenster();
    void TextfensterAnzeigen(int32_t index);
    void StatusAktualisieren();
    // Gives a document a notice, shown in its status panel's last label in
    // place of its file name whenever it is the current document, until it
    // has been current for kNoticeMilliseconds (or another notice of it
    // comes): what the program did on its own and tells without a question.
    // A notice of saves its opening left alone lasts while the document
    // knows of them (TPropClass::LeftAlone). The file name follows the
    // words; where the panel is too narrow, the key words and the name are
    // shown, the rest in the tool tip, then only the name's folder is
    // shortened; where not even the key words fit, the notice's short form.
    void ShowNotice(int32_t index, const TNotice& notice);
    static constexpr int kNoticeMilliseconds = 15000;
    // How often a window that waits for a file puts what it last painted on
    // the screen again (one uncovered meanwhile has its expose event waiting).
    static constexpr int kWaitRepaintMilliseconds = 100;
    // The tab text of a document: its file-name part, on one line.
    static QString TabText(const TPropClass& document);
    void actDateiNeuExecute();
    void actDateiSchliessenExecute();
    void actAnsichtVorExecute();
    void actAnsichtZurueckExecute();
    void actDateiBeendenExecute();
    // Runs the command states now (menus do so before they open).
    void CommandStatesUpdate();
    // Runs an update the idle timer still waits for, at once: a key, click
    // or menu that comes before it finds the states the person sees.
    void CommandStatesNow();
    // Gives the editor of a document the focus; the document becomes
    // current as if the user had focused it (also while the window is
    // inactive and gets no focus event).
    void FocusEditor(int32_t index);

    // ---- files (main_window_files.cpp)
    void actDateiOeffnenExecute();
    int32_t DateiLaden(const std::string& fileName);
    void FormDropFiles(const QStringList& fileNames);
    void actDateiSpeichernExecute();
    void actDateiSpeichernUnterExecute();
    // Writes document `document` to fileName. A name the person has just
    // chosen comes with what lay under it then (`chosen`: the file the
    // overwrite question was about, or nothing), and only that is written.
    // Otherwise a save to the document's own file asks first when another
    // program changed it since it was read or saved.
    bool DateiSchreiben(int32_t document, const std::string& fileName, const TVorFoundFile* chosen = nullptr);
    bool DateiSpeichernAbfragen(int32_t document, bool offerAll);
    void SetEncoding(const std::string& name);
    void ZuletztGeoeffnetHinzufuegen(const QString& fileName);
    void ZuletztGeoeffnetClick(QAction* item);
    void ZuletztGesuchtHinzufuegen(const QString& text);
    void ZuletztGesuchtClick(QAction* item);

    // ---- printing (print/main_window_print.cpp)
    // Shows the print window for the current document.
    void actDateiDruckenExecute();

    // The product name, for captions of error reports.
    std::string Produktname() const { return state_.Produktname; }

    // Runs body with the default error report for an escaping exception.
    // Where the outermost one ends an action that waited for a file, the
    // keys typed during the wait are told of then (DropHeldInput).
    bool RunGuarded(const std::function<void()>& body);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The editors' error report before this window installed its own.
    TVorErrorReport previousErrorReport_;
    // ---- creation (main_window.cpp, main_window_actions.cpp)
    void FormCreate();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateToolWindows();
    // The highlighter commands in menu order.
    std::vector<QAction*> HighlighterActions() const;
    // The pane layout and the preset applier.
    void CreatePanesAndPresets();
    // Settings, HTML export, help and program information (help/).
    void CreateHelpWindows();
    bool FormCloseQuery();
    void FormClose();
    void ReadGlobalSettings();
    // Runs use on the match list if it was made; one never made has nothing
    // to follow.
    void WithMadeMatchList(const std::function<void(TfrmFundstellen&)>& use) const;
    void CreatePrintWindow();

    // ---- documents
    void BindEditorEvents(TVorEdit* edit);
    void ReleaseEditor(TVorEdit* edit);
    void RemoveDocument(int32_t index);
    void ArmCommandStates();
    // The window title: the document's name with the modified mark of its
    // tab, and the program's name.
    void UpdateTitle(int32_t index);
    // Keeps the window at least as wide as its status panels need to show
    // labels 1, 2 and 4 whole, and a notice's mark: in each pane where they
    // are side by side.
    void KeepStatusWhole();
    // Label 6 of `row` for document `index`: the notice of its waiting save,
    // its own notice, or its name.
    void ShowNameStatus(TTabRow* row, int32_t index);
    // The tab row whose client holds the editor.
    TTabRow* RowOf(const TVorEdit* edit) const;
    void SEditEnter(TVorEdit* edit);
    void SEditGutterClick(TVorEdit* edit);

    // ---- files
    // Exactly one document, untitled and one empty line: a file read now
    // takes its place.
    bool IsUntouchedStart() const;
    void ShowFileMessage(const QString& caption, const QString& title, const QString& text);
    // Asked when a save found the file changed since it was read or last
    // written here (under the save's lock): true when the user agrees to
    // overwrite another program's changes. A file that differs from the
    // known one only by a number its disk does not keep across a remount
    // is told as that, with whether its size and time still agree with
    // `expected`.
    bool OverwriteChangedFile(const TPropClass& document, const TVorFoundFile& found,
                              const std::optional<TVorKnownFile>& known,
                              const std::optional<TVorFileStamp>& expected);
    // What the status bar says while a save waits for another instance's
    // save of the file, or a save or an opening for another
    // program to give the file up: in the pane of the document whose save
    // waits (the one DateiSchreiben writes, else one of that file's name),
    // else (an opening, the HTML export, a PDF) in the document shown; it
    // names the file where that is not the document's, and says that input
    // is not taken meanwhile. The window handles no events while it waits,
    // so that nothing opens, closes or switches documents, or types into the
    // text, in the middle of a save; only the notice is painted. What the
    // person does meanwhile is dropped when the window handles it
    // (inputDropper_); what comes after the wait is type-ahead.
    bool WaitingForFile(const std::string& fileName, int64_t waitedMilliseconds, TNoticeKind kind);
    // Tells in the status bar that the keys typed during a wait were
    // dropped, where no message of the action says it.
    void TellDroppedInput();
    // An action that waited is over: where keys were typed during the wait
    // and no message said so, the status bar says that they were not taken.
    void DropHeldInput();
    // Tells the waiting notice's change in its document's pane: the whole
    // status where it is the current document, else label 6 of its pane
    // where its pane shows it.
    void ShowWaitingChange(const TVorEdit* edit);
    // The save dialog with the overwrite question; No runs the dialog again
    // when againOnNo, else it cancels.
    // `found`: what lay under the name chosen when it was settled.
    std::string ChooseSaveName(const std::string& folder, const std::string& fileName, bool againOnNo,
                               bool& cancelled, TVorFoundFile& found);
    // Asks before a save writes a file read in a form it cannot give back
    // (No is the default); true when the user says Yes.
    bool ConfirmSaveChanges(const TPropClass& document);
    // Before a document opened damaged is written over its file.
    bool ConfirmSaveDamaged(TPropClass& document);
    // A refused save, told as every refusal is (RefusalText); `fresh`: nothing lay under the name.
    void ShowWriteFailure(const std::string& target, const std::exception& e,
                          const std::optional<TVorKnownFile>& known = std::nullopt, bool fresh = false);
    void ShowCopiesMovedAway(const std::string& target);
    // The Yes/No question of a save ("Datei speichern", No the default);
    // true for Yes.
    bool AskBeforeSaving(const QString& title, const QString& text);

    // Every dialog of the window and of what it holds goes through the
    // keeper, which puts the window that was in front back in front.
    std::unique_ptr<UiServices> frontKeeper_;
    UiServices& ui_;
    AppState state_;
    std::unique_ptr<PresetApplier> presetApplier_;
    std::unique_ptr<PaneLayout> paneLayout_;
    std::unique_ptr<HighlighterChooser> highlighterChooser_;
    std::unique_ptr<SearchWindows> searchWindows_;

    TTabRow* tabControl1_ = nullptr;
    TTabRow* tabControl2_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    std::map<QString, QAction*> actions_;
    std::array<QAction*, kCommandCount> commandActions_{};
    std::map<QString, QMenu*> menus_;
    // Both change when a window made on first use is asked for.
    mutable std::map<QString, QPointer<QDialog>> toolWindows_;
    mutable std::map<QString, std::function<QDialog*()>> toolWindowMakers_;
    std::unique_ptr<TRecentMenu> recentFiles_;
    std::unique_ptr<TRecentMenu> recentSearches_;
    QTimer commandStatesTimer_;
    // Counts while the document of that editor is current and shows a
    // notice that goes once seen.
    QTimer noticeTimer_;
    const TVorEdit* noticeSeenIn_ = nullptr;
    // What a save that waits for the lock says meanwhile, over the notice
    // of the document whose save it is.
    TNotice waitingNotice_;
    const TVorEdit* waitingIn_ = nullptr;
    // The waits told so far (WaitsTold).
    int waitsTold_ = 0;
    // The editor whose document DateiSchreiben writes, while it does.
    const TVorEdit* savingIn_ = nullptr;
    // The file DateiLaden opens, while it does; "" otherwise.
    std::string openingFile_;
    // What the person does while the window waits for a file.
    std::unique_ptr<TWaitInputDropper> inputDropper_;
    // When the waiting window was last put on the screen.
    QElapsedTimer waitPainted_;
    // How deep RunGuarded runs: an action is over when it is back at 0.
    int guardedDepth_ = 0;
    bool startedUp_ = false;
    // Why settings cannot be kept, told once at start-up; "" where they can.
    std::string settingsUnkept_;
    QRect normalGeometry_;
    std::unique_ptr<CommandStates> commandStates_;
};

}  // namespace vor::app
