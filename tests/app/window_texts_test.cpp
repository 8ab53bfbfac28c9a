// What the window says of itself: the title names the current document with
// its modified mark, names with line breaks stay on one line, the status
// labels fit their texts, and Qt's own dialog texts are German.

#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTranslator>
#include <QWindow>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/files/status_notices.h"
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

// While the message about an opened file shows (here: its lines end in more than one way), the window shows that
// file's document: its tab selected, its lines in the one editor shown, the title and the status bar about it. From
// the command line (the untouched start document taking the file, or a document of its own), "Datei öffnen" with
// several files, and a drop beside a changed document.
TEST_F(WindowTextsTest, WhileAnOpeningsMessageShowsTheWindowShowsThatFilesDocument) {
    const std::string mixed = MakeFile("mixed.txt", "erste\nzweite\r\ndritte\n");
    const std::string header = MakeFile("string.h", "int n;\n");
    const std::string plain = MakeFile("a.txt", "alpha\n");
    const QString missing = QString::fromStdString(Path("Unbenannt5.txt"));
    const auto q = [](const std::string& name) { return QString::fromStdString(name); };
    struct TRow {
        const char* Name;
        std::function<void()> Act;
        int32_t Index;  // the document of mixed.txt
        int32_t Count;  // the documents while its message shows
    };
    const TRow rows[] = {
        {"command line, the start document takes it", [&] { Start({missing, q(mixed), q(header)}); }, 0, 1},
        {"command line, a document of its own", [&] { Start({q(plain), q(mixed), q(header)}); }, 1, 2},
        {"Datei öffnen with two files",
         [&] {
             Start();
             ui_.OpenAnswers.push_back({q(plain), q(mixed)});
             Trigger("actDateiOeffnen");
         },
         1, 2},
        {"dropped beside a changed document",
         [&] {
             Start();
             Type(QStringLiteral("x"));
             W().FormDropFiles({q(mixed), q(plain)});
         },
         1, 2},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        int shown = 0;
        ui_.OnTaskDialog = [&](const TTaskDialogRequest& request) {
            ASSERT_EQ(request.Title.toStdString(), "Nicht unverändert speicherbar");
            ASSERT_TRUE(request.Text.contains(q(mixed))) << request.Text.toStdString();
            ++shown;
            ASSERT_EQ(W().DocumentCount(), row.Count);
            ASSERT_EQ(W().Document(row.Index).FileName, mixed);
            EXPECT_EQ(S().AktTextfenster, row.Index);
            TTabRow* tabs = W().TabControl1();
            EXPECT_EQ(tabs->SelectedTab(), row.Index);
            EXPECT_EQ(tabs->Tabs()->tabText(tabs->SelectedTab()).toStdString(), "mixed.txt");
            for (int32_t i = 0; i < W().DocumentCount(); ++i)
                EXPECT_EQ(W().Editor(i)->isVisible(), i == row.Index) << "editor " << i;
            EXPECT_EQ(W().Editor(row.Index)->Lines()->GetString(0), "erste");
            EXPECT_EQ(Title().toStdString(), (QStringLiteral("mixed.txt") + kStrich).toStdString());
            EXPECT_EQ(tabs->StatusLabel(1)->text().toStdString(),
                      "Text " + std::to_string(row.Index + 1) + " von " + std::to_string(row.Count));
            EXPECT_EQ(tabs->StatusLabel(6)->text().toStdString(), mixed);
        };
        row.Act();
        EXPECT_EQ(shown, 1);
        ui_.OnTaskDialog = nullptr;
        ui_.TaskDialogs.clear();
        window_.reset();
    }
}

