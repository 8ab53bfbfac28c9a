/*
 * Wraps PCRE2 for searching and for building replacement text. Compile must succeed before Match,
 * and Match leaves the bounds and the group offsets that Group and Expand read afterwards. The
 * match context and the JIT stack live as long as the object, while the code and the match data
 * are replaced with each new pattern. The subject is kept as a view, so Expand reads the caller's
 * text and not a copy.
 */
#include "editor/regex_engine.h"

// Must come before the include: it maps the generic pcre2 names to the 8-bit library, whose _8
// structs the header declares.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "base/range_error.h"

namespace vor {

namespace {

// Enough for every ordinary search; a pattern that backtracks without end
// stops here (well under a second) instead of freezing the window.
constexpr uint32_t kDefaultMatchLimit = 5'000'000;
constexpr uint32_t kDefaultDepthLimit = 100'000;
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 4 * 1024 * 1024;

std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    // A negative result means that no complete message was written, so the bare number is reported
    // instead.
    if (n < 0) return "regular expression error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}

}  // namespace

EVorRegExprError::EVorRegExprError(const std::string& message, int32_t errorCode, size_t errorOffset)
    : std::runtime_error(message), errorCode_(errorCode), errorOffset_(errorOffset) {}

TVorRegExpr::TVorRegExpr() {
    matchContext_ = pcre2_match_context_create(nullptr);
    if (matchContext_ == nullptr) throw std::bad_alloc();
    pcre2_set_match_limit(matchContext_, kDefaultMatchLimit);
    pcre2_set_depth_limit(matchContext_, kDefaultDepthLimit);
}

TVorRegExpr::~TVorRegExpr() {
    Release();
    if (jitStack_ != nullptr) pcre2_jit_stack_free(jitStack_);
    pcre2_match_context_free(matchContext_);
}

// Drops what belongs to one pattern and resets the pointers, so a second call does nothing. The
// context with its limits and the JIT stack stay for the next pattern.
void TVorRegExpr::Release() {
    if (matchData_ != nullptr) pcre2_match_data_free(matchData_);
    if (code_ != nullptr) pcre2_code_free(code_);
    matchData_ = nullptr;
    code_ = nullptr;
    jit_ = false;
    groupCount_ = 0;
    haveMatch_ = false;
    subject_ = {};
}

void TVorRegExpr::SetMatchLimit(uint32_t limit) { pcre2_set_match_limit(matchContext_, limit); }

void TVorRegExpr::SetDepthLimit(uint32_t limit) { pcre2_set_depth_limit(matchContext_, limit); }

void TVorRegExpr::Compile(const std::string& pattern, uint32_t options) {
    // The code_ test matters: after a failed compile it is null, so the same pattern is compiled
    // again and reports its error again.
    if (code_ != nullptr && pattern == pattern_ && options == options_) return;
    Release();
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    if (cc == nullptr) throw std::bad_alloc();
    // CR, LF and CRLF each count as a line end for ^, $ and the dot.
    pcre2_set_newline(cc, PCRE2_NEWLINE_ANYCRLF);
    // PCRE2 accepts an offset limit in Match only if the pattern was compiled with
    // PCRE2_USE_OFFSET_LIMIT.
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP | PCRE2_USE_OFFSET_LIMIT;
    if ((options & reoCaseless) != 0) flags |= PCRE2_CASELESS;
    if ((options & reoMultiLine) != 0) flags |= PCRE2_MULTILINE;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &errorCode,
                          &errorOffset, cc);
    // Freed before the error check, so the throw below cannot leak it.
    pcre2_compile_context_free(cc);
    if (code_ == nullptr)
        throw EVorRegExprError(ErrorText(errorCode) + " (offset " + std::to_string(errorOffset) + ")", errorCode,
                               errorOffset);
    pattern_ = pattern;
    options_ = options;
    // Partial matching needs the JIT to be told about it when compiled.
    jit_ = pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD) == 0;
    if (jit_ && jitStack_ == nullptr) {
        jitStack_ = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
        // With a null callback PCRE2 takes the last argument itself as the stack. It stays
        // assigned to the context, so this is done once per object.
        if (jitStack_ != nullptr) pcre2_jit_stack_assign(matchContext_, nullptr, jitStack_);
    }
    uint32_t captures = 0;
    pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &captures);
    groupCount_ = CheckedNarrow<int32_t>(captures);
    // Sized from the pattern, so there is one offset pair for the whole match and one for each
    // group.
    matchData_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    if (matchData_ == nullptr) {
        // Without this the object would count as compiled while having no match data.
        Release();
        throw std::bad_alloc();
    }
}

