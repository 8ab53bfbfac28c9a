#pragma once
// A small file system of its own (a tmpfs) mounted on a folder, made where
// it is missing: a full disk, a read-only one, or a folder that takes no
// new names. Only the superuser may mount (Mounted stays false otherwise,
// errno telling why); unmounted again when it goes.

#include <sys/mount.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vor::test {

class TTmpfsMount {
public:
    // `options` as mount(8) takes them ("size=64k,mode=1777"); `flags`: MS_RDONLY and the like.
    TTmpfsMount(const std::string& folder, const char* options, unsigned long flags = 0) : folder_(folder) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        Mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", flags, options) == 0;
    }
    ~TTmpfsMount() {
        if (Mounted) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    TTmpfsMount(const TTmpfsMount&) = delete;
    TTmpfsMount& operator=(const TTmpfsMount&) = delete;

    bool Mounted = false;

private:
    std::string folder_;
};

}  // namespace vor::test
