/*
 * Turns menu and tool bar commands into calls on the current document's editor. A command
 * typically asks Editor() for its target, does nothing when there is none, takes its settings from
 * the current preset, and hands the text work to the line and text functions or to the editor
 * itself. Changes made in several steps are bracketed by an undo block or update that is also
 * closed when an exception passes through. The character map works the other way round: it calls
 * back into the command object, and its place and state are written to the preset when it closes.
 */
#include "app/commands/text_commands.h"

#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <vector>

#include "app/commands/character_map.h"
#include "app/commands/date_format.h"
#include "app/commands/selected_lines.h"
#include "app/commands/text_transforms.h"
#include "app/commands/wrapping_tool_bar.h"
#include "app/files/document_file.h"
#include "app/files/file_error_text.h"
#include "app/frame/busy_cursor.h"
#include "app/frame/main_window.h"
#include "app/frame/window_placement.h"
#include "app/services/app_ui_services.h"
#include "editor/edit.h"
#include "highlight/highlighter_base.h"
#include "model/editor_commands.h"
#include "text/edit_lines.h"
#include "text/encoding.h"

namespace vor::app {

namespace {

QString Str(const char* s) { return QString::fromUtf8(s); }

// Values of the preset that a damaged settings file could set to anything
// are held to what the settings dialog allows.
int32_t Tabweite(const TPresetRecord& preset) { return ClampTabWidth(preset.Tabweite); }
// The lower bound matters as much as the upper one: the count is cast to size_t for a reserve,
// where a negative number would become enormous. A stored -3 gives 0, a stored 9000 gives 500.
int32_t LinienzeichenZahl(const TPresetRecord& preset) { return std::clamp<int32_t>(preset.LinienzeichenZahl, 0, 500); }

// The text the line repeats. The settings dialog takes one character; a
// settings file may hold several ("-=" gives "-=-=-="), which are repeated
// whole, up to kMaxLineChars characters. Bytes that are not
// UTF-8 or control characters (a line break would make many lines) are a
// damaged value: the default "-" stands in. Empty stays empty (the line is
// only its break).
constexpr size_t kMaxLineChars = 16;

std::string Linienzeichen(const std::string& stored) {
    if (stored.empty()) return {};
    // Bytes from 0x80 up pass this test, since they belong to multi-byte characters; whether they
    // form valid UTF-8 is checked separately below.
    const bool control = std::any_of(stored.begin(), stored.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
    if (control || !IsValidUTF8(stored)) return "-";
    size_t characters = 0;
    for (size_t i = 0; i < stored.size(); ++i) {
        // Continuation bytes have the bit pattern 10xxxxxx; any other byte starts a character, so
        // counting those counts characters and not bytes.
        const bool lead = (static_cast<unsigned char>(stored[i]) & 0xC0) != 0x80;
        // The cut falls just before the first byte of the 17th character, so a multi-byte
        // character is never split. Sixteen two-byte characters keep all their 32 bytes.
        if (lead && ++characters > kMaxLineChars) return stored.substr(0, i);
    }
    return stored;
}

// Replaces every tab of the whole text by `width` blanks in one undo step,
// the caret and the first visible line staying where they were.
void ReplaceTabs(TVorEdit& edit, int32_t width) {
    // Both positions are read before the replacement, which can move them.
    const int32_t top = edit.GetTopLine();
    const TPoint caret = edit.GetCaretXY();
    edit.BeginUpdate(true);
    try {
        // The width must not be negative, as the cast would make it a huge count; both callers
        // pass the clamped Tabweite(). Each tab becomes the same number of blanks wherever it
        // stands: with width 4, a tab in column 2 also gives four blanks and is not filled up to
        // the next tab stop.
        edit.SearchReplace("\t", std::string(static_cast<size_t>(width), ' '),
                           TVorSearchReplaceOptions{sroEntireScope, sroReplaceAll});
        // The caret is set before the top line, because moving the caret can scroll the view and
        // would then undo the restored top line.
        edit.SetCaretXY(caret);
        edit.SetTopLine(top);
    } catch (...) {
        edit.EndUpdate();
        throw;
    }
    edit.EndUpdate();
}

// Copies the lines, so the list keeps the state at the time of the call. After an edit it has to
// be read again, as wrapping does once the tabs are replaced.
TLineList AllLines(TVorEdit& edit) {
    const TVorEditLines* lines = edit.Lines();
    TLineList list;
    list.reserve(static_cast<size_t>(lines->GetCount()));
    for (int32_t i = 0; i < lines->GetCount(); ++i) list.push_back(lines->GetString(i));
    return list;
}

// The comment markers of the editor's language (none without highlighter).
TCommentMarkers Markers(TVorEdit& edit) {
    TVorCustomHighlighter* highlighter = edit.GetHighlighter();
    // The highlighter's name is the key into the language table. A name not found there also gives
    // empty markers, which the comment commands treat as nothing to do.
    return highlighter == nullptr ? TCommentMarkers{} : KommentarZeichen(highlighter->Name());
}

}  // namespace

// ---------------------------------------------------------------- set-up

TTextCommands::TTextCommands(MainWindow& window) : QObject(&window), window_(window) {
    // Must match the name in TextCommandsOf() and stay unique among the window's direct children:
    // the class has no Q_OBJECT, so the lookup there cannot tell it from other children by type.
    setObjectName(QStringLiteral("TextCommands"));
}

TTextCommands::~TTextCommands() {
    // The character map outlives this object only while the main window is
    // being torn down: it must not call back.
    if (characterMap_ != nullptr) {
        // These callbacks capture `this`, so they are cleared together; one added in
        // actEinfuegenZeichentabelleExecute() must be cleared here as well. The pointer is a
        // QPointer and is already null when the map was destroyed first.
        characterMap_->OnInsert = nullptr;
        characterMap_->OnHelp = nullptr;
        characterMap_->OnClose = nullptr;
        characterMap_->Guard = nullptr;
    }
}

TTextCommands* CreateTextCommands(MainWindow& window) {
    auto* commands = new TTextCommands(window);
    // The main window closes the character map before it closes itself.
    window.installEventFilter(commands);
    // Without a tool bar the member stays nullptr, so callers of ToolBarButtons() have to expect
    // that.
    if (window.ToolBar() != nullptr) commands->toolBarButtons_ = WrapToolBar(window.ToolBar());
    return commands;
}

TTextCommands* TextCommandsOf(const MainWindow& window) {
    return window.findChild<TTextCommands*>(QStringLiteral("TextCommands"), Qt::FindDirectChildrenOnly);
}

void TTextCommands::SetWrapSettingsOpener(std::function<void()> opener) { wrapSettingsOpener_ = std::move(opener); }

bool TTextCommands::eventFilter(QObject* watched, QEvent* event) {
    // An event filter runs before the window handles the event, so the map's place is in the
    // preset by the time the window's own closing code runs. The event is not consumed here; the
    // base class result lets it go on to the window.
    if (watched == &window_ && event->type() == QEvent::Close) window_.RunGuarded([this] { CloseCharacterMap(); });
    return QObject::eventFilter(watched, event);
}

TVorEdit* TTextCommands::Editor() const {
    const int32_t index = window_.State().AktTextfenster;
    // The index may be negative or past the end when no document is open; both give nullptr. The
    // editor is looked up anew for each command and not kept, since the current document can
    // change between two commands.
    if (index < 0 || index >= window_.DocumentCount()) return nullptr;
    return window_.Editor(index);
}

void TTextCommands::Insert(const std::string& text) {
    // A selection is replaced by the text; without a document the call does nothing.
    if (TVorEdit* edit = Editor()) edit->SetSelText(text);
}

// ---------------------------------------------------------------- Bearbeiten

void TTextCommands::actBearbeitenRueckgaengigExecute() {
    TVorEdit* edit = Editor();
    if (edit != nullptr && edit->GetCanUndo()) edit->Undo();
}

void TTextCommands::actBearbeitenWiederherstellenExecute() {
    TVorEdit* edit = Editor();
    if (edit != nullptr && edit->GetCanRedo()) edit->Redo();
}

void TTextCommands::actBearbeitenAllesAuswaehlenExecute() {
    if (TVorEdit* edit = Editor()) edit->SelectAll();
}

void TTextCommands::actBearbeitenAusschneidenExecute() {
    if (TVorEdit* edit = Editor()) edit->CutToClipboard();
}

void TTextCommands::actBearbeitenKopierenExecute() {
    if (TVorEdit* edit = Editor()) edit->CopyToClipboard();
}

void TTextCommands::actBearbeitenEinfuegenExecute() {
    if (TVorEdit* edit = Editor()) edit->PasteFromClipboard(false);
}

void TTextCommands::actBearbeitenEinfuegenAllesErsetzenExecute() {
    TVorEdit* edit = Editor();
    if (edit == nullptr) return;
    // Selecting and pasting form one block, so a single undo brings back the former text. The
    // block has to be closed on the error path too, before the exception travels on.
    edit->BeginUndoBlock();
    try {
        edit->SelectAll();
        edit->PasteFromClipboard(false);
    } catch (...) {
        edit->EndUndoBlock();
        throw;
    }
    edit->EndUndoBlock();
}

void TTextCommands::actBearbeitenLoeschenExecute() {
    TVorEdit* edit = Editor();
    if (edit == nullptr) return;
    // The command's key is the Delete key: without a selection it deletes
    // the character at the caret, as the key does in the editor.
    if (edit->SelAvail())
        edit->ClearSelection();
    else
        edit->CommandProcessor(ecDeleteChar, {}, nullptr);
}

// ---------------------------------------------------------------- Einfügen

void TTextCommands::actEinfuegenDatumExecute() {
    // A reference into the preset, so a format just stored by actEinfuegenDatumFormatExecute() is
    // the one used here.
    const std::string& format = window_.State().CurrentPreset().DatumsFormat;
    Insert(FormatDate(QDateTime::currentDateTime(), format, TimeSeparator(QLocale())));
}

void TTextCommands::actEinfuegenDatumFormatExecute(int format) {
    if (format < 1 || format > 5) return;
    // Menu formats count from 1, the array from 0: format 3 takes index 2, "yyyy-mm-dd". The
    // choice stays in the preset, so the plain date command uses it from then on.
    window_.State().CurrentPreset().DatumsFormat = kDateFormats[format - 1];
    actEinfuegenDatumExecute();
}

void TTextCommands::actEinfuegenLinieExecute() {
    const TPresetRecord& preset = window_.State().CurrentPreset();
    const std::string character = Linienzeichen(preset.Linienzeichen);
    std::string line;
    // The number counts repetitions of the stored text, not characters: "-=" repeated 40 times
    // needs 80 bytes, plus 2 for the line break. With a count of 0 or an empty text just the line
    // break is inserted.
    line.reserve(character.size() * static_cast<size_t>(LinienzeichenZahl(preset)) + 2);
    for (int32_t i = 0; i < LinienzeichenZahl(preset); ++i) line += character;
    line += "\r\n";
    Insert(line);
}

void TTextCommands::actEinfuegenZeichentabelleExecute() {
    // Closing the map leaves the pointer set, so the form and its callbacks are reused the next
    // time; if the form has been destroyed, the QPointer is null and a new one is made.
    if (characterMap_ == nullptr) {
        characterMap_ = new TCharacterMapForm(&window_);
        characterMap_->Guard = [this](const std::function<void()>& body) { return window_.RunGuarded(body); };
        characterMap_->OnInsert = [this](const std::string& character) { ZeichentabelleEinfuegen(character); };
        characterMap_->OnHelp = [this] { ZeichentabelleHilfe(); };
        characterMap_->OnClose = [this] { ZeichentabelleSchliessen(); };
    }
    const TCharacterMapSettings& stored = window_.State().CurrentPreset().Zeichentabelle;
    const QSize minimum = characterMap_->minimumSizeHint();
    // The minimum size hint can be negative when a widget has none, hence the lower bound of at
    // least 1. A stored width of 0 becomes the minimum, one of 50000 becomes 10000.
    characterMap_->resize(std::clamp(stored.Width, std::max(minimum.width(), 1), 10000),
                          std::clamp(stored.Height, std::max(minimum.height(), 1), 10000));
    PlaceWindow(*characterMap_, StoredPlace(stored));
    characterMap_->SetCharSize(stored.FontSize);
    characterMap_->SetActivePage(stored.ActivePage);
    characterMap_->show();
    characterMap_->raise();
    characterMap_->activateWindow();
}

TCharacterMapForm* TTextCommands::CharacterMap() const { return characterMap_; }

void TTextCommands::ZeichentabelleEinfuegen(const std::string& character) {
    // An empty text is stopped here because inserting it would still replace, and so delete, the
    // selection.
    if (!character.empty()) Insert(character);
}

void TTextCommands::ZeichentabelleHilfe() {
    const QString keyword = QStringLiteral("Hilfe/VorlindoHilfe.html#EinfuegenZeichentabelle");
    if (ShowHelp) {
        ShowHelp(keyword);
        return;
    }
    // The page beside the program, its anchor as the fragment.
    const QString base = QString::fromStdString(window_.State().HelpBase);
    // HelpBase is joined without a separator, so it has to end with its own slash. The anchor is
    // set apart from the path so that its "#" is not taken for part of a file name.
    QUrl url(base + QStringLiteral("VorlindoHilfe.html"));
    url.setFragment(QStringLiteral("EinfuegenZeichentabelle"));
    window_.Ui().OpenUrl(url);
}

void TTextCommands::ZeichentabelleSchliessen() {
    if (characterMap_ == nullptr) return;
    TCharacterMapSettings& stored = window_.State().CurrentPreset().Zeichentabelle;
    // x() and y() include the window frame while width() and height() leave it out; the latter
    // fits resize(), which restores the size when the map is shown again.
    stored.PosX = characterMap_->x();
    stored.PosY = characterMap_->y();
    stored.Width = characterMap_->width();
    stored.Height = characterMap_->height();
    stored.FontSize = characterMap_->CharSize();
    stored.ActivePage = characterMap_->ActivePage();
}

void TTextCommands::CloseCharacterMap() {
    // close() leads through OnClose to ZeichentabelleSchliessen(), which stores the place. A
    // hidden map is passed over, so calling this twice does not store again.
    if (characterMap_ != nullptr && characterMap_->isVisible()) characterMap_->close();
}

void TTextCommands::actEinfuegenTextAusDateiExecute() {
    const TBusyCursor busy;
    TFileDialogRequest request;
    request.Title = QStringLiteral("Datei importieren");
    std::string folder = window_.State().CurrentPreset().StartOrdnerImportieren;
    // The dialog gets the folder with a closing slash; an empty setting stays empty and does not
    // turn into the root folder "/".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    request.Folder = QString::fromStdString(folder);
    request.Filter = QStringLiteral("Alle Dateien|*.*|Textdateien (*.txt)|*.txt");
    const QStringList chosen = window_.Ui().OpenFiles(&window_, request);
    if (!chosen.isEmpty() && QFileInfo::exists(chosen.front())) {
        const std::string fileName = chosen.front().toStdString();
        try {
            // Read and converted as on opening; only regular files, none
            // with a line longer than the document can hold. A line that
            // would grow too long joined to the caret's is refused by the
            // editor before it changes anything.
            const TVorEdit* edit = Editor();
            // Without a document the general limit applies: the file is still read and its errors
            // are reported, but Insert() then has nowhere to put the text.
            const int64_t maxLineBytes = edit != nullptr ? edit->MaxLineBytes() : kVorMaxLineBytes;
            // Splitting and joining turns CR, LF and CRLF alike into CRLF and ends the last line
            // with a break too: "a\nb" is inserted as "a\r\nb\r\n".
            Insert(JoinLinesCrLf(SplitLines(ReadDocumentFile(fileName, maxLineBytes).Text)));
        } catch (const std::exception& e) {
            ShowFileError(fileName, FileFailureReason(e));
        }
    }
    window_.StatusAktualisieren();
}

void TTextCommands::ShowFileError(const std::string& fileName, const std::string& reason) {
    TTaskDialogRequest request;
    request.Caption = QStringLiteral("Datei öffnen");
    request.Title = QStringLiteral("Fehler");
    // The reason below, as opening a file gives it.
    request.Text = QStringLiteral("Die Datei ") + QString::fromStdString(fileName) +
                   QStringLiteral(" kann nicht geöffnet werden.\r\n\r\n") + QString::fromStdString(reason);
    request.Icon = TTaskDialogIcon::tdiError;
    request.Buttons = {mrOk};
    request.DefaultButton = mrOk;
    window_.Ui().TaskDialog(&window_, request);
}

// ---------------------------------------------------------------- Text

void TTextCommands::actTextSortAufExecute() {
    if (TVorEdit* edit = Editor()) SortSelectedLines(*edit, false);
}

void TTextCommands::actTextSortAbExecute() {
    if (TVorEdit* edit = Editor()) SortSelectedLines(*edit, true);
}

void TTextCommands::actTextKommentierenExecute() {
    TVorEdit* edit = Editor();
    if (edit == nullptr) return;
    const TCommentMarkers markers = Markers(*edit);
    // Leaving before the transform avoids rewriting the selected lines unchanged, which would add
    // an undo step.
    if (markers.Empty()) return;
    TransformSelectedLines(*edit, [&](TLineList& lines) { CommentLines(lines, markers); });
}

void TTextCommands::actTextEntkommentierenExecute() {
    TVorEdit* edit = Editor();
    if (edit == nullptr) return;
    const TCommentMarkers markers = Markers(*edit);
    if (markers.Empty()) return;
    // The first start marker is removed wherever it stands in the line, so indented comments are
    // found: with "//" as marker, "  // x" becomes "   x". The end marker is removed just at the
    // very end of a line.
    TransformSelectedLines(*edit, [&](TLineList& lines) { UncommentLines(lines, markers); });
}

void TTextCommands::ReplaceSelection(void (*convert)(std::string_view, std::string&)) {
    TVorEdit* edit = Editor();
    // The conversion appends its result to the string it is given, as AppendUpperCase() does.
    // Without a selection nothing is converted, not even the character or line at the caret.
    if (edit != nullptr && edit->SelAvail()) edit->TransformSelText(convert);
}

void TTextCommands::actTextGrossUmwandelnExecute() { ReplaceSelection(&AppendUpperCase); }

void TTextCommands::actTextKleinUmwandelnExecute() { ReplaceSelection(&AppendLowerCase); }

void TTextCommands::actTextTabsZuLeerzeichenExecute() {
    TVorEdit* edit = Editor();
    if (edit == nullptr) return;
    // Works on the whole document even when something is selected.
    ReplaceTabs(*edit, Tabweite(window_.State().CurrentPreset()));
    window_.StatusAktualisieren();
}

void TTextCommands::actTextEinrueckenExecute() {
    TVorEdit* edit = Editor();
    if (edit == nullptr) return;
    // Caret rows count from 1, line indexes from 0. The range test that follows covers a caret
    // beyond the last line, which is treated like an empty line.
    const int32_t line = edit->GetCaretXY().y - 1;
    const TVorEditLines* lines = edit->Lines();
    const bool emptyLine = line < 0 || line >= lines->GetCount() || lines->GetString(line).empty();
    // An empty line on its own is not indented, as it would end up holding nothing but blanks;
    // with a selection the command goes ahead wherever the caret is.
    if (emptyLine && !edit->SelAvail()) return;
    edit->CommandProcessor(ecBlockIndent, {}, nullptr);
    window_.StatusAktualisieren();
}

void TTextCommands::actTextAusrueckenExecute() {
    TVorEdit* edit = Editor();
    if (edit == nullptr) return;
    edit->CommandProcessor(ecBlockUnindent, {}, nullptr);
    window_.StatusAktualisieren();
}

void TTextCommands::actTextUmbrechenExecute() {
    TVorEdit* edit = Editor();
    if (edit == nullptr) return;
    const TPresetRecord& preset = window_.State().CurrentPreset();
    // Fixed once, so that the check and the wrapping below work with the same width. UmbruchPos is
    // not clamped and may be below 1, which the check reports.
    const int32_t width = preset.UmbruchAmFensterrand ? edit->GetCharsInWindow() : preset.UmbruchPos;
    // Asked before anything is changed: when all lines fit, the text keeps its tabs and gets no
    // undo step. An invalid width is reported just when some line is longer than it, so a text of
    // empty lines with width 0 ends quietly as wnNone.
    switch (WrapNeed(AllLines(*edit), width)) {
        case TWrapNeed::wnNone:
            return;
        case TWrapNeed::wnInvalidWidth: {
            // A width below one character cannot break a line: the text
            // stays as it is and the person learns why.
            TTaskDialogRequest request;
            request.Caption = QString::fromStdString(window_.Produktname());
            request.Title = QStringLiteral("Umbrechen");
            request.Text = Str(kWrapWidthInvalid);
            request.Icon = TTaskDialogIcon::tdiInformation;
            window_.Ui().TaskDialog(&window_, request);
            return;
        }
        case TWrapNeed::wnNeeded:
            break;
    }
    edit->BeginUndoBlock();
    try {
        // Tabs go first because wrapping counts a tab as one character, whatever its width on
        // screen. The lines are then read again, as the earlier list still held the tabs.
        ReplaceTabs(*edit, Tabweite(preset));
        // The width is at least 1 here, since wnNeeded is not returned for less; ZeilenUmbrechen()
        // would throw. With width 4, "abc de" breaks at its blank into "abc" and "de", while
        // "abcdef" has none and is cut into "abcd" and "ef".
        const std::string wrapped = ZeilenUmbrechen(AllLines(*edit), width);
        edit->SelectAll();
        edit->SetSelText(wrapped);
    } catch (...) {
        edit->EndUndoBlock();
        throw;
    }
    edit->EndUndoBlock();
    // The old caret position no longer points at the same text after wrapping, so the caret goes
    // to the start.
    edit->SetCaretXY(TPoint{1, 1});
    window_.StatusAktualisieren();
}

void TTextCommands::actTextUmbrechenFensterrandExecute() {
    // The choice is stored in the preset, so a later plain wrap command follows it as well.
    window_.State().CurrentPreset().UmbruchAmFensterrand = true;
    actTextUmbrechenExecute();
}

void TTextCommands::actTextUmbrechenNachZeichenExecute() {
    window_.State().CurrentPreset().UmbruchAmFensterrand = false;
    actTextUmbrechenExecute();
}

void TTextCommands::actTextUmbrechenEinstellenExecute() {
    if (wrapSettingsOpener_) wrapSettingsOpener_();
}

}  // namespace vor::app
