#pragma once
// Reading a text file into a document's UTF-8 text and writing a document's
// text back in its encoding. No Qt here: the bytes of a document never pass
// through QString.
//
// Reading accepts regular files only (a pipe, a device or a folder is
// refused at once instead of blocking or reading without end), guesses the
// encoding and converts to UTF-8. Writing converts first — a character the
// target encoding cannot hold refuses the whole save before a byte is
// written — and then replaces the file through the one safe writer of text/.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "text/line_limit.h"
#include "text/saving/text_file.h"
#include "text/text_form.h"

namespace vor::app {

// A save refused because the target encoding cannot represent a character;
// the message names the character and its line.
class EDocumentEncodingError : public std::runtime_error {
public:
    EDocumentEncodingError(const std::string& message, char32_t codePoint, int32_t line)
        : std::runtime_error(message), CodePoint(codePoint), Line(line) {}
    char32_t CodePoint;
    int32_t Line;  // from 1
};

// A save in place that failed for want of room (the disk or the quota
// full): the room its copies of the old and the new content needed where
// they go (beside the file, with the file's growth; or in CopiesFolder,
// the cache folder, where the file's folder takes no new file), and the
// room there was then.
class EDocumentNoRoom : public EVorFileError {
public:
    EDocumentNoRoom(const EVorFileError& e, int64_t needed, int64_t free, std::string copiesFolder)
        : EVorFileError(e), Needed(needed), Free(free), CopiesFolder(std::move(copiesFolder)) {}
    int64_t Needed;
    int64_t Free;
    std::string CopiesFolder;  // empty: beside the file
};

struct TDocumentText {
    std::string Text;      // UTF-8
    std::string Encoding;  // the guess: "", "utf8bom", "ucs2le", "ucs2be", "utf8", a written name, "cp1252"
    TVorLineBreakKind LineBreak = lbkLf;  // of the first line end; LF when none
    TVorFinalBreak FinalBreak = fbUnlessEmpty;
    // What a save of the unchanged text would change in the file, in German
    // sentences separated by CR LF; empty when it gives back every byte.
    std::string SaveChanges;
    // The file read (where its name led, its key) and its stamp, from the
    // descriptor read, before its first byte was read.
    std::optional<TVorKnownFile> File;
    TVorFileStamp Stamp;
};

// Reads the whole file, guesses its encoding, converts it to UTF-8 and finds
// its form (line breaks, final break, whether a save gives every byte back).
// Throws EVorFileError (not a regular file, cannot be opened or read, a line
// longer than maxLineBytes) or std::bad_alloc (larger than the memory that
// can be had). A smaller maxLineBytes is for tests, which cannot make a file
// of 2 GiB for each case.
TDocumentText ReadDocumentFile(const std::string& fileName, int64_t maxLineBytes = kVorMaxLineBytes);

// Every tab becomes tabWidth spaces.
void ReplaceTabsBySpaces(std::string& text, int32_t tabWidth);

// A text handed out in pieces, in order, to a sink: a document's lines and
// their breaks, written without first joining them into one string.
using TTextSink = std::function<void(std::string_view)>;
using TTextSource = std::function<void(const TTextSink&)>;

// Converts the UTF-8 text to the encoding ("" and "UTF8" write it as it is)
// and writes it through the safe writer. Throws EDocumentEncodingError when
// a character cannot be represented, or EVorFileError when writing fails;
// either way the old file keeps its content (the new one goes to a
// temporary file first; a file written in place is checked in full before
// its first byte is touched); a save in place that fails for want of room
// throws EDocumentNoRoom. Once the new content is in place, the answer
// tells whether its folder was synced as well.
// `options` say what the file must still be (TVorWriteOptions::Expected:
// else ffChanged, nothing written; TVorWriteOptions::Known: the file it
// must be); `written` takes the stamp of what was written, taken under the
// save's lock, and `writtenFile` the file written (its target and key).
TVorSaveDurability WriteDocumentFile(const std::string& fileName, const TTextSource& text,
                                     const std::string& encoding, const TVorWriteOptions& options = {},
                                     TVorFileStamp* written = nullptr,
                                     std::optional<TVorKnownFile>* writtenFile = nullptr);
TVorSaveDurability WriteDocumentFile(const std::string& fileName, std::string_view utf8Text,
                                     const std::string& encoding, const TVorWriteOptions& options = {},
                                     TVorFileStamp* written = nullptr,
                                     std::optional<TVorKnownFile>* writtenFile = nullptr);

// The file-name part after the last '/'.
std::string ExtractFileName(const std::string& path);
// The folder part with a trailing '/' (empty for a bare name).
std::string ExtractFilePath(const std::string& path);

}  // namespace vor::app
