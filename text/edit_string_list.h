#pragma once
// The line store: the object at the bottom of every editor's stack of text
// views that really holds the text.
//
// TVorEditStringMemory keeps one compact 8-byte record per line (where the
// text lies, its length and the line's flags) and the attached per-line
// storages; records and storages keep a gap at the place of the last
// insertion or deletion, so editing near it moves nothing else. Line texts
// live in shared text blocks: a whole text that is assigned at once is one
// block (the caller's string itself when it hands it over, else one copy)
// and every line points into it; lines appended from another list are packed
// into blocks of 1 MB; a line whose text is set later gets its own
// allocation. A block is freed when the last line that points into it lets
// go (so a few surviving lines keep their whole block alive); freeing the
// whole store frees its blocks without visiting the lines when no line has a
// text of its own. The rare per-line object is kept in a parallel storage
// that exists only once an object was set. Records are plain data and move
// as bytes; GetPChar hands out the bytes in the block without copying.
//
// TVorEditStringList adds the handler lists per notification reason, the
// merging of notifications inside update brackets, the edit operations that
// record undo items and mark lines as modified, and the modified and saved
// state taken from the markers of its undo and redo lists.

#include <array>
#include <map>
#include <unordered_map>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/flag_set.h"
#include "base/method_list.h"
#include "base/object.h"
#include "base/range_error.h"
#include "text/edit_storage_mem.h"
#include "text/edit_strings.h"
#include "text/replace_runs.h"
#include "text/undo_list.h"

namespace vor {

class TVorDisplayBuffer;
class TVorEditStringList;

// Per-line change flags (bit n = ordinal n).
enum class TVorEditStringFlag : uint8_t { sfModified = 0, sfSaved = 1 };
using enum TVorEditStringFlag;
using TVorEditStringFlags = TFlagSet<TVorEditStringFlag>;

// Raised for a line index outside the store ("Invalid stringlist index %d").
class EVorEditStringList : public ERangeError {
public:
    explicit EVorEditStringList(const std::string& message) : ERangeError(message) {}
};

// Handler lists of the notification reasons; each calls its handlers from the
// most recently registered to the first and goes on correctly when a handler
// removes itself.
class TLineRangeNotificationList : public TVorMethodList<void(TVorEditStrings*, int32_t, int32_t)> {
public:
    void CallRangeNotifyEvents(TVorEditStrings* sender, int32_t index, int32_t count) const {
        CallNotifyEvents(sender, index, count);
    }
};
class TLinesModifiedNotificationList
    : public TVorMethodList<void(TVorEditStrings*, int32_t, int32_t, int32_t)> {};
class TLineEditNotificationList
    : public TVorMethodList<void(TVorEditStrings*, int32_t, int32_t, int32_t, int32_t, const std::string&)> {};

class TVorEditStringMemory;

// Line texts taken out of the lines as they lay in the store: each keeps its
// hold on the shared block it lies in (or its own allocation), so that an
// undo item keeps replaced texts without copying them. Dropping them lets go
// of the blocks. They belong to the line array that made them, which must
// outlive them (the store's undo lists go before its lines).
class TVorHeldLineTexts {
public:
    ~TVorHeldLineTexts();
    TVorHeldLineTexts(const TVorHeldLineTexts&) = delete;
    TVorHeldLineTexts& operator=(const TVorHeldLineTexts&) = delete;
    int32_t Count() const { return static_cast<int32_t>(records_.size()); }

private:
    friend class TVorEditStringMemory;
    explicit TVorHeldLineTexts(TVorEditStringMemory& memory) : memory_(&memory) {}
    TVorEditStringMemory* memory_;
    std::vector<uint64_t> records_;  // line records without their flags
};

// The line array of the store.
class TVorEditStringMemory : public TVorEditStorageMem {
public:
    // One line in 8 bytes: the address of its text (low 48 bits; 0 for the
    // empty text), its byte length (14 bits; kLongLength means the length is
    // kept in a side table, for the rare long line) and the flags (top 2
    // bits).
    struct TLineRecord {
        uint64_t bits;
    };
    static_assert(sizeof(TLineRecord) == 8);
    static constexpr uint32_t kLongLength = 0x3FFF;

