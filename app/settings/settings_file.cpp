#include "app/settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/files/file_error_text.h"
#include "app/settings/presets.h"
#include "text/encoding.h"
#include "text/saving/file_access.h"
#include "text/saving/file_io.h"
#include "text/saving/interrupted_save.h"
#include "text/saving/text_file.h"

namespace vor {

namespace {

// No settings file grows anywhere near this; a larger file is not ours.
constexpr int64_t kMaxFileSize = 16 * 1024 * 1024;

QString SettingsKey(const std::string& path, const std::string& name) {
    return QString::fromUtf8(path) + QLatin1Char('/') + QString::fromUtf8(name);
}

// The settings file's folder (QMV, which the program makes) checked as the program's own, and the file's name in it; a
// link in its place is followed within the person's own folders. Folder -1 (errno, `why`) where it cannot be had.
struct TOwnFile {
    std::unique_ptr<fileio::TFdGuard> Folder;
    std::string Leaf;
    int Error = 0;
};
TOwnFile OwnSettingsFile(const std::string& fileName, bool make, TVorFoundFile& why) {
    const std::string folder = fileio::FolderOf(fileName);
    TOwnFile own{std::make_unique<fileio::TFdGuard>(fileio::OpenOwnFolder(folder, 1, make, &why)),
                 fileio::LeafOf(fileName)};
    for (int links = 0; own.Folder->Get() >= 0 && links < 8; ++links) {
        struct stat st {};
        std::string target(4096, '\0');
        if (::fstatat(own.Folder->Get(), own.Leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode))
            break;
        const ssize_t got = ::readlinkat(own.Folder->Get(), own.Leaf.c_str(), target.data(), target.size());
        if (got <= 0 || static_cast<size_t>(got) >= target.size()) break;  // the writer refuses it then
        target.resize(static_cast<size_t>(got));
        if (target[0] != '/') target = fileio::Joined(fileio::PathOf(own.Folder->Get()), target);
        own = {std::make_unique<fileio::TFdGuard>(fileio::OpenOwnFolder(fileio::FolderOf(target), 0, false, &why)),
               fileio::LeafOf(target)};
    }
    if (own.Folder->Get() < 0) own.Error = errno;
    if (own.Folder->Get() < 0) why.OwnFolder = folder;
    return own;
}

// The person's settings file in that folder made readable and writable by its owner alone.
void OnlyForOwner(int folder, const std::string& leaf) {
    const fileio::TFdGuard file(
        ::openat(folder, leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return;
    const std::optional<std::string> acl = fileaccess::AclOf(file.Get());
    if (((st.st_mode & 07777 & ~S_IRWXU) != 0 || !acl || !acl->empty()) &&
        !fileaccess::OnlyItsMode(file.Get(), st.st_mode & (S_IRUSR | S_IWUSR)))
        fileio::ThrowFileError("Cannot narrow the settings file", fileio::Joined(fileio::PathOf(folder), leaf), errno);
}

// The bytes of the file, or nothing when it cannot be read as a whole. The
// file is written in place where it has several links: a save of it that
// was stopped is settled first, without a question (finished, or given up
// with the old content in the file), and what was given up is told.
QByteArray FileContent(const std::string& fileName) {
    // Nothing of a folder that is not the program's own (the window tells why: SettingsCannotBeKept), and the file
    // through the folder checked, never its name again.
    TVorFoundFile why;
    const TOwnFile own = OwnSettingsFile(fileName, false, why);
    if (own.Folder->Get() < 0) return {};
    const std::string path = fileio::Joined(fileio::PathOf(own.Folder->Get()), own.Leaf);
    const TVorQuietlySettled settled = SettleWithoutQuestion(path);
    if (settled.KeptOld > 0)
        qWarning("Vorlindo: Ein unterbrochenes Speichern der Einstellungen %s wurde aufgegeben; die Datei enthält ihren "
                 "vorherigen Inhalt.", path.c_str());
    if (settled.Failed)
        qWarning("Vorlindo: Ein unterbrochenes Speichern der Einstellungen %s konnte weder abgeschlossen noch "
                 "aufgegeben werden; seine Sicherungen bleiben erhalten.", path.c_str());
    if (settled.KeptChanged > 0)
        qWarning("Vorlindo: Die Einstellungen %s wurden nach einem unterbrochenen Speichern geändert und bleiben, wie "
                 "sie sind.", path.c_str());
    for (const std::string& copy : settled.KeptCopies)
        qWarning("Vorlindo: Erhalten bleibt die Sicherung %s.", copy.c_str());
    const fileio::TFdGuard file(::openat(own.Folder->Get(), own.Leaf.c_str(),
                                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) return {};
    QByteArray content(static_cast<qsizetype>(st.st_size), '\0');
    const ssize_t got = fileio::ReadAt(file.Get(), content.data(), static_cast<size_t>(content.size()), 0);
    if (got < 0) return {};
    content.resize(static_cast<qsizetype>(got));
    return content;
}

// A fresh private folder with a settings file holding `content`, and
// QSettings over it.
std::unique_ptr<QSettings> ParsedCopy(QTemporaryDir& scratch, const QByteArray& content) {
    if (!scratch.isValid()) {
        throw ESettingsError("Kein temporärer Ordner für die Einstellungen: " +
                                   scratch.errorString().toStdString());
    }
    const QString name = scratch.filePath(QStringLiteral("Vorlindo.ini"));
    if (!content.isEmpty()) {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            throw ESettingsError("Die Einstellungen können nicht zwischengespeichert werden: " +
                                       file.errorString().toStdString());
        }
    }
    return std::make_unique<QSettings>(name, QSettings::IniFormat);
}

// A decimal integer in signed or unsigned 32-bit range, as its bit pattern.
bool ParseInteger(const QVariant& value, int32_t& out) {
    qlonglong n = 0;
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::QString:
        n = value.toString().toLongLong(&ok, 10);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        n = value.toLongLong(&ok);
        break;
    default:
        return false;
    }
    if (!ok || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<uint32_t>::max()) return false;
    out = static_cast<int32_t>(static_cast<uint32_t>(n));
    return true;
}

// The reader's private folder: in memory where the system offers a shared
// memory folder (start-up then waits for no disk), else the usual temporary
// folder. The folder is made with mode 0700 under a unique name and goes
// with the reader.
std::unique_ptr<QTemporaryDir> ReaderFolder() {
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    if (memory.isDir() && memory.isWritable()) {
        auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/vorlindo-XXXXXX"));
        if (dir->isValid()) return dir;
    }
    return std::make_unique<QTemporaryDir>();
}

}  // namespace

std::string SettingsCannotBeKept() {
    TVorFoundFile why;
    const TOwnFile own = OwnSettingsFile(SettingsFileName(), true, why);
    return own.Folder->Get() >= 0 ? std::string() : app::OwnFolderText(why, own.Error);
}

std::string SettingsFileName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.config");
    return (folder + QStringLiteral("/QMV/Vorlindo.ini")).toStdString();
}

// ---- reading ---------------------------------------------------------------

TSettingsReader::TSettingsReader(const std::string& fileName) : scratch_(ReaderFolder()) {
    const QByteArray content = FileContent(fileName);
    if (content.isEmpty()) return;  // every value is missing
    try {
        settings_ = ParsedCopy(*scratch_, content);
    } catch (const ESettingsError&) {
        // No private copy (no temporary folder): the file itself, which was
        // just found to be a readable regular file, is read in place.
        settings_ = std::make_unique<QSettings>(QString::fromStdString(fileName), QSettings::IniFormat);
    }
    settings_->sync();
}

TSettingsReader::~TSettingsReader() = default;

QVariant TSettingsReader::StoredValue(const std::string& path, const std::string& name) const {
    if (!settings_) return {};
    return settings_->value(SettingsKey(path, name));
}

std::string TSettingsReader::String(const std::string& path, const std::string& name,
                                       const std::string& fallback) const {
    const QVariant value = StoredValue(path, name);
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QByteArray: {  // text that was not valid UTF-8
        const QByteArray bytes = value.toByteArray();
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    default:
        return fallback;
    }
}

int32_t TSettingsReader::Integer(const std::string& path, const std::string& name, int32_t fallback) const {
    return StoredInteger(path, name).value_or(fallback);
}

std::optional<int32_t> TSettingsReader::StoredInteger(const std::string& path, const std::string& name) const {
    int32_t n = 0;
    if (!ParseInteger(StoredValue(path, name), n)) return std::nullopt;
    return n;
}

bool TSettingsReader::Bool(const std::string& path, const std::string& name, bool fallback) const {
    int32_t n = 0;
    return ParseInteger(StoredValue(path, name), n) ? n != 0 : fallback;
}

double TSettingsReader::Float(const std::string& path, const std::string& name, double fallback) const {
    const QVariant value = StoredValue(path, name);
    if (value.typeId() != QMetaType::QByteArray) return fallback;
    const QByteArray bytes = value.toByteArray();
    if (bytes.size() != 8) return fallback;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<uint8_t>(bytes[i]);
    const double d = std::bit_cast<double>(bits);
    // Not-a-number or infinite margins would break every page layout.
    return std::isfinite(d) ? d : fallback;
}

void TSettingsReader::Read(const std::string& path, const std::string& name, std::string& field) const {
    field = String(path, name, field);
}
void TSettingsReader::Read(const std::string& path, const std::string& name, int32_t& field) const {
    field = Integer(path, name, field);
}
void TSettingsReader::Read(const std::string& path, const std::string& name, TColor& field) const {
    field = static_cast<TColor>(Integer(path, name, static_cast<int32_t>(field)));
}
void TSettingsReader::Read(const std::string& path, const std::string& name, bool& field) const {
    field = Bool(path, name, field);
}
void TSettingsReader::Read(const std::string& path, const std::string& name, double& field) const {
    field = Float(path, name, field);
}
void TSettingsReader::Read(const std::string& path, const std::string& name, TSearchDirection& field) const {
    field = StoredDirection(Integer(path, name, static_cast<int32_t>(field))).value_or(field);
}

// ---- writing ---------------------------------------------------------------

TSettingsWriter::TSettingsWriter(const std::string& fileName, bool keepOthers)
    : fileName_(fileName), scratch_(std::make_unique<QTemporaryDir>()) {
    settings_ = ParsedCopy(*scratch_, keepOthers ? FileContent(fileName) : QByteArray());
}

TSettingsWriter::~TSettingsWriter() = default;

void TSettingsWriter::Set(const std::string& path, const std::string& name, const QVariant& value) {
    settings_->setValue(SettingsKey(path, name), value);
}

void TSettingsWriter::String(const std::string& path, const std::string& name, const std::string& value) {
    // File names need not be UTF-8; such text is kept as its bytes.
    if (IsValidUTF8(value) && value.find('\0') == std::string::npos) {
        Set(path, name, QString::fromUtf8(value));
    } else {
        Set(path, name, QByteArray(value.data(), static_cast<qsizetype>(value.size())));
    }
}

void TSettingsWriter::Integer(const std::string& path, const std::string& name, int32_t value) {
    Set(path, name, QString::number(value));
}

void TSettingsWriter::Bool(const std::string& path, const std::string& name, bool value) {
    Set(path, name, QString::number(value ? 1 : 0));
}

void TSettingsWriter::Float(const std::string& path, const std::string& name, double value) {
    uint64_t bits = std::bit_cast<uint64_t>(value);
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i, bits >>= 8) bytes[i] = static_cast<char>(bits & 0xFF);
    Set(path, name, bytes);
}

