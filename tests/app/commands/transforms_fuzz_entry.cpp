/*
 * Turns one block of fuzz bytes into parameters and text, then runs the line and text transforms
 * on it and checks properties that must hold for any input, so no expected outputs are stored. The
 * entry function at the end decodes the bytes and calls the checks in turn. Each check works on
 * its own copies and returns an empty string on success or a message on failure, and the first
 * message ends the run.
 */
#include "tests/app/commands/transforms_fuzz_entry.h"

#include <QLocale>

#include <algorithm>
#include <string_view>

#include "app/commands/text_transforms.h"

namespace vor::test {

namespace {

// Every component name with markers, and one without.
constexpr std::string_view kComponents[] = {
    "VorBatHighlighter", "VorCppHighlighter", "VorCssHighlighter",  "VorHTMLHighlighter",
    "VorIniHighlighter", "VorPerlHighlighter", "VorVBHighlighter", "VorDiffHighlighter",
};

// Makes failing lines printable for a message: each line is cut to 40 bytes, and bytes outside
// printable ASCII are written as numbers. The length is tested after a line is added, so the
// result can run somewhat past 400.
std::string Describe(const TLineList& lines) {
    std::string out;
    for (const std::string& line : lines) {
        for (const char c : line.substr(0, 40)) {
            const auto b = static_cast<uint8_t>(c);
            out += b >= 32 && b < 127 ? std::string(1, c) : "\\x" + std::to_string(b);
        }
        out += " | ";
        if (out.size() > 400) break;
    }
    return out;
}

std::string CheckSort(const TLineList& lines, bool descending, const QLocale& locale) {
    TLineList sorted = lines;
    SortLines(sorted, descending, locale);
    // Both sides are put into plain byte order, independent of locale and direction, so they are
    // equal exactly when no line was lost, added or altered, duplicates included.
    TLineList a = lines;
    TLineList b = sorted;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) return "the sort is not a permutation of the lines";
    TLineList again = sorted;
    SortLines(again, descending, locale);
    if (again != sorted)
        return "sorting sorted lines changed them: " + Describe(sorted) + " became " + Describe(again);
    return {};
}

std::string CheckComments(const TLineList& lines) {
    for (const std::string_view component : kComponents) {
        const TCommentMarkers markers = KommentarZeichen(component);
        TLineList changed = lines;
        CommentLines(changed, markers);
        UncommentLines(changed, markers);
        if (changed != lines)
            return "commenting and uncommenting with the markers of " + std::string(component) + " gave " +
                   Describe(changed) + " for " + Describe(lines);
    }
    return {};
}

// Every byte but the blank, in order.
std::string NonBlanks(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c != ' ') out += c;
    return out;
}

std::string CheckWrap(const TLineList& lines, int32_t width) {
    const std::string wrapped = ZeilenUmbrechen(lines, width);
    std::string before;
    for (const std::string& line : lines) before += NonBlanks(line);
    // Splitting removes the line breaks the wrap put in, and dropping blanks hides any spaces it
    // removed, so the remaining bytes can be compared in order.
    const TLineList pieces = SplitLines(wrapped);
    std::string after;
    for (const std::string& piece : pieces) {
        after += NonBlanks(piece);
        // The width is counted in characters, not bytes, so a multi-byte letter counts once.
        if (Utf8CharCount(piece) > width)
            return "a wrapped line is longer than " + std::to_string(width) + ": " + Describe({piece});
    }
    if (after != before)
        return "the wrap to " + std::to_string(width) + " lost or moved characters of " + Describe(lines);
    return {};
}

std::string CheckTabs(const std::string& text, int32_t tabWidth) {
    const std::string out = ExpandTabs(text, tabWidth);
    if (out.find('\t') != std::string::npos) return "a tab is left";
    std::string expected;
    for (const char c : text) {
        // Each tab becomes a fixed number of spaces wherever it stands, not a jump to the next tab
        // stop: with width 3, "a\tb" becomes "a", three spaces, "b". Width 0 simply removes tabs.
        if (c == '\t') expected.append(static_cast<size_t>(tabWidth), ' ');
        else expected += c;
    }
    if (out != expected) return "tabs to spaces changed other bytes";
    return {};
}

}  // namespace

std::string CheckTransformsFuzzInput(const uint8_t* data, size_t size) {
    // Without this return the parameter byte would be read from empty input, and size - 1 would
    // wrap around.
    if (size == 0) return {};
    const uint8_t parameters = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const TLineList lines = SplitLines(text);
    // Bit 0 picks the locale, bit 1 the direction, and the upper six bits (0 to 63) both widths.
    // Byte 14 gives the German locale, descending, 14 >> 2 = 3, so wrap width 4 and tab width 3.
    const QLocale locale = (parameters & 1) ? QLocale(QLocale::C) : QLocale(QLocale::German, QLocale::Germany);
    if (std::string error = CheckSort(lines, (parameters & 2) != 0, locale); !error.empty()) return error;
    if (std::string error = CheckComments(lines); !error.empty()) return error;
    if (std::string error = CheckWrap(lines, 1 + (parameters >> 2) % 40); !error.empty()) return error;
    return CheckTabs(text, (parameters >> 2) % 9);
}

}  // namespace vor::test
