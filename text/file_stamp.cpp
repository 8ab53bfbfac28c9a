/*
 * Fills a stamp from stat or fstat through one shared conversion, so that a stamp taken by name
 * and one taken from a descriptor compare equal while the file is unchanged.
 */
#include "text/file_stamp.h"

#include <sys/stat.h>

namespace vor {

namespace {

TVorFileStamp StampOf(const struct stat& st) {
    TVorFileStamp stamp;
    stamp.Exists = true;
    stamp.Size = static_cast<int64_t>(st.st_size);
    stamp.ModifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    stamp.ModifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    stamp.Inode = static_cast<uint64_t>(st.st_ino);
    stamp.Device = static_cast<uint64_t>(st.st_dev);
    return stamp;
}

}  // namespace

TVorFileStamp FileStampOf(const std::string& fileName) {
    struct stat st {};
    // Every failure gives the same default stamp, so two failed lookups compare equal.
    if (::stat(fileName.c_str(), &st) != 0) return {};
    return StampOf(st);
}

TVorFileStamp FileStampOfOpen(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    return StampOf(st);
}

}  // namespace vor
