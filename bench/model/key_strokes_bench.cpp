// Key lookups over the default key map: a mix of bound keys (early and late
// in the map), unbound keys and a two-key binding.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/key_strokes.h"
#include "model/virtual_keys.h"

namespace {

using namespace vor;

// Times two lookups: from key presses to commands, and from command names to command codes. The
// first replays a prepared list of presses against the default map with one two-key binding added,
// carrying the pending first key from press to press. The second asks for each name in the command
// table.
bool SmallRun() {
    const char* small = std::getenv("VOR_BENCH_SMALL");
    return small && std::strcmp(small, "1") == 0;
}

struct TPress {
    uint16_t Key;
    TShiftState Shift;
};

std::vector<TPress> Presses(size_t count) {
    const TPress mix[] = {
        {VK_UP, {}},
        {VK_LEFT, {ssShift, ssCtrl}},
        {VK_Z, {ssCtrl}},
        {VK_END, {ssShift, ssCtrl, ssAlt}},  // last binding of the map
        {VK_A, {}},                           // typed character: no binding
        {VK_F1, {ssAlt}},
        {VK_0 + 5, {ssShift, ssAlt}},
        {VK_K, {ssCtrl}},  // starts the combination
        {VK_B, {}},        // completes it
    };
    std::vector<TPress> presses;
    presses.reserve(count);
    // The list starts over after nine presses, so press 9 is VK_UP again. The two keys of the
    // combination stay next to each other and in order.
    for (size_t i = 0; i < count; ++i) presses.push_back(mix[i % std::size(mix)]);
    return presses;
}

void BM_FindKeyCommand_DefaultMap(benchmark::State& state) {
    TVorEditKeyStrokes strokes;
    strokes.ResetDefaults();
    TVorEditKeyStroke& combo = strokes.Add();
    combo.SetKey(VK_K);
    combo.SetShift(TShiftState{ssCtrl});
    combo.SetKey2(VK_B);
    combo.SetCommand(ecBlockSetBegin);

    // Both counts are multiples of nine, so the list ends with a completed combination and not
    // with its first key alone.
    const std::vector<TPress> presses = Presses(SmallRun() ? 90 : 9000);
    for (auto _ : state) {
        TVorEditKeyStrokes* holder = nullptr;
        unsigned found = 0;
        for (const TPress& press : presses) {
            bool start = false;
            TVorEditorCommand command = ecNone;
            // After Ctrl+K has set start, holder is non-null and VK_B is tried here first as the
            // second key.
            if (holder) command = strokes.FindKeyCommand(press.Key, press.Shift, nullptr, start, true, holder);
            // Neither a command nor a started combination: the pending key is dropped and the
            // press is looked up afresh as a first key. Without a holder this is the only lookup.
            if (command == ecNone && !start) {
                if (holder) holder->ClearPendingKey();
                command = strokes.FindKeyCommand(press.Key, press.Shift, nullptr, start);
            }
            holder = start ? &strokes : nullptr;
            found += command != ecNone;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(presses.size()));
}
BENCHMARK(BM_FindKeyCommand_DefaultMap);

void BM_EditorCommandFromName(benchmark::State& state) {
    const auto table = EditorCommandNameTable();
    int64_t count = 0;
    for (auto _ : state) {
        for (const auto& entry : table) {
            // Reset for each name, and kept alive below together with the return value, so neither
            // result can be optimized away.
            int32_t command = 0;
            benchmark::DoNotOptimize(EditorCommandFromName(entry.Name, command));
            benchmark::DoNotOptimize(command);
        }
        count += static_cast<int64_t>(table.size());
    }
    state.SetItemsProcessed(count);
}
BENCHMARK(BM_EditorCommandFromName);

}  // namespace
