/*
 * Each call puts its bytes into one file, reads that into a settings record, checks the record
 * against limits, writes it to a second file, reads that back and compares the two records. The
 * first step that fails ends the call with its text. Both files lie in one folder made on the
 * first call and are overwritten by later ones, so calls must not overlap. Presets are walked
 * through ForEachPresetField, which lets one generic lambda handle fields of every kind.
 */
#include "tests/app/settings/settings_fuzz_entry.h"

#include <QDir>
#include <QTemporaryDir>

#include <bit>
#include <cmath>
#include <tuple>
#include <type_traits>
#include <vector>
#include <fstream>
#include <memory>

#include "app/settings/presets.h"

namespace vor::test {

namespace {

constexpr TScreenSize kScreen{1920, 1080};

// One private folder for the whole run (in memory where the system has it).
const std::string& Folder() {
    // Made once, on the first call; the folder is removed when the static is destroyed at a normal
    // exit.
    static const std::unique_ptr<QTemporaryDir> dir =
        QDir(QStringLiteral("/dev/shm")).exists()
            ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/vorlindo-fuzz-XXXXXX"))
            : std::make_unique<QTemporaryDir>();
    static const std::string path = dir->path().toStdString();
    return path;
}

std::string Where(int32_t preset, const char* subkey, const char* name) {
    return "preset " + std::to_string(preset) + " " + subkey + "/" + name;
}

// What the program accepts of every value read.
std::string CheckLimits(const TSettings& e) {
    if (e.Global.Preset < 0 || e.Global.Preset >= kPresetCount) return "the current preset is out of range";
    for (int32_t n = 0; n < kPresetCount; ++n) {
        const TPresetRecord& p = e.Presets[static_cast<size_t>(n)];
        std::string error;
        ForEachPresetField(p, [&](const char* subkey, const char* name, const auto& field) {
            // The decay strips the const reference that the lambda receives; without it the type
            // would not compare equal to double and no field would be checked.
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, double>) {
                if (error.empty() && !std::isfinite(field)) error = Where(n, subkey, name) + " is not finite";
            }
        });
        if (!error.empty()) return error;
        // Only the right and lower edges count, so a negative position passes.
        for (const auto& [x, y, what] : {std::tuple{p.Suchen.PosX, p.Suchen.PosY, "Suchen"},
                                         std::tuple{p.Ersetzen.PosX, p.Ersetzen.PosY, "Ersetzen"},
                                         std::tuple{p.Suchliste.PosX, p.Suchliste.PosY, "Suchliste"},
                                         std::tuple{p.Zeichentabelle.PosX, p.Zeichentabelle.PosY, "Zeichentabelle"}})
            if (x >= kScreen.Width || y >= kScreen.Height) return Where(n, what, "PosX") + " lies off the screen";
    }
    return {};
}

// What a write keeps of a record: a minimised window comes back normal.
TSettings AsWritten(TSettings e) {
    if (e.Global.WindowState != 2) e.Global.WindowState = 0;
    return e;
}

// Every field of the presets as "preset subkey/name=value".
std::vector<std::string> PresetFields(const TSettings& e) {
    std::vector<std::string> fields;
    for (int32_t n = 0; n < kPresetCount; ++n) {
        ForEachPresetField(e.Presets[static_cast<size_t>(n)], [&](const char* subkey, const char* name, const auto& field) {
            using T = std::decay_t<decltype(field)>;
            std::string value;
            if constexpr (std::is_same_v<T, std::string>) value = field;
            else if constexpr (std::is_same_v<T, double>) value = std::to_string(std::bit_cast<uint64_t>(field));
            else if constexpr (std::is_enum_v<T>) value = std::to_string(static_cast<int32_t>(field));
            else value = std::to_string(field);
            fields.push_back(Where(n, subkey, name) + "=" + value);
        });
    }
    return fields;
}

std::string FirstDifference(const TSettings& a, const TSettings& b) {
    // Compared first and as a whole, because PresetFields lists only the presets.
    if (!(a.Global == b.Global)) return "the Global values";
    const std::vector<std::string> fa = PresetFields(a);
    const std::vector<std::string> fb = PresetFields(b);
    // Both lists come from the same walk, so equal indexes mean the same field.
    for (size_t i = 0; i < fa.size() && i < fb.size(); ++i)
        if (fa[i] != fb[i]) return fa[i] + " (now " + fb[i] + ")";
    return "nothing";
}

}  // namespace

std::string CheckSettingsFuzzInput(const uint8_t* data, size_t size) {
    const std::string file = Folder() + "/Vorlindo.ini";
    const std::string again = Folder() + "/Wieder.ini";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Closing flushes the buffer, so a write that fails only then still shows in the stream
        // state tested next.
        out.close();
        if (!out) return "cannot write " + file;
    }
    const TSettings read = ReadSettings(kScreen, file);
    if (std::string error = CheckLimits(read); !error.empty()) return error;
    WriteSettings(read, again);
    const TSettings reread = ReadSettings(kScreen, again);
    // The comparison is with the normalised record: a WindowState read as 1 must come back as 0.
    const TSettings expected = AsWritten(read);
    if (!(reread == expected)) return "written and read again, " + FirstDifference(expected, reread) + " differs";
    return {};
}

}  // namespace vor::test
