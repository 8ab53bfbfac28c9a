/*
 * Loads and saves the highlighters' filters and attributes, one settings key per highlighter. Two
 * small stores adapt the settings reader and writer to the interface through which attributes load
 * and save themselves. HighlighterState takes a snapshot for comparison, and
 * WriteHighlighterSettings writes only what differs from it. The snapshots must therefore be taken
 * before ReadHighlighterSettings changes the components; otherwise the person's own values would
 * pass for shipped ones and not be written.
 */
#include "app/settings/highlighter_settings.h"

#include <limits>
#include <optional>

#include "app/settings/settings_file.h"
#include "highlight/highlighter_base.h"

namespace vor {

namespace {

// Reading and writing both build the key here, so a highlighter with another Name() no longer
// finds its stored values.
std::string ComponentPath(const TVorCustomHighlighter& h) { return std::string(kHighlighterPath) + "/" + h.Name(); }

// The attributes' integer values over the settings file. Every number of the
// file is a signed 32-bit value; colours and styles are their unsigned bit
// patterns, so the sign is dropped on reading and put back on writing.
class TReaderStore : public TVorAttributeSettingsStore {
public:
    explicit TReaderStore(const TSettingsReader& reader) : reader_(reader) {}
    bool ReadInteger(const std::string& key, const std::string& name, int64_t& value) const override {
        const std::optional<int32_t> stored = reader_.StoredInteger(key, name);
        if (!stored) return false;
        // The step through uint32_t keeps the bit pattern: a stored -1 becomes 4294967295, where a
        // direct widening would stay -1. A missing entry leaves the value untouched.
        value = static_cast<int64_t>(static_cast<uint32_t>(*stored));
        return true;
    }
    void WriteInteger(const std::string&, const std::string&, int64_t) override {}

private:
    const TSettingsReader& reader_;
};

class TWriterStore : public TVorAttributeSettingsStore {
public:
    explicit TWriterStore(TSettingsWriter& writer) : writer_(writer) {}
    bool ReadInteger(const std::string&, const std::string&, int64_t&) const override { return false; }
    void WriteInteger(const std::string& key, const std::string& name, int64_t value) override {
        // The reverse of reading: 4294967295 goes back to -1. Bits above the lower 32 are dropped.
        writer_.Integer(key, name, static_cast<int32_t>(static_cast<uint32_t>(value)));
    }

private:
    TSettingsWriter& writer_;
};

// These values decide whether an attribute counts as changed; a difference in anything else does
// not cause it to be saved.
TAttributeState AttributeState(const TVorHighlighterAttributes& a) {
    return {a.StoredName(), a.Background(), a.Foreground(), a.Style().Bits(), a.StyleMask().Bits()};
}

}  // namespace

THighlighterState HighlighterState(const TVorCustomHighlighter& highlighter) {
    THighlighterState state;
    state.Filter = highlighter.GetDefaultFilter();
    for (int32_t i = 0; i < highlighter.GetAttributeCount(); ++i)
        state.Attribute.push_back(AttributeState(*highlighter.GetAttribute(i)));
    return state;
}

void ReadHighlighterSettings(std::span<const std::unique_ptr<TVorCustomHighlighter>> components,
                                   const std::string& fileName) {
    const TSettingsReader reader(fileName);
    const TReaderStore store(reader);
    for (const auto& h : components) {
        const std::string key = ComponentPath(*h);
        // A filter is one line of text of sensible length.
        const std::string filter = reader.String(key, "DefaultFilter", h->GetDefaultFilter());
        // A filter that is too long or contains a line break is passed over, and the highlighter
        // keeps the one it has.
        if (filter.size() <= kMaxFilterLength && filter.find_first_of("\r\n") == std::string::npos)
            h->SetDefaultFilter(filter);
        for (int32_t i = 0; i < h->GetAttributeCount(); ++i) h->GetAttribute(i)->LoadFromRegistry(store, key);
    }
}

void WriteHighlighterSettings(std::span<const std::unique_ptr<TVorCustomHighlighter>> components,
                                       std::span<const THighlighterState> shipped, const std::string& fileName) {
    TSettingsWriter writer(fileName, true);
    TWriterStore store(writer);
    // Components and snapshots are matched by position, so both must be in the same order. Those
    // beyond the shorter of the two are not written.
    for (size_t n = 0; n < components.size() && n < shipped.size(); ++n) {
        const TVorCustomHighlighter& h = *components[n];
        const THighlighterState& before = shipped[n];
        const std::string key = ComponentPath(h);
        if (h.GetDefaultFilter() != before.Filter) writer.String(key, "DefaultFilter", h.GetDefaultFilter());
        for (int32_t i = 0; i < h.GetAttributeCount(); ++i) {
            const TVorHighlighterAttributes& a = *h.GetAttribute(i);
            const auto index = static_cast<size_t>(i);
            // An attribute without a counterpart in the snapshot is saved, as there is nothing to
            // compare it with.
            if (index < before.Attribute.size() && before.Attribute[index] == AttributeState(a)) continue;
            a.SaveToRegistry(store, key);
        }
    }
    // Comes after the loop, so an exception while values are being gathered skips the commit.
    writer.Commit();
}

}  // namespace vor
