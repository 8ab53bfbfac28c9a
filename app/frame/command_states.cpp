#include "app/frame/command_states.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include "app/commands/url_check.h"
#include "app/files/recent_menu.h"
#include "app/frame/action_table.h"
#include "app/frame/highlighter_choice.h"
#include "app/frame/main_window.h"
#include "editor/edit.h"
#include "highlight/highlighter_base.h"
#include "highlight/language_descriptor.h"
#include "model/edit_selection.h"

namespace vor::app {

namespace {

// What the rules need of the selected text S: whether it is empty, whether
// it holds a line break, and whether it is a web address.
struct TSelectionFacts {
    bool HatAuswahl = false;
    bool MehrereZeilen = false;
    bool IsLink = false;
};

// A selection over more than one line always holds CR LF (and so is no web
// address): its text is only read when it lies within one line, so that a
// large selection costs nothing here.
TSelectionFacts SelectionFacts(TVorEdit& edit) {
    TSelectionFacts facts;
    if (!edit.SelAvail()) return facts;
    if (TVorEditSelection* selection = edit.Selection()) {
        if (selection->FirstLineBytePos().y != selection->LastLineBytePos().y) {
            facts.HatAuswahl = true;
            facts.MehrereZeilen = true;
            return facts;
        }
    }
    const std::string s = edit.GetSelText();
    facts.HatAuswahl = !s.empty();
    facts.MehrereZeilen = s.find("\r\n") != std::string::npos;
    facts.IsLink = URLPruefen(s);
    return facts;
}

void SetEnabled(QAction* action, bool enabled) {
    if (action != nullptr) action->setEnabled(enabled);
}

void SetChecked(QAction* action, bool checked) {
    if (action != nullptr && action->isChecked() != checked) action->setChecked(checked);
}

}  // namespace

const std::vector<CommandStates::THighlighterCommand>& CommandStates::HighlighterCommands() {
    static const std::vector<THighlighterCommand> commands = [] {
        std::vector<THighlighterCommand> c{{Command(CommandId::HighlighterOhne).Name, ""}};
        for (const TVorLanguageDescriptor* language : HighlighterMenuOrder())
            c.push_back({language->Command, language->Component});
        return c;
    }();
    return commands;
}

CommandStates::CommandStates(MainWindow& window, std::function<void()> arm)
    : window_(window),
      arm_(std::move(arm)),
      controls_{{
          {"frmSuchen", "tbSuchenEinfuegen", {}, {}},
          {"frmSuchen", "tbSuchenZuletztGesucht", {}, {}},
          {"frmSuchen", "tbSuchenLoescheSuchtext", {}, {}},
          {"frmSuchen", "memoSuchtext", {}, {}},
          {"frmSuchen", "rbInAllenDateien", {}, {}},
          {"frmErsetzen", "tbErsetzenSuchenEinfuegen", {}, {}},
          {"frmErsetzen", "tbErsetzenSuchenZuletztGesucht", {}, {}},
          {"frmErsetzen", "tbErsetzenSuchenLoescheSuchtext", {}, {}},
          {"frmErsetzen", "tbErsetzenErsetzenEinfuegen", {}, {}},
          {"frmErsetzen", "tbErsetzenErsetzenLoescheSuchtext", {}, {}},
          {"frmErsetzen", "memoSuchtext", {}, {}},
          {"frmErsetzen", "memoErsetzenText", {}, {}},
          {"frmErsetzen", "rbInAllenDateien", {}, {}},
          {"frmFundstellen", "tbToolBarListSucheSuchen", {}, {}},
          {"frmFundstellen", "tbToolBarListSucheLoechen", {}, {}},
          {"frmFundstellen", "ediSuchtext", {}, {}},
      }} {
    setObjectName(QStringLiteral("CommandStates"));
    for (const THighlighterCommand& command : HighlighterCommands())
        highlighterActions_.push_back(window_.Action(QString::fromLatin1(command.Action)));
    menTextUmbrechen_ = window_.Menu(QStringLiteral("menTextUmbrechen"));

    // The stored form (every command enabled, "ohne" marked, the wrap
    // caption with its "x") holds until the first document exists.
    SetChecked(highlighterActions_.front(), true);

    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        connect(clipboard, &QClipboard::dataChanged, this, [this] { ClipboardChanged(); });
        const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
        clipboardHasText_ = data != nullptr && data->hasText();
    }
    connect(qApp, &QApplication::focusChanged, this, [this] { arm_(); });
    // Input anywhere (the editors, the search boxes, menus, buttons) may
    // change a state: the update follows once the input was handled.
    qApp->installEventFilter(this);
}

