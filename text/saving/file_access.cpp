#include "text/saving/file_access.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <tuple>
#include <vector>

#include "text/saving/save_calls.h"

namespace vor::fileaccess {

namespace {

// The file system keeps no such attribute, or none at all.
bool Absent(int err) { return err == ENODATA || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS; }

// What `get` (an xattr call asked for `size` bytes into `data`) reads: its size asked first with none, then the value;
// nothing (errno set) on a failure. Retried while the value grows between the two calls.
template <typename TGet>
std::optional<std::string> ValueRead(const TGet& get) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t need = get(nullptr, 0);
        if (need < 0) return std::nullopt;
        std::string value(static_cast<size_t>(need), '\0');
        const ssize_t got = need == 0 ? 0 : get(value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return value;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    errno = ERANGE;
    return std::nullopt;
}

// One attribute's value, or (`name` null) the list of their names, each ended by a zero byte, read through the
// descriptor; nothing (errno set) on a failure.
std::optional<std::string> ValueOf(int fd, const char* name) {
    return ValueRead([&](char* data, size_t size) {
        return name != nullptr ? ::fgetxattr(fd, name, data, size) : ::flistxattr(fd, data, size);
    });
}

// The names of an open file's extended attributes; nothing (errno set) on a
// failure, none where the file system keeps none.
std::optional<std::vector<std::string>> NamesOf(int fd) {
    const std::optional<std::string> list = ValueOf(fd, nullptr);
    if (!list) return Absent(errno) ? std::optional(std::vector<std::string>{}) : std::nullopt;
    std::vector<std::string> names;
    for (size_t start = 0, end = 0; start < list->size(); start = end + 1) {
        end = std::min(list->find('\0', start), list->size());
        if (end > start) names.push_back(list->substr(start, end - start));
    }
    return names;
}

}  // namespace

std::optional<std::string> AclOf(int fd) {
    std::optional<std::string> acl = ValueOf(fd, kAclAttribute);
    if (!acl && Absent(errno)) return std::string();
    return acl;
}

std::optional<std::string> AclAtPath(const std::string& path, bool follow) {
    std::optional<std::string> acl = ValueRead([&](char* data, size_t size) {
        return follow ? ::getxattr(path.c_str(), kAclAttribute, data, size)
                      : ::lgetxattr(path.c_str(), kAclAttribute, data, size);
    });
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

namespace {

enum : uint16_t { kUserObj = 1, kUser = 2, kGroupObj = 4, kGroup = 8, kMask = 0x10, kOther = 0x20 };
struct TEntry {
    uint16_t Tag = 0, Perm = 0;
    uint32_t Id = 0;
};

uint32_t LittleEndian(const std::string& bytes, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t byte = static_cast<unsigned char>(bytes[at + i]);
        value |= byte << (8 * i);
    }
    return value;
}

// The entries the kernel reads of a file: its ACL's, checked as the kernel stores them (version 2, whole entries of known
// tags in their order and permissions, one owner, group and other entry, a mask beside named entries), or its mode's
// three where it has none or its group bits (the mask) are empty; nothing where its ACL is malformed.
std::optional<std::vector<TEntry>> EntriesOf(const TVorFileAccess& file) {
    const std::string& acl = file.Acl;
    const auto bits = [&](int shift) { return static_cast<uint16_t>(file.Mode >> shift & 7); };
    const std::vector<TEntry> mode{{kUserObj, bits(6), 0}, {kGroupObj, bits(3), 0}, {kOther, bits(0), 0}};
    if (acl.empty()) return mode;
    if (acl.size() < 4 || (acl.size() - 4) % 8 != 0 || LittleEndian(acl, 0, 4) != 2) return std::nullopt;
    std::vector<TEntry> entries;
    unsigned seen = 0, last = 0;
    for (size_t at = 4; at < acl.size(); at += 8) {
        const TEntry entry{static_cast<uint16_t>(LittleEndian(acl, at, 2)),
                           static_cast<uint16_t>(LittleEndian(acl, at + 2, 2)), LittleEndian(acl, at + 4, 4)};
        const bool named = entry.Tag == kUser || entry.Tag == kGroup;
        if (entry.Perm > 7 || (entry.Tag & (entry.Tag - 1)) != 0 || entry.Tag > kOther || entry.Tag < last ||
            (entry.Tag == last && !named))
            return std::nullopt;
        last = entry.Tag;
        seen |= last;
        entries.push_back(entry);
    }
    const unsigned needed = kUserObj | kGroupObj | kOther | ((seen & (kUser | kGroup)) != 0 ? kMask : 0);
    if ((seen & needed) != needed) return std::nullopt;
    return bits(3) == 0 ? mode : entries;
}

unsigned MaskOf(const std::vector<TEntry>& entries) {
    for (const TEntry& entry : entries)
        if (entry.Tag == kMask) return entry.Perm;
    return 7;
}

void Put(std::string& acl, uint16_t tag, unsigned perm, uint32_t id) {
    for (const uint32_t word : {tag | perm << 16, id})
        for (int shift = 0; shift < 32; shift += 8) acl.push_back(static_cast<char>(word >> shift & 0xff));
}

using TNamed = std::map<std::pair<uint16_t, uint32_t>, unsigned>;
// The ACL (none where nothing is named) and mode that give a file's owner `owner`, its group `group`, each named entry
// its permissions and others `other`, the group and named ones under `mask`. The kernel reads no entry under an empty
// mask, named denials included: there every masked entry is already empty, and the mask is r--. The mode's group bits
// are the mask, since setting the mode after the ACL sets the mask.
std::pair<std::string, mode_t> AclAndMode(unsigned owner, unsigned group, TNamed named, unsigned mask, unsigned other) {
    group &= mask;
    for (auto& entry : named) entry.second &= mask;
    if (named.empty()) return {std::string(), static_cast<mode_t>(owner << 6 | group << 3 | other)};
    if (mask == 0) mask = 4;
    std::string acl("\x02\0\0\0", 4);  // version 2
    Put(acl, kUserObj, owner, ~0u);
    for (const bool groups : {false, true}) {
        if (groups) Put(acl, kGroupObj, group, ~0u);
        for (const auto& [key, perm] : named)
            if ((key.first == kGroup) == groups) Put(acl, key.first, perm, key.second);
    }
    Put(acl, kMask, mask, ~0u);
    Put(acl, kOther, other, ~0u);
    return {acl, static_cast<mode_t>(owner << 6 | mask << 3 | other)};
}

}  // namespace

bool OnlyItsMode(int fd, mode_t mode) { return SetAclAndMode(fd, std::string(), mode); }

bool SetAclAndMode(int fd, const std::string& acl, mode_t mode) {
    // Named entries under a mode without group bits, which the kernel would not read: each gives nothing, under r--.
    TNamed named;
    for (const TEntry& entry : EntriesOf({{}, 070, 0, 0, acl}).value_or(std::vector<TEntry>{}))
        if ((mode & S_IRWXG) == 0 && (entry.Tag == kUser || entry.Tag == kGroup)) named[{entry.Tag, entry.Id}] = 0;
    const auto [set, bits] = named.empty() ? std::pair(acl, mode) : AclAndMode(mode >> 6 & 7, 0, named, 0, mode & 7);
    if (detail::SaveCalls().SetAcl(fd, set.data(), set.size()) != 0) {
        // Only narrowing where the file carries that ACL already.
        const int err = errno;
        const std::optional<std::string> now = AclOf(fd);
        errno = err;
        if (!now || *now != set) return false;
    }
    return journal::SetMadeFileMode(fd, (mode & 07000) | (bits & 0777));
}

bool Allows(const TVorFileAccess& file, uid_t user, const std::vector<gid_t>& groups, int want) {
    if (user == 0) return true;
    const std::optional<std::vector<TEntry>> entries = EntriesOf(file);
    if (!entries) return false;
    const unsigned mask = MaskOf(*entries), wanted = static_cast<unsigned>(want);
    const auto grants = [wanted](unsigned perm) { return (perm & wanted) == wanted; };
    const auto member = [&](gid_t group) { return std::find(groups.begin(), groups.end(), group) != groups.end(); };
    if (user == file.Owner) return grants(file.Mode >> 6 & 7);  // its ACL unread
    bool inGroup = false, granted = false;  // the entries in the kernel's order
    for (const TEntry& entry : *entries) {
        if (entry.Tag == kUser && entry.Id == user) return grants(entry.Perm & mask);
        if ((entry.Tag == kGroupObj && member(file.Group)) || (entry.Tag == kGroup && member(entry.Id))) {
            inGroup = true;
            granted = granted || grants(entry.Perm & mask);
        }
        if (entry.Tag == kOther) return inGroup ? granted : grants(entry.Perm);
    }
    return false;
}

bool Allows(const TVorFileAccess& file, uid_t user, int want) { return Allows(file, user, GroupsOf(user), want); }

namespace {

// The groups the system gives `user` (this process's own for its user); nothing where the system knows no such user.
std::optional<std::vector<gid_t>> SystemGroupsOf(uid_t user) {
    std::vector<gid_t> groups;
    if (user == ::geteuid()) {
        const int count = ::getgroups(0, nullptr);
        groups.resize(static_cast<size_t>(std::max(count, 0)));
        if (count > 0 && ::getgroups(count, groups.data()) != count) groups.clear();
        groups.push_back(::getegid());
        return groups;
    }
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return std::nullopt;
    for (int count = 64; count <= 65536; count *= 2) {
        groups.resize(static_cast<size_t>(count));
        int got = count;
        if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &got) >= 0 && got >= 0 && got <= count) {
            groups.resize(static_cast<size_t>(got));
            return groups;
        }
    }
    return std::vector<gid_t>{entry.pw_gid};
}

}  // namespace

