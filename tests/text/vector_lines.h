/*
 * Lines are kept in memory with one object pointer beside each, and text changes are reported to
 * registered handlers. Line edits addressed by 1-based line and byte position are turned into the
 * 0-based storage calls, which store the text, raise the text stamp and then notify; the edit
 * itself is reported last, as nrLineEdit. Changes of lines or of the line count also produce a
 * derived nrLinesModified ahead of their own reason. A recorder can subscribe to every reason and
 * turns what arrives into strings, so a test can compare the order of events as text.
 */
#pragma once
// A small, complete line list over a std::vector<std::string> for the tests of
// the line-list interface and the column conversion. It keeps one handler list
// per reason, sends notifications directly (no holding back or merging), and
// measures lines with optional tab stops, double-width CJK characters and
// right-to-left Hebrew runs so that the convertor sees every kind of width.

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/range_error.h"
#include "text/edit_strings.h"

namespace vor::test {

// Methods taking an index count lines from 0, while the Edit methods take logX and logY from 1, so
// line logY is stored at logY - 1. There is no undo list: the three getters return null, and
// EditUndo and EditRedo do nothing.
class TVectorLines : public TVorEditStringListBase {
public:
    // Measuring options (a change raises the view stamp).
    void SetTabWidth(int32_t tabWidth) { tabWidth_ = tabWidth; ++viewStamp_; }
    void SetWideCjk(bool on) { wideCjk_ = on; ++viewStamp_; }
    void SetRtlHebrew(bool on) { rtlHebrew_ = on; ++viewStamp_; }
    // The value is combined with kWidthRtlBit in a single byte, so it has to fit within
    // kWidthCellsMask.
    void SetHebrewCells(int32_t cells) { hebrewCells_ = cells; ++viewStamp_; }
    // Rises by one per call of DoGetPhysicalCharWidths, which shows whether a caller measured a
    // line again or reused earlier widths.
    int32_t WidthCalls() const { return widthCalls_; }
    std::vector<int32_t> UpdateStateLog;  // +1 begin / -1 end, as SetUpdateState saw them
    // Filled in step with UpdateStateLog: the entry at a given position is the sender of the state
    // change at that position there.
    std::vector<TVorObject*> UpdateSenderLog;

    // TVorStrings
    std::string GetString(int32_t index) const override {
        // Reading outside the list gives an empty string rather than going through CheckIndex.
        // EditDelete relies on this in an empty list: it finds no text and removes nothing.
        if (index < 0 || index >= GetCount()) return std::string();
        return lines_[static_cast<size_t>(index)];
    }
    void PutString(int32_t index, const std::string& text) override {
        if (lines_.empty() && index == 0) {
            Add(text);
            return;
        }
        CheckIndex(index, lines_.size());
        lines_[static_cast<size_t>(index)] = text;
        // Text and stamp are both updated before the notification, so a handler that reads back
        // sees the new state.
        ++textStamp_;
        SendNotification(nrLineChange, this, index, 1);
    }
    TVorObject* GetObject(int32_t index) const override {
        if (index < 0 || index >= GetCount()) return nullptr;
        return objects_[static_cast<size_t>(index)];
    }
    void PutObject(int32_t index, TVorObject* object) override {
        CheckIndex(index, lines_.size());
        // Attaching an object leaves the text stamp alone and sends no notification.
        objects_[static_cast<size_t>(index)] = object;
    }
    int32_t GetCount() const override { return static_cast<int32_t>(lines_.size()); }
    void Insert(int32_t index, const std::string& text) override {
        // One more than the last index is allowed, which appends: with 3 lines, 0 to 3 are valid.
        CheckIndex(index, lines_.size() + 1);
        lines_.insert(lines_.begin() + index, text);
        // The null entry keeps objects_ aligned with lines_; without it, later objects would
        // belong to the wrong lines.
        objects_.insert(objects_.begin() + index, nullptr);
        ++textStamp_;
        SendNotification(nrLineCount, this, index, 1);
    }
    void Delete(int32_t index) override {
        CheckIndex(index, lines_.size());
        lines_.erase(lines_.begin() + index);
        objects_.erase(objects_.begin() + index);
        ++textStamp_;
        // A negative count stands for removed lines, a positive one for added lines.
        SendNotification(nrLineCount, this, index, -1);
    }
    void AddStrings(const TVorStrings& list) override {
        // The count is taken once, before anything is appended. If the list is passed to itself,
        // GetCount grows with each step and a loop testing it afresh would not end.
        const int32_t n = list.GetCount();
        if (n == 0) return;
        const int32_t first = GetCount();
        for (int32_t i = 0; i < n; ++i) {
            lines_.push_back(list.GetString(i));
            objects_.push_back(list.GetObject(i));
        }
        ++textStamp_;
        SendNotification(nrLineCount, this, first, n);
    }
    void Clear() override {
        if (lines_.empty()) return;
        // The old count has to be read before clearing, as it is reported as the number of removed
        // lines. A list of 3 sends nrLineCount with 0 and -3, then nrCleared; an already empty
        // list sends nothing.
        const int32_t n = GetCount();
        lines_.clear();
        objects_.clear();
        ++textStamp_;
        SendNotification(nrLineCount, this, 0, -n);
        SendSimpleNotification(nrCleared, this);
    }

