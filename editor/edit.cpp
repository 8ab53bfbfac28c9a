#include "editor/edit.h"

#include <QAccessible>
#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "display/fold/folded_view.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_area.h"
#include "display/markup/markup_ctrl_mouse_link.h"
#include "display/markup/markup_special_char.h"
#include "display/text_drawer.h"
#include "editor/edit_ime.h"
#include "editor/edit_search.h"
#include "highlight/highlighter_base.h"
#include "model/beautifier.h"
#include "model/input_method.h"
#include "model/input_method_qt.h"
#include "model/mouse_default_actions.h"
#include "model/word_breaker.h"
#include "text/edit_lines.h"
#include "text/edit_string_list.h"
#include "text/edit_strings_linked.h"
#include "text/tab_expander.h"
#include "text/text_views_manager.h"
#include "text/trimming_list.h"
#include "text/width_layers.h"

namespace vor {

namespace {
const char kScreenCaretTag = 0;
}  // namespace

// ---------------------------------------------------------------- unit defaults

const TVorEditDefaultFont& VorEditDefaultFont() {
    static const TVorEditDefaultFont font = [] {
        TVorEditDefaultFont f;
        f.Name = "Courier New";
        f.Height = -13;
        const QStringList families = QFontDatabase::families();
        if (!families.contains(QStringLiteral("Courier New")) && families.contains(QStringLiteral("DejaVu Sans Mono"))) {
            f.Name = "DejaVu Sans Mono";
            f.Height = 13;
        }
        return f;
    }();
    return font;
}

// ---------------------------------------------------------------- construction

TCustomVorEdit::TCustomVorEdit(QWidget* owner) {
    // The abstract editor exists; the owner becomes the parent.
    if (owner != nullptr) setParent(owner);

    CreateHandlerLists();
    CreateTextModel();
    CreateScreenCaret();
    CreateSelections();
    CreateMarks();
    CreateGutters();
    SetUpControl();

    // The markups and their manager, in painting order; the input-method
    // support adds its markups to the manager.
    CreateMarkups();
    CreateInputMethod();

    TakeDefaultFont();
    lastMouseCaret_ = {-1, -1};
    lastMousePoint_ = {-1, -1};
    blockIndent_ = 2;

    // Text area, left and right gutter areas, surface manager (given the top
    // view's display view): created here with the surfaces.
    color_ = clWhite;
    CreatePaintParts();
    FontTakesEffect();

    SetUpScrollingAndCarets();
    CreateKeyAndMouseMaps(owner != nullptr);

    // (The tab expander keeps its own width 8 from its construction; the
    // folded view's top line starts at 1 with the fold part.)
    wantTabs_ = true;
    tabWidth_ = 8;
    oldTopView_ = 1;

    searchEngine_ = std::make_unique<TVorEditSearch>();
    ApplyDefaultOptions();
    UpdateCaret();
    CreateScrollTimer();

    setAccessibleDescription(QStringLiteral("source code editor"));
    // Drags of text reach the client area (edit_drag_drop.cpp).
    viewport()->setAcceptDrops(true);
}

void TCustomVorEdit::CreateHandlerLists() {
    statusChangedHandlers_ = std::make_unique<TVorStatusChangedHandlerList>();
    paintEventHandlers_ = std::make_unique<TVorPaintEventHandlerList>();
    scrollEventHandlers_ = std::make_unique<TVorScrollEventHandlerList>();
    plugins_ = std::make_unique<std::vector<TVorEditPlugin*>>();
    keyTranslationHandlers_ = std::make_unique<TVorHookedKeyTranslationList>();
    undoRedoItemHandlers_ = std::make_unique<TVorUndoRedoItemHandlerList>();
}

void TCustomVorEdit::CreateTextModel() {
    // The default auto-indenter, in use from now on.
    defaultBeautifier_ = std::make_unique<TVorBeautifier>(this);
    beautifier_ = defaultBeautifier_.get();

    // The line store, with this editor attached.
    ownedTextBuffer_ = std::make_unique<TVorEditStringList>();
    textBuffer_ = ownedTextBuffer_.get();
    textBuffer_->AttachVorEdit(this);

    // The caret with its maximum column and change handler; the internal
    // caret with the same maximum and no handler.
    caret_ = std::make_unique<TVorEditCaret>();
    caret_->SetOnGetMaxColumn([this] { return CaretMaxColumn(); });
    caret_->AddChangeHandler(TVorNotifyEvent(this, &TCustomVorEdit::CaretChanged));
    internalCaret_ = std::make_unique<TVorEditCaret>();
    internalCaret_->SetOnGetMaxColumn([this] { return CaretMaxColumn(); });

    // The text views, bottom up, with the folded view on top.
    CreateTextViews();

    // The Lines facade; a save marks the text as saved.
    lines_ = std::make_unique<TVorEditLines>(
        textBuffer_,
        TVorNotifyEvent(this, static_cast<void (TCustomVorEdit::*)(TVorObject*)>(&TCustomVorEdit::MarkTextAsSaved)));

    // Both carets follow the top view.
    caret_->SetLines(topView_);
    internalCaret_->SetLines(topView_);

    // (The font copy is a member.)

    RegisterLineHandlers();
}

void TCustomVorEdit::CreateScreenCaret() {
    // Drawn by the platform's caret painter.
    screenCaret_ = std::make_unique<TVorEditScreenCaret>(
        this, TVorScreenCaretPainterClass::Of<TVorEditScreenCaretPainterSystem>());
    screenCaret_->OnExtraLineCharsChanged = TVorNotifyEvent(this, &kScreenCaretTag, [this](TVorObject*) {
        UpdateScrollBars();
    });
    SetScreenCaretObject(screenCaret_.get());
}

void TCustomVorEdit::CreateSelections() {
    // The line store's undo lists; undo blocks record the caret.
    undoList_ = textBuffer_->GetUndoList();
    redoList_ = textBuffer_->GetRedoList();
    undoList_->SetOnNeedCaretUndo(TVorEditNeedCaretUndoEvent(this, &TCustomVorEdit::NewCaretUndoItem));

    // The selection follows the caret; the internal one follows nothing.
    selection_ = std::make_unique<TVorEditSelection>(topView_, true);
    selection_->SetCaret(caret_.get());
    selection_->SetInvalidateLinesMethod([this](int32_t first, int32_t last) { InvalidateLines(first, last); });
    selection_->AddChangeHandler(TVorNotifyEvent(this, &TCustomVorEdit::SelectionChanged));
    SetSelectionObject(selection_.get());
    internalSelection_ = std::make_unique<TVorEditSelection>(topView_, false);
    internalSelection_->SetInvalidateLinesMethod([this](int32_t first, int32_t last) { InvalidateLines(first, last); });

    wordBreaker_ = std::make_unique<TVorWordBreaker>();
    SetWordBreakerObject(wordBreaker_.get());

    // Scroll-on-edit options: created here with the scrolling part.
}

void TCustomVorEdit::CreateMarks() {
    // The mark list with no bookmarks.
    marks_ = std::make_unique<TVorEditMarkList>(this, topView_);
    bookmarks_.fill(nullptr);
    marks_->RegisterChangeHandler(
        TVorEditMarkChangeEvent(this, &TCustomVorEdit::MarkChanged),
        TVorEditMarkChangeKinds{mckAdded, mckRemoved, mckLine, mckColumn, mckVisible, mckImage});
}

void TCustomVorEdit::CreateGutters() {
    // The text drawer, measuring with the bold style, over a copy of the
    // font.
    {
        TVorFont fontCopy;
        fontCopy.Name = font_.Name;
        fontCopy.PixelSize = std::abs(font_.Height);
        fontCopy.Color = font_.Color;
        textDrawer_ = std::make_unique<TheTextDrawer>(vfsBold, &fontCopy);
    }
    // Left gutter (side 0), then right gutter (side 1), each through
    // CreateGutter with its change and resize handlers; each sizes itself.
    gutter_ = CreateGutter(this, 0, textDrawer_.get());
    gutter_->RegisterChangeHandler(TVorNotifyEvent(this, &TCustomVorEdit::GutterChanged));
    gutter_->RegisterResizeHandler(TVorNotifyEvent(this, &TCustomVorEdit::GutterResized));
    rightGutter_ = CreateGutter(this, 1, textDrawer_.get());
    rightGutter_->RegisterChangeHandler(TVorNotifyEvent(this, &TCustomVorEdit::GutterChanged));
    rightGutter_->RegisterResizeHandler(TVorNotifyEvent(this, &TCustomVorEdit::GutterResized));
}

void TCustomVorEdit::SetUpControl() {
    // The editor paints all of its area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    resize(200, 150);

    // Cursors: the text beam over the text, the arrow elsewhere.
    cursor_ = -4;
    offTextCursor_ = 0;
    cursorOverride_ = 0;
    SetCursorShape(Qt::IBeamCursor);
}

void TCustomVorEdit::TakeDefaultFont() {
    const TVorEditDefaultFont& defaultFont = VorEditDefaultFont();
    font_.Name = defaultFont.Name;
    font_.Height = defaultFont.Height;
    font_.FixedPitch = defaultFont.FixedPitch;
    font_.Antialiased = defaultFont.Antialiased;
    fontHeightBeforeZoom_ = font_.Height;
}

void TCustomVorEdit::FontTakesEffect() {
    // The text colour, the remembered height and the cell size (without this
    // at construction the cells keep the drawer's first guess until some
    // later font or highlighter change). The gutter parts fill a missing
    // foreground with the font's colour ahead of painting, so they take the
    // colour anew too: otherwise they keep whichever colour was the font's
    // when their own or the gutter's colours last changed.
    if (textArea_) textArea_->SetForegroundColor(font_.Color);
    fontHeightBeforeZoom_ = font_.Height;
    RecalcCharMetrics();
    if (gutter_) gutter_->EditorFontChanged();
    if (rightGutter_) rightGutter_->EditorFontChanged();
}

void TCustomVorEdit::SetUpScrollingAndCarets() {
    setFocusPolicy(Qt::StrongFocus);
    insertMode_ = true;
    maxLeftChar_ = 1024;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::StyledPanel);
    insertCaret_ = TVorCaretType::ctVerticalLine;
    overwriteCaret_ = TVorCaretType::ctBlock;
}

