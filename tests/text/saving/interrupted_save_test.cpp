// Saves stopped or failing half-way, and what the next opening makes of
// them: a save killed at any step leaves the old or the new content whole;
// a file changed since keeps that change; a save's files belong to one file
// (device, inode, birth) and a running save is never touched.

#include "text/saving/interrupted_save_fixture.h"
#include "support/child_process.h"
#include "support/test_users.h"

namespace vor {
namespace {

namespace fs = std::filesystem;
using namespace test;

TEST_F(InterruptedSaveTest, AKilledSaveLeavesTheOldOrTheNewContentWholeAfterTheNextOpening) {
    enum TContent { Old, New, Mixed };
    constexpr auto None = isRunning;  // no save with a backup to settle
    struct Case {
        bool Linked;
        TSaveStep Step;
        int64_t Bytes;
        TContent Left;                   // right after the kill
        TVorInterruptedSaveState State;  // what the opening finds
        TContent After;                  // after the opening
    };
    const Case cases[] = {
        {false, TSaveStep::stTempCreated, 0, Old, None, Old},
        {false, TSaveStep::stTempWriting, 65536, Old, None, Old},
        {false, TSaveStep::stTempSynced, 0, Old, None, Old},
        {false, TSaveStep::stRenamed, 0, New, None, New},
        {false, TSaveStep::stFolderSynced, 0, New, None, New},
        {true, TSaveStep::stBackupCreated, 0, Old, None, Old},
        {true, TSaveStep::stBackupWriting, 65536, Old, None, Old},
        {true, TSaveStep::stBackupSynced, 0, Old, None, Old},
        {true, TSaveStep::stBackupNamed, 0, Old, isUnchanged, Old},
        {true, TSaveStep::stContentWriting, 65536, Old, isUnchanged, Old},
        {true, TSaveStep::stContentSynced, 0, Old, isUnchanged, Old},
        {true, TSaveStep::stRecordNamed, 0, Old, isFinishable, New},
        {true, TSaveStep::stTargetWriting, 65536, Mixed, isFinishable, New},
        {true, TSaveStep::stTargetTruncated, 0, New, isFinished, New},
        {true, TSaveStep::stTargetSynced, 0, New, isFinished, New},
        {true, TSaveStep::stBackupRemoved, 0, New, None, New},
        {true, TSaveStep::stRecordRemoved, 0, New, None, New},
    };
    for (const bool longer : {true, false}) {
        const std::string fresh = longer ? new_ : Pattern('A', 200000);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (c.Linked ? "hard-linked" : "plain") << ", step "
                                            << static_cast<int>(c.Step) << (longer ? ", longer" : ", shorter"));
            const std::string target = Prepare(c.Linked);
            KillSaveAt(target, c.Step, c.Bytes, fresh);
            const std::string now = ReadBytes(target);
            EXPECT_EQ(now == old_, c.Left == Old);
            EXPECT_EQ(now == fresh, c.Left == New);
            // The next opening, through the other link where there is one.
            const std::string opened = c.Linked ? Path("link.txt") : target;
            const std::optional<TVorInterruptedSave> found = OneSave(opened);
            EXPECT_EQ(found ? found->State : None, c.State);
            const TVorSettledSaves settled = SettleInterruptedSaves(opened);
            EXPECT_TRUE(settled.Asked.empty());
            EXPECT_EQ(settled.Finished, c.State == isFinishable ? 1 : 0);
            EXPECT_TRUE(ReadBytes(target) == (c.After == Old ? old_ : fresh));
            if (c.Linked) {
                EXPECT_TRUE(ReadBytes(Path("link.txt")) == ReadBytes(target));
            }
            EXPECT_EQ(Ours(), std::vector<std::string>{}) << "nothing of the save is left";
            EXPECT_EQ(Ours(kLockTag), std::vector<std::string>{}) << "nor of its lock";
            fs::remove(target);
            fs::remove(Path("link.txt"));
        }
    }
}

// Between its rename and giving its lock up a save by renaming passes no step: killed there, it leaves its lock file
// under the key of the file it replaced, which no file has any more. The next opening removes it all the same.
TEST_F(InterruptedSaveTest, ASaveKilledBetweenItsRenameAndItsLockLeavesNoLockFile) {
    const std::string target = Prepare(false);
    const pid_t child = test::Fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        detail::SaveCalls().Rename = [](int fromDir, const char* from, int toDir, const char* to, bool noReplace) {
            const int done = detail::SystemSaveCalls().Rename(fromDir, from, toDir, to, noReplace);
            if (done == 0) ::raise(SIGKILL);
            return done;
        };
        try {
            SaveNew(target, new_);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "killed after its rename";
    EXPECT_TRUE(ReadBytes(target) == new_);
    ASSERT_EQ(Ours(kLockTag).size(), 1u) << "its lock file stayed behind";
    SettleInterruptedSaves(target);
    EXPECT_EQ(Ours(), std::vector<std::string>{});
    EXPECT_EQ(Ours(kLockTag), std::vector<std::string>{}) << "the next opening removes it";
}

TEST_F(InterruptedSaveTest, AFailingCallLeavesTheOldContentOrKeepsAndNamesTheBackup) {
    // In place the writes go: the backup (300000 bytes), the new content
    // beside it (700000), the record (a line or three), the new content
    // over the file (700000).
    constexpr int64_t kBeforeRecord = 1000000;
    constexpr int64_t kBeforeTarget = 1000200;
    struct Case {
        bool Linked;
        unsigned Calls;
        int64_t After;
        bool Persistent;
        bool BackupKept;                // the old content could not be put back
        TVorInterruptedSaveState Kept;  // then what the next opening finds
    };
    const Case cases[] = {
        {false, fcWrite, 0, false, false, isRunning},
        {false, fcWrite, 300000, true, false, isRunning},
        {false, fcFSync, 0, false, false, isRunning},
        {false, fcRename, 0, false, false, isRunning},
        {true, fcPWrite, 100000, false, false, isRunning},  // while backing up
        {true, fcFSync, 0, false, false, isRunning},        // the backup's sync
        {true, fcRename, 0, false, false, isRunning},       // the backup's name
        {true, fcFSyncFolder, 0, false, false, isRunning},  // the backup's folder
        {true, fcWrite, 400000, true, false, isRunning},    // the new content
        {true, fcFSync, 600000, false, false, isRunning},   // its sync
        {true, fcWrite, kBeforeRecord, false, false, isRunning},  // the record
        {true, fcFSync, kBeforeRecord + 1, false, false, isRunning},
        {true, fcRename, kBeforeRecord, false, false, isRunning},
        {true, fcPWrite, kBeforeTarget + 262144, false, false, isRunning},  // the file: put back
        {true, fcFTruncate, 0, false, false, isRunning},
        {true, fcFSync, kBeforeTarget + 600000, false, false, isRunning},  // the file's sync
        {true, fcAllocate, 0, false, false, isRunning},  // no room: before the file is touched
        // Errors that persist strike putting back as well. The failed
        // save's complete new content stays beside its backup, so that the
        // next opening knows each block and finishes the save.
        {true, fcWrite | fcPWrite, kBeforeTarget + 262144, true, true, isFinishable},
        {true, fcFTruncate, 0, true, true, isFinishable},
        // Only the sync failed: the old content is back all the same.
        {true, fcFSync, kBeforeTarget + 600000, true, true, isFinishable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.Linked ? "hard-linked" : "plain") << ", calls " << c.Calls << " after "
                                        << c.After << (c.Persistent ? ", persistent" : ""));
        const std::string target = Prepare(c.Linked);
        std::string message;
        {
            TFaultySaveCalls fault({c.Calls, c.After, c.Persistent});
            try {
                SaveNew(target, new_);
            } catch (const EVorFileError& e) {
                message = e.what();
            }
            EXPECT_TRUE(TFaultySaveCalls::Fired());
        }
        // No room is a full disk; every other call fails as the disk does.
        EXPECT_NE(message.find(std::strerror(c.Calls == fcAllocate ? ENOSPC : EIO)), std::string::npos) << message;
        const std::vector<TVorInterruptedSave> found = FindInterruptedSaves(target);
        if (c.BackupKept) {
            ASSERT_EQ(found.size(), 1u);
            const std::string backup = found[0].Backup;
            EXPECT_NE(message.find("\"" + backup + "\""), std::string::npos) << message;
            EXPECT_NE(message.find("\"" + found[0].NewContent + "\""), std::string::npos) << message;
            EXPECT_TRUE(ReadBytes(backup) == old_);
            EXPECT_TRUE(ReadBytes(found[0].NewContent) == new_);
            EXPECT_EQ(Ours(".vor-backup-"), std::vector<std::string>{backup});
            EXPECT_EQ(Ours(".vor-record-"), std::vector<std::string>{SaveRecordOf(backup)});
            EXPECT_EQ(Ours(".vor-new-"), std::vector<std::string>{found[0].NewContent});
            EXPECT_EQ(Ours(".vor-save-"), std::vector<std::string>{});
            EXPECT_EQ(found[0].State, c.Kept);
            const TVorSettledSaves settled = SettleInterruptedSaves(target);
            EXPECT_EQ(settled.Finished, 1);
            EXPECT_TRUE(settled.Asked.empty());
            EXPECT_TRUE(ReadBytes(target) == new_);
        } else {
            EXPECT_TRUE(found.empty());
            EXPECT_TRUE(ReadBytes(target) == old_);
        }
        if (c.Linked) {
            EXPECT_TRUE(ReadBytes(Path("link.txt")) == ReadBytes(target));
        }
        EXPECT_EQ(Ours(), std::vector<std::string>{});
        fs::remove(target);
        fs::remove(Path("link.txt"));
    }
}

