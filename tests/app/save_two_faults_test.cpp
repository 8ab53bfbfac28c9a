// Two faults in a row for an in-place save: the save stopped or failing at
// each of its steps, something done to the file meanwhile, then the
// opening that settles it stopped or failing in turn (while it finishes the
// save, or while it puts the backup back; a finish that fails part-way or
// finds the disk full), each answer to its question, and one more opening
// without a fault. Through every row the journal keeps its promises:
//  1. a complete new content exists in some file until the file holds it,
//     or until an answer that named it removed it;
//  2. the old content, and what the file held before each answer, exist in
//     some file unless an answer that named them removed them (what was a
//     save's content goes with that save once the file holds its new one);
//  3. where nobody else wrote the file and every answer was the default,
//     the last opening leaves the old or the new content whole and nothing
//     of the save, and asks nothing;
//  4. every question is true: it says whether the file holds the old
//     content whole, the new one whole, or neither, and then both whole
//     copies are there and Delete is not offered; "damaged" only for what
//     a stopped copy leaves; every copy a dialog names exists when it is
//     shown, and every copy an answer removed was named by its question;
//  5. a finish that fails puts the old content back where the failure lets
//     it, and the save waits for the next opening.
// The openings go through the main window's open command. An opening that
// is killed runs the same recovery (OfferSaveRecovery) in a child process,
// which tells its dialogs back through a scratch file.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