void TCustomVorEdit::CreateKeyAndMouseMaps(bool hasOwner) {
    // The key map is filled only for an editor with an owner.
    keystrokes_ = std::make_unique<TVorEditKeyStrokes>(this);
    pendingKeyState_ = nullptr;
    if (hasOwner) ResetKeystrokes();

    // Mouse action sets, then the search and exec lists.
    mouseGlobalActions_ = std::make_unique<TVorEditMouseGlobalActions>(this);
    mouseSelActions_ = std::make_unique<TVorEditMouseSelActions>(this);
    mouseTextActions_ = std::make_unique<TVorEditMouseTextActions>(this);
    mouseActionSearchHandlers_ = std::make_unique<TVorEditMouseActionSearchList>();
    mouseActionExecHandlers_ = std::make_unique<TVorEditMouseActionExecList>();
}

void TCustomVorEdit::ApplyDefaultOptions() {
    // Stored directly, then their updates in order.
    StoreOptions(VorEditDefaultOptions);
    StoreOptions2(VorEditDefaultOptions2);
    sharingOptions_ = 1;
    visibleSpecialChars_ = {vscSpace, vscTabAtLast};
    markupSpecialChar_->SetVisibleSpecialChars(visibleSpecialChars_);
    UpdateOptions(VorEditDefaultOptions);
    UpdateOptions2(VorEditDefaultOptions2);
    UpdateMouseOptions();
}