// What the opening makes of a save stopped once its new content was
// recorded, against what the file, the record and the new content hold by
// then.
TEST_F(InterruptedSaveTest, TheStateComesFromTheFileItsBackupItsRecordAndItsNewContent) {
    const auto mix = [&](std::initializer_list<std::pair<size_t, size_t>> newRanges, size_t size) {
        std::string text = old_;
        text.resize(size, '\0');
        for (const auto& [from, to] : newRanges) text.replace(from, to - from, new_.substr(from, to - from));
        return text;
    };
    std::string newOneBitWrong = new_;
    newOneBitWrong[350000] ^= 1;
    std::string oldOneBitWrong = old_;
    oldOneBitWrong[1000] ^= 1;
    enum TRecord { OwnRecord, NoRecord, EmptyRecord, CutRecord, KeptRecord, RestoringRecord };
    enum TFresh { OwnNew, NoNew, NewOneBitWrong };
    struct Case {
        const char* Name;
        std::string File;
        TRecord Record;
        TFresh Fresh;
        TVorInterruptedSaveState State;
    };
    const Case cases[] = {
        {"the old content", old_, OwnRecord, OwnNew, isFinishable},
        {"the new content", new_, OwnRecord, OwnNew, isFinished},
        {"the copy stopped at a block", mix({{0, 8192}}, old_.size()), OwnRecord, OwnNew, isFinishable},
        {"the copy stopped inside a block", mix({{0, 5000}}, old_.size()), OwnRecord, OwnNew, isFinishable},
        {"the copy past the old length", mix({{0, 500000}}, 500000), OwnRecord, OwnNew, isFinishable},
        {"blocks of both, as a power loss leaves them", mix({{0, 4096}, {12288, 16384}}, old_.size()), OwnRecord,
         OwnNew, isFinishable},
        {"putting back stopped inside a block", mix({{5000, 8192}}, old_.size()), OwnRecord, OwnNew, isFinishable},
        {"a block of both, mixed twice", mix({{100, 200}, {300, 400}}, old_.size()), OwnRecord, OwnNew, isChanged},
        {"the new content and more", new_ + "x", OwnRecord, OwnNew, isChanged},
        {"the new content, one bit wrong", newOneBitWrong, OwnRecord, OwnNew, isChanged},
        {"the old content, one bit wrong", oldOneBitWrong, OwnRecord, OwnNew, isChanged},
        {"other content of the old length", Pattern('0', old_.size()), OwnRecord, OwnNew, isChanged},
        {"empty", std::string(), OwnRecord, OwnNew, isChanged},
        // The new content is gone: only its size is known, which tells
        // nothing of a file's blocks.
        {"the old content, no new content", old_, OwnRecord, NoNew, isUnchanged},
        {"the new content, no new content", new_, OwnRecord, NoNew, isFinished},
        {"the copy stopped, no new content", mix({{0, 8192}}, old_.size()), OwnRecord, NoNew, isChanged},
        {"the copy stopped, the new content damaged", mix({{0, 8192}}, old_.size()), OwnRecord, NewOneBitWrong,
         isDamaged},
        {"longer than both, no new content", Pattern('0', 900000), OwnRecord, NoNew, isChanged},
        // Without a record the save never touched the file.
        {"the copy stopped, no record", mix({{0, 8192}}, old_.size()), NoRecord, OwnNew, isChanged},
        {"the copy stopped, an empty record", mix({{0, 8192}}, old_.size()), EmptyRecord, OwnNew, isChanged},
        {"the copy stopped, a record cut short", mix({{0, 8192}}, old_.size()), CutRecord, OwnNew, isChanged},
        {"the old content, no record", old_, NoRecord, NoNew, isUnchanged},
        {"saved over the damage", Pattern('0', 1000), KeptRecord, NoNew, isKept},
        {"saved over, the new content kept", Pattern('0', 1000), KeptRecord, OwnNew, isKept},
        // The person chose to put the backup back: never finished.
        {"restoring, the old content back", old_, RestoringRecord, OwnNew, isUnchanged},
        {"restoring, the copy stopped", mix({{0, 8192}}, old_.size()), RestoringRecord, OwnNew, isRestoreStopped},
        {"restoring, the new content", new_, RestoringRecord, OwnNew, isRestoreStopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string target = Prepare(true);
        KillSaveAt(target, TSaveStep::stRecordNamed, 0, new_);
        const std::vector<std::string> records = Ours(".vor-record-");
        const std::vector<std::string> fresh = Ours(".vor-new-");
        ASSERT_EQ(records.size(), 1u);
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_TRUE(ReadBytes(fresh[0]) == new_);
        const std::string record = ReadBytes(records[0]);
        if (c.Record == NoRecord) fs::remove(records[0]);
        if (c.Record == EmptyRecord) WriteBytes(records[0], "");
        if (c.Record == CutRecord) WriteBytes(records[0], record.substr(0, record.size() - 1));
        if (c.Record == KeptRecord) WriteBytes(records[0], FormatKeptSaveRecord());
        if (c.Record == RestoringRecord) {
            TVorSaveRecord restoring = *ParseSaveRecord(record);
            restoring.Restoring = true;
            WriteBytes(records[0], FormatSaveRecord(restoring));
        }
        if (c.Fresh == NoNew) fs::remove(fresh[0]);
        if (c.Fresh == NewOneBitWrong) WriteBytes(fresh[0], newOneBitWrong);
        WriteBytes(target, c.File);
        const std::optional<TVorInterruptedSave> found = OneSave(Path("link.txt"));
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->State, c.State);
        EXPECT_EQ(OneSave(target)->State, c.State) << "the same from either link";
        for (const std::string& name : Ours()) fs::remove(name);
        fs::remove(target);
        fs::remove(Path("link.txt"));
    }
}

// Every record FormatSaveRecord writes reads back as it was, whatever its
// marks; anything else is no record.
TEST(SaveRecord, OnlyTheExactFormReads) {
    TVorContentHash hash;
    hash.Add("ab", 2);
    hash.Add("c", 1);
    const TVorSha256 abc = hash.Finish();
    const std::string hex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const std::string plain = "Vorlindo save record 1\nsize 3\nsha256 " + hex + "\n";
    // Every combination of the marks, always written in one order.
    for (const int64_t size : {int64_t{3}, int64_t{0}, int64_t{9223372036854775807}}) {
        for (unsigned bits = 0; bits < 16; ++bits) {
            TVorSaveRecord record{size, abc};
            record.Restore = (bits & 1) != 0;
            record.Kept = (bits & 2) != 0;
            record.Superseded = (bits & 4) != 0;
            record.Restoring = (bits & 8) != 0;
            std::string lines;
            for (const auto& [on, line] : {std::pair{record.Restore, "restore\n"}, std::pair{record.Kept, "kept\n"},
                                           std::pair{record.Superseded, "superseded\n"},
                                           std::pair{record.Restoring, "restoring\n"}})
                if (on) lines += line;
            SCOPED_TRACE(testing::Message() << "size " << size << ", marks " << lines);
            const std::string text = FormatSaveRecord(record);
            EXPECT_EQ(text, "Vorlindo save record 1\nsize " + std::to_string(size) + "\nsha256 " + hex + "\n" + lines);
            const std::optional<TVorSaveRecord> back = ParseSaveRecord(text);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->Size, size);
            EXPECT_EQ(back->Sha256, abc);
            EXPECT_EQ(back->Restore, record.Restore);
            EXPECT_EQ(back->Kept, record.Kept);
            EXPECT_EQ(back->Superseded, record.Superseded);
            EXPECT_EQ(back->Restoring, record.Restoring);
        }
    }
    // The short form: asked about no more, and no size, so that nothing is
    // complete by it.
    EXPECT_EQ(FormatKeptSaveRecord(), "Vorlindo save record 1\nkept\n");
    EXPECT_EQ(FormatSaveRecord({-1, {}, true, false, false}), FormatKeptSaveRecord());
    const std::optional<TVorSaveRecord> shortForm = ParseSaveRecord(FormatKeptSaveRecord());
    ASSERT_TRUE(shortForm.has_value());
    EXPECT_TRUE(shortForm->Kept);
    EXPECT_FALSE(shortForm->Restoring);
    EXPECT_FALSE(shortForm->Restore);
    EXPECT_EQ(shortForm->Size, -1);
    // A save stopped before its record, that a later save wrote over.
    EXPECT_EQ(FormatSupersededSaveRecord(), "Vorlindo save record 1\nsuperseded\n");
    EXPECT_EQ(FormatSaveRecord({-1, {}, false, false, false, true}), FormatSupersededSaveRecord());
    const std::optional<TVorSaveRecord> superseded = ParseSaveRecord(FormatSupersededSaveRecord());
    ASSERT_TRUE(superseded.has_value());
    EXPECT_TRUE(superseded->Superseded);
    EXPECT_FALSE(superseded->Kept);
    EXPECT_EQ(superseded->Size, -1);

    const std::string header = "Vorlindo save record 1\n";
    for (const std::string& bad : {
             std::string(),
             plain.substr(0, plain.size() - 1),
             plain + "\n",
             "Vorlindo save record 2\nsize 3\nsha256 " + hex + "\n",
             header + "size -3\nsha256 " + hex + "\n",
             header + "size +3\nsha256 " + hex + "\n",
             header + "size \nsha256 " + hex + "\n",
             header + "size 03x\nsha256 " + hex + "\n",
             header + "size 99999999999999999999\nsha256 " + hex + "\n",
             header + "size 9223372036854775808\nsha256 " + hex + "\n",
             header + "size 3\nsha256 " + hex.substr(1) + "\n",
             header + "size 3\nsha256 " + hex + "0\n",
             header + "size 3\nsha256 BA" + hex.substr(2) + "\n",
             header + "size 3\nsha256 zz" + hex.substr(2) + "\n",
             "Vorlindo save record 1\r\nsize 3\r\nsha256 " + hex + "\r\n",
             header + "sha256 " + hex + "\nsize 3\n",
             header + "size 3\n",
             std::string("Vorlindo save record 1\nsize 3\0\nsha256 ", 38) + hex + "\n",
             // The short form is exactly that.
             header + "kept",
             header + "kept\nkept\n",
             header + "restoring\n",
             header + "restore\n",
             header + "kept\nrestoring\n",
             header + "kept\nsize 3\n",
             header + "superseded",
             header + "kept\nsuperseded\n",
             header + "superseded\nsuperseded\n",
             plain + "superseded\nkept\n",
             plain + "restoring\nsuperseded\n",
             plain + "superseded\nsuperseded\n",
             // Marks out of order, twice, cut short, unknown or spelled
             // otherwise.
             plain + "kept\nrestore\n",
             plain + "restoring\nkept\n",
             plain + "restoring\nrestore\n",
             plain + "kept\nkept\n",
             plain + "restore\nrestore\n",
             plain + "restore\nkept\nrestoring\nrestoring\n",
             plain + "kept",
             plain + "restoring",
             plain + "Kept\n",
             plain + "kept \n",
             plain + "keep\n",
             plain + "restored\n",
             plain + "kept\r\n",
             plain + "\nkept\n",
         }) {
        EXPECT_FALSE(ParseSaveRecord(bad).has_value()) << bad;
    }
}

