#pragma once
// Marks and bookmarks: positions (line and byte column) in an editor's text
// with an image, a visibility, a priority and, for a bookmark, a number from
// 0 to 9. The mark list keeps its marks grouped by line in a sized
// differential tree whose nodes are the lines that carry marks (a node's
// size is its number of marks, so the marks before a line are counted along
// one path), moves them with every edit of the lines, and reports every
// change of a mark to handlers that filter by change kind.
//
// Lines and byte columns count from 1.
//
// Lifetime. A mark added to a list belongs to it: destroying the list frees
// the marks still in it. Remove hands a mark back to the caller. Destructors
// report nothing: a mark deleted directly leaves its list silently; Delete
// removes it with its reports and frees it. The list keeps its own record of
// the ten bookmarks, so that no bookmark slot outlives its mark.
//
// Limits. One line takes at most 32767 marks through Add and SetLine; a
// further mark is refused with ERangeError and leaves nothing behind. Edits
// never drop marks: when joining lines gathers more marks on one line, the
// line keeps them all (the counts in the tree are 32 bits).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/flag_set.h"
#include "base/method_list.h"
#include "base/notify_event.h"
#include "base/object.h"
#include "model/editor_ref.h"
#include "model/sized_avl_tree.h"

namespace vor {

class TVorEditBase;
class TVorEditStrings;
class TVorEditMark;
class TVorEditMarkLine;
class TVorEditMarkLineList;
class TVorEditMarkList;
class TVorEditMarkIterator;
class TVorEditTopLeftMark;

enum class TVorEditMarkChangeKind : uint8_t { mckAdded, mckRemoved, mckLine, mckColumn, mckVisible, mckImage };
using enum TVorEditMarkChangeKind;
using TVorEditMarkChangeKinds = TFlagSet<TVorEditMarkChangeKind>;

enum class TVorEditMarkSortKey : uint8_t {
    mskNone = 0, mskColumn = 1, mskPriority = 2, mskBookmarksFirst = 3, mskBookmarksLast = 4
};
using enum TVorEditMarkSortKey;

// (mark, all reported kinds).
using TVorEditMarkChangeEvent = TVorMethod<void(TVorEditMark* mark, TVorEditMarkChangeKinds kinds)>;
using TVorEditMarkChangedHandlerList = TVorFilteredMethodList<void(TVorEditMark* mark, TVorEditMarkChangeKinds kinds)>;

// The most marks one line takes through Add and SetLine.
constexpr int32_t kMaxMarksPerLine = 32767;

class TVorEditMark : public TVorObject {
public:
    explicit TVorEditMark(TVorEditBase* ownerEdit);
    // Leaves its list (or its line node) silently.
    ~TVorEditMark() override;

    TVorEditMarkLine* MarkLine() const { return markLine_; }
    TVorEditMarkList* MarkList() const { return markList_; }

    // The line: the node's line while the mark is in one, else the stored one.
    int32_t Line() const;
    virtual void SetLine(int32_t value);
    // The line before the last line change.
    int32_t OldLine() const { return oldLine_; }

    // The owner editor; nullptr once that editor is gone.
    TVorEditBase* OwnerEdit() const { return ownerEdit_.Get(); }
    // Another editor must share the mark's list; else "Invalid Owner".
    void SetOwnerEdit(TVorEditBase* editor);

    int32_t Column() const { return column_; }
    virtual void SetColumn(int32_t value);
    int32_t ImageIndex() const { return imageIndex_; }
    virtual void SetImageIndex(int32_t value);
    int32_t Priority() const { return priority_; }
    virtual void SetPriority(int32_t value);
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool value);
    bool InternalImage() const { return internalImage_; }
    void SetInternalImage(bool value);
    int32_t BookmarkNumber() const { return bookmarkNumber_; }
    void SetBookmarkNumber(int32_t value);

    virtual bool IsBookmark() const { return false; }

protected:
    friend class TVorEditMarkList;
    friend class TVorEditMarkLine;
    friend class TVorEditMarkLineList;

