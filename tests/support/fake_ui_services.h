#pragma once
// The scripted UiServices of the application's tests: every request is
// recorded, every answer comes from a queue the test filled beforehand. A
// request without a queued answer fails the test and answers Cancel, so a
// test never waits on a dialog.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/app_ui_services.h"
#include "app/services/printer_service.h"

namespace vor::app::testing {

class FakeUiServices : public UiServices {
public:
    // ---- recorded requests
    std::vector<TTaskDialogRequest> TaskDialogs;
    std::vector<TFileDialogRequest> OpenRequests;
    std::vector<TFileDialogRequest> SaveRequests;
    std::vector<QUrl> OpenedUrls;
    int Beeps = 0;

    // ---- queued answers
    // A queued task answer that presses the dialog's default button (what
    // Return does).
    static constexpr int kDefaultAnswer = -1000;
    std::deque<int> TaskAnswers;
    std::deque<QStringList> OpenAnswers;
    std::deque<std::optional<QString>> SaveAnswers;
    // Task dialogs with only an OK button are answered OK without a queued
    // answer (messages that merely report).
    bool AnswerMessagesWithOk = true;

    // Runs as each task dialog is shown, before it is answered (what
    // happens meanwhile elsewhere, and what is on disk while it is shown).
    std::function<void(const TTaskDialogRequest&)> OnTaskDialog;

    int TaskDialog(QWidget*, const TTaskDialogRequest& request) override {
        TaskDialogs.push_back(request);
        if (OnTaskDialog) OnTaskDialog(request);
        if (request.Buttons == std::vector<int>{mrOk} && request.CustomButtons.empty() && AnswerMessagesWithOk &&
            TaskAnswers.empty())
            return mrOk;
        if (TaskAnswers.empty()) {
            ADD_FAILURE() << "unexpected task dialog: " << request.Title.toStdString() << " / "
                          << request.Text.toStdString();
            return mrCancel;
        }
        const int answer = TaskAnswers.front();
        TaskAnswers.pop_front();
        return answer == kDefaultAnswer ? request.DefaultButton : answer;
    }
    QStringList OpenFiles(QWidget*, const TFileDialogRequest& request) override {
        OpenRequests.push_back(request);
        if (OpenAnswers.empty()) {
            ADD_FAILURE() << "unexpected open dialog";
            return {};
        }
        QStringList answer = OpenAnswers.front();
        OpenAnswers.pop_front();
        return answer;
    }
    std::optional<QString> SaveFile(QWidget*, const TFileDialogRequest& request) override {
        SaveRequests.push_back(request);
        if (SaveAnswers.empty()) {
            ADD_FAILURE() << "unexpected save dialog";
            return std::nullopt;
        }
        return TakeFront(SaveAnswers);
    }
    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override {
        if (FolderAnswers.empty()) {
            ADD_FAILURE() << "unexpected folder dialog";
            return std::nullopt;
        }
        return TakeFront(FolderAnswers);
    }
    std::optional<QFont> ChooseFont(QWidget*, const QFont&) override {
        ADD_FAILURE() << "unexpected font dialog";
        return std::nullopt;
    }
    std::optional<QColor> ChooseColor(QWidget*, const QColor& initial) override {
        ColorRequests.push_back(initial);
        if (ColorAnswers.empty()) {
            ADD_FAILURE() << "unexpected colour dialog";
            return std::nullopt;
        }
        std::optional<QColor> answer = ColorAnswers.front();
        ColorAnswers.pop_front();
        return answer;
    }
    void Beep() override { ++Beeps; }
    // Whether a browser takes the addresses (none: nothing is started).
    bool BrowserAvailable = true;
    bool OpenUrl(const QUrl& url) override {
        OpenedUrls.push_back(url);
        return BrowserAvailable;
    }

    // ---- the printer set-up dialog: each answer chooses a printer by name
    // (or keeps the selection), confirms or cancels, or fails.
    struct TPrinterSetupAnswer {
        std::optional<QString> Choose;
        bool Confirm = true;
        bool Fail = false;
    };
    std::deque<TPrinterSetupAnswer> PrinterSetupAnswers;
    int PrinterSetups = 0;
    bool PrinterSetup(QWidget*, PrinterService& printer) override {
        ++PrinterSetups;
        if (PrinterSetupAnswers.empty()) {
            ADD_FAILURE() << "unexpected printer set-up dialog";
            return false;
        }
        const TPrinterSetupAnswer answer = PrinterSetupAnswers.front();
        PrinterSetupAnswers.pop_front();
        if (answer.Fail) throw EPrinterError("Der Druckerdialog ist fehlgeschlagen.");
        if (answer.Choose) {
            EXPECT_TRUE(printer.SelectPrinterByName(*answer.Choose)) << answer.Choose->toStdString();
        }
        return answer.Confirm;
    }

    // The titles of the task dialogs shown so far.
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (const TTaskDialogRequest& r : TaskDialogs) titles.push_back(r.Title.toStdString());
        return titles;
    }
    // Folder and colour dialogs: queued answers (nothing = cancelled), the
    // colours the colour dialog started with.
    std::deque<std::optional<QString>> FolderAnswers;
    std::deque<std::optional<QColor>> ColorAnswers;
    std::vector<QColor> ColorRequests;

    // The font dialog with a colour: its requests and queued answers
    // (nothing = cancelled).
    std::vector<TFontChoice> FontChoiceRequests;
    std::deque<std::optional<TFontChoice>> FontChoiceAnswers;
    std::optional<TFontChoice> ChooseFontWithColor(QWidget*, const TFontChoice& initial) override {
        FontChoiceRequests.push_back(initial);
        if (FontChoiceAnswers.empty()) {
            ADD_FAILURE() << "unexpected font dialog";
            return std::nullopt;
        }
        std::optional<TFontChoice> answer = FontChoiceAnswers.front();
        FontChoiceAnswers.pop_front();
        return answer;
    }

    // Every queued answer was used.
    bool Drained() const { return TaskAnswers.empty() && OpenAnswers.empty() && SaveAnswers.empty(); }

private:
    // The first of the queued answers, taken apart: a copy of the optional
    // whole makes g++ 12 at -O2 see its string as possibly uninitialised.
    static std::optional<QString> TakeFront(std::deque<std::optional<QString>>& answers) {
        const bool chosen = answers.front().has_value();
        QString answer = chosen ? *answers.front() : QString();
        answers.pop_front();
        return chosen ? std::optional<QString>(std::move(answer)) : std::nullopt;
    }
};

}  // namespace vor::app::testing
