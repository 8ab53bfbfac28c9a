// What a save promises, tested together: two instances of the program save one file at once, each through the main
// window's own save (the file opened, then saved expecting what it read, the save choosing its way) in a child process
// that takes on its user, while a user who may not write the file plants names beside it and in the save lock's
// meeting folder: lock names, the save's temporary names carrying the file's key, the names of a running save's other
// files, hard links of another user's file, FIFOs, folders. One save is held at a step (each step in some row) until
// the other waits for it or has ended; then one of them has waited or failed, the file holds one text whole, at most
// the save that wrote it reports success, and the file keeps its owner, group, mode, ACL, inode flags and extended
// attributes; the kernel tells who may read and write it, as before; the next opening names every copy a save kept
// beside it. Everything is checked once every child has ended, through one descriptor.
//
// The rows: who saves (the owner, a member of the file's group, a user its ACL names, a writer through "other", root),
// the folder (plain, sticky 1777, set-gid with a default ACL, one an ACL entry lets the savers write, 0777), the file
// (one link, several, in a folder that takes no new files), the cache folders (one for both, one each, none: HOME a
// folder that does not exist), whether the second instance is the same user's or another's, whether the owner's save
// replaced the file after the second read it (whose main window then asks "Datei geändert" and is answered Ja; or, where
// the owner put a narrower file in its place that the second may not write, asks nothing and refuses at once), whether
// the meeting folder takes no new name (a stranger filled it), whether one saver runs in a user namespace of its own,
// whether a member's in-place save was killed and the owner saved by renaming before, and whether the file carries
// inode flags and attributes: every two values of any two of these meet in some row. As root with users of the
// system's own (skipped otherwise).

#include <QCoreApplication>
#include <QThreadPool>

#include <execinfo.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "app/files/document_file.h"
#include "app/frame/main_window.h"
#include "support/child_process.h"
#include "support/fake_ui_services.h"
#include "support/kernel_access.h"
#include "support/one_descriptor.h"
#include "support/raw_acl.h"
#include "support/save_faults.h"
#include "support/test_users.h"
#include "support/tmpfs_mount.h"
#include "tests/app/save_recovery_fixture.h"
#include "text/saving/save_calls.h"
#include "text/saving/save_journal.h"
#include "text/saving/save_lock.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace saves_together {

using detail::TSaveStep;
namespace fs = std::filesystem;

constexpr gid_t kTeam = 4900, kUsers = 4901, kReaders = 4902, kStrangers = 4903;
constexpr uid_t kOwner = 4904, kMember = 4905, kNamed = 4906, kOtherWriter = 4907, kStranger = 4908, kReader = 4909;

enum class TSaver { Owner, Member, Named, Other, Root };
enum class TFolder { Plain, Sticky, SetGid, AclGranted, Open };
enum class TFile { OneLink, Links, NoNewFiles };
enum class TCaches { Same, Different, None };
enum class TSecond { SameUser, AnotherUser };
enum class THeld { Saver, Second };  // which instance's save is held at a step
// Whether the owner's save (the program's, by renaming, or in place where the file has other links) replaced the file
// after the second instance read it: the second's save finds it changed, its main window asks "Datei geändert", and on
// Ja it saves again against the file it found; where the meeting folder takes no lock file, the save fails first.
// Or the owner renamed a file of its own over the name (as another program saves) that lets no one more read it, but
// the second no longer write it: the second's main window asks nothing (no Ja could write that file) and says at once
// that the file is unchanged and the text still in the window, then why.
enum class TChanged { Kept, Replaced, ReplacedUnwritable };
// Whether the meeting folder takes new names, or a stranger filled it (a tmpfs of a few inodes) until it takes none.
enum class TMeeting { Roomy, Full };
// Whether one saver runs in a user namespace of its own (as sandboxes start programs), where the meeting folder looks
// like the overflow user's.
enum class TSpace { Host, Sandboxed };
// Whether a member's in-place save was killed once its new content was complete, and the owner then saved by renaming,
// before both instances read the file: the copies the killed save kept are named by the next opening.
enum class TBefore { Fresh, KilledBefore };
// Whether the file carries inode flags (chattr +d +A +S) and extended attributes (user.*, and trusted.*, which only
// root may read).
enum class TMarks { PlainFile, Marked };

struct TRow {
    TSaver Saver;
    TFolder Folder;
    TFile File;
    TCaches Caches;
    TSecond Second;
    THeld Held;
    TChanged Changed = TChanged::Kept;
    TMeeting Meeting = TMeeting::Roomy;
    TSpace Space = TSpace::Host;
    TBefore Before = TBefore::Fresh;
    TMarks Marks = TMarks::PlainFile;
};

using enum TSaver;
using enum TFolder;
using enum TFile;
using enum TCaches;
using enum TSecond;
using enum THeld;
using enum TChanged;
using enum TMeeting;
using enum TSpace;
using enum TBefore;
using enum TMarks;

// Every two values of any two of the columns but the held save meet in some row (checked below), the first 25 rows
// (made once by a greedy search over the ten columns); the held save is the row's saver's and the second's in turn. The
// rows after them hold more saves that pass the steps by renaming and in place (see HeldSteps).
const TRow kRows[] = {
    {Owner, Plain, OneLink, Same, SameUser, Saver, Kept, Roomy, Host, Fresh, PlainFile},
    {Owner, Sticky, Links, None, AnotherUser, Second, Replaced, Full, Sandboxed, KilledBefore, Marked},
    {Owner, SetGid, NoNewFiles, Different, SameUser, Saver, Kept, Roomy, Sandboxed, KilledBefore, Marked},
    {Owner, AclGranted, OneLink, Same, AnotherUser, Second, Replaced, Full, Host, Fresh, Marked},
    {Owner, Open, Links, None, SameUser, Saver, Kept, Full, Host, Fresh, PlainFile},
    {Member, Plain, Links, Different, AnotherUser, Second, Replaced, Roomy, Host, KilledBefore, PlainFile},
    {Member, Sticky, NoNewFiles, Same, SameUser, Saver, Kept, Full, Sandboxed, Fresh, PlainFile},
    {Member, SetGid, OneLink, None, SameUser, Second, Replaced, Roomy, Host, Fresh, PlainFile},
    {Member, AclGranted, Links, Different, SameUser, Saver, Kept, Roomy, Sandboxed, Fresh, PlainFile},
    {Member, Open, NoNewFiles, Same, AnotherUser, Second, Replaced, Roomy, Host, KilledBefore, Marked},
    {Named, Plain, NoNewFiles, None, SameUser, Saver, Kept, Full, Sandboxed, Fresh, Marked},
    {Named, Sticky, OneLink, Different, AnotherUser, Second, Kept, Roomy, Host, KilledBefore, PlainFile},
    {Named, SetGid, Links, Same, SameUser, Saver, Replaced, Full, Host, Fresh, PlainFile},
    {Named, AclGranted, NoNewFiles, None, AnotherUser, Second, Kept, Roomy, Host, KilledBefore, PlainFile},
    {Named, Open, OneLink, Different, SameUser, Saver, Kept, Full, Sandboxed, Fresh, PlainFile},
    {Other, Plain, OneLink, Same, AnotherUser, Second, Kept, Roomy, Host, Fresh, PlainFile},
    {Other, Sticky, Links, None, AnotherUser, Saver, Replaced, Full, Sandboxed, KilledBefore, Marked},
    {Other, SetGid, NoNewFiles, Different, AnotherUser, Second, Kept, Roomy, Host, Fresh, PlainFile},
    {Other, AclGranted, OneLink, Same, SameUser, Saver, Kept, Roomy, Host, Fresh, PlainFile},
    {Other, Open, Links, None, SameUser, Second, Kept, Roomy, Host, Fresh, PlainFile},
    {Root, Plain, Links, Different, SameUser, Saver, Kept, Roomy, Host, Fresh, PlainFile},
    {Root, Sticky, NoNewFiles, Same, AnotherUser, Second, Replaced, Full, Sandboxed, KilledBefore, Marked},
    {Root, SetGid, OneLink, None, SameUser, Saver, Kept, Roomy, Host, Fresh, PlainFile},
    {Root, AclGranted, Links, Different, AnotherUser, Second, Kept, Roomy, Host, Fresh, PlainFile},
    {Root, Open, NoNewFiles, Same, SameUser, Saver, Kept, Roomy, Host, Fresh, PlainFile},
    {Owner, Sticky, OneLink, Different, AnotherUser, Saver},
    {Root, Open, OneLink, Different, AnotherUser, Saver},
    {Owner, Open, OneLink, None, SameUser, Saver},
    {Root, AclGranted, OneLink, Same, AnotherUser, Saver},
    {Owner, SetGid, OneLink, Same, AnotherUser, Saver},
    {Member, Open, Links, Different, SameUser, Saver},
    {Named, Sticky, Links, Different, AnotherUser, Saver},
    {Other, AclGranted, NoNewFiles, Different, SameUser, Second},
    {Other, Plain, OneLink, Different, AnotherUser, Saver, ReplacedUnwritable},
};
// The rows that meet every pair.
constexpr size_t kPairRows = 25;

const char* const kSaverNames[] = {"Owner", "Member", "Named", "Other", "Root"};
const char* const kFolderNames[] = {"Plain", "Sticky", "SetGid", "AclGranted", "Open"};
const char* const kFileNames[] = {"OneLink", "Links", "NoNewFiles"};
const char* const kCacheNames[] = {"SameCache", "TwoCaches", "NoCache"};
const char* const kSecondNames[] = {"SameUser", "AnotherUser"};
const char* const kHeldNames[] = {"SaverHeld", "SecondHeld"};

uid_t UserOf(TSaver saver) {
    const uid_t users[] = {kOwner, kMember, kNamed, kOtherWriter, 0};
    return users[static_cast<int>(saver)];
}
// The other writer a row's second instance belongs to, where it is another user's: the owner's is root (as sudo -E
// leaves root with the owner's HOME, and so with the owner's cache folder where both have the same).
uid_t AnotherWriter(TSaver saver) {
    const uid_t users[] = {0, kOwner, kOtherWriter, kNamed, kOwner};
    return users[static_cast<int>(saver)];
}
uid_t SecondOf(const TRow& row) { return row.Second == SameUser ? UserOf(row.Saver) : AnotherWriter(row.Saver); }
uid_t HeldOf(const TRow& row) { return row.Held == Saver ? UserOf(row.Saver) : SecondOf(row); }

// The steps a save by renaming and an in-place save pass, in order.
const TSaveStep kRenameSteps[] = {TSaveStep::stTempCreated, TSaveStep::stTempWriting, TSaveStep::stTempSynced,
                                  TSaveStep::stRenamed, TSaveStep::stFolderSynced};
