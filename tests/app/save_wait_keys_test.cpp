// What a person does while a save or an opening waits for a file another program holds, pressed through a real X
// server (xdotool), as it comes from a keyboard: none of it acts, in part or whole. No letter, space, tab or line
// break of it reaches any document, Backspace takes nothing away, Esc closes nothing, F1 opens no help, a dead key
// composes nothing with what follows, the window's close button closes nothing, and a key held down across the end
// of the wait answers nothing until it is released. The person is told: by the action's message or question, or by
// the status bar where none follows. What comes after the wait acts as usual: typed while the action still runs, once
// it is over; and a window manager never takes the waiting window for not answering.
//
// Only on a real X server: tests/CMakeLists.txt runs these suites on a virtual server of their own, whose layout they
// change and give back (the window manager's suite under openbox).

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/files/status_notices.h"
#include "app/frame/tab_row.h"
#include "editor/edit.h"
#include "support/keyboard_layout.h"
#include "support/lease_holder.h"
#include "tests/app/app_test_support.h"
#include "tests/app/print/print_test_support.h"
#include "text/saving/save_calls.h"
#include "text/saving/wait_bound.h"

namespace vor::app::testing {
namespace {
// Its own names: test sources share translation units.
namespace save_wait_keys {

std::vector<std::string> LinesOf(const TVorEdit& edit) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < edit.Lines()->GetCount(); ++i) lines.push_back(edit.Lines()->GetString(i));
    return lines;
}

// Handles what comes for `milliseconds`.
void Pump(int milliseconds) {
    QElapsedTimer pumped;
    pumped.start();
    while (pumped.elapsed() < milliseconds) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

xcb_connection_t* ToolkitConnection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t XAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// What a window manager sends when the window's close button is clicked: a close request through the X server.
bool AskToClose(QWidget& window) {
    xcb_connection_t* const connection = ToolkitConnection();
    if (connection == nullptr) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.winId());
    message.type = XAtom(connection, "WM_PROTOCOLS");
    message.data.data32[0] = XAtom(connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    if (message.type == XCB_ATOM_NONE || message.data.data32[0] == XCB_ATOM_NONE) return false;
    xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    return true;
}

class WaitKeysTestBase : public GermanAppTest {
protected:
    void SetUpOn(const char* layout) {
        GermanAppTest::SetUp();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server in this run: the suites run on one of their own (app_wait_keys_xcb)";
        ASSERT_TRUE(layout_.Set(QString::fromLatin1(layout)));
    }

    void TearDown() override {
        if (savingWatched_) detail::SaveCalls() = savingCalls_;
        if (leaseHookTaken_) SetLeaseWaiting(programsLeaseHook_);
        if (endHookTaken_) SetWaitEnded(programsEndHook_);
        if (holder_) holder_->LetGo();
        holder_.reset();
        GermanAppTest::TearDown();
        QApplication::processEvents();
        layout_.GiveBack();
    }

    // xdotool while the window handles no events (during the wait): it ends once the X server has what it sent.
    int Xdo(const QStringList& arguments) { return QProcess::execute(layout_.Xdotool, arguments); }
    // xdotool while the window handles its events.
    int XdoFlowing(const QStringList& arguments) { return test::RunWhileEventsFlow(layout_.Xdotool, arguments); }
    static QStringList Keys(const QStringList& names) {
        return QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")} + names;
    }

    // doc.txt ("alt") opened, "neu " typed into it, its editor focused and the file held; returns its name.
    std::string StartOnAHeldChangedFile() {
        const std::string file = MakeFile("doc.txt", "alt\n");
        Start({QString::fromStdString(file)});
        Type(QStringLiteral("neu "));
        TakeTheFocus();
        Hold(file);
        return file;
    }

    void Hold(const std::string& file) {
        holder_.emplace(test::WriteLeaseHolder(file));
        ASSERT_TRUE(holder_->StillHolds()) << "set-up: the lease holder did not start";
    }

    // While the action waits: `during` at 300 ms (once), the holder let go at `letGoAt` ms (never where < 0).
    void WatchTheWait(std::function<void()> during, int64_t letGoAt = 1000) {
        programsLeaseHook_ = SetLeaseWaiting(nullptr);
        leaseHookTaken_ = true;
        programsEndHook_ = SetWaitEnded(nullptr);
        endHookTaken_ = true;
        SetWaitEnded([this] {
            if (waitBegan_) waitEnded_ = std::chrono::steady_clock::now();
            if (programsEndHook_) programsEndHook_();
        });
        SetLeaseWaiting([this, during, letGoAt](const std::string& name, int64_t waited) {
            if (!waitBegan_) waitBegan_ = std::chrono::steady_clock::now() - std::chrono::milliseconds(waited);
            if (!typed_ && waited >= 300) {
                typed_ = true;
                during();
            }
            if (letGoAt >= 0 && !letGo_ && waited >= letGoAt) {
                letGo_ = true;
                heldToTheEnd_ = static_cast<bool>(holder_->StillHolds());
                holder_->LetGo();
            }
            return programsLeaseHook_(name, waited);
        });
    }

    // Runs `writing` once, at the first step the save's writing reaches after the wait (on the saving thread, while
    // the window handles no events).
    void WhileTheSaveWrites(std::function<void()> writing) {
        static std::function<void()> pending;
        pending = std::move(writing);
        savingCalls_ = detail::SaveCalls();
        savingWatched_ = true;
        detail::SaveCalls().Reached = [](detail::TSaveStep, int64_t) {
            if (pending) std::exchange(pending, nullptr)();
        };
    }

    void ExpectTheWaitAsSetUp(bool letGo) {
        ASSERT_TRUE(typed_) << "set-up: the action never waited";
        if (letGo) {
            ASSERT_TRUE(letGo_) << "set-up: the wait ended before the holder was let go";
            ASSERT_TRUE(heldToTheEnd_) << "set-up: the holder died during the wait";
            // The wait lasted until the holder let go at 1 s, and not much longer.
            ASSERT_TRUE(waitBegan_ && waitEnded_) << "set-up: the wait's start or end went unseen";
            EXPECT_GE(*waitEnded_ - *waitBegan_, std::chrono::milliseconds(1000));
            EXPECT_LT(*waitEnded_ - *waitBegan_, std::chrono::milliseconds(2500));
        } else {
            ASSERT_TRUE(holder_->StillHolds()) << "set-up: the holder died during the wait";
            holder_->LetGo();
        }
    }

    // The keys of the wait ran nothing: no help, no document closed, no question to close the window.
    void ExpectNothingRan(int32_t documents) {
        EXPECT_TRUE(ui_.OpenedUrls.empty()) << "F1 opened the help: " << ui_.OpenedUrls[0].toString().toStdString();
        for (const TTaskDialogRequest& request : ui_.TaskDialogs)
            EXPECT_NE(request.Title, QStringLiteral("Achtung")) << request.Text.toStdString();
        EXPECT_EQ(W().DocumentCount(), documents);
        EXPECT_TRUE(W().isVisible());
    }

    void ExpectToldInTheStatusBar() {
        const QString& notice = W().Document(S().AktTextfenster).Notice.Words;
        EXPECT_TRUE(notice.contains(MakeNotice(TNoticeKind::nkInputDropped).Words)) << notice.toStdString();
    }

    void TakeTheFocus() {
        ASSERT_TRUE(test::TakeKeyboardFocus(W(), *Current())) << "set-up: the editor did not get the keyboard focus";
    }

    test::TTestLayout layout_;
    std::optional<test::THoldingChild> holder_;
    TVorLeaseWaiting programsLeaseHook_;
    bool leaseHookTaken_ = false;
    detail::TSaveCalls savingCalls_{};
    bool savingWatched_ = false;
    bool typed_ = false;
    bool letGo_ = false;
    bool heldToTheEnd_ = false;
    TVorWaitEnded programsEndHook_;
    bool endHookTaken_ = false;
    // When the first wait began and when the last one ended.
    std::optional<std::chrono::steady_clock::time_point> waitBegan_, waitEnded_;
};

// A save that fails after its wait, on each layout: the keys typed during it, a close request among them.
class SaveWaitKeysTest : public WaitKeysTestBase, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { SetUpOn(GetParam()); }
};

TEST_P(SaveWaitKeysTest, NothingTypedDuringAFailingSaveActsAndTheMessageSaysSo) {
    const std::string file = MakeFile("doc.txt", "alt\n");
    const std::string other = MakeFile("other.txt", "anderes\n");
    Start({QString::fromStdString(file), QString::fromStdString(other)});
    ASSERT_EQ(W().DocumentCount(), 2);
    Type(QStringLiteral("neu "));
    TakeTheFocus();
    Hold(file);
    // Text with its corrections, Esc, F1, Return, a dead key where the layout has one, and the close button.
    QStringList keys{QStringLiteral("d"),      QStringLiteral("BackSpace"), QStringLiteral("e"),
                     QStringLiteral("Tab"),    QStringLiteral("f"),         QStringLiteral("space"),
                     QStringLiteral("g"),      QStringLiteral("Escape"),    QStringLiteral("F1"),
                     QStringLiteral("Return"), QStringLiteral("q")};
    const bool dead = QString::fromLatin1(GetParam()) != QLatin1String("us");
    if (dead) keys << QStringLiteral("dead_circumflex");
    int typed = -1;
    bool closeAsked = false;
    WatchTheWait(
        [&] {
            typed = Xdo(Keys(keys));
            closeAsked = AskToClose(W());
        },
        -1);
    std::vector<std::string> atMessage, afterMessage;
    ui_.OnTaskDialog = [&](const TTaskDialogRequest&) {
        atMessage = LinesOf(*W().Editor(0));
        Pump(200);
        afterMessage = LinesOf(*W().Editor(0));
    };
    const auto started = std::chrono::steady_clock::now();
    Trigger("actDateiSpeichern");
    const auto waited = std::chrono::steady_clock::now() - started;
    ExpectTheWaitAsSetUp(false);
    ASSERT_EQ(typed, 0) << "set-up: xdotool failed";
    ASSERT_TRUE(closeAsked) << "set-up: the close request was not sent";
    // The wait ran its 10 s, the keys did not shorten it, and dropping them took no noticeable time.
    EXPECT_GE(waited, std::chrono::milliseconds(9500));
    EXPECT_LT(waited, std::chrono::seconds(13));
    Pump(200);

    ASSERT_EQ(ui_.TaskDialogs.size(), 1u) << ui_.TaskDialogs.back().Title.toStdString();
    EXPECT_TRUE(ui_.TaskDialogs[0].Text.contains(QStringLiteral("Die Datei wird gerade verwendet")))
        << ui_.TaskDialogs[0].Text.toStdString();
    EXPECT_TRUE(ui_.TaskDialogs[0].Text.endsWith(DroppedInputSentence())) << ui_.TaskDialogs[0].Text.toStdString();
    ExpectNothingRan(2);
    const std::vector<std::string> untouched{"neu alt"};
    EXPECT_EQ(atMessage, untouched);
    EXPECT_EQ(afterMessage, untouched) << "keys typed during the wait were left over for the message";
    EXPECT_EQ(LinesOf(*W().Editor(0)), untouched);
    EXPECT_EQ(LinesOf(*W().Editor(1)), std::vector<std::string>{"anderes"});
    EXPECT_EQ(ReadBytes(file), "alt\n");

    // Afterwards keys act as usual, and the dead key of the wait composes nothing with them.
    ASSERT_EQ(XdoFlowing(Keys({QStringLiteral("e")})), 0);
    Pump(200);
    EXPECT_EQ(LinesOf(*W().Editor(0)), std::vector<std::string>{"neu ealt"});
}

INSTANTIATE_TEST_SUITE_P(Layouts, SaveWaitKeysTest, ::testing::Values("us", "de", "fr"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The other ways a person meets a wait, on the German layout.
class WaitKeysTest : public WaitKeysTestBase {
protected:
    void SetUp() override { SetUpOn("de"); }

    const QStringList corrected_{QStringLiteral("d"), QStringLiteral("BackSpace"), QStringLiteral("e"),
                                 QStringLiteral("Tab"), QStringLiteral("f"),       QStringLiteral("space"),
                                 QStringLiteral("g")};
};

TEST_F(WaitKeysTest, NothingTypedDuringASaveThatGoesOnActsAndTheStatusBarSaysSo) {
    const std::string file = StartOnAHeldChangedFile();
    int typed = -1;
    QString waitingSaid;
    WatchTheWait([&] {
        typed = Xdo(Keys(corrected_));
        const QLabel* label = W().TabControl1()->StatusLabel(6);
        waitingSaid = label->text() + QLatin1Char('\n') + label->toolTip();
    });
    Trigger("actDateiSpeichern");
    ExpectTheWaitAsSetUp(true);
    ASSERT_EQ(typed, 0) << "set-up: xdotool failed";
    Pump(200);
    // The waiting notice said that input is not taken meanwhile.
    EXPECT_TRUE(waitingSaid.contains(MakeNotice(TNoticeKind::nkInputNotTaken).KeyWords)) << waitingSaid.toStdString();
    EXPECT_TRUE(ui_.TaskDialogs.empty()) << ui_.TaskDialogs[0].Title.toStdString();
    ExpectNothingRan(1);
    EXPECT_EQ(LinesOf(*W().Editor(0)), std::vector<std::string>{"neu alt"});
    EXPECT_EQ(ReadBytes(file), "neu alt\n");
    EXPECT_FALSE(W().CountsAsModified(0));
    ExpectToldInTheStatusBar();
}

TEST_F(WaitKeysTest, SpacesTypedDuringAnOpeningFromStrgOReachNoDocument) {
    const std::string a = MakeFile("a.txt", "alt\n");
    const std::string b = MakeFile("b.txt", "Bb\n");
    const std::string c = MakeFile("c.txt", "alt c\n");
    Start({QString::fromStdString(a), QString::fromStdString(b)});
    W().TextfensterAnzeigen(1);
    TakeTheFocus();
    Hold(c);
    int typed = -1;
    WatchTheWait([&] {
        typed = Xdo(Keys({QStringLiteral("a"), QStringLiteral("space"), QStringLiteral("b"), QStringLiteral("space"),
                          QStringLiteral("c")}));
    });
    ui_.OpenAnswers = {QStringList{QString::fromStdString(c)}};
    ASSERT_EQ(XdoFlowing(Keys({QStringLiteral("ctrl+o")})), 0);
    for (int i = 0; i < 100 && !letGo_; ++i) Pump(50);
    Pump(300);
    ExpectTheWaitAsSetUp(true);
    ASSERT_EQ(typed, 0) << "set-up: xdotool failed";
    EXPECT_TRUE(ui_.TaskDialogs.empty()) << ui_.TaskDialogs[0].Title.toStdString();
    ExpectNothingRan(3);
    EXPECT_EQ(LinesOf(*W().Editor(0)), std::vector<std::string>{"alt"});
    EXPECT_EQ(LinesOf(*W().Editor(1)), std::vector<std::string>{"Bb"});
    EXPECT_EQ(LinesOf(*W().Editor(2)), std::vector<std::string>{"alt c"});
    EXPECT_EQ(S().AktTextfenster, 2);
    ExpectToldInTheStatusBar();
}

TEST_F(WaitKeysTest, KeysTypedWhileTheFileNamedAtStartWaitsReachNeitherDocument) {
    const std::string file = MakeFile("doc.txt", "alt\n");
    Hold(file);
    // The window's own waiting hook is in place once it is made; the test's goes before it.
    StorePlainFileSettings();
    window_ = std::make_unique<MainWindow>(ui_);
    int typed = -1;
    WatchTheWait([&] {
        // The window is on the screen, its empty start document shown: the keys go to it.
        if (Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(W().winId())}) != 0) return;
        typed = Xdo(Keys({QStringLiteral("h"), QStringLiteral("a"), QStringLiteral("l"), QStringLiteral("l"),
                          QStringLiteral("o")}));
    });
    W().startUp({QString::fromStdString(file)});
    Pump(200);
    ExpectTheWaitAsSetUp(true);
    ASSERT_EQ(typed, 0) << "set-up: xdotool failed";
    // The file took the start document's place, with its own text.
    ASSERT_EQ(W().DocumentCount(), 1);
    EXPECT_EQ(W().Document(0).FileName, file);
    EXPECT_EQ(LinesOf(*W().Editor(0)), std::vector<std::string>{"alt"});
    EXPECT_FALSE(W().CountsAsModified(0));
    ExpectToldInTheStatusBar();
}

TEST_F(WaitKeysTest, AQuitCancelledAtTheSecondQuestionLeavesTheFirstDocumentAsItsSaveWroteIt) {
    const std::string a = MakeFile("a.txt", "alt\n");
    const std::string b = MakeFile("b.txt", "Bb\n");
    Start({QString::fromStdString(a), QString::fromStdString(b)});
    W().TextfensterAnzeigen(1);
    Type(QStringLiteral("neu "));
    W().TextfensterAnzeigen(0);
    Type(QStringLiteral("neu "));
    TakeTheFocus();
    Hold(a);
    int typed = -1;
    WatchTheWait([&] { typed = Xdo(Keys(corrected_ + QStringList{QStringLiteral("Escape")})); });
    // Ja for a.txt, whose save waits; Abbrechen for b.txt, asked after it.
    std::vector<std::string> aAtBsQuestion;
    ui_.OnTaskDialog = [&](const TTaskDialogRequest&) {
        aAtBsQuestion = LinesOf(*W().Editor(0));
        Pump(100);
    };
    ui_.TaskAnswers = {mrYes, mrCancel};
    Trigger("actDateiBeenden");
    Pump(200);
    ExpectTheWaitAsSetUp(true);
    ASSERT_EQ(typed, 0) << "set-up: xdotool failed";
    ASSERT_EQ(ui_.TaskDialogs.size(), 2u);
    EXPECT_TRUE(ui_.TaskDialogs[1].Text.contains(QStringLiteral("b.txt"))) << ui_.TaskDialogs[1].Text.toStdString();
    EXPECT_TRUE(ui_.TaskDialogs[1].Text.endsWith(DroppedInputSentence())) << ui_.TaskDialogs[1].Text.toStdString();
    EXPECT_TRUE(W().isVisible());
    ASSERT_EQ(W().DocumentCount(), 2);
    // a.txt: what its save wrote, unchanged since.
    EXPECT_EQ(aAtBsQuestion, std::vector<std::string>{"neu alt"});
    EXPECT_EQ(LinesOf(*W().Editor(0)), std::vector<std::string>{"neu alt"});
    EXPECT_EQ(ReadBytes(a), "neu alt\n");
    EXPECT_FALSE(W().CountsAsModified(0));
    EXPECT_EQ(LinesOf(*W().Editor(1)), std::vector<std::string>{"neu Bb"});
    EXPECT_EQ(ReadBytes(b), "Bb\n");
}

TEST_F(WaitKeysTest, AKeyHeldAcrossTheEndOfAFailingWaitAnswersNothingUntilReleased) {
    const std::string file = StartOnAHeldChangedFile();
    // Return goes down late in the wait and stays down past its end.
    bool pressed = false;
    programsLeaseHook_ = SetLeaseWaiting(nullptr);
    leaseHookTaken_ = true;
    SetLeaseWaiting([&](const std::string& name, int64_t waited) {
        typed_ = true;
        if (!pressed && waited >= 8500) pressed = Xdo({QStringLiteral("keydown"), QStringLiteral("Return")}) == 0;
        return programsLeaseHook_(name, waited);
    });
    // While the message shows, the key goes on repeating (the server's own repeats, and presses of the key that is
    // down), then it is released: nothing of it reaches the text.
    std::vector<std::string> whileHeld, released;
    bool repeated = true;
    ui_.OnTaskDialog = [&](const TTaskDialogRequest&) {
        Pump(700);
        for (int i = 0; i < 3; ++i) {
            repeated = repeated && Xdo({QStringLiteral("keydown"), QStringLiteral("Return")}) == 0;
            Pump(100);
        }
        whileHeld = LinesOf(*W().Editor(0));
        repeated = repeated && XdoFlowing({QStringLiteral("keyup"), QStringLiteral("Return")}) == 0;
        Pump(200);
        released = LinesOf(*W().Editor(0));
    };
    Trigger("actDateiSpeichern");
    ExpectTheWaitAsSetUp(false);
    ASSERT_TRUE(pressed) << "set-up: the key did not go down during the wait";
    ASSERT_TRUE(repeated) << "set-up: xdotool failed";
    ASSERT_EQ(ui_.TaskDialogs.size(), 1u);
    EXPECT_TRUE(ui_.TaskDialogs[0].Text.endsWith(DroppedInputSentence())) << ui_.TaskDialogs[0].Text.toStdString();
    const std::vector<std::string> untouched{"neu alt"};
    EXPECT_EQ(whileHeld, untouched);
    EXPECT_EQ(released, untouched);
    EXPECT_EQ(ReadBytes(file), "alt\n");

    // Pressed anew, the key acts.
    ASSERT_EQ(XdoFlowing(Keys({QStringLiteral("Return")})), 0);
    Pump(200);
    EXPECT_EQ(LinesOf(*W().Editor(0)), (std::vector<std::string>{"neu", "alt"}));
}

TEST_F(WaitKeysTest, KeysTypedAfterTheWaitWhileTheSaveStillWritesActOnceTheSaveIsOver) {
    // Large enough that its writing takes a while; the key comes at a step of it.
    std::string rest;
    for (int i = 0; i < 20000; ++i) rest += "Zeile " + std::to_string(i) + "\n";
    const std::string file = MakeFile("doc.txt", "alt\n" + rest);
    Start({QString::fromStdString(file)});
    Type(QStringLiteral("neu "));
    TakeTheFocus();
    Hold(file);
    int typed = -1;
    int typedAfter = -1;
    WatchTheWait([&] { typed = Xdo(Keys({QStringLiteral("x")})); });
    WhileTheSaveWrites([&] {
        if (letGo_) typedAfter = Xdo(Keys({QStringLiteral("y")}));
    });
    Trigger("actDateiSpeichern");
    ExpectTheWaitAsSetUp(true);
    ASSERT_EQ(typed, 0) << "set-up: xdotool failed during the wait";
    ASSERT_EQ(typedAfter, 0) << "set-up: xdotool failed while the save wrote";
    // Nothing acted in the middle of the save: it wrote the text as it was when it began.
    EXPECT_EQ(ReadBytes(file), "neu alt\n" + rest);
    Pump(300);
    // The key of the wait was dropped and told; the one typed after it acted as type-ahead.
    EXPECT_EQ(LinesOf(*W().Editor(0)).at(0), "neu yalt");
    EXPECT_TRUE(W().CountsAsModified(0));
    ExpectToldInTheStatusBar();
}

// Two waits in one action, the second begun before the window handled anything of the first: the end of the first
// (its mark, seen late) ends nothing of the second.
TEST_F(WaitKeysTest, KeysOfTwoWaitsOfOneQuitActNeitherWhenTheFirstWaitsEndIsSeenLate) {
    const std::string a = MakeFile("a.txt", "alt\n");
    const std::string b = MakeFile("b.txt", "Bb\n");
    const std::string c = MakeFile("c.txt", "Cc\n");
    Start({QString::fromStdString(a), QString::fromStdString(b), QString::fromStdString(c)});
    for (int32_t i : {2, 1, 0}) {
        W().TextfensterAnzeigen(i);
        Type(QStringLiteral("neu "));
    }
    TakeTheFocus();
    Hold(a);
    std::optional<test::THoldingChild> holderOfB;
    holderOfB.emplace(test::WriteLeaseHolder(b));
    ASSERT_TRUE(holderOfB->StillHolds()) << "set-up: the second lease holder did not start";
    // Each save waits until its holder lets go at 1 s; a key at 300 ms of each wait.
    std::map<std::string, int> typed;
    std::map<std::string, bool> heldToTheEnd;
    programsLeaseHook_ = SetLeaseWaiting(nullptr);
    leaseHookTaken_ = true;
    SetLeaseWaiting([&](const std::string& name, int64_t waited) {
        test::THoldingChild& holder = name == a ? *holder_ : *holderOfB;
        if (typed.count(name) == 0 && waited >= 300)
            typed[name] = Xdo(Keys({name == a ? QStringLiteral("x") : QStringLiteral("y")}));
        if (heldToTheEnd.count(name) == 0 && waited >= 1000) {
            heldToTheEnd[name] = static_cast<bool>(holder.StillHolds());
            holder.LetGo();
        }
        return programsLeaseHook_(name, waited);
    });
    // Ja for a.txt and b.txt, whose saves wait; Abbrechen for c.txt.
    ui_.TaskAnswers = {mrYes, mrYes, mrCancel};
    W().close();
    Pump(300);
    ASSERT_EQ(typed, (std::map<std::string, int>{{a, 0}, {b, 0}})) << "set-up: a save did not wait, or xdotool failed";
    ASSERT_EQ(heldToTheEnd, (std::map<std::string, bool>{{a, true}, {b, true}})) << "set-up: a holder died";
    ASSERT_EQ(ui_.TaskDialogs.size(), 3u);
    EXPECT_TRUE(ui_.TaskDialogs[1].Text.endsWith(DroppedInputSentence())) << ui_.TaskDialogs[1].Text.toStdString();
    EXPECT_TRUE(ui_.TaskDialogs[2].Text.endsWith(DroppedInputSentence())) << ui_.TaskDialogs[2].Text.toStdString();
    EXPECT_TRUE(W().isVisible());
    ASSERT_EQ(W().DocumentCount(), 3);
    EXPECT_EQ(LinesOf(*W().Editor(0)), std::vector<std::string>{"neu alt"});
    EXPECT_EQ(LinesOf(*W().Editor(1)), std::vector<std::string>{"neu Bb"});
    EXPECT_EQ(LinesOf(*W().Editor(2)), std::vector<std::string>{"neu Cc"});
    EXPECT_EQ(ReadBytes(a), "neu alt\n");
    EXPECT_EQ(ReadBytes(b), "neu Bb\n");
    EXPECT_EQ(ReadBytes(c), "Cc\n");
}

// A window of another program's, mapped and given the focus by the X server (no window manager here).
class TForeignWindow {
public:
    TForeignWindow() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_) != 0) return;
        xcb_screen_t* const screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }
    ~TForeignWindow() { xcb_disconnect(connection_); }
    TForeignWindow(const TForeignWindow&) = delete;
    TForeignWindow& operator=(const TForeignWindow&) = delete;
    QString Id() const { return QString::number(window_); }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
};

