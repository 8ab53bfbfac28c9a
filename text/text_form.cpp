#include "text/text_form.h"

#include <cstring>

#include "text/encoding.h"

namespace vor {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

const char* Find(const char* from, const char* end, char c) {
    return static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(end - from)));
}

// Every LF of [p, end) follows a CR and every CR comes before an LF: each LF
// with a CR before it takes a CR of its own, so equal counts leave no lone CR.
bool AllCrLf(const char* p, const char* end) {
    size_t lfs = 0;
    for (const char* lf = Find(p, end, '\n'); lf != nullptr; lf = Find(lf + 1, end, '\n')) {
        if (lf == p || lf[-1] != '\r') return false;
        ++lfs;
    }
    size_t crs = 0;
    for (const char* cr = Find(p, end, '\r'); cr != nullptr; cr = Find(cr + 1, end, '\r')) ++crs;
    return crs == lfs;
}

}  // namespace

std::string_view LineBreakText(TVorLineBreakKind kind) {
    if (kind == lbkLf) return "\n";
    if (kind == lbkCr) return "\r";
    return "\r\n";
}

std::string_view LineBreakName(TVorLineBreakKind kind) {
    if (kind == lbkLf) return "LF";
    if (kind == lbkCr) return "CR";
    return "CR LF";
}

TVorLineBreakScan ScanLineBreaks(std::string_view text) {
    TVorLineBreakScan scan;
    if (text.empty()) return scan;
    scan.Final = text.back() == '\n' || text.back() == '\r' ? fbYes : fbNo;
    const char* p = text.data();
    const char* end = p + text.size();
    const char* cr = Find(p, end, '\r');
    const char* lf = Find(p, end, '\n');
    if (cr == nullptr) {
        scan.Kind = lbkLf;  // also when there is no break at all
    } else if (lf == nullptr) {
        scan.Kind = lbkCr;
    } else if (lf < cr) {
        scan.Kind = lbkLf;
        scan.Mixed = true;  // the CR ends a line in another way
    } else if (cr + 1 != lf) {
        scan.Kind = lbkCr;
        scan.Mixed = true;  // so does the LF
    } else {
        scan.Kind = lbkCrLf;
        scan.Mixed = !AllCrLf(cr, end);
    }
    return scan;
}

bool BreakAfterLastLine(TVorFinalBreak final, int32_t lineCount, bool lastLineEmpty) {
    switch (final) {
    case fbNo:
        return false;
    case fbYes:
        return lineCount > 0;
    case fbUnlessEmpty:
        return lineCount > 1 || (lineCount == 1 && !lastLineEmpty);
    }
    return false;
}

TVorDecodedText DecodeText(std::string&& bytes) {
    TVorDecodedText result;
    result.Encoding = GuessEncoding(bytes);
    if (result.Encoding.empty() || result.Encoding == "utf8") {
        // Nothing to convert: the bytes are the text (a copy of a large
        // file would double what a load costs).
        result.Text = std::move(bytes);
    } else if (result.Encoding == "utf8bom") {
        // A tag may name the encoding of a file without the mark; a save
        // would then put one in front.
        if (bytes.starts_with(kUtf8Mark))
            bytes.erase(0, kUtf8Mark.size());
        else
            result.EncodingChangesAt = 0;
        result.Text = std::move(bytes);
    } else {
        result.Text = ConvertEncodingToUTF8(bytes, result.Encoding);
        result.EncodingChangesAt = FirstChangedByte(bytes, result.Text, result.Encoding);
    }
    result.Breaks = ScanLineBreaks(result.Text);
    return result;
}

}  // namespace vor
