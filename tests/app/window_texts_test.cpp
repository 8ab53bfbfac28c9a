// What the window says of itself: the title names the current document with
// its modified mark, names with line breaks stay on one line, the status
// labels fit their texts, and Qt's own dialog texts are German.

#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QTabBar>
#include <QTranslator>
#include <QWindow>

#include <functional>

#include "app/frame/program_setup.h"
#include "app/frame/tab_row.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

const QString kStrich = QStringLiteral(" \u2013 Vorlindo");

class WindowTextsTest : public AppTest {
protected:
    // The title as the window system gets it (the task bar, the switcher).
    QString Title() { return W().windowHandle()->title(); }
};

TEST_F(WindowTextsTest, TheTitleNamesTheCurrentDocumentWithItsModifiedMark) {
    const std::string a = MakeFile("a.txt", "alpha\n");
    Start();
    struct TStep {
        const char* What;
        std::function<void()> Act;
        QString Expected;
    };
    const TStep steps[] = {
        {"an untitled start", [] {}, QStringLiteral("Unbenannt1")},
        {"typed into it", [&] { Type(QStringLiteral("x")); }, QStringLiteral("*Unbenannt1")},
        {"back to one empty line", [&] { Key(Qt::Key_Backspace); }, QStringLiteral("Unbenannt1")},
        {"a file opened in its place", [&] { W().FormDropFiles({QString::fromStdString(a)}); },
         QStringLiteral("a.txt")},
        {"a new document", [&] { Trigger("actDateiNeu"); }, QStringLiteral("Unbenannt2")},
        {"the next document, round to the first", [&] { Trigger("actAnsichtVor"); }, QStringLiteral("a.txt")},
        {"changed", [&] { Type(QStringLiteral("y")); }, QStringLiteral("*a.txt")},
        {"saved under a new name",
         [&] {
             ui_.SaveAnswers.push_back(QString::fromStdString(Path("b.txt")));
             Trigger("actDateiSpeichernUnter");
         },
         QStringLiteral("b.txt")},
        {"changed and undone", [&] {
             Type(QStringLiteral("z"));
             Trigger("actBearbeitenRueckgaengig");
         },
         QStringLiteral("b.txt")},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.What);
        step.Act();
        EXPECT_EQ(Title(), step.Expected + kStrich);
    }
}

