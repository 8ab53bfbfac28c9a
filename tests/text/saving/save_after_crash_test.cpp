// What the next opening makes of a stopped save after the events that come
// with a real crash and after it: the disk back under another device
// number, a file system that keeps no birth time, a later save by a writer
// that knew nothing of the stopped one, and the program's own file settled
// without a question.

#include <sys/mount.h>

#include <cstdlib>
#include <string>

#include "support/test_users.h"
#include "text/saving/interrupted_save_fixture.h"

namespace vor {
namespace {

namespace fs = std::filesystem;
using namespace test;

class SaveAfterCrashTest : public CacheFolderSaveTest {
protected:
    void KillSaveAsSaverAt(const std::string& target, TSaveStep step, int64_t bytes) const {
        ASSERT_TRUE(test::SaveKilledAt(step, bytes, [&] {
            AsSaver();
            SaveNew(target, new_);
        }));
        AsOpener();
    }
    // Two killed saves of the file, their files beside it: the first while it wrote the file, the second once its backup
    // was named (before its record). Their backups, in that order.
    std::pair<std::string, std::string> KillTwoSaves(const std::string& target) const {
        KillSaveAt(target, TSaveStep::stTargetWriting, 65536, new_);
        const std::string first = Ours(".vor-backup-").at(0);
        KillSaveAt(target, TSaveStep::stBackupNamed, 0, Pattern('Q', 500000));
        for (const std::string& backup : Ours(".vor-backup-"))
            if (backup != first) return {first, backup};
        ADD_FAILURE() << "the second save left no backup";
        return {first, std::string()};
    }
};

uint64_t RenumberedDevice(const struct stat& st) { return static_cast<uint64_t>(st.st_dev) + 1; }
uint64_t NoBirth(int) { return 0; }

// After a crash the file system may come back under another device number:
// the next opening still finds the stopped save, wherever its files are,
// and finishes it or removes what it left, never opening the file silently.
TEST_F(SaveAfterCrashTest, AfterTheDeviceNumberChangedAStoppedSaveIsStillSettled) {
    enum TContent { Old, New };
    struct Case {
        bool InCache;  // the save's files in a cache folder on another file system
        TSaveStep Step;
        int64_t Bytes;
        TContent After;
        int Finished;
    };
    const Case cases[] = {
        {false, TSaveStep::stBackupNamed, 0, Old, 0},
        {false, TSaveStep::stContentSynced, 0, Old, 0},
        {false, TSaveStep::stRecordNamed, 0, New, 1},
        {false, TSaveStep::stTargetWriting, 65536, New, 1},
        {false, TSaveStep::stTargetTruncated, 0, New, 0},
        {false, TSaveStep::stTargetSynced, 0, New, 0},
        {true, TSaveStep::stBackupNamed, 0, Old, 0},
        {true, TSaveStep::stRecordNamed, 0, New, 1},
        {true, TSaveStep::stTargetWriting, 65536, New, 1},
        {true, TSaveStep::stTargetTruncated, 0, New, 0},
    };
    const bool otherFileSystem = CacheOnAnotherFileSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.InCache ? "in the cache folder" : "beside the file") << ", step "
                                        << static_cast<int>(c.Step));
        if (c.InCache && !otherFileSystem) continue;
        std::string target;
        if (c.InCache) {
            target = PrepareInClosedFolder();
            KillSaveAsSaverAt(target, c.Step, c.Bytes);
            ASSERT_FALSE(Ours(".vor-backup-").empty());
            EXPECT_EQ(Ours(".vor-backup-").at(0).rfind(cache_, 0), 0u) << "the save's files are in the cache folder";
        } else {
            target = Prepare(true);
            KillSaveAt(target, c.Step, c.Bytes, new_);
        }
        detail::SaveCalls().DeviceOf = RenumberedDevice;
        EXPECT_EQ(FindInterruptedSaves(target).size(), 1u) << "found, never opened silently";
        const TVorSettledSaves settled = SettleInterruptedSaves(target);
        EXPECT_TRUE(settled.Asked.empty());
        EXPECT_TRUE(settled.LeftAlone.empty());
        EXPECT_EQ(settled.Finished, c.Finished);
        EXPECT_TRUE(ReadBytes(target) == (c.After == New ? new_ : old_));
        EXPECT_EQ(Ours(), std::vector<std::string>{}) << "nothing of the save is left";
        detail::SaveCalls().DeviceOf = detail::SystemSaveCalls().DeviceOf;
        fs::permissions(fs::path(target).parent_path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(c.InCache ? fs::path(target).parent_path() : fs::path(target));
        fs::remove(Path("link.txt"));
    }
}

