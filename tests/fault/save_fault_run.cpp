// The repeated kill-and-fail run of the application's save: each trial
// saves a large file (plain, or hard-linked and so written in place) in a
// child process that is killed at a named step and byte count, killed after
// a random time, or meets a failing system call; then the file is checked
// (old content, new content or neither) and opened again, by its name or
// through its other link, with a question (if any) answered in turn
// Restore, open as it is, or closed without a choice. Whatever remains is
// then restored, and a further save must leave no stray file: in half the
// trials it goes the other way than the killed one (by renaming after a
// save in place, in place after one by renaming).
//
// Then one process saves a small hard-linked file in place over and over
// while three others open it over and over: no running save may lose its
// backup or record, no opening may ask about it or change the file. Then
// two processes save such a file at once (two_writers_run.cpp), and rows
// of two faults follow, the second in the opening that settles the first,
// some with a later save by another writer between them
// (second_fault_run.cpp).
//
//     save_fault_run [--trials N] [--megabytes M] [--seed S] [--concurrent-saves K]
//                    [--second-fault-row R]
//
// The two writers share the K saves; there are N rows of two faults, of
// M MB files, and N/4 more with a later save by another writer.
// --second-fault-row runs that row alone (and nothing else), to see again
// what a row that broke a promise did.
//
// Prints the figures and exits non-zero when a promise was broken: a save
// whose new content was complete on disk was not finished, or a question
// was asked about it; a file the opening asked nothing about was neither
// the old nor the new content; a restore did not give the old content
// back, or kept no copy of what it replaced; a finished save was restored
// over; a backup was removed while the file was damaged; a file that was
// not damaged was asked about; an opening left temporary files; a file was
// left behind; a running save was disturbed; two saves at once left no
// content whole; or a promise of the rows of two faults was broken (among
// them: an answer removed the only whole copy of a content while the file
// held neither, a question was untrue about what the file held, a dialog
// named a copy that was not there, a saved content ended without a
// question, an answer was carried out over a situation that changed
// while its question was open, or an opening changed what a later save by
// another writer wrote without the answer Restore).

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/files/document_file.h"
#include "app/files/save_recovery.h"
#include "fault/fault_run_support.h"
#include "support/child_process.h"
#include "support/save_faults.h"
#include "text/saving/save_journal.h"
#include "text/saving/save_lock.h"
#include "text/saving/text_file.h"

