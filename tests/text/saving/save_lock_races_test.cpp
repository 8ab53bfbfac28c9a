// The save lock against racers that make, remove and link files under the lock's names while takers look and wait. A
// stranger who makes and removes files of his own under the lock file's names, thousands of times, neither stops nor
// fails a save, and beside a group's file the lock file beside the file is always taken: a file that reports no link
// while its removal is under way tells nothing about the file system. And a lock file a taker found held stays the
// one it waits for, whatever happens to its name meanwhile: removed, or given a second name and then opened to others
// or given content, by root or its owner, at the taker's first wait or a later one, or raced over by root; the taker
// never holds the lock beside its holder. Every check comes once the racer has stopped.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "support/test_users.h"
#include "text/saving/file_access.h"
#include "text/saving/interrupted_save_fixture.h"
#include "text/saving/save_lock.h"

namespace vor {
namespace {
namespace lock_races {

namespace fs = std::filesystem;

constexpr uid_t kA = 4950, kB = 4951, kStranger = 4952;
constexpr gid_t kTeam = 4953, kOwn = 4954;

// What the racers and takers of a row share across their processes: a page of memory mapped before they are made.
// A racer races kLeastRounds rounds at least, however late it comes to run, and then until told to stop.
constexpr int kLeastRounds = 100;
struct TShared {
    std::atomic<bool> Stop{false};   // the racer stops, removes what it left and says so in Stopped
    std::atomic<int> Stopped{0};     // racers that stopped
    std::atomic<int> Raced{0};       // files the racer made or linked under the lock's names
    std::atomic<int> Inside{0};      // takers holding the lock at this moment
    std::atomic<int> Overlaps{0};    // takes that found another taker holding it
    std::atomic<int> Taken{0};
    std::atomic<int> Failed{0};      // takes that threw
    std::atomic<int> FirstError{0};  // the error number of the first of them
    std::atomic<int> WithoutBeside{0};  // takes that went on without the lock file beside the file
    std::atomic<int> NotTaken{0};    // takes that got no lock where they waited for it
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

class TSharedPage {
public:
    TSharedPage() {
        void* page = ::mmap(nullptr, sizeof(TShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED) shared_ = new (page) TShared;
    }
    ~TSharedPage() {
        if (shared_ != nullptr) ::munmap(shared_, sizeof(TShared));
    }
    TSharedPage(const TSharedPage&) = delete;
    TSharedPage& operator=(const TSharedPage&) = delete;
    bool Made() const { return shared_ != nullptr; }
    // The shared state, made anew for a row.
    TShared& Fresh() {
        shared_->~TShared();
        return *new (shared_) TShared;
    }

private:
    TShared* shared_ = nullptr;
};

// Tells the racers to stop as it goes, so that a row that ends early (a failed assertion) never waits for a racer
// that races on: made after them, it goes before they are let go.
struct TStopsRacers {
    TShared& Shared;
    ~TStopsRacers() { Shared.Stop = true; }
};

// The key and access of `file`, as a save finds them.
struct TFileSeen {
    TVorFileKey Key;
    TVorFileAccess Access;
};
std::optional<TFileSeen> Seen(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const std::optional<TVorFileKey> key = FileKeyOf(fd);
    const std::optional<TVorFileAccess> access = fileaccess::AccessOf(fd);
    if (fd >= 0) ::close(fd);
    if (!key || !access) return std::nullopt;
    return TFileSeen{*key, *access};
}

class SaveLockRacesTest : public InterruptedSaveTest {
protected:
    void SetUp() override {
        InterruptedSaveTest::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "needs to act as other users";
        ASSERT_TRUE(test::EnsureTestUser(kA, kOwn, {kTeam}) && test::EnsureTestUser(kB, kOwn, {kTeam}) &&
                    test::EnsureTestUser(kStranger, kOwn));
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
        ASSERT_TRUE(page_.Made()) << "set-up error: no memory to share with the racers";
    }
    void TearDown() override {
        SetLockFilesUnnamedFirst(true);
        InterruptedSaveTest::TearDown();
    }
    // A's file, which the team may write too (so that a lock file lies beside it), in `shared` (`mode`, root's, of
    // the team).
    void MakeGroupFile(const std::string& shared, const std::string& file, mode_t mode) {
        fs::remove_all(shared);
        for (const auto& e : fs::directory_iterator(locks_)) fs::remove_all(e.path());
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(::chown(shared.c_str(), 0, kTeam), 0);
        ASSERT_EQ(::chmod(shared.c_str(), mode), 0);
        WriteBytes(file, "alt\n");
        ASSERT_EQ(::chown(file.c_str(), kA, kTeam), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    }

    TSharedPage page_;
};

// The stranger's racer: until told to stop, makes and removes files of its own under the file's lock names in both
// folders, over and over: an empty file under the fixed name, a hard link of a file of its own there, and files under
// names a save could take (the fixed one, "-" and six letters). It may remove its own entries alone (both folders are
// sticky), and removes what it left once told to stop. In a third of its rounds, a name no save holds: at least a
// third of kLeastRounds files made.
int StrangersRace(TShared& shared, const std::vector<std::string>& fixedNames) {
    test::BecomeUser(kStranger);
    std::vector<std::string> own;
    for (const std::string& fixed : fixedNames) {
        own.push_back(fs::path(fixed).parent_path().string() + "/strangers-own");
        const int fd = ::open(own.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return 1;
        ::close(fd);
    }
    for (int round = 0; round < kLeastRounds || !shared.Stop.load(); ++round) {
        for (size_t n = 0; n < fixedNames.size(); ++n) {
            const std::string& fixed = fixedNames[n];
            const std::string name = round % 3 == 2 ? fixed + "-str" + std::to_string(100 + round % 900) : fixed;
            bool made = false;
            if (round % 3 == 1) {
                made = ::link(own[n].c_str(), name.c_str()) == 0;
            } else {
                const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                made = fd >= 0;
                if (made) ::close(fd);
            }
            if (made) ++shared.Raced;
            ::unlink(name.c_str());
        }
    }
    for (const std::string& path : own) ::unlink(path.c_str());
    ++shared.Stopped;
    return 0;
}

// How many takes each taker makes in a row: thousands in all, within about a second under the sanitizers.
constexpr int kTakes = 1000;

// Takes the lock of `file` kTakes times as `user`, waiting up to `waitMilliseconds` each time, and counts in `shared`
// what each take came to: held (with a lock file beside the file, and no other taker holding it meanwhile), or not.
int TakeOverAndOver(TShared& shared, uid_t user, const std::string& folder, const std::string& file,
                    int waitMilliseconds) {
    test::BecomeUser(user);
    const std::optional<TFileSeen> seen = Seen(file);
    if (!seen) return 1;
    for (int take = 0; take < kTakes; ++take) {
        try {
            const std::unique_ptr<TVorSaveLock> lock =
                TVorSaveLock::Take(seen->Key, seen->Access, folder, file, waitMilliseconds);
            if (!lock) {
                ++shared.NotTaken;
                continue;
            }
            if (shared.Inside.fetch_add(1) != 0) ++shared.Overlaps;
            ++shared.Taken;
            if (lock->LockFileBesideFile().empty()) ++shared.WithoutBeside;
            --shared.Inside;
        } catch (const EVorFileError& e) {
            int none = 0;
            shared.FirstError.compare_exchange_strong(none, e.ErrorNumber != 0 ? e.ErrorNumber : -1);
            ++shared.Failed;
        }
    }
    return 0;
}

// A's file, which the team may write, in a sticky folder everyone may write (so that a lock file lies beside it, and a
// stranger may put things beside it); the meeting folder is sticky and open to everyone as the machine's is. A
// stranger races under the file's lock names in both folders while saves take the lock 1,000 times each: A alone,
// waiting as a save does; and A beside B, a co-writer, both giving up at once where the other holds it (so that each
// meets the other's lock files as they are given up, not only the stranger's). No take fails, every take holds the
// lock file beside the file, and no two hold the lock at once; where A waits, every take gets the lock.
TEST_F(SaveLockRacesTest, AStrangersFilesUnderTheLockNamesNeitherStopNorFailASave) {
    if (IsSkipped()) return;
    const std::string shared = Path("shared"), file = shared + "/doc.txt";
    for (const bool coWriter : {false, true}) {
        SCOPED_TRACE(coWriter ? "A and B, a co-writer, giving up at once" : "A alone, waiting");
        TShared& s = page_.Fresh();
        MakeGroupFile(shared, file, 01777);
        const TVorFileKey key = fileio::TCheckedFile(file).Key;
        // One racer in each folder.
        std::vector<std::unique_ptr<THoldingChild>> racers;
        const TStopsRacers stops{s};
        for (const std::string& folder : {locks_, shared}) {
            racers.push_back(std::make_unique<THoldingChild>([&](const THoldingChild::TPause& pause) {
                return pause() ? StrangersRace(s, {journal::LockFileName(folder, key)}) : 1;
            }));
            ASSERT_TRUE(racers.back()->StillHolds()) << "the stranger's racer, before the takes";
        }
        for (const auto& racer : racers) ASSERT_TRUE(racer->Go());
        std::optional<THoldingChild> b;
        if (coWriter) {
            b.emplace([&](const THoldingChild::TPause& pause) {
                return pause() ? TakeOverAndOver(s, kB, shared, file, 0) : 1;
            });
            ASSERT_TRUE(b->StillHolds()) << "B's takes, before they begin";
            ASSERT_TRUE(b->Go());
        }
        const int a = InChild([&] { return TakeOverAndOver(s, kA, shared, file, coWriter ? 0 : 10000); });
        const int bStatus = b ? b->LetGo() : 0;
        s.Stop = true;
        for (const auto& racer : racers) {
            EXPECT_EQ(racer->LetGo(), 0) << "set-up error: a racer made no file of its own";
        }
        ASSERT_EQ(s.Stopped.load(), 2) << "set-up error: a racer did not stop";
        ASSERT_EQ(a, 0) << "set-up error: A could not see the file";
        ASSERT_EQ(bStatus, 0) << "set-up error: B could not see the file";
        ASSERT_GE(s.Raced.load(), kLeastRounds / 2) << "set-up error: the racers hardly raced";
        EXPECT_EQ(s.Failed.load(), 0) << "takes that failed (the first with error " << s.FirstError.load() << ")";
        EXPECT_EQ(s.WithoutBeside.load(), 0) << "takes that went on without the lock file beside the file";
        EXPECT_EQ(s.Overlaps.load(), 0) << "takes that held the lock while another held it";
        if (coWriter) {
            EXPECT_GE(s.Taken.load(), 100) << "A and B took it in turns";
        } else {
            EXPECT_EQ(s.Taken.load(), kTakes) << "A took it every time";
        }
        EXPECT_EQ(LockNamesIn(locks_), std::vector<std::string>{}) << "every lock file went with its lock";
        EXPECT_EQ(LockNamesIn(shared), std::vector<std::string>{});
    }
}

// What happens to the holder's lock file while the taker waits for it, and who does it.
enum class TAct { Removed, LinkedAndOpened, LinkedAndFilled, Raced };

// Does `act` to the holder's lock file `held` (in `folder`; its fixed name `fixed`) as `actor` (root, or the owner):
// removes it; gives it a second name and then lets everyone write it, or writes into it; or, as root, removes it and
// then makes, links and removes files of its own under the lock's names over and over until told to stop, removing
// what it left. False where it could not.
bool Act(TAct act, uid_t actor, const std::string& held, const std::string& fixed, TShared& shared) {
    if (actor != 0) test::BecomeUser(actor);
    const std::string second = fs::path(held).parent_path().string() + "/second-name";
    switch (act) {
        case TAct::Removed:
            return ::unlink(held.c_str()) == 0;
        case TAct::LinkedAndOpened:
            return ::link(held.c_str(), second.c_str()) == 0 && ::chmod(held.c_str(), 0666) == 0;
        case TAct::LinkedAndFilled: {
            if (::link(held.c_str(), second.c_str()) != 0) return false;
            const int fd = ::open(held.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            const bool written = fd >= 0 && ::write(fd, "x", 1) == 1;
            if (fd >= 0) ::close(fd);
            return written;
        }
        case TAct::Raced: {
            if (::unlink(held.c_str()) != 0) return false;
            const std::string other = fixed + "-rac3r0";
            for (int round = 0; round < kLeastRounds || !shared.Stop.load(); ++round) {
                const int fd = ::open(fixed.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    ::close(fd);
                    ++shared.Raced;
                }
                if (round % 2 == 0 && ::link(fixed.c_str(), other.c_str()) == 0) ++shared.Raced;
                ::unlink(other.c_str());
                ::unlink(fixed.c_str());
            }
            ++shared.Stopped;
            return true;
        }
    }
    return false;
}

// What the taker's child answers.
enum : int {
    kTaken = 0,          // the lock taken once the holder had let go
    kNotTaken = 1,       // no lock
    kBesideHolder = 2,   // the lock taken while the holder still held its lock file
    kNoFile = 3,         // set-up: the file's key or access could not be had
    kActorLost = 4,      // set-up: the actor or the holder could not be told to act, or did not say it had
    kNotHeld = 5,        // set-up: the holder no longer held its lock file when the act was done, or when let go
};

// A save holds the lock of A's file: in the meeting folder, the save of another instance of A (a file only A may
// write, whose lock lies there alone), or beside the file where there is no meeting folder, B's save (B may write the
// file too); under the fixed name, or under a name no one foresees where a stranger's file has the fixed one. A's
// save finds it held and waits; at its first wait (right after its first look) or a later one, root or the holder's
// user acts on the held lock file: removes it; gives it a second name and then lets everyone write it (as anyone may
// write-lock it then), or writes into it; or removes it and races over the lock's names (making, linking and removing
// files of its own there) through four more waits, stopping before the holder lets go. A's save waits on all the
// while, and takes the lock only once the holder has let it go (asked of the kernel through a description of the held
// lock file opened before the act), and leaves no lock file behind.
TEST_F(SaveLockRacesTest, ALockFileFoundHeldIsWaitedForWhateverBecomesOfItsName) {
    if (IsSkipped()) return;
    const struct {
        const char* Name;
        TAct Act;
        int At;  // the wait at which it is done
        bool ByOwner;  // the holder's user acts, else root
        bool Unforeseen;
        bool Beside;  // no meeting folder: the lock file beside the file is the one
    } rows[] = {
        {"removed by root at the first wait", TAct::Removed, 1, false, false, false},
        {"removed by its owner at a later wait", TAct::Removed, 3, true, false, false},
        {"removed by its owner at the first wait, beside the file", TAct::Removed, 1, true, false, true},
        {"removed by root at a later wait, under a name no one foresees", TAct::Removed, 3, false, true, false},
        {"removed by its owner at the first wait, beside the file, under a name no one foresees", TAct::Removed, 1,
         true, true, true},
        {"linked and opened to everyone by root at the first wait", TAct::LinkedAndOpened, 1, false, false, false},
        {"linked and opened to everyone by its owner at a later wait, beside the file", TAct::LinkedAndOpened, 3, true,
         false, true},
        {"linked and given content by its owner at the first wait", TAct::LinkedAndFilled, 1, true, false, false},
        {"linked and given content by root at a later wait, under a name no one foresees", TAct::LinkedAndFilled, 3,
         false, true, false},
        {"raced over by root from the first wait", TAct::Raced, 1, false, false, false},
        {"raced over by root from a later wait, beside the file, under a name no one foresees", TAct::Raced, 3, false,
         true, true},
    };
    const std::string shared = Path("shared"), file = shared + "/doc.txt";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TShared& s = page_.Fresh();
        MakeGroupFile(shared, file, 02770);
        // Where the saves meet in the meeting folder, only A may write the file: no lock file lies beside it.
        if (!row.Beside) {
            ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        }
        const uid_t holderUser = row.Beside ? kB : kA;
        const TVorFileKey key = fileio::TCheckedFile(file).Key;
        const std::string folder = row.Beside ? shared : locks_;
        const std::string fixed = journal::LockFileName(folder, key);
        const auto meetingFolder = [&] {
            if (row.Beside) SetSaveLockFolder(Path("no-meeting-folder"));
        };
        if (row.Unforeseen) {
            // A stranger's empty file under the fixed name, in both folders: every save takes another name.
            for (const std::string& path : {journal::LockFileName(locks_, key), journal::LockFileName(shared, key)}) {
                WriteBytes(path, "");
                ASSERT_EQ(::chown(path.c_str(), kStranger, kOwn), 0);
                ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
            }
        }
        int given[2] = {-1, -1}, done[2] = {-1, -1};
        ASSERT_EQ(::pipe2(given, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
        // Holds the lock as a running save holds it, and lets it go when told.
        THoldingChild holder([&](const THoldingChild::TPause& pause) {
            test::BecomeUser(holderUser);
            meetingFolder();
            const std::optional<TFileSeen> seen = Seen(file);
            if (!seen) return 1;
            std::unique_ptr<TVorSaveLock> lock = TVorSaveLock::Take(seen->Key, seen->Access, shared, file, 0);
            if (!lock) return 2;
            if (!pause()) return 3;
            lock.reset();
            return ::write(given[1], "g", 1) == 1 ? 0 : 4;
        });
        ASSERT_TRUE(holder.StillHolds()) << "the holder's lock, before A looks";
        // The held lock file, where A meets it first: the one name in that folder that is not the stranger's.
        std::vector<std::string> names = LockNamesIn(folder);
        if (row.Unforeseen) std::erase(names, fs::path(fixed).filename().string());
        ASSERT_EQ(names.size(), 1u) << "set-up error: the holder's lock file, alone";
        const std::string held = folder + "/" + names[0];
        ASSERT_EQ(held == fixed, !row.Unforeseen) << "set-up error: the held lock file under the name the row asks for";
        // The held lock file, open before the act: whether its save holds it is asked through it.
        const int holders = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holders, 0);
        ASSERT_TRUE(WriteLocked(holders)) << "set-up error: the holder holds no lock on its lock file";
        THoldingChild actor([&](const THoldingChild::TPause& pause) {
            if (!pause()) return 1;
            if (!Act(row.Act, row.ByOwner ? holderUser : 0, held, fixed, s)) return 2;
            return ::write(done[1], "d", 1) == 1 ? 0 : 3;
        });
        const TStopsRacers stops{s};
        ASSERT_TRUE(actor.StillHolds()) << "the actor, before A looks";
        // The waits after which the race stops and the holder lets go.
        const int stopAt = row.At + 4, letGoAt = row.At + 5;
        const int taker = InChild([&] {
            test::BecomeUser(kA);
            meetingFolder();
            const std::optional<TFileSeen> seen = Seen(file);
            if (!seen) return kNoFile;
            int waits = 0;
            bool lost = false, heldThrough = true;
            SetSaveLockWaiting([&](const std::string&, int64_t, const std::string&) {
                ++waits;
                char said = 0;
                if (waits == row.At) {
                    heldThrough = heldThrough && WriteLocked(holders);
                    // A race is told only to begin: it says it is done once it has stopped.
                    lost = lost || !actor.Go() || (row.Act != TAct::Raced && ::read(done[0], &said, 1) != 1);
                }
                if (waits == stopAt && row.Act == TAct::Raced) {
                    s.Stop = true;
                    lost = lost || ::read(done[0], &said, 1) != 1;
                }
                if (waits == letGoAt) {
                    heldThrough = heldThrough && WriteLocked(holders);
                    lost = lost || !holder.Go() || ::read(given[0], &said, 1) != 1;
                }
                return !lost;
            });
            const bool taken =
                TVorSaveLock::Take(seen->Key, seen->Access, shared, file, TVorSaveLock::kWaitMilliseconds) != nullptr;
            // Asked before anything else: a taker that went on beside the holder finds it still holding.
            if (taken && WriteLocked(holders)) return kBesideHolder;
            if (lost) return kActorLost;
            if (!heldThrough) return kNotHeld;
            return taken && waits == letGoAt ? kTaken : kNotTaken;
        });
        s.Stop = true;
        EXPECT_EQ(actor.LetGo(), 0) << "set-up error: the actor could not act";
        EXPECT_EQ(holder.LetGo(), 0) << "set-up error: the holder could not take the lock or let it go";
        for (const int fd : {holders, given[0], given[1], done[0], done[1]}) ::close(fd);
        if (row.Act == TAct::Raced) {
            ASSERT_GE(s.Raced.load(), kLeastRounds / 2) << "set-up error: the racer hardly raced";
        }
        ASSERT_NE(taker, kNoFile) << "set-up error: the file's key or access could not be had";
        ASSERT_NE(taker, kActorLost) << "set-up error: the actor or the holder could not be told to act";
        ASSERT_NE(taker, kNotHeld) << "set-up error: the holder let its lock file go before it was told";
        EXPECT_EQ(taker, kTaken)
            << "0: taken once the holder let go, 1: not taken, 2: taken while the holder still held its lock file";
        std::vector<std::string> left = LockNamesIn(locks_);
        for (const std::string& name : LockNamesIn(shared)) left.push_back(name);
        std::erase(left, fs::path(journal::LockFileName(locks_, key)).filename().string());
        EXPECT_EQ(left, std::vector<std::string>{}) << "no lock file but the stranger's stays";
    }
}

}  // namespace lock_races
}  // namespace
}  // namespace vor
