#pragma once
// The caret: the editing position of an editor as a text line and a column.
//
// Three kinds of column meet here: the byte column of the UTF-8 line (what
// edits use), the physical column in screen cells (tabs and wide characters
// take several) and the view position (column and line after folding). A
// caret keeps whichever form was set last exactly and derives the others
// through its lines only when they are read.
//
// Lines and columns count from 1; points are (x = column, y = line).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/int_helpers.h"
#include "base/notify_event.h"
#include "base/object.h"
#include "text/caret_link.h"
#include "text/edit_strings.h"

namespace vor {

// Flags of the four positioning operations (combined with |).
constexpr uint32_t cpfForce = 1;        // apply even when the position equals the current one
constexpr uint32_t cpfColumnGiven = 2;  // the kept column does not replace the column; it is renewed
constexpr uint32_t cpfLineGiven = 4;    // the line is given
constexpr uint32_t cpfKeepForms = 8;    // the caller sets all forms consistently: do not drop the others

// What caret and selection share: the lines, a lock counter and the handlers
// told about changes.
class TVorEditPointBase : public TVorObject {
public:
    TVorEditPointBase();
    explicit TVorEditPointBase(TVorEditStrings* lines);
    ~TVorEditPointBase() override;

    // Change handlers (sender = this point). Adding one that is there moves
    // it to the end; the last added runs first.
    void AddChangeHandler(const TVorNotifyEvent& handler);
    void RemoveChangeHandler(const TVorNotifyEvent& handler);

    // Handlers told (sender = this point) while this point is being
    // destroyed, so that objects holding a pointer to it can drop it.
    void AddFreeHandler(const TVorNotifyEvent& handler);
    void RemoveFreeHandler(const TVorNotifyEvent& handler);

    // The first Lock calls DoLock, the last Unlock DoUnlock. An Unlock
    // without a Lock is ignored.
    void Lock();
    void Unlock();
    bool Locked() const { return lockCount_ > 0; }

    TVorEditStrings* Lines() const { return lines_; }
    virtual void SetLines(TVorEditStrings* lines);

protected:
    virtual void DoLock() {}
    virtual void DoUnlock() {}
    void CallChangeHandlers() { changeHandlers_.CallNotifyEvents(this); }

    // While registered, DoViewMappingChanged hears when the lines' view
    // mapping changes. Registering again is a no-op; lines that take no
    // handlers are not registered with.
    void RegisterViewMapping();
    void UnregisterViewMapping();
    virtual void DoViewMappingChanged(TVorEditStrings* /*sender*/, int32_t /*index*/, int32_t /*count*/) {}

    TVorEditStrings* lines_ = nullptr;  // not owned

private:
    TLineRangeEvent ViewMappingHandler();

    bool viewMappingRegistered_ = false;
    TVorNotifyEventList changeHandlers_;
    TVorNotifyEventList freeHandlers_;
    int32_t lockCount_ = 0;
};

// A position kept lazily in three forms: physical, byte (column and the
// cells into a tab) and view.
class TVorEditBaseCaret : public TVorEditPointBase {
public:
    TVorEditBaseCaret();
    explicit TVorEditBaseCaret(TVorEditStrings* lines);
    ~TVorEditBaseCaret() override;

    void SetLines(TVorEditStrings* lines) override;

    // Getters derive the form they need.
    int32_t BytePos();
    int32_t BytePosOffset();
    int32_t CharPos();
    int32_t LinePos() const { return line_; }
    TPoint LineBytePos();
    TPoint LineCharPos();
    TPoint ViewedLineCharPos();
    int32_t ViewedLinePos();
    // The caret line's text; empty outside the lines.
    std::string LineText();

    void SetBytePos(int32_t x);
    void SetCharPos(int32_t x);
    void SetLineBytePos(TPoint p);
    void SetLineCharPos(TPoint p);
    void SetLinePos(int32_t line);
    void SetViewedLineCharPos(TPoint p);
    void SetViewedLinePos(int32_t viewLine);

    bool IsAtLineChar(TPoint p);
    // A negative offset is not compared.
    bool IsAtLineByte(TPoint p, int32_t offset = -1);
    bool IsAtPos(TVorEditBaseCaret& other);

    // Forgets the position; the next setter defines it.
    void Invalidate();
    // Drops the byte form only (after the line's bytes changed under the
    // caret), or everything when no physical form is held.
    void InvalidateBytePos();

    virtual void AssignFrom(TVorEditBaseCaret& source);

    // For tests and diagnostics.
    bool PhysicalFormValid() const { return physValid_; }
    bool ByteFormValid() const { return byteValid_; }
    bool ViewFormValid() const { return viewValid_; }

protected:
    virtual void SetPosOnEmptyText(int32_t x, uint32_t flags);
    virtual void DoSetLineCharPos(int32_t line, int32_t physX, uint32_t flags);
    virtual void DoSetLineBytePos(int32_t line, int32_t byteX, int32_t offset, uint32_t flags);
    virtual void DoSetViewedPos(int32_t viewLine, int32_t viewX, uint32_t flags);

    void ValidatePhysical();
    void ValidateByte();
    void ValidateView();
    void DoViewMappingChanged(TVorEditStrings* sender, int32_t index, int32_t count) override;
    bool HasLines() const { return lines_ != nullptr; }
    int32_t LineCount() const { return lines_ != nullptr ? lines_->GetCount() : 0; }

