#pragma once
// The line-list interface through which every part of the editor reads and
// changes text. The line store implements it at the bottom; view layers are
// stacked above it and either handle an operation or pass it down.
//
// Positions: line indexes (lineIndex, Strings, storages, notifications, view
// mapping) count from 0. The edit operations, the line-edit notification and
// the point conversions take 1-based line numbers (lineNo) and 1-based byte
// positions (bytePos). A physical column counts screen cells, also from 1.
// Points are (x = column, y = line).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/int_helpers.h"
#include "base/method_list.h"
#include "base/notify_event.h"
#include "base/object.h"
#include "base/range_error.h"
#include "text/logical_physical_convertor.h"
#include "text/string_list.h"

namespace vor {

class TVorEditStrings;
class TVorEditUndoList;
class TVorEditUndoItem;
class TVorManagedStorageMem;
class TVorDisplayView;
class TVorReplaceRuns;

// Notification reasons; each has its own handler list in the line store.
enum class TVorEditNotifyReason : uint8_t {
    nrLineCount = 0,           // TLineRangeEvent: lines inserted (count > 0) or deleted (count < 0)
    nrLineChange = 1,          // TLineRangeEvent: texts of count lines changed
    nrLinesModified = 2,       // TLinesModifiedEvent: summary of changed lines
    nrHighlightChanged = 3,    // TLineRangeEvent: repaint; (-1, -1) = all lines
    nrViewMappingChanged = 4,  // TLineRangeEvent: text-to-view mapping changed (folding)
    nrLineEdit = 5,            // TLineEditEvent: one edit operation was applied
    nrCleared = 6,             // TNotifyEvent from here on
    nrUndoAdded = 7,
    nrModifiedChanged = 8,
    nrOwnerUpdateBegin = 9,
    nrOwnerUpdateEnd = 10,
    nrUpdateBegin = 11,
    nrUpdateEnd = 12,
    nrBeforeUpdateBegin = 13,
    nrAfterUpdateBegin = 14,
    nrBeforeUpdateEnd = 15,
    nrAfterUpdateEnd = 16,
    nrTextBufferChanging = 17,
    nrTextBufferChanged = 18,
    nrUndoRedoBegin = 19,
    nrUndoRedoEnd = 20,
};
using enum TVorEditNotifyReason;

constexpr int32_t kNotifyReasonCount = 21;
constexpr int32_t ReasonIndex(TVorEditNotifyReason reason) { return static_cast<int32_t>(reason); }
// The reason with number `value` (0..20); anything else throws ERangeError.
TVorEditNotifyReason NotifyReasonFromInt(int32_t value);

// Handler types. Each is a method of an object; the object is the key by
// which RemoveHandlers finds it.
using TLineRangeEvent = TVorMethod<void(TVorEditStrings* sender, int32_t lineIndex, int32_t count)>;
using TLinesModifiedEvent =
    TVorMethod<void(TVorEditStrings* sender, int32_t firstLineIndex, int32_t newCount, int32_t oldCount)>;
using TLineEditEvent = TVorMethod<void(TVorEditStrings* sender, int32_t lineNo, int32_t bytePos, int32_t count,
                                       int32_t lineBreakCount, const std::string& text)>;
using TNotifyEvent = TVorNotifyEvent;

// A handler of any of the four kinds, as the generic registration takes it.
using TVorGenericHandler = std::variant<TLineRangeEvent, TLinesModifiedEvent, TLineEditEvent, TNotifyEvent>;

// The kinds of handler lists; each value is the kind's index in
// TVorGenericHandler.
enum class TVorHandlerKind : uint8_t {
    hkLineRange = 0,      // TLineRangeEvent: reasons 0, 1, 3, 4
    hkLinesModified = 1,  // TLinesModifiedEvent: reason 2
    hkLineEdit = 2,       // TLineEditEvent: reason 5
    hkNotify = 3,         // TNotifyEvent: reasons 6 to 20
};
using enum TVorHandlerKind;
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<size_t>(hkLineRange), TVorGenericHandler>,
                             TLineRangeEvent> &&
              std::is_same_v<std::variant_alternative_t<static_cast<size_t>(hkLinesModified), TVorGenericHandler>,
                             TLinesModifiedEvent> &&
              std::is_same_v<std::variant_alternative_t<static_cast<size_t>(hkLineEdit), TVorGenericHandler>,
                             TLineEditEvent> &&
              std::is_same_v<std::variant_alternative_t<static_cast<size_t>(hkNotify), TVorGenericHandler>,
                             TNotifyEvent>);

