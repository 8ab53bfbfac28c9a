/*
 * Turns a save's record into text and back, and tells whether an open file is the one a record
 * speaks of. A record is a header line, then either a single mark or a size and digest with
 * optional pieces and marks; writer and reader share the header and the tables of marks, so they
 * must change together. Pieces are told by inode and birth time, and by size and SHA-256 where
 * these are known. Hashing goes through an open descriptor in blocks, so the checks follow the
 * file itself, not its name.
 */
#include "text/saving/save_record.h"

#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <iterator>
#include <vector>

#include "text/saving/save_calls.h"

namespace vor {

struct TVorContentHash::TState {
    sha256_ctx Context;
};

TVorContentHash::TVorContentHash() : state_(std::make_unique<TState>()) { sha256_init(&state_->Context); }

// Defined here because the unique_ptr's deleter needs TState complete.
TVorContentHash::~TVorContentHash() = default;

void TVorContentHash::Add(const char* data, size_t size) {
    sha256_update(&state_->Context, size, reinterpret_cast<const uint8_t*>(data));
}

// Nettle resets the context as it hands out the digest, so a later Add starts a new hash rather
// than continuing this one.
TVorSha256 TVorContentHash::Finish() {
    static_assert(SHA256_DIGEST_SIZE == sizeof(TVorSha256));
    TVorSha256 digest{};
    sha256_digest(&state_->Context, digest.size(), digest.data());
    return digest;
}

namespace {

// The line break belongs to the header: without it, a first line ending in "10" would also pass as
// this one.
constexpr std::string_view kHeader = "Vorlindo save record 1\n";
constexpr std::string_view kHexDigits = "0123456789abcdef";
// Parallel to kMarkOf: the same index must mean the same mark in both. The order is also that of
// the lines in a record, so moving an entry makes records with several marks unreadable.
constexpr std::string_view kMarks[] = {"restore", "kept", "superseded", "restoring"};
constexpr bool TVorSaveRecord::*kMarkOf[] = {&TVorSaveRecord::Restore, &TVorSaveRecord::Kept,
                                             &TVorSaveRecord::Superseded, &TVorSaveRecord::Restoring};

std::string Hex(const TVorSha256& digest) {
    std::string text;
    for (const uint8_t byte : digest) text += {kHexDigits[byte >> 4], kHexDigits[byte & 15]};
    return text;
}

// Takes the line `key`, blank-separated values, line break off the front of `text` into `values` (exactly `count` of
// them); false, `text` as it was, when it does not start so.
bool TakeLine(std::string_view& text, std::string_view key, size_t count, std::vector<std::string_view>& values) {
    // A key holds no line break, so a match with it also proves that `end` lies at or past the
    // key's end, and the subtraction below cannot wrap.
    const size_t end = text.find('\n');
    if (end == std::string_view::npos || text.substr(0, key.size()) != key) return false;
    std::string_view line = text.substr(key.size(), end - key.size());
    values.clear();
    // For "new 12 34" the rest is " 12 34" and gives "12" and "34". A longer word such as "newer"
    // leaves no blank in front, and a trailing blank stays in `line`; both are refused below.
    while (count > 0 && line.size() > 1 && line[0] == ' ') {
        line.remove_prefix(1);
        values.push_back(line.substr(0, line.find(' ')));
        line.remove_prefix(values.back().size());
    }
    if (!line.empty() || values.size() != count) return false;
    text.remove_prefix(end + 1);
    return true;
}

template <typename T>
bool ParseNumber(std::string_view digits, T& value) {
    // Twenty digits are enough for the largest 64-bit number. Asking for a leading digit keeps out
    // a minus sign, so a size read from a record is never negative.
    if (digits.empty() || digits.size() > 20 || digits[0] < '0' || digits[0] > '9') return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first non-digit and reports overflow as an error; the check of `end`
    // refuses "12x".
    return error == std::errc() && end == digits.data() + digits.size();
}

// Takes lower-case digits only, as Hex writes them: "a7" gives 10 << 4 | 7 = 167, while "A7" is
// refused.
bool ParseDigest(std::string_view hex, TVorSha256& digest) {
    if (hex.size() != 2 * digest.size()) return false;
    for (size_t i = 0; i < digest.size(); ++i) {
        const size_t high = kHexDigits.find(hex[2 * i]), low = kHexDigits.find(hex[2 * i + 1]);
        if (high == std::string_view::npos || low == std::string_view::npos) return false;
        digest[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

// Whether the open file holds `size` bytes of that digest.
bool ContentIs(int fd, int64_t size, const TVorSha256& digest) {
    struct stat st {};
    // The cheap checks come first, so a file of another size is never read. A negative size, as in
    // the short form, matches no file.
    if (size < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) return false;
    const std::optional<TVorSavePiece> piece = PieceOf(fd, true);
    // The size is compared again because the file may have grown or shrunk between fstat and the
    // last read.
    return piece && piece->Size == size && piece->Sha256 == digest;
}

}  // namespace

std::string FormatSaveRecord(const TVorSaveRecord& record) {
    std::string text(kHeader);
    if (record.Size >= 0) {
        text += "size " + std::to_string(record.Size) + "\nsha256 " + Hex(record.Sha256) + "\n";
        if (record.Backup)
            text += "backup " + std::to_string(record.Backup->Inode) + " " + std::to_string(record.Backup->Birth) + " " +
                    std::to_string(record.Backup->Size) + " " + Hex(record.Backup->Sha256) + "\n";
        if (record.New) text += "new " + std::to_string(record.New->Inode) + " " + std::to_string(record.New->Birth) + "\n";
    } else if (!record.Kept && !record.Superseded) {
        // With neither size nor one of these two marks, the record is written as kept, even if
        // Restore or Restoring is set.
        return FormatKeptSaveRecord();
    }
    // Always in this order, each at most once: what is written reads back.
    // The short form has one mark, kept where both are set.
    const bool shortForm = record.Size < 0;
    for (size_t i = 0; i < std::size(kMarks); ++i) {
        if (!(record.*kMarkOf[i])) continue;
        const bool kept = kMarkOf[i] == &TVorSaveRecord::Kept;
        const bool superseded = kMarkOf[i] == &TVorSaveRecord::Superseded;
        // ParseSaveRecord knows the short forms only as whole texts, so a second mark here would
        // make the record unreadable.
        if (shortForm && !kept && !(superseded && !record.Kept)) continue;
        text += std::string(kMarks[i]) + "\n";
    }
    return text;
}

std::string FormatKeptSaveRecord() { return std::string(kHeader) + "kept\n"; }

std::string FormatSupersededSaveRecord() { return std::string(kHeader) + "superseded\n"; }

std::optional<TVorSaveRecord> ParseSaveRecord(std::string_view text) {
    if (text == FormatKeptSaveRecord()) return TVorSaveRecord{-1, {}, true, false, false, false};
    if (text == FormatSupersededSaveRecord()) return TVorSaveRecord{-1, {}, false, false, false, true};
    if (text.substr(0, kHeader.size()) != kHeader) return std::nullopt;
    text.remove_prefix(kHeader.size());
    TVorSaveRecord record;
    std::vector<std::string_view> v;
    if (!TakeLine(text, "size", 1, v) || !ParseNumber(v[0], record.Size)) return std::nullopt;
    if (!TakeLine(text, "sha256", 1, v) || !ParseDigest(v[0], record.Sha256)) return std::nullopt;
    // An optional line that is missing or has the wrong number of values leaves `text` untouched;
    // a malformed one is then still there at the end and spoils the whole record.
    if (TakeLine(text, "backup", 4, v)) {
        TVorSavePiece& backup = record.Backup.emplace();
        if (!ParseNumber(v[0], backup.Inode) || !ParseNumber(v[1], backup.Birth) || !ParseNumber(v[2], backup.Size) ||
            !ParseDigest(v[3], backup.Sha256))
            return std::nullopt;
    }
    if (TakeLine(text, "new", 2, v)) {
        TVorSavePiece& fresh = record.New.emplace();
        if (!ParseNumber(v[0], fresh.Inode) || !ParseNumber(v[1], fresh.Birth)) return std::nullopt;
    }
    // The marks in the order FormatSaveRecord writes them, each at most once; anything else is no record.
    for (size_t i = 0; i < std::size(kMarks); ++i)
        if (TakeLine(text, kMarks[i], 0, v)) record.*kMarkOf[i] = true;
    if (!text.empty()) return std::nullopt;
    return record;
}

std::optional<TVorSavePiece> PieceOf(int fd, bool withContent) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    TVorSavePiece piece{static_cast<uint64_t>(st.st_ino), detail::SaveCalls().BirthOf(fd)};
    if (!withContent) return piece;
    TVorContentHash hash;
    // Hashing runs at the same pace through a small block, and a call needs
    // no large allocation: a save checks its pieces several times.
    std::vector<char> chunk(size_t{64} << 10);
    piece.Size = 0;
    for (;;) {
        // pread leaves the descriptor's own position alone. piece.Size is both the bytes hashed so
        // far and the next offset: 150000 bytes come, with full reads, as 65536, 65536 and 18928,
        // then 0 ends the loop.
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(piece.Size));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        hash.Add(chunk.data(), static_cast<size_t>(got));
        piece.Size += got;
    }
    piece.Sha256 = hash.Finish();
    return piece;
}

bool IsPiece(int fd, const std::optional<TVorSavePiece>& piece) {
    if (!piece) return false;
    const std::optional<TVorSavePiece> is = PieceOf(fd, false);
    // Identity is compared before any content is read. The birth time is needed beside the inode
    // number, which a file system may give to a new file once the old one is gone.
    if (!is || is->Inode != piece->Inode || is->Birth != piece->Birth) return false;
    // A piece named without its size is told by identity alone.
    return piece->Size < 0 || ContentIs(fd, piece->Size, piece->Sha256);
}

// False for a record in the short form, whose size is -1, and also when the file cannot be read.
bool FileMatchesSaveRecord(int fd, const TVorSaveRecord& record) { return ContentIs(fd, record.Size, record.Sha256); }

}  // namespace vor
