// What a save says where the file's disk was mounted again while the
// document was open, where no answer could let it write the file found, and
// where an in-place save finds no room. Through the main window: Ctrl+S,
// each text as a row.
//
// - A disk without birth times that numbers its files anew at a remount
//   (exFAT or FAT through FUSE) under the same device number: the file
//   found differs only by its number. The question says so, and whether
//   size and time still agree with what the document read; "geändert" only
//   where they do not.
// - Another device number: the same path leads into another folder. The
//   save ends, says that the folder or its disk was replaced or mounted
//   again, names the file once, and names "Speichern unter", which then
//   writes it.
// - Another user's file under the name in a folder that takes no new file:
//   only an in-place save could write it, which would let its owner read
//   the text. No question: the save ends at once, saying why.
// - No room for an in-place save: the message gives the room its copies
//   need and the room there is.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/files/file_error_text.h"
#include "support/tmpfs_mount.h"
#include "tests/app/save_recovery_fixture.h"

namespace vor::app::testing {
namespace {

namespace fs = std::filesystem;

class SaveRemountTextsTest : public SaveRecoveryTest {};

uint64_t RemountedDevice(const struct stat& st) { return static_cast<uint64_t>(st.st_dev) + 7; }

// The save calls as the system gives them, again at the end of a row.
struct TSystemCallsAfter {
    ~TSystemCallsAfter() { detail::SaveCalls() = detail::SystemSaveCalls(); }
};

// What a disk that numbers its files anew leaves under the name: the same
// bytes (or others) under another inode, with the file's time.
void Renumber(const std::string& file, const std::string& bytes) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const std::string copy = file + ".renumbered";
    WriteBytes(copy, bytes);
    // A disk numbering its files anew keeps who may read them.
    ASSERT_EQ(::chmod(copy.c_str(), st.st_mode & 07777), 0);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    ASSERT_EQ(::rename(copy.c_str(), file.c_str()), 0);
}

// The room free on the disk of `folder`, as the message reads it.
std::string FreeText(const std::string& folder) {
    struct statvfs disk {};
    EXPECT_EQ(::statvfs(folder.c_str(), &disk), 0);
    return SizeText(static_cast<int64_t>(disk.f_bavail * disk.f_frsize));
}

TEST_F(SaveRemountTextsTest, EachTextAfterARemountOrOfASaveThatCannotWriteSaysWhatIsKnown) {
    enum TCase { SameNumberAgrees, SameNumberChanged, OtherDevice, OthersFileInPlace, NoRoomBeside, NoRoomInCache, FullDisk };
    struct Row {
        const char* Name;
        TCase Case;
    };
    const Row rows[] = {
        {"same device number, renumbered, size and time agree", SameNumberAgrees},
        {"same device number, renumbered, the content changed", SameNumberChanged},
        {"another device number", OtherDevice},
        {"another user's file that others may read and write, where only an in-place save could write it", OthersFileInPlace},
        {"no room for an in-place save of a hard-linked file", NoRoomBeside},
        {"no room for an in-place save whose copies go to the cache folder", NoRoomInCache},
        {"a hard-linked file of 3 MB on a disk with 5 MB free", FullDisk},
    };
    const TOther other = OtherUser();
    const std::string content = "zeile eins\nzeile zwei\n";
    int round = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TSystemCallsAfter restore;
        const std::string folder = Path("round" + std::to_string(round++));
        std::unique_ptr<test::TTmpfsMount> disk;
        if (row.Case == FullDisk) {
            // Not sticky, as a tmpfs is by default: the copies are to lie beside the file, on the small disk.
            disk = std::make_unique<test::TTmpfsMount>(folder, "size=8m,mode=0755");
            if (!disk->Mounted) {
                std::printf("[  SKIPPED ] %s: needs root to mount a tmpfs\n", row.Name);
                continue;
            }
        } else {
            ASSERT_TRUE(fs::create_directory(folder));
        }
        if (row.Case == OthersFileInPlace && !other.Usable) {
            std::printf("[  SKIPPED ] %s: needs root and the user nobody\n", row.Name);
            continue;
        }
        const std::string file = folder + "/u.txt";
        const std::string old = row.Case == FullDisk ? Lines('a', 30000) : content;
        WriteBytes(file, old);
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        if (row.Case == NoRoomBeside || row.Case == FullDisk) {
            ASSERT_EQ(::link(file.c_str(), (folder + "/link.txt").c_str()), 0);
        }
        // A disk without birth times, from the opening on.
        if (row.Case == SameNumberAgrees || row.Case == SameNumberChanged) detail::SaveCalls().BirthOf = NoBirthTime;
        Start({QString::fromStdString(file)});
        ASSERT_EQ(W().Document(0).FileName, file);
        Type(QStringLiteral("mine "));
        const std::string mine = "mine " + old;

        // What happens while the document is open.
        switch (row.Case) {
        case SameNumberAgrees: Renumber(file, old); break;
        case SameNumberChanged: Renumber(file, "von woanders geschrieben\n"); break;
        case OtherDevice: detail::SaveCalls().DeviceOf = RemountedDevice; break;
        case OthersFileInPlace: {
            const std::string theirs = folder + "/theirs.tmp";
            WriteBytes(theirs, "their content\n");
            ASSERT_EQ(::chown(theirs.c_str(), other.Uid, other.Gid), 0);
            ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
            ASSERT_EQ(::rename(theirs.c_str(), file.c_str()), 0);
            break;
        }
        case NoRoomBeside:
        case NoRoomInCache:
        case FullDisk: break;
        }
        const std::string before = ReadBytes(file);
        std::unique_ptr<TImmutableFolder> immutable;
        if (row.Case == OthersFileInPlace || row.Case == NoRoomInCache) {
            immutable = std::make_unique<TImmutableFolder>(folder);
            if (!immutable->Made) {
                std::printf("[  SKIPPED ] %s: the folder cannot be made immutable\n", row.Name);
                window_.reset();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                continue;
            }
        }
        std::unique_ptr<test::TFaultySaveCalls> full;
        if (row.Case == NoRoomBeside || row.Case == NoRoomInCache)
            full = std::make_unique<test::TFaultySaveCalls>(
                test::TSaveFault{test::fcAllocate | test::fcWrite | test::fcPWrite, 0, true, ENOSPC});
        ui_.TaskAnswers = {mrYes};
        Save();
        full.reset();
        immutable.reset();

        const bool asks = row.Case == SameNumberAgrees || row.Case == SameNumberChanged;
        // One dialog: the question, or the message with no question before it.
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        const TTaskDialogRequest& told = ui_.TaskDialogs[0];
        const std::string text = told.Text.toStdString();
        if (asks) {
            EXPECT_EQ(told.Title.toStdString(), row.Case == SameNumberAgrees ? "Neue Dateinummer" : "Datei geändert");
            EXPECT_EQ(told.DefaultButton, mrNo);
            EXPECT_NE(text.find("Der Datenträger hat der Datei " + file + " eine neue Nummer gegeben"), std::string::npos)
                << text;
            EXPECT_EQ(text.find("Größe und Zeitpunkt der letzten Änderung stimmen noch mit dem überein, was das "
                                "Dokument gelesen oder gespeichert hat.") != std::string::npos,
                      row.Case == SameNumberAgrees)
                << text;
            EXPECT_EQ(text.find("Größe oder Zeitpunkt der letzten Änderung stimmen nicht mehr mit dem überein") !=
                          std::string::npos,
                      row.Case == SameNumberChanged)
                << text;
            // Never that the file was changed where that is not known.
            EXPECT_EQ(text.find("geändert") != std::string::npos, row.Case == SameNumberChanged) << text;
            // Ja writes the file found.
            EXPECT_EQ(ReadBytes(file), mine);
            EXPECT_FALSE(Current()->GetModified());
        } else {
            EXPECT_EQ(told.Title.toStdString(), "Schreibfehler");
            EXPECT_EQ(ReadBytes(file), before) << "nothing written";
            EXPECT_TRUE(Current()->GetModified());
        }
        switch (row.Case) {
        case SameNumberAgrees:
        case SameNumberChanged: break;
        case OtherDevice: {
            EXPECT_NE(text.find("Ihr Ordner oder der Datenträger, auf dem sie liegt, wurde währenddessen ersetzt oder "
                                "neu eingehängt: Unter demselben Pfad liegt jetzt ein anderer Ordner."),
                      std::string::npos)
                << text;
            EXPECT_EQ(text.rfind("Die Datei „" + file + "“ ist unverändert; Ihr Text ist weiterhin im Fenster. Um ihn dort "
                                 "zu speichern, wählen Sie „Speichern unter“ mit demselben Namen.\r\n\r\n",
                                 0),
                      0u)
                << text;
            EXPECT_EQ(text.find(file), text.rfind(file)) << "the path named once: " << text;
            // The way it names writes the text there.
            ui_.TaskDialogs.clear();
            ui_.TaskAnswers = {mrYes};
            ui_.SaveAnswers = {QString::fromStdString(file)};
            Trigger("actDateiSpeichernUnter");
            EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Überschreiben"});
            EXPECT_EQ(ReadBytes(file), mine);
            EXPECT_FALSE(Current()->GetModified());
            break;
        }
        case OthersFileInPlace:
            EXPECT_NE(text.find("Unter ihrem Namen liegt inzwischen eine andere Datei (sie gehört " +
                                UserName(other.Uid) +
                                "), die mehr Benutzer lesen und schreiben dürfen als die Datei, die geöffnet oder "
                                "zuletzt gespeichert "
                                "wurde; sie bekommt den Text nicht."),
                      std::string::npos)
                << text;
            break;
        case NoRoomBeside:
        case NoRoomInCache:
        case FullDisk: {
            // The old content and the new one beside the file, and the
            // file's growth; or the two copies in the cache folder.
            const auto size = static_cast<int64_t>(old.size());
            const int64_t needed = row.Case == NoRoomInCache ? size + size + 5 : size + size + 5 + 5;
            const std::string where = row.Case == NoRoomInCache ? "in " + Path("cache") + " " : "neben ihr ";
            const std::string why = row.Case == NoRoomInCache
                                        ? "Ihr Ordner nimmt keine neuen Dateien auf, deshalb"
                                        : "Die Datei hat weitere Namen (harte Verknüpfungen), deshalb";
            EXPECT_NE(text.find("Auf dem Datenträger ist kein Platz mehr frei. " + why +
                                " wird sie an Ort und Stelle überschrieben; dafür braucht das Speichern " + where +
                                SizeText(needed) + " freien Platz, für Kopien des alten und des neuen Inhalts. Frei sind " +
                                (row.Case == NoRoomInCache ? "dort " : "")),
                      std::string::npos)
                << text;
            if (row.Case == FullDisk) {
                // Nothing else writes there: the room as the disk tells it.
                EXPECT_NE(text.find("Frei sind " + FreeText(folder) + "."), std::string::npos) << text;
                EXPECT_NE(text.find("6,0 MB freien Platz"), std::string::npos) << text;
            } else {
                EXPECT_TRUE(std::regex_search(text, std::regex("Frei sind (dort )?[0-9]+(,[0-9])? (Bytes?|KB|MB|GB|TB|PB|EB)\\.")))
                    << text;
            }
            EXPECT_EQ(SaveFiles(), std::vector<std::string>{}) << "nothing of the failed save left";
            break;
        }
        }
        ui_.TaskAnswers.clear();
        ui_.TaskDialogs.clear();
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (disk) {
            disk.reset();
        }
    }
}

}  // namespace
}  // namespace vor::app::testing
