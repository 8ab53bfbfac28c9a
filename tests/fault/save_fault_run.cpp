// The repeated kill-and-fail run of the application's save: each trial
// saves a large file (plain, or hard-linked and so written in place) in a
// child process that is killed at a named step and byte count, killed after
// a random time, or meets a failing system call; then the file is checked
// (old content, new content or neither) and opened again, by its name or
// through its other link, with the recovery question answered in turn
// Restore, open as it is, or closed without a choice. Whatever remains is
// then restored, and a further save must leave no stray file.
//
//     save_fault_run [--trials N] [--megabytes M] [--seed S]
//
// Prints the figures and exits non-zero when a promise was broken: a
// damaged file was not offered for recovery or a restore did not give the
// old content back; a finished save was restored over; a backup was
// removed while the file was damaged; a file that was not damaged was asked
// about; an opening left temporary files; or a file was left behind.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/files/document_file.h"
#include "app/files/save_recovery.h"
#include "support/save_faults.h"

namespace {

namespace fs = std::filesystem;
using vor::test::TSaveStep;

// Answers the recovery question with Answer and counts it; reports are
// answered OK.
class TAnsweringServices : public vor::app::UiServices {
public:
    explicit TAnsweringServices(int answer) : Answer(answer) {}
    int Answer;
    int Questions = 0;
    int Reports = 0;
    int TaskDialog(QWidget*, const vor::app::TTaskDialogRequest& request) override {
        if (!request.CustomButtons.empty()) {
            ++Questions;
            return Answer;
        }
        ++Reports;
        return vor::app::mrOk;
    }
    QStringList OpenFiles(QWidget*, const vor::app::TFileDialogRequest&) override { return {}; }
    std::optional<QString> SaveFile(QWidget*, const vor::app::TFileDialogRequest&) override { return {}; }
    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return {}; }
    std::optional<QColor> ChooseColor(QWidget*, const QColor&) override { return {}; }
    void Beep() override {}
    bool OpenUrl(const QUrl&) override { return false; }
    std::optional<vor::app::TFontChoice> ChooseFontWithColor(QWidget*, const vor::app::TFontChoice&) override {
        return {};
    }
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Content(char first, size_t size, uint32_t seed) {
    std::string text;
    text.reserve(size);
    for (uint32_t line = seed; text.size() < size; ++line)
        text += std::to_string(line) + " " + std::string(60 + line % 40, static_cast<char>(first + line % 26)) + "\n";
    text.resize(size);
    return text;
}

// The folder's files of the writer whose names hold `tag`.
int Count(const fs::path& dir, const std::string& tag = ".vor-") {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(tag) != std::string::npos) ++n;
    return n;
}

