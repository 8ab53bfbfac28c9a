// The settings file: what a start-up reads from it (defaults for whatever is
// missing or unreadable), what a shut-down writes, and that a damaged or
// unwritable file never stops the program.

#include "app/settings/presets.h"
#include "app/settings/settings_file.h"
#include "support/save_faults.h"
#include "text/saving/save_lock.h"
#include "text/saving/text_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

namespace vor {
namespace {

// A fixed size makes the position limits independent of the machine: 1919 is the last column on
// the screen, 1080 the first row below it.
constexpr TScreenSize kScreen{1920, 1080};

// Each field of a preset as "subkey/name=value", in record order.
std::vector<std::string> FieldTexts(const TPresetRecord& p) {
    // The texts serve to compare a field with its default, not to restore it: a stream prints a
    // double with six significant digits, so 123456.789 becomes 123457.
    std::vector<std::string> texts;
    ForEachPresetField(p, [&](const char* subkey, const char* name, const auto& field) {
        std::ostringstream text;
        text << subkey << "/" << name << "=";
        // A scoped enum has no stream output of its own, so its number is printed.
        if constexpr (std::is_enum_v<std::decay_t<decltype(field)>>)
            text << static_cast<int32_t>(field);
        else
            text << field;
        texts.push_back(text.str());
    });
    return texts;
}

// Every test gets its own temporary folder, and the settings file lies one level below it in QMV,
// which does not exist until WriteRaw or a write of the settings makes it. Tests put bytes or
// settings in, then look at the result through Read, ReadRaw or Stored.
class SettingsFile : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running with an unusable folder.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    std::string FileName() const { return dir_.filePath("QMV/Vorlindo.ini").toStdString(); }

