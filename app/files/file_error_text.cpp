#include "app/files/file_error_text.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <new>
#include <vector>

#include "app/files/document_file.h"
#include "app/files/lock_blocker.h"
#include "app/settings/presets.h"
#include "text/line_limit.h"
#include "text/saving/file_io.h"
#include "text/saving/save_lock.h"
#include "text/saving/text_file.h"

namespace vor::app {

std::string SystemErrorText(int errorNumber) {
    // Every error a read or a save can meet has its words; the number is
    // told only for one the system should never give here.
    switch (errorNumber) {
    case ENOENT: return "Die Datei oder der Ordner ist nicht vorhanden.";
    case ENOTDIR: return "Ein Teil des Pfades ist kein Ordner.";
    case EACCES:
    case EPERM: return "Zugriff verweigert: Es fehlt die Berechtigung.";
    case ENOSPC: return "Auf dem Datenträger ist kein Platz mehr frei.";
    case EDQUOT: return "Das Speicherkontingent auf dem Datenträger ist erschöpft.";
    case EROFS: return "Das Dateisystem ist schreibgeschützt.";
    case EISDIR: return "Der Name gehört zu einem Ordner, nicht zu einer Datei.";
    case EFBIG:
    case EOVERFLOW: return "Die Datei ist zu groß.";
    case ENOMEM:
    case ENOBUFS: return "Nicht genügend Arbeitsspeicher.";
    case EIO: return "Ein-/Ausgabefehler beim Zugriff auf den Datenträger.";
    case ENAMETOOLONG: return "Der Dateiname ist zu lang.";
    case EILSEQ: return "Der Dateiname enthält Zeichen, die das Dateisystem nicht speichern kann.";
    case ELOOP: return "Zu viele symbolische Verknüpfungen hintereinander.";
    case EMLINK: return "Die Datei hat zu viele Namen (harte Verknüpfungen), oder der Ordner hat zu viele Einträge.";
    case EEXIST: return "Unter dem Namen liegt bereits eine Datei oder ein Ordner.";
    case ENOTEMPTY: return "Der Ordner ist nicht leer.";
    case EMFILE:
    case ENFILE: return "Es sind zu viele Dateien geöffnet.";
    case EBUSY:
    case ETXTBSY: return "Die Datei wird gerade verwendet.";
    case EXDEV: return "Die Datei liegt auf einem anderen Datenträger.";
    case ENXIO:
    case ENODEV: return "Das Gerät ist nicht vorhanden.";
    case ENOMEDIUM: return "Im Laufwerk liegt kein Datenträger.";
    case EMEDIUMTYPE: return "Der Datenträger im Laufwerk kann nicht verwendet werden.";
    case ESTALE:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ECONNABORTED:
    case ECONNRESET:
    case ECONNREFUSED:
    case ESHUTDOWN:
    case ENOLINK:
    case ECOMM:
    case EPROTO:
    case EREMOTEIO: return "Die Verbindung zum Datenträger im Netzwerk ist unterbrochen.";
    case EPIPE: return "Der Empfänger der Daten hat die Verbindung geschlossen.";
    case EAGAIN: return "Die Datei ist vorübergehend nicht verfügbar.";
    case EINTR: return "Der Vorgang wurde unterbrochen.";
    case ECANCELED: return "Der Vorgang wurde abgebrochen.";
    case ENOLCK: return "Das Dateisystem kann keine Sperre mehr vergeben.";
    case EDEADLK: return "Die Datei lässt sich nicht sperren, ohne dass sich zwei Vorgänge gegenseitig aufhalten.";
    case EBADF: return "Die Datei ist dafür nicht geöffnet oder bereits geschlossen.";
    case ESPIPE: return "Die Datei lässt sich nur der Reihe nach lesen oder schreiben (eine Pipe oder ein Gerät).";
    case E2BIG:
    case ERANGE: return "Die erweiterten Attribute der Datei sind zu groß.";
    case ENODATA: return "Ein erweitertes Attribut der Datei ist nicht mehr vorhanden.";
    case EUCLEAN:
    case EBADMSG: return "Das Dateisystem ist beschädigt und muss geprüft werden.";
    case ENOKEY:
    case EKEYEXPIRED:
    case EKEYREVOKED:
    case EKEYREJECTED: return "Der Schlüssel des verschlüsselten Ordners ist nicht verfügbar.";
    case EFAULT: return "Das Betriebssystem hat eine ungültige Speicheradresse erhalten (ein interner Fehler).";
    case EINVAL:
    case EOPNOTSUPP:
    case ENOSYS:
    case ENOTTY: return "Das Dateisystem unterstützt diesen Vorgang nicht.";
    default: break;
    }
    return "Das Betriebssystem meldet den Fehler Nummer " + std::to_string(errorNumber) + ".";
}

namespace {

// Why a save goes in place, as a sentence without its full stop; "" where it was asked to (a restore).
std::string InPlaceWhy(TVorInPlace why) {
    switch (why) {
    case ipLinks: return "Die Datei hat weitere Namen (harte Verknüpfungen)";
    case ipFolder: return "Ihr Ordner nimmt keine neuen Dateien auf";
    case ipAccess:
        return "Eine neue Datei an ihrer Stelle bekäme nicht ihren Besitzer, ihre Gruppe und ihre Zugriffsrechte";
    case ipKept: return "Eine neue Datei an ihrer Stelle bekäme nicht ihre Dateiattribute und erweiterten Attribute";
    case ipNot:
    case ipAsked: break;
    }
    return std::string();
}

// Why an in-place save did not start: it first leaves a note in the program's own folder (Found: the step of its path
// found wanting, or the folder that took no note). What to do about the folder goes to `todo`.
std::string NoNoteText(const EVorFileError& e, std::string* todo) {
    const TVorFoundFile step = e.Found.value_or(TVorFoundFile{});
    const std::string why = InPlaceWhy(e.InPlace);
    const TOwnFolderWords own = step.Target.empty() ? TOwnFolderWords{"Im Ordner " + step.OwnFolder +
                                                                          " ließ sich keine Notiz anlegen: " +
                                                                          SystemErrorText(e.ErrorNumber),
                                                                      std::string()}
                                                    : OwnFolderWords(step, e.ErrorNumber);
    if (todo != nullptr) *todo = own.Todo;
    return (why.empty() ? "Sie" : why + ", deshalb") +
           " müsste sie an Ort und Stelle überschrieben werden. Ein solches Speichern beginnt erst, wenn es im eigenen "
           "Ordner des Programms eine Notiz ablegen kann, über die ein unterbrochenes Speichern von jedem Namen der "
           "Datei aus gefunden wird. " +
           own.Why;
}

// What lies somewhere, as a noun with its article ("" where nothing lies there).
std::string ThingText(const TVorFoundFile& found) {
    switch (found.Type) {
    case 0: return std::string();
    case S_IFREG: return found.Links > 1 ? "eine Datei mit weiteren Namen (harten Verknüpfungen)" : "eine Datei";
    case S_IFDIR: return "ein Ordner";
    case S_IFLNK: return "eine symbolische Verknüpfung";
    case S_IFIFO: return "eine Pipe";
    case S_IFCHR:
    case S_IFBLK: return "ein Gerät";
    case S_IFSOCK: return "ein Socket";
    default: return "etwas anderes als eine Datei";
    }
}

// Held up where it waited, and nothing written: another save of the file, or another program that holds it (not
// something under its lock file's name, nor a folder that takes no lock file, which have words of their own).
bool InUse(const EVorFileError& e) {
    if (dynamic_cast<const EVorSaveLockBlocked*>(&e) != nullptr || dynamic_cast<const EVorSaveLockFailed*>(&e) != nullptr)
        return false;
    return e.Failure == ffLeased || (e.Failure == ffSystem && (e.ErrorNumber == EBUSY || e.ErrorNumber == ETXTBSY));
}

// The title of a failure InUse tells: a save's and an opening's alike.
constexpr const char* kInUseTitle = "Datei belegt";

// Why an in-place save found no names for its copies beside the file: each suffix it took, a name of it was taken by
// something it may not remove (Found: the last, and where it lies).
std::string NamesTakenText(const EVorFileError& e) {
    const TVorFoundFile last = e.Found.value_or(TVorFoundFile{});
    const std::string thing = ThingText(last);
    std::string where = "unter dem Namen " + last.Target;
    if (!thing.empty()) where = thing + " von " + UserName(last.Owner) + " " + where;
    return "Das Speichern legt neben der Datei Kopien ihres alten und neuen Inhalts an. Bei " +
           std::to_string(TVorEditFileWriter::kMaxSuffixes) +
           " Versuchen mit jeweils neuen Namen lag unter einem davon jedes Mal schon etwas, das es nicht entfernen "
           "darf, zuletzt " + where + ".";
}

std::string FailureText(const EVorFileError& e, std::string* todo = nullptr) {
    switch (e.Failure) {
    case ffSystem:
        return e.ErrorNumber != 0 ? SystemErrorText(e.ErrorNumber) : "Der Vorgang ist fehlgeschlagen.";
    case ffNotRegular: return "Der Name gehört nicht zu einer gewöhnlichen Datei (sondern zu einem Ordner, einem Gerät oder einer Pipe).";
    case ffReadOnly: return "Die Datei ist schreibgeschützt.";
    case ffReplaced: return "Die Datei wurde währenddessen ersetzt oder entfernt.";
    case ffNoProgress: return "Das Betriebssystem hat keine Daten angenommen.";
    case ffClosed: return "Die Datei war bereits geschlossen.";
    case ffLineTooLong: return LineTooLongReason();
    case ffChanged: return "Die Datei wurde inzwischen geändert.";
    case ffForeignFolder: {
        if (!e.Found) return SystemErrorText(EACCES);
        TOwnFolderWords own = OwnFolderWords(*e.Found, e.ErrorNumber);
        if (todo != nullptr) *todo = std::move(own.Todo);
        return own.Why;
    }
    case ffNoNote: return NoNoteText(e, todo);
    case ffMovedAway:
        return "Eine Datei, die das Speichern neben ihr angelegt hatte, wurde währenddessen von jemandem umbenannt "
               "oder ausgetauscht. Die Datei selbst blieb unverändert.";
    case ffLeased:
        return "Die Datei wird gerade verwendet: Ein anderes Programm hält sie fest, etwa ein Dateiserver, über den "
               "jemand sie im Netzwerk geöffnet hat, und hat sie nicht innerhalb von " +
               std::to_string(fileio::kLeaseWaitMilliseconds / 1000) + " Sekunden freigegeben.";
    case ffNamesTaken: return NamesTakenText(e);
    case ffForeign:
        return e.Found ? ForeignText(*e.Found)
                       : "Dort liegt eine Verknüpfung oder Datei eines anderen Benutzers in einem gemeinsamen Ordner.";
    }
    return "Der Vorgang ist fehlgeschlagen.";
}

// Where the name of a replaced file leads now, as the save found it.
std::string LeadsToText(const TVorFoundFile& found) {
    if (found.Target.empty()) return " Der Name lässt sich nicht mehr bis zu einer Datei verfolgen.";
    const std::string leads = " Der Name führt jetzt zu " + found.Target;
    switch (found.Type) {
    case 0: return leads + ", wo keine Datei liegt.";
    case S_IFREG:
        return leads + (found.Links > 1 ? ", einer anderen Datei mit weiteren Namen (harten Verknüpfungen)."
                                        : ", einer anderen Datei.");
    case S_IFIFO: return leads + ", einer Pipe.";
    case S_IFCHR:
    case S_IFBLK: return leads + ", einem Gerät.";
    case S_IFDIR: return leads + ", einem Ordner.";
    default: return leads + ", keiner gewöhnlichen Datei.";
    }
}

}  // namespace

TOwnFolderWords OwnFolderWords(const TVorFoundFile& step, int err) {
    const std::string& own = step.OwnFolder.empty() ? step.Target : step.OwnFolder;
    const bool settings = own == fileio::FolderOf(SettingsFileName());
    // The folders the program makes for itself, below the one that holds them ($XDG_CACHE_HOME or $XDG_CONFIG_HOME).
    size_t parts = 1;
    if (!settings) FallbackBackupFolder(&parts);
    std::string base = own;
    for (size_t i = 0; i < parts; ++i) base = fileio::FolderOf(base);
    const bool programs = step.Target.size() > base.size() && step.Target.starts_with(base + "/");
    const bool mine = step.Owner == ::geteuid();
    const std::string owner = UserName(step.Owner), variable = settings ? "XDG_CONFIG_HOME" : "XDG_CACHE_HOME";
    const std::string elsewhere = "setzen Sie " + (programs ? variable : "HOME oder " + variable) +
                                  " auf einen Ordner, der nur Ihnen gehört.";
    const std::string text = "Der eigene Ordner des Programms " + own + " kann nicht verwendet werden: ";
    const std::string please = "Bitte " + elsewhere;
    if (step.Type == 0 && err == ENOENT)
        return {text + "Der Ordner " + step.Target + " ist nicht vorhanden, und das Programm legt ihn nicht an.",
                "Legen Sie den Ordner " + step.Target + " an, oder " + elsewhere};
    if (step.Type == 0)
        return {text + "Der Ordner " + step.Target + " ist nicht erreichbar: " + SystemErrorText(err), please};
    if (step.Type == S_IFLNK)
        return {text + step.Target + " ist eine symbolische Verknüpfung eines anderen Benutzers (" + owner +
                    "); das Programm folgt ihr nicht.",
                please};
    if (step.Type != S_IFDIR)
        return {text + step.Target + " ist kein Ordner (es gehört " + owner + ").",
                mine ? "Benennen Sie " + step.Target + " um, oder " + elsewhere : please};
    if (step.OthersMayWrite)
        return {text + "Auch andere Benutzer dürfen in den Ordner " + step.Target + " schreiben (er gehört " + owner +
                    "); das Programm legt dort nichts ab.",
                mine ? "Nehmen Sie den anderen das Schreibrecht für " + step.Target + " (chmod go-w), oder " + elsewhere
                     : please};
    if (mine || (step.Owner == 0 && !programs && err != EACCES))
        return {text + "Im Ordner " + step.Target + " kann er nicht angelegt werden: " + SystemErrorText(err), please};
    return {text + "Der Ordner " + step.Target + " gehört einem anderen Benutzer (" + owner +
                "); das Programm legt dort nichts ab.",
            programs ? "Lassen Sie den Ordner " + step.Target + " von " + owner + " entfernen, oder " + elsewhere
                     : please};
}

std::string OwnFolderText(const TVorFoundFile& step, int err) {
    const TOwnFolderWords words = OwnFolderWords(step, err);
    return words.Why + " " + words.Todo;
}

bool Renumbered(const TVorFoundFile& found, const TVorKnownFile& known) {
    return known.Key.Birth == 0 && found.Key.Birth == 0 && found.Key.Device == known.Key.Device &&
           found.Key.Inode != known.Key.Inode && known.Key.Inode != 0 && found.Key.Inode != 0;
}

namespace {

// Why a save ended as replaced where the caller knows which file it was
// about; "" where nothing beyond the general words is known. `way`: how
// the text gets there all the same, where that is known.
std::string ReplacedText(const TVorFoundFile& found, const TVorKnownFile& known, std::string& way) {
    // Another file that would let someone read or write the text who could not read or write the known one: never
    // written, whatever the answer, so nothing was asked.
    if (found.MoreReaders || found.MoreWriters) {
        const char* may = !found.MoreWriters ? "lesen" : !found.MoreReaders ? "schreiben" : "lesen und schreiben";
        return "Unter ihrem Namen liegt inzwischen eine andere Datei (sie gehört " + UserName(found.Owner) +
               "), die mehr Benutzer " + may +
               " dürfen als die Datei, die geöffnet oder zuletzt gespeichert wurde; sie bekommt den Text nicht.";
    }
    // Another file whose inode flags keep it from being written over (chattr +a, +i): nothing was asked.
    if (found.Sealed)
        return "Unter ihrem Namen liegt inzwischen eine andere Datei (sie gehört " + UserName(found.Owner) +
               "), die unveränderlich ist oder an die nur angehängt werden darf (Attribut „i“ oder „a“, chattr); sie "
               "bekommt den Text nicht.";
    // Another file that this user may not write: a Ja could not have written it, so nothing was asked.
    if (found.ReadOnly)
        return "Unter ihrem Namen liegt inzwischen eine andere Datei (sie gehört " + UserName(found.Owner) +
               "), die schreibgeschützt ist oder die Sie nicht schreiben dürfen; sie bekommt den Text nicht.";
    if (found.Target != known.Target) return std::string();
    // The same path into another folder: the folder replaced, or its disk
    // mounted anew (which gives it another key). The path is named once. A
    // folder gone altogether is told as the name leading nowhere.
    if (known.FolderKey != TVorFileKey{} && found.FolderKey != TVorFileKey{} && found.FolderKey != known.FolderKey) {
        way = "Um ihn dort zu speichern, wählen Sie „Speichern unter“ mit demselben Namen.";
        return std::string("Ihr Ordner oder der Datenträger, auf dem sie liegt, wurde währenddessen ersetzt oder neu "
                           "eingehängt: Unter demselben Pfad liegt jetzt ein anderer Ordner") +
               (found.Type == 0 ? ", ohne eine Datei dieses Namens." : ".");
    }
    return std::string();
}

// "/run/lock, /dev/shm oder /tmp": the folders that may be the machine's meeting folder.
std::string MachineLockFoldersText() {
    std::string text;
    const auto& folders = journal::kMachineLockFolders;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (i > 0) text += i + 1 == folders.size() ? " oder " : ", ";
        text += folders[i];
    }
    return text;
}

// That the machine has no folder where every save meets for its lock files (no sentence end).
std::string NoMeetingFolderText() {
    return "Dieser Rechner hat keinen gemeinsamen Ordner, in dem die Speichervorgänge aller Benutzer ihre Sperrdateien "
           "ablegen (" + MachineLockFoldersText() + ")";
}

// What makes one of those folders the machine's meeting folder (no sentence end).
std::string MeetingFolderWanted() {
    return MachineLockFoldersText() + ", im Besitz von root, für alle beschreibbar und mit Sticky-Bit (chmod 1777)";
}

// A failed save's words in their parts: the reasons (Why); what to do about
// the program's own folder (Todo), which the reason says too; what lets the
// file be saved under its name again, said only in a refusal (Remedy); and
// the way that keeps the text, where it is not kSaveAsWay (Way).
struct TFailureParts {
    std::string Why, Todo, Remedy, Way;
};

TFailureParts PartsOf(const EVorFileError& file, const TVorKnownFile* known) {
    TFailureParts parts;
    const bool replaced = file.Failure == ffReplaced && file.Found;
    const std::string told = replaced && known ? ReplacedText(*file.Found, *known, parts.Way) : std::string();
    // Something put under the name of the file's lock file: not the file
    // in use, but that thing in the way, which the person can look at and
    // have removed.
    const auto* blocked = dynamic_cast<const EVorSaveLockBlocked*>(&file);
    // No lock file where every other save of the file would look for one: nothing was changed.
    if (const auto* lock = dynamic_cast<const EVorSaveLockFailed*>(&file)) {
        const bool room = lock->ErrorNumber == ENOSPC || lock->ErrorNumber == EDQUOT;
        const std::string where = "Im Ordner " + lock->Folder + ", an dem sich jedes Speichern der Datei mit den anderen "
                                  "abstimmt, ";
        // A file system that keeps no modes: no lock file can lie there at all, whatever the folder holds or allows.
        if (lock->KeepsNoModes)
            parts.Why = where + "kann keine Sperrdatei liegen: Das Dateisystem dort bewahrt keine Zugriffsrechte (wie FAT "
                                "oder exFAT), und eine Sperrdatei muss für jeden lesbar und nur für den beschreibbar "
                                "sein, der sie angelegt hat.";
        else
            parts.Why = where + "lässt sich keine Sperrdatei anlegen oder sperren: " + SystemErrorText(lock->ErrorNumber);
        // The saves meet beside the file only where the machine has no meeting folder: one is the cure, which only
        // root can make.
        if (lock->Beside) parts.Why += " " + NoMeetingFolderText() + ", deshalb stimmen sie sich neben der Datei ab.";
        if (lock->KeepsNoModes && lock->Beside)
            parts.Remedy = "Damit sich die Datei wieder unter ihrem Namen speichern lässt, bitten Sie den "
                           "Systemverwalter (root), einen gemeinsamen Ordner für Sperrdateien einzurichten: " +
                           MeetingFolderWanted() + ".";
        else if (lock->KeepsNoModes)
            parts.Remedy = "Unter ihrem Namen lässt sich die Datei erst wieder speichern, wenn der Ordner " +
                           lock->Folder + " auf einem Dateisystem liegt, das Zugriffsrechte bewahrt; das kann nur der "
                           "Systemverwalter (root) einrichten.";
        else if (room && !lock->Beside)  // The meeting folder is sticky: only root may remove the files others filled it with.
            parts.Remedy = "Damit sich die Datei wieder unter ihrem Namen speichern lässt, bitten Sie den "
                           "Systemverwalter (root), im Ordner " + lock->Folder + " Platz zu schaffen: dort darf "
                           "nur er die Dateien anderer Benutzer entfernen.";
        else if (room)
            parts.Remedy = "Damit sich die Datei wieder unter ihrem Namen speichern lässt, schaffen Sie Platz auf dem "
                           "Datenträger.";
        else
            parts.Remedy = "Die Datei lässt sich wieder unter ihrem Namen speichern, sobald sich im Ordner " +
                           lock->Folder + " wieder eine Datei anlegen lässt.";
    } else if (blocked != nullptr) {
        parts.Why = "Unter dem Namen ihrer Sperrdatei liegt etwas anderes als eine Sperrdatei" +
                    LockBlockerText(DescribeLockBlocker(blocked->Blocker)) + ".";
        parts.Remedy = "Damit sich die Datei wieder unter ihrem Namen speichern lässt, muss entfernt werden, was unter "
                       "dem Namen ihrer Sperrdatei liegt; wer es entfernen kann, steht unten.";
    } else {
        parts.Why = !told.empty() ? told : FailureText(file, &parts.Todo);
    }
    if (replaced && told.empty()) parts.Why += LeadsToText(*file.Found);
    if (file.Failure == ffForeign)
        parts.Way = "Um ihn zu behalten, wählen Sie „Speichern unter“ und einen Namen, der noch frei ist.";
    if (ForWantOfRoom(file))
        parts.Remedy = "Damit sich die Datei wieder unter ihrem Namen speichern lässt, schaffen Sie Platz auf dem "
                       "Datenträger.";
    const std::string inPlace = InPlaceWhy(file.InPlace);
    if (const auto* room = dynamic_cast<const EDocumentNoRoom*>(&file)) {
        const bool beside = room->CopiesFolder.empty();
        parts.Why += (inPlace.empty() ? std::string(" Sie") : " " + inPlace + ", deshalb") +
                     " wird sie an Ort und Stelle überschrieben; dafür braucht das Speichern " +
                     (beside ? std::string("neben ihr ") : "in " + room->CopiesFolder + " ") +
                     SizeText(room->Needed) + " freien Platz, für Kopien des alten und des neuen Inhalts. Frei sind " +
                     (beside ? "" : "dort ") + SizeText(room->Free) + ".";
        if (!beside)
            parts.Remedy = "Damit sich die Datei wieder unter ihrem Namen speichern lässt, schaffen Sie Platz in " +
                           room->CopiesFolder + ".";
    } else if ((file.InPlace == ipAccess || file.InPlace == ipKept) && file.Failure != ffNoNote) {
        // Nothing of the file was given away instead: why it was to be written in place.
        parts.Why += " " + inPlace + ", deshalb sollte sie an Ort und Stelle überschrieben werden.";
    }
    if (!parts.Todo.empty())
        parts.Remedy = "Damit sich die Datei wieder unter ihrem Namen speichern lässt: " + parts.Todo;
    return parts;
}

}  // namespace

