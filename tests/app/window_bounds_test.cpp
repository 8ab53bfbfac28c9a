// The main window's bounds and state: in place before the window is first
// shown (a window manager takes the first size it sees), and stored at
// close as the person left them.

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <optional>
#include <string>

#include "tests/app/app_test_support.h"

namespace vor::app::testing {
namespace {

// "left,top widthxheight", for readable failures.
std::string BoundsText(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// What the window was like when it was first shown.
class TFirstShowRecorder : public QObject {
public:
    explicit TFirstShowRecorder(QWidget& window) : window_(window) { window.installEventFilter(this); }

    std::optional<QRect> Bounds;
    Qt::WindowStates State;
    int Shows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show && ++Shows == 1) {
            Bounds = window_.geometry();
            State = window_.windowState();
        }
        return false;
    }

private:
    QWidget& window_;
};

class WindowBoundsTest : public AppTest {
protected:
    static TScreenSize Screen() {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return {screen.width(), screen.height()};
    }
};

// A first start (no settings file) takes the default bounds, a later one the
// stored bounds and state; either is in place when the window is first
// shown, and a close right away stores them unchanged.
TEST_F(WindowBoundsTest, TheBoundsAreInPlaceBeforeTheFirstShowAndKeptAtClose) {
    const TScreenSize screen = Screen();
    struct Case {
        const char* Name;
        bool Stored;
        TGlobalSettings Global;  // as stored; for a first start, the defaults
    };
    const TGlobalSettings defaults = DefaultGlobalSettings(screen);
    auto bounds = [](int32_t left, int32_t top, int32_t width, int32_t height, int32_t state) {
        TGlobalSettings g;
        g.Left = left;
        g.Top = top;
        g.Width = width;
        g.Height = height;
        g.WindowState = state;
        return g;
    };
    const Case cases[] = {
        {"first start", false, defaults},
        {"stored bounds", true, bounds(120, 90, 640, 480, 0)},
        {"stored bounds at the least height", true, bounds(10, 20, 420, 300, 0)},
        {"stored maximised", true, bounds(60, 40, 520, 380, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::remove(SettingsFileName().c_str());
        if (c.Stored) {
            TSettings settings = ReadSettings(screen);
            settings.Global.Left = c.Global.Left;
            settings.Global.Top = c.Global.Top;
            settings.Global.Width = c.Global.Width;
            settings.Global.Height = c.Global.Height;
            settings.Global.WindowState = c.Global.WindowState;
            WriteSettings(settings);
        }
        const QRect want(c.Global.Left, c.Global.Top, c.Global.Width, c.Global.Height);
        const bool maximised = c.Global.WindowState == 2;

        window_ = std::make_unique<MainWindow>(ui_);
        TFirstShowRecorder first(*window_);
        window_->startUp({});
        ASSERT_EQ(first.Shows, 1);
        ASSERT_TRUE(first.Bounds.has_value());
        EXPECT_EQ(BoundsText(*first.Bounds), BoundsText(want));
        EXPECT_EQ(first.State.testFlag(Qt::WindowMaximized), maximised);
        EXPECT_FALSE(first.State.testFlag(Qt::WindowMinimized));
        // Nothing after the showing took the size back.
        QCoreApplication::processEvents();
        EXPECT_EQ(W().isMaximized(), maximised);
        if (!maximised) {
            EXPECT_EQ(BoundsText(W().geometry()), BoundsText(want));
        }

        QCloseEvent close;
        QCoreApplication::sendEvent(&W(), &close);
        ASSERT_TRUE(close.isAccepted());
        const TGlobalSettings kept = ReadSettings(screen).Global;
        EXPECT_EQ(BoundsText(QRect(kept.Left, kept.Top, kept.Width, kept.Height)), BoundsText(want));
        EXPECT_EQ(kept.WindowState, c.Global.WindowState);
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Sized by the person while it runs, maximised and back: the bounds it had
// when it was last normal are stored, maximised or not, and are where the
// next start opens.
TEST_F(WindowBoundsTest, TheBoundsThePersonLeftAreStoredAndComeBack) {
    const TScreenSize screen = Screen();
    struct Case {
        const char* Name;
        bool MaximisedAtClose;
    };
    const Case cases[] = {{"normal at close", false}, {"maximised at close", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::remove(SettingsFileName().c_str());
        window_ = std::make_unique<MainWindow>(ui_);
        window_->startUp({});
        W().setGeometry(70, 80, 610, 420);
        QCoreApplication::processEvents();
        const QRect left = W().geometry();
        ASSERT_EQ(BoundsText(left), "70,80 610x420");
        W().showMaximized();
        QCoreApplication::processEvents();
        ASSERT_TRUE(W().isMaximized());
        if (!c.MaximisedAtClose) {
            W().showNormal();
            QCoreApplication::processEvents();
            ASSERT_EQ(BoundsText(W().geometry()), BoundsText(left));
        }
        QCloseEvent close;
        QCoreApplication::sendEvent(&W(), &close);
        ASSERT_TRUE(close.isAccepted());
        const TGlobalSettings kept = ReadSettings(screen).Global;
        EXPECT_EQ(BoundsText(QRect(kept.Left, kept.Top, kept.Width, kept.Height)), BoundsText(left));
        EXPECT_EQ(kept.WindowState, c.MaximisedAtClose ? 2 : 0);
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        window_ = std::make_unique<MainWindow>(ui_);
        TFirstShowRecorder first(*window_);
        window_->startUp({});
        ASSERT_TRUE(first.Bounds.has_value());
        EXPECT_EQ(BoundsText(*first.Bounds), BoundsText(left));
        EXPECT_EQ(first.State.testFlag(Qt::WindowMaximized), c.MaximisedAtClose);
        window_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace vor::app::testing