// The kind of handler that the list of `reason` holds.
TVorHandlerKind HandlerKindOfReason(TVorEditNotifyReason reason);
bool HandlerFitsReason(TVorEditNotifyReason reason, const TVorGenericHandler& handler);
// Throws EVorEditError when the handler's kind is not that of the reason.
void CheckHandlerFitsReason(TVorEditNotifyReason reason, const TVorGenericHandler& handler);
// The object a handler belongs to.
const void* HandlerObject(const TVorGenericHandler& handler);
// Whether two handlers are the same (same kind, object and code).
bool SameHandler(const TVorGenericHandler& a, const TVorGenericHandler& b);

// Flags of DoGetViewPointInfo (values, combined with |).
constexpr uint32_t vpfRoundToCharEnd = 1;  // round the byte column to the character's end
constexpr uint32_t vpfTextPoint = 2;       // fill the text point
constexpr uint32_t vpfByteColumn = 4;      // fill byte column, byte line, offset and shift
constexpr uint32_t vpfLineEnd = 8;         // fill the text point and the line-end byte column
constexpr uint32_t vpfByteColumnAlt = 16;  // as vpfByteColumn

// Where a view point lies in the text.
struct TVorViewPointInfo {
    int32_t ViewPhysCol = 0;     // physical column in the view
    int32_t ViewLine = 0;        // 1-based view line
    int32_t TextPhysCol = 0;     // physical column in the text line
    int32_t TextLine = 0;        // 1-based text line
    int32_t ByteCol = 0;         // 1-based byte column of the character at the text point
    int32_t ByteLine = 0;        // = TextLine
    int32_t ByteOffset = 0;      // cells into that character before rounding
    int32_t PhysShift = 0;       // TextPhysCol minus the column it was rounded to
    int32_t LineEndByteCol = 0;  // line's byte length + 1
    int32_t FirstViewCol = 0;    // physical column at which the view row starts
};

// The texts of a run of lines one after the other, with each line's length
// in bytes.
struct TVorLineTexts {
    std::string bytes;
    std::vector<int32_t> lengths;
    // Appends a line whose text `append` writes to the end of `bytes`.
    template <class F>
    void AddLine(F&& append) {
        const size_t before = bytes.size();
        append(bytes);
        lengths.push_back(CheckedNarrow<int32_t>(bytes.size() - before));
    }
    // The lines' texts as views into `bytes`; ERangeError when the lengths
    // do not add up to the bytes.
    std::vector<std::string_view> Views() const;
};

// Per-line storages by key, highlight-changed sending, raw line access.
class TVorEditStringsBase : public TVorStrings {
public:
    // The per-line storage attached under `key` (an owner's identity), or
    // nullptr. The storage is not owned by the line list.
    virtual TVorManagedStorageMem* GetRange(const void* key) = 0;
    // Attaches `storage` under `key`; nullptr detaches.
    virtual void PutRange(const void* key, TVorManagedStorageMem* storage) = 0;
    // Sends nrHighlightChanged (lineIndex, count) with this list as sender;
    // (-1, -1) means all lines. TVorEditStrings implements it.
    virtual void SendHighlightChanged(int32_t lineIndex, int32_t count) = 0;
    // The bytes of line lineIndex without copying and their number in len;
    // on an empty list index 0 yields nullptr and len 0.
    virtual const char* GetPChar(int32_t lineIndex, int32_t& len) = 0;
};

// The full line-list interface.
class TVorEditStrings : public TVorEditStringsBase {
public:
    // Creates ColumnConvertor and the scratch convertor. A derived class
    // starts with UTF-8 lines on (virtual calls do not reach it from here).
    TVorEditStrings();
    ~TVorEditStrings() override;

