// A file of an overlay file system's lower layer (a container's image, a
// live system's medium), saved for the first time: opening it for writing
// copies it up to the upper layer, and the copy is a new file (a new birth
// time, and without the overlay's index a new inode, its other links
// keeping the lower file). The save takes the copy for the file, and its
// first save succeeds, with the stamp the document took of the lower file;
// a stamp that does not match the lower file is still a change on disk.
// On a real overlay mount, where the machine allows it (root).

#include <sys/mount.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "text/saving/interrupted_save_fixture.h"
#include "text/file_stamp.h"

namespace vor {
namespace {
// Its own names: test sources share translation units.
namespace overlay_save {

namespace fs = std::filesystem;

using OverlaySaveTest = InterruptedSaveTest;

// An overlay of `lower` mounted at `merged`, unmounted again on every way
// out of the scope.
class TOverlay {
public:
    TOverlay(const std::string& lower, const std::string& upper, const std::string& work, const std::string& merged,
             const std::string& options)
        : merged_(merged) {
        if (::geteuid() != 0) return;
        for (const std::string& folder : {upper, work, merged}) fs::create_directories(folder);
        const std::string data = "lowerdir=" + lower + ",upperdir=" + upper + ",workdir=" + work + options;
        mounted_ = ::mount("overlay", merged.c_str(), "overlay", 0, data.c_str()) == 0;
    }
    ~TOverlay() {
        if (mounted_) ::umount2(merged_.c_str(), MNT_DETACH);
    }
    TOverlay(const TOverlay&) = delete;
    TOverlay& operator=(const TOverlay&) = delete;
    bool Mounted() const { return mounted_; }

private:
    std::string merged_;
    bool mounted_ = false;
};

TEST_F(OverlaySaveTest, TheFirstSaveOfALowerLayersFileSucceeds) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for an overlay mount";
    struct Row {
        const char* Name;
        bool Linked;          // a second hard link in the lower layer
        TVorWriteWay Way;     // wwInPlace: written in place though of one link
        const char* Options;  // the overlay's mount options besides its folders
        bool Stale;           // the document's stamp is of an earlier state of the file
    };
    const Row rows[] = {
        {"one link, written in place", false, wwInPlace, "", false},
        {"two links", true, wwAsFileAllows, "", false},
        {"two links, the overlay keeping an index of hard links", true, wwAsFileAllows, ",index=on", false},
        {"one link, replaced", false, wwAsFileAllows, "", false},
        {"two links, changed since the document read it", true, wwAsFileAllows, "", true},
        {"one link, written in place, changed since the document read it", false, wwInPlace, "", true},
    };
    int mounted = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string root = Path(std::string("overlay-") + std::to_string(&row - rows));
        const std::string lower = root + "/lower", merged = root + "/merged";
        fs::create_directories(lower);
        WriteBytes(lower + "/doc.txt", old_);
        if (row.Linked) {
            ASSERT_EQ(::link((lower + "/doc.txt").c_str(), (lower + "/link.txt").c_str()), 0);
        }
        const TOverlay overlay(lower, root + "/upper", root + "/work", merged, row.Options);
        if (!overlay.Mounted()) {
            std::cout << "[  SKIPPED ] " << row.Name << ": the kernel refused the overlay mount\n";
            continue;
        }
        ++mounted;
        const std::string file = merged + "/doc.txt";
        ASSERT_FALSE(fs::exists(root + "/upper/doc.txt")) << "not yet copied up";
        // What the document took when it read the file.
        TVorWriteOptions options;
        options.Way = row.Way;
        options.Expected = FileStampOf(file);
        if (row.Stale) --options.Expected->ModifiedSeconds;
        bool inPlace = false;
        try {
            TVorEditFileWriter writer(file, options);
            writer.WriteBytes(new_);
            writer.Commit();
            inPlace = writer.WritesInPlace();
            EXPECT_FALSE(row.Stale) << "saved over a change";
        } catch (const EVorFileError& e) {
            EXPECT_TRUE(row.Stale) << e.what();
            EXPECT_EQ(e.Failure, ffChanged) << e.what();
        }
        if (row.Stale) {
            EXPECT_EQ(ReadBytes(file), old_);
            continue;
        }
        EXPECT_EQ(ReadBytes(file), new_);
        EXPECT_TRUE(fs::exists(root + "/upper/doc.txt")) << "copied up";
        EXPECT_EQ(ReadBytes(lower + "/doc.txt"), old_) << "the lower layer is never written";
        if (row.Way == wwInPlace) {
            EXPECT_TRUE(inPlace);
        }
        if (row.Linked) {
            // The kernel's doing: a copy-up keeps hard links only where the
            // overlay keeps an index of them.
            const std::string link = ReadBytes(merged + "/link.txt");
            std::cout << row.Name << ": the other link holds the " << (link == new_ ? "new" : "old")
                      << " content, the save went " << (inPlace ? "in place" : "by renaming") << "\n";
            if (std::string(row.Options).find("index=on") != std::string::npos) {
                EXPECT_EQ(link, new_);
            }
        }
        // Nothing of the save left beside the file.
        for (const auto& entry : fs::directory_iterator(merged)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "doc.txt" || name == "link.txt") << name;
        }
        // The second save, of the upper copy, as before.
        options.Expected = FileStampOf(file);
        try {
            TVorEditFileWriter writer(file, options);
            writer.WriteBytes(old_);
            writer.Commit();
        } catch (const EVorFileError& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(ReadBytes(file), old_);
    }
    if (mounted == 0) GTEST_SKIP() << "the kernel refused every overlay mount";
}

}  // namespace overlay_save
}  // namespace
}  // namespace vor
