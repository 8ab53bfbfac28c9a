#pragma once
// The plain string list that the editor publishes as its Lines: the whole
// text of a document is set and read through it. It holds no lines itself;
// every operation goes straight to the line store, below all view layers, so
// nothing done through it passes the trimmer, the tab expander or the folded
// view, and nothing done through it records undo.
//
// It also carries a file load and save path with a reader and a writer of
// its own. Files are read whole, as bytes; any byte sequence loads without
// loss (lines are cut only at CR and LF). Saving writes a temporary file in
// the target's folder and renames it over the target, so a failed save leaves
// the old file as it was.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/notify_event.h"
#include "text/edit_strings.h"
#include "text/string_list.h"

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

// Splits a text as the facade does: a line runs up to the next CR or LF;
// after it one CR and then one LF are skipped when present. So CR LF, a lone
// CR and a lone LF each end one line, while LF CR, CR CR and LF LF end two. A
// final line break adds no empty line; an empty text has no lines.
std::vector<std::string> SplitEditLinesText(std::string_view text);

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
    // The next line without its break. The kind of the break read becomes the
    // reader's kind (2 CR LF, 3 CR, 4 LF). At the end it answers the empty
    // string.
    std::string ReadLine();
    int64_t FilePosition() const { return position_; }
    int64_t FileSize() const { return size_; }
    // Hands the unread rest of the file over (no copy when nothing was read
    // yet); the reader is then at its end.
    std::string TakeText();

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

class TVorEditLines : public TVorStrings {
public:
    // afterSave is called after SaveToFile (the editor marks its text saved).
    TVorEditLines(TVorEditStringListBase* textBuffer, TVorNotifyEvent afterSave = nullptr);

    TVorEditStringListBase* TextBuffer() const { return textBuffer_; }

    // Forwarded to the line store.
    std::string GetString(int32_t index) const override;
    void PutString(int32_t index, const std::string& text) override;
    TVorObject* GetObject(int32_t index) const override;
    void PutObject(int32_t index, TVorObject* object) override;
    int32_t GetCount() const override;
    int32_t GetCapacity() const override;
    void SetCapacity(int32_t capacity) override;
    int32_t Add(const std::string& text) override;
    void AddStrings(const TVorStrings& list) override;
    void Insert(int32_t index, const std::string& text) override;
    void Delete(int32_t index) override;
    void Clear() override;
    // Replaces the store's lines (and objects) by those of `source`, in one
    // update of the store.
    void Assign(const TVorStrings& source);

    // Every line followed by the list's line break (CR LF), the last one
    // too; an empty store gives the empty text.
    std::string GetText() const override;
    // Writing Text clears the store and adds the lines of SplitEditLinesText,
    // inside one update bracket, without undo. A handed-over text becomes
    // the lines' storage without a copy.
    void SetText(const std::string& text) override;
    void SetText(std::string&& text) override;

    // Loads the lines of a file (read whole) into the store in one update
    // and remembers the line-break kind found. Throws EVorFileError.
    void LoadFromFile(const std::string& fileName);
    // Writes every line followed by the write break (CR LF unless the write
    // kind says otherwise), safely replacing the file, then calls the
    // after-save handler. Throws EVorFileError; the old file then stays.
    void SaveToFile(const std::string& fileName);

    int32_t LoadedBreakKind() const { return loadedBreakKind_; }
    int32_t WriteBreakKind() const { return writeBreakKind_; }
    // The editor never changes it (files are written with CR LF);
    // kLineBreakAsLoaded writes the kind found by the last load.
    void SetWriteBreakKind(int32_t kind) { writeBreakKind_ = kind; }

protected:
    // The facade's outermost bracket is one string-list update of the store.
    void SetUpdateState(bool updating) override;

private:
    TVorEditStringListBase& Buffer() const;

    int32_t loadedBreakKind_ = 0;
    int32_t writeBreakKind_ = 0;
    TVorEditStringListBase* textBuffer_ = nullptr;  // not owned
    TVorNotifyEvent afterSave_;
};

}  // namespace vor
