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
// A save whose damage the person knowingly saved over is marked so, and
// asked about no more:
//
//     Vorlindo save record 1
//     kept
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
    int64_t Size = 0;
    TVorSha256 Sha256{};
    bool Kept = false;  // the person saved over the damage: no size, no digest
};

std::string FormatSaveRecord(const TVorSaveRecord& record);
// The record of a save that is asked about no more.
std::string FormatKeptSaveRecord();
// The record the text holds; nothing when it is not exactly one.
std::optional<TVorSaveRecord> ParseSaveRecord(std::string_view text);

// True when the open file holds exactly the recorded content: its size
// first, then its bytes' digest. False as well when it cannot be read.
bool FileMatchesSaveRecord(int fd, const TVorSaveRecord& record);

}  // namespace vor