#include "app/files/document_file.h"
#include "app/files/save_recovery.h"
#include "support/child_process.h"
#include "support/save_faults.h"
#include "text/saving/save_journal.h"
#include "text/saving/save_lock.h"
#include "text/saving/save_record.h"
#include "text/saving/text_file.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace two_faults {
namespace {

using test::TSaveFault;
using test::TSaveStep;

// Lines of 100 bytes, each of one character; contents made of different
// characters differ at every offset but the line ends.
std::string Lines(char first, int kinds, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(99, static_cast<char>(first + i % kinds)) + "\n";
    return text;
}

// Several blocks of 4 KiB each, none a multiple of the block.
const std::string kOld = Lines('a', 13, 200);      // 20000 bytes
const std::string kLonger = Lines('A', 13, 280);   // 28000
const std::string kShorter = Lines('N', 13, 120);  // 12000
const std::string kThird = Lines('0', 10, 160);    // 16000: the person's next save
const std::string kLarge = Lines('A', 13, 1000);   // 100000: a finish that stops after 64 KiB
const std::string kOtherLine = "another program's line\n";

const char* StepName(TSaveStep step) {
    switch (step) {
    case TSaveStep::stBackupCreated: return "stBackupCreated";
    case TSaveStep::stBackupWriting: return "stBackupWriting";
    case TSaveStep::stBackupSynced: return "stBackupSynced";
    case TSaveStep::stBackupNamed: return "stBackupNamed";
    case TSaveStep::stContentWriting: return "stContentWriting";
    case TSaveStep::stContentSynced: return "stContentSynced";
    case TSaveStep::stRecordNamed: return "stRecordNamed";
    case TSaveStep::stTargetWriting: return "stTargetWriting";
    case TSaveStep::stTargetTruncated: return "stTargetTruncated";
    case TSaveStep::stTargetSynced: return "stTargetSynced";
    case TSaveStep::stBackupRemoved: return "stBackupRemoved";
    case TSaveStep::stRecordRemoved: return "stRecordRemoved";
    case TSaveStep::stRestoring: return "stRestoring";
    case TSaveStep::stFinishing: return "stFinishing";
    default: return "another step";
    }
}

// ---------------------------------------------------------------- the table

// What the first fault leaves for the opening.
enum TLeaves {
    lvNothing,     // the file holds the old or the new content, no backup
    lvBackup,      // a backup, no record: the file is unchanged
    lvFinishable,  // backup, complete new content and record; the file not yet the new content
    lvFinished,    // the same, the file already holds the new content
};

// Where a failing call of the first save strikes, as the bytes written
// before it: the backup, the new content, the record, the copy over the
// file (and its truncation and sync, which come after).
enum TPlace { plBackup, plNewContent, plRecord, plOverFile };

// Which further combinations a first fault stands for the others in.
enum TWide : unsigned {
    wBetween = 1,    // each thing that may happen before the opening
    wAnswers = 2,    // each answer to each kind of question that comes
    wFinishing = 4,  // each fault of the opening's finishing (or of the file's sync)
    wRestores = 8,   // each stop and each fault of the restore
};

struct TFirst {
    std::string Name;
    bool Kill = false;
    TSaveStep Step{};    // a kill
    unsigned Calls = 0;  // a failing call
    TPlace Place = plBackup;
    bool Persistent = false;
    bool Longer = true;  // the new content longer than the old, else shorter
    bool Large = false;  // longer by far (kLarge)
    TLeaves Leaves = lvNothing;
    unsigned Wide = 0;
};

enum class TBetween { Nothing, OtherProgram, Saved, SaveFails, MadeAnew, NewContentDamaged };

const char* BetweenName(TBetween between) {
    switch (between) {
    case TBetween::Nothing: return "nothing";
    case TBetween::OtherProgram: return "another program appends a line in place";
    case TBetween::Saved: return "the person saves a third content";
    case TBetween::SaveFails: return "the person's save fails for good while it copies over the file";
    case TBetween::MadeAnew: return "the file is made anew under its name";
    case TBetween::NewContentDamaged: return "the new content is cut short";
    }
    return "";
}

// The opening's own fault.
struct TSecond {
    enum TKind { None, KillFinishing, FailFinishing, KillRestoring, FailRestoring };
    std::string Name;
    TKind Kind = None;
    TSaveStep Step{};  // a kill
    unsigned Calls = 0;
    int64_t FinishAfter = 0;  // the bytes written before a finishing call fails
    // The bytes written before a restoring call fails, counted from the
    // question on, given what the file held then and the backup's size.
    std::function<int64_t(int64_t held, int64_t backup)> RestoreAfter;
    bool Persistent = false;
    int Error = 0;  // the failing call's errno (0: the fault's own)
    bool InChild() const { return Kind == KillFinishing || Kind == KillRestoring; }
};

struct TRow {
    const TFirst* First;
    TBetween Between;
    const TSecond* Second;
    int Answer;
};

// Whether the saves before the opening (a failing first save, the
// person's failing save) run in a child process: where the opening runs in
// one, since a save of this process counts as running there.
bool SavesInChild(const TRow& row) {
    return row.Second->InChild() && (!row.First->Kill || row.Between == TBetween::SaveFails);
}

const char* AnswerName(int answer) {
    switch (answer) {
    case FakeUiServices::kDefaultAnswer: return "the default";
    case mrRestoreBackup: return "Wiederherstellen";
    case mrOpenDamaged: return "open as it is";
    case mrDeleteBackup: return "Sicherung löschen";
    case mrCancel: return "closed";
    }
    return "?";
}

std::string Describe(const TRow& row) {
    std::ostringstream text;
    text << "first: " << row.First->Name << " | between: " << BetweenName(row.Between)
         << " | second: " << row.Second->Name << " | answer: " << AnswerName(row.Answer);
    return text.str();
}

std::vector<TFirst> Firsts() {
    using enum TSaveStep;
    std::vector<TFirst> firsts;
    struct TKill {
        TSaveStep Step;
        TLeaves Longer;
        std::optional<TLeaves> Shorter;  // only where the length tells: the file is written over
        unsigned WideLonger = 0, WideShorter = 0;
    };
    // The copy over the file goes in one piece here: a longer content is
    // then whole in the file, a shorter one not yet cut to its length.
    const TKill kills[] = {
        {stBackupCreated, lvNothing, {}},
        {stBackupWriting, lvNothing, {}},
        {stBackupSynced, lvNothing, {}},
        {stBackupNamed, lvBackup, {}},
        {stContentWriting, lvBackup, {}, wBetween | wAnswers},
        {stContentSynced, lvBackup, {}},
        {stRecordNamed, lvFinishable, lvFinishable},
        {stTargetWriting, lvFinished, lvFinishable, 0, wFinishing},
        {stTargetTruncated, lvFinished, lvFinished, wBetween | wAnswers | wFinishing},
        {stTargetSynced, lvFinished, lvFinished, 0, wFinishing},
        {stBackupRemoved, lvNothing, {}},
        {stRecordRemoved, lvNothing, {}},
    };
    for (const bool longer : {true, false}) {
        for (const TKill& k : kills) {
            if (!longer && !k.Shorter) continue;
            TFirst first;
            first.Name = std::string("killed at ") + StepName(k.Step) + (longer ? ", longer" : ", shorter");
            first.Kill = true;
            first.Step = k.Step;
            first.Longer = longer;
            first.Leaves = longer ? k.Longer : *k.Shorter;
            first.Wide = longer ? k.WideLonger : k.WideShorter;
            firsts.push_back(first);
        }
    }
    {
        // A new content the finish copies in more than 64 KiB.
        TFirst large;
        large.Name = "killed at stRecordNamed, large";
        large.Kill = true;
        large.Step = stRecordNamed;
        large.Large = true;
        large.Leaves = lvFinishable;
        large.Wide = wFinishing;
        firsts.push_back(large);
    }
    struct TFail {
        const char* What;
        unsigned Calls;
        TPlace Place;
        unsigned WideLonger = 0, WideShorter = 0;  // when it fails for good
    };
    // Before the file is touched: the save fails and leaves nothing.
    const TFail before[] = {
        {"pwrite of the backup", test::fcPWrite, plBackup},
        {"fsync of the backup", test::fcFSync, plBackup},
        {"rename of the backup", test::fcRename, plBackup},
        {"write of the new content", test::fcWrite, plNewContent},
        {"fsync of the new content", test::fcFSync, plNewContent},
        {"write of the record", test::fcWrite, plRecord},
        {"fsync of the record", test::fcFSync, plRecord},
        {"rename of the record", test::fcRename, plRecord},
    };
    for (const TFail& f : before) {
        TFirst first;
        first.Name = std::string(f.What) + " fails";
        first.Calls = f.Calls;
        first.Place = f.Place;
        firsts.push_back(first);
    }
    // Over the file: once, the old content is put back and nothing stays;
    // for good, putting it back fails too and the save's files stay.
    const TFail over[] = {
        {"pwrite over the file", test::fcPWrite, plOverFile, 0, wBetween | wAnswers | wFinishing | wRestores},
        {"ftruncate of the file", test::fcFTruncate, plOverFile, wBetween | wFinishing},
        {"fsync of the file", test::fcFSync, plOverFile, wBetween | wFinishing},
    };
    for (const bool longer : {true, false}) {
        for (const TFail& f : over) {
            for (const bool persistent : {false, true}) {
                TFirst first;
                first.Name = std::string(f.What) + (persistent ? " fails for good" : " fails once") +
                             (longer ? ", longer" : ", shorter");
                first.Calls = f.Calls;
                first.Place = f.Place;
                first.Persistent = persistent;
                first.Longer = longer;
                first.Leaves = persistent ? lvFinishable : lvNothing;
                if (persistent) first.Wide = longer ? f.WideLonger : f.WideShorter;
                firsts.push_back(first);
            }
        }
    }
    return firsts;
}

std::vector<TSecond> Seconds() {
    using enum TSaveStep;
    std::vector<TSecond> seconds;
    const auto add = [&](std::string name, TSecond::TKind kind, TSaveStep step, unsigned calls, int64_t finishAfter,
                         std::function<int64_t(int64_t, int64_t)> restoreAfter, bool persistent, int error = 0) {
        seconds.push_back({std::move(name), kind, step, calls, finishAfter, std::move(restoreAfter), persistent, error});
    };
    add("none", TSecond::None, {}, 0, 0, {}, false);
    add("killed while finishing", TSecond::KillFinishing, stFinishing, 0, 0, {}, false);
    add("pwrite fails once while finishing", TSecond::FailFinishing, {}, test::fcPWrite, 5000, {}, false);
    add("pwrite fails for good while finishing", TSecond::FailFinishing, {}, test::fcPWrite, 5000, {}, true);
    add("ftruncate fails once while finishing", TSecond::FailFinishing, {}, test::fcFTruncate, 0, {}, false);
    // Also where the file already holds the new content: its sync.
    add("fsync of the file fails once", TSecond::FailFinishing, {}, test::fcFSync, 0, {}, false);
    // A full disk: caught when room is made, or not (the file system
    // reserves nothing) and every write after two blocks fails.
    add("no room for the finish", TSecond::FailFinishing, {}, test::fcAllocate, 0, {}, false);
    add("the disk fills after two blocks of the finish", TSecond::FailFinishing, {}, test::fcPWrite, 8192, {}, true,
        ENOSPC);
    add("pwrite fails once after 64 KiB of the finish", TSecond::FailFinishing, {}, test::fcPWrite, 65536, {}, false);
    for (const TSaveStep step : {stRestoring, stBackupCreated, stBackupWriting, stBackupSynced, stBackupNamed,
                                 stContentWriting, stContentSynced, stRecordNamed, stTargetWriting, stTargetTruncated,
                                 stTargetSynced, stBackupRemoved, stRecordRemoved})
        add(std::string("restore killed at ") + StepName(step), TSecond::KillRestoring, step, 0, 0, {}, false);
    // Counted from the question: the copy of what the file holds (`held`
    // bytes) and the "restoring" mark of the record (well below 1000
    // bytes), then the restore as a save: the backup of the file (`held`),
    // the old content (`backup`) beside it, its record, the copy over the
    // file, its truncation and sync.
    const auto zero = [](int64_t, int64_t) -> int64_t { return 0; };
    const auto overFile = [](int64_t held, int64_t backup) { return 2 * held + backup + 5000; };
    add("restore: pwrite of the copy of the file fails", TSecond::FailRestoring, {}, test::fcPWrite, 0, zero, false);
    add("restore: write of the restoring mark fails", TSecond::FailRestoring, {}, test::fcWrite, 0, zero, false);
    add("restore: pwrite of its backup fails", TSecond::FailRestoring, {}, test::fcPWrite, 0,
        [](int64_t held, int64_t) { return held + 1000; }, false);
    add("restore: write of its new content fails", TSecond::FailRestoring, {}, test::fcWrite, 0,
        [](int64_t held, int64_t) { return 2 * held + 1000; }, false);
    add("restore: rename of its record fails", TSecond::FailRestoring, {}, test::fcRename, 0,
        [](int64_t held, int64_t backup) { return 2 * held + backup + 1; }, false);
    add("restore: pwrite over the file fails once", TSecond::FailRestoring, {}, test::fcPWrite, 0, overFile, false);
    add("restore: pwrite over the file fails for good", TSecond::FailRestoring, {}, test::fcPWrite, 0, overFile, true);
    add("restore: ftruncate of the file fails for good", TSecond::FailRestoring, {}, test::fcFTruncate, 0, zero, true);
    add("restore: fsync of the file fails for good", TSecond::FailRestoring, {}, test::fcFSync, 0, overFile, true);
    return seconds;
}

// Which combinations run: every first fault alone (killed at each step
// with the longer new content, and with the shorter where the length
// tells); then, for the firsts that stand for the others (TWide), each
// thing that may happen before the opening, each fault of the opening's
// finishing, each answer to each kind of question that comes, and each
// stop and fault of the restore.
std::vector<TRow> Rows(const std::vector<TFirst>& firsts, const std::vector<TSecond>& seconds) {
    const auto second = [&](TSecond::TKind kind, unsigned calls = 0, bool persistent = false) {
        return &*std::find_if(seconds.begin(), seconds.end(), [&](const TSecond& s) {
            return s.Kind == kind && s.Calls == calls && s.Persistent == persistent;
        });
    };
    const auto named = [&](const char* name) {
        return &*std::find_if(seconds.begin(), seconds.end(), [&](const TSecond& s) { return s.Name == name; });
    };
    const TSecond* none = second(TSecond::None);
    const TSecond* syncFails = second(TSecond::FailFinishing, test::fcFSync);
    std::vector<TRow> rows;
    // `asks`: a question comes, and its kind is one the first's other
    // rows do not ask already.
    const auto add = [&](const TFirst& first, TBetween between, const TSecond* s, bool asks) {
        rows.push_back({&first, between, s, FakeUiServices::kDefaultAnswer});
        if (asks && (first.Wide & wAnswers) != 0)
            for (const int answer : {mrRestoreBackup, mrOpenDamaged, mrDeleteBackup, mrCancel})
                rows.push_back({&first, between, s, answer});
    };
    for (const TFirst& first : firsts) {
        add(first, TBetween::Nothing, none, false);
        if (first.Large) {
            // Only what the size is for: the others stand for the rest.
            add(first, TBetween::Nothing, named("pwrite fails once after 64 KiB of the finish"), false);
            continue;
        }
        if ((first.Wide & wBetween) != 0) {
            // Changed since: with only the backup, or with both copies.
            add(first, TBetween::OtherProgram, none, first.Leaves != lvFinished);
            // Two saves: the person's is finished, then the first asked
            // about as changed, as above.
            add(first, TBetween::SaveFails, none, false);
            add(first, TBetween::Saved, none, false);
            add(first, TBetween::MadeAnew, none, false);
            // Damaged where the file is a stopped copy of both; a file that
            // holds the recorded content is finished all the same.
            if (first.Leaves >= lvFinishable)
                add(first, TBetween::NewContentDamaged, none, first.Leaves == lvFinishable);
        }
        if ((first.Wide & wFinishing) != 0) {
            // Unfinished: the file holds the new content, but its sync fails.
            if (first.Leaves == lvFinished) add(first, TBetween::Nothing, syncFails, true);
            if (first.Leaves == lvFinishable) {
                // A killed opening after a failing first save takes two
                // processes: one such first stands for the others.
                if (first.Kill || (first.Wide & wRestores) != 0)
                    add(first, TBetween::Nothing, second(TSecond::KillFinishing), false);
                // Unfinished: finishing fails.
                add(first, TBetween::Nothing, second(TSecond::FailFinishing, test::fcPWrite), true);
                add(first, TBetween::Nothing, second(TSecond::FailFinishing, test::fcPWrite, true), false);
                add(first, TBetween::Nothing, second(TSecond::FailFinishing, test::fcFTruncate), false);
                add(first, TBetween::Nothing, syncFails, false);
                add(first, TBetween::Nothing, named("no room for the finish"), false);
                add(first, TBetween::Nothing, named("the disk fills after two blocks of the finish"), false);
            }
        }
        if ((first.Wide & wRestores) != 0) {
            for (const TSecond& s : seconds) {
                if (s.Kind != TSecond::KillRestoring && s.Kind != TSecond::FailRestoring) continue;
                rows.push_back({&first, TBetween::OtherProgram, &s, mrRestoreBackup});
                // Damaged: Restore is the default.
                if (s.Kind == TSecond::FailRestoring)
                    rows.push_back({&first, TBetween::NewContentDamaged, &s, FakeUiServices::kDefaultAnswer});
            }
        }
    }
    return rows;
}

// ---------------------------------------------------------------- what dialogs showed

// One dialog, as it was when it was shown.
struct TSeen {
    std::string Title, Text;
    bool Question = false;  // the question about the interrupted save
    std::string OpenButton;
    bool DeleteOffered = false;
    int Default = 0;
    int Given = 0;  // the answer the person gave
    std::optional<std::string> Held;  // the file's bytes
    std::vector<std::pair<std::string, std::optional<std::string>>> Named;  // each path in the text, its bytes
    std::vector<std::string> Copies;  // the names of the save's copies there were (backups, new contents, copies)
};

// A file's bytes; nothing when it cannot be read.
std::optional<std::string> BytesIfAny(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    char chunk[65536];
    for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<size_t>(got));
    ::close(fd);
    return bytes;
}
std::string Bytes(const std::string& path) { return BytesIfAny(path).value_or(""); }

