// The pixels of a whole editor window, pinned: a highlighted text with
// tokens in several styles, a selection, tabs and blanks with their visible
// markers, combining marks, wide cells, right-to-left text, a right edge,
// divider lines, a fold, bracket and word markups, changed lines, both
// gutters and the line overview's own column, painted offscreen to an image
// in several views and clips. Painting is tuned for speed; every such change
// must leave each pixel where it was, so the images are compared against
// the fingerprints of the painting they were taken from.
//
// The fingerprints hold for the test font (DejaVu Sans Mono from the pinned
// font packages, its oblique face included: see tests/support/fonts.conf)
// and the Qt version of the build platform. When a change of
// the drawing is meant, set VOR_PAINT_PIXELS_DUMP to a folder: the test then
// writes each image there (to look at) and prints the new fingerprints.

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "display/fold/folded_view.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_line_overview.h"
#include "display/markup/markup_highlight_all.h"
#include "display/surface_manager.h"
#include "edit_shown_test_support.h"
#include "edit_test_support.h"
#include "editor/edit.h"
#include "highlight/pascal_highlighter.h"
#include "platform/qt_canvas.h"
#include "text/edit_string_list.h"

namespace vor::test {
namespace {

// FNV-1a over the pixels of each scan line (the padding at a line's end
// left out), with the size first.
uint64_t Fingerprint(const QImage& image) {
    uint64_t h = 14695981039346656037ull;
    auto add = [&h](const unsigned char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    };
    const int32_t size[2] = {image.width(), image.height()};
    add(reinterpret_cast<const unsigned char*>(size), sizeof size);
    for (int y = 0; y < image.height(); ++y)
        add(image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
    return h;
}

const std::vector<std::string>& SceneText() {
    static const std::vector<std::string> text = {
        "unit Pixels;",
        "{ a comment with caf\xC3\xA9 and cafe\xCC\x81, x\xCC\x88\xCC\xA3 }",
        "interface",
        "",
        "procedure Shown(x: Integer; const s: string);",
        "",
        "implementation",
        "",
        "procedure Shown(x: Integer; const s: string);",
        "var",
        "\tt: string;   // tabs and blanks\t\tbetween",
        "begin",
        "  t := '\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA' + s;  // wide cells",
        "  t := '\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x8E\xD8\xAA' + t;  // right to left",
        "  if (x > 10) and (x < $FF) then x := x * 2 + Length(t);",
        "  {$ifdef DEBUG} WriteLn(t); {$endif}",
        "  x := x + 1; x := x + 1; x := x + 1; x := x + 1; x := x + 1; x := x + 1; x := x + 1; x := x + 1;",
        "end;",
        "",
        "procedure Folded;",
        "begin",
        "  WriteLn('hidden');",
        "  WriteLn('hidden too');",
        "end;",
        "",
        "procedure After;",
        "var x: Integer;",
        "begin",
        "\tx := 1;\t{ tab, comment }\t x := x;",
        "  WriteLn(x, ' \xE2\x82\xAC ', \xC2\xBD);",
        "end;",
        "",
        "end.",
    };
    return text;
}

// The editor as the application shows it: line numbers, marks, change bars
// and fold tree on the left, the line overview on the right, the Pascal
// highlighter, visible blanks and tabs, a right edge, and changed lines.
class TPixelScene {
public:
    TPixelScene() : shown(SceneText(), 760, 420) {
        TVorEdit& e = *shown.edit;
        TVorGutter* right = e.RightGutter();
        overview = TVorObjectListItem::Create<TVorGutterLineOverview>(right->Parts());
        TVorObjectListItem::Create<TVorGutterLOvProviderModifiedLines>(overview->Providers())->SetPriority(9);
        TVorObjectListItem::Create<TVorGutterLOvProviderCurrentPage>(overview->Providers())->SetPriority(1);
        e.SetHighlighter(&pascal);
        e.SetOptions(e.Options() | TVorEditorOptions{eoShowSpecialChars});
        e.SetVisibleSpecialChars(TVorVisibleSpecialChars{vscSpace, vscTabAtFirst, vscTabAtLast});
        e.SetRightEdge(40);
        for (int32_t line : {1, 10, 12, 13, 27})
            e.GetTextBuffer()->SetLineFlags(line, {TVorEditStringFlag::sfModified});
        e.GetTextBuffer()->SetLineFlags(14, {TVorEditStringFlag::sfSaved});
        e.GetFoldedTextBuffer()->FoldLine(19, 0);  // procedure Folded
        QApplication::processEvents();
    }
    ~TPixelScene() { shown.edit->SetHighlighter(nullptr); }

    // The client area (left gutter, text, right gutter) painted within
    // each of clips in turn, over one image, and the overview's column
    // below it.
    QImage Paint(const std::vector<TRect>& clips) {
        TVorEdit& e = *shown.edit;
        e.Update();
        const TRect client = e.ClientRect();
        const int32_t ow = std::max(1, overview->Width()), oh = std::max(1, overview->Height());
        QImage image(client.right, client.bottom + oh, QImage::Format_RGB32);
        image.fill(QColor(1, 2, 3));
        {
            QPainter painter(&image);
            for (const TRect& clip : clips) {
                painter.save();
                painter.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
                {
                    TVorQtCanvas canvas(painter);
                    e.GetPaintArea()->Paint(canvas, clip);
                }
                painter.restore();
            }
        }
        QImage column(ow, oh, QImage::Format_RGB32);
        column.fill(QColor(1, 2, 3));
        {
            QPainter painter(&column);
            TVorQtCanvas canvas(painter);
            overview->PaintWinControl(canvas, TRect{0, 0, ow, oh});
        }
        QPainter painter(&image);
        painter.drawImage(0, client.bottom, column);
        return image;
    }
    QImage PaintAll() { return Paint({shown.edit->ClientRect()}); }

    TShownEditor<TVorEdit> shown;
    TVorPasHighlighter pascal;
    TVorGutterLineOverview* overview = nullptr;
};

struct TPixelCase {
    const char* name;
    uint64_t fingerprint;
};

// Comments are slanted: where fonts-dejavu-extra is missing, Qt slants the
// upright face itself and no fingerprint holds.
std::string MissingTestFaces() {
    const QStringList styles = QFontDatabase::styles(QStringLiteral("DejaVu Sans Mono"));
    if (styles.contains(QStringLiteral("Book")) && styles.contains(QStringLiteral("Bold")) &&
        styles.contains(QStringLiteral("Oblique")))
        return {};
    return " (DejaVu Sans Mono has only the faces " + styles.join(QStringLiteral(", ")).toStdString() +
           ": install fonts-dejavu-core and fonts-dejavu-extra)";
}

void ExpectPixels(const QImage& image, const TPixelCase& c) {
    const uint64_t got = Fingerprint(image);
    const QByteArray dump = qgetenv("VOR_PAINT_PIXELS_DUMP");
    if (!dump.isEmpty()) {
        QDir().mkpath(QString::fromUtf8(dump));
        image.save(QString::fromUtf8(dump) + "/" + QString::fromUtf8(c.name) + ".png");
        std::printf("%s 0x%016llxull\n", c.name, static_cast<unsigned long long>(got));
    }
    EXPECT_EQ(got, c.fingerprint) << c.name << ": 0x" << std::hex << got << MissingTestFaces();
}

TEST(EditPaintPixels, WholeWindowsKeepTheirPixels) {
    const TPixelCase cases[] = {
        {"plain", 0x07b02cfd5dd108f6ull},
        {"selection", 0x0ead3f15078973afull},
        {"column selection scrolled sideways", 0xf6dfd40919de83deull},
        {"caret on a bracket, words marked", 0xe0e16001e1424647ull},
    };
    TPixelScene s;
    TVorEdit& e = *s.shown.edit;
    e.SetCaretXY(TPoint{1, 1});
    ExpectPixels(s.PaintAll(), cases[0]);

    // A selection from inside the tab line to inside the right-to-left
    // line: it begins and ends inside tokens.
    e.SetBlockBegin(TPoint{5, 11});
    e.SetBlockEnd(TPoint{12, 14});
    ExpectPixels(s.PaintAll(), cases[1]);

    // Scrolled so that the first cell falls inside a wide character, a
    // tab and the right-to-left run; a column selection across them.
    e.SetSelectionMode(smColumn);
    e.SetBlockBegin(TPoint{6, 11});
    e.SetBlockEnd(TPoint{14, 15});
    e.SetLeftChar(10);
    ExpectPixels(s.PaintAll(), cases[2]);

    // The caret on an opening bracket (both brackets get a framed colour)
    // inside a word that occurs again (every occurrence gets a colour and
    // a dotted frame, after the markup's wait).
    e.SetSelectionMode(smNormal);
    e.SetLeftChar(1);
    e.SetBlockBegin(TPoint{1, 1});
    e.SetBlockEnd(TPoint{1, 1});
    TVorSelectedColor bracket;
    bracket.SetBackground(clAqua);
    bracket.SetFrameColor(clRed);
    e.SetBracketMatchColor(&bracket);
    TVorEditMarkupHighlightAllCaret& word = *e.MarkupHighlightAllCaret();
    word.MarkupInfo().SetBackground(clLime);
    word.MarkupInfo().SetFrameColor(clBlue);
    word.MarkupInfo().SetFrameStyle(slsDotted);
    word.SetWaitTime(10);
    e.SetLogicalCaretXY(TPoint{7, 15});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !word.SearchString().empty(); }, 5000));
    ExpectPixels(s.PaintAll(), cases[3]);
}

