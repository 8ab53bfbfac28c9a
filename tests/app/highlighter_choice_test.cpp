// The highlighter choice as a person meets it: files opened and saved under
// their names get the highlighter their extension calls for, with the fold
// column for folding languages; the commands of the Highlighter menu switch
// it; the shipped colours and a settings file's own values.

#include "app/frame/highlighter_choice.h"

#include <QMenu>

#include <optional>
#include <utility>
#include <vector>

#include "display/gutter/gutter.h"
#include "highlight/languages/cpp_highlighter.h"
#include "highlight/languages/css_highlighter.h"
#include "highlight/languages/python_highlighter.h"
#include "highlight/languages/sql_highlighter.h"
#include "highlight/languages/xml_language_highlighter.h"
#include "highlight/pascal_highlighter.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

class HighlighterChoiceTest : public AppTest {
protected:
    // A cast to a reference throws if the window holds another implementation, so a test stops
    // there instead of working on a null pointer.
    THighlighterChoice& Choice() { return dynamic_cast<THighlighterChoice&>(W().Highlighters()); }
    // The fold column is the gutter's part with index 4; this breaks if the parts are ordered
    // differently.
    static bool FoldColumn(TVorEdit* edit) { return edit->Gutter()->Part(4)->Visible(); }
    static std::string Chosen(TVorEdit* edit) { return HighlighterComponent(*edit); }
    // The checked entries of the Highlighter menu.
    QStringList Checked() {
        // Collects all checked entries in menu order. Comparing with a list of one name therefore
        // also fails when the entry of the former highlighter stays checked.
        QStringList names;
        for (QAction* a : W().Menu(QStringLiteral("menHighlighter"))->actions())
            if (a->isChecked()) names << a->objectName();
        return names;
    }
};

TEST(HighlighterMask, ExtensionOfTheNamePartLowerCased) {
    // The extension begins at the last dot of the name part: archiv.tar.GZ gives *.gz, while the
    // dot in the folder a.b does not count. A leading dot starts a name, not an extension, so
    // .bashrc gives the bare *. A dot at the end still counts and gives "*.". Lower-casing goes
    // beyond ASCII, as Ä.ÄÖ shows.
    const std::pair<const char*, const char*> cases[] = {
        {"/src/UNIT1.PAS", "*.pas"},      {"/home/a/Notes.TXT", "*.txt"},  {"/home/a/Makefile", "*"},
        {"/home/a.b/Makefile", "*"},      {"/home/a/.bashrc", "*"},        {".bashrc", "*"},
        {"archiv.tar.GZ", "*.gz"},        {"X.OhneEndung", "*.ohneendung"}, {"/x/Ä.ÄÖ", "*.äö"},
        {"/x/name.", "*."},               {"", "*"},
    };
    for (const auto& [name, mask] : cases) EXPECT_EQ(HighlighterMask(name), mask) << name;
}

TEST(HighlighterFilter, PatternsAfterTheLastBarComparedAsText) {
    struct Case {
        const char* Mask;
        const char* Filter;
        bool Fits;
    };
    // HighlighterMask supplies lower-cased masks, so a filter has to list its patterns in lower
    // case to be found. With "A (*.inc)|*.x|*.pas" only *.pas is compared; the description and the
    // middle part are passed over. Even *.* is plain text here and fits no other mask.
    const Case cases[] = {
        {"*.pas", "Pascal (*.pas,*.inc)|*.pas;*.inc", true},
        {"*.inc", "Pascal (*.pas,*.inc)|*.pas;*.inc", true},
        {"*.PAS", "Pascal (*.pas,*.inc)|*.pas;*.inc", false},  // letter case counts
        {"*.pa", "Pascal (*.pas,*.inc)|*.pas;*.inc", false},   // whole patterns only
        {"*", "Pascal (*.pas,*.inc)|*.pas;*.inc", false},      // no extension
        {"*.pot", "po-Dateien (*.po, *.pot)|*.po;*.pot", true},
        {"*.inc", "A (*.inc)|*.x|*.pas", false},               // only after the last bar
        {"*.x", "*.x;*.y", true},                              // no bar: the whole text
        {"*.y", "*.x;*.y", true},
        {"*.x", "", false},
        {"*.x", "A|", false},
        {"*.x", "A|*.*", false},                               // no wildcards
    };
    for (const Case& c : cases) EXPECT_EQ(FilterPasst(c.Mask, c.Filter), c.Fits) << c.Mask << " in " << c.Filter;
}

