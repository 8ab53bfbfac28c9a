#include "app/files/document_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "app/files/file_error_text.h"
#include "text/encoding.h"
#include "text/line_limit.h"
#include "text/saving/file_io.h"
#include "text/saving/text_file.h"
#include "text/saving/wait_bound.h"
#include "text/text_form.h"

namespace vor::app {

namespace {

std::string LowerAscii(std::string_view s) {
    std::string result(s);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::string UpperAscii(std::string_view s) {
    std::string result(s);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

// Encodings whose text is already the document's UTF-8 as it stands.
bool IsPlainUtf8(std::string_view encoding) {
    const std::string lower = LowerAscii(encoding);
    return lower.empty() || lower == "utf8" || lower == "utf-8";
}

std::string CodePointText(char32_t cp) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
    return buffer;
}

std::string ByteText(char32_t byte) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned>(byte & 0xFF));
    return buffer;
}

// The UTF-8 bytes of one code point (for the message).
std::string Utf8Of(char32_t cp) {
    std::string s;
    AppendUtf8(s, cp);
    return s;
}

}  // namespace

TDocumentText ReadDocumentFile(const std::string& fileName, int64_t maxLineBytes) {
    // Its waits for the file share one allowance (an opening's, where it runs in one).
    const TVorWaitAllowance waits(fileName);
    std::string bytes;
    std::optional<TVorKnownFile> file;
    TVorFileStamp stamp;
    {
        TVorEditFileReader reader(fileName, maxLineBytes);
        file = reader.File();
        stamp = reader.Stamp();
        bytes = reader.TakeText();
    }
    TVorDecodedText decoded = DecodeText(std::move(bytes));
    // The reader refuses a line that is too long in the file's bytes; a text
    // that grew when it was decoded, or whose lines the reader could not
    // follow (UTF-16, a named encoding), is measured here.
    if (HasLineLongerThan(decoded.Text, maxLineBytes))
        throw EVorFileError("Cannot read file \"" + fileName + "\": a line is too long", ffLineTooLong);
    TDocumentText result;
    result.File = std::move(file);
    result.Stamp = stamp;
    result.Text = std::move(decoded.Text);
    result.Encoding = std::move(decoded.Encoding);
    // An empty file gives nothing to guess from: it is UTF-8, which is how
    // it is written back (as nothing), and the status bar can say so.
    if (result.Encoding.empty()) result.Encoding = "utf8";
    result.LineBreak = decoded.Breaks.Kind;
    result.FinalBreak = decoded.Breaks.Final;
    if (decoded.Breaks.Mixed) {
        result.SaveChanges = "Die Zeilen der Datei enden mit unterschiedlichen Zeilenumbrüchen; beim Speichern endet "
                             "jede Zeile mit " + std::string(LineBreakName(result.LineBreak)) + " wie die erste.";
    }
    if (decoded.EncodingChangesAt) {
        if (!result.SaveChanges.empty()) result.SaveChanges += "\r\n";
        result.SaveChanges += "Ab Byte " + std::to_string(*decoded.EncodingChangesAt + 1) + " ergibt die Kodierung " +
                              UpperAscii(result.Encoding) + " beim Speichern andere Bytes, als die Datei enthält.";
    }
    return result;
}

void ReplaceTabsBySpaces(std::string& text, int32_t tabWidth) {
    if (text.find('\t') == std::string::npos) return;
    const std::string spaces(static_cast<size_t>(std::max<int32_t>(tabWidth, 0)), ' ');
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c == '\t')
            result += spaces;
        else
            result += c;
    }
    text = std::move(result);
}