std::vector<gid_t> GroupsOf(uid_t user) { return SystemGroupsOf(user).value_or(std::vector<gid_t>{}); }

bool OthersMayWrite(const TVorFileAccess& file) {
    const std::optional<std::vector<TEntry>> entries = EntriesOf(file);
    if (!entries) return true;
    const unsigned mask = MaskOf(*entries);
    for (const TEntry& entry : *entries)
        if (entry.Tag != kUserObj && entry.Tag != kMask && (entry.Perm & (entry.Tag == kOther ? 7 : mask) & 2) != 0)
            return true;
    return false;
}

bool ShareLike(int fd, const TVorFileAccess& file, bool write) {
    struct stat own {};
    if (::fstat(fd, &own) != 0) return false;
    // The file's group where this user may give it; else the file's group gets a named entry below.
    if (own.st_gid != file.Group) {
        const int given = detail::SaveCalls().FChown(fd, static_cast<uid_t>(-1), file.Group);
        if (given == 0) own.st_gid = file.Group;
    }
    const std::optional<std::vector<TEntry>> entries = EntriesOf(file);
    if (!entries) return OnlyItsMode(fd, S_IRUSR | S_IWUSR);
    // Each user's access to the file as entries of this user's file: the file's owner by name, the file's group by name
    // where this file has another; the rest as the file has them, under its mask. No one runs it, and (`write` false)
    // no one but this user writes it.
    const unsigned keep = write ? 6 : 4, mask = MaskOf(*entries);
    TNamed named;
    unsigned group = 0, other = 0;
    for (const TEntry& entry : *entries) {
        const unsigned masked = entry.Perm & mask & keep;
        if (entry.Tag == kUserObj && file.Owner != own.st_uid && file.Owner != 0)
            named[{kUser, file.Owner}] |= entry.Perm & keep;
        if (entry.Tag == kUser && entry.Id != own.st_uid && entry.Id != file.Owner)
            named.emplace(std::pair(kUser, entry.Id), masked);  // the first one counts
        if (entry.Tag == kGroupObj && own.st_gid == file.Group) group = masked;
        if (entry.Tag == kGroupObj && own.st_gid != file.Group) named[{kGroup, file.Group}] |= masked;
        if (entry.Tag == kGroup) named[{kGroup, entry.Id}] |= masked;
        if (entry.Tag == kOther) other = entry.Perm & keep;
    }
    unsigned all = group;
    for (const auto& entry : named) all |= entry.second;
    const auto [acl, mode] = AclAndMode(6, group, named, all, other);
    if (SetAclAndMode(fd, acl, mode)) return true;
    // A file system that keeps no ACL: the named entries go.
    return OnlyItsMode(fd, static_cast<mode_t>(0600 | group << 3 | other));
}