void TCustomVorEdit::CreateScrollTimer() {
    // Disabled until a drag reaches past the window's edge.
    scrollTimer_ = QtTimerFactory()();
    scrollTimer_->SetEnabled(false);
    scrollTimer_->SetInterval(100);
    scrollTimer_->OnTimer = [this] { ScrollTimerTick(); };
}

void TCustomVorEdit::CreateTextViews() {
    // The views manager, then trimmer, double-width layer, right-to-left
    // layer and tab expander, each appended on top of the chain.
    textViewsManager_ = std::make_unique<TVorTextViewsManager>(
        textBuffer_, TVorTopViewChangedEvent(this, &TCustomVorEdit::TopViewChanged));
    trimmer_ = static_cast<TVorEditStringTrimmingList*>(
        textViewsManager_->AddTextView(std::make_unique<TVorEditStringTrimmingList>(caret_.get())));
    doubleWidthChars_ = textViewsManager_->AddTextView(std::make_unique<VorEditStringDoubleWidthChars>());
    bidiChars_ = textViewsManager_->AddTextView(std::make_unique<TVorEditStringBidiChars>());
    {
        std::unique_ptr<TVorEditStringTabExpanderBase> expander =
            TVorEditStringTabExpanderBase::Create(&TVorEditStringTabExpander::CreateInstance);
        tabExpander_ = expander.get();
        textViewsManager_->AddTextView(std::move(expander));
    }
    CreateFoldedView();
}

void TCustomVorEdit::CreateFoldedView() {
    // The folded view goes on top of the chain, created with the editor and
    // the caret; it registers its fold-command hook and status handler with
    // the editor. (The editor's view-mapping handler comes with the change
    // handling.)
    foldedView_ = TVorEditFoldedView::CreateOnTop(this, caret_.get());
}

// ---------------------------------------------------------------- release

TCustomVorEdit::~TCustomVorEdit() {
    destroying_ = true;
    // Nothing queued by this editor may run once its release has begun, nor
    // may its timer tick.
    queuedCalls_.RemoveAll();
    if (scrollTimer_) scrollTimer_->SetEnabled(false);
    // The editor's own line handlers go first: no handler of it runs while
    // its parts are taken apart.
    UnregisterLineHandlers();
    ReleaseParts();
}

