// Two saves of one file at once: the second looks the name up, then waits
// for the file's save lock while the first puts its new file under the
// name. What the name leads to then is a change on disk, to be asked about
// (ffChanged), never written over blindly; anything else under the name
// (a link to elsewhere, nothing, a FIFO) still ends the save as replaced.

#include "support/child_process.h"
#include "text/saving/interrupted_save_fixture.h"

namespace vor {
namespace {

namespace fs = std::filesystem;

// Another instance, in a child process: `body` runs there and calls its
// argument once it holds what it holds (the file's save lock); that tells
// the parent and waits until the parent lets it go on. The child ends when
// the body returns, with the body's answer as its status.
class TSavingInstance {
public:
    explicit TSavingInstance(const std::function<int(const std::function<bool()>& pause)>& body) {
        int ready[2], go[2];
        if (::pipe(ready) != 0) return;
        if (::pipe(go) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        pid_ = test::Fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            const auto pause = [&]() -> bool {
                const char ok = 'y';
                if (::write(ready[1], &ok, 1) != 1) return false;
                char byte = 0;
                ssize_t got = 0;
                while ((got = ::read(go[0], &byte, 1)) < 0 && errno == EINTR) {
                }
                return got == 1;
            };
            int status = 97;
            try {
                status = body(pause);
            } catch (...) {
                status = 98;
            }
            ::_exit(status);
        }
        ::close(ready[1]);
        ::close(go[0]);
        go_ = go[1];
        char ok = 0;
        ready_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~TSavingInstance() { Wait(); }
    TSavingInstance(const TSavingInstance&) = delete;
    TSavingInstance& operator=(const TSavingInstance&) = delete;

    bool Ready() const { return ready_; }
    // Lets the child go on (once); true when it was told now.
    bool Go() {
        if (go_ < 0) return false;
        const bool told = ::write(go_, "g", 1) == 1;
        ::close(go_);
        go_ = -1;
        return told;
    }
    // Lets it go on if it still waits, and waits for its end: its status,
    // or -1 when it did not end by itself.
    int Wait() {
        Go();
        if (pid_ <= 0) return -1;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool ready_ = false;
};

// The other instance holds the file's save lock when this save looks the
// name up; while this save waits, it puts something under the name and
// lets go. A regular file put there by a rename (another save's new
// content, or any whole file) is a change: the save fails with ffChanged,
// writing nothing, and a retry that expects that file's stamp writes it.
// A symbolic link put where there was none, a missing name, a FIFO or a
// hard link of another file (a file with other links is another's, never
// a save's) stay ffReplaced, and the error names what is there. With and
// without an expected stamp.
TEST_F(InterruptedSaveTest, AFileAnotherSavePutUnderTheNameWhileThisOneWaitedIsAChange) {
    enum TOther { SavedByRename, RenamedOver, LinkPut, Removed, Fifo, HardLinkPut };
    struct Row {
        const char* Name;
        TOther Other;
        bool Linked;       // the file has a second hard link
        bool ThroughLink;  // saved through a symbolic link to it
        TVorFileFailure Failure;
    };
    const Row rows[] = {
        {"another save renames its new content over the name", SavedByRename, false, false, ffChanged},
        {"the same, saved through a symbolic link", SavedByRename, false, true, ffChanged},
        {"a whole file renamed over a hard-linked name", RenamedOver, true, false, ffChanged},
        {"a symbolic link put under the name", LinkPut, false, false, ffReplaced},
        {"the name removed", Removed, false, false, ffReplaced},
        {"a FIFO put under the name", Fifo, false, false, ffReplaced},
        {"a hard link of another file renamed over the name", HardLinkPut, false, false, ffReplaced},
    };
    ASSERT_TRUE(fs::create_directory(Path("home")));
    const std::string secret = Path("home/secret.txt");
    const std::string secretContent = Pattern('s', 70000);
    WriteBytes(secret, secretContent);
    const std::string theirs = Pattern('t', 90000);
    const std::string mine = Pattern('m', 120000);
    for (const Row& row : rows) {
        for (const bool expected : {true, false}) {
            SCOPED_TRACE(::testing::Message() << row.Name << (expected ? ", expected stamp" : ", no stamp"));
            const std::string target = Prepare(row.Linked);
            std::string name = target;
            if (row.ThroughLink) {
                name = Path("shortcut.txt");
                ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
            }
            TSavingInstance other([&](const std::function<bool()>& pause) {
                if (row.Other == SavedByRename) {
                    // A save as the program makes it: its lock from the
                    // start, its new file renamed over the name at the end.
                    TVorEditFileWriter writer(name);
                    if (writer.WritesInPlace()) return 2;
                    writer.WriteBytes(theirs);
                    if (!pause()) return 3;
                    writer.Commit();
                    return 0;
                }
                const fileio::TCheckedFile file(name);
                const std::unique_ptr<TVorSaveLock> lock =
                    TVorSaveLock::Take(file.Key, file.Access, fileio::FolderOf(file.Target), name, 0);
                if (!lock) return 4;
                if (!pause()) return 3;
                const std::string swap = Path("swap.tmp");
                if (row.Other == RenamedOver) WriteBytes(swap, theirs);
                if (row.Other == LinkPut && ::symlink(secret.c_str(), swap.c_str()) != 0) return 5;
                if (row.Other == Fifo && ::mkfifo(swap.c_str(), 0600) != 0) return 5;
                if (row.Other == HardLinkPut && ::link(secret.c_str(), swap.c_str()) != 0) return 5;
                if (row.Other == Removed) return ::unlink(target.c_str()) == 0 ? 0 : 6;
                return ::rename(swap.c_str(), target.c_str()) == 0 ? 0 : 7;
            });
            ASSERT_TRUE(other.Ready());
            int waits = 0;
            SetSaveLockWaiting([&](const std::string&, int64_t, const std::string&) {
                ++waits;
                other.Go();
                return true;
            });
            TVorWriteOptions options;
            if (expected) options.Expected = FileStampOf(name);
            std::optional<EVorFileError> error;
            try {
                TVorEditFileWriter writer(name, options);
                writer.WriteBytes(mine);
                writer.Commit();
            } catch (const EVorFileError& e) {
                error = e;
            }
            SetSaveLockWaiting(nullptr);
            EXPECT_EQ(other.Wait(), 0) << "the other instance";
            EXPECT_GT(waits, 0) << "the save did not wait for the other";
            ASSERT_TRUE(error.has_value()) << "written over what took the name";
            EXPECT_EQ(error->Failure, row.Failure) << error->what();

            // Nothing written: what took the name is as it was put there,
            // and so is the file looked up (through its other link).
            struct stat st {};
            if (row.Other == SavedByRename || row.Other == RenamedOver) {
                EXPECT_TRUE(ReadBytes(target) == theirs);
                ASSERT_EQ(::lstat(target.c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode));
            } else if (row.Other == LinkPut) {
                EXPECT_EQ(fs::read_symlink(target).string(), secret);
            } else if (row.Other == Removed) {
                EXPECT_NE(::lstat(target.c_str(), &st), 0);
            } else if (row.Other == HardLinkPut) {
                ASSERT_EQ(::lstat(target.c_str(), &st), 0);
                EXPECT_EQ(st.st_nlink, 2u);
            } else {
                ASSERT_EQ(::lstat(target.c_str(), &st), 0);
                EXPECT_TRUE(S_ISFIFO(st.st_mode));
            }
            if (row.Linked) {
                EXPECT_TRUE(ReadBytes(Path("link.txt")) == old_);
            }
            EXPECT_TRUE(ReadBytes(secret) == secretContent);
            EXPECT_EQ(Ours(), std::vector<std::string>{});
            // What the error carries: the file to ask about, or where the
            // name leads now.
            ASSERT_TRUE(error->Found.has_value());
            const TVorFoundFile& found = *error->Found;
            EXPECT_EQ(found.Target, row.Other == LinkPut ? secret : target);
            const mode_t types[] = {S_IFREG, S_IFREG, S_IFREG, 0, S_IFIFO, S_IFREG};
            EXPECT_EQ(found.Type, types[row.Other]);
            if (row.Other == HardLinkPut) {
                EXPECT_EQ(found.Links, 2u);
            }
            if (row.Failure == ffChanged) {
                EXPECT_EQ(found.Links, 1u);
                EXPECT_EQ(found.Stamp, FileStampOf(name));
            }

            // Asked, and answered yes: the save expects what it was told
            // of and writes the file the name leads to now.
            if (row.Failure == ffChanged) {
                TVorWriteOptions again;
                again.Expected = FileStampOf(name);
                TVorEditFileWriter writer(name, again);
                writer.WriteBytes(mine);
                writer.Commit();
                EXPECT_TRUE(ReadBytes(target) == mine);
                if (row.Linked) {
                    EXPECT_TRUE(ReadBytes(Path("link.txt")) == old_) << "no longer under the name";
                }
                if (row.ThroughLink) {
                    ASSERT_EQ(::lstat(name.c_str(), &st), 0);
                    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
                }
                EXPECT_EQ(Ours(), std::vector<std::string>{});
            }
            EXPECT_EQ(Ours(kLockTag), std::vector<std::string>{});
            for (const char* leaf : {"doc.txt", "link.txt", "shortcut.txt", "swap.tmp"}) {
                std::error_code ec;
                fs::remove(Path(leaf), ec);
            }
        }
    }
}

// The step at which the folder swap comes, and the swap itself.
struct TFolderSwapProbe {
    test::TSaveStep Step = test::TSaveStep::stTempCreated;
    std::string Folder, Moved, Elsewhere;
    bool Done = false;
};
TFolderSwapProbe gFolderSwap;

// Another user who may write the folder above renames the document's
// folder away and puts a link to another folder (holding a file of the
// document's name) in its place, between two steps of a save. The save
// opened its folder once and takes every later step relative to it: the
// file it knew is written where it now lies, and nothing is written or
// made in the other folder. By renaming and in place, with and without a
// cache folder in the way.
TEST_F(InterruptedSaveTest, AFolderSwappedForALinkWhileTheSaveRunsSendsNoStepElsewhere) {
    struct Row {
        const char* Name;
        bool InPlace;
        TSaveStep Step;
    };
    const Row rows[] = {
        {"by renaming, once the temporary file is made", false, TSaveStep::stTempCreated},
        {"by renaming, once it is synced", false, TSaveStep::stTempSynced},
        {"in place, once the backup is made", true, TSaveStep::stBackupCreated},
        {"in place, once the backup has its name", true, TSaveStep::stBackupNamed},
        {"in place, once the record has its name", true, TSaveStep::stRecordNamed},
    };
    const std::string theirs = Pattern('t', 5000);
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string top = Path("top" + std::to_string(round));
        const std::string folder = top + "/dir";
        ASSERT_TRUE(fs::create_directories(folder));
        const std::string file = folder + "/doc.txt";
        WriteBytes(file, old_);
        if (row.InPlace) {
            ASSERT_EQ(::link(file.c_str(), (folder + "/link.txt").c_str()), 0);
        }
        const std::string elsewhere = Path("elsewhere" + std::to_string(round++));
        ASSERT_TRUE(fs::create_directory(elsewhere));
        WriteBytes(elsewhere + "/doc.txt", theirs);
        gFolderSwap = {row.Step, folder, top + "/dir.moved", elsewhere, false};
        detail::SaveCalls().Reached = [](TSaveStep step, int64_t) {
            if (gFolderSwap.Done || step != gFolderSwap.Step) return;
            gFolderSwap.Done = ::rename(gFolderSwap.Folder.c_str(), gFolderSwap.Moved.c_str()) == 0 &&
                               ::symlink(gFolderSwap.Elsewhere.c_str(), gFolderSwap.Folder.c_str()) == 0;
        };
        const fileio::TCheckedFile known(file);
        TVorWriteOptions options;
        options.Known = known.Known();
        options.Expected = FileStampOf(file);
        {
            TVorEditFileWriter writer(file, options);
            EXPECT_EQ(writer.WritesInPlace(), row.InPlace);
            writer.WriteBytes(new_);
            writer.Commit();
        }
        detail::SaveCalls().Reached = nullptr;
        EXPECT_TRUE(gFolderSwap.Done);
        // The file it knew got the new content, in its folder as moved.
        EXPECT_TRUE(ReadBytes(gFolderSwap.Moved + "/doc.txt") == new_);
        if (row.InPlace) {
            EXPECT_TRUE(ReadBytes(gFolderSwap.Moved + "/link.txt") == new_);
        }
        // Nothing written or made elsewhere.
        std::vector<std::string> there;
        for (const auto& e : fs::directory_iterator(elsewhere)) there.push_back(e.path().filename().string());
        EXPECT_EQ(there, std::vector<std::string>{"doc.txt"});
        EXPECT_TRUE(ReadBytes(elsewhere + "/doc.txt") == theirs);
        EXPECT_EQ(Ours(), std::vector<std::string>{});
        // The next save through the name finds another folder: replaced.
        try {
            TVorWriteOptions next;
            next.Known = TVorKnownFile{file, fileio::TCheckedFile(gFolderSwap.Moved + "/doc.txt").Key, known.FolderKey, std::nullopt};
            TVorEditFileWriter writer(file, next);
            ADD_FAILURE() << "the save went on in another folder";
        } catch (const EVorFileError& e) {
            EXPECT_EQ(e.Failure, ffReplaced) << e.what();
        }
        EXPECT_TRUE(ReadBytes(elsewhere + "/doc.txt") == theirs);
    }
}

// A name that was free when the person chose it (a Known without a key) is
// taken only while it is still free: whatever is put there before the
// save looks it up, or while it runs, is asked about where it is an
// ordinary file of one link, and ends the save as replaced otherwise.
// Nothing is written through it.
TEST_F(InterruptedSaveTest, AFreeNameIsTakenOnlyWhileItIsStillFree) {
    enum TPut { Link, Ordinary, HardLink, Fifo };
    struct Row {
        const char* Name;
        TPut Put;
        TVorFileFailure Failure;
    };
    const Row rows[] = {
        {"a symbolic link to another file", Link, ffReplaced},
        {"an ordinary file of one link", Ordinary, ffChanged},
        {"a hard link of another file", HardLink, ffReplaced},
        {"a FIFO", Fifo, ffReplaced},
    };
    const std::string secret = Path("secret.txt");
    const std::string secretContent = Pattern('s', 3000);
    WriteBytes(secret, secretContent);
    const std::string name = Path("new.txt");
    static std::function<void()> put;
    for (const Row& row : rows) {
        for (const bool whileRunning : {false, true}) {
            SCOPED_TRACE(::testing::Message() << row.Name << (whileRunning ? ", while the save runs" : ", before"));
            std::error_code ec;
            fs::remove(name, ec);
            TVorWriteOptions options;
            options.Known = FoundUnder(name).Known(std::nullopt);
            ASSERT_EQ(options.Known->Key, TVorFileKey{});
            ASSERT_NE(options.Known->FolderKey, TVorFileKey{});
            bool done = false;
            put = [&] {
                done = true;
                switch (row.Put) {
                case Link: ASSERT_EQ(::symlink(secret.c_str(), name.c_str()), 0); break;
                case Ordinary: WriteBytes(name, "theirs\n"); break;
                case HardLink: ASSERT_EQ(::link(secret.c_str(), name.c_str()), 0); break;
                case Fifo: ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); break;
                }
            };
            if (whileRunning) {
                detail::SaveCalls().Reached = [](TSaveStep step, int64_t) {
                    if (step == TSaveStep::stTempSynced && put) std::exchange(put, nullptr)();
                };
            } else {
                put();
            }
            std::optional<EVorFileError> error;
            try {
                TVorEditFileWriter writer(name, options);
                writer.WriteBytes(new_);
                writer.Commit();
            } catch (const EVorFileError& e) {
                error = e;
            }
            detail::SaveCalls().Reached = nullptr;
            EXPECT_TRUE(done);
            ASSERT_TRUE(error.has_value()) << "written over what took the name";
            EXPECT_EQ(error->Failure, row.Failure) << error->what();
            ASSERT_TRUE(error->Found.has_value());
            EXPECT_EQ(error->Found->Target, row.Put == Link ? secret : name);
            EXPECT_TRUE(ReadBytes(secret) == secretContent);
            if (row.Put == Ordinary) {
                EXPECT_EQ(ReadBytes(name), "theirs\n");
                // Asked, and answered yes: that file is written.
                TVorWriteOptions again;
                again.Known = error->Found->Known(std::nullopt);
                again.Expected = error->Found->Stamp;
                TVorEditFileWriter writer(name, again);
                writer.WriteBytes(new_);
                writer.Commit();
                EXPECT_TRUE(ReadBytes(name) == new_);
            }
            EXPECT_EQ(Ours(), std::vector<std::string>{});
            fs::remove(name, ec);
        }
    }
}

}  // namespace
}  // namespace vor