std::optional<TVorFileAccess> AccessAt(int dir, const std::string& leaf) {
    const int fd = ::openat(dir, leaf.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::optional<TVorFileAccess> access = AccessOf(fd);
    ::close(fd);
    return access;
}

TVorFileAccess Bounded(const TVorFileAccess& known, mode_t mode, gid_t group) {
    const mode_t bits = mode & known.Mode & 0777;
    const std::optional<std::vector<TEntry>> entries = EntriesOf(known);
    if (!entries) return TVorFileAccess{known.File, bits & S_IRWXU, known.Owner, known.Group, std::string()};
    // Under another group the known group's members are others: others get no more than those got.
    unsigned own = group == known.Group ? bits >> 3 & 7 : 0, other = bits & 7;
    TNamed named;
    for (const TEntry& entry : *entries) {
        if (entry.Tag == kUser) named.emplace(std::pair(kUser, entry.Id), entry.Perm);  // the first one counts
        if (entry.Tag == kGroup) named[{kGroup, entry.Id}] |= entry.Perm;
        if (entry.Tag != kGroupObj) continue;
        // The known group's members: the owning group's where that is the known one, else among the others.
        const unsigned members = entry.Perm & MaskOf(*entries);
        if (group == known.Group)
            own &= members;
        else
            other &= members;
    }
    const auto [acl, narrowed] = AclAndMode(bits >> 6, own, named, bits >> 3 & 7, other);
    return TVorFileAccess{known.File, narrowed, known.Owner, known.Group, acl};
}

namespace {

// Whether no user may do `want` with `file` who may not do it with `bound` (ReadersWithin, WritersWithin).
bool Within(const TVorFileAccess& file, const TVorFileAccess& bound, int want) {
    const auto may = [want](const TVorFileAccess& access, uid_t user, const std::vector<gid_t>& groups) {
        return user == access.Owner || Allows(access, user, groups, want);
    };
    const auto gains = [&](uid_t user, const std::vector<gid_t>& groups) {
        return may(file, user, groups) && !may(bound, user, groups);
    };
    // The users and groups either file names, and one of each named nowhere: any other user decides as that user, and
    // a set of groups as some two of its groups do (one that grants, or one that denies while the others do not apply).
    std::vector<uid_t> users{file.Owner, bound.Owner};
    std::vector<gid_t> groups{file.Group, bound.Group};
    for (const TVorFileAccess* access : {&file, &bound}) {
        const std::optional<std::vector<TEntry>> entries = EntriesOf(*access);
        if (!entries && access == &file) return false;
        for (const TEntry& entry : entries.value_or(std::vector<TEntry>{})) {
            if (entry.Tag == kUser) users.push_back(entry.Id);
            if (entry.Tag == kGroup) groups.push_back(entry.Id);
        }
    }
    std::sort(users.begin(), users.end());
    users.erase(std::unique(users.begin(), users.end()), users.end());
    const auto nowhere = [](const std::vector<uint32_t>& ids) {
        uint32_t id = 1;
        while (std::find(ids.begin(), ids.end(), id) != ids.end()) ++id;
        return id;
    };
    std::vector<uid_t> anyGroups{nowhere(users)};  // the users tried with any one or two of the groups
    groups.push_back(nowhere(groups));
    // Past a bound (ACLs of hundreds of entries), only the same access counts as no wider.
    if ((users.size() + 1) * groups.size() * groups.size() > size_t{1} << 18)
        return std::tie(file.Owner, file.Group, file.Mode, file.Acl) ==
               std::tie(bound.Owner, bound.Group, bound.Mode, bound.Acl);
    // A user the files name is in the groups the system gives that user, no others; one the system does not know may
    // be given any.
    for (const uid_t user : users) {
        const std::optional<std::vector<gid_t>> own = SystemGroupsOf(user);
        if (!own) anyGroups.push_back(user);
        else if (gains(user, *own)) return false;
    }
    for (const uid_t user : anyGroups)
        for (size_t i = 0; i < groups.size(); ++i)
            for (size_t j = i; j < groups.size(); ++j)
                if (gains(user, {groups[i], groups[j]})) return false;
    return true;
}

}  // namespace

bool ReadersWithin(const TVorFileAccess& file, const TVorFileAccess& bound) { return Within(file, bound, kMayRead); }

bool WritersWithin(const TVorFileAccess& file, const TVorFileAccess& bound) { return Within(file, bound, kMayWrite); }

bool KeepSetIdBits(int fd, const struct stat& before) {
    constexpr mode_t kSetId = S_ISUID | S_ISGID;
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    const mode_t was = before.st_mode & 07777, has = now.st_mode & 07777;
    const mode_t taken = was & kSetId & ~has;
    if (taken == 0) return true;
    // What a write clears: set-user-id always; set-group-id where the group may execute the file, or the writer is no
    // member of its group.
    const std::vector<gid_t> own = GroupsOf(::geteuid());
    const bool member = std::find(own.begin(), own.end(), before.st_gid) != own.end();
    const mode_t cleared = S_ISUID | ((was & S_IXGRP) != 0 || !member ? S_ISGID : 0);
    // Anything else changed is someone else's doing, and stays: another owner, group or mode, a set-id bit given, or
    // one taken that no write takes.
    if (now.st_uid != before.st_uid || now.st_gid != before.st_gid || (has & ~kSetId) != (was & ~kSetId) ||
        (has & ~was) != 0 || (taken & ~cleared) != 0)
        return true;
    const uid_t self = ::geteuid();
    if (self != 0 && self != now.st_uid) return true;
    // The group bits stay as they are, and with them an ACL's mask.
    return detail::SaveCalls().FChmod(fd, has | taken) == 0;
}

namespace {

// Flags the file system gives a file of its own accord, for its layout; those no file takes while it is written.
constexpr int kLayoutFlags = FS_EXTENT_FL | FS_INLINE_DATA_FL | FS_HUGE_FILE_FL;
constexpr int kNotWritten = FS_IMMUTABLE_FL | FS_APPEND_FL;

std::optional<int> FlagsOf(int fd) {
    int flags = 0;
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? std::optional<int>(flags) : std::nullopt;
}

}  // namespace

bool Sealed(int fd) {
    const std::optional<int> flags = FlagsOf(fd);
    return flags && (*flags & kNotWritten) != 0;
}

std::optional<std::map<std::string, std::string>> KeptOf(int fd) {
    const std::optional<std::vector<std::string>> names = NamesOf(fd);
    if (!names) return std::nullopt;
    std::map<std::string, std::string> kept;
    for (const std::string& name : *names)
        if (std::optional<std::string> value = ValueOf(fd, name.c_str())) kept[name] = std::move(*value);
    if (const std::optional<int> flags = FlagsOf(fd)) kept[""] = std::to_string(*flags & ~kLayoutFlags);
    return kept;
}

int CopyAttributes(int from, int to) {
    const std::optional<std::vector<std::string>> names = NamesOf(from);
    if (!names) return errno;
    const std::optional<int> flags = FlagsOf(from);
    const std::optional<int> own = FlagsOf(to);
    if (flags && own) {
        // The file's flags but immutable and append only, over the layout flags the file system gave this file.
        int wanted = (*own & kLayoutFlags) | (*flags & ~kLayoutFlags & ~kNotWritten);
        if (wanted != *own) (void)::ioctl(to, FS_IOC_SETFLAGS, &wanted);
    }
    for (const std::string& name : *names) {
        if (name == kAclAttribute) continue;
        const std::optional<std::string> value = ValueOf(from, name.c_str());
        if (value) {
            const int set = ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0);
            if (set == 0) continue;
        }
        // Gone meanwhile, or not for this user to set: passed by.
        if (!Absent(errno) && errno != EPERM && errno != EACCES) return errno;
    }
    return 0;
}

}  // namespace vor::fileaccess
