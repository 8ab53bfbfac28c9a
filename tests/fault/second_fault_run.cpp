// A second fault while the first is settled. Each row saves a hard-linked
// file (so in place) in a child process that is killed at a step or meets a
// failing call; sometimes another program then writes the file, or the
// disk spoils the save's new content. The next opening, in a child
// process, is killed at a step of its own finishing or restoring, or meets
// a failing call (a finish failing part-way: a full disk before it writes
// or after some blocks, a write failing after some blocks), and answers its
// question (if any) at random: the default, any button offered, or closed.
// Sometimes another instance acts while that question is open: it saves
// the file, settles it, or restores or removes the asked save's backup.
// Then an opening without a fault answers as the defaults do.
//
// Every fifth row, on top of the others, puts a later save between the
// stopped save and the faulty opening: another writer, who knew nothing of
// the stopped save, saves the file through its link (in place), or in half
// of those rows by renaming (a file of one link then; the link is made
// again to the new file), writing the old content, the new content
// without its last line, the old content cut short, or something else.
// Block by block such a file may look like what a stopped copy leaves, yet
// it is a save the person made.
//
// Counted as broken promises:
//  1. a complete new content that no file holds any more, although no
//     answer that named it (Restore, Delete) removed it;
//  2. the old content, or what the file held when a question was answered,
//     that no file holds any more, although no answer that named it
//     (Delete names the backup) removed it;
//  3. in a row that nobody else wrote and whose answers were the defaults:
//     after the opening without a fault, the file not the old or the new
//     content whole, files of the saves left, or a question asked there;
//  4. an untrue question: "damaged" about a file that holds a whole
//     content, a new content it names as complete
//     that is none, or "changed since, probably not damaged" about what
//     stopped copies left (where nobody else wrote the file and the new
//     content was not spoiled, or what an earlier question called
//     damaged);
//  5. an answer that removed the only whole copy of a content (the old
//     one, or the complete new one) while the file held neither; Restore
//     removes the complete new content, as its question says (told, not
//     counted);
//  6. a question untrue about what the file held (the old content whole,
//     the new one whole, or neither), against its bytes when asked;
//  7. a dialog naming a copy that is not there;
//  8. a saved content ended without a question: the complete new content,
//     or what another instance's save wrote, no longer held by any file,
//     or a save marked kept, while no question was asked since;
//  9. an answer carried out over a situation changed while its question
//     was open (another instance's save, say): the file or the asked
//     save's files changed by the answer after that, without a question
//     about what had become;
// 10. in a row of a later save: an opening that changed what the later
//     save wrote (or another instance's save after it) although no answer
//     was Restore; the stopped save's backup or new content removed or
//     changed although no answer named them (Restore, Delete); such a
//     copy still there after the opening without a fault that no question
//     named (the save by renaming gave the file a new key); the later save
//     failing.
// A row that breaks a promise is told step by step; --second-fault-row
// runs it alone again.

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <cstdio>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/files/document_file.h"
#include "fault/fault_run_support.h"
#include "support/child_process.h"
#include "support/save_faults.h"
#include "text/saving/interrupted_save.h"
#include "text/saving/save_record.h"
#include "text/saving/text_file.h"

namespace vor::test::fault {

namespace {

const char* StepName(TSaveStep step) {
    switch (step) {
    case TSaveStep::stTempCreated: return "TempCreated";
    case TSaveStep::stTempWriting: return "TempWriting";
    case TSaveStep::stTempSynced: return "TempSynced";
    case TSaveStep::stRenamed: return "Renamed";
    case TSaveStep::stFolderSynced: return "FolderSynced";
    case TSaveStep::stBackupCreated: return "BackupCreated";
    case TSaveStep::stBackupWriting: return "BackupWriting";
    case TSaveStep::stBackupSynced: return "BackupSynced";
    case TSaveStep::stBackupNamed: return "BackupNamed";
    case TSaveStep::stContentWriting: return "ContentWriting";
    case TSaveStep::stContentSynced: return "ContentSynced";
    case TSaveStep::stRecordNamed: return "RecordNamed";
    case TSaveStep::stTargetWriting: return "TargetWriting";
    case TSaveStep::stTargetTruncated: return "TargetTruncated";
    case TSaveStep::stTargetSynced: return "TargetSynced";
    case TSaveStep::stBackupRemoved: return "BackupRemoved";
    case TSaveStep::stRecordRemoved: return "RecordRemoved";
    case TSaveStep::stRestoring: return "Restoring";
    case TSaveStep::stFinishing: return "Finishing";
    }
    return "?";
}

bool CountsBytes(TSaveStep step) {
    return step == TSaveStep::stBackupWriting || step == TSaveStep::stContentWriting ||
           step == TSaveStep::stTargetWriting || step == TSaveStep::stRestoring || step == TSaveStep::stFinishing;
}

std::string CallsName(unsigned calls) {
    static const std::pair<unsigned, const char*> kNames[] = {{fcWrite, "write"},
                                                              {fcPWrite, "pwrite"},
                                                              {fcFSync, "fsync"},
                                                              {fcFSyncFolder, "fsync of a folder"},
                                                              {fcFTruncate, "ftruncate"},
                                                              {fcRename, "rename"}};
    std::string name;
    for (const auto& [bit, text] : kNames)
        if ((calls & bit) != 0) name += (name.empty() ? "" : "+") + std::string(text);
    return name;
}

const char* AnswerName(int answer) {
    switch (answer) {
    case kDefaultAnswer: return "the default";
    case vor::app::mrRestoreBackup: return "Restore";
    case vor::app::mrOpenDamaged: return "Open";
    case vor::app::mrDeleteBackup: return "Delete";
    case vor::app::mrCancel: return "closed";
    }
    return "?";
}

size_t Hash(std::string_view bytes) { return std::hash<std::string_view>()(bytes); }

// What the files under the folder hold, as size and hash; temporary files
// (".vor-save-") are no copy anyone keeps.
using THoldings = std::set<std::pair<size_t, size_t>>;
THoldings Holdings(const fs::path& dir) {
    THoldings held;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().filename().string().find(".vor-save-") != std::string::npos) continue;
        const std::string bytes = ReadAll(e.path().string());
        held.insert({bytes.size(), Hash(bytes)});
    }
    return held;
}
bool Holds(const THoldings& held, const std::string& bytes) { return held.count({bytes.size(), Hash(bytes)}) > 0; }

// The absolute paths a dialog's text names: words that start with "/",
// without a full stop at their end.
std::vector<std::string> PathsIn(const std::string& text) {
    std::vector<std::string> paths;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '/' || (at > 0 && !std::isspace(static_cast<unsigned char>(text[at - 1])))) continue;
        size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != ',') ++end;
        std::string path = text.substr(at, end - at);
        while (!path.empty() && path.back() == '.') path.pop_back();
        paths.push_back(path);
        at = end;
    }
    return paths;
}