    void SendHighlightChanged(int32_t lineIndex, int32_t count) override;

    using TVorStrings::BeginUpdate;
    using TVorStrings::EndUpdate;

    virtual bool GetIsUtf8() = 0;
    virtual void SetIsUtf8(bool value) = 0;
    // The line as displayed. Base: the text (empty outside the lines).
    virtual std::string GetExpandedString(int32_t lineIndex);
    // Bytes in the store, cells in the tab expander.
    virtual int32_t GetLengthOfLongestLine() = 0;
    // Changes with every change of a line's text or of the line count.
    virtual int64_t GetTextChangeStamp() = 0;
    // Changes whenever a layer changes how lines are measured. Base: 0.
    virtual int64_t GetViewChangeStamp();
    // Base: Count.
    virtual int32_t GetViewedCount();
    // Base: Strings[viewIndex].
    virtual std::string GetViewedLine(int32_t viewIndex);

    virtual bool GetIsInEditAction() = 0;
    virtual void IncIsInEditAction() = 0;
    virtual void DecIsInEditAction() = 0;
    virtual TVorEditUndoList* GetUndoList() = 0;
    virtual TVorEditUndoList* GetRedoList() = 0;
    // The redo list while undoing, else the undo list.
    virtual TVorEditUndoList* GetCurUndoList() = 0;
    // Switching off sends nrUndoRedoEnd before the flag changes, switching on
    // nrUndoRedoBegin after; setting the current value does nothing.
    virtual void SetIsUndoing(bool value) = 0;
    virtual bool GetIsUndoing() = 0;
    virtual void SetIsRedoing(bool value) = 0;
    virtual bool GetIsRedoing() = 0;
    // Raises (increase) or lowers a per-reason counter; while above 0,
    // SendNotification and SendEditNotification drop that reason.
    virtual void IgnoreSendNotification(TVorEditNotifyReason reason, bool increase) = 0;
    // Called by the outermost BeginUpdate(sender) and EndUpdate(sender).
    virtual void SetUpdateState(bool updating, TVorObject* sender) = 0;
    // Fills len width bytes for text[0..len-1], measured as line lineIndex.
    virtual void DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t lineIndex, uint8_t* widths) = 0;
    // Whether DoGetPhysicalCharWidths gives every byte of a text of bytes
    // below 0x80 without a tab one cell, left to right: such a line is then
    // as wide as it is long, and a walk over many lines may take the length
    // instead of measuring. Base: false (every line is measured).
    virtual bool PlainAsciiHasUnitWidths();
    // Fills `info` for viewPoint (physical column, 1-based view line).
    virtual void DoGetViewPointInfo(TPoint viewPoint, uint32_t flags, TVorViewPointInfo& info,
                                    TVorLogicalPhysicalConvertor& convertor);
    // Base: nullptr.
    virtual TVorDisplayView* GetDisplayView();
    // Line-count operations without undo.
    virtual void DeleteLines(int32_t lineIndex, int32_t numLines) = 0;
    virtual void InsertLines(int32_t lineIndex, int32_t numLines) = 0;
    virtual void InsertStrings(int32_t lineIndex, const TVorStrings& newStrings) = 0;
    // Reasons 0 to 4.
    virtual void SendNotification(TVorEditNotifyReason reason, TVorEditStrings* sender, int32_t lineIndex,
                                  int32_t count) = 0;
    // Reason 5; handlers receive (sender, lineNo, bytePos, count, lineBreakCount, text).
    virtual void SendEditNotification(TVorEditNotifyReason reason, TVorEditStrings* sender, int32_t lineNo,
                                      int32_t lineBreakCount, int32_t bytePos, int32_t count,
                                      const std::string& text) = 0;
    // Reasons 6 to 20 to TNotifyEvent handlers. Reasons 0 to 5, whose
    // handlers take other arguments, throw EVorEditError("Invalid") before
    // anything is sent; otherwise the layer's DoSendSimpleNotification sends.
    void SendSimpleNotification(TVorEditNotifyReason reason, TVorObject* sender);
    // Sends a held-back nrLineCount now.
    virtual void FlushNotificationCache() = 0;
    // Character stepping on a line's text (1-based byte columns); flags
    // bpfAllowPastEol, bpfToNext, bpfNoCombining.
    virtual int32_t DoBytePosAddChars(std::string_view line, int32_t logPos, int32_t charCount, uint32_t flags) = 0;
    virtual bool DoBytePosIsAtChar(std::string_view line, int32_t logPos, uint32_t flags) = 0;
    virtual int32_t DoBytePosAdjustToChar(std::string_view line, int32_t logPos, uint32_t flags) = 0;
    // Columns of a text handed in by the caller, measured as line lineIndex
    // of this layer (through the scratch convertor; ColumnConvertor's cache
    // is left alone).
    virtual int32_t LogicalToPhysicalCol(std::string_view line, int32_t lineIndex, int32_t logicalPos);
    virtual int32_t PhysicalToLogicalCol(std::string_view line, int32_t lineIndex, int32_t physicalPos);
    // View mapping; identities below the folded view.
    virtual int32_t TextToViewIndex(int32_t textIndex);
    virtual int32_t ViewToTextIndex(int32_t viewIndex);
    virtual int32_t TextIndexAddVisibleLines(int32_t textIndex, int32_t lineOffset);
    virtual bool IsTextLineVisible(int32_t textIndex);
    virtual TPoint ViewXYToTextXY(TPoint viewXY);
    virtual TPoint TextXYToViewXY(TPoint textXY);
    // Edit operations: record undo, mark lines modified, send nrLineEdit.
    virtual void EditInsert(int32_t bytePos, int32_t lineNo, const std::string& text) = 0;
    virtual std::string EditDelete(int32_t bytePos, int32_t lineNo, int32_t byteLen) = 0;
    virtual std::string EditReplace(int32_t bytePos, int32_t lineNo, int32_t byteLen, const std::string& text) = 0;
    virtual void EditLineBreak(int32_t bytePos, int32_t lineNo) = 0;
    virtual void EditLineJoin(int32_t lineNo, const std::string& fillText) = 0;
    virtual void EditLinesInsert(int32_t lineNo, int32_t numLines, const std::string& text) = 0;
    virtual void EditLinesDelete(int32_t lineNo, int32_t numLines) = 0;
    // A run of whole lines in one step: texts[k] becomes line lineNo + k, or
    // numLines lines from lineNo go. Text, caret, marks, flags and the undo
    // and redo results are those of EditLinesInsert followed by one
    // EditInsert per line (or of EditLinesDelete); the line store records one
    // item and changes its rows at once. These defaults take the line-by-line
    // way.
    virtual void EditLinesInsertTexts(int32_t lineNo, const std::vector<std::string_view>& texts);
    virtual void EditLinesDeleteTexts(int32_t lineNo, int32_t numLines);
    // The item is not owned.
    virtual void EditUndo(TVorEditUndoItem* item) = 0;
    virtual void EditRedo(TVorEditUndoItem* item) = 0;
    // Replacements inside lines (see replace_runs.h) as one edit. Here: one
    // EditReplace per run (EditDelete for an empty text), as the replacements
    // made one by one; the line store makes them at once, one undo item per
    // call, each line's text set once.
    virtual void EditReplaceRuns(const TVorReplaceRuns& runs);
    // New texts for a run of whole lines as one edit: texts.lengths.size()
    // lines from lineNo get the texts in texts.bytes one after the other (no
    // line breaks in them); the line count stays. The handlers hear one
    // nrLineChange for the run and no nrLineEdit (no text moves between
    // lines, marks keep their places); one undo step puts the old texts and
    // the lines' flags back. Here: one EditReplace of the whole text per line
    // (every line of the run is marked modified); the line store swaps the
    // texts at once, and its undo item keeps the old texts as they lay in the
    // store.
    virtual void EditReplaceLines(int32_t lineNo, TVorLineTexts&& texts);

    // Whole text: an empty text clears; otherwise the lines are split as
    // SplitLinesLfCrAsOneBreak says and appended in one AddStrings, inside the
    // list's own update bracket.
    void SetText(const std::string& text) override;
    using TVorStrings::SetText;

    // The sender update bracket (nests; outermost begin and end reach
    // SetUpdateState). An end without a begin still reaches it.
    void BeginUpdate(TVorObject* sender);
    void EndUpdate(TVorObject* sender);
    int32_t SenderUpdateCount() const { return senderUpdateCount_; }
    // Either bracket open.
    bool IsUpdating() const;

    int32_t BytePosAddChars(std::string_view line, int32_t logPos, int32_t charCount, bool allowPastEol);
    int32_t BytePosAdjustToChar(std::string_view line, int32_t logPos, bool toNext, bool allowPastEol);

    // Widths of line lineIndex into `widths` (resized to the line's length).
    void GetPhysicalCharWidthsOfLine(std::vector<uint8_t>& widths, int32_t lineIndex);
    // Widths of a text measured as line lineIndex (resized to len).
    void GetPhysicalCharWidthsOfText(std::vector<uint8_t>& widths, const char* text, int32_t len,
                                     int32_t lineIndex);
    // Like GetPhysicalCharWidthsOfLine, but only grows `widths`; the line's
    // byte length goes to len.
    void GetPhysicalCharWidthsInto(int32_t lineIndex, std::vector<uint8_t>& widths, int32_t& len);

    // (byte column, 1-based line) -> (physical column, same line) and back
    // (rounding to the character's start), through ColumnConvertor.
    TPoint LogicalToPhysicalPos(TPoint logPoint);
    TPoint PhysicalToLogicalPos(TPoint physPoint);
    void GetViewPointInfo(TPoint viewPoint, uint32_t flags, TVorViewPointInfo& info);

    TVorLogicalPhysicalConvertor& ColumnConvertor() { return *columnConvertor_; }

