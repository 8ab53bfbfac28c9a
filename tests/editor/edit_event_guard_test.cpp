// What reaches the editor through Qt's event handling: an exception raised
// by an application handler never unwinds into Qt (it goes to the error
// report and the editor stays usable), and an editor released from inside
// its own key handler or command outlives the handling that runs on it.

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "edit_shown_test_support.h"
#include "line_limit_test_support.h"
#include "base/virtual_keys.h"
#include "model/key_strokes.h"
#include "platform/event_guard.h"

namespace vor::test {
namespace {

using TShown = TShownEditor<TVorEdit>;

// Arming and firing are separate so that the handler is installed on an editor already shown, and
// only the delivery of the event runs under the no-throw check.
struct TFailingEvent {
    const char* name;
    // Makes an application handler of the editor throw.
    std::function<void(TVorEdit&)> arm;
    // Delivers the event through Qt.
    std::function<void(TShown&)> fire;
};

// The text is compared with the recorded report in NoExceptionOfAHandlerReachesQt, so change both
// together.
void Throw() { throw std::runtime_error("handler failed"); }

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<TFailingEvent>& FailingEvents() {
    static const std::vector<TFailingEvent> events = {
        {"paint", [](TVorEdit& e) { e.OnPaint = [](TVorObject*, TVorCanvas&) { Throw(); }; },
         [](TShown& s) {
             s.edit->Invalidate();
             // repaint() paints at once, where update() would only post a paint event; the handler
             // therefore throws inside fire.
             s.edit->viewport()->repaint();
         }},
        {"focus out",
         [](TVorEdit& e) {
             // Throws only for changes that carry scFocus, so the report comes from the focus
             // event and not from some other status change.
             e.OnStatusChange = [](TVorObject*, TVorStatusChanges c) {
                 if (c.Contains(scFocus)) Throw();
             };
         },
         [](TShown& s) {
             // Sent by hand and handled before sendEvent returns, so the case doesn't depend on
             // the window system really moving the focus.
             QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
             QApplication::sendEvent(s.edit, &out);
         }},
        {"focus in",
         [](TVorEdit& e) {
             e.OnStatusChange = [](TVorObject*, TVorStatusChanges c) {
                 if (c.Contains(scFocus)) Throw();
             };
         },
         [](TShown& s) {
             QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
             QApplication::sendEvent(s.edit, &in);
         }},
        {"resize", [](TVorEdit& e) { e.OnStatusChange = [](TVorObject*, TVorStatusChanges) { Throw(); }; },
         [](TShown& s) { s.edit->resize(s.edit->width() - 37, s.edit->height() - 41); }},
        {"key", [](TVorEdit& e) { e.OnKeyDown = [](TVorObject*, uint16_t&, TShiftState) { Throw(); }; },
         [](TShown& s) { QTest::keyClick(s.edit, Qt::Key_Right); }},
        {"mouse",
         [](TVorEdit& e) { e.OnMouseDown = [](TVorObject*, TVorMouseButton, TShiftState, int32_t, int32_t) { Throw(); }; },
         [](TShown& s) { QTest::mouseClick(s.edit->viewport(), Qt::LeftButton, {}, QPoint(60, 5)); }},
        {"wheel",
         [](TVorEdit& e) {
             e.OnMouseWheel = [](TVorObject*, TShiftState, int32_t, int32_t, int32_t, bool&) { Throw(); };
         },
         [](TShown& s) {
             // An angle delta of -120 is one wheel notch towards the user, in Qt's eighths of a
             // degree. The pixel delta stays empty, as with an ordinary mouse wheel.
             QWheelEvent wheel(QPointF(60, 5), s.edit->viewport()->mapToGlobal(QPointF(60, 5)), QPoint(),
                               QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(s.edit->viewport(), &wheel);
         }},
    };
    return events;
}

// Each event gets its own editor and its own report recorder, so what one handler leaves behind
// can't affect the next case.
TEST(EditEventGuard, NoExceptionOfAHandlerReachesQt) {
    for (const TFailingEvent& event : FailingEvents()) {
        SCOPED_TRACE(event.name);
        TShown shown({"abc", "def"}, 300, 200);
        TRecordedReports reports;
        event.arm(*shown.edit);
        EXPECT_NO_THROW(event.fire(shown));
        // The handler is still armed here, so events left in the queue may make it throw again.
        // That is why the first message is checked and not the number of messages.
        QApplication::processEvents();
        // Has to be an ASSERT, because front() on an empty vector is undefined.
        ASSERT_FALSE(reports.messages.empty());
        EXPECT_EQ(reports.messages.front(), "handler failed");
        // The editor is whole and takes the next key.
        TVorEdit& edit = *shown.edit;
        // Typing the key below can repaint and change the status, so all handlers that may have
        // been armed are removed first.
        edit.OnPaint = nullptr;
        edit.OnStatusChange = nullptr;
        edit.OnKeyDown = nullptr;
        edit.OnMouseDown = nullptr;
        edit.OnMouseWheel = nullptr;
        // An exception that skipped the closing half of an update or paint lock would leave one of
        // these counts above zero.
        EXPECT_EQ(shown.edit->UpdateCount(), 0);
        EXPECT_EQ(shown.edit->PaintLock(), 0);
        // The mouse and key cases may have moved the caret; from column 1 the x has to give
        // "xabc".
        shown.edit->SetLogicalCaretXY({1, 1});
        QTest::keyClick(shown.edit, Qt::Key_X, Qt::NoModifier);
        EXPECT_EQ(LinesText(*shown.edit), (std::vector<std::string>{"xabc", "def"}));
    }
}

// ---------------------------------------------------------------- release from inside

constexpr TVorEditorCommand kCloseCommand = static_cast<TVorEditorCommand>(ecUserFirst + 7);

// The application's close, standing in for an ask-to-save question: a
// nested event loop runs while the editor is being closed, and anything
// posted to be deleted may be deleted there.
void CloseFromInside(TVorEdit* edit, bool byDeleteLater) {
    if (byDeleteLater)
        edit->deleteLater();
    else
        edit->Release();
    // Asking for DeferredDelete by type delivers such events right here, without a return to an
    // event loop, while the editor's handler is still on the stack.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct TReleaseCase {
    const char* name;
    bool byDeleteLater;
    bool fromKeyHandler;  // else from the user command a key is bound to
};

// Each case closes the editor from inside a handler and checks two moments: it still exists right
// after the close, and it is gone once the key handling has ended and deferred deletions have been
// delivered.
TEST(EditReleaseInside, TheEditorOutlivesTheHandlingThatClosesIt) {
    const TReleaseCase cases[] = {
        {"Release from the key handler", false, true},
        {"Release from the user command", false, false},
        {"deleteLater from the key handler", true, true},
        {"deleteLater from the user command", true, false},
    };
    for (const TReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        TShown shown({"abc"}, 300, 200);
        TVorEdit* edit = shown.edit;
        // Becomes null when the editor is destroyed, so it can be asked at times when the raw
        // pointer may already dangle.
        QPointer<TVorEdit> alive(edit);
        // Starts as false, so the case also fails if the key never reaches the handler.
        bool stillThereWhenClosed = false;
        if (c.fromKeyHandler) {
            edit->OnKeyDown = [&](TVorObject*, uint16_t& key, TShiftState) {
                if (key != VK_ESCAPE) return;
                CloseFromInside(edit, c.byDeleteLater);
                stillThereWhenClosed = !alive.isNull();
            };
        } else {
            TVorEditKeyStroke& stroke = edit->Keystrokes()->Add();
            stroke.SetCommand(kCloseCommand);
            // VK_F1 + 3 is F4, which matches the Ctrl+F4 sent below; the two have to change
            // together.
            stroke.SetShortCut(ShortCut(VK_F1 + 3, {ssCtrl}));
            edit->OnProcessUserCommand = [&](TVorObject*, TVorEditorCommand& command, std::string&, void*) {
                if (command != kCloseCommand) return;
                CloseFromInside(edit, c.byDeleteLater);
                stillThereWhenClosed = !alive.isNull();
            };
        }
        if (c.fromKeyHandler)
            QTest::keyClick(edit, Qt::Key_Escape);
        else
            QTest::keyClick(edit, Qt::Key_F4, Qt::ControlModifier);
        EXPECT_TRUE(stillThereWhenClosed);
        // The handler has returned by now, so nothing holds the editor any longer and a deletion
        // still waiting must go through.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
        QApplication::processEvents();
    }
}

// ProcessCommand is called directly, with no key event around it, so the command alone has to keep
// the editor alive until it ends.
TEST(EditReleaseInside, ACommandTheApplicationRunsReleasesAtItsEnd) {
    TShown shown({"abc"}, 300, 200);
    TVorEdit* edit = shown.edit;
    QPointer<TVorEdit> alive(edit);
    bool stillThere = false;
    edit->OnProcessUserCommand = [&](TVorObject*, TVorEditorCommand&, std::string&, void*) {
        edit->Release();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The null check comes first, so ReleasePending is asked only of an editor that still
        // exists.
        stillThere = !alive.isNull() && edit->ReleasePending();
    };
    edit->ProcessCommand(kCloseCommand);
    EXPECT_TRUE(stillThere);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// No posted events are delivered between Release and the check, so a merely deferred deletion
// would fail here.
TEST(EditReleaseInside, OutsideAnyHandlingTheReleaseIsImmediate) {
    TShown shown({"abc"}, 300, 200);
    QPointer<TVorEdit> alive(shown.edit);
    shown.edit->Release();
    EXPECT_TRUE(alive.isNull());
}

}  // namespace
}  // namespace vor::test