void TCustomVorEdit::ReleaseParts() {
    // The idle rescan handler is removed.
    idleRescan_.reset();
    // The primary selection is dropped: its handler must not outlive
    // the editor.
    DropPrimarySelection();
    // The highlighter is detached silently; the default beautifier is
    // the one in use again.
    if (highlighter_ != nullptr) {
        highlighter_->RemoveChangeHook(TVorNotifyEvent(this, &TCustomVorEdit::HighlighterChanged));
        highlighter_->RemoveFreeNotification(TVorNotifyEvent(this, &TCustomVorEdit::HighlighterFreed));
        highlighter_->DetachFromLines(textBuffer_);
        highlighter_ = nullptr;
    }
    beautifier_ = defaultBeautifier_.get();

    // Plug-ins, from the last attached to the first.
    if (plugins_) {
        std::unique_ptr<std::vector<TVorEditPlugin*>> plugins = std::move(plugins_);
        for (auto it = plugins->rbegin(); it != plugins->rend(); ++it) (*it)->EditorRemoved(this);
    }

    // Command hooks, first to last.
    for (const std::shared_ptr<THookedCommandHandlerEntry>& entry : commandHooks_) entry->Removed = true;
    commandHooks_.clear();

    // Gutter change and resize handlers, left gutter first.
    for (TVorGutter* g : {gutter_.get(), rightGutter_.get()}) {
        if (g == nullptr) continue;
        g->UnregisterChangeHandler(TVorNotifyEvent(this, &TCustomVorEdit::GutterChanged));
        g->UnregisterResizeHandler(TVorNotifyEvent(this, &TCustomVorEdit::GutterResized));
    }

    keyTranslationHandlers_.reset();
    undoRedoItemHandlers_.reset();

    // Both carets lose their lines.
    caret_->SetLines(nullptr);
    internalCaret_->SetLines(nullptr);

    marks_->UnregisterChangeHandler(TVorEditMarkChangeEvent(this, &TCustomVorEdit::MarkChanged));

    // Surface manager, gutter areas, text area, search engine, input
    // method, markup manager (with the parts that build them); then:
    ReleasePaintParts();
    searchEngine_.reset();
    ReleaseInputMethod();
    ReleaseMarkups();
    keystrokes_.reset();
    mouseActionSearchHandlers_.reset();
    mouseActionExecHandlers_.reset();
    mouseGlobalActions_.reset();
    mouseSelActions_.reset();
    mouseTextActions_.reset();
    gutter_.reset();
    rightGutter_.reset();
    textDrawer_.reset();

    // The marks.
    marks_.reset();
    bookmarks_.fill(nullptr);

    SetWordBreakerObject(nullptr);
    wordBreaker_.reset();
    internalSelection_.reset();
    SetSelectionObject(nullptr);
    selection_.reset();
    lines_.reset();
    textViewsManager_.reset();
    trimmer_ = nullptr;
    doubleWidthChars_ = nullptr;
    bidiChars_ = nullptr;
    tabExpander_ = nullptr;
    foldedView_ = nullptr;
    topView_ = nullptr;

    // Detach from the line store; the last editor frees it.
    undoList_->SetOnNeedCaretUndo(nullptr);
    redoList_->SetOnNeedCaretUndo(nullptr);
    textBuffer_->DetachVorEdit(this);
    if (textBuffer_->AttachedVorEditCount() == 0) ownedTextBuffer_.reset();
    else (void)ownedTextBuffer_.release();  // another editor frees it
    textBuffer_ = nullptr;
    undoList_ = nullptr;
    redoList_ = nullptr;

    caret_.reset();
    internalCaret_.reset();
    SetScreenCaretObject(nullptr);
    screenCaret_.reset();
    statusChangedHandlers_.reset();
    paintEventHandlers_.reset();
    scrollEventHandlers_.reset();

    beautifier_ = nullptr;
    defaultBeautifier_.reset();

    // Lazily created lists; then the scroll-on-edit options (with the
    // scrolling part).
    keyDownHandlers_.reset();
    keyUpHandlers_.reset();
    mouseDownHandlers_.reset();
    keyPressHandlers_.reset();
    queryMouseCursorHandlers_.reset();
    utf8KeyPressHandlers_.reset();
    scrollTimer_.reset();
    // The abstract editor's own release follows.
}

// ---------------------------------------------------------------- callbacks

void TCustomVorEdit::TopViewChanged(TVorEditStrings* topView) {
    topView_ = topView;
    // With the surfaces: the surface manager takes the new display view, the
    // markup manager and the text area the new lines.
    if (caret_) caret_->SetLines(topView);
    if (internalCaret_ && internalCaret_->Lines() != nullptr) internalCaret_->SetLines(topView);
    if (selection_) selection_->SetLines(topView);
    if (internalSelection_) internalSelection_->SetLines(topView);
    PaintPartsTopViewChanged();
}