std::string FileFailureReason(const std::exception& e, const TVorKnownFile* known) {
    if (const auto* file = dynamic_cast<const EVorFileError*>(&e)) {
        const TFailureParts parts = PartsOf(*file, known);
        std::string text = parts.Why + (parts.Todo.empty() ? std::string() : " " + parts.Todo);
        if (!file->KeptBackup.empty()) {
            text += " Der alte Inhalt konnte nicht zurückgeschrieben werden; er ist in " + file->KeptBackup +
                    " erhalten";
            text += file->KeptNewContent.empty() ? std::string(".")
                                                 : ", der neue vollständig in " + file->KeptNewContent + ".";
        }
        return text;
    }
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return SystemErrorText(ENOMEM);
    // Its message is German already and names the character and its line.
    if (dynamic_cast<const EDocumentEncodingError*>(&e) != nullptr) return e.what();
    // An inserted text whose line joined to the caret's would be too long.
    if (dynamic_cast<const EVorLineTooLong*>(&e) != nullptr) return e.what();
    return "Ein unerwarteter interner Fehler ist aufgetreten.";
}

std::string InUseWay(const std::exception& e) {
    const auto* file = dynamic_cast<const EVorFileError*>(&e);
    if (file == nullptr || !InUse(*file)) return std::string();
    // Once the file is let go, the save goes as ever: that comes first.
    return std::string("Speichern Sie ihn erneut, sobald ") +
           (file->Failure == ffLeased ? "das andere Programm die Datei freigegeben hat"
                                      : "die Datei nicht mehr verwendet wird") +
           ", oder wählen Sie „Speichern unter“ und einen anderen Namen.";
}