TVorRegExprResult TVorRegExpr::Match(std::string_view subject, size_t start, size_t maxStart, bool partial) {
    if (code_ == nullptr) throw std::logic_error("regular expression not compiled");
    // A start equal to the size is allowed, since an empty match can lie at the very end.
    if (start > subject.size()) throw ERangeError("Range check error: match start beyond the subject");
    // Cleared first, so that after a failure or an exception Group answers with empty text and not
    // with the previous match.
    haveMatch_ = false;
    subject_ = subject;
    // Set on every call because the context outlives it; otherwise the limit of an earlier search
    // would still apply.
    pcre2_set_offset_limit(matchContext_, maxStart == std::string_view::npos ? PCRE2_UNSET : maxStart);
    // An empty view may have no data pointer; PCRE2 wants a valid one.
    const char* data = subject.data() != nullptr ? subject.data() : "";
    const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(data), subject.size(), start,
                               partial ? PCRE2_PARTIAL_HARD : 0, matchData_, matchContext_);
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(matchData_);
    if (rc >= 0 || rc == PCRE2_ERROR_PARTIAL) {
        matchStart_ = ov[0];
        matchEnd_ = ov[1];
        // \K in a look-ahead can put the start after the end; take it as empty.
        if (matchEnd_ < matchStart_) matchEnd_ = matchStart_;
        // These clamps keep start <= end <= size, which the substr in Group relies on. Offsets 5
        // and 3, for example, become the empty match 5 to 5.
        if (matchEnd_ > subject.size()) matchEnd_ = subject.size();
        if (matchStart_ > matchEnd_) matchStart_ = matchEnd_;
        haveMatch_ = rc >= 0;
        return rc >= 0 ? TVorRegExprResult::rrMatch : TVorRegExprResult::rrPartial;
    }
    switch (rc) {
        case PCRE2_ERROR_NOMATCH:
            return TVorRegExprResult::rrNoMatch;
        // Running out of a resource is a normal answer for the caller; other errors throw.
        case PCRE2_ERROR_MATCHLIMIT:
        case PCRE2_ERROR_DEPTHLIMIT:
        case PCRE2_ERROR_HEAPLIMIT:
        case PCRE2_ERROR_JIT_STACKLIMIT:
        case PCRE2_ERROR_NOMEMORY:
            return TVorRegExprResult::rrLimit;
        default:
            throw std::runtime_error("regular expression: " + ErrorText(rc));
    }
}

std::string_view TVorRegExpr::Group(int32_t n) const {
    if (!haveMatch_ || n < 0 || n > groupCount_) return {};
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(matchData_);
    const uint32_t pairs = pcre2_get_ovector_count(matchData_);
    if (static_cast<uint32_t>(n) >= pairs) return {};
    // The whole match uses the clamped bounds, while the other groups read the raw offsets and
    // need the checks below.
    if (n == 0) return subject_.substr(matchStart_, matchEnd_ - matchStart_);
    const PCRE2_SIZE s = ov[2 * n];
    const PCRE2_SIZE e = ov[2 * n + 1];
    // A group that took no part has unset offsets and gives empty text. Group 2 reads ov[4] and
    // ov[5].
    if (s == PCRE2_UNSET || e == PCRE2_UNSET || s > e || e > subject_.size()) return {};
    return subject_.substr(s, e - s);
}

std::string TVorRegExpr::Expand(std::string_view tmpl) const {
    std::string out;
    out.reserve(tmpl.size());
    const size_t n = tmpl.size();
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t i = 0; i < n; ++i) {
        const char c = tmpl[i];
        if (c == '\\' && i + 1 < n) {
            const char e = tmpl[i + 1];
            switch (e) {
                case 'n': out += '\n'; ++i; continue;
                case 'r': out += '\r'; ++i; continue;
                case 't': out += '\t'; ++i; continue;
                case '\\': out += '\\'; ++i; continue;
                case '$': out += '$'; ++i; continue;
                // Only the backslash is copied here; the next pass handles the character after it,
                // so \x stays \x.
                default: out += c; continue;
            }
        }
        if (c == '$' && i + 1 < n) {
            const char e = tmpl[i + 1];
            if (e == '$') {
                out += '$';
                ++i;
                continue;
            }
            if (e == '&') {
                out += Group(0);
                ++i;
                continue;
            }
            if (isDigit(e)) {
                int32_t group = e - '0';
                size_t used = 2;
                if (i + 2 < n && isDigit(tmpl[i + 2])) {
                    const int32_t two = group * 10 + (tmpl[i + 2] - '0');
                    // With 5 groups, $12 gives group 1 and then a literal 2; with 12 groups it
                    // gives group 12.
                    if (two <= groupCount_) {
                        group = two;
                        used = 3;
                    }
                }
                out += Group(group);
                // One less than the length used, because the loop adds the last step.
                i += used - 1;
                continue;
            }
            if (e == '{') {
                size_t j = i + 2;
                int32_t group = 0;
                bool digits = false;
                // Stopping once the number passes 99 keeps it from overflowing: ${1234} stops at
                // 123, fails the test below and is copied as written.
                while (j < n && isDigit(tmpl[j]) && group <= 99) {
                    group = group * 10 + (tmpl[j] - '0');
                    digits = true;
                    ++j;
                }
                if (digits && j < n && tmpl[j] == '}' && group <= 99) {
                    out += Group(group);
                    i = j;
                    continue;
                }
            }
        }
        // Also reached by a lone backslash or dollar at the end of the template.
        out += c;
    }
    return out;
}

}  // namespace vor