    int32_t line_ = 1;
    int32_t physX_ = 1;
    int32_t byteX_ = 1;
    int32_t byteOffset_ = 0;
    TPoint viewPos_{1, 1};
    bool physValid_ = true;
    bool byteValid_ = true;
    bool viewValid_ = false;
    bool keptViewPending_ = false;
};

// The editor's caret: kept off positions that are not allowed, with a
// preferred column for vertical moves, moving by characters, following edits
// of its lines and telling its handlers about every real move once per lock.
// The trailing-space trimmer of the text layer follows it through
// TVorCaretLink.
class TVorEditCaret : public TVorEditBaseCaret, public TVorCaretLink {
public:
    using TGetMaxColumn = std::function<int32_t()>;

    TVorEditCaret();
    ~TVorEditCaret() override;

    void SetLines(TVorEditStrings* lines) override;

    bool AllowPastEOL() const { return allowPastEOL_; }
    void SetAllowPastEOL(bool value);
    bool KeepCaretX() const { return keepCaretX_; }
    void SetKeepCaretX(bool value);
    bool SkipTabs() const { return skipTabs_; }
    void SetSkipTabs(bool value);
    const TGetMaxColumn& OnGetMaxColumn() const { return onGetMaxColumn_; }
    void SetOnGetMaxColumn(TGetMaxColumn callback) { onGetMaxColumn_ = std::move(callback); }

    void IncAllowPastEOL() { ++allowPastEolCount_; }
    void DecAllowPastEOL() { --allowPastEolCount_; }
    int32_t AllowPastEOLCount() const { return allowPastEolCount_; }
    void IncAdjustLock() { ++adjustLockCount_; }
    void DecAdjustLock() { --adjustLockCount_; }
    void IncFollowEdits();
    void DecFollowEdits();
    int32_t FollowEditsCount() const { return followEditsCount_; }

    void MarkTouched();
    void ForceChangeNotify(bool touch);

    // Moves by count characters (negative: left); true when every step was
    // made.
    bool MoveHoriz(int32_t count);
    // Moves the physical column off the inside of a character (a tab is
    // left alone unless tabs are skipped).
    void AlignToCharacter();

    TPoint OldLineCharPos() const { return TPoint{oldPhysX_, oldLine_}; }
    TPoint OldLineBytePos();
    bool WasAtLineChar(TPoint p) const { return OldLineCharPos() == p; }
    bool WasAtLineByte(TPoint p);

    void AssignFrom(TVorEditBaseCaret& source) override;

    int32_t KeptPhysX() const { return keptPhysX_; }
    // Sets the column that vertical moves keep (with KeepCaretX).
    void SetKeptPhysX(int32_t x) { keptPhysX_ = x; }

    // TVorCaretLink
    int32_t CaretLinePos() const override { return LinePos(); }
    void CaretInvalidateBytePos() override { InvalidateBytePos(); }
    void AddCaretChangeHandler(const TVorNotifyEvent& handler) override { AddChangeHandler(handler); }
    void RemoveCaretChangeHandler(const TVorNotifyEvent& handler) override { RemoveChangeHandler(handler); }
    void AddCaretFreeHandler(const TVorNotifyEvent& handler) override { AddFreeHandler(handler); }
    void RemoveCaretFreeHandler(const TVorNotifyEvent& handler) override { RemoveFreeHandler(handler); }

protected:
    void DoLock() override;
    void DoUnlock() override;
    void SetPosOnEmptyText(int32_t x, uint32_t flags) override;
    void DoSetLineCharPos(int32_t line, int32_t physX, uint32_t flags) override;
    void DoSetLineBytePos(int32_t line, int32_t byteX, int32_t offset, uint32_t flags) override;
    void DoSetViewedPos(int32_t viewLine, int32_t viewX, uint32_t flags) override;

private:
    bool PastEolAllowed() const { return allowPastEOL_ || allowPastEolCount_ > 0; }
    int32_t MaxColumn() const;
    // Moves a position past the end of line lineIndex (0-based; lineEnd its
    // byte length + 1) back onto the largest column, converting the column
    // when that limit lies inside the text.
    void LimitPastEolToMaxColumn(int32_t lineIndex, int32_t lineEnd, int32_t& physX, int32_t& byteX,
                                 uint32_t& flags);
    uint32_t RoundingFlag() const;
    void StoreKeepX();
    bool IsTabAt(const std::string& text, int32_t byteX) const;
    void DoLinesEdited(TVorEditStrings* sender, int32_t linePos, int32_t bytePos, int32_t count,
                       int32_t lineBreakCount, const std::string& text);
    TLineEditEvent EditHandler();
    void RegisterEditHandler();
    void UnregisterEditHandler();

    bool editHandlerRegistered_ = false;
    bool allowPastEOL_ = true;
    int32_t followEditsCount_ = 0;
    int32_t allowPastEolCount_ = 0;
    int32_t adjustLockCount_ = 0;
    bool keepCaretX_ = false;
    int32_t keptPhysX_ = 1;
    int32_t keptViewX_ = 1;
    int32_t oldLine_ = 1;
    int32_t oldPhysX_ = 1;
    TGetMaxColumn onGetMaxColumn_;
    bool touched_ = false;
    bool skipTabs_ = false;
    bool forcedChange_ = false;
    std::vector<uint8_t> widths_;  // scratch of MoveHoriz and AlignToCharacter
};

}  // namespace vor
