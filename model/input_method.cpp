/*
 * Shows the text that an input method is composing inside the editor and then replaces it with the
 * final result or takes it away. A start message anchors the composition at the caret, later
 * messages rewrite the text there with the undo lists locked, and the result goes in as a recorded
 * change. Mark changes caused by the provisional text are held aside until the result or the end.
 * The flag updating_ covers changes made here, because other caret or text changes commit the
 * composition. Columns are 1-based bytes, while the input method counts UTF-16 units.
 */
#include "model/input_method.h"

#include <algorithm>
#include <utility>

#include "base/range_error.h"
#include "model/edit_caret.h"
#include "model/edit_selection.h"
#include "model/editor_commands.h"
#include "text/edit_string_list.h"
#include "text/edit_strings.h"
#include "text/encoding.h"
#include "text/text_undo_items.h"
#include "text/undo_list.h"

namespace vor {

namespace {

// Sets a flag for the lifetime of the scope and restores its old value.
class TFlagScope {
public:
    // The members are initialised before the body runs, so old_ holds the value from before the
    // overwrite. Scopes may nest: an inner one restores true, and only the outermost brings back
    // false.
    TFlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
    ~TFlagScope() { flag_ = old_; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
    bool old_;
};

// Runs f inside one level of the editor's update. The update is closed on
// every way out; closing it may report to handlers that throw, so it is
// closed outside any destructor.
template <class F>
void InUpdate(TVorImeEditor& editor, bool withUndoBlock, F&& f) {
    // Stands outside the try block, so an update that failed to open is not closed.
    editor.BeginUpdate(withUndoBlock);
    try {
        f();
    } catch (...) {
        // Closes the level before the exception travels on; otherwise the editor would stay inside
        // an update. An exception thrown here replaces the one from f.
        editor.EndUpdate();
        throw;
    }
    editor.EndUpdate();
}

// The input context of one report, obtained on first use and released at
// the end.
class TContextScope {
public:
    // Asks for nothing yet, so a report that needs no context causes no call to the editor.
    explicit TContextScope(TVorImeEditor& editor) : editor_(editor) {}
    ~TContextScope() {
        if (context_) editor_.ImmReleaseContext(context_);
    }
    TContextScope(const TContextScope&) = delete;
    TContextScope& operator=(const TContextScope&) = delete;