    TVorEditStringMemory();
    ~TVorEditStringMemory() override;

    // Row access (0 .. Count() - 1, else ERangeError).
    std::string_view LineText(int32_t index) const;
    // Replaces the text (the storages' LineTextChanged (index, 1) follows
    // unless the storage lock is held).
    void SetLineText(int32_t index, std::string_view text);
    TVorObject* LineObject(int32_t index) const;
    void SetLineObject(int32_t index, TVorObject* object);
    TVorEditStringFlags LineFlags(int32_t index) const;
    void SetLineFlags(int32_t index, TVorEditStringFlags flags);
    int32_t LineLength(int32_t index) const;
    // Whether a line may be flagged modified and not saved: set whenever a
    // line gets that flag, cleared by the caller that made every such line
    // saved. Lets marking the text saved skip the walk over all lines when
    // nothing was changed since.
    bool MayHoldUnsavedLines() const { return mayHoldUnsaved_; }
    void ForgetUnsavedLines() { mayHoldUnsaved_ = false; }

    // Appends the lines of `text` cut by `rule` (as SplitLinesLfCrAsOneBreak or
    // SplitLinesLfCrAsTwoBreaks) with one copy of the text;
    // returns the number of lines added. The storages get InsertedLines and
    // LineTextChanged per line, as when the lines are appended one by one.
    // The text goes into blocks of at most maxBlockBytes (smaller in tests),
    // each ending after a line break; a longer line is a range error.
    static constexpr int64_t kMaxBulkBlock = int64_t{1} << 40;
    int32_t AppendSplitText(std::string_view text, TVorLineSplitRule rule = TVorLineSplitRule::LfCrAsOneBreak,
                            int64_t maxBlockBytes = kMaxBulkBlock);
    // The same without the copy: the string itself becomes the text block
    // of the lines. lastBreak, when given, receives the kind of the last
    // line break (2 CR LF, 3 CR, 4 LF; unchanged when there is none).
    int32_t AppendOwnedText(std::string&& text, TVorLineSplitRule rule, int32_t* lastBreak = nullptr);
    // Appends `count` lines from a source list (texts and objects), their
    // texts packed into shared blocks.
    void AppendLines(const TVorStrings& source, int32_t first, int32_t count);
    // Sets the texts of the existing rows index .. index + texts.size() - 1
    // (their old texts are released) from one new shared block; the
    // storages get one LineTextChanged for the whole run.
    void SetLineTexts(int32_t index, const std::vector<std::string_view>& texts);
    // Texts for texts.lengths.size() lines, held until swapped in: the bytes
    // become one shared block without a copy. ERangeError when the lengths
    // do not add up to the bytes.
    std::unique_ptr<TVorHeldLineTexts> HoldTexts(TVorLineTexts&& texts);
    // Exchanges the texts of rows index .. index + held.Count() - 1 with the
    // held ones, nothing copied (the rows keep their flags); the storages get
    // one LineTextChanged for the run.
    void SwapTexts(int32_t index, TVorHeldLineTexts& held);

    // Overridden block operations: texts of records that are overwritten or
    // dropped are released first; the storages follow every change.
    void SetCapacity(int32_t newCapacity) override;
    void SetCount(int32_t newCount) override;
    void Move(int32_t from, int32_t to, int32_t count) override;
    void InsertRows(int32_t index, int32_t count) override;
    void DeleteRows(int32_t index, int32_t count) override;

    TVorManagedStorageMemList& Storages() { return *storages_; }
    int32_t StorageLockCount() const { return storageLock_; }

    // Bytes this line array holds on the heap (records, text blocks, block
    // table, objects), for measurements.
    int64_t AllocatedBytes() const;
    int32_t BlockCount() const;  // live text blocks (shared ones and single line texts)

private:
    struct TTextBlock {
        char* data = nullptr;  // nullptr for a free slot
        int64_t size = 0;
        uint32_t refs = 0;                   // lines pointing into the block
        bool mapped = false;                 // mapped pages (large texts)
        std::unique_ptr<std::string> owner;  // an adopted string holding the bytes
    };
    void FreeBlockData(TTextBlock& block);