// A child tells its dialogs through a file: each field its length (or "-"
// for none) on a line, then its bytes.
void Put(std::string& out, const std::optional<std::string>& field) {
    out += field ? std::to_string(field->size()) : std::string("-");
    out += '\n';
    if (field) out += *field;
}
std::string Serialized(const TSeen& seen) {
    std::string out;
    for (const std::string* s : {&seen.Title, &seen.Text, &seen.OpenButton}) Put(out, *s);
    Put(out, std::to_string(seen.Question ? 1 : 0));
    Put(out, std::to_string(seen.DeleteOffered ? 1 : 0));
    Put(out, std::to_string(seen.Default));
    Put(out, std::to_string(seen.Given));
    Put(out, seen.Held);
    Put(out, std::to_string(seen.Named.size()));
    for (const auto& [path, bytes] : seen.Named) {
        Put(out, path);
        Put(out, bytes);
    }
    Put(out, std::to_string(seen.Copies.size()));
    for (const std::string& copy : seen.Copies) Put(out, copy);
    return out;
}
std::vector<TSeen> Deserialized(const std::string& in) {
    size_t at = 0;
    bool ok = true;
    const auto get = [&]() -> std::optional<std::string> {
        const size_t end = in.find('\n', at);
        if (end == std::string::npos) {
            ok = false;
            return std::nullopt;
        }
        const std::string length = in.substr(at, end - at);
        at = end + 1;
        if (length == "-") return std::nullopt;
        const size_t n = std::stoul(length);
        std::string field = in.substr(at, n);
        at += n;
        return field;
    };
    std::vector<TSeen> all;
    while (at < in.size() && ok) {
        TSeen seen;
        seen.Title = get().value_or("");
        seen.Text = get().value_or("");
        seen.OpenButton = get().value_or("");
        seen.Question = get().value_or("0") == "1";
        seen.DeleteOffered = get().value_or("0") == "1";
        seen.Default = std::stoi(get().value_or("0"));
        seen.Given = std::stoi(get().value_or("0"));
        seen.Held = get();
        const int named = std::stoi(get().value_or("0"));
        for (int i = 0; i < named && ok; ++i) {
            std::string path = get().value_or("");
            seen.Named.emplace_back(path, get());
        }
        const int copies = std::stoi(get().value_or("0"));
        for (int i = 0; i < copies && ok; ++i) seen.Copies.push_back(get().value_or(""));
        all.push_back(std::move(seen));
    }
    return all;
}

