// Shared folders: a folder everyone may write with its sticky bit set (as
// /tmp, mode 1777), a sticky folder of a group (1770) and an ordinary folder,
// each of a third user (the folder's owner). Another user's link or file,
// the person's own, or a link of the folder's owner lies under the name the
// person chooses in "Speichern unter", in the HTML export or when printing
// into a file. The kernel's rules as Debian 12 sets them (protected_symlinks
// 1, protected_regular 2) hold whatever this machine's sysctl says: another
// user's link is not followed in a sticky folder everyone may write, another
// user's file is not written in a sticky folder others may write; the
// person is told what lies there, whose it is, where a link leads and that
// a free name is the way, and nothing is written. Everything else is asked
// about ("Überschreiben" says where a link leads and when the file is
// another user's) and written on Ja. Planted while the question is open,
// the writer refuses it all the same. Other users are made with chown, as
// root (skipped otherwise).

#include <QPushButton>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/files/file_error_text.h"
#include "tests/app/write_ways_fixture.h"
#include "text/saving/file_io.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace shared_folders {

struct TUser {
    uid_t Uid = 0;
    std::string Name;
};

// A user the system knows by that name, else a number it has no name for.
TUser UserNamed(const char* name, uid_t fallback) {
    if (const struct passwd* entry = ::getpwnam(name)) return {entry->pw_uid, name};
    return {fallback, "Benutzer " + std::to_string(fallback)};
}

constexpr gid_t kGroup = 4713;  // the group of the folders

enum class TFolder { OpenSticky, GroupSticky, Ordinary };
enum class TEntry { OthersLink, OwnLink, FolderOwnersLink, OthersFile, OwnFile, OthersLinkOnTheWay };
using TWay = TWriteWay;

const char* FolderName(TFolder folder) {
    switch (folder) {
    case TFolder::OpenSticky: return "sticky, everyone may write";
    case TFolder::GroupSticky: return "sticky, its group may write";
    case TFolder::Ordinary: return "ordinary";
    }
    return "";
}

const char* EntryName(TEntry entry) {
    switch (entry) {
    case TEntry::OthersLink: return "another user's link";
    case TEntry::OwnLink: return "the person's link";
    case TEntry::FolderOwnersLink: return "the folder owner's link";
    case TEntry::OthersFile: return "another user's file";
    case TEntry::OwnFile: return "the person's file";
    case TEntry::OthersLinkOnTheWay: return "another user's link to a folder on the way";
    }
    return "";
}

const char* WayName(TWay way) {
    switch (way) {
    case TWay::SaveAs: return "Speichern unter";
    case TWay::FirstSave: return "first save";
    case TWay::HtmlExport: return "HTML export";
    case TWay::PrintToFile: return "printing into a file";
    }
    return "";
}

// The kernel's protected_symlinks at 1 and protected_regular at 2.
bool Refused(TEntry entry, TFolder folder) {
    switch (entry) {
    case TEntry::OthersLink:
    case TEntry::OthersLinkOnTheWay: return folder == TFolder::OpenSticky;
    case TEntry::OthersFile: return folder != TFolder::Ordinary;
    default: return false;
    }
}

struct TLstat {
    mode_t Type = 0;
    uid_t Owner = 0;
    bool operator==(const TLstat&) const = default;
};
TLstat LstatOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    return {static_cast<mode_t>(st.st_mode & S_IFMT), st.st_uid};
}

// One row's place: a folder of the test (`base`, the person's) with the
// shared folder in it and the file a link leads to beside it.
struct TPlace {
    std::string Shared;  // the folder of the folder's owner
    std::string Name;    // what the person chooses
    std::string Link;    // the link the row is about (none for files)
    std::string Written;  // where the text goes when it is written
};

class SaveSharedFoldersTest : public WriteWaysTest {
protected:
    void SetUp() override {
        WriteWaysTest::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make other users' links, files and folders";
        me_ = {::geteuid(), UserName(::geteuid())};
        other_ = UserNamed("nobody", 4712);
        folderOwner_ = UserNamed("daemon", 4711);
    }

