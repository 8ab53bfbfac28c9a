#include "text/saving/file_access.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vor::fileaccess {

namespace {

// The file system keeps no such attribute, or none at all.
bool Absent(int err) { return err == ENODATA || err == ENOTSUP || err == EOPNOTSUPP; }

// One attribute's value, read through the descriptor; nothing (errno set)
// on a failure. Retried while the value grows between the two calls.
std::optional<std::string> ValueOf(int fd, const char* name) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t need = ::fgetxattr(fd, name, nullptr, 0);
        if (need < 0) return std::nullopt;
        std::string value(static_cast<size_t>(need), '\0');
        const ssize_t got = need == 0 ? 0 : ::fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return value;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    errno = ERANGE;
    return std::nullopt;
}

// The names of an open file's extended attributes; nothing (errno set) on a
// failure, none where the file system keeps none.
std::optional<std::vector<std::string>> NamesOf(int fd) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t need = ::flistxattr(fd, nullptr, 0);
        if (need < 0) {
            if (Absent(errno)) return std::vector<std::string>{};
            return std::nullopt;
        }
        std::vector<char> names(static_cast<size_t>(need));
        const ssize_t got = need == 0 ? 0 : ::flistxattr(fd, names.data(), names.size());
        if (got < 0 && errno == ERANGE) continue;  // the list grew meanwhile
        if (got < 0) return std::nullopt;
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t i = 0; i < static_cast<size_t>(got); ++i) {
            if (names[i] != '\0') continue;
            if (i > start) out.emplace_back(names.data() + start, i - start);
            start = i + 1;
        }
        return out;
    }
    errno = ERANGE;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> AclOf(int fd) {
    std::optional<std::string> acl = ValueOf(fd, kAclAttribute);
    if (!acl && Absent(errno)) return std::string();
    return acl;
}

std::optional<TVorFileAccess> AccessOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    const std::optional<TVorFileKey> key = FileKeyOf(fd);
    std::optional<std::string> acl = AclOf(fd);
    if (!key || !acl) return std::nullopt;
    return TVorFileAccess{*key, static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid, std::move(*acl)};
}

bool OnlyItsMode(int fd, mode_t mode) { return SetAclAndMode(fd, std::string(), mode); }

bool SetAclAndMode(int fd, const std::string& acl, mode_t mode) {
    if (acl.empty()) {
        // A file system without extended attributes has no ACL to remove.
        if (::fremovexattr(fd, kAclAttribute) != 0 && !Absent(errno) && errno != ENOSYS) return false;
    } else if (::fsetxattr(fd, kAclAttribute, acl.data(), acl.size(), 0) != 0) {
        return false;
    }
    return journal::SetMadeFileMode(fd, mode);
}

TVorFileAccess Bounded(const TVorFileAccess& known, mode_t mode, gid_t group) {
    mode_t bits = mode & known.Mode & 0777;
    if (group != known.Group) bits &= ~static_cast<mode_t>(S_IRWXG);
    return TVorFileAccess{known.File, bits, known.Owner, known.Group, known.Acl};
}

int CopyAttributes(int from, int to) {
    const std::optional<std::vector<std::string>> names = NamesOf(from);
    if (!names) return errno;
    for (const std::string& name : *names) {
        if (name == kAclAttribute) continue;
        const std::optional<std::string> value = ValueOf(from, name.c_str());
        if (!value) {
            if (Absent(errno) || errno == EPERM || errno == EACCES) continue;  // gone, or not for us
            return errno;
        }
        if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) {
            if (Absent(errno) || errno == EPERM || errno == EACCES) continue;
            return errno;
        }
    }
    return 0;
}

}  // namespace vor::fileaccess