protected:
    // The sending part of SendSimpleNotification (reason already checked).
    // A layer that passes notifications down calls the lower layer's public
    // SendSimpleNotification from here.
    virtual void DoSendSimpleNotification(TVorEditNotifyReason reason, TVorObject* sender) = 0;
    // The list's own bracket becomes BeginUpdate(nullptr) / EndUpdate(nullptr).
    void SetUpdateState(bool updating) override;

private:
    // Gives the scratch convertor the widths of `line` (a text of line lineIndex).
    void LoadScratchWidths(std::string_view line, int32_t lineIndex);

    int32_t senderUpdateCount_ = 0;
    std::unique_ptr<TVorLogicalPhysicalConvertor> columnConvertor_;
    std::unique_ptr<TVorLogicalPhysicalConvertor> scratchConvertor_;
};

// Adds handler registration per reason.
// How a whole text is cut into lines: both rules cut at CR and LF, take CR LF
// as one break and CR CR or LF LF as two; they differ in LF CR, which the
// store's own text setter takes as one break and the string-list facade and
// the file reader as two. A final break adds no empty line.
enum class TVorLineSplitRule : uint8_t { LfCrAsOneBreak, LfCrAsTwoBreaks };

class TVorEditStringListBase : public TVorEditStrings {
public:
    // Appends the lines of a whole text cut by `rule`, reporting what one Add
    // per line reports inside an update (the storages' hooks per line, one
    // merged nrLineCount); the list may keep the text as the storage of the
    // lines. lastBreak, when given, receives the kind of the last line break
    // (2 CR LF, 3 CR, 4 LF; unchanged when the text has none). Returns the
    // number of lines added. Here: one Add per line.
    virtual int32_t AddTextLines(std::string&& text, TVorLineSplitRule rule, int32_t* lastBreak = nullptr);

    // Adds `handler` to the list of `reason` (its kind must be the reason's);
    // one that is already there moves to the end and is called first.
    virtual void AddGenericHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler) = 0;
    // Removes it; a handler that is not there is ignored.
    virtual void RemoveGenericHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler) = 0;
    // Removes every handler of `owner` from all 21 lists.
    virtual void RemoveHandlers(const void* owner) = 0;
};

}  // namespace vor
