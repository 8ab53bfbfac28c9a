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

// An opening of `file` that finds no save of its own: none asked about,
// no copy listed, nothing finished, asked or left alone.
void ExpectNoSaveOf(const std::string& file) {
    EXPECT_TRUE(FindInterruptedSaves(file).empty()) << "never asked about";
    EXPECT_TRUE(KeptCopiesOf(file).empty());
    const TVorSettledSaves settled = SettleInterruptedSaves(file);
    EXPECT_EQ(settled.Finished, 0);
    EXPECT_TRUE(settled.Asked.empty());
    EXPECT_TRUE(settled.LeftAlone.empty());
}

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

// A save is finished, removed or marked only where its note leads to the
// file, or (where the note leads elsewhere) the full key matches or its
// files lie beside the file; without birth time a note that leads to
// another file disowns it even then. Otherwise it is left alone and not
// asked about. A match without birth time is asked about, never settled
// alone.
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
        return noteLeads || (birth && (!renumbered || !inCacheFolder));
    };
    const bool saveBelongs = noteLeads || (birth && (!renumbered || !inCache));

    enum TPhase { Settled, LeftOver, Marked };
    for (const TPhase phase : {Settled, LeftOver, Marked}) {
        SCOPED_TRACE(phase == Settled ? "settled" : phase == LeftOver ? "left over" : "marked by a later save");
        const std::string target = inCache ? PrepareInClosedFolder() : Prepare(true);
        const TSaveStep step = phase == LeftOver ? TSaveStep::stBackupWriting : TSaveStep::stTargetWriting;
        ASSERT_TRUE(test::SaveKilledAt(step, 65536, [&] {
            if (inCache) AsSaver();
            SaveNew(target, new_);
        }));
        AsOpener();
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

// Where the file system keeps no birth time, a disk may give its files
// other inode numbers at each mount (numbers given out as files are looked
// up): the save's files then carry a number the file no longer has, and
// another file, `other3.txt`, may have it now. The note says whose save it
// is. Shown by giving the save's files (the note among them) `other3.txt`'s
// inode number, as a remount that looked the other files up first does.
// {the save's files beside the file, in the cache folder} x {the same
// device number, another}.
using TRenumberedRow = std::tuple<bool, bool>;

class SaveIdentityRenumberedTest : public SaveIdentityFixture,
                                   public ::testing::WithParamInterface<TRenumberedRow> {
protected:
    // Gives every file of the save the inode number `inode` in its name.
    void Renumber(uint64_t inode) {
        for (const std::string& name : Ours()) {
            const std::optional<journal::TEntry> entry = journal::ParseLeaf(fs::path(name).filename().string());
            ASSERT_TRUE(entry && entry->Key) << name;
            journal::TSaveId id = entry->Id();
            id.Key.Inode = inode;
            fs::rename(name, journal::NameFor(fs::path(name).parent_path().string(), entry->Stem, entry->Kind, id));
        }
    }
    // Another file beside the file, of the file's owner.
    std::string MakeOther(const std::string& target) {
        const std::string folder = fileio::FolderOf(target), other = folder + "/other3.txt";
        struct stat st {};
        EXPECT_EQ(::stat(target.c_str(), &st), 0);
        std::error_code ec;
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add, ec);
        WriteBytes(other, "eine andere Datei\n");
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(other.c_str(), st.st_uid, st.st_gid), 0);
        }
        if (folder != dir.string()) fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove, ec);
        return other;
    }
};

std::string RenumberedRowName(const ::testing::TestParamInfo<TRenumberedRow>& info) {
    const auto [inCache, renumbered] = info.param;
    return std::string(inCache ? "FilesInCache" : "FilesBeside") + (renumbered ? "_OtherDevice" : "_SameDevice");
}

