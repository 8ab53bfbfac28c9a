#pragma once
// The error of copying one object's settings from an object of a class that
// it cannot take them from.

#include <stdexcept>
#include <string>
#include <string_view>

namespace vor {

class EVorAssignError : public std::runtime_error {
public:
    // sourceClass is empty when there was no source at all.
    EVorAssignError(std::string_view sourceClass, std::string_view targetClass)
        : std::runtime_error("Cannot assign a " + (sourceClass.empty() ? std::string("nil") : std::string(sourceClass)) +
                             " to a " + std::string(targetClass)) {}
};

}  // namespace vor