namespace {
// The identity of the status handler every watched editor holds.
const int kStatusTag = 0;
}  // namespace

CommandStates::~CommandStates() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
    for (const QPointer<TVorEdit>& edit : watched_)
        if (!edit.isNull())
            edit->UnregisterStatusChangedHandler(TVorStatusChangeEvent(this, &kStatusTag, [](TVorObject*, TVorStatusChanges) {}));
}

bool CommandStates::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        // Before a key reaches a shortcut (Qt asks the focus widget first
        // with ShortcutOverride) or a widget, and before a click reaches a
        // tool button, a pending update runs: Ctrl+S typed at once after a
        // letter saves, never finding "Speichern" still disabled.
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            window_.CommandStatesNow();
            break;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::Drop:
        case QEvent::WindowActivate:
            arm_();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void CommandStates::WatchEditor(TVorEdit* edit) {
    edit->RegisterStatusChangedHandler(
        TVorStatusChangeEvent(this, &kStatusTag, [this](TVorObject*, TVorStatusChanges) { arm_(); }),
        TVorStatusChanges{scSelection, scModified, scReadOnly});
    // Editors closed since are forgotten.
    std::erase_if(watched_, [](const QPointer<TVorEdit>& watched) { return watched.isNull(); });
    watched_.emplace_back(edit);
}

void CommandStates::ClipboardChanged() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    clipboardHasText_ = data != nullptr && data->hasText();
    arm_();
}

QObject* CommandStates::Control(TControlIndex index) {
    TControl& control = controls_.at(index);
    // A window not made yet is left alone: it takes the states when made.
    QDialog* window = window_.MadeToolWindow(QString::fromLatin1(control.Window));
    if (window == nullptr) return nullptr;
    // Found once; looked for again while missing or when the window was
    // replaced by its full class.
    if (control.Found.isNull() || control.In.data() != window) {
        control.Found = window->findChild<QObject*>(QString::fromLatin1(control.Name));
        control.In = window;
    }
    return control.Found.data();
}

void CommandStates::EnableControl(TControlIndex index, bool enabled) {
    QObject* control = Control(index);
    if (auto* widget = qobject_cast<QWidget*>(control))
        widget->setEnabled(enabled);
    else if (auto* action = qobject_cast<QAction*>(control))
        action->setEnabled(enabled);
}

bool CommandStates::ControlEmpty(TControlIndex index) {
    QObject* control = Control(index);
    if (control == nullptr) return true;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->document()->isEmpty();
    if (auto* rich = qobject_cast<QTextEdit*>(control)) return rich->document()->isEmpty();
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text().isEmpty();
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText().isEmpty();
    return control->property("text").toString().isEmpty();
}

