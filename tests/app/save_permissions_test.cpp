// Who may read the text after a save. The person's file is private (0600,
// no ACL); another user removes it, or puts a file of their own under its
// name (mode 0666, an ACL entry for themselves, set-id bits), and the person
// saves, answering Ja where asked. A file that would let anyone read the text
// who could not read the person's file is not written, and nothing is asked;
// one that lets no one else read it keeps what it has, as any file saved; a
// file made anew where the person's went is no more open than that was. A folder's default ACL gives no entry to the
// saved file nor to any copy a save makes, only to a file under a new name
// (as to any file made there); and a name swapped for another
// file while a save makes its temporary file never lends that file's
// attributes.

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "app/files/save_recovery.h"
#include "support/one_descriptor.h"
#include "tests/app/save_recovery_fixture.h"
#include "text/saving/text_file.h"

namespace vor::app::testing {
namespace {

// The tags of a raw ACL entry, as the system stores them.
enum : uint16_t { kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20 };
constexpr uint32_t kNoId = 0xFFFFFFFFu;

struct TAclEntry {
    uint16_t Tag;
    uint16_t Perm;
    uint32_t Id;
};

// An ACL in the system's own form (version 2, then tag, permission and id
// of each entry, little-endian), so that no ACL library is needed.
std::string RawAcl(std::initializer_list<TAclEntry> entries) {
    std::string raw;
    const auto put = [&raw](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) raw.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    for (const TAclEntry& e : entries) {
        put(e.Tag, 2);
        put(e.Perm, 2);
        put(e.Id, 4);
    }
    return raw;
}

// Whether the file at `path` carries the attribute (a link not followed).
bool HasAttribute(const std::string& path, const char* name) {
    const test::TOneDescriptor seen(path);
    EXPECT_TRUE(seen.Opened()) << "no file at " << path;
    return seen.Has(name);
}
bool HasAcl(const std::string& path) { return HasAttribute(path, "system.posix_acl_access"); }
std::string AclBytes(const std::string& path) {
    char acl[1024];
    const ssize_t size = ::lgetxattr(path.c_str(), "system.posix_acl_access", acl, sizeof acl);
    return size > 0 ? std::string(acl, static_cast<size_t>(size)) : std::string();
}

constexpr const char* kTheirMark = "user.theirs";

struct TOwned {
    mode_t Mode = 0;
    uid_t Owner = 0;
    bool Exists = false;
};
TOwned OwnedOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {static_cast<mode_t>(st.st_mode & 07777), st.st_uid, true};
}

class SavePermissionsTest : public SaveRecoveryTest {};

TEST_F(SavePermissionsTest, TextWrittenToAnotherFileIsNoMoreOpenThanTheKnownFile) {
    const TOther other = OtherUser();
    if (!other.Usable) GTEST_SKIP() << "needs root and the user nobody, to plant another user's files";
    enum TSwap { Removed, Theirs0666, TheirsWithAcl, Theirs06777, Own0666, Own0600, SameFileWidened };
    enum TWay { ByRenaming, HardLinked, FolderTakesNoFile };
    struct Row {
        const char* Name;
        TSwap Swap;
    };
    const Row rows[] = {
        {"the file removed", Removed},
        {"another user's ordinary file of mode 0666", Theirs0666},
        {"another user's file whose ACL grants them rw", TheirsWithAcl},
        {"another user's file of mode 06777", Theirs06777},
        {"an ordinary file of the person's own of mode 0666", Own0666},
        {"an ordinary file of the person's own of mode 0600 with an attribute", Own0600},
        {"the same file, its mode widened by its owner", SameFileWidened},
    };
    const std::string theirs = "their content\n";
    const std::string mine = "mine old\n";
    int round = 0;
    bool immutableTried = false;
    for (const TWay way : {ByRenaming, HardLinked, FolderTakesNoFile}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << row.Name << ", "
                                              << (way == ByRenaming   ? "saved by renaming"
                                                  : way == HardLinked ? "a hard-linked file"
                                                                      : "in a folder that takes no new file"));
            const std::string folder = Path("round" + std::to_string(round++));
            ASSERT_TRUE(std::filesystem::create_directory(folder));
            const std::string file = folder + "/doc.txt";
            WriteBytes(file, "old\n");
            ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
            if (way == HardLinked) {
                ASSERT_EQ(::link(file.c_str(), (folder + "/link.txt").c_str()), 0);
            }
            Start({QString::fromStdString(file)});
            Type(QStringLiteral("mine "));

            // What the other user (or the person's own program) does.
            const bool theirsPlanted = row.Swap == Theirs0666 || row.Swap == TheirsWithAcl || row.Swap == Theirs06777;
            const std::string swap = folder + "/swap.tmp";
            if (row.Swap == Removed) {
                ASSERT_EQ(::unlink(file.c_str()), 0);
            } else if (row.Swap == SameFileWidened) {
                ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
            } else {
                WriteBytes(swap, theirs);
                if (theirsPlanted) {
                    ASSERT_EQ(::chown(swap.c_str(), other.Uid, other.Gid), 0);
                }
                if (row.Swap != Own0666) {
                    ASSERT_EQ(::setxattr(swap.c_str(), kTheirMark, "1", 1, 0), 0);
                }
                ASSERT_EQ(::chmod(swap.c_str(), row.Swap == Theirs06777 ? 06777 : row.Swap == Own0600 ? 0600 : 0666), 0);
                if (row.Swap == TheirsWithAcl) {
                    const std::string acl = RawAcl({{kUserObj, 6, kNoId},
                                                    {kUser, 6, other.Uid},
                                                    {kGroupObj, 4, kNoId},
                                                    {kMask, 6, kNoId},
                                                    {kOther, 4, kNoId}});
                    ASSERT_EQ(::setxattr(swap.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
                }
                ASSERT_EQ(::rename(swap.c_str(), file.c_str()), 0);
            }
            const TOwned planted = OwnedOf(file);

            std::unique_ptr<TImmutableFolder> immutable;
            if (way == FolderTakesNoFile) {
                immutable = std::make_unique<TImmutableFolder>(folder);
                immutableTried = true;
                if (!immutable->Made) {
                    window_.reset();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    continue;
                }
            }
            ui_.TaskAnswers = {mrYes, mrYes};
            Save();
            immutable.reset();

            // A file that others may read is no question whose Ja could work, in any way of saving; a file made anew
            // needs a folder that takes one.
            const bool wider = theirsPlanted || row.Swap == Own0666;
            const bool refused = wider || (way == FolderTakesNoFile && row.Swap == Removed);
            const bool asked = row.Swap == Own0600;
            std::vector<std::string> titles;
            if (asked) titles.push_back("Datei geändert");
            if (refused) titles.push_back("Schreibfehler");
            ASSERT_EQ(ui_.Titles(), titles);
            if (asked) {
                const std::string text = ui_.TaskDialogs[0].Text.toStdString();
                EXPECT_NE(text.find("wurde geändert, seit sie geöffnet oder zuletzt gespeichert wurde."),
                          std::string::npos)
                    << text;
                EXPECT_NE(text.find("Soll sie trotzdem überschrieben werden?"), std::string::npos) << text;
                const std::string owner = " Die Datei, die jetzt unter dem Namen liegt, gehört einem anderen Benutzer (" +
                                          std::string(::getpwuid(other.Uid)->pw_name) + ").";
                EXPECT_EQ(text.find(owner) != std::string::npos, theirsPlanted) << text;
            }
            if (refused) {
                EXPECT_TRUE(Current()->GetModified());
                if (wider) {
                    const std::string text = ui_.TaskDialogs[0].Text.toStdString();
                    EXPECT_NE(text.find("ist unverändert; Ihr Text ist weiterhin im Fenster. Um ihn zu behalten, "
                                        "wählen Sie „Speichern unter“ und einen anderen Namen.\r\n\r\n"
                                        "Unter ihrem Namen liegt inzwischen eine andere Datei (sie gehört " +
                                        std::string(::getpwuid(planted.Owner)->pw_name) + "), die mehr Benutzer"),
                              std::string::npos)
                        << text;
                    EXPECT_EQ(ReadBytes(file), theirs) << "the file found keeps its content";
                    const TOwned now = OwnedOf(file);
                    EXPECT_EQ(now.Mode, planted.Mode);
                    EXPECT_EQ(now.Owner, planted.Owner);
                } else {
                    EXPECT_FALSE(OwnedOf(file).Exists);
                }
            } else {
                EXPECT_FALSE(Current()->GetModified());
                EXPECT_EQ(ReadBytes(file), mine);
                const TOwned saved = OwnedOf(file);
                EXPECT_EQ(saved.Mode, row.Swap == SameFileWidened ? 0644u : 0600u);
                EXPECT_EQ(saved.Owner, ::geteuid());
                EXPECT_FALSE(HasAcl(file)) << "an ACL entry";
                EXPECT_EQ(HasAttribute(file, kTheirMark), row.Swap == Own0600) << "the attribute of the file found";
                // The file saved is the document's own: the next save keeps
                // its access and asks nothing.
                Type(QStringLiteral("more "));
                ui_.TaskDialogs.clear();
                Save();
                EXPECT_TRUE(ui_.TaskDialogs.empty());
                EXPECT_EQ(ReadBytes(file), "mine more old\n");
                EXPECT_EQ(OwnedOf(file).Mode, saved.Mode);
            }
            EXPECT_EQ(SaveFiles(), std::vector<std::string>{});
            ui_.TaskAnswers.clear();
            ui_.TaskDialogs.clear();
            window_.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    EXPECT_TRUE(immutableTried);
}

TEST_F(SavePermissionsTest, AFoldersDefaultAclGivesNoEntryToAFileSavedOverAnotherOrAnyCopy) {
    const TOther other = OtherUser();
    if (!other.Usable) GTEST_SKIP() << "needs root and the user nobody";
    // Every file made below the test's folder (the cache folder included)
    // would inherit an entry for the other user.
    const std::string root = dir_.path().toStdString();
    const std::string defaults = RawAcl(
        {{kUserObj, 7, kNoId}, {kUser, 4, other.Uid}, {kGroupObj, 5, kNoId}, {kMask, 5, kNoId}, {kOther, 5, kNoId}});
    if (::setxattr(root.c_str(), "system.posix_acl_default", defaults.data(), defaults.size(), 0) != 0)
        GTEST_SKIP() << "the file system keeps no ACLs";
    const auto aclCarriers = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root))
            if (e.is_regular_file() && HasAcl(e.path().string())) names.push_back(e.path().string());
        return names;
    };
    // The default ACL works: a file made as usual carries the entry. A new name gets what such a file gets.
    const std::string probe = MakeFile("probe.txt", "x");
    ASSERT_TRUE(HasAcl(probe));
    const TOwned probed = OwnedOf(probe);
    const std::string probedAcl = AclBytes(probe);
    ASSERT_EQ(::unlink(probe.c_str()), 0);

