// Which file a stopped save belongs to. Inode and birth time (or the inode
// alone) match a save's files to the file only where their place proves
// it: beside the file, or through a note whose recorded path leads to the
// file now. Elsewhere (the cache folder, wherever it lies) only the full
// key does, since a block copy of a disk, or another disk made without
// birth times, holds files of the same inode numbers.

#include <sys/mount.h>

#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "text/saving/interrupted_save_fixture.h"

// A namespace of its own: the test programs are built in unity batches.
namespace vor::save_identity {
namespace {

namespace fs = std::filesystem;
using namespace test;

uint64_t RenumberedDevice(const struct stat& st) { return static_cast<uint64_t>(st.st_dev) + 1; }
uint64_t NoBirth(int) { return 0; }

class SaveIdentityFixture : public CacheFolderSaveTest {
protected:
    bool CacheOnFilesFileSystem() const {
        struct stat a {}, b {};
        return ::stat(cache_.c_str(), &a) == 0 && ::stat(dir.c_str(), &b) == 0 && a.st_dev == b.st_dev;
    }
    // Makes the save's note (in the cache folder) lead to another file.
    void NoteLeadsElsewhere() {
        const std::string other = Path("elsewhere.txt");
        WriteBytes(other, "eine andere Datei\n");
        const std::vector<std::string> notes = Ours(".vor-note-");
        ASSERT_EQ(notes.size(), 1u);
        const std::optional<journal::TNote> note = journal::ParseNote(ReadBytes(notes[0]));
        ASSERT_TRUE(note);
        WriteBytes(notes[0], journal::FormatNote({note->Folder, other}));
    }
    // Removes what a row left, for the next step.
    void Clean(const std::string& target) {
        for (const std::string& name : Ours()) fs::remove(name);
        std::error_code ec;
        fs::permissions(Path("closed"), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(Path("closed"), ec);
        fs::remove(target, ec);
        fs::remove(Path("link.txt"), ec);
        fs::remove(Path("elsewhere.txt"), ec);
    }
};

// {cache on the file's file system, on another} x {note leads to the file,
// elsewhere} x {birth time, none} x {the save's files beside the file, in
// the cache folder} x {the same device number, another}.
using TIdentityRow = std::tuple<bool, bool, bool, bool, bool>;

class SaveIdentityTest : public SaveIdentityFixture, public ::testing::WithParamInterface<TIdentityRow> {};

std::string RowName(const ::testing::TestParamInfo<TIdentityRow>& info) {
    const auto [cacheElsewhere, noteLeads, birth, inCache, renumbered] = info.param;
    return std::string(cacheElsewhere ? "CacheOnAnother" : "CacheOnFilesFs") +
           (noteLeads ? "_NoteLeadsHere" : "_NoteLeadsElsewhere") + (birth ? "_Birth" : "_NoBirth") +
           (inCache ? "_FilesInCache" : "_FilesBeside") + (renumbered ? "_OtherDevice" : "_SameDevice");
}

// A save is finished, removed or marked only where the full key matches,
// its files lie beside the file, or its note leads to the file; otherwise
// it is left alone and not asked about. A match without birth time is
// asked about, never settled alone.
TEST_P(SaveIdentityTest, ASaveIsTheFilesOnlyWhereItsKeyOrItsPlaceProvesIt) {
    // Named copies, not structured bindings: the lambdas below capture them.
    const bool cacheElsewhere = std::get<0>(GetParam()), noteLeads = std::get<1>(GetParam()),
               birth = std::get<2>(GetParam()), inCache = std::get<3>(GetParam()),
               renumbered = std::get<4>(GetParam());
    if (cacheElsewhere && !CacheOnAnotherFileSystem()) GTEST_SKIP() << "no second file system for the cache folder";
    if (!cacheElsewhere && !CacheOnFilesFileSystem()) GTEST_SKIP() << "the cache folder lies on another file system";
    if (!birth) detail::SaveCalls().BirthOf = NoBirth;
    // Whether a file of the save belongs to the file, by where it lies.
    const auto belongs = [&](const std::string& path) {
        const bool inCacheFolder = path.rfind(cache_ + "/", 0) == 0;
        return !renumbered || noteLeads || !inCacheFolder;
    };
    const bool saveBelongs = !renumbered || noteLeads || !inCache;

    enum TPhase { Settled, LeftOver, Marked };
    for (const TPhase phase : {Settled, LeftOver, Marked}) {
        SCOPED_TRACE(phase == Settled ? "settled" : phase == LeftOver ? "left over" : "marked by a later save");
        const std::string target = inCache ? PrepareInClosedFolder() : Prepare(true);
        const TSaveStep step = phase == LeftOver ? TSaveStep::stBackupWriting : TSaveStep::stTargetWriting;
        ASSERT_TRUE(test::SaveKilledAt(step, 65536, [&] {
            if (inCache) AsSaver();
            SaveNew(target, new_);
        }));
        for (const std::string& name : Ours())
            EXPECT_EQ(name.rfind(cache_ + "/", 0) == 0, inCache || name.find(".vor-note-") != std::string::npos)
                << name;
        if (!noteLeads) NoteLeadsElsewhere();
        // As after a remount: the disk's device number is another now.
        if (renumbered) detail::SaveCalls().DeviceOf = RenumberedDevice;
        const std::vector<std::string> files = Ours();
        ASSERT_FALSE(files.empty());
        const std::string left = ReadBytes(target);
        std::vector<std::string> stay;
        for (const std::string& name : files)
            if (!belongs(name)) stay.push_back(name);

        switch (phase) {
        case Settled: {
            EXPECT_EQ(KeptCopiesOf(target).size(), saveBelongs ? 2u : 0u);
            const std::vector<TVorInterruptedSave> found = FindInterruptedSaves(target);
            ASSERT_EQ(found.size(), saveBelongs ? 1u : 0u);
            if (saveBelongs) {
                EXPECT_EQ(found[0].Uncertain, !birth);
            }
            const TVorSettledSaves settled = SettleInterruptedSaves(target);
            EXPECT_TRUE(settled.LeftAlone.empty());
            if (saveBelongs && birth) {
                EXPECT_EQ(settled.Finished, 1);
                EXPECT_TRUE(settled.Asked.empty());
                EXPECT_TRUE(ReadBytes(target) == new_);
                EXPECT_EQ(Ours(), stay);
            } else {
                EXPECT_EQ(settled.Finished, 0);
                ASSERT_EQ(settled.Asked.size(), saveBelongs ? 1u : 0u) << "asked only about the file's own save";
                if (saveBelongs) {
                    EXPECT_TRUE(settled.Asked[0].Uncertain);
                }
                EXPECT_TRUE(ReadBytes(target) == left);
                EXPECT_EQ(Ours(), files);
            }
            break;
        }
        case LeftOver:
            RemoveEndedSaveLeftovers(target);
            EXPECT_EQ(Ours(), stay);
            EXPECT_TRUE(ReadBytes(target) == left);
            break;
        case Marked: {
            const std::vector<std::string> records = Ours(".vor-record-");
            ASSERT_EQ(records.size(), 1u);
            const std::string record = ReadBytes(records[0]);
            // A later save by the same user, which knew nothing of it.
            EXPECT_EQ(InChild([&] {
                          if (inCache) AsSaver();
                          SaveNew(target, "gespeichert\n");
                          return 0;
                      }),
                      0);
            EXPECT_EQ(ReadBytes(target), "gespeichert\n");
            if (saveBelongs) {
                EXPECT_NE(ReadBytes(records[0]).find("superseded\n"), std::string::npos);
            } else {
                EXPECT_EQ(ReadBytes(records[0]), record) << "another file's save is not marked";
            }
            for (const std::string& name : files) EXPECT_TRUE(fs::exists(name)) << name;
            break;
        }
        }
        detail::SaveCalls().DeviceOf = detail::SystemSaveCalls().DeviceOf;
        Clean(target);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, SaveIdentityTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool(), ::testing::Bool(), ::testing::Bool(),
                                            ::testing::Bool()),
                         RowName);

// The real events, where the machine allows it (root, loop devices): ext4
// images attached to loop devices and mounted in the test's folder. Each
// disk is unmounted and its loop device detached when it goes, on every
// path.
class TLoopDisk {
public:
    // A new image of 48 MiB made with `mkfsOptions`; false where that fails.
    static bool MakeImage(const std::string& image, const std::string& mkfsOptions) {
        return MakeExt4Image(image, mkfsOptions);
    }
    TLoopDisk(const std::string& image, const std::string& mountPoint) : mountPoint_(mountPoint) {
        if (::geteuid() != 0) return;
        std::error_code ec;
        fs::create_directories(mountPoint, ec);
        device_ = CommandOutput("losetup -f --show '" + image + "'");
        if (device_.empty()) return;
        mounted_ = ::mount(device_.c_str(), mountPoint.c_str(), "ext4", 0, nullptr) == 0;
    }
    ~TLoopDisk() {
        if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
        if (!device_.empty()) (void)std::system(("losetup -d '" + device_ + "'").c_str());
    }
    TLoopDisk(const TLoopDisk&) = delete;
    TLoopDisk& operator=(const TLoopDisk&) = delete;
    bool Ready() const { return mounted_; }

private:
    std::string mountPoint_, device_;
    bool mounted_ = false;
};

// The device numbers of two disks exchanged, as when they come back from a
// restart counted the other way round.
dev_t gSwappedA = 0, gSwappedB = 0;
uint64_t SwappedDevice(const struct stat& st) {
    if (st.st_dev == gSwappedA) return static_cast<uint64_t>(gSwappedB);
    if (st.st_dev == gSwappedB) return static_cast<uint64_t>(gSwappedA);
    return static_cast<uint64_t>(st.st_dev);
}

class SaveIdentityOnDisksTest : public SaveIdentityFixture {
protected:
    // `dir/doc.txt` (the old content) with a hard link `dir/link.txt`, on
    // the disk mounted at `mnt`.
    void MakeDocument(const std::string& mnt) {
        fs::create_directory(mnt + "/dir");
        WriteBytes(mnt + "/dir/doc.txt", old_);
        ASSERT_EQ(::link((mnt + "/dir/doc.txt").c_str(), (mnt + "/dir/link.txt").c_str()), 0);
    }
    // Our files in those folders, lock files aside.
    static std::vector<std::string> SaveFilesIn(const std::vector<std::string>& folders) {
        std::vector<std::string> names;
        for (const std::string& folder : folders)
            for (const auto& e : fs::directory_iterator(folder)) {
                const std::string leaf = e.path().filename().string();
                if (leaf.find(".vor-") != std::string::npos && leaf.find(kLockTag) == std::string::npos)
                    names.push_back(e.path().string());
            }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The other disk's file is opened, then saved, with the device numbers
    // as they are and exchanged: neither touches the stopped save of
    // `copied`, whose files are `files`, nor asks about it.
    void OpeningAndSavingLeaveTheSaveAlone(const std::string& original, const std::string& copied,
                                           const std::vector<std::string>& files, const std::string& mnt,
                                           const std::string& other) {
        const std::string halfCopied = ReadBytes(copied);
        std::string record;
        for (const std::string& name : files)
            if (name.find(".vor-record-") != std::string::npos) record = ReadBytes(name);
        ASSERT_FALSE(record.empty());
        struct stat a {}, b {};
        ASSERT_EQ(::stat(original.c_str(), &a), 0);
        ASSERT_EQ(::stat(copied.c_str(), &b), 0);
        gSwappedA = a.st_dev;
        gSwappedB = b.st_dev;
        for (const bool swapped : {false, true}) {
            SCOPED_TRACE(swapped ? "the device numbers exchanged" : "the device numbers as they are");
            if (swapped) detail::SaveCalls().DeviceOf = SwappedDevice;
            const std::string before = ReadBytes(original);
            // (a) The original opened.
            EXPECT_TRUE(FindInterruptedSaves(original).empty()) << "never asked about";
            EXPECT_TRUE(KeptCopiesOf(original).empty());
            {
                const TVorSettledSaves settled = SettleInterruptedSaves(original);
                EXPECT_EQ(settled.Finished, 0);
                EXPECT_TRUE(settled.Asked.empty());
                EXPECT_TRUE(settled.LeftAlone.empty());
            }
            EXPECT_TRUE(ReadBytes(original) == before) << "the original is unchanged";
            EXPECT_EQ(SaveFilesIn({mnt + "/dir", other}), files) << "the copy's copies stay";
            // (b) The original saved.
            SaveNew(original, swapped ? "zweimal gespeichert\n" : "gespeichert\n");
            for (const std::string& name : files) {
                EXPECT_TRUE(fs::exists(name)) << name;
                if (name.find(".vor-record-") != std::string::npos) {
                    EXPECT_EQ(ReadBytes(name), record) << "the copy's save is not marked superseded";
                }
            }
            EXPECT_TRUE(ReadBytes(copied) == halfCopied);
            detail::SaveCalls().DeviceOf = detail::SystemSaveCalls().DeviceOf;
        }
    }
};

// A block copy of a disk (an image, a cloned virtual disk, a snapshot)
// mounted beside the original: the same inodes with the same birth times.
// A save of the copy's file, stopped while it copied, belongs to the copy
// alone, though the cache folder lies on the original.
TEST_F(SaveIdentityOnDisksTest, ABlockCopyMountedBesideTheOriginalKeepsItsStoppedSave) {
    const std::string imageA = Path("a.img"), imageB = Path("b.img"), mntA = Path("mnt-a"), mntB = Path("mnt-b");
    if (!TLoopDisk::MakeImage(imageA, "-I 256")) GTEST_SKIP() << "needs root, loop devices and mkfs.ext4";
    {
        TLoopDisk first(imageA, mntA);
        if (!first.Ready()) GTEST_SKIP() << "the image could not be mounted";
        MakeDocument(mntA);
        fs::create_directory(mntA + "/cache");
    }
    fs::copy_file(imageA, imageB);
    TLoopDisk original(imageA, mntA), copy(imageB, mntB);
    if (!original.Ready() || !copy.Ready()) GTEST_SKIP() << "the two images could not be mounted at once";
    const std::string file = mntA + "/dir/doc.txt", copied = mntB + "/dir/doc.txt";
    {
        const std::optional<TVorFileKey> a = journal::KeyOfPath(file), b = journal::KeyOfPath(copied);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->Inode, b->Inode);
        ASSERT_NE(a->Device, b->Device);
        if (a->Birth == 0) GTEST_SKIP() << "the file system keeps no birth time";
        ASSERT_EQ(a->Birth, b->Birth);
    }
    SetFallbackBackupFolder(mntA + "/cache");
    KillSaveAt(copied, TSaveStep::stTargetWriting, 65536, new_);
    const std::string halfCopied = ReadBytes(copied);
    ASSERT_FALSE(halfCopied == old_ || halfCopied == new_);
    const std::vector<std::string> files = SaveFilesIn({mntB + "/dir", mntA + "/cache"});
    ASSERT_EQ(files.size(), 4u) << "backup, new content, record and note";

