#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QMenu>
#include <QTabBar>

#include <algorithm>

#include "app/files/document_file.h"
#include "app/frame/command_states.h"
#include "app/frame/main_window.h"
#include "app/frame/tab_row.h"
#include "app/settings/preset_application.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_code_folding.h"
#include "display/gutter/gutter_marks.h"
#include "display/gutter/gutter_separator.h"
#include "display/gutter/gutter_line_overview.h"
#include "display/markup/markup_highlight_all.h"
#include "editor/edit.h"
#include "text/edit_lines.h"

namespace vor::app {

namespace {

// The options every new editor starts with.
constexpr TVorEditorOptions kNewEditorOptions = TVorEditorOptions::FromBits(0x100C000Bu);
constexpr TVorEditorOptions2 kNewEditorOptions2 = TVorEditorOptions2::FromBits(0x10A0u);

// The decimal key of the numeric keypad.
constexpr uint16_t kVkDecimal = 110;
constexpr uint16_t kVkEscape = 27;

// As many zeros as `number` has digits, at least `least`: a stand-in that
// is as wide as any number of those digits (digits share one width).
QString DigitPlaceholder(const QString& number, int least = 1) {
    return QString(std::max<qsizetype>(number.size(), least), QLatin1Char('0'));
}

// Whether the whole text, each line followed by CR LF, is exactly one
// CR LF: the text is one empty line.
bool IsOneEmptyLine(TVorEdit& edit) {
    TVorEditLines* lines = edit.Lines();
    return lines->GetCount() == 1 && lines->GetString(0).empty();
}

}  // namespace

TVorEdit* MainWindow::Editor(int32_t index) const {
    return state_.Textfenster.at(static_cast<size_t>(index));
}

bool MainWindow::IsEmptyText(int32_t index) const { return IsOneEmptyLine(*Editor(index)); }

bool MainWindow::CountsAsModified(int32_t index) const {
    return Editor(index)->GetModified() &&
           (!IsEmptyText(index) || state_.PropListe.at(static_cast<size_t>(index))->EmptyingIsChange());
}

bool MainWindow::IsUntouchedStart() const {
    return DocumentCount() == 1 && IsUntitled(state_.PropListe.front()->FileName) && IsEmptyText(0);
}

TPropClass& MainWindow::Document(int32_t index) { return *state_.PropListe.at(static_cast<size_t>(index)); }

QString MainWindow::TabText(const TPropClass& document) {
    return SingleLineName(QString::fromStdString(ExtractFileName(document.FileName)));
}

void MainWindow::UpdateTitle(int32_t index) {
    // The document as its tab shows it, so that the task bar and the window
    // switcher tell windows and files apart. "[*]" would be taken for the
    // toolkit's own modified mark: doubled, it stands for itself.
    QString name = TabText(Document(index));
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    if (CountsAsModified(index)) name.prepend(QLatin1Char('*'));
    const std::string product = state_.Caption();
    setWindowTitle(name + QStringLiteral(" \u2013 ") + QString::fromStdString(product));
}

int32_t MainWindow::IndexOfEditor(const TVorObject* sender) const {
    for (size_t i = 0; i < state_.Textfenster.size(); ++i)
        if (static_cast<const TVorObject*>(state_.Textfenster[i]) == sender) return static_cast<int32_t>(i);
    return -1;
}

int32_t MainWindow::NeuesTextfenster() {
    const TPresetRecord& preset = state_.CurrentPreset();
    auto* edit = new TVorEdit(tabControl1_->Client());
    edit->setObjectName(QStringLiteral("SEdit"));
    state_.Textfenster.push_back(edit);
    const auto result = static_cast<int32_t>(state_.Textfenster.size() - 1);

    BindEditorEvents(edit);

    // Control settings.
    tabControl1_->AddEditor(edit);
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint& pos) {
        if (QMenu* menu = Menu(QStringLiteral("popSyn"))) menu->popup(edit->mapToGlobal(pos));
    });
    edit->SetScrollBars(TScrollStyle::ssAutoBoth);
    // No right margin line, no border.
    edit->SetRightEdge(-1);
    edit->setFrameShape(QFrame::NoFrame);

    // Left gutter: marks and fold columns hidden (choosing a highlighter
    // with folds shows the fold column again); a click selects the line.
    TVorGutter* gutter = edit->Gutter();
    gutter->MarksPart()->SetVisible(false);
    gutter->SeparatorPart()->MarkupInfo().SetForeground(clWhite);
    gutter->CodeFoldingPart()->SetVisible(false);
    gutter->ResetMouseActions();
    gutter->GetMouseActions()->AddCommand(emcSelectLine, true, mbLeft, ccSingle, cdUp, {}, {}, 1, 0, 0, false);
    gutter->SetLeftOffset(5);

    // Right gutter: the overview of the whole text; a click scrolls there.
    TVorGutter* right = edit->RightGutter();
    auto* overview = TVorObjectListItem::Create<TVorGutterLineOverview>(right->Parts());
    TVorObjectListItem::Create<TVorGutterLOvProviderModifiedLines>(overview->Providers())->SetPriority(9);
    TVorObjectListItem::Create<TVorGutterLOvProviderCurrentPage>(overview->Providers())->SetPriority(1);
    right->ResetMouseActions();
    right->GetMouseActions()->AddCommand(emcOverViewGutterScrollTo, true, mbLeft, ccSingle, cdUp, {}, {}, 0, 0, 0,
                                         false);

    // Every occurrence of the word at the caret, after a pause.
    if (auto* markup = edit->GetMarkupManager()->MarkupByClass<TVorEditMarkupHighlightAllCaret>()) {
        markup->MarkupInfo().SetBackground(0xC0C0C0);
        markup->SetFullWord(true);
        markup->SetWaitTime(800);
        markup->SetTrim(true);
    }
    edit->SetOptions(kNewEditorOptions);
    edit->SetOptions2(kNewEditorOptions2);

    // Everything the preset governs (colours, font, tab width, block
    // indent, side bars, the highlight of the word at the caret, which a
    // new editor follows at once, and the two caret options), each in the
    // range the editor accepts: the same step as a preset switch, so that
    // a new editor looks as the open ones do.
    ApplyPresetToEditor(*edit, EditorPresetValues(preset, state_.AktPreset));

    edit->Lines()->Add("");
    edit->SetModified(false);
    edit->setVisible(true);

    auto document = std::make_unique<TPropClass>();
    document->FileName = "Unbenannt" + std::to_string(result + 1);
    document->Encoding = preset.Standardkodierung;
    state_.PropListe.push_back(std::move(document));

    searchWindows_->DocumentCountChanged(DocumentCount());
    ArmCommandStates();
    return result;
}