TRefusal SaveRefusal(const std::exception& e, const TVorKnownFile* known) {
    TRefusal refusal;
    if (const auto* file = dynamic_cast<const EVorFileError*>(&e)) {
        TFailureParts parts = PartsOf(*file, known);
        if (std::string way = InUseWay(e); !way.empty()) parts.Way = std::move(way);
        if (!parts.Way.empty()) refusal.Way = std::move(parts.Way);
        refusal.Remedy = std::move(parts.Remedy);
        refusal.Why = std::move(parts.Why);
        refusal.KeptBackup = file->KeptBackup;
        refusal.KeptNewContent = file->KeptNewContent;
        return refusal;
    }
    // Under another name the text meets the same encoding: another one keeps it.
    if (dynamic_cast<const EDocumentEncodingError*>(&e) != nullptr)
        refusal.Way = "Um ihn zu behalten, wählen Sie im Menü „Kodierung“ eine Kodierung, die jedes seiner Zeichen "
                      "fassen kann (etwa UTF-8), und speichern Sie ihn erneut oder mit „Speichern unter“.";
    refusal.Why = FileFailureReason(e, known);
    return refusal;
}

std::string RefusalText(const std::string& fileName, const TRefusal& refusal) {
    const std::string name = "„" + fileName + "“";
    std::string lead = refusal.KeptBackup.empty()
                           ? "Die Datei " + name + (refusal.Fresh ? " wurde nicht angelegt" : " ist unverändert") +
                                 "; Ihr Text ist weiterhin im Fenster."
                           : "Ihr Text ist weiterhin im Fenster. Die Datei " + name +
                                 " enthält möglicherweise weder ihren alten noch den neuen Inhalt vollständig; der "
                                 "alte ist in " + refusal.KeptBackup + " erhalten" +
                                 (refusal.KeptNewContent.empty() ? std::string(".")
                                                                 : ", der neue vollständig in " +
                                                                       refusal.KeptNewContent + ".");
    lead += " " + refusal.Way;
    if (!refusal.Remedy.empty()) lead += " " + refusal.Remedy;
    return refusal.Why.empty() ? lead : lead + "\r\n\r\n" + refusal.Why;
}

