#include "base/clipboard_format.h"

#include <mutex>
#include <vector>

namespace vor {
namespace {

bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

struct TRegistry {
    std::mutex lock;
    std::vector<std::string> names;  // index + VorClipboardFormatFirstRegistered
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
        if (SameNameIgnoringAsciiCase(r.names[i], name))
            return VorClipboardFormatFirstRegistered + static_cast<TVorClipboardFormat>(i);
    r.names.emplace_back(name);
    return VorClipboardFormatFirstRegistered + static_cast<TVorClipboardFormat>(r.names.size() - 1);
}

std::string ClipboardFormatName(TVorClipboardFormat format) {
    if (format == VorClipboardFormatText) return "text/plain";
    TRegistry& r = Registry();
    const std::lock_guard<std::mutex> guard(r.lock);
    if (format < VorClipboardFormatFirstRegistered) return std::string();
    const size_t index = format - VorClipboardFormatFirstRegistered;
    return index < r.names.size() ? r.names[index] : std::string();
}

}  // namespace vor