TEST_F(WindowTextsTest, ControlCharactersInNamesAreShownEscapedOnOneLine) {
    const struct {
        const char16_t* Name;
        const char* Shown;
    } cases[] = {
        {u"plain ä.txt", "plain ä.txt"},
        {u"zwei\nZeilen", "zwei\\nZeilen"},
        {u"tab\there", "tab\\there"},
        {u"cr\r", "cr\\r"},
        {u"esc\x1B", "esc\\x1B"},
        {u"del\x7F", "del\\x7F"},
        {u"nel\x0085", "nel\\x85"},
        {u"ls\x2028ps\x2029", "ls\\u2028ps\\u2029"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SingleLineName(QString::fromUtf16(c.Name)), QString::fromUtf8(c.Shown)) << c.Shown;

    // The tab, the file-name label and the title of a file so named.
    const std::string file = MakeFile("zwei\nZeilen\t[*].txt", "text\n");
    Start({QString::fromStdString(file)});
    const QString shown = QStringLiteral("zwei\\nZeilen\\t[*].txt");
    EXPECT_EQ(W().TabControl1()->Tabs()->tabText(0), shown);
    EXPECT_EQ(W().TabControl1()->StatusLabel(6)->text(), dir_.path() + QLatin1Char('/') + shown);
    EXPECT_EQ(Title(), shown + kStrich);
    EXPECT_EQ(W().Document(0).FileName, file);
}

// Labels 1 to 5 of a panel: each holds its text with room on both sides, and
// all of them fit in the panel side by side. Where the panel is narrower
// (`whole` false), labels 1, 2 and 4 still show their texts whole; labels 3
// and 5 give way (shortened at their end or not shown) where the file's
// name, which label 6 shows whole, needs the room.
void ExpectLabelsFit(TTabRow* row, bool whole = true) {
    row->StatusPanel()->layout()->activate();
    int right = 0;
    for (int n = 1; n <= 5; ++n) {
        const QLabel* label = row->StatusLabel(n);
        SCOPED_TRACE(label->objectName().toStdString() + " \"" + label->text().toStdString() + "\"");
        const int text = label->fontMetrics().horizontalAdvance(label->text());
        if (whole || (n != 3 && n != 5)) {
            EXPECT_GE(label->width(), text + label->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
            EXPECT_EQ(row->ShownStatus(n), label->text());
        }
        EXPECT_GE(label->x(), right);
        right = label->geometry().right();
    }
    EXPECT_LE(right, row->StatusPanel()->width());
    if (!whole) {
        EXPECT_EQ(row->ShownNameStatus(), row->StatusLabel(6)->text());
    }
}

TEST_F(WindowTextsTest, StatusLabelsFitTheirTextsInBothViewsAndDoNotShift) {
    Start();
    W().resize(1000, 600);
    for (int i = 1; i < 12; ++i) Trigger("actDateiNeu");
    W().TextfensterAnzeigen(8);
    Type(QStringLiteral("Zeile"));
    QCoreApplication::processEvents();
    ExpectLabelsFit(W().TabControl1());

    // "Text 9 von 12" becomes "Text 10 von 12", insert becomes overwrite:
    // nothing right of them moves.
    TTabRow* row = W().TabControl1();
    std::vector<int> before;
    for (int n = 2; n <= 6; ++n) before.push_back(row->StatusLabel(n)->x());
    W().TextfensterAnzeigen(9);
    Type(QStringLiteral("Zeile"));
    QTest::mouseClick(row->StatusLabel(3), Qt::LeftButton);
    EXPECT_EQ(row->StatusLabel(1)->text(), QStringLiteral("Text 10 von 12"));
    EXPECT_EQ(row->StatusLabel(3)->text(), QStringLiteral("Überschreiben"));
    row->StatusPanel()->layout()->activate();
    std::vector<int> after;
    for (int n = 2; n <= 6; ++n) after.push_back(row->StatusLabel(n)->x());
    EXPECT_EQ(after, before);

    // Side by side, each pane is too narrow for all six labels whole.
    const struct {
        const char* Split;
        bool Whole;
    } views[] = {{"actAnsichtNebeneinander", false}, {"actAnsichtUebereinander", true}};
    for (const auto& [split, whole] : views) {
        SCOPED_TRACE(split);
        Trigger(split);
        W().TextfensterAnzeigen(2);
        W().TextfensterAnzeigen(9);
        QCoreApplication::processEvents();
        ExpectLabelsFit(W().TabControl1(), whole);
        ExpectLabelsFit(W().TabControl2(), whole);
    }
}

// The window is never so narrow that a pane's status panel would cut the
// text's number, the caret's place or the modified mark: in each view, at
// the narrowest width it takes, labels 1, 2 and 4 of every shown panel are
// whole, and the other views let the window narrower than side by side.
TEST_F(WindowTextsTest, TheWindowKeepsTheWidthLabelsOneTwoAndFourNeedWhole) {
    Start();
    W().show();
    for (int i = 1; i < 12; ++i) Trigger("actDateiNeu");
    W().TextfensterAnzeigen(9);
    Type(QStringLiteral("Zeile"));
    int single = 0, sideBySide = 0;
    for (const char* view : {"actAnsichtEinzelfenster", "actAnsichtNebeneinander", "actAnsichtUebereinander",
                             "actAnsichtEinzelfenster"}) {
        SCOPED_TRACE(view);
        Trigger(view);
        W().resize(300, 400);
        QCoreApplication::processEvents();
        EXPECT_GT(W().width(), 300);
        if (std::string(view) == "actAnsichtEinzelfenster") single = W().width();
        if (std::string(view) == "actAnsichtNebeneinander") {
            sideBySide = W().width();
            EXPECT_GT(sideBySide, single);
        } else if (std::string(view) == "actAnsichtUebereinander") {
            EXPECT_LT(W().width(), sideBySide);
        } else {
            EXPECT_EQ(W().width(), single);
        }
        for (TTabRow* row : {W().TabControl1(), W().TabControl2()}) {
            if (row->isHidden()) continue;
            row->StatusPanel()->layout()->activate();
            for (const int n : {1, 2, 4}) {
                const QLabel* label = row->StatusLabel(n);
                SCOPED_TRACE(label->objectName().toStdString() + " \"" + label->text().toStdString() + "\"");
                EXPECT_FALSE(label->text().isEmpty());
                EXPECT_EQ(row->ShownStatus(n), label->text());
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
                EXPECT_LE(label->geometry().right(), row->StatusPanel()->width());
            }
        }
        W().resize(1000, 400);
    }
}

TEST_F(WindowTextsTest, TheFileNameLabelShowsALongNameWholeOrLeavesItOut) {
    const std::string file = MakeFile(std::string(120, 'n') + ".txt", "text\n");
    Start({QString::fromStdString(file)});
    W().resize(600, 400);
    Trigger("actDateiNeu");
    W().TextfensterAnzeigen(0);
    Trigger("actAnsichtNebeneinander");
    QCoreApplication::processEvents();
    const QLabel* name = W().TabControl2()->StatusLabel(6);
    EXPECT_EQ(name->text(), QString::fromStdString(file));
    EXPECT_EQ(name->toolTip(), QString::fromStdString(file));
    // Too long for the half of the window: not shown, never cut inside.
    const QString leaf = QString::fromStdString("/" + std::string(120, 'n') + ".txt");
    const QString shown = W().TabControl2()->ShownNameStatus();
    EXPECT_TRUE(shown.isEmpty() || shown.endsWith(leaf)) << shown.toStdString();
    // It asks for no room, so the other labels keep theirs.
    EXPECT_LE(W().TabControl2()->StatusLabel(5)->geometry().right(), W().TabControl2()->StatusPanel()->width());
}

TEST(QtTranslationTest, QtsOwnTextsAreGermanWhateverTheLocale) {
    const QLocale before;
    for (const QLocale& locale : {QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        QTranslator* translator = LoadGermanQtTranslations();
        ASSERT_NE(translator, nullptr) << "Qt's translations (qt6-translations-l10n) are missing";
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Abbrechen"));
        EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Speichern"));
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace vor::app::testing