    TLineRecord& Rec(int32_t index);
    TLineRecord RecAt(int32_t index) const;
    // The record of a row below the capacity, or nullptr for a row that
    // holds the zero record without a slot.
    TLineRecord* SlotRecord(int32_t row);
    std::string_view TextOf(TLineRecord rec) const;
    // Drops the record's hold on its text and empties the record's text.
    void ReleaseText(TLineRecord& rec);
    // A record for `length` bytes at `data` (the length is entered in the
    // side table when long); keeps the flags of `flags`.
    TLineRecord MakeRecord(const char* data, size_t length, uint64_t flags);
    uint32_t NewBlock(char* data, int64_t size, bool mapped, std::unique_ptr<std::string> owner = nullptr);
    void UnrefBlock(uint32_t block, uint32_t count = 1);
    friend class TVorHeldLineTexts;
    // Lets go of held texts (consecutive ones in one block at once).
    void ReleaseHeld(std::vector<uint64_t>& records);
    // The shared block that holds `address`, or 0.
    uint32_t FindBlock(uint64_t address) const;
    // Splits the block's bytes from `p` into appended lines.
    void SplitIntoLines(uint32_t block, const char* p, const char* end, TVorLineSplitRule rule,
                        int32_t* lastBreak);
    void ReserveForText(size_t bytes);
    void FinishAppend(int32_t oldCapacity);
    void EnsureObjects();
    void ReleaseAllTexts();

    std::unique_ptr<TVorManagedStorageMemList> storages_;
    int32_t storageLock_ = 0;
    std::vector<TTextBlock> blocks_;  // slot 0 is never used
    std::vector<uint32_t> freeBlocks_;
    std::map<uint64_t, uint32_t> blockByAddress_;  // start address of each shared block
    std::unordered_map<uint64_t, uint32_t> longLengths_;  // by text address
    int64_t ownTexts_ = 0;  // line texts allocated one by one
    int64_t heldTexts_ = 0;  // texts held outside the rows (TVorHeldLineTexts)
    int64_t ownBytes_ = 0;
    // The rare per-line object, once one was set; follows the rows.
    std::unique_ptr<TVorEditStorageMemPod<TVorObject*>> objects_;
    int64_t blockBytes_ = 0;
    bool mayHoldUnsaved_ = false;
};

// The texts of a run of whole lines taken out of the store, with the flags
// of those that had a text (an empty line comes back unflagged, as the
// line-by-line edits leave it).
struct TVorLineRunTexts {
    std::string bytes;                       // the texts one after the other
    std::vector<int32_t> lengths;            // per line; empty when every line was empty
    std::vector<TVorEditStringFlags> flags;  // per line; empty when none has a flag
    bool HasText() const { return !lengths.empty(); }
    // The lines' texts as views into `bytes`.
    std::vector<std::string_view> Views() const;
};

// The line store.
class TVorEditStringList : public TVorEditStringListBase {
public:
    TVorEditStringList();
    ~TVorEditStringList() override;

    // Editors that show the text (not owned).
    void AttachVorEdit(TVorObject* editor);
    void DetachVorEdit(TVorObject* editor);
    int32_t AttachedVorEditCount() const { return static_cast<int32_t>(attachedEditors_.size()); }
    TVorObject* AttachedVorEdits(int32_t index) const;

    // TVorStrings
    std::string GetString(int32_t index) const override;
    void PutString(int32_t index, const std::string& text) override;
    TVorObject* GetObject(int32_t index) const override;
    void PutObject(int32_t index, TVorObject* object) override;
    int32_t GetCount() const override;
    int32_t GetCapacity() const override;
    void SetCapacity(int32_t capacity) override;
    int32_t Add(const std::string& text) override;
    void Insert(int32_t index, const std::string& text) override;
    void Delete(int32_t index) override;
    void AddStrings(const TVorStrings& list) override;
    void Clear() override;
    std::string GetText() const override;
    // Same notifications as Clear followed by one AddStrings of the split
    // lines, without building a temporary list; the handed-over text becomes
    // the lines' storage without a copy.
    void SetText(const std::string& text) override;
    void SetText(std::string&& text) override;
    // Inside an update the text becomes the lines' storage; outside one, one
    // Add per line.
    int32_t AddTextLines(std::string&& text, TVorLineSplitRule rule, int32_t* lastBreak = nullptr) override;

