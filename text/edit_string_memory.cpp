// The line array of the line store: compact line records over shared text
// blocks (see text/edit_string_list.h).

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "text/edit_string_list.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vor {

namespace {

constexpr uint32_t kBlockMask = 0x3FFFFFFFu;
constexpr uint32_t kFlagShift = 30;
constexpr uint32_t kMaxBlocks = kBlockMask;  // slot 0 stays unused
// A block is addressed with 32-bit offsets; a text larger than this is
// spread over several blocks.
constexpr int64_t kMaxBulkBlock = int64_t{1} << 31;
// Blocks in which AppendLines packs line texts.
constexpr size_t kPackBlockSize = size_t{1} << 20;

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

int32_t CountSplitLines(const char* p, const char* end) {
    int64_t n = 0;
    while (p < end) {
        const char* br = FindLineBreak(p, end);
        ++n;
        if (br == end) break;
        p = SkipLineBreak(br, end);
    }
    return CheckedNarrow<int32_t>(n);
}

void* CheckedMalloc(size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// Keeps the storage lock for a scope.
class TStorageLockGuard {
public:
    explicit TStorageLockGuard(int32_t& lock) : lock_(lock) { ++lock_; }
    ~TStorageLockGuard() { --lock_; }
    TStorageLockGuard(const TStorageLockGuard&) = delete;
    TStorageLockGuard& operator=(const TStorageLockGuard&) = delete;

private:
    int32_t& lock_;
};

}  // namespace

TVorEditStringMemory::TVorEditStringMemory()
    : TVorEditStorageMem(static_cast<int32_t>(sizeof(TLineRecord))),
      fStorages(std::make_unique<TVorManagedStorageMemList>()),
      fBlocks(1) {}

TVorEditStringMemory::~TVorEditStringMemory() {
    for (TTextBlock& b : fBlocks) std::free(b.data);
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
    return fBlocks[block].data + rec.offset;
}

std::string_view TVorEditStringMemory::LineText(int32_t index) const {
    const TLineRecord& rec = Rec(index);
    return std::string_view(TextPointer(rec), rec.length);
}

int32_t TVorEditStringMemory::LineLength(int32_t index) const { return static_cast<int32_t>(Rec(index).length); }

uint32_t TVorEditStringMemory::NewBlock(char* data, int64_t size) {
    uint32_t slot;
    if (!fFreeBlocks.empty()) {
        slot = fFreeBlocks.back();
        fFreeBlocks.pop_back();
    } else {
        if (fBlocks.size() >= kMaxBlocks) {
            std::free(data);
            throw ERangeError("Range check error: too many text blocks");
        }
        try {
            fBlocks.emplace_back();
        } catch (...) {
            std::free(data);
            throw;
        }
        slot = static_cast<uint32_t>(fBlocks.size() - 1);
    }
    fBlocks[slot] = TTextBlock{data, size, 0};
    fBlockBytes += size;
    return slot;
}

void TVorEditStringMemory::UnrefBlock(uint32_t block) {
    TTextBlock& b = fBlocks[block];
    if (--b.refs > 0) return;
    std::free(b.data);
    fBlockBytes -= b.size;
    b = TTextBlock{};
    fFreeBlocks.push_back(block);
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
    ++fBlocks[block].refs;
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
    if (fStorageLock == 0) fStorages->CallLineTextChanged(index, 1);
}

TVorObject* TVorEditStringMemory::LineObject(int32_t index) const {
    CheckIndex(index, Count());
    return fObjects.empty() ? nullptr : fObjects[static_cast<size_t>(index)];
}

void TVorEditStringMemory::EnsureObjects() {
    if (fObjects.empty()) fObjects.assign(static_cast<size_t>(Capacity()), nullptr);
}

void TVorEditStringMemory::SetLineObject(int32_t index, TVorObject* object) {
    CheckIndex(index, Count());
    if (object == nullptr && fObjects.empty()) return;
    EnsureObjects();
    fObjects[static_cast<size_t>(index)] = object;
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
    if (!fObjects.empty()) {
        fObjects.resize(static_cast<size_t>(newCapacity), nullptr);
        if (newCapacity == 0) fObjects.shrink_to_fit();
    }
    TVorEditStorageMem::SetCapacity(newCapacity);
    fStorages->SetCapacity(newCapacity);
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
            if (!fObjects.empty()) fObjects[static_cast<size_t>(i)] = nullptr;
            if (fStorageLock == 0 && fStorages->Count() > 0) fStorages->CallLineTextChanged(i, 1);
        }
    }
    TVorEditStorageMem::SetCount(newCount);
    fStorages->SetCount(newCount);
    if (fStorageLock == 0) {
        if (newCount < old)
            fStorages->CallDeletedLines(newCount, old - newCount);
        else
            fStorages->CallInsertedLines(old, newCount - old);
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
    if (!fObjects.empty()) {
        auto first = fObjects.begin() + from;
        if (to < from) {
            std::move(first, first + count, fObjects.begin() + to);
            std::fill(fObjects.begin() + from + count - overwritten, fObjects.begin() + from + count, nullptr);
        } else {
            std::move_backward(first, first + count, fObjects.begin() + to + count);
            std::fill(first, first + overwritten, nullptr);
        }
    }
    fStorages->Move(from, to, count);
}