TEST_F(InterruptedSaveTest, ASaveIsFoundThroughALinkInAnotherFolderAndAfterAMove) {
    for (const std::string folder : {"a", "b", "c"}) ASSERT_TRUE(fs::create_directory(Path(folder)));
    const std::string file = Path("a/doc.txt");
    const std::string other = Path("b/other.txt");
    for (const bool withNote : {true, false}) {
        SCOPED_TRACE(withNote ? "with its note" : "without its note");
        WriteBytes(file, old_);
        ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
        KillSaveAt(file, TSaveStep::stTargetWriting, 65536, new_);
        ASSERT_EQ(Ours(".vor-note-").size(), 1u);
        if (!withNote) fs::remove(Ours(".vor-note-")[0]);
        const std::vector<std::string> left = Ours();
        // The link in the other folder finds the save only by its note.
        const std::optional<TVorInterruptedSave> found = OneSave(other);
        EXPECT_EQ(found.has_value(), withNote);
        if (!withNote) {
            EXPECT_EQ(SettleInterruptedSaves(other).Finished, 0);
            EXPECT_EQ(Ours(), left) << "nothing of a save it cannot see goes";
            EXPECT_EQ(OneSave(file)->State, isFinishable) << "its own folder still finds it";
        }
        // Moved to a third folder, the file is still the same file.
        const std::string moved = Path("c/moved.txt");
        fs::rename(file, moved);
        if (withNote) {
            EXPECT_EQ(OneSave(moved)->State, isFinishable);
            EXPECT_EQ(SettleInterruptedSaves(moved).Finished, 1);
        } else {
            EXPECT_EQ(SettleInterruptedSaves(Path("c/../a/../c/moved.txt")).Finished, 0);
            fs::rename(moved, file);
            EXPECT_EQ(SettleInterruptedSaves(file).Finished, 1);
            fs::rename(file, moved);
        }
        EXPECT_TRUE(ReadBytes(moved) == new_);
        EXPECT_TRUE(ReadBytes(other) == new_);
        EXPECT_EQ(Ours(), std::vector<std::string>{});
        // The lock files the killed save left go as well, in the folder
        // the file has left too.
        EXPECT_EQ(Ours(kLockTag), std::vector<std::string>{});
        fs::remove(moved);
        fs::remove(other);
    }
}

// A save's files are the file's by its inode and birth time (and device,
// on another file system: see save_after_crash_test.cpp): never offered
// to, or removed for, another file.
TEST_F(InterruptedSaveTest, ASaveBelongsToItsFilesDeviceInodeAndBirthOnly) {
    // The same device and inode number, another birth: a file made anew
    // in the old one's place.
    {
        const std::string target = Prepare(true);
        KillSaveAt(target, TSaveStep::stTargetWriting, 65536, new_);
        for (const std::string& name : Ours()) {
            std::optional<journal::TEntry> entry = journal::ParseLeaf(fs::path(name).filename().string());
            ASSERT_TRUE(entry && entry->Key);
            journal::TSaveId id = entry->Id();
            ++id.Key.Birth;
            fs::rename(name, journal::NameFor(fs::path(name).parent_path().string(), entry->Stem, entry->Kind, id));
        }
        const std::vector<std::string> files = Ours();
        EXPECT_TRUE(FindInterruptedSaves(target).empty());
        EXPECT_TRUE(SettleInterruptedSaves(target).Asked.empty());
        EXPECT_EQ(Ours(), files);
        for (const std::string& name : Ours()) fs::remove(name);
        fs::remove(target);
        fs::remove(Path("link.txt"));
    }

    // Deleted by both names after the kill; a new file under the first
    // name: the backup is neither offered to it nor removed.
    {
        const std::string target = Prepare(true);
        KillSaveAt(target, TSaveStep::stTargetWriting, 65536, new_);
        const std::vector<std::string> files = Ours();
        fs::remove(target);
        fs::remove(Path("link.txt"));
        WriteBytes(target, "a new file\n");
        EXPECT_TRUE(FindInterruptedSaves(target).empty());
        EXPECT_TRUE(SettleInterruptedSaves(target).Asked.empty());
        EXPECT_EQ(Ours(), files);
        EXPECT_EQ(ReadBytes(target), "a new file\n");
        for (const std::string& name : Ours()) fs::remove(name);
        fs::remove(target);
    }

    // A file named like a long name's short stem.
    {
        const std::string vor = Path("vor");
        WriteBytes(vor, old_);
        struct stat st {};
        ASSERT_EQ(::stat(vor.c_str(), &st), 0);
        const journal::TSaveId other{static_cast<uint64_t>(EndedProcess()),
                                     {st.st_dev, st.st_ino + 1, 0},
                                     "aB3dE5"};
        const std::string backup = journal::NameFor(dir.string(), "vor", journal::TKind::Backup, other);
        WriteBytes(backup, "another file's old content");
        EXPECT_TRUE(FindInterruptedSaves(vor).empty());
        EXPECT_TRUE(SettleInterruptedSaves(vor).Asked.empty());
        EXPECT_TRUE(fs::exists(backup));
    }
}

// Only what a save made is removed: temporary files that carry the key of
// the file they were to replace (or, for a file not made yet, of its
// folder), of saves that have ended. A name merely like ours is the
// person's own.
TEST_F(InterruptedSaveTest, OnlyTemporaryFilesOfEndedSavesOfTheFileAreRemoved) {
    const std::string target = Prepare(false);
    const int fd = ::open(target.c_str(), O_RDONLY);
    const TVorFileKey key = *FileKeyOf(fd);
    ::close(fd);
    const TVorFileKey folder = *journal::KeyOfPath(dir.string());
    TVorFileKey otherKey = key;
    ++otherKey.Inode;
    const pid_t ended = EndedProcess();
    const auto leftover = [&](pid_t pid, const TVorFileKey& k, const char* suffix, const std::string& stem = "doc.txt") {
        const std::string name = journal::NameFor(dir.string(), stem, journal::TKind::Temporary,
                                                  {static_cast<uint64_t>(pid), k, suffix});
        WriteBytes(name, "half");
        return fs::path(name).filename().string();
    };
    const std::vector<std::string> gone = {
        leftover(ended, key, "aB3dE5"),
        // Of this process, which runs no save with it.
        leftover(::getpid(), key, "Zz9yY8"),
        // Of a file not made yet in this folder, under any name.
        leftover(ended, folder, "fF1gG2", "new.txt"),
        leftover(ended, key, "sS2tT3", "vor"),  // of a long file name
    };
    // Process 1 started long after 1970: its id was reused since.
    const std::string reused = leftover(1, key, "qQ1wW2");
    const struct timespec longAgo[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path(reused).c_str(), longAgo, 0), 0);
    // The person's own files, named like ours, and another file's.
    const std::vector<std::string> own = {".doc.txt.vor-save-20240501-final1", ".doc.txt.vor-save-x-aB3dE5",
                                          ".doc.txt.vor-save-" + std::to_string(ended) + "-bB3dE5"};
    for (const std::string& name : own) WriteBytes(Path(name), "mine");
    const std::string another = leftover(ended, otherKey, "oO3pP4");
    // A running save holds its file: kept even with the id of an ended
    // process (another system's, say).
    const std::string held = leftover(ended, key, "hH4jJ5");
    const int holder = ::open(Path(held).c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(journal::TryLock(holder), journal::TLock::Held);
    // A live process that started before its file was written, and a
    // zombie, which has ended.
    THoldingChild live(THoldingChild::Living());
    ASSERT_TRUE(live.Ready());
    const test::TChildGuard zombie(test::Fork());
    if (zombie.Pid() == 0) ::_exit(0);
    ASSERT_GT(zombie.Pid(), 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(zombie.Pid()), &info, WEXITED | WNOWAIT), 0);  // ended, not reaped
    ::usleep(20000);
    const std::string running = leftover(live.Pid(), key, "rR5tT6");
    const std::string dead = leftover(zombie.Pid(), key, "zZ6uU7");

    ASSERT_TRUE(live.StillHolds()) << "the live process, before the save";
    SaveNew(target, "new");
    ASSERT_TRUE(live.StillHolds()) << "the live process, all through the save";
    std::vector<std::string> rest = Leftovers({"doc.txt", "new.txt", "vor"});
    std::sort(rest.begin(), rest.end());
    std::vector<std::string> expected = own;
    for (const std::string& name : {another, held, running}) expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rest, expected);
    ::close(holder);
    for (const std::string& name : own) EXPECT_EQ(ReadBytes(Path(name)), "mine");
}