enum TState { qsDamaged, qsUnfinished, qsRestoreStopped, qsChanged };
const char* const kStateNames[] = {"damaged", "unfinished", "restore stopped", "changed"};
// What the file held: none of the row's contents, or which.
enum THeld { hdNone, hdOld, hdNew, hdOthers };
const char* const kHeldNames[] = {"no content whole", "the old content", "the new content", "another's content"};

// One dialog of an opening, and how the files stood when it was shown.
struct TDialog {
    bool Question = false;
    TState State = qsChanged;
    int Default = 0, Answer = 0;
    int MissingPaths = 0;         // named in its text, yet not there
    int NamedNew = 0;             // the new content it names: 0 none, 1 the row's, 2 another whole, -1 no whole one
    bool NamedBackupOld = false;  // the backup it names holds the old content
    THeld FileHeld = hdNone;
    size_t FileSize = 0, FileHash = 0;
    bool Last = false;  // shown by the opening without a fault
    // What it says the file holds, and what it held: 0 the old content
    // whole (the backup's), 1 the new one whole (its record's), 2 neither.
    int HoldsTold = 2, HoldsTrue = 2;
    bool DeleteOffered = false;
    // The whole contents when asked: the backup's, and the complete new
    // content's (size 0: none), as size and hash.
    std::pair<size_t, size_t> BackupContent{}, NewContent{};
    bool Intervened = false;  // another instance acted while it was open
    unsigned NamedLater = 0;  // the stopped save's copies after a later save it names (bit i: the i-th)
};

// What another instance does while a question is open.
enum TIntervention { ivNone, ivSave, ivSettle, ivRestore, ivRemove };
const char* const kInterventionNames[] = {"nothing", "saved the file", "settled the file", "restored the backup",
                                          "removed the backup"};

// What a later save by another writer writes over a stopped save.
enum TLater { lsOld, lsNewCut, lsOldCut, lsElse };
const char* const kLaterNames[] = {"the old content", "the new content without its last line",
                                   "the old content cut short", "something else"};

// Rows that put a later save by another writer between the stopped save
// and the faulty opening: every fifth, on top of the rows asked for.
bool IsLaterSaveRow(int index) { return index % 5 == 4; }
// Half of them save by renaming, after a killed save and after a failed
// one, opened by either name: the link is removed before, and made again
// to the new file after.
bool IsLaterRenamingRow(int index) { return IsLaterSaveRow(index) && (index / 5) % 4 % 3 != 0; }
int RowsWithLaterSaves(int rows) { return rows + rows / 4; }

// Shared with the opening in a child process, which may die at any point:
// what it wrote stays.
struct TSharedRow {
    int Dialogs = 0;
    TDialog Dialog[8];
    bool Struck = false;  // its failing call failed
    int Finished = 0;
    // Another instance's act while the first question was open: whether
    // it changed the file or the asked save's files, what it did, and
    // how they stood after it.
    bool Acted = false, Changed = false;
    int ActedAfterDialogs = 0;  // dialogs shown before it acted
    size_t After = 0;           // the state after it (StateOf)
    bool SavedIntervened = false;
};

struct TRow {
    std::string File, Other;
    std::string Old, New, Others;  // Others: what another program wrote ("" when none)
    std::string Intervened;         // what another instance saves while a question is open
    std::string Later;              // what a later save by another writer wrote ("" when none)
};

struct TSecondFaultFigures {
    int Rows = 0, FirstKilled = 0, FirstFailed = 0, FirstSaved = 0, OtherWriter = 0, DamagedCopy = 0;
    int SecondKilled = 0, SecondStruck = 0, SecondNone = 0;
    int Asked[4] = {}, Answered[5] = {};
    int AskedAfter = 0, ChangedUnwritten = 0, Finished = 0, DefaultRows = 0;
    // broken promises, each counted once a row
    int RestoreTookNew = 0;  // Restore removed the complete new content, the file holding neither
    int FullDisk = 0, FinishPartly = 0, WriteAfterBlocks = 0, UnfinishedAsked = 0;
    int Interventions[5] = {}, InterventionsChanged = 0, AskedAgainAfterChange = 0;
    int NewLost = 0, OldLost = 0;  // OldLost: the old content, or what the file held when asked
    int NotWhole = 0, JournalLeft = 0, AskedAgain = 0;
    int Untrue = 0;  // rows; by what was untrue:
    int UntrueDamaged = 0, UntrueNew = 0, UntrueChanged = 0;
    int OnlyCopyRemoved = 0, UntrueHolds = 0, MissingCopy = 0, EndedUnasked = 0, OverChanged = 0;
    // Rows of a later save by another writer: by what it wrote (TLater),
    // and after a killed or a failed first save.
    int LaterSaves = 0, LaterKinds[4] = {}, LaterAfterKilled = 0, LaterAfterFailed = 0, LaterRenamed = 0;
    int LaterFailed = 0, LaterChanged = 0, LaterCopyLost = 0, LaterUnnamed = 0;  // broken promises
};

class TRowRun {
public:
    TRowRun(const fs::path& dir, int index, size_t size, uint32_t seed, TSharedRow* shared, TSecondFaultFigures& f)
        : dir_(dir), index_(index), random_(seed + 7919u * static_cast<uint32_t>(index + 1)), shared_(shared), f_(f) {
        row_.File = (dir / "twice.txt").string();
        row_.Other = (dir / "twice-link.txt").string();
        row_.Old = Content('a', size, static_cast<uint32_t>(index) + 1000);
        row_.New = Content('A', size - size / 8 + random_() % (size / 4), static_cast<uint32_t>(index) + 2000);
        row_.Intervened = Content('i', size / 3 + random_() % (size / 4), static_cast<uint32_t>(index) + 4000);
        size_ = size;
    }
    void Run();
    bool Tell = false;  // print what the row did, broken promise or not

private:
    void FirstFault();
    // Another writer saves the file through its link, knowing nothing of
    // the first save.
    void LaterSave();
    void SecondFault();
    void Recorded(const vor::app::TTaskDialogRequest& request, int answer);
    THeld HeldAs(const std::string& bytes) const {
        if (bytes == row_.Old) return hdOld;
        if (bytes == row_.New) return hdNew;
        if (!row_.Others.empty() && bytes == row_.Others) return hdOthers;
        if (intervenedSave_ && bytes == row_.Intervened) return hdOthers;
        if (laterSaved_ && bytes == row_.Later) return hdOthers;
        return hdNone;
    }
    std::vector<TDialog> TakeDialogs() {
        std::vector<TDialog> taken(shared_->Dialog, shared_->Dialog + std::min(shared_->Dialogs, 8));
        shared_->Dialogs = 0;
        return taken;
    }
    // Checks promises 1 and 2 against what the files hold now, after the
    // faulty opening or (`last`) after the one without a fault.
    void CheckCopies(bool last);
    void Broken(int& figure, bool& counted, const std::string& what);
    // Another instance acts on the file while a question is open.
    void Intervene(TIntervention what, const std::string& backup);
    // The file's bytes and the saves' files (names and bytes), as one hash.
    size_t StateOf() const;
    // Checks promises 5, 8 and 9 after an opening whose dialogs are
    // `from`..end of dialogs_.
    void CheckAnswers(size_t from, bool last);
    // Checks promise 10 after the faulty opening or (`last`) after the one
    // without a fault.
    void CheckLater(bool last);

