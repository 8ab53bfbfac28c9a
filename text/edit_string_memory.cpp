// The line array of the line store: compact line records over shared text
// blocks (see text/edit_string_list.h).

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/count_guard.h"
#include "text/edit_string_list.h"
#include "text/line_limit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vor {

namespace {

// A line record is one 64-bit word: bits 0 to 47 hold the address of the text, bits 48 to 61 its
// length, bits 62 and 63 the line flags. Five bytes at 0x1000 with flag value 1 make
// 0x4005000000001000. Address zero stands for an empty line, so an all-zero word is an empty line
// without flags.
constexpr uint64_t kAddressMask = (uint64_t{1} << 48) - 1;
constexpr int kLengthShift = 48;
constexpr uint64_t kLengthMask = 0x3FFF;
constexpr int kFlagShift = 62;
constexpr uint64_t kFlagBits = uint64_t{3} << kFlagShift;
// Blocks in which AppendLines packs line texts: they start small and double
// up to this size.
constexpr size_t kPackBlockSize = size_t{1} << 20;
// With each new pack block the size doubles: 4 KiB, 8 KiB and so on, so the ninth block is the
// first of 1 MiB.
constexpr size_t kFirstPackBlockSize = size_t{4} << 10;
// Texts from this size on get pages of their own, mapped in one call.
constexpr size_t kMappedBlockSize = size_t{8} << 20;

// Gives the view of an empty line a data pointer that is not null.
const char kEmptyText[1] = {'\0'};

uint64_t AddressOf(uint64_t bits) { return bits & kAddressMask; }
// The shift brings the two flag bits down as well, so the mask must cut them off.
uint32_t LengthField(uint64_t bits) { return static_cast<uint32_t>((bits >> kLengthShift) & kLengthMask); }

// The first CR or LF in [p, end), or end.
const char* FindLineBreak(const char* p, const char* end) {
#if defined(__SSE2__)
    // Sixteen bytes are compared per step. The load needs no alignment, and the loop stops when
    // fewer than 16 bytes remain, so nothing past `end` is read; the plain loop below finishes the
    // tail.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        // Bit n of the mask stands for byte n, so the lowest set bit is the earliest break: mask
        // 0b101000 gives p + 3.
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\n' && *p != '\r') ++p;
    return p;
}

// Steps over the break at `p`. CR LF is one break under both rules, LF CR
// only under LfCrAsOneBreak. `kind` gets 2 for CR LF, 3 for CR, 4 for LF.
const char* SkipLineBreak(const char* p, const char* end, TVorLineSplitRule rule, int32_t& kind) {
    // Reads without a check, so the caller must have found a break at `p` and `p` must lie before
    // `end`.
    const char c = *p++;
    kind = c == '\r' ? 3 : 4;
    // Two equal characters are two breaks, hence the test against `c`: LF LF leaves an empty line
    // between them. LF CR taken as one break still reports 4.
    if (p < end && *p != c && (*p == '\n' || *p == '\r') && (rule == TVorLineSplitRule::LfCrAsOneBreak || c == '\r')) {
        if (c == '\r') kind = 2;
        ++p;
    }
    return p;
}

void* CheckedMalloc(size_t size) {
    // malloc may answer a request for zero bytes with null, which would look like a failure, so at
    // least one byte is asked for.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// Rounds up to whole pages: with 4096-byte pages, 8388609 bytes become 8392704. Mapping and
// unmapping both go through here, so they agree on the length although the block stores only the
// size asked for.
size_t MappedLength(size_t size) {
#if defined(__linux__)
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
#else
    return size;
#endif
}

// A block for `size` bytes; `mapped` tells how it must be freed.
char* AllocateBlock(size_t size, bool& mapped) {
    mapped = false;
#if defined(__linux__)
    if (size >= kMappedBlockSize) {
        // Every page is written at once: populated in one step rather than
        // one fault per page.
        void* p = mmap(nullptr, MappedLength(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                       -1, 0);
        // A failed mapping is no error: control falls through to malloc with `mapped` still false,
        // so the block is later freed the matching way.
        if (p != MAP_FAILED) {
            mapped = true;
            return static_cast<char*>(p);
        }
    }
#endif
    return static_cast<char*>(CheckedMalloc(size));
}

}  // namespace

// Entry 0 of blocks_ is a placeholder that never holds text, which lets block number 0 mean "no
// block" in FindBlock and its callers.
TVorEditStringMemory::TVorEditStringMemory()
    : TVorEditStorageMem(static_cast<int32_t>(sizeof(TLineRecord))),
      storages_(std::make_unique<TVorManagedStorageMemList>()),
      blocks_(1) {}

TVorEditStringMemory::~TVorEditStringMemory() {
    // Texts of their own are found through the lines; everything else goes
    // block by block.
    if (ownTexts_ > 0) {
        const int32_t rows = Materialised();
        for (int32_t i = 0; i < rows && ownTexts_ > 0; ++i) {
            const uint64_t address = AddressOf(SlotRecord(i)->bits);
            // A text that lies in no block was allocated singly by SetLineText. The loop can stop
            // as soon as ownTexts_ reaches zero.
            if (address != 0 && FindBlock(address) == 0) {
                std::free(reinterpret_cast<void*>(address));
                --ownTexts_;
            }
        }
    }
    for (TTextBlock& b : blocks_) FreeBlockData(b);
}

// Frees the text in the way it was obtained: by its owning string, by munmap or by free. Data is
// null afterwards, so a second call does nothing, and loops over blocks_ may pass entry 0 and
// entries that were given up.
void TVorEditStringMemory::FreeBlockData(TTextBlock& block) {
    if (block.data == nullptr) return;
    if (block.owner) {
        block.owner.reset();
    } else if (block.mapped) {
#if defined(__linux__)
        munmap(block.data, MappedLength(static_cast<size_t>(block.size)));
#endif
    } else {
        std::free(block.data);
    }
    block.data = nullptr;
}

TVorEditStringMemory::TLineRecord& TVorEditStringMemory::Rec(int32_t index) {
    return *reinterpret_cast<TLineRecord*>(ItemPointer(index));
}

// A row at or beyond Materialised() has no slot and reads as the zero record, an empty line
// without flags. Reading therefore creates no slot.
TVorEditStringMemory::TLineRecord TVorEditStringMemory::RecAt(int32_t index) const {
    CheckIndex(index, Count());
    if (index >= Materialised()) return TLineRecord{0};
    // The row has its slot already: read it without ItemPointer's checks.
    return *reinterpret_cast<const TLineRecord*>(SlotPointer(SlotOf(index)));
}

// Answers null for a row without a slot, which has no text to release. Loops that stay below
// Materialised() may use the result unchecked.
TVorEditStringMemory::TLineRecord* TVorEditStringMemory::SlotRecord(int32_t row) {
    if (row >= Materialised()) return nullptr;
    return reinterpret_cast<TLineRecord*>(SlotPointer(SlotOf(row)));
}

std::string_view TVorEditStringMemory::TextOf(TLineRecord rec) const {
    const uint64_t address = AddressOf(rec.bits);
    if (address == 0) return std::string_view(kEmptyText, 0);
    uint32_t length = LengthField(rec.bits);
    // The field holds kLongLength as a marker when the true length is too big for it. The true one
    // is kept in longLengths_ under the text's address, and `at` throws if that entry is gone.
    if (length == kLongLength) length = longLengths_.at(address);
    return std::string_view(reinterpret_cast<const char*>(address), length);
}

std::string_view TVorEditStringMemory::LineText(int32_t index) const { return TextOf(RecAt(index)); }

int32_t TVorEditStringMemory::LineLength(int32_t index) const {
    return static_cast<int32_t>(LineText(index).size());
}

// Packs address, length and flags into a word, but takes no block reference; that is up to the
// caller. For a long text it also enters the length in longLengths_, an entry that ReleaseText
// removes with the record.
TVorEditStringMemory::TLineRecord TVorEditStringMemory::MakeRecord(const char* data, size_t length,
                                                                  uint64_t flags) {
    const auto address = reinterpret_cast<uint64_t>(data);
    // Higher address bits would spill into the length and flag fields.
    if ((address & ~kAddressMask) != 0) throw ERangeError("Range check error: text address beyond 48 bits");
    uint64_t lengthField = length;
    if (length >= kLongLength) {
        if (length > static_cast<uint64_t>(kVorMaxLineBytes)) throw ERangeError("Range check error: line too long");
        longLengths_[address] = static_cast<uint32_t>(length);
        lengthField = kLongLength;
    }
    return TLineRecord{(flags & kFlagBits) | (lengthField << kLengthShift) | address};
}

// Takes over `data` at once: if registering the block fails, the text is freed here and the caller
// must not free it again. The block holds no references yet, so the caller adds them, or sets one
// and calls UnrefBlock to get rid of it.
uint32_t TVorEditStringMemory::NewBlock(char* data, int64_t size, bool mapped, std::unique_ptr<std::string> owner) {
    TTextBlock block;
    block.data = data;
    block.size = size;
    block.mapped = mapped;
    block.owner = std::move(owner);
    uint32_t slot = 0;
    try {
        if (freeBlocks_.empty()) {
            if (blocks_.size() >= std::numeric_limits<uint32_t>::max())
                throw ERangeError("Range check error: too many text blocks");
            blocks_.emplace_back();
            slot = static_cast<uint32_t>(blocks_.size() - 1);
        } else {
            slot = freeBlocks_.back();
        }
        blockByAddress_.emplace(reinterpret_cast<uint64_t>(data), slot);
    } catch (...) {
        FreeBlockData(block);
        throw;
    }
    // The slot leaves the free list only after the address map has taken the block, so a failed
    // insertion leaves the slot available for the next call.
    if (!freeBlocks_.empty() && freeBlocks_.back() == slot) freeBlocks_.pop_back();
    blocks_[slot] = std::move(block);
    blockBytes_ += size;
    return slot;
}

// Drops `count` references in one step. With the last one the block is freed and its slot number
// becomes available to NewBlock, so a block number must not be used once its references are gone.
void TVorEditStringMemory::UnrefBlock(uint32_t block, uint32_t count) {
    TTextBlock& b = blocks_[block];
    if (b.refs < count) throw std::logic_error("a text block let go of more often than held");
    if ((b.refs -= count) > 0) return;
    // The map entry is found by the block's address, so it has to go before FreeBlockData sets
    // that address to null.
    blockByAddress_.erase(reinterpret_cast<uint64_t>(b.data));
    blockBytes_ -= b.size;
    FreeBlockData(b);
    b = TTextBlock{};
    freeBlocks_.push_back(block);
}

// Finds the last block that starts at or before the address, then checks that the address lies
// inside it. With blocks at 1000 (100 bytes) and 2000 (50 bytes), 1050 belongs to the first, while
// 1100 is just past its end and gives 0.
uint32_t TVorEditStringMemory::FindBlock(uint64_t address) const {
    auto it = blockByAddress_.upper_bound(address);
    if (it == blockByAddress_.begin()) return 0;
    --it;
    const TTextBlock& b = blocks_[it->second];
    return address < it->first + static_cast<uint64_t>(b.size) ? it->second : 0;
}

// Lets go of the record's text and leaves the line empty, but with its flags. A text in a block
// gives up one reference; a text of its own is freed and taken out of ownTexts_ and ownBytes_. A
// record that is already empty stays as it is.
void TVorEditStringMemory::ReleaseText(TLineRecord& rec) {
    const uint64_t address = AddressOf(rec.bits);
    if (address == 0) return;
    size_t length = LengthField(rec.bits);
    if (length == kLongLength) {
        // The true length is read before the entry is erased, because ownBytes_ must fall by
        // exactly what SetLineText added.
        auto it = longLengths_.find(address);
        length = it->second;
        longLengths_.erase(it);
    }
    rec.bits &= kFlagBits;
    if (const uint32_t block = FindBlock(address); block != 0) {
        UnrefBlock(block);
    } else {
        std::free(reinterpret_cast<void*>(address));
        --ownTexts_;
        ownBytes_ -= static_cast<int64_t>(length);
    }
}

void TVorEditStringMemory::SetLineText(int32_t index, std::string_view text) {
    TLineRecord& rec = Rec(index);
    if (text.empty()) {
        ReleaseText(rec);
    } else {
        CheckedNarrow<int32_t>(text.size());
        // Copy first: the text may lie in the block this line lets go of.
        char* data = static_cast<char*>(CheckedMalloc(text.size()));
        std::memcpy(data, text.data(), text.size());
        TLineRecord made{};
        try {
            made = MakeRecord(data, text.size(), 0);
        } catch (...) {
            // Until the record is made nothing else knows of the copy, so a failure must free it
            // here. The line still has its old text then.
            std::free(data);
            throw;
        }
        ++ownTexts_;
        ownBytes_ += static_cast<int64_t>(text.size());
        // The old text goes only after the new record exists. Both are allocated at the same time,
        // so their addresses differ and erasing the old entry in longLengths_ cannot hit the new
        // one.
        ReleaseText(rec);
        rec.bits = (rec.bits & kFlagBits) | made.bits;
    }
    if (storageLock_ == 0) storages_->CallLineTextChanged(index, 1);
}

TVorObject* TVorEditStringMemory::LineObject(int32_t index) const {
    CheckIndex(index, Count());
    // The object array is made only when a first object is set; until then each line reads as
    // having none.
    return objects_ == nullptr ? nullptr : objects_->Item(index);
}

// The array is brought to the capacity and count of the lines before it is installed, so a failure
// on the way leaves objects_ null rather than half sized.
void TVorEditStringMemory::EnsureObjects() {
    if (objects_ != nullptr) return;
    auto objects = std::make_unique<TVorEditStorageMemPod<TVorObject*>>();
    objects->SetCapacity(Capacity());
    objects->SetCount(Count());
    objects_ = std::move(objects);
}

void TVorEditStringMemory::SetLineObject(int32_t index, TVorObject* object) {
    CheckIndex(index, Count());
    // Without an array the line already reads as null, so none is made just to store a null.
    if (object == nullptr && objects_ == nullptr) return;
    EnsureObjects();
    objects_->Item(index) = object;
}

TVorEditStringFlags TVorEditStringMemory::LineFlags(int32_t index) const {
    return TVorEditStringFlags::FromBits(static_cast<uint32_t>(RecAt(index).bits >> kFlagShift));
}

void TVorEditStringMemory::SetLineFlags(int32_t index, TVorEditStringFlags flags) {
    TLineRecord& rec = Rec(index);
    rec.bits = (rec.bits & ~kFlagBits) | (static_cast<uint64_t>(flags.Bits() & 3u) << kFlagShift);
    // This method only raises mayHoldUnsaved_ and never lowers it, even when the flags are cleared
    // later. True therefore means that such a line may exist, not that one does.
    if (flags.Contains(sfModified) && !flags.Contains(sfSaved)) mayHoldUnsaved_ = true;
}

// Keeps the object array and the attached storages at the same capacity as the lines. The check
// comes first, so a refused value changes none of them.
void TVorEditStringMemory::SetCapacity(int32_t newCapacity) {
    if (newCapacity < Count()) throw ERangeError("Range check error: capacity below the count");
    if (objects_ != nullptr) objects_->SetCapacity(newCapacity);
    TVorEditStorageMem::SetCapacity(newCapacity);
    storages_->SetCapacity(newCapacity);
}

// Frees blocks whole without counting references down, so no text outside the rows may still point
// into them; SetCount checks that first. The records are not cleared one by one and hold dead
// addresses until the rows are dropped at the end.
void TVorEditStringMemory::ReleaseAllTexts() {
    const int32_t rows = Materialised();
    if (ownTexts_ > 0) {
        for (int32_t i = 0; i < rows; ++i) {
            const uint64_t address = AddressOf(SlotRecord(i)->bits);
            if (address != 0 && FindBlock(address) == 0) std::free(reinterpret_cast<void*>(address));
        }
    }
    for (TTextBlock& b : blocks_) FreeBlockData(b);
    blocks_.clear();
    // Puts back the placeholder entry, so that the next block again gets a number other than 0.
    blocks_.emplace_back();
    freeBlocks_.clear();
    blockByAddress_.clear();
    longLengths_.clear();
    ownTexts_ = 0;
    ownBytes_ = 0;
    blockBytes_ = 0;
    ForgetRowsFrom(0);
}

void TVorEditStringMemory::SetCount(int32_t newCount) {
    const int32_t old = Count();
    if (newCount == old) return;
    if (newCount < 0 || newCount > Capacity())
        throw ERangeError("Range check error: count " + std::to_string(newCount) + " for capacity " +
                          std::to_string(Capacity()));
    if (newCount < old) {
        // The short way needs both conditions: a storage would have to hear of each line, and held
        // texts may point into the very blocks that would be freed.
        if (newCount == 0 && storages_->Count() == 0 && heldTexts_ == 0) {
            // All lines go and nobody hears of each: blocks are freed whole.
            ReleaseAllTexts();
            if (objects_ != nullptr) objects_->SetCount(0);
        } else {
            for (int32_t i = newCount; i < old; ++i) {
                if (TLineRecord* rec = SlotRecord(i)) {
                    ReleaseText(*rec);
                    // ReleaseText keeps the flags, so the word is cleared as well; otherwise a row
                    // added here later could start with the flags of the deleted line.
                    rec->bits = 0;
                }
                if (objects_ != nullptr && i < objects_->Count()) objects_->Item(i) = nullptr;
                // The storages hear of the emptied line while it still counts as a line; the count
                // drops only after the loop.
                if (storageLock_ == 0 && storages_->Count() > 0) storages_->CallLineTextChanged(i, 1);
            }
        }
    }
    TVorEditStorageMem::SetCount(newCount);
    if (objects_ != nullptr) objects_->SetCount(newCount);
    storages_->SetCount(newCount);
    if (storageLock_ == 0) {
        if (newCount < old)
            storages_->CallDeletedLines(newCount, old - newCount);
        else
            storages_->CallInsertedLines(old, newCount - old);
    }
}

void TVorEditStringMemory::Move(int32_t from, int32_t to, int32_t count) {
    CheckMoveRange(from, to, count);
    if (count == 0 || from == to) return;
    // Records that the move overwrites without having moved them let go of
    // their texts first.
    int32_t firstOverwritten;
    // Only target rows outside the source range lose their texts. Moving 4 rows from 5 to 2
    // overwrites rows 2 to 4, since row 5 is itself moved; moving 4 rows from 2 to 5 overwrites
    // rows 6 to 8. Releasing a row inside the source range would destroy a text that is about to
    // move.
    int32_t overwritten;
    if (to < from) {
        overwritten = std::min(count, from - to);
        firstOverwritten = to;
    } else {
        overwritten = std::min(count, to - from);
        firstOverwritten = to + count - overwritten;
    }
    for (int32_t i = firstOverwritten; i < firstOverwritten + overwritten; ++i)
        if (TLineRecord* rec = SlotRecord(i)) ReleaseText(*rec);
    TVorEditStorageMem::Move(from, to, count);
    if (objects_ != nullptr) objects_->Move(from, to, count);
    storages_->Move(from, to, count);
}

void TVorEditStringMemory::SetLineTexts(int32_t index, const std::vector<std::string_view>& texts) {
    const int32_t n = CheckedNarrow<int32_t>(texts.size());
    if (n == 0) return;
    CheckIndex(index, Count());
    // Checks the last row of the range; the sum is formed in 64 bits so that it cannot overflow.
    // Index 2 with 3 texts checks row 4.
    CheckIndex(static_cast<int64_t>(index) + n - 1, static_cast<int64_t>(Count()));
    size_t total = 0;
    for (const std::string_view t : texts) {
        CheckedNarrow<int32_t>(t.size());
        total += t.size();
    }
    // Stays 0 when all texts are empty; then no block is made and the rows are only emptied.
    uint32_t block = 0;
    if (total > 0) {
        // Copied first: a text may lie in a block that one of the rows lets go of.
        bool mapped = false;
        char* data = AllocateBlock(total, mapped);
        size_t at = 0;
        for (const std::string_view t : texts) {
            if (t.empty()) continue;
            std::memcpy(data + at, t.data(), t.size());
            at += t.size();
        }
        block = NewBlock(data, static_cast<int64_t>(total), mapped);
        // Held by this call until every row points into it.
        blocks_[block].refs = 1;
    }
    // Drops the reference of this call. If no row came to point into the block, this frees it,
    // which also covers a failure at the first row.
    const auto releaseHold = [&] {
        if (block != 0) UnrefBlock(block);
    };
    try {
        const char* p = block != 0 ? blocks_[block].data : nullptr;
        for (int32_t k = 0; k < n; ++k) {
            const std::string_view t = texts[static_cast<size_t>(k)];
            TLineRecord& rec = Rec(index + k);
            if (t.empty()) {
                ReleaseText(rec);
                continue;
            }
            // The record is made before the old text is released, so a row whose record cannot be
            // made keeps its text.
            const TLineRecord made = MakeRecord(p, t.size(), 0);
            ReleaseText(rec);
            rec.bits = (rec.bits & kFlagBits) | made.bits;
            ++blocks_[block].refs;
            // The copies lie end to end in the order of the texts, so `p` moves on by each length;
            // empty texts take no bytes.
            p += t.size();
        }
    } catch (...) {
        releaseHold();
        throw;
    }
    releaseHold();
    if (storageLock_ == 0) storages_->CallLineTextChanged(index, n);
}

// Turns the texts into records outside any line, ready for SwapTexts. The string with their bytes
// becomes a block without being copied, and each text that is not empty holds one reference to it.
std::unique_ptr<TVorHeldLineTexts> TVorEditStringMemory::HoldTexts(TVorLineTexts&& texts) {
    int64_t total = 0;
    for (const int32_t len : texts.lengths) {
        // A negative length could cancel out in the sum: 5 and -2 would pass for 3 bytes, yet the
        // first text would run past the end.
        if (len < 0) throw ERangeError("Range check error: line texts");
        total += len;
    }
    if (total != static_cast<int64_t>(texts.bytes.size())) throw ERangeError("Range check error: line texts");
    // Made before the block, so that on a failure its destructor lets go of the records gathered
    // so far.
    std::unique_ptr<TVorHeldLineTexts> held(new TVorHeldLineTexts(*this));
    held->records_.reserve(texts.lengths.size());
    if (total == 0) {
        held->records_.assign(texts.lengths.size(), 0);
        heldTexts_ += held->Count();
        return held;
    }
    // The string object lives on the heap, so its characters stay in place when ownership passes
    // to the block, even those of a short string stored inside the object itself.
    auto owner = std::make_unique<std::string>(std::move(texts.bytes));
    char* const data = owner->data();
    const auto size = static_cast<int64_t>(owner->size());
    const uint32_t block = NewBlock(data, size, false, std::move(owner));
    const char* p = data;
    // Held by this call until every text points into it.
    blocks_[block].refs = 1;
    try {
        for (const int32_t len : texts.lengths) {
            uint64_t bits = 0;
            if (len > 0) {
                bits = MakeRecord(p, static_cast<size_t>(len), 0).bits;
                ++blocks_[block].refs;
                p += len;
            }
            held->records_.push_back(bits);
            // Counts empty texts too, because ReleaseHeld subtracts the number of records whatever
            // they hold.
            ++heldTexts_;
        }
    } catch (...) {
        UnrefBlock(block);
        throw;
    }
    UnrefBlock(block);
    return held;
}

// Exchanges the texts of the rows with the held ones, while the flags stay with the rows. Each
// record merely changes its place, so block references, long lengths and heldTexts_ remain right.
// A second call with the same arguments brings the earlier texts back.
void TVorEditStringMemory::SwapTexts(int32_t index, TVorHeldLineTexts& held) {
    // The addresses are counted in the blocks of one line array and mean nothing to another.
    if (held.memory_ != this) throw std::logic_error("texts held for another line array");
    const int32_t n = held.Count();
    if (n == 0) return;
    CheckIndex(index, Count());
    CheckIndex(static_cast<int64_t>(index) + n - 1, static_cast<int64_t>(Count()));
    for (int32_t k = 0; k < n; ++k) {
        TLineRecord& rec = Rec(index + k);
        uint64_t& other = held.records_[static_cast<size_t>(k)];
        // Held records carry no flag bits, which is why the next line can merge one in without
        // masking it.
        const uint64_t text = rec.bits & ~kFlagBits;
        rec.bits = (rec.bits & kFlagBits) | other;
        other = text;
    }
    if (storageLock_ == 0) storages_->CallLineTextChanged(index, n);
}

void TVorEditStringMemory::ReleaseHeld(std::vector<uint64_t>& records) {
    // Texts one after the other in one block let go of it in one step.
    uint32_t block = 0;
    uint64_t start = 0;
    uint64_t end = 0;
    uint32_t pending = 0;
    // Gives back the references gathered so far. Setting `block` to 0 also stops the use of
    // `start` and `end`, since the block may now be gone.
    const auto flush = [&] {
        if (pending > 0) UnrefBlock(block, pending);
        pending = 0;
        block = 0;
    };
    for (const uint64_t bits : records) {
        const uint64_t address = AddressOf(bits);
        if (address == 0) continue;
        // Long texts take the way through ReleaseText, because their entry in longLengths_ has to
        // go too.
        const bool shortText = LengthField(bits) != kLongLength;
        // The range can be trusted here because the pending references still keep the block alive.
        // A thousand short texts in a row from one block thus need one lookup and one UnrefBlock.
        if (shortText && block != 0 && address >= start && address < end) {
            ++pending;
            continue;
        }
        flush();
        const uint32_t found = shortText ? FindBlock(address) : 0;
        if (found == 0) {
            TLineRecord rec{bits};
            ReleaseText(rec);
            continue;
        }
        block = found;
        start = reinterpret_cast<uint64_t>(blocks_[found].data);
        end = start + static_cast<uint64_t>(blocks_[found].size);
        pending = 1;
    }
    flush();
    // The number of records is needed here, so they are cleared last; the destructor then finds
    // nothing left to do.
    heldTexts_ -= static_cast<int64_t>(records.size());
    records.clear();
}

// With records left, the line array must still exist, as they are given back to it. An exception
// leaving a destructor would end the program, so it is caught here.
TVorHeldLineTexts::~TVorHeldLineTexts() {
    if (records_.empty()) return;
    try {
        memory_->ReleaseHeld(records_);
    } catch (...) {
        // Nothing to report from here: the blocks stay until the lines go.
    }
}

void TVorEditStringMemory::InsertRows(int32_t index, int32_t count) {
    {
        // While the lock is held, a SetCount reached from the base call does not report lines
        // inserted at the end; the storages hear only of the true position below.
        TVorCountGuard storageLock(storageLock_);
        TVorEditStorageMem::InsertRows(index, count);
    }
    storages_->CallInsertedLines(index, count);
}

void TVorEditStringMemory::DeleteRows(int32_t index, int32_t count) {
    {
        TVorCountGuard storageLock(storageLock_);
        TVorEditStorageMem::DeleteRows(index, count);
    }
    storages_->CallDeletedLines(index, count);
}

// Guesses one line per 32 bytes and 16 more: 3200 bytes for an empty array reserve 116 rows. It
// only ever raises the capacity; FinishAppend takes back what was too much.
void TVorEditStringMemory::ReserveForText(size_t bytes) {
    // Room for the lines is guessed from the text size (rows never used
    // cost no memory) and grown as needed.
    const int64_t guess = std::min<int64_t>(static_cast<int64_t>(Count()) + static_cast<int64_t>(bytes / 32) + 16,
                                            std::numeric_limits<int32_t>::max());
    if (Capacity() < guess) SetCapacity(static_cast<int32_t>(guess));
}

void TVorEditStringMemory::FinishAppend(int32_t oldCapacity) {
    // The capacity ends as if the exact count had been reserved at once.
    const int64_t wanted = std::max<int64_t>(oldCapacity, (static_cast<int64_t>(Count()) + 15) / 16 * 16);
    if (Capacity() != wanted) SetCapacity(CheckedNarrow<int32_t>(wanted));
}

// Records the lines of a text that already lies in `block`, without copying it. The block must
// come without references; if only empty lines are found, it is freed before the return.
// `lastBreak`, when given, gets the kind of the last break stepped over, even if text follows it,
// and is left alone when there is none.
void TVorEditStringMemory::SplitIntoLines(uint32_t block, const char* p, const char* const end,
                                          TVorLineSplitRule rule, int32_t* lastBreak) {
    // Storages that take the appended lines as one run hear of them once,
    // at the end (also when a line fails: the lines so far stay); the others
    // line by line.
    const bool runHooks = storages_->Count() > 0 && storages_->AllTakeAppendedRuns();
    const bool hooks = storages_->Count() > 0 && !runHooks;
    const char* const begin = p;
    const int32_t firstLine = Count();
    const auto tellRun = [&] {
        if (runHooks) storages_->TellAppendedRun(firstLine, Count() - firstLine);
    };
    uint32_t refs = 0;  // references not yet added to the block
    try {
        while (p < end) {
            const char* br = FindLineBreak(p, end);
            const int32_t line = Count();
            if (line == Capacity()) {
                // The rows the rest of the text needs at the line density
                // seen so far, and a little more: a grown block's pages are
                // made present at once, so a wide overshoot would cost its
                // memory for the whole load. At least an eighth more, so that
                // a text that grows denser still grows in few steps.
                const int64_t least = static_cast<int64_t>(Capacity()) + Capacity() / 8 + 16;
                int64_t grown = static_cast<int64_t>(Capacity()) + Capacity() / 2 + 16;
                if (p > begin && line > firstLine) {
                    // Example: the array is full at 800 rows, all from the first 25600 bytes, with
                    // 6400 bytes to go. That is 1/32 line per byte, so about 204 more rows, and
                    // 800 + 204 + 16 gives 1020, which lies between the bounds 916 and 1216.
                    const double perByte = static_cast<double>(line - firstLine) / static_cast<double>(p - begin);
                    const double rest = perByte * static_cast<double>(end - p) * 1.02;
                    grown = std::clamp<int64_t>(line + static_cast<int64_t>(std::min(rest, 4e9)) + 16, least, grown);
                }
                SetCapacity(CheckedNarrow<int32_t>(std::min<int64_t>(grown, std::numeric_limits<int32_t>::max())));
            }
            // Calls the base method directly: the SetCount of this class would report each line
            // itself, while here `hooks` and `runHooks` decide who hears what.
            TVorEditStorageMem::SetCount(line + 1);
            if (objects_ != nullptr) objects_->SetCount(line + 1);
            if (hooks) {
                storages_->SetCount(line + 1);
                storages_->CallInsertedLines(line, 1);
            }
            // An empty line gets no slot and no reference; it reads as empty without either.
            if (br != p) {
                const TLineRecord rec = MakeRecord(p, static_cast<size_t>(br - p), 0);
                *reinterpret_cast<TLineRecord*>(SlotPointer(Materialise(line))) = rec;
                ++refs;
            }
            if (hooks) storages_->CallLineTextChanged(line, 1);
            // The last line has no break after it. When the text does end in a break, the loop
            // condition ends the loop instead, so no empty line is added: "a LF b" and "a LF b LF"
            // both give two lines.
            if (br == end) break;
            int32_t kind = 0;
            p = SkipLineBreak(br, end, rule, kind);
            if (lastBreak != nullptr) *lastBreak = kind;
        }
    } catch (...) {
        // The lines recorded so far stay, with their references counted.
        blocks_[block].refs += refs;
        if (blocks_[block].refs == 0) {
            // UnrefBlock frees a block only by counting down to zero, so a block without
            // references is lent one first.
            blocks_[block].refs = 1;
            UnrefBlock(block);
        }
        try {
            tellRun();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    blocks_[block].refs += refs;
    if (blocks_[block].refs == 0) {  // only empty lines in it
        blocks_[block].refs = 1;
        UnrefBlock(block);
    }
    tellRun();
}

// Copies the text into blocks and splits it there, so `text` need not outlive the call. Returns
// the number of lines added. A piece that fails leaves the lines of earlier pieces in place.
int32_t TVorEditStringMemory::AppendSplitText(std::string_view text, TVorLineSplitRule rule, int64_t maxBlockBytes) {
    if (text.empty()) return 0;
    maxBlockBytes = std::clamp<int64_t>(maxBlockBytes, 1, kMaxBulkBlock);
    const int32_t first = Count();
    const int32_t oldCapacity = Capacity();
    ReserveForText(text.size());
    const char* src = text.data();
    const char* const srcEnd = src + text.size();
    while (src < srcEnd) {
        // One block per piece of at most maxBlockBytes that ends after a
        // line break (or at the end of the text).
        const char* pieceEnd = srcEnd;
        if (srcEnd - src > maxBlockBytes) {
            const char* const limit = src + maxBlockBytes;
            pieceEnd = src;
            // Moves from break to break and keeps the last one that ends within the limit. With a
            // limit of 10 and breaks ending at bytes 5, 10 and 13, the first piece has 10 bytes
            // and the second 3. A CR LF is stepped over whole and so never divided between pieces.
            for (const char* q = src; q <= limit && q < srcEnd;) {
                const char* br = FindLineBreak(q, srcEnd);
                int32_t kind = 0;
                q = br == srcEnd ? srcEnd : SkipLineBreak(br, srcEnd, rule, kind);
                if (q <= limit) pieceEnd = q;
            }
            // Not even one line with its break fits into a block of the permitted size.
            if (pieceEnd == src) throw ERangeError("Range check error: line too long");
        }
        const auto size = static_cast<size_t>(pieceEnd - src);
        bool mapped = false;
        char* const data = AllocateBlock(size, mapped);
        std::memcpy(data, src, size);
        const uint32_t block = NewBlock(data, static_cast<int64_t>(size), mapped);
        SplitIntoLines(block, data, data + size, rule, nullptr);
        src = pieceEnd;
    }
    FinishAppend(oldCapacity);
    return Count() - first;
}

// Like AppendSplitText, but the string itself becomes the single block, so nothing is copied and
// the text is not cut into pieces.
int32_t TVorEditStringMemory::AppendOwnedText(std::string&& text, TVorLineSplitRule rule, int32_t* lastBreak) {
    if (text.empty()) return 0;
    const int32_t first = Count();
    const int32_t oldCapacity = Capacity();
    ReserveForText(text.size());
    auto owner = std::make_unique<std::string>(std::move(text));
    char* const data = owner->data();
    const auto size = static_cast<int64_t>(owner->size());
    const uint32_t block = NewBlock(data, size, false, std::move(owner));
    SplitIntoLines(block, data, data + size, rule, lastBreak);
    FinishAppend(oldCapacity);
    return Count() - first;
}

// Appends lines one at a time from another list, packing their texts into shared blocks. Each line
// is inserted, given its text and object, and only then reported as changed, so a storage sees it
// complete. After a failure the lines added so far stay.
void TVorEditStringMemory::AppendLines(const TVorStrings& source, int32_t first, int32_t count) {
    char* packData = nullptr;
    uint32_t packBlock = 0;
    size_t packSize = 0;
    size_t packUsed = 0;
    size_t nextPackSize = kFirstPackBlockSize;
    // A pack block that ended up holding no line goes at once.
    auto finishPack = [&]() {
        if (packBlock != 0 && blocks_[packBlock].refs == 0) {
            blocks_[packBlock].refs = 1;
            UnrefBlock(packBlock);
        }
        packBlock = 0;
        packData = nullptr;
    };
    try {
        for (int32_t i = 0; i < count; ++i) {
            const std::string text = source.GetString(first + i);
            TVorObject* object = source.GetObject(first + i);
            const int32_t line = Count();
            SetCount(line + 1);  // the storages get InsertedLines (line, 1)
            if (!text.empty()) {
                CheckedNarrow<int32_t>(text.size());
                // A text is never divided, so when it does not fit, the rest of the old block
                // stays unused. A first text of 5000 bytes gets a block of just 5000, and the next
                // block then has at least 8192.
                if (packBlock == 0 || packSize - packUsed < text.size()) {
                    // Also sets packBlock to 0, so if the allocation below fails, the handler at
                    // the end does not touch the old block again.
                    finishPack();
                    packSize = std::max(nextPackSize, text.size());
                    nextPackSize = std::min(kPackBlockSize, nextPackSize * 2);
                    packData = static_cast<char*>(CheckedMalloc(packSize));
                    packBlock = NewBlock(packData, static_cast<int64_t>(packSize), false);
                    packUsed = 0;
                }
                const TLineRecord made = MakeRecord(packData + packUsed, text.size(), 0);
                std::memcpy(packData + packUsed, text.data(), text.size());
                TLineRecord& rec = Rec(line);
                rec.bits = (rec.bits & kFlagBits) | made.bits;
                ++blocks_[packBlock].refs;
                packUsed += text.size();
            }
            if (object != nullptr) SetLineObject(line, object);
            if (storageLock_ == 0) storages_->CallLineTextChanged(line, 1);
        }
    } catch (...) {
        finishPack();
        throw;
    }
    finishPack();
}

// An estimate that counts reserved capacity rather than rows in use, and assumes a fixed size for
// each map node.
int64_t TVorEditStringMemory::AllocatedBytes() const {
    constexpr int64_t kMapNode = 48;  // a tree node with its key and value
    return static_cast<int64_t>(Capacity()) * ItemSize() + blockBytes_ + ownBytes_ +
           static_cast<int64_t>(blocks_.capacity() * sizeof(TTextBlock)) +
           static_cast<int64_t>(freeBlocks_.capacity() * sizeof(uint32_t)) +
           static_cast<int64_t>(blockByAddress_.size()) * kMapNode +
           static_cast<int64_t>(longLengths_.size()) * kMapNode +
           (objects_ == nullptr ? 0 : static_cast<int64_t>(objects_->Capacity()) * objects_->ItemSize());
}

int32_t TVorEditStringMemory::BlockCount() const {
    // Counts live blocks through the address map, because blocks_ also contains the placeholder
    // and slots waiting for reuse. Each text allocated singly counts as a block.
    return CheckedNarrow<int32_t>(static_cast<int64_t>(blockByAddress_.size()) + ownTexts_);
}

}  // namespace vor
