// The program's own folders, the cache folder (QMV/Vorlindo below
// XDG_CACHE_HOME) and the settings file's (QMV below XDG_CONFIG_HOME), in a
// shared sticky folder as /tmp is: another user's folder, or a link, takes
// nothing of the person's, and the save or the settings' write that needs
// it fails with a message naming the folder, its owner and what to do; the
// person's own wider folder becomes 0700, and the settings file (recent
// files, search texts) is the person's alone. Another user (by chown) only
// as root.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/app/app_test_support.h"
#include "text/saving/file_io.h"
#include "text/saving/save_lock.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace own_folders {

constexpr uid_t kOther = 65534;  // nobody

// An environment variable for a scope.
class TEnvironment {
public:
    TEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~TEnvironment() { ::setenv(name_, old_.c_str(), 1); }
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

private:
    const char* name_;
    std::string old_;
};

// Every entry below `dir` (links not followed), with its owner and mode.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> entries;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec); !ec && it != decltype(it)(); it.increment(ec)) {
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        entries.push_back(it->path().string() + " " + std::to_string(st.st_uid) + " " + std::to_string(st.st_mode));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

enum class TPlanted { OtherUsers, Link, Own0777, Own0700 };

using OwnFoldersTest = AppTest;

TEST_F(OwnFoldersTest, OnlyAFolderOfThePersonsThatNoOneElseMayWriteIsUsed) {
    struct TRow {
        const char* Name;
        TPlanted Planted;
    };
    const TRow rows[] = {
        {"another user's folder", TPlanted::OtherUsers},
        {"a link to a folder", TPlanted::Link},
        {"the person's folder of mode 0777", TPlanted::Own0777},
        {"the person's folder of mode 0700", TPlanted::Own0700},
    };
    const std::string shared = Path("shared"), own = shared + "/QMV", elsewhere = Path("elsewhere");
    for (const bool cache : {true, false}) {
        for (const TRow& row : rows) {
            SCOPED_TRACE(std::string(row.Name) + (cache ? ", the cache folder" : ", the settings folder"));
            if (row.Planted == TPlanted::OtherUsers && ::geteuid() != 0) {
                std::cout << "[  SKIPPED ] " << row.Name << ": needs root\n";
                continue;
            }
            const bool foreign = row.Planted == TPlanted::OtherUsers || row.Planted == TPlanted::Link;
            ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
            ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
            ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
            // What the program makes itself: QMV, and for the cache
            // QMV/Vorlindo in it.
            const std::string inner = (row.Planted == TPlanted::Link ? elsewhere : own) + "/Vorlindo";
            if (row.Planted == TPlanted::Link) {
                ASSERT_EQ(::symlink(elsewhere.c_str(), own.c_str()), 0);
            } else {
                const mode_t mode = row.Planted == TPlanted::Own0700 ? 0700 : 0777;
                ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
                ASSERT_EQ(::chmod(own.c_str(), mode), 0);
                if (cache) {
                    ASSERT_EQ(::mkdir(inner.c_str(), 0700), 0);
                    ASSERT_EQ(::chmod(inner.c_str(), mode), 0);
                }
            }
            if (row.Planted == TPlanted::OtherUsers) {
                ASSERT_EQ(::chown(own.c_str(), kOther, kOther), 0);
                if (cache) {
                    ASSERT_EQ(::chown(inner.c_str(), kOther, kOther), 0);
                }
            }
            const TEnvironment home(cache ? "XDG_CACHE_HOME" : "XDG_CONFIG_HOME", shared);
            const std::string file = MakeFile("doc.txt", "alt\n");
            // Saved in place: a note and the private lock file in the cache
            // folder.
            ASSERT_EQ(::link(file.c_str(), Path("link.txt").c_str()), 0);
            if (cache && foreign) {
                // A pipe under the private lock file's name: never waited for.
                if (row.Planted == TPlanted::Link) {
                    ASSERT_EQ(::mkdir(inner.c_str(), 0777), 0);
                }
                const std::string lock = journal::LockFileName(inner, fileio::TCheckedFile(file).Key);
                ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0);
            }
            // The person's settings file, readable by all so far.
            const std::string settings = own + "/Vorlindo.ini";
            if (!cache && !foreign) {
                WriteBytes(settings, "");
                ASSERT_EQ(::chmod(settings.c_str(), 0644), 0);
            }
            const std::vector<std::string> before = Entries(shared), beforeElsewhere = Entries(elsewhere);

            std::vector<std::string> waits;
            const TVorSaveLockWaiting program = SetSaveLockWaiting(
                [&waits](const std::string& fileName, int64_t, const std::string&) {
                    waits.push_back(fileName);
                    return false;
                });
            // A settings file made anew takes no lock (an existing one's
            // write would need the cache folder too).
            std::remove(SettingsFileName().c_str());
            Start({QString::fromStdString(file)}, cache);
            if (cache) {
                Type(QStringLiteral("neu "));
                Trigger("actDateiSpeichern");
            } else {
                W().ZuletztGeoeffnetHinzufuegen(QStringLiteral("/geheim/plan.txt"));
                W().ZuletztGesuchtHinzufuegen(QStringLiteral("Kennwort"));
                W().close();
            }
            SetSaveLockWaiting(program);
            EXPECT_TRUE(waits.empty()) << "waited for " << waits.front();
            if (foreign) {
                ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
                const std::string text = ui_.TaskDialogs[0].Text.toStdString();
                EXPECT_NE(text.find("Der eigene Ordner des Programms " + own + " "), std::string::npos) << text;
                EXPECT_NE(text.find(row.Planted == TPlanted::Link ? "ist eine symbolische Verknüpfung"
                                                                  : "gehört einem anderen Benutzer (nobody)"),
                          std::string::npos)
                    << text;
                EXPECT_NE(text.find(std::string("oder setzen Sie ") + (cache ? "XDG_CACHE_HOME" : "XDG_CONFIG_HOME") +
                                    " auf einen Ordner, der nur Ihnen gehört."),
                          std::string::npos)
                    << text;
                EXPECT_EQ(Entries(shared), before) << "nothing of the person's lands there";
                EXPECT_EQ(Entries(elsewhere), beforeElsewhere) << "nor where the link leads";
                EXPECT_EQ(ReadBytes(file), "alt\n");
            } else {
                EXPECT_TRUE(ui_.TaskDialogs.empty())
                    << (ui_.TaskDialogs.empty() ? std::string() : ui_.TaskDialogs[0].Text.toStdString());
                EXPECT_EQ(ModeOf(own), 0700u);
                if (cache) {
                    EXPECT_EQ(ModeOf(inner), 0700u);
                    EXPECT_EQ(ReadBytes(file), "neu alt\n");
                } else {
                    EXPECT_EQ(ModeOf(settings), 0600u);
                    EXPECT_NE(ReadBytes(settings).find("/geheim/plan.txt"), std::string::npos);
                }
            }
            window_.reset();
            ui_.TaskDialogs.clear();
            std::filesystem::remove_all(shared);
            std::filesystem::remove_all(elsewhere);
            ::unlink(Path("link.txt").c_str());
            ::unlink(file.c_str());
        }
    }
}

// A settings file made anew is the person's alone too.
TEST_F(OwnFoldersTest, ANewSettingsFileIsReadableByThePersonAlone) {
    Start();
    W().ZuletztGeoeffnetHinzufuegen(QStringLiteral("/geheim/plan.txt"));
    W().close();
    EXPECT_TRUE(ui_.TaskDialogs.empty());
    EXPECT_EQ(ModeOf(SettingsFileName()), 0600u);
    EXPECT_EQ(ModeOf(fileio::FolderOf(SettingsFileName())), 0700u);
}

}  // namespace own_folders
}  // namespace
}  // namespace vor::app::testing