    const fs::path& dir_;
    int index_;
    std::mt19937 random_;
    TSharedRow* shared_;
    TSecondFaultFigures& f_;
    size_t size_ = 0;
    TRow row_;
    std::string story_;  // what happened, for a broken promise's report
    bool otherWriter_ = false, damagedCopy_ = false;
    bool oldAtStake_ = false, newAtStake_ = false;
    std::vector<TDialog> dialogs_;  // of both openings
    bool newLost_ = false, oldLost_ = false, untrue_ = false;
    bool onlyCopy_ = false, holds_ = false, missing_ = false, ended_ = false, over_ = false;
    bool intervenedSave_ = false;  // another instance's save wrote row_.Intervened
    bool restoreTookNew_ = false;
    TIntervention intervention_ = ivNone;  // what another instance did during the question
    bool laterSaved_ = false;              // a later save by another writer wrote row_.Later
    // The stopped save's copies (backup, new content) after the later save,
    // as size and hash.
    std::map<std::string, std::pair<size_t, size_t>> laterCopies_;
    bool laterChanged_ = false, laterCopy_ = false, laterUnnamed_ = false;
    int firstOutcome_ = 0;  // the first save: 0 saved, 1 failed, 2 killed
};

void TRowRun::Broken(int& figure, bool& counted, const std::string& what) {
    std::printf("second-fault row %d: %s\n  %s\n", index_, what.c_str(), story_.c_str());
    if (!counted) ++figure;
    counted = true;
}

void TRowRun::Recorded(const vor::app::TTaskDialogRequest& request, int answer) {
    TDialog d;
    d.Question = !request.CustomButtons.empty();
    d.Answer = answer;
    d.Default = request.DefaultButton;
    std::string backup;
    const std::string text = request.Text.toStdString();
    // The new content a question names as complete (a spoiled one is named
    // as no longer complete).
    const auto pathAfter = [&](const std::string& words) {
        const size_t at = text.find(words);
        if (at == std::string::npos) return std::string();
        const std::vector<std::string> paths = PathsIn(text.substr(at + words.size()));
        return paths.empty() ? std::string() : paths.front();
    };
    const std::string fresh = pathAfter("der neue Inhalt vollständig in ");
    if (!fresh.empty()) {
        const THeld held = HeldAs(ReadAll(fresh));
        d.NamedNew = held == hdNew ? 1 : held == hdNone ? -1 : 2;
    }
    for (const std::string& path : PathsIn(text)) {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(path, ec))) ++d.MissingPaths;
        if (const auto copy = laterCopies_.find(path); copy != laterCopies_.end())
            d.NamedLater |= 1u << std::min<std::ptrdiff_t>(std::distance(laterCopies_.begin(), copy), 31);
        if (path.find(".vor-backup-") != std::string::npos) {
            d.NamedBackupOld = ReadAll(path) == row_.Old;
            if (backup.empty()) backup = path;
        }
    }
    if (d.Question) {
        // What the file held, told as the question tells it: the backup's
        // content, the content its record describes, or neither.
        d.HoldsTold = text.find("Die Datei enthält ihren vorherigen Inhalt vollständig.") != std::string::npos ? 0
                      : text.find("Die Datei enthält den neuen Inhalt vollständig.") != std::string::npos   ? 1
                                                                                                             : 2;
        const std::string backupBytes = ReadAll(backup);
        const std::string fileBytes = ReadAll(row_.File);
        const std::optional<vor::TVorSaveRecord> record =
            backup.empty() ? std::nullopt : vor::ParseSaveRecord(ReadAll(vor::SaveRecordOf(backup)));
        const auto matchesRecord = [&](const std::string& path) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return false;
            const bool matches = record && record->Size >= 0 && vor::FileMatchesSaveRecord(fd, *record);
            ::close(fd);
            return matches;
        };
        d.HoldsTrue = !backup.empty() && fs::exists(backup) && fileBytes == backupBytes ? 0
                      : matchesRecord(row_.File)                                         ? 1
                                                                                         : 2;
        if (fs::exists(backup)) d.BackupContent = {backupBytes.size(), Hash(backupBytes)};
        if (!fresh.empty() && matchesRecord(fresh)) {
            const std::string bytes = ReadAll(fresh);
            d.NewContent = {bytes.size(), Hash(bytes)};
        }
        d.DeleteOffered = std::any_of(request.CustomButtons.begin(), request.CustomButtons.end(),
                                      [](const auto& b) { return b.ModalResult == vor::app::mrDeleteBackup; });
        const bool damaged = std::any_of(request.CustomButtons.begin(), request.CustomButtons.end(), [](const auto& b) {
            return b.ModalResult == vor::app::mrOpenDamaged && b.Caption == QStringLiteral("Beschädigt öffnen");
        });
        d.State = damaged                                                                   ? qsDamaged
                  : request.Text.contains(QStringLiteral("nicht abgeschlossen werden"))        ? qsUnfinished
                  : request.Text.contains(QStringLiteral("Das Wiederherstellen ihres vorherigen")) ? qsRestoreStopped
                                                                                                    : qsChanged;
        const std::string now = ReadAll(row_.File);
        d.FileHeld = HeldAs(now);
        d.FileSize = now.size();
        d.FileHash = Hash(now);
    }
    if (shared_->Dialogs < 8) shared_->Dialog[shared_->Dialogs] = d;
    ++shared_->Dialogs;
}

