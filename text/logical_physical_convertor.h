#pragma once
// Character widths of a line and conversion between byte columns and
// physical (screen-cell) columns.
//
// Width bytes: one per byte of a line. Bits 0-6 hold the cells of the
// character that starts at that byte (0 for a byte inside a character and for
// every byte of a combining mark, which joins the character before it); bit 7
// marks a byte of a right-to-left run. All cells of a character are counted at
// its first byte.
//
// Lines come from files, so any byte sequence is valid input. A lead byte
// whose continuation bytes are missing (or cut off by the line end), a byte
// that can never start UTF-8 (C0, C1, F5-FF) and a stray continuation byte
// are each one character of one cell. No routine here reads outside the line.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/object.h"

namespace vor {

class TVorEditStrings;

constexpr uint8_t kWidthCellsMask = 0x7F;
constexpr uint8_t kWidthRtlBit = 0x80;

constexpr int32_t WidthCells(uint8_t widthByte) { return widthByte & kWidthCellsMask; }
constexpr bool WidthIsRtl(uint8_t widthByte) { return (widthByte & kWidthRtlBit) != 0; }

// Flags of the character-stepping routines (values, combined with |).
constexpr uint32_t bpfAllowPastEol = 1;   // positions past the line's end are allowed
constexpr uint32_t bpfToNext = 2;         // AdjustToChar: move forward to the next start
constexpr uint32_t bpfNoCombining = 4;    // combining marks count as characters of their own

// Which side of a boundary between left-to-right text and a right-to-left
// run a conversion takes (the values are those of the stored interface).
// Physical to byte: whether a column on a character's start gives that
// character (ccmBothStarts, ccmDefault), and whether a column on a run's
// right edge gives the run's first byte (ccmBothStarts, ccmRunStarts). Byte
// to physical: whether a right-to-left character gives its right edge, its
// logical start (ccmBothEnds, ccmRunStarts), and whether the position just
// after a run lies right of the run (ccmBothEnds, ccmDefault). Every caller
// in this system uses ccmDefault.
enum class TVorColumnConvertMode : int32_t {
    ccmBothStarts = 0,
    ccmBothEnds = 1,
    ccmDefault = 2,
    ccmRunStarts = 3,
};
using enum TVorColumnConvertMode;

// Flags of the two conversions of TVorLogicalPhysicalConvertor.
constexpr uint32_t lpfRoundToStart = 1;   // a position inside a character goes to its start
constexpr uint32_t lpfRoundToEnd = 2;     // ... to its end (the next character's start)

// --- UTF-8 character structure (0-based byte indexes) -----------------------

// Number of bytes of the character that starts at byte `index` of `line`:
// the length of a complete, well-formed sequence, else 1. index must lie in
// the line.
int32_t Utf8CharLenAt(std::string_view line, size_t index);

// Whether byte `index` starts a character (false for a continuation byte of a
// complete sequence that starts before it). Outside the line: false.
bool Utf8IsCharStartAt(std::string_view line, size_t index);

// Whether a complete sequence starting at `index` encodes a combining mark
// that joins the character before it.
bool Utf8IsCombiningMarkAt(std::string_view line, size_t index);

// The line store's base widths: with isUtf8 false every byte is 1; otherwise
// a character start gets 1 (0 for a combining mark after the line's first
// byte: a mark at the start has nothing to join), every other byte 0.
// `widths` receives text.size() bytes.
void GetBaseCharWidths(std::string_view text, bool isUtf8, uint8_t* widths);

// The largest byte value of `text` (0 when empty). The width passes ask it
// first and leave alone a line that holds no byte they would change (an
// ASCII line has no byte of 0x80 or above): one pass the compiler
// vectorises instead of one look-up per character.
uint8_t MaxByteOf(std::string_view text);

// --- Stepping over characters (1-based byte columns) -------------------------

// The byte column reached by moving charCount characters (negative:
// backwards) from byte column logPos. Flags bpfAllowPastEol, bpfNoCombining.
int32_t Utf8BytePosAddChars(std::string_view line, int32_t logPos, int32_t charCount, uint32_t flags);

// Whether byte column logPos starts a character. Flags bpfAllowPastEol
// (positions past the end count as starts), bpfNoCombining.
bool Utf8BytePosIsAtChar(std::string_view line, int32_t logPos, uint32_t flags);

// logPos moved onto a character start; a column below 1 or past the end is
// returned unchanged. Flags bpfAllowPastEol, bpfToNext, bpfNoCombining.
int32_t Utf8BytePosAdjustToChar(std::string_view line, int32_t logPos, uint32_t flags);

// --- The convertor -------------------------------------------------------------

// Converts between byte columns and physical columns of one line of a line
// list, caching the widths of the last line it measured. The cache is keyed
// by the line index and by the list's text and view change stamps.
class TVorLogicalPhysicalConvertor : public TVorObject {
public:
    // lines: the list whose widths are measured (not owned).
    explicit TVorLogicalPhysicalConvertor(TVorEditStrings* lines);

