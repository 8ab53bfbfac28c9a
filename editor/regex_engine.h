#pragma once
// The regular-expression engine of the search: PCRE2 (8-bit) in UTF mode that
// tolerates invalid UTF-8 in the subject, compiled with JIT when available,
// with match and depth limits so that a pathological pattern ends with a
// status instead of running for ever. Offsets are 0-based byte offsets.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;
struct pcre2_real_jit_stack_8;

namespace vor {

// A pattern that does not compile: the engine's message and the byte offset
// in the pattern where it stopped.
class EVorRegExprError : public std::runtime_error {
public:
    EVorRegExprError(const std::string& message, int32_t errorCode, size_t errorOffset);
    int32_t ErrorCode() const { return errorCode_; }
    size_t ErrorOffset() const { return errorOffset_; }

private:
    int32_t errorCode_;
    size_t errorOffset_;
};

enum class TVorRegExprResult : uint8_t {
    rrMatch,     // a complete match
    rrNoMatch,   // none
    rrPartial,   // the subject ended while a match was still possible (partial mode only)
    rrLimit,     // the match or depth limit (or the JIT stack) was exhausted
};

// Compile options.
constexpr uint32_t reoCaseless = 1;   // case-insensitive (Unicode case folding)
constexpr uint32_t reoMultiLine = 2;  // ^ and $ also at line breaks inside the subject

class TVorRegExpr {
public:
    TVorRegExpr();
    ~TVorRegExpr();
    TVorRegExpr(const TVorRegExpr&) = delete;
    TVorRegExpr& operator=(const TVorRegExpr&) = delete;

    // Compiles `pattern` (only when it or the options differ from the
    // compiled ones); throws EVorRegExprError when it does not compile.
    void Compile(const std::string& pattern, uint32_t options);
    bool IsCompiled() const { return code_ != nullptr; }
    bool UsesJit() const { return jit_; }

    // Searches `subject` from byte `start` (<= subject.size()). A match must
    // start at or before `maxStart` (npos: anywhere). With `partial`, reaching
    // the subject's end while a match is still possible answers rrPartial.
    // The subject must stay alive until the match is no longer used.
    TVorRegExprResult Match(std::string_view subject, size_t start, size_t maxStart = std::string_view::npos,
                            bool partial = false);

    // Bounds of the last complete match (or, after rrPartial, of the partial
    // one).
    size_t MatchStart() const { return matchStart_; }
    size_t MatchEnd() const { return matchEnd_; }
    // Number of capture groups of the compiled pattern (without group 0).
    int32_t GroupCount() const { return groupCount_; }

    // The replacement template expanded for the last complete match: $0-$99
    // and ${n} give group n (empty when it did not take part; two digits only
    // when that group exists), $& the whole match, $$ a dollar; \n LF, \r CR,
    // \t TAB, \\ a backslash, \$ a dollar; anything else stays as written.
    std::string Expand(std::string_view tmpl) const;

    // Limits (defaults as the editor uses them; tests may lower them).
    void SetMatchLimit(uint32_t limit);
    void SetDepthLimit(uint32_t limit);

private:
    void Release();
    std::string_view Group(int32_t n) const;

    pcre2_real_code_8* code_ = nullptr;
    pcre2_real_match_data_8* matchData_ = nullptr;
    pcre2_real_match_context_8* matchContext_ = nullptr;
    pcre2_real_jit_stack_8* jitStack_ = nullptr;
    bool jit_ = false;
    std::string pattern_;
    uint32_t options_ = 0;
    int32_t groupCount_ = 0;
    std::string_view subject_;
    bool haveMatch_ = false;
    size_t matchStart_ = 0;
    size_t matchEnd_ = 0;
};

}  // namespace vor