    // Stores the list, reporting mckRemoved to the old and mckAdded to the
    // new one. Only TVorEditMarkList::Add and Remove call it.
    virtual void SetMarkList(TVorEditMarkList* list);
    // Reports to the list when there is one and the kinds are not empty.
    virtual void DoChange(TVorEditMarkChangeKinds kinds);

private:
    TVorEditMarkLine* markLine_ = nullptr;  // not owned
    TVorEditMarkList* markList_ = nullptr;  // not owned
    int32_t line_ = 0;
    int32_t oldLine_ = 0;
    TVorEditorRef ownerEdit_;
    int32_t column_ = 0;
    int32_t imageIndex_ = 0;
    int32_t priority_ = 0;
    bool visible_ = false;
    bool internalImage_ = false;
    int32_t bookmarkNumber_ = -1;
};

class TVorEditBookMark : public TVorEditMark {
public:
    explicit TVorEditBookMark(TVorEditBase* ownerEdit);
    // Unlinks the top-left mark; frees it when the bookmark is in a list or
    // the top-left mark is in none (no one else owns it then).
    ~TVorEditBookMark() override;

    bool IsBookmark() const override { return true; }
    TVorEditTopLeftMark* TopLeftMark() const { return topLeftMark_; }
    // Remembers the editor's top line and left column: nothing when either is
    // below 1; moves an existing top-left mark, else creates one (added to
    // the bookmark's list when it has one).
    void StoreTopLeft(int32_t topLine, int32_t leftColumn);

protected:
    void SetMarkList(TVorEditMarkList* list) override;

private:
    friend class TVorEditTopLeftMark;
    TVorEditTopLeftMark* topLeftMark_ = nullptr;
};

// The scroll position of a bookmark; moves with the text like any mark.
class TVorEditTopLeftMark : public TVorEditMark {
public:
    explicit TVorEditTopLeftMark(TVorEditBase* ownerEdit) : TVorEditMark(ownerEdit) {}
    // Unlinks itself from its bookmark.
    ~TVorEditTopLeftMark() override;
    TVorEditBookMark* BookMark() const { return bookMark_; }

private:
    friend class TVorEditBookMark;
    TVorEditBookMark* bookMark_ = nullptr;
};

// One line that carries marks; its size is its number of marks.
class TVorEditMarkLine : public TVorSizedDifferentialAVLNode {
public:
    TVorEditMarkLine(int32_t line, TVorEditMarkLineList* owner);
    // Unlinks the marks it still holds, keeping their lines.
    ~TVorEditMarkLine() override;

    TVorEditMarkLineList* Owner() const { return owner_; }
    int32_t LineNumber() const;
    int32_t Count() const { return static_cast<int32_t>(marks_.size()); }
    int32_t VisibleCount() const;
    TVorEditMark* GetItem(int32_t index) const;
    int32_t IndexOf(const TVorEditMark* mark) const;

    // Appends the mark (forgetting the sort order) and links it here;
    // ERangeError when the line holds kMaxMarksPerLine marks already.
    int32_t AddMark(TVorEditMark* mark);
    // Unlinks the mark (its line stays in the mark) and removes it; the node
    // is freed when it was the last. Answers the index it had, or -1.
    int32_t RemoveMark(TVorEditMark* mark);
    // Takes every mark out; with freeMarks each leaves its list (reporting
    // mckRemoved) and is freed, else each is unlinked keeping its line. An
    // emptied node is freed (unless its size is locked).
    void ClearMarks(bool freeMarks);

    // Sorts the marks by the keys unless they were last sorted by the same.
    void Sort(TVorEditMarkSortKey primary, TVorEditMarkSortKey secondary);
    TVorEditMarkSortKey PrimarySort() const { return primarySort_; }
    TVorEditMarkSortKey SecondarySort() const { return secondarySort_; }