    // Writes the settings file as raw bytes.
    void WriteRaw(const QByteArray& bytes) {
        // mkpath also succeeds when the folder is already there, so a test may call this
        // repeatedly. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("QMV")));
        QFile file(QString::fromStdString(FileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A missing or unreadable file also gives an empty array, so the result alone does not tell it
    // from an empty file.
    QByteArray ReadRaw() const {
        QFile file(QString::fromStdString(FileName()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A stored value as the file holds it, read back through QSettings on a
    // copy (so that QSettings' cache never answers for an older file).
    QVariant Stored(const QString& key) {
        QTemporaryDir copyDir;
        const QString copy = copyDir.filePath("copy.ini");
        EXPECT_TRUE(QFile::copy(QString::fromStdString(FileName()), copy));
        // The value is taken out before copyDir goes out of scope and removes the copy.
        return QSettings(copy, QSettings::IniFormat).value(key);
    }

    TSettings Read() { return ReadSettings(kScreen, FileName()); }

    static TSettings Defaults() { return {DefaultGlobalSettings(kScreen), DefaultPresets()}; }

    QTemporaryDir dir_;
};

// The missing file comes first, because WriteRaw creates the folder whose absence is checked. The
// last line shows that reading an empty file does not fill it with defaults either.
TEST_F(SettingsFile, MissingOrEmptyFileGivesDefaultsAndCreatesNothing) {
    EXPECT_EQ(Read(), Defaults());
    EXPECT_FALSE(QDir(dir_.filePath("QMV")).exists()) << "reading created the folder";
    WriteRaw("");
    EXPECT_EQ(Read(), Defaults());
    EXPECT_EQ(ReadRaw(), QByteArray());
}

TEST_F(SettingsFile, AfterACloseEveryValueExists) {
    WriteSettings(Defaults(), FileName());
    // The keys are looked up in a copy, as in Stored, but here one QSettings object serves all the
    // lookups.
    QTemporaryDir copyDir;
    const QString copy = copyDir.filePath("copy.ini");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(FileName()), copy));
    QSettings stored(copy, QSettings::IniFormat);
    const char* globals[] = {"Left", "Top", "Width", "Height", "WindowState", "Preset"};
    for (const char* name : globals) {
        EXPECT_TRUE(stored.contains(QString("Software/QMV/Vorlindo/Global/") + name)) << name;
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(stored.contains(QString("Software/QMV/Vorlindo/Global/ZuletztGeoeffnet%1").arg(i)));
        EXPECT_TRUE(stored.contains(QString("Software/QMV/Vorlindo/Global/ZuletztGesucht%1").arg(i)));
    }
    // The value names of the eighteen preset subkeys.
    struct Subkey {
        const char* name;
        std::vector<const char*> values;
    };
    const Subkey subkeys[] = {
        {"Optionen",
         {"FontName", "FontSize", "FontColor", "ColorHG", "ColorSLeisteL", "KommaTausch", "TabZuLeerOeffnen",
          "TabZuLeerEinfuegen", "TabZuLeerSpeichern", "CursorXPosBehalten", "ScrollUeberZeilenende",
          "ZuletztGeoeffnetLoeschen", "ZuletztGesuchtLoeschen", "Tabweite", "Blockeinrueckung", "UmbruchPos",
          "UmbruchAmFensterrand", "Standardkodierung", "Schalterleiste", "Statusleiste", "SLeisteL", "SLeisteR",
          "SynchronMarkieren", "StartOrdnerOeffnen", "StartOrdnerSpeichern", "StartOrdnerImportieren",
          "Linienzeichen", "LinienzeichenZahl", "DatumsFormat", "LetzterDrucker"}},
        {"Drucken", {"RandLinks", "RandRechts", "RandOben", "RandUnten"}},
        {"Suchen", {"PosX", "PosY", "Richtung", "GanzesWort", "GrossKlein", "Schliessen"}},
        {"Ersetzen", {"PosX", "PosY", "Richtung", "GanzesWort", "GrossKlein"}},
        {"Suchliste", {"PosX", "PosY", "Width", "Height"}},
        {"Zeichentabelle", {"PosX", "PosY", "Width", "Height", "FontSize", "ActivePage"}},
    };
    // Six single Global values and two lists of ten give 26. Each preset adds 30 + 4 + 6 + 5 + 4 +
    // 6 = 55, so three presets bring the total to 191.
    int expected = 26;
    for (int n = 0; n < 3; ++n) {
        for (const Subkey& subkey : subkeys) {
            for (const char* value : subkey.values) {
                const QString key = QString("Software/QMV/Vorlindo/Preset%1/%2/%3").arg(n).arg(subkey.name).arg(value);
                EXPECT_TRUE(stored.contains(key)) << key.toStdString();
                ++expected;
            }
        }
    }
    // The exact count also catches a key written beyond those listed above, which the contains
    // checks would not notice.
    EXPECT_EQ(stored.allKeys().size(), expected);
    // Colours are stored as signed numbers: 0x8000000F is 2147483663 unsigned and -2147483633 as a
    // signed 32-bit value.
    EXPECT_EQ(stored.value("Software/QMV/Vorlindo/Preset2/Optionen/ColorSLeisteL").toString(), "-2147483633");
    EXPECT_EQ(stored.value("Software/QMV/Vorlindo/Preset0/Optionen/TabZuLeerOeffnen").toString(), "0");
    EXPECT_EQ(stored.value("Software/QMV/Vorlindo/Preset0/Optionen/TabZuLeerEinfuegen").toString(), "1");
    EXPECT_EQ(stored.value("Software/QMV/Vorlindo/Preset0/Optionen/FontName").toString(), "Courier New");
}

TEST_F(SettingsFile, SingleStoredValue) {
    // In the INI format of QSettings the first part of a key is the section and further slashes
    // are written as backslashes, so this line is the key
    // Software/QMV/Vorlindo/Preset2/Optionen/FontSize.
    WriteRaw("[Software]\nQMV\\Vorlindo\\Preset2\\Optionen\\FontSize=14\n");
    TSettings expected = Defaults();
    expected.Presets[2].FontSize = 14;
    EXPECT_EQ(Read(), expected);
}

TEST_F(SettingsFile, ValuesOfAGroupAreReadEachOnTheirOwn) {
    // Only one value of the Suchen group is present; the direction beside it must still take its
    // default rather than a zero.
    WriteRaw("[Software]\nQMV\\Vorlindo\\Preset0\\Suchen\\GanzesWort=1\n");
    const TSettings e = Read();
    EXPECT_EQ(e.Presets[0].Suchen.Richtung, TSearchDirection::sdListAll);
    EXPECT_TRUE(e.Presets[0].Suchen.GanzesWort);
}

TEST_F(SettingsFile, BooleanStoredAsFiveReadsTrueAndIsWrittenAsOne) {
    WriteRaw("[Software]\nQMV\\Vorlindo\\Preset1\\Optionen\\KommaTausch=5\n");
    const TSettings e = Read();
    EXPECT_TRUE(e.Presets[1].KommaTausch);
    // Any number but zero may mean true in a file, but the program's own output is normalised to
    // 1, which the raw stored text shows.
    WriteSettings(e, FileName());
    EXPECT_EQ(Stored("Software/QMV/Vorlindo/Preset1/Optionen/KommaTausch").toString(), "1");
}

TEST_F(SettingsFile, DoubleIsEightLittleEndianBytes) {
    WriteSettings(Defaults(), FileName());
    const QVariant stored = Stored("Software/QMV/Vorlindo/Preset0/Drucken/RandLinks");
    ASSERT_EQ(stored.typeId(), QMetaType::QByteArray);
    // 10.0 has the bit pattern 0x4024000000000000, so its lowest bytes are the six zeros and the
    // last two are 24 and 40. The length is given because the literal starts with a zero byte,
    // where a plain C string would end.
    EXPECT_EQ(stored.toByteArray(), QByteArray("\x00\x00\x00\x00\x00\x00\x24\x40", 8));
    // And such bytes read back: 12.5 is 00 00 00 00 00 00 29 40.
    WriteRaw("[Software]\nQMV\\Vorlindo\\Preset1\\Drucken\\RandOben=@ByteArray(\\0\\0\\0\\0\\0\\0)@)\n");
    EXPECT_EQ(Read().Presets[1].RandOben, 12.5);
}

// Values that cannot be read as their kind count as missing.
TEST_F(SettingsFile, WrongKindsReadAsDefaults) {
    struct Case {
        const char* line;  // under [Software], path from QMV on
        int preset;
        const char* what;
    };
    const std::string prefix = "QMV\\Vorlindo\\Preset0\\";
    // The lines cover text that is no whole number, a number beyond 32 bits, comma lists, which
    // QSettings reads as string lists, and other stored types. The byte array ending in a dollar
    // sign has seven bytes, one short of a double.
    const char* lines[] = {
        "Optionen\\FontSize=abc",
        "Optionen\\FontSize=",
        "Optionen\\FontSize=99999999999",
        "Optionen\\FontSize=12.5",
        "Optionen\\FontSize=1, 2",
        "Optionen\\FontSize=@ByteArray(14)",
        "Optionen\\KommaTausch=true",
        "Optionen\\FontName=a, b",
        "Optionen\\FontName=@Rect(1 2 3 4)",
        "Drucken\\RandLinks=10.0",
        "Drucken\\RandLinks=@ByteArray(\\0\\0\\0\\0\\0\\0$)",
        "Drucken\\RandLinks=@ByteArray(\\0\\0\\0\\0\\0\\0\\xf0\\x7f)",  // infinity
        "Drucken\\RandLinks=@ByteArray(\\0\\0\\0\\0\\0\\0\\xf8\\x7f)",  // not a number
        "Suchen\\PosX=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x6\\QPoint)",
        // Numbers that name no direction.
        "Suchen\\Richtung=0",
        "Suchen\\Richtung=5",
        "Ersetzen\\Richtung=-3",
        "Ersetzen\\Richtung=2147483647",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        WriteRaw(QByteArray("[Software]\n") + QByteArray::fromStdString(prefix + line) + "\n");
        // The whole record is compared, so a bad value must neither be taken over nor disturb any
        // value around it.
        EXPECT_EQ(Read(), Defaults());
    }
}

// Files written before rely on the numbers of the directions.
TEST_F(SettingsFile, DirectionsAreStoredAsTheirNumbers) {
    const struct {
        TSearchDirection direction;
        const char* stored;
    } cases[] = {{TSearchDirection::sdForward, "1"},
                 {TSearchDirection::sdBackward, "2"},
                 {TSearchDirection::sdFromTextStart, "3"},
                 {TSearchDirection::sdListAll, "4"}};
    // Writing and reading are checked apart. The written numbers are looked up as stored text in
    // two groups; then a file made by hand is read, so two errors that cancel each other out would
    // still show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TSettings e = Defaults();
        e.Presets[1].Suchen.Richtung = c.direction;
        e.Presets[2].Ersetzen.Richtung = c.direction;
        WriteSettings(e, FileName());
        EXPECT_EQ(Stored("Software/QMV/Vorlindo/Preset1/Suchen/Richtung").toString(), c.stored);
        EXPECT_EQ(Stored("Software/QMV/Vorlindo/Preset2/Ersetzen/Richtung").toString(), c.stored);
        // This replaces the file just written, and Preset0 was not changed above, so the direction
        // read can come only from this line.
        WriteRaw(QByteArray("[Software]\nQMV\\Vorlindo\\Preset0\\Suchen\\Richtung=") + c.stored + "\n");
        EXPECT_EQ(Read().Presets[0].Suchen.Richtung, c.direction);
    }
}

TEST_F(SettingsFile, IntegersAndColoursKeepEvery32BitPattern) {
    // The values sit at the edges of the 32-bit range: 4294967295 does not fit a signed integer,
    // yet is accepted and keeps its bits as 0xFFFFFFFF. A negative width is kept as it is, and
    // blanks around a number are ignored.
    WriteRaw("[Software]\n"
             "QMV\\Vorlindo\\Preset0\\Optionen\\ColorHG=-2147483633\n"
             "QMV\\Vorlindo\\Preset0\\Optionen\\FontColor=4294967295\n"
             "QMV\\Vorlindo\\Preset0\\Optionen\\Tabweite=-7\n"
             "QMV\\Vorlindo\\Preset0\\Optionen\\UmbruchPos= 120 \n");
    TSettings e = Read();
    EXPECT_EQ(e.Presets[0].ColorHG, 0x8000000Fu);
    EXPECT_EQ(e.Presets[0].FontColor, 0xFFFFFFFFu);
    EXPECT_EQ(e.Presets[0].Tabweite, -7);
    EXPECT_EQ(e.Presets[0].UmbruchPos, 120);
    WriteSettings(e, FileName());
    // The same 32 bits are written in signed form, so the text changes from 4294967295 to -1 while
    // the colour stays equal, as the next read confirms.
    EXPECT_EQ(Stored("Software/QMV/Vorlindo/Preset0/Optionen/FontColor").toString(), "-1");
    EXPECT_EQ(Read(), e);
}

TEST_F(SettingsFile, StoredPresetOutsideTheRangeReadsAsZero) {
    // Presets are numbered 0 to 2. A number outside that range is not clamped to the nearest one:
    // 3 gives 0, not 2.
    const struct {
        const char* stored;
        int32_t preset;
    } cases[] = {{"2", 2}, {"1", 1}, {"3", 0}, {"-1", 0}, {"2147483647", 0}, {"x", 0}};
    for (const auto& c : cases) {
        WriteRaw(QByteArray("[Software]\nQMV\\Vorlindo\\Global\\Preset=") + c.stored + "\n");
        EXPECT_EQ(Read().Global.Preset, c.preset) << c.stored;
    }
}

TEST_F(SettingsFile, PositionsOffTheScreenComeBack) {
    // A position is judged as a pair. Left=5000 lies beyond 1920, so Top goes back to 50 as well,
    // although 20 alone would fit; the same holds for PosX=3000 with PosY=30.
    WriteRaw("[Software]\n"
             "QMV\\Vorlindo\\Global\\Left=5000\n"
             "QMV\\Vorlindo\\Global\\Top=20\n"
             "QMV\\Vorlindo\\Preset1\\Suchliste\\PosX=3000\n"
             "QMV\\Vorlindo\\Preset1\\Suchliste\\PosY=30\n"
             "QMV\\Vorlindo\\Preset1\\Suchliste\\Width=5000\n"
             "QMV\\Vorlindo\\Preset2\\Suchen\\PosX=-200\n"
             "QMV\\Vorlindo\\Preset2\\Zeichentabelle\\PosY=1080\n");
    const TSettings e = Read();
    EXPECT_EQ(e.Global.Left, 50);
    EXPECT_EQ(e.Global.Top, 50);
    EXPECT_EQ(e.Presets[1].Suchliste.PosX, 50);
    EXPECT_EQ(e.Presets[1].Suchliste.PosY, 50);
    // Only positions are corrected; a width larger than the screen stays as stored.
    EXPECT_EQ(e.Presets[1].Suchliste.Width, 5000);
    // Negative positions are kept, as a window may begin left of the screen.
    EXPECT_EQ(e.Presets[2].Suchen.PosX, -200);
    EXPECT_EQ(e.Presets[2].Zeichentabelle.PosX, 50);
    // 1080 equals the screen height and is the first value that counts as outside, since rows run
    // from 0 to 1079.
    EXPECT_EQ(e.Presets[2].Zeichentabelle.PosY, 50);
}

// Every field of every preset and every Global value set to something other
// than its default comes back after a close and a start.
TEST_F(SettingsFile, RoundTripOfEveryValue) {
    TSettings e = Defaults();
    e.Global.Left = -40;
    e.Global.Top = 300;
    e.Global.Width = 1000;
    e.Global.Height = 700;
    e.Global.WindowState = 2;
    e.Global.Preset = 2;
    for (size_t i = 0; i < 10; ++i) {
        // The texts carry characters with a meaning in an INI file: commas separate lists, a
        // leading @ marks a typed value, and quotes, semicolons, equals signs and brackets belong
        // to the syntax. All must come back as plain text.
        e.Global.ZuletztGeoeffnet[i] = "/home/ä/Datei, Nr. " + std::to_string(i) + ".txt";
        e.Global.ZuletztGesucht[i] = "@such\\t \"" + std::to_string(i) + "\";=[x]";
    }
    // File names are bytes, not necessarily UTF-8; a conversion that replaced the bytes FF and FE
    // would lose the path.
    e.Global.ZuletztGeoeffnet[9] = "/tmp/not utf-8 \xFF\xFE.txt";
    // The length 10 counts the zero byte in the middle; without it the string would end after
    // three characters.
    e.Global.ZuletztGesucht[9] = std::string("nul\0inside", 10);
    for (int n = 0; n < 3; ++n) {
        TPresetRecord& p = e.Presets[static_cast<size_t>(n)];
        // Many values depend on k, so presets swapped or written over one another would not
        // compare equal.
        const int32_t k = n + 1;
        p.FontName = "DejaVu Sans Mono " + std::to_string(k);
        p.FontSize = 20 + k;
        p.FontColor = 0x123456u + static_cast<uint32_t>(k);
        p.ColorHG = 0x80000005u;
        p.ColorSLeisteL = 0xFFFFFFFFu - static_cast<uint32_t>(k);
        p.KommaTausch = true;
        p.TabZuLeerOeffnen = true;
        p.TabZuLeerEinfuegen = false;
        p.TabZuLeerSpeichern = true;
        p.CursorXPosBehalten = false;
        p.ScrollUeberZeilenende = false;
        p.ZuletztGeoeffnetLoeschen = true;
        p.ZuletztGesuchtLoeschen = true;
        p.Tabweite = 8 + k;
        p.Blockeinrueckung = 4 + k;
        p.UmbruchPos = 100 + k;
        p.UmbruchAmFensterrand = false;
        p.Standardkodierung = "UCS2BE";
        p.Schalterleiste = false;
        p.Statusleiste = false;
        p.SLeisteL = false;
        p.SLeisteR = false;
        p.SynchronMarkieren = false;
        p.StartOrdnerOeffnen = "/home/öffnen " + std::to_string(k);
        p.StartOrdnerSpeichern = "/home/speichern,x";
        p.StartOrdnerImportieren = "C:\\Import\\";
        p.Linienzeichen = "=";
        p.LinienzeichenZahl = 60 + k;
        p.DatumsFormat = "dddd, d. mmmm yyyy";
        p.LetzterDrucker = "Drucker #" + std::to_string(k);
        p.RandLinks = 1.25 + k;
        p.RandRechts = -0.0;
        // Far too small for fixed decimal text, which would turn it into zero; it needs the full
        // eight bytes.
        p.RandOben = 1e-300;
        p.RandUnten = 123456.789;
        // The inner braces hold the same five values as Ersetzen takes below; the last true stands
        // outside them and belongs to Suchen alone.
        p.Suchen = {{11 + k, 12, TSearchDirection::sdBackward, true, true}, true};
        p.Ersetzen = {13, 14 + k, TSearchDirection::sdForward, true, true};
        p.Suchliste = {15, 16, 700 + k, 300};
        p.Zeichentabelle = {17, 18, 400, 400 + k, 14, 3};
    }
    WriteSettings(e, FileName());
    TSettings back = Read();
    EXPECT_EQ(back.Global, e.Global);
    for (size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(back.Presets[n], e.Presets[n]) << n;
        // Guards the test itself: a preset equal to its default would come back even if nothing
        // had been written.
        EXPECT_NE(back.Presets[n], DefaultPreset(static_cast<int32_t>(n))) << n;
        // Every single field differs from its default.
        const std::vector<std::string> stored = FieldTexts(back.Presets[n]);
        const std::vector<std::string> defaults = FieldTexts(DefaultPreset(static_cast<int32_t>(n)));
        // Must be fatal, as the loop below indexes both lists. The 55 also forces a new preset
        // field to be given a value above, or the field check fails.
        ASSERT_EQ(stored.size(), 55u);
        for (size_t f = 0; f < stored.size(); ++f) EXPECT_NE(stored[f], defaults[f]) << "field " << f;
    }
}

TEST_F(SettingsFile, MinimisedWindowIsStoredAsNormal) {
    // 0 and 2 survive a write, as the other tests show, while 1 is turned into 0, so that the next
    // start does not open minimised.
    TSettings e = Defaults();
    e.Global.WindowState = 1;
    WriteSettings(e, FileName());
    EXPECT_EQ(Read().Global.WindowState, 0);
}

TEST_F(SettingsFile, WritingReplacesTheWholeFile) {
    // The file holds a foreign section and a value other than its default. Neither may survive, so
    // a write does not merge into what was there.
    WriteRaw("[Fremd]\nSchluessel=1\n[Software]\nQMV\\Vorlindo\\Global\\Top=77\n");
    WriteSettings(Defaults(), FileName());
    EXPECT_FALSE(Stored("Fremd/Schluessel").isValid());
    EXPECT_EQ(Read(), Defaults());
}

TEST_F(SettingsFile, UnwritableFileIsReportedAndKeptWhole) {
    WriteRaw("[Software]\nQMV\\Vorlindo\\Global\\Top=77\n");
    const QByteArray before = ReadRaw();
    ASSERT_EQ(chmod(FileName().c_str(), 0444), 0);
    EXPECT_THROW(WriteSettings(Defaults(), FileName()), ESettingsError);
    EXPECT_EQ(ReadRaw(), before);
    // Hidden files are listed too, since a leftover temporary file may begin with a dot; the one
    // entry expected is the settings file.
    EXPECT_EQ(QDir(dir_.filePath("QMV")).entryList(QDir::Files | QDir::Hidden).size(), 1) << "a temporary file stayed";
    // A folder in the file's place, and a file in the folder's place.
    QTemporaryDir other;
    // mkpath makes the last part a folder as well, so Vorlindo.ini itself is a directory here.
    ASSERT_TRUE(QDir().mkpath(other.filePath("QMV/Vorlindo.ini")));
    EXPECT_THROW(WriteSettings(Defaults(), other.filePath("QMV/Vorlindo.ini").toStdString()),
                 ESettingsError);
    // A plain file named Datei stands where the path below needs a folder, so QMV cannot be
    // created under it.
    QFile blocker(other.filePath("Datei"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        WriteSettings(Defaults(), other.filePath("Datei/QMV/Vorlindo.ini").toStdString());
        // Reached only if the write does not throw; without this line the test would then pass
        // silently. EXPECT_THROW is not used because the message is examined as well.
        ADD_FAILURE() << "no error";
    } catch (const ESettingsError& e) {
        EXPECT_NE(std::string(e.what()).find("Datei/QMV/Vorlindo.ini"), std::string::npos) << e.what();
    }
}

// Without a usable temporary folder the file is still read; a write is
// refused and reported.
// Sets TMPDIR for the life of the object.
// The save locks' meeting folder inside the test's folder while it lives, so that killed saves leave no lock file in
// the machine's.
class TLockFolder {
public:
    explicit TLockFolder(const std::string& folder) {
        // mkdir fails on an existing folder, so each object needs a path not yet used.
        EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0);
        // The mode given to mkdir is cut by the umask, so chmod sets the exact bits: writable for
        // all with the sticky bit, as is usual for a shared temporary folder.
        EXPECT_EQ(::chmod(folder.c_str(), 01777), 0);
        SetSaveLockFolder(folder);
    }
    // The object is a local of the test body, so this runs before the fixture removes the folder
    // that the path points into.
    ~TLockFolder() { SetSaveLockFolder(""); }
    // A copy would end the redirection when it is destroyed, while the first object still relies
    // on it.
    TLockFolder(const TLockFolder&) = delete;
    TLockFolder& operator=(const TLockFolder&) = delete;
};

// Remembers the old value in the constructor and restores it in the destructor, so a test that
// leaves its block early through a fatal assertion does not pass the changed variable on to later
// tests.
class TmpDirOverride {
public:
    explicit TmpDirOverride(const QString& path) {
        const char* old = std::getenv("TMPDIR");
        had_ = old != nullptr;
        // The text is copied because the pointer from getenv may no longer be valid after the
        // setenv below.
        if (had_) saved_ = old;
        setenv("TMPDIR", path.toLocal8Bit().constData(), 1);
    }
    ~TmpDirOverride() {
        if (had_) {
            setenv("TMPDIR", saved_.c_str(), 1);
        } else {
            // A variable that was not set before is removed again, which is not the same as
            // setting it to an empty text.
            unsetenv("TMPDIR");
        }
    }

private:
    bool had_ = false;
    std::string saved_;
};

TEST_F(SettingsFile, NoTemporaryFolder) {
    TSettings e = Defaults();
    e.Presets[1].FontSize = 17;
    // Written while the temporary folder still works, so there is a good file to read and to
    // compare with later.
    WriteSettings(e, FileName());
    const QByteArray before = ReadRaw();
    // A file where the temporary folder should be (permission bits would not
    // stop a test running as root).
    QFile notAFolder(dir_.filePath("keinOrdner"));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    {
        const TmpDirOverride tmp(notAFolder.fileName());
        // Makes sure that the override takes effect; otherwise the two checks below would run
        // under normal conditions and show nothing.
        ASSERT_FALSE(QTemporaryDir().isValid());
        EXPECT_EQ(Read(), e);
        EXPECT_THROW(WriteSettings(Defaults(), FileName()), ESettingsError);
    }
    EXPECT_EQ(ReadRaw(), before);
}

TEST_F(SettingsFile, ThingsThatAreNoFileReadAsEmpty) {
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("QMV/Vorlindo.ini")));  // a folder
    EXPECT_EQ(Read(), Defaults());
    QTemporaryDir other;
    ASSERT_TRUE(QDir().mkpath(other.filePath("QMV")));
    const std::string fifo = other.filePath("QMV/Vorlindo.ini").toStdString();
    // Opening a FIFO for reading normally blocks until a writer opens it, which would hang the
    // start of the program.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadSettings(kScreen, fifo), Defaults());  // returns instead of waiting for a writer
}

// Damaged files: random bytes, every truncation of a good file, wrong kinds
// spliced in. Nothing crashes; every value is either what was written or
// its default; the current preset stays in range.
TEST_F(SettingsFile, DamagedFilesNeverStopTheStart) {
    // The fixed seed gives the same byte sequences in each run, so a failure can be repeated.
    std::mt19937 rng(1213);
    for (int round = 0; round < 40; ++round) {
        QByteArray bytes(static_cast<qsizetype>(rng() % 400), '\0');
        // About one byte in three is taken from nine characters of the INI syntax, so that
        // sections, keys, escapes and typed values turn up more often than in evenly spread bytes.
        for (char& c : bytes) c = static_cast<char>(rng() % 3 == 0 ? "[]\\=@,\"\n%"[rng() % 9] : rng() % 256);
        WriteRaw(bytes);
        const TSettings e = Read();
        EXPECT_GE(e.Global.Preset, 0);
        EXPECT_LE(e.Global.Preset, 2);
    }
    TSettings written = Defaults();
    written.Global.Preset = 1;
    for (auto& p : written.Presets) {
        p.FontSize = 7;  // one digit: a cut value is either whole or empty
        p.RandUnten = 3.5;
        p.FontName = "Mono";
    }
    WriteSettings(written, FileName());
    const QByteArray good = ReadRaw();
    // Steps of 1 to 80 bytes sample the cut positions instead of trying each one; the first cut is
    // 0, an empty file.
    for (qsizetype cut = 0; cut < good.size(); cut += 1 + static_cast<qsizetype>(rng() % 80)) {
        WriteRaw(good.left(cut));
        const TSettings e = Read();
        for (size_t n = 0; n < 3; ++n) {
            const TPresetRecord& p = e.Presets[n];
            EXPECT_TRUE(p.FontSize == 7 || p.FontSize == 11) << cut;
            // A double cut short has fewer than eight bytes and counts as missing, so only the
            // written 3.5 or the default 15.0 can appear.
            EXPECT_TRUE(p.RandUnten == 3.5 || p.RandUnten == 15.0) << cut;
            // Text has no mark of completeness: a cut inside the name leaves a shorter but valid
            // one, so each beginning of Mono is accepted too.
            EXPECT_TRUE(p.FontName == "Mono" || p.FontName == "Courier New" || p.FontName == "M" ||
                        p.FontName == "Mo" || p.FontName == "Mon")
                << cut << " " << p.FontName;
        }
    }
}

TEST_F(SettingsFile, SingleValueOperationsKeepTheOtherValues) {
    // These use the settings file of the test program's own folder.
    const std::string global = kGlobalPath;
    const std::string options = PresetPath(1, "Optionen");
    RegIntegerSchreiben(global, "Left", 321);
    RegStringSchreiben(options, "FontName", "Liberation Mono");
    RegBoolSchreiben(options, "KommaTausch", true);
    RegFloatSchreiben(PresetPath(1, "Drucken"), "RandOben", 7.75);
    EXPECT_EQ(RegIntegerLesen(global, "Left", 0), 321);
    EXPECT_EQ(RegStringLesen(options, "FontName", ""), "Liberation Mono");
    EXPECT_TRUE(RegBoolLesen(options, "KommaTausch", false));
    EXPECT_EQ(RegFloatLesen(PresetPath(1, "Drucken"), "RandOben", 0), 7.75);
    // Top has not been written, so the fallback passed in comes back; -5 could not be mistaken for
    // a stored value.
    EXPECT_EQ(RegIntegerLesen(global, "Top", -5), -5);
    EXPECT_EQ(RegStringLesen(options, "Nichts", "v"), "v");
    // Without a file name this reads the program's own settings file, so the single writes above
    // and the full read must agree on paths and formats.
    const TSettings e = ReadSettings(kScreen);
    EXPECT_EQ(e.Global.Left, 321);
    EXPECT_EQ(e.Presets[1].FontName, "Liberation Mono");
    // The file lies outside the fixture's folder and would otherwise remain for later tests and
    // runs.
    QFile::remove(QString::fromStdString(SettingsFileName()));
}

// A settings file with a second hard link is written in place; a write of
// it that was killed is settled when the settings are next read, without
// a question (the program asks nothing about its own settings): finished
// where its new content is complete, else the old content put back. Both
// links hold the same content after, and nothing of the save stays.
TEST_F(SettingsFile, AKilledWriteOfAHardLinkedFileIsSettledWhenRead) {
    using test::TSaveStep;
    struct Row {
        TSaveStep Step;
        bool Spoiled;  // the new content no longer complete since the kill
        bool New;      // the settings read are the new ones
    };
    // The turning point is stRecordNamed: a write killed before it falls back to the old settings,
    // one killed from there on is completed. Spoiling the new content brings the old settings back
    // even after that point.
    const Row rows[] = {
        {TSaveStep::stBackupNamed, false, false},    {TSaveStep::stContentWriting, false, false},
        {TSaveStep::stRecordNamed, false, true},     {TSaveStep::stTargetWriting, false, true},
        {TSaveStep::stTargetTruncated, false, true}, {TSaveStep::stRecordNamed, true, false},
        {TSaveStep::stTargetWriting, true, false},
    };
    const std::string cache = dir_.filePath("cache").toStdString();
    SetFallbackBackupFolder(cache);
    const TLockFolder locks(dir_.filePath("locks").toStdString());
    TSettings old = Defaults();
    old.Presets[0].FontName = std::string(3000, 'o');
    TSettings fresh = Defaults();
    fresh.Global.Preset = 2;
    // Longer than one copy step: a copy stopped half-way leaves blocks of
    // both.
    fresh.Presets[1].FontName = std::string(400000, 'n');
    const std::string link = dir_.filePath("link.ini").toStdString();
    // What a save leaves (not the lock files a killed save leaves, which
    // the next save or opening takes away); putting the old content back
    // keeps no copy of the half-written file.
    const auto ours = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path().toStdString())) {
            const std::string leaf = e.path().filename().string();
            // The marker is searched for anywhere in the name, and lock files are passed over, as
            // they may outlast the settling.
            if (e.is_regular_file() && leaf.find(".vor-") != std::string::npos &&
                leaf.find(".vor-lock-") == std::string::npos)
                names.push_back(e.path().string());
        }
        return names;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "step " << static_cast<int>(row.Step) << (row.Spoiled ? ", spoiled" : ""));
        WriteSettings(old, FileName());
        // The second name makes this a hard-linked file. It is made anew in each round, after the
        // old settings have created the file.
        ASSERT_EQ(::link(FileName().c_str(), link.c_str()), 0);
        ASSERT_TRUE(test::SaveKilledAt(row.Step, row.Step == TSaveStep::stTargetWriting ? 262144 : 0,
                                       [&] { WriteSettings(fresh, FileName()); }));
        // The killed write must have left something; otherwise the check for leftovers further
        // down would prove nothing.
        ASSERT_FALSE(ours().empty());
        if (row.Spoiled) {
            for (const std::string& name : ours()) {
                if (name.find(".vor-new-") == std::string::npos) continue;
                QFile spoiled(QString::fromStdString(name));
                ASSERT_TRUE(spoiled.open(QIODevice::ReadWrite));
                QByteArray bytes = spoiled.readAll();
                // Flips one bit near the end and keeps the length, so a check of the size alone
                // would take the content for complete.
                bytes[bytes.size() - 10] = static_cast<char>(bytes[bytes.size() - 10] ^ 1);
                ASSERT_TRUE(spoiled.seek(0));
                ASSERT_EQ(spoiled.write(bytes), bytes.size());
            }
        }
        // This read does the settling, so the file contents and leftovers are looked at only after
        // it.
        const TSettings read = Read();
        // Compared inside EXPECT_TRUE, so that a failure prints the preset and the name lengths
        // rather than names of up to 400000 characters.
        EXPECT_TRUE(read == (row.New ? fresh : old))
            << "preset " << read.Global.Preset << ", font names " << read.Presets[0].FontName.size() << " and "
            << read.Presets[1].FontName.size();
        EXPECT_EQ(ReadRaw(), [&] {
            QFile other(QString::fromStdString(link));
            return other.open(QIODevice::ReadOnly) ? other.readAll() : QByteArray();
        }()) << "both links hold the same";
        EXPECT_EQ(ours(), std::vector<std::string>{}) << "nothing of the save stays";
        // The next round needs a clean start: link fails if its name still exists, and old copies
        // would be counted as leftovers.
        std::filesystem::remove_all(dir_.filePath("QMV").toStdString());
        std::filesystem::remove(link);
        std::filesystem::remove_all(cache);
    }
    SetFallbackBackupFolder("");
}