void TSettingsWriter::Commit() {
    const std::string failure = "Die Einstellungsdatei " + fileName_ + " kann nicht geschrieben werden: ";
    settings_->sync();
    if (settings_->status() == QSettings::AccessError) {
        throw ESettingsError(failure + "Zwischenspeicher nicht beschreibbar.");
    }
    QFile copy(settings_->fileName());
    if (!copy.open(QIODevice::ReadOnly)) throw ESettingsError(failure + copy.errorString().toStdString());
    const QByteArray content = copy.readAll();
    try {
        // Into the program's own folder only, and readable by the person
        // alone (it names recent files and search texts): an existing file
        // is narrowed first, so that the new one keeps that mode.
        TVorFoundFile why;
        const TOwnFile own = OwnSettingsFile(fileName_, true, why);
        const int folder = own.Folder->Get();
        if (folder < 0) throw ESettingsError(failure + app::OwnFolderText(why, own.Error));
        OnlyForOwner(folder, own.Leaf);
        // Through the folder checked, never the name again: where the file lands is the folder found the person's own.
        const fileio::TCheckedFile file(folder, own.Leaf);
        TVorEditFileWriter writer(file, file.Target);
        writer.WriteBytes(std::string_view(content.constData(), static_cast<size_t>(content.size())));
        writer.Commit();
        OnlyForOwner(folder, own.Leaf);
    } catch (const EVorFileError& e) {
        throw ESettingsError(failure + app::FileFailureReason(e));
    }
}

