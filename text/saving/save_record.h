#pragma once
// What an in-place save is about to write, recorded beside the backup before the file is touched, so that the next
// opening can tell the old content, the new one and a damaged file apart (docs/saving.md, "A save's files").
//
// The record is a few lines of text:
//
//     Vorlindo save record 1
//     size 12345
//     sha256 <64 lower-case hex digits>
//     backup <inode> <birth> <size> <sha256>
//     new <inode> <birth>
//
// The last two lines name the save's own backup and new content by identity, not by their names, which whoever may
// write the folder can rename. Marks follow, in this order, each at most once: "restore", "kept", "superseded",
// "restoring" (docs/saving.md tells each). A save stopped before it had a record gets the short form, the header and
// one mark: "kept" or "superseded". Anything else (cut short, changed, too long) is no record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vor {

using TVorSha256 = std::array<uint8_t, 32>;

// SHA-256 over bytes handed in piece by piece.
class TVorContentHash {
public:
    TVorContentHash();
    ~TVorContentHash();
    TVorContentHash(const TVorContentHash&) = delete;
    TVorContentHash& operator=(const TVorContentHash&) = delete;

    void Add(const char* data, size_t size);
    // The digest of everything added; the hash starts again empty.
    TVorSha256 Finish();

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

// A file of a save as its record names it.
struct TVorSavePiece {
    uint64_t Inode = 0;
    uint64_t Birth = 0;  // SaveCalls().BirthOf
    int64_t Size = -1;   // the backup's size and digest; -1 for the new content (the record's own)
    TVorSha256 Sha256{};
    bool operator==(const TVorSavePiece&) const = default;
};

struct TVorSaveRecord {
    int64_t Size = 0;  // -1: unknown (the short kept form)
    TVorSha256 Sha256{};
    bool Kept = false;       // asked about no more
    bool Restoring = false;  // the backup is being put back: never finished
    bool Restore = false;    // this save is itself a restore (a backup's content put back)
    bool Superseded = false;  // a later save that knew nothing of this one wrote the file
    std::optional<TVorSavePiece> Backup{}, New{};  // only with a size
};

// The piece the open file is: its inode and birth time (its size and
// digest too where `withContent`); nothing where it cannot be read.
std::optional<TVorSavePiece> PieceOf(int fd, bool withContent);
// Whether the open file is that piece (none: never).
bool IsPiece(int fd, const std::optional<TVorSavePiece>& piece);

std::string FormatSaveRecord(const TVorSaveRecord& record);
// The short form of a save that is asked about no more.
std::string FormatKeptSaveRecord();
// The short form of a save without a record that a later save wrote over.
std::string FormatSupersededSaveRecord();
// The record the text holds; nothing when it is not exactly one.
std::optional<TVorSaveRecord> ParseSaveRecord(std::string_view text);

// True when the open file holds exactly the recorded content: its size first, then its bytes' digest. False as well
// when it cannot be read or the record knows no size.
bool FileMatchesSaveRecord(int fd, const TVorSaveRecord& record);

}  // namespace vor