    // TVorEditStringsBase
    TVorManagedStorageMem* GetRange(const void* key) override;
    void PutRange(const void* key, TVorManagedStorageMem* storage) override;
    const char* GetPChar(int32_t index, int32_t& len) override;
    // The line's bytes without copying (empty outside the lines).
    std::string_view LineView(int32_t index) const;

    // TVorEditStrings
    bool GetIsUtf8() override { return isUtf8_; }
    void SetIsUtf8(bool value) override { isUtf8_ = value; }
    std::string GetExpandedString(int32_t index) override;
    int32_t GetLengthOfLongestLine() override;
    int64_t GetTextChangeStamp() override { return textChangeStamp_; }
    bool GetIsInEditAction() override { return editActionCount_ > 0; }
    void IncIsInEditAction() override { ++editActionCount_; }
    void DecIsInEditAction() override { --editActionCount_; }
    TVorEditUndoList* GetUndoList() override { return undoList_.get(); }
    TVorEditUndoList* GetRedoList() override { return redoList_.get(); }
    TVorEditUndoList* GetCurUndoList() override;
    void SetIsUndoing(bool value) override;
    bool GetIsUndoing() override { return isUndoing_; }
    void SetIsRedoing(bool value) override;
    bool GetIsRedoing() override { return isRedoing_; }
    void IgnoreSendNotification(TVorEditNotifyReason reason, bool increase) override;
    void SetUpdateState(bool updating, TVorObject* sender) override;
    void DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t index, uint8_t* widths) override;
    // A byte below 0x80 is one cell here, in UTF-8 and byte mode alike.
    bool PlainAsciiHasUnitWidths() override { return true; }
    TVorDisplayView* GetDisplayView() override;
    void DeleteLines(int32_t index, int32_t numLines) override;
    void InsertLines(int32_t index, int32_t numLines) override;
    void InsertStrings(int32_t index, const TVorStrings& newStrings) override;
    void SendNotification(TVorEditNotifyReason reason, TVorEditStrings* sender, int32_t index,
                          int32_t count) override;
    void SendEditNotification(TVorEditNotifyReason reason, TVorEditStrings* sender, int32_t lineNo,
                              int32_t lineBreakCount, int32_t bytePos, int32_t count,
                              const std::string& text) override;
    void FlushNotificationCache() override;
    int32_t DoBytePosAddChars(std::string_view line, int32_t logPos, int32_t charCount, uint32_t flags) override;
    bool DoBytePosIsAtChar(std::string_view line, int32_t logPos, uint32_t flags) override;
    int32_t DoBytePosAdjustToChar(std::string_view line, int32_t logPos, uint32_t flags) override;
    // Edit operations (lineNo and bytePos 1-based). Each goes through
    // RunEdit: the text is changed completely and the undo items recorded
    // before any handler runs.
    void EditInsert(int32_t bytePos, int32_t lineNo, const std::string& text) override;
    std::string EditDelete(int32_t bytePos, int32_t lineNo, int32_t byteLen) override;
    std::string EditReplace(int32_t bytePos, int32_t lineNo, int32_t byteLen, const std::string& text) override;
    void EditLineBreak(int32_t bytePos, int32_t lineNo) override;
    void EditLineJoin(int32_t lineNo, const std::string& fillText) override;
    void EditLinesInsert(int32_t lineNo, int32_t numLines, const std::string& text) override;
    void EditLinesDelete(int32_t lineNo, int32_t numLines) override;
    void EditUndo(TVorEditUndoItem* item) override;
    void EditRedo(TVorEditUndoItem* item) override;
    // Every line's text is set once; one undo item takes the whole call back
    // and keeps, instead of one flag item per line, the flags that the lines
    // had. Handlers hear of each line (nrLineChange) and of each run
    // (nrLineEdit: its removal, then its insertion) once the whole call is
    // made, as after the composite operations.
    void EditReplaceRuns(const TVorReplaceRuns& runs) override;
    void EditLinesInsertTexts(int32_t lineNo, const std::vector<std::string_view>& texts) override;
    void EditLinesDeleteTexts(int32_t lineNo, int32_t numLines) override;
    // The texts are swapped into the lines without a copy; the undo item
    // keeps the old ones as they lay in the store.
    void EditReplaceLines(int32_t lineNo, TVorLineTexts&& texts) override;