    TPlace MakePlace(int row, TFolder folder, TEntry entry) {
        const std::string base = Path("r" + std::to_string(row));
        std::filesystem::create_directories(base + "/real");
        TPlace place;
        place.Shared = base + "/shared";
        EXPECT_EQ(::mkdir(place.Shared.c_str(), 0700), 0);
        EXPECT_EQ(::chown(place.Shared.c_str(), folderOwner_.Uid, kGroup), 0);
        const mode_t mode = folder == TFolder::OpenSticky ? 01777 : folder == TFolder::GroupSticky ? 01770 : 0777;
        EXPECT_EQ(::chmod(place.Shared.c_str(), mode), 0);
        place.Name = place.Shared + "/ziel.txt";
        const std::string victim = base + "/opfer.txt";
        WriteBytes(victim, "alt\n");
        const auto link = [](const std::string& to, const std::string& at, uid_t owner) {
            EXPECT_EQ(::symlink(to.c_str(), at.c_str()), 0);
            EXPECT_EQ(::lchown(at.c_str(), owner, kGroup), 0);
        };
        switch (entry) {
        case TEntry::OthersLink:
        case TEntry::OwnLink:
        case TEntry::FolderOwnersLink:
            link(victim,
                 place.Name,
                 entry == TEntry::OthersLink ? other_.Uid : entry == TEntry::OwnLink ? me_.Uid : folderOwner_.Uid);
            place.Link = place.Name;
            place.Written = victim;
            break;
        case TEntry::OthersFile:
        case TEntry::OwnFile:
            WriteBytes(place.Name, "alt\n");
            EXPECT_EQ(::chmod(place.Name.c_str(), 0666), 0);
            EXPECT_EQ(::chown(place.Name.c_str(), entry == TEntry::OthersFile ? other_.Uid : me_.Uid, kGroup), 0);
            place.Written = place.Name;
            break;
        case TEntry::OthersLinkOnTheWay:
            // shared/weg leads to the person's folder "real".
            link(base + "/real", place.Shared + "/weg", other_.Uid);
            place.Link = place.Shared + "/weg";
            place.Name = place.Link + "/ziel.txt";
            place.Written = base + "/real/ziel.txt";
            WriteBytes(place.Written, "alt\n");
            break;
        }
        return place;
    }

    // The program with a document whose text is "int neu;", ready for every way of writing it.
    void StartWithDocument() {
        Start({QString::fromStdString(MakeFile("doc.txt", "int neu;\n"))});
        PrepareWays();
    }

    // "" where the request's text holds `part`, else the text (to be seen).
    static std::string Contains(const TTaskDialogRequest& request, const std::string& part) {
        return request.Text.toStdString().find(part) != std::string::npos ? std::string() : request.Text.toStdString();
    }

    TUser me_, other_, folderOwner_;
};

