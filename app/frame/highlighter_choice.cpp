/*
 * Picks a syntax highlighter for a document from its file name. The name is reduced to a mask such
 * as "*.pas", which is compared with the filter of each component in turn. Menu commands take the
 * same path with a made-up file name, so they need no choice logic of their own. The components
 * live as long as the chooser and editors receive plain pointers to them. Their shipped state is
 * recorded before settings are read, because writing the settings compares against it.
 */
#include "app/frame/highlighter_choice.h"

#include <QAction>

#include <algorithm>
#include <span>
#include <string_view>

#include "app/frame/main_window.h"
#include "app/settings/highlighter_settings.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_code_folding.h"
#include "editor/edit.h"
#include "highlight/languages/register_languages.h"

namespace vor::app {

namespace {

// The patterns of a filter text: the part after its last "|" (all of it
// without one).
std::string_view FilterPatterns(std::string_view filter) {
    // "Java (*.java)|*.java" gives "*.java". The result is a view into the caller's text and must
    // not outlive it.
    const size_t bar = filter.rfind('|');
    return bar == std::string_view::npos ? filter : filter.substr(bar + 1);
}

constexpr const char* kNoHighlighterCommand = "actHighlighterOhne";
constexpr const char* kNoHighlighterDummyFileName = "X.OhneEndung";

// The languages sorted by one of their names, letter case ignored.
std::vector<const TVorLanguageDescriptor*> SortedBy(const char* TVorLanguageDescriptor::*name) {
    const std::span<const TVorLanguageDescriptor* const> all = LanguageDescriptors();
    std::vector<const TVorLanguageDescriptor*> sorted(all.begin(), all.end());
    // The sort is stable: names that differ in letter case alone keep the order of the descriptor
    // list.
    std::stable_sort(sorted.begin(), sorted.end(), [name](const auto* a, const auto* b) {
        return QString::fromLatin1(a->*name).compare(QString::fromLatin1(b->*name), Qt::CaseInsensitive) < 0;
    });
    return sorted;
}

// A component of the language with its name, filter and shipped settings.
std::unique_ptr<TVorCustomHighlighter> CreateComponent(const TVorLanguageDescriptor& language) {
    // Created without an owner, so the unique_ptr alone frees it.
    std::unique_ptr<TVorCustomHighlighter> h = language.Class().Create(nullptr);
    h->SetName(language.Component);
    if (language.Filter != nullptr) h->SetDefaultFilter(language.Filter);
    h->SetEnabled(false);
    // Runs last, so what the language ships overrides the values set above.
    if (language.Ship != nullptr) language.Ship(*h);
    return h;
}

std::vector<std::unique_ptr<TVorCustomHighlighter>> CreateComponents() {
    std::vector<std::unique_ptr<TVorCustomHighlighter>> k;
    for (const TVorLanguageDescriptor* language : HighlighterChoiceOrder()) k.push_back(CreateComponent(*language));
    return k;
}

}  // namespace

std::string HighlighterMask(const std::string& fileName) {
    const size_t nameStart = fileName.rfind('/') == std::string::npos ? 0 : fileName.rfind('/') + 1;
    const size_t dot = fileName.rfind('.');
    // A dot at or before the start of the name part is no extension: in "/a.b/README" the name
    // starts at 5 and the dot is at 2, so the mask is "*".
    if (dot == std::string::npos || dot <= nameStart) return "*";
    // Lower-casing goes through QString because the name is UTF-8 and may hold letters outside
    // ASCII.
    const QString ext = QString::fromUtf8(fileName.data() + dot, static_cast<qsizetype>(fileName.size() - dot));
    return "*" + ext.toLower().toStdString();
}

bool FilterPasst(const std::string& mask, const std::string& filter) {
    const std::string_view patterns = FilterPatterns(filter);
    size_t start = 0;
    while (true) {
        // For "*.pas;*.inc" the first pass takes 0 to 5 and the second starts at 6, finds no ";"
        // and takes the rest. Blanks around a pattern are not trimmed, and an empty filter yields
        // one empty pattern.
        const size_t end = patterns.find(';', start);
        const std::string_view pattern =
            patterns.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (pattern == mask) return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

const std::vector<const TVorLanguageDescriptor*>& HighlighterChoiceOrder() {
    // Sorted once, at the first call; the returned reference stays valid afterwards.
    static const std::vector<const TVorLanguageDescriptor*> order = SortedBy(&TVorLanguageDescriptor::Component);
    return order;
}

const std::vector<const TVorLanguageDescriptor*>& HighlighterMenuOrder() {
    static const std::vector<const TVorLanguageDescriptor*> order = SortedBy(&TVorLanguageDescriptor::Command);
    return order;
}

std::string HighlighterDummyFileName(const TVorLanguageDescriptor& language) {
    // Reads the descriptor, not the component, so a filter changed by the settings file does not
    // alter the dummy name.
    const std::string_view patterns =
        FilterPatterns(language.Filter != nullptr ? language.Filter : language.ClassFilter);
    std::string_view first = patterns.substr(0, patterns.find(';'));
    // The pattern "*.java" gives "X.java".
    if (first.starts_with('*')) first.remove_prefix(1);
    return "X" + std::string(first);
}

std::string HighlighterComponent(const TVorEdit& edit) {
    const TVorCustomHighlighter* h = const_cast<TVorEdit&>(edit).GetHighlighter();
    return h == nullptr ? std::string() : h->Name();
}

QString HighlighterCommand(const TVorEdit& edit) {
    const std::string name = HighlighterComponent(edit);
    // A highlighter whose name is empty counts as none here too.
    if (name.empty()) return QString::fromLatin1(kNoHighlighterCommand);
    const TVorLanguageDescriptor* language = FindLanguageByComponent(name);
    return language != nullptr ? QString::fromLatin1(language->Command) : QString();
}

THighlighterChoice::THighlighterChoice(MainWindow& window) : window_(window), components_(CreateComponents()) {
    // Must come before ReadSettings: values from the settings file would otherwise be recorded as
    // shipped ones and no longer be seen as different when writing.
    TakeSnapshot();
}

THighlighterChoice::~THighlighterChoice() {
    // The editors go first (the main window frees them before its links);
    // any still attached hear of each component's end and drop it.
}

TVorCustomHighlighter* THighlighterChoice::ComponentNamed(const std::string& name) const {
    for (const auto& k : components_)
        if (k->Name() == name) return k.get();
    return nullptr;
}

void THighlighterChoice::HighlighterSetzen(int32_t document, const std::string& fileName) {
    if (document < 0 || document >= window_.DocumentCount()) return;
    TVorEdit* edit = window_.Editor(document);
    const std::string mask = HighlighterMask(fileName);
    TVorCustomHighlighter* chosen = nullptr;
    // The loop does not stop at a match, which is what lets the last fitting component win. With
    // no match the pointer stays null and the editor loses its highlighter.
    for (const auto& k : components_)
        if (FilterPasst(mask, k->GetDefaultFilter())) chosen = k.get();
    // Setting the one the editor has already keeps its scanned lines.
    edit->SetHighlighter(chosen);
    edit->Gutter()->CodeFoldingPart()->SetVisible(chosen != nullptr && chosen->Capabilities().Contains(hcFoldBlocks));
    // The menu shows the state of the current document, so a choice for another one leaves the
    // check marks alone.
    if (document == window_.State().AktTextfenster) {
        if (QAction* action = window_.Action(HighlighterCommand(*edit))) action->setChecked(true);
    }
}

void THighlighterChoice::TakeSnapshot() {
    shipped_.clear();
    // Entry i belongs to components_[i]; WriteSettings hands over both lists, so their order must
    // stay the same.
    for (const auto& k : components_) shipped_.push_back(HighlighterState(*k));
}

void THighlighterChoice::ReadSettings(const std::string& settingsFile) {
    // Filters read here affect later choices; an editor keeps its highlighter until
    // HighlighterSetzen runs for it again.
    ReadHighlighterSettings(components_, settingsFile);
}

void THighlighterChoice::WriteSettings(const std::string& settingsFile) {
    WriteHighlighterSettings(components_, shipped_, settingsFile);
}

void RunHighlighterCommand(MainWindow& window, const std::string& dummyName) {
    const int32_t current = window.State().AktTextfenster;
    // With no document open the index is -1 and the command does nothing.
    if (current < 0 || current >= window.DocumentCount()) return;
    window.Highlighters().HighlighterSetzen(current, dummyName);
}

// Its mask is "*.ohneendung", so the choice ends with no highlighter and a hidden fold column.
std::string NoHighlighterDummyFileName() { return kNoHighlighterDummyFileName; }

}  // namespace vor::app
