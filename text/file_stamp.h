#pragma once
// What tells one state of a file on disk from another: its size, its
// modification time to the nanosecond, and the inode and device that hold
// it. A program that writes the file changes its time (and mostly its
// size); one that replaces it by a new file changes the inode. The program
// records the stamp when it reads or writes a file and compares it before
// it writes again, so that it never overwrites another program's work
// without asking.

#include <cstdint>
#include <string>

namespace vor {

struct TVorFileStamp {
    bool Exists = false;  // false: no file by that name (or none that could be examined)
    int64_t Size = 0;
    int64_t ModifiedSeconds = 0;
    int64_t ModifiedNanoseconds = 0;
    uint64_t Inode = 0;
    uint64_t Device = 0;

    bool operator==(const TVorFileStamp&) const = default;
    // The same size and time of the last change, whatever holds the file
    // (a copy that keeps them, a disk that numbers its files anew).
    bool SameSizeAndTime(const TVorFileStamp& other) const {
        return Size == other.Size && ModifiedSeconds == other.ModifiedSeconds &&
               ModifiedNanoseconds == other.ModifiedNanoseconds;
    }
};

// The stamp of the file a name leads to (a symbolic link is followed to
// the file it names).
TVorFileStamp FileStampOf(const std::string& fileName);
// The stamp of an open file.
TVorFileStamp FileStampOfOpen(int fd);

}  // namespace vor