int32_t TCustomVorEdit::CaretMaxColumn() {
    if (!IsWindowReady() || Options2().Contains(eoScrollPastEolAutoCaret) || topView_ == nullptr) return INT32_MAX;
    int64_t result = int64_t{topView_->GetLengthOfLongestLine()} + 1;
    if (Options2().Contains(eoScrollPastEolAddPage)) {
        const int32_t chars = GetCharsInWindow();
        const int32_t extra = screenCaret_ ? screenCaret_->ExtraLineChars() : 0;
        result += int64_t{chars} - extra - 1;
    }
    if (Options().Contains(eoScrollPastEol) && result < int64_t{maxLeftChar_} + 1) result = maxLeftChar_;
    return static_cast<int32_t>(std::clamp<int64_t>(result, 1, INT32_MAX));
}

void TCustomVorEdit::MarkTextAsSaved(TVorObject* /*sender*/) {
    // The line store tells every editor of its lines that all of them
    // changed (HighlightChanged), which repaints their gutters' change marks
    // in the saved colour; an undo or redo back to the saved state goes the
    // same way.
    textBuffer_->MarkSaved();
}

bool TCustomVorEdit::IsWindowReady() const {
    return testAttribute(Qt::WA_WState_Created) && !stateFlags_.Contains(sfAfterHandleCreatedNeeded) &&
           !destroying_;
}

// ---------------------------------------------------------------- accessors

TVorStrings* TCustomVorEdit::GetLines() { return lines_.get(); }

void TCustomVorEdit::SetLines(TVorStrings* value) {
    // The strings are copied at once, window or not: text handed over before
    // the window exists is the caller's text and must not be lost.
    if (value == nullptr || value == lines_.get()) return;
    lines_->Assign(*value);
}

bool TCustomVorEdit::GetModified() { return textBuffer_->Modified(); }

void TCustomVorEdit::SetModified(bool value) { textBuffer_->SetModified(value); }

TVorEditMark* TCustomVorEdit::Bookmark(int32_t number) const {
    CheckIndex(number, bookmarks_.size());
    return bookmarks_[static_cast<size_t>(number)];
}

TVorTextViewsManager* TCustomVorEdit::GetTextViewsManager() { return textViewsManager_.get(); }

TVorEditStrings* TCustomVorEdit::GetViewedTextBuffer() { return topView_; }

void TCustomVorEdit::SetKeystrokes(const TVorEditKeyStrokes* value) {
    if (value == nullptr)
        keystrokes_->Clear();
    else
        keystrokes_->Assign(value);
}

void TCustomVorEdit::ResetKeystrokes() { keystrokes_->ResetDefaults(); }

void TCustomVorEdit::SetBeautifier(TVorCustomBeautifier* value) {
    beautifier_ = value != nullptr ? value : defaultBeautifier_.get();
}

std::string TCustomVorEdit::GetLineText() { return caret_->LineText(); }

std::string TCustomVorEdit::Text() const { return textBuffer_ != nullptr ? textBuffer_->GetText() : std::string(); }

void TCustomVorEdit::SetInsertMode(bool value) {
    if (value == insertMode_) return;
    insertMode_ = value;
    if (screenCaret_) screenCaret_->SetCaretType(value ? insertCaret_ : overwriteCaret_);
    StatusChanged({scInsertMode});
}

void TCustomVorEdit::SetInsertCaret(TVorCaretType value) {
    if (value == insertCaret_) return;
    insertCaret_ = value;
    if (insertMode_) screenCaret_->SetCaretType(value);
    StatusChanged({scOptions});
}

void TCustomVorEdit::SetOverwriteCaret(TVorCaretType value) {
    if (value == overwriteCaret_) return;
    overwriteCaret_ = value;
    if (!insertMode_) screenCaret_->SetCaretType(value);
    StatusChanged({scOptions});
}

void TCustomVorEdit::SetTabWidth(int32_t value) {
    // The tab expander keeps a character's cells in 7 bits: a width above
    // what it holds would wrap, so the width is clamped to what every view
    // can hold.
    value = std::clamp(value, 1, kMaxTabWidth);
    if (value == tabWidth_) return;
    // Caret and selection keep their text positions; their screen columns
    // follow the new widths.
    const TPoint caret = caret_->LineBytePos();
    const TPoint selStart = selection_->StartLineBytePos();
    const TPoint selEnd = selection_->EndLineBytePos();
    tabExpander_->SetTabWidth(value);
    tabWidth_ = value;
    caret_->SetLineBytePos(caret);
    selection_->AdjustStartLineBytePos(selStart);
    selection_->SetEndLineBytePos(selEnd);
    InvalidateLines(-1, -1);
}

void TCustomVorEdit::SetMaxLeftChar(int32_t value) {
    value = std::clamp(value, 1, 32767);
    if (value == maxLeftChar_) return;
    maxLeftChar_ = value;
    Invalidate();
}