// On another file system the device in a name still counts: a save whose
// files carry another device, and whose note does not lead to the file, is
// another file's that had the same inode number.
TEST_F(SaveAfterCrashTest, ACacheFolderOnAnotherFileSystemKeepsOtherDevicesSavesApart) {
    if (!CacheOnAnotherFileSystem()) GTEST_SKIP() << "no second file system for the cache folder";
    const std::string target = PrepareInClosedFolder();
    KillSaveAsSaverAt(target, TSaveStep::stTargetWriting, 65536);
    const std::string left = ReadBytes(target);
    for (const std::string& name : Ours()) {
        std::optional<journal::TEntry> entry = journal::ParseLeaf(fs::path(name).filename().string());
        ASSERT_TRUE(entry && entry->Key);
        if (entry->Kind == journal::TKind::Note) {
            // A note that names another file.
            WriteBytes(name, journal::FormatNote({fs::path(name).parent_path().string(), Path("elsewhere.txt")}));
        }
        journal::TSaveId id = entry->Id();
        id.Key.Device += 7;
        fs::rename(name, journal::NameFor(fs::path(name).parent_path().string(), entry->Stem, entry->Kind, id));
    }
    const std::vector<std::string> files = Ours();
    EXPECT_TRUE(FindInterruptedSaves(target).empty());
    const TVorSettledSaves settled = SettleInterruptedSaves(target);
    EXPECT_TRUE(settled.Asked.empty());
    EXPECT_EQ(settled.Finished, 0);
    EXPECT_EQ(Ours(), files);
    EXPECT_TRUE(ReadBytes(target) == left);
}

// Where the file system keeps no birth time, the save's files match the
// file by its inode number alone, which an earlier file may have had: the
// save is asked about, never finished or removed without a question, and
// the question knows the match is uncertain.
TEST_F(SaveAfterCrashTest, WithoutBirthTimeAStoppedSaveIsOnlyAskedAbout) {
    struct Case {
        TSaveStep Step;
        int64_t Bytes;
        TVorFileHolds Holds;
        bool StoppedCopy;
    };
    const Case cases[] = {
        {TSaveStep::stBackupNamed, 0, fhOld, false},         // else removed
        {TSaveStep::stTargetWriting, 65536, fhNeither, true},  // else finished
        {TSaveStep::stTargetSynced, 0, fhNew, false},         // else removed
    };
    detail::SaveCalls().BirthOf = NoBirth;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Step));
        const std::string target = Prepare(true);
        KillSaveAt(target, c.Step, c.Bytes, new_);
        const std::string left = ReadBytes(target);
        const std::vector<std::string> files = Ours();
        TVorSettledSaves settled = SettleInterruptedSaves(target);
        ASSERT_EQ(settled.Asked.size(), 1u);
        EXPECT_EQ(settled.Finished, 0);
        const TVorInterruptedSave& asked = settled.Asked[0];
        EXPECT_TRUE(asked.Uncertain);
        EXPECT_EQ(asked.Holds, c.Holds);
        EXPECT_EQ(asked.StoppedCopy, c.StoppedCopy);
        EXPECT_EQ(asked.NewContent.empty(), c.Step == TSaveStep::stBackupNamed) << "a complete new content is named";
        EXPECT_TRUE(ReadBytes(target) == left);
        EXPECT_EQ(Ours(), files);
        // The answer is the person's: opening as it is keeps every copy.
        settled = {};
        EXPECT_EQ(FindInterruptedSaves(target).size(), 1u);
        for (const std::string& name : Ours()) fs::remove(name);
        fs::remove(target);
        fs::remove(Path("link.txt"));
    }
}

