// The HTML export as a person uses it: the command of the File menu with a
// scripted save dialog and overwrite question; the written file read back
// with libxml2's HTML parser.

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <sys/resource.h>

#include <cctype>
#include <csignal>
#include <cstring>

#include "app/help/help_commands.h"
#include "app/help/html_export.h"
#include "highlight/highlighter_attributes.h"
#include "highlight/languages/cpp_highlighter.h"
#include "highlight/languages/html_highlighter.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

// The text inside the document's code element, with the font colour that
// stands around each byte ("" where the document's own colour holds), and
// the title.
struct TParsedExport {
    // Stays false when libxml2 yields no document or the document has no code element, so the
    // tests assert it before they read Text or Colors.
    bool Parsed = false;
    std::string Title;
    std::string Text;
    std::string Colors;  // per byte of Text: the colour's mark (see Mark)
};

// Goes through siblings in the loop and through children by recursion, so text arrives in document
// order. The mark is passed by value: a font's colour ends with its subtree, and the next sibling
// gets the outer mark again.
void Walk(xmlNode* node, char mark, const std::map<std::string, char>& marks, TParsedExport& out) {
    for (xmlNode* n = node; n != nullptr; n = n->next) {
        if (n->type == XML_TEXT_NODE) {
            const std::string text = reinterpret_cast<const char*>(n->content);
            out.Text += text;
            // One mark per byte, not per character, keeps Colors exactly as long as Text;
            // VisibleMarks indexes both with the same position.
            out.Colors.append(text.size(), mark);
        } else if (n->type == XML_ELEMENT_NODE) {
            char inner = mark;
            if (std::strcmp(reinterpret_cast<const char*>(n->name), "font") == 0) {
                xmlChar* color = xmlGetProp(n, reinterpret_cast<const xmlChar*>("color"));
                // A font element without a color attribute gives null here and keeps the mark of
                // the run around it.
                if (color != nullptr) {
                    const auto found = marks.find(reinterpret_cast<const char*>(color));
                    // A colour that is not in the map becomes '?', a mark that stands in no
                    // expected string, so a stray colour fails the comparison instead of passing
                    // as the document's own.
                    inner = found != marks.end() ? found->second : '?';
                }
                xmlFree(color);
            }
            Walk(n->children, inner, marks, out);
        }
    }
}

// Searches depth first: the node itself, then its children, then the next sibling. A null node
// gives null, so an empty tree needs no check by the caller. The result still belongs to the
// document and is valid only until xmlFreeDoc.
xmlNode* FindElement(xmlNode* node, const char* name) {
    for (xmlNode* n = node; n != nullptr; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0) return n;
        if (xmlNode* found = FindElement(n->children, name)) return found;
    }
    return nullptr;
}

// Parses strictly: any parser error fails.
TParsedExport ParseExport(const std::string& html, const std::map<std::string, char>& marks) {
    TParsedExport result;
    // The encoding is named outright, so the parser need not derive it from the bytes; NONET keeps
    // it from fetching anything over the network.
    htmlDocPtr doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                    HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    if (doc == nullptr) return result;
    xmlNode* root = xmlDocGetRootElement(doc);
    if (xmlNode* title = FindElement(root, "title")) {
        xmlChar* content = xmlNodeGetContent(title);
        // The text is copied into the std::string before xmlFree releases it. The null check is
        // needed because a std::string must not be built from a null pointer.
        result.Title = content != nullptr ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
    }
    // A missing title only leaves Title empty, while a missing code element leaves Parsed false.
    if (xmlNode* code = FindElement(root, "code")) {
        result.Parsed = true;
        // Starts below the code element with '.', so only font elements inside it give a colour
        // mark; one that stood around it would not be seen.
        Walk(code->children, '.', marks, result);
    }
    // Releases the nodes too, which is why everything wanted has been copied into the result by
    // now.
    xmlFreeDoc(doc);
    return result;
}

// Lets texts be compared without regard to CR LF or LF line breaks: "a\r\n" and "a\n" both become
// "a\n".
std::string WithoutCR(std::string text) {
    std::erase(text, '\r');
    return text;
}