std::string UserName(uid_t user) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0')
        return found->pw_name;
    return "Benutzer " + std::to_string(user);
}

std::string ForeignText(const TVorFoundFile& found) {
    const std::string owner = " einem anderen Benutzer (" + UserName(found.Owner) + ") gehört";
    const std::string folderOwner = "Ihnen oder dem Besitzer des Ordners (" +
                                    (found.SharedFolderOwner ? UserName(*found.SharedFolderOwner) : "?") + ") gehören.";
    if (found.Type == S_IFLNK)
        return "Unter dem Namen " + found.Link + " liegt eine symbolische Verknüpfung, die" + owner +
               (found.Target.empty() ? "" : " und zu " + found.Target + " führt") +
               ". In einem Ordner mit Sticky-Bit, in den alle schreiben dürfen, werden nur Verknüpfungen verfolgt, "
               "die " + folderOwner;
    return "Unter dem Namen " + found.Target + " liegt eine Datei, die" + owner +
           ". In einem Ordner mit Sticky-Bit, in den auch andere schreiben dürfen, werden nur Dateien überschrieben, "
           "die " + folderOwner;
}

std::string CannotWriteText(const std::string& fileName, const std::exception& e, const TVorKnownFile* known) {
    const auto* file = dynamic_cast<const EVorFileError*>(&e);
    return "Die Datei " + fileName + " kann nicht geschrieben werden.\r\n\r\n" + FileFailureReason(e, known) +
           (file != nullptr && file->Failure == ffForeign ? std::string(" ") + kFreeNameHint : std::string());
}