// A save of the file that succeeds ends what it knew of and leaves every
// other stopped save to be asked about: the next opening never finishes
// such a save over what the later save wrote, never removes its copies
// unasked, and its question names them.
TEST_F(SaveAfterCrashTest, ALaterSaveByAnotherWriterIsNeverUndoneByTheNextOpening) {
    constexpr int64_t kBeforeTarget = 1000200;  // backup, new content and record written
    const std::string lastLineCut = new_.substr(0, new_.rfind('\n', new_.size() - 2) + 1);
    struct Later {
        const char* Name;
        const std::string* Content;
    };
    const std::string oldCut = old_.substr(0, 200000);
    const std::string other = "etwas ganz anderes\n";
    const Later laters[] = {
        {"the old content", &old_},
        {"the new content minus its last line", &lastLineCut},
        {"the old content cut short", &oldCut},
        {"something else", &other},
    };
    for (const bool failed : {false, true}) {
        for (const Later& later : laters) {
            SCOPED_TRACE(testing::Message() << (failed ? "a failed save" : "a killed save") << ", then " << later.Name);
            const std::string target = Prepare(true);
            if (failed) {
                // Its copy and its putting back fail: both copies stay.
                TFaultySaveCalls fault({fcWrite | fcPWrite, kBeforeTarget + 262144, true});
                EXPECT_THROW(SaveNew(target, new_), EVorFileError);
            } else {
                KillSaveAt(target, TSaveStep::stTargetWriting, 65536, new_);
            }
            const std::vector<std::string> files = Ours();
            ASSERT_EQ(Ours(".vor-backup-").size(), 1u);
            // Another instance, which had the file open, saves it.
            EXPECT_EQ(InChild([&] {
                          SaveNew(Path("link.txt"), *later.Content);
                          return 0;
                      }),
                      0);
            ASSERT_TRUE(ReadBytes(target) == *later.Content);
            const TVorSettledSaves settled = SettleInterruptedSaves(target);
            EXPECT_EQ(settled.Finished, 0);
            ASSERT_EQ(settled.Asked.size(), 1u);
            const TVorInterruptedSave& asked = settled.Asked[0];
            EXPECT_EQ(asked.State, isChanged) << "asked about as changed: the default keeps the file";
            EXPECT_TRUE(asked.Superseded);
            EXPECT_FALSE(asked.StoppedCopy) << "the later save wrote the whole file";
            EXPECT_TRUE(ReadBytes(asked.Backup) == old_);
            ASSERT_FALSE(asked.NewContent.empty());
            EXPECT_TRUE(ReadBytes(asked.NewContent) == new_);
            EXPECT_TRUE(ReadBytes(target) == *later.Content) << "what the later save wrote stays";
            EXPECT_TRUE(ReadBytes(Path("link.txt")) == *later.Content);
            EXPECT_EQ(Ours(".vor-backup-").size(), 1u);
            EXPECT_EQ(Ours(".vor-new-").size(), 1u);
            for (const std::string& name : Ours()) fs::remove(name);
            fs::remove(target);
            fs::remove(Path("link.txt"));
            (void)files;
        }
    }
}