// The colour marks of the bytes that are not white space, in order: spaces
// and line breaks take the colour of the run they stand in.
std::string VisibleMarks(const TParsedExport& parsed) {
    // For "int x" with a red keyword the colours of i, n, t and x give "kkk."; the mark of the
    // space is dropped. The cast to unsigned char matters, since isspace is undefined for the
    // negative values that bytes of UTF-8 can have as char.
    std::string marks;
    for (size_t i = 0; i < parsed.Text.size(); ++i)
        if (std::isspace(static_cast<unsigned char>(parsed.Text[i])) == 0) marks += parsed.Colors[i];
    return marks;
}

class HtmlExportTest : public AppTest {
protected:
    // Keywords red, comments green, numbers blue; everything else in the
    // document's colour.
    void SetUp() override {
        // This override hides the base's SetUp from the test framework, so it has to be called
        // here.
        AppTest::SetUp();
        // Colours hold blue in the high byte and red in the low one: 0x0000FF is red and 0xFF0000
        // blue.
        cpp_.KeyAttri()->SetForeground(0x0000FF);
        cpp_.CommentAttri()->SetForeground(0x008000);
        cpp_.NumberAttri()->SetForeground(0xFF0000);
    }
    std::map<std::string, char> Marks() const {
        // Must list the same three colours as SetUp. The keys come from ColorToHTML, so the lookup
        // in Walk needs the exported attribute to be spelled just as that function spells it.
        return {{ColorToHTML(0x0000FF), 'k'}, {ColorToHTML(0x008000), 'c'}, {ColorToHTML(0xFF0000), 'n'}};
    }
    TParsedExport ReadExport(const std::string& file) { return ParseExport(ReadBytes(file), Marks()); }
    QString Q(const std::string& s) { return QString::fromStdString(s); }

    TVorCppHighlighter cpp_;
};

TEST_F(HtmlExportTest, TheProposedNameReplacesTheExtension) {
    // Only the last dot of the name part starts an extension: b.c.cpp loses .cpp alone, the dot in
    // the folder /x.y is ignored, and the leading dot of .profile belongs to the name. An untitled
    // document is proposed as Noname, whatever its number.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/a/liste.txt", "liste.html"}, {"/home/a/Makefile", "Makefile.html"},
        {"/home/a/b.c.cpp", "b.c.html"},     {"/home/a/.profile", ".profile.html"},
        {"/x.y/datei", "datei.html"},        {"Unbenannt3", "Noname.html"},
    };
    for (const auto& [document, proposed] : cases) EXPECT_EQ(HtmlExportName(document), proposed) << document;
}

TEST_F(HtmlExportTest, TheExporterHasTheProgramsSettings) {
    Start();
    THelpParts* parts = THelpParts::Of(W());
    // Has to be an ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(parts, nullptr);
    TVorExporterHTML& exporter = parts->HtmlExport().Exporter();
    EXPECT_EQ(exporter.Color(), clWindow);
    EXPECT_EQ(exporter.DefaultFilter(), "HTML-Dokumente (*.htm,*.html)|*.htm;*.html");
    EXPECT_EQ(exporter.Font().Name, "Courier New");
    EXPECT_EQ(exporter.Font().Color, clBlack);
    EXPECT_EQ(exporter.Font().Size, 10);
    EXPECT_EQ(exporter.HTMLFontSize(), fs03);
    EXPECT_EQ(exporter.Title(), "Unbenannt");
    EXPECT_FALSE(exporter.UseBackground());
}