namespace {

// The line (from 1) of a byte offset into a text handed out in pieces (a CR
// LF may be cut between two pieces).
int32_t LineOfOffset(const TTextSource& text, size_t offset) {
    int32_t line = 1;
    size_t at = 0;
    bool afterCr = false;
    text([&](std::string_view piece) {
        for (const char c : piece) {
            if (at >= offset) return;
            ++at;
            if (c == '\n') {
                if (!afterCr) ++line;
                afterCr = false;
            } else {
                afterCr = c == '\r';
                if (afterCr) ++line;
            }
        }
    });
    return line;
}

[[noreturn]] void ThrowEncodingError(const EEncodingLoss& loss, int32_t line, const std::string& encoding) {
    const std::string what = loss.IllFormed ? "Das Byte " + ByteText(loss.CodePoint - 0xDC00) +
                                                  " (keine gültige UTF-8-Folge)"
                                            : "Das Zeichen \"" + Utf8Of(loss.CodePoint) + "\" (" +
                                                  CodePointText(loss.CodePoint) + ")";
    throw EDocumentEncodingError(
        what + " in Zeile " + std::to_string(line) + " kann in der Kodierung " + encoding + " nicht gespeichert werden.",
        loss.CodePoint, line);
}

// A character that does not convert, at a byte offset of the whole text.
struct TLossAt {
    EEncodingLoss Loss;
    size_t Offset;
};

// Converts a text in pieces of about kPieceSize, each cut after a line feed
// (a longer line stays whole), and hands each converted piece to `out`
// (none: only checks that everything converts). Memory stays at a piece's
// size whatever the size of the text.
class TPieceConverter {
public:
    static constexpr size_t kPieceSize = size_t{1} << 20;

    TPieceConverter(const std::string& encoding, const TTextSink& out)
        : encoding_(encoding), out_(out), markSize_(ConvertEncodingFromUTF8("", encoding).size()) {}

    void Add(std::string_view piece) {
        pending_.append(piece);
        if (pending_.size() >= kPieceSize) Emit(false);
    }
    void Finish() { Emit(true); }

private:
    void Emit(bool last) {
        size_t cut = pending_.size();
        if (!last) {
            const size_t lf = pending_.rfind('\n');
            if (lf == std::string::npos) return;
            cut = lf + 1;
        }
        if (cut == 0 && !first_) return;
        const std::string_view text(pending_.data(), cut);
        std::string out;
        try {
            out = ConvertEncodingFromUTF8(text, encoding_);
        } catch (const EEncodingLoss& loss) {
            throw TLossAt{loss, bytesBefore_ + loss.Offset};
        }
        // Every piece but the first would repeat the byte-order mark.
        const size_t skip = first_ ? 0 : std::min(markSize_, out.size());
        if (out_) out_(std::string_view(out).substr(skip));
        bytesBefore_ += cut;
        first_ = false;
        pending_.erase(0, cut);
    }