void CommandStates::update() {
    const AppState& state = window_.State();
    const int32_t n = window_.DocumentCount();
    if (state.AktTextfenster < 0 || state.AktTextfenster >= n) return;
    ++updateCount_;
    TVorEdit& e = *window_.Editor(state.AktTextfenster);
    using enum CommandId;
    const auto act = [this](CommandId id) { return window_.Action(id); };
    const bool textEmpty = state.TextLeer;
    const bool clip = clipboardHasText_;

    const TSelectionFacts s = SelectionFacts(e);

    // The view.
    const int32_t viewMenu = state.Ansicht;
    SetEnabled(act(AnsichtEinzelfenster), viewMenu > 0);
    SetEnabled(act(AnsichtNebeneinander), (viewMenu == 0 || viewMenu == 2) && n > 1);
    SetEnabled(act(AnsichtUebereinander), (viewMenu == 0 || viewMenu == 1) && n > 1);
    SetEnabled(act(AnsichtVor), n > 1);
    SetEnabled(act(AnsichtZurueck), n > 1);

    // The presets: the current one's command is disabled.
    SetEnabled(act(AnsichtPreset0), state.AktPreset != 0);
    SetEnabled(act(AnsichtPreset1), state.AktPreset != 1);
    SetEnabled(act(AnsichtPreset2), state.AktPreset != 2);

    // Editing.
    SetEnabled(act(BearbeitenAllesAuswaehlen), !textEmpty);
    SetEnabled(act(BearbeitenAusschneiden), s.HatAuswahl);
    SetEnabled(act(BearbeitenEinfuegen), clip);
    SetEnabled(act(BearbeitenEinfuegenAllesErsetzen), clip && !textEmpty);
    SetEnabled(act(BearbeitenKopieren), s.HatAuswahl);
    SetEnabled(act(BearbeitenLoeschen), s.HatAuswahl);
    SetEnabled(act(BearbeitenRueckgaengig), e.GetCanUndo());
    SetEnabled(act(BearbeitenWeitersuchen), !state.Suchtext.empty());
    SetEnabled(act(BearbeitenWiederherstellen), e.GetCanRedo());
    SetEnabled(act(BearbeitenLinkImBrowserOeffnen), s.IsLink);
    SetEnabled(act(BearbeitenSuchen), !textEmpty);
    SetEnabled(act(BearbeitenErsetzen), !textEmpty);

    // Files: the last document cannot be closed; an empty text is never
    // printed or exported, and saved only where emptying it is the change
    // (its file holds text): under its name, or another where its own
    // cannot be written.
    TVorCustomHighlighter* highlighter = e.GetHighlighter();
    const bool modified = window_.CountsAsModified(state.AktTextfenster);
    SetEnabled(act(DateiSchliessen), n > 1);
    SetEnabled(act(DateiSpeichern), modified);
    SetEnabled(act(DateiSpeichernUnter), !textEmpty || modified);
    SetEnabled(act(DateiHTMLExport),
               !textEmpty && highlighter != nullptr && highlighter->Name() != "VorHTMLHighlighter");
    SetEnabled(act(DateiDrucken), !textEmpty);

    // Text.
    SetEnabled(act(TextGrossUmwandeln), s.HatAuswahl);
    SetEnabled(act(TextKleinUmwandeln), s.HatAuswahl);
    SetEnabled(act(TextSortAb), s.MehrereZeilen);
    SetEnabled(act(TextSortAuf), s.MehrereZeilen);
    SetEnabled(act(TextKommentieren), highlighter != nullptr);
    SetEnabled(act(TextEntkommentieren), highlighter != nullptr);
    SetEnabled(act(TextUmbrechen), !textEmpty);
    if (menTextUmbrechen_ != nullptr) menTextUmbrechen_->setEnabled(!textEmpty);
    SetEnabled(act(TextTabsZuLeerzeichen), !textEmpty);
    SetEnabled(act(TextEinruecken), !textEmpty);
    SetEnabled(act(TextAusruecken), !textEmpty);

    // The wrap caption and mode (one radio group: checking one entry
    // unchecks the other).
    const TPresetRecord& preset = state.CurrentPreset();
    if (QAction* afterChars = act(TextUmbrechenNachZeichen))
        afterChars->setText(QStringLiteral("Nach %1 Zeichen umbrechen").arg(preset.UmbruchPos));
    SetChecked(act(TextUmbrechenFensterrand), preset.UmbruchAmFensterrand);
    SetChecked(act(TextUmbrechenNachZeichen), !preset.UmbruchAmFensterrand);

    // The find window.
    const bool hasRecentSearch = window_.RecentSearches() != nullptr && !window_.RecentSearches()->Caption(0).isEmpty();
    EnableControl(tbSuchenEinfuegen, clip);
    EnableControl(tbSuchenZuletztGesucht, hasRecentSearch);
    EnableControl(tbSuchenLoescheSuchtext, !ControlEmpty(memoSuchenSuchtext));
    EnableControl(rbSuchenInAllenDateien, n > 1);

    // The replace window.
    EnableControl(tbErsetzenSuchenEinfuegen, clip);
    EnableControl(tbErsetzenSuchenZuletztGesucht, hasRecentSearch);
    EnableControl(tbErsetzenSuchenLoescheSuchtext, !ControlEmpty(memoErsetzenSuchtext));
    EnableControl(tbErsetzenErsetzenEinfuegen, clip);
    EnableControl(tbErsetzenErsetzenLoescheSuchtext, !ControlEmpty(memoErsetzenErsetzenText));
    EnableControl(rbErsetzenInAllenDateien, n > 1);

    // The match list.
    const bool listHasSearchText = !ControlEmpty(ediListeSuchtext);
    EnableControl(tbToolBarListSucheSuchen, listHasSearchText);
    EnableControl(tbToolBarListSucheLoechen, listHasSearchText);

    // The highlighter check marks: by the component's name; none marked for
    // a highlighter that no command stands for.
    const std::string current = highlighter != nullptr ? highlighter->Name() : std::string();
    const std::vector<THighlighterCommand>& commands = HighlighterCommands();
    for (size_t i = 0; i < commands.size(); ++i) {
        const bool mine = highlighter == nullptr ? i == 0 : (i != 0 && current == commands[i].Component);
        SetChecked(highlighterActions_[i], mine);
    }
}

}  // namespace vor::app