// Sends a press and a release of the key that gives `keysym` unshifted to `window`, as a program sends keys to a window
// (XSendEvent), stamped with no time (0). False where no key gives it.
bool SendKeyWithoutTime(xcb_window_t window, uint32_t keysym) {
    xcb_connection_t* const connection = ToolkitConnection();
    const xcb_setup_t* const setup = xcb_get_setup(connection);
    const uint8_t first = setup->min_keycode;
    const auto count = static_cast<uint8_t>(setup->max_keycode - first + 1);
    xcb_get_keyboard_mapping_reply_t* const mapping =
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, first, count), nullptr);
    if (mapping == nullptr) return false;
    const xcb_keysym_t* const keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int per = mapping->keysyms_per_keycode;
    uint8_t code = 0;
    for (int i = 0; i < count && code == 0 && per > 0; ++i)
        if (keysyms[i * per] == keysym) code = static_cast<uint8_t>(first + i);
    std::free(mapping);
    if (code == 0) return false;
    for (const uint8_t type : {uint8_t{XCB_KEY_PRESS}, uint8_t{XCB_KEY_RELEASE}}) {
        xcb_key_press_event_t key{};
        key.response_type = type;
        key.detail = code;
        key.time = 0;
        key.root = xcb_setup_roots_iterator(setup).data->root;
        key.event = window;
        key.same_screen = 1;
        xcb_send_event(connection, 1, window, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&key));
    }
    xcb_flush(connection);
    return true;
}