    // TVorEditStringsBase
    TVorManagedStorageMem* GetRange(const void*) override { return nullptr; }
    void PutRange(const void*, TVorManagedStorageMem*) override {}
    const char* GetPChar(int32_t index, int32_t& len) override {
        if (lines_.empty() && index == 0) {
            len = 0;
            return nullptr;
        }
        CheckIndex(index, lines_.size());
        const std::string& s = lines_[static_cast<size_t>(index)];
        len = static_cast<int32_t>(s.size());
        return s.c_str();
    }

    // TVorEditStrings
    bool GetIsUtf8() override { return isUtf8_; }
    void SetIsUtf8(bool value) override { isUtf8_ = value; }
    // Measured in bytes, not in characters or columns; 0 for an empty list.
    int32_t GetLengthOfLongestLine() override {
        size_t m = 0;
        for (const auto& s : lines_) m = std::max(m, s.size());
        return static_cast<int32_t>(m);
    }
    int64_t GetTextChangeStamp() override { return textStamp_; }
    int64_t GetViewChangeStamp() override { return viewStamp_; }
    // A depth rather than a flag, so nested edits keep the state until the outermost one has
    // ended.
    bool GetIsInEditAction() override { return editAction_ > 0; }
    void IncIsInEditAction() override { ++editAction_; }
    void DecIsInEditAction() override { --editAction_; }
    TVorEditUndoList* GetUndoList() override { return nullptr; }
    TVorEditUndoList* GetRedoList() override { return nullptr; }
    TVorEditUndoList* GetCurUndoList() override { return nullptr; }
    void SetIsUndoing(bool value) override { SetFlag(undoing_, value); }
    bool GetIsUndoing() override { return undoing_; }
    void SetIsRedoing(bool value) override { SetFlag(redoing_, value); }
    bool GetIsRedoing() override { return redoing_; }
    // Calls nest per reason, and a surplus decrease stops at zero, so it can't cancel out a later
    // increase. What is sent while a reason is ignored is dropped, not delivered afterwards.
    void IgnoreSendNotification(TVorEditNotifyReason reason, bool increase) override {
        int32_t& c = ignore_[static_cast<size_t>(ReasonIndex(reason))];
        if (increase)
            ++c;
        else if (c > 0)
            --c;
    }
    void SetUpdateState(bool updating, TVorObject* sender) override {
        UpdateStateLog.push_back(updating ? 1 : -1);
        UpdateSenderLog.push_back(sender);
        if (updating) {
            DoSendSimpleNotification(nrUpdateBegin, sender);
        } else {
            DoSendSimpleNotification(nrUpdateEnd, sender);
        }
    }
    // Starts from the base widths and then adjusts them from left to right, because the width of a
    // tab depends on the column reached so far. The widths array needs room for len entries, one
    // per byte.
    void DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t, uint8_t* widths) override {
        ++widthCalls_;
        const std::string_view s(text, static_cast<size_t>(len));
        GetBaseCharWidths(s, isUtf8_, widths);
        int32_t col = 1;
        for (size_t i = 0; i < s.size(); ++i) {
            const auto b = static_cast<unsigned char>(s[i]);
            // Bytes without a width of their own take up no column and are left as they are.
            if (widths[i] == 0) continue;
            // A tab reaches to the next stop. With a tab width of 4, the tab in "a\tb" is met at
            // column 2 and gets 4 - 1 = 3 cells, which puts "b" at column 5. A tab width of 0
            // keeps the base width and avoids a division by zero.
            if (b == '\t' && tabWidth_ > 0) widths[i] = static_cast<uint8_t>(tabWidth_ - (col - 1) % tabWidth_);
            // In UTF-8, three-byte characters with lead bytes E4 to E9 span U+4000 to U+9FFF,
            // which holds the main block of CJK ideographs.
            if (wideCjk_ && b >= 0xE4 && b <= 0xE9 && Utf8CharLenAt(s, i) == 3) widths[i] = 2;
            // D7 is the UTF-8 lead byte of U+05C0 to U+05FF, where the Hebrew letters lie.
            if (rtlHebrew_ && b == 0xD7 && Utf8CharLenAt(s, i) == 2) {
                widths[i] = static_cast<uint8_t>(hebrewCells_ | kWidthRtlBit);
                // a combining mark right after a Hebrew letter belongs to the run
                for (size_t k = i + 1; k < s.size() && (widths[k] & kWidthCellsMask) == 0; ++k)
                    widths[k] |= kWidthRtlBit;
            }
            // The mask takes out the direction bit, which would otherwise be added to the column
            // and shift the following tab stops.
            col += widths[i] & kWidthCellsMask;
        }
    }
    void DeleteLines(int32_t index, int32_t numLines) override {
        if (numLines < 1) return;
        // Both ends of the range are checked before anything is erased: index 2 with 3 lines
        // checks 2 and 4.
        CheckIndex(index, lines_.size());
        CheckIndex(index + numLines - 1, lines_.size());
        lines_.erase(lines_.begin() + index, lines_.begin() + index + numLines);
        objects_.erase(objects_.begin() + index, objects_.begin() + index + numLines);
        ++textStamp_;
        SendNotification(nrLineCount, this, index, -numLines);
    }
    void InsertLines(int32_t index, int32_t numLines) override {
        if (numLines < 1) return;
        CheckIndex(index, lines_.size() + 1);
        lines_.insert(lines_.begin() + index, static_cast<size_t>(numLines), std::string());
        objects_.insert(objects_.begin() + index, static_cast<size_t>(numLines), nullptr);
        ++textStamp_;
        SendNotification(nrLineCount, this, index, numLines);
    }
    void InsertStrings(int32_t index, const TVorStrings& newStrings) override {
        const int32_t n = newStrings.GetCount();
        if (n == 0) return;
        // Empty lines are made first and then filled, so handlers get one nrLineCount for the
        // block followed by an nrLineChange per line. Unlike AddStrings, this does not take over
        // the objects.
        InsertLines(index, n);
        for (int32_t i = 0; i < n; ++i) PutString(index + i, newStrings.GetString(i));
    }
    void SendNotification(TVorEditNotifyReason reason, TVorEditStrings* sender, int32_t index,
                          int32_t count) override {
        // Returning here also drops the derived nrLinesModified, so ignoring nrLineCount or
        // nrLineChange silences both.
        if (ignore_[static_cast<size_t>(ReasonIndex(reason))] > 0) return;
        if (reason == nrLineCount)
            Call(nrLinesModified, sender, index, count, 0);
        else if (reason == nrLineChange)
            Call(nrLinesModified, sender, index, count, count);
        for (const auto& h : Snapshot(reason)) {
            if (reason == nrLinesModified)
                std::get<TLinesModifiedEvent>(h)(sender, index, count, count);
            else
                std::get<TLineRangeEvent>(h)(sender, index, count);
        }
    }
    void SendEditNotification(TVorEditNotifyReason reason, TVorEditStrings* sender, int32_t linePos,
                              int32_t lineBreakCount, int32_t bytePos, int32_t count,
                              const std::string& text) override {
        if (ignore_[static_cast<size_t>(ReasonIndex(reason))] > 0) return;
        // Handlers take the arguments in another order than this method: the line break count
        // comes after the byte position and count.
        for (const auto& h : Snapshot(reason))
            std::get<TLineEditEvent>(h)(sender, linePos, bytePos, count, lineBreakCount, text);
    }
    void FlushNotificationCache() override {}
    int32_t DoBytePosAddChars(std::string_view line, int32_t logPos, int32_t charCount, uint32_t flags) override {
        return Utf8BytePosAddChars(line, logPos, charCount, flags);
    }
    bool DoBytePosIsAtChar(std::string_view line, int32_t logPos, uint32_t flags) override {
        return Utf8BytePosIsAtChar(line, logPos, flags);
    }
    int32_t DoBytePosAdjustToChar(std::string_view line, int32_t logPos, uint32_t flags) override {
        return Utf8BytePosAdjustToChar(line, logPos, flags);
    }
    // The edit operations behave as the line store's do; the contract test
    // (line_list_contract_test.cpp) runs over both.
    void EditInsert(int32_t logX, int32_t logY, const std::string& text) override {
        // The edit state covers the storage change only. Handlers of nrLineChange run while it is
        // raised, whereas nrLineEdit is sent after it has been lowered again.
        IncIsInEditAction();
        EnsureFirstLine(logY);
        std::string s = GetString(logY - 1);
        std::string ins = text;
        // An insertion beyond the line's end is padded with spaces, and the padding counts as
        // inserted text. Putting "x" at byte 5 of "ab" gives "ab  x" and reports position 3 with
        // count 3.
        if (static_cast<size_t>(logX - 1) > s.size()) ins.insert(0, static_cast<size_t>(logX - 1) - s.size(), ' ');
        const int32_t at = std::min<int32_t>(logX, static_cast<int32_t>(s.size()) + 1);
        s.insert(static_cast<size_t>(at - 1), ins);
        PutString(logY - 1, s);
        DecIsInEditAction();
        SendEditNotification(nrLineEdit, this, logY, 0, at, static_cast<int32_t>(ins.size()), ins);
    }
    // The count sent is what was removed: nothing moves for bytes after the
    // line's end.
    std::string EditDelete(int32_t logX, int32_t logY, int32_t byteLen) override {
        if (byteLen < 1) return std::string();
        IncIsInEditAction();
        std::string s = GetString(logY - 1);
        std::string removed;
        // substr and erase both stop at the line's end: deleting 5 bytes at byte 3 of "abc"
        // removes "c" and reports -1. Starting past the end leaves the line unwritten, yet
        // nrLineEdit is still sent, with count 0.
        if (static_cast<size_t>(logX - 1) < s.size()) {
            removed = s.substr(static_cast<size_t>(logX - 1), static_cast<size_t>(byteLen));
            s.erase(static_cast<size_t>(logX - 1), static_cast<size_t>(byteLen));
            PutString(logY - 1, s);
        }
        DecIsInEditAction();
        SendEditNotification(nrLineEdit, this, logY, 0, logX, -static_cast<int32_t>(removed.size()), std::string());
        return removed;
    }
    std::string EditReplace(int32_t logX, int32_t logY, int32_t byteLen, const std::string& text) override {
        IncIsInEditAction();
        EnsureFirstLine(logY);
        std::string s = GetString(logY - 1);
        std::string ins = text;
        if (static_cast<size_t>(logX - 1) > s.size()) ins.insert(0, static_cast<size_t>(logX - 1) - s.size(), ' ');
        const int32_t at = std::min<int32_t>(logX, static_cast<int32_t>(s.size()) + 1);
        // Limits the removal to what follows the position and treats a negative length as 0. For
        // "abcd" at byte 3 with length 5, this is min(5, 4 - 2) = 2.
        const size_t cut = std::min(static_cast<size_t>(std::max(byteLen, 0)), s.size() - static_cast<size_t>(at - 1));
        std::string removed = s.substr(static_cast<size_t>(at - 1), cut);
        s.replace(static_cast<size_t>(at - 1), cut, ins);
        PutString(logY - 1, s);
        DecIsInEditAction();
        // The line is written once, but the edit is reported as a removal followed by an insertion
        // at the same byte. Both are sent even if one of them has count 0.
        SendEditNotification(nrLineEdit, this, logY, 0, at, -static_cast<int32_t>(cut), std::string());
        SendEditNotification(nrLineEdit, this, logY, 0, at, static_cast<int32_t>(ins.size()), ins);
        return removed;
    }
    void EditLineBreak(int32_t logX, int32_t logY) override {
        EnsureFirstLine(logY);
        std::string s = GetString(logY - 1);
        const size_t at = std::min(static_cast<size_t>(logX - 1), s.size());
        // As a 0-based index, logY is the line after the one being split. Breaking "hello" at byte
        // 3 inserts "llo" there and then shortens the original to "he". A position past the end is
        // not padded; the new line is simply empty.
        Insert(logY, s.substr(at));
        PutString(logY - 1, s.substr(0, at));
        SendEditNotification(nrLineEdit, this, logY, 1, logX, 0, std::string());
    }
    void EditLineJoin(int32_t logY, const std::string& fillText) override {
        // The fill text is appended as an edit with its own nrLineEdit, so the line has to be read
        // again below. Joining "ab" and "cd" with a single space gives "ab cd" and reports the
        // join at byte 4, where the second line's text begins.
        if (!fillText.empty()) EditInsert(static_cast<int32_t>(GetString(logY - 1).size()) + 1, logY, fillText);
        const std::string s = GetString(logY - 1);
        PutString(logY - 1, s + GetString(logY));
        Delete(logY);
        SendEditNotification(nrLineEdit, this, logY, -1, static_cast<int32_t>(s.size()) + 1, 0, std::string());
    }
    void EditLinesInsert(int32_t logY, int32_t numLines, const std::string& text) override {
        InsertLines(logY - 1, numLines);
        SendEditNotification(nrLineEdit, this, logY, numLines, 1, 0, std::string());
        // The whole text goes into the first new line and is not split at line breaks.
        // EnsureFirstLine passes an empty text, so it does not come back here through EditInsert.
        if (!text.empty()) EditInsert(1, logY, text);
    }
    void EditLinesDelete(int32_t logY, int32_t numLines) override {
        // Each line's text is deleted before the lines themselves, so handlers of nrLineEdit learn
        // of the removed bytes as well as the removed breaks. Emptying a line does not move the
        // ones below, so logY + i stays right throughout the loop.
        for (int32_t i = 0; i < numLines; ++i)
            EditDelete(1, logY + i, static_cast<int32_t>(GetString(logY - 1 + i).size()));
        DeleteLines(logY - 1, numLines);
        SendEditNotification(nrLineEdit, this, logY, -numLines, 1, 0, std::string());
    }
    void EditUndo(TVorEditUndoItem*) override {}
    void EditRedo(TVorEditUndoItem*) override {}