// The fake that looks at each dialog, and the answer given, before the
// answer is carried out. A person presses only what is offered: an answer
// the question does not offer closes it.
class TWatchingUi : public FakeUiServices {
public:
    std::function<void(const TTaskDialogRequest&, int given)> Watch;
    int TaskDialog(QWidget* parent, const TTaskDialogRequest& request) override {
        if (!request.CustomButtons.empty() && !TaskAnswers.empty() && TaskAnswers.front() != kDefaultAnswer) {
            const int wanted = TaskAnswers.front();
            const bool offered =
                std::any_of(request.CustomButtons.begin(), request.CustomButtons.end(),
                            [&](const TTaskDialogButton& button) { return button.ModalResult == wanted; }) ||
                std::find(request.Buttons.begin(), request.Buttons.end(), wanted) != request.Buttons.end();
            if (!offered) TaskAnswers.front() = mrCancel;
        }
        const int given = FakeUiServices::TaskDialog(parent, request);
        if (Watch) Watch(request, given);
        return given;
    }
};

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// One file as it was, to be made again exactly so.
struct TFileCopy {
    std::string Path;
    std::string Bytes;
    mode_t Mode = 0;
    struct timespec Times[2] {};
};

// ---------------------------------------------------------------- the fixture

class SaveTwoFaultsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(scratch_.isValid());
        // The cache folder inside the test's folder, so that every file of
        // ours is seen.
        SetFallbackBackupFolder(Path("cache"));
        // And the save locks' meeting folder, open to every user as the machine's is.
        ASSERT_EQ(::mkdir(Path("locks").c_str(), 0700), 0);
        ASSERT_EQ(::chmod(Path("locks").c_str(), 01777), 0);
        SetSaveLockFolder(Path("locks"));
        file_ = Path("doc.txt");
        // The texts may name the folder as given or as resolved.
        folders_ = {dir_.path().toStdString() + "/"};
        const std::string resolved = std::filesystem::canonical(dir_.path().toStdString()).string() + "/";
        if (resolved != folders_[0]) folders_.push_back(resolved);
        ui_.Watch = [this](const TTaskDialogRequest& request, int given) {
            seen_.push_back(Look(request, given));
            if (seen_.back().Question && atQuestion_) atQuestion_(seen_.back());
        };
    }
    void TearDown() override {
        SetFallbackBackupFolder("");
        SetSaveLockFolder("");
        AppTest::TearDown();
    }

    // The main window on the watching fake, with the settings AppTest::Start
    // makes (files read and written as they are).
    void StartWindow() {
        StorePlainFileSettings();
        window_ = std::make_unique<MainWindow>(ui_);
        window_->startUp({});
    }
    void Open() {
        ui_.OpenAnswers = {QStringList{QString::fromStdString(file_)}};
        Trigger("actDateiOeffnen");
    }

    // The file with a second hard link beside it, so that it is saved in
    // place.
    bool Prepare() {
        MakeFile("doc.txt", kOld);
        const bool linked = ::link(file_.c_str(), Path("link.txt").c_str()) == 0;
        EXPECT_TRUE(linked) << "no second link";
        return linked;
    }
    std::vector<std::string> FilesHere() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path().toStdString()))
            if (e.is_regular_file()) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every file the row made goes; the window keeps one document.
    void Clean(bool keepFile) {
        std::error_code ec;
        for (const std::string& name : FilesHere())
            if (!keepFile || (name != file_ && name != Path("link.txt"))) std::filesystem::remove(name, ec);
        while (W().DocumentCount() > 1) {
            Current()->SetModified(false);
            Trigger("actDateiSchliessen");
        }
        ui_.TaskDialogs.clear();
        ui_.TaskAnswers.clear();
    }
    // What the first fault and what happened between left: every file
    // but the second link, which is the file.
    std::vector<TFileCopy> TakeFiles() const {
        std::vector<TFileCopy> files;
        for (const std::string& name : FilesHere()) {
            if (name == Path("link.txt")) continue;
            struct stat st {};
            EXPECT_EQ(::stat(name.c_str(), &st), 0);
            files.push_back({name, Bytes(name), st.st_mode & 07777, {st.st_atim, st.st_mtim}});
        }
        return files;
    }
    // Makes it again: the file through its inode (its key, which the names
    // of the save's files carry, stays), the others with their modes and
    // times (the newest backup is the last save's).
    bool MakeFilesAgain(const std::vector<TFileCopy>& files) {
        Clean(true);
        for (const TFileCopy& f : files) {
            const bool file = f.Path == file_;
            const int fd = ::open(f.Path.c_str(), file ? O_WRONLY | O_TRUNC | O_CLOEXEC
                                                       : O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, f.Mode);
            EXPECT_GE(fd, 0) << f.Path;
            if (fd < 0) return false;
            EXPECT_EQ(::write(fd, f.Bytes.data(), f.Bytes.size()), static_cast<ssize_t>(f.Bytes.size()));
            EXPECT_EQ(::fchmod(fd, f.Mode), 0);
            EXPECT_EQ(::futimens(fd, f.Times), 0);
            ::close(fd);
        }
        // A record names its save's files by their identity, which copies
        // do not keep: it names the copies, as the save would have.
        for (const std::string& record : Ours(".vor-record-")) {
            std::optional<TVorSaveRecord> parsed = ParseSaveRecord(Bytes(record));
            if (!parsed) continue;
            const auto renamed = [&](std::optional<TVorSavePiece>& piece, journal::TKind kind) {
                const int fd = ::open(journal::Sibling(record, kind).c_str(), O_RDONLY | O_CLOEXEC);
                const std::optional<TVorSavePiece> now = fd >= 0 ? PieceOf(fd, false) : std::nullopt;
                if (fd >= 0) ::close(fd);
                if (piece && now) {
                    piece->Inode = now->Inode;
                    piece->Birth = now->Birth;
                }
            };
            renamed(parsed->Backup, journal::TKind::Backup);
            renamed(parsed->New, journal::TKind::NewContent);
            const std::string text = FormatSaveRecord(*parsed);
            const int fd = ::open(record.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            EXPECT_GE(fd, 0) << record;
            if (fd < 0) return false;
            EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            ::close(fd);
        }
        return true;
    }
    // Files of our writer under the test's folder whose names hold `tag`.
    std::vector<std::string> Ours(const char* tag = ".vor-") const {
        std::vector<std::string> names;
        for (const std::string& name : FilesHere())
            if (std::filesystem::path(name).filename().string().find(tag) != std::string::npos) names.push_back(name);
        return names;
    }
    // The contents the promises may be kept in: the file, and every backup,
    // new content and copy of what a restore replaced.
    std::vector<std::string> Contents() const {
        std::vector<std::string> contents;
        if (std::optional<std::string> bytes = BytesIfAny(file_)) contents.push_back(*bytes);
        for (const char* tag : {".vor-backup-", ".vor-new-", ".vor-replaced-"})
            for (const std::string& name : Ours(tag)) contents.push_back(Bytes(name));
        return contents;
    }

    // Runs `body` here or in a child process that ends when it returns;
    // its answer either way (0: it went as meant).
    static int Isolated(bool inChild, const std::function<int()>& body) {
        if (!inChild) return body();
        const pid_t child = test::Fork();
        if (child == 0) ::_exit(body());
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The paths of the test's folder in a dialog's text (none of our
    // names holds a space or ends with a full stop).
    std::vector<std::string> PathsIn(const std::string& text) const {
        std::vector<std::string> paths;
        for (const std::string& folder : folders_) {
            for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at + 1)) {
                size_t end = text.find_first_of(" \r\n,;", at);
                if (end == std::string::npos) end = text.size();
                std::string path = text.substr(at, end - at);
                while (!path.empty() && path.back() == '.') path.pop_back();
                paths.push_back(path);
            }
        }
        return paths;
    }
    TSeen Look(const TTaskDialogRequest& request, int given) const {
        TSeen seen;
        seen.Title = request.Title.toStdString();
        seen.Text = request.Text.toStdString();
        seen.Question = !request.CustomButtons.empty();
        for (const TTaskDialogButton& button : request.CustomButtons) {
            if (button.ModalResult == mrOpenDamaged) seen.OpenButton = button.Caption.toStdString();
            if (button.ModalResult == mrDeleteBackup) seen.DeleteOffered = true;
        }
        seen.Default = request.DefaultButton;
        seen.Given = given;
        seen.Held = BytesIfAny(file_);
        for (const std::string& path : PathsIn(seen.Text)) seen.Named.emplace_back(path, BytesIfAny(path));
        seen.Copies = CopyNames();
        return seen;
    }
    // The leaves of the save's copies there are now.
    std::vector<std::string> CopyNames() const {
        std::vector<std::string> names;
        for (const char* tag : {".vor-backup-", ".vor-new-", ".vor-replaced-"})
            for (const std::string& name : Ours(tag)) names.push_back(std::filesystem::path(name).filename().string());
        return names;
    }

    // ---- the promises

    struct TOwed {
        std::string What;
        std::string Bytes;
        int Save;  // the save (pairs_) whose content it is, as ended with it; -1: none
    };
    void Owe(const std::string& what, const std::string& bytes, int save) { owed_.push_back({what, bytes, save}); }
    void Forgive(const std::optional<std::string>& bytes) {
        if (!bytes) return;
        const auto at = std::find_if(owed_.begin(), owed_.end(), [&](const TOwed& o) { return o.Bytes == *bytes; });
        if (at != owed_.end()) owed_.erase(at);
    }
    // Whether the bytes are, offset by offset, those of one content or the
    // other of a save: what a stopped copy leaves. `changedSince`: bytes
    // beyond the longer content (appended since) do not count, but over
    // its length the file is unlike either content.
    static bool StoppedCopyOf(const std::pair<std::string, std::string>& pair, const std::string& bytes,
                               bool changedSince = false) {
        const auto& [old, fresh] = pair;
        const size_t longer = std::max(old.size(), fresh.size());
        if (bytes.size() < std::min(old.size(), fresh.size()) || (bytes.size() > longer && !changedSince)) return false;
        const size_t length = std::min(bytes.size(), longer);
        bool mixed = true;
        for (size_t i = 0; i < length && mixed; ++i)
            mixed = (i < old.size() && bytes[i] == old[i]) || (i < fresh.size() && bytes[i] == fresh[i]);
        if (mixed && changedSince) {
            const std::string part = bytes.substr(0, length);
            mixed = part != old.substr(0, length) && part != fresh.substr(0, length);
        }
        return mixed;
    }
    bool StoppedCopy(const std::string& bytes, bool changedSince = false) const {
        return std::any_of(pairs_.begin(), pairs_.end(),
                           [&](const auto& pair) { return StoppedCopyOf(pair, bytes, changedSince); });
    }
    // Checks the promises 1 and 2 where the row stands now. A save that
    // has ended (no backup holds its old content) owes nothing more of its
    // own: its contents once the file holds its new one, and all of them
    // after the check.
    void Checkpoint(const char* when) {
        std::vector<std::string> backups;
        for (const std::string& name : Ours(".vor-backup-")) backups.push_back(Bytes(name));
        const std::optional<std::string> now = BytesIfAny(file_);
        const auto ended = [&](const TOwed& o) {
            return o.Save >= 0 && std::find(backups.begin(), backups.end(), pairs_[static_cast<size_t>(o.Save)].first) ==
                                      backups.end();
        };
        std::erase_if(owed_, [&](const TOwed& o) { return ended(o) && now == pairs_[static_cast<size_t>(o.Save)].second; });
        const std::vector<std::string> contents = Contents();
        for (const TOwed& o : owed_)
            EXPECT_TRUE(std::find(contents.begin(), contents.end(), o.Bytes) != contents.end())
                << o.What << " is in no file " << when;
        std::erase_if(owed_, ended);
    }
    // The save whose old or new content the bytes are, or (`stopped`) a
    // stopped copy of; -1 when none.
    int SaveOf(const std::string& bytes, bool stopped) const {
        for (size_t i = 0; i < pairs_.size(); ++i) {
            const auto& [old, fresh] = pairs_[i];
            if (bytes == old || bytes == fresh) return static_cast<int>(i);
        }
        if (stopped) {
            for (size_t i = 0; i < pairs_.size(); ++i)
                if (StoppedCopyOf(pairs_[i], bytes)) return static_cast<int>(i);
        }
        return -1;
    }
    bool IsOldOfASave(const std::string& bytes) const {
        return std::any_of(pairs_.begin(), pairs_.end(), [&](const auto& pair) { return pair.first == bytes; });
    }
    bool IsNewOfASave(const std::string& bytes) const {
        return std::any_of(pairs_.begin(), pairs_.end(), [&](const auto& pair) { return pair.second == bytes; });
    }
    // Checks the promise 4 for each dialog an opening showed (the answer
    // of each question carried out before the next question, or before the
    // opening ended), and takes note of what the answers were given and
    // removed.
    void Account(const std::vector<TSeen>& seen) {
        const std::vector<std::string> after = CopyNames();
        for (size_t i = 0; i < seen.size(); ++i) {
            const TSeen& s = seen[i];
            SCOPED_TRACE("dialog \"" + s.Title + "\": " + s.Text);
            for (const auto& [path, bytes] : s.Named) EXPECT_TRUE(bytes.has_value()) << path << " does not exist";
            if (!s.Question) continue;
            std::vector<std::string> named;
            std::optional<std::string> backup, fresh, spoiled;
            bool backupNamed = false;
            for (const auto& [path, bytes] : s.Named) {
                named.push_back(std::filesystem::path(path).filename().string());
                if (Contains(path, ".vor-backup-")) {
                    backupNamed = true;
                    backup = bytes;
                }
                if (Contains(s.Text, ("der neue Inhalt vollständig in " + path).c_str())) fresh = bytes;
                if (Contains(s.Text, ("nicht mehr vollständige neue Inhalt in " + path).c_str()) ||
                    Contains(s.Text, ("ob er vollständig ist, in " + path).c_str()))
                    spoiled = bytes;
            }
            EXPECT_TRUE(backupNamed) << "the question names no backup";
            if (backup) {
                EXPECT_TRUE(IsOldOfASave(*backup)) << "the backup is not a save's old content";
            }
            if (fresh) {
                EXPECT_TRUE(IsNewOfASave(*fresh)) << "a new content named complete is not";
            }

            // What the file holds, told truly.
            const bool saysOld = Contains(s.Text, "Die Datei enthält ihren vorherigen Inhalt vollständig.");
            const bool saysNew = Contains(s.Text, "Die Datei enthält den neuen Inhalt vollständig.");
            const bool saysNeither = Contains(s.Text, "Die Datei enthält weder ") ||
                                     Contains(s.Text, "Die Datei enthält nicht mehr ihren vorherigen Inhalt.");
            EXPECT_EQ(int{saysOld} + int{saysNew} + int{saysNeither}, 1) << "the question does not say what the file holds";
            if (saysOld) {
                EXPECT_TRUE(s.Held && s.Held == backup) << "said to hold its old content, but does not";
            }
            if (saysNew) {
                EXPECT_TRUE(s.Held && (fresh ? s.Held == fresh : IsNewOfASave(*s.Held)))
                    << "said to hold the new content, but does not";
            }
            if (saysNeither) {
                EXPECT_TRUE(s.Held && s.Held != backup && (!fresh || s.Held != fresh))
                    << "said to hold neither content, but holds one";
                // Then the copies are all there is of both contents.
                EXPECT_TRUE(backup && IsOldOfASave(*backup)) << "the file holds neither, and no backup is whole";
            }
            // The save's new content, where there is one, is named (as
            // complete or not), whatever the file holds.
            std::string backupLeaf;
            for (const std::string& leaf : named)
                if (Contains(leaf, ".vor-backup-")) backupLeaf = leaf;
            if (const size_t at = backupLeaf.find(".vor-backup-"); at != std::string::npos) {
                const std::string freshLeaf =
                    backupLeaf.substr(0, at) + ".vor-new-" + backupLeaf.substr(at + std::string(".vor-backup-").size());
                if (std::find(s.Copies.begin(), s.Copies.end(), freshLeaf) != s.Copies.end()) {
                    EXPECT_NE(std::find(named.begin(), named.end(), freshLeaf), named.end())
                        << "the save's new content is not named";
                }
            }
            EXPECT_EQ(s.DeleteOffered, !saysNeither) << "Delete offered where the file holds neither, or not offered";

            const bool damaged = Contains(s.Text, "wahrscheinlich beschädigt");
            const bool unfinished = Contains(s.Text, "nicht abgeschlossen werden");
            EXPECT_EQ(damaged, s.OpenButton == "Beschädigt öffnen");
            if (damaged) {
                // Bytes appended since do not hide a stopped copy.
                EXPECT_TRUE(s.Held && *s.Held != kOld && (StoppedCopy(*s.Held) || StoppedCopy(*s.Held, true)))
                    << "called damaged, but the file is not what a stopped copy leaves";
            }
            if (unfinished) {
                EXPECT_TRUE(s.Held && (StoppedCopy(*s.Held) || IsNewOfASave(*s.Held)))
                    << "called unfinished, but the file is not what a stopped copy leaves";
            }

            // Every copy the answer removed was named by its question.
            const std::vector<std::string>* next = &after;
            for (size_t j = i + 1; j < seen.size(); ++j) {
                if (seen[j].Question) {
                    next = &seen[j].Copies;
                    break;
                }
            }
            for (const std::string& copy : s.Copies) {
                if (std::find(next->begin(), next->end(), copy) == next->end()) {
                    EXPECT_NE(std::find(named.begin(), named.end(), copy), named.end())
                        << AnswerName(s.Given) << " removed " << copy << ", which its question did not name";
                }
            }

            // What the file holds is owed from now on; where it is a save's
            // content (its old or new one, or a stopped copy of the two that
            // the save is still to finish), as that save's.
            if (s.Held) {
                Owe("what the file held at the question \"" + s.Title + "\"", *s.Held, SaveOf(*s.Held, unfinished));
            }
            if (s.Given == mrRestoreBackup) {
                Forgive(fresh);
                Forgive(spoiled);
            }
            if (s.Given == mrDeleteBackup) {
                Forgive(backup);
                Forgive(fresh);
                Forgive(spoiled);
            }
        }
    }

    // ---- the steps of a row

    // The first save, stopped or failing (see SavesInChild).
    bool First(const TFirst& first, bool inChild) {
        if (first.Kill) {
            const bool killed = test::SaveKilledAt(first.Step, 0, [&] { WriteDocumentFile(file_, fresh_, "UTF8"); });
            EXPECT_TRUE(killed) << "the save did not reach its step";
            return killed;
        }
        const int64_t o = static_cast<int64_t>(kOld.size()), n = static_cast<int64_t>(fresh_.size());
        const int64_t record = static_cast<int64_t>(FormatSaveRecord({n, {}}).size());
        const int64_t after = first.Place == plBackup       ? 4096
                              : first.Place == plNewContent ? o + 4096
                              : first.Place == plRecord     ? o + n + 10
                                                            : o + n + record + 5000;
        const int result = Isolated(inChild, [&] {
            test::TFaultySaveCalls fault({first.Calls, after, first.Persistent});
            try {
                WriteDocumentFile(file_, fresh_, "UTF8");
            } catch (const EVorFileError&) {
                return test::TFaultySaveCalls::Fired() ? 0 : 1;
            }
            return 2;
        });
        EXPECT_EQ(result, 0) << "the save did not fail where it should (1: another failure, 2: none)";
        return result == 0;
    }
    void CheckLeaves(TLeaves leaves) {
        const size_t backups = Ours(".vor-backup-").size(), records = Ours(".vor-record-").size();
        const std::string now = Bytes(file_);
        switch (leaves) {
        case lvNothing:
            EXPECT_EQ(backups, 0u);
            EXPECT_TRUE(now == kOld || now == fresh_);
            break;
        case lvBackup:
            EXPECT_EQ(backups, 1u);
            EXPECT_EQ(records, 0u);
            EXPECT_TRUE(now == kOld);
            break;
        case lvFinishable:
        case lvFinished:
            EXPECT_EQ(backups, 1u);
            EXPECT_EQ(records, 1u);
            EXPECT_EQ(now == fresh_, leaves == lvFinished);
            break;
        }
    }
    // False, the failure told, where it could not be done.
    bool Between(TBetween between, bool inChild) {
        switch (between) {
        case TBetween::Nothing: return true;
        case TBetween::OtherProgram: {
            const int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            const bool written =
                fd >= 0 && ::write(fd, kOtherLine.data(), kOtherLine.size()) == static_cast<ssize_t>(kOtherLine.size());
            if (fd >= 0) ::close(fd);
            EXPECT_TRUE(written) << "another program could not write the file";
            return written;
        }
        case TBetween::Saved:
            try {
                WriteDocumentFile(file_, kThird, "UTF8");
                return true;
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the person's save failed: " << e.what();
                return false;
            }
        case TBetween::SaveFails: {
            const std::string before = Bytes(file_);
            pairs_.emplace_back(before, kThird);
            const int64_t record =
                static_cast<int64_t>(FormatSaveRecord({static_cast<int64_t>(kThird.size()), {}}).size());
            const int64_t after = static_cast<int64_t>(before.size() + kThird.size()) + record + 5000;
            const int result = Isolated(inChild, [&] {
                test::TFaultySaveCalls fault({test::fcPWrite, after, true});
                try {
                    WriteDocumentFile(file_, kThird, "UTF8");
                } catch (const EVorFileError& e) {
                    return e.KeptBackup.empty() ? 1 : 0;
                }
                return 2;
            });
            EXPECT_EQ(result, 0) << "the person's save did not fail for good (1: its backup went, 2: it succeeded)";
            Owe("the new content of the person's failed save", kThird, static_cast<int>(pairs_.size()) - 1);
            return result == 0;
        }
        case TBetween::MadeAnew: {
            const bool gone = ::unlink(file_.c_str()) == 0 && ::unlink(Path("link.txt").c_str()) == 0;
            EXPECT_TRUE(gone) << "the file's names cannot be removed";
            MakeFile("doc.txt", "made anew\n");
            return gone;
        }
        case TBetween::NewContentDamaged: {
            const std::vector<std::string> fresh = Ours(".vor-new-");
            const bool cut =
                fresh.size() == 1 && ::truncate(fresh[0].c_str(), static_cast<off_t>(fresh_.size() / 2)) == 0;
            EXPECT_TRUE(cut) << "no new content to cut short";
            Forgive(fresh_);
            return cut;
        }
        }
        return false;
    }
    // The opening with its own fault and the row's answer.
    void Opening(const TSecond& second, int answer) {
        seen_.clear();
        if (second.InChild()) {
            const std::string out = scratch_.path().toStdString() + "/seen";
            std::filesystem::remove(out);
            const bool killed = test::SaveKilledAt(second.Step, 0, [&] {
                TWatchingUi ui;
                ui.TaskAnswers = {answer};
                std::string told;
                ui.Watch = [&](const TTaskDialogRequest& request, int given) {
                    told += Serialized(Look(request, given));
                    WriteBytes(out, told);
                };
                OfferSaveRecovery(ui, nullptr, file_);
            });
            seen_ = Deserialized(Bytes(out));
            EXPECT_TRUE(killed) << "the opening did not reach " << StepName(second.Step);
        } else {
            std::optional<test::TFaultySaveCalls> fault;
            if (second.Kind == TSecond::FailFinishing)
                fault.emplace(TSaveFault{second.Calls, second.FinishAfter, second.Persistent, second.Error});
            if (second.Kind == TSecond::FailRestoring) {
                atQuestion_ = [&](const TSeen& question) {
                    int64_t backup = 0;
                    for (const auto& [path, bytes] : question.Named)
                        if (Contains(path, ".vor-backup-") && bytes) backup = static_cast<int64_t>(bytes->size());
                    const int64_t held = question.Held ? static_cast<int64_t>(question.Held->size()) : 0;
                    fault.emplace(TSaveFault{second.Calls, second.RestoreAfter(held, backup), second.Persistent});
                };
            }
            ui_.TaskAnswers = {answer};
            Open();
            if (second.Kind != TSecond::None) {
                EXPECT_TRUE(test::TFaultySaveCalls::Fired()) << "the opening's fault did not strike";
            }
            if (answer != FakeUiServices::kDefaultAnswer) {
                EXPECT_TRUE(ui_.TaskAnswers.empty()) << "nothing was asked";
            }
            atQuestion_ = nullptr;
            fault.reset();
            ui_.TaskAnswers.clear();
        }
        Account(seen_);
    }

    // A row. Rows that share their first fault and what happened between
    // (and whether those saves ran in a child) start from the files the
    // first of them left at that point.
    void Run(const TRow& row) {
        SCOPED_TRACE(Describe(row));
        const TFirst& first = *row.First;
        const bool inChild = SavesInChild(row);
        const auto key = std::make_tuple(&first, row.Between, inChild);
        if (shared_ && shared_->Key == key) {
            if (!MakeFilesAgain(shared_->Files)) {
                shared_.reset();
                return;
            }
            owed_ = shared_->Owed;
            pairs_ = shared_->Pairs;
        } else {
            shared_.reset();
            Clean(false);
            fresh_ = first.Large ? kLarge : first.Longer ? kLonger : kShorter;
            pairs_ = {{kOld, fresh_}};
            owed_.clear();
            Owe("the old content", kOld, 0);
            // A row that cannot be set up is told, and the next starts afresh.
            if (!Prepare() || !First(first, inChild)) return;
            if (first.Leaves >= lvFinishable || (first.Kill && first.Step >= TSaveStep::stRecordNamed))
                Owe("the new content", fresh_, 0);
            CheckLeaves(first.Leaves);
            Checkpoint("after the first fault");
            if (!Between(row.Between, inChild)) return;
            Checkpoint("after what happened between");
            if (row.Between != TBetween::MadeAnew) shared_ = TShared{key, TakeFiles(), owed_, pairs_};
        }
        Opening(*row.Second, row.Answer);
        if (row.Second->Kind == TSecond::FailFinishing && row.Between == TBetween::Nothing) {
            // The finish failed: where the failure let it (it struck once),
            // the old content is back, or the file holds the new one whole
            // and only its sync failed; the save waits for the next opening.
            const auto question = std::find_if(seen_.begin(), seen_.end(), [](const TSeen& s) { return s.Question; });
            EXPECT_NE(question, seen_.end()) << "a finish that failed was not asked about";
            if (question != seen_.end()) {
                EXPECT_TRUE(Contains(question->Text, "nicht abgeschlossen werden")) << question->Text;
                if (!row.Second->Persistent) {
                    EXPECT_TRUE(question->Held == kOld || (first.Leaves == lvFinished && question->Held == fresh_))
                        << "the finish that failed did not put the old content back";
                }
                if (question->Given == mrOpenDamaged || question->Given == mrCancel) {
                    EXPECT_EQ(Ours(".vor-backup-").size(), 1u) << "the save does not wait for the next opening";
                    EXPECT_EQ(Ours(".vor-new-").size(), 1u) << "the save does not wait for the next opening";
                }
            }
        }
        Checkpoint("after the opening");
        // One more opening, without a fault, every answer the default.
        seen_.clear();
        ui_.TaskAnswers = {FakeUiServices::kDefaultAnswer};
        Open();
        ui_.TaskAnswers.clear();
        const std::vector<TSeen> last = seen_;
        Account(last);
        Checkpoint("after the last opening");
        if (row.Between == TBetween::Nothing && row.Answer == FakeUiServices::kDefaultAnswer) {
            const std::string now = Bytes(file_);
            EXPECT_TRUE(now == kOld || now == fresh_) << "the file holds neither content whole";
            EXPECT_EQ(Ours(), std::vector<std::string>{}) << "something of the save is left";
            EXPECT_TRUE(last.empty()) << "the last opening asked: " << (last.empty() ? "" : last[0].Text);
        }
    }

    QTemporaryDir scratch_;
    TWatchingUi ui_;  // instead of AppTest's: it looks at each dialog
    std::string file_;
    std::vector<std::string> folders_;
    std::string fresh_;
    std::vector<std::pair<std::string, std::string>> pairs_;  // old and new content of each save
    std::vector<TOwed> owed_;
    std::vector<TSeen> seen_;
    std::function<void(const TSeen&)> atQuestion_;
    struct TShared {
        std::tuple<const TFirst*, TBetween, bool> Key;
        std::vector<TFileCopy> Files;
        std::vector<TOwed> Owed;
        std::vector<std::pair<std::string, std::string>> Pairs;
    };
    std::optional<TShared> shared_;
};