// Frames that belong to tokens: a frame around every keyword and a waved
// bottom line under comments; selections that begin and end inside framed
// tokens split them into pieces, and only a token's first and last piece
// get its left and right side.
TEST(EditPaintPixels, TokenFramesKeepTheirPixels) {
    TPixelScene s;
    TVorEdit& e = *s.shown.edit;
    s.pascal.KeyAttri()->SetFrameColor(clRed);
    s.pascal.CommentAttri()->SetFrameColor(clGreen);
    s.pascal.CommentAttri()->SetFrameEdges(sfeBottom);
    s.pascal.CommentAttri()->SetFrameStyle(slsWaved);
    e.SetBlockBegin(TPoint{4, 7});
    e.SetBlockEnd(TPoint{6, 9});
    ExpectPixels(s.PaintAll(), TPixelCase{"token frames", 0xa5e1acad2fd67961ull});
    e.SetSelectionMode(smColumn);
    e.SetBlockBegin(TPoint{3, 26});
    e.SetBlockEnd(TPoint{8, 30});
    ExpectPixels(s.PaintAll(), TPixelCase{"token frames, column selection", 0x914812ce05adb5c8ull});
}

// Painting only a part: clips that begin and end inside cells and rows, and
// a column of one cell over the right edge; the rest of the image stays as
// it was.
TEST(EditPaintPixels, PartsOfTheWindowKeepTheirPixels) {
    TPixelScene s;
    TVorEdit& e = *s.shown.edit;
    e.SetBlockBegin(TPoint{3, 13});
    e.SetBlockEnd(TPoint{20, 29});
    const TRect c = e.ClientRect();
    const int32_t cw = e.GetCharWidth(), lh = e.GetLineHeight();
    const int32_t textLeft = e.ClientRect().left + e.Gutter()->Width();
    const std::vector<TRect> clips = {
        TRect{textLeft + cw * 3 + 2, lh * 2 + 3, textLeft + cw * 17 - 1, lh * 9 - 4},
        TRect{textLeft + cw * 39, 0, textLeft + cw * 40 + 1, c.bottom},
        TRect{0, lh * 12 + 5, c.right, lh * 14 + 1},
        TRect{textLeft + cw * 60 + 4, lh * 15, c.right - 3, lh * 17},
    };
    ExpectPixels(s.Paint(clips), TPixelCase{"parts", 0x4cf3f34508074129ull});
}

}  // namespace
}  // namespace vor::test