// A key of the wait is no repeat once it is pressed again, however its release came: while another program's window
// had the focus (it never came here), or with no time (0), as a program sends keys.
TEST_F(WaitKeysTest, AKeyOfTheWaitActsWhenPressedAgainHoweverItsReleaseCame) {
    StartOnAHeldChangedFile();
    const auto window = static_cast<xcb_window_t>(W().winId());
    constexpr uint32_t kB = 0x62;
    bool sent = false;
    int pressed = -1;
    WatchTheWait([&] {
        sent = SendKeyWithoutTime(window, kB);
        pressed = Xdo({QStringLiteral("keydown"), QStringLiteral("a")});
    });
    Trigger("actDateiSpeichern");
    ExpectTheWaitAsSetUp(true);
    ASSERT_TRUE(sent) << "set-up: no key gives a b";
    ASSERT_EQ(pressed, 0) << "set-up: xdotool failed";
    Pump(200);
    EXPECT_EQ(LinesOf(*W().Editor(0)), std::vector<std::string>{"neu alt"});
    ExpectToldInTheStatusBar();

    // b without a time, twice: each press acts (a is still down).
    for (const char* expected : {"neu balt", "neu bbalt"}) {
        ASSERT_TRUE(SendKeyWithoutTime(window, kB));
        Pump(200);
        EXPECT_EQ(LinesOf(*W().Editor(0)), std::vector<std::string>{expected});
    }

    // a goes up while another program's window has the focus; then the focus comes back, and a pressed anew types.
    const TForeignWindow other;
    ASSERT_EQ(XdoFlowing({QStringLiteral("windowfocus"), QStringLiteral("--sync"), other.Id()}), 0);
    ASSERT_EQ(XdoFlowing({QStringLiteral("keyup"), QStringLiteral("a")}), 0);
    ASSERT_EQ(XdoFlowing({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)}), 0);
    TakeTheFocus();
    Pump(200);
    EXPECT_EQ(LinesOf(*W().Editor(0)), std::vector<std::string>{"neu bbalt"});
    ASSERT_EQ(XdoFlowing(Keys({QStringLiteral("a")})), 0);
    Pump(200);
    EXPECT_EQ(LinesOf(*W().Editor(0)), std::vector<std::string>{"neu bbaalt"});
}