namespace {

// "a", "a und b", "a, b und c".
std::string Listed(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " und " : ", ";
        text += items[i];
    }
    return text;
}

const char* KindText(TVorLockBlocker::TKind kind) {
    using TKind = TVorLockBlocker::TKind;
    switch (kind) {
    case TKind::Folder: return "ein Ordner";
    case TKind::SymbolicLink: return "eine symbolische Verknüpfung";
    case TKind::Pipe: return "eine Pipe";
    case TKind::Device: return "ein Gerät";
    case TKind::Socket: return "ein Socket";
    case TKind::LinkedFile: return "eine Datei, die noch weitere Namen hat";
    case TKind::FileWithContent: return "eine Datei mit Inhalt";
    case TKind::Unknown: break;
    }
    return nullptr;
}

}  // namespace

std::string LockBlockerText(const TVorLockBlocker& blocker) {
    std::string text;
    if (const char* kind = KindText(blocker.Kind)) text += std::string(" (") + kind + ")";
    text += ": " + blocker.Path + ". ";
    if (blocker.HaveOwner) {
        const std::string owner = UserName(blocker.Owner);
        text += "Es gehört " + owner;
        using TContent = TVorLockBlocker::TContent;
        if (blocker.Kind == TVorLockBlocker::TKind::Folder && blocker.Content == TContent::Holds) {
            // A folder goes only with its content: who may remove that too.
            std::vector<std::string> may;
            for (const uid_t user : blocker.MayEmpty)
                may.push_back(user == blocker.Owner ? owner
                                                    : "der Besitzer des Ordners (" + UserName(user) + ")");
            may.push_back(UserName(0));
            text += std::string(" und ist nicht leer; mit allem, was darin liegt, ") +
                    (may.size() == 1 ? "kann" : "können") + " es " + Listed(may) + " entfernen";
        } else if (blocker.Kind == TVorLockBlocker::TKind::Folder && blocker.Content == TContent::Unreadable) {
            text += "; was darin liegt, lässt sich nicht lesen, und mit seinem Inhalt entfernen kann es nur, wer "
                    "alles darin entfernen darf";
        } else if (blocker.HaveFolder && blocker.FolderSticky) {
            // Only the entry's owner, the folder's and root.
            std::vector<std::string> may{owner};
            if (blocker.FolderOwner != blocker.Owner)
                may.push_back("der Besitzer des Ordners (" + UserName(blocker.FolderOwner) + ")");
            if (blocker.Owner != 0 && blocker.FolderOwner != 0) may.push_back(UserName(0));
            text += std::string("; in diesem Ordner ") + (may.size() == 1 ? "kann" : "können") + " es nur " +
                    Listed(may) + " entfernen";
        } else if (blocker.HaveFolder) {
            text += "; entfernen kann es jeder, der in den Ordner schreiben darf";
        }
        text += ". ";
    }
    return text + "Bis es entfernt ist, versperrt es jedes Speichern der Datei";
}

