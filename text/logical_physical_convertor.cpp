#include "text/logical_physical_convertor.h"

#include <algorithm>
#include <utility>

#include "base/range_error.h"
#include "text/edit_strings.h"

namespace vor {

namespace {

constexpr bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Sequence length announced by a lead byte, or 0 for a byte that never leads
// a well-formed sequence (continuation bytes, C0, C1, F5-FF). ASCII: 1.
constexpr int32_t AnnouncedLength(unsigned char b) {
    if (b < 0x80) return 1;
    if (b < 0xC2) return 0;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    if (b < 0xF5) return 4;
    return 0;
}

unsigned char ByteAt(std::string_view line, size_t i) { return static_cast<unsigned char>(line[i]); }

// Combining-mark patterns on the bytes after the lead byte.
bool CombiningPattern(unsigned char b0, unsigned char b1, unsigned char b2) {
    switch (b0) {
        case 0xCC:
            return true;  // U+0300..U+033F
        case 0xCD:
            return b1 >= 0x80 && b1 <= 0xAF;  // U+0340..U+036F
        case 0xD8:
            return b1 >= 0x90 && b1 <= 0x9A;  // U+0610..U+061A
        case 0xD9:
            return (b1 >= 0x8B && b1 <= 0x9F) || b1 == 0xB0;  // U+064B..U+065F, U+0670
        case 0xDB:
            return (b1 >= 0x96 && b1 <= 0x9C) || (b1 >= 0x9F && b1 <= 0xA4) || (b1 >= 0xA7 && b1 <= 0xA8) ||
                   (b1 >= 0xAA && b1 <= 0xAD);
        case 0xE0:
            return b1 == 0xA3 && b2 >= 0xA4 && b2 <= 0xBE;  // U+08E4..U+08FE
        case 0xE1:
            return b1 == 0xB7;  // U+1DC0..U+1DFF
        case 0xE2:
            return b1 == 0x83 && b2 >= 0x90;  // U+20D0..U+20FF
        case 0xEF:
            return b1 == 0xB8 && b2 >= 0xA0 && b2 <= 0xAF;  // U+FE20..U+FE2F
        default:
            return false;
    }
}

}  // namespace

int32_t Utf8CharLenAt(std::string_view line, size_t index) {
    if (index >= line.size()) throw ERangeError("Range check error: byte index outside the line");
    const int32_t len = AnnouncedLength(ByteAt(line, index));
    if (len <= 1) return 1;
    if (index + static_cast<size_t>(len) > line.size()) return 1;  // cut by the line end
    for (int32_t k = 1; k < len; ++k)
        if (!IsContinuation(ByteAt(line, index + static_cast<size_t>(k)))) return 1;
    return len;
}

bool Utf8IsCharStartAt(std::string_view line, size_t index) {
    if (index >= line.size()) return false;
    if (!IsContinuation(ByteAt(line, index))) return true;
    // A continuation byte belongs to a character when the nearest
    // non-continuation byte at most three bytes back leads a complete
    // sequence that reaches it.
    size_t back = 1;
    while (back <= 3 && back <= index) {
        const size_t j = index - back;
        if (!IsContinuation(ByteAt(line, j))) {
            const int32_t len = Utf8CharLenAt(line, j);
            return j + static_cast<size_t>(len) <= index;
        }
        ++back;
    }
    return true;  // a stray continuation byte is a character of its own
}

bool Utf8IsCombiningMarkAt(std::string_view line, size_t index) {
    if (index >= line.size()) return false;
    const unsigned char b0 = ByteAt(line, index);
    if (b0 < 0xC0) return false;
    const int32_t len = Utf8CharLenAt(line, index);
    if (len < 2) return false;
    const unsigned char b1 = ByteAt(line, index + 1);
    const unsigned char b2 = len >= 3 ? ByteAt(line, index + 2) : 0;
    return CombiningPattern(b0, b1, b2);
}

uint8_t MaxByteOf(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    unsigned char result = 0;
    for (size_t i = 0; i < text.size(); ++i) result = std::max(result, p[i]);
    return result;
}

void GetBaseCharWidths(std::string_view text, bool isUtf8, uint8_t* widths) {
    const size_t n = text.size();
    if (!isUtf8 || MaxByteOf(text) < 0x80) {
        std::fill(widths, widths + n, uint8_t{1});
        return;
    }
    size_t i = 0;
    while (i < n) {
        if (ByteAt(text, i) < 0x80) {
            widths[i++] = 1;
            continue;
        }
        const size_t len = static_cast<size_t>(Utf8CharLenAt(text, i));
        // A mark at the line start has nothing to join: it is a character.
        widths[i] = i > 0 && len >= 2 && CombiningPattern(ByteAt(text, i), ByteAt(text, i + 1),
                                                 len >= 3 ? ByteAt(text, i + 2) : 0)
                        ? 0
                        : 1;
        for (size_t k = 1; k < len; ++k) widths[i + k] = 0;
        i += len;
    }
}

namespace {

// 1-based position pos in 1..n: skippable when it starts no character, or
// (without bpfNoCombining) starts a combining mark. Position 1 always starts
// a character.
bool Skippable(std::string_view line, int64_t pos, uint32_t flags) {
    if (pos <= 1 || pos > static_cast<int64_t>(line.size())) return false;
    const size_t i = static_cast<size_t>(pos - 1);
    if (!Utf8IsCharStartAt(line, i)) return true;
    return (flags & bpfNoCombining) == 0 && Utf8IsCombiningMarkAt(line, i);
}

// Moves a position within 1..n back onto the nearest caret stop.
int64_t MoveBackToStop(std::string_view line, int64_t pos, uint32_t flags) {
    while (pos > 1 && Skippable(line, pos, flags)) --pos;
    return pos;
}

}  // namespace

int32_t Utf8BytePosAddChars(std::string_view line, int32_t logPos, int32_t charCount, uint32_t flags) {
    if (charCount == 0) return logPos;
    const int64_t n = static_cast<int64_t>(line.size());
    int64_t pos = logPos;
    int64_t count = charCount;
    if (count < 0) {
        // Columns past the end are one character each: skip them at once.
        if (pos - 1 > n) {
            const int64_t k = std::min(-count, pos - 1 - n);
            pos -= k;
            count += k;
        }
        while (pos > 1 && count < 0) {
            --pos;
            if (pos <= n && pos != 1 && Skippable(line, pos, flags)) continue;
            ++count;
        }
        return CheckedNarrow<int32_t>(pos);
    }
    while (pos < n && count > 0) {
        ++pos;
        if (Skippable(line, pos, flags)) continue;
        --count;
    }
    if ((flags & bpfAllowPastEol) != 0) pos += count;
    if (pos >= 1 && pos <= n) pos = MoveBackToStop(line, pos, flags);
    return CheckedNarrow<int32_t>(pos);
}

bool Utf8BytePosIsAtChar(std::string_view line, int32_t logPos, uint32_t flags) {
    const int64_t n = static_cast<int64_t>(line.size());
    if (logPos < 1) return false;
    if (logPos > n) return (flags & bpfAllowPastEol) != 0;
    const size_t i = static_cast<size_t>(logPos - 1);
    if (!Utf8IsCharStartAt(line, i)) return false;
    if (logPos == 1 || (flags & bpfNoCombining) != 0) return true;
    return !Utf8IsCombiningMarkAt(line, i);
}

int32_t Utf8BytePosAdjustToChar(std::string_view line, int32_t logPos, uint32_t flags) {
    const int64_t n = static_cast<int64_t>(line.size());
    if (logPos < 1 || logPos > n) return logPos;
    int64_t pos = logPos;
    if ((flags & bpfToNext) != 0) {
        while (pos <= n && Skippable(line, pos, flags)) ++pos;
        if ((flags & bpfAllowPastEol) == 0 && pos > n) pos = n;
    }
    if (pos >= 1 && pos <= n) pos = MoveBackToStop(line, pos, flags);
    return CheckedNarrow<int32_t>(pos);
}

// --- TVorLogicalPhysicalConvertor -------------------------------------------------

TVorLogicalPhysicalConvertor::TVorLogicalPhysicalConvertor(TVorEditStrings* lines) : lines_(lines) {}

void TVorLogicalPhysicalConvertor::PrepareWidthsForLine(int32_t lineIndex, bool force) {
    const int64_t textStamp = lines_->GetTextChangeStamp();
    const int64_t viewStamp = lines_->GetViewChangeStamp();
    if (!force && lineIndex == preparedLine_ && textStamp == textStamp_ && viewStamp == viewStamp_) return;
    if (lineIndex < 0 || lineIndex >= lines_->GetCount()) {
        preparedLine_ = -1;
        widthCount_ = 0;
        textStamp_ = textStamp;
        viewStamp_ = viewStamp;
        return;
    }
    int32_t len = 0;
    const char* text = lines_->GetPChar(lineIndex, len);
    if (len < 0 || (len > 0 && text == nullptr)) throw ERangeError("Range check error: invalid line text");
    if (allocatedCount_ < len) {
        widths_.assign(static_cast<size_t>(len), 0);
        widths_.shrink_to_fit();
        allocatedCount_ = len;
        shrinkCounter_ = 0;
    } else {
        const int32_t larger = std::max(len, widthCount_);
        if (std::max<int64_t>(4 * static_cast<int64_t>(larger), 1024) < allocatedCount_) {
            ++shrinkCounter_;
            if (shrinkCounter_ > 20) {
                const int32_t cut = std::max(larger, 1024);
                widths_.resize(static_cast<size_t>(cut));
                widths_.shrink_to_fit();
                allocatedCount_ = cut;
            }
        }
    }
    // Forget the held line first: should measuring fail, no half-filled
    // array may pass for the widths of the line held before, nor for the
    // empty widths of a line outside the list (index -1 is held then).
    preparedLine_ = -1;
    widthCount_ = 0;
    if (len > 0) lines_->DoGetPhysicalCharWidths(text, len, lineIndex, widths_.data());
    widthCount_ = len;
    textStamp_ = lines_->GetTextChangeStamp();
    viewStamp_ = lines_->GetViewChangeStamp();
    preparedLine_ = lineIndex;
}

void TVorLogicalPhysicalConvertor::AdoptWidthsForLine(int32_t lineIndex, std::vector<uint8_t> widths) {
    widths_ = std::move(widths);
    widthCount_ = CheckedNarrow<int32_t>(widths_.size());
    allocatedCount_ = widthCount_;
    textStamp_ = lines_->GetTextChangeStamp();
    viewStamp_ = lines_->GetViewChangeStamp();
    preparedLine_ = lineIndex;
}

const uint8_t* TVorLogicalPhysicalConvertor::CurrentWidths() const {
    return widthCount_ < 1 ? nullptr : widths_.data();
}

int32_t TVorLogicalPhysicalConvertor::CurrentLine() const {
    if (lines_->GetTextChangeStamp() != textStamp_ || lines_->GetViewChangeStamp() != viewStamp_) return -1;
    return preparedLine_;
}

// The conversions only pass indexes below widthCount_, and widthCount_ never
// exceeds the array (checked once per conversion by CheckWidthCount), so the
// per-byte accessors need no test of their own.
int32_t TVorLogicalPhysicalConvertor::CellsAt(int32_t i) const {
    return WidthCells(widths_[static_cast<size_t>(i)]);
}

bool TVorLogicalPhysicalConvertor::RtlAt(int32_t i) const {
    return WidthIsRtl(widths_[static_cast<size_t>(i)]);
}

void TVorLogicalPhysicalConvertor::CheckWidthCount() const {
    if (widthCount_ < 0 || static_cast<size_t>(widthCount_) > widths_.size())
        throw ERangeError("Range check error: width count beyond the width array");
}

int32_t TVorLogicalPhysicalConvertor::PhysicalToLogical(int32_t lineIndex, int32_t physPos, int32_t& offset,
                                                        TVorColumnConvertMode mode, uint32_t flags) {
    adjustedPhysColumn_ = physPos;
    unroundedByteColumn_ = physPos;
    unroundedOffset_ = 0;
    offset = 0;
    if (physPos < 1) return physPos;
    if (physPos == 1 && (mode == ccmBothStarts || mode == ccmDefault)) return 1;

    PrepareWidthsForLine(lineIndex);
    CheckWidthCount();
    const int32_t n = widthCount_;
    const bool startSide = mode == ccmBothStarts || mode == ccmDefault;  // a boundary column belongs to what follows
    // The byte after i and after any zero-width bytes that follow, 1-based.
    auto nextStart = [this, n](int32_t i) {
        ++i;
        while (i < n && CellsAt(i) == 0) ++i;
        return i + 1;
    };
    // Lands inside a character occupying [left, left + w): returns the byte
    // column by the rounding flags. `edgeOffset` counts from the character's
    // logical start edge.
    auto inside = [&](int32_t i, int32_t edgeOffset, int32_t startEdge, int32_t endEdge) {
        offset = edgeOffset;
        unroundedByteColumn_ = i + 1;
        unroundedOffset_ = edgeOffset;
        if (edgeOffset != 0) {
            if ((flags & lpfRoundToStart) != 0) {
                adjustedPhysColumn_ = startEdge;
                offset = 0;
                return i + 1;
            }
            if ((flags & lpfRoundToEnd) != 0) {
                adjustedPhysColumn_ = endEdge;
                offset = 0;
                return nextStart(i);
            }
        }
        return i + 1;
    };

    int64_t col = 1;
    int32_t i = 0;
    while (i < n) {
        const int32_t w = CellsAt(i);
        if (w == 0) {
            ++i;
            continue;
        }
        if (col == physPos && startSide) {
            unroundedByteColumn_ = i + 1;
            return i + 1;
        }
        if (!RtlAt(i)) {
            if (col + w <= physPos) {
                col += w;
                ++i;
                continue;
            }
            const int32_t c = static_cast<int32_t>(col);
            return inside(i, physPos - c, c, c + w);
        }
        // A right-to-left run up to the next left-to-right character start.
        int32_t runEnd = i;
        int64_t runWidth = 0;
        while (runEnd < n) {
            const int32_t rw = CellsAt(runEnd);
            if (rw != 0 && !RtlAt(runEnd)) break;
            runWidth += rw;
            ++runEnd;
        }
        const int64_t right = col + runWidth;
        if (right == physPos && (mode == ccmBothStarts || mode == ccmRunStarts)) {
            unroundedByteColumn_ = i + 1;
            return i + 1;
        }
        if (physPos >= right) {
            col = right;
            i = runEnd;
            continue;
        }
        // Walk the run in logical order from its right edge leftwards.
        int64_t r = right;
        for (int32_t k = i; k < runEnd; ++k) {
            const int32_t cw = CellsAt(k);
            if (cw == 0) continue;
            const int64_t left = r - cw;
            if (left < physPos) {
                const int32_t re = CheckedNarrow<int32_t>(r);
                return inside(k, re - physPos, re, CheckedNarrow<int32_t>(left));
            }
            r = left;
        }
        // physPos is the run's left edge: the run's logical end.
        if (runEnd < n) {
            unroundedByteColumn_ = runEnd + 1;
            return runEnd + 1;
        }
        col = r;
        if (r == physPos) {
            unroundedByteColumn_ = n + 1;
            return n + 1;
        }
        break;
    }
    // Past the end every column is one byte.
    offset = 0;
    const int32_t result = CheckedNarrow<int32_t>(static_cast<int64_t>(n) + 1 + (physPos - col));
    unroundedByteColumn_ = result;
    return result;
}

int32_t TVorLogicalPhysicalConvertor::PhysicalToLogicalShort(int32_t lineIndex, int32_t physPos) {
    int32_t offset = 0;
    return PhysicalToLogical(lineIndex, physPos, offset, ccmDefault, 0);
}

int32_t TVorLogicalPhysicalConvertor::LogicalToPhysical(int32_t lineIndex, int32_t logPos, int32_t& offset,
                                                        TVorColumnConvertMode mode, uint32_t flags) {
    adjustedByteColumn_ = logPos;
    if (logPos < 1) return logPos;
    if (logPos == 1 && offset == 0 && (mode == ccmBothStarts || mode == ccmDefault)) return 1;

    PrepareWidthsForLine(lineIndex);
    CheckWidthCount();
    const int32_t n = widthCount_;
    int64_t p = static_cast<int64_t>(logPos) - 1;
    if (p < n && CellsAt(static_cast<int32_t>(p)) == 0) {
        if ((flags & lpfRoundToStart) != 0) {
            while (p > 0 && CellsAt(static_cast<int32_t>(p)) == 0) --p;
        } else if ((flags & lpfRoundToEnd) != 0) {
            while (p < n && CellsAt(static_cast<int32_t>(p)) == 0) ++p;
        }
        adjustedByteColumn_ = static_cast<int32_t>(p + 1);
    }
    if (p < n) offset = std::min(offset, CellsAt(static_cast<int32_t>(p)) - 1);
    int64_t result = static_cast<int64_t>(offset) + 1;
    const bool beyond = p > n;
    if (p >= n) {
        result = p + 1 - n;
        if (result > 1) mode = ccmBothEnds;
        p = n;
        offset = 0;
    }
    const int32_t pi = static_cast<int32_t>(p);
    int64_t pending = 0;
    for (int32_t k = 0; k < pi; ++k) {
        const int32_t w = CellsAt(k);
        if (w == 0) continue;
        if (RtlAt(k)) {
            pending += w;
        } else {
            result += w + pending;
            pending = 0;
        }
    }
    if (pi < n && RtlAt(pi) && (pending > 0 || mode == ccmBothEnds || mode == ccmRunStarts)) {
        for (int32_t k = pi; k < n; ++k) {
            const int32_t w = CellsAt(k);
            if (w != 0 && !RtlAt(k)) break;
            result += w;
        }
        return CheckedNarrow<int32_t>(std::max<int64_t>(result, 1));
    }
    if (beyond || ((mode == ccmBothEnds || mode == ccmDefault) && (pi >= n || !RtlAt(pi)))) result += pending;
    // A zero-width byte with nothing before it never maps before column 1.
    return CheckedNarrow<int32_t>(std::max<int64_t>(result, 1));
}

int32_t TVorLogicalPhysicalConvertor::LogicalToPhysicalShort(int32_t lineIndex, int32_t logPos) {
    int32_t offset = 0;
    return LogicalToPhysical(lineIndex, logPos, offset, ccmDefault, 0);
}

}  // namespace vor
