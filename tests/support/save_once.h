#pragma once
// A save of a whole content through the writer that gives up at its first wait for another save: what the lock tests
// ask of each save they make.

#include <cerrno>
#include <cstdint>
#include <string>

#include "text/saving/save_lock.h"
#include "text/saving/text_file.h"

namespace vor::test {

// What such a save came to.
enum TSavedOnce { Saved = 0, GaveUpWaiting = 1, NoLockFile = 2, Other = 3, Blocked = 4 };

// Saves `content` over `file`; a lock file that cannot be made is reported through `folder` and `err` (its folder and
// error) where given. Sets the save lock's waiting hook for good.
inline int SaveOnce(const std::string& file, const std::string& content, std::string* folder = nullptr,
                    int* err = nullptr) {
    int waits = 0;
    SetSaveLockWaiting([&waits](const std::string&, int64_t, const std::string&) {
        ++waits;
        return false;
    });
    try {
        TVorEditFileWriter writer(file);
        writer.WriteBytes(content);
        writer.Commit();
        return waits == 0 ? Saved : Other;
    } catch (const EVorSaveLockBlocked&) {
        return Blocked;
    } catch (const EVorSaveLockFailed& e) {
        if (folder != nullptr) *folder = e.Folder;
        if (err != nullptr) *err = e.ErrorNumber;
        return waits == 0 ? NoLockFile : Other;
    } catch (const EVorFileError& e) {
        return e.ErrorNumber == EBUSY && waits == 1 ? GaveUpWaiting : Other;
    }
}

}  // namespace vor::test
