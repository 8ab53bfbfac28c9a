// The C++ input: headers, directives (some continued), a class with inline
// members, functions with loops, strings, characters, numbers, block and
// line comments, and now and then inline assembler.

#include "bench/languages/language_inputs.h"

namespace vor::bench {
namespace {

// In a raw string the backslashes stay as written, so the generated text really holds the
// continued #define line, the '\n' and the \" escapes. Only the exact characters {N} are replaced;
// the other braces pass through unchanged.
constexpr std::string_view kCppTemplate = R"cpp(// widget_{N}.cpp: one unit of the generated project
#include <cstdint>
#include <string>
#include "widget_{N}.h"

#define WIDGET_{N}_LIMIT 1024
#define WIDGET_{N}_CLAMP(x) \
    ((x) < 0 ? 0 : ((x) > WIDGET_{N}_LIMIT ? WIDGET_{N}_LIMIT : (x)))
#if defined(DEBUG) /* debug builds only */ && DEBUG > 1
#  pragma message("widget {N}")
#endif

namespace project {

/* Widget{N} keeps a value and a name,
   and counts how often the value changed. */
class Widget{N} : public Base {
public:
    explicit Widget{N}(const std::string& name) : name_(name), value_(0), changes_(0) {}
    virtual ~Widget{N}() = default;

    int32_t Value() const { return value_; }
    void SetValue(int32_t value) {
        if (value == value_) return;  // nothing changed
        value_ = WIDGET_{N}_CLAMP(value);
        ++changes_;
    }
    static double Scale(double x) { return x * 1.5e-3 + 0x1F; }

private:
    std::string name_;
    int32_t value_;
    uint64_t changes_;
};

int Compute{N}(const int* data, unsigned long n, char sep) {
    int sum = 0;
    for (unsigned long i = 0; i < n; ++i) {
        if (data[i] % 3 == 0 && sep != '\n') sum += data[i] << 2;
        else if (data[i] >= 100 || data[i] <= -100) sum -= data[i] / 7;
        else sum ^= data[i];
    }
    const char* text = "sum of \"widget {N}\" is ready\t";
    while (*text != '\0') sum += *text++;
    switch (sum & 7) {
        case 0: return sum;
        case 1: return -sum;
        default: break;
    }
    return sum > 0 ? sum : 42UL;
}

}  // namespace project

)cpp";

// Kept apart from the main template so that its share of the text can be set on its own.
constexpr std::string_view kCppAsmTemplate = R"cpp(static int Fast{N}(int x) {
    __asm {
        mov eax, x   // load
        add eax, 1
    }
    return x + 1;
}

)cpp";

// A function is registered instead of a template because the text is put together from two
// templates. It runs anew for each request, with the size asked for.
const TBenchInputRegistrar kCppInput("C++", [](size_t bytes) {
    std::string text = RepeatTemplate(kCppTemplate, bytes);
    // A size of 1 gives exactly one copy: the empty text is shorter than 1 byte, and after the
    // first copy it no longer is. So the assembler block stands once, as Fast0, at the very end,
    // whatever the value of bytes.
    text += RepeatTemplate(kCppAsmTemplate, 1);
    return text;
});

}  // namespace
}  // namespace vor::bench
