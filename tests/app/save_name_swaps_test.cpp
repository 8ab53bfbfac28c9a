// Another user replaces the name of an open document: by a symbolic link to
// another of the person's files, by re-pointing the link it was opened
// through, by a hard link of another file, by a FIFO, or by an ordinary
// file of one link (what a save by renaming leaves). Then the person saves,
// answering Ja to every question. Only the ordinary file is a change on
// disk: the save asks "Datei geändert" and writes that file. Every other
// swap ends the save as replaced, names where the name leads now, and
// writes nothing. So after the opening, and while the save waits for the
// file's save lock held by another.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/save_faults.h"
#include "tests/app/save_recovery_fixture.h"
#include "text/saving/file_io.h"
#include "text/saving/save_lock.h"
#include "text/saving/text_file.h"

namespace vor::app::testing {
namespace {

class SaveNameSwapsTest : public SaveRecoveryTest {
protected:
    void TearDown() override {
        detail::SaveCalls() = detail::SystemSaveCalls();
        SetSaveLockWaiting(nullptr);
        SaveRecoveryTest::TearDown();
    }
};

struct TSwapFileState {
    std::string Bytes;
    mode_t Mode = 0;
};

TSwapFileState SwapStateOf(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return {};
    return {ReadBytes(name), st.st_mode & 07777};
}

// The content of an open file, read through its descriptor.
std::string SwapBytesOf(int fd) {
    std::string bytes(4096, '\0');
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

TEST_F(SaveNameSwapsTest, OnlyAnOrdinaryFileUnderTheNameIsAskedAboutAndWrittenEverythingElseIsReplaced) {
    enum TSwap { SymbolicLink, LinkRepointed, HardLinkOfOther, Fifo, OrdinaryRenamedOver, ChangedInPlace };
    struct Row {
        const char* Name;
        TSwap Swap;
    };
    const Row rows[] = {
        {"a symbolic link to another file", SymbolicLink},
        {"the link the document was opened through re-pointed", LinkRepointed},
        {"a hard link of another file renamed over", HardLinkOfOther},
        {"a FIFO renamed over", Fifo},
        {"an ordinary file of one link renamed over", OrdinaryRenamedOver},
        {"the same file changed in place, with another hard link", ChangedInPlace},
    };
    const std::string theirs = "their content\n";
    const std::string secretContent = "the person's other file\n";
    int round = 0;
    for (const Row& row : rows) {
        for (const bool whileWaiting : {false, true}) {
            SCOPED_TRACE(::testing::Message() << row.Name << (whileWaiting ? ", while the save waits for the lock"
                                                                           : ", after the opening"));
            const std::string folder = Path("round" + std::to_string(round++));
            ASSERT_TRUE(std::filesystem::create_directory(folder));
            const std::string file = folder + "/doc.txt";
            WriteBytes(file, "old\n");
            ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
            const std::string secret = folder + "/secret.txt";
            WriteBytes(secret, secretContent);
            ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
            const std::string linked = folder + "/link.txt";
            if (row.Swap == ChangedInPlace) {
                ASSERT_EQ(::link(file.c_str(), linked.c_str()), 0);
            }
            // The name the document is opened by.
            std::string opened = file;
            if (row.Swap == LinkRepointed) {
                opened = folder + "/shortcut.txt";
                ASSERT_EQ(::symlink(file.c_str(), opened.c_str()), 0);
            }
            Start({QString::fromStdString(opened)});
            ASSERT_EQ(W().Document(0).FileName, opened);
            Type(QStringLiteral("mine "));
            // The file as opened, held to see that nothing writes it.
            const int original = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(original, 0);

            const std::string swap = folder + "/swap.tmp";
            const auto doSwap = [&] {
                switch (row.Swap) {
                case SymbolicLink:
                    if (::symlink(secret.c_str(), swap.c_str()) != 0) return false;
                    return ::rename(swap.c_str(), file.c_str()) == 0;
                case LinkRepointed:
                    if (::symlink(secret.c_str(), swap.c_str()) != 0) return false;
                    return ::rename(swap.c_str(), opened.c_str()) == 0;
                case HardLinkOfOther:
                    if (::link(secret.c_str(), swap.c_str()) != 0) return false;
                    return ::rename(swap.c_str(), file.c_str()) == 0;
                case Fifo:
                    if (::mkfifo(swap.c_str(), 0600) != 0) return false;
                    return ::rename(swap.c_str(), file.c_str()) == 0;
                case OrdinaryRenamedOver:
                    WriteBytes(swap, theirs);
                    if (::chmod(swap.c_str(), 0640) != 0) return false;
                    return ::rename(swap.c_str(), file.c_str()) == 0;
                case ChangedInPlace: {
                    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                    const bool written =
                        fd >= 0 && ::write(fd, theirs.data(), theirs.size()) == static_cast<ssize_t>(theirs.size());
                    return fd >= 0 && ::close(fd) == 0 && written;
                }
                }
                return false;
            };

            std::unique_ptr<TVorSaveLock> held;
            bool swapped = false;
            int waits = 0;
            if (whileWaiting) {
                // Another instance holds the file's save lock; the swap comes
                // while this save waits for it, after its lookup of the name.
                const fileio::TCheckedFile checked(opened);
                ASSERT_TRUE(checked.Valid);
                held = TVorSaveLock::Take(checked.Key, checked.Access, fileio::FolderOf(checked.Target), opened, 0);
                ASSERT_TRUE(held);
                SetSaveLockWaiting([&](const std::string&, int64_t, const std::string&) {
                    ++waits;
                    if (!swapped) swapped = doSwap();
                    held.reset();
                    return true;
                });
            } else {
                swapped = doSwap();
            }
            const bool changed = row.Swap == OrdinaryRenamedOver || row.Swap == ChangedInPlace;
            // Ja to every question.
            ui_.TaskAnswers = {mrYes, mrYes, mrYes};
            Save();
            SetSaveLockWaiting(nullptr);
            held.reset();
            EXPECT_TRUE(swapped);
            if (whileWaiting) {
                EXPECT_GT(waits, 0) << "the save did not wait";
            }

            struct stat st {};
            const std::string mine = "mine old\n";
            if (changed) {
                EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Datei geändert"});
                EXPECT_EQ(ReadBytes(file), mine);
                EXPECT_FALSE(Current()->GetModified());
                ASSERT_EQ(::lstat(file.c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                if (row.Swap == ChangedInPlace) {
                    EXPECT_EQ(ReadBytes(linked), mine) << "written in place, through every link";
                    EXPECT_EQ(st.st_mode & 07777, 0644u);
                } else {
                    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the file found keeps its mode";
                    EXPECT_EQ(SwapBytesOf(original), "old\n") << "the file opened is no longer under the name";
                }
                // What it wrote is its own: the next save asks nothing.
                Type(QStringLiteral("more "));
                ui_.TaskDialogs.clear();
                Save();
                EXPECT_TRUE(ui_.TaskDialogs.empty());
                EXPECT_EQ(ReadBytes(file), "mine more old\n");
            } else {
                // Ended as replaced, naming where the name leads now.
                ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Schreibfehler"});
                const std::string text = ui_.TaskDialogs[0].Text.toStdString();
                EXPECT_NE(text.find("Die Datei wurde währenddessen ersetzt oder entfernt."),
                          std::string::npos)
                    << text;
                std::string leads;
                switch (row.Swap) {
                case SymbolicLink:
                case LinkRepointed: leads = secret + ", einer anderen Datei."; break;
                case HardLinkOfOther: leads = file + ", einer anderen Datei mit weiteren Namen (harten Verknüpfungen)."; break;
                case Fifo: leads = file + ", einer Pipe."; break;
                default: break;
                }
                EXPECT_NE(text.find("Der Name führt jetzt zu " + leads), std::string::npos) << text;
                EXPECT_TRUE(Current()->GetModified());
                EXPECT_EQ(Text(0), "mine old\r\n");
                // Nothing written: the files keep their content and mode.
                EXPECT_EQ(SwapBytesOf(original), "old\n");
                const TSwapFileState other = SwapStateOf(secret);
                EXPECT_EQ(other.Bytes, secretContent);
                EXPECT_EQ(other.Mode, 0600u);
                if (row.Swap == LinkRepointed) {
                    const TSwapFileState doc = SwapStateOf(file);
                    EXPECT_EQ(doc.Bytes, "old\n");
                    EXPECT_EQ(doc.Mode, 0644u);
                    EXPECT_EQ(std::filesystem::read_symlink(opened).string(), secret) << "the link stays";
                }
                if (row.Swap == SymbolicLink) {
                    EXPECT_EQ(std::filesystem::read_symlink(file).string(), secret) << "the link stays";
                }
                if (row.Swap == Fifo) {
                    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
                    EXPECT_TRUE(S_ISFIFO(st.st_mode));
                }
                // Saving again ends the same way; "Speichern unter" a new
                // name still saves the document.
                ui_.TaskDialogs.clear();
                Save();
                EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Schreibfehler"});
                EXPECT_EQ(ReadBytes(secret), secretContent);
                const std::string saved = folder + "/saved.txt";
                ui_.SaveAnswers = {QString::fromStdString(saved)};
                ui_.TaskDialogs.clear();
                Trigger("actDateiSpeichernUnter");
                EXPECT_TRUE(ui_.TaskDialogs.empty());
                EXPECT_EQ(ReadBytes(saved), mine);
                EXPECT_FALSE(Current()->GetModified());
                EXPECT_EQ(ReadBytes(secret), secretContent);
            }
            ::close(original);
            EXPECT_EQ(SaveFiles(), std::vector<std::string>{});
            ui_.TaskAnswers.clear();
            ui_.TaskDialogs.clear();
            window_.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// "Schreibgeschützt" is said of the document's own file only, as the save
// checked it: another group member's symbolic link to a file the person
// may not write, or a hard link of such a file, put under the name is
// told as replaced, naming where the name leads (the read-only test comes
// after the check of the name, and asks the file checked). A file that
// really is read-only keeps its message. Files without a write bit are
// read-only for every user (root too, who runs these tests).
TEST_F(SaveNameSwapsTest, OnlyTheKnownFileIsToldAsReadOnlyAReplacedNameIsReplaced) {
    enum TPut { LinkToReadOnly, HardLinkOfReadOnly, OwnFileReadOnly };
    struct Row {
        const char* Name;
        TPut Put;
    };
    const Row rows[] = {
        {"a symbolic link to a read-only file of another", LinkToReadOnly},
        {"a hard link of another's read-only file", HardLinkOfReadOnly},
        {"the document's own file made read-only", OwnFileReadOnly},
    };
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::string folder = Path("readonly" + std::to_string(round++));
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        const std::string file = folder + "/doc.txt";
        WriteBytes(file, "old\n");
        const std::string theirs = folder + "/theirs.txt";
        WriteBytes(theirs, "not the person's\n");
        ASSERT_EQ(::chmod(theirs.c_str(), 0444), 0);
        Start({QString::fromStdString(file)});
        Type(QStringLiteral("mine "));
        const std::string swap = folder + "/swap.tmp";
        switch (row.Put) {
        case LinkToReadOnly:
            ASSERT_EQ(::symlink(theirs.c_str(), swap.c_str()), 0);
            ASSERT_EQ(::rename(swap.c_str(), file.c_str()), 0);
            break;
        case HardLinkOfReadOnly:
            ASSERT_EQ(::link(theirs.c_str(), swap.c_str()), 0);
            ASSERT_EQ(::rename(swap.c_str(), file.c_str()), 0);
            break;
        case OwnFileReadOnly: ASSERT_EQ(::chmod(file.c_str(), 0444), 0); break;
        }
        ui_.TaskAnswers = {mrYes, mrYes};
        Save();
        const std::string text = ui_.TaskDialogs.empty() ? std::string() : ui_.TaskDialogs[0].Text.toStdString();
        if (row.Put == OwnFileReadOnly) {
            EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Schreibgeschützt"});
            EXPECT_EQ(ui_.TaskDialogs.at(0).Text,
                      QString::fromStdString("Die Datei „" + file + "“ ist unverändert; Ihr Text ist weiterhin im "
                                             "Fenster. Um ihn zu behalten, wählen Sie „Speichern unter“ und einen "
                                             "anderen Namen.\r\n\r\nDie Datei ist schreibgeschützt."));
            EXPECT_EQ(ReadBytes(file), "old\n");
        } else {
            EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Schreibfehler"});
            EXPECT_NE(text.find("Die Datei wurde währenddessen ersetzt oder entfernt."), std::string::npos) << text;
            const std::string leads =
                row.Put == LinkToReadOnly
                    ? theirs + ", einer anderen Datei."
                    : file + ", einer anderen Datei mit weiteren Namen (harten Verknüpfungen).";
            EXPECT_NE(text.find("Der Name führt jetzt zu " + leads), std::string::npos) << text;
        }
        EXPECT_EQ(ReadBytes(theirs), "not the person's\n");
        EXPECT_TRUE(Current()->GetModified());
        EXPECT_EQ(SaveFiles(), std::vector<std::string>{});
        ui_.TaskAnswers.clear();
        ui_.TaskDialogs.clear();
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The step of an in-place save at which another program's save by renaming
// lands, and that save.
struct TLandingRename {
    test::TSaveStep Step = test::TSaveStep::stRecordNamed;
    std::string From, To;
    bool Done = false;
};
TLandingRename gLandingRename;

// Another program's save by renaming lands while an in-place save writes its
// copies (before it touches the file): the file under the name is then
// another ordinary file of one link, a change on disk, and the save asks
// "Datei geändert" as it does when that file is found at the lookup. Ja
// writes that file; the file the in-place save knew (still under its other
// link) keeps its content, and no copy is left.
TEST_F(SaveNameSwapsTest, ASaveByRenamingThatLandsWhileAnInPlaceSaveWritesIsAskedAbout) {
    for (const test::TSaveStep step : {test::TSaveStep::stBackupNamed, test::TSaveStep::stContentSynced,
                                       test::TSaveStep::stRecordNamed}) {
        SCOPED_TRACE(static_cast<int>(step));
        const std::string folder = Path("landing" + std::to_string(static_cast<int>(step)));
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        const std::string file = folder + "/doc.txt";
        WriteBytes(file, "old\n");
        const std::string other = folder + "/other.txt";
        ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
        const std::string theirs = folder + "/theirs.tmp";
        WriteBytes(theirs, "their save\n");
        Start({QString::fromStdString(file)});
        Type(QStringLiteral("mine "));
        gLandingRename = {step, theirs, file, false};
        detail::SaveCalls().Reached = [](test::TSaveStep reached, int64_t) {
            if (gLandingRename.Done || reached != gLandingRename.Step) return;
            gLandingRename.Done = ::rename(gLandingRename.From.c_str(), gLandingRename.To.c_str()) == 0;
        };
        ui_.TaskAnswers = {mrYes};
        Save();
        detail::SaveCalls().Reached = nullptr;
        EXPECT_TRUE(gLandingRename.Done);
        EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Datei geändert"});
        EXPECT_EQ(ReadBytes(file), "mine old\n");
        EXPECT_EQ(ReadBytes(other), "old\n") << "no longer under the name";
        EXPECT_FALSE(Current()->GetModified());
        EXPECT_EQ(SaveFiles(), std::vector<std::string>{});
        ui_.TaskAnswers.clear();
        ui_.TaskDialogs.clear();
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace vor::app::testing