    const std::string& encoding_;
    const TTextSink& out_;
    size_t markSize_;
    std::string pending_;
    size_t bytesBefore_ = 0;
    bool first_ = true;
};

void ConvertInPieces(const TTextSource& text, const std::string& encoding, const TTextSink& out) {
    try {
        TPieceConverter converter(encoding, out);
        text([&](std::string_view piece) { converter.Add(piece); });
        converter.Finish();
    } catch (const TLossAt& at) {
        // Lines are counted only now: a save that converts never pays for it.
        ThrowEncodingError(at.Loss, LineOfOffset(text, at.Offset), encoding);
    }
}

// The length of the text in the encoding (it converts: a save checked it).
int64_t EncodedSize(const TTextSource& text, const std::string& encoding) {
    int64_t size = 0;
    const TTextSink count = [&size](std::string_view piece) { size += static_cast<int64_t>(piece.size()); };
    if (IsPlainUtf8(encoding)) {
        text(count);
    } else if (!ConvertsPiecewise(encoding)) {
        std::string whole;
        text([&](std::string_view piece) { whole.append(piece); });
        size = static_cast<int64_t>(ConvertEncodingFromUTF8(whole, encoding).size());
    } else {
        ConvertInPieces(text, encoding, count);
    }
    return size;
}

// A save that failed for want of room, where it went in place (as the
// writer tells, EVorFileError::InPlace): with the room its copies of the
// old and the new content take where they go (beside the file, the file's
// growth too, or the cache folder), and the room there is. None where it
// did not go in place.
std::optional<EDocumentNoRoom> NoRoom(const EVorFileError& e, const std::string& fileName, const TTextSource& text,
                                      const std::string& encoding) {
    char* real = ::realpath(fileName.c_str(), nullptr);
    const std::string target = real != nullptr ? real : fileName;
    std::free(real);
    const std::string folder = ExtractFilePath(target);
    struct stat st {};
    if (e.InPlace == ipNot || folder.empty() || ::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const bool beside = ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    std::string cache;
    const fileio::TFdGuard cacheFd(beside ? -1 : fileio::OpenCacheFolder(false, nullptr, &cache));
    const std::string copies = beside ? folder : cache;
    struct statvfs disk {};
    if (copies.empty() || ::statvfs(copies.c_str(), &disk) != 0) return std::nullopt;
    const int64_t old = st.st_size;
    const int64_t fresh = EncodedSize(text, encoding);
    const int64_t needed = old + fresh + (beside ? std::max<int64_t>(fresh - old, 0) : 0);
    const auto room = static_cast<int64_t>(std::min<unsigned long long>(
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize, INT64_MAX));
    return EDocumentNoRoom(e, needed, room, beside ? std::string() : copies);
}

TVorSaveDurability WriteThrough(const std::string& fileName, const TTextSource& text, const std::string& encoding,
                                const TVorWriteOptions& options, TVorFileStamp* written,
                                std::optional<TVorKnownFile>* writtenFile) {
    const auto commit = [&](TVorEditFileWriter& writer) {
        const TVorSaveDurability durability = writer.Commit();
        if (written != nullptr) *written = writer.WrittenStamp();
        if (writtenFile != nullptr) *writtenFile = writer.WrittenFile();
        return durability;
    };
    if (IsPlainUtf8(encoding)) {
        TVorEditFileWriter writer(fileName, options);
        text([&](std::string_view piece) { writer.WriteBytes(piece); });
        return commit(writer);
    }
    if (!ConvertsPiecewise(encoding)) {
        // An encoding of iconv's may keep a state across the text: convert
        // it whole, before the file is touched.
        std::string whole;
        text([&](std::string_view piece) { whole.append(piece); });
        std::string converted;
        try {
            converted = ConvertEncodingFromUTF8(whole, encoding);
        } catch (const EEncodingLoss& loss) {
            ThrowEncodingError(loss, LineOfOffset(text, loss.Offset), encoding);
        }
        whole = std::string();
        TVorEditFileWriter writer(fileName, options);
        writer.WriteBytes(converted);
        return commit(writer);
    }
    TVorEditFileWriter writer(fileName, options);
    // Written in place, the file's own bytes change as the pieces go out:
    // check that the whole text converts before the first one does.
    if (writer.WritesInPlace()) ConvertInPieces(text, encoding, {});
    ConvertInPieces(text, encoding, [&writer](std::string_view piece) { writer.WriteBytes(piece); });
    return commit(writer);
}

}  // namespace

TVorSaveDurability WriteDocumentFile(const std::string& fileName, const TTextSource& text,
                                     const std::string& encoding, const TVorWriteOptions& options,
                                     TVorFileStamp* written, std::optional<TVorKnownFile>* writtenFile) {
    // Its waits for the file share one allowance (a save's, where it runs in one).
    const TVorWaitAllowance waits(fileName);
    try {
        return WriteThrough(fileName, text, encoding, options, written, writtenFile);
    } catch (const EVorFileError& e) {
        if (!ForWantOfRoom(e)) throw;
        if (std::optional<EDocumentNoRoom> room = NoRoom(e, fileName, text, encoding)) throw *room;
        throw;
    }
}

TVorSaveDurability WriteDocumentFile(const std::string& fileName, std::string_view utf8Text,
                                     const std::string& encoding, const TVorWriteOptions& options,
                                     TVorFileStamp* written, std::optional<TVorKnownFile>* writtenFile) {
    return WriteDocumentFile(fileName, [utf8Text](const TTextSink& sink) { sink(utf8Text); }, encoding, options,
                             written, writtenFile);
}

std::string ExtractFileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFilePath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace vor::app
