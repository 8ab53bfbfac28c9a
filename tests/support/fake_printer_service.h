#pragma once
// The printer of the application's tests: printers with given paper, page
// and resolutions, a job on the recording canvas (text measured with fixed
// metrics), its pages kept as the recorded calls, and failures of the
// printing system on request.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/services/printer_service.h"
#include "base/range_error.h"
#include "platform/recording_canvas.h"

namespace vor::app::testing {

struct TFakePrinter {
    QString Name;
    TRect Paper;  // (0, 0, width, height)
    TRect Page;   // the printable area inside it
    int32_t XDPI = 600;
    int32_t YDPI = 600;
};

// An A4 sheet (210 x 297 mm) at the given resolutions with non-printable
// margins given in pixels.
inline TFakePrinter A4Printer(const QString& name, int32_t xdpi, int32_t ydpi, int32_t left, int32_t top,
                              int32_t right, int32_t bottom) {
    const auto px = [](double mm, int32_t dpi) { return static_cast<int32_t>(mm / 25.4 * dpi + 0.5); };
    const int32_t width = px(210, xdpi);
    const int32_t height = px(297, ydpi);
    return {name, {0, 0, width, height}, {left, top, width - right, height - bottom}, xdpi, ydpi};
}

class FakePrinterService : public PrinterService {
public:
    // The recording canvas measures every character CharWidth pixels wide
    // and Ascent + Descent pixels high.
    FakePrinterService(std::vector<TFakePrinter> printers, int32_t charWidth, int32_t ascent, int32_t descent)
        : Installed(std::move(printers)), canvas_(*this, charWidth, ascent, descent) {
        Selected = Installed.empty() ? -1 : 0;
    }

    std::vector<TFakePrinter> Installed;
    int32_t Selected = -1;

    // ---- what happened
    // The pages of the last job, each the canvas calls made on it.
    std::vector<std::vector<TVorCanvasCall>> Pages;
    // "BeginDoc", "NewPage", "EndDoc" and "Abort", in order, over all jobs.
    std::vector<std::string> Events;
    QString OutputFile;
    QString PrinterOfJob;

    // ---- failures of the printing system
    std::optional<int> FailAtTextOut;  // the n-th text output (from 0) of a job throws
    std::optional<int> FailAtNewPage;  // the n-th new page (from 0) of a job throws
    bool FailBegin = false;
    bool FailEnd = false;
    // Files print only with an output file; a printer named so prints to one.
    QString FilePrinterName = kPdfPrinterName;

    QStringList Printers() override {
        QStringList names;
        for (const TFakePrinter& p : Installed) names << p.Name;
        return names;
    }
    int32_t PrinterIndex() override { return Selected; }
    void SelectPrinter(int32_t index) override {
        EXPECT_FALSE(printing_) << "printer changed during a job";
        CheckIndex(index, Installed.size());
        Selected = index;
    }
    TRect PaperRect() override { return Current().Paper; }
    TRect PageRect() override { return Current().Page; }
    int32_t XDPI() override { return Current().XDPI; }
    int32_t YDPI() override { return Current().YDPI; }
    TSize TextExtent(const TVorFont& font, std::string_view text) override {
        canvas_.SetFont(font);
        return canvas_.TextExtent(text);
    }
    bool PrintsToFile() override { return Selected >= 0 && Current().Name == FilePrinterName; }
    void SetOutputFile(const QString& fileName) override { OutputFile = fileName; }
    // The last job's pages as the file printed into holds them: each text
    // on its own line, a form feed between pages.
    void TakeOutput(const std::function<void(std::string_view)>& sink) override {
        EXPECT_FALSE(printing_) << "output taken during a job";
        for (size_t page = 0; page < Pages.size(); ++page) {
            if (page > 0) sink("\f");
            for (const TPrinted& printed : Texts(page)) sink(printed.Text + "\n");
        }
    }

    TVorCanvas& BeginDoc() override {
        EXPECT_FALSE(printing_) << "a job began inside a job";
        if (FailBegin) throw EPrinterError("Der Druckauftrag konnte nicht begonnen werden.");
        if (PrintsToFile() && OutputFile.isEmpty()) throw EPrinterError("no output file");
        Events.push_back("BeginDoc");
        PrinterOfJob = Current().Name;
        printing_ = true;
        textOuts_ = 0;
        newPages_ = 0;
        Pages.assign(1, {});
        canvas_.Clear();
        canvas_.SetFont(TVorFont{});
        return canvas_;
    }
    void NewPage() override {
        EXPECT_TRUE(printing_);
        if (FailAtNewPage && *FailAtNewPage == newPages_) throw EPrinterError("Papierstau");
        ++newPages_;
        Events.push_back("NewPage");
        Pages.back() = std::move(canvas_.Calls);
        canvas_.Clear();
        Pages.emplace_back();
    }
    void EndDoc() override {
        EXPECT_TRUE(printing_);
        if (FailEnd) throw EPrinterError("Der Druckauftrag konnte nicht abgeschlossen werden.");
        Events.push_back("EndDoc");
        Pages.back() = std::move(canvas_.Calls);
        canvas_.Clear();
        printing_ = false;
    }
    void Abort() noexcept override {
        if (!printing_) return;
        Events.push_back("Abort");
        Pages.clear();
        canvas_.Clear();
        printing_ = false;
    }
    bool Printing() const override { return printing_; }

    // The texts of one page with their positions, in order.
    struct TPrinted {
        std::string Text;
        TPoint At;
        bool operator==(const TPrinted&) const = default;
        friend void PrintTo(const TPrinted& p, std::ostream* out) {
            *out << '"' << p.Text << "\" at (" << p.At.x << ", " << p.At.y << ")";
        }
    };
    std::vector<TPrinted> Texts(size_t page) const {
        std::vector<TPrinted> texts;
        for (const TVorCanvasCall& call : Pages.at(page))
            if (call.Op == TVorCanvasOp::TextOut) texts.push_back({call.Text, call.From});
        return texts;
    }

private:
    // The recording canvas that fails its n-th text output on request.
    class TCanvas : public TVorRecordingCanvas {
    public:
        TCanvas(FakePrinterService& owner, int32_t charWidth, int32_t ascent, int32_t descent)
            : TVorRecordingCanvas(charWidth, ascent, descent), owner_(owner) {}
        void TextOut(int32_t x, int32_t y, std::string_view text) override {
            EXPECT_TRUE(owner_.printing_) << "text written outside a job";
            if (owner_.FailAtTextOut && *owner_.FailAtTextOut == owner_.textOuts_)
                throw EPrinterError("Der Drucker antwortet nicht.");
            ++owner_.textOuts_;
            TVorRecordingCanvas::TextOut(x, y, text);
        }

    private:
        FakePrinterService& owner_;
    };

    const TFakePrinter& Current() const { return Installed.at(static_cast<size_t>(Selected)); }

    TCanvas canvas_;
    bool printing_ = false;
    int textOuts_ = 0;
    int newPages_ = 0;
};

}  // namespace vor::app::testing