TEST_F(SaveTwoFaultsTest, EveryPromiseHoldsThroughTwoFaults) {
    const std::vector<TFirst> firsts = Firsts();
    const std::vector<TSecond> seconds = Seconds();
    std::vector<TRow> rows = Rows(firsts, seconds);
    // Rows that start from the same files run one after the other.
    std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
        const auto key = [](const TRow& r) {
            return std::make_tuple(r.First, static_cast<int>(r.Between), SavesInChild(r));
        };
        return key(a) < key(b);
    });
    RecordProperty("Rows", static_cast<int>(rows.size()));
    StartWindow();
    for (const TRow& row : rows) Run(row);
    Clean(false);
}

// The person's save fails for good over a file with an interrupted save,
// and the opening cannot finish it either (the disk fails once more): the
// file is a stopped copy of the newer save (or, where the failure let it,
// holds that save's old content again), so that save is asked about, as
// unfinished with its reason, the older one is not finished over it, and
// no answer costs what the file held.
TEST_F(SaveTwoFaultsTest, ASaveThatCannotBeFinishedIsAskedAboutBeforeAnOlderOne) {
    const std::vector<TFirst> firsts = Firsts();
    const std::vector<TSecond> seconds = Seconds();
    const auto first = [&](const std::string& name) {
        return &*std::find_if(firsts.begin(), firsts.end(), [&](const TFirst& f) { return f.Name == name; });
    };
    const auto second = [&](const std::string& name) {
        return &*std::find_if(seconds.begin(), seconds.end(), [&](const TSecond& s) { return s.Name == name; });
    };
    const TRow rows[] = {
        {first("killed at stRecordNamed, longer"), TBetween::SaveFails, second("pwrite fails once while finishing"),
         FakeUiServices::kDefaultAnswer},
        {first("killed at stTargetTruncated, longer"), TBetween::SaveFails,
         second("ftruncate fails once while finishing"), mrDeleteBackup},
        {first("pwrite over the file fails for good, shorter"), TBetween::SaveFails,
         second("pwrite fails for good while finishing"), mrRestoreBackup},
    };
    StartWindow();
    for (const TRow& row : rows) Run(row);
    Clean(false);
}