void TRowRun::FirstFault() {
    // Mostly where the save leaves something for the opening: once the file
    // is touched, or its failure could not put the old content back.
    static const TSaveStep kSteps[] = {TSaveStep::stContentSynced,   TSaveStep::stRecordNamed,
                                       TSaveStep::stTargetWriting,   TSaveStep::stTargetWriting,
                                       TSaveStep::stTargetWriting,   TSaveStep::stTargetWriting,
                                       TSaveStep::stTargetTruncated, TSaveStep::stTargetSynced,
                                       TSaveStep::stBackupRemoved};
    static const unsigned kCalls[] = {fcPWrite, fcPWrite,    fcPWrite,           fcFSync,
                                      fcFSync,  fcFTruncate, fcPWrite | fcFSync, fcWrite};
    static TSaveStep step;
    static int64_t bytes;
    const bool kill = index_ % 2 == 0;
    step = kSteps[random_() % std::size(kSteps)];
    bytes = CountsBytes(step) ? static_cast<int64_t>(random_() % row_.New.size()) : 0;
    // The calls count the backup's bytes, the new content's and then the
    // file's: mostly while the file is written.
    const size_t before = row_.Old.size() + row_.New.size();
    const size_t after =
        random_() % 3 != 0 ? before + random_() % row_.New.size() : random_() % (before + row_.New.size());
    const TSaveFault fault{kCalls[random_() % std::size(kCalls)], static_cast<int64_t>(after), random_() % 4 != 0};
    story_ = kill ? std::string("save killed at ") + StepName(step) + " after " + std::to_string(bytes) + " bytes"
                  : "save with " + CallsName(fault.Calls) + " failing after " + std::to_string(fault.AfterBytes) +
                        " bytes" + (fault.Persistent ? " for good" : " once");
    std::fflush(stdout);
    const pid_t child = test::Fork();
    if (child == 0) {
        if (kill) {
            vor::detail::SaveCalls().Reached = [](TSaveStep reached, int64_t written) {
                if (reached == step && written >= bytes) ::raise(SIGKILL);
            };
        }
        std::optional<TFaultySaveCalls> calls;
        if (!kill) calls.emplace(fault);
        try {
            vor::app::WriteDocumentFile(row_.File, row_.New, "UTF8");
        } catch (const std::exception&) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const char* outcome = WIFSIGNALED(status) ? "killed" : WEXITSTATUS(status) == 0 ? "saved" : "failed";
    firstOutcome_ = WIFSIGNALED(status) ? 2 : WEXITSTATUS(status) == 0 ? 0 : 1;
    ++(WIFSIGNALED(status) ? f_.FirstKilled : WEXITSTATUS(status) == 0 ? f_.FirstSaved : f_.FirstFailed);
    story_ += std::string(" (") + outcome + ", the file then holds " + kHeldNames[HeldAs(ReadAll(row_.File))] + ")";
}

void TRowRun::LaterSave() {
    const auto kind = static_cast<TLater>(random_() % std::size(kLaterNames));
    switch (kind) {
    case lsOld: row_.Later = row_.Old; break;
    case lsNewCut: {
        // Without the last line break (or the last byte of a line cut
        // short), then up to the line break before.
        std::string cut = row_.New;
        if (!cut.empty()) cut.pop_back();
        const size_t lastBreak = cut.rfind('\n');
        cut.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
        row_.Later = cut;
        break;
    }
    case lsOldCut:
        row_.Later = row_.Old.substr(0, 1 + random_() % std::max<size_t>(row_.Old.size() - 1, 1));
        break;
    case lsElse: row_.Later = Content('L', size_ / 2 + random_() % size_, static_cast<uint32_t>(index_) + 5000); break;
    }
    ++f_.LaterSaves;
    ++f_.LaterKinds[kind];
    if (firstOutcome_ == 2) ++f_.LaterAfterKilled;
    if (firstOutcome_ == 1) ++f_.LaterAfterFailed;
    const bool renames = IsLaterRenamingRow(index_);
    story_ += std::string("; another writer saved ") + kLaterNames[kind] + " (" + std::to_string(row_.Later.size()) +
              " bytes) " + (renames ? "by renaming, the link removed before and made again after" : "through the link");
    struct stat before {}, after {};
    const bool seen = ::stat(row_.File.c_str(), &before) == 0;
    if (renames) fs::remove(row_.Other);
    std::fflush(stdout);
    const pid_t writer = test::Fork();
    if (writer == 0) {
        // Another process, with no fault of the first save's.
        vor::detail::SaveCalls() = vor::detail::SystemSaveCalls();
        try {
            vor::TVorEditFileWriter later(renames ? row_.File : row_.Other);
            later.WriteBytes(row_.Later);
            later.Commit();
        } catch (const std::exception& e) {
            std::printf("second-fault row %d: the later save failed: %s\n", index_, e.what());
            std::fflush(stdout);
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    while (writer > 0 && ::waitpid(writer, &status, 0) < 0 && errno == EINTR) {
    }
    std::error_code ec;
    if (renames && fs::exists(row_.File, ec)) fs::create_hard_link(row_.File, row_.Other);
    if (writer < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || ReadAll(row_.File) != row_.Later) {
        bool counted = false;
        Broken(f_.LaterFailed, counted, "the later save by another writer failed");
        return;
    }
    if (seen && ::stat(row_.File.c_str(), &after) == 0 && after.st_ino != before.st_ino) ++f_.LaterRenamed;
    laterSaved_ = true;
    for (const char* tag : {".vor-backup-", ".vor-new-"})
        for (const fs::path& name : Ours(dir_, tag)) {
            const std::string bytes = ReadAll(name.string());
            laterCopies_[name.string()] = {bytes.size(), Hash(bytes)};
        }
}

void TRowRun::SecondFault() {
    // The steps of a restore: keeping a copy of what the file holds, then
    // an in-place save of the backup's content.
    static const TSaveStep kRestoreSteps[] = {
        TSaveStep::stRestoring,       TSaveStep::stRestoring,     TSaveStep::stBackupCreated,
        TSaveStep::stBackupWriting,   TSaveStep::stBackupSynced,  TSaveStep::stBackupNamed,
        TSaveStep::stContentWriting,  TSaveStep::stContentSynced, TSaveStep::stRecordNamed,
        TSaveStep::stTargetWriting,   TSaveStep::stTargetWriting, TSaveStep::stTargetTruncated,
        TSaveStep::stTargetSynced,    TSaveStep::stBackupRemoved, TSaveStep::stRecordRemoved};
    static const unsigned kFinishCalls[] = {fcPWrite, fcFSync, fcFTruncate, fcPWrite | fcFSync};
    // A finish that fails part-way: a full disk before it writes, or after
    // some blocks, or a write failing after some blocks.
    enum { pfNone, pfFullBefore, pfFullAfterBlocks, pfWriteAfterBlocks };
    static const unsigned kCalls[] = {fcFSync, fcFTruncate, fcPWrite, fcPWrite | fcFSync, fcWrite, fcRename};
    static const int kAnswers[] = {kDefaultAnswer, vor::app::mrRestoreBackup, vor::app::mrOpenDamaged,
                                   vor::app::mrDeleteBackup, vor::app::mrCancel};
    static TSaveStep step;
    static int64_t bytes;
    // What the opening will find (told without a change), so that the
    // second fault strikes what it does: finishing, or the answer.
    static const char* const kFound[] = {"running",  "unreadable", "kept",    "finishable",      "unfinished",
                                         "finished", "unchanged",  "damaged", "restore stopped", "changed",
                                         "blocked",  "foreign"};
    static_assert(std::size(kFound) == static_cast<size_t>(isForeign) + 1, "a name for every state");
    bool finishes = false, syncs = false;
    std::string found;
    for (const TVorInterruptedSave& save : FindInterruptedSaves(row_.File)) {
        finishes = finishes || save.State == isFinishable;
        syncs = syncs || save.State == isFinished;
        found += (found.empty() ? "" : ", ") + std::string(kFound[static_cast<int>(save.State)]);
    }
    // 0: a kill at a step; 1: a failing call; 2: a call failing once (so
    // that a finish fails and is asked about), then a kill in the restore.
    const unsigned kind = random_() % 3;
    const size_t largest = std::max({row_.Old.size(), row_.New.size(), row_.Others.size()});
    // Where nothing is to be finished, only a restore writes.
    const bool restoring = kind == 2 || (!finishes && !syncs);
    step = restoring ? kRestoreSteps[random_() % std::size(kRestoreSteps)] : TSaveStep::stFinishing;
    bytes = CountsBytes(step) ? static_cast<int64_t>(random_() % largest) : 0;
    TSaveFault fault;
    int partly = pfNone;
    if (finishes && kind != 0 && random_() % 2 == 0) {
        // The finish writes the new content first (nothing is written
        // before it): the blocks counted are its own.
        partly = static_cast<int>(1 + random_() % 3);
        const int64_t blocks = static_cast<int64_t>(row_.New.size() / 4096);
        const int64_t after = 4096 * (1 + static_cast<int64_t>(random_()) % std::max<int64_t>(blocks - 1, 1));
        fault = partly == pfFullBefore        ? TSaveFault{fcAllocate, 0, random_() % 2 == 0, ENOSPC}
                : partly == pfFullAfterBlocks ? TSaveFault{fcPWrite, after, random_() % 2 == 0, ENOSPC}
                                              : TSaveFault{fcPWrite, after, random_() % 2 == 0, EIO};
        ++(partly == pfFullBefore ? f_.FullDisk : partly == pfFullAfterBlocks ? f_.FinishPartly : f_.WriteAfterBlocks);
    } else if (finishes || syncs) {
        fault = {kFinishCalls[random_() % std::size(kFinishCalls)],
                 static_cast<int64_t>(syncs ? 0 : random_() % row_.New.size()), kind == 1 && random_() % 2 == 0};
    } else {
        // Now and then the disk is full when a restore makes room.
        const unsigned calls = random_() % 5 == 0 ? fcAllocate : kCalls[random_() % std::size(kCalls)];
        fault = {calls, calls == fcAllocate ? 0 : static_cast<int64_t>(random_() % (3 * largest)),
                 kind == 1 && random_() % 2 == 0, calls == fcAllocate ? ENOSPC : EIO};
    }
    // A kill in a restore strikes only when the answer restores.
    static int answer;
    // After a later save, mostly answers that keep the file, to see that
    // they do.
    answer = restoring && !laterSaved_ && random_() % 3 != 0 ? vor::app::mrRestoreBackup
                                                             : kAnswers[random_() % std::size(kAnswers)];
    // Another instance acts while the first question is open, in a third
    // of the rows.
    static TIntervention intervention;
    intervention = random_() % 3 == 0 ? static_cast<TIntervention>(1 + random_() % 4) : ivNone;
    intervention_ = intervention;
    const bool byLink = index_ % 4 >= 2;
    std::string second = "; " + (found.empty() ? std::string("nothing") : found) + " to settle, opened by its " +
                         (byLink ? "link" : "name");
    if (kind != 1)
        second += std::string(", killed at ") + StepName(step) + " after " + std::to_string(bytes) + " bytes";
    if (kind != 0)
        second += (kind == 2 ? " and " : ", ") + (fault.Calls == fcAllocate ? "allocate" : CallsName(fault.Calls)) +
                  " failing after " + std::to_string(fault.AfterBytes) + " bytes" +
                  (fault.Error == ENOSPC ? " with a full disk" : "") + (fault.Persistent ? " for good" : " once");
    second += std::string(", answering ") + AnswerName(answer);
    if (intervention != ivNone)
        second += std::string(", another instance ") + kInterventionNames[intervention] + " during the question";
    shared_->Dialogs = 0;
    shared_->Struck = false;
    shared_->Finished = 0;
    shared_->Acted = shared_->Changed = shared_->SavedIntervened = false;
    shared_->ActedAfterDialogs = 0;
    std::fflush(stdout);
    const pid_t child = test::Fork();
    if (child == 0) {
        if (kind != 1) {
            vor::detail::SaveCalls().Reached = [](TSaveStep reached, int64_t written) {
                if (reached == step && written >= bytes) ::raise(SIGKILL);
            };
        }
        std::optional<TFaultySaveCalls> calls;
        if (kind != 0) calls.emplace(fault);
        TAnsweringServices ui(answer);
        // Delete only where it is offered; else the file opens as it is.
        ui.Choose = [](const vor::app::TTaskDialogRequest& request) {
            const int chosen = answer;
            if (chosen != vor::app::mrDeleteBackup) return chosen;
            const bool offered = std::any_of(request.CustomButtons.begin(), request.CustomButtons.end(),
                                             [](const auto& b) { return b.ModalResult == vor::app::mrDeleteBackup; });
            return offered ? chosen : vor::app::mrOpenDamaged;
        };
        ui.Seen = [this](const vor::app::TTaskDialogRequest& request, int given) {
            // Struck before the question, or not at all by then.
            shared_->Struck = TFaultySaveCalls::Fired();
            Recorded(request, given);
            if (intervention == ivNone || shared_->Acted || request.CustomButtons.empty()) return;
            std::string backup;
            for (const std::string& path : PathsIn(request.Text.toStdString()))
                if (backup.empty() && path.find(".vor-backup-") != std::string::npos) backup = path;
            Intervene(intervention, backup);
        };
        const vor::app::TSaveRecovery recovery =
            vor::app::OfferSaveRecovery(ui, nullptr, byLink ? row_.Other : row_.File);
        shared_->Struck = TFaultySaveCalls::Fired();
        shared_->Finished = recovery.Finished;
        ::_exit(0);
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const bool killed = WIFSIGNALED(status);
    ++(killed ? f_.SecondKilled : shared_->Struck ? f_.SecondStruck : f_.SecondNone);
    f_.Finished += shared_->Finished;
    second += killed ? " (killed" : shared_->Struck ? " (the call failed" : " (no fault struck";
    const size_t first = dialogs_.size();
    int shown = 0;
    for (TDialog d : TakeDialogs()) {
        d.Intervened = shared_->Acted && shown >= shared_->ActedAfterDialogs;
        ++shown;
        dialogs_.push_back(d);
        if (!d.Question) {
            second += "; a report";
            continue;
        }
        ++f_.Asked[d.State];
        if (d.State == qsUnfinished) ++f_.UnfinishedAsked;
        const int given = d.Answer == d.Default && answer == kDefaultAnswer ? kDefaultAnswer : d.Answer;
        ++f_.Answered[given == kDefaultAnswer ? 0 : given == vor::app::mrRestoreBackup ? 1
                      : given == vor::app::mrOpenDamaged                       ? 2
                      : given == vor::app::mrDeleteBackup                      ? 3
                                                                              : 4];
        second += std::string("; asked ") + kStateNames[d.State] + " about " + kHeldNames[d.FileHeld] +
                  (d.Answer == d.Default ? " (its default)" : "") + ", answered " + AnswerName(d.Answer);
    }
    if (shared_->Acted) {
        ++f_.Interventions[intervention];
        intervenedSave_ = shared_->SavedIntervened;
        if (shared_->Changed) ++f_.InterventionsChanged;
        second += shared_->Changed ? std::string("; the other instance changed the file or the save")
                                   : std::string("; the other instance changed nothing");
        if (shared_->Changed && shown > shared_->ActedAfterDialogs) ++f_.AskedAgainAfterChange;
    }
    story_ += second + ")";
    CheckAnswers(first, false);
}

size_t TRowRun::StateOf() const {
    std::map<std::string, size_t> files;
    files[row_.File] = Hash(ReadAll(row_.File));
    for (const char* tag : {".vor-backup-", ".vor-new-", ".vor-record-"})
        for (const fs::path& name : Ours(dir_, tag)) files[name.string()] = Hash(ReadAll(name.string()));
    size_t hash = 0;
    for (const auto& [name, bytes] : files) hash = hash * 1000003u ^ Hash(name) ^ (bytes * 31u);
    return hash;
}

void TRowRun::Intervene(TIntervention what, const std::string& backup) {
    const size_t before = StateOf();
    std::fflush(stdout);
    const pid_t other = test::Fork();
    if (other == 0) {
        // Another instance: no fault of this one's, no kill.
        vor::detail::SaveCalls() = vor::detail::SystemSaveCalls();
        int saved = 0;
        try {
            switch (what) {
            case ivSave:
                vor::app::WriteDocumentFile(row_.Other, row_.Intervened, "UTF8");
                saved = 1;
                break;
            case ivSettle: vor::SettleInterruptedSaves(row_.File); break;
            case ivRestore: vor::RestoreSaveBackup(row_.File, backup); break;
            case ivRemove: vor::RemoveSaveBackup(backup); break;
            case ivNone: break;
            }
        } catch (const std::exception&) {
            // Refused: the asked save is held, or the file changed.
        }
        ::_exit(saved);
    }
    int status = 0;
    while (other > 0 && ::waitpid(other, &status, 0) < 0 && errno == EINTR) {
    }
    shared_->Acted = true;
    shared_->SavedIntervened = WIFEXITED(status) && WEXITSTATUS(status) == 1;
    // For the questions asked after it.
    intervenedSave_ = shared_->SavedIntervened;
    shared_->ActedAfterDialogs = shared_->Dialogs;
    shared_->After = StateOf();
    shared_->Changed = shared_->After != before;
}

void TRowRun::CheckAnswers(size_t from, bool last) {
    const std::string when = last ? "the opening without a fault" : "the faulty opening";
    const THoldings held = Holdings(dir_);
    // 5: while the file holds neither content, Restore puts the old one
    // in it (and what it held in a copy: promise 2), and Delete is not
    // carried out. Restore removes the complete new content, as its
    // question says: told, not counted.
    for (size_t i = from; i < dialogs_.size(); ++i) {
        const TDialog& d = dialogs_[i];
        if (!d.Question || d.HoldsTrue != 2) continue;
        if (d.Answer != vor::app::mrRestoreBackup && d.Answer != vor::app::mrDeleteBackup) continue;
        const bool restores = d.Answer == vor::app::mrRestoreBackup;
        if (restores && d.NewContent.first > 0 && held.count(d.NewContent) == 0 && !restoreTookNew_) {
            restoreTookNew_ = true;
            ++f_.RestoreTookNew;
        }
        for (const auto& content : {d.BackupContent, d.NewContent}) {
            if (content.first == 0 || held.count(content) != 0 || (restores && content == d.NewContent)) continue;
            Broken(f_.OnlyCopyRemoved, onlyCopy_,
                   std::string("answering ") + AnswerName(d.Answer) + " in " + when +
                       " removed the only whole copy of a content while the file held neither");
        }
    }
    // 8: a saved content ends only after a question.
    const bool askedSince = std::any_of(dialogs_.begin(), dialogs_.end(), [](const TDialog& d) { return d.Question; });
    const bool askedAfterSave = std::any_of(dialogs_.begin(), dialogs_.end(),
                                            [](const TDialog& d) { return d.Question && d.Intervened; });
    bool kept = false;
    for (const fs::path& record : Ours(dir_, ".vor-record-")) {
        const std::optional<vor::TVorSaveRecord> parsed = vor::ParseSaveRecord(ReadAll(record.string()));
        kept = kept || (parsed && parsed->Kept);
    }
    if (!askedSince && ((newAtStake_ && !Holds(held, row_.New)) || kept))
        Broken(f_.EndedUnasked, ended_,
               "after " + when + ", the complete new content ended (" + (kept ? "marked kept" : "removed") +
                   ") without a question");
    if (intervenedSave_ && !askedAfterSave && !Holds(held, row_.Intervened))
        Broken(f_.EndedUnasked, ended_, "after " + when + ", what another instance saved ended without a question");
    // 9: after another instance changed the situation, the faulty
    // opening changes nothing before it asks again.
    if (!last && shared_->Acted && shared_->Changed) {
        const bool askedAgain = std::any_of(dialogs_.begin() + static_cast<std::ptrdiff_t>(from), dialogs_.end(),
                                            [](const TDialog& d) { return d.Question && d.Intervened; });
        if (!askedAgain && StateOf() != shared_->After)
            Broken(f_.OverChanged, over_,
                   "the answer was carried out over what another instance changed during the question");
    }
}

void TRowRun::CheckLater(bool last) {
    if (!laterSaved_) return;
    const std::string when = last ? "the opening without a fault" : "the faulty opening";
    // Restore names what the file holds (it keeps it in a copy) and the
    // save's copies; Delete names the copies.
    bool restored = false, removed = false;
    for (const TDialog& d : dialogs_) {
        if (!d.Question) continue;
        restored = restored || d.Answer == vor::app::mrRestoreBackup;
        removed = removed || d.Answer == vor::app::mrDeleteBackup;
    }
    // Another instance that restored or removed the asked save's backup
    // while the question was open answered for the person.
    const bool otherChanged = shared_->Acted && shared_->Changed;
    restored = restored || (otherChanged && intervention_ == ivRestore);
    removed = removed || restored || (otherChanged && intervention_ == ivRemove);
    // Another instance's save during the question is a later save too.
    const std::string& saved = intervenedSave_ ? row_.Intervened : row_.Later;
    if (!restored && ReadAll(row_.File) != saved)
        Broken(f_.LaterChanged, laterChanged_,
               when + " changed what a later save by another writer wrote, although no answer was Restore");
    // Every copy still there has been named by a question since the later
    // save, whatever became of the file's key.
    unsigned named = 0;
    for (const TDialog& d : dialogs_) named |= d.Question ? d.NamedLater : 0u;
    size_t index = 0;
    for (const auto& [name, content] : laterCopies_) {
        std::error_code ec;
        if (last && fs::exists(name, ec) && (named & (1u << std::min<size_t>(index, 31))) == 0)
            Broken(f_.LaterUnnamed, laterUnnamed_,
                   "the stopped save's copy " + name + " is still there and no question named it");
        ++index;
    }
    if (removed) return;
    for (const auto& [name, content] : laterCopies_) {
        std::error_code ec;
        const std::string bytes = ReadAll(name);
        if (fs::exists(name, ec) && bytes.size() == content.first && Hash(bytes) == content.second) continue;
        Broken(f_.LaterCopyLost, laterCopy_,
               when + " removed or changed the stopped save's copy " + name + " although no answer named it");
    }
}

void TRowRun::CheckCopies(bool last) {
    const std::string when = last ? "after the opening without a fault" : "after the faulty opening";
    const THoldings held = Holdings(dir_);
    bool newNamedGone = false, oldNamedGone = false;
    for (const TDialog& d : dialogs_) {
        if (!d.Question) continue;
        const bool removes = d.Answer == vor::app::mrRestoreBackup || d.Answer == vor::app::mrDeleteBackup;
        newNamedGone = newNamedGone || (removes && d.NamedNew == 1);
        oldNamedGone = oldNamedGone || (d.Answer == vor::app::mrDeleteBackup && d.NamedBackupOld);
    }
    if (newAtStake_ && !newNamedGone && !Holds(held, row_.New))
        Broken(f_.NewLost, newLost_, "the complete new content is lost " + when);
    // The old content may go once the file holds the new one.
    if (oldAtStake_ && !oldNamedGone && !Holds(held, row_.Old) && ReadAll(row_.File) != row_.New)
        Broken(f_.OldLost, oldLost_, "the old content is lost " + when);
    // What the file held when asked stays through that opening's answer;
    // a later opening may finish a save over what a stopped copy left,
    // but never take a whole content, save the old content that a finish
    // failing part-way put back: the question said that the next opening
    // tries again, and it did once the file holds the new content.
    const bool finishedSince = ReadAll(row_.File) == row_.New;
    for (const TDialog& d : dialogs_) {
        if (!d.Question || held.count({d.FileSize, d.FileHash}) != 0) continue;
        if (d.Last != last && d.FileHeld == hdNone) continue;
        // Another instance's save wrote over it while the question was open.
        if (intervenedSave_ && !d.Intervened) continue;
        if (d.Last != last && d.State == qsUnfinished && d.FileHeld == hdOld && finishedSince) continue;
        Broken(f_.OldLost, oldLost_, "what the file held when asked is lost " + when);
    }
}

void TRowRun::Run() {
    fs::remove(row_.File);
    fs::remove(row_.Other);
    WriteAll(row_.File, row_.Old);
    fs::create_hard_link(row_.File, row_.Other);
    ++f_.Rows;

    FirstFault();
    // Now and then the disk spoils the save's new content (its last byte),
    // or another program writes the file; in a row of its own, another
    // writer saves the file instead.
    const bool later = IsLaterSaveRow(index_);
    if (later) LaterSave();
    const unsigned variant = later ? 0 : random_() % 6;
    if (variant == 4) {
        for (const fs::path& name : Ours(dir_, ".vor-new-")) {
            std::string bytes = ReadAll(name.string());
            if (bytes.empty()) continue;
            bytes.back() = static_cast<char>(bytes.back() ^ 1);
            std::fstream out(name, std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(static_cast<std::streamoff>(bytes.size() - 1));
            out.put(bytes.back());
            damagedCopy_ = true;
        }
        if (damagedCopy_) {
            ++f_.DamagedCopy;
            story_ += "; the new content's last byte spoiled";
        }
    }
    if (variant == 5) {
        otherWriter_ = true;
        ++f_.OtherWriter;
        row_.Others = Content('0', size_ / 2 + random_() % size_, static_cast<uint32_t>(index_) + 3000);
        WriteAll(row_.File, row_.Others);
        story_ += "; another program wrote the file";
    }
    // The new content is complete once the file holds it, or once its
    // record is written.
    oldAtStake_ = Holds(Holdings(dir_), row_.Old);
    newAtStake_ = ReadAll(row_.File) == row_.New;
    if (Count(dir_, ".vor-record-") > 0)
        for (const fs::path& name : Ours(dir_, ".vor-new-"))
            newAtStake_ = newAtStake_ || ReadAll(name.string()) == row_.New;

    SecondFault();
    CheckCopies(false);
    CheckLater(false);
    const bool defaults = std::all_of(dialogs_.begin(), dialogs_.end(),
                                      [](const TDialog& d) { return !d.Question || d.Answer == d.Default; });

    // The opening without a fault, answering as the defaults do.
    const bool byLink = index_ % 4 < 2;
    TAnsweringServices ui(kDefaultAnswer);
    ui.Seen = [this](const vor::app::TTaskDialogRequest& request, int given) { Recorded(request, given); };
    const vor::app::TSaveRecovery recovery = vor::app::OfferSaveRecovery(ui, nullptr, byLink ? row_.Other : row_.File);
    f_.Finished += recovery.Finished;
    f_.AskedAfter += ui.Questions;
    std::string last = std::string("; then opened by its ") + (byLink ? "link" : "name") + " without a fault";
    const size_t lastFrom = dialogs_.size();
    for (TDialog& d : TakeDialogs()) {
        d.Last = true;
        d.Intervened = shared_->Acted;
        dialogs_.push_back(d);
        last += d.Question ? std::string(", asked ") + kStateNames[d.State] + " about " + kHeldNames[d.FileHeld]
                           : std::string(", a report");
    }
    const std::string now = ReadAll(row_.File);
    story_ += last + " (the file then holds " + kHeldNames[HeldAs(now)] + ")";
    CheckCopies(true);
    CheckAnswers(lastFrom, true);
    CheckLater(true);

    // Untrue: "damaged" about a whole content; a copy named that is not
    // there, or a new content named complete that is none; "changed since,
    // probably not damaged" about what stopped copies left: where only
    // faults struck (nobody changed the file, and its new content was
    // whole), or about what an earlier question called damaged. Asked
    // "changed" about a whole content where only faults struck is told.
    const bool faultsAlone =
        !otherWriter_ && !damagedCopy_ && !IsLaterSaveRow(index_) && !(shared_->Acted && shared_->Changed);
    bool missing = false, notNew = false, damagedWhole = false, changedMix = false, changedWhole = false;
    bool holdsUntrue = false;
    for (const TDialog& d : dialogs_) {
        missing = missing || d.MissingPaths > 0;
        if (!d.Question) continue;
        holdsUntrue = holdsUntrue || d.HoldsTold != d.HoldsTrue;
        notNew = notNew || d.NamedNew < 0;
        damagedWhole = damagedWhole || (d.State == qsDamaged && d.FileHeld != hdNone);
        const bool calledDamaged = std::any_of(dialogs_.begin(), dialogs_.end(), [&](const TDialog& e) {
            return e.Question && e.State == qsDamaged && e.FileSize == d.FileSize && e.FileHash == d.FileHash;
        });
        changedMix = changedMix || (d.State == qsChanged && d.FileHeld == hdNone && (faultsAlone || calledDamaged));
        changedWhole = changedWhole || (faultsAlone && d.State == qsChanged && d.FileHeld != hdNone);
    }
    const auto untrue = [&](bool was, int& figure, const char* what) {
        if (!was) return;
        ++figure;
        Broken(f_.Untrue, untrue_, what);
    };
    bool counted = false;
    if (missing) Broken(f_.MissingCopy, missing_, "a dialog named a copy that was not there");
    if (holdsUntrue) Broken(f_.UntrueHolds, holds_, "a question was untrue about what the file held");
    untrue(notNew, f_.UntrueNew, "a question named a new content complete that is not");
    untrue(damagedWhole, f_.UntrueDamaged, "asked \"damaged\" about a whole content");
    untrue(changedMix, f_.UntrueChanged,
           "asked \"changed since, probably not damaged\" about what stopped copies left");
    if (changedWhole) {
        ++f_.ChangedUnwritten;
        std::printf("second-fault row %d (no promise): asked \"changed\" about a whole content where only faults "
                    "struck\n  %s\n",
                    index_, story_.c_str());
    }
    // A spoiled new content is asked about whatever the answers: only
    // faults count here.
    if (faultsAlone && defaults) {
        ++f_.DefaultRows;
        counted = false;
        if ((now != row_.Old && now != row_.New) || ReadAll(row_.Other) != now)
            Broken(f_.NotWhole, counted, "after the opening without a fault, the file is not the old or new content");
        const int left = TellStrays(dir_, "second-fault row " + std::to_string(index_), ".vor-replaced-");
        counted = false;
        if (left > 0)
            Broken(f_.JournalLeft, counted,
                   "after the opening without a fault, " + std::to_string(left) + " files of the saves are left");
        counted = false;
        if (ui.Questions + ui.Reports > 0)
            Broken(f_.AskedAgain, counted, "the opening without a fault asked or reported");
    }

    if (Tell) std::printf("second-fault row %d: %s\n", index_, story_.c_str());
    for (const fs::path& name : Ours(dir_)) fs::remove(name);
    fs::remove(row_.File);
    fs::remove(row_.Other);
}

}  // namespace

int RunSecondFaults(const fs::path& dir, int rows, size_t size, uint32_t seed, int onlyRow) {
    void* memory = ::mmap(nullptr, sizeof(TSharedRow), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return 1;
    auto* shared = new (memory) TSharedRow;
    TSecondFaultFigures f;
    for (int row = 0; row < RowsWithLaterSaves(rows); ++row) {
        if (onlyRow >= 0 && row != onlyRow) continue;
        TRowRun run(dir, row, size, seed, shared, f);
        run.Tell = onlyRow >= 0;
        run.Run();
    }
    ::munmap(memory, sizeof(TSharedRow));
    std::printf("second faults, %d rows: first save killed %d, failed %d, saved %d; another program wrote %d, "
                "the new content spoiled %d\n",
                f.Rows, f.FirstKilled, f.FirstFailed, f.FirstSaved, f.OtherWriter, f.DamagedCopy);
    std::printf("  faulty opening killed %d, its failing call struck %d, ran through %d; asked damaged %d, "
                "unfinished %d, restore stopped %d, changed %d; answered the default %d, Restore %d, Open %d, Delete %d, "
                "closed %d\n",
                f.SecondKilled, f.SecondStruck, f.SecondNone, f.Asked[qsDamaged], f.Asked[qsUnfinished],
                f.Asked[qsRestoreStopped], f.Asked[qsChanged], f.Answered[0], f.Answered[1], f.Answered[2], f.Answered[3], f.Answered[4]);
    std::printf("  saves finished by the openings %d; the opening without a fault asked %d; \"changed\" asked "
                "about a whole content where only faults struck %d\n",
                f.Finished, f.AskedAfter, f.ChangedUnwritten);
    std::printf("  Restore removed the complete new content (named in its question) while the file held neither "
                "%d\n",
                f.RestoreTookNew);
    std::printf("  finishes failing part-way: a full disk before writing %d, after some blocks %d, a write failing "
                "after some blocks %d; asked unfinished %d\n",
                f.FullDisk, f.FinishPartly, f.WriteAfterBlocks, f.UnfinishedAsked);
    std::printf("  another instance during the question: saved %d, settled %d, restored %d, removed %d; it changed "
                "something %d, asked again after that %d\n",
                f.Interventions[ivSave], f.Interventions[ivSettle], f.Interventions[ivRestore],
                f.Interventions[ivRemove], f.InterventionsChanged, f.AskedAgainAfterChange);
    std::printf("complete new content lost %d\n", f.NewLost);
    std::printf("old content or what the file held when asked lost %d\n", f.OldLost);
    std::printf("after the opening without a fault (%d rows of faults alone and default answers): "
                "not old or new whole %d, files of the saves left %d, asked %d\n",
                f.DefaultRows, f.NotWhole, f.JournalLeft, f.AskedAgain);
    std::printf("untrue questions %d (damaged about a whole content %d, a named new content not complete %d, "
                "\"changed\" about what stopped copies left %d)\n",
                f.Untrue, f.UntrueDamaged, f.UntrueNew, f.UntrueChanged);
    std::printf("only whole copy of a content removed by an answer while the file held neither %d\n",
                f.OnlyCopyRemoved);
    std::printf("question untrue about what the file held %d\n", f.UntrueHolds);
    std::printf("named copy missing %d\n", f.MissingCopy);
    std::printf("saved content ended without a question %d\n", f.EndedUnasked);
    std::printf("answer carried out over a changed situation %d\n", f.OverChanged);
    const int laterBroken = f.LaterFailed + f.LaterChanged + f.LaterCopyLost + f.LaterUnnamed;
    std::printf("a later save by another writer %d (after a killed save %d, a failed one %d; by renaming %d, in place "
                "%d; it wrote the old content %d, the new content without its last line %d, the old content cut short "
                "%d, something else %d): the later save failed %d, what it wrote changed without Restore %d, a copy "
                "removed unasked %d, a copy left that no question named %d, broken promises %d\n",
                f.LaterSaves, f.LaterAfterKilled, f.LaterAfterFailed, f.LaterRenamed, f.LaterSaves - f.LaterRenamed,
                f.LaterKinds[lsOld], f.LaterKinds[lsNewCut], f.LaterKinds[lsOldCut], f.LaterKinds[lsElse],
                f.LaterFailed, f.LaterChanged, f.LaterCopyLost, f.LaterUnnamed, laterBroken);
    return f.NewLost + f.OldLost + f.NotWhole + f.JournalLeft + f.AskedAgain + f.Untrue + f.OnlyCopyRemoved +
           f.UntrueHolds + f.MissingCopy + f.EndedUnasked + f.OverChanged + laterBroken;
}

}  // namespace vor::test::fault