void MainWindow::BindEditorEvents(TVorEdit* edit) {
    // Focus in and out (the editor's enter and exit).
    edit->installEventFilter(this);
    commandStates_->WatchEditor(edit);
    edit->OnKeyDown = [this](TVorObject*, uint16_t& key, TShiftState shift) {
        state_.KeypadKomma = key == kVkDecimal;
        // Esc closes the current document (never the last one). The
        // toolkit sends Esc as a key without a character, so the key itself
        // is taken here; the editor is released once its key handling has
        // returned.
        if (key == kVkEscape && shift.Empty() && DocumentCount() > 1) {
            const int32_t before = DocumentCount();
            actDateiSchliessenExecute();
            if (DocumentCount() < before) key = 0;
        }
    };
    edit->OnKeyUp = [this](TVorObject*, uint16_t&, TShiftState) {
        StatusAktualisieren();
        ArmCommandStates();
    };
    edit->OnKeyPress = [this](TVorObject*, char& key) {
        if (state_.CurrentPreset().KommaTausch && state_.KeypadKomma) key = '.';
    };
    edit->OnMouseDown = [this](TVorObject*, TVorMouseButton button, TShiftState, int32_t, int32_t) {
        if (button == mbLeft) StatusAktualisieren();
        ArmCommandStates();
    };
    // A drag that selects, and a click in the gutter that selects a line,
    // move the caret after the button went down: the status follows once the
    // editor has handled the release, so that it never shows where a drag
    // began.
    edit->OnMouseUp = [this](TVorObject*, TVorMouseButton button, TShiftState, int32_t, int32_t) {
        if (button != mbLeft) return;
        QMetaObject::invokeMethod(this, [this] { RunGuarded([this] { StatusAktualisieren(); }); },
                                  Qt::QueuedConnection);
    };
    edit->OnChange = [this](TVorObject* sender) {
        StatusAktualisieren();
        // A text that is one empty line counts as modified only where
        // emptying it is a change (its file holds text); decided from the
        // changed editor's own text, which need not be the current one
        // (replacing in every document).
        const int32_t index = IndexOfEditor(sender);
        if (index >= 0) {
            TVorEdit* changed = Editor(index);
            if (changed->GetModified() && !CountsAsModified(index)) {
                changed->SetModified(false);
                if (index == state_.AktTextfenster) StatusAktualisieren();
            }
        }
        ArmCommandStates();
    };
    edit->OnDragOver = [edit](TVorObject*, QObject*, int32_t, int32_t, TDragState, bool&) {
        if (!edit->hasFocus()) edit->setFocus();
    };
    edit->SetOnGutterClick([this, edit](TVorObject*, int32_t, int32_t, int32_t, TVorEditMark*) { SEditGutterClick(edit); });
    edit->RightGutter()->SetOnGutterClick(
        [this, edit](TVorObject*, int32_t, int32_t, int32_t, TVorEditMark*) { SEditGutterClick(edit); });
    edit->OnMouseMove = [this](TVorObject*, TShiftState, int32_t, int32_t) {
        if (state_.AktTextfenster < 0 || state_.AktTextfenster >= DocumentCount()) return;
        TVorEdit* current = Editor(state_.AktTextfenster);
        TVorEditorMouseOptions options = current->MouseOptions();
        if (options.Contains(emUseMouseActions)) {
            options.Exclude(emUseMouseActions);
            current->SetMouseOptions(options);
        }
    };
    edit->OnPaste = [this](TVorObject*, std::string& text, TVorSelectionMode&, TPoint, TVorCopyPasteAction&) {
        const TPresetRecord& preset = state_.CurrentPreset();
        if (preset.TabZuLeerEinfuegen) ReplaceTabsBySpaces(text, ClampTabWidth(preset.Tabweite));
    };
}

