// The editor's real stack of text views (store, trailing-space trimmer,
// double-width and right-to-left layers, tab expander): the physical column
// of every character of a large file with tabs and CJK, and the longest-line
// query right after one edit, which must measure only the edited line.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/text/view_stack.h"
#include "text/logical_physical_convertor.h"

namespace {

using vor::test::TViewStack;

// Fills the store of a TViewStack with generated CRLF lines before timing starts, then reads and
// edits only through the top view. One benchmark converts the column of each character in the
// document, the other alternates single edits with longest-line queries and takes every edit back.
// LineCount sets the size for both, 1,000,000 lines or 10,000 in the small run.
bool Small() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0;
}

int32_t LineCount() { return Small() ? 10000 : 1000000; }

std::string Document(int32_t lines) {
    static const char* const kLines[] = {
        "\tprocedure Run; // \xE4\xB8\xAD\xE6\x96\x87",
        "\t\tx := \xE5\xAD\x97 + 1;\tnote",
        "begin\t\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA\tend;",
        "  plain ascii line without tabs",
    };
    std::string text;
    // The longest sample line is 33 bytes with its line break, so 40 per line avoids regrowing the
    // string.
    text.reserve(static_cast<size_t>(lines) * 40);
    for (int32_t i = 0; i < lines; ++i) {
        text += kLines[i % 4];
        text += "\r\n";
    }
    return text;
}

void BM_PhysicalColumnOfEveryCharacter(benchmark::State& state) {
    TViewStack s;
    s.store.SetText(Document(LineCount()));
    vor::TVorEditStrings& top = s.Top();
    vor::TVorLogicalPhysicalConvertor& conv = top.ColumnConvertor();
    int64_t characters = 0;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t line = 0; line < top.GetCount(); ++line) {
            int32_t len = 0;
            const char* text = top.GetPChar(line, len);
            const std::string_view view(text, static_cast<size_t>(len));
            // Steps by whole UTF-8 characters: in the first sample line the three-byte characters
            // start at offsets 19 and 22, passed on as columns 20 and 23.
            for (size_t i = 0; i < view.size(); i += static_cast<size_t>(vor::Utf8CharLenAt(view, i))) {
                sum += conv.LogicalToPhysicalShort(line, static_cast<int32_t>(i) + 1);
                ++characters;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(characters);
}
BENCHMARK(BM_PhysicalColumnOfEveryCharacter)->Unit(benchmark::kMillisecond);

void BM_LongestLineAfterOneEdit(benchmark::State& state) {
    TViewStack s;
    s.store.SetText(Document(LineCount()));
    vor::TVorEditStrings& top = s.Top();
    benchmark::DoNotOptimize(top.GetLengthOfLongestLine());  // everything measured once
    const int32_t count = top.GetCount();
    int32_t line = 1;
    for (auto _ : state) {
        // Scatters the edits over the document. With 10,000 lines, 1 leads to 7933 and then 1441.
        // The product can pass the int32_t range, hence int64_t, and the final + 1 keeps the
        // result within 1..count.
        line = static_cast<int32_t>((static_cast<int64_t>(line) * 7919 + 13) % count) + 1;
        top.EditInsert(1, line, "x");
        benchmark::DoNotOptimize(top.GetLengthOfLongestLine());
        // Restores the line, so the text doesn't grow from one iteration to the next.
        top.EditDelete(1, line, 1);
        benchmark::DoNotOptimize(top.GetLengthOfLongestLine());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_LongestLineAfterOneEdit);

}  // namespace
