#pragma once
// The file reader and writer. Files are read whole, as bytes; any byte
// sequence loads without loss (lines are cut only at CR and LF). Saving
// writes a temporary file in the target's folder and renames it over the
// target, so a failed save leaves the old file as it was.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/object.h"

namespace vor {

// A file that cannot be read, created or written; the message names it.
class EVorFileError : public std::runtime_error {
public:
    explicit EVorFileError(const std::string& message) : std::runtime_error(message) {}
};

// Line-break kinds of the file path.
constexpr int32_t kLineBreakAsLoaded = 1;  // write kind only: the kind found on loading
constexpr int32_t kLineBreakCrLf = 2;
constexpr int32_t kLineBreakCr = 3;
constexpr int32_t kLineBreakLf = 4;

// What the file reader and writer share: the line break and a byte
// buffer.
class TVorEditFiler : public TVorObject {
public:
    static constexpr int32_t kInitialBufferSize = 16384;

    TVorEditFiler();
    ~TVorEditFiler() override = default;

    // 3 gives CR, 4 gives LF, anything else CR LF.
    void SetLineBreakStyle(int32_t kind);
    int32_t LineBreakKind() const { return lineBreakKind_; }
    const std::string& LineBreak() const { return lineBreak_; }
    // The writer writes out its buffered bytes; the reader has nothing to do.
    virtual void Flush() {}

protected:
    std::string lineBreak_;
    int32_t lineBreakKind_ = kLineBreakCrLf;
    std::string buffer_;
};

// Reads a whole file at once and hands it out line by line.
class TVorEditFileReader : public TVorEditFiler {
public:
    // Throws EVorFileError when the file cannot be opened or read.
    explicit TVorEditFileReader(const std::string& fileName);

    // No byte left.
    bool Eof() const { return position_ >= size_; }
    // The next line without its break (LF CR is two breaks, as in
    // SplitLinesLfCrAsTwoBreaks). The kind of the break read becomes the
    // reader's kind (2 CR LF, 3 CR, 4 LF). At the end it answers the empty
    // string.
    std::string ReadLine();
    int64_t FilePosition() const { return position_; }
    int64_t FileSize() const { return size_; }

private:
    int64_t position_ = 0;
    int64_t size_ = 0;
};

// Writes lines to a temporary file next to the target and puts it in the
// target's place on Commit. Without Commit (a failure on the way) the target
// is left untouched and the temporary file is removed.
class TVorEditFileWriter : public TVorEditFiler {
public:
    // Throws EVorFileError when the temporary file cannot be created. A
    // target that is a symbolic link is written through to the file it
    // names; an existing target's permissions are kept.
    explicit TVorEditFileWriter(const std::string& fileName);
    ~TVorEditFileWriter() override;

    // Appends the text and the line break; flushes first when they do not fit
    // the buffer, and grows the buffer for a line larger than it.
    void WriteLine(std::string_view text);
    void Flush() override;
    // Flushes, syncs and renames the temporary file over the target. Throws
    // EVorFileError on failure (the target keeps its old content).
    void Commit();

    const std::string& TargetName() const { return target_; }
    const std::string& TempName() const { return tempName_; }

private:
    void WriteAll(const char* data, size_t size);
    void Discard() noexcept;

    std::string target_;
    std::string tempName_;
    int fd_ = -1;
    size_t used_ = 0;
    bool committed_ = false;
};

}  // namespace vor