    // Makes the widths of line lineIndex (0-based) current; without force
    // nothing happens while the same line is held and the stamps agree.
    void PrepareWidthsForLine(int32_t lineIndex, bool force = false);
    // Takes widths computed by the caller as the widths of key lineIndex
    // (the array is moved in, never changed in place by the caller's side).
    void AdoptWidthsForLine(int32_t lineIndex, std::vector<uint8_t> widths);

    // The widths of the prepared line, or nullptr when it has no bytes.
    const uint8_t* CurrentWidths() const;
    int32_t CurrentWidthCount() const { return widthCount_; }
    // The prepared line, or -1 when the lines' stamps moved on since.
    int32_t CurrentLine() const;

    // Byte column (1-based) of physical column physPos in line lineIndex.
    // flags: lpfRoundToStart, lpfRoundToEnd or neither (keep the position
    // inside a character and report how many cells into it in `offset`).
    // mode picks the side of a boundary between left-to-right text and a
    // right-to-left run.
    int32_t PhysicalToLogical(int32_t lineIndex, int32_t physPos, int32_t& offset, TVorColumnConvertMode mode,
                              uint32_t flags);
    int32_t PhysicalToLogicalShort(int32_t lineIndex, int32_t physPos);
    // Physical column (1-based) of byte column logPos, plus `offset` cells
    // into the character (clamped to the character's cells).
    int32_t LogicalToPhysical(int32_t lineIndex, int32_t logPos, int32_t& offset, TVorColumnConvertMode mode,
                              uint32_t flags);
    int32_t LogicalToPhysicalShort(int32_t lineIndex, int32_t logPos);

    // Results of the last conversion.
    int32_t AdjustedByteColumn() const { return adjustedByteColumn_; }
    int32_t AdjustedPhysColumn() const { return adjustedPhysColumn_; }
    int32_t UnroundedOffset() const { return unroundedOffset_; }
    int32_t UnroundedByteColumn() const { return unroundedByteColumn_; }

    // Cache management, visible for tests and diagnostics.
    int32_t AllocatedCount() const { return allocatedCount_; }
    int32_t ShrinkCounter() const { return shrinkCounter_; }
    int32_t PreparedLine() const { return preparedLine_; }

private:
    int32_t CellsAt(int32_t i) const;
    bool RtlAt(int32_t i) const;
    void CheckWidthCount() const;

    TVorEditStrings* lines_;  // not owned
    int32_t adjustedByteColumn_ = 0;
    int32_t adjustedPhysColumn_ = 0;
    std::vector<uint8_t> widths_;
    int32_t widthCount_ = 0;
    int32_t allocatedCount_ = 0;
    int32_t shrinkCounter_ = 0;
    int32_t preparedLine_ = -1;
    int64_t textStamp_ = 0;
    int64_t viewStamp_ = 0;
    int32_t unroundedOffset_ = 0;
    int32_t unroundedByteColumn_ = 0;
};

}  // namespace vor
