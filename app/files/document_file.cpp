#include "app/files/document_file.h"

#include <algorithm>
#include <cstdio>

#include "text/encoding.h"
#include "text/text_file.h"

namespace vor::app {

namespace {

std::string LowerAscii(std::string_view s) {
    std::string result(s);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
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

// The line (from 1) that holds byte offset of the text; lines end at CR
// LF, a lone CR or a lone LF, as the document splits them.
int32_t LineOfOffset(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    int32_t line = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
        } else if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n' && i + 1 < offset) ++i;
            ++line;
        }
    }
    return line;
}

}  // namespace

TDocumentText ReadDocumentFile(const std::string& fileName) {
    TDocumentText result;
    std::string bytes;
    {
        TVorEditFileReader reader(fileName);
        bytes = reader.TakeText();
    }
    result.Encoding = GuessEncoding(bytes);
    if (result.Encoding.empty() || result.Encoding == "utf8") {
        // Nothing to convert: the bytes are the text (a copy of a large
        // file would double what a load costs).
        result.Text = std::move(bytes);
    } else if (result.Encoding == "utf8bom") {
        bytes.erase(0, 3);
        result.Text = std::move(bytes);
    } else {
        result.Text = ConvertEncodingToUTF8(bytes, result.Encoding);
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

void WriteDocumentFile(const std::string& fileName, std::string_view utf8Text, const std::string& encoding) {
    std::string converted;
    std::string_view bytes = utf8Text;
    if (!IsPlainUtf8(encoding)) {
        try {
            converted = ConvertEncodingFromUTF8(utf8Text, encoding);
        } catch (const EEncodingLoss& loss) {
            const int32_t line = LineOfOffset(utf8Text, loss.Offset);
            const std::string what =
                loss.IllFormed ? "Das Byte " + ByteText(loss.CodePoint - 0xDC00) + " (keine gültige UTF-8-Folge)"
                               : "Das Zeichen \"" + Utf8Of(loss.CodePoint) + "\" (" + CodePointText(loss.CodePoint) + ")";
            throw EDocumentEncodingError(what + " in Zeile " + std::to_string(line) + " kann in der Kodierung " +
                                             encoding + " nicht gespeichert werden.",
                                         loss.CodePoint, line);
        }
        bytes = converted;
    }
    TVorEditFileWriter writer(fileName);
    writer.WriteBytes(bytes);
    writer.Commit();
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