void TCustomVorEdit::SetVisibleSpecialChars(TVorVisibleSpecialChars value) {
    if (value == visibleSpecialChars_) return;
    visibleSpecialChars_ = value;
    if (markupSpecialChar_ != nullptr) markupSpecialChar_->SetVisibleSpecialChars(value);
    ApplyVisibleSpecialChars();
    if (Options().Contains(eoShowSpecialChars)) Invalidate();
    StatusChanged({scOptions});
}

void TCustomVorEdit::SetExtraCharSpacing(int32_t value) {
    if (value == ExtraCharSpacing()) return;
    TVorEditBase::SetExtraCharSpacing(value);
    if (surfaceManager_) surfaceManager_->SetExtraCharSpacing(value);
    // As after a font change: cells, caret and layout follow, and every
    // column is painted anew.
    fontHeightBeforeZoom_ = font_.Height;
    RecalcCharMetrics();
    InvalidateClient();
}

void TCustomVorEdit::SetExtraLineSpacing(int32_t value) {
    if (value == ExtraLineSpacing()) return;
    TVorEditBase::SetExtraLineSpacing(value);
    if (surfaceManager_) surfaceManager_->SetExtraLineSpacing(value);
    // As after a font change; every row moves.
    fontHeightBeforeZoom_ = font_.Height;
    RecalcCharMetrics();
    InvalidateClient();
}

void TCustomVorEdit::SetCursor(int32_t value) {
    if (value == cursor_) return;
    cursor_ = value;
    UpdateCursor();
}

void TCustomVorEdit::SetOffTextCursor(int32_t value) {
    if (value == offTextCursor_) return;
    offTextCursor_ = value;
    UpdateCursor();
}

void TCustomVorEdit::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    if (surfaceManager_) surfaceManager_->SetBackgroundColor(value);
    Invalidate();
}

void TCustomVorEdit::SetLastMouseCaret(TPoint value) {
    if (value == lastMouseCaret_) return;
    lastMouseCaret_ = value;
    if (markupCtrlMouse_ != nullptr) markupCtrlMouse_->SetLastMouseCaret(value);
    UpdateCursor();
}

TVorSelectionMode TCustomVorEdit::DefaultSelectionMode() const { return selection_->SelectionMode(); }

void TCustomVorEdit::SetDefaultSelectionMode(TVorSelectionMode value) { selection_->SetSelectionMode(value); }

TVorSelectionMode TCustomVorEdit::SelectionMode() const { return selection_->ActiveSelectionMode(); }

void TCustomVorEdit::SetSelectionMode(TVorSelectionMode value) { selection_->SetActiveSelectionMode(value); }

// Mouse actions: the user copies of the built-in sets.
TVorEditMouseActions* TCustomVorEdit::GetMouseActions() { return &mouseGlobalActions_->UserActions(); }
TVorEditMouseActions* TCustomVorEdit::GetMouseSelActions() { return &mouseSelActions_->UserActions(); }
TVorEditMouseActions* TCustomVorEdit::GetMouseTextActions() { return &mouseTextActions_->UserActions(); }
void TCustomVorEdit::SetMouseActions(TVorEditMouseActions* value) { mouseGlobalActions_->SetUserActions(value); }
void TCustomVorEdit::SetMouseSelActions(TVorEditMouseActions* value) { mouseSelActions_->SetUserActions(value); }
void TCustomVorEdit::SetMouseTextActions(TVorEditMouseActions* value) { mouseTextActions_->SetUserActions(value); }
TVorEditMouseInternalActions& TCustomVorEdit::MouseGlobalActions() const { return *mouseGlobalActions_; }
TVorEditMouseInternalActions& TCustomVorEdit::MouseSelActionsBuiltIn() const { return *mouseSelActions_; }
TVorEditMouseInternalActions& TCustomVorEdit::MouseTextActionsBuiltIn() const { return *mouseTextActions_; }

// ---- caret: every setter marks the caret as touched first

int32_t TCustomVorEdit::GetCaretX() { return caret_->CharPos(); }
int32_t TCustomVorEdit::GetCaretY() { return caret_->LinePos(); }
TPoint TCustomVorEdit::GetCaretXY() { return caret_->LineCharPos(); }
void TCustomVorEdit::SetCaretX(int32_t value) {
    caret_->MarkTouched();
    caret_->SetCharPos(value);
}
void TCustomVorEdit::SetCaretY(int32_t value) {
    caret_->MarkTouched();
    caret_->SetLinePos(value);
}
void TCustomVorEdit::SetCaretXY(TPoint value) {
    caret_->MarkTouched();
    caret_->SetLineCharPos(value);
}
TPoint TCustomVorEdit::GetLogicalCaretXY() { return caret_->LineBytePos(); }
void TCustomVorEdit::SetLogicalCaretXY(TPoint value) {
    caret_->MarkTouched();
    caret_->SetLineBytePos(value);
}

// ---- text area metrics: edit_scroll.cpp


// ---- conversions through the top view