    // TVorEditStringListBase
    void AddGenericHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler) override {
        CheckHandlerFitsReason(reason, handler);
        auto& list = handlers_[static_cast<size_t>(ReasonIndex(reason))];
        // Dropping an equal handler first means that registering twice doesn't lead to two calls.
        // The handler moves to the end of the list and is therefore called first from then on.
        RemoveGenericHandler(reason, handler);
        list.push_back(handler);
    }
    void RemoveGenericHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler) override {
        auto& list = handlers_[static_cast<size_t>(ReasonIndex(reason))];
        std::erase_if(list, [&](const TVorGenericHandler& h) { return SameHandler(h, handler); });
    }
    // Goes through the lists of all reasons, so one call detaches an owner completely.
    void RemoveHandlers(const void* owner) override {
        for (auto& list : handlers_)
            std::erase_if(list, [owner](const TVorGenericHandler& h) { return HandlerObject(h) == owner; });
    }
    int32_t HandlerCount(TVorEditNotifyReason reason) const {
        return static_cast<int32_t>(handlers_[static_cast<size_t>(ReasonIndex(reason))].size());
    }

protected:
    void DoSendSimpleNotification(TVorEditNotifyReason reason, TVorObject* sender) override {
        for (const auto& h : Snapshot(reason)) std::get<TNotifyEvent>(h)(sender);
    }