// The saves a document knew of end with its next save, all others stay to
// be asked about: one killed before its record too, whose short record
// then says so. A save still running is left as it is.
TEST_F(SaveAfterCrashTest, ASaveMarksWhatItKnewOfKeptAndEveryOtherSuperseded) {
    const std::string target = Prepare(true);
    const auto [known, unknown] = KillTwoSaves(target);
    ASSERT_FALSE(unknown.empty());
    ASSERT_FALSE(fs::exists(SaveRecordOf(unknown)));
    TVorWriteOptions options;
    options.KnownSaves = {known};
    {
        TVorEditFileWriter writer(target, options);
        writer.WriteBytes("gespeichert\n");
        writer.Commit();
    }
    EXPECT_NE(ReadBytes(SaveRecordOf(known)).find("kept\n"), std::string::npos);
    EXPECT_EQ(ReadBytes(SaveRecordOf(unknown)), FormatSupersededSaveRecord());
    const TVorSettledSaves settled = SettleInterruptedSaves(target);
    ASSERT_EQ(settled.Asked.size(), 1u);
    EXPECT_EQ(settled.Asked[0].Backup, unknown);
    EXPECT_EQ(settled.Asked[0].State, isChanged);
    EXPECT_EQ(settled.Asked[0].Holds, fhNeither);
    EXPECT_EQ(ReadBytes(target), "gespeichert\n");
    EXPECT_TRUE(fs::exists(known)) << "a kept save's copies stay until the person removes them";

    // A save that still runs where this one cannot see its lock (another
    // mount namespace, with a meeting folder of its own), held while it
    // writes the file: a later save neither marks nor touches its files.
    const std::string otherLocks = Path("other-locks");
    ASSERT_EQ(::mkdir(otherLocks.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(otherLocks.c_str(), 01777), 0);
    THoldingChild running([&](const std::function<bool()>& pause) {
        SetSaveLockFolder(otherLocks);
        PauseSaveAt(pause, TSaveStep::stTargetWriting, true);
        SaveNew(target, Pattern('R', 500000));
        return 1;
    });
    ASSERT_TRUE(running.Ready());
    ASSERT_TRUE(running.StillHolds()) << "the running save, before the later one";
    std::vector<std::string> runningFiles;
    for (const std::string& name : Ours())
        if (name.find(known.substr(known.size() - 6)) == std::string::npos &&
            name.find(unknown.substr(unknown.size() - 6)) == std::string::npos)
            runningFiles.push_back(name + "\n" + ReadBytes(name));
    ASSERT_EQ(runningFiles.size(), 4u) << "its backup, new content, record and note";
    {
        TVorEditFileWriter writer(target);
        writer.WriteBytes("wieder gespeichert\n");
        writer.Commit();
    }
    std::vector<std::string> after;
    for (const std::string& name : Ours())
        if (name.find(known.substr(known.size() - 6)) == std::string::npos &&
            name.find(unknown.substr(unknown.size() - 6)) == std::string::npos)
            after.push_back(name + "\n" + ReadBytes(name));
    ASSERT_TRUE(running.StillHolds()) << "the running save, all through the later one";
    EXPECT_EQ(after, runningFiles) << "the running save's files, as they were";
    EXPECT_EQ(running.LetGo(), 0);
}

// In a sticky folder saves keep their copies in the cache folder, so what lies beside the file under their names is a
// stranger's and a later save does not look at it; but saves left there before the folder was made sticky that its
// document knew of (even without a note here, as another user's saves, whose notes lie in that user's cache folder), or
// that this user's notes name, it still ends: the known kept, the other superseded.
TEST_F(SaveAfterCrashTest, InAStickyFolderASaveStillEndsTheSavesLeftBesideTheFileThatItKnowsOf) {
    for (const bool byNotes : {true, false}) {
        SCOPED_TRACE(byNotes ? "named by this user's notes, none known" : "one known, no notes");
        const std::string target = Prepare(true);
        const auto [first, second] = KillTwoSaves(target);
        ASSERT_FALSE(second.empty());
        if (!byNotes)
            for (const std::string& note : Ours(".vor-note-")) fs::remove(note);
        ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
        TVorWriteOptions options;
        if (!byNotes) options.KnownSaves = {first};
        {
            TVorEditFileWriter writer(target, options);
            writer.WriteBytes("gespeichert\n");
            writer.Commit();
        }
        EXPECT_NE(ReadBytes(SaveRecordOf(first)).find(byNotes ? "superseded\n" : "kept\n"), std::string::npos);
        EXPECT_EQ(ReadBytes(SaveRecordOf(second)), FormatSupersededSaveRecord());
        EXPECT_EQ(ReadBytes(target), "gespeichert\n");
        EXPECT_TRUE(ReadBytes(first) == old_) << "an ended save's copies stay";
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
        for (const std::string& name : Ours()) fs::remove(name);
        fs::remove(target);
        fs::remove(Path("link.txt"));
    }
}

// A save makes only regular files, so a name the folder's listing tells is a FIFO, a folder or a symbolic link is no
// save's file and costs a later save no look. Among a stranger's such things named as the file's backups and records
// (and this user's own FIFO named as a backup), in a folder everyone may write without the sticky bit, a save by
// renaming still ends the saves left beside the file (the known kept, the other superseded, their records given the
// new file's key) and leaves every planted thing as it was.
TEST_F(SaveAfterCrashTest, AmongFifosFoldersAndLinksNamedAsItsCopiesASaveStillEndsTheFilesSaves) {
    if (::geteuid() != 0) GTEST_SKIP() << "the planted things are another user's";
    constexpr uid_t kStranger = 65534;
    const std::string target = Prepare(true);
    const auto [known, unknown] = KillTwoSaves(target);
    ASSERT_FALSE(unknown.empty());
    fs::remove(Path("link.txt"));  // one link: the save goes by renaming
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const TVorFileKey key = fileio::TCheckedFile(target).Key;
    struct TPlanted {
        journal::TKind Kind;
        const char* Suffix;
        mode_t Type;
        uid_t Owner;
    };
    using journal::TKind;
    const TPlanted planted[] = {
        {TKind::Backup, "fIfoB1", S_IFIFO, kStranger},   {TKind::Record, "fIfoR1", S_IFIFO, kStranger},
        {TKind::Backup, "fOldB2", S_IFDIR, kStranger},   {TKind::Record, "fOldR2", S_IFDIR, kStranger},
        {TKind::Backup, "sYmlB3", S_IFLNK, kStranger},   {TKind::Record, "sYmlR3", S_IFLNK, kStranger},
        {TKind::Backup, "oWnFi4", S_IFIFO, ::geteuid()},
    };
    std::vector<std::pair<std::string, struct stat>> before;
    for (const TPlanted& p : planted) {
        const std::string path = journal::NameFor(dir.string(), "doc.txt", p.Kind, {4242, key, p.Suffix});
        int made = -1;
        if (p.Type == S_IFIFO) made = ::mkfifo(path.c_str(), 0644);
        if (p.Type == S_IFDIR) made = ::mkdir(path.c_str(), 0755);
        if (p.Type == S_IFLNK) made = ::symlink("doc.txt", path.c_str());
        ASSERT_EQ(made, 0) << path;
        if (p.Type == S_IFDIR) WriteBytes(path + "/inside", "the stranger's\n");
        ASSERT_EQ(::lchown(path.c_str(), p.Owner, p.Owner), 0) << path;
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        before.emplace_back(path, st);
    }
    TVorWriteOptions options;
    options.KnownSaves = {known};
    {
        TVorEditFileWriter writer(target, options);
        writer.WriteBytes("gespeichert\n");
        writer.Commit();
    }
    EXPECT_EQ(ReadBytes(target), "gespeichert\n");
    const TVorFileKey now = fileio::TCheckedFile(target).Key;
    ASSERT_NE(now, key) << "saved by renaming";
    // Each killed save's record, marked and under the new file's key.
    for (const auto& [backup, mark] : {std::pair{known, "kept\n"}, std::pair{unknown, "superseded\n"}}) {
        const std::string suffix = backup.substr(backup.size() - journal::kSuffixSize);
        std::vector<std::string> records;
        for (const std::string& name : Ours(".vor-record-"))
            if (name.ends_with(suffix)) records.push_back(name);
        ASSERT_EQ(records.size(), 1u) << backup;
        const std::optional<journal::TEntry> entry = journal::ParseLeaf(fs::path(records[0]).filename().string());
        ASSERT_TRUE(entry && entry->Key);
        EXPECT_EQ(*entry->Key, now) << records[0];
        EXPECT_NE(ReadBytes(records[0]).find(mark), std::string::npos) << records[0];
        EXPECT_TRUE(fs::exists(backup)) << "an ended save's copies stay";
    }
    for (const auto& [path, st] : before) {
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0) << path;
        EXPECT_EQ(after.st_ino, st.st_ino) << path;
        EXPECT_EQ(after.st_mode, st.st_mode) << path;
        EXPECT_EQ(after.st_uid, st.st_uid) << path;
        if (S_ISLNK(st.st_mode)) {
            EXPECT_EQ(fs::read_symlink(path).string(), "doc.txt") << path;
        }
        if (S_ISDIR(st.st_mode)) {
            EXPECT_EQ(ReadBytes(path + "/inside"), "the stranger's\n") << path;
        }
    }
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
}