TEST_F(InterruptedSaveTest, TheOpeningRemovesWhatEndedSavesLeftThroughEitherLink) {
    const std::string target = Prepare(true);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    const int fd = ::open(target.c_str(), O_RDONLY);
    const TVorFileKey key = *FileKeyOf(fd);
    ::close(fd);
    TVorFileKey otherKey = key;
    ++otherKey.Inode;
    const auto gone = static_cast<uint64_t>(EndedProcess());
    const auto make = [&](const std::string& folder, const std::string& stem, journal::TKind kind, uint64_t pid,
                          const TVorFileKey& k, const char* suffix) {
        const std::string name = journal::NameFor(folder, stem, kind, {pid, k, suffix});
        WriteBytes(name, kind == journal::TKind::Note ? journal::FormatNote({dir.string(), {}}) : "half");
        return name;
    };
    using journal::TKind;
    const std::string d = dir.string();
    // Removed: temporary files of ended saves of this file, found by its
    // key beside either link and in the cache folder; the new content,
    // record and note of a save whose backup is gone.
    const std::vector<std::string> removed = {
        make(d, "doc.txt", TKind::Temporary, gone, key, "aB3dE5"),
        make(d, "vor", TKind::Temporary, gone, key, "bB3dE5"),
        make(cache_, "doc.txt", TKind::Temporary, gone, key, "eB3dE5"),
        make(d, "doc.txt", TKind::NewContent, gone, key, "cB3dE5"),
        make(d, "link.txt", TKind::Record, gone, key, "cB3dE5"),
        make(cache_, "doc.txt", TKind::Note, gone, key, "cB3dE5"),
        make(d, "doc.txt", TKind::Record, gone, key, "dB3dE5"),
    };
    // Named like an ordinary save's temporary file once was: the person's.
    const std::string personal = d + "/.link.txt.vor-save-" + std::to_string(gone) + "-fB3dE5";
    WriteBytes(personal, "half");
    // Kept: another file's, a save that may still run, one a running save
    // holds, a save that still has its backup.
    const std::vector<std::string> kept = {
        make(d, "doc.txt", TKind::Temporary, gone, otherKey, "gB3dE5"),
        make(d, "doc.txt", TKind::Temporary, static_cast<uint64_t>(::getpid()), key, "hB3dE5"),
        make(d, "doc.txt", TKind::Temporary, gone, key, "iB3dE5"),
        make(d, "doc.txt", TKind::Record, gone, key, "jB3dE5"),
        make(d, "doc.txt", TKind::Backup, gone, key, "jB3dE5"),
        make(cache_, "doc.txt", TKind::Note, gone, key, "jB3dE5"),
        make(d, "other.txt", TKind::Record, gone, otherKey, "kB3dE5"),
        make(cache_, "doc.txt", TKind::Note, gone, otherKey, "lB3dE5"),
    };
    const int holder = ::open(kept[2].c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(journal::TryLock(holder), journal::TLock::Held);
    journal::SaveStarted("hB3dE5");

    RemoveEndedSaveLeftovers(Path("link.txt"));
    journal::SaveEnded("hB3dE5");
    ::close(holder);
    for (const std::string& name : removed) EXPECT_FALSE(fs::exists(name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(name)) << name;
    EXPECT_TRUE(fs::exists(personal));
}

// An opening never asks about, removes, restores or finishes a save that
// may still run: one of this process, one whose files are locked, or one of
// a live process where the file system keeps no locks.
TEST_F(InterruptedSaveTest, ARunningSaveIsLeftAlone) {
    const std::string target = Prepare(true);
    // Looked at from inside the save, while it copies over the file.
    static std::string seenFile;
    static std::vector<TVorInterruptedSave> seen;
    static TVorSettledSaves settled;
    static std::vector<journal::THolder> holders;
    static std::vector<std::string> files;
    static std::string locks;
    seenFile = target;
    locks = locks_;
    detail::SaveCalls().Reached = [](TSaveStep step, int64_t bytes) {
        if (step != TSaveStep::stTargetWriting || bytes != 65536) return;
        seen = FindInterruptedSaves(seenFile);
        settled = SettleInterruptedSaves(seenFile);
        holders.clear();
        files.clear();
        for (const auto& e : fs::recursive_directory_iterator(fs::path(seenFile).parent_path()))
            if (e.path().filename().string().find(".vor-") != std::string::npos) files.push_back(e.path().string());
        for (const std::string& folder : {FallbackBackupFolder(), locks})
            for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().string());
        for (const std::string& name : files) {
            const int fd = ::open(name.c_str(), O_RDONLY);
            holders.push_back(journal::LockHolder(fd));
            ::close(fd);
        }
    };
    SaveNew(target, new_);
    detail::SaveCalls().Reached = nullptr;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].State, isRunning);
    EXPECT_TRUE(settled.Asked.empty());
    EXPECT_EQ(settled.Finished, 0);
    ASSERT_EQ(settled.LeftAlone.size(), 1u) << "and told so";
    EXPECT_EQ(settled.LeftAlone[0].State, isRunning);
    // The file only its owner may write takes the lock in the meeting
    // folder alone, and leaves its own folder untouched.
    EXPECT_EQ(files.size(), 5u) << "backup, new content, record and note, and the save lock's file";
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& name) { return name.find(kLockTag) != std::string::npos; }),
              1);
    EXPECT_EQ(holders, std::vector<journal::THolder>(files.size(), journal::THolder::Someone)) << "each one locked";
    EXPECT_TRUE(ReadBytes(target) == new_);
    EXPECT_EQ(Ours(), std::vector<std::string>{});
    EXPECT_EQ(Ours(kLockTag), std::vector<std::string>{}) << "the lock's files go with it";

    // A live process's save whose files hold no lock (as on a file system
    // without locks): the process check decides.
    KillSaveAt(target, TSaveStep::stTargetWriting, 65536, Pattern('b', 500000));
    THoldingChild live(THoldingChild::Living());
    ASSERT_TRUE(live.Ready());
    ::usleep(20000);
    for (const std::string& name : Ours()) {
        std::optional<journal::TEntry> entry = journal::ParseLeaf(fs::path(name).filename().string());
        ASSERT_TRUE(entry.has_value()) << name;
        journal::TSaveId id = entry->Id();
        id.Pid = static_cast<uint64_t>(live.Pid());
        const std::string renamed = journal::NameFor(fs::path(name).parent_path().string(), entry->Stem, entry->Kind, id);
        fs::rename(name, renamed);
        ASSERT_EQ(::utimensat(AT_FDCWD, renamed.c_str(), nullptr, 0), 0);  // written after the process started
    }
    const std::vector<std::string> files2 = Ours();
    const std::string mixed = ReadBytes(target);
    ASSERT_TRUE(live.StillHolds()) << "the live process, before the save is looked at";
    EXPECT_EQ(OneSave(target)->State, isRunning);
    EXPECT_TRUE(SettleInterruptedSaves(target).Asked.empty());
    EXPECT_THROW(RestoreSaveBackup(target, Ours(".vor-backup-")[0]), EVorFileError);
    EXPECT_FALSE(RemoveSaveBackup(Ours(".vor-backup-")[0]));
    EXPECT_FALSE(KeepSaveBackup(Ours(".vor-backup-")[0]));
    EXPECT_EQ(Ours(), files2);
    EXPECT_TRUE(ReadBytes(target) == mixed);
    ASSERT_TRUE(live.StillHolds()) << "the live process, all through the openings and answers";
    live.Kill();
    EXPECT_EQ(SettleInterruptedSaves(target).Finished, 1);
    EXPECT_TRUE(ReadBytes(target) == Pattern('b', 500000));
}

