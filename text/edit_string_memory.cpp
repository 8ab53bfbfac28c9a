// The line array of the line store: compact line records over shared text
// blocks (see text/edit_string_list.h).

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "base/count_guard.h"
#include "text/edit_string_list.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vor {

namespace {

constexpr uint32_t kBlockMask = 0x3FFFFFFFu;
constexpr uint32_t kFlagShift = 30;
constexpr uint32_t kMaxBlocks = kBlockMask;  // slot 0 stays unused
// Blocks in which AppendLines packs line texts.
constexpr size_t kPackBlockSize = size_t{1} << 20;
// Piece of a text that is copied and then split while it is in the cache.
constexpr size_t kCopyChunk = size_t{64} << 10;

const char kEmptyText[1] = {'\0'};

// The first CR or LF in [p, end), or end.
const char* FindLineBreak(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != '\n' && *p != '\r') ++p;
    return p;
}

// Steps over the break at `p` (CR LF and LF CR are one break).
const char* SkipLineBreak(const char* p, const char* end) {
    const char c = *p++;
    if (p < end && (*p == '\n' || *p == '\r') && *p != c) ++p;
    return p;
}

void* CheckedMalloc(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// Texts from this size on get pages of their own, mapped and filled by the
// system in one call: much cheaper than one page fault per 4 KB while the
// text is copied in.
constexpr size_t kMappedBlockSize = size_t{8} << 20;

size_t MappedLength(size_t size) {
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

// A block for `size` bytes; `mapped` tells how it must be freed.
char* AllocateBlock(size_t size, bool& mapped) {
    mapped = false;
#if defined(__linux__)
    if (size >= kMappedBlockSize) {
        void* p = mmap(nullptr, MappedLength(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                       -1, 0);
        if (p != MAP_FAILED) {
            mapped = true;
            return static_cast<char*>(p);
        }
    }
#endif
    return static_cast<char*>(CheckedMalloc(size));
}

}  // namespace

TVorEditStringMemory::TVorEditStringMemory()
    : TVorEditStorageMem(static_cast<int32_t>(sizeof(TLineRecord))),
      storages_(std::make_unique<TVorManagedStorageMemList>()),
      blocks_(1) {}

TVorEditStringMemory::~TVorEditStringMemory() {
    for (const TTextBlock& b : blocks_) FreeBlockData(b);
}

void TVorEditStringMemory::FreeBlockData(const TTextBlock& block) {
    if (block.data == nullptr) return;
#if defined(__linux__)
    if (block.mapped) {
        munmap(block.data, MappedLength(static_cast<size_t>(block.size)));
        return;
    }
#endif
    std::free(block.data);
}

TVorEditStringMemory::TLineRecord& TVorEditStringMemory::Rec(int32_t index) {
    CheckIndex(index, Count());
    return static_cast<TLineRecord*>(Memory())[index];
}

const TVorEditStringMemory::TLineRecord& TVorEditStringMemory::Rec(int32_t index) const {
    CheckIndex(index, Count());
    return static_cast<const TLineRecord*>(Memory())[index];
}

const char* TVorEditStringMemory::TextPointer(const TLineRecord& rec) const {
    const uint32_t block = rec.blockAndFlags & kBlockMask;
    if (block == 0) return kEmptyText;
    return blocks_[block].data + rec.offset;
}

std::string_view TVorEditStringMemory::LineText(int32_t index) const {
    const TLineRecord& rec = Rec(index);
    return std::string_view(TextPointer(rec), rec.length);
}

int32_t TVorEditStringMemory::LineLength(int32_t index) const { return static_cast<int32_t>(Rec(index).length); }

uint32_t TVorEditStringMemory::NewBlock(char* data, int64_t size, bool mapped) {
    const TTextBlock block{data, size, 0, mapped};
    uint32_t slot;
    if (!freeBlocks_.empty()) {
        slot = freeBlocks_.back();
        freeBlocks_.pop_back();
    } else {
        if (blocks_.size() >= kMaxBlocks) {
            FreeBlockData(block);
            throw ERangeError("Range check error: too many text blocks");
        }
        try {
            blocks_.emplace_back();
        } catch (...) {
            FreeBlockData(block);
            throw;
        }
        slot = static_cast<uint32_t>(blocks_.size() - 1);
    }
    blocks_[slot] = block;
    blockBytes_ += size;
    return slot;
}

void TVorEditStringMemory::UnrefBlock(uint32_t block) {
    TTextBlock& b = blocks_[block];
    if (--b.refs > 0) return;
    FreeBlockData(b);
    blockBytes_ -= b.size;
    b = TTextBlock{};
    freeBlocks_.push_back(block);
}

void TVorEditStringMemory::ReleaseText(TLineRecord& rec) {
    const uint32_t block = rec.blockAndFlags & kBlockMask;
    rec.blockAndFlags &= ~kBlockMask;
    rec.offset = 0;
    rec.length = 0;
    if (block != 0) UnrefBlock(block);
}

void TVorEditStringMemory::StoreText(TLineRecord& rec, uint32_t block, int64_t offset, size_t length) {
    rec.blockAndFlags = (rec.blockAndFlags & ~kBlockMask) | block;
    rec.offset = static_cast<uint32_t>(offset);
    rec.length = static_cast<uint32_t>(length);
    ++blocks_[block].refs;
}

void TVorEditStringMemory::SetLineText(int32_t index, std::string_view text) {
    TLineRecord& rec = Rec(index);
    const int32_t length = CheckedNarrow<int32_t>(text.size());
    if (length == 0) {
        ReleaseText(rec);
    } else {
        // Copy first: the text may lie in the block this line lets go of.
        char* data = static_cast<char*>(CheckedMalloc(text.size()));
        std::memcpy(data, text.data(), text.size());
        const uint32_t block = NewBlock(data, length);
        ReleaseText(rec);
        StoreText(rec, block, 0, text.size());
    }
    if (storageLock_ == 0) storages_->CallLineTextChanged(index, 1);
}

TVorObject* TVorEditStringMemory::LineObject(int32_t index) const {
    CheckIndex(index, Count());
    return objects_.empty() ? nullptr : objects_[static_cast<size_t>(index)];
}

void TVorEditStringMemory::EnsureObjects() {
    if (objects_.empty()) objects_.assign(static_cast<size_t>(Capacity()), nullptr);
}

void TVorEditStringMemory::SetLineObject(int32_t index, TVorObject* object) {
    CheckIndex(index, Count());
    if (object == nullptr && objects_.empty()) return;
    EnsureObjects();
    objects_[static_cast<size_t>(index)] = object;
}

TVorEditStringFlags TVorEditStringMemory::LineFlags(int32_t index) const {
    return TVorEditStringFlags::FromBits(Rec(index).blockAndFlags >> kFlagShift);
}

void TVorEditStringMemory::SetLineFlags(int32_t index, TVorEditStringFlags flags) {
    TLineRecord& rec = Rec(index);
    rec.blockAndFlags = (rec.blockAndFlags & kBlockMask) | ((flags.Bits() & 3u) << kFlagShift);
}

void TVorEditStringMemory::SetCapacity(int32_t newCapacity) {
    if (newCapacity < Count()) throw ERangeError("Range check error: capacity below the count");
    if (!objects_.empty()) {
        objects_.resize(static_cast<size_t>(newCapacity), nullptr);
        if (newCapacity == 0) objects_.shrink_to_fit();
    }
    TVorEditStorageMem::SetCapacity(newCapacity);
    storages_->SetCapacity(newCapacity);
}

void TVorEditStringMemory::SetCount(int32_t newCount) {
    const int32_t old = Count();
    if (newCount == old) return;
    if (newCount < 0 || newCount > Capacity())
        throw ERangeError("Range check error: count " + std::to_string(newCount) + " for capacity " +
                          std::to_string(Capacity()));
    if (newCount < old) {
        auto* recs = static_cast<TLineRecord*>(Memory());
        for (int32_t i = newCount; i < old; ++i) {
            ReleaseText(recs[i]);
            recs[i] = TLineRecord{0, 0, 0};
            if (!objects_.empty()) objects_[static_cast<size_t>(i)] = nullptr;
            if (storageLock_ == 0 && storages_->Count() > 0) storages_->CallLineTextChanged(i, 1);
        }
    }
    TVorEditStorageMem::SetCount(newCount);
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
    int32_t overwritten;
    if (to < from) {
        overwritten = std::min(count, from - to);
        firstOverwritten = to;
    } else {
        overwritten = std::min(count, to - from);
        firstOverwritten = to + count - overwritten;
    }
    auto* recs = static_cast<TLineRecord*>(Memory());
    for (int32_t i = firstOverwritten; i < firstOverwritten + overwritten; ++i) ReleaseText(recs[i]);
    TVorEditStorageMem::Move(from, to, count);
    if (!objects_.empty()) {
        auto first = objects_.begin() + from;
        if (to < from) {
            std::move(first, first + count, objects_.begin() + to);
            std::fill(objects_.begin() + from + count - overwritten, objects_.begin() + from + count, nullptr);
        } else {
            std::move_backward(first, first + count, objects_.begin() + to + count);
            std::fill(first, first + overwritten, nullptr);
        }
    }
    storages_->Move(from, to, count);
}

void TVorEditStringMemory::InsertRows(int32_t index, int32_t count) {
    {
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

int32_t TVorEditStringMemory::AppendSplitText(std::string_view text, int64_t maxBlockBytes) {
    if (text.empty()) return 0;
    // a block is addressed with 32-bit offsets
    maxBlockBytes = std::clamp<int64_t>(maxBlockBytes, 1, kMaxBulkBlock);
    const int32_t first = Count();
    const int32_t oldCapacity = Capacity();
    const bool hooks = storages_->Count() > 0;
    // Room for the lines is guessed from the text size and grown as needed;
    // the capacity ends as if the exact count had been reserved at once.
    const int64_t guess = std::min<int64_t>(static_cast<int64_t>(first) + static_cast<int64_t>(text.size() / 32) + 16,
                                            std::numeric_limits<int32_t>::max());
    if (Capacity() < guess) SetCapacity(static_cast<int32_t>(guess));

    const char* src = text.data();
    const char* const srcEnd = src + text.size();
    int32_t line = first;
    while (src < srcEnd) {
        // One block per piece of at most maxBlockBytes that ends after a
        // line break (or at the end of the text).
        const char* pieceEnd = srcEnd;
        if (srcEnd - src > maxBlockBytes) {
            const char* const limit = src + maxBlockBytes;
            pieceEnd = src;
            for (const char* q = src; q <= limit && q < srcEnd;) {
                pieceEnd = q;
                const char* br = FindLineBreak(q, srcEnd);
                q = br == srcEnd ? srcEnd : SkipLineBreak(br, srcEnd);
                if (q <= limit) pieceEnd = q;
            }
            if (pieceEnd == src) throw ERangeError("Range check error: line too long");
        }
        const auto size = static_cast<size_t>(pieceEnd - src);
        bool mapped = false;
        char* const data = AllocateBlock(size, mapped);
        const uint32_t block = NewBlock(data, static_cast<int64_t>(size), mapped);
        const char* const dataEnd = data + size;

        // The text is copied in chunks and each chunk is split while it is
        // still in the cache.
        size_t copied = 0;
        const auto copyUpTo = [&](size_t needed) {
            while (copied < needed) {
                const size_t n = std::min(kCopyChunk, size - copied);
                std::memcpy(data + copied, src + copied, n);
                copied += n;
            }
        };
        uint32_t refs = 0;  // references not yet added to the block
        try {
            copyUpTo(std::min(size, kCopyChunk));
            const char* p = data;
            while (p < dataEnd) {
                const char* br = FindLineBreak(p, data + copied);
                while (br == data + copied && copied < size) {
                    copyUpTo(copied + 1);
                    br = FindLineBreak(br, data + copied);
                }
                if (line == Capacity()) {
                    const int64_t grown = static_cast<int64_t>(Capacity()) + Capacity() / 2 + 16;
                    SetCapacity(CheckedNarrow<int32_t>(std::min<int64_t>(grown, std::numeric_limits<int32_t>::max())));
                }
                if (hooks) {
                    TVorEditStorageMem::SetCount(line + 1);
                    storages_->SetCount(line + 1);
                    storages_->CallInsertedLines(line, 1);
                }
                auto* recs = static_cast<TLineRecord*>(Memory());
                if (br != p) {
                    recs[line] = TLineRecord{block, static_cast<uint32_t>(p - data), static_cast<uint32_t>(br - p)};
                    ++refs;
                    if (hooks) {  // counted at once: a hook may fail
                        ++blocks_[block].refs;
                        refs = 0;
                    }
                } else {
                    recs[line] = TLineRecord{0, 0, 0};
                }
                if (hooks) storages_->CallLineTextChanged(line, 1);
                ++line;
                if (br == dataEnd) break;
                copyUpTo(std::min(size, static_cast<size_t>(br - data) + 2));  // a CR LF pair may straddle
                p = SkipLineBreak(br, dataEnd);
            }
        } catch (...) {
            // The lines recorded so far stay, with their references counted.
            blocks_[block].refs += refs;
            if (!hooks) {
                TVorEditStorageMem::SetCount(line);
                storages_->SetCount(line);
            }
            if (blocks_[block].refs == 0) {
                blocks_[block].refs = 1;
                UnrefBlock(block);
            }
            throw;
        }
        blocks_[block].refs += refs;
        if (blocks_[block].refs == 0) {  // only empty lines in it
            blocks_[block].refs = 1;
            UnrefBlock(block);
        }
        if (!hooks) {
            TVorEditStorageMem::SetCount(line);
            storages_->SetCount(line);
        }
        src = pieceEnd;
    }
    const int64_t wanted = std::max<int64_t>(oldCapacity, (static_cast<int64_t>(line) + 15) / 16 * 16);
    if (Capacity() != wanted) SetCapacity(CheckedNarrow<int32_t>(wanted));
    return line - first;
}

void TVorEditStringMemory::AppendLines(const TVorStrings& source, int32_t first, int32_t count) {
    char* packData = nullptr;
    uint32_t packBlock = 0;
    size_t packSize = 0;
    size_t packUsed = 0;
    // Gives the unused end of the current pack block back.
    auto finishPack = [&]() {
        if (packBlock == 0) return;
        TTextBlock& b = blocks_[packBlock];
        if (b.refs == 0) {
            b.refs = 1;
            UnrefBlock(packBlock);
        } else if (packUsed < packSize) {
            void* shrunk = std::realloc(b.data, packUsed);
            if (shrunk != nullptr) {
                b.data = static_cast<char*>(shrunk);
                blockBytes_ -= b.size - static_cast<int64_t>(packUsed);
                b.size = static_cast<int64_t>(packUsed);
            }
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
            TLineRecord& rec = Rec(line);
            if (!text.empty()) {
                CheckedNarrow<int32_t>(text.size());
                if (packBlock == 0 || packSize - packUsed < text.size()) {
                    finishPack();
                    packSize = std::max(kPackBlockSize, text.size());
                    packData = static_cast<char*>(CheckedMalloc(packSize));
                    packBlock = NewBlock(packData, static_cast<int64_t>(packSize));
                    packUsed = 0;
                }
                std::memcpy(packData + packUsed, text.data(), text.size());
                StoreText(rec, packBlock, static_cast<int64_t>(packUsed), text.size());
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

int64_t TVorEditStringMemory::AllocatedBytes() const {
    return static_cast<int64_t>(Capacity()) * ItemSize() + blockBytes_ +
           static_cast<int64_t>(blocks_.capacity() * sizeof(TTextBlock)) +
           static_cast<int64_t>(freeBlocks_.capacity() * sizeof(uint32_t)) +
           static_cast<int64_t>(objects_.capacity() * sizeof(TVorObject*));
}

int32_t TVorEditStringMemory::BlockCount() const {
    return static_cast<int32_t>(blocks_.size() - 1 - freeBlocks_.size());
}

}  // namespace vor
