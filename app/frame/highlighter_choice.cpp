#include "app/frame/highlighter_choice.h"

#include <QAction>

#include <array>

#include "app/frame/main_window.h"
#include "app/settings/highlighter_settings.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_code_folding.h"
#include "editor/edit.h"
#include "highlight/languages/bat_highlighter.h"
#include "highlight/languages/cpp_highlighter.h"
#include "highlight/languages/css_highlighter.h"
#include "highlight/languages/diff_highlighter.h"
#include "highlight/languages/html_highlighter.h"
#include "highlight/languages/ini_highlighter.h"
#include "highlight/languages/java_highlighter.h"
#include "highlight/languages/jscript_highlighter.h"
#include "highlight/languages/perl_highlighter.h"
#include "highlight/languages/php_highlighter.h"
#include "highlight/languages/po_highlighter.h"
#include "highlight/languages/python_highlighter.h"
#include "highlight/languages/sql_highlighter.h"
#include "highlight/languages/vb_highlighter.h"
#include "highlight/languages/xml_language_highlighter.h"
#include "highlight/pascal_highlighter.h"

namespace vor::app {

std::string HighlighterMaske(const std::string& fileName) {
    const size_t nameStart = fileName.rfind('/') == std::string::npos ? 0 : fileName.rfind('/') + 1;
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot <= nameStart) return "*";
    const QString ext = QString::fromUtf8(fileName.data() + dot, static_cast<qsizetype>(fileName.size() - dot));
    return "*" + ext.toLower().toStdString();
}

