/*
 * Keeps marks filed under text lines and moves them as the text is edited. Marks on one line share
 * a node in a position tree, and a filed mark takes its line number from that node, so shifting
 * nodes moves whole lines of marks at once. The list joins the tree to the bookmark slots, the
 * iterators and the change handlers. Adding goes through the list to the tree and then the node.
 * Leaving must first let the iterators and slots drop the mark. A node emptied of its marks may
 * free itself, so a node pointer is not to be used after a removal.
 */
#include "model/edit_marks.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "base/int_helpers.h"
#include "base/range_error.h"
#include "model/lines_handlers.h"
#include "text/edit_strings.h"

namespace vor {

namespace {

[[noreturn]] void ThrowLineFull() {
    throw ERangeError("Range check error: a line holds at most " + std::to_string(kMaxMarksPerLine) + " marks");
}

// Sign of b - a, without overflow.
int32_t Desc(int32_t a, int32_t b) { return a < b ? 1 : (a > b ? -1 : 0); }

// A negative result places a first. Numbers sort in descending order: columns 3 and 8 give Desc(3,
// 8) = 1, so the mark at column 8 comes first.
int32_t CompareByKey(const TVorEditMark* a, const TVorEditMark* b, TVorEditMarkSortKey key) {
    switch (key) {
        case mskNone: return 0;
        case mskColumn: return Desc(a->Column(), b->Column());
        case mskPriority: return Desc(a->Priority(), b->Priority());
        case mskBookmarksFirst:
            if (a->IsBookmark() == b->IsBookmark()) return 0;
            return a->IsBookmark() ? -1 : 1;
        case mskBookmarksLast:
            if (a->IsBookmark() == b->IsBookmark()) return 0;
            return a->IsBookmark() ? 1 : -1;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- mark

TVorEditMark::TVorEditMark(TVorEditBase* ownerEdit) : ownerEdit_(EditorRefOf(ownerEdit)) {}

// A listed mark leaves through its list, so that iterators and bookmark slots let go of it too;
// one filed only in a node just leaves the node. Code that clears lines nulls both pointers before
// deleting, which makes this a no-op there.
TVorEditMark::~TVorEditMark() {
    if (markList_ != nullptr)
        markList_->ForgetMark(this);
    else if (markLine_ != nullptr)
        markLine_->RemoveMark(this);
}

// line_ counts only while the mark is in no node. Code that unlinks a mark must therefore copy the
// node's line into line_ first, or the mark falls back to an outdated number.
int32_t TVorEditMark::Line() const { return markLine_ != nullptr ? markLine_->LineNumber() : line_; }

// Moves a filed mark by taking it out of its node and inserting it again under the new line. A
// mark in a node but in no list is not filed again: it just leaves its node and keeps the number.
void TVorEditMark::SetLine(int32_t value) {
    const int32_t current = Line();
    if (value == current) return;
    // Both flags are taken now because RemoveMark clears markLine_.
    const bool hadNode = markLine_ != nullptr;
    const bool refile = hadNode && markList_ != nullptr;
    if (refile) {
        // Refuse before anything moves, so a full line leaves the mark as it was.
        TVorEditMarkLine* target = markList_->MarkLines().LineAt(value);
        if (target != nullptr && target->Count() >= kMaxMarksPerLine) ThrowLineFull();
    }
    // RemoveMark writes the old line into line_, so the new value has to be stored after it.
    // Moving from 4 to 9, line_ becomes 4 and then 9, and InsertMark reads the 9 through Line().
    if (hadNode) markLine_->RemoveMark(this);
    oldLine_ = current;
    line_ = value;
    if (refile) markList_->MarkLines().InsertMark(this);
    DoChange({mckLine});
}

// Accepts only an editor the mark's list already has as an owner; a mark outside a list can't
// change editors. Setting the present editor again returns before these checks.
void TVorEditMark::SetOwnerEdit(TVorEditBase* editor) {
    if (editor == OwnerEdit()) return;
    if (editor == nullptr || markList_ == nullptr || !markList_->HasOwnerEdit(editor))
        throw std::runtime_error("Invalid Owner");
    ownerEdit_ = EditorRefOf(editor);
}

void TVorEditMark::SetColumn(int32_t value) {
    if (value == column_) return;
    column_ = value;
    DoChange({mckColumn});
}

void TVorEditMark::SetImageIndex(int32_t value) {
    if (value == imageIndex_) return;
    imageIndex_ = value;
    DoChange({mckImage});
}

// Stores the value without DoChange, so handlers are not told of a new priority.
void TVorEditMark::SetPriority(int32_t value) { priority_ = value; }

void TVorEditMark::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    DoChange({mckVisible});
}

void TVorEditMark::SetInternalImage(bool value) {
    if (value == internalImage_) return;
    internalImage_ = value;
    DoChange({mckImage});
}

// The new number is stored before the call because BookmarkNumberChanged reads it from the mark;
// the old one is passed along so its slot can be released.
void TVorEditMark::SetBookmarkNumber(int32_t value) {
    const int32_t old = bookmarkNumber_;
    bookmarkNumber_ = value;
    if (markList_ != nullptr && old != value) markList_->BookmarkNumberChanged(this, old);
}

// DoChange reports through markList_, so the removal is sent before the pointer changes and the
// addition after it. Filing the mark in the tree is left to Add and Remove.
void TVorEditMark::SetMarkList(TVorEditMarkList* list) {
    if (list == markList_) return;
    if (markList_ != nullptr) DoChange({mckRemoved});
    markList_ = list;
    if (markList_ != nullptr) DoChange({mckAdded});
}

void TVorEditMark::DoChange(TVorEditMarkChangeKinds kinds) {
    if (markList_ != nullptr && !kinds.Empty()) markList_->DoChange(this, kinds);
}

// ---------------------------------------------------------------- bookmarks

TVorEditBookMark::TVorEditBookMark(TVorEditBase* ownerEdit) : TVorEditMark(ownerEdit) {}

// Both links are cut before the delete, so the top-left mark's destructor doesn't write back into
// this object. When the list clears its lines, this bookmark has already lost its list while the
// top-left mark may still be in it; that one is then left for the clearing loop, which would
// otherwise meet a deleted mark.
TVorEditBookMark::~TVorEditBookMark() {
    TVorEditTopLeftMark* tl = topLeftMark_;
    if (tl == nullptr) return;
    topLeftMark_ = nullptr;
    tl->bookMark_ = nullptr;
    if (MarkList() != nullptr || tl->MarkList() == nullptr) delete tl;
}

// Joining a list brings the top-left mark along through Add, which reports it as a mark of its
// own. Leaving a list, with a null argument, does not take the top-left mark out.
void TVorEditBookMark::SetMarkList(TVorEditMarkList* list) {
    TVorEditMark::SetMarkList(list);
    if (list != nullptr && topLeftMark_ != nullptr && topLeftMark_->MarkList() != list) list->Add(topLeftMark_);
}

// Positions below 1 are ignored, keeping what was stored before. The top-left mark is created on
// the first valid call and moved by later ones.
void TVorEditBookMark::StoreTopLeft(int32_t topLine, int32_t leftColumn) {
    if (topLine < 1 || leftColumn < 1) return;
    if (topLeftMark_ != nullptr) {
        if (topLeftMark_->Line() == topLine && topLeftMark_->Column() == leftColumn) return;
        topLeftMark_->SetLine(topLine);
        topLeftMark_->SetColumn(leftColumn);
        return;
    }
    auto* tl = new TVorEditTopLeftMark(OwnerEdit());
    tl->bookMark_ = this;
    topLeftMark_ = tl;
    // Position first, then Add: Add files the mark under its Line(), and with no list yet these
    // setters report nothing.
    tl->SetLine(topLine);
    tl->SetColumn(leftColumn);
    if (MarkList() != nullptr) MarkList()->Add(tl);
}

TVorEditTopLeftMark::~TVorEditTopLeftMark() {
    if (bookMark_ != nullptr) bookMark_->topLeftMark_ = nullptr;
}

// ---------------------------------------------------------------- mark line

TVorEditMarkLine::TVorEditMarkLine(int32_t /*line*/, TVorEditMarkLineList* owner) : owner_(owner) {}

TVorEditMarkLine::~TVorEditMarkLine() {
    // Normally empty by now (the tree empties a node before freeing it); any
    // mark left is only unlinked, keeping its line.
    if (marks_.empty()) return;
    // LineNumber() goes through owner_, which is nulled before a node is disposed of, hence the
    // check.
    const int32_t line = owner_ != nullptr ? LineNumber() : 0;
    for (TVorEditMark* m : marks_) {
        m->markLine_ = nullptr;
        m->line_ = line;
    }
}

int32_t TVorEditMarkLine::LineNumber() const { return owner_->PositionOf(this); }

int32_t TVorEditMarkLine::VisibleCount() const {
    return static_cast<int32_t>(std::count_if(marks_.begin(), marks_.end(), [](const TVorEditMark* m) { return m->Visible(); }));
}

TVorEditMark* TVorEditMarkLine::GetItem(int32_t index) const {
    CheckIndex(index, marks_.size());
    return marks_[static_cast<size_t>(index)];
}

int32_t TVorEditMarkLine::IndexOf(const TVorEditMark* mark) const {
    auto it = std::find(marks_.begin(), marks_.end(), mark);
    return it == marks_.end() ? -1 : static_cast<int32_t>(it - marks_.begin());
}

// Links only: it checks no limit, resets no sort state and updates no size. A caller has to finish
// with UpdateSize, or the tree's size sums no longer match the marks.
void TVorEditMarkLine::AppendLinked(TVorEditMark* mark) {
    marks_.push_back(mark);
    mark->markLine_ = this;
}

int32_t TVorEditMarkLine::AddMark(TVorEditMark* mark) {
    if (Count() >= kMaxMarksPerLine) ThrowLineFull();
    // The appended mark may break the sorted order; forgetting the key makes the next Sort do its
    // work instead of returning early.
    primarySort_ = mskNone;
    AppendLinked(mark);
    UpdateSize();
    return Count() - 1;
}

int32_t TVorEditMarkLine::RemoveMark(TVorEditMark* mark) {
    const int32_t index = IndexOf(mark);
    if (index < 0) return -1;
    // The line must be read before UpdateSize, which frees this node when its last mark goes.
    // Removing a mark keeps the others in order, so the sort state stays valid.
    mark->line_ = LineNumber();
    mark->markLine_ = nullptr;
    marks_.erase(marks_.begin() + index);
    UpdateSize();  // may free this node
    return index;
}

// Unlinks the marks that pred accepts and returns them last to first: from a, b, c, taking b and c
// yields c, b. The kept marks retain their order. If any were taken, the node may be gone on
// return, so the caller must not touch it again.
template <class Pred>
std::vector<TVorEditMark*> TVorEditMarkLine::TakeMarks(Pred pred) {
    std::vector<TVorEditMark*> taken;
    std::vector<TVorEditMark*> kept;
    const int32_t line = LineNumber();
    for (auto it = marks_.rbegin(); it != marks_.rend(); ++it) {
        if (pred(*it)) {
            (*it)->markLine_ = nullptr;
            (*it)->line_ = line;
            taken.push_back(*it);
        } else {
            kept.push_back(*it);
        }
    }
    // Nothing was unlinked and marks_ still holds everything, since kept is only a copy.
    if (taken.empty()) return taken;
    std::reverse(kept.begin(), kept.end());
    marks_.swap(kept);
    UpdateSize();  // may free this node
    return taken;
}

void TVorEditMarkLine::ClearMarks(bool freeMarks) { ClearMarksImpl(freeMarks, true); }

void TVorEditMarkLine::ClearMarksImpl(bool freeMarks, bool report) {
    // The lock stops UpdateSize from freeing this node while the loop and the handlers it calls
    // are still using it.
    ++sizeLock_;
    const int32_t line = LineNumber();
    try {
        // The front is read afresh each time, because a handler or a mark's destructor may take
        // further marks out of the vector.
        while (!marks_.empty()) {
            TVorEditMark* m = marks_.front();
            marks_.erase(marks_.begin());
            m->markLine_ = nullptr;
            m->line_ = line;
            if (freeMarks) {
                if (m->markList_ != nullptr) {
                    if (report)
                        m->markList_->MarkLeavingAndReport(m);
                    else
                        m->markList_->MarkLeaving(m);
                    // Cleared before the delete, or the mark's destructor would call ForgetMark on
                    // a list it has already left.
                    m->markList_ = nullptr;
                }
                delete m;
            } else if (m->markList_ != nullptr && report) {
                // Unlinked marks leave the list too, so none keeps a list
                // that no longer holds it.
                m->markList_->MarkLeavingAndReport(m);
                m->markList_ = nullptr;
            } else if (m->markList_ != nullptr) {
                m->markList_->MarkLeaving(m);
                m->markList_ = nullptr;
            }
        }
    } catch (...) {
        // A throwing handler must not leave the node locked: the marks still here stay filed and
        // the size is brought in line with them.
        --sizeLock_;
        UpdateSize();
        throw;
    }
    --sizeLock_;
    UpdateSize();  // may free this node
}

// Brings the tree's sums in line with the number of marks, and removes the node once it has none.
// Callers must treat the node as possibly freed afterwards, unless they hold sizeLock_.
void TVorEditMarkLine::UpdateSize() {
    if (sizeLock_ > 0) return;
    const int32_t count = Count();
    if (count == Size()) return;
    if (count == 0) {
        // RemoveLine clears the marks, which ends in UpdateSize again; the lock makes that inner
        // call return at once.
        ++sizeLock_;
        owner_->RemoveLine(this, false);  // frees this node
        return;
    }
    // The difference needs the old Size(), so the ancestors are adjusted before it is overwritten.
    // Going from 3 marks to 5 passes on +2.
    AddToAncestorLeftSums(count - Size());
    SetSizeRaw(count);
}

// Keys are normalised first, so equal requests compare equal: (mskNone, mskColumn) becomes
// (mskColumn, mskNone). If the node already has that order, nothing is done; adding marks resets
// primarySort_ to force a new sort.
void TVorEditMarkLine::Sort(TVorEditMarkSortKey primary, TVorEditMarkSortKey secondary) {
    if (primary == mskNone) primary = secondary;
    if (secondary == primary) secondary = mskNone;
    if (primary == primarySort_ && secondary == secondarySort_) return;
    primarySort_ = primary;
    secondarySort_ = secondary;
    if (primary == mskNone) return;
    auto cmp = [primary, secondary](const TVorEditMark* a, const TVorEditMark* b) {
        int32_t r = CompareByKey(a, b, primary);
        if (r == 0) r = CompareByKey(a, b, secondary);
        if (r == 0) r = Desc(a->Column(), b->Column());
        if (r == 0) r = Desc(a->Priority(), b->Priority());
        if (r == 0) {
            // The address is the last tie-break, so two different marks never compare equal.
            // std::less is used because a plain < on unrelated pointers has no guaranteed order.
            const std::less<const TVorEditMark*> less;
            r = less(a, b) ? -1 : (less(b, a) ? 1 : 0);
        }
        return r < 0;
    };
    std::sort(marks_.begin(), marks_.end(), cmp);
}

// ---------------------------------------------------------------- line tree

TVorEditMarkLineList::TVorEditMarkLineList(TVorEditMarkList* owner) : owner_(owner) {}

TVorEditMarkLineList::~TVorEditMarkLineList() { ClearLinesImpl(true, false); }

TVorSizedDifferentialAVLNode* TVorEditMarkLineList::CreateNode(int32_t position) {
    return new TVorEditMarkLine(position, this);
}

void TVorEditMarkLineList::Clear() { ClearLines(false); }

void TVorEditMarkLineList::ClearLines(bool freeMarks) { ClearLinesImpl(freeMarks, true); }

// Empties the whole tree in four passes: detach the root, collect the nodes, work out their lines,
// then release marks and nodes. While it runs, clearing_ turns RemoveLine into a no-op.
void TVorEditMarkLineList::ClearLinesImpl(bool freeMarks, bool report) {
    if (Root() == nullptr) return;
    clearing_ = true;
    // Take the whole tree out first: handlers called while the lines are
    // cleared see an empty tree, never a half-freed one.
    TVorSizedDifferentialAVLNode* root = Root();
    SetRoot(nullptr);
    std::vector<TVorSizedDifferentialAVLNode*> stack{root};
    std::vector<TVorEditMarkLine*> order;
    while (!stack.empty()) {
        auto* n = stack.back();
        stack.pop_back();
        order.push_back(static_cast<TVorEditMarkLine*>(n));
        if (n->Right() != nullptr) stack.push_back(n->Right());
        if (n->Left() != nullptr) stack.push_back(n->Left());
    }
    // Absolute lines of the nodes, for the marks unlinked from them.
    std::vector<int32_t> lines(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        int32_t pos = RootPosition();
        for (const TVorSizedDifferentialAVLNode* n = order[i]; n != nullptr; n = n->Parent())
            pos += n->RelativePosition();
        lines[i] = pos;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        TVorEditMarkLine* node = order[i];
        // Keeps the node alive if a handler removes a mark from it during the loop.
        ++node->sizeLock_;
        while (!node->marks_.empty()) {
            TVorEditMark* m = node->marks_.front();
            node->marks_.erase(node->marks_.begin());
            m->markLine_ = nullptr;
            m->line_ = lines[i];
            TVorEditMarkList* list = m->markList_;
            if (list != nullptr) {
                if (report)
                    list->MarkLeavingAndReport(m);
                else
                    list->MarkLeaving(m);
                m->markList_ = nullptr;
            }
            if (freeMarks) delete m;
        }
    }
    // Nodes go only after all have been emptied, since a handler called for one node may still
    // reach marks that point to another.
    for (TVorEditMarkLine* node : order) {
        node->owner_ = nullptr;
        DisposeNode(node);
    }
    clearing_ = false;
}

TVorEditMarkLine* TVorEditMarkLineList::LineAt(int32_t line) {
    return static_cast<TVorEditMarkLine*>(LocateNode(line, lmExact));
}

// A newly created node holds no marks; the caller is expected to add some, which is why iteration
// skips nodes with a count of 0.
TVorEditMarkLine* TVorEditMarkLineList::LineAtOrAdd(int32_t line) {
    return static_cast<TVorEditMarkLine*>(LocateNode(line, lmCreate));
}

TVorEditMarkLine* TVorEditMarkLineList::LineAtOrNext(int32_t line) {
    return static_cast<TVorEditMarkLine*>(LocateNode(line, lmNext));
}

TVorEditMarkLine* TVorEditMarkLineList::FirstLine() const { return static_cast<TVorEditMarkLine*>(FirstNode()); }

// Files the mark without setting its list, which is Add's part. The mark must not be in a node
// already, because AddMark overwrites markLine_. Returns its index over the whole tree: with 5
// marks on earlier lines, the third mark of this line gets 5 + 2 = 7.
int32_t TVorEditMarkLineList::InsertMark(TVorEditMark* mark) {
    const int32_t line = mark->Line();
    TVorEditMarkLine* node = LineAt(line);
    if (node != nullptr && node->Count() >= kMaxMarksPerLine) ThrowLineFull();
    if (node == nullptr) node = LineAtOrAdd(line);
    const int32_t index = node->AddMark(mark);
    return node->SizesBefore() + index;
}

int32_t TVorEditMarkLineList::DeleteMark(TVorEditMark* mark) {
    TVorEditMarkLine* node = mark->markLine_;
    if (node == nullptr) return -1;
    // Read before the removal, which may free the node.
    const int32_t before = node->SizesBefore();
    const int32_t index = node->RemoveMark(mark);
    return index < 0 ? -1 : before + index;
}

void TVorEditMarkLineList::RemoveLine(TVorEditMarkLine* node, bool freeMarks) {
    if (clearing_ || node == nullptr) return;
    // Without this lock, ClearMarksImpl would end by freeing the node that RemoveNode and
    // DisposeNode still need.
    ++node->sizeLock_;
    try {
        node->ClearMarksImpl(freeMarks, true);
    } catch (...) {
        --node->sizeLock_;
        node->UpdateSize();
        throw;
    }
    RemoveNode(node);
    node->owner_ = nullptr;
    DisposeNode(node);
}

// Follows only the right edge of the tree, since each node there already knows the total of its
// left side. A root with left sum 4 and size 2 and a right child with 1 and 3 give 10.
int32_t TVorEditMarkLineList::MarkCount() const {
    int32_t total = 0;
    for (const TVorSizedDifferentialAVLNode* n = Root(); n != nullptr; n = n->Right())
        total += n->LeftSizeSum() + n->Size();
    return total;
}

// ---------------------------------------------------------------- iterator

TVorEditMarkIterator::TVorEditMarkIterator(TVorEditMarkList* markList) : markList_(markList) {
    // The list keeps a plain pointer to the iterator, so that it can move it off a leaving mark;
    // the destructor has to take it back.
    if (markList_ != nullptr) markList_->iterators_.push_back(this);
}

TVorEditMarkIterator::~TVorEditMarkIterator() {
    if (markList_ == nullptr) return;
    auto& its = markList_->iterators_;
    its.erase(std::remove(its.begin(), its.end(), this), its.end());
}

void TVorEditMarkIterator::GotoStart() {
    beforeFirst_ = true;
    afterLast_ = false;
    current_ = nullptr;
    held_ = false;
}

void TVorEditMarkIterator::GotoMark(TVorEditMark* mark) {
    if (mark != nullptr && (markList_ == nullptr || mark->MarkList() != markList_))
        throw std::runtime_error("Invalid list");
    current_ = mark;
    // No index is known yet; -1 makes Step look it up in the line.
    indexInLine_ = -1;
    beforeFirst_ = false;
    afterLast_ = false;
    held_ = false;
}

// With beforeFirst_ false and no current mark, Next returns false here, whereas after GotoStart it
// begins with the first mark.
void TVorEditMarkIterator::Invalidate() {
    current_ = nullptr;
    beforeFirst_ = false;
    afterLast_ = false;
    held_ = false;
}

// held_ means the current mark left and the iterator already stands on its successor, so that one
// is returned without a further step. With marks A, B, C and B removed while current, Next yields
// C rather than skipping it.
bool TVorEditMarkIterator::Next() {
    if (held_) {
        held_ = false;
        return current_ != nullptr;
    }
    return Step();
}

bool TVorEditMarkIterator::Step() {
    if (beforeFirst_) {
        TVorEditMarkLine* first = markList_ != nullptr ? markList_->MarkLines().FirstLine() : nullptr;
        while (first != nullptr && first->Count() == 0) first = static_cast<TVorEditMarkLine*>(first->Successor());
        current_ = first != nullptr ? first->GetItem(0) : nullptr;
        indexInLine_ = 0;
        // With no marks at all, both flags end up true.
        beforeFirst_ = afterLast_ = current_ == nullptr;
        return current_ != nullptr;
    }
    if (current_ == nullptr) {
        beforeFirst_ = afterLast_ = false;
        return false;
    }
    TVorEditMarkLine* line = current_->MarkLine();
    if (line == nullptr) {
        current_ = nullptr;
        return false;
    }
    // The remembered index is only a hint: adding, removing or sorting marks may have shifted the
    // current one, so it is checked and searched for again if it no longer fits.
    if (indexInLine_ < 0 || indexInLine_ >= line->Count() || line->GetItem(indexInLine_) != current_)
        indexInLine_ = line->IndexOf(current_);
    ++indexInLine_;
    if (indexInLine_ < line->Count()) {
        current_ = line->GetItem(indexInLine_);
        return true;
    }
    auto* next = static_cast<TVorEditMarkLine*>(line->Successor());
    while (next != nullptr && next->Count() == 0) next = static_cast<TVorEditMarkLine*>(next->Successor());
    if (next != nullptr) {
        current_ = next->GetItem(0);
        indexInLine_ = 0;
        return true;
    }
    current_ = nullptr;
    afterLast_ = true;
    return false;
}

// Has to run while the mark is still in its node, because Step finds the successor through
// MarkLine(). For a mark already unlinked, as during clearing, the iterator ends with no current
// mark.
void TVorEditMarkIterator::MarkLeaving(const TVorEditMark* mark) {
    if (current_ != mark || mark == nullptr) return;
    Step();
    held_ = true;
}

// ---------------------------------------------------------------- list

TVorEditMarkList::TVorEditMarkList(TVorEditBase* ownerEdit, TVorEditStrings* lines)
    : lines_(lines), markLines_(std::make_unique<TVorEditMarkLineList>(this)) {
    ownerEdits_.push_back(EditorRefOf(ownerEdit));
    iterator_ = std::make_unique<TVorEditMarkIterator>(this);
    if (lines_ != nullptr) {
        AddLinesHandler(lines_, nrLineEdit, TLineEditEvent(this, &TVorEditMarkList::LinesEdited));
        handlerRegistered_ = true;
    }
}

// Edits are disconnected first. The marks are then freed while iterators_ and bookmarks_ still
// exist, because MarkLeaving goes through both.
TVorEditMarkList::~TVorEditMarkList() {
    if (handlerRegistered_)
        RemoveLinesHandler(lines_, nrLineEdit, TLineEditEvent(this, &TVorEditMarkList::LinesEdited));
    markLines_->ClearLinesImpl(true, false);
    // The list's own iterator takes itself out of iterators_ here, so the loop below doesn't touch
    // a destroyed object.
    iterator_.reset();
    for (TVorEditMarkIterator* it : iterators_) {
        // Iterators that outlive the list lose their pointer to it, and their destructors then
        // skip the deregistration.
        it->markList_ = nullptr;
        it->current_ = nullptr;
    }
    iterators_.clear();
}

// Takes the mark over: marks still listed when the list is destroyed are deleted with it. A mark
// from another list is removed there first, and one already in this list is left alone.
void TVorEditMarkList::Add(TVorEditMark* mark) {
    if (mark == nullptr) throw std::invalid_argument("TVorEditMarkList::Add: no mark");
    if (mark->markList_ == this) return;
    {
        // Refuse a full line before the mark leaves anything it is in.
        TVorEditMarkLine* n = markLines_->LineAt(mark->Line());
        if (n != nullptr && n->Count() >= kMaxMarksPerLine) ThrowLineFull();
    }
    if (mark->markList_ != nullptr) mark->markList_->Remove(mark);
    // A mark held only by a line node of some tree leaves it first.
    if (mark->markLine_ != nullptr) mark->markLine_->RemoveMark(mark);
    markLines_->InsertMark(mark);  // may refuse: then nothing has changed
    // Numbers 0 to 9 have a slot, and the latest mark with a number takes it. It is set before
    // SetMarkList, so handlers of mckAdded already find the bookmark.
    if (mark->IsBookmark() && mark->BookmarkNumber() >= 0 && mark->BookmarkNumber() <= 9)
        bookmarks_[static_cast<size_t>(mark->BookmarkNumber())] = mark;
    mark->SetMarkList(this);
    CallOnChange();
}

// Takes the mark out without deleting it, so it belongs to the caller afterwards. Returns its
// former index over all marks, or -1 if it isn't in this list.
int32_t TVorEditMarkList::Remove(TVorEditMark* mark) {
    if (mark == nullptr || mark->markList_ != this) return -1;
    mark->SetMarkList(nullptr);  // reports mckRemoved while still filed
    // Must precede DeleteMark: the iterators need the mark's node to find the next mark.
    MarkLeaving(mark);
    const int32_t index = markLines_->DeleteMark(mark);
    CallOnChange();
    return index;
}

void TVorEditMarkList::Delete(TVorEditMark* mark) {
    if (mark == nullptr || mark->markList_ != this) return;
    Remove(mark);
    delete mark;
}

// Called from the mark's base destructor, when its derived part is already gone, so no handler is
// called with it.
void TVorEditMarkList::ForgetMark(TVorEditMark* mark) {
    MarkLeaving(mark);
    mark->markList_ = nullptr;
    markLines_->DeleteMark(mark);
}

void TVorEditMarkList::MarkLeaving(TVorEditMark* mark) {
    for (TVorEditMarkIterator* it : iterators_) it->MarkLeaving(mark);
    for (TVorEditMark*& slot : bookmarks_)
        if (slot == mark) slot = nullptr;
}

void TVorEditMarkList::MarkLeavingAndReport(TVorEditMark* mark) {
    // Reported first, while the bookmark slot still leads to the mark.
    DoChange(mark, {mckRemoved});
    MarkLeaving(mark);
}

// The old slot is released only if it holds this very mark. If A and B both have number 3 and B
// holds the slot, changing A to 5 leaves slot 3 to B and puts A in slot 5. A new number outside 0
// to 9 takes no slot.
void TVorEditMarkList::BookmarkNumberChanged(TVorEditMark* mark, int32_t oldNumber) {
    if (oldNumber >= 0 && oldNumber <= 9 && bookmarks_[static_cast<size_t>(oldNumber)] == mark)
        bookmarks_[static_cast<size_t>(oldNumber)] = nullptr;
    const int32_t n = mark->BookmarkNumber();
    if (mark->IsBookmark() && n >= 0 && n <= 9) bookmarks_[static_cast<size_t>(n)] = mark;
}

void TVorEditMarkList::CallOnChange() {
    if (onChange_) onChange_(this);
}

TVorEditMarkLine* TVorEditMarkList::GetLine(int32_t line) { return markLines_->LineAt(line); }

bool TVorEditMarkList::HasOwnerEdit(const TVorEditBase* editor) const {
    if (editor == nullptr) return false;
    return std::any_of(ownerEdits_.begin(), ownerEdits_.end(), [editor](const TVorEditorRef& r) { return r.Get() == editor; });
}

void TVorEditMarkList::AddOwnerEdit(TVorEditBase* editor) {
    if (editor == nullptr || HasOwnerEdit(editor)) return;
    ownerEdits_.push_back(EditorRefOf(editor));
}

// A null argument drops the references whose Get() returns null.
void TVorEditMarkList::RemoveOwnerEdit(const TVorEditBase* editor) {
    ownerEdits_.erase(std::remove_if(ownerEdits_.begin(), ownerEdits_.end(),
                                     [editor](const TVorEditorRef& r) { return r.Get() == editor; }),
                      ownerEdits_.end());
}

TVorEditBase* TVorEditMarkList::OwnerEdit(int32_t index) const {
    CheckIndex(index, ownerEdits_.size());
    return ownerEdits_[static_cast<size_t>(index)].Get();
}

TVorEditMark* TVorEditMarkList::Bookmark(int32_t number) const {
    if (number < 0 || number > 9) return nullptr;
    return bookmarks_[static_cast<size_t>(number)];
}

void TVorEditMarkList::RegisterChangeHandler(const TVorEditMarkChangeEvent& handler, TVorEditMarkChangeKinds kinds) {
    changeHandlers_.AddWithFilter(handler, kinds.Bits());
}

void TVorEditMarkList::UnregisterChangeHandler(const TVorEditMarkChangeEvent& handler) {
    changeHandlers_.Remove(handler);
}

void TVorEditMarkList::DoChange(TVorEditMark* mark, TVorEditMarkChangeKinds kinds) {
    changeHandlers_.CallNotifyEvents(kinds.Bits(), mark, kinds);
}

// Lets LinesEdited skip its walk over the marks when no handler asked for that kind of change.
bool TVorEditMarkList::WantsChange(TVorEditMarkChangeKinds kinds) const {
    for (int32_t i = 0; i < changeHandlers_.Count(); ++i)
        if ((changeHandlers_[i].filter & kinds.Bits()) != 0) return true;
    return false;
}

// Follows an edit at line L, column C: B > 0 splits the line, B < 0 joins the following lines to
// it, and 0 changes text within it. Marks on L at or before column C stay where they are in all
// three cases.
void TVorEditMarkList::LinesEdited(TVorEditStrings* /*sender*/, int32_t linePos, int32_t bytePos, int32_t count,
                                   int32_t lineBreakCount, const std::string& /*text*/) {
    const int32_t L = linePos;
    const int32_t C = bytePos;
    const int32_t B = lineBreakCount;
    TVorEditMarkLineList& tree = *markLines_;
    int32_t P = 0, sum = 0;
    // Finds the first node at or after L, with its line in P. Without one, the edit lies behind
    // all marks and nothing has to move.
    auto* found = static_cast<TVorEditMarkLine*>(tree.LocateNode(L, lmNext, P, sum));
    if (found == nullptr) return;
    iterator_->Invalidate();

    // Marks filed in the tree without the list (InsertMark alone) are
    // walked too, so the position is set without GotoMark's list check.
    auto startReportsAt = [this](TVorEditMarkLine* node) {
        if (node == nullptr || node->Count() == 0) return;
        iterator_->Invalidate();
        // Without a node, the iterator stays empty, which the end of the method takes as nothing
        // to report.
        iterator_->current_ = node->GetItem(0);
        iterator_->indexInLine_ = 0;
    };

    if (B > 0) {
        tree.ShiftForInsertedLines(SaturatingAdd32(L, 1), B);
        if (P == L) {
            // Marks after the split column go down with the text behind it.
            std::vector<TVorEditMark*> moved = found->TakeMarks([C](const TVorEditMark* m) { return m->column_ > C; });
            if (!moved.empty()) {
                TVorEditMarkLine* target = tree.LineAtOrAdd(SaturatingAdd32(L, B));
                for (TVorEditMark* m : moved) {
                    m->oldLine_ = L;
                    // With C = 4, a mark at column 9 lands at 9 - 4 + 1 = 6 on the new line.
                    m->column_ = SaturatingAdd32(SaturatingSub32(m->column_, C), 1);
                    target->AppendLinked(m);
                }
                target->primarySort_ = mskNone;
                target->UpdateSize();
            }
        }
        startReportsAt(tree.LineAtOrNext(L));
    } else if (B < 0) {
        // For L = 5 and B = -2 the last joined line is 7.
        const int32_t last = SaturatingSub32(L, B);  // the last joined line
        TVorEditMarkLine* node = found;
        if (P == L) node = static_cast<TVorEditMarkLine*>(node->Successor(P, sum));
        bool gathered = false;
        while (node != nullptr && P <= last) {
            int32_t nextP = P, nextSum = 0;
            // The successor and its line are fetched now, because TakeMarks frees the node.
            auto* next = static_cast<TVorEditMarkLine*>(node->Successor(nextP, nextSum));
            const int32_t from = P;
            std::vector<TVorEditMark*> moved = node->TakeMarks([](const TVorEditMark*) { return true; });  // frees node
            if (!moved.empty()) {
                TVorEditMarkLine* target = tree.LineAtOrAdd(L);
                for (TVorEditMark* m : moved) {
                    m->oldLine_ = from;
                    // Marks on the last joined line keep their distance to the text: with C = 4,
                    // column 3 becomes 3 + 4 - 1 = 6. Marks on the lines between collapse to
                    // column C.
                    m->column_ = from == last ? SaturatingSub32(SaturatingAdd32(m->column_, C), 1) : C;
                    target->AppendLinked(m);
                }
                target->primarySort_ = mskNone;
                target->UpdateSize();
                gathered = true;
            }
            node = next;
            P = nextP;
        }
        // Gathered marks changed their lines too: report from line L then.
        startReportsAt(gathered ? tree.LineAt(L) : node);
        tree.ShiftForDeletedLines(SaturatingAdd32(L, 1), -B);
    } else if (P == L) {
        // With C = 5, a mark at column 8 goes to 11 when 3 are inserted and to 6 when 2 are
        // deleted. Deleting 4 would give 4, so it stops at 5.
        for (TVorEditMark* m : found->marks_) {
            if (m->column_ <= C) continue;
            if (count > 0)
                m->column_ = SaturatingAdd32(m->column_, count);
            else
                m->column_ = std::max(SaturatingAdd32(m->column_, count), C);
        }
    }

    // An edit within one line leaves the iterator empty and so sends no mckLine reports.
    if (iterator_->Current() == nullptr || !WantsChange({mckLine})) return;
    do {
        // The walk uses the registered iterator, so it goes on with the next mark if a handler
        // removes the current one.
        DoChange(iterator_->Current(), {mckLine});
    } while (iterator_->Next());
}

}  // namespace vor