const TSaveStep kInPlaceSteps[] = {
    TSaveStep::stBackupCreated,  TSaveStep::stBackupWriting,   TSaveStep::stBackupSynced, TSaveStep::stBackupNamed,
    TSaveStep::stContentWriting, TSaveStep::stContentSynced,   TSaveStep::stRecordNamed,  TSaveStep::stTargetWriting,
    TSaveStep::stTargetTruncated, TSaveStep::stTargetSynced,   TSaveStep::stBackupRemoved, TSaveStep::stRecordRemoved};
const char* StepName(TSaveStep step) {
    static const char* const names[] = {
        "TempCreated",    "TempWriting",    "TempSynced",     "Renamed",       "FolderSynced",   "BackupCreated",
        "BackupWriting",  "BackupSynced",   "BackupNamed",    "ContentWriting", "ContentSynced", "RecordNamed",
        "TargetWriting",  "TargetTruncated", "TargetSynced",  "BackupRemoved", "RecordRemoved",  "Restoring",
        "Finishing"};
    const auto at = static_cast<size_t>(step);
    return at < std::size(names) ? names[at] : "?";
}

// In a sandboxed row, the instance in a user namespace of its own: the held one, or the other where the held one is
// root's (root's row has another user as its second there).
bool SandboxedHeld(const TRow& row) { return row.Space == Sandboxed && HeldOf(row) != 0; }
bool SandboxedSecond(const TRow& row) { return (row.Held == Second) == (HeldOf(row) != 0); }
// Whether the held save of a row may go by renaming: a file of one link, saved by the only users who can give a new
// file its owner, group, mode and ACL (its owner, who is a member of its group, and root), outside a user namespace
// (where the file's group, or its owner, is no id of the namespace's).
bool Renames(const TRow& row) {
    return row.File == OneLink && (HeldOf(row) == kOwner || HeldOf(row) == 0) && !SandboxedHeld(row);
}
// Whether the held save has a cache folder of its user's own, where an in-place save keeps its note.
bool OwnCache(const TRow& row) {
    return row.Caches == Different || (row.Caches == Same && (row.Held == Saver || row.Second == SameUser));
}
// The rows whose held saves pass the steps by renaming, those that pass the steps in place, and the rest.
int ClassOf(const TRow& row) { return Renames(row) ? 0 : OwnCache(row) ? 1 : 2; }

// The steps row `index` holds its save at: the first it reaches of a step by renaming and one in place. Each is taken
// in turn among the rows of its class, so that every step is held in some row.
std::array<TSaveStep, 2> HeldSteps(size_t index) {
    size_t before = 0;
    for (size_t i = 0; i < index; ++i) before += ClassOf(kRows[i]) == ClassOf(kRows[index]);
    return {kRenameSteps[before % std::size(kRenameSteps)], kInPlaceSteps[before % std::size(kInPlaceSteps)]};
}

// Lines of the text each instance writes: distinct in every line and of different lengths, so that any mixture shows.
std::string TextOf(char tag, int lines) {
    std::string text;
    char line[64];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "%c %06d abcdefghijklmnopqrstuvwxyz %c\n", tag, i, tag);
        text += line;
    }
    return text;
}

// ---- one instance of the program, in a child process ----

// What the child says (one line each) and hears (one byte each).
int gSay = -1, gHear = -1;
std::array<TSaveStep, 2> gHold{};
bool gHolds = false, gHeld = false, gWaited = false;

void Say(const std::string& line) {
    const std::string out = line + "\n";
    if (::write(gSay, out.data(), out.size()) != static_cast<ssize_t>(out.size())) ::_exit(80);
}
void Hear() {
    char byte = 0;
    ssize_t got = 0;
    while ((got = ::read(gHear, &byte, 1)) < 0 && errno == EINTR) {
    }
    if (got != 1) ::_exit(81);  // the test is gone
}

void HoldAtStep(TSaveStep step, int64_t) {
    if (!gHolds || gHeld || (step != gHold[0] && step != gHold[1])) return;
    gHeld = true;
    Say(std::string("held ") + StepName(step));
    Hear();
}

// Where the instance keeps its cache folder: XDG_CACHE_HOME, or none (HOME a folder that does not exist); and the
// folder where every instance on the machine meets for the save lock (the row's own, open to all as the machine's).
struct TCacheHome {
    std::string Xdg;   // empty: unset
    std::string Home;  // empty: unset
    std::string Locks;
    std::string Config;  // the settings' folder of a main window's: its user's own
};

// How an instance runs: its user and cache folder; whether its save is the held one, whether it runs in a user
// namespace of its own, and whether it opens and saves through a main window (which asks before it saves over a file
// changed since, and is answered Ja once).
struct TRole {
    uid_t User = 0;
    TCacheHome Cache;
    bool Held = false;
    bool Sandboxed = false;
    bool Window = false;
};

// The child meets the others where every instance on the machine does: the row's meeting folder, bound over /run/lock in
// a mount namespace of the child's own, so that the program finds it and checks it as the machine's (root's, sticky,
// open to everyone), whatever user namespace the child is in later. As root, before it takes on its user.
void MeetAt(const std::string& locks) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(locks.c_str(), "/run/lock", nullptr, MS_BIND, nullptr) != 0) {
        if (gSay >= 0) Say(std::string("cannot bind the meeting folder over /run/lock: ") + std::strerror(errno));
        ::_exit(82);
    }
    SetSaveLockFolder("");
}

// Enters a user namespace of the process's own that maps only its user and group to themselves, as
// `unshare --user --map-current-user` does. False where the system allows none.
bool EnterUserNamespace() {
    const std::string uid = std::to_string(::geteuid()), gid = std::to_string(::getegid());
    if (::unshare(CLONE_NEWUSER) != 0) return false;
    const auto put = [](const char* path, const std::string& text) {
        const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
        const bool put = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) ::close(fd);
        return put;
    };
    return put("/proc/self/uid_map", uid + " " + uid + " 1\n") && put("/proc/self/setgroups", "deny") &&
           put("/proc/self/gid_map", gid + " " + gid + " 1\n");
}

std::string EndPoolThreads();

// Whether a user other than root may enter a user namespace here.
bool UserNamespacesAllowed(uid_t user) {
    if (const std::string busy = EndPoolThreads(); !busy.empty())
        throw std::runtime_error("no child can be made while other threads run: " + busy);
    const pid_t child = test::Fork();
    if (child == 0) {
        test::BecomeUser(user);
        ::_exit(EnterUserNamespace() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One line of what a dialog said, for the parent.
std::string OneLine(const QString& text) {
    std::string line = text.toStdString();
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return line;
}

// The waiting hook of an instance: the first time its save must wait for another's it says "waits" and waits (as long
// as the save's own bound); something other than a save in its way, or any wait of a held save (no other save runs
// when it starts), ends its wait at once.
void WaitAsTold(bool held) {
    SetSaveLockWaiting([held](const std::string&, int64_t, const std::string& blockedBy) {
        if (held || !blockedBy.empty()) {
            Say("gives up waiting" + (blockedBy.empty() ? std::string() : " for " + blockedBy));
            return false;
        }
        if (!gWaited) Say("waits");
        gWaited = true;
        return true;
    });
}

// The instance as a person has it: a main window that opens the file, takes the text in place of the file's and saves
// it with Speichern. Every question is told to the parent ("asked TITLE: TEXT"); the first "Datei geändert" is
// answered Ja, every other question Nein. It ends saying "saved", or "failed" with the failure (ffChanged where it was
// asked again whether to save over a changed file) and the last message shown.
[[noreturn]] void WindowInstance(const std::string& file, const std::string& text, bool held) {
    FakeUiServices ui;
    bool answered = false, askedAgain = false;
    QString last;
    ui.OnTaskDialog = [&](const TTaskDialogRequest& question) {
        Say("asked " + OneLine(question.Title) + ": " + OneLine(question.Text));
        last = question.Title + QStringLiteral(": ") + question.Text;
        if (question.Buttons == std::vector<int>{mrOk} && question.CustomButtons.empty()) return;
        const bool changed = question.Title == QStringLiteral("Datei geändert");
        askedAgain = changed && answered;
        ui.TaskAnswers.push_front(changed && !answered ? mrYes : mrNo);
        answered = answered || changed;
    };
    MainWindow window(ui);
    WaitAsTold(held);
    window.startUp({QString::fromStdString(file)});
    TVorEdit* edit = window.Editor(window.State().AktTextfenster);
    if (edit == nullptr || window.Document(window.State().AktTextfenster).FileName != file) {
        Say("failed to open: " + OneLine(last));
        ::_exit(0);
    }
    Say("read");
    Hear();
    // The new text put in as a paste puts it; the file's last line break stays the document's.
    edit->SelectAll();
    edit->SetSelText(text.ends_with('\n') ? text.substr(0, text.size() - 1) : text);
    window.CommandStatesUpdate();
    window.Action(QStringLiteral("actDateiSpeichern"))->trigger();
    if (!edit->GetModified()) Say("saved");
    else
        Say("failed " + std::to_string(askedAgain ? static_cast<int>(ffChanged) : -1) + " 0" +
            (last.contains(QStringLiteral(".vor-backup-")) ? " kept" : "") + ": " + OneLine(last));
    ::_exit(0);
}

// The child's life: meets the others at the row's meeting folder, takes on its user (in a user namespace of its own
// where it is sandboxed), opens the file as the main window does and says "read"; on the first byte it hears it saves
// `text` as the main window's Speichern does, expecting the file it read. Held, it stops at the first of `hold` it
// reaches, says "held STEP" and goes on at the next byte. It waits for another's save as WaitAsTold says, and ends
// saying "saved" or "failed ...".
[[noreturn]] void Instance(const TRole& role, const std::string& file, const std::string& text,
                           const std::array<TSaveStep, 2>& hold) {
    MeetAt(role.Cache.Locks);
    if (role.User != 0) test::BecomeUser(role.User);
    if (role.Sandboxed && !EnterUserNamespace()) {
        Say(std::string("failed to enter a user namespace: ") + std::strerror(errno));
        ::_exit(0);
    }
    const TCacheHome& cache = role.Cache;
    if (cache.Xdg.empty()) ::unsetenv("XDG_CACHE_HOME");
    else ::setenv("XDG_CACHE_HOME", cache.Xdg.c_str(), 1);
    if (cache.Home.empty()) ::unsetenv("HOME");
    else ::setenv("HOME", cache.Home.c_str(), 1);
    if (!cache.Config.empty()) ::setenv("XDG_CONFIG_HOME", cache.Config.c_str(), 1);
    SetFallbackBackupFolder("");
    detail::SaveCalls() = detail::SystemSaveCalls();
    gHolds = role.Held;
    gHold = hold;
    detail::SaveCalls().Reached = HoldAtStep;
    if (role.Window) WindowInstance(file, text, role.Held);
    WaitAsTold(role.Held);
    std::optional<TDocumentText> document;
    try {
        document = ReadDocumentFile(file);
    } catch (const std::exception& e) {
        Say(std::string("failed to open: ") + e.what());
        ::_exit(0);
    }
    Say("read");
    Hear();
    try {
        TVorWriteOptions options;
        if (document->Stamp.Exists) {
            options.Expected = document->Stamp;
            options.Known = document->File;
        }
        WriteDocumentFile(file, text, document->Encoding, options);
        Say("saved");
    } catch (const EVorSaveLockBlocked& e) {
        Say(std::string("failed blocked: ") + e.what());
    } catch (const EVorFileError& e) {
        Say("failed " + std::to_string(static_cast<int>(e.Failure)) + " " + std::to_string(e.ErrorNumber) +
            (e.KeptBackup.empty() ? "" : " kept") + ": " + e.what());
    } catch (const std::exception& e) {
        Say(std::string("failed: ") + e.what());
    }
    ::_exit(0);
}

// The text of a file of /proc, its line ends taken off; nothing where it cannot be read, as the files of a thread or
// process that ended while it was looked at (ESRCH).
std::optional<std::string> ProcText(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[512];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        text.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The other threads of this process that may be inside a lock now: every one but the main thread that is not asleep
// (state S) in the same wait as when last looked at (`before`, which this fills), as "TID NAME STATE WCHAN"; none
// where the process runs no other thread.
std::vector<std::string> BusyThreads(std::map<std::string, std::string>& before) {
    std::vector<std::string> busy;
    std::map<std::string, std::string> now;
    std::error_code ec;
    const std::string self = std::to_string(::getpid());
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        const std::string tid = task.path().filename().string();
        if (tid == self) continue;
        const auto textOf = [&](const char* leaf) { return ProcText(task.path() / leaf).value_or("?"); };
        // A thread that ended since the folder was listed is gone.
        const std::optional<std::string> statText = ProcText(task.path() / "stat");
        if (!statText) continue;
        // The state follows the name, which is in parentheses and may hold any character.
        const std::string& stat = *statText;
        const size_t nameEnd = stat.rfind(')');
        const char state = nameEnd != std::string::npos && nameEnd + 2 < stat.size() ? stat[nameEnd + 2] : '?';
        if (state == 'Z' || state == 'X') continue;  // gone but for its entry
        const std::string seen = std::string(1, state) + " " + textOf("wchan");
        now[tid] = seen;
        const auto earlier = before.find(tid);
        if (state != 'S' || earlier == before.end() || earlier->second != seen)
            busy.push_back(tid + " " + textOf("comm") + " " + seen);
    }
    if (ec) busy.push_back("/proc/self/task: " + ec.message());
    before = std::move(now);
    return busy;
}

// A child of this process has only the thread that made it, and a copy of every lock as it was: a lock another thread
// held then (the allocator's, the sanitizer's table of threads, taken by a thread on its way out) stays held in the
// child for ever, and the child hangs at its first use of it. A main window in a child paints, and Qt's drawing hands
// parts of it to a thread pool: a thread idle in the pool when the child was made does not exist in the child, which
// would wait for it for ever. So the pools' threads end first (the next drawing starts new ones), and the child is made
// once every other thread of this process is gone, or asleep where it was 20 ms before (a waiting thread of an earlier
// test's): never while one runs or waits for the processor, however long a loaded machine keeps it from ending. Returns
// the threads still busy after a minute ("" where none is): no child can safely be made then.
std::string EndPoolThreads() {
    for (QThreadPool* pool : QCoreApplication::instance()->findChildren<QThreadPool*>()) pool->waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    std::map<std::string, std::string> looked;
    std::vector<std::string> busy = BusyThreads(looked);
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!busy.empty() && std::chrono::steady_clock::now() < until) {
        ::usleep(20000);
        busy = BusyThreads(looked);
    }
    std::string named;
    for (const std::string& thread : busy) named += (named.empty() ? "" : ", ") + thread;
    return named;
}

// A hung instance's own account of where it is: on SIGQUIT its main thread writes its stack to the parent, a frame a
// line, after a line "stack:". Only calls that take no lock and allocate nothing; the unwinder is loaded before the
// child is made (LoadUnwinder), so that it need not be loaded in a child that may hang in the allocator.
void SayStack(int) {
    static const char kHead[] = "stack:\n";
    if (::write(gSay, kHead, sizeof kHead - 1) < 0) return;
    void* frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), gSay);
}
void LoadUnwinder() {
    void* frame[1];
    ::backtrace(frame, 1);
}