    TVorInputContext* Get() {
        // Remembers the question and not just the answer: after a null answer the editor is not
        // asked again during this report.
        if (!asked_) {
            asked_ = true;
            context_ = editor_.ImmGetContext();
        }
        return context_;
    }

private:
    TVorImeEditor& editor_;
    TVorInputContext* context_ = nullptr;
    bool asked_ = false;
};

// The byte offset `units` UTF-16 units (negative: back) from byte offset
// `from` of a UTF-8 line, kept to whole characters and to the line.
int32_t StepUtf16Units(const std::string& line, int32_t from, int32_t units) {
    const auto end = static_cast<int32_t>(line.size());
    // Goes through unsigned char, because a signed char would make bytes from 0x80 on negative and
    // break the comparison with 0xF0. The index must be below the line's size.
    auto byteAt = [&](int32_t i) { return static_cast<unsigned char>(line[static_cast<size_t>(i)]); };
    auto isLead = [&](int32_t i) { return (byteAt(i) & 0xC0) != 0x80; };
    // A four-byte sequence is a surrogate pair.
    auto unitsOf = [&](int32_t i) { return byteAt(i) >= 0xF0 ? 2 : 1; };
    int32_t i = std::clamp(from, 0, end);
    while (units > 0 && i < end) {
        units -= unitsOf(i);
        ++i;
        while (i < end && !isLead(i)) ++i;
    }
    // Also corrects a forward step that ended inside a surrogate pair. For "a" followed by a
    // four-byte character, one unit from byte 1 leaves units at -1 and i at 5; this loop then
    // returns to byte 1. A backward step into a pair takes in the whole character instead.
    while (units < 0 && i > 0) {
        --i;
        while (i > 0 && !isLead(i)) --i;
        units += unitsOf(i);
    }
    return i;
}

// Takes a 1-based line, while GetString counts from 0. A line outside the text reads as empty, so
// callers can clamp against its length without a check of their own.
std::string LineOf(TVorEditStrings& lines, int32_t line) {
    if (line < 1 || line > lines.GetCount()) return std::string();
    return lines.GetString(line - 1);
}

}  // namespace

// Fills offsets with one entry for each UTF-16 unit plus one for the end. For U+00E9 followed by
// U+1F600, three units in all, the result is {0, 2, 2, 6}: both halves of the pair point to the
// start of the same character.
std::string Utf16ToUtf8(std::u16string_view text, std::vector<int32_t>* offsets) {
    std::string out;
    // Three bytes for each unit is the upper limit: a pair gives four bytes for two units, and the
    // replacement character takes three.
    out.reserve(text.size() * 3);
    if (offsets) offsets->assign(text.size() + 1, 0);
    size_t i = 0;
    while (i < text.size()) {
        const auto start = CheckedNarrow<int32_t>(out.size());
        const char16_t u = text[i];
        char32_t c = u;
        size_t units = 1;
        // Joins two units only when a high surrogate is followed by a low one. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            units = 2;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A surrogate without its partner becomes U+FFFD. Only one unit is consumed, so the
            // next one is still read for itself.
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
        if (offsets)
            for (size_t k = 0; k < units; ++k) (*offsets)[i + k] = start;
        i += units;
    }
    if (offsets) offsets->back() = CheckedNarrow<int32_t>(out.size());
    return out;
}

// ---------------------------------------------------------------------------
// VorIme

VorIme::VorIme(TVorImeEditor* editor) : friendEditor_(editor) {
    // Rejecting null here lets the other methods dereference the editor without a test.
    if (!editor) throw std::invalid_argument("VorIme: no editor");
}

VorIme::~VorIme() = default;

void VorIme::InvalidateLines(int32_t firstLine, int32_t lastLine) {
    if (invalidateLines_) invalidateLines_(firstLine, lastLine);
}

// The flag is set before the handler runs, so a handler that leads back here does not report the
// start twice.
void VorIme::StartSession() {
    if (sessionActive_) return;
    sessionActive_ = true;
    if (onImeSessionStart_) onImeSessionStart_(friendEditor_->EditorObject());
}

// May be called more than once for a composition: the end message and FinishComposition both call
// it, and only the first call reports.
void VorIme::StopSession() {
    if (!sessionActive_) return;
    sessionActive_ = false;
    if (onImeSessionEnd_) onImeSessionEnd_(friendEditor_->EditorObject());
}

// Without a composition of its own the base class has no text to keep or drop, so it just closes
// the session.
void VorIme::FinishComposition(bool /*commit*/) { StopSession(); }
void VorIme::WMImeRequest(TVorImeMessage& /*message*/, TVorImeCharPosition* /*position*/) {}
void VorIme::WMImeNotify(TVorImeMessage& /*message*/) {}
void VorIme::WMImeComposition(TVorImeMessage& /*message*/) {}
void VorIme::WMImeStartComposition(TVorImeMessage& /*message*/) {}
void VorIme::WMImeEndComposition(TVorImeMessage& /*message*/) {}
void VorIme::FocusKilled() {}

// ---------------------------------------------------------------------------
// VorWinIme

void VorWinIme::FinishComposition(bool commit) {
    TVorImeEditor& editor = *FriendEditor();
    // Finishing can move the caret or change text, which calls the handlers that in turn ask for
    // finishing. The finishing_ flag stops that recursion.
    if (!Composing() || !editor.HandleAllocated() || finishing_) return;
    const TFlagScope finishing(finishing_, true);
    if (TVorInputContext* context = editor.ImmGetContext()) {
        // Releases the context on every way out, also when NotifyComposition throws.
        struct TRelease {
            TVorImeEditor& editor;
            TVorInputContext* context;
            ~TRelease() { editor.ImmReleaseContext(context); }
        } release{editor, context};
        context->NotifyComposition(commit);
    }
    // If the input method sent its end message during the notification, Composing() is already
    // false. Otherwise the composition is ended here, so that it cannot stay open.
    if (Composing()) FinishLocally(commit);
    StopSession();
}

void VorWinIme::FinishLocally(bool /*commit*/) {}

// ---------------------------------------------------------------------------
// VorImeFull

VorImeFull::VorImeFull(TVorImeEditor* editor) : VorWinIme(editor) {
    TVorEditStrings* view = editor->GetViewedTextBuffer();
    auto makeSelection = [&] {
        auto sel = std::make_unique<TVorEditSelection>(view, false);
        // The callback captures this object, so these selections must not outlive it. It calls
        // InvalidateLines, which does nothing until a method has been set.
        sel->SetInvalidateLinesMethod([this](int32_t a, int32_t b) { InvalidateLines(a, b); });
        return sel;
    };
    compositionSelection_ = makeSelection();
    convertedSelection_ = makeSelection();
    unconvertedSelection_ = makeSelection();
    compositionMarkup_ = std::make_unique<TVorEditMarkupSelection>(compositionSelection_.get());
    convertedMarkup_ = std::make_unique<TVorEditMarkupSelection>(convertedSelection_.get());
    unconvertedMarkup_ = std::make_unique<TVorEditMarkupSelection>(unconvertedSelection_.get());
    // The support frees its markups itself.
    compositionMarkup_->SetOwnedByManager(false);
    convertedMarkup_->SetOwnedByManager(false);
    unconvertedMarkup_->SetOwnedByManager(false);
    editor->AddMarkup(compositionMarkup_.get(), false);
    editor->AddMarkup(convertedMarkup_.get(), false);
    editor->AddMarkup(unconvertedMarkup_.get(), false);

    // The composition: a dotted line below it, never the font's underline.
    TVorSelectedColor& comp = compositionMarkup_->MarkupInfo();
    comp.Clear();
    // One below the converted clause's 0x7FFFFFFF, so where both cover the same text the solid
    // line has the higher priority.
    comp.SetFramePriority(0x7FFFFFFE);
    comp.SetFrameColor(clDefault);
    comp.SetFrameStyle(slsDotted);
    comp.SetFrameEdges(sfeBottom);
    // An empty style under a mask of fsUnderline switches the underline off, and the highest
    // priority lets that win over the text's own attributes.
    comp.SetUnderlinePriority(0x7FFFFFFF);
    comp.SetStyle({});
    comp.SetStyleMask(TFontStyles{fsUnderline});
    // The converted clause: a solid line, above the dotted one.
    TVorSelectedColor& conv = convertedMarkup_->MarkupInfo();
    conv.Clear();
    conv.SetFramePriority(0x7FFFFFFF);
    conv.SetFrameColor(clDefault);
    conv.SetFrameStyle(slsSolid);
    conv.SetFrameEdges(sfeBottom);
    // The clause not yet converted looks selected.
    unconvertedMarkup_->MarkupInfo().Assign(editor->GetSelectedColor());

    // Caret moves and modifications are watched because each of them, when not made by this class,
    // commits the composition.
    editor->RegisterStatusChangedHandler(TVorImeEditor::TStatusChangeEvent(this, &VorImeFull::StatusChanged),
                                         TVorStatusChanges{scCaretX, scCaretY, scModified});
    editor->RegisterCommandHandler(TVorNotifyEvent(this, &VorImeFull::CommandHook));
    editor->RegisterBeforeMouseDownHandler(TVorNotifyEvent(this, &VorImeFull::MouseDown));
    // Set last, so the destructor unregisters only after all three registrations went through.
    registered_ = true;
}

VorImeFull::~VorImeFull() {
    // The editor must still exist here: handlers and markups are taken out of it one by one.
    TVorImeEditor& editor = *FriendEditor();
    if (registered_) {
        editor.UnregisterBeforeMouseDownHandler(TVorNotifyEvent(this, &VorImeFull::MouseDown));
        editor.UnregisterCommandHandler(TVorNotifyEvent(this, &VorImeFull::CommandHook));
        editor.UnregisterStatusChangedHandler(TVorImeEditor::TStatusChangeEvent(this, &VorImeFull::StatusChanged));
    }
    // The editor holds plain pointers to the markups, so they have to leave it before the unique
    // pointers free them.
    editor.RemoveMarkup(compositionMarkup_.get());
    editor.RemoveMarkup(convertedMarkup_.get());
    editor.RemoveMarkup(unconvertedMarkup_.get());
}

uint64_t VorImeFull::NewestUndoGroup() {
    // Gives the serial of the newest undo group, or 0 for an empty list. Comparing two readings
    // tells whether a step in between added a group.
    const TVorEditUndoGroup* top = FriendEditor()->GetViewedTextBuffer()->GetUndoList()->PeekItem();
    return top ? top->Serial() : 0;
}

TPoint VorImeFull::CompositionStart() const { return compositionSelection_->StartLineBytePos(); }

void VorImeFull::WMImeStartComposition(TVorImeMessage& message) {
    TVorImeEditor& editor = *FriendEditor();
    TVorEditSelection* selection = editor.GetSelection();
    // A persistent selection stays untouched, and so does any selection while eoOverwriteBlock is
    // off; the composition then simply starts at the caret.
    if (selection && selection->SelAvail() && !selection->Persistent() &&
        editor.GetOptions2().Contains(eoOverwriteBlock)) {
        // The selected text goes as an undo step of its own, which a
        // composition that ends without a result takes back.
        TVorEditUndoList* undo = editor.GetViewedTextBuffer()->GetUndoList();
        // Closes the running group, so the deletion cannot merge with earlier typing and a later
        // undo takes back nothing else.
        undo->ForceGroupEnd();
        undoTopBefore_ = NewestUndoGroup();
        InUpdate(editor, true, [&] {
            undo->SetCurrentReason(static_cast<uint16_t>(ecImeStr));
            selection->SetSelText(std::string());
        });
        undoTopAfter_ = NewestUndoGroup();
        // Equal serials mean that the deletion recorded no group, and then there is nothing to
        // bring back at the end.
        selectionReplaced_ = undoTopBefore_ != undoTopAfter_;
    } else {
        selectionReplaced_ = false;
    }
    unconvertedMarkup_->MarkupInfo().Assign(editor.GetSelectedColor());
    // Read after the deletion, which may have moved the caret.
    compositionSelection_->SetStartLineBytePos(editor.GetCaret()->LineBytePos());
    compositionString_.clear();
    // A single 0 stands for an empty composition: UnitToByte then maps every unit to byte 0.
    unitBytes_.assign(1, 0);
    // Comes after the deletion on purpose. The deletion's caret change reaches StatusChanged, and
    // with Composing() already true it would finish the composition that is just starting.
    SetComposing(true);
    message.Result = 1;
    StartSession();
}

void VorImeFull::WMImeComposition(TVorImeMessage& message) {
    const auto flags = static_cast<uint32_t>(message.LParam);
    if ((flags & (GCS_RESULTSTR | GCS_CURSORPOS | GCS_COMPATTR | GCS_COMPSTR)) == 0) return;
    TVorImeEditor& editor = *FriendEditor();
    // Without this flag, the caret moves and text changes below would make StatusChanged commit
    // the composition.
    const TFlagScope updating(updating_, true);
    TContextScope context(editor);

    // Handled before the new composition string, since one message can carry both: the result
    // moves the start behind itself, and the next composition is shown there.
    if (flags & GCS_RESULTSTR) {
        std::u16string text;
        TVorInputContext* ctx = context.Get();
        if (ctx && ctx->GetCompositionString(GCS_RESULTSTR, text) > 0 && !text.empty()) {
            // Both stay 0 unless the context sets them, which means a plain insertion at the
            // composition start.
            int32_t replaceStart = 0;
            int32_t replaceLength = 0;
            ctx->GetResultReplacement(replaceStart, replaceLength);
            InsertResult(Utf16ToUtf8(text), replaceStart, replaceLength);
            message.Result = 1;
        }
    }
    if (flags & GCS_COMPSTR) {
        std::u16string text;
        TVorInputContext* ctx = context.Get();
        if (ctx && ctx->GetCompositionString(GCS_COMPSTR, text) > 0 && !text.empty()) {
            ShowComposition(text);
            message.Result = 1;
        }
    }
    // Follows the composition string, because clause positions are converted with the unitBytes_
    // table that ShowComposition has just replaced.
    if (flags & GCS_COMPATTR) {
        std::vector<uint8_t> attributes;
        TVorInputContext* ctx = context.Get();
        if (ctx && ctx->GetCompositionAttributes(attributes) > 0 && !attributes.empty()) {
            MarkClauses(attributes);
            message.Result = 1;
            ScrollToTarget();
        }
    }
    if (flags & GCS_CURSORPOS) {
        if (TVorInputContext* ctx = context.Get()) {
            PlaceCursor(ctx->GetCursorPos());
            ScrollToTarget();
        }
    }
}

void VorImeFull::InsertResult(const std::string& text, int32_t replaceStart, int32_t replaceLength) {
    TVorImeEditor& editor = *FriendEditor();
    TVorEditCaret* caret = editor.GetCaret();
    TVorEditUndoList* undo = editor.GetViewedTextBuffer()->GetUndoList();
    const TFlagScope updating(updating_, true);
    // Removes the provisional text while the undo lists are locked, so the recorded change below
    // begins from the text without it.
    SetCompositionText(std::string());
    const TPoint start = CompositionStart();
    caret->SetLineBytePos(start);
    const bool groupUndo = undo->GroupUndo();
    // Grouping is forced on for the insertion, and TRestore puts the user's setting back even if
    // the insertion throws.
    undo->SetGroupUndo(true);
    struct TRestore {
        TVorEditUndoList* undo;
        bool value;
        ~TRestore() { undo->SetGroupUndo(value); }
    } restore{undo, groupUndo};
    InUpdate(editor, true, [&] {
        undo->SetCurrentReason(static_cast<uint16_t>(ecImeStr));
        // Inside the undo block and ahead of the text, so undoing the result also undoes the mark
        // changes the composition caused.
        AddHeldMarks();
        caret->SetLineBytePos(start);
        if (replaceLength > 0 || replaceStart != 0) {
            // The input method replaces text around the composition start.
            const std::string line = LineOf(*editor.GetViewedTextBuffer(), start.y);
            // The offsets are 0-based and the columns 1-based. In "abcdef" with the start at
            // column 4, a replacement of start -2 and length 2 gives from = 1 and to = 3, so
            // columns 2 to 4 are selected and "bc" is replaced.
            const int32_t from = StepUtf16Units(line, start.x - 1, replaceStart);
            const int32_t to = StepUtf16Units(line, from, std::max(replaceLength, 0));
            compositionSelection_->SetStartLineBytePos(TPoint{from + 1, start.y});
            compositionSelection_->SetEndLineBytePos(TPoint{to + 1, start.y});
            caret->SetLineBytePos(TPoint{from + 1, start.y});
        }
        compositionSelection_->SetSelText(text);
        // Moves the anchor behind the result, so a following composition or the end of this one
        // leaves the inserted text alone.
        compositionSelection_->SetStartLineBytePos(compositionSelection_->EndLineBytePos());
        caret->SetLineBytePos(compositionSelection_->EndLineBytePos());
        // The result has taken the place of the deleted selection, so EndComposition must not undo
        // that deletion.
        selectionReplaced_ = false;
    });
    compositionString_.clear();
    unitBytes_.assign(1, 0);
}

void VorImeFull::ShowComposition(const std::u16string& text) {
    std::vector<int32_t> offsets;
    const std::string utf8 = Utf16ToUtf8(text, &offsets);
    // The string and its offset table are replaced after the text, and they belong together:
    // clauses and cursor are placed with this table.
    SetCompositionText(utf8);
    compositionString_ = text;
    unitBytes_ = std::move(offsets);
}

// Limits the unit to the table. With {0, 2, 2, 6}, unit 2 inside the pair gives byte 2, and unit 9
// gives the end, 6.
int32_t VorImeFull::UnitToByte(int32_t unit) const {
    if (unit <= 0) return 0;
    const auto n = static_cast<int32_t>(unitBytes_.size()) - 1;
    return unitBytes_[static_cast<size_t>(std::min(unit, n))];
}

void VorImeFull::MarkClauses(const std::vector<uint8_t>& attributes) {
    TVorEditStrings* view = FriendEditor()->GetViewedTextBuffer();
    const TPoint s = CompositionStart();
    // -1 means that no target clause was found; ScrollToTarget then does nothing.
    targetStart_ = -1;
    targetEnd_ = -1;
    // Both clauses are first collapsed at the composition start, so a kind missing from this
    // report is no longer highlighted.
    for (TVorEditSelection* sel : {convertedSelection_.get(), unconvertedSelection_.get()}) {
        sel->SetStartLineBytePos(s);
        sel->SetEndLineBytePos(s);
    }
    const auto n = static_cast<int32_t>(attributes.size());
    int32_t a = 0;
    while (a < n) {
        const uint8_t attr = attributes[static_cast<size_t>(a)];
        // Finds the end of the run of equal attributes. For a start at column 5 and an ASCII text
        // whose units 1 and 2 are the target, a = 1 and b = 3 give columns 6 to 8, the end being
        // exclusive.
        int32_t b = a + 1;
        while (b < n && attributes[static_cast<size_t>(b)] == attr) ++b;
        TVorEditSelection* sel = attr == ATTR_TARGET_CONVERTED       ? convertedSelection_.get()
                                 : attr == ATTR_TARGET_NOTCONVERTED ? unconvertedSelection_.get()
                                                                    : nullptr;
        if (sel) {
            const int32_t from = s.x + UnitToByte(a);
            const int32_t to = s.x + UnitToByte(b);
            sel->SetStartLineBytePos(TPoint{from, s.y});
            sel->SetEndLineBytePos(TPoint{to, s.y});
            // The target range spans all target runs, while each selection keeps only the last run
            // of its kind.
            targetStart_ = targetStart_ == -1 ? from : std::min(targetStart_, from);
            targetEnd_ = std::max(targetEnd_, to);
        }
        a = b;
    }
    if (targetStart_ >= 1) {
        // Turns byte columns into physical ones, because ScrollToTarget compares them with the
        // editor's left column and window width.
        targetStart_ = view->LogicalToPhysicalPos(TPoint{targetStart_, s.y}).x;
        targetEnd_ = view->LogicalToPhysicalPos(TPoint{targetEnd_, s.y}).x;
    }
}

void VorImeFull::PlaceCursor(int32_t unit) {
    // Relies on the caller having set updating_; otherwise this caret move would commit the
    // composition.
    const TPoint s = CompositionStart();
    FriendEditor()->GetCaret()->SetLineBytePos(TPoint{s.x + UnitToByte(unit), s.y});
}

void VorImeFull::SetCompositionText(const std::string& text) {
    TVorEditStrings* view = FriendEditor()->GetViewedTextBuffer();
    const TPoint b = compositionSelection_->FirstLineBytePos();
    const TFlagScope updating(updating_, true);
    // Read before the change, so that groups added by it can be told from older ones.
    const uint64_t newestBefore = NewestUndoGroup();
    {
        TVorEditUndoList* undo = view->GetUndoList();
        TVorEditUndoList* redo = view->GetRedoList();
        // Locked so that provisional text does not enter the history; the undo step comes with the
        // result.
        undo->Lock();
        redo->Lock();
        struct TUnlock {
            TVorEditUndoList* undo;
            TVorEditUndoList* redo;
            ~TUnlock() {
                redo->Unlock();
                undo->Unlock();
            }
        } unlock{undo, redo};
        compositionSelection_->SetSelText(text);
    }
    HoldMarkGroups(newestBefore);
    // The saved start and the position after the change become the two ends, so the selection
    // covers exactly the new text and the next call replaces it.
    const TPoint e = compositionSelection_->FirstLineBytePos();
    compositionSelection_->SetStartLineBytePos(b);
    compositionSelection_->SetEndLineBytePos(e);
}

void VorImeFull::HoldMarkGroups(uint64_t newestBefore) {
    // Takes from the top of the undo list the groups that the provisional change added, provided
    // they hold nothing but mark changes and caret records.
    TVorEditUndoList* undo = FriendEditor()->GetViewedTextBuffer()->GetUndoList();
    std::vector<std::unique_ptr<TVorEditUndoGroup>> taken;
    while (NewestUndoGroup() != newestBefore) {
        const TVorEditUndoGroup* top = undo->PeekItem();
        // An editor brackets each group with caret records; they belong to
        // the composition's change as much as the marks do.
        bool marksOnly = top->Count() > 0;
        for (int32_t i = 0; i < top->Count() && marksOnly; ++i)
            marksOnly = dynamic_cast<const TVorEditUndoMarkModified*>(top->Items(i)) != nullptr ||
                        top->Items(i)->IsCaretInfo();
        // A group with any other record stays in the list, together with everything below it.
        if (!marksOnly) break;
        taken.push_back(undo->PopItem());
    }
    // Oldest first.
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) heldMarks_.push_back(std::move(*it));
}

void VorImeFull::AddHeldMarks() {
    if (heldMarks_.empty()) return;
    TVorEditUndoList* undo = FriendEditor()->GetViewedTextBuffer()->GetUndoList();
    std::vector<std::unique_ptr<TVorEditUndoGroup>> held = std::move(heldMarks_);
    heldMarks_.clear();
    for (auto& group : held) {
        // PopItem yields the newest record first, so they are collected and then added in reverse,
        // which keeps their original order.
        std::vector<std::unique_ptr<TVorEditUndoItem>> items;
        while (auto item = group->PopItem()) items.push_back(std::move(item));
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (!(*it)->IsCaretInfo()) undo->AddChange(std::move(*it), true);
    }
}

void VorImeFull::RestoreHeldMarks() {
    if (heldMarks_.empty()) return;
    TVorEditStringList* store = FriendEditor()->GetTextBuffer();
    std::vector<std::unique_ptr<TVorEditUndoGroup>> held = std::move(heldMarks_);
    heldMarks_.clear();
    // Without a text buffer there is nothing to apply the marks to, and the held groups are
    // discarded.
    if (!store) return;
    // Performing a mark records its opposite: those records are dropped, the
    // marks were never the user's step.
    TVorEditUndoList* undo = store->GetCurUndoList();
    // Remembers the top of the list, so that only records added by the loops below are dropped
    // afterwards.
    const TVorEditUndoGroup* top = undo->PeekItem();
    const uint64_t newestBefore = top ? top->Serial() : 0;
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        for (int32_t i = (*it)->Count() - 1; i >= 0; --i)
            if (!(*it)->Items(i)->IsCaretInfo()) (*it)->Items(i)->PerformUndo(store);
    while (undo->PeekItem() && undo->PeekItem()->Serial() != newestBefore) undo->PopItem();
}

int32_t VorImeFull::CharsToBytes(int32_t startByteColumn, int32_t count) {
    // Counts how many bytes the given number of characters takes from a byte column. Width bytes
    // whose low seven bits are 0 continue the previous character: with widths {1, 1, 0, 1}, two
    // characters from column 2 take 3 bytes.
    TVorEditStrings* view = FriendEditor()->GetViewedTextBuffer();
    std::vector<uint8_t> widths;
    const int32_t line = CompositionStart().y;
    if (line >= 1 && line <= view->GetCount()) view->GetPhysicalCharWidthsOfLine(widths, line - 1);
    const auto n = static_cast<int32_t>(widths.size());
    const int32_t first = startByteColumn - 1;
    int32_t i = first;
    int32_t left = count;
    while (left > 0 && i >= 0 && i < n) {
        ++i;
        while (i < n && (widths[static_cast<size_t>(i)] & 0x7F) == 0) ++i;
        --left;
    }
    // Characters beyond the line end count as one byte each, and the sum saturates instead of
    // overflowing.
    return SaturatingAdd32(i - first, std::max(left, 0));
}

void VorImeFull::ScrollToTarget() {
    if (targetStart_ < 1) return;
    TVorImeEditor& editor = *FriendEditor();
    const int32_t chars = editor.GetCharsInWindow();
    // The end of the target is brought into view first, then the start, so the start wins when the
    // target is wider than the window. With 80 columns and a target from 10 to 200, the left
    // column becomes 120 and then 10.
    if (editor.GetLeftChar() < targetEnd_ - chars) editor.SetLeftChar(targetEnd_ - chars);
    if (editor.GetLeftChar() > targetStart_) editor.SetLeftChar(targetStart_);
}

void VorImeFull::WMImeEndComposition(TVorImeMessage& message) {
    EndComposition();
    message.Result = 1;
    StopSession();
}

void VorImeFull::EndComposition() {
    TVorImeEditor& editor = *FriendEditor();
    TVorEditCaret* caret = editor.GetCaret();
    {
        // Nothing of this is the user's move: it commits nothing.
        const TFlagScope updating(updating_, true);
        SetCompositionText(std::string());
        RestoreHeldMarks();
        // After the provisional text is gone, the caret returns to where the composition stood.
        caret->SetLineBytePos(compositionSelection_->LastLineBytePos());
        // The serial check makes sure that Undo takes back the deletion of the selected text and
        // not some later step.
        if (selectionReplaced_ && undoTopAfter_ != 0 && NewestUndoGroup() == undoTopAfter_) {
            // No result came and nothing was recorded since the selected
            // text was deleted: it comes back.
            selectionReplaced_ = false;
            editor.Undo();
        }
        selectionReplaced_ = false;
        // Read again because Undo may have moved the caret; all three selections are parked there.
        const TPoint p = caret->LineBytePos();
        compositionSelection_->SetStartLineBytePos(p);
        convertedSelection_->SetStartLineBytePos(p);
        unconvertedSelection_->SetStartLineBytePos(p);
        compositionString_.clear();
        unitBytes_.assign(1, 0);
    }
    // Cleared last: FinishComposition checks this state to see whether a local finish is still
    // needed.
    SetComposing(false);
}

void VorImeFull::FinishLocally(bool commit) {
    // The input method did not answer: commit shows the composition text as
    // the result, then the composition ends either way.
    if (commit) {
        const TFlagScope updating(updating_, true);
        // Copied first, since InsertResult begins by clearing the composition text.
        const std::string text = compositionSelection_->SelText();
        if (!text.empty()) InsertResult(text, 0, 0);
    }
    EndComposition();
}

void VorImeFull::WMImeRequest(TVorImeMessage& message, TVorImeCharPosition* position) {
    // Other requests keep their message untouched, as does a query without a structure to fill.
    if (message.WParam != IMR_QUERYCHARPOSITION || !position) return;
    TVorImeEditor& editor = *FriendEditor();
    TVorEditStrings* view = editor.GetViewedTextBuffer();
    // Notes that a position was given out, so the next caret or text change from outside can
    // refocus the input method once.
    positionQueried_ = true;
    const TPoint p = Composing() ? CompositionStart() : editor.GetCaret()->LineBytePos();
    // Characters counted over the width bytes of P's line.
    std::vector<uint8_t> widths;
    if (p.y >= 1 && p.y <= view->GetCount()) view->GetPhysicalCharWidthsOfLine(widths, p.y - 1);
    const auto n = static_cast<int32_t>(widths.size());
    int32_t i = p.x - 1;
    auto left = static_cast<int64_t>(position->dwCharPos);
    while (left > 0 && i >= 0 && i < n) {
        ++i;
        while (i < n && (widths[static_cast<size_t>(i)] & 0x7F) == 0) ++i;
        --left;
    }
    // Characters beyond the line end count one column each: for "ab" from column 1, position 5
    // uses up two characters and gives column 3 + 3 = 6.
    const int32_t x = SaturatingAdd32(i + 1, static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX)));
    const TPoint phys = view->LogicalToPhysicalPos(TPoint{x, p.y});
    // Goes from physical column to screen cell, then to client pixels, then to screen coordinates,
    // in which rcDocument is given too.
    position->pt = editor.ClientToScreen(editor.RowColumnToPixels(editor.TextXYToScreenXY(phys)));
    position->cLineHeight = static_cast<uint32_t>(std::max(editor.GetLineHeight(), 0));
    const TRect client = editor.GetClientRect();
    const TPoint topLeft = editor.ClientToScreen(TPoint{client.left, client.top});
    const TPoint bottomRight = editor.ClientToScreen(TPoint{client.right, client.bottom});
    position->rcDocument = TRect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    message.Result = 1;
}