// On quitting, each changed document is shown before its question, also one never shown before (a command-line file
// whose tabs the preset turns into spaces is changed at once): its tab selected, its editor alone shown, and once the
// question's event loop has handled what was pending, the screen shows that editor's lines, not the last document's
// nor an empty area.
TEST_F(WindowTextsTest, AQuestionOnQuittingShowsItsDocumentPaintedAlsoWhereItIsShownTheFirstTime) {
    TSettings settings = ReadSettings({1024, 768});
    for (TPresetRecord& preset : settings.Presets) preset.TabZuLeerOeffnen = true;
    WriteSettings(settings);
    const std::string a = MakeFile("a.txt", "eins\tzwei\nAAAA AAAA AAAA\n");
    const std::string b = MakeFile("b.txt", "drei\tvier\nBBBB BBBB BBBB\n");
    Start({QString::fromStdString(a), QString::fromStdString(b)}, false);
    ASSERT_TRUE(W().Editor(1)->GetModified()) << "set-up: the tabs were not replaced";
    ASSERT_FALSE(W().Editor(1)->isVisible());
    // Both tabs say that the opening changed their texts, the one not shown too.
    EXPECT_EQ(Names(W().TabControl1()->Tabs()).join(QLatin1Char('|')).toStdString(), "*a.txt|*b.txt");
    std::vector<std::string> asked;
    ui_.OnTaskDialog = [&](const TTaskDialogRequest& request) {
        const int32_t index = S().AktTextfenster;
        asked.push_back(W().Document(index).FileName);
        EXPECT_TRUE(request.Text.contains(QString::fromStdString(asked.back()))) << request.Text.toStdString();
        EXPECT_EQ(W().TabControl1()->SelectedTab(), index);
        for (int32_t i = 0; i < W().DocumentCount(); ++i)
            EXPECT_EQ(W().Editor(i)->isVisible(), i == index) << "editor " << i;
        // What a dialog's event loop does first.
        QCoreApplication::processEvents();
        TVorEdit* edit = W().Editor(index);
        const int line = edit->GetLineHeight();
        const QImage own = edit->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage screen = W().screen()->grabWindow(W().winId()).toImage().convertToFormat(QImage::Format_RGB32);
        // The second line, clear of the caret.
        const QPoint at = edit->viewport()->mapTo(&W(), QPoint(0, line));
        EXPECT_TRUE(screen.copy(QRect(at, QSize(own.width(), line))) == own.copy(QRect(0, line, own.width(), line)))
            << "the screen does not show the lines of " << asked.back();
    };
    ui_.TaskAnswers = {mrNo, mrNo};
    Trigger("actDateiBeenden");
    EXPECT_EQ(asked, (std::vector<std::string>{a, b}));
    EXPECT_TRUE(ui_.Drained());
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

// Each status label of a pane as drawn: within the window, and what it
// draws fits its text area. Labels 1, 2 and 4 draw their texts whole; labels
// 3 and 5 whole, shortened at their end ("Zeile: 1 - Sp…"), or nothing;
// label 6 its path whole, shortened from its start at a folder's boundary
// ("…/name.txt"), or nothing; a notice its words, its key words or its
// short form (each with the file's name, shortened so, or without it), or
// its mark.
void ExpectShortenedNeverCut(MainWindow& window, TTabRow* row, const TNotice& notice, const std::string& where) {
    const QChar ellipsis(0x2026);
    const QString mark(QChar(0x26A0));
    for (int n = 1; n <= 6; ++n) {
        const QLabel* label = row->StatusLabel(n);
        if (!label->isVisible() || label->width() == 0) continue;
        const QString text = label->text();
        const QString drawn = n == 6 ? row->ShownNameStatus() : row->ShownStatus(n);
        const int area = label->contentsRect().width() - (n == 6 ? label->indent() : 0);
        const QFontMetrics metrics = label->fontMetrics();
        const QRect place(label->mapTo(&window, QPoint(0, 0)), label->size());
        const std::string told = where + ", label " + std::to_string(n) + " \"" + text.toStdString() +
                                 "\" drawn as \"" + drawn.toStdString() + "\" in " + std::to_string(area) + " px at " +
                                 std::to_string(place.left()) + ".." + std::to_string(place.right()) + " of " +
                                 std::to_string(window.width());
        EXPECT_GE(place.left(), 0) << told;
        EXPECT_LT(place.right(), window.width()) << told;
        if (drawn.isEmpty()) {
            EXPECT_TRUE(n == 3 || n == 5 || (n == 6 && notice.Words.isEmpty())) << told;
            continue;
        }
        const bool isMark = n == 6 && !notice.Words.isEmpty() && drawn == mark;
        EXPECT_LE(isMark ? metrics.height() : metrics.horizontalAdvance(drawn), area) << told;
        // The file's name after `prefix`: whole, or "…" and the path's end
        // from a folder's boundary on.
        const auto named = [&](const QString& prefix, const QString& path) {
            if (!drawn.startsWith(prefix)) return false;
            const QString rest = drawn.mid(prefix.size());
            return rest == path || (rest.startsWith(QString(ellipsis) + QLatin1Char('/')) && path.endsWith(rest.mid(1)));
        };
        if (n == 1 || n == 2 || n == 4) {
            EXPECT_EQ(drawn, text) << told;
        } else if (n < 6) {
            EXPECT_TRUE(drawn == text || (drawn.endsWith(ellipsis) && text.startsWith(drawn.chopped(1)))) << told;
        } else if (notice.Words.isEmpty()) {
            EXPECT_TRUE(named(QString(), text)) << told;
        } else {
            const QString path = text.mid(notice.Words.size() + 2);
            bool form = isMark;
            for (const QString& words : {notice.Words, notice.KeyWords, notice.Short})
                form = form || drawn == words || named(words + QStringLiteral(": "), path);
            EXPECT_TRUE(form) << told;
        }
    }
}

// At every width the window takes, from its least up, in every view, with
// and without a notice, with long paths: each status label fits its place
// or shows its shortened form, never cut at the window's edge or its own.
TEST_F(WindowTextsTest, EveryStatusLabelFitsOrIsShortenedAtEveryWidthInEveryView) {
    const std::string folder = "Gemeinsame Ablage der Abteilung/Jahresberichte und Protokolle/2024";
    std::filesystem::create_directories(Path(folder));
    const std::string first = MakeFile(folder + "/Niederschrift der Jahresversammlung.txt", "eins\n");
    const std::string second = MakeFile(folder + "/Anlage zum Bericht mit den Zahlen des Vorjahres.txt", "zwei\n");
    Start({QString::fromStdString(first), QString::fromStdString(second)});
    W().show();
    const TNotice notices[] = {{}, MakeNotice(TNoticeKind::nkRunning),
                               MakeNotice(TNoticeKind::nkBlockedOpening,
                                          QStringLiteral(" (ein Ordner): /run/lock/vor-lock-1234-5678")),
                               JoinNotices({MakeNotice(TNoticeKind::nkSaveFinished),
                                            MakeNotice(TNoticeKind::nkUnreadable)})};
    for (const char* view : {"actAnsichtEinzelfenster", "actAnsichtNebeneinander", "actAnsichtUebereinander"}) {
        Trigger(view);
        for (const TNotice& notice : notices) {
            W().ShowNotice(S().AktTextfenster, notice);
            W().resize(1, W().height());
            QCoreApplication::processEvents();
            std::vector<int> widths{600, 650, 690};
            for (int width = W().width(); width <= 1300; width += 23) widths.push_back(width);
            for (const int width : widths) {
                W().resize(width, W().height());
                QCoreApplication::processEvents();
                if (W().width() != width) continue;
                const std::string where = std::string(view) + ", " +
                                          (notice.Words.isEmpty() ? "no notice" : notice.Short.toStdString()) +
                                          ", " + std::to_string(width) + " px";
                int told = 0;
                for (TTabRow* row : {W().TabControl1(), W().TabControl2()}) {
                    if (row->isHidden()) continue;
                    const bool noticed =
                        !notice.Words.isEmpty() && row->StatusLabel(6)->text().startsWith(notice.Words + ": ");
                    told += noticed;
                    ExpectShortenedNeverCut(W(), row, noticed ? notice : TNotice{}, where);
                }
                EXPECT_EQ(told, notice.Words.isEmpty() ? 0 : 1) << where;
            }
        }
    }
}

// Every notice's short form fits beside "Text N von M", the caret's place
// and the modified mark in a pane of 450 px: the notice is read in words,
// before the insert mode and the encoding, which give way to it. A wait's
// notice, which joins what it waits for and that input is not taken, says
// at least the latter there.
TEST(StatusNoticeFormTest, EveryShortFormFitsBesideTheKeptLabelsInAPaneOf450Px) {
    const TNoticeKind kinds[] = {TNoticeKind::nkSaveFinished, TNoticeKind::nkRestoreFinished,
                                 TNoticeKind::nkBlockedOpening, TNoticeKind::nkRunning,
                                 TNoticeKind::nkUnreadable,   TNoticeKind::nkForeign,
                                 TNoticeKind::nkWaiting,      TNoticeKind::nkBlockedWaiting,
                                 TNoticeKind::nkLeaseWaiting, TNoticeKind::nkOpeningWaiting,
                                 TNoticeKind::nkInputNotTaken, TNoticeKind::nkInputDropped};
    const struct {
        const char* Number;
        const char* Modified;
    } panes[] = {{"Text 1 von 2", "Unver\u00e4ndert"}, {"Text 10 von 12", "Unver\u00e4ndert"}, {"Text 1 von 2", "Ge\u00e4ndert"}};
    std::vector<TNotice> notices;
    for (const TNoticeKind kind : kinds) notices.push_back(MakeNotice(kind, QStringLiteral(": Unter dem Namen liegt ein Ordner")));
    for (const TNoticeKind kind : {TNoticeKind::nkWaiting, TNoticeKind::nkBlockedWaiting, TNoticeKind::nkLeaseWaiting,
                                   TNoticeKind::nkOpeningWaiting})
        notices.push_back(WaitingNotice(kind, QStringLiteral(" (/home/anna/Jahresbericht.txt)")));
    for (const auto& pane : panes)
        for (const TNotice& notice : notices) {
            SCOPED_TRACE(notice.Short.toStdString() + " beside " + pane.Number + ", " + pane.Modified);
            EXPECT_FALSE(notice.Short.isEmpty());
            TTabRow row(QStringLiteral("TabControl1"), 1);
            row.resize(450, 300);
            row.show();
            row.SetStatus(1, QString::fromUtf8(pane.Number));
            row.SetStatus(2, QStringLiteral("Zeile: 11 - Spalte: 9"));
            row.SetStatus(3, QStringLiteral("Einf\u00fcgen"));
            row.SetStatus(4, QString::fromUtf8(pane.Modified));
            row.SetStatus(5, QStringLiteral("UTF8"));
            row.SetNameStatus(notice.Words, QStringLiteral("/home/anna/Berichte/Jahresbericht.txt"), notice.KeyWords,
                              notice.Short, notice.Least);
            QCoreApplication::processEvents();
            ASSERT_EQ(row.StatusPanel()->width(), 450);
            const QString shown = row.ShownNameStatus();
            EXPECT_TRUE(shown.startsWith(notice.Short) || shown.startsWith(notice.KeyWords) ||
                        (!notice.Least.isEmpty() && shown.startsWith(notice.Least)))
                << shown.toStdString();
            for (const int n : {1, 2, 4}) EXPECT_EQ(row.ShownStatus(n), row.StatusLabel(n)->text());
        }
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