bool FilterPasst(const std::string& mask, const std::string& filter) {
    const size_t bar = filter.rfind('|');
    const std::string_view patterns =
        bar == std::string::npos ? std::string_view(filter) : std::string_view(filter).substr(bar + 1);
    size_t start = 0;
    while (true) {
        const size_t end = patterns.find(';', start);
        const std::string_view pattern =
            patterns.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (pattern == mask) return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

namespace {

constexpr std::array<THighlighterEintrag, 16> kEintraege{{
    {"VorBatHighlighter", CommandId::HighlighterBatch, "X.bat"},
    {"VorCppHighlighter", CommandId::HighlighterCPP, "X.c"},
    {"VorCssHighlighter", CommandId::HighlighterCasStyl, "X.css"},
    {"VorDiffHighlighter", CommandId::HighlighterDiff, "X.diff"},
    {"VorHTMLHighlighter", CommandId::HighlighterHTML, "X.html"},
    {"VorIniHighlighter", CommandId::HighlighterINI, "X.ini"},
    {"VorJavaHighlighter", CommandId::HighlighterJava, "X.java"},
    {"VorJScriptHighlighter", CommandId::HighlighterJavaScript, "X.js"},
    {"VorPasHighlighter", CommandId::HighlighterPascal, "X.pas"},
    {"VorPerlHighlighter", CommandId::HighlighterPerl, "X.pl"},
    {"VorPHPHighlighter", CommandId::HighlighterPHP, "X.php"},
    {"VorPoHighlighter", CommandId::HighlighterPO, "X.po"},
    {"VorPythonHighlighter", CommandId::HighlighterPython, "X.py"},
    {"VorSQLHighlighter", CommandId::HighlighterSQL, "X.sql"},
    {"VorVBHighlighter", CommandId::HighlighterVB, "X.bas"},
    {"VorXMLHighlighter", CommandId::HighlighterXML, "X.xml"},
}};

constexpr const char* kOhneDummyname = "X.OhneEndung";

// The colours of the shipped settings ($BBGGRR).
constexpr TColor kOrange = 0x0066FF;
constexpr TColor kGruen = 0x009F00;
constexpr TColor kHellblau = 0xFF8000;
constexpr TColor kBlaugruen = 0xC8AB37;

enum class TStil : uint8_t { Bleibt, Fett, Leer };

void Setze(TVorHighlighterAttributes* attr, TColor foreground, TStil stil = TStil::Bleibt) {
    attr->SetForeground(foreground);
    if (stil == TStil::Fett) attr->SetStyle(TFontStyles{fsBold});
    if (stil == TStil::Leer) attr->SetStyle(TFontStyles{});
}

// Comment orange bold, key green: what nearly every language shares.
template <class H>
void KommentarUndSchluessel(H& h) {
    Setze(h.CommentAttri(), kOrange, TStil::Fett);
    Setze(h.KeyAttri(), kGruen);
}

// The settings the main window ships on each component.
void Bat(TVorBatHighlighter& h) {
    KommentarUndSchluessel(h);
    Setze(h.NumberAttri(), kHellblau, TStil::Fett);
    Setze(h.VariableAttri(), clRed);
}

void Cpp(TVorCppHighlighter& h) {
    KommentarUndSchluessel(h);
    Setze(h.DirecAttri(), clFuchsia);
    Setze(h.NumberAttri(), kHellblau, TStil::Fett);
    Setze(h.SpaceAttri(), clNone);
    Setze(h.StringAttri(), clHighlight);
    Setze(h.SymbolAttri(), clRed);
}

void Css(TVorCssHighlighter& h) {
    Setze(h.CommentAttri(), kOrange, TStil::Fett);
    Setze(h.IdentifierAttri(), kGruen, TStil::Fett);
    Setze(h.KeyAttri(), kHellblau, TStil::Leer);
    Setze(h.StringAttri(), clRed);
    Setze(h.SymbolAttri(), clRed);
}

void Html(TVorHTMLHighlighter& h) {
    KommentarUndSchluessel(h);
    Setze(h.CDATAAttri(), kGruen);
    Setze(h.SymbolAttri(), clRed);
}

void Ini(TVorIniHighlighter& h) {
    Setze(h.CommentAttri(), kOrange, TStil::Fett);
    Setze(h.KeyAttri(), kGruen, TStil::Fett);
    Setze(h.NumberAttri(), kHellblau);
    Setze(h.StringAttri(), clHighlight);
}

// Java and Perl ship the same settings.
template <class H>
void JavaOderPerl(H& h) {
    KommentarUndSchluessel(h);
    Setze(h.NumberAttri(), kHellblau, TStil::Fett);
    Setze(h.SpaceAttri(), clNone);
    Setze(h.StringAttri(), clHighlight);
    Setze(h.SymbolAttri(), clRed);
}

void JScript(TVorJScriptHighlighter& h) {
    KommentarUndSchluessel(h);
    Setze(h.NumberAttri(), kHellblau);
    Setze(h.StringAttri(), clHighlight);
    Setze(h.SymbolAttri(), clRed);
}

// Pascal, SQL and Visual Basic share their colours.
template <class H>
void PasSqlVb(H& h) {
    KommentarUndSchluessel(h);
    Setze(h.NumberAttri(), kHellblau, TStil::Fett);
    Setze(h.StringAttri(), clHighlight);
    Setze(h.SymbolAttri(), clRed);
}

void Pas(TVorPasHighlighter& h) {
    PasSqlVb(h);
    Setze(h.DirectiveAttri(), clFuchsia);
    h.SetCompilerMode(pcmObjFPC);
    h.SetNestedComments(true);
    h.SetD4syntax(false);
    h.SetStringMultilineMode({});
}

void Php(TVorPHPHighlighter& h) {
    KommentarUndSchluessel(h);
    Setze(h.NumberAttri(), kHellblau, TStil::Fett);
    Setze(h.StringAttri(), clTeal);
    Setze(h.SymbolAttri(), clRed);
    Setze(h.VariableAttri(), kHellblau);
}

void Po(TVorPoHighlighter& h) { KommentarUndSchluessel(h); }

void Python(TVorPythonHighlighter& h) {
    KommentarUndSchluessel(h);
    Setze(h.NonKeyAttri(), kBlaugruen);
    Setze(h.NumberAttri(), clTeal, TStil::Fett);
    Setze(h.HexAttri(), kHellblau);
    Setze(h.OctalAttri(), kHellblau);
    Setze(h.FloatAttri(), kHellblau);
    Setze(h.StringAttri(), clMenuHighlight);
    Setze(h.SymbolAttri(), clRed);
}

void Sql(TVorSQLHighlighter& h) {
    PasSqlVb(h);
    h.SetSQLDialect(sqlSybase);
}

void Xml(TVorXMLHighlighter& h) {
    Setze(h.ElementAttri(), kGruen);
    Setze(h.AttributeAttri(), clTeal);
    Setze(h.AttributeValueAttri(), clNone, TStil::Leer);
    Setze(h.TextAttri(), clNone);
    Setze(h.EntityRefAttri(), kOrange);
    Setze(h.ProcessingInstructionAttri(), kOrange);
    h.CommentAttri()->SetBackground(clNone);
    Setze(h.CommentAttri(), kOrange, TStil::Fett);
    Setze(h.DocTypeAttri(), kHellblau);
    Setze(h.SymbolAttri(), kGruen);
    h.SetWantBracesParsed(false);
}

// Creates a component of class H with its name, filter (nullptr: the
// class's own) and shipped settings.
template <class H, class Settings>
std::unique_ptr<TVorCustomHighlighter> Komponente(const char* name, const char* filter, Settings settings) {
    auto h = std::make_unique<H>(nullptr);
    h->SetName(name);
    if (filter != nullptr) h->SetDefaultFilter(filter);
    h->SetEnabled(false);
    settings(*h);
    return h;
}

std::vector<std::unique_ptr<TVorCustomHighlighter>> KomponentenErzeugen() {
    std::vector<std::unique_ptr<TVorCustomHighlighter>> k;
    k.push_back(Komponente<TVorBatHighlighter>(
        "VorBatHighlighter", "MS-DOS-/Windows-Batchdateien (*.bat;*.cmd)|*.bat;*.cmd", Bat));
    k.push_back(Komponente<TVorCppHighlighter>(
        "VorCppHighlighter", "C++-Quelltexte (*.c,*.cpp,*.h,*.hpp,*.hh)|*.c;*.cpp;*.h;*.hpp;*.hh", Cpp));
    k.push_back(Komponente<TVorCssHighlighter>("VorCssHighlighter", "Cascading Stylesheets (*.css)|*.css", Css));
    k.push_back(Komponente<TVorDiffHighlighter>("VorDiffHighlighter", "Diff-Texte (*.diff)|*.diff",
                                                [](TVorDiffHighlighter&) {}));
    k.push_back(
        Komponente<TVorHTMLHighlighter>("VorHTMLHighlighter", "HTML-Dokumente (*.htm,*.html)|*.htm;*.html", Html));
    k.push_back(Komponente<TVorIniHighlighter>("VorIniHighlighter", "INI-Dateien (*.ini)|*.ini", Ini));
    k.push_back(Komponente<TVorJavaHighlighter>("VorJavaHighlighter", "Java-Quelltexte (*.java)|*.java",
                                                JavaOderPerl<TVorJavaHighlighter>));
    k.push_back(Komponente<TVorJScriptHighlighter>("VorJScriptHighlighter", nullptr, JScript));
    k.push_back(Komponente<TVorPasHighlighter>(
        "VorPasHighlighter",
        "Pascal-Quelltexte (*.pas,*.pp,*.lpr,*.dpr,*.dpk,*.inc)|*.pas;*.pp;*.lpr;*.dpr;*.dpk;*.inc", Pas));
    k.push_back(Komponente<TVorPerlHighlighter>("VorPerlHighlighter", "Perl-Dateien (*.pl,*.pm,*.cgi)|*.pl;*.pm;*.cgi",
                                                JavaOderPerl<TVorPerlHighlighter>));
    k.push_back(Komponente<TVorPHPHighlighter>(
        "VorPHPHighlighter", "PHP-Dateien (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc", Php));
    k.push_back(Komponente<TVorPoHighlighter>("VorPoHighlighter", "po-Dateien (*.po, *.pot)|*.po;*.pot", Po));
    k.push_back(Komponente<TVorPythonHighlighter>("VorPythonHighlighter", "Python-Dateien (*.py)|*.py", Python));
    k.push_back(Komponente<TVorSQLHighlighter>("VorSQLHighlighter", "SQL-Dateien (*.sql)|*.sql", Sql));
    k.push_back(Komponente<TVorVBHighlighter>("VorVBHighlighter", nullptr, PasSqlVb<TVorVBHighlighter>));
    k.push_back(Komponente<TVorXMLHighlighter>(
        "VorXMLHighlighter", "XML-Dokumente (*.xml,*.xsd,*.xsl,*.xslt,*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd", Xml));
    return k;
}

}  // namespace

std::span<const THighlighterEintrag> HighlighterEintraege() { return kEintraege; }

std::string HighlighterKomponente(const TVorEdit& edit) {
    const TVorCustomHighlighter* h = const_cast<TVorEdit&>(edit).GetHighlighter();
    return h == nullptr ? std::string() : h->Name();
}

std::optional<CommandId> HighlighterAktion(const TVorEdit& edit) {
    const std::string name = HighlighterKomponente(edit);
    if (name.empty()) return CommandId::HighlighterOhne;
    for (const THighlighterEintrag& e : kEintraege)
        if (name == e.Komponente) return e.Aktion;
    return std::nullopt;
}

THighlighterWahl::THighlighterWahl(MainWindow& window) : window_(window), komponenten_(KomponentenErzeugen()) {
    SchnappschussNehmen();
}

THighlighterWahl::~THighlighterWahl() {
    // The editors go first (the main window frees them before its links);
    // any still attached hear of each component's end and drop it.
}

TVorCustomHighlighter* THighlighterWahl::Komponente(const std::string& name) const {
    for (const auto& k : komponenten_)
        if (k->Name() == name) return k.get();
    return nullptr;
}

void THighlighterWahl::HighlighterSetzen(int32_t document, const std::string& fileName) {
    if (document < 0 || document >= window_.DocumentCount()) return;
    TVorEdit* edit = window_.Editor(document);
    const std::string mask = HighlighterMaske(fileName);
    TVorCustomHighlighter* chosen = nullptr;
    for (const auto& k : komponenten_)
        if (FilterPasst(mask, k->GetDefaultFilter())) chosen = k.get();
    // Setting the one the editor has already keeps its scanned lines.
    edit->SetHighlighter(chosen);
    edit->Gutter()->CodeFoldingPart()->SetVisible(chosen != nullptr && chosen->Capabilities().Contains(hcFoldBlocks));
    if (document == window_.State().AktTextfenster) {
        if (const std::optional<CommandId> command = HighlighterAktion(*edit))
            window_.Action(*command)->setChecked(true);
    }
}

void THighlighterWahl::SchnappschussNehmen() {
    ausgeliefert_.clear();
    for (const auto& k : komponenten_) ausgeliefert_.push_back(HighlighterStand(*k));
}

void THighlighterWahl::EinstellungenLesen(const std::string& settingsFile) {
    HighlighterEinstellungenLesen(komponenten_, settingsFile);
}

void THighlighterWahl::EinstellungenSchreiben(const std::string& settingsFile) {
    HighlighterEinstellungenSchreiben(komponenten_, ausgeliefert_, settingsFile);
}

void RunHighlighterCommand(MainWindow& window, CommandId command) {
    const int32_t current = window.State().AktTextfenster;
    if (current < 0 || current >= window.DocumentCount()) return;
    const char* dummy = kOhneDummyname;
    for (const THighlighterEintrag& e : kEintraege)
        if (e.Aktion == command) dummy = e.Dummyname;
    window.Highlighters().HighlighterSetzen(current, dummy);
}

}  // namespace vor::app