// ---- single values ---------------------------------------------------------

std::string RegStringLesen(const std::string& path, const std::string& name, const std::string& fallback) {
    return TSettingsReader(SettingsFileName()).String(path, name, fallback);
}

double RegFloatLesen(const std::string& path, const std::string& name, double fallback) {
    return TSettingsReader(SettingsFileName()).Float(path, name, fallback);
}

int32_t RegIntegerLesen(const std::string& path, const std::string& name, int32_t fallback) {
    return TSettingsReader(SettingsFileName()).Integer(path, name, fallback);
}

bool RegBoolLesen(const std::string& path, const std::string& name, bool fallback) {
    return TSettingsReader(SettingsFileName()).Bool(path, name, fallback);
}

namespace {

// One value into the file, keeping the others.
template <class T>
void WriteOneValue(const std::string& path, const std::string& name, const T& value) {
    TSettingsWriter writer(SettingsFileName(), true);
    writer.Write(path, name, value);
    writer.Commit();
}

}  // namespace

void RegStringSchreiben(const std::string& path, const std::string& name, const std::string& value) {
    WriteOneValue(path, name, value);
}

void RegFloatSchreiben(const std::string& path, const std::string& name, double value) {
    WriteOneValue(path, name, value);
}

void RegIntegerSchreiben(const std::string& path, const std::string& name, int32_t value) {
    WriteOneValue(path, name, value);
}

void RegBoolSchreiben(const std::string& path, const std::string& name, bool value) {
    WriteOneValue(path, name, value);
}

}  // namespace vor