// A file opened as it was after an interrupted save, edited, and saved:
// only a save that was written marks the interrupted one as known (its
// copies stay, and no later opening asks about it); a save that fails for
// good leaves the question for the next opening. The failing save stops
// before the file is touched, or while it copies over the file (its own
// files then stay, and the opening finishes it first).
TEST_F(SaveTwoFaultsTest, AFailedSaveOfAFileOpenedAsItIsLeavesTheQuestionForTheNextOpening) {
    StartWindow();
    enum TEnd { FailsBefore, FailsOver, Written };
    for (const TEnd end : {FailsBefore, FailsOver, Written}) {
        SCOPED_TRACE(end == FailsBefore ? "fails before the file is touched"
                     : end == FailsOver ? "fails over the file"
                                        : "is written");
        ASSERT_TRUE(Prepare());
        fresh_ = kLonger;
        ASSERT_TRUE(test::SaveKilledAt(TSaveStep::stTargetTruncated, 0, [&] { WriteDocumentFile(file_, fresh_, "UTF8"); }));
        ASSERT_TRUE(Between(TBetween::OtherProgram, false));
        const std::string changed = Bytes(file_);
        ASSERT_EQ(Ours(".vor-backup-").size(), 1u);
        const std::string backup = Ours(".vor-backup-")[0];

        ui_.TaskAnswers = {mrOpenDamaged};
        Open();
        ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Unterbrochenes Speichern"});
        EXPECT_TRUE(Current()->GetModified());
        Type(QStringLiteral("edit "));
        ui_.TaskDialogs.clear();
        ui_.TaskAnswers = {mrYes};
        // The file holds the new content whole and a line after it: not
        // damaged, and the question before the save does not call it so.
        if (end == Written) {
            Trigger("actDateiSpeichern");
            EXPECT_EQ(ui_.Titles(), std::vector<std::string>{"Unterbrochenes Speichern"});
            EXPECT_FALSE(Current()->GetModified());
        } else {
            // The backup of the file, then the new content beside it (1000
            // bytes of it; a record is shorter), its record, then the copy
            // over the file.
            const int64_t held = static_cast<int64_t>(changed.size());
            test::TFaultySaveCalls fault(end == FailsOver ? TSaveFault{test::fcPWrite, 2 * held + 5 + 1000, true}
                                                          : TSaveFault{test::fcWrite, held + 1000, true});
            Trigger("actDateiSpeichern");
            EXPECT_TRUE(test::TFaultySaveCalls::Fired());
            EXPECT_EQ(ui_.Titles(), (std::vector<std::string>{"Unterbrochenes Speichern", "Schreibfehler"}));
            EXPECT_TRUE(Current()->GetModified());
            EXPECT_EQ(Bytes(file_) == changed, end == FailsBefore);
        }

        ui_.TaskDialogs.clear();
        ui_.TaskAnswers = {FakeUiServices::kDefaultAnswer};
        Open();
        if (end == Written) {
            EXPECT_EQ(ui_.Titles(), std::vector<std::string>{});
            ui_.TaskAnswers.clear();
        } else {
            ASSERT_EQ(ui_.Titles(), std::vector<std::string>{"Unterbrochenes Speichern"});
            EXPECT_TRUE(ui_.TaskDialogs[0].Text.contains(QString::fromStdString(backup)));
        }
        // The interrupted save's old content stays in every case.
        EXPECT_TRUE(ReadBytes(backup) == kOld);
        // Finished first where the failing save left its files: the file
        // then holds what the person saved.
        EXPECT_EQ(Bytes(file_).substr(0, 5) == "edit ", end != FailsBefore);
        Clean(false);
    }
}

}  // namespace
}  // namespace two_faults
}  // namespace vor::app::testing