// A settings file changed by hand after a write of it was killed keeps
// that change: the quiet settle gives up only what the save left itself,
// and says on standard error which copies of the save stay.
TEST_F(SettingsFile, AHandEditAfterAKilledWriteIsKeptAndTheCopiesNamed) {
    using test::TSaveStep;
    const std::string cache = dir_.filePath("cache").toStdString();
    SetFallbackBackupFolder(cache);
    const TLockFolder locks(dir_.filePath("locks").toStdString());
    TSettings old = Defaults();
    old.Presets[0].FontName = std::string(3000, 'o');
    TSettings fresh = Defaults();
    fresh.Presets[1].FontName = std::string(400000, 'n');
    const std::string link = dir_.filePath("link.ini").toStdString();
    // One kill comes while the target still holds the old content, the other when it is partly
    // overwritten; the edit must be kept in both cases.
    for (const TSaveStep step : {TSaveStep::stBackupNamed, TSaveStep::stTargetWriting}) {
        SCOPED_TRACE(static_cast<int>(step));
        WriteSettings(old, FileName());
        ASSERT_EQ(::link(FileName().c_str(), link.c_str()), 0);
        ASSERT_TRUE(test::SaveKilledAt(step, step == TSaveStep::stTargetWriting ? 262144 : 0,
                                       [&] { WriteSettings(fresh, FileName()); }));
        std::string backup;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path().toStdString()))
            if (e.path().filename().string().find(".vor-backup-") != std::string::npos) backup = e.path().string();
        // The path is needed twice below: to see that the copy still exists and to find it in the
        // message.
        ASSERT_FALSE(backup.empty());
        // The new content lost or spoiled: the save cannot be finished.
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path().toStdString()))
            if (e.path().filename().string().find(".vor-new-") != std::string::npos)
                std::filesystem::remove(e.path());
        // The edit is added to whatever the kill left, half-written or not. WriteRaw truncates the
        // existing file instead of replacing it, so the hard link stays intact.
        const QByteArray edited = ReadRaw() + "\n[Von Hand]\nNotiz=1\n";
        WriteRaw(edited);
        // Static because the message handler is a plain function pointer: its lambda can capture
        // nothing and reaches only variables of static duration.
        static QStringList said;
        said.clear();
        const QtMessageHandler before = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { said << text; });
        // The record is not looked at; the read is made for its effect on the files and for the
        // message it gives.
        Read();
        // Put back before the checks, so that later messages reach the usual handler again.
        qInstallMessageHandler(before);
        EXPECT_EQ(ReadRaw(), edited) << "the change by hand stays";
        EXPECT_TRUE(std::filesystem::exists(backup)) << "the save's copy stays";
        EXPECT_TRUE(said.join('\n').contains(QString::fromStdString(backup))) << said.join('\n').toStdString();
        std::filesystem::remove_all(dir_.filePath("QMV").toStdString());
        std::filesystem::remove(link);
        std::filesystem::remove_all(cache);
    }
    SetFallbackBackupFolder("");
}

TEST(SettingsFileName, FollowsTheConfigurationFolder) {
    const std::string name = SettingsFileName();
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Must be fatal, as building a std::string from a null pointer below is undefined. The test
    // therefore needs XDG_CONFIG_HOME set by whatever starts it.
    ASSERT_NE(xdg, nullptr);
    EXPECT_EQ(name, std::string(xdg) + "/QMV/Vorlindo.ini");
}

}  // namespace
}  // namespace vor