// The parent's side of an instance: its words, and the bytes that let it go on. Killed and reaped however the test
// ends.
class TInstance {
public:
    TInstance(const TRole& role, const std::string& file, const std::string& text, const std::array<TSaveStep, 2>& hold) {
        // What it hears comes through a socket, so that a word to an instance that ended fails instead of killing
        // the test with SIGPIPE.
        int say[2], hear[2];
        if (::pipe2(say, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, hear) != 0) {
            const int err = errno;
            ::close(say[0]);
            ::close(say[1]);
            throw std::system_error(err, std::generic_category(), "pipe");
        }
        // Any instance, not only a window: a child made while another thread holds a lock (the allocator's) hangs.
        LoadUnwinder();
        if (const std::string busy = EndPoolThreads(); !busy.empty()) {
            ::close(say[0]);
            ::close(say[1]);
            ::close(hear[0]);
            ::close(hear[1]);
            throw std::runtime_error("no instance can be made while other threads run: " + busy);
        }
        const pid_t pid = test::Fork();
        if (pid == 0) {
            ::close(say[0]);
            ::close(hear[0]);
            gSay = say[1];
            gHear = hear[1];
            struct sigaction tell {};
            tell.sa_handler = SayStack;
            ::sigaction(SIGQUIT, &tell, nullptr);
            Instance(role, file, text, hold);
        }
        child_.Reset(pid);
        ::close(say[1]);
        ::close(hear[1]);
        words_ = say[0];
        go_ = hear[0];
    }
    ~TInstance() {
        if (words_ >= 0) ::close(words_);
        if (go_ >= 0) ::close(go_);
    }
    TInstance(const TInstance&) = delete;
    TInstance& operator=(const TInstance&) = delete;

    // Its next line but the questions it was asked (kept apart); "" once it ended (or said nothing for two minutes: it
    // hangs, and the test fails).
    std::string Next() {
        for (;;) {
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                said_.push_back(line);
                if (line.starts_with("asked ")) {
                    asked_.push_back(line.substr(6));
                    continue;
                }
                return line;
            }
            if (ended_) return "";
            struct pollfd poll {words_, POLLIN, 0};
            const int ready = ::poll(&poll, 1, 120000);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                ADD_FAILURE() << "the instance said nothing for two minutes: " << Said() << "\n" << WhereItHangs();
                ended_ = true;
                return "";
            }
            char chunk[512];
            const ssize_t got = ::read(words_, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) ended_ = true;
            else buffer_.append(chunk, static_cast<size_t>(got));
        }
    }
    // Lets it go on.
    void Go() {
        if (::send(go_, "g", 1, MSG_NOSIGNAL) != 1)
            ADD_FAILURE() << "the instance cannot be told to go on: " << std::strerror(errno);
    }
    // Its last word ("saved", "failed ..."), once it ended; reaped.
    std::string End() {
        std::string last;
        for (std::string line = Next(); !line.empty(); line = Next()) last = line;
        if (!said_.empty()) last = said_.back();
        child_.End();
        return last;
    }
    // The questions its main window asked (title and text), in order.
    const std::vector<std::string>& Asked() const { return asked_; }
    std::string Said() const {
        std::string all;
        for (const std::string& line : said_) all += (all.empty() ? "" : " / ") + line;
        return all;
    }

private:
    // Where the hung instance waits: each of its threads as the kernel tells it (name, state, what it waits in, its
    // stack in the kernel), then its main thread's own stack, which SIGQUIT makes it write.
    std::string WhereItHangs() {
        const pid_t pid = child_.Pid();
        const std::string proc = "/proc/" + std::to_string(pid) + "/task";
        const auto textOf = [](const fs::path& path) { return ProcText(path).value_or("?"); };
        std::string where = "where it waits (pid " + std::to_string(pid) + "):";
        std::error_code ec;
        for (const auto& task : fs::directory_iterator(proc, ec)) {
            const std::string stat = textOf(task.path() / "stat");
            const size_t nameEnd = stat.rfind(')');
            where += "\n  thread " + task.path().filename().string() + " " + textOf(task.path() / "comm") + ", state " +
                     (nameEnd != std::string::npos && nameEnd + 2 < stat.size() ? stat.substr(nameEnd + 2, 1) : "?") +
                     ", waiting in " + textOf(task.path() / "wchan") + "\n" + textOf(task.path() / "stack");
        }
        if (ec) where += " " + proc + ": " + ec.message();
        // Its own stack, as far as it comes within ten seconds (it may hang in the unwinder too).
        std::string told;
        if (::syscall(SYS_tgkill, pid, pid, SIGQUIT) == 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < until) {
                struct pollfd poll {words_, POLLIN, 0};
                if (::poll(&poll, 1, 2000) <= 0) break;
                char chunk[4096];
                const ssize_t got = ::read(words_, chunk, sizeof chunk);
                if (got <= 0) break;
                told.append(chunk, static_cast<size_t>(got));
            }
        }
        return where + "\nwhat it said of its stack: " + (told.empty() ? "nothing" : "\n" + told);
    }

    test::TChildGuard child_;
    int words_ = -1, go_ = -1;
    std::string buffer_;
    std::vector<std::string> said_, asked_;
    bool ended_ = false;
};

// ---- the stranger ----

enum class TThing { EmptyFile, FileWithContent, HardLink, Fifo, Folder, SymbolicLink };
const TThing kThings[] = {TThing::EmptyFile, TThing::HardLink,     TThing::Fifo,
                          TThing::Folder,    TThing::SymbolicLink, TThing::FileWithContent};

// Puts `thing` at `path` as the user this runs as (`linked`: the file a hard link is made of, `file`: the saved file, which
// a symbolic link leads to). True where it could.
bool Put(TThing thing, const std::string& path, const std::string& linked, const std::string& file) {
    switch (thing) {
    case TThing::EmptyFile:
    case TThing::FileWithContent: {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        const bool put = fd >= 0 && (thing == TThing::EmptyFile || ::write(fd, "fremd\n", 6) == 6);
        if (fd >= 0) ::close(fd);
        return put;
    }
    case TThing::HardLink: return ::link(linked.c_str(), path.c_str()) == 0;
    case TThing::Fifo: return ::mkfifo(path.c_str(), 0666) == 0;
    case TThing::Folder: return ::mkdir(path.c_str(), 0777) == 0;
    case TThing::SymbolicLink: return ::symlink(file.c_str(), path.c_str()) == 0;
    }
    return false;
}