void MainWindow::SEditGutterClick(TVorEdit* edit) {
    // The clicked editor becomes current; the gutters' own mouse actions
    // (select the line, scroll to the overview's place) run until the
    // mouse moves again.
    const int32_t index = IndexOfEditor(edit);
    if (index >= 0) state_.AktTextfenster = index;
    if (!edit->hasFocus()) edit->setFocus();
    TVorEdit* current = Editor(state_.AktTextfenster);
    TVorEditorMouseOptions options = current->MouseOptions();
    if (!options.Contains(emUseMouseActions)) {
        options.Include(emUseMouseActions);
        current->SetMouseOptions(options);
    }
}

void MainWindow::SEditEnter(TVorEdit* edit) {
    const int32_t index = IndexOfEditor(edit);
    if (state_.Textfenster.empty())
        state_.AktTextfenster = 0;
    else
        state_.AktTextfenster = index >= 0 ? index : DocumentCount() - 1;
    searchWindows_->DocumentEntered();
    StatusAktualisieren();
    ArmCommandStates();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        for (TVorEdit* edit : state_.Textfenster) {
            if (edit != watched) continue;
            if (event->type() == QEvent::FocusIn)
                RunGuarded([&] { SEditEnter(edit); });
            else if (state_.AktTextfenster < DocumentCount())
                RunGuarded([&] { searchWindows_->DocumentLeft(); });
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::TextfensterAnzeigen(int32_t index) {
    if (index < 0 || index >= DocumentCount()) return;
    // The document is current before its editor is focused: code never
    // waits for the focus event, which an inactive window does not get.
    state_.AktTextfenster = index;
    paneLayout_->ShowDocument(index);
    FocusEditor(index);
    StatusAktualisieren();
    ArmCommandStates();
}

void MainWindow::StatusAktualisieren() {
    const int32_t c = state_.AktTextfenster;
    if (c < 0 || c >= DocumentCount()) return;
    UpdateTitle(c);
    TVorEdit* edit = Editor(c);
    TTabRow* row = RowOf(edit);
    QTabBar* tabs = row->Tabs();
    const int selected = row->SelectedTab();
    if (selected < 0) return;
    state_.TextLeer = IsOneEmptyLine(*edit);
    const TPropClass& document = Document(c);
    // Each label is as wide as the widest text it shows for now: the
    // numbers as wide as the most digits they can have (the document
    // count, the line count, at least three for the column).
    const QString text = QStringLiteral("Text %1 von %2");
    const QString count = QString::number(DocumentCount());
    row->SetStatus(1, text.arg(c + 1).arg(count), {text.arg(DigitPlaceholder(count), DigitPlaceholder(count))});
    const TPoint caret = edit->GetCaretXY();
    const QString position = QStringLiteral("Zeile: %1 - Spalte: %2");
    const int32_t lines = std::max(edit->Lines()->GetCount(), caret.y);
    row->SetStatus(2, position.arg(caret.y).arg(caret.x),
                   {position.arg(DigitPlaceholder(QString::number(lines)), DigitPlaceholder(QString::number(caret.x), 3))});
    const QStringList modes{QStringLiteral("Einfügen"), QStringLiteral("Überschreiben")};
    row->SetStatus(3, modes.at(edit->InsertMode() ? 0 : 1), modes);
    const QStringList states{QStringLiteral("Geändert"), QStringLiteral("Unverändert")};
    // The tab text is made from the document's name each time: taking the
    // star off the shown text would also take it off a file named "*x".
    const QString tab = TabText(document);
    if (CountsAsModified(c)) {
        row->SetStatus(4, states.at(0), states);
        tabs->setTabText(selected, QLatin1Char('*') + tab);
    } else {
        row->SetStatus(4, states.at(1), states);
        tabs->setTabText(selected, tab);
        edit->MarkTextAsSaved();
    }
    row->SetStatus(5, QString::fromStdString(document.Encoding).toUpper());
    // A notice that goes once seen counts only while its document is
    // current.
    const bool passing = !document.Notice.Words.isEmpty() && document.LeftAlone.empty();
    if (!passing) {
        noticeTimer_.stop();
        noticeSeenIn_ = nullptr;
    } else if (noticeSeenIn_ != edit) {
        noticeSeenIn_ = edit;
        noticeTimer_.start();
    }
    ShowNameStatus(row, c);
    KeepStatusWhole();
}

void MainWindow::ShowNameStatus(TTabRow* row, int32_t index) {
    const TPropClass& document = Document(index);
    const QString name = SingleLineName(QString::fromStdString(document.FileName));
    // A save's wait is told over the document's own notice.
    if (!waitingNotice_.Words.isEmpty() && waitingIn_ == Editor(index))
        row->SetNameStatus(waitingNotice_.Words, name, waitingNotice_.KeyWords, waitingNotice_.Short,
                           waitingNotice_.Least);
    else if (!document.Notice.Words.isEmpty())
        row->SetNameStatus(document.Notice.Words, name, document.Notice.KeyWords, document.Notice.Short,
                           document.Notice.Least);
    else
        row->SetStatus(6, name);
}

TTabRow* MainWindow::RowOf(const TVorEdit* edit) const {
    return edit->parentWidget() == tabControl2_->Client() ? tabControl2_ : tabControl1_;
}

void MainWindow::KeepStatusWhole() {
    // The panes span the window's whole width.
    const bool split = !tabControl2_->isHidden();
    const int least = std::max(tabControl1_->LeastWidth(), split ? tabControl2_->LeastWidth() : 0) *
                      (split && state_.Ansicht == 1 ? 2 : 1);
    // 300: what the window keeps without a status bar.
    const int wanted = std::max(300, least);
    if (wanted != minimumWidth()) setMinimumWidth(wanted);
}

void MainWindow::ShowNotice(int32_t index, const TNotice& notice) {
    if (index < 0 || index >= DocumentCount()) return;
    TPropClass& document = Document(index);
    document.Notice = {SingleLineName(notice.Words), SingleLineName(notice.KeyWords), SingleLineName(notice.Short),
                       SingleLineName(notice.Least)};
    // Seen anew from now.
    if (noticeSeenIn_ == Editor(index)) noticeSeenIn_ = nullptr;
    StatusAktualisieren();
}

void MainWindow::actDateiNeuExecute() {
    if (state_.Ansicht > 0) paneLayout_->AnsichtZusammenfuehren();
    state_.AktTextfenster = NeuesTextfenster();
    tabControl1_->Tabs()->addTab(TabText(Document(state_.AktTextfenster)));
    TextfensterAnzeigen(state_.AktTextfenster);
}

void MainWindow::ReleaseEditor(TVorEdit* edit) {
    // The editor may be running the key handler that closes it: it goes
    // once control is back in the event loop.
    edit->removeEventFilter(this);
    edit->hide();
    edit->deleteLater();
}

void MainWindow::RemoveDocument(int32_t index) {
    TVorEdit* edit = Editor(index);
    if (noticeSeenIn_ == edit) noticeSeenIn_ = nullptr;
    {
        QTabBar* tabs = tabControl1_->Tabs();
        const QSignalBlocker block(tabs);
        if (index < tabs->count()) tabs->removeTab(index);
    }
    state_.Textfenster.erase(state_.Textfenster.begin() + index);
    state_.PropListe.erase(state_.PropListe.begin() + index);
    ReleaseEditor(edit);
    searchWindows_->DocumentCountChanged(DocumentCount());
}

void MainWindow::actDateiSchliessenExecute() {
    // The last document is never closed.
    if (DocumentCount() < 2) return;
    state_.AlleSpeichern = false;
    if (!DateiSpeichernAbfragen(state_.AktTextfenster, false)) return;
    if (state_.Ansicht > 0) paneLayout_->AnsichtZusammenfuehren();
    const int32_t i = state_.AktTextfenster;
    RemoveDocument(i);
    state_.AktTextfenster = i;
    if (state_.AktTextfenster > DocumentCount() - 1) state_.AktTextfenster = DocumentCount() - 1;
    TextfensterAnzeigen(state_.AktTextfenster);
}

void MainWindow::actAnsichtVorExecute() {
    if (DocumentCount() == 0) return;
    if (state_.AktTextfenster >= DocumentCount() - 1)
        state_.AktTextfenster = 0;
    else
        ++state_.AktTextfenster;
    TextfensterAnzeigen(state_.AktTextfenster);
}

void MainWindow::actAnsichtZurueckExecute() {
    if (DocumentCount() == 0) return;
    if (state_.AktTextfenster <= 0)
        state_.AktTextfenster = DocumentCount() - 1;
    else
        --state_.AktTextfenster;
    TextfensterAnzeigen(state_.AktTextfenster);
}

void MainWindow::actDateiBeendenExecute() { close(); }

}  // namespace vor::app
