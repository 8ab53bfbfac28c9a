// Another user who may write the folder above the document's folder swaps
// that folder after the document was opened: for a link to a private
// folder that holds a file of the document's name, for a link to another
// folder without one, or by renaming it away with nothing put back. Then
// the person saves, answering Ja to every question. The save works only
// in the folder it knew (by its key): each swap ends it as replaced, names
// where the path leads now, and nothing is written or made outside the
// document's folder, by renaming or in place.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/app/save_recovery_fixture.h"

namespace vor::app::testing {
namespace {

namespace fs = std::filesystem;

class SaveFolderSwapsTest : public SaveRecoveryTest {};

// Every entry below a folder (names relative to it) with its content
// ("<folder>" for a folder, "-> target" for a link).
std::map<std::string, std::string> FolderSwapListing(const std::string& root) {
    std::map<std::string, std::string> listing;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            listing[name] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            listing[name] = "<folder>";
        else
            listing[name] = ReadBytes(it->path().string());
    }
    return listing;
}

TEST_F(SaveFolderSwapsTest, AFolderThatIsNotTheKnownOneEndsTheSaveAsReplacedAndNothingIsWrittenThere) {
    enum TSwap { LinkToPrivateWithFile, LinkToFolderWithout, RenamedAway };
    struct Row {
        const char* Name;
        TSwap Swap;
    };
    const Row rows[] = {
        {"the folder made a link to a private folder holding a file of that name", LinkToPrivateWithFile},
        {"the folder made a link to another folder without it", LinkToFolderWithout},
        {"the folder renamed away, nothing put back", RenamedAway},
    };
    const std::string privateContent = "the person's private file\n";
    int round = 0;
    for (const Row& row : rows) {
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(::testing::Message() << row.Name << (inPlace ? ", saved in place" : ", saved by renaming"));
            const std::string top = Path("top" + std::to_string(round));
            const std::string dir = top + "/dir";
            ASSERT_TRUE(fs::create_directories(dir));
            const std::string file = dir + "/f";
            WriteBytes(file, "old\n");
            ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
            // A second hard link: the file is saved in place.
            if (inPlace) {
                ASSERT_EQ(::link(file.c_str(), (dir + "/f.link").c_str()), 0);
            }
            // Folders of others beside: one with a file of the document's
            // name, one without.
            const std::string privateDir = Path("private" + std::to_string(round));
            ASSERT_TRUE(fs::create_directory(privateDir));
            ASSERT_EQ(::chmod(privateDir.c_str(), 0700), 0);
            WriteBytes(privateDir + "/f", privateContent);
            ASSERT_EQ(::chmod((privateDir + "/f").c_str(), 0600), 0);
            const std::string otherDir = Path("other" + std::to_string(round));
            ASSERT_TRUE(fs::create_directory(otherDir));
            ++round;

            Start({QString::fromStdString(file)});
            ASSERT_EQ(W().Document(0).FileName, file);
            Type(QStringLiteral("mine "));

            const std::string moved = top + "/dir.moved";
            ASSERT_EQ(::rename(dir.c_str(), moved.c_str()), 0);
            if (row.Swap == LinkToPrivateWithFile) {
                ASSERT_EQ(::symlink(privateDir.c_str(), dir.c_str()), 0);
            }
            if (row.Swap == LinkToFolderWithout) {
                ASSERT_EQ(::symlink(otherDir.c_str(), dir.c_str()), 0);
            }
            const auto privateBefore = FolderSwapListing(privateDir);
            const auto otherBefore = FolderSwapListing(otherDir);
            const auto movedBefore = FolderSwapListing(moved);

            ui_.TaskAnswers = {mrYes, mrYes, mrYes};
            Save();

            // Ended as replaced, naming where the path leads now.
            ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Schreibfehler"});
            const std::string text = ui_.TaskDialogs[0].Text.toStdString();
            EXPECT_NE(text.find("Die Datei wurde währenddessen ersetzt oder entfernt."), std::string::npos) << text;
            std::string leads;
            switch (row.Swap) {
            case LinkToPrivateWithFile: leads = fs::canonical(privateDir).string() + "/f, einer anderen Datei."; break;
            case LinkToFolderWithout: leads = fs::canonical(otherDir).string() + "/f, wo keine Datei liegt."; break;
            case RenamedAway: leads = file + ", wo keine Datei liegt."; break;
            }
            EXPECT_NE(text.find("Der Name führt jetzt zu " + leads), std::string::npos) << text;
            EXPECT_TRUE(Current()->GetModified());
            EXPECT_EQ(Text(0), "mine old\r\n");

            // Nothing written or made anywhere: not in the folders swapped
            // in, not in the document's own (moved) folder, not in the
            // cache folder.
            EXPECT_EQ(FolderSwapListing(privateDir), privateBefore);
            EXPECT_EQ(FolderSwapListing(otherDir), otherBefore);
            EXPECT_EQ(FolderSwapListing(moved), movedBefore);
            EXPECT_EQ(ReadBytes(moved + "/f"), "old\n");
            struct stat st {};
            ASSERT_EQ(::stat((privateDir + "/f").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            EXPECT_EQ(SaveFiles(), std::vector<std::string>{});

            // Saving again ends the same way.
            ui_.TaskDialogs.clear();
            Save();
            EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Schreibfehler"});
            EXPECT_EQ(FolderSwapListing(privateDir), privateBefore);
            EXPECT_EQ(FolderSwapListing(otherDir), otherBefore);

            ui_.TaskAnswers.clear();
            ui_.TaskDialogs.clear();
            window_.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

}  // namespace
}  // namespace vor::app::testing
