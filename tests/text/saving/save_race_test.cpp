// Two saves of one file at once: the second looks the name up, then waits
// for the file's save lock while the first puts its new file under the
// name. What the name leads to then is a change on disk, to be asked about
// (ffChanged), never written over blindly; anything else under the name
// (a link to elsewhere, nothing, a FIFO) still ends the save as replaced.

#include "text/saving/interrupted_save_fixture.h"

namespace vor {
namespace {

namespace fs = std::filesystem;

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
            THoldingChild other([&](const std::function<bool()>& pause) {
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
            ASSERT_TRUE(other.StillHolds()) << "the other instance, before the save";
            int waits = 0;
            SetSaveLockWaiting([&](const std::string&, int64_t, const std::string&) {
                if (++waits == 1) {
                    EXPECT_TRUE(other.StillHolds()) << "the other instance, when the save waits for it";
                }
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
            EXPECT_EQ(other.LetGo(), 0) << "the other instance";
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

// Two saves of a file only its owner may write, by instances that do not share a cache folder: the owner's with
// cache folders of their own (XDG_CACHE_HOME set apart), and root with the owner's HOME (as sudo -E leaves it), whose
// cache folder there is not its own. They meet at the machine's lock all the same: while the first save is held at a
// step, the second waits for it and gives up, and the file then holds the first one's text whole. In place (the file
// has a second link) and by renaming.
TEST_F(InterruptedSaveTest, ASecondSaveWaitsForTheFirstWhateverItsUserAndCacheFolder) {
    struct Row {
        const char* Name;
        bool Linked;
        bool SecondIsRoot;
    };
    const Row rows[] = {
        {"two instances of the owner with their own cache folders, in place", true, false},
        {"two instances of the owner with their own cache folders, by renaming", false, false},
        {"root with the owner's cache folder beside the owner", false, true},
    };
    // As root the owner is another user, whose file root may write too.
    constexpr uid_t kOwner = 64124;
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? kOwner : ::geteuid();
    const std::string first = Pattern('f', 200000), second = Pattern('s', 300000);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        if (row.SecondIsRoot && !root) continue;
        const std::string folder = Path("own" + std::to_string(round)), file = folder + "/doc.txt";
        const std::string caches[] = {Path("cache-a" + std::to_string(round)), Path("cache-b" + std::to_string(round))};
        ++round;
        for (const std::string& made : {folder, caches[0], caches[1]}) {
            ASSERT_EQ(::mkdir(made.c_str(), 0700), 0);
            ASSERT_EQ(::chown(made.c_str(), owner, owner), 0);
        }
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        WriteBytes(file, old_);
        ASSERT_EQ(::chown(file.c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        if (row.Linked) {
            ASSERT_EQ(::link(file.c_str(), (folder + "/link.txt").c_str()), 0);
        }
        const auto asOwner = [&](const std::string& cache) {
            if (root && (::setresgid(owner, owner, owner) != 0 || ::setresuid(owner, owner, owner) != 0)) ::_exit(90);
            SetFallbackBackupFolder(cache);
        };
        THoldingChild held([&](const std::function<bool()>& pause) {
            asOwner(caches[0]);
            PauseSaveAt(pause);
            SaveNew(file, first);
            return 0;
        });
        ASSERT_TRUE(held.Ready());
        ASSERT_TRUE(held.StillHolds()) << "the first save, before the second";
        EXPECT_EQ(InChild([&] {
                      if (row.SecondIsRoot) {
                          SetFallbackBackupFolder(caches[0]);  // the owner's, under the owner's HOME
                      } else {
                          asOwner(caches[1]);
                      }
                      int waits = 0;
                      SetSaveLockWaiting([&](const std::string&, int64_t, const std::string& blockedBy) {
                          waits += blockedBy.empty() ? 1 : 100;
                          return false;
                      });
                      try {
                          SaveNew(file, second);
                          return 1;
                      } catch (const EVorFileError& e) {
                          return e.ErrorNumber == EBUSY && waits == 1 ? 0 : 2;
                      }
                  }),
                  0)
            << "the second save waited for the first, and gave up";
        ASSERT_TRUE(held.StillHolds()) << "the first save, all through the second";
        EXPECT_EQ(held.LetGo(), 0) << "the first save went on";
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string bytes(first.size() + 1, '\0');
        const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
        ::close(fd);
        ASSERT_GE(got, 0);
        bytes.resize(static_cast<size_t>(got));
        EXPECT_TRUE(bytes == first) << "the first save's text whole";
        EXPECT_EQ(Ours(), std::vector<std::string>{});
        EXPECT_EQ(Ours(kLockTag), std::vector<std::string>{});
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