TEST_F(HighlighterChoiceTest, OpenedFilesGetTheHighlighterOfTheirExtension) {
    struct Case {
        const char* File;
        const char* Component;  // "" for none
        bool Folds;
    };
    const Case cases[] = {
        {"Notes.TXT", "", false},
        {"Makefile", "", false},
        {".profile", "", false},
        {"UNIT1.PAS", "VorPasHighlighter", true},
        {"defs.inc", "VorPHPHighlighter", false},  // listed by Pascal too: the later one wins
        {"seite.htm", "VorHTMLHighlighter", true},
        {"stil.css", "VorCssHighlighter", false},
        {"meldungen.pot", "VorPoHighlighter", false},
        {"kopf.hh", "VorCppHighlighter", false},
        {"wandel.xslt", "VorXMLHighlighter", true},
        {"start.cmd", "VorBatHighlighter", false},
        {"aenderung.diff", "VorDiffHighlighter", true},
        {"skript.js", "VorJScriptHighlighter", true},
        {"modul.bas", "VorVBHighlighter", false},
        {"abfrage.SQL", "VorSQLHighlighter", false},
        {"setup.ini", "VorIniHighlighter", false},
        {"Haupt.java", "VorJavaHighlighter", false},
        {"werkzeug.pm", "VorPerlHighlighter", false},
        {"lauf.py", "VorPythonHighlighter", false},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        // The content is the same for every case, so only the name can decide the highlighter.
        const int32_t index = W().DateiLaden(MakeFile(c.File, "x\r\n"));
        // A negative index means that the file was not loaded; going on would ask the window for
        // an editor that does not exist.
        ASSERT_GE(index, 0);
        TVorEdit* edit = W().Editor(index);
        EXPECT_EQ(Chosen(edit), c.Component);
        EXPECT_EQ(FoldColumn(edit), c.Folds);
    }
    // One component serves every editor of its language.
    const int32_t a = W().DateiLaden(MakeFile("a.pas", "begin end.\r\n"));
    const int32_t b = W().DateiLaden(MakeFile("b.pp", "begin end.\r\n"));
    // Compares pointers: *.pas and *.pp must share one object, so a changed colour or option
    // reaches all editors of that language.
    EXPECT_EQ(W().Editor(a)->GetHighlighter(), W().Editor(b)->GetHighlighter());
    EXPECT_EQ(W().Editor(a)->GetHighlighter(), Choice().ComponentNamed("VorPasHighlighter"));
}

TEST_F(HighlighterChoiceTest, SaveAsUnderAnotherExtensionSwitchesTheHighlighter) {
    Start();
    Type(QStringLiteral("print(1)"));
    // An untitled document has no extension, hence no highlighter until it is saved under a name
    // that calls for one.
    EXPECT_EQ(Chosen(Current()), "");
    const std::string py = Path("neu.py");
    // Only the extension changes between the three saves; the document stays the same. The
    // highlighter must therefore be chosen anew at each save under a new name, not just when a
    // file is opened.
    ui_.SaveAnswers = {QString::fromStdString(py)};
    Trigger("actDateiSpeichernUnter");
    // The text was typed without a line break; saving ends the line with one, here a bare LF.
    EXPECT_EQ(ReadBytes(py), "print(1)\n");
    EXPECT_EQ(Chosen(Current()), "VorPythonHighlighter");
    EXPECT_FALSE(FoldColumn(Current()));
    EXPECT_EQ(Checked(), QStringList{QStringLiteral("actHighlighterPython")});

    // To a folding language the fold column comes, and goes again with a
    // name that lists no highlighter.
    ui_.SaveAnswers = {QString::fromStdString(Path("neu.html"))};
    Trigger("actDateiSpeichernUnter");
    EXPECT_EQ(Chosen(Current()), "VorHTMLHighlighter");
    EXPECT_TRUE(FoldColumn(Current()));
    ui_.SaveAnswers = {QString::fromStdString(Path("neu.txt"))};
    Trigger("actDateiSpeichernUnter");
    EXPECT_EQ(Chosen(Current()), "");
    EXPECT_FALSE(FoldColumn(Current()));
    EXPECT_EQ(Checked(), QStringList{QStringLiteral("actHighlighterOhne")});
    // An answer left over would mean that one of the save commands never opened its dialog.
    EXPECT_TRUE(ui_.Drained());
}

