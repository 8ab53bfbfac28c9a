// A preset looks the same however it is reached: switched to through the
// view menu's preset commands from any other preset (or through several),
// every editor of both panes has the colours, font and gutter colours that
// the same preset gives at start-up, and paints the same pixels; the line
// numbers stay readable on the side bar.

#include <QImage>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/frame/tab_row.h"
#include "app/settings/presets.h"
#include "display/gutter/gutter.h"
#include "display/gutter/gutter_line_number.h"
#include "display/gutter/gutter_separator.h"
#include "display/markup/markup_highlight_all.h"
#include "display/text_area.h"
#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

using TLookValues = std::map<std::string, std::string>;

std::string LookHex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// Every colour an editor holds for its text and its two gutters, with the
// colours the gutter parts derive for painting, and the other settings a
// preset gives it.
TLookValues EditorState(TVorEdit* edit) {
    TLookValues v;
    v["editor colour"] = LookHex(edit->Color());
    v["font"] = edit->Font().Name + " " + std::to_string(edit->Font().Height) + " " + LookHex(edit->Font().Color);
    v["text area"] = LookHex(edit->TextArea()->ForegroundColor()) + " on " + LookHex(edit->TextArea()->BackgroundColor());
    v["tab width, block indent"] = std::to_string(edit->TabWidth()) + " " + std::to_string(edit->BlockIndent());
    v["options"] = LookHex(edit->Options().Bits());
    v["word at the caret marked"] =
        edit->GetMarkupManager()->MarkupByClass<TVorEditMarkupHighlightAllCaret>()->GetEnabled() ? "yes" : "no";
    const TVorGutter* gutters[] = {edit->Gutter(), edit->RightGutter()};
    for (int side = 0; side < 2; ++side) {
        const TVorGutter* g = gutters[side];
        const std::string name = side == 0 ? "left" : "right";
        v[name] = LookHex(g->Color()) + (g->Visible() ? " shown" : " hidden") + " width " + std::to_string(g->Width());
        v[name + " current line"] =
            LookHex(g->CurrentLineMerged().Foreground()) + " on " + LookHex(g->CurrentLineMerged().Background());
        for (int32_t i = 0; i < g->PartCount(); ++i) {
            const TVorGutterPartBase* part = g->Part(i);
            const std::string p = name + " part " + std::to_string(i) + " " + part->ClassName();
            const auto colours = [](const TVorSelectedColor& c) {
                return LookHex(c.Foreground()) + " on " + LookHex(c.Background()) + " frame " + LookHex(c.FrameColor()) +
                       " style " + std::to_string(c.Style().Bits());
            };
            v[p] = (part->Visible() ? "shown" : "hidden") + std::string(" width ") + std::to_string(part->Width());
            v[p + " set"] = colours(part->MarkupInfo());
            v[p + " filled"] = colours(part->MarkupInfoFilled());
            v[p + " current line"] = colours(part->MarkupInfoCurLineMerged());
        }
    }
    return v;
}

// Relative luminance of a colour as screens show it.
double Luminance(QRgb c) {
    const auto channel = [](int value) {
        const double s = value / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colours of a rectangle of the image, as text.
std::string ColoursIn(const QImage& image, int left, int top, int right, int bottom) {
    std::set<QRgb> seen;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.width()); ++x) seen.insert(image.pixel(x, y) & 0xFFFFFF);
    std::string text;
    for (const QRgb c : seen) text += LookHex(c) + " ";
    return text;
}

// What `got` holds otherwise than `want`, entry by entry.
std::vector<std::string> LookDifferences(const TLookValues& got, const TLookValues& want) {
    std::vector<std::string> differences;
    for (const auto& [name, value] : want) {
        const auto it = got.find(name);
        const std::string now = it == got.end() ? "(missing)" : it->second;
        if (now != value) differences.push_back(name + ": " + now + ", at start-up " + value);
    }
    for (const auto& [name, value] : got)
        if (want.count(name) == 0) differences.push_back(name + ": " + value + ", not at start-up");
    return differences;
}