// Runs `body` as the stranger in a child; the number of things it put (up to 200), -1 where the child failed.
int AsStranger(const std::function<int()>& body) {
    if (const std::string busy = EndPoolThreads(); !busy.empty())
        throw std::runtime_error("no child can be made while other threads run: " + busy);
    const pid_t child = test::Fork();
    if (child == 0) {
        test::BecomeUser(kStranger);
        ::_exit(std::min(body(), 200));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) <= 200 ? WEXITSTATUS(status) : -1;
}

// Before the saves: under the lock file's name beside the file and in the meeting folder (the row's thing), under lock
// names of a stranger's own there, under the names of a save's temporary files carrying the file's key and the
// folder's, and of a save's other files.
int PlantBefore(const std::string& folder, const std::string& locks, const std::string& file, const std::string& linked,
                TThing fixed) {
    const std::optional<TVorFileKey> key = journal::KeyOfPath(file), folderKey = journal::KeyOfPath(folder);
    if (!key || !folderKey) return 0;
    const std::string lock = journal::LockFileName(folder, *key), meeting = journal::LockFileName(locks, *key);
    int put = Put(fixed, lock, linked, file) + Put(fixed, meeting, linked, file);
    const std::string leaf = fs::path(file).filename().string();
    for (int i = 0; i < 12; ++i) {
        const std::string suffix = std::string(5, 'A' + i) + "0";
        const TThing thing = kThings[i % std::size(kThings)];
        put += Put(thing, lock + "-" + suffix, linked, file) + Put(thing, meeting + "-" + suffix, linked, file);
        std::string temp = journal::TempPattern(folder, leaf, i % 3 == 0 ? *folderKey : *key);
        temp.replace(temp.size() - journal::kSuffixSize, journal::kSuffixSize, suffix);
        put += Put(thing, temp, linked, file);
        const journal::TKind kinds[] = {journal::TKind::Backup, journal::TKind::NewContent, journal::TKind::Record};
        // A process that runs (the test's) and one that ended long ago.
        const uint64_t pid = i % 2 == 0 ? static_cast<uint64_t>(::getppid()) : 1;
        put += Put(thing, journal::NameFor(folder, leaf, kinds[i % 3], {pid, *key, suffix}), linked, file);
    }
    return put;
}

// While a save is held: beside each file of a save the stranger sees, the names of that save's other files, and
// beside each lock file (there and in the meeting folder), more lock names.
int PlantWhileHeld(const std::string& folder, const std::string& locks, const std::string& file,
                   const std::string& linked) {
    int put = 0;
    std::error_code ec;
    std::vector<std::pair<std::string, std::string>> leaves;
    for (const std::string& dir : {folder, locks})
        for (const auto& entry : fs::directory_iterator(dir, ec)) leaves.push_back({dir, entry.path().filename().string()});
    for (const auto& [dir, leaf] : leaves) {
        if (journal::IsLockFileName(leaf)) {
            // The lock's name without a suffix of a save's own, and another.
            const size_t suffix =
                leaf.size() > 7 && leaf[leaf.size() - 7] == '-' && journal::IsLockFileName(leaf.substr(0, leaf.size() - 7))
                    ? 7
                    : 0;
            put += Put(TThing::EmptyFile, dir + "/" + leaf.substr(0, leaf.size() - suffix) + "-ZZZZZ9", linked, file);
            continue;
        }
        const std::optional<journal::TEntry> entry = journal::ParseLeaf(leaf);
        if (!entry || !entry->Key) continue;
        int n = 0;
        for (const journal::TKind kind : {journal::TKind::Backup, journal::TKind::NewContent, journal::TKind::Record}) {
            const std::string sibling = journal::NameFor(dir, entry->Stem, kind, entry->Id());
            if (::access(sibling.c_str(), F_OK) != 0 && errno == ENOENT)
                put += Put(kThings[n++ % std::size(kThings)], sibling, linked, file);
        }
    }
    return put;
}

// Makes names in the meeting folder until it takes no more (the file system's inodes all used); how many it made, 200
// at most in the count.
int FillUp(const std::string& locks) {
    int made = 0;
    for (;; ++made) {
        const std::string name = locks + "/filled-" + std::to_string(made);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return errno == ENOSPC ? std::min(made, 200) : -1;
        ::close(fd);
    }
}

