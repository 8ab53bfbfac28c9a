/*
 * Runs one highlighter over a text and reports the first broken rule as a message, with an empty
 * string for success. WalkLine checks a single line, CheckEveryLine repeats that for a whole list,
 * and CheckRescanEqualsFresh uses it twice to compare an incrementally scanned list with one
 * scanned from scratch. CheckLanguageOnText drives them all through a series of random edits. The
 * walks read stored line states, so ScanRanges must have run after the last change to the lines.
 */
#include "tests/languages/language_checks.h"

#include <memory>
#include <sstream>

#include "highlight/languages/language_scaffold.h"
#include "tests/highlight/line_store_test_util.h"

namespace vor::test {

namespace {

// Keeps printable ASCII and writes other bytes, the quote and the backslash in hex, so a line
// break shows as \xa. The loop variable is unsigned because a negative char would print as a long
// sign-extended number.
std::string Quote(const std::string& text) {
    std::ostringstream s;
    s << '"';
    for (unsigned char c : text) {
        if (c >= 32 && c < 127 && c != '"' && c != '\\') s << c;
        else s << "\\x" << std::hex << static_cast<int>(c) << std::dec;
    }
    s << '"';
    return s.str();
}

// A token may have no attribute, and a null pointer then becomes an empty name.
std::string AttributeName(TVorHighlighterAttributes* attr) { return attr != nullptr ? attr->StoredName() : ""; }

// The per-line facts a highlighter attached to a store offers beyond tokens.
struct TAttached {
    TVorCustomHighlighter& H;
    TVorEditStrings& Lines;
    // Keeps references only, so the highlighter and the lines must both outlive this object.
    TAttached(TVorCustomHighlighter& h, TVorEditStrings& lines) : H(h), Lines(lines) {
        H.AttachToLines(&Lines);
        H.SetCurrentLines(&Lines);
    }
    ~TAttached() { H.DetachFromLines(&Lines); }
};

}  // namespace

// Formats a line holding just the identifier "a" as 0:"a"/1/Identifier end 1, where the parts are
// position, text, kind and attribute.
std::string DescribeLine(const TScannedLine& line) {
    std::ostringstream s;
    for (const TScannedToken& t : line.Tokens)
        s << t.Pos << ':' << Quote(t.Text) << '/' << t.Kind << '/' << t.Attribute << ' ';
    s << "end " << line.EndPos;
    return s.str();
}

std::unique_ptr<TVorCustomHighlighter> CreateHighlighter(const TVorHighlighterClassInfo& info) {
    // A class without a creator gives null, which the checks below turn into a message of their
    // own.
    if (!info.Create) return nullptr;
    return info.Create(nullptr);
}

std::string WalkLine(TVorCustomHighlighter& h, TVorEditStrings& lines, int32_t index, TScannedLine& out) {
    const std::string text = lines.GetString(index);
    const auto len = static_cast<int32_t>(text.size());
    // Null for a highlighter that doesn't offer this interface; the check of the stored range is
    // then skipped.
    const auto* scan = dynamic_cast<const TVorLanguageScanInfo*>(&h);
    out = {};
    h.StartAtLine(index);
    int32_t expected = 0;
    bool lastEmpty = false;
    // Every token but an empty one advances, and no two empty ones follow
    // each other: a walk longer than this never ends.
    const int64_t limit = 2 * static_cast<int64_t>(len) + 4;
    while (!h.GetEol()) {
        if (static_cast<int64_t>(out.Tokens.size()) > limit)
            return "line " + std::to_string(index) + ": the walk does not end";
        const int32_t pos = h.GetTokenPos();
        const int32_t tokenLen = h.GetTokenLen();
        if (pos != expected)
            return "line " + std::to_string(index) + ": token at " + std::to_string(pos) + ", expected at " +
                   std::to_string(expected) + " (" + DescribeLine(out) + ")";
        // Has to come before the text comparison: a negative length cast to size_t becomes huge,
        // and substr would then return the whole rest of the line.
        if (tokenLen < 0 || pos + tokenLen > len)
            return "line " + std::to_string(index) + ": token at " + std::to_string(pos) + " of length " +
                   std::to_string(tokenLen) + " leaves the line of " + std::to_string(len) + " bytes";
        // One empty token is allowed, but a second at the same position would mean that Next made
        // no progress.
        if (tokenLen == 0 && lastEmpty)
            return "line " + std::to_string(index) + ": two empty tokens in a row at " + std::to_string(pos);
        lastEmpty = tokenLen == 0;
        if (h.GetToken() != text.substr(static_cast<size_t>(pos), static_cast<size_t>(tokenLen)))
            return "line " + std::to_string(index) + ": GetToken differs from the line's bytes at " +
                   std::to_string(pos);
        out.Tokens.push_back({pos, h.GetToken(), h.GetTokenKind(), AttributeName(h.GetTokenAttribute())});
        expected = pos + tokenLen;
        h.Next();
    }
    out.EndPos = h.GetTokenPos();
    // Tells two errors apart: an end token that doesn't follow the last token, and, in the next
    // check, a scan that stopped before the line's last byte.
    if (out.EndPos != expected)
        return "line " + std::to_string(index) + ": the end token is at " + std::to_string(out.EndPos) +
               ", the last token ended at " + std::to_string(expected);
    if (out.EndPos != len)
        return "line " + std::to_string(index) + ": the scan ended at " + std::to_string(out.EndPos) + " of " +
               std::to_string(len) + " (" + DescribeLine(out) + ")";
    if (scan != nullptr && h.CurrentRanges() != nullptr &&
        !scan->IsRangeValid(h.CurrentRanges()->GetRangeAt(index)))
        return "line " + std::to_string(index) + ": a range outside the language's values is stored";
    // The range scan stores the reset state for such a language's lines
    // unseen: a line must really end in the state the scan stored.
    if (!h.CarriesStateOverLines() && h.CurrentRanges() != nullptr &&
        h.GetRange() != h.CurrentRanges()->GetRangeAt(index))
        return "line " + std::to_string(index) + ": a language whose lines stand alone ends one in another state";
    return {};
}

std::string CheckEveryLine(TVorCustomHighlighter& h, TVorEditStrings& lines, std::vector<TScannedLine>* out) {
    if (out != nullptr) out->clear();
    for (int32_t i = 0; i < lines.GetCount(); ++i) {
        TScannedLine line;
        std::string error = WalkLine(h, lines, i, line);
        // Stops at the first bad line; out then holds only the lines before it.
        if (!error.empty()) return error;
        if (out != nullptr) out->push_back(std::move(line));
    }
    return {};
}

// The order matters: the states and tokens left by the incremental scan are saved first, because
// ScanAllRanges overwrites the states they are compared with.
std::string CheckRescanEqualsFresh(TVorCustomHighlighter& h, TVorEditStringList& lines) {
    if (h.NeedsRangeScan()) return "the rescan left lines unscanned";
    const int32_t n = lines.GetCount();
    std::vector<TVorRangeValue> ranges;
    for (int32_t i = 0; i < n; ++i) ranges.push_back(h.CurrentRanges()->GetRangeAt(i));
    std::vector<TScannedLine> incremental;
    if (std::string e = CheckEveryLine(h, lines, &incremental); !e.empty()) return "after the rescan: " + e;
    h.ScanAllRanges();
    for (int32_t i = 0; i < n; ++i)
        if (ranges[static_cast<size_t>(i)] != h.CurrentRanges()->GetRangeAt(i))
            return "line " + std::to_string(i) + ": the stored state differs from a full rescan's";

    TVorEditStringList copy;
    for (int32_t i = 0; i < n; ++i) copy.Add(lines.GetString(i));
    std::unique_ptr<TVorCustomHighlighter> fresh = CreateHighlighter(h.GetClassInfo());
    if (!fresh) return "the class makes no highlighter";
    std::vector<TScannedLine> full;
    {
        // Lives in its own block so that the fresh highlighter is detached as soon as its tokens
        // are collected, while both it and the copy still exist.
        TAttached attached(*fresh, copy);
        fresh->ScanRanges();
        if (std::string e = CheckEveryLine(*fresh, copy, &full); !e.empty()) return "fresh scan: " + e;
    }
    h.SetCurrentLines(&lines);
    for (int32_t i = 0; i < n; ++i) {
        const auto at = static_cast<size_t>(i);
        // Both lists have n entries here, since each CheckEveryLine call returned without an
        // error.
        if (!(incremental[at] == full[at]))
            return "line " + std::to_string(i) + " " + Quote(lines.GetString(i)) + ": after the rescan " +
                   DescribeLine(incremental[at]) + "; fresh " + DescribeLine(full[at]);
    }
    return {};
}

std::string CheckLanguageOnText(const TVorHighlighterClassInfo& info, const std::vector<std::string>& lineTexts,
                                uint32_t seed, int edits, const std::string& pieceSource) {
    std::unique_ptr<TVorCustomHighlighter> h = CreateHighlighter(info);
    if (!h) return "the class makes no highlighter";
    TVorEditStringList lines;
    for (const std::string& t : lineTexts) lines.Add(t);
    if (lines.GetCount() == 0) lines.Add("");
    // Declared after h and lines, so it is destroyed first and detaches while both are alive, on
    // the early returns too.
    TAttached attached(*h, lines);
    h->ScanRanges();
    if (std::string e = CheckEveryLine(*h, lines); !e.empty()) return info.LanguageName + ": " + e;
    // The same seed, text and piece source give the same edits, so the edit number in a message is
    // enough to replay a failure.
    std::mt19937 rng(seed);
    for (int i = 0; i < edits; ++i) {
        std::string piece;
        // An empty source leaves the piece empty and avoids a modulo by zero.
        if (!pieceSource.empty()) {
            const size_t from = rng() % pieceSource.size();
            // Asks for 1 to 12 bytes, cut short at the end of the source: with 10 bytes and from
            // at 8, the piece has at most 2.
            piece = pieceSource.substr(from, 1 + rng() % 12);
        }
        // Edits can remove the last line, so an empty list gets the piece as a new line.
        if (lines.GetCount() == 0) lines.Add(piece);
        else ApplyRandomEdit(lines, rng, [&] { return piece; });
        h->ScanRanges();
        if (std::string e = CheckRescanEqualsFresh(*h, lines); !e.empty())
            return info.LanguageName + ", edit " + std::to_string(i) + ": " + e;
    }
    return {};
}

}  // namespace vor::test