class PresetLookTest : public AppTest {
protected:
    // Two documents of a few lines, side by side, started with the stored
    // presets and preset n current. Each line holds a word of its own, so
    // that the highlight of the word at the caret (line 1) reaches no
    // other line.
    void StartSplitWith(const TPresetList& presets, int32_t n) {
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TSettings settings = ReadSettings({1024, 768});
        settings.Presets = presets;
        settings.Global.Preset = n;
        WriteSettings(settings);
        const std::string words = "alpha\nbravo\ncharlie\ndelta\necho\nfoxtrot\ngolf\nhotel\nindia\njuliett\nkilo\n";
        const std::string a = MakeFile("links.txt", words);
        const std::string b = MakeFile("rechts.txt", words);
        Start({QString::fromStdString(a), QString::fromStdString(b)}, false);
        ASSERT_EQ(S().AktPreset, n);
        ASSERT_EQ(S().Presets, presets);
        Trigger("actAnsichtNebeneinander");
        ASSERT_EQ(S().Ansicht, 1);
        W().resize(1000, 700);
        QCoreApplication::processEvents();
    }
    void ChoosePreset(int32_t n) {
        const std::string action = "actAnsichtPreset" + std::to_string(n);
        Trigger(action.c_str());
        ASSERT_EQ(S().AktPreset, n);
    }

    // The two editors a person sees, the first pane's first.
    std::vector<TVorEdit*> ShownEditors() {
        std::vector<TVorEdit*> shown;
        for (int32_t i = 0; i < static_cast<int32_t>(S().Textfenster.size()); ++i) {
            TVorEdit* edit = W().Editor(i);
            if (edit->isVisible() && i != S().ZweitesTextfenster) shown.push_back(edit);
        }
        shown.push_back(W().Editor(S().ZweitesTextfenster));
        return shown;
    }

    // What every editor holds, and what the shown ones paint at chosen
    // points: the side bar's margin, the line numbers of the caret's line
    // and of the next, the separator, the text of line 2 and the text
    // area's background beside it, and the overview column.
    TLookValues Look() {
        TLookValues look;
        for (int32_t i = 0; i < static_cast<int32_t>(S().Textfenster.size()); ++i)
            for (const auto& [name, value] : EditorState(W().Editor(i)))
                look["editor " + std::to_string(i) + " " + name] = value;
        look["tool bar"] = W().ToolBar()->isHidden() ? "hidden" : "shown";
        look["status panels"] = std::string(W().TabControl1()->StatusPanel()->isHidden() ? "hidden" : "shown") + " " +
                                (W().TabControl2()->StatusPanel()->isHidden() ? "hidden" : "shown");
        const std::vector<TVorEdit*> shown = ShownEditors();
        EXPECT_EQ(shown.size(), 2u);
        for (size_t k = 0; k < shown.size(); ++k) {
            TVorEdit* edit = shown[k];
            const std::string pane = "pane " + std::to_string(k + 1) + " ";
            const QImage image = edit->viewport()->grab().toImage();
            const int h = edit->GetLineHeight();
            const TVorGutterPartBase* numbers = edit->Gutter()->LineNumberPart();
            const TVorGutterPartBase* separator = edit->Gutter()->SeparatorPart();
            for (const int row : {1, 2}) {
                if (!edit->Gutter()->Visible()) break;
                const int top = edit->RowColumnToPixels(TPoint{1, row}).y;
                look[pane + "line number " + std::to_string(row)] =
                    ColoursIn(image, numbers->Left(), top, numbers->Left() + numbers->Width(), top + h);
                look[pane + "readable " + std::to_string(row)] = ReadableNumber(image, *numbers, top, h);
            }
            const int top2 = edit->RowColumnToPixels(TPoint{1, 2}).y;
            const TPoint text = edit->RowColumnToPixels(TPoint{1, 2});
            look[pane + "side bar margin"] = ColoursIn(image, 1, top2, 3, top2 + h);
            look[pane + "separator"] =
                ColoursIn(image, separator->Left(), top2, separator->Left() + separator->Width(), top2 + h);
            look[pane + "text"] = ColoursIn(image, text.x, top2, text.x + 5 * edit->GetCharWidth(), top2 + h);
            const int beyond = image.width() - edit->RightGutter()->Width() - 4;
            look[pane + "text background"] = ColoursIn(image, beyond, top2, beyond + 2, top2 + h);
            const int overview = image.width() - edit->RightGutter()->Width() / 2;
            look[pane + "overview"] = ColoursIn(image, overview, top2, overview + 1, top2 + h);
        }
        return look;
    }