private:
    // Last registered first; a copy, so that handlers may unregister.
    std::vector<TVorGenericHandler> Snapshot(TVorEditNotifyReason reason) const {
        // With A registered before B, the result is B, A. As senders walk the copy, a handler
        // unregistered during a round is still called in that round if its turn has not come.
        const auto& list = handlers_[static_cast<size_t>(ReasonIndex(reason))];
        return std::vector<TVorGenericHandler>(list.rbegin(), list.rend());
    }
    // SendNotification carries a single count, so an nrLinesModified whose new and old counts
    // differ has to be sent from here.
    void Call(TVorEditNotifyReason reason, TVorEditStrings* sender, int32_t first, int32_t newCount,
              int32_t oldCount) {
        for (const auto& h : Snapshot(reason)) std::get<TLinesModifiedEvent>(h)(sender, first, newCount, oldCount);
    }
    // The first line of an empty list is an inserted line of its own.
    void EnsureFirstLine(int32_t logY) {
        // Handlers see this as a separate step, with its own nrLineCount and an nrLineEdit of one
        // line break, ahead of the caller's edit.
        if (logY == 1 && lines_.empty()) EditLinesInsert(1, 1, std::string());
    }
    // The end is announced before the flag drops and the beginning after it is raised, so handlers
    // of both find the flag set. Setting the value it already has sends nothing.
    void SetFlag(bool& flag, bool value) {
        if (flag == value) return;
        if (!value) DoSendSimpleNotification(nrUndoRedoEnd, this);
        flag = value;
        if (value) DoSendSimpleNotification(nrUndoRedoBegin, this);
    }

    std::vector<std::string> lines_;
    // Plain pointers that are not deleted here; their lifetime is up to whoever supplied them.
    std::vector<TVorObject*> objects_;
    std::array<std::vector<TVorGenericHandler>, kNotifyReasonCount> handlers_;
    std::array<int32_t, kNotifyReasonCount> ignore_{};
    int64_t textStamp_ = 0;
    int64_t viewStamp_ = 0;
    int32_t editAction_ = 0;
    int32_t tabWidth_ = 0;
    int32_t widthCalls_ = 0;
    int32_t hebrewCells_ = 1;
    bool isUtf8_ = true;
    bool wideCjk_ = false;
    bool rtlHebrew_ = false;
    bool undoing_ = false;
    bool redoing_ = false;
};