// A save by renaming puts a new file (a new key) in the place of one whose in-place save was killed: the killed save's
// copies are still named by every later opening, of every user who may write the file and with either cache folder,
// after further saves by renaming and in place. As a person shares a file in a team folder (`O:team` 2775, the file
// `O:team` 0664): a member's save goes in place, since it cannot give a new file to the owner; the owner's and root's
// go by renaming. Without root, one user's killed save in place (a second link), that link removed, then saves by
// renaming. A new content no record of its own names is not known complete, and is told so.
TEST_F(SaveAfterCrashTest, AKilledSavesCopiesAreNamedAfterSavesByRenamingReplacedTheFile) {
    constexpr uid_t kOwner = 4711, kMember = 4712;
    constexpr gid_t kTeam = 4713;
    const bool team = ::geteuid() == 0;
    if (team) {
        ASSERT_TRUE(EnsureTestUser(kOwner, 4714, {kTeam}) && EnsureTestUser(kMember, kTeam));
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    }
    struct TOpener {
        const char* Name;
        uid_t User;  // 0: this process's user
        std::string Cache;
    };
    std::vector<TOpener> openers{{"this user", 0, cache_}, {"this user, another cache folder", 0, Path("cache-b")}};
    if (team)
        openers = {{"the owner", kOwner, Path("cache-owner")},
                   {"the owner, another cache folder", kOwner, Path("cache-owner-b")},
                   {"the member", kMember, Path("cache-member")},
                   {"root", 0, cache_}};
    for (const TOpener& opener : openers) {
        if (opener.Cache == cache_) continue;
        ASSERT_EQ(::mkdir(opener.Cache.c_str(), 0700), 0);
        ASSERT_EQ(::chown(opener.Cache.c_str(), team ? opener.User : ::geteuid(), team ? kTeam : ::getegid()), 0);
    }
    const auto as = [&](uid_t user, const std::string& cache) {
        if (user != 0) BecomeUser(user);
        SetFallbackBackupFolder(cache);
    };
    for (const TSaveStep step : {TSaveStep::stContentSynced, TSaveStep::stRecordNamed}) {
        const bool recorded = step == TSaveStep::stRecordNamed;
        SCOPED_TRACE(recorded ? "killed once its record was named" : "killed before its record");
        const std::string folder = Path("team"), target = folder + "/doc.txt";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        WriteBytes(target, old_);
        if (team) {
            ASSERT_EQ(::chown(folder.c_str(), kOwner, kTeam), 0);
            ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
            ASSERT_EQ(::chown(target.c_str(), kOwner, kTeam), 0);
            ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
        } else {
            ASSERT_EQ(::link(target.c_str(), (folder + "/link.txt").c_str()), 0);
        }
        ASSERT_TRUE(SaveKilledAt(step, 0, [&] {
            as(team ? kMember : 0, team ? Path("cache-member") : cache_);
            SaveNew(target, new_);
        }));
        if (!team) {
            ASSERT_EQ(::unlink((folder + "/link.txt").c_str()), 0);
        }
        ASSERT_EQ(Ours(".vor-backup-").size(), 1u);
        ASSERT_EQ(Ours(".vor-new-").size(), 1u);
        ASSERT_EQ(Ours(".vor-record-").size(), recorded ? 1u : 0u);
        const std::string backup = Ours(".vor-backup-")[0], fresh = Ours(".vor-new-")[0];
        ASSERT_TRUE(ReadBytes(fresh) == new_) << "its new content whole";
        ASSERT_TRUE(ReadBytes(target) == old_) << "the file untouched";
        // Later saves, each knowing nothing of the killed one: by renaming (the file a new inode), then in place.
        struct TLater {
            const char* Name;
            uid_t User;
            bool Renames;
        };
        std::vector<TLater> laters{{"a save by renaming", 0, true}, {"another save by renaming", 0, true}};
        if (team) laters = {{"the owner's save by renaming", kOwner, true}, {"root's save by renaming", 0, true}};
        laters.push_back({"a save in place", team ? kOwner : 0, false});
        int n = 0;
        for (const TLater& later : laters) {
            SCOPED_TRACE(later.Name);
            const std::string content = "gespeichert " + std::to_string(++n) + "\n";
            struct stat before {}, after {};
            ASSERT_EQ(::stat(target.c_str(), &before), 0);
            if (!later.Renames) {
                ASSERT_EQ(::link(target.c_str(), (folder + "/link.txt").c_str()), 0);
            }
            EXPECT_EQ(InChild([&] {
                          as(later.User, later.User == kOwner ? Path("cache-owner") : cache_);
                          SaveNew(target, content);
                          return 0;
                      }),
                      0);
            if (!later.Renames) {
                ASSERT_EQ(::unlink((folder + "/link.txt").c_str()), 0);
            }
            ASSERT_EQ(::stat(target.c_str(), &after), 0);
            ASSERT_EQ(ReadBytes(target), content);
            EXPECT_EQ(after.st_ino != before.st_ino, later.Renames) << "the save went its own way";
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            EXPECT_EQ(after.st_mode, before.st_mode);
            for (const TOpener& opener : openers) {
                SCOPED_TRACE(opener.Name);
                // Asked about as changed, the later save's content kept by default, every copy named; its new
                // content complete where its own record says so, else not known to be.
                EXPECT_EQ(InChild([&] {
                              as(opener.User, opener.Cache);
                              std::vector<std::string> copies;
                              for (const TVorKeptCopy& copy : KeptCopiesOf(target)) copies.push_back(copy.Path);
                              if (copies != std::vector<std::string>{backup, fresh}) return 15;
                              const TVorSettledSaves settled = SettleInterruptedSaves(target);
                              if (settled.Asked.size() != 1 || !settled.LeftAlone.empty()) return 10;
                              const TVorInterruptedSave& asked = settled.Asked[0];
                              if (asked.Backup != backup) return 11;
                              if ((recorded ? asked.NewContent : asked.SpoiledNewContent) != fresh) return 12;
                              if (asked.NewContentRecorded != recorded) return 13;
                              return asked.State != isChanged || !asked.Superseded || asked.Holds != fhNeither ? 14 : 0;
                          }),
                          0);
                EXPECT_EQ(ReadBytes(target), content);
                EXPECT_TRUE(ReadBytes(backup) == old_);
                EXPECT_TRUE(ReadBytes(fresh) == new_);
            }
        }
        fs::remove_all(folder);
        for (const std::string& name : Ours()) fs::remove(name);
    }
}