    int32_t SizeLock() const { return sizeLock_; }

private:
    friend class TVorEditMarkLineList;
    friend class TVorEditMarkList;

    void AppendLinked(TVorEditMark* mark);
    // Takes out the marks for which pred holds, last first, unlinked with the
    // line in their Line; may free this node. Returns them last first.
    template <class Pred>
    std::vector<TVorEditMark*> TakeMarks(Pred pred);
    void ClearMarksImpl(bool freeMarks, bool report);
    // Makes Size equal the mark count; an empty node is removed and freed.
    void UpdateSize();

    std::vector<TVorEditMark*> marks_;  // not owned
    TVorEditMarkLineList* owner_ = nullptr;
    int32_t sizeLock_ = 0;
    TVorEditMarkSortKey primarySort_ = mskNone;
    TVorEditMarkSortKey secondarySort_ = mskNone;
};

class TVorEditMarkLineList : public TVorSizedDifferentialAVLTree {
public:
    explicit TVorEditMarkLineList(TVorEditMarkList* owner);
    // Frees every line and the marks still in them, silently.
    ~TVorEditMarkLineList() override;

    TVorEditMarkList* Owner() const { return owner_; }

    TVorSizedDifferentialAVLNode* CreateNode(int32_t position) override;
    // ClearLines(false): the marks are unlinked (keeping their lines) and
    // leave the mark list, reporting mckRemoved; they are the caller's then.
    void Clear() override;
    void ClearLines(bool freeMarks);

    TVorEditMarkLine* LineAt(int32_t line);
    TVorEditMarkLine* LineAtOrAdd(int32_t line);
    TVorEditMarkLine* LineAtOrNext(int32_t line);
    TVorEditMarkLine* FirstLine() const;

    // Files the mark under its line; answers its global index (marks of all
    // earlier lines plus its index in the line). ERangeError, with nothing
    // changed, when the line is full.
    int32_t InsertMark(TVorEditMark* mark);
    // Takes the mark out of its line; answers the global index it had, or -1
    // when it held no line.
    int32_t DeleteMark(TVorEditMark* mark);
    // Takes the line's marks out (ClearMarks) and frees the node; nothing
    // while clearing.
    void RemoveLine(TVorEditMarkLine* node, bool freeMarks);

    bool Clearing() const { return clearing_; }
    // The number of marks in all lines.
    int32_t MarkCount() const;

private:
    friend class TVorEditMarkList;
    void ClearLinesImpl(bool freeMarks, bool report);

    TVorEditMarkList* owner_ = nullptr;
    bool clearing_ = false;
};

class TVorEditMarkIterator : public TVorObject {
public:
    explicit TVorEditMarkIterator(TVorEditMarkList* markList);
    ~TVorEditMarkIterator() override;

    TVorEditMarkList* MarkList() const { return markList_; }
    TVorEditMark* Current() const { return current_; }
    int32_t IndexInLine() const { return indexInLine_; }
    bool BeforeFirst() const { return beforeFirst_; }
    bool AfterLast() const { return afterLast_; }

    // The next Next yields the first mark.
    void GotoStart();
    // The mark becomes current (nullptr clears it); a mark of another list
    // raises "Invalid list".
    void GotoMark(TVorEditMark* mark);
    void Invalidate();
    // Steps to the next mark in list order (line by line, in each line in
    // its order); false when there is none.
    bool Next();

private:
    friend class TVorEditMarkList;
    // The current mark leaves the list: the iterator moves on to the mark
    // after it, which the next Next yields.
    void MarkLeaving(const TVorEditMark* mark);
    bool Step();

    TVorEditMarkList* markList_ = nullptr;  // not owned
    TVorEditMark* current_ = nullptr;
    int32_t indexInLine_ = 0;
    bool beforeFirst_ = false;
    bool afterLast_ = false;
    bool held_ = false;  // Next yields current_ without stepping
};