void VorImeFull::WMImeNotify(TVorImeMessage& /*message*/) {}

// Leaving the editor keeps the composed text instead of dropping it.
void VorImeFull::FocusKilled() { FinishComposition(true); }

TRect VorImeFull::CursorCellRect() {
    TVorImeEditor& editor = *FriendEditor();
    TVorEditStrings* view = editor.GetViewedTextBuffer();
    positionQueried_ = true;
    const TPoint p = editor.GetCaret()->LineBytePos();
    const TPoint phys = view->LogicalToPhysicalPos(p);
    // The cell is as wide as the character at the caret (one cell past the
    // line end).
    int32_t cells = 1;
    if (p.y >= 1 && p.y <= view->GetCount()) {
        std::vector<uint8_t> widths;
        view->GetPhysicalCharWidthsOfLine(widths, p.y - 1);
        if (p.x >= 1 && p.x <= static_cast<int32_t>(widths.size()))
            cells = std::max<int32_t>(widths[static_cast<size_t>(p.x - 1)] & 0x7F, 1);
    }
    // Stays in client pixels, unlike the answer in WMImeRequest, which is converted to screen
    // coordinates.
    const TPoint topLeft = editor.RowColumnToPixels(editor.TextXYToScreenXY(phys));
    // A character two cells wide at a character width of 8 gives 16 pixels. The lower limits of 1
    // keep the rectangle from being empty.
    const int32_t width = std::max(editor.GetCharWidth(), 1) * cells;
    const int32_t height = std::max(editor.GetLineHeight(), 1);
    return TRect{topLeft.x, topLeft.y, topLeft.x + width, topLeft.y + height};
}