TPoint TCustomVorEdit::LogicalToPhysicalPos(TPoint p) { return topView_->LogicalToPhysicalPos(p); }
int32_t TCustomVorEdit::LogicalToPhysicalCol(const std::string& line, int32_t lineIndex, int32_t byteX) {
    return topView_->LogicalToPhysicalCol(line, lineIndex, byteX);
}
TPoint TCustomVorEdit::PhysicalToLogicalPos(TPoint p) { return topView_->PhysicalToLogicalPos(p); }
int32_t TCustomVorEdit::PhysicalToLogicalCol(const std::string& line, int32_t lineIndex, int32_t physX) {
    return topView_->PhysicalToLogicalCol(line, lineIndex, physX);
}
int32_t TCustomVorEdit::PhysicalLineLength(const std::string& line, int32_t lineIndex) {
    return LogicalToPhysicalCol(line, lineIndex, static_cast<int32_t>(line.size()) + 1) - 1;
}

// ---- parts of the display and of later commands

// No gutter exists, so no part list belongs to one.
TVorObject* TCustomVorEdit::GetGutterOfPartList(TVorObjectList* partList) {
    if (partList == nullptr) return nullptr;
    if (gutter_ != nullptr && gutter_->Parts() == partList) return gutter_.get();
    if (rightGutter_ != nullptr && rightGutter_->Parts() == partList) return rightGutter_.get();
    return nullptr;
}

std::unique_ptr<TVorGutter> TCustomVorEdit::CreateGutter(TVorEditBase* editor, int32_t side,
                                                         TheTextDrawer* textDrawer) {
    return TVorGutter::Create(editor, side, textDrawer);
}

void TCustomVorEdit::SetGutter(const TVorGutter* value) {
    if (gutter_ != nullptr && value != nullptr && value != gutter_.get()) gutter_->Assign(value);
}

void TCustomVorEdit::SetRightGutter(const TVorGutter* value) {
    if (rightGutter_ != nullptr && value != nullptr && value != rightGutter_.get()) rightGutter_->Assign(value);
}

void TCustomVorEdit::SetOnGutterClick(TVorGutterClickEvent handler) {
    if (gutter_ != nullptr) gutter_->SetOnGutterClick(std::move(handler));
}

void TCustomVorEdit::GutterChanged(TVorObject* /*sender*/) { InvalidateGutter(); }

void TCustomVorEdit::GutterResized(TVorObject* /*sender*/) {
    InvalidateGutter();
    // The new widths reach the painting surfaces at once, or when the
    // layout step that runs now ends.
    if (layoutLock_ > 0) {
        stateFlags_.Include(sfGutterResized);
        return;
    }
    if (IsWindowReady()) {
        ApplySizeAndFont(false);
        UpdateScrollBars();
        InvalidateClient();
    }
}

// Invalidation without a text area: no row can be mapped to pixels, so a
// line change repaints the whole client area; inside the paint lock the
// range is collected for the outermost unlock.
void TCustomVorEdit::InvalidateGutter() { InvalidateGutterLines(-1, -1); }

void TCustomVorEdit::InvalidateLine(int32_t line) {
    InvalidateLines(line, line);
    InvalidateGutterLines(line, line);
}

void TCustomVorEdit::InvalidateClient() {
    if (destroying_ || !isVisible() || InPaint()) return;
    const TRect client = ClientRect();
    if (paintLock_ > 0 && !inDecPaintLock_) {
        // Collected for the outermost unlock.
        if (invalidateRect_.bottom < invalidateRect_.top) {
            invalidateRect_ = client;
        } else {
            invalidateRect_.left = std::min(invalidateRect_.left, client.left);
            invalidateRect_.top = std::min(invalidateRect_.top, client.top);
            invalidateRect_.right = std::max(invalidateRect_.right, client.right);
            invalidateRect_.bottom = std::max(invalidateRect_.bottom, client.bottom);
        }
        return;
    }
    InvalidateRect(client);
}

// ---------------------------------------------------------------- platform overrides

void TCustomVorEdit::changeEvent(QEvent* event) { TVorEditBase::changeEvent(event); }

void TCustomVorEdit::showEvent(QShowEvent* event) {
    TVorEditBase::showEvent(event);
    RunGuarded([&] {
        PaintPartsShown(true);
        UpdateCaretVisibility();
    });
}

void TCustomVorEdit::hideEvent(QHideEvent* event) {
    TVorEditBase::hideEvent(event);
    RunGuarded([&] {
        PaintPartsShown(false);
        UpdateCaretVisibility();
    });
}