TEST_F(SaveSharedFoldersTest, AnotherUsersLinkOrFileInASharedStickyFolderIsNeitherFollowedNorWritten) {
    const TEntry entries[] = {TEntry::OthersLink, TEntry::OwnLink,  TEntry::FolderOwnersLink,
                              TEntry::OthersFile, TEntry::OwnFile, TEntry::OthersLinkOnTheWay};
    int row = 0;
    for (const TWay way : {TWay::SaveAs, TWay::HtmlExport, TWay::PrintToFile}) {
        for (const TFolder folder : {TFolder::OpenSticky, TFolder::GroupSticky, TFolder::Ordinary}) {
            for (const TEntry entry : entries) {
                SCOPED_TRACE(std::string(WayName(way)) + ", " + FolderName(folder) + ", " + EntryName(entry));
                const TPlace place = MakePlace(++row, folder, entry);
                const TLstat before = LstatOf(place.Name), linkBefore = LstatOf(place.Link);
                StartWithDocument();
                const bool refused = Refused(entry, folder);
                if (!refused) ui_.TaskAnswers = {mrYes};
                Run(way, place.Name, true);
                ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
                const TTaskDialogRequest& told = ui_.TaskDialogs[0];
                EXPECT_EQ(told.Caption, way == TWay::PrintToFile ? QStringLiteral("Drucken") : QStringLiteral("Datei speichern"));
                if (refused) {
                    // Told, and the dialog again (cancelled here): nothing written.
                    EXPECT_EQ(ui_.SaveRequests.size(), 2u);
                    EXPECT_EQ(ReadBytes(place.Written), "alt\n");
                    EXPECT_EQ(LstatOf(place.Name), before);
                    EXPECT_EQ(LstatOf(place.Link), linkBefore);
                    EXPECT_EQ(Contains(told, std::string(".\r\n\r\n") + kFreeNameHint), "");
                    EXPECT_EQ(Contains(told, "Ihnen oder dem Besitzer des Ordners (" + folderOwner_.Name + ") gehören."), "");
                    if (entry == TEntry::OthersFile) {
                        EXPECT_EQ(told.Title, QStringLiteral("Datei eines anderen Benutzers"));
                        EXPECT_EQ(Contains(told, "Unter dem Namen " + place.Name + " liegt eine Datei, die einem "
                                                 "anderen Benutzer (" + other_.Name + ") gehört. "), "");
                    } else {
                        EXPECT_EQ(told.Title, QStringLiteral("Verknüpfung eines anderen Benutzers"));
                        const std::string leads =
                            entry == TEntry::OthersLink ? place.Written : fileio::FolderOf(place.Written);
                        EXPECT_EQ(Contains(told, "Unter dem Namen " + place.Link + " liegt eine symbolische "
                                                 "Verknüpfung, die einem anderen Benutzer (" + other_.Name +
                                                 ") gehört und zu " + leads + " führt. "), "");
                    }
                    if (way == TWay::SaveAs) {
                        EXPECT_EQ(W().Document(0).FileName, Path("doc.txt"));
                    }
                    if (way == TWay::PrintToFile) {
                        EXPECT_TRUE(printer_->Events.empty());
                    }
                } else {
                    EXPECT_EQ(told.Title, QStringLiteral("Überschreiben"));
                    EXPECT_EQ(Contains(told, "Eine Datei mit dem Namen " + place.Name + " ist bereits vorhanden."), "");
                    const bool leafLink = !place.Link.empty() && place.Link == place.Name;
                    EXPECT_EQ(Contains(told, " Der Name ist eine symbolische Verknüpfung und führt zu " + place.Written +
                                             "."), leafLink ? "" : told.Text.toStdString());
                    EXPECT_EQ(Contains(told, " Die Datei gehört einem anderen Benutzer (" + other_.Name + ")."),
                              entry == TEntry::OthersFile ? "" : told.Text.toStdString());
                    EXPECT_NE(ReadBytes(place.Written).find("neu"), std::string::npos);
                    // A link stays a link, of its owner.
                    EXPECT_EQ(LstatOf(place.Link), linkBefore);
                    EXPECT_EQ(ui_.SaveAnswers.size(), 1u);  // the dialog came once
                }
                Reset();
            }
        }
    }
}