TEST_F(HighlighterChoiceTest, TheCommandsSwitchTheCurrentDocumentOnly) {
    const std::string file = MakeFile("brief.txt", "Hallo\r\n");
    Start({QString::fromStdString(file)});
    // Modifies the document first, so that the loop can show that switching does not reset the
    // modified state. The letter goes in at the start, which gives "xHallo".
    Type(QStringLiteral("x"));
    ASSERT_TRUE(Current()->GetModified());
    struct Case {
        const char* Action;
        const char* Component;
        bool Folds;
    };
    std::vector<Case> cases;
    // The cases come from the menu's own order, so a new language is covered without a change
    // here.
    for (const TVorLanguageDescriptor* language : HighlighterMenuOrder()) {
        const std::string c = language->Component;
        // The folding languages are listed by hand: another one has to be added here and in the
        // capabilities test below.
        const bool folds = c == "VorDiffHighlighter" || c == "VorHTMLHighlighter" || c == "VorJScriptHighlighter" ||
                           c == "VorPasHighlighter" || c == "VorXMLHighlighter";
        cases.push_back({language->Command, language->Component, folds});
    }
    // Comes last, when a highlighter is set, so the command has something to remove.
    cases.push_back({"actHighlighterOhne", "", false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Action);
        EXPECT_TRUE(W().Action(QString::fromLatin1(c.Action))->isEnabled());
        Trigger(c.Action);
        // The name brief.txt calls for no highlighter, so the command must win over the extension.
        EXPECT_EQ(Chosen(Current()), c.Component);
        EXPECT_EQ(FoldColumn(Current()), c.Folds);
        EXPECT_EQ(Checked(), QStringList{QString::fromLatin1(c.Action)});
        // Name, modified state and text stay as they were.
        EXPECT_EQ(W().Document(0).FileName, file);
        EXPECT_TRUE(Current()->GetModified());
        EXPECT_EQ(Text(0), "xHallo\r\n");
    }
    // Another document keeps its own choice.
    Trigger("actHighlighterPascal");
    // The new document becomes the current one and starts without a highlighter, while the first,
    // at index 0, keeps Pascal.
    Trigger("actDateiNeu");
    EXPECT_EQ(Chosen(Current()), "");
    EXPECT_EQ(Chosen(W().Editor(0)), "VorPasHighlighter");
}

