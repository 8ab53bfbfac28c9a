#pragma once
// Random files' access as people give it: owners, groups, modes and ACLs
// with named users and groups, masks narrower, wider and empty (as chmod 606
// or chmod g= leaves them), user::---, group::--- with other::r--, and
// files of the mode alone; with users of the system's own in several groups.

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/raw_acl.h"
#include "support/test_users.h"

namespace vor::test::acl {

// Users a to e, each with a primary group and some in others; 4869 is known to no system.
constexpr uid_t kUserA = 4861, kUserB = 4862, kUserC = 4863, kUserD = 4864, kUserE = 4865, kUnknown = 4869;
constexpr gid_t kGroups[] = {4870, 4871, 4872, 4873, 4874};
// root, then a to e.
inline const std::vector<uid_t> kShapeUsers = {0, kUserA, kUserB, kUserC, kUserD, kUserE};

inline bool EnsureShapeUsers() {
    return ::geteuid() == 0 && EnsureTestUser(kUserA, kGroups[0], {kGroups[1]}) &&
           EnsureTestUser(kUserB, kGroups[1], {kGroups[2]}) && EnsureTestUser(kUserC, kGroups[2]) &&
           EnsureTestUser(kUserD, kGroups[3], {kGroups[0], kGroups[2]}) && EnsureTestUser(kUserE, kGroups[4]);
}

struct TAclShape {
    uid_t Owner = 0;
    gid_t Group = 0;
    mode_t Mode = 0644;             // set after the ACL where ChmodAfter, else only where the ACL is empty
    std::vector<TAclEntry> Acl;     // none: the mode alone
    bool ChmodAfter = false;        // a chmod after the ACL, which rewrites its owner, mask and other entries
};

inline std::string Describe(const TAclShape& shape) {
    static const char* const tags[] = {"", "u::", "u:", "", "g::", "", "", "", "g:"};
    std::string text = "owner " + std::to_string(shape.Owner) + ", group " + std::to_string(shape.Group) + ",";
    for (const TAclEntry& e : shape.Acl) {
        text += e.Tag == M ? " m::" : e.Tag == O ? " o::" : std::string(" ") + tags[e.Tag];
        if (e.Tag == U || e.Tag == G) text += std::to_string(e.Id) + ":";
        text += std::string(e.Perm & 4 ? "r" : "-") + (e.Perm & 2 ? "w" : "-") + (e.Perm & 1 ? "x" : "-");
    }
    if (shape.Acl.empty() || shape.ChmodAfter) text += " mode " + std::to_string(shape.Mode >> 6 & 7) +
                                                        std::to_string(shape.Mode >> 3 & 7) +
                                                        std::to_string(shape.Mode & 7);
    return text;
}

// `count` shapes from `seed`, the same on every run.
inline std::vector<TAclShape> RandomShapes(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    const auto pick = [&rng](uint32_t n) { return static_cast<unsigned>(rng() % n); };
    const uid_t owners[] = {0, kUserA, kUserC, kUserD};
    const uid_t named[] = {kUserA, kUserB, kUserC, kUserD, kUserE, kUnknown};
    std::vector<TAclShape> shapes;
    while (shapes.size() < count) {
        TAclShape shape;
        shape.Owner = owners[pick(4)];
        shape.Group = pick(6) == 0 ? 0 : kGroups[pick(5)];
        shape.Mode = static_cast<mode_t>(pick(01000));
        if (pick(5) != 0) {
            const unsigned perm = pick(8);
            shape.Acl.push_back({U0, static_cast<uint16_t>(pick(6) == 0 ? 0 : perm), kNone});
            for (const uid_t user : named)
                if (pick(3) == 0) shape.Acl.push_back({U, static_cast<uint16_t>(pick(8)), user});
            const bool closed = pick(6) == 0;  // group::--- with other::r--
            shape.Acl.push_back({G0, static_cast<uint16_t>(closed ? 0 : pick(8)), kNone});
            for (const gid_t group : kGroups)
                if (pick(3) == 0) shape.Acl.push_back({G, static_cast<uint16_t>(pick(8)), group});
            if (shape.Acl.size() > 2 || pick(4) == 0) {
                const unsigned wide = pick(3);  // empty, any, all
                shape.Acl.push_back({M, static_cast<uint16_t>(wide == 0 ? 0 : wide == 1 ? pick(8) : 7), kNone});
            }
            shape.Acl.push_back({O, static_cast<uint16_t>(closed ? 4 : pick(8)), kNone});
            shape.ChmodAfter = pick(8) == 0;
        }
        shapes.push_back(shape);
    }
    return shapes;
}

// Gives the file at `path` the shape (as root): false where it cannot.
inline bool Apply(const std::string& path, const TAclShape& shape) {
    if (::chown(path.c_str(), shape.Owner, shape.Group) != 0) return false;
    if (shape.Acl.empty()) return ::chmod(path.c_str(), shape.Mode) == 0;
    const std::string raw = RawAcl(shape.Acl);
    if (::setxattr(path.c_str(), "system.posix_acl_access", raw.data(), raw.size(), 0) != 0) return false;
    return !shape.ChmodAfter || ::chmod(path.c_str(), shape.Mode) == 0;
}

}  // namespace vor::test::acl