void TVorEditStringMemory::InsertRows(int32_t index, int32_t count) {
    {
        TStorageLockGuard lock(fStorageLock);
        TVorEditStorageMem::InsertRows(index, count);
    }
    fStorages->CallInsertedLines(index, count);
}

void TVorEditStringMemory::DeleteRows(int32_t index, int32_t count) {
    {
        TStorageLockGuard lock(fStorageLock);
        TVorEditStorageMem::DeleteRows(index, count);
    }
    fStorages->CallDeletedLines(index, count);
}

int32_t TVorEditStringMemory::AppendSplitText(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const int32_t added = CountSplitLines(p, end);
    if (added == 0) return 0;
    const int32_t first = Count();
    const int64_t total = static_cast<int64_t>(first) + added;
    if (Capacity() < total) SetCapacity(CheckedNarrow<int32_t>((total + 15) / 16 * 16));
    const bool hooks = fStorages->Count() > 0;

    int32_t line = first;
    while (p < end) {
        // One block per piece of at most kMaxBulkBlock bytes that ends after
        // a line break (or at the end of the text).
        const char* pieceEnd = end;
        if (end - p > kMaxBulkBlock) {
            const char* const limit = p + kMaxBulkBlock;
            pieceEnd = p;
            for (const char* q = p; q <= limit && q < end;) {
                pieceEnd = q;
                const char* br = FindLineBreak(q, end);
                q = br == end ? end : SkipLineBreak(br, end);
                if (q <= limit) pieceEnd = q;
            }
            if (pieceEnd == p) throw ERangeError("Range check error: line too long");
        }
        const size_t pieceSize = static_cast<size_t>(pieceEnd - p);
        char* data = static_cast<char*>(CheckedMalloc(pieceSize));
        std::memcpy(data, p, pieceSize);
        const uint32_t block = NewBlock(data, static_cast<int64_t>(pieceSize));
        auto* recs = static_cast<TLineRecord*>(Memory());
        const char* const pieceStart = p;
        while (p < pieceEnd) {
            const char* br = FindLineBreak(p, pieceEnd);
            if (hooks) {
                TVorEditStorageMem::SetCount(line + 1);
                fStorages->SetCount(line + 1);
                fStorages->CallInsertedLines(line, 1);
            }
            TLineRecord& rec = recs[line];
            rec = TLineRecord{0, 0, 0};
            if (br != p) StoreText(rec, block, p - pieceStart, static_cast<size_t>(br - p));
            if (hooks) fStorages->CallLineTextChanged(line, 1);
            ++line;
            if (br == pieceEnd) {
                p = br;
                break;
            }
            p = SkipLineBreak(br, pieceEnd);
        }
        if (fBlocks[block].refs == 0) {  // only empty lines in it
            fBlocks[block].refs = 1;
            UnrefBlock(block);
        }
        if (!hooks) {
            TVorEditStorageMem::SetCount(line);
            fStorages->SetCount(line);
        }
    }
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
        TTextBlock& b = fBlocks[packBlock];
        if (b.refs == 0) {
            b.refs = 1;
            UnrefBlock(packBlock);
        } else if (packUsed < packSize) {
            void* shrunk = std::realloc(b.data, packUsed);
            if (shrunk != nullptr) {
                b.data = static_cast<char*>(shrunk);
                fBlockBytes -= b.size - static_cast<int64_t>(packUsed);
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
            if (fStorageLock == 0) fStorages->CallLineTextChanged(line, 1);
        }
    } catch (...) {
        finishPack();
        throw;
    }
    finishPack();
}

int64_t TVorEditStringMemory::AllocatedBytes() const {
    return static_cast<int64_t>(Capacity()) * ItemSize() + fBlockBytes +
           static_cast<int64_t>(fBlocks.capacity() * sizeof(TTextBlock)) +
           static_cast<int64_t>(fFreeBlocks.capacity() * sizeof(uint32_t)) +
           static_cast<int64_t>(fObjects.capacity() * sizeof(TVorObject*));
}

int32_t TVorEditStringMemory::BlockCount() const {
    return static_cast<int32_t>(fBlocks.size() - 1 - fFreeBlocks.size());
}

}  // namespace vor