TEST_F(HighlighterChoiceTest, TheComponentsCarryTheShippedSettings) {
    Start();
    THighlighterChoice& choice = Choice();
    // Must stop the test on a difference, since the loop below indexes both lists with the same i.
    ASSERT_EQ(choice.Components().size(), HighlighterChoiceOrder().size());
    for (size_t i = 0; i < choice.Components().size(); ++i) {
        const auto& k = choice.Components()[i];
        EXPECT_EQ(k->Name(), HighlighterChoiceOrder()[i]->Component);
        EXPECT_FALSE(k->Enabled()) << k->Name();
        // Every class can keep its settings; Pascal and C++ can import
        // another editor's; the five folding languages report fold blocks.
        const std::string n = k->Name();
        // Starts from the capability common to all components and adds the others by name. The
        // whole set is compared, so a capability too many fails as well as a missing one.
        TVorHighlighterCapabilities expected{hcRegistrySettings};
        if (n == "VorPasHighlighter" || n == "VorCppHighlighter")
            expected |= TVorHighlighterCapabilities{hcForeignSettings};
        if (n == "VorDiffHighlighter" || n == "VorHTMLHighlighter" || n == "VorJScriptHighlighter" ||
            n == "VorPasHighlighter" || n == "VorXMLHighlighter")
            expected |= TVorHighlighterCapabilities{hcFoldBlocks};
        EXPECT_EQ(k->Capabilities(), expected) << n;
        if (i > 0) {  // tried in the names' alphabetical order
            // The order decides who gets an extension that two languages list, because the later
            // one wins. Ignoring case, VorPasHighlighter comes before VorPHPHighlighter, so
            // defs.inc goes to PHP. A comparison by letter case would put the capital H before the
            // small a and hand it to Pascal.
            EXPECT_LT(QString::fromStdString(choice.Components()[i - 1]->Name())
                          .compare(QString::fromStdString(k->Name()), Qt::CaseInsensitive),
                      0);
        }
    }
    EXPECT_EQ(choice.ComponentNamed("VorJScriptHighlighter")->GetDefaultFilter(), "Javascript Files (*.js)|*.js");
    EXPECT_EQ(choice.ComponentNamed("VorVBHighlighter")->GetDefaultFilter(), "Visual Basic Files (*.bas)|*.bas");
    EXPECT_EQ(choice.ComponentNamed("VorPoHighlighter")->GetDefaultFilter(), "po-Dateien (*.po, *.pot)|*.po;*.pot");

    const TFontStyles bold{fsBold};
    struct Case {
        const char* What;
        TVorHighlighterAttributes* Attr;
        TColor Foreground;
        std::optional<TFontStyles> Style;  // nullopt: the class's own
    };
    // The attributes belong to the concrete classes, hence the casts; a component of another class
    // under the expected name would throw here.
    auto& cpp = dynamic_cast<TVorCppHighlighter&>(*choice.ComponentNamed("VorCppHighlighter"));
    auto& css = dynamic_cast<TVorCssHighlighter&>(*choice.ComponentNamed("VorCssHighlighter"));
    auto& py = dynamic_cast<TVorPythonHighlighter&>(*choice.ComponentNamed("VorPythonHighlighter"));
    auto& xml = dynamic_cast<TVorXMLHighlighter&>(*choice.ComponentNamed("VorXMLHighlighter"));
    auto& pas = dynamic_cast<TVorPasHighlighter&>(*choice.ComponentNamed("VorPasHighlighter"));
    auto& sql = dynamic_cast<TVorSQLHighlighter&>(*choice.ComponentNamed("VorSQLHighlighter"));
    // An empty style set demands that no style is set, while nullopt leaves the style unchecked.
    // Colours have red in the low byte: 0x0066FF is red FF, green 66 and blue 00, an orange.
    const Case cases[] = {
        {"cpp comment", cpp.CommentAttri(), 0x0066FF, bold},
        {"cpp directive", cpp.DirecAttri(), clFuchsia, std::nullopt},
        {"cpp space", cpp.SpaceAttri(), clNone, std::nullopt},
        {"cpp string", cpp.StringAttri(), clHighlight, std::nullopt},
        {"css key", css.KeyAttri(), 0xFF8000, TFontStyles{}},
        {"css identifier", css.IdentifierAttri(), 0x009F00, bold},
        {"python non-keyword", py.NonKeyAttri(), 0xC8AB37, std::nullopt},
        {"python number", py.NumberAttri(), clTeal, bold},
        {"python float", py.FloatAttri(), 0xFF8000, std::nullopt},
        {"python string", py.StringAttri(), clMenuHighlight, std::nullopt},
        {"xml attribute value", xml.AttributeValueAttri(), clNone, TFontStyles{}},
        {"xml comment", xml.CommentAttri(), 0x0066FF, bold},
        {"xml symbol", xml.SymbolAttri(), 0x009F00, std::nullopt},
        {"pascal directive", pas.DirectiveAttri(), clFuchsia, std::nullopt},
        {"pascal number", pas.NumberAttri(), 0xFF8000, bold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(c.Attr->Foreground(), c.Foreground);
        // Without an expected style only the foreground has been compared.
        if (c.Style) {
            EXPECT_EQ(c.Attr->Style(), *c.Style);
        }
    }
    EXPECT_EQ(xml.CommentAttri()->Background(), clNone);
    EXPECT_FALSE(xml.WantBracesParsed());
    EXPECT_EQ(sql.SQLDialect(), sqlSybase);
    EXPECT_EQ(pas.CompilerMode(), pcmObjFPC);
    EXPECT_TRUE(pas.NestedComments());
}

TEST_F(HighlighterChoiceTest, TheSettingsFileMayChangeColoursAndFilters) {
    // What a person wrote into the settings file: another C++ filter, a
    // comment colour, a system colour as background and a damaged style.
    const std::string cppKey = "Software/QMV/Vorlindo/Highlighter/VorCppHighlighter";
    // The stored name comes from a temporary highlighter, since no window and no components exist
    // yet; it is copied into a string before the temporary goes.
    const std::string commentName = TVorCppHighlighter(nullptr).CommentAttri()->StoredName();
    // Leaves out *.hh, which the shipped filter lists. Below, quelle.cxx must become C++ and
    // kopf.hh must get no highlighter: the filter replaces the shipped one and is not added to it.
    RegStringSchreiben(cppKey, "DefaultFilter", "C (*.c,*.cxx)|*.c;*.cxx");
    RegIntegerSchreiben(cppKey + "/" + commentName, "Foreground", 0x123456);
    // The settings hold signed 32-bit integers, so the colour is cast here and again where it is
    // read back.
    RegIntegerSchreiben(cppKey + "/" + commentName, "Background", static_cast<int32_t>(clHighlight));
    // Text where a number is expected. It must spoil only the style: the colours stored beside it
    // are still taken.
    RegStringSchreiben(cppKey + "/" + commentName, "Style", "fett");
    // One character over the permitted length, so the shipped PHP filter must stay in force.
    RegStringSchreiben("Software/QMV/Vorlindo/Highlighter/VorPHPHighlighter", "DefaultFilter",
                       std::string(kMaxFilterLength + 1, 'x'));
    // The settings must be written before this call, because the components are expected to carry
    // them as soon as the window has started.
    Start({}, false);
    auto& cpp = dynamic_cast<TVorCppHighlighter&>(*Choice().ComponentNamed("VorCppHighlighter"));
    EXPECT_EQ(cpp.CommentAttri()->Foreground(), 0x123456u);
    EXPECT_EQ(cpp.CommentAttri()->Background(), clHighlight);
    EXPECT_EQ(cpp.CommentAttri()->Style(), TFontStyles{fsBold});  // the damaged value is ignored
    EXPECT_EQ(Choice().ComponentNamed("VorPHPHighlighter")->GetDefaultFilter(),
              "PHP-Dateien (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc");
    const int32_t index = W().DateiLaden(MakeFile("quelle.cxx", "int i;\r\n"));
    EXPECT_EQ(Chosen(W().Editor(index)), "VorCppHighlighter");
    EXPECT_EQ(Chosen(W().Editor(W().DateiLaden(MakeFile("kopf.hh", "int i;\r\n")))), "");

    // Closing writes back what differs from the shipped values, and only
    // that, beside the other settings.
    W().close();
    // The window is destroyed before the settings are read back, so the checks see what it left
    // behind; W() must not be used again until the next Start.
    window_.reset();
    EXPECT_EQ(RegStringLesen(cppKey, "DefaultFilter", ""), "C (*.c,*.cxx)|*.c;*.cxx");
    EXPECT_EQ(RegIntegerLesen(cppKey + "/" + commentName, "Foreground", 0), 0x123456);
    EXPECT_EQ(RegIntegerLesen(cppKey + "/" + commentName, "Background", 0), static_cast<int32_t>(clHighlight));
    // The style is stored next to the changed colours although it is bold as shipped: 1 is the set
    // holding only bold, and it takes the place of the damaged text.
    EXPECT_EQ(RegIntegerLesen(cppKey + "/" + commentName, "Style", -1), 1);
    const std::string keyName = TVorCppHighlighter(nullptr).KeyAttri()->StoredName();
    // Getting the default -1 back shows that nothing was stored for the keyword colour, which
    // nobody had changed.
    EXPECT_EQ(RegIntegerLesen(cppKey + "/" + keyName, "Foreground", -1), -1);
    // Here too the default comes back: the overlong filter is not kept in the settings.
    EXPECT_EQ(RegStringLesen("Software/QMV/Vorlindo/Highlighter/VorPHPHighlighter", "DefaultFilter", "none"),
              "none");
    EXPECT_EQ(RegIntegerLesen("Software/QMV/Vorlindo/Global", "Preset", -1), 0);

    // And the next start reads them again.
    Start({}, false);
    EXPECT_EQ(dynamic_cast<TVorCppHighlighter&>(*Choice().ComponentNamed("VorCppHighlighter")).CommentAttri()->Foreground(),
              0x123456u);
}

TEST_F(HighlighterChoiceTest, ColoursReadFromTheSettingsReachTokensShownBefore) {
    // A case label shows the case-label colours merged over the number's.
    // Colours read from the settings file after the label was shown once
    // reach it the next time its line is drawn.
    Start();
    const int32_t index = W().DateiLaden(MakeFile("fall.pas", "begin\r\ncase X of\r\n1: Y;\r\nend;\r\nend.\r\n"));
    TVorEdit* edit = W().Editor(index);
    auto& pas = dynamic_cast<TVorPasHighlighter&>(*Choice().ComponentNamed("VorPasHighlighter"));
    ASSERT_EQ(edit->GetHighlighter(), &pas);
    // Scans the line afresh at each call and returns the attribute of its first token, the label.
    // The check inside is an EXPECT because a fatal ASSERT cannot be used in a function that
    // returns a value.
    auto labelAttribute = [&] {
        pas.SetCurrentLines(edit->GetViewedTextBuffer());
        pas.StartAtLine(2);
        EXPECT_TRUE(pas.IsCaseLabelToken());
        return pas.GetTokenAttribute();
    };
    // This call also shows the label for the first time, before the settings change; without it
    // there would be no earlier result that could be out of date. The result must be a merged
    // attribute, not the number's own.
    ASSERT_NE(labelAttribute(), pas.NumberAttri());
    const std::string numberKey =
        "Software/QMV/Vorlindo/Highlighter/VorPasHighlighter/" + pas.NumberAttri()->StoredName();
    RegIntegerSchreiben(numberKey, "Background", 0x0A0B0C);
    // Bits gives the style set as the integer in which the settings hold it.
    RegIntegerSchreiben(numberKey, "Style", TFontStyles{fsUnderline}.Bits());
    // Reads the settings into the components already in use, without a new window, so that the
    // editor and its highlighter stay the same.
    Choice().ReadSettings(SettingsFileName());
    // Makes sure that the number attribute itself took the new value; otherwise a failure below
    // would say nothing about the merging.
    ASSERT_EQ(pas.NumberAttri()->Background(), 0x0A0B0Cu);
    // The values are compared rather than the pointers, since the merged attribute may be the same
    // object brought up to date.
    const TVorHighlighterAttributes* shown = labelAttribute();
    EXPECT_EQ(shown->Background(), 0x0A0B0Cu);
    // Asks only for the underline, because the merged style may also hold what the case label's
    // own colours add.
    EXPECT_TRUE(shown->Style().Contains(fsUnderline));
}

}  // namespace
}  // namespace vor::app::testing
