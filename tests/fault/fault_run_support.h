#pragma once
// What the phases of the fault run (save_fault_run.cpp) share: contents to
// save, a look at the files a save left, a consistent read of a file that
// others write in place, and dialogs answered without a person.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/files/save_recovery.h"
#include "support/file_bytes.h"
#include "support/save_faults.h"
#include "text/saving/file_io.h"
#include "text/saving/save_journal.h"
#include "text/saving/save_lock.h"
#include "text/saving/text_file.h"

namespace vor::test::fault {

namespace fs = std::filesystem;

// The whole file; "" when it cannot be opened.
inline std::string ReadAll(const std::string& path) { return ReadFileBytes(path); }

// Throws where the file cannot be written whole: a run relies on what it wrote.
inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The file's bytes while no save writes it: every save of the file holds
// its save lock while it writes, so taking that lock waits for a running
// save to end. "" when it cannot be opened.
inline std::string ReadWhenNoSaveWrites(const std::string& path) {
    const vor::fileio::TCheckedFile file(path);
    if (!file.Valid) return std::string();
    // Longer than a save waits, so that a reader never gives up first.
    const std::unique_ptr<vor::TVorSaveLock> lock = vor::TVorSaveLock::Take(
        file.Key, file.Access, fs::path(file.Target).parent_path().string(), path, 4 * vor::TVorSaveLock::kWaitMilliseconds);
    std::string bytes;
    char block[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(file.Fd(), block, sizeof block, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        bytes.append(block, static_cast<size_t>(got));
        at += got;
    }
    return bytes;
}

// Lines of text of about `size` bytes (exactly, cut at the end), told apart
// by `first` and `seed`.
inline std::string Content(char first, size_t size, uint32_t seed) {
    std::string text;
    text.reserve(size);
    for (uint32_t line = seed; text.size() < size; ++line)
        text += std::to_string(line) + " " + std::string(60 + line % 40, static_cast<char>(first + line % 26)) + "\n";
    text.resize(size);
    return text;
}

// The files of the writer under the folder (its cache folder included)
// whose names hold `tag`.
inline std::vector<fs::path> Ours(const fs::path& dir, const std::string& tag = ".vor-") {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename().string().find(tag) != std::string::npos) found.push_back(e.path());
    return found;
}
inline int Count(const fs::path& dir, const std::string& tag = ".vor-") { return static_cast<int>(Ours(dir, tag).size()); }

// What a file of the writer's is, by its name: a save's file of some kind, a lock file, a kept copy.
inline std::string KindOf(const fs::path& path) {
    static const char* const kKinds[] = {"temporary file", "backup", "new content", "record", "note"};
    const std::string leaf = path.filename().string();
    if (const std::optional<vor::journal::TEntry> entry = vor::journal::ParseLeaf(leaf))
        return std::string(kKinds[static_cast<int>(entry->Kind)]) + " of process " + std::to_string(entry->Pid);
    if (vor::journal::IsLockFileName(leaf)) return "lock file";
    return leaf.find(".vor-replaced-") != std::string::npos ? "kept copy" : "unknown";
}

// Prints every file of the writer's under the folder (but those with `but` in their name) with its size, owner, links,
// kind and whether a lock is held on it, each line led by `who`; answers how many.
inline int TellStrays(const fs::path& dir, const std::string& who, const std::string& but = {}) {
    int count = 0;
    for (const fs::path& path : Ours(dir)) {
        if (!but.empty() && path.filename().string().find(but) != std::string::npos) continue;
        struct stat st {};
        const bool seen = ::lstat(path.c_str(), &st) == 0;
        const vor::fileio::TFdGuard fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        using vor::journal::THolder;
        const THolder holder = fd.Get() >= 0 ? vor::journal::LockHolder(fd.Get()) : THolder::Unknown;
        std::printf("%s: stray %s (%lld bytes, owner %d, mode %o, %d links, %s): %s\n", who.c_str(), path.c_str(),
                    seen ? static_cast<long long>(st.st_size) : -1LL, seen ? static_cast<int>(st.st_uid) : -1,
                    seen ? static_cast<unsigned>(st.st_mode & 07777) : 0U, seen ? static_cast<int>(st.st_nlink) : -1,
                    holder == THolder::Someone ? "locked" : holder == THolder::None ? "not locked" : "lock unknown",
                    KindOf(path).c_str());
        ++count;
    }
    return count;
}

// Answers a question with Answer (kDefaultAnswer: the question's default)
// and counts it; reports are answered OK. Seen, when set, sees each dialog
// with the answer it gets, before it is given.
inline constexpr int kDefaultAnswer = -1;
class TAnsweringServices : public vor::app::UiServices {
public:
    explicit TAnsweringServices(int answer) : Answer(answer) {}
    int Answer;
    int Questions = 0;
    int Reports = 0;
    std::function<void(const vor::app::TTaskDialogRequest&, int)> Seen;
    // Chooses the answer to each question instead of Answer, when set.
    std::function<int(const vor::app::TTaskDialogRequest&)> Choose;
    int TaskDialog(QWidget*, const vor::app::TTaskDialogRequest& request) override {
        const bool question = !request.CustomButtons.empty();
        const int chosen = question && Choose ? Choose(request) : Answer;
        const int answer = !question ? vor::app::mrOk : chosen == kDefaultAnswer ? request.DefaultButton : chosen;
        ++(question ? Questions : Reports);
        if (Seen) Seen(request, answer);
        return answer;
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

// Phases of the run beyond the single faulty save; each prints its figures
// and answers how many promises were broken.

// Two processes save one hard-linked file in place at once, `saves` times
// in all, each its own contents, while a third opens it.
int RunTwoWriters(const fs::path& dir, int saves);

// Rows of two faults: a save killed or failing, then the opening that
// settles it killed or failing (with any answer to its question), then an
// opening without a fault. On top of the `rows` rows, every fifth row puts
// a later save by another writer before that opening. `onlyRow` >= 0 runs
// that row alone.
int RunSecondFaults(const fs::path& dir, int rows, size_t size, uint32_t seed, int onlyRow);

}  // namespace vor::test::fault