struct TFigures {
    int Trials = 0, Killed = 0, Failed = 0, Saved = 0;
    int OldIntact = 0, NewComplete = 0, Damaged = 0;
    int Offered = 0, DamagedOffered = 0, Restored = 0, OpenedDamaged = 0, Closed = 0;
    // broken promises
    int NotRestored = 0, RestoredOverFinished = 0, BackupLost = 0, NeedlessQuestions = 0, TemporariesLeft = 0;
    int Faults = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int trials = 120;
    size_t megabytes = 20;
    uint32_t seed = 4711;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--trials") trials = std::atoi(argv[i + 1]);
        if (arg == "--megabytes") megabytes = static_cast<size_t>(std::atoi(argv[i + 1]));
        if (arg == "--seed") seed = static_cast<uint32_t>(std::atoi(argv[i + 1]));
    }
    std::mt19937 random(seed);
    std::string pattern = (fs::temp_directory_path() / "vor-save-faults-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 2;
    const fs::path dir = pattern;
    const std::string file = (dir / "doc.txt").string();
    const std::string other = (dir / "link.txt").string();
    const size_t size = megabytes << 20;

    const TSaveStep plainSteps[] = {TSaveStep::stTempCreated, TSaveStep::stTempWriting, TSaveStep::stTempSynced,
                                    TSaveStep::stRenamed, TSaveStep::stFolderSynced};
    const TSaveStep inPlaceSteps[] = {TSaveStep::stBackupCreated,  TSaveStep::stBackupWriting,
                                      TSaveStep::stBackupSynced,   TSaveStep::stBackupNamed,
                                      TSaveStep::stContentWriting, TSaveStep::stContentSynced,
                                      TSaveStep::stRecordNamed,    TSaveStep::stTargetWriting,
                                      TSaveStep::stTargetWriting,  TSaveStep::stTargetTruncated,
                                      TSaveStep::stTargetSynced,   TSaveStep::stBackupRemoved,
                                      TSaveStep::stRecordRemoved};
    const unsigned faultCalls[] = {vor::test::fcWrite, vor::test::fcPWrite, vor::test::fcFSync,
                                   vor::test::fcFTruncate, vor::test::fcRename,
                                   vor::test::fcWrite | vor::test::fcPWrite};
    TFigures f;
    // How long a whole save takes, plain and in place: the random kills
    // fall within it.
    double saveSeconds = 0;
    for (const bool linked : {false, true}) {
        fs::remove(file);
        fs::remove(other);
        WriteAll(file, Content('a', size, 0));
        if (linked) fs::create_hard_link(file, other);
        const auto started = std::chrono::steady_clock::now();
        vor::app::WriteDocumentFile(file, Content('A', size, 1), "UTF8");
        saveSeconds = std::max(saveSeconds,
                               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    for (int trial = 0; trial < trials; ++trial) {
        const bool linked = trial % 2 == 1;
        const int kind = (trial / 2) % 3;  // aimed kill, kill after a random time, failing call
        const std::string old = Content('a', size, static_cast<uint32_t>(trial));
        const std::string fresh = Content('A', size - size / 8 + random() % (size / 4), static_cast<uint32_t>(trial) + 7);
        fs::remove(file);
        fs::remove(other);
        WriteAll(file, old);
        if (linked) fs::create_hard_link(file, other);

        const pid_t child = ::fork();
        if (child < 0) return 2;
        if (child == 0) {
            if (kind == 0) {
                static TSaveStep step;
                static int64_t bytes;
                step = linked ? inPlaceSteps[random() % std::size(inPlaceSteps)]
                              : plainSteps[random() % std::size(plainSteps)];
                bytes = static_cast<int64_t>(random() % (2 * size));
                if (step != TSaveStep::stTempWriting && step != TSaveStep::stTargetWriting &&
                    step != TSaveStep::stBackupWriting && step != TSaveStep::stContentWriting)
                    bytes = 0;
                vor::detail::SaveCalls().Reached = [](TSaveStep reached, int64_t written) {
                    if (reached == step && written >= bytes) ::raise(SIGKILL);
                };
            }
            if (kind == 2) {
                const vor::test::TSaveFault fault{faultCalls[random() % std::size(faultCalls)],
                                                  static_cast<int64_t>(random() % (3 * size + 1)), random() % 2 == 0};
                static vor::test::TFaultySaveCalls* calls = new vor::test::TFaultySaveCalls(fault);
                (void)calls;
            }
            try {
                vor::app::WriteDocumentFile(file, fresh, "UTF8");
            } catch (const std::exception&) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        if (kind == 1) {
            std::uniform_real_distribution<double> delay(0.0, saveSeconds * 1.2);
            std::this_thread::sleep_for(std::chrono::duration<double>(delay(random)));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        const bool killed = WIFSIGNALED(status);
        ++f.Trials;
        if (killed)
            ++f.Killed;
        else if (WEXITSTATUS(status) == 0)
            ++f.Saved;
        else
            ++f.Failed;

        const std::string now = ReadAll(file);
        const bool isOld = now == old, isNew = now == fresh;
        if (isOld) ++f.OldIntact;
        if (isNew) ++f.NewComplete;
        if (!isOld && !isNew) ++f.Damaged;
        if (linked && ReadAll(other) != now) {
            std::printf("trial %d: the links differ\n", trial);
            ++f.Faults;
        }

        // The next opening, with this trial's answer; through the other
        // link every other time.
        const int answers[] = {vor::app::mrRestoreBackup, vor::app::mrOpenDamaged, vor::app::mrCancel};
        const int answer = answers[(trial / 6) % 3];
        const std::string opened = linked && (trial / 18) % 2 == 1 ? other : file;
        const char* what = linked ? "linked" : "plain";
        TAnsweringServices ui(answer);
        vor::app::OfferSaveRecovery(ui, nullptr, opened);
        f.Offered += ui.Questions;
        const std::string after = ReadAll(file);
        const int backups = Count(dir, ".vor-backup-");
        if (!isOld && !isNew && ui.Questions > 0) {
            ++f.DamagedOffered;
            if (answer == vor::app::mrRestoreBackup) ++f.Restored;
            if (answer == vor::app::mrOpenDamaged) ++f.OpenedDamaged;
            if (answer == vor::app::mrCancel) ++f.Closed;
        }
        if (!isOld && !isNew && answer == vor::app::mrRestoreBackup && after != old) {
            std::printf("trial %d (%s, kind %d): damaged and not restored\n", trial, what, kind);
            ++f.NotRestored;
        }
        if (isNew && !isOld && after == old) {
            std::printf("trial %d (%s, kind %d): restored over a finished save\n", trial, what, kind);
            ++f.RestoredOverFinished;
        }
        if (!isOld && !isNew && after != old && backups == 0) {
            std::printf("trial %d (%s, kind %d): backup removed while the file was damaged\n", trial, what, kind);
            ++f.BackupLost;
        }
        if ((isOld || isNew) && ui.Questions > 0) {
            std::printf("trial %d (%s, kind %d): asked about a file that was not damaged\n", trial, what, kind);
            ++f.NeedlessQuestions;
        }
        if (Count(dir, ".vor-save-") != 0 || Count(dir, ".vor-record-") > backups) {
            std::printf("trial %d (%s, kind %d): the opening left %d temporary files and %d records\n", trial, what,
                        kind, Count(dir, ".vor-save-"), Count(dir, ".vor-record-"));
            ++f.TemporariesLeft;
        }
        // A backup kept by the answer is still there to restore.
        if (backups > 0) {
            TAnsweringServices again(vor::app::mrRestoreBackup);
            vor::app::OfferSaveRecovery(again, nullptr, opened);
            if (ReadAll(file) != old || Count(dir) != 0) {
                std::printf("trial %d (%s, kind %d): the kept backup did not restore\n", trial, what, kind);
                ++f.NotRestored;
            }
        }
        // The next save leaves nothing behind.
        vor::app::WriteDocumentFile(file, old, "UTF8");
        if (Count(dir) != 0) {
            std::printf("trial %d (%s, kind %d): %d stray files\n", trial, what, kind, Count(dir));
            ++f.Faults;
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().filename().string().find(".vor-") != std::string::npos) fs::remove(e.path());
        }
    }
    fs::remove_all(dir);
    std::printf("trials %d (%d MB files, a whole save %.2f s): killed %d, failed %d, saved %d\n", f.Trials,
                static_cast<int>(megabytes), saveSeconds, f.Killed, f.Failed, f.Saved);
    std::printf("old intact %d, new complete %d, damaged %d\n", f.OldIntact, f.NewComplete, f.Damaged);
    std::printf("offered for recovery %d (damaged ones %d): restored %d, opened as they are %d, closed %d\n",
                f.Offered, f.DamagedOffered, f.Restored, f.OpenedDamaged, f.Closed);
    std::printf("damaged and not restored %d\n", f.NotRestored);
    std::printf("restored over a finished save %d\n", f.RestoredOverFinished);
    std::printf("backup removed while the file was damaged %d\n", f.BackupLost);
    std::printf("asked about a file that was not damaged %d\n", f.NeedlessQuestions);
    std::printf("temporary files left after the opening %d\n", f.TemporariesLeft);
    f.Faults += f.NotRestored + f.RestoredOverFinished + f.BackupLost + f.NeedlessQuestions + f.TemporariesLeft;
    std::printf("broken promises %d\n", f.Faults);
    return f.Faults == 0 ? 0 : 1;
}