// The name of a notification reason as written in code, for readable logs.
inline const char* NotifyReasonName(TVorEditNotifyReason reason) {
    // The order must follow ReasonIndex. The assertion below compares only the number of names, so
    // two swapped entries would still compile.
    static constexpr const char* kNames[] = {
        "nrLineCount",
        "nrLineChange",
        "nrLinesModified",
        "nrHighlightChanged",
        "nrViewMappingChanged",
        "nrLineEdit",
        "nrCleared",
        "nrUndoAdded",
        "nrModifiedChanged",
        "nrOwnerUpdateBegin",
        "nrOwnerUpdateEnd",
        "nrUpdateBegin",
        "nrUpdateEnd",
        "nrBeforeUpdateBegin",
        "nrAfterUpdateBegin",
        "nrBeforeUpdateEnd",
        "nrAfterUpdateEnd",
        "nrTextBufferChanging",
        "nrTextBufferChanged",
        "nrUndoRedoBegin",
        "nrUndoRedoEnd",
    };
    static_assert(std::size(kNames) == kNotifyReasonCount);
    return kNames[ReasonIndex(reason)];
}

// Records every notification it receives as a line of text: the reason's
// name and the handler's arguments, as in "nrLineCount(0,2)".
class TNotificationRecorder : public TVorObject {
public:
    std::vector<std::string> Log;

