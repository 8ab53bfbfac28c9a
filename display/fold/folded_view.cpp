/*
 * Removes folded lines from the view of a text and paints the lines that stay visible. The fold
 * tree holds hidden ranges in 1-based lines while the index methods take 0-based indexes, so
 * conversions shift by one around a tree lookup. Two parallel maps cache the text index and the
 * fold flags of the window rows, and the display view reads those flags to add dots and line
 * colours to the tokens of the view below. Locks nest; fold rechecks and map refreshes postponed
 * under them run when the last one is released.
 */
#include "display/fold/folded_view.h"

#include <algorithm>

#include "highlight/fold_highlighter.h"
#include "highlight/highlighter_attributes.h"
#include "highlight/selected_color.h"
#include "model/edit_base.h"
#include "model/edit_caret.h"
#include "text/text_views_manager.h"

namespace vor {

namespace {

constexpr int32_t kMaxBound = 0x7FFFFFFF;
// Bits of pendingWork_: work that UnLock catches up on once the last lock is gone.
constexpr uint32_t kPendingCaret = 1;
constexpr uint32_t kPendingMaps = 2;

std::unique_ptr<TVorSelectedColor> NoneColors() {
    auto c = std::make_unique<TVorSelectedColor>();
    c->SetBackground(clNone);
    c->SetForeground(clNone);
    c->SetFrameColor(clNone);
    return c;
}

}  // namespace

// ---------------------------------------------------------------- construction

TVorEditFoldedView* TVorEditFoldedView::CreateOnTop(TVorEditBase* editor, TVorEditCaret* caret) {
    // The manager takes ownership, so the returned pointer is a plain reference to a view it
    // keeps. A null editor ends in the same exception as an editor without a manager; the view
    // built here is then destroyed and its destructor takes its handlers off again.
    auto view = std::make_unique<TVorEditFoldedView>(editor, caret);
    TVorTextViewsManager* manager = editor != nullptr ? editor->GetTextViewsManager() : nullptr;
    if (manager == nullptr) throw EVorTextViewError("The folded view needs the editor's text views");
    return static_cast<TVorEditFoldedView*>(manager->AddTextView(std::move(view)));
}

TVorEditFoldedView::TVorEditFoldedView(TVorEditBase* editor, TVorEditCaret* caret) : editor_(editor), caret_(caret) {
    if (caret_ != nullptr) caret_->AddChangeHandler(TVorNotifyEvent(this, &TVorEditFoldedView::CaretMoved));
    foldTree_ = std::make_unique<TVorTextFoldAVLTree>();
    provider_ = std::make_unique<TVorEditFoldProvider>();
    provider_->SetEditor(editor_);
    displayView_ = std::make_unique<TVorDisplayFold>(this);
    foldedCodeColor_ = NoneColors();
    foldedCodeColor_->SetForeground(0x808080);
    foldedCodeColor_->SetFrameColor(0x808080);
    foldedLineColor_ = NoneColors();
    hiddenLineColor_ = NoneColors();
    if (editor_ != nullptr) {
        editor_->RegisterStatusChangedHandler(TVorStatusChangeEvent(this, &TVorEditFoldedView::StatusChanged),
                                              TVorStatusChanges{scSelection});
        editor_->RegisterCommandHandler(THookedCommandEvent(this, &TVorEditFoldedView::ProcessFoldCommand), nullptr,
                                        THookedCommandPhases{hcpBeforeExecute});
    }
}

TVorEditFoldedView::~TVorEditFoldedView() {
    // Handlers come off first so that no event reaches a half-destroyed view. The display view
    // goes before the tree because it holds a pointer back to this object.
    if (editor_ != nullptr) {
        editor_->UnregisterCommandHandler(THookedCommandEvent(this, &TVorEditFoldedView::ProcessFoldCommand));
        editor_->UnregisterStatusChangedHandler(TVorStatusChangeEvent(this, &TVorEditFoldedView::StatusChanged));
    }
    if (caret_ != nullptr) caret_->RemoveChangeHandler(TVorNotifyEvent(this, &TVorEditFoldedView::CaretMoved));
    provider_->SetLines(nullptr);
    displayView_.reset();
    foldTree_.reset();
    textIndexMap_.clear();
    lineFlagsMap_.clear();
}

void TVorEditFoldedView::SetCaret(TVorEditCaret* caret) {
    if (caret == caret_) return;
    if (caret_ != nullptr) caret_->RemoveChangeHandler(TVorNotifyEvent(this, &TVorEditFoldedView::CaretMoved));
    caret_ = caret;
    if (caret_ != nullptr) caret_->AddChangeHandler(TVorNotifyEvent(this, &TVorEditFoldedView::CaretMoved));
}

// ---------------------------------------------------------------- mapping

int32_t TVorEditFoldedView::OwnTextToView(int32_t textIndex) const {
    const TVorTextFoldAVLNode f = foldTree_->FoldAtTextLine(textIndex + 1, false);
    if (f.Node != nullptr) return (f.StartLine - 1) - 1 - f.FoldedBefore;
    return textIndex - f.FoldedBefore;
}

int32_t TVorEditFoldedView::OwnViewToText(int32_t viewIndex) const {
    return viewIndex + foldTree_->FoldAtViewLine(viewIndex + 1, false).FoldedBefore;
}

int32_t TVorEditFoldedView::GetViewedCount() { return Lower().GetViewedCount() - foldTree_->HiddenLineTotal(); }

std::string TVorEditFoldedView::GetViewedLine(int32_t row) {
    int32_t index;
    // Slot 0 belongs to row -1, the row above the window, hence row + 1. Rows outside the map are
    // computed through the tree. Slots before or after the text hold -1 and yield an empty string.
    if (row >= -1 && row <= linesInWindow_ + 1 && static_cast<size_t>(row + 1) < textIndexMap_.size())
        index = textIndexMap_[static_cast<size_t>(row + 1)];
    else
        index = RowToTextIndex(row);
    if (index < 0 || index >= Lower().GetCount()) return std::string();
    return Lower().GetViewedLine(index);
}

int32_t TVorEditFoldedView::TextToViewIndex(int32_t textIndex) {
    return TVorEditStringsLinked::TextToViewIndex(OwnTextToView(textIndex));
}

int32_t TVorEditFoldedView::ViewToTextIndex(int32_t viewIndex) {
    return OwnViewToText(TVorEditStringsLinked::ViewToTextIndex(viewIndex));
}

TPoint TVorEditFoldedView::TextXYToViewXY(TPoint textXY) {
    TPoint p = TVorEditStringsLinked::TextXYToViewXY(textXY);
    // Points carry 1-based lines, so y drops by one for the index lookup and rises again after it.
    // ViewXYToTextXY undoes both translations in the opposite order.
    p.y = OwnTextToView(p.y - 1) + 1;
    return p;
}

TPoint TVorEditFoldedView::ViewXYToTextXY(TPoint viewXY) {
    TPoint p = viewXY;
    p.y = OwnViewToText(p.y - 1) + 1;
    return TVorEditStringsLinked::ViewXYToTextXY(p);
}

bool TVorEditFoldedView::IsTextLineVisible(int32_t textIndex) {
    if (IsLineHidden(textIndex)) return false;
    return TVorEditStringsLinked::IsTextLineVisible(textIndex);
}

void TVorEditFoldedView::DoGetViewPointInfo(TPoint viewPoint, uint32_t flags, TVorViewPointInfo& info,
                                            TVorLogicalPhysicalConvertor& convertor) {
    const int32_t textLine = ViewToTextIndex(viewPoint.y - 1) + 1;
    TVorEditStringsLinked::DoGetViewPointInfo(TPoint{viewPoint.x, textLine}, flags, info, convertor);
    info.ViewLine += viewPoint.y - textLine;
}

TVorDisplayView* TVorEditFoldedView::GetDisplayView() { return displayView_.get(); }

int32_t TVorEditFoldedView::TextIndexAddVisibleLines(int32_t textIndex, int32_t lineOffset) {
    // With next set this is the fold holding the line or else the first one after it, so a forward
    // walk starts at it and a backward walk at its predecessor. Without such a fold, the last fold
    // of the tree is the nearest one behind.
    const TVorTextFoldAVLNode located = foldTree_->FoldAtTextLine(textIndex + 1, true);
    // Kept in 64 bits so that adding a hidden count close to the upper limit cannot overflow.
    int64_t result = textIndex;
    int32_t count = lineOffset;
    if (count < 0) {
        // The first visible text index, which is above 0 when a hide covers the start of the text;
        // the backward walk stops there.
        const int32_t lower = std::max(0, ViewToTextIndex(0));
        TVorTextFoldAVLNode f = located.Node != nullptr ? located.Prev() : foldTree_->LastFold();
        while (count < 0) {
            --result;
            if (result <= lower) {
                result = lower;
                break;
            }
            while (f.Node != nullptr && result + 1 < f.StartLine + f.HiddenCount()) {
                if (result + 1 >= f.StartLine) {
                    result -= f.HiddenCount();
                    if (result <= lower) return lower;
                }
                f = f.Prev();
            }
            ++count;
        }
        return static_cast<int32_t>(result);
    }
    // The forward limit is one past the last text index, so the result can equal the line count
    // and callers must allow for that.
    const int32_t upper = Lower().GetCount();
    TVorTextFoldAVLNode f = located;
    while (count > 0) {
        if (result >= upper) {
            result = upper;
            break;
        }
        ++result;
        while (f.Node != nullptr && result + 1 >= f.StartLine) {
            result += f.HiddenCount();
            if (result >= upper) return upper;
            f = f.Next();
        }
        --count;
    }
    return static_cast<int32_t>(result);
}

void TVorEditFoldedView::SetLowerLines(TVorEditStrings* lines) {
    TVorEditStringsLinked::SetLowerLines(lines);
    provider_->SetLines(lines);
}

void TVorEditFoldedView::SetManager(TVorTextViewsManager* manager) {
    const TLineRangeEvent countHandler(this, &TVorEditFoldedView::LineCountChanged);
    const TNotifyEvent clearedHandler(this, &TVorEditFoldedView::LinesCleared);
    const TLineEditEvent editHandler(this, &TVorEditFoldedView::LineEdited);
    // The old manager must be fetched and its handlers removed before the base class call replaces
    // it.
    if (TVorTextViewsManager* old = Manager(); old != nullptr) {
        old->RemoveHandler(nrLineCount, countHandler);
        old->RemoveHandler(nrCleared, clearedHandler);
        old->RemoveHandler(nrLineEdit, editHandler);
    }
    TVorEditStringsLinked::SetManager(manager);
    if (manager != nullptr) {
        manager->AddHandler(nrLineCount, countHandler);
        manager->AddHandler(nrCleared, clearedHandler);
        manager->AddHandler(nrLineEdit, editHandler);
    }
}

// ---------------------------------------------------------------- window and lock

void TVorEditFoldedView::Lock() {
    // Only the outermost lock clears the range to recheck; an inner lock must keep what was
    // collected so far.
    if (lockCount_ == 0) {
        pendingFirst_ = -1;
        pendingLast_ = -1;
    }
    ++lockCount_;
}

void TVorEditFoldedView::UnLock() {
    if (lockCount_ <= 0) return;
    --lockCount_;
    if (lockCount_ > 0) return;
    if (pendingFirst_ >= 0) {
        // The range is copied and cleared before the recheck, so the recheck does not start with
        // its own range still marked as pending.
        const int32_t first = pendingFirst_, last = pendingLast_;
        pendingFirst_ = pendingLast_ = -1;
        RecheckFolds(first, last);
    }
    if ((pendingWork_ & kPendingCaret) != 0) CaretMoved(nullptr);
    // Maps come last, so they are built from the folds as the recheck left them.
    if ((pendingWork_ & kPendingMaps) != 0) RefreshWindowMaps();
}

void TVorEditFoldedView::SetTopLine(int32_t line) {
    if (line == topLine_) return;
    // While set, this flag lets the map refresh run even under a lock, provided none is pending
    // already, and keeps it from invalidating gutter lines. It has to be reset on an exception
    // too, or later refreshes would stay silent.
    inTopLineChange_ = true;
    topLine_ = line;
    try {
        RefreshWindowMaps();
    } catch (...) {
        inTopLineChange_ = false;
        throw;
    }
    inTopLineChange_ = false;
}

int32_t TVorEditFoldedView::TopTextLine() {
    return topLine_ + foldTree_->FoldAtViewLine(topLine_, false).FoldedBefore - 1;
}

void TVorEditFoldedView::SetTopTextLine(int32_t textIndex) {
    const int32_t hidden = foldTree_->FoldAtTextLine(textIndex + 1, false).FoldedBefore;
    SetTopLine(textIndex + 1 - hidden);
}

void TVorEditFoldedView::SetLinesInWindow(int32_t lines) {
    if (lines == linesInWindow_) return;
    linesInWindow_ = lines;
    // Rows -1 to lines + 1 need lines + 3 slots, so 40 lines take 43. The slots stay at -1 until a
    // refresh fills them.
    const size_t size = static_cast<size_t>(std::max(lines + 3, 0));
    textIndexMap_.assign(size, -1);
    lineFlagsMap_.assign(size, TVorEditFoldLineMapInfo{});
    RefreshWindowMaps();
}

TFoldLineFlags TVorEditFoldedView::RowFoldFlags(int32_t row) const {
    if (row < -1 || row > linesInWindow_ + 1 || static_cast<size_t>(row + 1) >= lineFlagsMap_.size()) return 0;
    return lineFlagsMap_[static_cast<size_t>(row + 1)].Flags;
}

uint32_t TVorEditFoldedView::RowOrigins(int32_t row) const {
    if (row < -1 || row > linesInWindow_ + 1 || static_cast<size_t>(row + 1) >= lineFlagsMap_.size()) return 0;
    return lineFlagsMap_[static_cast<size_t>(row + 1)].Origins;
}

int32_t TVorEditFoldedView::RowToTextIndex(int32_t row) { return ViewToTextIndex(topLine_ + row - 1); }

void TVorEditFoldedView::RefreshWindowMaps() {
    if (linesInWindow_ < 0) return;
    // Under a lock the refresh is put off, except for a top line change with no refresh pending
    // yet. A highlighter that still needs its range scan also puts it off, since the flags read
    // below would come from unfinished data.
    if (lockCount_ > 0 && !(inTopLineChange_ && (pendingWork_ & kPendingMaps) == 0)) {
        pendingWork_ |= kPendingMaps;
        return;
    }
    if (TVorCustomFoldHighlighter* h = FoldHighlighter(); h != nullptr && h->NeedsRangeScan()) {
        pendingWork_ |= kPendingMaps;
        return;
    }
    pendingWork_ &= ~kPendingMaps;
    const TVorTextFoldAVLNode located = foldTree_->FoldAtViewLine(topLine_, true);
    // The 1-based text line just above the top line, for row -1.
    int32_t line = topLine_ + located.FoldedBefore - 1;
    TVorTextFoldAVLNode cur = located;
    TVorTextFoldAVLNode before = located.Node != nullptr ? located.Prev() : foldTree_->LastFold();
    if (before.Node != nullptr && before.StartLine + before.HiddenCount() == line + 1) {
        cur = before;
        line -= before.HiddenCount();
    }
    const int32_t lineCount = Lower().GetCount();
    int32_t firstChanged = -1, lastChanged = -1;
    for (size_t i = 0; i < textIndexMap_.size(); ++i) {
        TVorEditFoldLineMapInfo info;
        int32_t textIndex = -1;
        const int32_t entryLine = line;
        if (line > lineCount || line < 1) {
            textIndex = -1;
            // The row above the first line: lines hidden from the first line
            // on are marked there, for the fold column's symbol at the top.
            if (line == 0 && cur.Node != nullptr && cur.IsHide() && cur.HeaderLine() == 1) {
                info.Flags |= lfHidden;
                info.Origins |= 1u << cur.Node->Origin();
            }
        } else {
            textIndex = line - 1;
            info.Flags = provider_->LineFoldFlags(line - 1);
            info.Origins = provider_->LineOrigins(line - 1);
            if (cur.Node != nullptr && cur.HeaderLine() == line) {
                info.Flags |= lfFolded;
                // Origins is a bit set indexed by TFoldOrigin: foHighlighter sets 2 and
                // foSelection sets 8, so one row can carry several.
                info.Origins |= 1u << cur.Node->Origin();
            } else if (cur.Node != nullptr && cur.IsHide() && cur.HeaderLine() == line + 1) {
                info.Flags |= lfHidden;
                info.Origins |= 1u << cur.Node->Origin();
            }
        }
        ++line;
        // Adjacent folds are skipped in one go: after 5 to 7 and 8 to 9, line moves from 5 to 8 to
        // 10.
        while (cur.Node != nullptr && cur.StartLine <= line) {
            line += cur.HiddenCount();
            cur = cur.Next();
        }
        textIndexMap_[i] = textIndex;
        TVorEditFoldLineMapInfo& old = lineFlagsMap_[i];
        // Just the slots that differ widen the changed range, so an unchanged window causes no
        // repaint.
        if (old.Flags != info.Flags || old.Origins != info.Origins) {
            if (firstChanged < 0) firstChanged = entryLine;
            lastChanged = line;
            old = info;
        }
    }
    if (!inTopLineChange_ && firstChanged > 0 && editor_ != nullptr) {
        // The fold flags come from the highlighter's fold nodes (a fold
        // made or dropped changes the mapping and repaints by itself).
        const TVorCustomControl::THighlightingOnly foldFlags(*editor_);
        editor_->InvalidateGutterLines(firstChanged, lastChanged + 1);
    }
}

void TVorEditFoldedView::SendMappingChanged(int32_t line) { SendNotification(nrViewMappingChanged, this, line, 0); }

// Registered for scSelection, so a selection change rereads the flags of the window rows.
void TVorEditFoldedView::StatusChanged(TVorObject* /*sender*/, TVorStatusChanges /*changes*/) { RefreshWindowMaps(); }

// ---------------------------------------------------------------- display view

TVorDisplayFold::TVorDisplayFold(TVorEditFoldedView* view)
    : view_(view),
      tokenAttribute_(std::make_unique<TVorHighlighterAttributesModifier>(nullptr, std::string())),
      mergeResult_(std::make_unique<TVorSelectedColorMergeResult>()) {}

TVorDisplayFold::~TVorDisplayFold() = default;

void TVorDisplayFold::SetHighlighterTokensLine(int32_t viewLine, int32_t& realLine, int32_t& startBytePos,
                                               int32_t& lineByteLen) {
    tokenState_ = 0;
    SetInitializedLine(viewLine);
    foldState_ = view_->RowFoldFlags(viewLine + 1 - view_->TopLine()) & (lfFolded | lfHidden);
    lineColorState_ = foldState_;
    // A flag whose colour has no values set is dropped here, which spares the token loop the
    // merge. foldState_ keeps it, so the dots still appear.
    if (!view_->FoldedLineColor()->HasValues()) lineColorState_ &= ~static_cast<TFoldLineFlags>(lfFolded);
    if (!view_->HiddenLineColor()->HasValues()) lineColorState_ &= ~static_cast<TFoldLineFlags>(lfHidden);
    if (lineColorState_ != 0) {
        view_->FoldedLineColor()->SetFrameBoundsLog(1, kMaxBound);
        view_->HiddenLineColor()->SetFrameBoundsLog(1, kMaxBound);
    }
    const int32_t textIndex = view_->ViewToTextIndex(viewLine);
    if (LowerView() != nullptr) LowerView()->SetHighlighterTokensLine(textIndex, realLine, startBytePos, lineByteLen);
}

// Runs as a state machine. 0 is the first token and 1 the following ones; when the lower view runs
// out on a folded line, 2 is added and a gap of spaces is returned. State 3 returns the dots, and
// 5 asks the lower view again for the line's end. A line with text goes 0, 1, 3, 4, 5, 6; an empty
// one goes 0, 2, 3, 4, 5, 6.
bool TVorDisplayFold::GetNextHighlighterToken(TVorViewToken& token) {
    bool result = false;
    if (tokenState_ == 0 || tokenState_ == 1) {
        result = LowerView() != nullptr && LowerView()->GetNextHighlighterToken(token);
        if ((!result || token.ByteLength == 0 || token.TextStart == nullptr) && foldState_ != 0) {
            tokenState_ += 2;
            static const char kSpaces[] = "   ";
            token.TextStart = kSpaces;
            token.ByteLength = 3;
            TVorHighlighterTokenSource* h = CurrentHighlighter();
            TVorHighlighterAttributes* eol = h != nullptr ? h->GetEndOfLineAttribute() : nullptr;
            if (eol != nullptr) {
                tokenAttribute_->Assign(eol);
                token.Attr = tokenAttribute_.get();
            } else {
                token.Attr = nullptr;
            }
            result = true;
        }
    } else if (tokenState_ == 3) {
        tokenState_ = 4;
        // The attribute object is reused from token to token, so a token's Attr holds good only
        // until the next call. The maximum priority is meant for the merge with the line colour
        // below.
        tokenAttribute_->Assign(view_->FoldedCodeColor());
        tokenAttribute_->SetAllPriorities(kMaxBound);
        static const char kDots[] = "...";
        token.TextStart = kDots;
        token.ByteLength = 3;
        token.Attr = tokenAttribute_.get();
        result = true;
    } else {
        result = LowerView() != nullptr && LowerView()->GetNextHighlighterToken(token);
    }
    // The line colour is merged even when no token was returned, so the attribute for the end of
    // the line carries it too. With both flags set, the folded colour is taken.
    if (lineColorState_ != 0) {
        mergeResult_->Clear();
        if (token.Attr != nullptr) mergeResult_->Assign(token.Attr);
        TVorSelectedColor* colors =
            (lineColorState_ & lfFolded) != 0 ? view_->FoldedLineColor() : view_->HiddenLineColor();
        // The frame's left edge belongs to the first token and its right edge to the call after
        // the dots; tokens between them get unset bounds, so no edge is drawn inside the line.
        const TVorColumnBound left =
            (tokenState_ == 0 || tokenState_ == 2) ? colors->FrameStartBound() : TVorColumnBound::Unset();
        const TVorColumnBound right = tokenState_ == 5 ? colors->FrameEndBound() : TVorColumnBound::Unset();
        mergeResult_->MergeWithBounds(colors, left, right);
        token.Attr = mergeResult_.get();
    }
    // Must follow the merge, whose bounds depend on the state of the token being returned. States
    // 1 and 3 stay as they are: 1 repeats for each further token, and 3 waits for the dots.
    if (tokenState_ == 0 || tokenState_ == 2 || tokenState_ == 4 || tokenState_ == 5) ++tokenState_;
    return result;
}

int32_t TVorDisplayFold::GetLinesCount() { return view_->GetViewedCount(); }

TVorLineRange TVorDisplayFold::TextToViewIndex(int32_t textIndex) {
    TVorLineRange r = TVorDisplayView::TextToViewIndex(textIndex);
    // A one-line range needs a single tree lookup.
    if (r.Top == r.Bottom) {
        r.Top = r.Bottom = view_->TextToViewIndex(r.Top);
    } else {
        r.Top = view_->TextToViewIndex(r.Top);
        r.Bottom = view_->TextToViewIndex(r.Bottom);
    }
    return r;
}

int32_t TVorDisplayFold::ViewToTextIndex(int32_t viewIndex) {
    return view_->ViewToTextIndex(TVorDisplayView::ViewToTextIndex(viewIndex));
}

int32_t TVorDisplayFold::ViewToTextIndexEx(int32_t viewIndex, TVorLineRange& viewRange) {
    // viewRange is filled by the base class and is not translated through the folds here.
    return view_->ViewToTextIndex(TVorDisplayView::ViewToTextIndexEx(viewIndex, viewRange));
}

}  // namespace vor
