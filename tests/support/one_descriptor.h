#pragma once
// A file looked at through one descriptor. A name may lead to another file
// from one call to the next (someone exchanges names); a descriptor stays
// with the file it was opened on, so its kind, owner and attributes are all
// of that one file. An error that says nothing about the file (anything but
// "no such attribute") fails the test instead of counting as an answer.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace vor::test {

class TOneDescriptor {
public:
    // Opened without following a link (nor blocking on a FIFO); a link is
    // seen as no file, any other failure but a missing name fails the test.
    explicit TOneDescriptor(const std::string& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) {
            if (errno != ENOENT && errno != ELOOP) ADD_FAILURE() << "open " << path << ": " << std::strerror(errno);
            return;
        }
        if (::fstat(fd_, &st_) != 0) {
            ADD_FAILURE() << "fstat " << path << ": " << std::strerror(errno);
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~TOneDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    TOneDescriptor(const TOneDescriptor&) = delete;
    TOneDescriptor& operator=(const TOneDescriptor&) = delete;

    bool Opened() const { return fd_ >= 0; }
    bool Regular() const { return Opened() && S_ISREG(st_.st_mode); }
    const struct stat& Stat() const { return st_; }
    // Whether the file carries attribute `name`.
    bool Has(const char* name) const {
        if (!Opened()) return false;
        if (::fgetxattr(fd_, name, nullptr, 0) >= 0) return true;
        if (errno != ENODATA) ADD_FAILURE() << "fgetxattr " << path_ << " " << name << ": " << std::strerror(errno);
        return false;
    }

    // The attribute's value; none where the file has none.
    std::optional<std::string> Attribute(const char* name) const {
        if (!Opened()) return std::nullopt;
        for (;;) {
            const ssize_t need = ::fgetxattr(fd_, name, nullptr, 0);
            if (need < 0) {
                if (errno != ENODATA) ADD_FAILURE() << "fgetxattr " << path_ << " " << name << ": " << std::strerror(errno);
                return std::nullopt;
            }
            std::string value(static_cast<size_t>(need), '\0');
            const ssize_t got = ::fgetxattr(fd_, name, value.data(), value.size());
            if (got < 0 && errno == ERANGE) continue;  // it grew meanwhile
            if (got < 0) {
                ADD_FAILURE() << "fgetxattr " << path_ << " " << name << ": " << std::strerror(errno);
                return std::nullopt;
            }
            value.resize(static_cast<size_t>(got));
            return value;
        }
    }
    // The inode flags (chattr's); none where the file system keeps none.
    std::optional<int> Flags() const {
        int flags = 0;
        if (!Regular()) return std::nullopt;
        if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) return flags;
        if (errno != ENOTTY && errno != EOPNOTSUPP) ADD_FAILURE() << "FS_IOC_GETFLAGS " << path_ << ": " << std::strerror(errno);
        return std::nullopt;
    }
    // Every extended attribute this process may list, by name, with its value.
    std::map<std::string, std::string> Attributes() const {
        std::map<std::string, std::string> all;
        if (!Opened()) return all;
        std::string names(65536, '\0');
        const ssize_t got = ::flistxattr(fd_, names.data(), names.size());
        if (got < 0) {
            ADD_FAILURE() << "flistxattr " << path_ << ": " << std::strerror(errno);
            return all;
        }
        for (size_t at = 0; at < static_cast<size_t>(got);) {
            const std::string name(names.c_str() + at);
            at += name.size() + 1;
            if (const std::optional<std::string> value = Attribute(name.c_str())) all[name] = *value;
        }
        return all;
    }
    // A regular file's bytes, read through the descriptor.
    std::string Bytes() const {
        std::string bytes;
        if (!Regular()) return bytes;
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::pread(fd_, chunk, sizeof chunk, static_cast<off_t>(bytes.size()));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) ADD_FAILURE() << "pread " << path_ << ": " << std::strerror(errno);
            if (got <= 0) return bytes;
            bytes.append(chunk, static_cast<size_t>(got));
        }
    }

private:
    std::string path_;
    int fd_ = -1;
    struct stat st_ {};
};

}  // namespace vor::test
