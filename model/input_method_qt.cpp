/*
 * Turns one Qt input-method event at a time into calls on the composition object and answers Qt's
 * queries from that object. InputMethodEvent copies the event into a local record, points current_
 * at it, and then makes the start, report and end calls. The report call carries only flags; its
 * strings, attributes, cursor and replacement range are fetched back through the Get methods,
 * which read current_. That pointer is therefore valid only while an event is being handled, and
 * outside one the Get methods answer empty or 0. Queries do not use it.
 */
#include "model/input_method_qt.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QRect>
#include <QString>
#include <QTextCharFormat>
#include <QTextFormat>
#include <algorithm>

#include "model/edit_selection.h"

namespace vor {

namespace {

std::u16string ToU16(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// UTF-16 units of the first `bytes` bytes of a UTF-8 text.
int32_t UnitsOfPrefix(const std::string& text, int32_t bytes) {
    // The editor counts in UTF-8 bytes and Qt in UTF-16 units: for "aé" followed by a character
    // outside the BMP, 3 bytes give 2 units and all 7 bytes give 4.
    bytes = std::clamp(bytes, 0, static_cast<int32_t>(text.size()));
    return static_cast<int32_t>(QString::fromUtf8(text.data(), bytes).size());
}

}  // namespace

TVorImeQtBridge::TVorImeQtBridge(VorImeFull* ime) : ime_(ime) {
    if (!ime) throw std::invalid_argument("TVorImeQtBridge: no input-method support");
}

void TVorImeQtBridge::InputMethodEvent(const QInputMethodEvent& event) {
    TEventData data;
    data.Preedit = ToU16(event.preeditString());
    data.Commit = ToU16(event.commitString());
    data.ReplaceStart = event.replacementStart();
    data.ReplaceLength = std::max(event.replacementLength(), 0);
    const auto units = static_cast<int32_t>(data.Preedit.size());
    data.Attributes.assign(data.Preedit.size(), ATTR_INPUT);
    // Without a Cursor attribute the cursor stands after the last unit.
    data.Cursor = units;
    for (const QInputMethodEvent::Attribute& a : event.attributes()) {
        if (a.type == QInputMethodEvent::Cursor) {
            data.Cursor = std::clamp(a.start, 0, units);
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            const bool highlighted = format.background().style() != Qt::NoBrush ||
                                     format.foreground().style() != Qt::NoBrush;
            if (!highlighted) continue;
            // Segments reaching outside the preedit are cut to it.
            const int32_t from = std::clamp(a.start, 0, units);
            // The lower bound is from, so the range is never reversed. With 5 units, start -2 and
            // length 4 mark units 0 and 1; start 3 and length 9 mark units 3 and 4; start -5 and
            // length 2 mark nothing.
            const int32_t to = std::clamp(a.start + std::max(a.length, 0), from, units);
            std::fill(data.Attributes.begin() + from, data.Attributes.begin() + to, ATTR_TARGET_NOTCONVERTED);
        }
    }
    const bool hasPreedit = !data.Preedit.empty();
    const bool hasCommit = !data.Commit.empty();
    const TEventData* outer = current_;
    current_ = &data;
    // Restores the outer record on every exit, including the early return below and an exception.
    // Otherwise current_ would keep pointing at the local data after it is gone.
    struct TRestore {
        const TEventData*& current;
        const TEventData* outer;
        ~TRestore() { current = outer; }
    } restore{current_, outer};
    // A commit without a preedit also starts a composition, so plain committed text takes the same
    // path as composed text.
    if (!ime_->Composing()) {
        if (!hasPreedit && !hasCommit) return;
        TVorImeMessage start;
        ime_->WMImeStartComposition(start);
    }
    uint32_t flags = 0;
    if (hasCommit) flags |= GCS_RESULTSTR;
    if (hasPreedit) flags |= GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS;
    // An event with neither string sends no report while composing and goes straight to the end
    // step.
    if (flags != 0) {
        TVorImeMessage composition;
        composition.LParam = flags;
        ime_->WMImeComposition(composition);
    }
    // Composing is asked again because the calls above can change it.
    if (!hasPreedit && ime_->Composing()) {
        TVorImeMessage end;
        ime_->WMImeEndComposition(end);
    }
}

QVariant TVorImeQtBridge::InputMethodQuery(Qt::InputMethodQuery query) {
    switch (query) {
        case Qt::ImEnabled: return true;
        case Qt::ImHints: return static_cast<int>(Qt::ImhMultiLine);
        case Qt::ImCursorRectangle:
        case Qt::ImAnchorRectangle: {
            const TRect r = ime_->CursorCellRect();
            QPoint topLeft(r.left, r.top);
            // Only the corner is mapped; width and height stay in client pixels, so the map should
            // be a pure shift.
            if (mapFromClient_) topLeft = mapFromClient_(topLeft);
            return QRect(topLeft.x(), topLeft.y(), r.right - r.left, r.bottom - r.top);
        }
        case Qt::ImSurroundingText:
        case Qt::ImCursorPosition:
        case Qt::ImAnchorPosition: {
            std::string text;
            int32_t cursor = 0;
            int32_t anchor = 0;
            ime_->SurroundingText(text, cursor, anchor);
            if (query == Qt::ImSurroundingText) return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            return UnitsOfPrefix(text, query == Qt::ImCursorPosition ? cursor : anchor);
        }
        case Qt::ImCurrentSelection: {
            TVorEditSelection* sel = ime_->FriendEditor()->GetSelection();
            if (ime_->Composing() || !sel || !sel->SelAvail()) return QString();
            const std::string text = sel->SelText();
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        default: return QVariant();
    }
}

int32_t TVorImeQtBridge::GetCompositionString(uint32_t kind, std::u16string& text) {
    text = !current_ ? std::u16string() : kind == GCS_RESULTSTR ? current_->Commit : current_->Preedit;
    // Two bytes per unit, so "ab" answers 4. The cap keeps a huge size from turning negative,
    // which would read as an error.
    return static_cast<int32_t>(std::min<size_t>(text.size() * 2, INT32_MAX));
}

int32_t TVorImeQtBridge::GetCompositionAttributes(std::vector<uint8_t>& attributes) {
    if (!current_) {
        attributes.clear();
        return 0;
    }
    attributes = current_->Attributes;
    return static_cast<int32_t>(std::min<size_t>(attributes.size(), INT32_MAX));
}

int32_t TVorImeQtBridge::GetCursorPos() { return current_ ? current_->Cursor : 0; }

void TVorImeQtBridge::GetResultReplacement(int32_t& start, int32_t& length) {
    start = current_ ? current_->ReplaceStart : 0;
    length = current_ ? current_->ReplaceLength : 0;
}

void TVorImeQtBridge::NotifyComposition(bool commit) {
    QInputMethod* im = QGuiApplication::inputMethod();
    if (!im) return;
    if (commit)
        im->commit();
    else
        im->reset();
}

}  // namespace vor