// The program's save of `text` over the file as `user`, with `cache` for its cache folder, meeting the others at
// `locks`, in a child; killed at `killAt` where given. "saved", "killed", or what it failed with.
std::string SaveAs(uid_t user, const std::string& cache, const std::string& locks, const std::string& file,
                   const std::string& text, std::optional<TSaveStep> killAt = std::nullopt) {
    if (const std::string busy = EndPoolThreads(); !busy.empty()) return "no child while other threads run: " + busy;
    int said[2];
    if (::pipe2(said, O_CLOEXEC) != 0) return std::string("pipe: ") + std::strerror(errno);
    const pid_t child = test::Fork();
    if (child == 0) {
        ::close(said[0]);
        MeetAt(locks);
        test::BecomeUser(user);
        ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        SetFallbackBackupFolder("");
        std::string word = "saved";
        if (killAt) {
            word = test::SaveKilledAt(*killAt, 0, [&] { WriteDocumentFile(file, text, "UTF8"); }) ? "killed"
                                                                                                   : "not killed";
        } else {
            try {
                WriteDocumentFile(file, text, "UTF8");
            } catch (const std::exception& e) {
                word = std::string("failed: ") + e.what();
            }
        }
        const ssize_t wrote = ::write(said[1], word.data(), word.size());
        ::_exit(wrote == static_cast<ssize_t>(word.size()) ? 0 : 1);
    }
    ::close(said[1]);
    std::string word;
    char chunk[512];
    for (ssize_t got = 0; (got = ::read(said[0], chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        word.append(chunk, static_cast<size_t>(got));
    }
    ::close(said[0]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return word;
}

// The marks a file may carry beyond its owner, group, mode and ACL: inode flags (no dump, no access times, synchronous
// writes) and extended attributes of a user's and of root's.
constexpr int kMarkFlags = FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL;
const char* const kUserAttribute = "user.origin";
const char* const kRootAttribute = "trusted.tag";

// Gives the open file the marks; an error where the file system keeps them not.
std::string Mark(int fd) {
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return std::string("FS_IOC_GETFLAGS: ") + std::strerror(errno);
    flags |= kMarkFlags;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) return std::string("FS_IOC_SETFLAGS: ") + std::strerror(errno);
    if (::fsetxattr(fd, kUserAttribute, "the team's", 10, 0) != 0) return std::string(kUserAttribute) + ": " + std::strerror(errno);
    if (::fsetxattr(fd, kRootAttribute, "root's", 6, 0) != 0) return std::string(kRootAttribute) + ": " + std::strerror(errno);
    return "";
}

// Whether a save holds the lock of the file with `key` in the meeting folder: a lock file under its name (or its name
// and a suffix of a save's own) that is no stranger's, write-locked.
bool LockHeldIn(const std::string& locks, const TVorFileKey& key) {
    const std::string leaf = fs::path(journal::LockFileName(locks, key)).filename().string();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(locks, ec)) {
        const std::string name = entry.path().filename().string();
        struct stat st {};
        if (!name.starts_with(leaf) || !journal::IsLockFileName(name) || ::lstat(entry.path().c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid == kStranger)
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type == F_WRLCK;
        ::close(fd);
        if (held) return true;
    }
    return false;
}

// The owner's own save by renaming, as another program makes it: a new file of the owner's and the file's group, with
// the text, whose ACL is the file's but for the named user, whom it lets read and no longer write; renamed over the
// name. No one may read it who could not read the file. In a child, as the owner; true where done.
bool ReplaceByNarrower(const std::string& file, const std::string& text) {
    using namespace test::acl;
    const std::string acl = RawAcl({{U0, 6, kNone},
                                    {U, 4, kNamed},
                                    {G0, 6, kNone},
                                    {G, 4, kReaders},
                                    {G, 0, kStrangers},
                                    {M, 6, kNone},
                                    {O, 6, kNone}});
    const pid_t child = test::Fork();
    if (child == 0) {
        test::BecomeUser(kOwner);
        const std::string temp = file + ".owners-new";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) ::_exit(1);
        if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(2);
        if (::fchown(fd, static_cast<uid_t>(-1), kTeam) != 0) ::_exit(3);
        if (::fsetxattr(fd, "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) ::_exit(4);
        if (::fsync(fd) != 0) ::_exit(5);
        ::close(fd);
        ::_exit(::rename(temp.c_str(), file.c_str()) == 0 ? 0 : 6);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- the test ----

// What an instance's last word says of its failure: the failure and the error number ("failed F E: ..."); -1 where it
// says none.
std::pair<int, int> FailureOf(const std::string& said) {
    int failure = -1, error = -1;
    if (std::sscanf(said.c_str(), "failed %d %d", &failure, &error) != 2) return {-1, -1};
    return {failure, error};
}

class SavesTogetherTest : public AppTest, public ::testing::WithParamInterface<size_t> {
protected:
    static bool Users() {
        return test::EnsureTestUser(kOwner, kUsers, {kTeam}) && test::EnsureTestUser(kMember, kUsers, {kTeam}) &&
               test::EnsureTestUser(kNamed, kUsers) && test::EnsureTestUser(kOtherWriter, kUsers) &&
               test::EnsureTestUser(kStranger, kUsers, {kStrangers}) && test::EnsureTestUser(kReader, kUsers, {kReaders});
    }
};

// The file, as the kernel and the system see it, through one descriptor.
struct TFileState {
    bool Opened = false;
    uid_t Owner = 0;
    gid_t Group = 0;
    mode_t Mode = 0;
    ino_t Inode = 0;
    nlink_t Links = 0;
    std::optional<std::string> Acl;
    std::optional<int> Flags;
    std::map<std::string, std::string> Attributes;  // every other extended attribute
    std::string Bytes;
};
TFileState StateOf(const std::string& path) {
    const test::TOneDescriptor file(path);
    TFileState state;
    state.Opened = file.Regular();
    if (!state.Opened) return state;
    state.Owner = file.Stat().st_uid;
    state.Group = file.Stat().st_gid;
    state.Mode = file.Stat().st_mode & 07777;
    state.Inode = file.Stat().st_ino;
    state.Links = file.Stat().st_nlink;
    state.Acl = file.Attribute("system.posix_acl_access");
    state.Flags = file.Flags();
    state.Attributes = file.Attributes();
    state.Attributes.erase("system.posix_acl_access");
    state.Bytes = file.Bytes();
    return state;
}

std::string Names(const std::map<std::string, std::string>& attributes) {
    std::string names;
    for (const auto& [name, value] : attributes) names += (names.empty() ? "" : ", ") + name + "=" + value;
    return "{" + names + "}";
}

void SetAcl(const std::string& path, const char* name, const std::string& acl) {
    ASSERT_EQ(::setxattr(path.c_str(), name, acl.data(), acl.size(), 0), 0) << path << " " << name << ": "
                                                                            << std::strerror(errno);
}

// The names in `folder` of a save's files or lock files that belong to a user other than the stranger.
std::vector<std::string> SaversFilesIn(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        const std::string leaf = entry.path().filename().string();
        if (!journal::IsLockFileName(leaf) && !journal::ParseLeaf(leaf)) continue;
        struct stat st {};
        if (::lstat(entry.path().c_str(), &st) == 0 && st.st_uid != kStranger && S_ISREG(st.st_mode) &&
            st.st_nlink == 1)
            found.push_back(entry.path().string());
    }
    return found;
}

TEST_P(SavesTogetherTest, OneSaveAtATimeTheFileStaysAsItWasAndAStrangerChangesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root and users of the system's own";
    ASSERT_TRUE(Users());
    const size_t index = GetParam();
    const TRow& row = kRows[index];
    using namespace test::acl;

    // The folders: the test's own may be passed through; each cache folder is its user's, in a folder of root's.
    ASSERT_EQ(::chmod(dir_.path().toStdString().c_str(), 0755), 0);
    const std::string top = Path("row"), folder = top + "/dir", file = folder + "/doc.txt";
    const std::string link = folder + "/doc-link.txt", linked = top + "/writers-own.txt", locks = top + "/locks";
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(locks.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(locks.c_str(), 01777), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    switch (row.Folder) {
    case Plain:
        ASSERT_EQ(::chown(folder.c_str(), kOwner, kTeam), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
        break;
    case Sticky:
        ASSERT_EQ(::chown(folder.c_str(), kOwner, kTeam), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
        break;
    case SetGid: {
        ASSERT_EQ(::chown(folder.c_str(), kOwner, kTeam), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
        // The stranger may make files here; every new file would let the stranger read and write it.
        const std::string acl =
            RawAcl({{U0, 7, kNone}, {U, 7, kStranger}, {G0, 7, kNone}, {M, 7, kNone}, {O, 5, kNone}});
        SetAcl(folder, "system.posix_acl_access", acl);
        SetAcl(folder, "system.posix_acl_default", acl);
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        ASSERT_NE(st.st_mode & S_ISGID, 0u);
        break;
    }
    case AclGranted:
        ASSERT_EQ(::chown(folder.c_str(), kOwner, kUsers), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        SetAcl(folder, "system.posix_acl_access",
               RawAcl({{U0, 7, kNone},
                       {U, 7, kMember},
                       {U, 7, kNamed},
                       {U, 7, kOtherWriter},
                       {U, 7, kStranger},
                       {G0, 5, kNone},
                       {M, 7, kNone},
                       {O, 5, kNone}}));
        break;
    case Open:
        ASSERT_EQ(::chown(folder.c_str(), kOwner, kTeam), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        break;
    }
    if (HasFatalFailure()) return;
    // The owner's file, which its group, a user its ACL names and everyone else may write; the readers' group may only
    // read it, the strangers' group nothing.
    WriteBytes(file, TextOf('o', 4000));
    ASSERT_EQ(::chown(file.c_str(), kOwner, kTeam), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    SetAcl(file, "system.posix_acl_access",
           RawAcl({{U0, 6, kNone},
                   {U, 6, kNamed},
                   {G0, 6, kNone},
                   {G, 4, kReaders},
                   {G, 0, kStrangers},
                   {M, 6, kNone},
                   {O, 6, kNone}}));
    if (HasFatalFailure()) return;
    if (row.Marks == Marked) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::string error = Mark(fd);
        ::close(fd);
        if (!error.empty()) GTEST_SKIP() << "the test folder's file system keeps no inode flags or attributes: " << error;
    }
    if (row.File == Links) {
        ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    }
    // A file of a user who may write the saved one, which the stranger may read and write, and so link.
    WriteBytes(linked, "the writer's own\n");
    ASSERT_EQ(::chown(linked.c_str(), kOtherWriter, kUsers), 0);
    ASSERT_EQ(::chmod(linked.c_str(), 0666), 0);
    // The meeting folder: where it takes no new name, a tmpfs of its own (which the stranger fills below).
    std::optional<test::TTmpfsMount> tiny;
    if (row.Meeting == Full) {
        tiny.emplace(locks, "size=64k,nr_inodes=128,mode=1777", MS_NOSUID | MS_NODEV);
        if (!tiny->Mounted) GTEST_SKIP() << "cannot mount a tmpfs for a full meeting folder: " << std::strerror(errno);
    }
    if (row.Space == Sandboxed && !UserNamespacesAllowed(kStranger))
        GTEST_SKIP() << "this system lets no user but root enter a user namespace of its own";

    // The instances: the row's saver and the second, their cache folders; which is held, which runs in a user
    // namespace, which saves through a main window that asks before saving over a changed file.
    const uid_t first = UserOf(row.Saver);
    const uid_t second = SecondOf(row);
    const auto cacheOf = [&](const std::string& name, uid_t owner) {
        const std::string path = top + "/" + name;
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(::chown(path.c_str(), owner, kUsers), 0);
        return TCacheHome{path, "", locks, ""};
    };
    TRole one, two;
    one.User = first;
    two.User = second;
    switch (row.Caches) {
    case Same: one.Cache = two.Cache = cacheOf("cache", first); break;
    case Different:
        one.Cache = cacheOf("cache-1", first);
        two.Cache = cacheOf("cache-2", second);
        break;
    case None: one.Cache = two.Cache = {"", top + "/no-home", locks, ""}; break;
    }
    const bool firstHeld = row.Held == Saver;
    one.Held = firstHeld;
    two.Held = !firstHeld;
    (SandboxedSecond(row) ? two : one).Sandboxed = row.Space == Sandboxed;
    two.Window = row.Changed != Kept;
    if (two.Window) two.Cache.Config = cacheOf("config", second).Xdg;

    // As it was: the file, and what the kernel lets each user do with it.
    const std::vector<uid_t> users = {kOwner, kMember, kNamed, kOtherWriter, kStranger, kReader};
    test::TKernelProbe kernel(users);
    std::vector<int> mayBefore = kernel.Access({file});
    ASSERT_EQ(mayBefore.size(), users.size());
    TFileState before = StateOf(file);
    ASSERT_TRUE(before.Opened);
    ASSERT_TRUE(before.Acl.has_value());
    if (row.Marks == Marked) {
        ASSERT_TRUE(before.Flags && (*before.Flags & kMarkFlags) == kMarkFlags);
        ASSERT_EQ(before.Attributes.count(kRootAttribute), 1u);
    }
    const TFileState linkedBefore = StateOf(linked);

    // The second opens the file first where its owner replaces it before the second saves.
    const std::array<TSaveStep, 2> hold = HeldSteps(index);
    const std::string firstText = TextOf('a', 5000), secondText = TextOf('b', 4500);
    std::optional<TInstance> secondFirst;
    if (row.Changed != Kept) {
        secondFirst.emplace(two, file, secondText, hold);
        ASSERT_EQ(secondFirst->Next(), "read") << secondFirst->Said();
    }
    // A member's in-place save killed once its new content is complete (before its record is written, or after), then
    // the owner's save, which goes by renaming where it can. Whatever the saves do to the file's name and inode, the
    // killed save's copies stay until a person answers about them. A save by renaming of a user who may not read every
    // attribute (root's trusted ones) need not keep those.
    bool mayLoseRootsAttributes = false;
    std::vector<std::string> killedSaves;
    if (row.Before == KilledBefore) {
        const TSaveStep killAt = index % 2 == 0 ? TSaveStep::stContentSynced : TSaveStep::stRecordNamed;
        const std::string killed =
            SaveAs(kMember, cacheOf("cache-killed", kMember).Xdg, locks, file, TextOf('k', 4200), killAt);
        ASSERT_EQ(killed, "killed") << "the member's save at " << StepName(killAt);
        const ino_t inode = StateOf(file).Inode;
        const std::string saved = SaveAs(kOwner, cacheOf("cache-owner", kOwner).Xdg, locks, file, TextOf('p', 4100));
        ASSERT_EQ(saved, "saved") << "the owner's save after the killed one";
        mayLoseRootsAttributes = StateOf(file).Inode != inode;
        for (const std::string& name : SaversFilesIn(top)) {
            const std::optional<journal::TEntry> entry = journal::ParseLeaf(fs::path(name).filename().string());
            if (entry && (entry->Kind == journal::TKind::Backup || entry->Kind == journal::TKind::NewContent))
                killedSaves.push_back(name);
        }
        EXPECT_FALSE(killedSaves.empty()) << "the killed save kept no copy";
    }
    // The owner's save before the second's, as the program makes it under the owner's HOME by root (who alone reads the
    // attributes only root may set, and keeps them): a new file with the file's owner, group, mode, ACL, flags and
    // attributes renamed over the name, or the text written in place where the file has other links.
    if (row.Changed == Replaced) {
        const ino_t inode = StateOf(file).Inode;
        const std::string replaced = SaveAs(0, cacheOf("cache-owners-root", 0).Xdg, locks, file, TextOf('r', 3900));
        ASSERT_EQ(replaced, "saved") << "the owner's save before the second's";
        EXPECT_EQ(StateOf(file).Inode == inode, row.File == Links)
            << "the owner's save " << (row.File == Links ? "did not write through the links" : "went in place");
    }
    // The owner's narrower file in the file's place: from here on it is the file as it was, which the second, the user
    // its ACL names, may still read but no longer write, the kernel says, while the row's saver still may write it.
    if (row.Changed == ReplacedUnwritable) {
        ASSERT_TRUE(ReplaceByNarrower(file, TextOf('n', 3800))) << "the owner's narrower file";
        before = StateOf(file);
        mayBefore = kernel.Access({file});
        ASSERT_EQ(mayBefore.size(), users.size());
        const auto may = [&](uid_t user, int what) {
            const size_t at = std::find(users.begin(), users.end(), user) - users.begin();
            return at < users.size() && (mayBefore[at] & what) != 0;
        };
        const auto mayWrite = [&](uid_t user) { return may(user, 2); };
        ASSERT_TRUE(may(second, 4)) << "the second may not read the owner's narrower file";
        ASSERT_FALSE(mayWrite(second)) << "the second may still write the owner's narrower file";
        ASSERT_TRUE(mayWrite(first)) << "the row's saver may not write the owner's narrower file";
    }
    // The savers' files there are now, the killed save's.
    const std::vector<std::string> beforeSaves = SaversFilesIn(top);
    std::optional<TImmutableFolder> immutable;
    if (row.File == NoNewFiles) {
        immutable.emplace(folder);
        ASSERT_TRUE(immutable->Made) << "the file system keeps no immutable flag";
    }

    // The instances open the file (the second had, where it was replaced since).
    const TFileState opened = StateOf(file);
    const std::string& old = opened.Bytes;
    const std::optional<TVorFileKey> key = journal::KeyOfPath(file);
    ASSERT_TRUE(key.has_value());
    TInstance one_(one, file, firstText, hold);
    ASSERT_EQ(one_.Next(), "read") << one_.Said();
    std::optional<TInstance> secondLater;
    if (!secondFirst) {
        secondLater.emplace(two, file, secondText, hold);
        ASSERT_EQ(secondLater->Next(), "read") << secondLater->Said();
    }
    TInstance& two_ = secondFirst ? *secondFirst : *secondLater;
    TInstance& held = firstHeld ? one_ : two_;
    TInstance& other = firstHeld ? two_ : one_;
    const std::string& heldText = firstHeld ? firstText : secondText;
    const std::string& otherText = firstHeld ? secondText : firstText;

    // The stranger plants; the held save starts and stops at its step; the stranger plants beside its files; the other
    // save starts, and the held one goes on once the other waits or has ended.
    const int plantedBefore =
        AsStranger([&] { return PlantBefore(folder, locks, file, linked, kThings[index % std::size(kThings)]); });
    ASSERT_GE(plantedBefore, 0);
    const bool strangerMayPlant = row.File != NoNewFiles && row.Folder != Plain;
    EXPECT_GT(plantedBefore, strangerMayPlant ? 45 : 10) << "the stranger could not plant";
    // And fills the meeting folder until it takes no new name.
    int filled = 0;
    if (row.Meeting == Full) {
        filled = AsStranger([&] { return FillUp(locks); });
        ASSERT_GT(filled, 0) << "the stranger could not fill the meeting folder";
        const int fd = ::open((locks + "/one-more").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_LT(fd, 0) << "the meeting folder still takes a name";
        if (fd >= 0) ::close(fd);
    }
    held.Go();
    const std::string heldSaid = held.Next();
    const bool wasHeld = heldSaid.starts_with("held ");
    // Held, the save holds the lock every other instance looks for, in the meeting folder where it takes names, whatever
    // user namespace the saver is in.
    const bool meetingLockHeld = wasHeld && key && LockHeldIn(locks, *key);
    int plantedWhileHeld = 0;
    if (wasHeld) plantedWhileHeld = AsStranger([&] { return PlantWhileHeld(folder, locks, file, linked); });
    ASSERT_GE(plantedWhileHeld, 0);
    other.Go();
    const std::string otherSaid = other.Next();
    const bool otherWaited = otherSaid == "waits";
    if (wasHeld) held.Go();
    const std::string heldEnd = held.End(), otherEnd = other.End(), &twoEnd = firstHeld ? otherEnd : heldEnd;
    const bool heldSaved = heldEnd == "saved", otherSaved = otherEnd == "saved";
    const std::string story = std::string("held ") + (firstHeld ? "the row's saver" : "the second") + " (" +
                              std::to_string(firstHeld ? first : second) + ") at " + StepName(hold[0]) + " or " +
                              StepName(hold[1]) + "; it said: " + held.Said() + "; the other (" +
                              std::to_string(firstHeld ? second : first) + ") said: " + other.Said() +
                              "; the stranger planted " + std::to_string(plantedBefore) + " and " +
                              std::to_string(plantedWhileHeld) + (row.Meeting == Full ? " and filled the meeting folder with " + std::to_string(filled) : "");
    SCOPED_TRACE(story);
    std::printf("row %zu: %s\n", index, story.c_str());

    // Checked once everyone stopped, through one descriptor.
    immutable.reset();
    // Whether the second's main window asked or said something that begins with `start` and holds `part`.
    const auto asked = [&](const std::string& start, const std::string& part) {
        return std::any_of(two_.Asked().begin(), two_.Asked().end(), [&](const std::string& question) {
            return question.starts_with(start) && question.find(part) != std::string::npos;
        });
    };
    // The second, whose file its owner replaced, was asked whether to save over it, and said Ja; unless the meeting
    // folder takes no lock file: then its save fails before it looks at the file, and says why.
    if (row.Changed == Replaced) {
        const bool noLock = row.Meeting == Full && twoEnd.starts_with("failed") &&
                            asked("Schreibfehler", "lässt sich keine Sperrdatei anlegen oder sperren");
        EXPECT_TRUE(asked("Datei geändert", "") || noLock)
            << "the second's main window did not ask \"Datei geändert\", nor said that no lock file can be made";
    }
    // The second, whose file its owner replaced by one it may not write, was asked nothing whose Ja could not write
    // it: its save failed at once, saying first that the file is unchanged and its text still in the window, then why.
    if (row.Changed == ReplacedUnwritable) {
        EXPECT_FALSE(asked("Datei geändert", "")) << "the second was asked whether to save over a file it may not write";
        EXPECT_EQ(two_.Asked().size(), 1u) << "the second's main window said more than its refusal";
        EXPECT_TRUE(twoEnd.starts_with("failed")) << twoEnd;
        EXPECT_TRUE(asked("Schreibfehler: Die Datei „" + file + "“ ist unverändert; Ihr Text ist weiterhin im Fenster. ",
                          "die schreibgeschützt ist oder die Sie nicht schreiben dürfen"))
            << "the second's refusal does not begin with the file unchanged and say why";
    }
    const TFileState after = StateOf(file);
    ASSERT_TRUE(after.Opened) << "the file is gone";
    // One at a time: the other saved only where it waited for the held one, or the held one was never held.
    if (otherSaved && wasHeld) {
        EXPECT_TRUE(otherWaited) << "the other save went through while the held one held its step";
    }
    // Both only where the other, a main window, waited and was then asked whether to save over what the held one wrote
    // (its one Ja): the person saw the change and chose to write over it.
    const bool overwroteKnowingly = row.Changed == Replaced && !firstHeld && otherWaited;
    EXPECT_FALSE(heldSaved && otherSaved && !overwroteKnowingly) << "both saves reported success";
    // One text whole: the one whose save reported success, else the old one.
    const bool whole = after.Bytes == old || after.Bytes == heldText || after.Bytes == otherText;
    EXPECT_TRUE(whole) << "the file holds no text whole (" << after.Bytes.size() << " bytes, starting "
                       << after.Bytes.substr(0, 40) << ")";
    if (heldSaved && otherSaved) {
        EXPECT_TRUE(after.Bytes == otherText) << "the other save wrote over the held one's, its text is not the file's";
    } else if (heldSaved && !otherSaved) {
        EXPECT_TRUE(after.Bytes == heldText) << "the held save reported success, its text is not the file's";
    } else if (otherSaved && !heldSaved) {
        EXPECT_TRUE(after.Bytes == otherText) << "the other save reported success, its text is not the file's";
    } else if (!heldSaved && !otherSaved) {
        EXPECT_TRUE(after.Bytes == old) << "no save reported success, yet the file changed";
    }
    // The other took the lock while the held save held it where it found the file changed without having waited for
    // it: nothing but a save under the lock can have changed it, unless the held one had put its new file under the
    // name already (which the other sees before it takes the lock).
    const bool nameTaken = heldSaid == std::string("held ") + StepName(TSaveStep::stRenamed) ||
                           heldSaid == std::string("held ") + StepName(TSaveStep::stFolderSynced);
    // Until its new file took the name (its lock then goes with the old file), the held save holds its lock in the
    // meeting folder where that takes names.
    if (wasHeld && row.Meeting == Roomy && !nameTaken) {
        EXPECT_TRUE(meetingLockHeld) << "the held save holds no lock in the meeting folder";
    }
    if (wasHeld && !otherWaited && !nameTaken) {
        EXPECT_NE(FailureOf(otherEnd).first, static_cast<int>(ffChanged))
            << "the other save took the lock while the held one held it";
    }
    // A stranger's names never stop a save: the held save started when no other save ran, and no name a save takes
    // is a stranger's to take first. The held save fails only for want of a folder of its user's own (for the copies
    // or the note of an in-place save), or where the other broke in.
    EXPECT_FALSE(heldEnd.starts_with("failed blocked") || heldSaid.starts_with("gives up"))
        << "something in the lock's way stopped the held save";
    EXPECT_NE(FailureOf(heldEnd).second, EEXIST) << "a stranger's name stopped the held save";
    EXPECT_NE(FailureOf(otherEnd).second, EEXIST) << "a stranger's name stopped the other save";
    // Where the meeting folder takes no name, a save may fail before it changes anything for want of a lock; in a user
    // namespace, for the ids it does not have; a main window says why in its own words.
    const bool anyReason = row.Meeting == Full || SandboxedHeld(row) || (row.Changed == Replaced && !firstHeld);
    if (!heldSaved && !(otherSaved && !otherWaited) && !anyReason) {
        const int failure = FailureOf(heldEnd).first;
        EXPECT_TRUE(failure == static_cast<int>(ffForeignFolder) || failure == static_cast<int>(ffNoNote))
            << "the held save failed";
    }
    // The file is the owner's as before.
    EXPECT_EQ(after.Owner, before.Owner);
    EXPECT_EQ(after.Group, before.Group);
    EXPECT_EQ(after.Mode, before.Mode);
    EXPECT_TRUE(after.Acl == before.Acl) << "its ACL changed";
    if (row.File != OneLink) {
        EXPECT_EQ(after.Inode, opened.Inode) << "written in place";
    }
    // Its flags and attributes as before: the attributes only root may read kept by every save but one by renaming of
    // a user who cannot read them.
    EXPECT_EQ(after.Flags, before.Flags) << "its inode flags changed";
    const auto readsAll = [&](const TRole& role) { return role.User == 0 && !role.Sandboxed; };
    const TRole& heldRole = firstHeld ? one : two;
    const TRole& otherRole = firstHeld ? two : one;
    mayLoseRootsAttributes = mayLoseRootsAttributes || (after.Inode != opened.Inode &&
                                                        ((heldSaved && !readsAll(heldRole)) ||
                                                         (otherSaved && !readsAll(otherRole))));
    std::map<std::string, std::string> attributes = after.Attributes, attributesBefore = before.Attributes;
    if (mayLoseRootsAttributes) {
        std::erase_if(attributes, [](const auto& a) { return a.first.starts_with("trusted."); });
        std::erase_if(attributesBefore, [](const auto& a) { return a.first.starts_with("trusted."); });
    }
    EXPECT_TRUE(attributes == attributesBefore) << "its extended attributes changed: " << Names(attributesBefore)
                                                << " before, " << Names(after.Attributes) << " after";
    EXPECT_EQ(after.Links, before.Links);
    if (row.File == Links) {
        const TFileState other = StateOf(link);
        EXPECT_EQ(other.Inode, after.Inode);
        EXPECT_TRUE(other.Bytes == after.Bytes);
    }
    // Everyone may read and write it as before, the kernel says.
    const std::vector<int> mayAfter = kernel.Access({file});
    ASSERT_EQ(mayAfter.size(), users.size());
    for (size_t u = 0; u < users.size(); ++u) {
        EXPECT_EQ(mayAfter[u], mayBefore[u]) << "user " << users[u] << " (4 read, 2 write, 1 both)";
    }
    // The file whose hard link the stranger planted was not written through it.
    const TFileState linkedAfter = StateOf(linked);
    EXPECT_TRUE(linkedAfter.Bytes == linkedBefore.Bytes && linkedAfter.Mode == linkedBefore.Mode &&
                linkedAfter.Owner == linkedBefore.Owner)
        << "the writer's own file changed";
    // No lock file or temporary file of the savers stays, nor another file of a save that did not say it kept it; the
    // killed save's files stay (its lock files but in the meeting folder, where a save of its user's removes them).
    const bool kept = heldEnd.find(" kept:") != std::string::npos || otherEnd.find(" kept:") != std::string::npos;
    const bool memberSaved = one.User == kMember || two.User == kMember;
    std::vector<std::string> keptCopies;
    for (const std::string& name : SaversFilesIn(top)) {
        const std::string leaf = fs::path(name).filename().string();
        const std::optional<journal::TEntry> entry = journal::ParseLeaf(leaf);
        const bool copy = entry && (entry->Kind == journal::TKind::Backup || entry->Kind == journal::TKind::NewContent);
        if (copy && fs::path(name).parent_path() == fs::path(folder)) keptCopies.push_back(name);
        if (std::find(beforeSaves.begin(), beforeSaves.end(), name) != beforeSaves.end()) {
            EXPECT_FALSE(memberSaved && journal::IsLockFileName(leaf) && fs::path(name).parent_path() == fs::path(locks))
                << "the killed save's idle lock file stays after its user's save: " << name;
            continue;
        }
        const bool kind = entry && entry->Kind != journal::TKind::Temporary && entry->Kind != journal::TKind::Note;
        EXPECT_TRUE(kept && kind) << "left behind: " << name;
    }
    for (const std::string& name : killedSaves) {
        EXPECT_TRUE(fs::exists(name)) << "the killed save's copy is gone unasked: " << name;
    }

    // The next opening, through the main window (root's, which sees every save beside the file), names every copy kept
    // beside the file; it is answered Abbrechen, which changes nothing.
    if (keptCopies.empty()) return;
    const std::string rootCache = top + "/cache-root";
    ASSERT_EQ(::mkdir(rootCache.c_str(), 0700), 0);
    SetFallbackBackupFolder(rootCache);
    SetSaveLockFolder(locks);
    Start();
    ui_.OnTaskDialog = [this](const TTaskDialogRequest& question) {
        if (question.Buttons != std::vector<int>{mrOk} || !question.CustomButtons.empty())
            ui_.TaskAnswers.push_front(mrCancel);
    };
    ui_.OpenAnswers = {QStringList{QString::fromStdString(file)}};
    Trigger("actDateiOeffnen");
    SetFallbackBackupFolder("");
    SetSaveLockFolder("");
    std::string told;
    for (const TTaskDialogRequest& dialog : ui_.TaskDialogs)
        told += dialog.Title.toStdString() + ": " + dialog.Text.toStdString() + "\n";
    for (const std::string& copy : keptCopies) {
        EXPECT_NE(told.find(copy), std::string::npos) << "the next opening does not name " << copy << "; it said: " << told;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SavesTogetherTest, ::testing::Range<size_t>(0, std::size(kRows)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             const TRow& row = kRows[info.param];
                             char index[8];
                             std::snprintf(index, sizeof index, "%02zu", info.param);
                             return std::string("Row") + index + "_" + kSaverNames[static_cast<int>(row.Saver)] +
                                    "In" + kFolderNames[static_cast<int>(row.Folder)] + "_" +
                                    kFileNames[static_cast<int>(row.File)] + "_" +
                                    kCacheNames[static_cast<int>(row.Caches)] + "_" +
                                    kSecondNames[static_cast<int>(row.Second)] + "_" +
                                    kHeldNames[static_cast<int>(row.Held)] +
                                    (row.Changed == Replaced ? "_ReplacedBeforeJa" : "") +
                                    (row.Changed == ReplacedUnwritable ? "_ReplacedByOneTheSecondMayNotWrite" : "") +
                                    (row.Meeting == Full ? "_FullMeetingFolder" : "") +
                                    (row.Space == Sandboxed ? "_Sandboxed" : "") +
                                    (row.Before == KilledBefore ? "_KilledInPlaceThenRenamed" : "") +
                                    (row.Marks == Marked ? "_FlagsAndAttributes" : "");
                         });

// ---- the owner's saves of set-id files, and files put under the name that no answer could write ----

// How the owner's main window saves: the file by renaming, in place (it has a second link), or on Ja to "Datei
// geändert" the file root put in its place meanwhile with the same owner, group and mode, or with those and an ACL entry
// that names a member of its group with what the group gives (the same people may read and write it). Or root put a
// file under the name that no answer could write: append only (chattr +a), or one that lets more users write it than
// the file did, by its mode or by an ACL entry, while everyone may read both.
enum class TOwnersWay { Renaming, InPlace, AfterJa, SameWritersByAcl, AppendOnly, MoreWritersByMode, MoreWritersByAcl };
struct TOwnersRow {
    const char* Name;
    mode_t Mode;  // the file's, as the owner opens it
    TOwnersWay Way;
};
const TOwnersRow kOwnersRows[] = {
    {"SetUid4660_Renaming", 04660, TOwnersWay::Renaming},
    {"SetUid4660_InPlace", 04660, TOwnersWay::InPlace},
    {"SetUid4660_AfterJa", 04660, TOwnersWay::AfterJa},
    {"SetGid2670_Renaming", 02670, TOwnersWay::Renaming},
    {"SetGid2670_InPlace", 02670, TOwnersWay::InPlace},
    {"SetGid2670_AfterJa", 02670, TOwnersWay::AfterJa},
    {"BothSetIds6770_Renaming", 06770, TOwnersWay::Renaming},
    {"BothSetIds6770_InPlace", 06770, TOwnersWay::InPlace},
    {"BothSetIds6770_AfterJa", 06770, TOwnersWay::AfterJa},
    {"TeamFile0660_ReplacedByOneWhoseAclNamesAMemberOfItsGroup", 0660, TOwnersWay::SameWritersByAcl},
    {"ReplacedByAnAppendOnlyFile", 0644, TOwnersWay::AppendOnly},
    {"ReplacedByAFileItsGroupMayWrite", 0644, TOwnersWay::MoreWritersByMode},
    {"ReplacedByAFileAnAclEntryLetsAMemberWrite", 0644, TOwnersWay::MoreWritersByAcl},
};

class OwnersSavesTest : public AppTest, public ::testing::WithParamInterface<size_t> {};

// A file of the owner's and its group's with `mode` (set after the owner, which would clear set-id bits), made by
// root, who keeps them whatever it writes.
void MakeOwnersFile(const std::string& path, const std::string& text, mode_t mode) {
    WriteBytes(path, text);
    ASSERT_EQ(::chown(path.c_str(), kOwner, kTeam), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// The owner's folder in `top`, shared with its group, and in it the owner's `file` with `mode`; the owner's cache
// folder (for an in-place save's note) and settings folder; the meeting folder of the save locks, open to everyone as
// the machine's. `owner`: the owner's main window, its folders those.
void MakeOwnersFolders(const std::string& top, const std::string& folder, const std::string& file, mode_t mode,
                       TRole& owner) {
    const std::string locks = top + "/locks";
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(locks.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(locks.c_str(), 01777), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), kOwner, kTeam), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);
    const auto ownersFolder = [&](const std::string& name) {
        const std::string path = top + "/" + name;
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(::chown(path.c_str(), kOwner, kUsers), 0);
        return path;
    };
    owner.User = kOwner;
    owner.Window = true;
    owner.Cache = {ownersFolder("cache"), "", locks, ownersFolder("config")};
    MakeOwnersFile(file, TextOf('o', 300), mode);
}

TEST_P(OwnersSavesTest, KeepTheSetIdBitsAndAskNothingAboutAFileNoAnswerCouldWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root and users of the system's own";
    ASSERT_TRUE(test::EnsureTestUser(kOwner, kUsers, {kTeam}) && test::EnsureTestUser(kMember, kUsers, {kTeam}));
    const TOwnersRow& row = kOwnersRows[GetParam()];
    using namespace test::acl;
    using enum TOwnersWay;

    ASSERT_EQ(::chmod(dir_.path().toStdString().c_str(), 0755), 0);
    const std::string top = Path("row"), folder = top + "/dir", file = folder + "/doc.txt";
    TRole owner;
    MakeOwnersFolders(top, folder, file, row.Mode, owner);
    if (HasFatalFailure()) return;
    if (row.Way == InPlace) {
        ASSERT_EQ(::link(file.c_str(), (folder + "/doc-link.txt").c_str()), 0);
    }
    ASSERT_EQ(StateOf(file).Mode, row.Mode) << "the test's disk keeps no set-id bits";

    const std::string text = TextOf('n', 320);
    TInstance window(owner, file, text, {});
    ASSERT_EQ(window.Next(), "read") << window.Said();

    // Root puts another file under the name, of the owner and its group.
    const std::string swap = folder + "/swap.tmp";
    std::optional<TAppendOnly> appendOnly;
    if (row.Way != Renaming && row.Way != InPlace) {
        const mode_t mode = row.Way == MoreWritersByMode ? 0664 : row.Mode;
        MakeOwnersFile(swap, TextOf('r', 280), mode);
        if (row.Way == MoreWritersByAcl) {
            // Everyone may read the file already; the entry lets the member write it too.
            SetAcl(swap, "system.posix_acl_access",
                   RawAcl({{U0, 6, kNone}, {U, 6, kMember}, {G0, 4, kNone}, {M, 6, kNone}, {O, 4, kNone}}));
        }
        if (row.Way == SameWritersByAcl) {
            // The member may read and write it as one of its group already.
            SetAcl(swap, "system.posix_acl_access",
                   RawAcl({{U0, 6, kNone}, {U, 6, kMember}, {G0, 6, kNone}, {M, 6, kNone}, {O, 0, kNone}}));
        }
        if (HasFatalFailure()) return;
        ASSERT_EQ(::rename(swap.c_str(), file.c_str()), 0);
        // An append-only file cannot be renamed: it is marked once under the name.
        if (row.Way == AppendOnly) {
            appendOnly.emplace(file);
            if (!appendOnly->Made) GTEST_SKIP() << "the test's disk keeps no append-only flag: " << appendOnly->Error;
        }
    }
    const TFileState before = StateOf(file);
    ASSERT_TRUE(before.Opened);

    window.Go();
    const std::string end = window.End();
    const TFileState after = StateOf(file);
    ASSERT_TRUE(after.Opened) << "the file is gone";
    const std::vector<std::string>& asked = window.Asked();
    const bool afterJa = row.Way == AfterJa || row.Way == SameWritersByAcl;
    if (row.Way == Renaming || row.Way == InPlace || afterJa) {
        // Saved, the set-id bits and everything else of the file's access kept, as the kernel shows it.
        EXPECT_EQ(end, "saved") << window.Said();
        EXPECT_TRUE(after.Bytes == text) << "the file does not hold the saved text";
        EXPECT_EQ(after.Mode, row.Mode) << std::oct << "mode " << after.Mode << ", was " << row.Mode;
        EXPECT_EQ(after.Owner, kOwner);
        EXPECT_EQ(after.Group, kTeam);
        EXPECT_TRUE(after.Acl == before.Acl) << "its ACL changed";
        EXPECT_EQ(after.Inode == before.Inode, row.Way == InPlace) << "not saved the way the row has it";
        // Asked only whether to save over the file root put there.
        ASSERT_EQ(asked.size(), afterJa ? 1u : 0u) << window.Said();
        if (afterJa) {
            EXPECT_TRUE(asked[0].starts_with("Datei geändert: ")) << asked[0];
        }
        return;
    }
    // Refused at once: no question, only the message that the file is unchanged and the text still in the window,
    // then why; the document still modified ("failed"), the file as root left it.
    EXPECT_TRUE(end.starts_with("failed")) << window.Said();
    ASSERT_EQ(asked.size(), 1u) << window.Said();
    EXPECT_TRUE(asked[0].starts_with("Schreibfehler: Die Datei „" + file +
                                     "“ ist unverändert; Ihr Text ist weiterhin im Fenster. "))
        << asked[0];
    const char* why = row.Way == AppendOnly ? "an die nur angehängt werden darf"
                                            : "die mehr Benutzer schreiben dürfen als die Datei, die geöffnet";
    EXPECT_NE(asked[0].find(why), std::string::npos) << asked[0];
    EXPECT_TRUE(after.Bytes == before.Bytes) << "the file found was written";
    EXPECT_EQ(after.Inode, before.Inode);
    EXPECT_EQ(after.Mode, before.Mode);
    EXPECT_TRUE(after.Acl == before.Acl) << "its ACL changed";
    EXPECT_EQ(after.Flags, before.Flags);
}

INSTANTIATE_TEST_SUITE_P(Rows, OwnersSavesTest, ::testing::Range<size_t>(0, std::size(kOwnersRows)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(kOwnersRows[info.param].Name);
                         });

// ---- the owner's saves of a file whose mode, owner or group root changes while the save runs ----

// What root does while the owner's save is held: takes the set-user-id bit (chmod u-s), narrows the mode to 0600,
// gives the file another group (chgrp, which clears its set-group-id bit), or another owner (chown to the member).
enum class TMeanwhileChange { SetUidTaken, Narrowed, Regrouped, Reowned };
struct TMeanwhileRow {
    const char* Name;
    mode_t Mode;  // the file's, as the owner opens it
    bool InPlace;  // the file has a second link
    TSaveStep Held;
    TMeanwhileChange Change;
};
const TMeanwhileRow kMeanwhileRows[] = {
    {"InPlace_SetUid4755_SetUidTakenBeforeItsWrite", 04755, true, TSaveStep::stContentWriting,
     TMeanwhileChange::SetUidTaken},
    {"InPlace_SetGid2775_RegroupedBeforeItsWrite", 02775, true, TSaveStep::stContentWriting,
     TMeanwhileChange::Regrouped},
    {"InPlace_SetGid2775_RegroupedAmidItsWrite", 02775, true, TSaveStep::stTargetWriting, TMeanwhileChange::Regrouped},
    {"Renaming_SetUid4755_SetUidTaken", 04755, false, TSaveStep::stTempWriting, TMeanwhileChange::SetUidTaken},
    {"Renaming_0644_NarrowedTo0600", 0644, false, TSaveStep::stTempWriting, TMeanwhileChange::Narrowed},
    {"Renaming_SetGid2775_Regrouped", 02775, false, TSaveStep::stTempWriting, TMeanwhileChange::Regrouped},
    {"Renaming_0664_ReownedToTheMember", 0664, false, TSaveStep::stTempWriting, TMeanwhileChange::Reowned},
};

class OwnersSavesMeanwhileTest : public AppTest, public ::testing::WithParamInterface<size_t> {};

// The owner's main window saves its file (of the owner and its group); root changes the file's mode, owner or group
// while the save is held at a step; the save ends with the file's mode, owner and group as the change left them: no
// set-id bit given back that the change took, no mode widened again, no group or owner taken back. Where the new file
// cannot take the change (another owner), the window asks as about any change by another program, and on Ja saves in
// place.
TEST_P(OwnersSavesMeanwhileTest, KeepWhatTheChangeLeft) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root and users of the system's own";
    ASSERT_TRUE(test::EnsureTestUser(kOwner, kUsers, {kTeam}) && test::EnsureTestUser(kMember, kUsers, {kTeam}));
    const TMeanwhileRow& row = kMeanwhileRows[GetParam()];
    using enum TMeanwhileChange;

    ASSERT_EQ(::chmod(dir_.path().toStdString().c_str(), 0755), 0);
    const std::string top = Path("row"), folder = top + "/dir", file = folder + "/doc.txt";
    TRole owner;
    MakeOwnersFolders(top, folder, file, row.Mode, owner);
    if (HasFatalFailure()) return;
    if (row.InPlace) {
        ASSERT_EQ(::link(file.c_str(), (folder + "/doc-link.txt").c_str()), 0);
    }
    ASSERT_EQ(StateOf(file).Mode, row.Mode) << "the test's disk keeps no set-id bits";
    const TFileState before = StateOf(file);

    owner.Held = true;
    const std::string text = TextOf('n', 320);
    TInstance window(owner, file, text, {row.Held, row.Held});
    ASSERT_EQ(window.Next(), "read") << window.Said();
    window.Go();
    ASSERT_EQ(window.Next(), std::string("held ") + StepName(row.Held)) << window.Said();
    switch (row.Change) {
        case SetUidTaken: ASSERT_EQ(::chmod(file.c_str(), row.Mode & ~static_cast<mode_t>(S_ISUID)), 0); break;
        case Narrowed: ASSERT_EQ(::chmod(file.c_str(), 0600), 0); break;
        case Regrouped: ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), kUsers), 0); break;
        case Reowned: ASSERT_EQ(::chown(file.c_str(), kMember, static_cast<gid_t>(-1)), 0); break;
    }
    const TFileState left = StateOf(file);
    ASSERT_TRUE(left.Opened);
    ASSERT_TRUE(left.Mode != before.Mode || left.Owner != before.Owner || left.Group != before.Group)
        << "the change changed nothing";
    window.Go();
    const std::string end = window.End();
    const TFileState after = StateOf(file);
    ASSERT_TRUE(after.Opened) << "the file is gone";
    EXPECT_EQ(end, "saved") << window.Said();
    EXPECT_TRUE(after.Bytes == text) << "the file does not hold the saved text";
    EXPECT_EQ(after.Mode, left.Mode) << std::oct << "mode " << after.Mode << ", the change left " << left.Mode
                                     << ", the file had " << before.Mode;
    EXPECT_EQ(after.Owner, left.Owner);
    EXPECT_EQ(after.Group, left.Group);
    EXPECT_TRUE(after.Acl == left.Acl) << "its ACL changed";
    // The new file could not be given another's ownership: asked, then written in place; else as the row has it.
    const bool asked = row.Change == Reowned;
    EXPECT_EQ(after.Inode == before.Inode, row.InPlace || asked) << "not saved the way the row has it";
    ASSERT_EQ(window.Asked().size(), asked ? 1u : 0u) << window.Said();
    if (asked) {
        EXPECT_TRUE(window.Asked()[0].starts_with("Datei geändert: ")) << window.Asked()[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, OwnersSavesMeanwhileTest, ::testing::Range<size_t>(0, std::size(kMeanwhileRows)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(kMeanwhileRows[info.param].Name);
                         });

// The table's promise: every two values of any two dimensions meet in some row, and every step is held in some row.
TEST(SavesTogetherTable, EveryTwoValuesOfAnyTwoDimensionsMeetInSomeRow) {
    const auto values = [](const TRow& row) {
        return std::array<int, 10>{static_cast<int>(row.Saver),   static_cast<int>(row.Folder),
                                   static_cast<int>(row.File),    static_cast<int>(row.Caches),
                                   static_cast<int>(row.Second),  static_cast<int>(row.Changed),
                                   static_cast<int>(row.Meeting), static_cast<int>(row.Space),
                                   static_cast<int>(row.Before),  static_cast<int>(row.Marks)};
    };
    const int sizes[] = {5, 5, 3, 3, 2, 2, 2, 2, 2, 2};
    static_assert(std::size(sizes) == std::tuple_size_v<decltype(values(kRows[0]))>);
    for (size_t a = 0; a < std::size(sizes); ++a) {
        for (size_t b = a + 1; b < std::size(sizes); ++b) {
            std::set<std::pair<int, int>> met;
            for (size_t i = 0; i < kPairRows; ++i) met.insert({values(kRows[i])[a], values(kRows[i])[b]});
            EXPECT_EQ(met.size(), static_cast<size_t>(sizes[a] * sizes[b])) << "columns " << a << " and " << b;
        }
    }
    std::set<TSaveStep> renaming, inPlace;
    for (size_t i = 0; i < std::size(kRows); ++i) {
        if (ClassOf(kRows[i]) == 0) renaming.insert(HeldSteps(i)[0]);
        if (ClassOf(kRows[i]) == 1) inPlace.insert(HeldSteps(i)[1]);
    }
    EXPECT_EQ(renaming.size(), std::size(kRenameSteps));
    EXPECT_EQ(inPlace.size(), std::size(kInPlaceSteps));
}

// The instances' children are made only while no other thread of the test's process may hold a lock: not while one
// runs, however long (the last steps of a pool's thread that was waited for), and not kept back by one that sleeps.
TEST(SavesTogetherChildren, AreMadeOnlyWhileEveryOtherThreadIsGoneOrAsleep) {
    const auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread([ended] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
        while (std::chrono::steady_clock::now() < until) {
        }
        *ended = true;
    }).detach();
    EXPECT_EQ(EndPoolThreads(), "");
    EXPECT_TRUE(*ended) << "a child could have been made while another thread ran";

    std::mutex mutex;
    std::condition_variable woken;
    bool wake = false;
    std::thread sleeper([&] {
        std::unique_lock<std::mutex> hold(mutex);
        woken.wait(hold, [&] { return wake; });
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(EndPoolThreads(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30))
        << "a sleeping thread kept it waiting";
    {
        const std::lock_guard<std::mutex> hold(mutex);
        wake = true;
    }
    woken.notify_all();
    sleeper.join();
}

}  // namespace saves_together
}  // namespace
}  // namespace vor::app::testing