    // The handlers capture this, so the recorder must stay at its address for as long as the list
    // may notify it, or be detached with RemoveHandlers first.
    void Attach(TVorEditStringListBase& lines) {
        for (int32_t r = 0; r < kNotifyReasonCount; ++r) {
            const TVorEditNotifyReason reason = NotifyReasonFromInt(r);
            const std::string tag = NotifyReasonName(reason);
            // The kind of the reason selects the handler type, which has to match the one the
            // senders fetch with std::get for that reason.
            switch (HandlerKindOfReason(reason)) {
                case hkLineRange:
                    lines.AddGenericHandler(reason, TLineRangeEvent(this, &tags_[static_cast<size_t>(r)],
                        [this, tag](TVorEditStrings*, int32_t i, int32_t c) {
                            Log.push_back(tag + "(" + std::to_string(i) + "," + std::to_string(c) + ")");
                        }));
                    break;
                case hkLinesModified:
                    // The numbers are first line, new count and old count.
                    lines.AddGenericHandler(reason, TLinesModifiedEvent(this, &tags_[static_cast<size_t>(r)],
                        [this, tag](TVorEditStrings*, int32_t f, int32_t n, int32_t o) {
                            Log.push_back(tag + "(" + std::to_string(f) + "," + std::to_string(n) + "," +
                                          std::to_string(o) + ")");
                        }));
                    break;
                case hkLineEdit:
                    lines.AddGenericHandler(reason, TLineEditEvent(this, &tags_[static_cast<size_t>(r)],
                        [this, tag](TVorEditStrings*, int32_t l, int32_t b, int32_t c, int32_t lb,
                                    const std::string& t) {
                            Log.push_back(tag + "(" + std::to_string(l) + "," + std::to_string(b) + "," +
                                          std::to_string(c) + "," + std::to_string(lb) + "," + t + ")");
                        }));
                    break;
                case hkNotify:
                    lines.AddGenericHandler(reason, TNotifyEvent(this, &tags_[static_cast<size_t>(r)],
                        [this, tag](TVorObject*) { Log.push_back(tag); }));
                    break;
            }
        }
    }

private:
    // Only the addresses of the elements matter: each reason's handler is given its own, and the
    // contents are not read.
    std::array<char, kNotifyReasonCount> tags_{};
};

}  // namespace vor::test
