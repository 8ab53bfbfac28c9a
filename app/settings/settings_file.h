#pragma once
// Reading and writing the settings file through QSettings (INI format).
//
// QSettings keeps parsed files in a process-wide cache that it revalidates
// by size and modification time only, and it merges with the file on disk
// when writing. So that every read sees the file as it is now and a write
// leaves exactly what was written, both work on a private copy in a
// temporary folder: a reader parses a snapshot of the file's bytes; a writer
// collects the values in a fresh file and puts its bytes in the settings
// file's place with the program's safe writer (temporary file, sync,
// rename), so a failed write leaves the previous file whole.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QVariant>

#include "base/color.h"

class QSettings;
class QTemporaryDir;

namespace vor {

enum class TSearchDirection : int32_t;

// One snapshot of the settings file. A file that is missing, not a regular
// file, unreadable or larger than any settings file could be reads as empty;
// a damaged file yields what QSettings can make of it. Nothing is created
// beside the file.
class TSettingsReader {
public:
    explicit TSettingsReader(const std::string& fileName);
    ~TSettingsReader();
    TSettingsReader(const TSettingsReader&) = delete;
    TSettingsReader& operator=(const TSettingsReader&) = delete;

    // Each answers the stored value, or `fallback` when the value is missing
    // or cannot be read as its kind.
    std::string String(const std::string& path, const std::string& name, const std::string& fallback) const;
    int32_t Integer(const std::string& path, const std::string& name, int32_t fallback) const;
    // The stored integer, or nothing where it is missing or no integer.
    std::optional<int32_t> StoredInteger(const std::string& path, const std::string& name) const;
    bool Bool(const std::string& path, const std::string& name, bool fallback) const;
    double Float(const std::string& path, const std::string& name, double fallback) const;

    // Overloads by field type, for code that visits every field.
    void Read(const std::string& path, const std::string& name, std::string& field) const;
    void Read(const std::string& path, const std::string& name, int32_t& field) const;
    void Read(const std::string& path, const std::string& name, TColor& field) const;
    void Read(const std::string& path, const std::string& name, bool& field) const;
    void Read(const std::string& path, const std::string& name, double& field) const;
    // A number that names no direction counts as missing.
    void Read(const std::string& path, const std::string& name, TSearchDirection& field) const;

private:
    QVariant StoredValue(const std::string& path, const std::string& name) const;

    std::unique_ptr<QTemporaryDir> scratch_;
    std::unique_ptr<QSettings> settings_;
};

// Collects values and replaces the settings file with them on Commit.
class TSettingsWriter {
public:
    // keepOthers: the file's present values stay unless written here;
    // otherwise the new file holds only the values written here.
    TSettingsWriter(const std::string& fileName, bool keepOthers);
    ~TSettingsWriter();
    TSettingsWriter(const TSettingsWriter&) = delete;
    TSettingsWriter& operator=(const TSettingsWriter&) = delete;

    void String(const std::string& path, const std::string& name, const std::string& value);
    void Integer(const std::string& path, const std::string& name, int32_t value);
    void Bool(const std::string& path, const std::string& name, bool value);
    void Float(const std::string& path, const std::string& name, double value);

    void Write(const std::string& path, const std::string& name, const std::string& field) {
        String(path, name, field);
    }
    void Write(const std::string& path, const std::string& name, int32_t field) { Integer(path, name, field); }
    void Write(const std::string& path, const std::string& name, TColor field) {
        Integer(path, name, static_cast<int32_t>(field));
    }
    void Write(const std::string& path, const std::string& name, bool field) { Bool(path, name, field); }
    void Write(const std::string& path, const std::string& name, double field) { Float(path, name, field); }
    void Write(const std::string& path, const std::string& name, TSearchDirection field) {
        Integer(path, name, static_cast<int32_t>(field));
    }

    // Puts the collected values in the settings file's place (creating its
    // folder). Throws ESettingsError naming the file when that fails;
    // the previous file is then unchanged.
    void Commit();

private:
    void Set(const std::string& path, const std::string& name, const QVariant& value);

    std::string fileName_;
    std::unique_ptr<QTemporaryDir> scratch_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace vor