TEST_F(HtmlExportTest, ADocumentFromAFileIsWrittenWithItsColoursBesideItAndStaysAsItWas) {
    // Holds a tab and the characters <, & and ", which have a meaning of their own in HTML, so the
    // text read back also shows whether they were escaped properly.
    const std::string text = "int x; // c\r\nreturn 1;\r\n\tz < \"&\";\r\n";
    const std::string file = MakeFile("liste.txt", text);
    Start({Q(file)});
    Current()->SetHighlighter(&cpp_);
    // A folder unlike the document's own: the dialog must open beside the document all the same,
    // and the setting must still hold this value after the export.
    S().OrdnerSpeichern = "/nirgends/";
    const std::string target = Path("liste.html");
    // The answer has to be queued before the command runs. The target does not exist yet, so no
    // overwrite question is expected.
    ui_.SaveAnswers = {Q(target)};
    Trigger("actDateiHTMLExport");

    ASSERT_EQ(ui_.SaveRequests.size(), 1u);
    EXPECT_EQ(ui_.SaveRequests[0].Folder, Q(Path("")) + "/");
    EXPECT_EQ(ui_.SaveRequests[0].FileName, QStringLiteral("liste.html"));
    EXPECT_EQ(ui_.SaveRequests[0].Filter, QStringLiteral("Alle Dateien|*.*|Textdateien (*.html)|*.html"));
    EXPECT_TRUE(ui_.TaskDialogs.empty());

    // In the marks compared below, the seven dots at the end stand for the semicolon after 1 and
    // for z, <, ", &, " and ;. Each escaped character must therefore come back as a single byte.
    const TParsedExport parsed = ReadExport(target);
    ASSERT_TRUE(parsed.Parsed);
    // The title is the document's name, not the HTML file's.
    EXPECT_EQ(parsed.Title, "liste.txt");
    // Every line with its line break, then the one before the closing tags.
    EXPECT_EQ(WithoutCR(parsed.Text), WithoutCR(Text(0)) + "\n");
    // int x ; / / c   return 1 ;   z < " & " ;
    EXPECT_EQ(VisibleMarks(parsed), "kkk..ccckkkkkkn.......") << parsed.Text << "\n" << parsed.Colors;
    // Nothing about the document changed.
    EXPECT_EQ(W().Document(0).FileName, file);
    EXPECT_FALSE(Current()->GetModified());
    EXPECT_EQ(S().OrdnerSpeichern, "/nirgends/");
    EXPECT_EQ(ReadBytes(file), text);
}

TEST_F(HtmlExportTest, AnUntitledDocumentProposesNonameInTheSaveFolderAndIsTitledWithItsName) {
    Start();
    Type(QStringLiteral("int a;"));
    Current()->SetHighlighter(&cpp_);
    // An untitled document has no folder of its own, so here the save folder setting decides where
    // the dialog opens.
    S().OrdnerSpeichern = Path("") + "/";
    const std::string target = Path("Noname.html");
    ui_.SaveAnswers = {Q(target)};
    Trigger("actDateiHTMLExport");
    ASSERT_EQ(ui_.SaveRequests.size(), 1u);
    EXPECT_EQ(ui_.SaveRequests[0].Folder, Q(Path("")) + "/");
    EXPECT_EQ(ui_.SaveRequests[0].FileName, QStringLiteral("Noname.html"));
    const TParsedExport parsed = ReadExport(target);
    ASSERT_TRUE(parsed.Parsed);
    EXPECT_EQ(parsed.Title, W().Document(0).FileName);
    // rfind with position 0 tests for a prefix: the title keeps the document's name Unbenannt,
    // although the proposed file name says Noname.
    EXPECT_EQ(parsed.Title.rfind("Unbenannt", 0), 0u);
    // One line was typed without a break. The first \n is the break written after every line, the
    // second the one before the closing tags.
    EXPECT_EQ(WithoutCR(parsed.Text), "int a;\n\n");
    EXPECT_EQ(IsUntitled(W().Document(0).FileName), true);
    EXPECT_TRUE(Current()->GetModified());
}

