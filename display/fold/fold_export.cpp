/*
 * Turns fold states into compact printable text and reads them back. The stream class holds one
 * string with a read position and supplies the number codes, the check character and the
 * back-reference packing; the coder class keeps such a stream for a single section. For writing,
 * nodes go in through AddFoldNode in text order and CloseSection then packs them into groups of
 * run lengths. For reading, ReadFoldNode must be offered the foldable nodes in the same order,
 * because runs count nodes instead of naming them. A failed number read yields -1, which ends in
 * an error state or an exception.
 */
#include "display/fold/fold_export.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

#include "base/editor_types.h"

namespace vor {

namespace {

// Values 0 to 80 are a single character at that position. Positions 81 to 84 are kept free to open
// a two-character number, and position 85 ('#') opens a longer one.
constexpr int32_t kNumOneChar = 81;
// The first value that needs the long form: 81 one-character values plus 4 leading characters
// times 86 second characters, 81 + 344 = 425.
constexpr int32_t kNumTwoChars = 425;
// Window of the back-reference search: keeps compressing linear in the
// text's length (the reader accepts any distance).
constexpr int32_t kCompressWindow = 4096;

// Built on the first call and shared afterwards. Bytes are indexed as unsigned char, since a plain
// char may be negative and would index before the array.
const std::array<int8_t, 256>& PositionTable() {
    static const std::array<int8_t, 256> table = [] {
        std::array<int8_t, 256> t{};
        t.fill(-1);
        for (size_t i = 0; i < kFoldExportChars.size(); ++i)
            t[static_cast<unsigned char>(kFoldExportChars[i])] = static_cast<int8_t>(i);
        return t;
    }();
    return table;
}

[[noreturn]] void FormatError() { throw EVorEditError("fold format error"); }

// Compress builds its references with the same number code that Expand reads, so the length it
// compares is the real cost of a reference.
std::string NumberText(int64_t n) {
    TVorEditFoldExportStream s;
    s.AppendNumber(n);
    return s.Text();
}

}  // namespace

int32_t FoldExportCharPos(char c) { return PositionTable()[static_cast<unsigned char>(c)]; }

// XORs the byte values, each multiplied by its 1-based position so that order matters, then folds
// the low three bytes of the result into one. For "0" the sum is 48 * 1 = 48, which gives the
// character at position 48, 'm'; an empty text gives '0'.
char FoldExportCheckChar(std::string_view text) {
    uint64_t h = 0;
    for (size_t i = 0; i < text.size(); ++i) h ^= static_cast<uint64_t>(static_cast<unsigned char>(text[i])) * (i + 1);
    h = ((h / 256) % 256) ^ (h % 256) ^ ((h / 65536) % 256);
    return kFoldExportChars[h % 86];
}

// ---------------------------------------------------------------- stream

void TVorEditFoldExportStream::AppendNumber(int64_t n) {
    if (n < 0) n = 0;
    if (n < kNumOneChar) {
        text_.push_back(kFoldExportChars[static_cast<size_t>(n)]);
    } else if (n < kNumTwoChars) {
        // For 100 the rest is 19, so the characters stand at positions 81 and 19, "{J". ReadNum
        // undoes it with 81 * 86 + 19 - 6885 = 100.
        text_.push_back(kFoldExportChars[static_cast<size_t>(81 + (n - 81) / 86)]);
        text_.push_back(kFoldExportChars[static_cast<size_t>((n - 81) % 86)]);
    } else {
        // The long form stores the amount above 425: 500 becomes '#' followed by 75 in base 43,
        // "#iW".
        text_.push_back('#');
        AppendBase43(n - kNumTwoChars);
    }
}

// Writes a number that marks its own end: the last digit uses positions 0 to 42, the digits before
// it positions 43 to 85. No separator is needed between numbers.
void TVorEditFoldExportStream::AppendBase43(int64_t n) {
    if (n <= 0) {
        text_.push_back('0');
        return;
    }
    std::string digits;
    // Digits come out lowest first, so the closing digit is made here and the string is appended
    // in reverse. For 75 this is 32 ('W'), then 43 + 1 = 44 ('i'), written as "iW".
    digits.push_back(kFoldExportChars[static_cast<size_t>(n % 43)]);
    n /= 43;
    while (n > 0) {
        digits.push_back(kFoldExportChars[static_cast<size_t>(43 + n % 43)]);
        n /= 43;
    }
    text_.append(digits.rbegin(), digits.rend());
}

void TVorEditFoldExportStream::AppendCheckChar() { text_.push_back(FoldExportCheckChar(text_)); }

// Changes the text even when the answer is false, so a second call would test and strip another
// character.
bool TVorEditFoldExportStream::CheckCharValid() {
    if (text_.empty()) return true;
    const char last = text_.back();
    text_.pop_back();
    // The text has just become shorter; a read position at its old end would otherwise lie beyond
    // it.
    if (pos_ > text_.size()) pos_ = text_.size();
    return FoldExportCheckChar(text_) == last;
}

std::string TVorEditFoldExportStream::PeekText(int32_t n) const {
    // All or nothing: fewer than n remaining characters give an empty string, not a shorter one.
    // The min keeps the unsigned subtraction from wrapping when the position is past the end.
    if (n < 0 || text_.size() - std::min(pos_, text_.size()) < static_cast<size_t>(n)) return std::string();
    return text_.substr(pos_, static_cast<size_t>(n));
}

std::string TVorEditFoldExportStream::ReadText(int32_t n) {
    std::string s = PeekText(n);
    // Moves by what PeekText returned, so a request that can't be met leaves the position where it
    // was.
    pos_ += s.size();
    return s;
}

// The buffer must have room for n bytes and gets no terminating zero. On failure neither the
// buffer nor the position changes.
bool TVorEditFoldExportStream::ReadBytes(char* buffer, int32_t n) {
    if (n < 0 || text_.size() - std::min(pos_, text_.size()) < static_cast<size_t>(n)) return false;
    std::copy_n(text_.data() + pos_, n, buffer);
    pos_ += static_cast<size_t>(n);
    return true;
}

std::string TVorEditFoldExportStream::ReadUpTo(std::string_view marker) {
    const size_t from = std::min(pos_, text_.size());
    size_t at = text_.find(marker, from);
    if (at == std::string::npos) at = text_.size();
    // The marker itself is not consumed, so the next reader still finds it.
    pos_ = at;
    return text_.substr(from, at - from);
}

int32_t TVorEditFoldExportStream::DistanceToChar(char c) const {
    if (pos_ >= text_.size()) return -1;
    const size_t at = text_.find(c, pos_);
    if (at == std::string::npos) return -1;
    return static_cast<int32_t>(at - pos_);
}

// Reads digits until one from the lower half of the alphabet closes the number. Text that ends
// before such a digit is malformed, and the characters read up to a failure stay consumed.
int32_t TVorEditFoldExportStream::ReadBase43() {
    int64_t value = 0;
    while (pos_ < text_.size()) {
        const int32_t p = FoldExportCharPos(text_[pos_++]);
        if (p < 0) return -1;
        if (p >= 43) {
            value = value * 43 + (p - 43);
        } else {
            value = value * 43 + p;
            return value > INT32_MAX ? -1 : static_cast<int32_t>(value);
        }
        // Checked after each leading digit: the value is then within 32 bits before the next
        // multiplication by 43, so the 64-bit accumulator can't overflow.
        if (value > INT32_MAX) return -1;
    }
    return -1;
}

int32_t TVorEditFoldExportStream::ReadNum() {
    if (pos_ >= text_.size()) return -1;
    const int32_t p = FoldExportCharPos(text_[pos_++]);
    if (p < 0) return -1;
    if (p < kNumOneChar) return p;
    if (p == 85) {
        const int32_t rest = ReadBase43();
        // Tested before the addition, which could otherwise overflow a 32-bit integer.
        if (rest < 0 || rest > INT32_MAX - kNumTwoChars) return -1;
        return rest + kNumTwoChars;
    }
    if (pos_ >= text_.size()) return -1;
    const int32_t q = FoldExportCharPos(text_[pos_++]);
    if (q < 0) return -1;
    // 6885 is 81 * 86 - 81, so position 81 followed by position 0 gives 81, the first value after
    // the one-character range.
    return p * 86 + q - 6885;
}

// Works from the end of the text to its start. A replacement leaves the characters before it
// alone, so distances are counted in unpacked text, which is what Expand has in hand when it
// reaches the reference. The alphabet contains neither bracket, which leaves '[' and ']' free to
// mark references.
void TVorEditFoldExportStream::Compress() {
    // Positions are 1-based as in the description of the form.
    auto at = [&](int64_t p) { return text_[static_cast<size_t>(p - 1)]; };
    int64_t limit = static_cast<int64_t>(text_.size());
    int64_t j = limit - 3;
    while (j >= 4) {
        int64_t bestLen = 0, bestI = 0, bestJ = 0;
        const int64_t lowest = std::max<int64_t>(1, j - kCompressWindow);
        for (int64_t i = j - 3; i >= lowest; --i) {
            if (at(i) != at(j) || at(i + 1) != at(j + 1) || at(i + 2) != at(j + 2)) continue;
            // A three-character match is grown forward, then backward. Both loops keep the source
            // from running into the copy, so the length stays at or below the distance, as Expand
            // demands.
            int64_t l = 3, ii = i, jj = j;
            while (ii + l < jj && jj + l < limit - 1 && at(ii + l) == at(jj + l)) ++l;
            while (ii > 1 && ii + l < jj && at(ii - 1) == at(jj - 1)) {
                --ii;
                --jj;
                ++l;
            }
            const int64_t d = jj - ii;
            // A coarse filter by distance; the exact gain is tested on the finished replacement.
            // Four characters at distance 100 pass here, but the reference would also take four
            // characters and is dropped below. On equal length the nearer source wins, since i
            // runs downward and the comparison is strict.
            if ((d < 81 || l > 3) && (d < 469 || l > 4) && (d < 2274 || l > 5) && l > bestLen) {
                bestLen = l;
                bestI = ii;
                bestJ = jj;
            }
        }
        std::string replacement;
        const int64_t d = bestJ - bestI;
        if (bestLen > 3)
            replacement = "[" + NumberText(d) + NumberText(bestLen);
        else if (bestLen == 3 && d <= 80)
            replacement = "]" + NumberText(d);
        if (!replacement.empty() && static_cast<int64_t>(replacement.size()) < bestLen) {
            text_.replace(static_cast<size_t>(bestJ - 1), static_cast<size_t>(bestLen), replacement);
            limit = bestI;
            // Goes on left of the replaced copy, in text that still has its original positions.
            j = bestJ - 3;
        } else {
            --j;
        }
    }
    pos_ = 0;
}

// The text is moved into a second stream and rebuilt in out. After an exception this stream's text
// can't be relied on. Example: "abcd]4" copies three characters from four back and becomes
// "abcdabc"; "abcdef[64" copies four from six back and becomes "abcdefabcd".
void TVorEditFoldExportStream::Expand() {
    TVorEditFoldExportStream in(std::move(text_));
    std::string out;
    while (!in.AtEnd()) {
        const char c = in.ReadText(1)[0];
        int64_t distance = 0, length = 0;
        if (c == '[') {
            distance = in.ReadNum();
            length = in.ReadNum();
            // A failed ReadNum gives -1 and is caught here too. With the distance at least the
            // length, the copy reads just characters that were there before it began.
            if (distance < 0 || length < 1 || distance < length) FormatError();
        } else if (c == ']') {
            distance = in.ReadNum();
            length = 3;
            if (distance < 3) FormatError();
        } else {
            out.push_back(c);
            if (out.size() > kFoldExportMaxExpanded) FormatError();
            continue;
        }
        // A distance beyond the text produced so far would put the start of the copy before the
        // string.
        if (distance > static_cast<int64_t>(out.size()) ||
            out.size() + static_cast<size_t>(length) > kFoldExportMaxExpanded)
            FormatError();
        const size_t from = out.size() - static_cast<size_t>(distance);
        for (int64_t k = 0; k < length; ++k) out.push_back(out[from + static_cast<size_t>(k)]);
    }
    text_ = std::move(out);
    pos_ = 0;
}

// ---------------------------------------------------------------- coder: writing

TVorEditFoldExportCoder::TVorEditFoldExportCoder(int32_t foldType) : foldType_(foldType) {
    section_.AppendText(" T");
    section_.AppendBase43(foldType);
}

void TVorEditFoldExportCoder::AddFoldNode(int32_t column, int32_t line, int32_t length, int32_t kind) {
    // The list must start with a folded or hidden node, because that node opens the first group.
    // Open nodes ahead of it are implied: the reader answers open until it reaches the stored
    // position.
    if (kind == kOpen && entries_.empty()) return;
    if (entries_.size() == entries_.capacity()) entries_.reserve(std::max<size_t>(1000, entries_.size() * 2));
    entries_.push_back({column, line, kind == kOpen ? 0 : std::max(length, 0), kind});
    if (kind == kFolded) hasFolded_ = true;
    if (kind == kHidden) hasHidden_ = true;
}

// Packs the entries into groups. A group stores its first node in full (line, column, length) and
// then run lengths of nodes of equal kind. The result is appended to section_, so a second call
// would write the nodes again.
std::string TVorEditFoldExportCoder::CloseSection() {
    if (!hasFolded_ && !hasHidden_) return std::string();
    const bool mixed = hasFolded_ && hasHidden_;
    // Doubling columns and run counts in a mixed section frees their low bit for the kind.
    const int32_t mult = mixed ? 2 : 1;
    if (mixed)
        section_.AppendText(" h");
    else if (hasHidden_)
        section_.AppendText(" H");
    // In a mixed section a run's low bit says how the kind changes from the
    // run before: set for open or folded to hidden and for hidden to folded,
    // clear for open to folded and for folded or hidden to open.
    auto switchBit = [](int32_t from, int32_t to) {
        return (to == kHidden && from != kHidden) || (from == kHidden && to == kFolded) ? 1 : 0;
    };
    const size_t count = entries_.size();
    int64_t lastLine = 0;
    size_t i = 0;
    while (i < count) {
        const TVorEditFoldExportCoderEntry& first = entries_[i];
        // Lines are stored relative to the first node of the previous group, which keeps the
        // numbers short; ReadFirstNode adds them up again.
        section_.AppendBase43(first.Line - lastLine);
        lastLine = first.Line;
        section_.AppendNumber(static_cast<int64_t>(first.Column) * mult + (mixed && first.Kind == kHidden ? 1 : 0));
        section_.AppendNumber(first.Length);
        // Sums the lengths of the nodes in the runs, without the first node. The reader builds the
        // same sum and compares it at the end of the group.
        int64_t sum = 0;
        int32_t prevKind = first.Kind;
        const TVorEditFoldExportCoderEntry* lastCovered = nullptr;
        bool firstRun = true;
        bool pendingZero = false;
        bool groupEnded = false;
        size_t j = i + 1;
        while (j < count && !groupEnded) {
            const int32_t kind = firstRun ? first.Kind : entries_[j].Kind;
            int64_t n = 0, runLength = 0;
            int32_t prevLine = first.Line;
            const size_t runStart = j;
            while (j < count && entries_[j].Kind == kind) {
                const TVorEditFoldExportCoderEntry& e = entries_[j];
                // A run takes at most 76 nodes. It also ends the group once its lengths add up to
                // more than 75, at a gap of over 500 lines between two of its nodes, or more than
                // 2500 lines below the first node. The next group then starts with a fully stored
                // node that the reader can check.
                if (n > 75 || runLength > 75 || (n > 0 && e.Line - prevLine > 500) ||
                    static_cast<int64_t>(e.Line) - first.Line > 2500) {
                    groupEnded = true;
                    break;
                }
                ++n;
                runLength += e.Length;
                prevLine = e.Line;
                ++j;
            }
            if (n == 0) {
                // The first run continues the first node's kind. When the next node has another
                // kind that run is empty, and its 0 is held back until some other run is really
                // written.
                if (firstRun && !groupEnded) pendingZero = true;
                firstRun = false;
                continue;
            }
            // Open nodes after the last folded or hidden one are not written.
            if (kind == kOpen && (j >= count || groupEnded)) {
                j = runStart;
                break;
            }
            if (pendingZero) section_.AppendNumber(0);
            pendingZero = false;
            section_.AppendNumber(n * mult + (mixed && !firstRun ? switchBit(prevKind, kind) : 0));
            sum += runLength;
            prevKind = kind;
            lastCovered = &entries_[j - 1];
            firstRun = false;
        }
        while (j < count && entries_[j].Kind == kOpen) ++j;
        // The open nodes were just skipped, so the next group begins at a folded or hidden one, as
        // a group must.
        if (j < count) {
            section_.AppendText(" p");
            section_.AppendBase43(sum);
            i = j;
            continue;
        }
        // The closing check is written just for sections whose last group has a sum above 10; the
        // reader accepts an end without it.
        if (sum > 10 && lastCovered != nullptr) {
            section_.AppendText(" P");
            section_.AppendBase43(sum);
            section_.AppendBase43(lastCovered->Line - first.Line);
            section_.AppendNumber(lastCovered->Column);
        }
        i = count;
    }
    return section_.Text();
}

// ---------------------------------------------------------------- coder: reading

TVorEditFoldExportCoder::TVorEditFoldExportCoder(TVorEditFoldExportStream& description) {
    // Takes one section and leaves the description at the next " T", so building coders one after
    // another walks through the sections. Numbers contain no space, so the marker can't occur
    // inside one.
    if (description.PeekText(2) != " T") {
        readState_ = rsError;
        return;
    }
    description.ReadText(2);
    const int32_t type = description.ReadBase43();
    if (type < 0) {
        readState_ = rsError;
        return;
    }
    foldType_ = type;
    // The section runs up to the next " T".
    section_ = TVorEditFoldExportStream(description.ReadUpTo(" T"));
}

bool TVorEditFoldExportCoder::ReadFirstNode() {
    const int32_t delta = section_.ReadBase43();
    const int32_t column = section_.ReadNum();
    const int32_t length = section_.ReadNum();
    // A failed read is -1 in any of the three. lastLine_ is 64 bits wide, so the sum is tested
    // before it is narrowed.
    if (delta < 0 || column < 0 || length < 0 || lastLine_ + delta > INT32_MAX) return false;
    nodeLine_ = static_cast<int32_t>(lastLine_ + delta);
    if (mixed_) {
        // In a mixed section a stored column of 11 means a hidden node at column 5, and 10 a
        // folded one at the same column.
        nodeKind_ = (column & 1) != 0 ? kHidden : kFolded;
        nodeColumn_ = column / 2;
    } else {
        nodeKind_ = sectionKind_;
        nodeColumn_ = column;
    }
    nodeLength_ = length;
    nodePending_ = true;
    return true;
}

// Compares the stored sum, last line and last column with those gathered while the nodes were
// matched, which shows whether the text still has the same nodes.
bool TVorEditFoldExportCoder::ReadTrailer() {
    const int32_t sum = section_.ReadBase43();
    const int32_t lineDelta = section_.ReadBase43();
    const int32_t column = section_.ReadNum();
    return sum >= 0 && sum == sum_ && lineDelta >= 0 && groupFirstLine_ + lineDelta == lastCoveredLine_ &&
           column == lastCoveredColumn_;
}

int32_t TVorEditFoldExportCoder::ReadAfterNode(int64_t& run) {
    run = 0;
    if (section_.AtEnd()) return rsDone;
    const std::string marker = section_.PeekText(2);
    if (marker == " P") {
        section_.ReadText(2);
        return ReadTrailer() ? rsDone : rsError;
    }
    if (marker == " p") {
        section_.ReadText(2);
        const int32_t sum = section_.ReadBase43();
        if (sum < 0 || sum != sum_) return rsError;
        return rsFirstNode;
    }
    const int32_t n = section_.ReadNum();
    if (n < 0) return rsError;
    // The count is handed over as stored; in a mixed section the caller still has to split off the
    // low bit.
    run = n;
    return rsRuns;
}

int32_t TVorEditFoldExportCoder::ReadFoldNode(int32_t column, int32_t line, int32_t length) {
    if (readState_ == rsStart) {
        // The section's marker is read at the first node. Without one the section is purely
        // folded, and the two characters seen belong to its first number.
        const std::string marker = section_.PeekText(2);
        if (marker == " H") {
            section_.ReadText(2);
            sectionKind_ = kHidden;
        } else if (marker == " h") {
            section_.ReadText(2);
            mixed_ = true;
        } else {
            sectionKind_ = kFolded;
        }
        readState_ = rsFirstNode;
    }
    // Steps that give no answer, such as empty runs, loop within one call; 64 of them in a row
    // count as malformed.
    for (int guard = 0; guard < 64; ++guard) {
        switch (readState_) {
            case rsFirstNode: {
                if (!nodePending_ && !ReadFirstNode()) {
                    readState_ = rsError;
                    return kUnusable;
                }
                // A node ahead of the stored one is open, and the stored one stays pending for
                // later calls. With stored column 8 on the same line, column 6 is open, 7 to 9 are
                // taken as the node, and 10 is an error.
                if (line < nodeLine_ || (line == nodeLine_ && column + 1 < nodeColumn_)) return kOpen;
                // A hidden fold is stored with one line more than the length passed in here.
                const int32_t stored = length + (nodeKind_ == kHidden ? 1 : 0);
                if (line != nodeLine_ || std::abs(column - nodeColumn_) > 1 || stored != nodeLength_) {
                    readState_ = rsError;
                    return kUnusable;
                }
                nodePending_ = false;
                lastLine_ = nodeLine_;
                groupFirstLine_ = nodeLine_;
                sum_ = 0;
                currentKind_ = nodeKind_;
                lastCoveredLine_ = nodeLine_;
                lastCoveredColumn_ = nodeColumn_;
                int64_t run = 0;
                const int32_t next = ReadAfterNode(run);
                if (next == rsRuns) {
                    // The first run goes on with the first node's kind; in a
                    // mixed section its count is doubled like every run's.
                    runCount_ = mixed_ ? run / 2 : run;
                    readState_ = rsRuns;
                } else {
                    readState_ = static_cast<TReadState>(next);
                }
                return nodeKind_;
            }
            case rsRuns: {
                if (runCount_ == 0) {
                    // The current run is used up. What follows is read now, and the node in hand
                    // is then judged by it.
                    int64_t n = 0;
                    const int32_t next = ReadAfterNode(n);
                    if (next != rsRuns) {
                        readState_ = static_cast<TReadState>(next);
                        if (readState_ == rsDone) return kOpen;
                        continue;  // a first node or an error
                    }
                    if (mixed_) {
                        const bool bit = (n & 1) != 0;
                        n /= 2;
                        if (bit)
                            currentKind_ = currentKind_ == kHidden ? kFolded : kHidden;
                        else
                            currentKind_ = currentKind_ == kOpen ? kFolded : kOpen;
                    } else {
                        // With a single kind, runs simply alternate between that kind and open, so
                        // no bit is needed.
                        currentKind_ = currentKind_ == kOpen ? sectionKind_ : kOpen;
                    }
                    runCount_ = n;
                    continue;
                }
                --runCount_;
                // Must count as CloseSection does, hidden folds with their extra line and open
                // nodes with nothing, or the sum check fails.
                if (currentKind_ != kOpen) sum_ += static_cast<int64_t>(length) + (currentKind_ == kHidden ? 1 : 0);
                lastCoveredLine_ = line;
                lastCoveredColumn_ = column;
                return currentKind_;
            }
            case rsDone: return kOpen;
            default: return kUnusable;
        }
    }
    readState_ = rsError;
    return kUnusable;
}

}  // namespace vor