// Put there while the overwrite question about the person's own file is
// open: the writer itself refuses another user's link or file, in place
// of the file the question was about, and says so; nothing is written.
TEST_F(SaveSharedFoldersTest, PlantedWhileTheQuestionIsOpenTheWriterRefusesItAndSaysSo) {
    int row = 100;
    for (const TWay way : {TWay::SaveAs, TWay::HtmlExport, TWay::PrintToFile}) {
        for (const TEntry planted : {TEntry::OthersLink, TEntry::OthersFile}) {
            SCOPED_TRACE(std::string(WayName(way)) + ", " + EntryName(planted));
            const TPlace place = MakePlace(++row, TFolder::OpenSticky, TEntry::OwnFile);
            const std::string victim = fileio::FolderOf(place.Shared) + "/opfer.txt";
            StartWithDocument();
            ui_.TaskAnswers = {mrYes};
            ui_.OnTaskDialog = [&](const TTaskDialogRequest& request) {
                if (request.Title != QStringLiteral("Überschreiben")) return;
                ASSERT_EQ(::unlink(place.Name.c_str()), 0);
                if (planted == TEntry::OthersLink) {
                    ASSERT_EQ(::symlink(victim.c_str(), place.Name.c_str()), 0);
                } else {
                    WriteBytes(place.Name, "ihres\n");
                }
                ASSERT_EQ(::lchown(place.Name.c_str(), other_.Uid, kGroup), 0);
            };
            Run(way, place.Name, true);
            ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
            const TTaskDialogRequest& report = ui_.TaskDialogs[1];
            EXPECT_EQ(report.Title, QStringLiteral("Schreibfehler"));
            // A save that changed nothing says so first, and the name to take; an export or a print says what it
            // could not write, and the name to take last.
            const std::string keep = "Um ihn zu behalten, wählen Sie „Speichern unter“ und einen Namen, der noch "
                                     "frei ist.";
            EXPECT_EQ(Contains(report, way == TWay::SaveAs
                                           ? "Die Datei „" + place.Name + "“ ist unverändert; Ihr Text ist weiterhin "
                                                 "im Fenster. " + keep + "\r\n\r\nUnter dem Namen " + place.Name
                                           : "Die Datei " + place.Name +
                                                 " kann nicht geschrieben werden.\r\n\r\nUnter dem Namen " +
                                                 place.Name),
                      "");
            EXPECT_EQ(Contains(report, planted == TEntry::OthersLink
                                           ? " liegt eine symbolische Verknüpfung, die einem anderen Benutzer (" +
                                                 other_.Name + ") gehört und zu " + victim + " führt. "
                                           : " liegt eine Datei, die einem anderen Benutzer (" + other_.Name +
                                                 ") gehört. "),
                      "");
            if (way != TWay::SaveAs) {
                EXPECT_TRUE(report.Text.endsWith(QString::fromUtf8(kFreeNameHint))) << report.Text.toStdString();
            }
            EXPECT_EQ(ReadBytes(victim), "alt\n");
            if (planted == TEntry::OthersFile) {
                EXPECT_EQ(ReadBytes(place.Name), "ihres\n");
            }
            if (way == TWay::SaveAs) {
                EXPECT_EQ(W().Document(0).FileName, Path("doc.txt"));
            }
            Reset();
        }
    }
}

// The person's own document, another user's file in a sticky folder, read
// and saved with Ctrl+S: it may be read, but is not written.
TEST_F(SaveSharedFoldersTest, AnotherUsersFileOpenedFromAStickyFolderIsReadButNotWritten) {
    int row = 200;
    for (const TFolder folder : {TFolder::OpenSticky, TFolder::GroupSticky, TFolder::Ordinary}) {
        SCOPED_TRACE(FolderName(folder));
        const TPlace place = MakePlace(++row, folder, TEntry::OthersFile);
        Start({QString::fromStdString(place.Name)});
        ASSERT_EQ(W().Document(0).FileName, place.Name);
        Type(QStringLiteral("neu "));
        W().CommandStatesUpdate();
        Key(Qt::Key_S, Qt::ControlModifier);
        if (folder == TFolder::Ordinary) {
            EXPECT_TRUE(ui_.TaskDialogs.empty());
            EXPECT_EQ(ReadBytes(place.Name), "neu alt\n");
        } else {
            ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
            EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Schreibfehler"));
            EXPECT_EQ(Contains(ui_.TaskDialogs[0], "liegt eine Datei, die einem anderen Benutzer (" + other_.Name +
                                                       ") gehört. "),
                      "");
            EXPECT_TRUE(ui_.TaskDialogs[0].Text.startsWith(QString::fromStdString(
                "Die Datei „" + place.Name + "“ ist unverändert; Ihr Text ist weiterhin im Fenster. Um ihn zu behalten, "
                "wählen Sie „Speichern unter“ und einen Namen, der noch frei ist.\r\n\r\n")))
                << ui_.TaskDialogs[0].Text.toStdString();
            EXPECT_EQ(ReadBytes(place.Name), "alt\n");
            EXPECT_TRUE(Current()->GetModified());
        }
        Reset();
    }
}

}  // namespace shared_folders
}  // namespace
}  // namespace vor::app::testing