// Under a window manager that asks a window whether it still answers (_NET_WM_PING) once the person asks to close it,
// and offers to end the program when no answer comes (openbox: after 6 s, "[Not Responding]" in the title). Run under
// openbox by tests/support/with_openbox.sh.
class WaitUnderAWindowManagerTest : public WaitKeysTestBase {
protected:
    void SetUp() override {
        SetUpOn("us");
        if (IsSkipped() || HasFatalFailure()) return;
        xcb_connection_t* const connection = ToolkitConnection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        if (Property(root, "_NET_SUPPORTING_WM_CHECK").empty())
            GTEST_SKIP() << "no window manager on this display: the suite runs under one (app_wait_window_manager_xcb)";
    }

    // The bytes of a property of `window`, of whatever type.
    static std::string Property(xcb_window_t window, const char* name) {
        xcb_connection_t* const connection = ToolkitConnection();
        xcb_get_property_reply_t* const reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, XAtom(connection, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr);
        if (reply == nullptr) return {};
        const std::string bytes(static_cast<const char*>(xcb_get_property_value(reply)),
                                static_cast<size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return bytes;
    }

    static bool HasProtocol(xcb_window_t window, const char* protocol) {
        const std::string protocols = Property(window, "WM_PROTOCOLS");
        const xcb_atom_t wanted = XAtom(ToolkitConnection(), protocol);
        for (size_t at = 0; at + 4 <= protocols.size(); at += 4) {
            xcb_atom_t atom = 0;
            std::memcpy(&atom, protocols.data() + at, 4);
            if (atom == wanted) return true;
        }
        return false;
    }

    // A close request through the window manager, as its close button or a pager sends it.
    static bool AskTheManagerToClose(QWidget& window) {
        xcb_connection_t* const connection = ToolkitConnection();
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = static_cast<xcb_window_t>(window.winId());
        message.type = XAtom(connection, "_NET_CLOSE_WINDOW");
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = 2;  // from the person, through a tool
        if (message.type == XCB_ATOM_NONE) return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
        return true;
    }
};

TEST_F(WaitUnderAWindowManagerTest, TheWindowIsNeverTakenForNotAnsweringDuringAWaitAndKeepsItsText) {
    const std::string file = StartOnAHeldChangedFile();
    const auto window = static_cast<xcb_window_t>(W().winId());
    // The person asks to close the window 300 ms into the wait; the title is looked at past the manager's 6 s, and
    // the holder lets go right after.
    bool asked = false;
    std::optional<std::string> title;
    programsLeaseHook_ = SetLeaseWaiting(nullptr);
    leaseHookTaken_ = true;
    SetLeaseWaiting([&](const std::string& name, int64_t waited) {
        if (!asked && waited >= 300) asked = AskTheManagerToClose(W());
        if (!title && waited >= 7000) {
            title = Property(window, "_NET_WM_VISIBLE_NAME");
            heldToTheEnd_ = static_cast<bool>(holder_->StillHolds());
            holder_->LetGo();
        }
        return programsLeaseHook_(name, waited);
    });
    const auto started = std::chrono::steady_clock::now();
    Trigger("actDateiSpeichern");
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(asked) << "set-up: the close request was not sent";
    ASSERT_TRUE(title.has_value()) << "set-up: the wait ended before the manager's time ran out";
    ASSERT_TRUE(heldToTheEnd_) << "set-up: the holder died during the wait";
    ASSERT_FALSE(title->empty()) << "set-up: the window manager shows no title of the window";
    EXPECT_EQ(title->find("Not Responding"), std::string::npos) << *title;
    EXPECT_GE(waited, std::chrono::milliseconds(7000));
    EXPECT_LT(waited, std::chrono::milliseconds(9000));
    Pump(300);
    // The window was never asked; it can still be closed through the manager.
    EXPECT_FALSE(HasProtocol(window, "_NET_WM_PING"));
    EXPECT_TRUE(HasProtocol(window, "WM_DELETE_WINDOW"));
    // The program runs on with its text, saved, and the close request of the wait closed nothing.
    EXPECT_TRUE(W().isVisible());
    EXPECT_TRUE(ui_.TaskDialogs.empty()) << ui_.TaskDialogs[0].Title.toStdString();
    EXPECT_EQ(LinesOf(*W().Editor(0)), std::vector<std::string>{"neu alt"});
    EXPECT_EQ(ReadBytes(file), "neu alt\n");
    EXPECT_FALSE(W().CountsAsModified(0));
}

}  // namespace save_wait_keys
}  // namespace
}  // namespace vor::app::testing