    // TVorEditStringListBase
    void AddGenericHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler) override;
    void RemoveGenericHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler) override;
    void RemoveHandlers(const void* owner) override;

    // EditReplaceLines with held texts (its undo and redo): `held` is taken
    // once the run is known to fit, and the texts it replaced go to the
    // recorded item.
    void ReplaceHeldLines(int32_t lineNo, std::unique_ptr<TVorHeldLineTexts>& held);
    // The undo of replace runs: the runs, with the lines' flags put back as
    // the item recorded them (one byte per line of the runs).
    void UndoReplaceRuns(const TVorReplaceRuns& runs, const std::vector<uint8_t>& flags);
    // EditLinesInsertTexts with the texts lying in `owner`, which the held line
    // notifications keep alive instead of a copy.
    void EditLinesInsertTexts(int32_t lineNo, const std::vector<std::string_view>& texts,
                              const std::shared_ptr<const TVorLineRunTexts>& owner);

    // The undo of inserted lines: deletes them, recording the texts they
    // still hold (the later items have emptied them unless they came in one
    // step with their texts).
    void UndoEditLinesDelete(int32_t lineNo, int32_t numLines);
    // The texts and flags of numLines lines from the 0-based index.
    TVorLineRunTexts LineRunTexts(int32_t index, int32_t numLines) const;
    // Sends a held-back nrLineCount (the editor control calls it directly).
    void SendCachedNotify();

    // Line flags (none outside the lines); setting sends nothing.
    TVorEditStringFlags GetLineFlags(int32_t index) const;
    void SetLineFlags(int32_t index, TVorEditStringFlags flags);

    // Modified and saved state.
    bool Modified() const { return modified_; }
    void SetModified(bool value);
    void MarkSaved();
    // OnAddedUndo of both lists.
    void UndoItemAdded(TVorEditUndoList* sender);

    // The editor control that owns the current update; set and read only by
    // the editor control.
    TVorObject* UpdateOwner() const { return updateOwner_; }
    void SetUpdateOwner(TVorObject* owner) { updateOwner_ = owner; }

    // The line array (for the storages' owners and for measurements).
    TVorEditStringMemory& LineMemory() { return *lines_; }
    const TVorEditStringMemory& LineMemory() const { return *lines_; }

    // Typed access to the handler lists.
    TLineRangeNotificationList& RangeHandlers(TVorEditNotifyReason reason);  // reasons 0, 1, 3, 4
    TLinesModifiedNotificationList& LinesModifiedHandlers() { return modifiedHandlers_; }
    TLineEditNotificationList& LineEditHandlers() { return editHandlers_; }
    TVorNotifyEventList& NotifyHandlers(TVorEditNotifyReason reason);  // reasons 6 to 20

protected:
    void DoSendSimpleNotification(TVorEditNotifyReason reason, TVorObject* sender) override;

