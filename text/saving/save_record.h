#pragma once
// What an in-place save is about to write, recorded beside the backup of the
// old content before the file is touched: the new content's size and
// SHA-256. When the save is stopped, the next opening compares the file with
// both: the old content (the backup) means nothing was changed, the recorded
// content means the save finished, anything else means the file is damaged.
//
// The record is a few lines of text:
//
//     Vorlindo save record 1
//     size 12345
//     sha256 <64 lower-case hex digits>
//
// A save the person knowingly saved over, or that a later save of the same
// document ended, is marked "kept" and asked about no more; its copies stay
// until the person removes them. A save that a later save of the file wrote
// over without knowing of it is marked "superseded": what the file holds is
// that later save's, so the save is never finished over it and its copies
// never removed unasked; the next opening asks about it as a file changed
// since. The marks follow the size and digest (kept as they were, so that
// the new content is still known complete); a save stopped before it had a
// record gets the short form, with no size:
//
//     Vorlindo save record 1
//     size 12345
//     sha256 <64 lower-case hex digits>
//     kept
//
//     Vorlindo save record 1
//     kept
//
//     Vorlindo save record 1
//     superseded
//
// A save whose backup the person chose to put back is marked "restoring"
// until the file holds the backup's content: it is never finished again.
// The save that puts it back (itself a save in place) is marked "restore",
// so that an opening that finishes it tells it as a restore. The marks
// follow the digest in this order, each at most once: "restore", "kept",
// "superseded", "restoring".
//
// Anything else (cut short, changed, too long) is no record.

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

struct TVorSaveRecord {
    int64_t Size = 0;  // -1: unknown (the short kept form)
    TVorSha256 Sha256{};
    bool Kept = false;       // asked about no more
    bool Restoring = false;  // the backup is being put back: never finished
    bool Restore = false;    // this save is itself a restore (a backup's content put back)
    bool Superseded = false;  // a later save that knew nothing of this one wrote the file
};

std::string FormatSaveRecord(const TVorSaveRecord& record);
// The short form of a save that is asked about no more.
std::string FormatKeptSaveRecord();
// The short form of a save without a record that a later save wrote over.
std::string FormatSupersededSaveRecord();
// The record the text holds; nothing when it is not exactly one.
std::optional<TVorSaveRecord> ParseSaveRecord(std::string_view text);

// True when the open file holds exactly the recorded content: its size
// first, then its bytes' digest. False as well when it cannot be read or
// the record knows no size.
bool FileMatchesSaveRecord(int fd, const TVorSaveRecord& record);

}  // namespace vor
