/*
 * Fans editor notifications and paint calls out to an ordered list of child markups and joins
 * their answers. Context setters first store the value in the base class, then pass it down the
 * list, and AddMarkup reads the stored values back to bring a newcomer up to date. Paint calls
 * test RealEnabled per child; colours gather in one shared merge result, while next-column queries
 * are reduced to the nearest boundary. The destructor empties the list and clears listAlive_,
 * which SetCaret and DoVisibleChanged check before forwarding.
 */
#include "display/markup/markup_manager.h"

#include <algorithm>
#include <string>

#include "base/debug_log.h"
#include "base/range_error.h"

namespace vor {

TVorEditMarkupManager::TVorEditMarkupManager(TVorEditBase* edit) : TVorEditMarkup(edit) {}

TVorEditMarkupManager::~TVorEditMarkupManager() {
    std::vector<TVorEditMarkup*> list;
    // The list is moved out before anything is deleted, so a markup whose destructor calls
    // RemoveMarkup finds an empty list and returns at once, and the loop below walks a vector
    // nobody else can change. Markups the manager does not own are dropped without being freed.
    list.swap(markupList_);
    listAlive_ = false;
    for (TVorEditMarkup* m : list) {
        if (m->GetOwnedByManager()) delete m;
    }
}

TVorEditMarkup* TVorEditMarkupManager::Markup(int32_t index) const {
    // Must come before the cast: a negative index would turn into a huge size_t.
    CheckIndex(index, markupList_.size());
    return markupList_[static_cast<size_t>(index)];
}

void TVorEditMarkupManager::AddMarkup(TVorEditMarkup* markup, bool asFirst) {
    // Listing the manager in itself would make every forwarded call recurse without end.
    if (markup == nullptr || markup == this) return;
    // A markup may be listed only once; a second entry would get each forwarded call twice and,
    // when owned, be deleted twice by the destructor.
    if (std::find(markupList_.begin(), markupList_.end(), markup) != markupList_.end()) return;
    if (asFirst)
        markupList_.insert(markupList_.begin(), markup);
    else
        markupList_.push_back(markup);
    markup->SetLines(Lines());
    markup->SetCaret(Caret());
    markup->SetTopLine(TopLine());
    markup->SetLinesInWindow(LinesInWindow());
    markup->SetInvalidateLinesMethod(InvalidateLinesMethod());
}

void TVorEditMarkupManager::RemoveMarkup(TVorEditMarkup* markup) {
    const auto it = std::find(markupList_.begin(), markupList_.end(), markup);
    if (it == markupList_.end()) return;
    markup->SetCaret(nullptr);
    // The position is searched again because SetCaret runs the markup's own code, and a change to
    // the list there would have invalidated the iterator found above.
    markupList_.erase(std::find(markupList_.begin(), markupList_.end(), markup));
}

TVorEditMarkup* TVorEditMarkupManager::MarkupByClass(std::type_index type) const {
    for (TVorEditMarkup* m : markupList_) {
        // Compares the dynamic type of the object, and the exact match is what makes the
        // static_cast in the MarkupByClass template valid.
        if (std::type_index(typeid(*m)) == type) return m;
    }
    return nullptr;
}

// Walks the list by index, re-reading its size, so that a markup that
// removes itself (or another) during a call does not break the walk.
template <class F>
static void ForEach(const std::vector<TVorEditMarkup*>& list, F f) {
    // The list is a reference to the member itself, so a markup appended during the walk is
    // reached in the same pass. The callbacks take the pointer by value, so a reallocation of the
    // vector does not disturb the call in progress.
    for (size_t i = 0; i < list.size(); ++i) f(list[i]);
}

void TVorEditMarkupManager::SetInvalidateLinesMethod(const TVorInvalidateLinesMethod& method) {
    TVorEditMarkup::SetInvalidateLinesMethod(method);
    ForEach(markupList_, [&](TVorEditMarkup* m) { m->SetInvalidateLinesMethod(method); });
}

void TVorEditMarkupManager::SetLines(TVorEditStrings* lines) {
    TVorEditMarkup::SetLines(lines);
    ForEach(markupList_, [&](TVorEditMarkup* m) { m->SetLines(lines); });
}

void TVorEditMarkupManager::SetTopLine(int32_t line) {
    TVorEditMarkup::SetTopLine(line);
    ForEach(markupList_, [&](TVorEditMarkup* m) { m->SetTopLine(line); });
}

void TVorEditMarkupManager::SetLinesInWindow(int32_t count) {
    TVorEditMarkup::SetLinesInWindow(count);
    ForEach(markupList_, [&](TVorEditMarkup* m) { m->SetLinesInWindow(count); });
}

void TVorEditMarkupManager::SetCaret(TVorEditCaret* caret) {
    TVorEditMarkup::SetCaret(caret);
    if (!listAlive_) return;
    ForEach(markupList_, [&](TVorEditMarkup* m) { m->SetCaret(caret); });
}

void TVorEditMarkupManager::DoVisibleChanged(bool visible) {
    TVorEditMarkup::DoVisibleChanged(visible);
    if (!listAlive_) return;
    ForEach(markupList_, [&](TVorEditMarkup* m) { m->DoVisibleChanged(visible); });
}

void TVorEditMarkupManager::TextChanged(int32_t firstLine, int32_t lastLine, int32_t countDiff) {
    // Goes to disabled markups too, so one that is switched on later has not missed an edit.
    TVorEditMarkup::TextChanged(firstLine, lastLine, countDiff);
    ForEach(markupList_, [&](TVorEditMarkup* m) { m->TextChanged(firstLine, lastLine, countDiff); });
}

void TVorEditMarkupManager::IncPaintLock() {
    // Not filtered by RealEnabled, unlike the paint calls: a markup switched on or off between
    // lock and unlock would otherwise get only one half of the pair.
    TVorEditMarkup::IncPaintLock();
    ForEach(markupList_, [&](TVorEditMarkup* m) { m->IncPaintLock(); });
}

void TVorEditMarkupManager::DecPaintLock() {
    TVorEditMarkup::DecPaintLock();
    ForEach(markupList_, [&](TVorEditMarkup* m) { m->DecPaintLock(); });
}

void TVorEditMarkupManager::BeginMarkup() {
    ForEach(markupList_, [&](TVorEditMarkup* m) {
        if (m->RealEnabled()) m->BeginMarkup();
    });
}

void TVorEditMarkupManager::EndMarkup() {
    ForEach(markupList_, [&](TVorEditMarkup* m) {
        if (m->RealEnabled()) m->EndMarkup();
    });
}

void TVorEditMarkupManager::PrepareMarkupForRow(int32_t row) {
    ForEach(markupList_, [&](TVorEditMarkup* m) {
        if (m->RealEnabled()) m->PrepareMarkupForRow(row);
    });
}

void TVorEditMarkupManager::FinishMarkupForRow(int32_t row) {
    ForEach(markupList_, [&](TVorEditMarkup* m) {
        if (m->RealEnabled()) m->FinishMarkupForRow(row);
    });
}

TVorSelectedColor* TVorEditMarkupManager::GetMarkupAttributeAtRowCol(int32_t, const TVorTokenBound&,
                                                                     const TVorTokenRtlInfo&) {
    MarkupInfo().Clear();
    return &MarkupInfo();
}

void TVorEditMarkupManager::MergeMarkupAttributeAtRowCol(int32_t row, const TVorTokenBound& startCol,
                                                         const TVorTokenBound& endCol, const TVorTokenRtlInfo& rtlInfo,
                                                         TVorSelectedColorMergeResult& markup) {
    // Every enabled markup works on the same result object in list order, so each one sees what
    // the earlier ones have merged.
    ForEach(markupList_, [&](TVorEditMarkup* m) {
        if (m->RealEnabled()) m->MergeMarkupAttributeAtRowCol(row, startCol, endCol, rtlInfo, markup);
    });
}

void TVorEditMarkupManager::MergeMarkupAttributeAtWrapEnd(int32_t row, const TVorTokenBound& wrapCol,
                                                          TVorSelectedColorMergeResult& markup) {
    ForEach(markupList_, [&](TVorEditMarkup* m) {
        if (m->RealEnabled()) m->MergeMarkupAttributeAtWrapEnd(row, wrapCol, markup);
    });
}

// Finds the nearest column after startCol where some enabled markup changes. The physical and
// logical answers are reduced separately and may come from different markups; -1 means no
// boundary.
void TVorEditMarkupManager::GetNextMarkupColAfterRowCol(int32_t row, const TVorTokenBound& startCol,
                                                        const TVorTokenRtlInfo& rtlInfo, int32_t& nextPhys,
                                                        int32_t& nextLog) {
    nextPhys = -1;
    nextLog = -1;
    if (markupList_.empty()) return;
    ForEach(markupList_, [&](TVorEditMarkup* m) {
        if (!m->RealEnabled()) return;
        // Fresh for each markup, so an answer it does not fill in counts as none.
        int32_t p = -1, l = -1;
        m->GetNextMarkupColAfterRowCol(row, startCol, rtlInfo, p, l);
        if (p > 0) {
            if (rtlInfo.RightToLeft) {
                if (p < startCol.PhysicalColumn) {
                    // Right to left, painting moves towards smaller physical columns, so the
                    // nearest boundary is the largest one below the start: from 20, answers 12 and
                    // 15 give 15.
                    if (nextPhys == -1 || nextPhys < p) nextPhys = p;
                } else {
                    VorDebugLn("Bad Next phys pos in GetNextMarkupColAfterRowCol " + std::to_string(p) +
                               " wanted < " + std::to_string(startCol.PhysicalColumn) + " from " + m->ClassName());
                }
            } else {
                if (p > startCol.PhysicalColumn) {
                    // Left to right the smallest one above the start wins: from 5, answers 9 and 7
                    // give 7.
                    if (nextPhys == -1 || nextPhys > p) nextPhys = p;
                } else {
                    VorDebugLn("Bad Next phys pos in GetNextMarkupColAfterRowCol " + std::to_string(p) +
                               " wanted > " + std::to_string(startCol.PhysicalColumn) + " from " + m->ClassName());
                }
            }
        }
        // Logical columns grow in both directions of text, so the test ignores RightToLeft. From
        // column 5, the answers 5, 12, -1 and 9 give 9: the 5 is logged and dropped because it is
        // no step forward, and -1 is passed over.
        if (l > 0 && l <= startCol.LogicalColumn) {
            VorDebugLn("Bad Next logic pos in GetNextMarkupColAfterRowCol " + std::to_string(l) + " wanted > " +
                       std::to_string(startCol.LogicalColumn) + " from " + m->ClassName());
        } else if (l > 0 && (nextLog == -1 || l < nextLog)) {
            // A non-positive answer means none; it must not hide a later
            // markup's boundary.
            nextLog = l;
        }
    });
}

}  // namespace vor