    // "readable" when the line number's ink stands out from its background
    // as well as body text must (a contrast of at least 4.5 to 1); else the
    // two colours. The numbers stand right-aligned, so the cell's first
    // pixel column is background.
    void ExpectEveryWayLooksAsAtStartUp(const TPresetList& presets);

    static std::string ReadableNumber(const QImage& image, const TVorGutterPartBase& numbers, int top, int h) {
        const QRgb background = image.pixel(numbers.Left(), top + h / 2);
        QRgb ink = background;
        for (int y = top; y < top + h && y < image.height(); ++y)
            for (int x = numbers.Left(); x < numbers.Left() + numbers.Width() && x < image.width(); ++x)
                if (Contrast(image.pixel(x, y), background) > Contrast(ink, background)) ink = image.pixel(x, y);
        if (Contrast(ink, background) >= 4.5) return "readable";
        return LookHex(ink & 0xFFFFFF) + " on " + LookHex(background & 0xFFFFFF);
    }
};

// Each preset reached from each other one, and through a third, against
// the same preset at start-up.
void PresetLookTest::ExpectEveryWayLooksAsAtStartUp(const TPresetList& presets) {
    const std::vector<std::vector<int32_t>> ways = {
        {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0},
    };
    std::map<int32_t, TLookValues> atStartUp;
    for (int32_t n = 0; n < kPresetCount; ++n) {
        StartSplitWith(presets, n);
        atStartUp[n] = Look();
        for (const auto& [name, value] : atStartUp[n]) {
            if (name.find("readable") != std::string::npos) {
                EXPECT_EQ(value, "readable") << "preset " << n << ": " << name;
            }
        }
    }
    // The presets do look different: a comparison that cannot tell them
    // apart proves nothing.
    ASSERT_NE(atStartUp[0], atStartUp[1]);
    ASSERT_NE(atStartUp[1], atStartUp[2]);
    ASSERT_NE(atStartUp[0], atStartUp[2]);

    for (const std::vector<int32_t>& way : ways) {
        std::string trace;
        for (const int32_t n : way) trace += std::to_string(n + 1) + " ";
        SCOPED_TRACE("Preset " + trace);
        StartSplitWith(presets, way.front());
        for (size_t i = 1; i < way.size(); ++i) ChoosePreset(way[i]);
        QCoreApplication::processEvents();
        EXPECT_EQ(LookDifferences(Look(), atStartUp[way.back()]), std::vector<std::string>{});
    }
}

TEST_F(PresetLookTest, EachDefaultPresetReachedFromAnyOtherLooksAsAtStartUp) {
    ExpectEveryWayLooksAsAtStartUp(DefaultPresets());
}

// Presets that differ in every value an editor and the window take from
// them: font, size, colours, tab width, block indent, side bars, the
// marking of the word at the caret, the caret options, tool bar and status
// panels.
TEST_F(PresetLookTest, PresetsThatDifferInEverythingLookAsAtStartUpHoweverReached) {
    TPresetList presets = DefaultPresets();
    TPresetRecord& second = presets[1];
    second.FontName = "DejaVu Sans Mono";
    second.FontSize = 14;
    second.FontColor = 0x00FFFF;
    second.ColorHG = 0x400000;
    second.ColorSLeisteL = 0x800000;
    second.Tabweite = 4;
    second.Blockeinrueckung = 4;
    second.SLeisteR = false;
    second.SynchronMarkieren = false;
    second.CursorXPosBehalten = false;
    second.Schalterleiste = false;
    TPresetRecord& third = presets[2];
    third.FontSize = 9;
    third.FontColor = 0x000080;
    third.ColorHG = 0xF0F0F0;
    third.SLeisteL = false;
    third.ScrollUeberZeilenende = false;
    third.Tabweite = 8;
    third.Statusleiste = false;
    ExpectEveryWayLooksAsAtStartUp(presets);
}

}  // namespace
}  // namespace vor::app::testing
