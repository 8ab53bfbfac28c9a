// Every error a save can meet is told in German words, never as "Fehler
// Nummer N": the main window's save, its file's sync made to fail with each
// error, and the reason its message gives.

#include <cerrno>
#include <string>

#include "app/files/file_error_text.h"
#include "tests/app/app_test_support.h"
#include "text/saving/save_calls.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace save_error_words {

// FailingSync is handed nothing but a descriptor, so the error of the current row reaches it
// through this variable. The test sets it before each save; the 0 it starts with is never used by
// a save here.
int gSyncError = 0;

// Takes the place of the save's fsync and answers as the system call does on failure, -1 with the
// reason in errno. It ignores the descriptor, so while it is installed every sync made through the
// table fails, whichever file it is for.
int FailingSync(int) {
    // Set at each call and not once ahead of the save, since the system calls a save makes before
    // its sync may overwrite errno.
    errno = gSyncError;
    return -1;
}

using SaveErrorWordsTest = AppTest;

// One window and one document serve all rows. That works because a failed save changes neither the
// file nor the modified state, so each row leaves what the next one starts from. A failed
// ASSERT_EQ ends the whole test, and the rows after it are then not tried.
TEST_F(SaveErrorWordsTest, EveryErrorASaveCanMeetHasItsGermanWords) {
    // Reason is the complete last sentence of the message, compared character for character; Name
    // only labels a failure.
    struct TRow {
        const char* Name;
        int Error;
        const char* Reason;
    };
    const char* const unsupported = "Das Dateisystem unterstützt diesen Vorgang nicht.";
    const char* const network = "Die Verbindung zum Datenträger im Netzwerk ist unterbrochen.";
    // Several errors may share a sentence, but each has its own row. On Linux ENOTSUP and
    // EOPNOTSUPP are the same number, so those two rows run the same case twice. The order of the
    // rows carries no meaning.
    const TRow rows[] = {
        {"EACCES", EACCES, "Zugriff verweigert: Es fehlt die Berechtigung."},
        {"EPERM", EPERM, "Zugriff verweigert: Es fehlt die Berechtigung."},
        {"ENOENT", ENOENT, "Die Datei oder der Ordner ist nicht vorhanden."},
        {"ENOTDIR", ENOTDIR, "Ein Teil des Pfades ist kein Ordner."},
        {"EISDIR", EISDIR, "Der Name gehört zu einem Ordner, nicht zu einer Datei."},
        {"EROFS", EROFS, "Das Dateisystem ist schreibgeschützt."},
        {"ENOSPC", ENOSPC, "Auf dem Datenträger ist kein Platz mehr frei."},
        {"EDQUOT", EDQUOT, "Das Speicherkontingent auf dem Datenträger ist erschöpft."},
        {"EFBIG", EFBIG, "Die Datei ist zu groß."},
        {"EOVERFLOW", EOVERFLOW, "Die Datei ist zu groß."},
        {"EIO", EIO, "Ein-/Ausgabefehler beim Zugriff auf den Datenträger."},
        {"ENOSYS", ENOSYS, unsupported},
        {"EOPNOTSUPP", EOPNOTSUPP, unsupported},
        {"ENOTSUP", ENOTSUP, unsupported},
        {"EINVAL", EINVAL, unsupported},
        {"ENOTTY", ENOTTY, unsupported},
        {"EBUSY", EBUSY, "Die Datei wird gerade verwendet."},
        {"ETXTBSY", ETXTBSY, "Die Datei wird gerade verwendet."},
        {"ELOOP", ELOOP, "Zu viele symbolische Verknüpfungen hintereinander."},
        {"ENAMETOOLONG", ENAMETOOLONG, "Der Dateiname ist zu lang."},
        {"EILSEQ", EILSEQ, "Der Dateiname enthält Zeichen, die das Dateisystem nicht speichern kann."},
        {"EMLINK", EMLINK, "Die Datei hat zu viele Namen (harte Verknüpfungen), oder der Ordner hat zu viele Einträge."},
        {"EXDEV", EXDEV, "Die Datei liegt auf einem anderen Datenträger."},
        {"EEXIST", EEXIST, "Unter dem Namen liegt bereits eine Datei oder ein Ordner."},
        {"ENOTEMPTY", ENOTEMPTY, "Der Ordner ist nicht leer."},
        {"EMFILE", EMFILE, "Es sind zu viele Dateien geöffnet."},
        {"ENFILE", ENFILE, "Es sind zu viele Dateien geöffnet."},
        {"ENOMEM", ENOMEM, "Nicht genügend Arbeitsspeicher."},
        {"ENOBUFS", ENOBUFS, "Nicht genügend Arbeitsspeicher."},
        {"EAGAIN", EAGAIN, "Die Datei ist vorübergehend nicht verfügbar."},
        {"EINTR", EINTR, "Der Vorgang wurde unterbrochen."},
        {"ECANCELED", ECANCELED, "Der Vorgang wurde abgebrochen."},
        {"ESTALE", ESTALE, network},
        {"ENOTCONN", ENOTCONN, network},
        {"ETIMEDOUT", ETIMEDOUT, network},
        {"EHOSTDOWN", EHOSTDOWN, network},
        {"EHOSTUNREACH", EHOSTUNREACH, network},
        {"ENETDOWN", ENETDOWN, network},
        {"ENETUNREACH", ENETUNREACH, network},
        {"ENETRESET", ENETRESET, network},
        {"ECONNABORTED", ECONNABORTED, network},
        {"ECONNRESET", ECONNRESET, network},
        {"ECONNREFUSED", ECONNREFUSED, network},
        {"ESHUTDOWN", ESHUTDOWN, network},
        {"ENOLINK", ENOLINK, network},
        {"ECOMM", ECOMM, network},
        {"EPROTO", EPROTO, network},
        {"EREMOTEIO", EREMOTEIO, network},
        {"EPIPE", EPIPE, "Der Empfänger der Daten hat die Verbindung geschlossen."},
        {"ENXIO", ENXIO, "Das Gerät ist nicht vorhanden."},
        {"ENODEV", ENODEV, "Das Gerät ist nicht vorhanden."},
        {"ENOMEDIUM", ENOMEDIUM, "Im Laufwerk liegt kein Datenträger."},
        {"EMEDIUMTYPE", EMEDIUMTYPE, "Der Datenträger im Laufwerk kann nicht verwendet werden."},
        {"EBADF", EBADF, "Die Datei ist dafür nicht geöffnet oder bereits geschlossen."},
        {"EFAULT", EFAULT, "Das Betriebssystem hat eine ungültige Speicheradresse erhalten (ein interner Fehler)."},
        {"ENOLCK", ENOLCK, "Das Dateisystem kann keine Sperre mehr vergeben."},
        {"EDEADLK", EDEADLK,
         "Die Datei lässt sich nicht sperren, ohne dass sich zwei Vorgänge gegenseitig aufhalten."},
        {"ESPIPE", ESPIPE, "Die Datei lässt sich nur der Reihe nach lesen oder schreiben (eine Pipe oder ein Gerät)."},
        {"E2BIG", E2BIG, "Die erweiterten Attribute der Datei sind zu groß."},
        {"ERANGE", ERANGE, "Die erweiterten Attribute der Datei sind zu groß."},
        {"ENODATA", ENODATA, "Ein erweitertes Attribut der Datei ist nicht mehr vorhanden."},
        {"EUCLEAN", EUCLEAN, "Das Dateisystem ist beschädigt und muss geprüft werden."},
        {"EBADMSG", EBADMSG, "Das Dateisystem ist beschädigt und muss geprüft werden."},
        {"ENOKEY", ENOKEY, "Der Schlüssel des verschlüsselten Ordners ist nicht verfügbar."},
        {"EKEYEXPIRED", EKEYEXPIRED, "Der Schlüssel des verschlüsselten Ordners ist nicht verfügbar."},
        {"EKEYREVOKED", EKEYREVOKED, "Der Schlüssel des verschlüsselten Ordners ist nicht verfügbar."},
        {"EKEYREJECTED", EKEYREJECTED, "Der Schlüssel des verschlüsselten Ordners ist nicht verfügbar."},
    };
    const std::string file = MakeFile("doc.txt", "alt\n");
    Start({QString::fromStdString(file)});
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // The typed letters add up, as no save succeeds: in the third row the window holds
        // "xxxalt" while the file still holds "alt".
        Type(QStringLiteral("x"));
        gSyncError = row.Error;
        // Only the sync is replaced; the table's other calls stay the system's, so the save does
        // its real work on the disk until it syncs.
        detail::SaveCalls().FSync = FailingSync;
        Trigger("actDateiSpeichern");
        // The whole table is put back before the first check: ASSERT_EQ leaves the test at once
        // when it fails, and FailingSync would then still be installed.
        detail::SaveCalls() = detail::SystemSaveCalls();
        // Also guards the index 0 used below. The count is right only because the end of the loop
        // empties the list.
        ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
        const std::string text = ui_.TaskDialogs[0].Text.toStdString();
        // What matters first, and for a full disk what lets the file be saved again; the reason after them.
        const bool room = row.Error == ENOSPC || row.Error == EDQUOT;
        // A file in use is saved again once it is let go: said first.
        const bool inUse = row.Error == EBUSY || row.Error == ETXTBSY;
        // Only EBUSY and ETXTBSY get this advice, to try the same name again later; a full disk
        // keeps kSaveAsWay and gets an extra sentence below.
        const std::string way = inUse ? "Speichern Sie ihn erneut, sobald die Datei nicht mehr verwendet wird, oder "
                                        "wählen Sie „Speichern unter“ und einen anderen Namen."
                                      : kSaveAsWay;
        EXPECT_EQ(ui_.TaskDialogs[0].Title.toStdString(), inUse ? "Datei belegt" : "Schreibfehler");
        // The whole text is compared, so a missing or additional sentence fails too. For ENOSPC it
        // runs: file unchanged, kSaveAsWay, make room, an empty line, the reason. For EIO the
        // sentence about room drops out. Nothing follows the reason, unlike in the message for a
        // hard-linked file with kept copies.
        EXPECT_EQ(text, "Die Datei „" + file + "“ ist unverändert; Ihr Text ist weiterhin im Fenster. " + way +
                            (room ? " Damit sich die Datei wieder unter ihrem Namen speichern lässt, schaffen Sie Platz "
                                    "auf dem Datenträger."
                                  : "") +
                            "\r\n\r\n" + row.Reason);
        // Holds whenever the comparison above does; when that one fails, this tells whether the
        // error had fallen back to its bare number.
        EXPECT_EQ(text.find("Fehler Nummer"), std::string::npos) << text;
        EXPECT_EQ(ReadBytes(file), "alt\n");
        // The typed text exists only in the window now, so the document must still count as
        // modified.
        EXPECT_TRUE(Current()->GetModified());
        // Without this the second row would find two dialogs and stop the test.
        ui_.TaskDialogs.clear();
    }
    // A number the system never gives here is still told, as a number.
    EXPECT_EQ(SystemErrorText(100000), "Das Betriebssystem meldet den Fehler Nummer 100000.");
}

}  // namespace save_error_words
}  // namespace
}  // namespace vor::app::testing
