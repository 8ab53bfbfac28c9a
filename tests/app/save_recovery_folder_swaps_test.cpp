// An answer to the question about a stopped save writes and removes only in
// the folders the question saw: while the question is open, the file's
// folder is renamed away, or made a link to another folder that holds a
// file of the same name beside links of the save's files, or the cache
// folder is made such a link. Through the main window, answered as a person
// would.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "app/files/save_recovery.h"
#include "tests/app/save_recovery_fixture.h"

namespace vor::app::testing {
namespace {

namespace fs = std::filesystem;

class SaveRecoveryFolderSwapTest : public SaveRecoveryTest {
protected:
    // Every entry below the test's folder, links not followed: its kind,
    // inode and bytes (a link: where it leads).
    using TTree = std::map<std::string, std::tuple<fs::file_type, ino_t, std::string>>;
    TTree Tree() const {
        TTree tree;
        for (const auto& e : fs::recursive_directory_iterator(dir_.path().toStdString())) {
            struct stat st {};
            EXPECT_EQ(lstat(e.path().c_str(), &st), 0) << e.path();
            const fs::file_type type = e.symlink_status().type();
            std::string bytes;
            if (type == fs::file_type::regular) bytes = ReadBytes(e.path().string());
            if (type == fs::file_type::symlink) bytes = fs::read_symlink(e.path()).string();
            tree[e.path().string()] = {type, st.st_ino, bytes};
        }
        return tree;
    }
    // `folder` renamed to `moved`; where `linked`, a folder beside it takes
    // its name through a symbolic link, holding hard links of the entries
    // of ours that `folder` held and a file of its own under `name`.
    void Swap(const std::string& folder, const std::string& moved, bool linked, const std::string& name) {
        fs::rename(Path(folder), Path(moved));
        if (!linked) return;
        const std::string other = Path(folder + ".other");
        fs::create_directory(other);
        for (const auto& e : fs::directory_iterator(Path(moved)))
            if (e.path().filename().string().find(".vor-") != std::string::npos)
                fs::create_hard_link(e.path(), other + "/" + e.path().filename().string());
        if (!name.empty()) WriteBytes(other + "/" + name, "privat\n");
        fs::create_directory_symlink(other, Path(folder));
    }
};

TEST_F(SaveRecoveryFolderSwapTest, AnAnswerWritesAndRemovesOnlyInTheFoldersTheQuestionSaw) {
    enum TChange { Nothing, FolderLinked, FolderRenamed, CacheLinked };
    const std::pair<TChange, const char*> changes[] = {{Nothing, "nothing changed"},
                                                       {FolderLinked, "the file's folder made a link"},
                                                       {FolderRenamed, "the file's folder renamed away"},
                                                       {CacheLinked, "the cache folder made a link"}};
    const std::pair<int, const char*> answers[] = {{mrRestoreBackup, "Wiederherstellen"},
                                                   {mrDeleteBackup, "Sicherung löschen"},
                                                   {mrOpenDamaged, "Unverändert öffnen"}};
    for (const auto& [change, changeName] : changes) {
        for (const auto& [answer, answerName] : answers) {
            SCOPED_TRACE(std::string(changeName) + " / " + answerName);
            fs::create_directories(Path("top/dir"));
            const std::string file = MakeFile("top/dir/doc.txt", old_);
            ASSERT_EQ(link(file.c_str(), Path("top/dir/link.txt").c_str()), 0);  // saved in place
            // Restore writes a damaged file back; the others are offered
            // where the file holds its old content again, written by a
            // later save.
            std::string left;
            if (answer == mrRestoreBackup) {
                left = MakeDamaged(file);
            } else {
                KillSaveAt(file, test::TSaveStep::stTargetWriting, 262144, new_);
                SaveInAnotherInstance(Path("top/dir/link.txt"), old_);
                left = old_;
            }
            const std::vector<std::string> copies = SaveFiles();
            ASSERT_FALSE(Backups().empty());
            TTree seen;
            // The bindings by value: a lambda may not name them otherwise in every compiler.
            ui_.OnTaskDialog = [&, change = change, answer = answer](const TTaskDialogRequest& request) {
                if (ui_.TaskDialogs.size() != 1) return;
                EXPECT_TRUE(std::any_of(request.CustomButtons.begin(), request.CustomButtons.end(),
                                        [&](const auto& button) { return button.ModalResult == answer; }))
                    << request.Text.toStdString();
                switch (change) {
                case Nothing: break;
                case FolderLinked: Swap("top/dir", "top/dir.moved", true, "doc.txt"); break;
                case FolderRenamed: Swap("top/dir", "top/dir.moved", false, ""); break;
                case CacheLinked: Swap("cache", "cache.moved", true, ""); break;
                }
                seen = Tree();
            };
            Start();
            // Asked again about what is there now, that is opened as it is.
            ui_.TaskAnswers = {answer, mrOpenDamaged};
            Open(file);
            ui_.OnTaskDialog = nullptr;
            ASSERT_FALSE(ui_.TaskDialogs.empty());
            int questions = 0;
            for (const std::string& title : ui_.Titles()) {
                const bool question = title == "Unterbrochenes Speichern" || title == "Beschädigte Datei";
                questions += question ? 1 : 0;
                // No failure told: the answer ended as replaced.
                EXPECT_TRUE(question || (change == Nothing && title == "Wiederhergestellt") ||
                            (change == FolderRenamed && title == "Lesefehler"))
                    << title;
            }
            // Where the file's name leads to another file now, nothing of
            // the save is found there; where the cache folder changed, the
            // question is asked again about the save as it is now found.
            const bool again = change == CacheLinked && answer != mrOpenDamaged;
            EXPECT_EQ(questions, again ? 2 : 1);
            if (change != Nothing || answer == mrOpenDamaged) {
                // Nothing written, made or removed anywhere: not in the
                // folders the question saw (their paths lead elsewhere now),
                // nor where their paths lead.
                EXPECT_TRUE(Tree() == seen);
            } else {
                EXPECT_EQ(ReadBytes(file), old_);
                EXPECT_TRUE(Backups().empty());
            }
            Clean();
            fs::remove_all(Path("top"));
            fs::remove_all(Path("cache"));
            fs::remove_all(Path("cache.moved"));
            fs::remove_all(Path("cache.other"));
        }
    }
}

}  // namespace
}  // namespace vor::app::testing