namespace {

using namespace vor::test::fault;
using vor::test::TSaveStep;

struct TFigures {
    int Trials = 0, Killed = 0, Failed = 0, Saved = 0;
    int OldIntact = 0, NewComplete = 0, Damaged = 0;
    int Offered = 0, DamagedOffered = 0, Restored = 0, OpenedDamaged = 0, Closed = 0;
    // broken promises
    int NotRestored = 0, RestoredOverFinished = 0, BackupLost = 0, NeedlessQuestions = 0, TemporariesLeft = 0;
    int CouldFinish = 0, Finished = 0, NewThrownAway = 0, AskedThoughFinishable = 0, NeitherUnasked = 0, NoCopy = 0;
    int Strays = 0;  // files left after the later save
    int Faults = 0;
    // The save after the opening, by its way and the killed save's.
    int RenamedAfterInPlace = 0, RenamedAfterRenaming = 0, InPlaceAfterInPlace = 0, InPlaceAfterRenaming = 0;
};

// One process saves `file` (hard-linked) in place `saves` times; three
// others open it (by its name or its link) until it is done. Answers the
// number of broken promises.
int RunConcurrently(const fs::path& dir, int saves) {
    const std::string file = (dir / "busy.txt").string();
    const std::string other = (dir / "busy-link.txt").string();
    const std::string done = (dir / "saver-done").string();
    WriteAll(file, Content('a', 4096, 0));
    fs::create_hard_link(file, other);
    // What is buffered goes out once, not again from each child.
    std::fflush(stdout);
    const pid_t saver = vor::test::Fork();
    if (saver == 0) {
        // While the new content goes over the file, the save's backup and
        // record must be there.
        static int lost = 0;
        static std::string folder;
        folder = dir.string();
        vor::detail::SaveCalls().Reached = [](TSaveStep step, int64_t) {
            if (step != TSaveStep::stTargetWriting && step != TSaveStep::stTargetSynced) return;
            bool backup = false, record = false;
            for (const vor::journal::TEntry& e : vor::journal::EntriesIn(folder)) {
                if (e.Pid != static_cast<uint64_t>(::getpid())) continue;
                backup = backup || e.Kind == vor::journal::TKind::Backup;
                record = record || e.Kind == vor::journal::TKind::Record;
            }
            if (!backup || !record) ++lost;
        };
        int changed = 0, failed = 0;
        for (int i = 0; i < saves; ++i) {
            const std::string content = Content('A' + static_cast<char>(i % 20), 2048 + static_cast<size_t>(i % 7) * 700,
                                                static_cast<uint32_t>(i));
            try {
                vor::app::WriteDocumentFile(file, content, "UTF8");
            } catch (const std::exception& e) {
                std::printf("concurrent save %d failed: %s\n", i, e.what());
                ++failed;
            }
            if (ReadAll(file) != content || ReadAll(other) != content) ++changed;
        }
        WriteAll(done, "done");
        if (lost + changed + failed > 0)
            std::printf("running saves: %d lost their backup or record, %d found the file changed, %d failed\n", lost,
                        changed, failed);
        std::fflush(stdout);
        ::_exit(std::min(lost + changed + failed, 255));
    }
    std::vector<pid_t> openers;
    for (int n = 0; n < 3; ++n) {
        const pid_t opener = vor::test::Fork();
        if (opener == 0) {
            TAnsweringServices ui(vor::app::mrRestoreBackup);
            int openings = 0;
            while (!fs::exists(done)) {
                vor::app::OfferSaveRecovery(ui, nullptr, openings % 2 == 0 ? file : other);
                ++openings;
            }
            if (ui.Questions + ui.Reports > 0)
                std::printf("opener %d: %d openings asked about a running save, %d reported\n", n, ui.Questions,
                            ui.Reports);
            std::printf("opener %d: %d openings\n", n, openings);
            std::fflush(stdout);
            ::_exit(std::min(ui.Questions + ui.Reports, 255));
        }
        openers.push_back(opener);
    }
    int broken = 0;
    for (const pid_t child : openers) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        broken += WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    int status = 0;
    while (::waitpid(saver, &status, 0) < 0 && errno == EINTR) {
    }
    broken += WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    if (const int left = TellStrays(dir, "concurrent saves"); left != 0) {
        std::printf("concurrent saves left %d files\n", left);
        ++broken;
    }
    fs::remove(file);
    fs::remove(other);
    fs::remove(done);
    std::printf("concurrent saves %d with three openers: broken promises %d\n", saves, broken);
    return broken;
}

}  // namespace