    OpeningAndSavingLeaveTheSaveAlone(file, copied, files, mntB, mntA + "/cache");

    // The copy's own opening finishes its save.
    const TVorSettledSaves settled = SettleInterruptedSaves(copied);
    EXPECT_EQ(settled.Finished, 1);
    EXPECT_TRUE(settled.Asked.empty());
    EXPECT_TRUE(ReadBytes(copied) == new_);
    EXPECT_TRUE(ReadBytes(mntB + "/dir/link.txt") == new_);
    for (const std::string& name : files) EXPECT_FALSE(fs::exists(name)) << name;
}

// Two disks made apart without birth times (128-byte inodes) give their
// first files the same inode number: the first file's opening neither asks
// about nor touches the other disk's stopped save, and that disk's own
// opening asks about it.
TEST_F(SaveIdentityOnDisksTest, TwoDisksWithoutBirthTimesKeepTheirStoppedSavesApart) {
    const std::string imageA = Path("a.img"), imageB = Path("b.img"), mntA = Path("mnt-a"), mntB = Path("mnt-b");
    if (!TLoopDisk::MakeImage(imageA, "-I 128") || !TLoopDisk::MakeImage(imageB, "-I 128"))
        GTEST_SKIP() << "needs root, loop devices and mkfs.ext4";
    TLoopDisk first(imageA, mntA), second(imageB, mntB);
    if (!first.Ready() || !second.Ready()) GTEST_SKIP() << "the images could not be mounted";
    MakeDocument(mntA);
    MakeDocument(mntB);
    fs::create_directory(mntA + "/cache");
    const std::string file = mntA + "/dir/doc.txt", other = mntB + "/dir/doc.txt";
    {
        const std::optional<TVorFileKey> a = journal::KeyOfPath(file), b = journal::KeyOfPath(other);
        ASSERT_TRUE(a && b);
        if (a->Birth != 0 || b->Birth != 0) GTEST_SKIP() << "the file system keeps birth times";
        if (a->Inode != b->Inode) GTEST_SKIP() << "the first files took different inode numbers";
    }
    SetFallbackBackupFolder(mntA + "/cache");
    KillSaveAt(other, TSaveStep::stTargetWriting, 65536, new_);
    const std::string halfCopied = ReadBytes(other);
    const std::vector<std::string> files = SaveFilesIn({mntB + "/dir", mntA + "/cache"});
    ASSERT_EQ(files.size(), 4u) << "backup, new content, record and note";

    OpeningAndSavingLeaveTheSaveAlone(file, other, files, mntB, mntA + "/cache");

    // The other disk's own opening asks, knowing the match uncertain.
    const TVorSettledSaves settled = SettleInterruptedSaves(other);
    EXPECT_EQ(settled.Finished, 0);
    ASSERT_EQ(settled.Asked.size(), 1u);
    EXPECT_TRUE(settled.Asked[0].Uncertain);
    EXPECT_EQ(settled.Asked[0].Holds, fhNeither);
    EXPECT_TRUE(ReadBytes(other) == halfCopied);
}

}  // namespace
}  // namespace vor::save_identity
