/*
 * Numbers clipboard formats by their position in one process-wide list of names guarded by a
 * mutex: a number is the name's index plus cfFirstNamedFormat, so looking a name up again is a
 * subtraction.
 */
#include "base/clipboard_format.h"

#include <mutex>
#include <vector>

namespace vor {
namespace {

struct TRegistry {
    std::mutex lock;
    std::vector<std::string> names;  // index + cfFirstNamedFormat
};

TRegistry& Registry() {
    static TRegistry registry;
    return registry;
}

}  // namespace

TVorClipboardFormat RegisterClipboardFormat(std::string_view name) {
    if (name.empty()) return 0;
    TRegistry& r = Registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    for (size_t i = 0; i < r.names.size(); ++i)
        if (r.names[i] == name) return cfFirstNamedFormat + static_cast<TVorClipboardFormat>(i);
    // Names are only ever appended; removing or reordering them would change numbers already
    // handed out.
    r.names.emplace_back(name);
    return cfFirstNamedFormat + static_cast<TVorClipboardFormat>(r.names.size() - 1);
}

std::string ClipboardFormatName(TVorClipboardFormat format) {
    TRegistry& r = Registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    if (format < cfFirstNamedFormat || format - cfFirstNamedFormat >= r.names.size()) return std::string();
    return r.names[format - cfFirstNamedFormat];
}

}  // namespace vor