class TVorEditMarkList : public TVorObject {
public:
    // Follows the edits of `lines` (which must take handlers when given).
    TVorEditMarkList(TVorEditBase* ownerEdit, TVorEditStrings* lines);
    // Takes its handler off the lines and frees the marks still in it,
    // silently. The lines must still exist.
    ~TVorEditMarkList() override;

    TVorEditStrings* Lines() const { return lines_; }
    TVorEditMarkLineList& MarkLines() { return *markLines_; }

    // Files the mark (a mark of another list leaves that one first) and
    // reports mckAdded, then OnChange. The list owns it from then on.
    // ERangeError, with nothing changed, when its line is full.
    void Add(TVorEditMark* mark);
    // Reports mckRemoved, takes the mark out, then OnChange; the caller owns
    // it. Answers its global index, or -1 when it was not in this list. A
    // handler must not free the mark it is told is being removed.
    int32_t Remove(TVorEditMark* mark);
    // Remove, then free the mark.
    void Delete(TVorEditMark* mark);

    TVorEditMarkLine* GetLine(int32_t line);
    int32_t Count() const { return markLines_->MarkCount(); }

    // The editors that share this list; the creating one is first. Gone
    // editors read as nullptr.
    bool HasOwnerEdit(const TVorEditBase* editor) const;
    void AddOwnerEdit(TVorEditBase* editor);
    void RemoveOwnerEdit(const TVorEditBase* editor);
    int32_t OwnerEditCount() const { return static_cast<int32_t>(ownerEdits_.size()); }
    TVorEditBase* OwnerEdit(int32_t index) const;

    // The bookmark in the list with that number (0 to 9), or nullptr.
    TVorEditMark* Bookmark(int32_t number) const;

    // Registering an existing handler widens its filter.
    void RegisterChangeHandler(const TVorEditMarkChangeEvent& handler, TVorEditMarkChangeKinds kinds);
    void UnregisterChangeHandler(const TVorEditMarkChangeEvent& handler);

    const TVorNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TVorNotifyEvent handler) { onChange_ = std::move(handler); }

    // Calls every handler whose filter meets the kinds, last registered
    // first, with the mark and all the kinds.
    virtual void DoChange(TVorEditMark* mark, TVorEditMarkChangeKinds kinds);
    // Whether a report of these kinds reaches anyone; the walk that reports
    // mckLine after an edit is skipped when not. A descendant that handles
    // reports in DoChange itself answers true for them.
    virtual bool WantsChange(TVorEditMarkChangeKinds kinds) const;

    // The reaction to one edit of the lines.
    void LinesEdited(TVorEditStrings* sender, int32_t linePos, int32_t bytePos, int32_t count,
                     int32_t lineBreakCount, const std::string& text);

private:
    friend class TVorEditMark;
    friend class TVorEditMarkLine;
    friend class TVorEditMarkLineList;
    friend class TVorEditMarkIterator;

    // The mark leaves this list without reports (a destructor, or clearing).
    void ForgetMark(TVorEditMark* mark);
    // The mark's list link is going: iterators step away and the bookmark
    // slot is freed.
    void MarkLeaving(TVorEditMark* mark);
    // Reports mckRemoved (the mark still names this list), then MarkLeaving.
    void MarkLeavingAndReport(TVorEditMark* mark);
    void BookmarkNumberChanged(TVorEditMark* mark, int32_t oldNumber);
    void CallOnChange();

    TVorEditStrings* lines_ = nullptr;  // not owned
    std::vector<TVorEditorRef> ownerEdits_;
    std::unique_ptr<TVorEditMarkLineList> markLines_;
    TVorNotifyEvent onChange_;
    TVorEditMarkChangedHandlerList changeHandlers_;
    std::vector<TVorEditMarkIterator*> iterators_;  // every live iterator on this list
    std::unique_ptr<TVorEditMarkIterator> iterator_;
    std::array<TVorEditMark*, 10> bookmarks_{};
    bool handlerRegistered_ = false;
};

}  // namespace vor