void VorImeFull::SurroundingText(std::string& text, int32_t& cursorByte, int32_t& anchorByte) {
    TVorImeEditor& editor = *FriendEditor();
    TVorEditStrings* view = editor.GetViewedTextBuffer();
    // While composing, the position is the composition start, which stays valid once the composed
    // text is cut out below.
    const TPoint caret = Composing() ? CompositionStart() : editor.GetCaret()->LineBytePos();
    text = LineOf(*view, caret.y);
    const auto len = static_cast<int32_t>(text.size());
    if (Composing()) {
        // The composition is the input method's own text, not the document's.
        const TPoint b = compositionSelection_->FirstLineBytePos();
        const TPoint e = compositionSelection_->LastLineBytePos();
        const int32_t from = std::clamp(b.x - 1, 0, len);
        const int32_t to = std::clamp(e.x - 1, from, len);
        // For "abXYcd" with the composition at columns 3 to 5, bytes 2 and 3 are erased; the text
        // becomes "abcd" and the cursor byte is 2.
        if (b.y == caret.y && e.y == caret.y) {
            text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
        }
    }
    // Reads the size at each call, so it limits to the text after the erasure.
    const auto clampByte = [&](int32_t column) { return std::clamp(column - 1, 0, static_cast<int32_t>(text.size())); };
    cursorByte = clampByte(caret.x);
    anchorByte = cursorByte;
    TVorEditSelection* sel = editor.GetSelection();
    if (!Composing() && sel && sel->SelAvail()) {
        const TPoint s = sel->StartLineBytePos();
        const TPoint e = sel->EndLineBytePos();
        // The other end of a selection on the caret line.
        const TPoint other = e == editor.GetCaret()->LineBytePos() ? s : e;
        // Only a selection within one line can be expressed in this text; with any other, the
        // anchor stays equal to the cursor.
        if (other.y == caret.y && s.y == e.y) anchorByte = clampByte(other.x);
    }
}

// ---------------------------------------------------------------------------
// Handlers

void VorImeFull::StatusChanged(TVorObject* /*sender*/, TVorStatusChanges /*changes*/) {
    // Changes made by this class are not the user's and must not commit anything.
    if (updating_) return;
    if (positionQueried_) {
        // Reset before refocusing, so a status change caused by that call does not refocus again.
        positionQueried_ = false;
        if (FriendEditor()->Focused()) FriendEditor()->RefocusInputMethod();
    }
    FinishComposition(true);
}

// A command commits the composed text through FinishComposition, which returns at once when
// nothing is being composed.
void VorImeFull::CommandHook(TVorObject* /*sender*/) { FinishComposition(true); }

// Runs before the editor handles the click, so the composition is committed at its old place and
// not where the caret goes next.
void VorImeFull::MouseDown(TVorObject* /*sender*/) { FinishComposition(true); }

}  // namespace vor