TEST_F(InterruptedSaveTest, RestoringKeepsACopyOfWhatItReplacesUnlessItIsTheBackupsContent) {
    struct Case {
        const char* Name;
        std::string File;
        bool Copy;
    };
    // The save's new content goes with the restore: its copy is what the
    // file held.
    const Case cases[] = {
        {"changed by another program", "another program's work\n", true},
        {"the new content", new_, true},
        {"the old content", old_, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string target = Prepare(true);
        KillSaveAt(target, TSaveStep::stTargetWriting, 65536, new_);
        WriteBytes(target, c.File);
        const std::string backup = Ours(".vor-backup-").at(0);
        const std::string copy = RestoreSaveBackup(Path("link.txt"), backup);
        EXPECT_TRUE(ReadBytes(target) == old_);
        EXPECT_TRUE(ReadBytes(Path("link.txt")) == old_);
        EXPECT_EQ(!copy.empty(), c.Copy);
        if (c.Copy) {
            EXPECT_TRUE(ReadBytes(copy) == c.File);
            fs::remove(copy);
        }
        EXPECT_EQ(Ours(), std::vector<std::string>{});
        fs::remove(target);
        fs::remove(Path("link.txt"));
    }
}

// A save is asked about no more once the person knowingly saved over the
// file opened as it was; its copies stay until the person removes them, the
// new content even then. A later save that knew nothing of it (another
// process's) ends no question.
TEST_F(InterruptedSaveTest, ASaveMarkedKeptIsAskedAboutNoMoreAndItsCopiesStay) {
    for (const bool withNew : {true, false}) {
        SCOPED_TRACE(withNew ? "with its new content" : "without its new content");
        const std::string target = Prepare(true);
        KillSaveAt(target, TSaveStep::stTargetWriting, 65536, new_);
        if (!withNew) fs::remove(Ours(".vor-new-").at(0));
        WriteBytes(target, "repaired\n");
        const std::string backup = Ours(".vor-backup-").at(0);
        const std::vector<std::string> fresh = Ours(".vor-new-");
        const std::string record = ReadBytes(SaveRecordOf(backup));
        const std::vector<std::string> files = Ours();
        EXPECT_EQ(OneSave(target)->State, isChanged);
        EXPECT_EQ(InChild([&] {
                      SaveNew(Path("link.txt"), "saved later\n");
                      return 0;
                  }),
                  0);
        EXPECT_EQ(ReadBytes(target), "saved later\n");
        EXPECT_EQ(OneSave(target)->State, isChanged) << "still asked about";
        EXPECT_EQ(Ours(), files) << "with every copy";
        EXPECT_EQ(ReadBytes(SaveRecordOf(backup)), record + "superseded\n")
            << "marked by the later save, so that no opening finishes it over that save";
        ASSERT_TRUE(KeepSaveBackup(backup));
        EXPECT_EQ(OneSave(target)->State, isKept);
        EXPECT_TRUE(SettleInterruptedSaves(target).Asked.empty());
        std::vector<std::string> left = fresh;
        left.push_back(backup);
        left.push_back(SaveRecordOf(backup));
        std::sort(left.begin(), left.end());
        EXPECT_EQ(Ours(), left) << "the copies and the mark stay, the note goes";
        EXPECT_EQ(ReadBytes(SaveRecordOf(backup)), record + "kept\nsuperseded\n");
        EXPECT_TRUE(ReadBytes(backup) == old_);
        if (withNew) {
            EXPECT_TRUE(ReadBytes(fresh.at(0)) == new_);
        }
        EXPECT_EQ(ReadBytes(target), "saved later\n");
        // Once the person removes the backup, the next opening removes
        // the record, but never a complete new content the file does
        // not hold.
        fs::remove(backup);
        SettleInterruptedSaves(target);
        EXPECT_EQ(Ours().size(), withNew ? 2u : 0u);
        for (const std::string& name : Ours()) fs::remove(name);
        fs::remove(target);
        fs::remove(Path("link.txt"));
    }
}

TEST_F(InterruptedSaveTest, ALockHeldByAnotherMakesTheSaveWaitThenFail) {
    const std::string name = Path("held");
    WriteBytes(name, "x");
    const int holder = ::open(name.c_str(), O_RDWR);
    const int saver = ::open(name.c_str(), O_RDWR);
    ASSERT_EQ(journal::TryLock(holder), journal::TLock::Held);
    EXPECT_EQ(journal::LockHolder(saver), journal::THolder::Someone);
    EXPECT_EQ(journal::LockForSave(saver, 50), journal::TLock::Busy);
    ::close(holder);
    EXPECT_EQ(journal::LockForSave(saver, 50), journal::TLock::Held);
    ::close(saver);
    // A descriptor that cannot hold a write lock leaves the process check
    // to decide; asking takes nothing from the holder.
    const int reader = ::open(name.c_str(), O_RDONLY);
    EXPECT_EQ(journal::TryLock(reader), journal::TLock::Unsupported);
    EXPECT_EQ(journal::LockHolder(reader), journal::THolder::None);
    ::close(reader);
}

// A finish that fails leaves the save as it was, is asked about with its
// reason and both copies, and the next opening tries again; a file that
// already holds the new content loses its copy only once it is synced.
TEST_F(InterruptedSaveTest, AFinishThatFailsKeepsTheSaveForTheNextOpening) {
    struct Case {
        TSaveStep Step;
        unsigned Calls;
        int64_t After;
    };
    const Case cases[] = {
        {TSaveStep::stTargetWriting, fcFSync, 0},       // the finish's sync
        {TSaveStep::stTargetWriting, fcFTruncate, 0},   // the finish's cut
        {TSaveStep::stTargetWriting, fcPWrite, 4096},   // a full disk half-way
        {TSaveStep::stTargetTruncated, fcFSync, 0},     // holds the new content, cannot sync it
        {TSaveStep::stTargetWriting, fcAllocate, 0},    // no room: the old content goes back where the file is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(c.Step) << ", calls " << c.Calls);
        const std::string target = Prepare(true);
        KillSaveAt(target, c.Step, 65536, new_);
        const std::vector<std::string> files = Ours();
        const std::string fresh = Ours(".vor-new-").at(0);
        TVorSettledSaves settled;
        {
            TFaultySaveCalls fault({c.Calls, c.After, false});
            settled = SettleInterruptedSaves(Path("link.txt"));
            EXPECT_TRUE(TFaultySaveCalls::Fired());
        }
        EXPECT_EQ(settled.Finished, 0);
        ASSERT_EQ(settled.Asked.size(), 1u);
        EXPECT_EQ(settled.Asked[0].State, isUnfinished);
        EXPECT_EQ(settled.Asked[0].NewContent, fresh);
        EXPECT_EQ(settled.Asked[0].ErrorNumber, c.Calls == fcAllocate ? ENOSPC : EIO);
        EXPECT_EQ(Ours(), files) << "every copy stays";
        EXPECT_TRUE(ReadBytes(fresh) == new_);
        // The stopped copy is not left as it was: the old content fits
        // where the file is, and goes back.
        EXPECT_TRUE(ReadBytes(target) == old_ || ReadBytes(target) == new_) << "one content whole";
        // While the question is open the save is held: another opening
        // leaves it alone.
        const TVorSettledSaves meanwhile = SettleInterruptedSaves(target);
        EXPECT_TRUE(meanwhile.Asked.empty());
        EXPECT_EQ(meanwhile.Finished, 0);
        EXPECT_EQ(meanwhile.LeftAlone.size(), 1u);
        EXPECT_EQ(Ours(), files);
        // Answered by opening the file as it is: no longer held.
        settled = {};
        const TVorSettledSaves again = SettleInterruptedSaves(target);
        EXPECT_TRUE(again.Asked.empty());
        EXPECT_TRUE(ReadBytes(target) == new_);
        EXPECT_EQ(Ours(), std::vector<std::string>{});
        fs::remove(target);
        fs::remove(Path("link.txt"));
    }
}

// A restore is a save in place of the backup's content: stopped half-way,
// the next opening finishes it without a question, and the stopped save's
// new content is never finished over it.
TEST_F(InterruptedSaveTest, ARestoreStoppedHalfWayIsFinishedByTheNextOpening) {
    const std::string changed = Pattern('c', 500000);
    const TSaveStep steps[] = {TSaveStep::stRestoring,     TSaveStep::stBackupNamed,  TSaveStep::stContentWriting,
                               TSaveStep::stRecordNamed,   TSaveStep::stTargetWriting, TSaveStep::stTargetSynced,
                               TSaveStep::stBackupRemoved, TSaveStep::stRecordRemoved};
    for (const TSaveStep step : steps) {
        SCOPED_TRACE(testing::Message() << "restore killed at step " << static_cast<int>(step));
        const std::string target = Prepare(true);
        KillSaveAt(target, TSaveStep::stTargetWriting, 65536, new_);
        WriteBytes(target, changed);  // another program's, in place
        const std::string backup = Ours(".vor-backup-").at(0);
        ASSERT_TRUE(SaveKilledAt(step, 0, [&] { RestoreSaveBackup(Path("link.txt"), backup); }));
        TVorSettledSaves settled = SettleInterruptedSaves(target);
        // Stopped before the restore touched the file: the question stays
        // (a copy that was being kept was under a temporary name, which the
        // opening removed).
        const bool before = step == TSaveStep::stRestoring || step == TSaveStep::stBackupNamed ||
                            step == TSaveStep::stContentWriting;
        ASSERT_EQ(settled.Asked.size(), before ? 1u : 0u);
        if (before) {
            // Asked again, as a restore the person chose: never as a file
            // someone changed since.
            EXPECT_EQ(settled.Asked[0].State, step == TSaveStep::stRestoring ? isChanged : isRestoreStopped);
            EXPECT_EQ(settled.Asked[0].ChosenHere, step != TSaveStep::stRestoring) << "this user's own record";
        }
        // Stopped once its own record was written and before the file was
        // synced: finished, and told as a restore.
        const bool finishable = step == TSaveStep::stRecordNamed || step == TSaveStep::stTargetWriting;
        EXPECT_EQ(settled.Finished, finishable ? 1 : 0);
        EXPECT_EQ(settled.FinishedRestores, finishable ? 1 : 0);
        settled = {};  // the question answered: no longer held
        EXPECT_TRUE(ReadBytes(target) == (before ? changed : old_));
        EXPECT_EQ(Ours(".vor-save-"), std::vector<std::string>{});
        // What the file held before the restore, whole, under its final
        // name only.
        const std::vector<std::string> copies = Ours(".vor-replaced-");
        EXPECT_EQ(copies.size(), step == TSaveStep::stRestoring ? 0u : 1u);
        for (const std::string& copy : copies) EXPECT_TRUE(ReadBytes(copy) == changed);
        if (!before) {
            EXPECT_EQ(Ours(), copies) << "nothing of either save is left";
        } else {
            // A later save that knew nothing of the question ends none:
            // still asked about, and never finished over what was saved.
            const TVorInterruptedSaveState state = OneSave(target)->State;
            SaveNew(target, "saved later\n");
            EXPECT_EQ(OneSave(target)->State, state);
            const TVorSettledSaves later = SettleInterruptedSaves(target);
            EXPECT_EQ(later.Asked.size(), 1u);
            EXPECT_EQ(later.Finished, 0);
            EXPECT_EQ(ReadBytes(target), "saved later\n");
            EXPECT_EQ(later.Asked.at(0).Backup, backup);
            EXPECT_FALSE(KeepSaveBackup(backup)) << "held while its question is open";
        }
        if (before) {
            // The person opened the file as it was and saved it: asked
            // about no more.
            ASSERT_TRUE(KeepSaveBackup(backup));
            EXPECT_EQ(OneSave(target)->State, isKept);
            EXPECT_TRUE(SettleInterruptedSaves(target).Asked.empty());
            EXPECT_EQ(ReadBytes(target), "saved later\n");
        }
        for (const std::string& name : Ours()) fs::remove(name);
        fs::remove(target);
        fs::remove(Path("link.txt"));
    }
}

// One save of a file at a time: a save in place waits while another
// save holds the file's save lock (through any link), writes nothing
// meanwhile, and fails when the wait is given up.
TEST_F(InterruptedSaveTest, ASaveInPlaceWaitsForTheFilesLock) {
    const std::string target = Prepare(true);
    std::optional<TVorEditFileWriter> first(std::in_place, Path("link.txt"));
    ASSERT_TRUE(first->WritesInPlace());
    first->WriteBytes("the first save\n");
    std::string whileHeld;
    std::vector<std::string> waitedFor;
    SetSaveLockWaiting([&](const std::string& fileName, int64_t, const std::string&) {
        waitedFor.push_back(fileName);
        if (first) {
            whileHeld = ReadBytes(target);
            first->Commit();
            first.reset();
        }
        return true;
    });
    SaveNew(target, new_);
    EXPECT_FALSE(waitedFor.empty());
    for (const std::string& name : waitedFor) EXPECT_EQ(name, target);
    EXPECT_TRUE(whileHeld == old_) << "nothing written while the other save ran";
    EXPECT_TRUE(ReadBytes(target) == new_) << "written after it";
    EXPECT_TRUE(ReadBytes(Path("link.txt")) == new_);
    EXPECT_EQ(Ours(), std::vector<std::string>{});
    EXPECT_EQ(Ours(kLockTag), std::vector<std::string>{});

    // A wait given up fails the save before anything is written.
    first.emplace(Path("link.txt"));
    SetSaveLockWaiting([](const std::string&, int64_t, const std::string&) { return false; });
    int error = 0;
    try {
        SaveNew(target, "the second save\n");
    } catch (const EVorFileError& e) {
        error = e.ErrorNumber;
    }
    EXPECT_EQ(error, EBUSY);
    EXPECT_TRUE(ReadBytes(target) == new_);
    first.reset();
    SetSaveLockWaiting(nullptr);
    EXPECT_EQ(Ours(), std::vector<std::string>{});
    EXPECT_EQ(Ours(kLockTag), std::vector<std::string>{});
}

// A file shared by group: the journal's files take its group and are no
// more open than it, so that another member who may write the file settles
// a save of it.
TEST_F(InterruptedSaveTest, TheFilesOfASaveOfAFileSharedByGroupTakeItsGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to give files to other users";
    constexpr uid_t kOwner = 4711, kOther = 4712;
    constexpr gid_t kGroup = 4713;
    // The saver a member of the file's group as the system knows it.
    ASSERT_TRUE(test::EnsureTestUser(kOwner, 4714, {kGroup}) && test::EnsureTestUser(kOther, kGroup));
    const std::string target = Prepare(true);
    ASSERT_EQ(::chown(target.c_str(), kOwner, kGroup), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    KillSaveAt(target, TSaveStep::stTargetWriting, 65536, new_);
    for (const std::string& name : Ours()) {
        if (fs::path(name).parent_path() == fs::path(cache_)) continue;  // the note: this user's own folder
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, kGroup) << name;
        // No more open than the file; the record written by its maker alone.
        const bool record = name.find(".vor-record-") != std::string::npos;
        EXPECT_EQ(st.st_mode & 07777, record ? 0644u : 0664u) << name;
        // As if another member of the group had saved.
        ASSERT_EQ(::chown(name.c_str(), kOther, kGroup), 0);
    }
    // Opened by the file's owner: neither this user nor the saver, with a
    // cache folder of its own (another's is never used).
    const std::string ownerCache = Path("owner-cache");
    ASSERT_TRUE(fs::create_directory(ownerCache));
    ASSERT_EQ(::chown(ownerCache.c_str(), kOwner, kGroup), 0);
    const pid_t child = test::Fork();
    if (child == 0) {
        const gid_t groups[] = {kGroup};
        if (::setgroups(1, groups) != 0 || ::setgid(kGroup) != 0 || ::setuid(kOwner) != 0) ::_exit(3);
        SetFallbackBackupFolder(ownerCache);
        const TVorSettledSaves settled = SettleInterruptedSaves(target);
        ::_exit(settled.Finished == 1 && settled.LeftAlone.empty() ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(ReadBytes(target) == new_);
    for (const std::string& name : Ours()) EXPECT_EQ(fs::path(name).parent_path(), fs::path(cache_)) << name;

    // A file only its owner may write: the group may read a save's files,
    // as it may read the file, and only the file's owner (by name, as this
    // user made them) may write them.
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    KillSaveAt(target, TSaveStep::stTargetWriting, 65536, old_);
    for (const std::string& name : Ours(".vor-backup-")) {
        const std::optional<TVorFileAccess> access = fileaccess::AccessAt(AT_FDCWD, name);
        ASSERT_TRUE(access) << name;
        EXPECT_TRUE(fileaccess::Allows(*access, kOther, fileaccess::kMayRead)) << name;
        EXPECT_FALSE(fileaccess::Allows(*access, kOther, fileaccess::kMayWrite)) << name;
        EXPECT_TRUE(fileaccess::Allows(*access, kOwner, fileaccess::kMayWrite)) << name;
    }
}

TEST_F(InterruptedSaveTest, TheCacheFolderIsMadeForThisUserAlone) {
    const std::string cache = cache_ + "/made/here";
    SetFallbackBackupFolder(cache);
    const std::string target = Prepare(true);
    SaveNew(target, new_);
    struct stat st {};
    ASSERT_EQ(::stat(cache.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The copy a restore keeps is named after the file, cut where the name
// would be too long, never inside a character.
TEST_F(InterruptedSaveTest, ALongNameOfTheCopyIsCutBetweenCharacters) {
    std::string name;
    while (name.size() < 230) name += "\u20AC";  // three bytes each
    name += ".txt";
    const std::string target = Path(name);
    WriteBytes(target, old_);
    ASSERT_EQ(::link(target.c_str(), Path("link.txt").c_str()), 0);
    KillSaveAt(target, TSaveStep::stTargetWriting, 65536, new_);
    WriteBytes(target, "changed\n");
    const std::string copy = RestoreSaveBackup(target, Ours(".vor-backup-").at(0));
    const std::string leaf = fs::path(copy).filename().string();
    const std::string stem = leaf.substr(0, leaf.find(".vor-replaced-"));
    EXPECT_EQ(stem.size(), 198u) << "whole characters only, within 200 bytes";
    EXPECT_EQ(name.compare(0, stem.size(), stem), 0);
    EXPECT_EQ(ReadBytes(copy), "changed\n");
}

// Acts once when a save, finish or restore reaches a chosen point: a step
// (the probe) or the call that makes room before the file is written over.
struct TAtPoint {
    static inline std::function<void()> Act;
    static inline bool AtAllocate = false;
    static inline TSaveStep Step{};
    static inline int64_t Bytes = 0;
    static void Fire() {
        if (!Act) return;
        const std::function<void()> act = std::move(Act);
        Act = nullptr;
        act();
    }
    static void Install() {
        detail::SaveCalls().Reached = [](TSaveStep step, int64_t bytes) {
            if (!AtAllocate && step == Step && bytes >= Bytes) Fire();
        };
        detail::SaveCalls().Allocate = [](int fd, off_t size) {
            if (AtAllocate) Fire();
            return detail::SystemSaveCalls().Allocate(fd, size);
        };
    }
};

// Another file takes the file's name while a save, an opening's finish or
// a restore runs: each either fails with ffReplaced (ffChanged for an
// ordinary file of one link renamed over the name while the writer runs)
// before it writes, or
// writes only the file it looked up (the inode, seen through its other
// link). The file that took the name, a file a link points at, and the
// looked-up file stay whole, and nothing new takes the name.
TEST_F(InterruptedSaveTest, ANameTakenByAnotherFileMeanwhileIsNeverWrittenThrough) {
    enum TAction { InPlaceSave, Finish, Restore };
    enum TMoment { BeforeAction, AtStep, AtAllocate };
    enum TOutcome { Replaced, Written, Untouched };
    enum TSwap { RenamedOver, LinkElsewhere, Unlinked };
    struct Case {
        TAction Action;
        TMoment Moment;
        TSaveStep Step;
        int64_t Bytes;
        TOutcome Outcome;
    };
    const Case cases[] = {
        {InPlaceSave, AtStep, TSaveStep::stBackupNamed, 0, Replaced},
        {InPlaceSave, AtStep, TSaveStep::stContentWriting, 262144, Replaced},
        {InPlaceSave, AtStep, TSaveStep::stRecordNamed, 0, Replaced},
        {InPlaceSave, AtAllocate, {}, 0, Written},
        {InPlaceSave, AtStep, TSaveStep::stTargetWriting, 65536, Written},
        // The opening looks the name up once: what took it before is
        // another file, with no save of its own.
        {Finish, BeforeAction, {}, 0, Untouched},
        {Finish, AtAllocate, {}, 0, Written},
        {Finish, AtStep, TSaveStep::stFinishing, 65536, Written},
        // The question was asked about the file looked up then.
        {Restore, BeforeAction, {}, 0, Replaced},
        {Restore, AtStep, TSaveStep::stRestoring, 65536, Replaced},  // keeping a copy of what it held
        {Restore, AtStep, TSaveStep::stBackupNamed, 0, Replaced},
        {Restore, AtStep, TSaveStep::stRecordNamed, 0, Replaced},
        {Restore, AtAllocate, {}, 0, Written},
        {Restore, AtStep, TSaveStep::stTargetWriting, 65536, Written},
    };
    ASSERT_TRUE(fs::create_directory(Path("home")));
    const std::string secret = Path("home/secret.txt");
    const std::string secretContent = Pattern('s', 70000);
    WriteBytes(secret, secretContent);
    const std::string otherContent = Pattern('o', 90000);
    const std::string changed = Pattern('c', 500000);
    for (const Case& c : cases) {
        for (const TSwap swap : {RenamedOver, LinkElsewhere, Unlinked}) {
            SCOPED_TRACE(testing::Message() << "action " << c.Action << ", moment " << c.Moment << ", step "
                                            << static_cast<int>(c.Step) << ", swap " << swap);
            const std::string target = Prepare(true);
            const std::string link = Path("link.txt");
            std::string intended = new_;
            TVorSettledSaves question;
            if (c.Action != InPlaceSave) KillSaveAt(target, TSaveStep::stTargetWriting, 65536, new_);
            if (c.Action == Restore) {
                WriteBytes(target, changed);  // another program's, in place
                question = SettleInterruptedSaves(target);
                ASSERT_EQ(question.Asked.size(), 1u);
                intended = old_;
            }
            const std::string before = ReadBytes(link);
            TAtPoint::Act = [&] {
                if (swap == RenamedOver) {
                    WriteBytes(Path("other.txt"), otherContent);
                    ASSERT_EQ(::rename(Path("other.txt").c_str(), target.c_str()), 0);
                } else if (swap == LinkElsewhere) {
                    ASSERT_EQ(::symlink(secret.c_str(), Path("swap.tmp").c_str()), 0);
                    ASSERT_EQ(::rename(Path("swap.tmp").c_str(), target.c_str()), 0);
                } else {
                    ASSERT_EQ(::unlink(target.c_str()), 0);
                }
            };
            TAtPoint::AtAllocate = c.Moment == AtAllocate;
            TAtPoint::Step = c.Step;
            TAtPoint::Bytes = c.Bytes;
            if (c.Moment == BeforeAction) {
                TAtPoint::Fire();
            } else {
                TAtPoint::Install();
            }
            std::optional<EVorFileError> error;
            int finished = 0;
            std::string copy;
            try {
                if (c.Action == InPlaceSave) SaveNew(target, new_);
                if (c.Action == Finish) finished = SettleInterruptedSaves(target).Finished;
                if (c.Action == Restore) RestoreSaveBackup(target, question.Asked[0], &copy);
            } catch (const EVorFileError& e) {
                error = e;
            }
            detail::SaveCalls() = detail::SystemSaveCalls();
            EXPECT_FALSE(TAtPoint::Act) << "the name was taken";
            TAtPoint::Act = nullptr;
            question = {};

            EXPECT_EQ(error.has_value(), c.Outcome == Replaced) << (error ? error->what() : "no error");
            if (error) {
                // Another ordinary file of one link renamed over the name
                // while the writer runs (what a save by renaming leaves) is
                // a change on disk, asked about; anything else is replaced.
                const bool changed = swap == RenamedOver && c.Moment == AtStep;
                EXPECT_EQ(error->Failure, changed ? ffChanged : ffReplaced);
                EXPECT_NE(std::string(error->what())
                              .find(changed ? "the file was changed since it was read" : "the file was replaced meanwhile"),
                          std::string::npos)
                    << error->what();
            }
            if (c.Action == Finish) {
                EXPECT_EQ(finished, c.Outcome == Written ? 1 : 0);
            }
            // The file looked up, through its other link: one content whole,
            // or as it was.
            EXPECT_TRUE(ReadBytes(link) == (c.Outcome == Written ? intended : before));
            struct stat st {};
            EXPECT_EQ(::lstat(link.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            // What took the name, and what a link there points at.
            if (swap == RenamedOver) {
                EXPECT_TRUE(ReadBytes(target) == otherContent);
                ASSERT_EQ(::lstat(target.c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(st.st_nlink, 1u);
            } else if (swap == LinkElsewhere) {
                EXPECT_EQ(fs::read_symlink(target).string(), secret);
            } else {
                EXPECT_NE(::lstat(target.c_str(), &st), 0) << "nothing new under the name";
            }
            EXPECT_TRUE(ReadBytes(secret) == secretContent);
            std::vector<std::string> home;
            for (const auto& e : fs::directory_iterator(Path("home"))) home.push_back(e.path().string());
            EXPECT_EQ(home, std::vector<std::string>{secret});
            // A restore that did not happen stays to be asked about again.
            if (c.Action == Restore && c.Outcome == Replaced) {
                EXPECT_EQ(OneSave(link)->State, isChanged);
                if (!copy.empty()) {
                    EXPECT_TRUE(ReadBytes(copy) == changed);
                }
            }
            if (c.Action == Restore && c.Outcome == Written) {
                // Only the copy of what the file held is left.
                EXPECT_EQ(Ours(), std::vector<std::string>{copy});
                EXPECT_TRUE(ReadBytes(copy) == changed);
            } else if (c.Outcome != Untouched && c.Action != Restore) {
                EXPECT_EQ(Ours(), std::vector<std::string>{});
            }
            for (const std::string& name : Ours()) fs::remove(name);
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().filename().string().find(".vor-replaced-") != std::string::npos) fs::remove(e.path());
            fs::remove(target);
            fs::remove(link);
        }
    }
}

// A file server holds a read lock for each client, a script runs `flock`:
// neither makes a save wait, whether it replaces the file or writes it in
// place, nor where a thing the save passes by has its lock file's name (it
// then locks another name, and marks the file with a read lock of its own).
// A writer's program locking the whole file for writing delays only such a
// save: one that could not mark the file would go unseen by the others.
TEST_F(InterruptedSaveTest, OtherProgramsLocksOnTheFileNeitherBlockNorFailASave) {
    enum TLock { PosixReadLock, SharedFlock, PosixWriteLock };
    std::vector<std::string> waits;
    for (const TLock kind : {PosixReadLock, SharedFlock, PosixWriteLock}) {
        for (const auto& [linked, taken] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
            SCOPED_TRACE(testing::Message() << (kind == PosixReadLock    ? "fcntl read lock"
                                                : kind == SharedFlock    ? "flock(LOCK_SH)"
                                                                         : "fcntl write lock")
                                            << (linked ? ", hard-linked" : ", one link")
                                            << (taken ? ", a hard link under the lock file's name" : ""));
            const std::string target = Path("doc.txt");
            WriteBytes(target, "old content\n");
            if (linked) {
                ASSERT_EQ(::link(target.c_str(), Path("link.txt").c_str()), 0);
            }
            const std::string planted = journal::LockFileName(locks_, fileio::TCheckedFile(target).Key);
            const std::string plantedFrom = locks_ + "/planted";
            if (taken) {
                WriteBytes(plantedFrom, "");
                ASSERT_EQ(::link(plantedFrom.c_str(), planted.c_str()), 0);
            }
            THoldingChild holder([&] {
                const int fd = ::open(target.c_str(), kind == PosixWriteLock ? O_RDWR : O_RDONLY);
                if (fd < 0) return false;
                if (kind == SharedFlock) return ::flock(fd, LOCK_SH | LOCK_NB) == 0;
                struct flock lock {};
                lock.l_type = kind == PosixWriteLock ? F_WRLCK : F_RDLCK;
                lock.l_whence = SEEK_SET;
                return ::fcntl(fd, F_SETLK, &lock) == 0;
            });
            ASSERT_TRUE(holder.Ready());
            ASSERT_TRUE(holder.StillHolds()) << "the other program's lock, before the save";
            waits.clear();
            // The write lock's program ends at the save's first wait.
            SetSaveLockWaiting([&](const std::string& fileName, int64_t, const std::string&) {
                waits.push_back(fileName);
                if (kind == PosixWriteLock) holder.LetGo();
                return true;
            });
            SaveNew(target, "new content\n");
            EXPECT_EQ(waits.size(), kind == PosixWriteLock && taken ? 1u : 0u) << "a wait only for the mark";
            EXPECT_EQ(ReadBytes(target), "new content\n");
            if (linked) {
                EXPECT_EQ(ReadBytes(Path("link.txt")), "new content\n");
            }
            // The other program's lock is still there.
            if (kind != PosixWriteLock) {
                ASSERT_TRUE(holder.StillHolds()) << "the other program's lock, all through the save";
            }
            const int fd = ::open(target.c_str(), O_RDWR);
            ASSERT_GE(fd, 0);
            if (linked && kind == PosixReadLock) {
                struct flock lock {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                ASSERT_EQ(::fcntl(fd, F_GETLK, &lock), 0);
                EXPECT_EQ(lock.l_type, F_RDLCK);
            }
            if (linked && kind == SharedFlock) {
                EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
            }
            ::close(fd);
            holder.LetGo();
            fs::remove(planted);
            fs::remove(plantedFrom);
            EXPECT_EQ(Ours(), std::vector<std::string>{});
            EXPECT_EQ(Ours(kLockTag), std::vector<std::string>{});
            fs::remove(target);
            fs::remove(Path("link.txt"));
        }
    }
}

// An opening never waits for another instance's save of the file: it
// leaves the stopped save it would finish alone, says so, and finishes it
// at the next opening once the other has let go (whose lock files it
// removes as well).
TEST_F(InterruptedSaveTest, AnOpeningLeavesASaveAloneWhileAnotherHoldsTheFilesSaveLock) {
    const std::string target = Path("doc.txt");
    std::string old(300000, 'o'), fresh(500000, 'n');
    for (size_t i = 0; i < old.size(); i += 100) old[i] = '\n';
    for (size_t i = 0; i < fresh.size(); i += 80) fresh[i] = '\n';
    WriteBytes(target, old);
    ASSERT_EQ(::link(target.c_str(), Path("link.txt").c_str()), 0);
    ASSERT_TRUE(SaveKilledAt(TSaveStep::stTargetWriting, 65536, [&] { SaveNew(target, fresh); }));
    ASSERT_EQ(FindInterruptedSaves(target).at(0).State, isFinishable);
    const std::string stopped = ReadBytes(target);
    const std::vector<std::string> files = Ours();

    THoldingChild other([&] {
        const fileio::TCheckedFile file(Path("link.txt"));
        if (!file.Valid) return false;
        // Kept by the child until it ends.
        return TVorSaveLock::Take(file.Key, file.Access, dir.string(), Path("link.txt"), 0).release() != nullptr;
    });
    ASSERT_TRUE(other.Ready());
    std::vector<std::string> waits;
    RecordWaits(waits);
    ASSERT_TRUE(other.StillHolds()) << "the other instance's save lock, before the opening";
    const TVorSettledSaves settled = SettleInterruptedSaves(target);
    ASSERT_TRUE(other.StillHolds()) << "the other instance's save lock, all through the opening";
    EXPECT_EQ(waits, std::vector<std::string>{}) << "an opening never waits";
    EXPECT_EQ(settled.Finished, 0);
    EXPECT_TRUE(settled.Asked.empty());
    ASSERT_EQ(settled.LeftAlone.size(), 1u);
    EXPECT_EQ(settled.LeftAlone[0].State, isRunning);
    EXPECT_TRUE(ReadBytes(target) == stopped);
    EXPECT_EQ(Ours(), files) << "the save's files stay (the other holds the lock files the killed save left)";

    other.LetGo();
    const TVorSettledSaves later = SettleInterruptedSaves(target);
    EXPECT_EQ(later.Finished, 1);
    EXPECT_TRUE(later.LeftAlone.empty());
    EXPECT_TRUE(ReadBytes(target) == fresh);
    EXPECT_TRUE(ReadBytes(Path("link.txt")) == fresh);
    EXPECT_EQ(waits, std::vector<std::string>{});
    EXPECT_EQ(Ours(), std::vector<std::string>{}) << "nothing of the save is left";
    EXPECT_EQ(Ours(kLockTag), std::vector<std::string>{}) << "nor of either lock";
}

// Two stopped saves of a file, both asked about: restoring either one ends
// only that one's question; the other is asked about at the next opening,
// with every copy as it was, its record marked superseded (never kept).
TEST_F(InterruptedSaveTest, RestoringOneOfTwoStoppedSavesLeavesTheOtherToBeAskedAbout) {
    const std::string changedFirst = Pattern('x', 400000);
    const std::string secondNew = Pattern('B', 600000);
    const std::string changedSecond = Pattern('y', 450000);
    for (const size_t restored : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE(restored == 0 ? "the older restored" : "the newer restored");
        const std::string target = Prepare(true);
        KillSaveAt(target, TSaveStep::stTargetWriting, 65536, new_);
        WriteBytes(target, changedFirst);  // another program's, in place
        KillSaveAt(target, TSaveStep::stTargetWriting, 65536, secondNew);
        WriteBytes(target, changedSecond);
        TVorSettledSaves settled = SettleInterruptedSaves(target);
        ASSERT_EQ(settled.Asked.size(), 2u);
        for (const TVorInterruptedSave& asked : settled.Asked) EXPECT_EQ(asked.State, isChanged);
        EXPECT_TRUE(ReadBytes(settled.Asked[0].Backup) == old_) << "oldest first";
        EXPECT_TRUE(ReadBytes(settled.Asked[1].Backup) == changedFirst);
        const TVorInterruptedSave& other = settled.Asked[1 - restored];
        const std::string otherSuffix = journal::SuffixOf(other.Backup);
        const std::vector<std::string> otherFiles = Ours(otherSuffix);
        EXPECT_EQ(otherFiles.size(), 4u) << "backup, new content, record and note";
        const std::string otherRecord = ReadBytes(SaveRecordOf(other.Backup));
        const std::string otherBackup = other.Backup;
        const std::string restoredContent = ReadBytes(settled.Asked[restored].Backup);

        std::string copy;
        RestoreSaveBackup(target, settled.Asked[restored], &copy);
        settled = {};
        EXPECT_TRUE(ReadBytes(target) == restoredContent);
        EXPECT_TRUE(ReadBytes(Path("link.txt")) == restoredContent);
        EXPECT_TRUE(ReadBytes(copy) == changedSecond);

        EXPECT_EQ(Ours(otherSuffix), otherFiles);
        EXPECT_EQ(ReadBytes(SaveRecordOf(otherBackup)), otherRecord + "superseded\n")
            << "the restore wrote the file: never finished over it";
        const TVorSettledSaves next = SettleInterruptedSaves(target);
        ASSERT_EQ(next.Asked.size(), 1u);
        EXPECT_EQ(next.Asked[0].Backup, otherBackup);
        EXPECT_EQ(next.Asked[0].State, isChanged);
        EXPECT_FALSE(next.Asked[0].NewContent.empty()) << "its complete new content is named";
        EXPECT_TRUE(ReadBytes(next.Asked[0].NewContent) == (restored == 0 ? secondNew : new_));
        EXPECT_EQ(next.Finished, 0);
        for (const std::string& name : Ours()) fs::remove(name);
        fs::remove(target);
        fs::remove(Path("link.txt"));
    }
}

// A folder shared by a group without the sticky bit: another member (B)
// may put anything there under the names a save of the owner's (A's) file
// uses. A's opening, and each answer A gives, then never follow a link,
// wait for a pipe, read a planted file that claims a huge size, write or
// remove anything but the file and the files of its saves, nor take B's
// "restoring" mark for A's own choice.
TEST_F(InterruptedSaveTest, AnotherMembersPlantedFilesNeverTurnAnOpeningOrAnAnswerAgainstTheOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to act as two users";
    constexpr uid_t kOwner = 4711, kOther = 4712;
    constexpr gid_t kGroup = 4713;
    ASSERT_TRUE(test::EnsureTestUser(kOwner, 4714, {kGroup}) && test::EnsureTestUser(kOther, kGroup));
    // Runs `body` as `user`, a member of the group, in a child process.
    const auto as = [](uid_t user, const std::function<int()>& body) {
        return InChild([&] {
            const gid_t groups[] = {kGroup};
            if (::setgroups(1, groups) != 0 || ::setgid(kGroup) != 0 || ::setuid(user) != 0) return 90;
            // Its own /proc files readable again (a change of user hides them).
            ::prctl(PR_SET_DUMPABLE, 1);
            return body();
        });
    };
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::string shared = Path("shared"), home = Path("home"), ownCache = Path("cache-a");
    const std::string file = shared + "/doc.txt", precious = home + "/precious.txt", notes = shared + "/notes.txt";
    const std::string fileContent = Pattern('a', 300000), preciousContent = Pattern('p', 200000);
    const std::string plantedOld = Pattern('q', 250000), plantedNew = Pattern('r', 260000);
    const std::string smallOld = Pattern('t', 1000);
    constexpr int64_t kHuge = int64_t{64} << 30;  // sparse: it takes no room
    enum TAnswer { NoAnswer, Restore, Remove, Keep };
    struct Case {
        TAnswer Answer;
        const char* Save;  // the suffix of the planted save answered about
        const std::string* Left;  // what the file holds afterwards
    };
    const Case cases[] = {
        {NoAnswer, "", &fileContent},
        {Restore, "rEstr1", &plantedOld},  // the person's explicit choice
        {Restore, "sPars4", &smallOld},
        // Refused: the file holds neither content of the save.
        {Remove, "rEstr1", &fileContent},
        {Remove, "sPars4", &fileContent},
        {Keep, "rEstr1", &fileContent},
        {Keep, "sPars4", &fileContent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.Answer << " about " << c.Save);
        for (const std::string& folder : {shared, home, ownCache}) fs::remove_all(folder);
        ASSERT_EQ(::mkdir(shared.c_str(), 0770), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 0770), 0);  // no sticky bit
        ASSERT_EQ(::chown(shared.c_str(), kOwner, kGroup), 0);
        for (const std::string& folder : {home, ownCache}) {
            ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(::chown(folder.c_str(), kOwner, kGroup), 0);
        }
        WriteBytes(file, fileContent);
        ASSERT_EQ(::chown(file.c_str(), kOwner, kGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
        WriteBytes(precious, preciousContent);
        ASSERT_EQ(::chown(precious.c_str(), kOwner, kGroup), 0);
        ASSERT_EQ(::chmod(precious.c_str(), 0600), 0);
        struct stat fileSt {};
        ASSERT_EQ(::stat(file.c_str(), &fileSt), 0);
        const int fd = ::open(file.c_str(), O_RDONLY);
        const TVorFileKey key = *FileKeyOf(fd);
        ::close(fd);
        const auto pid = static_cast<uint64_t>(EndedProcess());
        const auto name = [&](journal::TKind kind, const char* suffix) {
            return journal::NameFor(shared, "doc.txt", kind, {pid, key, suffix});
        };
        using journal::TKind;
        // (Something under the lock file's name blocks a save and an answer
        // until it goes: planted_lock_files_test.cpp.)
        const std::vector<std::string> links = {
            name(TKind::Backup, "sYmln2"), name(TKind::NewContent, "sYmln2"), name(TKind::Record, "sYmln2"),
            name(TKind::Temporary, "sYmlt2"), shared + "/doc.txt.vor-replaced-AbCdEf"};
        const std::vector<std::string> pipes = {name(TKind::Backup, "fIfo03"), name(TKind::NewContent, "fIfo03"),
                                                name(TKind::Record, "fIfo03"), name(TKind::Temporary, "fIfo3t")};
        // B's planting.
        ASSERT_EQ(as(kOther,
                     [&] {
                         WriteBytes(notes, "B's own notes\n");
                         // A stopped restore of B's choosing.
                         WriteBytes(name(TKind::Backup, "rEstr1"), plantedOld);
                         WriteBytes(name(TKind::NewContent, "rEstr1"), plantedNew);
                         TVorContentHash hash;
                         hash.Add(plantedNew.data(), plantedNew.size());
                         TVorSaveRecord restoring{static_cast<int64_t>(plantedNew.size()), hash.Finish()};
                         restoring.Restoring = true;
                         WriteBytes(name(TKind::Record, "rEstr1"), FormatSaveRecord(restoring));
                         // A new content claiming a huge size, which is all hole.
                         WriteBytes(name(TKind::Backup, "sPars4"), smallOld);
                         const std::string huge = name(TKind::NewContent, "sPars4");
                         WriteBytes(huge, "");
                         if (::truncate(huge.c_str(), kHuge) != 0) return 1;
                         TVorSaveRecord claim{kHuge, {}};
                         claim.Sha256.fill(0x5a);
                         WriteBytes(name(TKind::Record, "sPars4"), FormatSaveRecord(claim));
                         for (const std::string& link : links)
                             if (::symlink(precious.c_str(), link.c_str()) != 0) return 2;
                         for (const std::string& pipe : pipes)
                             if (::mkfifo(pipe.c_str(), 0660) != 0) return 3;
                         return 0;
                     }),
                  0);
        std::vector<std::string> plantedFiles;
        for (const auto& e : fs::directory_iterator(shared)) plantedFiles.push_back(e.path().string());
        std::sort(plantedFiles.begin(), plantedFiles.end());

        // A's opening and answer; what it saw comes back through a pipe.
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const int status = as(kOwner, [&] {
            ::close(report[0]);
            ::alarm(60);  // a stop, should the opening read on for minutes
            SetFallbackBackupFolder(ownCache);
            const auto readSoFar = [] {
                std::ifstream io("/proc/self/io");
                std::string word;
                int64_t value = -1;
                while (io >> word)
                    if (word == "rchar:") io >> value;
                return value;
            };
            const int64_t readBefore = readSoFar();
            TVorSettledSaves settled = SettleInterruptedSaves(file);
            std::ostringstream out;
            out << "read " << readSoFar() - readBefore << "\n";
            out << "finished " << settled.Finished << "\n";
            for (const TVorInterruptedSave& left : settled.LeftAlone)
                out << "alone " << journal::SuffixOf(left.Backup) << " " << static_cast<int>(left.State) << "\n";
            for (const TVorInterruptedSave& asked : settled.Asked)
                out << "asked " << journal::SuffixOf(asked.Backup) << " " << static_cast<int>(asked.State) << " "
                    << asked.ChosenHere << " " << !asked.SpoiledNewContent.empty() << "\n";
            for (const TVorInterruptedSave& asked : settled.Asked) {
                if (journal::SuffixOf(asked.Backup) != c.Save) continue;
                try {
                    if (c.Answer == Restore) RestoreSaveBackup(file, asked);
                    if (c.Answer == Remove) RemoveSaveBackup(file, asked);
                    if (c.Answer == Keep) out << "kept " << KeepSaveBackup(asked.Backup) << "\n";
                    out << "answered\n";
                } catch (const EVorFileError& e) {
                    out << "refused " << e.ErrorNumber << " (" << e.what() << ")\n";
                }
            }
            const std::string text = out.str();
            return ::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 4;
        });
        ::close(report[1]);
        std::string seen;
        char buffer[4096];
        for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<size_t>(got));
        ::close(report[0]);
        ASSERT_EQ(status, 0) << "the opening ended; it saw:\n" << seen;

        std::istringstream lines(seen);
        int64_t read = -1;
        std::vector<std::string> asked, alone;
        for (std::string word; lines >> word;) {
            if (word == "read") lines >> read;
            if (word == "asked" || word == "alone") {
                std::string suffix;
                int state = 0, chosen = 0, spoiled = 0;
                lines >> suffix >> state;
                if (word == "asked") {
                    lines >> chosen >> spoiled;
                    EXPECT_EQ(chosen, 0) << "B's mark is no choice of A's: " << suffix;
                    // B's records name no file of the save by identity: the
                    // huge file is no part of it, neither told nor removed.
                    EXPECT_EQ(spoiled, 0) << suffix;
                }
                (word == "asked" ? asked : alone).push_back(suffix);
            }
        }
        EXPECT_GE(read, 0);
        EXPECT_LT(read, int64_t{1} << 30) << "the huge planted content is not read";
        std::sort(asked.begin(), asked.end());
        std::sort(alone.begin(), alone.end());
        EXPECT_EQ(asked, (std::vector<std::string>{"rEstr1", "sPars4"})) << seen;
        EXPECT_EQ(alone, (std::vector<std::string>{"fIfo03", "sYmln2"})) << seen;
        if (c.Answer == Remove) {
            EXPECT_NE(seen.find("refused " + std::to_string(EPERM) + " ("), std::string::npos) << seen;
        } else if (c.Answer != NoAnswer) {
            EXPECT_NE(seen.find("answered"), std::string::npos) << seen;
        }

        // The file: the same one, A's, holding what the answer chose.
        struct stat now {};
        ASSERT_EQ(::lstat(file.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, fileSt.st_ino);
        EXPECT_EQ(now.st_uid, kOwner);
        EXPECT_TRUE(ReadBytes(file) == *c.Left);
        // A's other file, which B's links point at, and B's own file.
        EXPECT_TRUE(ReadBytes(precious) == preciousContent);
        std::vector<std::string> inHome;
        for (const auto& e : fs::directory_iterator(home)) inHome.push_back(e.path().string());
        EXPECT_EQ(inHome, std::vector<std::string>{precious});
        EXPECT_EQ(ReadBytes(notes), "B's own notes\n");
        for (const std::string& link : links) {
            EXPECT_TRUE(fs::is_symlink(link)) << link;
            std::error_code ec;
            EXPECT_EQ(fs::read_symlink(link, ec).string(), precious) << link;
        }
        for (const std::string& pipe : pipes) {
            struct stat st {};
            EXPECT_EQ(::lstat(pipe.c_str(), &st), 0) << pipe;
            EXPECT_TRUE(S_ISFIFO(st.st_mode)) << pipe;
        }
        // Nothing but the file's and its saves' files changed in the
        // shared folder: whatever is new there is A's copy of the file.
        for (const auto& e : fs::directory_iterator(shared)) {
            const std::string path = e.path().string();
            if (std::find(plantedFiles.begin(), plantedFiles.end(), path) != plantedFiles.end()) continue;
            EXPECT_NE(path.find("doc.txt.vor-replaced-"), std::string::npos) << path;
            struct stat st {};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, kOwner) << path;
            EXPECT_TRUE(ReadBytes(path) == fileContent) << path;
        }
        if (c.Answer == NoAnswer || c.Answer == Keep || c.Answer == Remove) {
            std::vector<std::string> inShared;
            for (const auto& e : fs::directory_iterator(shared)) inShared.push_back(e.path().string());
            std::sort(inShared.begin(), inShared.end());
            EXPECT_EQ(inShared, plantedFiles) << "nothing removed, nothing made";
        }
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string leaf = e.path().filename().string();
            EXPECT_TRUE(leaf == "shared" || leaf == "home" || leaf == "cache-a") << leaf;
        }
    }
}

}  // namespace
}  // namespace vor
