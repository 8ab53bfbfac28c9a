#pragma once
// The toolkit's input-method events as the steps of VorImeFull.
//
// Qt reports a composition as a sequence of QInputMethodEvents, each with
// the preedit string (the composition, with attribute segments for its
// clauses and its cursor) and a commit string (the result, which may
// replace a range around the composition start). The bridge turns each
// event into the composition steps: the first event with a preedit or a
// commit starts a composition; a commit string is the result; a preedit is
// shown with its clauses and cursor; an event without a preedit ends the
// composition (dropping a composition that had no result). It also answers
// Qt's input-method queries from the editor's state and is the input
// context through which VorImeFull ends a composition (commit or reset of
// QInputMethod).
//
// Clauses: a segment whose format has a background or foreground brush is
// the clause the input method is converting (Qt's own platform plugins give
// the target clause such a highlight); it becomes the target clause that is
// shown like a selection. Every other unit is plain input.

#include <QInputMethodEvent>
#include <QPoint>
#include <QVariant>
#include <functional>
#include <string>
#include <vector>

#include "model/input_method.h"

namespace vor {

class TVorImeQtBridge : public TVorInputContext {
public:
    explicit TVorImeQtBridge(VorImeFull* ime);

    // The editor widget's inputMethodEvent.
    void InputMethodEvent(const QInputMethodEvent& event);
    // The editor widget's inputMethodQuery. Rectangles are in client pixels
    // mapped through MapFromClient (identity unless set).
    QVariant InputMethodQuery(Qt::InputMethodQuery query);
    void SetMapFromClient(std::function<QPoint(QPoint)> map) { mapFromClient_ = std::move(map); }

    // TVorInputContext: the data of the event being handled (none outside
    // one); ending a composition asks QInputMethod to commit or reset.
    int32_t GetCompositionString(uint32_t kind, std::u16string& text) override;
    int32_t GetCompositionAttributes(std::vector<uint8_t>& attributes) override;
    int32_t GetCursorPos() override;
    void GetResultReplacement(int32_t& start, int32_t& length) override;
    void NotifyComposition(bool commit) override;

private:
    // What one event carries, in the form of a composition report.
    struct TEventData {
        std::u16string Preedit;
        std::u16string Commit;
        std::vector<uint8_t> Attributes;
        int32_t Cursor = 0;
        int32_t ReplaceStart = 0;
        int32_t ReplaceLength = 0;
    };

    VorImeFull* ime_;  // not owned
    std::function<QPoint(QPoint)> mapFromClient_;
    // The event being handled (events may nest when the input method
    // answers a commit at once); nullptr outside one.
    const TEventData* current_ = nullptr;
};

}  // namespace vor
