// The repeated kill-and-fail run of the application's save: each trial
// saves a large file (plain, or hard-linked and so written in place) in a
// child process that is killed at a named step and byte count, killed after
// a random time, or meets a failing system call; then the file is checked
// (old content, new content or neither), the next opening's recovery
// question is answered Yes, and a further save must leave no stray file.
//
//     save_fault_run [--trials N] [--megabytes M] [--seed S]
//
// Prints the figures and exits non-zero when a damaged file was not offered
// for recovery, a restore did not give the old content back, or a file was
// left behind.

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

// Answers every question Yes and counts them; nothing else is asked.
class TYesServices : public vor::app::UiServices {
public:
    int Questions = 0;
    int Reports = 0;
    int TaskDialog(QWidget*, const vor::app::TTaskDialogRequest& request) override {
        if (request.Buttons.size() > 1) {
            ++Questions;
            return vor::app::mrYes;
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

// The folder's files of the writer (temporary files and backups).
int StrayFiles(const fs::path& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".vor-") != std::string::npos) ++n;
    return n;
}

struct TFigures {
    int Trials = 0, Killed = 0, Failed = 0, Saved = 0;
    int OldIntact = 0, NewComplete = 0, Damaged = 0;
    int Offered = 0, DamagedOffered = 0, Restored = 0;
    int Faults = 0;  // broken promises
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
    const TSaveStep inPlaceSteps[] = {TSaveStep::stBackupCreated, TSaveStep::stBackupWriting,
                                      TSaveStep::stBackupSynced, TSaveStep::stBackupNamed,
                                      TSaveStep::stTargetWriting, TSaveStep::stTargetWriting,
                                      TSaveStep::stTargetTruncated, TSaveStep::stTargetSynced,
                                      TSaveStep::stBackupRemoved};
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
                    step != TSaveStep::stBackupWriting)
                    bytes = 0;
                vor::detail::SaveCalls().Reached = [](TSaveStep reached, int64_t written) {
                    if (reached == step && written >= bytes) ::raise(SIGKILL);
                };
            }
            if (kind == 2) {
                const vor::test::TSaveFault fault{faultCalls[random() % std::size(faultCalls)],
                                                  static_cast<int64_t>(random() % (2 * size + 1)), random() % 2 == 0};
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

        // The next opening.
        TYesServices ui;
        vor::app::OfferSaveRecovery(ui, nullptr, file);
        f.Offered += ui.Questions;
        if (!isOld && !isNew && ui.Questions > 0) ++f.DamagedOffered;
        const std::string after = ReadAll(file);
        if (ui.Questions > 0 && after == old) ++f.Restored;
        if (!isOld && !isNew && after != old) {
            std::printf("trial %d (%s, kind %d): damaged and not restored\n", trial, linked ? "linked" : "plain", kind);
            ++f.Faults;
        }
        // The next save leaves nothing behind.
        vor::app::WriteDocumentFile(file, old, "UTF8");
        if (StrayFiles(dir) != 0) {
            std::printf("trial %d (%s, kind %d): %d stray files\n", trial, linked ? "linked" : "plain", kind,
                        StrayFiles(dir));
            ++f.Faults;
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().filename().string().find(".vor-") != std::string::npos) fs::remove(e.path());
        }
    }
    fs::remove_all(dir);
    std::printf("trials %d (%d MB files, a whole save %.2f s): killed %d, failed %d, saved %d\n", f.Trials,
                static_cast<int>(megabytes), saveSeconds, f.Killed, f.Failed, f.Saved);
    std::printf("old intact %d, new complete %d, damaged %d\n", f.OldIntact, f.NewComplete, f.Damaged);
    std::printf("offered for recovery %d (damaged ones %d), restored to the old content %d\n", f.Offered,
                f.DamagedOffered, f.Restored);
    std::printf("broken promises %d\n", f.Faults);
    return f.Faults == 0 ? 0 : 1;
}