private:
    [[noreturn]] static void ListIndexOutOfBounds(int64_t index);
    static int64_t IndexOfLineNo(int32_t lineNo);
    void IncTextChangeStamp();
    void Grow();
    void SendLinesModified(TVorEditStrings* sender, int32_t first, int32_t newCount, int32_t oldCount);
    void SendCollectedRange();
    void MarkModified(int32_t firstLineNo, int32_t lastLineNo);
    void EnsureFirstLine(int32_t lineNo);
    void CheckLineNo(int32_t lineNo) const;
    void CheckLineRun(int32_t lineNo, int32_t numLines) const;

    // The gateway through which the text changes (see the .cpp): ChangeLines
    // holds handlers and storage hooks while `change` runs and calls them
    // afterwards; RunEdit adds the edit-action counter and the undo block of
    // an edit operation.
    struct THeldCall {
        std::function<void()> call;
        bool endUpdateGuard;  // sent while the end-update guard was set
    };
    template <class F>
    void HoldCall(F&& call);
    template <class F>
    auto ChangeLines(F&& change);
    void EndHold(std::exception_ptr changeFailure);
    template <class F>
    void ChangeInBracket(F&& body);
    template <class F>
    auto InUndoBlock(F& change);
    template <class F>
    auto RunEdit(F&& change);
    // The nrLineEdit of an edit operation, sent by RunEdit once the
    // operation's undo block is closed.
    struct TPendingLineEdit {
        int32_t lineNo;
        int32_t lineBreakCount;
        int32_t bytePos;
        int32_t count;
        std::string text;
    };
    void NotifyLineEdit(int32_t lineNo, int32_t lineBreakCount, int32_t bytePos, int32_t count, std::string text);
    // The nrLineEdit of every line of a run as the line-by-line edits send
    // them (a text inserted at column 1 of a new line, or the whole text of
    // a line that goes), queued as one held call; lines without text send
    // none. The texts are those of `owner` when given, else `texts`, which
    // must stay valid until the outermost change ends.
    void SendLineRunEdits(int32_t lineNo, const std::vector<std::string_view>* texts,
                          std::shared_ptr<const TVorLineRunTexts> owner, bool inserted);
    void SendPendingLineEdits();
    void ApplyReplaceRuns(const TVorReplaceRuns& runs, const std::vector<uint8_t>* restoreFlags);
    // The nrLineEdit of every run (its removal, then its insertion), held as
    // one call; sent with the pending line edits.
    void SendRunEdits(std::shared_ptr<const TVorReplaceRuns> runs);
    void AddUndo(std::unique_ptr<TVorEditUndoItem> item);
    // Begins or ends an undo (or redo) run: `replaying` is its flag, items
    // come from `replayed` and their opposites go to `recorded`.
    void SetReplaying(bool& replaying, bool value, TVorEditUndoList& replayed, TVorEditUndoList& recorded);

    std::unique_ptr<TVorEditStringMemory> lines_;
    std::unique_ptr<TVorDisplayBuffer> displayView_;
    std::vector<TVorObject*> attachedEditors_;
    // One handler list per reason: the line-range reasons in the order
    // nrLineCount, nrLineChange, nrHighlightChanged, nrViewMappingChanged;
    // the notify reasons indexed from kFirstNotifyListReason.
    static constexpr int32_t kRangeListCount = 4;
    static constexpr TVorEditNotifyReason kFirstNotifyListReason = nrCleared;
    static constexpr int32_t kNotifyListCount = ReasonIndex(nrUndoRedoEnd) - ReasonIndex(nrCleared) + 1;
    std::array<TLineRangeNotificationList, kRangeListCount> rangeHandlers_;
    TLinesModifiedNotificationList modifiedHandlers_;
    TLineEditNotificationList editHandlers_;
    std::array<TVorNotifyEventList, kNotifyListCount> notifyHandlers_;
    bool cachedFlag_ = false;
    int32_t cachedStart_ = 0;
    int32_t cachedCount_ = 0;
    TVorEditStrings* cachedSender_ = nullptr;
    int32_t modifiedStart_ = -1;
    int32_t modifiedNewCount_ = 0;
    int32_t modifiedOldCount_ = 0;
    int32_t editActionCount_ = 0;
    int32_t holdCount_ = 0;
    std::vector<THeldCall> heldCalls_;
    std::vector<TPendingLineEdit> pendingLineEdits_;
    std::shared_ptr<const TVorReplaceRuns> pendingRuns_;  // after pendingLineEdits_
    std::array<int32_t, kNotifyReasonCount> ignoreCounts_{};
    int32_t longestLineIndex_ = -1;
    std::unique_ptr<TVorEditUndoList> redoList_;
    std::unique_ptr<TVorEditUndoList> undoList_;
    bool isUndoing_ = false;
    bool isRedoing_ = false;
    bool endUpdateGuard_ = false;
    // A handler's failure at the begin of the current update, passed on at
    // its end.
    std::exception_ptr beginFailure_;
    bool isUtf8_ = true;
    bool modified_ = false;
    // The unmodified state was dropped with the redo list: no undo or redo
    // reaches it until the state is cleared again.
    bool unmodifiedStateLost_ = false;
    int64_t textChangeStamp_ = 0;
    TVorObject* updateOwner_ = nullptr;
};

}  // namespace vor
