// Two processes save one hard-linked file in place at once (one by its
// name, one through its other link), each its own contents of lengths the
// other never writes, while a third opens it over and over. An in-place
// save holds the file for its whole run, so the file always ends with one
// content whole: after every save, whatever the other did meanwhile, and at
// the end, with nothing of the saves left.

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/files/document_file.h"
#include "fault/fault_run_support.h"
#include "support/child_process.h"
#include "text/saving/text_file.h"

namespace vor::test::fault {

namespace {

struct TWriterFigures {
    int Saved = 0;
    int Busy = 0;              // refused after waiting for the other's save
    int Failed = 0;            // failed otherwise
    int NotWhole = 0;          // the file held no content whole after the save
    int SavedButCut = 0;       // ... although the save succeeded, and another's content was cut
};

// What the processes tell, in memory they share.
struct TTwoWritersShared {
    TWriterFigures Writers[2];
    std::atomic<bool> Stop{false};
    int Openings = 0, Questions = 0, Reports = 0, OpenerNotWhole = 0;
};

// Each writer's contents: their lengths cross the 4 KiB blocks a copy goes
// in, and no length is another's.
std::vector<std::string> ContentsOf(int writer) {
    std::vector<std::string> contents;
    for (int k = 0; k < 4; ++k)
        contents.push_back(Content(writer == 0 ? 'a' : 'A', static_cast<size_t>(1100 + 1300 * writer + 2600 * k),
                                   static_cast<uint32_t>(100 * writer + k)));
    return contents;
}

}  // namespace

int RunTwoWriters(const fs::path& dir, int saves) {
    const std::string file = (dir / "pair.txt").string();
    const std::string other = (dir / "pair-link.txt").string();
    std::vector<std::string> all{Content('0', 1500, 7)};
    const std::vector<std::string> contents[2] = {ContentsOf(0), ContentsOf(1)};
    for (const auto& mine : contents) all.insert(all.end(), mine.begin(), mine.end());
    const auto whole = [&](const std::string& bytes) { return std::find(all.begin(), all.end(), bytes) != all.end(); };
    // Another's content (or the first one) cut to a shorter length.
    const auto cut = [&](const std::string& bytes) {
        return std::any_of(all.begin(), all.end(), [&](const std::string& c) {
            return bytes.size() < c.size() && c.compare(0, bytes.size(), bytes) == 0;
        });
    };
    WriteAll(file, all[0]);
    fs::create_hard_link(file, other);

    void* memory =
        ::mmap(nullptr, sizeof(TTwoWritersShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return 1;
    auto* shared = new (memory) TTwoWritersShared;
    std::fflush(stdout);
    pid_t writers[2] = {-1, -1};
    for (int w = 0; w < 2; ++w) {
        writers[w] = test::Fork();
        if (writers[w] != 0) continue;
        TWriterFigures& mine = shared->Writers[w];
        const int count = saves / 2 + (w == 0 ? saves % 2 : 0);
        int told = 0;
        for (int i = 0; i < count; ++i) {
            const std::string& content = contents[w][static_cast<size_t>(i) % contents[w].size()];
            bool saved = false;
            try {
                vor::app::WriteDocumentFile(w == 0 ? file : other, content, "UTF8");
                saved = true;
                ++mine.Saved;
            } catch (const EVorFileError& e) {
                ++(e.ErrorNumber == EBUSY ? mine.Busy : mine.Failed);
                if (e.ErrorNumber != EBUSY || told++ < 3)
                    std::printf("writer %d, save %d failed: %s\n", w, i, e.what());
            } catch (const std::exception& e) {
                ++mine.Failed;
                std::printf("writer %d, save %d failed: %s\n", w, i, e.what());
            }
            const std::string now = ReadWhenNoSaveWrites(file);
            if (whole(now)) continue;
            ++mine.NotWhole;
            const bool cutAfterSuccess = saved && (cut(now) || now.size() == content.size());
            if (cutAfterSuccess) ++mine.SavedButCut;
            if (mine.NotWhole <= 3)
                std::printf("writer %d, save %d (%s, %zu bytes): the file holds %zu bytes, no content whole%s\n", w, i,
                            saved ? "saved" : "failed", content.size(), now.size(),
                            cutAfterSuccess ? ", another's cut" : "");
        }
        std::fflush(stdout);
        ::_exit(0);
    }
    const pid_t opener = test::Fork();
    if (opener == 0) {
        for (int n = 0; !shared->Stop.load(); ++n) {
            TAnsweringServices ui(kDefaultAnswer);
            const std::string& name = n % 2 == 0 ? file : other;
            vor::app::OfferSaveRecovery(ui, nullptr, name);
            shared->Questions += ui.Questions;
            shared->Reports += ui.Reports;
            if (!whole(ReadWhenNoSaveWrites(name))) ++shared->OpenerNotWhole;
            ++shared->Openings;
        }
        ::_exit(0);
    }
    int broken = 0;
    const auto reap = [&](pid_t child) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++broken;
    };
    for (const pid_t writer : writers) reap(writer);
    shared->Stop.store(true);
    if (opener > 0) reap(opener);

    int saved = 0, busy = 0, failed = 0, notWhole = 0, savedButCut = 0;
    for (const TWriterFigures& w : shared->Writers) {
        saved += w.Saved;
        busy += w.Busy;
        failed += w.Failed;
        notWhole += w.NotWhole;
        savedButCut += w.SavedButCut;
    }
    const bool endWhole = whole(ReadAll(file)) && ReadAll(other) == ReadAll(file);
    const int left = TellStrays(dir, "two writers");
    broken += failed + notWhole + shared->OpenerNotWhole + shared->Questions + shared->Reports + (endWhole ? 0 : 1) +
              (left > 0 ? 1 : 0);
    std::printf("two writers, %d + %d saves in place, one opener (%d openings): saved %d, refused as busy %d, "
                "failed otherwise %d\n",
                saves / 2 + saves % 2, saves / 2, shared->Openings, saved, busy, failed);
    std::printf("  no content whole after a save %d (saved, though another's content was cut %d), seen by the opener "
                "%d, at the end %d; journal files left %d; questions %d, reports %d: broken promises %d\n",
                notWhole, savedButCut, shared->OpenerNotWhole, endWhole ? 0 : 1, left, shared->Questions,
                shared->Reports, broken);
    for (const fs::path& name : Ours(dir)) fs::remove(name);
    fs::remove(file);
    fs::remove(other);
    shared->~TTwoWritersShared();
    ::munmap(memory, sizeof(TTwoWritersShared));
    return broken;
}

}  // namespace vor::test::fault
