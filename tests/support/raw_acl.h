#pragma once
// Access ACLs written as the system stores them (the attribute
// system.posix_acl_access: version 2, then entries of tag, permissions and
// id, little-endian), so that tests need no ACL tools.

#include <cstdint>
#include <string>
#include <vector>

namespace vor::test::acl {

// The entries' tags: owner, named user, owning group, named group, mask, other.
enum : uint16_t { U0 = 1, U = 2, G0 = 4, G = 8, M = 0x10, O = 0x20 };
struct TAclEntry {
    uint16_t Tag, Perm;
    uint32_t Id;
};
// The id of an entry that names no one.
constexpr uint32_t kNone = 0xffffffff;

inline std::string RawAcl(const std::vector<TAclEntry>& entries) {
    std::string raw("\x02\0\0\0", 4);
    for (const TAclEntry& e : entries)
        for (const uint32_t word : {static_cast<uint32_t>(e.Tag | e.Perm << 16), e.Id})
            for (int shift = 0; shift < 32; shift += 8) raw.push_back(static_cast<char>(word >> shift & 0xff));
    return raw;
}

}  // namespace vor::test::acl