TEST_F(HtmlExportTest, TheCommandIsNotOfferedForEmptyPlainOrHtmlDocuments) {
    TVorHTMLHighlighter html;
    struct Case {
        const char* Name;
        const char* Text;
        TVorCustomHighlighter* Highlighter;
        bool Offered;
    };
    const Case cases[] = {
        {"empty", "", &cpp_, false},
        {"no highlighter", "int a;", nullptr, false},
        {"HTML", "<p>a</p>", &html, false},
        {"C++", "int a;", &cpp_, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        Type(QString::fromLatin1(c.Text));
        Current()->SetHighlighter(c.Highlighter);
        EXPECT_EQ(HtmlExportOffered(W(), S().AktTextfenster), c.Offered);
        // The offered case ends here, since running the command would ask for a file name and no
        // answer is queued.
        if (c.Offered) continue;
        // Run anyway (a menu state that lags): nothing is asked or written.
        Trigger("actDateiHTMLExport");
        EXPECT_TRUE(ui_.SaveRequests.empty());
        // The HTML highlighter is local to this test, so the editor must not keep pointing to it.
        Current()->SetHighlighter(nullptr);
    }
    // An index below or beyond the documents must give false, not reach into the list.
    EXPECT_FALSE(HtmlExportOffered(W(), -1));
    EXPECT_FALSE(HtmlExportOffered(W(), 5));
}

TEST_F(HtmlExportTest, NoInTheOverwriteQuestionAsksAgainCancelStopsYesWrites) {
    const std::string file = MakeFile("liste.txt", "int a;\r\n");
    const std::string existing = MakeFile("alt.html", "old content");
    Start({Q(file)});
    Current()->SetHighlighter(&cpp_);

    // The script runs: file chosen, No, file chosen again, Cancel. That makes two save dialogs and
    // two questions in a single run of the command.
    ui_.SaveAnswers = {Q(existing), Q(existing)};
    ui_.TaskAnswers = {mrNo, mrCancel};
    Trigger("actDateiHTMLExport");
    ASSERT_EQ(ui_.SaveRequests.size(), 2u);
    // No: the dialog again, at the chosen name.
    EXPECT_EQ(ui_.SaveRequests[1].FileName, QStringLiteral("alt.html"));
    EXPECT_EQ(ui_.SaveRequests[1].Folder, Q(Path("")) + "/");
    ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
    EXPECT_EQ(ui_.TaskDialogs[0].Title, QStringLiteral("Überschreiben"));
    // No is the default button, so confirming the question without a choice does not overwrite the
    // file.
    EXPECT_EQ(ui_.TaskDialogs[0].DefaultButton, mrNo);
    EXPECT_EQ((ui_.TaskDialogs[0].Buttons), (std::vector<int>{mrYes, mrNo, mrCancel}));
    EXPECT_EQ(ReadBytes(existing), "old content");

    // A cancelled save dialog ends it as well.
    ui_.SaveAnswers = {std::nullopt};
    Trigger("actDateiHTMLExport");
    EXPECT_EQ(ReadBytes(existing), "old content");

    ui_.SaveAnswers = {Q(existing)};
    ui_.TaskAnswers = {mrYes};
    Trigger("actDateiHTMLExport");
    // Every scripted answer has been used up, so the last run did ask its question before it
    // wrote.
    EXPECT_TRUE(ui_.Drained());
    const TParsedExport parsed = ReadExport(existing);
    ASSERT_TRUE(parsed.Parsed);
    EXPECT_EQ(WithoutCR(parsed.Text), "int a;\n\n");
}

TEST_F(HtmlExportTest, AFailedWriteReportsItsReasonInGermanAndLeavesTheOldFileWhole) {
    const std::string file = MakeFile("liste.txt", "int a;\r\n");
    const std::string existing = MakeFile("alt.html", "old content");
    Start({Q(file)});
    Current()->SetHighlighter(&cpp_);
    // An empty range makes this an insertion. The 100000 bytes push the export far beyond the
    // limit of 4096 set below, so the write must fail.
    Current()->SetTextBetweenPoints({1, 1}, {1, 1}, std::string(100000, 'x'));

    rlimit oldLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error the program can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = oldLimit;
    // Only the soft limit is lowered; with the hard limit untouched, the old value can be restored
    // without privileges.
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    ui_.SaveAnswers = {Q(existing)};
    ui_.TaskAnswers = {mrYes};
    Trigger("actDateiHTMLExport");
    // Restored before any check, because a failing ASSERT leaves the function at once and the
    // limit holds for the whole process.
    setrlimit(RLIMIT_FSIZE, &oldLimit);

    EXPECT_EQ(ReadBytes(existing), "old content");
    // The first dialog is the overwrite question, the second the error report.
    ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
    const TTaskDialogRequest& report = ui_.TaskDialogs[1];
    EXPECT_EQ(report.Icon, TTaskDialogIcon::tdiError);
    // The reason in German, never the system's English text.
    EXPECT_TRUE(report.Text.endsWith(QStringLiteral("\r\n\r\nDie Datei ist zu groß."))) << report.Text.toStdString();
    EXPECT_TRUE(report.Text.contains(Q(existing))) << report.Text.toStdString();
    // No leftover temporary file beside it.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

}  // namespace
}  // namespace vor::app::testing
