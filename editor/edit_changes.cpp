// The editor keeping itself in step with its text: handlers of the line
// store's notifications (through the top view), of the caret, the selection
// and the mark list; the highlighter rescan that follows text changes; and
// the option updates.

#include <QGuiApplication>
#include <QInputMethod>
#include <QTimer>

#include <algorithm>

#include "base/count_guard.h"
#include "base/update_scope.h"
#include "display/fold/folded_view.h"
#include "display/markup/markup_ctrl_mouse_link.h"
#include "display/markup/markup_special_char.h"
#include "editor/edit.h"
#include "editor/edit_scope_guard.h"
#include "editor/edit_search.h"
#include "highlight/highlighter_base.h"
#include "model/edit_markup.h"
#include "model/word_breaker.h"
#include "text/edit_string_list.h"
#include "text/tab_expander.h"
#include "text/text_views_manager.h"
#include "text/trimming_list.h"

namespace vor {

// ---------------------------------------------------------------- registration

void TCustomVorEdit::RegisterLineHandlers() {
    TVorTextViewsManager& m = *textViewsManager_;
    m.AddHandler(nrLineCount, TLineRangeEvent(this, &TCustomVorEdit::LineCountChanged));
    m.AddHandler(nrLineChange, TLineRangeEvent(this, &TCustomVorEdit::LineTextChanged));
    m.AddHandler(nrHighlightChanged, TLineRangeEvent(this, &TCustomVorEdit::HighlightChanged));
    m.AddHandler(nrViewMappingChanged, TLineRangeEvent(this, &TCustomVorEdit::FoldChanged));
    m.AddHandler(nrCleared, TNotifyEvent(this, &TCustomVorEdit::ListCleared));
    m.AddHandler(nrUndoAdded, TNotifyEvent(this, &TCustomVorEdit::UndoRedoAdded));
    m.AddHandler(nrModifiedChanged, TNotifyEvent(this, &TCustomVorEdit::ModifiedChanged));
    m.AddHandler(nrUpdateBegin, TNotifyEvent(this, &TCustomVorEdit::IncPaintLock));
    m.AddHandler(nrUpdateEnd, TNotifyEvent(this, &TCustomVorEdit::DecPaintLock));
    m.AddHandler(nrOwnerUpdateBegin, TNotifyEvent(this, &TCustomVorEdit::OwnerUpdateBegin));
    m.AddHandler(nrOwnerUpdateEnd, TNotifyEvent(this, &TCustomVorEdit::OwnerUpdateEnd));
    lineHandlersRegistered_ = true;
}

void TCustomVorEdit::UnregisterLineHandlers() {
    if (!lineHandlersRegistered_ || !textViewsManager_) return;
    lineHandlersRegistered_ = false;
    textViewsManager_->RemoveHandlers(this);
}

// ---------------------------------------------------------------- line handlers

void TCustomVorEdit::WidenBeautifyRange(int32_t first, int32_t /*last*/) {
    if (beautifyStartLine_ < 0 || first < beautifyStartLine_) beautifyStartLine_ = first;
}

void TCustomVorEdit::LineCountChanged(TVorEditStrings* /*sender*/, int32_t index, int32_t count) {
    if (destroying_) return;
    const int32_t topLine = GetTopLine();
    selection_->SetSticky(false);
    WidenBeautifyRange(index, index);
    if (count <= 0) {
        if (beautifyEndLine_ >= 0 || beautifyEndLine_ == -1) {
            beautifyEndLine_ += count;
            if (beautifyEndLine_ < index) beautifyEndLine_ = index;
        }
    } else {
        if (beautifyEndLine_ < index)
            beautifyEndLine_ = index + count - 1;
        else
            beautifyEndLine_ += count;
    }
    if (paintLock_ == 0) {
        RescanWithRange(index + 1, -1, count);
        InvalidateLines(index + 1, -1);
        InvalidateGutterLines(index + 1, -1);
        if (topView_->GetCount() < caret_->LinePos()) caret_->SetLinePos(std::max(topView_->GetCount(), 1));
    } else {
        if (invalidateFirst_ == 0 || invalidateFirst_ > index + 1) invalidateFirst_ = index + 1;
        invalidateLast_ = -1;
        invalidateDelta_ += count;
    }
    // Lines inserted before the top line (right before it included) push
    // the text it shows down: the view follows that text. Lines that fill
    // an empty text leave the top where it is.
    const int64_t linesBefore = int64_t{textBuffer_->GetCount()} - count;
    if (count > 0 && topLine >= index + 1 && topLine <= linesBefore) {
        SetTopLine(topLine + count);
        return;
    }
    // Otherwise the scroll range changes all the same.
    UpdateScrollBars();
}

void TCustomVorEdit::LineTextChanged(TVorEditStrings* /*sender*/, int32_t index, int32_t count) {
    if (destroying_) return;
    selection_->SetSticky(false);
    WidenBeautifyRange(index, index);
    beautifyEndLine_ = std::max(beautifyEndLine_, index + count - 1);
    if (paintLock_ == 0) {
        RescanWithRange(index + 1, index + count, 0);
        InvalidateLines(index + 1, index + count);
        InvalidateGutterLines(index + 1, index + count);
    } else {
        if (invalidateFirst_ == 0 || invalidateFirst_ > index + 1) invalidateFirst_ = index + 1;
        if (invalidateLast_ != -1 && invalidateLast_ < index + 1) invalidateLast_ = index + 1 + std::max(count, 0);
    }
    UpdateScrollBars();
}

void TCustomVorEdit::HighlightChanged(TVorEditStrings* /*sender*/, int32_t index, int32_t count) {
    if (destroying_) return;
    const bool allLines = index < 0 && count < 0;
    {
        // The lines keep their text and markups: the painters check their
        // highlighting only. (The caret's lines, which the gutter's rule
        // below would repaint along, were invalidated whole when the caret
        // moved.)
        const THighlightingOnly highlightingOnly(*this);
        if (allLines) {
            InvalidateLines(-1, -1);
        } else {
            InvalidateLines(index + 1, index + count + 1);
            InvalidateGutterLines(index + 1, index + count + 1);
        }
    }
    // All lines at once is also how the line store says that it marked its
    // changed lines saved (a save, or an undo or redo back to the saved
    // state): the change marks take the saved colour, and they do not show
    // the highlighting. So the gutter repaints whole, every part of it; the
    // text still keeps its pixels where its highlighting stayed. An edit's
    // rescan never comes this way (it names its lines), and whatever comes
    // this way costs the gutter's rows on the screen, not the text's lines.
    if (allLines) InvalidateGutterLines(-1, -1);
    // The folded view re-checks its folds in the range; a fold state that
    // waited for this scan can now find its folds.
    if (foldedView_ != nullptr) {
        if (index < 0 && count < 0)
            foldedView_->RecheckFoldsInRange(0, textBuffer_->GetCount());
        else
            foldedView_->RecheckFoldsInRange(index, index + count);
    }
    ApplyPendingFoldState();
}

void TCustomVorEdit::ListCleared(TVorObject* /*sender*/) {
    if (destroying_) return;
    ClearUndo();
    Invalidate();
    selection_->SetStartLineBytePos(TPoint{1, 1});
    caret_->SetLineCharPos(TPoint{1, 1});
    // The top line and the first visible column go back to 1 with the
    // scrolling part.
    StatusChanged({scCaretX, scCaretY, scLeftChar, scTopLine, scModified, scSelection});
}

void TCustomVorEdit::UndoRedoAdded(TVorObject* /*sender*/) {
    if (destroying_) return;
    if (OnChange) OnChange(this);
}

void TCustomVorEdit::ModifiedChanged(TVorObject* /*sender*/) {
    if (destroying_) return;
    StatusChanged({scModified});
}

// Another editor's update on a shared store: the caret and the selection
// follow its edits meanwhile. The editor's own notifications are ignored.
void TCustomVorEdit::OwnerUpdateBegin(TVorObject* sender) {
    if (destroying_ || sender == this) return;
    caret_->IncFollowEdits();
    selection_->IncSelectionLock(TVorEditSelection::slkCountOnly);
}

void TCustomVorEdit::OwnerUpdateEnd(TVorObject* sender) {
    if (destroying_ || sender == this) return;
    selection_->DecSelectionLock();
    caret_->DecFollowEdits();
}

// ---------------------------------------------------------------- caret, selection, marks

void TCustomVorEdit::CaretChanged(TVorObject* /*sender*/) {
    if (destroying_) return;
    stateFlags_.Include(sfCaretChanged);
    stateFlags_.Exclude(sfExplicitTopLine);
    stateFlags_.Exclude(sfExplicitLeftChar);
    const TPoint old = caret_->OldLineCharPos();
    if (caret_->CharPos() != old.x) statusChanges_.Include(scCaretX);
    if (caret_->LinePos() != old.y) {
        statusChanges_.Include(scCaretY);
        InvalidateGutterLines(old.y, old.y);
        InvalidateGutterLines(caret_->LinePos(), caret_->LinePos());
    }
    EnsureCursorPosVisible();
    MarkupsCaretTermCheck();
}

void TCustomVorEdit::SelectionChanged(TVorObject* /*sender*/) {
    if (destroying_) return;
    StatusChanged({scSelection});
    if (IsWindowReady() && hasFocus()) SelAvailChange(this);
}

void TCustomVorEdit::MarkChanged(TVorEditMark* mark, TVorEditMarkChangeKinds kinds) {
    if (destroying_ || mark == nullptr) return;
    if (mark->IsBookmark()) {
        const int32_t number = mark->BookmarkNumber();
        if (number >= 0 && number <= 9) {
            TVorEditMark*& slot = bookmarks_[static_cast<size_t>(number)];
            if (kinds.Contains(mckAdded)) {
                slot = mark;
                if (OnPlaceBookmark) {
                    TVorEditMark* m = mark;
                    OnPlaceBookmark(this, m);
                }
            }
            if (kinds.Contains(mckRemoved)) {
                if (slot == mark) slot = nullptr;
                if (OnClearBookmark) {
                    TVorEditMark* m = mark;
                    OnClearBookmark(this, m);
                }
            }
        }
    }
    if (mark->Visible() || kinds.Contains(mckVisible)) {
        if (kinds.Contains(mckLine)) InvalidateLine(mark->OldLine());
        InvalidateLine(mark->Line());
    }
}

// ---------------------------------------------------------------- rescans

void TCustomVorEdit::RescanWithRange(int32_t first, int32_t last, int32_t delta) {
    // Outside a paint lock the changed range is this change's alone.
    invalidateFirst_ = first;
    invalidateLast_ = last;
    invalidateDelta_ = delta;
    const TVorScopeExit reset([this] {
        invalidateFirst_ = 0;
        invalidateLast_ = 0;
        invalidateDelta_ = 0;
    });
    HighlighterRescan(true);
}

void TCustomVorEdit::HighlighterRescan(bool textChanged) {
    if (!IsWindowReady()) {
        // Deferred to idle time, in steps, until nothing waits any more.
        if (highlighter_ == nullptr) return;
        if (!idleRescan_) {
            idleRescan_ = std::make_unique<QTimer>();
            idleRescan_->setSingleShot(true);
            idleRescan_->setInterval(0);
            QObject::connect(idleRescan_.get(), &QTimer::timeout, [this] { IdleRescan(); });
        }
        idleRescan_->start();
        return;
    }
    if (highlighter_ != nullptr) {
        highlighter_->SetCurrentLines(textBuffer_);
        highlighter_->ScanRanges();
    }
    // The markups learn the changed lines; with nothing pending (a
    // highlighter was attached) every line counts as changed.
    if (textChanged) {
        if (invalidateFirst_ >= 1)
            MarkupsTextChanged(invalidateFirst_, invalidateLast_, invalidateDelta_);
        else
            MarkupsTextChanged(1, std::max(topView_->GetCount(), 1), 0);
    }
    // Without a highlighter nothing else tells the folded view that lines
    // changed.
    if (highlighter_ == nullptr && textChanged && foldedView_ != nullptr && invalidateFirst_ >= 1)
        foldedView_->RecheckFoldsInRange(invalidateFirst_ - 1, invalidateLast_);
    SetTopView(TopView());
}

void TCustomVorEdit::IdleRescan() {
    if (destroying_ || highlighter_ == nullptr) return;
    highlighter_->SetCurrentLines(textBuffer_);
    if (highlighter_->ScanRangesChunk() && idleRescan_) idleRescan_->start();
}


// ---------------------------------------------------------------- highlighter

void TCustomVorEdit::SetHighlighter(TVorCustomHighlighter* value) {
    if (value == highlighter_) return;
    pendingFoldState_.clear();
    if (highlighter_ != nullptr) {
        highlighter_->RemoveChangeHook(TVorNotifyEvent(this, &TCustomVorEdit::HighlighterChanged));
        highlighter_->DetachFromLines(textBuffer_);
        highlighter_->RemoveFreeNotification(TVorNotifyEvent(this, &TCustomVorEdit::HighlighterFreed));
    }
    if (value != nullptr) {
        value->AddChangeHook(TVorNotifyEvent(this, &TCustomVorEdit::HighlighterChanged));
        value->AddFreeNotification(TVorNotifyEvent(this, &TCustomVorEdit::HighlighterFreed));
        value->AttachToLines(textBuffer_);
    }
    highlighter_ = value;
    RunBracketed([&] { IncreaseUpdateCount(); }, [&] { DecreaseUpdateCount(); }, [&] {
        // The folded view takes fold highlighters only and drops its
        // folds; the surface manager takes the highlighter. (The
        // highlight-all-caret and word-group markups take it with their
        // parts.)
        MarkupsSetHighlighter(highlighter_);
        if (foldedView_ != nullptr) foldedView_->SetHighlighter(highlighter_);
        if (surfaceManager_) surfaceManager_->SetHighlighter(highlighter_);
        // Word characters follow the highlighter (the search engine's
        // identifier characters with the search part).
        wordBreaker_->Reset();
        if (highlighter_ != nullptr) {
            searchEngine_->SetIdentChars(highlighter_->GetIdentifierChars());
            wordBreaker_->SetIdentChars(highlighter_->GetIdentifierChars());
            wordBreaker_->SetWordBreakChars(highlighter_->WordBreakChars());
        } else {
            searchEngine_->ResetIdentChars();
        }
        RecalcCharMetrics();
        HighlighterRescan(true);
        if (highlighter_ != nullptr) highlighter_->SetCurrentLines(textBuffer_);
        textBuffer_->SendHighlightChanged(-1, -1);
    });
}

void TCustomVorEdit::HighlighterChanged(TVorObject* /*sender*/) {
    if (destroying_ || highlighter_ == nullptr) return;
    RecalcCharMetrics();
    Invalidate();
    if (highlighter_->AttributeChangeNeedScan()) {
        highlighter_->SetCurrentLines(topView_);
        highlighter_->ScanAllRanges();
        MarkupsTextChanged(1, topView_->GetCount(), 0);
        // SetTopView follows with the scrolling part.
    }
}

void TCustomVorEdit::HighlighterFreed(TVorObject* sender) {
    if (sender != highlighter_ || highlighter_ == nullptr) return;
    // The highlighter is going: its range list is released from the store
    // and it is forgotten (the markups, folded view and surface manager
    // lose it with their parts).
    highlighter_->RemoveChangeHook(TVorNotifyEvent(this, &TCustomVorEdit::HighlighterChanged));
    highlighter_->DetachFromLines(textBuffer_);
    highlighter_ = nullptr;
    MarkupsSetHighlighter(nullptr);
    if (foldedView_ != nullptr) foldedView_->SetHighlighter(nullptr);
    if (surfaceManager_) surfaceManager_->SetHighlighter(nullptr);
    if (destroying_) return;
    RecalcCharMetrics();
    Invalidate();
}

void TCustomVorEdit::RecalcCharMetrics() {
    IncStatusChangeLock();
    RunBracketed([] {}, [&] { DecStatusChangeLock(); }, [&] {
        {
            const TVorCountGuard fontChanging(fontChangeLock_);
            // The drawer takes the font copy (plain style) widened by the
            // highlighter's attribute styles, and the extra character
            // spacing.
            if (textDrawer_) {
                const TVorFont f = DrawerFont();
                textDrawer_->SetBaseFont(&f);
                if (highlighter_ != nullptr) {
                    for (int32_t i = 0; i < highlighter_->GetAttributeCount(); ++i) {
                        if (TVorHighlighterAttributes* a = highlighter_->GetAttribute(i))
                            textDrawer_->SetBaseStyle(static_cast<uint8_t>(a->Style().Bits()));
                    }
                }
                textDrawer_->SetCharExtra(ExtraCharSpacing());
            }
            textBuffer_->SetIsUtf8(true);
        }
        // Under the screen caret's lock the caret takes the cell size, and
        // the layout is recalculated.
        if (textArea_) {
            screenCaret_->Lock();
            RunBracketed([] {}, [&] { screenCaret_->Unlock(); }, [&] {
                textArea_->RecalcMetrics();
                screenCaret_->SetCharWidth(textArea_->CharWidth());
                screenCaret_->SetLineHeight(textArea_->LineHeight());
                RecalcLayout(false);
            });
        }
        UpdateScrollBars();
    });
}

// ---------------------------------------------------------------- options

void TCustomVorEdit::SetOptions(TVorEditorOptions value) {
    value = SanitizeEditorOptions(value);
    if (value == Options()) return;
    const TVorEditorOptions changed = TVorEditorOptions::FromBits(value.Bits() ^ Options().Bits());
    StoreOptions(value);
    UpdateOptions(changed);
    // The mirrored mouse options follow the bits 27 to 31 that changed.
    TVorEditorMouseOptions mouse = MouseOptions();
    bool mirrored = false;
    for (const TVorMouseOptionMirror& m : VorMouseOptionMirrors) {
        if (!changed.Contains(m.option)) continue;
        mirrored = true;
        if (value.Contains(m.option))
            mouse.Include(m.mouse);
        else
            mouse.Exclude(m.mouse);
    }
    if (mirrored) SetMouseOptions(mouse);
    StoreOptions(value);
    StatusChanged({scOptions});
}

void TCustomVorEdit::SetOptions2(TVorEditorOptions2 value) {
    if (value == Options2()) return;
    const TVorEditorOptions2 changed = TVorEditorOptions2::FromBits(value.Bits() ^ Options2().Bits());
    StoreOptions2(value);
    UpdateOptions2(changed);
    StatusChanged({scOptions});
}

void TCustomVorEdit::SetMouseOptions(TVorEditorMouseOptions value) {
    if (value == MouseOptions()) return;
    const TVorEditorMouseOptions old = MouseOptions();
    TVorEditBase::SetMouseOptions(value);
    // A mirrored mouse option switched off clears its option bit; switching
    // one on does not set the bit.
    TVorEditorOptions options = Options();
    for (const TVorMouseOptionMirror& m : VorMouseOptionMirrors)
        if (old.Contains(m.mouse) && !value.Contains(m.mouse)) options.Exclude(m.option);
    StoreOptions(options);
    // The link markup re-reads the keyboard state and the cursor is chosen
    // again.
    if (old.Contains(emShowCtrlMouseLinks) != value.Contains(emShowCtrlMouseLinks)) {
        if (markupCtrlMouse_ != nullptr) markupCtrlMouse_->UpdateCtrlMouse();
        UpdateCursor();
    }
    UpdateMouseOptions();
    StatusChanged({scOptions});
}

void TCustomVorEdit::SetReadOnly(bool value) {
    TVorEditBase::SetReadOnly(value);
    // The input method asks again whether the editor takes compositions.
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

void TCustomVorEdit::UpdateCaretPastEol() {
    caret_->SetAllowPastEOL(Options().Contains(eoScrollPastEol) || Options2().Contains(eoScrollPastEolAddPage) ||
                            Options2().Contains(eoScrollPastEolAutoCaret));
}

void TCustomVorEdit::UpdateOptions(TVorEditorOptions changed) {
    const TVorEditorOptions o = Options();
    // Applied to the parts.
    trimmer_->SetEnabled(o.Contains(eoTrimTrailingSpaces));
    UpdateCaretPastEol();
    caret_->SetKeepCaretX(o.Contains(eoKeepCaretX));
    selection_->SetEnabled(!o.Contains(eoNoSelection));
    undoList_->SetGroupUndo(o.Contains(eoGroupUndo));
    // The scroll width changes (the first visible column is clamped
    // again with the scrolling part).
    if (changed.Contains(eoScrollPastEol)) {
        stateFlags_.Include(sfScrollbarChanged);
        if (stateFlags_.Contains(sfScrollbarChanged)) UpdateScrollBars();
    }
    if (changed.Contains(eoScrollPastEof)) UpdateScrollBars();
    if ((changed.Contains(eoNoCaret) || changed.Contains(eoPersistentCaret)) && IsWindowReady()) {
        UpdateCaret();
        UpdateCaretVisibility();
    }
    // Special characters and the right edge reach the surface manager.
    if (changed.Contains(eoShowSpecialChars) && surfaceManager_) ApplyVisibleSpecialChars();
    if (markupSpecialChar_ != nullptr) markupSpecialChar_->SetEnabled(o.Contains(eoShowSpecialChars));
    if (changed.Contains(eoHideRightMargin) && surfaceManager_)
        surfaceManager_->SetRightEdgeVisible(!o.Contains(eoHideRightMargin));
    if ((changed.Contains(eoShowSpecialChars) || changed.Contains(eoHideRightMargin)) && isVisible()) Invalidate();
}

void TCustomVorEdit::UpdateOptions2(TVorEditorOptions2 changed) {
    const TVorEditorOptions2 o = Options2();
    if (selectionMarkup_ != nullptr) selectionMarkup_->SetColorTillEol(o.Contains(eoColorSelectionTillEol));
    selection_->SetPersistent(o.Contains(eoPersistentBlock));
    caret_->SetSkipTabs(o.Contains(eoCaretSkipTab));
    UpdateCaretPastEol();
    // MoveCaretIntoView with the scrolling part (nothing to move into
    // while there is no text area).
    if (changed.Contains(eoAutoHideCursor) && !o.Contains(eoAutoHideCursor)) UpdateCursor();
    if (changed.Contains(eoPersistentCaretStopBlink)) UpdateCaretVisibility();
    if (changed.Contains(eoScrollPastEolAddPage) || changed.Contains(eoScrollPastEolAutoCaret)) {
        stateFlags_.Include(sfScrollbarChanged);
        UpdateScrollBars();
    }
}

void TCustomVorEdit::UpdateMouseOptions() {}

}  // namespace vor