// The program's own file is settled without a question, but only what the
// save itself left is given up: a file changed since keeps its change, and
// the save's copies stay, named.
TEST_F(SaveAfterCrashTest, TheQuietSettleGivesUpOnlyAStoppedCopy) {
    enum TEvent { StoppedCopy, ChangedSince, OldWhole };
    struct Case {
        const char* Name;
        TSaveStep Step;
        int64_t Bytes;
        TEvent Event;
    };
    const Case cases[] = {
        {"a stopped copy whose new content is spoiled", TSaveStep::stTargetWriting, 65536, StoppedCopy},
        {"changed by hand after the backup was named", TSaveStep::stBackupNamed, 0, ChangedSince},
        {"changed by hand after a stopped copy", TSaveStep::stTargetWriting, 65536, ChangedSince},
        {"the old content whole", TSaveStep::stContentSynced, 0, OldWhole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string target = Prepare(true);
        KillSaveAt(target, c.Step, c.Bytes, new_);
        const std::string fresh = Ours(".vor-new-").empty() ? std::string() : Ours(".vor-new-").at(0);
        if (c.Event == StoppedCopy || c.Step == TSaveStep::stTargetWriting) {
            // No longer complete: the save cannot be finished.
            std::fstream spoil(fresh, std::ios::in | std::ios::out | std::ios::binary);
            spoil.seekp(500000);
            spoil.write("#", 1);
        }
        std::string edited;
        if (c.Event == ChangedSince) {
            edited = ReadBytes(target) + "Tabweite=4\n";
            WriteBytes(target, edited);
        }
        const std::string backup = Ours(".vor-backup-").at(0);
        const TVorQuietlySettled settled = SettleWithoutQuestion(target);
        EXPECT_FALSE(settled.Failed);
        switch (c.Event) {
        case StoppedCopy:
            EXPECT_EQ(settled.KeptOld, 1);
            EXPECT_TRUE(ReadBytes(target) == old_);
            EXPECT_EQ(Ours(), std::vector<std::string>{}) << "no copy of the half-written file";
            break;
        case ChangedSince:
            EXPECT_EQ(settled.KeptOld, 0);
            EXPECT_EQ(settled.KeptChanged, 1);
            EXPECT_TRUE(ReadBytes(target) == edited) << "the change by hand stays";
            EXPECT_TRUE(fs::exists(backup));
            EXPECT_NE(std::find(settled.KeptCopies.begin(), settled.KeptCopies.end(), backup),
                      settled.KeptCopies.end())
                << "the copies are named";
            break;
        case OldWhole:
            EXPECT_TRUE(ReadBytes(target) == old_);
            EXPECT_EQ(Ours(), std::vector<std::string>{});
            break;
        }
        for (const std::string& name : Ours()) fs::remove(name);
        fs::remove(target);
        fs::remove(Path("link.txt"));
    }
}

// The real event, where the machine allows it (root, loop devices, a mount
// namespace of the test's own): an ext4 image is detached after a killed
// save and comes back under another loop device, mounted at the same place;
// and an ext4 without birth times whose killed save's file was deleted and
// whose inode a new file took.
class TLoopFileSystem {
public:
    TLoopFileSystem(const std::string& image, const std::string& mountPoint, const std::string& mkfsOptions)
        : image_(image), mountPoint_(mountPoint) {
        if (!mounts_.Ready() || !MakeExt4Image(image, mkfsOptions)) return;
        fs::create_directories(mountPoint);
        ready_ = Attach();
    }
    ~TLoopFileSystem() { Detach(); }
    TLoopFileSystem(const TLoopFileSystem&) = delete;
    TLoopFileSystem& operator=(const TLoopFileSystem&) = delete;
    bool Ready() const { return ready_; }

    // Unmounts, and mounts again under another loop device: a placeholder
    // takes the device number the image had. False where a step failed.
    bool AttachElsewhere(const std::string& placeholder) {
        if (!Detach()) return false;
        if (std::system(("truncate -s 1M '" + placeholder + "'").c_str()) != 0) return false;
        holder_ = CommandOutput("losetup -f --show '" + placeholder + "'");
        return Attach();
    }

private:
    bool Attach() {
        device_ = CommandOutput("losetup -f --show '" + image_ + "'");
        if (device_.empty()) return false;
        return ::mount(device_.c_str(), mountPoint_.c_str(), "ext4", 0, nullptr) == 0;
    }
    // False where the disk could not be unmounted whole: a lazy unmount would
    // leave it mounted, writing to the image, for as long as something held it.
    bool Detach() {
        bool whole = true;
        if (!device_.empty()) {
            whole = ::umount2(mountPoint_.c_str(), 0) == 0;
            if (!whole) ::umount2(mountPoint_.c_str(), MNT_DETACH);
            (void)std::system(("losetup -d '" + device_ + "'").c_str());
            device_.clear();
        }
        if (!holder_.empty()) {
            (void)std::system(("losetup -d '" + holder_ + "'").c_str());
            holder_.clear();
        }
        return whole;
    }
    TOwnMounts mounts_;
    std::string image_, mountPoint_, device_, holder_;
    bool ready_ = false;
};

// What the settling did, for a failure's message.
std::string WhatWasSettled(const TVorSettledSaves& settled) {
    std::string told = "finished " + std::to_string(settled.Finished);
    for (const TVorInterruptedSave& asked : settled.Asked)
        told += "; asked: state " + std::to_string(static_cast<int>(asked.State)) + ", uncertain " +
                std::to_string(asked.Uncertain) + ", reason \"" + asked.Reason + "\"";
    for (const TVorInterruptedSave& alone : settled.LeftAlone)
        told += "; left alone: state " + std::to_string(static_cast<int>(alone.State));
    return told;
}

TEST_F(SaveAfterCrashTest, OnARealDiskThatComesBackUnderAnotherDeviceTheSaveIsFinished) {
    const std::string mnt = Path("mnt");
    TLoopFileSystem disk(Path("disk.img"), mnt, "-I 256");
    if (!disk.Ready()) GTEST_SKIP() << "needs root, loop devices and a mount namespace of its own";
    const std::string target = mnt + "/doc.txt";
    WriteBytes(target, old_);
    ASSERT_EQ(::link(target.c_str(), (mnt + "/link.txt").c_str()), 0);
    KillSaveAt(target, TSaveStep::stTargetWriting, 65536, new_);
    struct stat before {}, after {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    ASSERT_TRUE(disk.AttachElsewhere(Path("placeholder.img")));
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    if (after.st_dev == before.st_dev) GTEST_SKIP() << "the device number did not change";
    EXPECT_EQ(FindInterruptedSaves(target).size(), 1u);
    const TVorSettledSaves settled = SettleInterruptedSaves(target);
    EXPECT_EQ(settled.Finished, 1) << WhatWasSettled(settled);
    EXPECT_TRUE(settled.Asked.empty());
    EXPECT_TRUE(ReadBytes(target) == new_);
    EXPECT_TRUE(ReadBytes(mnt + "/link.txt") == new_);
    for (const auto& e : fs::directory_iterator(mnt))
        EXPECT_EQ(e.path().filename().string().find(".vor-"), std::string::npos) << e.path();
}

TEST_F(SaveAfterCrashTest, OnARealDiskWithoutBirthTimesANewFileInAReusedInodeIsNeverWrittenOver) {
    const std::string mnt = Path("mnt");
    TLoopFileSystem disk(Path("disk.img"), mnt, "-I 128");
    if (!disk.Ready()) GTEST_SKIP() << "needs root, loop devices and a mount namespace of its own";
    const std::string target = mnt + "/doc.txt";
    WriteBytes(target, old_);
    ASSERT_EQ(::link(target.c_str(), (mnt + "/link.txt").c_str()), 0);
    KillSaveAt(target, TSaveStep::stTargetWriting, 65536, new_);
    struct stat dead {};
    ASSERT_EQ(::stat(target.c_str(), &dead), 0);
    // The person deletes the file; a new one, with the old text, takes
    // the freed inode.
    fs::remove(target);
    fs::remove(mnt + "/link.txt");
    WriteBytes(target, old_);
    struct stat born {};
    ASSERT_EQ(::stat(target.c_str(), &born), 0);
    if (born.st_ino != dead.st_ino) GTEST_SKIP() << "the new file took another inode";
    const std::vector<TVorInterruptedSave> found = FindInterruptedSaves(target);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].Uncertain);
    const TVorSettledSaves settled = SettleInterruptedSaves(target);
    EXPECT_EQ(settled.Finished, 0);
    ASSERT_EQ(settled.Asked.size(), 1u);
    EXPECT_TRUE(settled.Asked[0].Uncertain);
    EXPECT_TRUE(ReadBytes(target) == old_) << "the new file is not written over";
}

}  // namespace
}  // namespace vor
