/*
 * Builds its answers from macros set at compile time, so neither function keeps state or can fail
 * on a lookup.
 */
#include "app/frame/version_info.h"

#include <array>

#include "app/frame/version.h"

namespace vor::app {

std::string VersionsnummerLesen(int count) {
    static constexpr std::array<int, 4> fields = {VOR_VERSION_MAJOR, VOR_VERSION_MINOR, VOR_VERSION_PATCH,
                                                  VOR_VERSION_TWEAK};
    std::string result;
    for (int i = 0; i < count && i < 4; ++i) {
        // The dot goes before each field but the first, so a count of 2 gives two numbers with one
        // dot between them.
        if (i > 0) result += '.';
        result += std::to_string(fields[static_cast<size_t>(i)]);
    }
    return result;
}

std::string VersionsinfoLesen(const std::string& name) {
    if (name == "CompanyName") return VOR_COMPANY_NAME;
    if (name == "LegalCopyright") return VOR_LEGAL_COPYRIGHT;
    if (name == "ProductName") return VOR_PRODUCT_NAME;
    return {};
}

}  // namespace vor::app