    // Saved by renaming, in place (hard links), and under a new name.
    struct Row {
        const char* Name;
        bool HardLinked;
        bool NewName;
    };
    for (const Row& row : {Row{"saved by renaming", false, false}, Row{"a hard-linked file saved in place", true, false},
                           Row{"saved under a new name", false, true}}) {
        SCOPED_TRACE(row.Name);
        const std::string file = MakeFile("doc.txt", "old\n");
        ASSERT_EQ(::removexattr(file.c_str(), "system.posix_acl_access"), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
        if (row.HardLinked) {
            ASSERT_EQ(::link(file.c_str(), Path("link.txt").c_str()), 0);
        }
        Start({QString::fromStdString(file)});
        Type(QStringLiteral("mine "));
        const std::string saved = row.NewName ? Path("new.txt") : file;
        if (row.NewName) {
            ui_.SaveAnswers = {QString::fromStdString(saved)};
            Trigger("actDateiSpeichernUnter");
        } else {
            Save();
        }
        EXPECT_TRUE(ui_.TaskDialogs.empty());
        EXPECT_EQ(ReadBytes(saved), "mine old\n");
        EXPECT_EQ(OwnedOf(saved).Mode, row.NewName ? probed.Mode : 0640u);
        EXPECT_EQ(AclBytes(saved), row.NewName ? probedAcl : std::string());
        EXPECT_EQ(aclCarriers(), row.NewName ? std::vector<std::string>{saved} : std::vector<std::string>{});
        Clean();
    }

    // An in-place save stopped while it writes the file leaves every copy
    // it makes: the backup, the new content, its record, the note in the
    // cache folder and the lock file. None carries the entry; nor does what
    // a restore keeps of the file.
    const std::string file = Prepare();
    for (const std::string& name : {file, Path("link.txt"), Path("elsewhere/far.txt")})
        ::removexattr(name.c_str(), "system.posix_acl_access");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
    ASSERT_EQ(Backups().size(), 1u);
    EXPECT_EQ(Ours(".vor-new-").size(), 1u);
    EXPECT_EQ(Ours(".vor-record-").size(), 1u);
    EXPECT_EQ(Ours(".vor-note-").size(), 1u);
    EXPECT_FALSE(Ours(".vor-lock-").empty());
    EXPECT_EQ(aclCarriers(), std::vector<std::string>{});
    // The stopped copy is damaged; "Wiederherstellen" keeps what the file
    // held and puts the old content back.
    for (const std::string& name : Ours(".vor-new-")) {
        std::string bytes = ReadBytes(name);
        bytes[bytes.size() - 10] ^= 1;
        WriteBytes(name, bytes);
    }
    Start();
    ui_.TaskAnswers = {mrRestoreBackup};
    Open(file);
    EXPECT_EQ(ReadBytes(file), old_);
    EXPECT_EQ(Ours(".vor-replaced-").size(), 1u);
    EXPECT_EQ(aclCarriers(), std::vector<std::string>{});
}

// While the writer makes its temporary file, a watcher swaps the file's
// name with its own file (RENAME_EXCHANGE), which carries an ACL entry and
// an attribute of its own, and back. No save gives the person's file what
// that file carries.
TEST_F(SavePermissionsTest, ANameSwappedWhileTheTemporaryFileIsMadeLendsNoAttribute) {
    const TOther other = OtherUser();
    if (!other.Usable) GTEST_SKIP() << "needs root and the user nobody";
    const std::string folder = Path("race");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string file = folder + "/doc.txt";
    WriteBytes(file, "old\n");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    const std::string bait = folder + "/theirs.txt";
    WriteBytes(bait, "theirs\n");
    ASSERT_EQ(::chown(bait.c_str(), other.Uid, other.Gid), 0);
    ASSERT_EQ(::chmod(bait.c_str(), 0644), 0);
    ASSERT_EQ(::setxattr(bait.c_str(), kTheirMark, "1", 1, 0), 0);
    const std::string acl = RawAcl(
        {{kUserObj, 6, kNoId}, {kUser, 6, other.Uid}, {kGroupObj, 4, kNoId}, {kMask, 6, kNoId}, {kOther, 4, kNoId}});
    if (::setxattr(bait.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the file system keeps no ACLs";
    struct stat baitStat {};
    ASSERT_EQ(::stat(bait.c_str(), &baitStat), 0);

    // The watcher swaps the names when a temporary file appears, and back
    // at the next thing that happens to that file (its first bytes, or its
    // removal): the span in which the writer sets the temporary file's
    // attributes. Between saves it is held: a marker made in the folder
    // comes after every event of the save before it, so once the watcher
    // reaches it, it has done all it will do for that save, and it then
    // waits until the folder has been looked at.
    const std::string marker = folder + "/held";
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MODIFY | IN_DELETE | IN_MOVED_FROM), 0);
    const int stop = ::eventfd(0, EFD_CLOEXEC);
    const int held = ::eventfd(0, EFD_CLOEXEC);
    const int resume = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_TRUE(stop >= 0 && held >= 0 && resume >= 0);
    const uint64_t one = 1;
    const auto post = [&one](int fd) { return ::write(fd, &one, sizeof one) == static_cast<ssize_t>(sizeof one); };
    const auto take = [](int fd) {
        uint64_t value = 0;
        while (::read(fd, &value, sizeof value) < 0 && errno == EINTR) {
        }
        return value;
    };
    std::atomic<int> swaps{0};
    std::atomic<bool> watcherEnded{false}, swappedWhenHeld{false};
    std::thread watcher([&] {
        const auto exchange = [&] {
            return ::renameat2(AT_FDCWD, bait.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0;
        };
        bool swapped = false, stopping = false;
        alignas(struct inotify_event) char events[4096];
        while (!stopping) {
            struct pollfd fds[2] = {{watch, POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if ((fds[1].revents & POLLIN) != 0) break;
            const ssize_t got = ::read(watch, events, sizeof events);
            if (got <= 0) continue;
            for (ssize_t at = 0; at < got && !stopping;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
                if ((event->mask & IN_Q_OVERFLOW) != 0) stopping = true;  // events lost: the holds no longer hold
                if (event->len == 0) continue;
                const std::string name = event->name;
                if (name == "held" && (event->mask & IN_CREATE) != 0) {
                    swappedWhenHeld = swappedWhenHeld || swapped;
                    stopping = !post(held) || take(resume) != 1;
                } else if (name.find(".vor-save-") == std::string::npos) {
                    continue;
                } else if (!swapped && (event->mask & IN_CREATE) != 0) {
                    swapped = exchange();
                    if (swapped) ++swaps;
                } else if (swapped && (event->mask & IN_CREATE) == 0) {
                    swapped = !exchange();
                }
            }
        }
        if (swapped) exchange();
        watcherEnded = true;
        post(held);
    });
    const auto endWatcher = [&] {
        post(stop);
        post(resume);
        watcher.join();
        for (const int fd : {stop, held, resume, watch}) ::close(fd);
    };

    // Every regular file in the folder but the watcher's own that carries
    // its ACL or attribute, each looked at through one descriptor.
    const auto lent = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const test::TOneDescriptor seen(e.path().string());
            if (!seen.Regular() || seen.Stat().st_ino == baitStat.st_ino) continue;
            if (seen.Has("system.posix_acl_access") || seen.Has(kTheirMark)) names.push_back(e.path().string());
        }
        return names;
    };
    // Saved as the main window saves: each save knows the file read or
    // last written, so that a save that finds the watcher's file under the
    // name writes nothing.
    TVorWriteOptions options;
    options.Known = TVorEditFileReader(file).File();
    if (!options.Known || !options.Known->Access) {
        endWatcher();
        FAIL() << "the file was not read";
    }
    int saved = 0;
    for (int i = 0; i < 200; ++i) {
        try {
            TVorFileStamp stamp;
            std::optional<TVorKnownFile> written;
            WriteDocumentFile(file, "mine " + std::to_string(i) + "\n", "UTF8", options, &stamp, &written);
            options.Known = written;
            ++saved;
        } catch (const EVorFileError& e) {
            // A save that saw the name lead elsewhere writes nothing.
            EXPECT_TRUE(e.Failure == ffReplaced || e.Failure == ffChanged) << e.what();
        }
        // The watcher held after this save's events, then the folder seen.
        const int made = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const bool marked = made >= 0 && ::close(made) == 0 && ::unlink(marker.c_str()) == 0;
        EXPECT_TRUE(marked) << "the marker after save " << i << ": " << std::strerror(errno);
        if (!marked) break;
        take(held);
        if (watcherEnded) break;
        EXPECT_FALSE(swappedWhenHeld) << "the names stayed exchanged after save " << i;
        const std::vector<std::string> names = lent();
        EXPECT_EQ(names, std::vector<std::string>{}) << "after save " << i;
        if (!names.empty() || swappedWhenHeld || !post(resume)) break;
    }
    EXPECT_FALSE(watcherEnded) << "the watcher ended before the saves did";
    endWatcher();
    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(saved, 0);
    const test::TOneDescriptor mine(file);
    ASSERT_TRUE(mine.Regular());
    EXPECT_NE(mine.Stat().st_ino, baitStat.st_ino);
    EXPECT_EQ(mine.Stat().st_mode & 07777, 0600u);
    EXPECT_EQ(mine.Stat().st_uid, ::geteuid());
}

}  // namespace
}  // namespace vor::app::testing
