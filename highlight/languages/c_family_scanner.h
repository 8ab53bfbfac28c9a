#pragma once
// What the C family of languages scans alike: C and C++, Java, JavaScript
// and PHP write block comments, line comments and the division operator
// after a slash the same way, and all but PHP write their numbers the same
// way. One layer between the scaffold and such a language, configured by
// the language's constants.
//
// Derived provides, beside the scaffold's constants:
//   kCommentKind, kSymbolKind, and kNumberKind where it takes NumberProc;
//   kBlockCommentRange - the range inside a block comment;
// and where they differ from the defaults here:
//   kNumberSuffixes    - the bytes one of which may close a number (none);
//   kCommentTakesLineBreaks - a block comment going on from the line before
//                        takes a CR or LF it starts on instead of ending the
//                        line there (false);
// may provide kDocCommentKind and kDocCommentRange, and then "/**" opens a
// documentation comment of that kind and range; and may hide (called
// without virtual dispatch):
//   uint32_t RangeInBlockComment() const    - the range a "/*" opens
//                                             (default kBlockCommentRange);
//   uint32_t RangeAfterBlockComment() const - the range after its "*/"
//                                             (default kInitialRange).

#include <cstdint>
#include <string_view>

#include "highlight/languages/language_scaffold.h"

namespace vor {

template <class Derived, class Base = TVorCustomHighlighter>
class TVorCFamilyHighlighter : public TVorLanguageHighlighter<Derived, Base> {
    using Scaffold = TVorLanguageHighlighter<Derived, Base>;

public:
    using Scaffold::Scaffold;

    // Defaults of the constants.
    static constexpr std::string_view kNumberSuffixes = {};
    static constexpr bool kCommentTakesLineBreaks = false;

protected:
    using Scaffold::At;
    using Scaffold::Cur;
    using Scaffold::range_;
    using Scaffold::run_;
    using Scaffold::Self;
    using Scaffold::tokenKind_;

    // Defaults of the hooks Derived may hide.
    uint32_t RangeInBlockComment() const { return Derived::kBlockCommentRange; }
    uint32_t RangeAfterBlockComment() const { return Derived::kInitialRange; }

    // "0x" or "0X" with its hex digits, or a decimal number; then one suffix
    // byte where there is one.
    void NumberProc();
    // A slash: a block comment, a line comment, "/=" or the slash alone.
    void SlashProc();
    // The block comment whose "/*" is at the scan position. The opener's
    // '*' never closes it: "/*/" leaves it open.
    void OpenBlockComment();
    // A block comment going on from the line before; a line stop gives the
    // line's end token and leaves the comment open. Never inlined: a
    // language calls it from its per-token dispatch, which it would make
    // slower for every token.
    [[gnu::noinline]] void BlockCommentProc();
    // Up to and including the "*/" that closes the comment, or up to the
    // line stop with the comment left open.
    void TakeBlockCommentRest() {
        if (this->ScanPastCloser("*/")) range_ = Self().RangeAfterBlockComment();
    }

private:
    static constexpr bool IsNumberSuffix(uint8_t c) {
        for (char suffix : Derived::kNumberSuffixes)
            if (c == static_cast<uint8_t>(suffix)) return true;
        return false;
    }
};

// Defined outside the class, so that the compiler weighs inlining these as
// it weighs the languages' own handlers.

template <class Derived, class Base>
void TVorCFamilyHighlighter<Derived, Base>::NumberProc() {
    tokenKind_ = Derived::kNumberKind;
    if (Cur() == '0' && (At(run_ + 1) == 'x' || At(run_ + 1) == 'X')) {
        run_ += 2;
        this->TakeHexDigits();
    } else {
        this->TakeDecimalNumber();
    }
    if (IsNumberSuffix(Cur())) ++run_;
}

template <class Derived, class Base>
void TVorCFamilyHighlighter<Derived, Base>::SlashProc() {
    const uint8_t next = At(run_ + 1);
    if (next == '*') {
        OpenBlockComment();
    } else if (next == '/') {
        this->TakeRestOfLineAs(Derived::kCommentKind);
    } else {
        tokenKind_ = Derived::kSymbolKind;
        run_ += next == '=' ? 2 : 1;
    }
}

template <class Derived, class Base>
void TVorCFamilyHighlighter<Derived, Base>::OpenBlockComment() {
    if constexpr (requires { Derived::kDocCommentKind; }) {
        if (At(run_ + 2) == '*') {
            tokenKind_ = Derived::kDocCommentKind;
            range_ = Derived::kDocCommentRange;
            run_ += 3;
            TakeBlockCommentRest();
            return;
        }
    }
    tokenKind_ = Derived::kCommentKind;
    range_ = Self().RangeInBlockComment();
    run_ += 2;
    TakeBlockCommentRest();
}

template <class Derived, class Base>
void TVorCFamilyHighlighter<Derived, Base>::BlockCommentProc() {
    const uint8_t c = Cur();
    const bool lineBreak = Scaffold::IsLineStop(c) && c != 0;
    if (c == 0 || (lineBreak && !Derived::kCommentTakesLineBreaks)) {
        this->LineStopProc();
        return;
    }
    tokenKind_ = Derived::kCommentKind;
    if constexpr (requires { Derived::kDocCommentKind; })
        if (range_ == Derived::kDocCommentRange) tokenKind_ = Derived::kDocCommentKind;
    if (lineBreak) ++run_;
    TakeBlockCommentRest();
}

}  // namespace vor
