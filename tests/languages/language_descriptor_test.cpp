// Every language's descriptor against its class and against the others:
// what the program derives its components, commands and comment markers
// from must name a class that is registered, installs the descriptor's
// filter and reports what it is, and names that tell the languages apart.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <typeinfo>

#include "highlight/ascii_case.h"
#include "highlight/fold_highlighter.h"
#include "highlight/languages/register_languages.h"

namespace vor {
namespace {

std::string Lower(std::string_view text) {
    std::string out;
    for (const char c : text) out += AsciiLower(c);
    return out;
}

// A filter's patterns are "*." and a lower-case extension (the choice
// compares them with the lower-cased extension of a file name), and there
// is at least one.
void ExpectPatterns(std::string_view filter) {
    const size_t bar = filter.rfind('|');
    ASSERT_NE(bar, std::string_view::npos) << filter;
    std::string_view patterns = filter.substr(bar + 1);
    ASSERT_FALSE(patterns.empty()) << filter;
    while (true) {
        const size_t end = patterns.find(';');
        const std::string_view pattern = patterns.substr(0, end);
        EXPECT_TRUE(pattern.starts_with("*.") && pattern.size() > 2) << pattern << " in " << filter;
        EXPECT_EQ(pattern, Lower(pattern)) << filter;
        if (end == std::string_view::npos) break;
        patterns.remove_prefix(end + 1);
    }
}

TEST(LanguageDescriptors, EachNamesARegisteredClassThatInstallsItsFilter) {
    RegisterLanguageHighlighters();
    const int32_t registered = HighlighterList().Count();
    RegisterLanguageHighlighters();
    EXPECT_EQ(HighlighterList().Count(), registered);

    for (const TVorLanguageDescriptor* language : LanguageDescriptors()) {
        ASSERT_NE(language, nullptr);
        SCOPED_TRACE(language->Component);
        const TVorHighlighterClassInfo& info = language->Class();
        ASSERT_FALSE(info.LanguageName.empty());
        // Found by its language name in any letter case.
        EXPECT_EQ(HighlighterList().FindByLanguageName(Lower(info.LanguageName)), &info);
        ASSERT_TRUE(info.Create);
        const std::unique_ptr<TVorCustomHighlighter> h = info.Create(nullptr);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(&h->GetClassInfo(), &info);
        EXPECT_EQ(h->GetInstanceLanguageName(), info.LanguageName);
        EXPECT_EQ(h->Capabilities(), info.Capabilities);
        EXPECT_TRUE(h->Capabilities().Contains(hcRegistrySettings));
        // The fold column shows exactly for the classes that fold.
        EXPECT_EQ(h->Capabilities().Contains(hcFoldBlocks),
                  dynamic_cast<TVorCustomFoldHighlighter*>(h.get()) != nullptr);
        ASSERT_NE(language->ClassFilter, nullptr);
        EXPECT_EQ(h->GetDefaultFilter(), language->ClassFilter);
        EXPECT_EQ(h->DefaultFilterInitialValue(), language->ClassFilter);
    }
}

TEST(LanguageDescriptors, WhatTheProgramShipsIsWellFormed) {
    for (const TVorLanguageDescriptor* language : LanguageDescriptors()) {
        SCOPED_TRACE(language->Component);
        EXPECT_TRUE(std::string_view(language->Component).starts_with("Vor"));
        EXPECT_TRUE(std::string_view(language->Command).starts_with("actHighlighter"));
        EXPECT_NE(std::string_view(language->Caption), "");
        // Every language can be chosen by a file name: its component has
        // patterns, its own or the class's.
        if (*language->ClassFilter != '\0') ExpectPatterns(language->ClassFilter);
        if (language->Filter != nullptr) ExpectPatterns(language->Filter);
        EXPECT_TRUE(language->Filter != nullptr || *language->ClassFilter != '\0');
        // An end marker needs a start marker.
        ASSERT_NE(language->CommentStart, nullptr);
        ASSERT_NE(language->CommentEnd, nullptr);
        EXPECT_TRUE(*language->CommentEnd == '\0' || *language->CommentStart != '\0');
        // The shipped settings apply to the class's instance, and only to it.
        if (language->Ship != nullptr) {
            const std::unique_ptr<TVorCustomHighlighter> h = language->Class().Create(nullptr);
            EXPECT_NO_THROW(language->Ship(*h));
            for (const TVorLanguageDescriptor* other : LanguageDescriptors()) {
                if (&other->Class() == &language->Class()) continue;
                const std::unique_ptr<TVorCustomHighlighter> wrong = other->Class().Create(nullptr);
                EXPECT_THROW(language->Ship(*wrong), std::bad_cast) << other->Component;
            }
        }
    }
}

TEST(LanguageDescriptors, NamesTellTheLanguagesApart) {
    std::set<std::string> languageNames, components, commands, captions;
    std::set<const TVorHighlighterClassInfo*> classes;
    for (const TVorLanguageDescriptor* language : LanguageDescriptors()) {
        SCOPED_TRACE(language->Component);
        EXPECT_TRUE(classes.insert(&language->Class()).second);
        EXPECT_TRUE(languageNames.insert(Lower(language->Class().LanguageName)).second);
        // Components and commands compare without letter case where the
        // program sorts them.
        EXPECT_TRUE(components.insert(Lower(language->Component)).second);
        EXPECT_TRUE(commands.insert(Lower(language->Command)).second);
        EXPECT_TRUE(captions.insert(language->Caption).second);
        EXPECT_EQ(FindLanguageByComponent(language->Component), language);
    }
    EXPECT_EQ(FindLanguageByComponent(""), nullptr);
    EXPECT_EQ(FindLanguageByComponent("vorcpphighlighter"), nullptr);
}

}  // namespace
}  // namespace vor