std::string FailureTitle(const std::exception& e) {
    // Refused before anything was written: what happened, not a failed write.
    if (dynamic_cast<const EDocumentEncodingError*>(&e) != nullptr) return "Zeichen passt nicht in die Kodierung";
    const auto* file = dynamic_cast<const EVorFileError*>(&e);
    if (file == nullptr) return "Schreibfehler";
    if (dynamic_cast<const EVorSaveLockBlocked*>(file) != nullptr) return "Speichern blockiert";
    return InUse(*file) ? kInUseTitle : "Schreibfehler";
}

std::string ReadFailureTitle(const std::exception& e) {
    const auto* file = dynamic_cast<const EVorFileError*>(&e);
    return file != nullptr && InUse(*file) ? kInUseTitle : "Lesefehler";
}

bool ForWantOfRoom(const std::exception& e) {
    const auto* file = dynamic_cast<const EVorFileError*>(&e);
    // (A folder that takes no lock file is not the file's disk: its own words, EVorSaveLockFailed.)
    return file != nullptr && file->Failure == ffSystem && (file->ErrorNumber == ENOSPC || file->ErrorNumber == EDQUOT) &&
           dynamic_cast<const EVorSaveLockFailed*>(file) == nullptr;
}

std::string CopiesMovedAwayText() {
    return "Dateien, die das Speichern neben der Datei angelegt hatte (Sicherung, neuer Inhalt, Aufzeichnung), "
           "wurden währenddessen von jemandem umbenannt oder ausgetauscht. Sie wurden nicht entfernt und bleiben, wo sie "
           "jetzt sind.";
}