int main(int argc, char** argv) {
    int trials = 120;
    size_t megabytes = 20;
    uint32_t seed = 4711;
    int concurrentSaves = 3000;
    int secondFaultRow = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--trials") trials = std::atoi(argv[i + 1]);
        if (arg == "--megabytes") megabytes = static_cast<size_t>(std::atoi(argv[i + 1]));
        if (arg == "--seed") seed = static_cast<uint32_t>(std::atoi(argv[i + 1]));
        if (arg == "--concurrent-saves") concurrentSaves = std::atoi(argv[i + 1]);
        if (arg == "--second-fault-row") secondFaultRow = std::atoi(argv[i + 1]);
    }
    std::mt19937 random(seed);
    std::string pattern = (fs::temp_directory_path() / "vor-save-faults-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return 2;
    const fs::path dir = pattern;
    // The cache folder (notes, and backups where a folder takes no new
    // file) inside it, so that every file of the writer is counted.
    vor::SetFallbackBackupFolder((dir / "cache").string());
    // And the save locks' meeting folder, so that the lock files of killed saves stay out of the machine's.
    if (::mkdir((dir / "locks").c_str(), 0700) != 0 || ::chmod((dir / "locks").c_str(), 01777) != 0) return 2;
    vor::SetSaveLockFolder((dir / "locks").string());
    const std::string file = (dir / "doc.txt").string();
    const std::string other = (dir / "link.txt").string();
    const size_t size = megabytes << 20;
    if (secondFaultRow >= 0) {
        const int broken = RunSecondFaults(dir, secondFaultRow + 1, size, seed, secondFaultRow);
        fs::remove_all(dir);
        std::printf("broken promises %d\n", broken);
        return broken == 0 ? 0 : 1;
    }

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

        const pid_t child = vor::test::Fork();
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

        // Whether the killed save's new content is complete on disk: its
        // record named, and beside it exactly the new content.
        bool couldFinish = false;
        if (Count(dir, ".vor-record-") > 0)
            for (const fs::path& name : Ours(dir, ".vor-new-")) couldFinish = couldFinish || ReadAll(name) == fresh;
        if (couldFinish) ++f.CouldFinish;

        // The next opening, with this trial's answer; through the other
        // link every other time.
        const int answers[] = {vor::app::mrRestoreBackup, vor::app::mrOpenDamaged, vor::app::mrCancel};
        const int answer = answers[(trial / 6) % 3];
        const std::string opened = linked && (trial / 18) % 2 == 1 ? other : file;
        const char* what = linked ? "linked" : "plain";
        TAnsweringServices ui(answer);
        const vor::app::TSaveRecovery recovery = vor::app::OfferSaveRecovery(ui, nullptr, opened);
        f.Offered += ui.Questions;
        f.Finished += recovery.Finished;
        const std::string after = ReadAll(file);
        const int backups = Count(dir, ".vor-backup-");
        const std::vector<fs::path> copies = Ours(dir, ".vor-replaced-");
        if (!isOld && !isNew && ui.Questions > 0) {
            ++f.DamagedOffered;
            if (answer == vor::app::mrRestoreBackup) ++f.Restored;
            if (answer == vor::app::mrOpenDamaged) ++f.OpenedDamaged;
            if (answer == vor::app::mrCancel) ++f.Closed;
        }
        if (couldFinish && after != fresh) {
            std::printf("trial %d (%s, kind %d): complete new content thrown away\n", trial, what, kind);
            ++f.NewThrownAway;
        }
        if (couldFinish && ui.Questions > 0) {
            std::printf("trial %d (%s, kind %d): asked although the save could be finished\n", trial, what, kind);
            ++f.AskedThoughFinishable;
        }
        if (ui.Questions == 0 && after != old && after != fresh) {
            std::printf("trial %d (%s, kind %d): neither content whole, and nothing asked\n", trial, what, kind);
            ++f.NeitherUnasked;
        }
        if (ui.Questions > 0 && answer == vor::app::mrRestoreBackup && after != old) {
            std::printf("trial %d (%s, kind %d): damaged and not restored\n", trial, what, kind);
            ++f.NotRestored;
        }
        if (ui.Questions > 0 && answer == vor::app::mrRestoreBackup &&
            (copies.size() != 1 || ReadAll(copies[0].string()) != now)) {
            std::printf("trial %d (%s, kind %d): no copy of what the restore replaced\n", trial, what, kind);
            ++f.NoCopy;
        }
        for (const fs::path& copy : copies) fs::remove(copy);
        if (isNew && !isOld && after == old) {
            std::printf("trial %d (%s, kind %d): restored over a finished save\n", trial, what, kind);
            ++f.RestoredOverFinished;
        }
        if (after != old && after != fresh && backups == 0) {
            std::printf("trial %d (%s, kind %d): backup removed while the file was damaged\n", trial, what, kind);
            ++f.BackupLost;
        }
        if ((isOld || isNew) && ui.Questions > 0) {
            std::printf("trial %d (%s, kind %d): asked about a file that was not damaged\n", trial, what, kind);
            ++f.NeedlessQuestions;
        }
        if (Count(dir, ".vor-save-") != 0 || Count(dir, ".vor-record-") > backups ||
            Count(dir, ".vor-new-") > backups || Count(dir, ".vor-note-") > backups) {
            std::printf("trial %d (%s, kind %d): the opening left %d temporary files, %d records, %d new contents "
                        "and %d notes\n",
                        trial, what, kind, Count(dir, ".vor-save-"), Count(dir, ".vor-record-"),
                        Count(dir, ".vor-new-"), Count(dir, ".vor-note-"));
            ++f.TemporariesLeft;
        }
        // A backup kept by the answer is still there to restore.
        if (backups > 0) {
            TAnsweringServices again(vor::app::mrRestoreBackup);
            vor::app::OfferSaveRecovery(again, nullptr, opened);
            for (const fs::path& copy : Ours(dir, ".vor-replaced-")) fs::remove(copy);
            if (ReadAll(file) != old || Count(dir) != 0) {
                std::printf("trial %d (%s, kind %d): the kept backup did not restore\n", trial, what, kind);
                ++f.NotRestored;
            }
        }
        // The next save leaves nothing behind, whichever way it goes: in half
        // the trials the other way than the killed one (a second link made
        // for it, or the only other link removed, so that it renames).
        if ((trial / 4) % 2 == 1) {
            if (linked) fs::remove(other);
            if (!linked) fs::create_hard_link(file, other);
        }
        struct stat before {}, saved {};
        const bool seenBefore = ::stat(file.c_str(), &before) == 0;
        vor::app::WriteDocumentFile(file, old, "UTF8");
        const bool renamed = seenBefore && ::stat(file.c_str(), &saved) == 0 && saved.st_ino != before.st_ino;
        ++(renamed ? (linked ? f.RenamedAfterInPlace : f.RenamedAfterRenaming)
                   : (linked ? f.InPlaceAfterInPlace : f.InPlaceAfterRenaming));
        const std::string trialName = "trial " + std::to_string(trial) + " (" + what + ", kind " +
                                      std::to_string(kind) + ", the later save " +
                                      (renamed ? "by renaming" : "in place") + ")";
        if (const int left = TellStrays(dir, trialName); left != 0) {
            std::printf("%s: %d stray files\n", trialName.c_str(), left);
            ++f.Faults;
            f.Strays += left;
            for (const fs::path& name : Ours(dir)) fs::remove(name);
        }
    }
    const int concurrentBroken = concurrentSaves > 0 ? RunConcurrently(dir, concurrentSaves) : 0;
    std::printf("trials %d (%d MB files, a whole save %.2f s): killed %d, failed %d, saved %d\n", f.Trials,
                static_cast<int>(megabytes), saveSeconds, f.Killed, f.Failed, f.Saved);
    std::printf("old intact %d, new complete %d, damaged %d\n", f.OldIntact, f.NewComplete, f.Damaged);
    std::printf("offered for recovery %d (damaged ones %d): restored %d, opened as they are %d, closed %d\n",
                f.Offered, f.DamagedOffered, f.Restored, f.OpenedDamaged, f.Closed);
    std::printf("new content complete on disk %d, saves finished by the opening %d\n", f.CouldFinish, f.Finished);
    std::printf("complete new content thrown away %d\n", f.NewThrownAway);
    std::printf("question asked although the save could be finished %d\n", f.AskedThoughFinishable);
    std::printf("neither content whole, and nothing asked %d\n", f.NeitherUnasked);
    std::printf("damaged and not restored %d\n", f.NotRestored);
    std::printf("no copy of what a restore replaced %d\n", f.NoCopy);
    std::printf("restored over a finished save %d\n", f.RestoredOverFinished);
    std::printf("backup removed while the file was damaged %d\n", f.BackupLost);
    std::printf("asked about a file that was not damaged %d\n", f.NeedlessQuestions);
    std::printf("temporary files left after the opening %d\n", f.TemporariesLeft);
    std::printf("stray files after the later save %d\n", f.Strays);
    std::printf("later saves by renaming %d (after a save in place %d), in place %d (after a save by renaming %d)\n",
                f.RenamedAfterInPlace + f.RenamedAfterRenaming, f.RenamedAfterInPlace,
                f.InPlaceAfterInPlace + f.InPlaceAfterRenaming, f.InPlaceAfterRenaming);
    const int twoWritersBroken = concurrentSaves > 1 ? RunTwoWriters(dir, concurrentSaves) : 0;
    const int secondFaultsBroken = RunSecondFaults(dir, trials, size, seed, -1);
    fs::remove_all(dir);
    f.Faults += f.NotRestored + f.RestoredOverFinished + f.BackupLost + f.NeedlessQuestions + f.TemporariesLeft +
                f.NewThrownAway + f.AskedThoughFinishable + f.NeitherUnasked + f.NoCopy + concurrentBroken +
                twoWritersBroken + secondFaultsBroken;
    std::printf("broken promises %d\n", f.Faults);
    return f.Faults == 0 ? 0 : 1;
}