// The file whose number changed is asked about (uncertainly) and its
// copies are named; the file that took its old number asks nothing, has
// nothing touched or marked, and no restore can write the save's old
// content into it.
TEST_P(SaveIdentityRenumberedTest, TheNoteSaysWhoseSaveItIsWhateverNumberItsFilesCarry) {
    const bool inCache = std::get<0>(GetParam()), renumbered = std::get<1>(GetParam());
    detail::SaveCalls().BirthOf = NoBirth;
    enum TPhase { Settled, LeftOver, Marked };
    for (const TPhase phase : {Settled, LeftOver, Marked}) {
        SCOPED_TRACE(phase == Settled ? "settled" : phase == LeftOver ? "left over" : "marked by a later save");
        const std::string target = inCache ? PrepareInClosedFolder() : Prepare(true);
        const std::string other = MakeOther(target);
        const TSaveStep step = phase == LeftOver ? TSaveStep::stBackupWriting : TSaveStep::stTargetWriting;
        ASSERT_TRUE(test::SaveKilledAt(step, 65536, [&] {
            if (inCache) AsSaver();
            SaveNew(target, new_);
        }));
        AsOpener();
        ASSERT_EQ(Ours(".vor-note-").size(), 1u) << "a save without birth time has its note";
        const std::optional<TVorFileKey> otherKey = journal::KeyOfPath(other);
        ASSERT_TRUE(otherKey);
        Renumber(otherKey->Inode);
        if (renumbered) detail::SaveCalls().DeviceOf = RenumberedDevice;
        const std::vector<std::string> files = Ours();
        const std::string left = ReadBytes(target), otherBefore = ReadBytes(other);

        // The other file, opened.
        RemoveEndedSaveLeftovers(other);
        ExpectNoSaveOf(other);
        for (const std::string& backup : Ours(".vor-backup-"))
            EXPECT_THROW(RestoreSaveBackup(other, backup), EVorFileError) << "never into another file";
        EXPECT_EQ(ReadBytes(other), otherBefore);
        EXPECT_EQ(Ours(), files) << "nothing of the save touched";

        // The file itself.
        switch (phase) {
        case Settled: {
            EXPECT_EQ(KeptCopiesOf(target).size(), 2u);
            const std::vector<TVorInterruptedSave> found = FindInterruptedSaves(target);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_TRUE(found[0].Uncertain);
            const TVorSettledSaves settled = SettleInterruptedSaves(target);
            EXPECT_EQ(settled.Finished, 0) << "never finished unasked";
            ASSERT_EQ(settled.Asked.size(), 1u);
            EXPECT_TRUE(settled.Asked[0].Uncertain);
            EXPECT_TRUE(ReadBytes(target) == left);
            EXPECT_EQ(Ours(), files);
            break;
        }
        case LeftOver:
            RemoveEndedSaveLeftovers(target);
            EXPECT_TRUE(Ours().empty()) << "what the stopped save left is the file's, and goes";
            EXPECT_TRUE(ReadBytes(target) == left);
            break;
        case Marked: {
            const std::vector<std::string> records = Ours(".vor-record-");
            ASSERT_EQ(records.size(), 1u);
            const std::string record = ReadBytes(records[0]);
            const auto saveAsSaver = [&](const std::string& file, const std::string& content) {
                return InChild([&] {
                    if (inCache) AsSaver();
                    SaveNew(file, content);
                    return 0;
                });
            };
            EXPECT_EQ(saveAsSaver(other, "die andere, gespeichert\n"), 0);
            EXPECT_EQ(ReadBytes(records[0]), record) << "another file's save is not marked";
            EXPECT_EQ(saveAsSaver(target, "gespeichert\n"), 0);
            EXPECT_EQ(ReadBytes(target), "gespeichert\n");
            EXPECT_NE(ReadBytes(records[0]).find("superseded\n"), std::string::npos);
            for (const std::string& name : files) EXPECT_TRUE(fs::exists(name)) << name;
            break;
        }
        }
        detail::SaveCalls().DeviceOf = detail::SystemSaveCalls().DeviceOf;
        Clean(target);
        fs::remove(other);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, SaveIdentityRenumberedTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         RenumberedRowName);

// No in-place save goes on without its note: a cache folder that cannot be made fails it before it touches anything,
// with birth time or without. A name a note cannot hold on its line leaves the note with the folder of the save's files
// alone, which is enough where the file's key has its birth time; without it only the note's path says whose save it is
// once the disk's numbers changed, and the save fails.
TEST_F(SaveIdentityFixture, NoInPlaceSaveGoesOnWithoutItsNote) {
    struct TRow {
        const char* Name;
        bool Birth;
        bool CacheCannotBeMade;  // else the file's name holds a line break
    };
    const TRow rows[] = {
        {"birth time, no cache folder", true, true},
        {"no birth time, no cache folder", false, true},
        {"birth time, a line break in the name", true, false},
        {"no birth time, a line break in the name", false, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        detail::SaveCalls().BirthOf = row.Birth ? detail::SystemSaveCalls().BirthOf : NoBirth;
        const std::string target = Path(row.CacheCannotBeMade ? "doc.txt" : "zwei\nZeilen.txt");
        WriteBytes(target, old_);
        ASSERT_EQ(::link(target.c_str(), Path("link.txt").c_str()), 0);
        if (row.CacheCannotBeMade) {
            WriteBytes(Path("plain.txt"), "eine Datei, kein Ordner\n");
            SetFallbackBackupFolder(Path("plain.txt") + "/cache");
        }
        if (row.Birth && !row.CacheCannotBeMade) {
            SaveNew(target, new_);
            EXPECT_TRUE(ReadBytes(target) == new_);
            EXPECT_TRUE(ReadBytes(Path("link.txt")) == new_);
        } else {
            EXPECT_THROW(SaveNew(target, new_), EVorFileError);
            EXPECT_TRUE(ReadBytes(target) == old_) << "nothing touched";
        }
        EXPECT_TRUE(Ours().empty()) << "nothing left";
        SetFallbackBackupFolder(cache_);
        detail::SaveCalls().BirthOf = detail::SystemSaveCalls().BirthOf;
        std::error_code ec;
        for (const char* name : {"link.txt", "plain.txt"}) fs::remove(Path(name), ec);
        fs::remove(target, ec);
    }
}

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
    void SetUp() override {
        SaveIdentityFixture::SetUp();
        if (!ownMounts_.Ready()) GTEST_SKIP() << "needs root and a mount namespace of its own";
    }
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
            ExpectNoSaveOf(original);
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

    // The disks are mounted where no other test's copy of the machine's
    // mounts can keep them mounted after they go, or between a disk's
    // unmounting and its next mount.
    TOwnMounts ownMounts_;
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

// An exFAT disk through FUSE, as a removable disk is mounted: its image on
// a loop device, mounted for one user (uid and gid), its folders read-only
// (so that a save goes in place with its copies in the cache folder), its
// files that user's to write. It keeps no birth time and gives out inode
// numbers as files are looked up: after each mount they follow the order
// of the lookups. Unmounted and detached when it goes, on every path.
class TFuseExfatDisk {
public:
    // Why it cannot be had on this machine; empty where it can.
    static std::string Missing() {
        if (::geteuid() != 0) return "needs root";
        if (!fs::exists("/dev/fuse")) return "needs /dev/fuse";
        if (!fs::exists("/dev/loop-control")) return "needs loop devices";
        for (const std::string tool : {"mkfs.exfat", "mount.exfat-fuse"})
            if (std::system((kPath + "command -v " + tool + " >/dev/null 2>&1").c_str()) != 0)
                return "needs " + tool + " (exfatprogs, exfat-fuse)";
        return std::string();
    }
    TFuseExfatDisk(const std::string& image, const std::string& mountPoint, uid_t owner)
        : mountPoint_(mountPoint), owner_(owner) {
        std::error_code ec;
        fs::create_directories(mountPoint, ec);
        const std::string make = kPath + "truncate -s 16M '" + image + "' && mkfs.exfat '" + image + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        device_ = CommandOutput("losetup -f --show '" + image + "'");
        if (!device_.empty()) Mount();
    }
    ~TFuseExfatDisk() {
        if (mounted_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
        if (!device_.empty()) (void)std::system(("losetup -d '" + device_ + "'").c_str());
    }
    TFuseExfatDisk(const TFuseExfatDisk&) = delete;
    TFuseExfatDisk& operator=(const TFuseExfatDisk&) = delete;
    bool Ready() const { return mounted_; }
    // Unmounts the disk (the file system writes out what it holds) and
    // mounts it again: every file gets the number of its first lookup.
    bool Remount() {
        if (mounted_ && ::umount(mountPoint_.c_str()) == 0) mounted_ = false;
        return !mounted_ && Mount();
    }

private:
    // The system folders too, where the tools are.
    inline static const std::string kPath = "PATH=\"$PATH:/usr/sbin:/sbin\" ";
    bool Mount() {
        const std::string id = std::to_string(owner_);
        const std::string mount = kPath + "mount.exfat-fuse -o uid=" + id + ",gid=" + id + ",dmask=0222,fmask=0022 '" +
                                  device_ + "' '" + mountPoint_ + "' >/dev/null 2>&1";
        mounted_ = std::system(mount.c_str()) == 0;
        return mounted_;
    }
    std::string mountPoint_, device_;
    uid_t owner_ = 0;
    bool mounted_ = false;
};

// A save of `f.txt` on such a disk, killed while it wrote the file; the
// disk mounted again with the other files looked up first, so that
// `f.txt` has another inode number and `other3.txt` its old one (the same
// device too: the full key). `other3.txt`'s opening asks nothing, touches
// nothing and cannot restore into it; `f.txt`'s opening finds its save by
// its note, asks about it (uncertainly) without finishing it, names its
// copies, and its restore writes the old content back.
TEST_F(SaveIdentityOnDisksTest, AnExfatDiskThroughFuseFindsItsSaveByItsNoteAfterItsNumbersChanged) {
    if (const std::string missing = TFuseExfatDisk::Missing(); !missing.empty()) GTEST_SKIP() << missing;
    const std::string mnt = Path("mnt");
    TFuseExfatDisk disk(Path("exfat.img"), mnt, kSaver);
    if (!disk.Ready()) GTEST_SKIP() << "the exFAT image could not be mounted through FUSE";
    const std::string file = mnt + "/f.txt", other3 = mnt + "/other3.txt";
    const std::vector<std::string> othersFirst = {mnt + "/other1.txt", mnt + "/other2.txt", other3, file};
    const std::vector<std::string> made = {othersFirst[0], othersFirst[1], file, other3};
    for (const std::string& name : made) WriteBytes(name, name == file ? old_ : "eine andere Datei: " + name + "\n");
    // Each file's number is given by its first lookup after a mount.
    const auto lookUp = [](const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            struct stat st {};
            EXPECT_EQ(::stat(name.c_str(), &st), 0) << name;
        }
    };
    ASSERT_TRUE(disk.Remount());
    lookUp(made);
    const std::optional<TVorFileKey> before = journal::KeyOfPath(file);
    ASSERT_TRUE(before);
    if (before->Birth != 0) GTEST_SKIP() << "the file system keeps birth times";
    // The saver reaches the disk and owns the cache folder.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chown(cache_.c_str(), kSaver, kSaver), 0);
    ASSERT_TRUE(test::SaveKilledAt(TSaveStep::stTargetWriting, 65536, [&] {
        AsSaver();
        SaveNew(file, new_);
    }));
    AsOpener();
    const std::string half = ReadBytes(file);
    ASSERT_FALSE(half == old_ || half == new_);
    const std::vector<std::string> files = SaveFilesIn({cache_});
    ASSERT_EQ(files.size(), 4u) << "backup, new content, record and note in the cache folder";
    std::string record;
    for (const std::string& name : files)
        if (name.find(".vor-record-") != std::string::npos) record = ReadBytes(name);

    // The numbers follow this test's lookups only where nothing else looks
    // up a file of the disk first (another process may, under load): the
    // disk is mounted again until other3.txt has f.txt's old key.
    bool renumbered = false;
    for (int mount = 0; mount < 5 && !renumbered; ++mount) {
        ASSERT_TRUE(disk.Remount());
        lookUp(othersFirst);
        const std::optional<TVorFileKey> now = journal::KeyOfPath(file), taken = journal::KeyOfPath(other3);
        ASSERT_TRUE(now && taken);
        renumbered = now->Inode != before->Inode && *taken == *before;
    }
    if (!renumbered) GTEST_SKIP() << "the disk did not give other3.txt f.txt's old number in five mounts";
    EXPECT_TRUE(ReadBytes(file) == half);

    // other3.txt, opened.
    const std::string otherBefore = ReadBytes(other3);
    ExpectNoSaveOf(other3);
    for (const std::string& name : files)
        if (name.find(".vor-backup-") != std::string::npos) {
            EXPECT_THROW(RestoreSaveBackup(other3, name), EVorFileError) << "f.txt's old content never goes there";
        }
    EXPECT_EQ(ReadBytes(other3), otherBefore);
    EXPECT_EQ(SaveFilesIn({cache_}), files) << "nothing of the save touched";
    for (const std::string& name : files)
        if (name.find(".vor-record-") != std::string::npos) {
            EXPECT_EQ(ReadBytes(name), record);
        }

    // f.txt, opened.
    const std::vector<TVorKeptCopy> copies = KeptCopiesOf(file);
    ASSERT_EQ(copies.size(), 2u) << "the backup and the new content";
    for (const TVorKeptCopy& copy : copies)
        EXPECT_TRUE(std::find(files.begin(), files.end(), copy.Path) != files.end()) << copy.Path;
    ASSERT_EQ(FindInterruptedSaves(file).size(), 1u);
    {
        const TVorSettledSaves settled = SettleInterruptedSaves(file);
        EXPECT_EQ(settled.Finished, 0) << "never finished unasked";
        ASSERT_EQ(settled.Asked.size(), 1u);
        EXPECT_TRUE(settled.Asked[0].Uncertain);
        EXPECT_EQ(settled.Asked[0].Holds, fhNeither);
        EXPECT_TRUE(ReadBytes(file) == half);
        EXPECT_EQ(SaveFilesIn({cache_}), files);
        // "Wiederherstellen" writes the old content back into f.txt.
        RestoreSaveBackup(file, settled.Asked[0]);
    }
    EXPECT_TRUE(ReadBytes(file) == old_);
    EXPECT_EQ(ReadBytes(other3), otherBefore);
    EXPECT_TRUE(SaveFilesIn({cache_}).empty());
}

}  // namespace
}  // namespace vor::save_identity