std::string SizeText(int64_t bytes) {
    if (bytes < 1000) return std::to_string(std::max<int64_t>(bytes, 0)) + (bytes == 1 ? " Byte" : " Bytes");
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // A unit is 1000 of the one below; the largest that leaves at least one.
    size_t unit = 0;
    auto value = static_cast<double>(bytes) / 1000.0;
    while (value >= 999.5 && unit + 1 < std::size(kUnits)) {
        value /= 1000.0;
        ++unit;
    }
    // Below ten a tenth says something; above, the whole number is enough.
    const auto tenths = static_cast<int64_t>(std::llround(value * 10.0));
    const std::string number = tenths < 100 ? std::to_string(tenths / 10) + "," + std::to_string(tenths % 10)
                                            : std::to_string(std::llround(value));
    return number + " " + kUnits[unit];
}

std::string KeptCopiesNote(const std::exception& e, const std::vector<TVorKeptCopy>& copies) {
    const auto* file = dynamic_cast<const EVorFileError*>(&e);
    std::string list;
    for (const TVorKeptCopy& copy : copies) {
        // The failure's own copies are named in its reason already.
        if (file != nullptr && (copy.Path == file->KeptBackup || copy.Path == file->KeptNewContent)) continue;
        list += "\r\n" + copy.Path + " (" + SizeText(copy.Room) + ")";
    }
    if (list.empty()) return std::string();
    return "\r\n\r\nFrühere Speichervorgänge dieser Datei haben Kopien aufbewahrt, die Platz auf dem Datenträger "
           "belegen; sie bleiben erhalten, bis Sie sie löschen:\r\n" +
           list;
}

}  // namespace vor::app