bool TCustomVorEdit::event(QEvent* event) {
    // Work the screen caret queued for after a paint runs before anything
    // else reaches the editor, once it has painted.
    if (event->type() != QEvent::Paint && stateFlags_.Contains(sfHasPainted) && screenCaret_ && !destroying_)
        RunGuarded([&] { screenCaret_->ExecQueuedPaint(); });
    // Alt+Backspace never reaches the platform's default handling (no
    // shortcut takes it); the key itself still reaches the editor.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace && (key->modifiers() & Qt::AltModifier) != 0) {
            event->accept();
            return true;
        }
    }
    return TVorEditBase::event(event);
}

// An unfocused editor keeps its caret only as one it draws itself, blinking
// unless the options stop it.
void TCustomVorEdit::ShowPersistentCaret() {
    const auto internal = TVorScreenCaretPainterClass::Of<TVorEditScreenCaretPainterInternal>();
    if (screenCaret_->PainterClass() != internal.Type) screenCaret_->ChangePainter(internal);
    if (Options2().Contains(eoPersistentCaretStopBlink))
        screenCaret_->PaintTimer().SetInterval(0);
    else
        screenCaret_->PaintTimer().ResetInterval();
    screenCaret_->SetVisible(true);
}

void TCustomVorEdit::UpdateCaretVisibility() {
    if (destroying_ || !screenCaret_ || !testAttribute(Qt::WA_WState_Created)) return;
    const bool focused = hasFocus();
    if (isVisible() && (focused || Options().Contains(eoPersistentCaret)) && !Options().Contains(eoNoCaret)) {
        if (focused)
            screenCaret_->SetVisible(true);
        else
            ShowPersistentCaret();
    } else {
        screenCaret_->UpdateDisplay();
        screenCaret_->DestroyCaret(false);
    }
}

// ---------------------------------------------------------------- edit actions

bool TCustomVorEdit::ExecuteEditAction(TVorEditAction action) {
    switch (action) {
        case TVorEditAction::eaCut:
            CutToClipboard();
            break;
        case TVorEditAction::eaCopy:
            CopyToClipboard();
            break;
        case TVorEditAction::eaPaste:
            PasteFromClipboard();
            break;
        case TVorEditAction::eaDelete:
            SetSelText(std::string());
            break;
        case TVorEditAction::eaUndo:
            Undo();
            break;
        case TVorEditAction::eaSelectAll:
            SelectAll();
            break;
        case TVorEditAction::eaOther:
            break;
    }
    return true;
}

bool TCustomVorEdit::UpdateEditAction(TVorEditAction action, bool& enabled) {
    if (!hasFocus()) return false;
    switch (action) {
        case TVorEditAction::eaCut: enabled = SelAvail() && !GetReadOnly(); break;
        case TVorEditAction::eaCopy: enabled = SelAvail(); break;
        case TVorEditAction::eaPaste: enabled = CanPaste(); break;
        case TVorEditAction::eaDelete: enabled = !GetReadOnly(); break;
        case TVorEditAction::eaUndo: enabled = GetCanUndo() && !GetReadOnly(); break;
        case TVorEditAction::eaSelectAll: enabled = true; break;
        case TVorEditAction::eaOther: return false;
    }
    return true;
}

// ---------------------------------------------------------------- plug-ins

TVorEditPlugin* TCustomVorEdit::Plugin(int32_t index) const {
    if (!plugins_) throw ERangeError("plug-in index out of range");
    CheckIndex(index, plugins_->size());
    return (*plugins_)[static_cast<size_t>(index)];
}

TVorEditPlugin::TVorEditPlugin(TVorObject* owner) {
    if (auto* editor = dynamic_cast<TCustomVorEdit*>(owner)) {
        AssignEditor(editor);
    } else {
        owner_ = owner;
    }
}

TVorEditPlugin::TVorEditPlugin(TCustomVorEdit* editor) { AssignEditor(editor); }

TVorEditPlugin::~TVorEditPlugin() { AssignEditor(nullptr); }

void TVorEditPlugin::AssignEditor(TCustomVorEdit* editor) {
    if (editor == editor_) return;
    DetachFromEditor(editor_);
    editor_ = editor;
    SetFriendEditor(editor);
    AttachToEditor(editor_);
}

void TVorEditPlugin::AttachToEditor(TCustomVorEdit* editor) {
    if (editor == nullptr) return;
    if (editor->plugins_) editor->plugins_->push_back(this);
    EditorAttached(editor);
}

void TVorEditPlugin::DetachFromEditor(TCustomVorEdit* editor) {
    if (editor == nullptr) return;
    EditorDetaching(editor);
    if (editor->plugins_) {
        auto& list = *editor->plugins_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

bool TVorEditPlugin::IsOwnedByEditor() const { return owner_ == nullptr; }

void TVorEditPlugin::EditorRemoved(TCustomVorEdit* editor) {
    if (editor != editor_) return;
    // The editor's list is already gone: nothing to remove from it.
    editor_ = nullptr;
    SetFriendEditor(nullptr);
    if (IsOwnedByEditor()) delete this;
}

}  // namespace vor
