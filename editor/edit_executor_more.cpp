// The executor's commands that are neither caret movements nor typed
// edits: sticky selection, select all, selection modes and blocks,
// scrolling by one line or column, insert mode, matching bracket, the ten
// bookmarks, the word markup toggle, font size, undo and redo, the
// clipboard commands, and tab, block indent and the line moves.
//
// Text-changing commands do nothing in a read-only editor; so do the block
// move, copy and delete, which change the text like any other edit.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "display/text_area.h"
#include "editor/edit.h"
#include "model/edit_marks.h"
#include "model/editor_commands.h"
#include "platform/clipboard.h"
#include "text/edit_string_list.h"
#include "text/edit_strings.h"

namespace vor {

namespace {

// Paste in column mode has a number but no name in the command table.
constexpr TVorEditorCommand kPasteColumnCommand = 611;

// Classifies a single byte, so AppendSelectionToClipboard can test just the last character of the
// old text and the first of the new one.
bool IsLineBreakOrBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Lets the caret stand past the end of a line for the lifetime of one object. The permission is
// raised in the constructor and lowered in the destructor, so it is also taken back when the
// guarded call throws. Copying is forbidden because a second destructor would lower it twice. The
// caret is held by reference and must outlive the scope.
class TCaretPastEolScope {
public:
    explicit TCaretPastEolScope(TVorEditCaret& caret) : caret_(caret) { caret_.IncAllowPastEOL(); }
    ~TCaretPastEolScope() { caret_.DecAllowPastEOL(); }
    TCaretPastEolScope(const TCaretPastEolScope&) = delete;
    TCaretPastEolScope& operator=(const TCaretPastEolScope&) = delete;

private:
    TVorEditCaret& caret_;
};

}  // namespace

// Offers the command to five groups in turn and stops at the first that claims it. A group returns
// true for a number it knows even when it then did nothing, for instance because the editor is
// read-only. False therefore means that no group knows the number, not that the command had no
// effect.
bool TCustomVorEdit::ExecuteControlCommand(TVorEditorCommand command, const std::string& /*character*/,
                                           void* /*data*/) {
    return ExecuteSelectionCommand(command) || ExecuteModeCommand(command) || ExecuteClipboardCommand(command) ||
           ExecuteBookmarkCommand(command) || ExecuteIndentAndLineCommand(command);
}

bool TCustomVorEdit::ExecuteSelectionCommand(TVorEditorCommand command) {
    const bool readOnly = GetReadOnly();
    switch (command) {
        // ---- sticky selection
        case ecStickySelection:
        case ecStickySelectionCol:
        case ecStickySelectionLine: {
            // The table is indexed by the distance from ecStickySelection, so the three command
            // numbers must stay consecutive and in the order normal, column, line. The same holds
            // for ecNormalSelect and its table below, which sets the default mode instead of the
            // active one.
            static constexpr std::array<TVorSelectionMode, 3> modes = {smNormal, smColumn, smLine};
            selection_->SetActiveSelectionMode(modes[static_cast<size_t>(command - ecStickySelection)]);
            selection_->SetSticky(true);
            return true;
        }
        case ecStickySelectionStop:
            selection_->SetSticky(false);
            return true;

        case ecSelectAll:
            SelectAll();
            return true;

        case ecNormalSelect:
        case ecColumnSelect:
        case ecLineSelect: {
            static constexpr std::array<TVorSelectionMode, 3> modes = {smNormal, smColumn, smLine};
            SetDefaultSelectionMode(modes[static_cast<size_t>(command - ecNormalSelect)]);
            return true;
        }

        // ---- blocks
        case ecBlockSetBegin: {
            const TPoint caret = caret_->LineBytePos();
            // The caret is compared with the block's end before the start is moved. A result of 0,
            // the caret exactly on the end, hides the block as well, since nothing would lie
            // between the two. ecBlockSetEnd mirrors this with the start.
            selection_->SetHide(ComparePoints(caret, selection_->EndLineBytePos()) <= 0);
            selection_->AdjustStartLineBytePos(caret);
            return true;
        }
        case ecBlockSetEnd: {
            const TPoint caret = caret_->LineBytePos();
            selection_->SetHide(ComparePoints(caret, selection_->StartLineBytePos()) >= 0);
            selection_->SetEndLineBytePos(caret);
            return true;
        }
        case ecBlockToggleHide:
            selection_->SetHide(!selection_->Hide());
            return true;
        case ecBlockHide:
            selection_->SetHide(true);
            return true;
        case ecBlockShow:
            selection_->SetHide(false);
            return true;
        case ecBlockMove:
            // The three commands that change text return true even when the editor is read-only or
            // nothing is selected: the number is recognised, so the search through the groups must
            // end here.
            if (!readOnly && selection_->SelAvail()) BlockMove();
            return true;
        case ecBlockCopy:
            if (!readOnly && selection_->SelAvail()) InsertAtCaret(selection_->SelText(), rcmAfterInsert);
            return true;
        case ecBlockDelete:
            if (!readOnly && selection_->SelAvail()) SetSelText(std::string());
            return true;
        case ecBlockGotoBegin:
            caret_->MarkTouched();
            caret_->SetLineBytePos(selection_->FirstLineBytePos());
            return true;
        case ecBlockGotoEnd:
            caret_->MarkTouched();
            caret_->SetLineBytePos(selection_->LastLineBytePos());
            return true;
        default:
            return false;
    }
}

// Only undo and redo depend on the read-only state here; scrolling, insert mode, bracket jump and
// zoom work in a read-only editor too.
bool TCustomVorEdit::ExecuteModeCommand(TVorEditorCommand command) {
    const bool readOnly = GetReadOnly();
    switch (command) {
        // ---- scrolling by one
        case ecScrollUp:
        case ecScrollDown:
        case ecScrollLeft:
        case ecScrollRight:
            ScrollByOne(command);
            return true;

        // ---- insert mode
        case ecInsertMode:
            SetInsertMode(true);
            return true;
        case ecOverwriteMode:
            SetInsertMode(false);
            return true;
        case ecToggleMode:
            SetInsertMode(!InsertMode());
            return true;

        case ecMatchBracket:
            FindMatchingBracket();
            return true;

        case EcToggleMarkupWord:
            ToggleMarkupWord();
            return true;

        // ---- undo and redo
        case ecUndo:
            if (!readOnly) Undo();
            return true;
        case ecRedo:
            if (!readOnly) Redo();
            return true;

        // ---- font size
        case 400:
        case 401:
        case 402:
            ZoomFont(command);
            return true;
        default:
            return false;
    }
}

bool TCustomVorEdit::ExecuteClipboardCommand(TVorEditorCommand command) {
    const bool readOnly = GetReadOnly();
    switch (command) {
        case ecCopy:
            CopyToClipboard();
            return true;
        case ecCut:
            if (!readOnly && selection_->SelAvail()) CutToClipboard();
            return true;
        case ecPaste:
        case kPasteColumnCommand:
            // Both paste commands share this call; the argument is true only for the column
            // variant.
            if (!readOnly) PasteFromClipboard(command == kPasteColumnCommand);
            return true;
        case ecCopyAdd:
        case ecCutAdd:
            // In a read-only editor ecCutAdd still appends the selection to the clipboard but
            // leaves the text alone, whereas ecCut above does nothing at all.
            if (selection_->SelAvail()) AppendSelectionToClipboard(command == ecCutAdd && !readOnly);
            return true;
        case ecCopyCurrentLine:
        case ecCopyAddCurrentLine:
        case ecCutCurrentLine:
        case ecCutAddCurrentLine:
            CopyCurrentLines(command);
            return true;
        default:
            return false;
    }
}

// Reads the clipboard, joins the selection to it and writes the result back. With "foo" on the
// clipboard and "bar" selected the result is "foo bar"; with "foo" and a line break on the
// clipboard no blank is added, because the words are already apart.
void TCustomVorEdit::AppendSelectionToClipboard(bool cut) {
    TVorClipboard clipboard;
    std::string text = clipboard.AsText();
    const std::string selected = selection_->SelText();
    // Two words that would run together are kept apart by a blank.
    if (!text.empty() && !IsLineBreakOrBlank(text.back()) && !selected.empty() &&
        !IsLineBreakOrBlank(selected.front()))
        text += ' ';
    clipboard.SetAsText(text + selected);
    // The text is removed only after the clipboard has been written, so an exception from the
    // write leaves the selection in place.
    if (cut) SetSelText(std::string());
}

bool TCustomVorEdit::ExecuteBookmarkCommand(TVorEditorCommand command) {
    if (command >= ecGotoMarker0 && command <= ecGotoMarker9) {
        // With the bookmark keys switched off the command is still claimed, but nothing happens.
        // The set and toggle commands below do the same.
        if (BookMarkOptions().EnableKeys()) JumpToBookmark(command - ecGotoMarker0);
        return true;
    }
    // One range check covers both the set and the toggle commands. It relies on the set numbers
    // lying below the toggle numbers, because whatever is above ecSetMarker9 is treated as a
    // toggle afterwards.
    if (command < ecSetMarker0 || command > ecToggleMarker9) return false;
    if (!BookMarkOptions().EnableKeys()) return true;
    const bool set = command <= ecSetMarker9;
    const int32_t number = set ? command - ecSetMarker0 : command - ecToggleMarker0;
    if (TVorEditMark* mark = bookmarks_[static_cast<size_t>(number)]) {
        const bool move = set || mark->Line() != caret_->LinePos();
        RemoveBookmark(number);
        if (move) CreateBookmarkAt(number, caret_->CharPos(), caret_->LinePos(), GetLeftChar(), GetTopLine());
    } else {
        CreateBookmarkAt(number, caret_->CharPos(), caret_->LinePos(), GetLeftChar(), GetTopLine());
    }
    return true;
}

bool TCustomVorEdit::ExecuteIndentAndLineCommand(TVorEditorCommand command) {
    const bool readOnly = GetReadOnly();
    switch (command) {
        case ecTab:
            if (!readOnly) {
                // The scope must enclose the insertion, so that the caret may stand past the
                // line's end while the tab goes in.
                const TCaretPastEolScope pastEol(*caret_);
                InsertTabAtCaret();
            }
            return true;
        case ecShiftTab:
            // Shift+Tab only unindents, and only with a selection and eoTabIndent set; otherwise
            // it has no effect.
            if (!readOnly && selection_->SelAvail() && Options().Contains(eoTabIndent)) UnindentSelectedLines(false);
            return true;
        case ecBlockIndent:
        case ecBlockIndentMove:
            // The Move variants share the body of the plain commands and differ only in the flag
            // handed over.
            if (!readOnly) IndentSelectedLines(command == ecBlockIndentMove);
            return true;
        case ecBlockUnindent:
        case ecBlockUnindentMove:
            if (!readOnly) UnindentSelectedLines(command == ecBlockUnindentMove);
            return true;
        case ecMoveLineUp:
            if (!readOnly) MoveLineUp();
            return true;
        case ecMoveLineDown:
            if (!readOnly) MoveLineDown();
            return true;
        case ecDuplicateLine:
            if (!readOnly) DuplicateLine();
            return true;
        case ecMoveSelectUp:
        case ecMoveSelectDown:
        case ecMoveSelectLeft:
        case ecMoveSelectRight:
            if (!readOnly && selection_->SelAvail()) MoveSelection(command);
            return true;
        case ecDuplicateSelection:
            if (!readOnly && selection_->SelAvail()) DuplicateSelection();
            return true;
        default:
            return false;
    }
}

// The executor's entries of the two command groups of this file.
void TCustomVorEdit::ExecuteSelectionAndModeCommand(TVorEditorCommand command, const std::string& character,
                                                    void* data) {
    // The result is dropped, so a number that no group claims passes silently.
    ExecuteControlCommand(command, character, data);
}

void TCustomVorEdit::ExecuteBlockEditCommand(TVorEditorCommand command, const std::string& character, void* data) {
    ExecuteControlCommand(command, character, data);
}

// ---------------------------------------------------------------- blocks

void TCustomVorEdit::BlockMove() {
    // The text must be fetched first, since the steps below delete it from its old place.
    const std::string text = selection_->SelText();
    // Two selections share the work. internalSelection_ takes over the old range and deletes it,
    // while selection_ is collapsed to the caret and marks the destination during the deletion.
    internalSelection_->AssignFrom(*selection_);
    selection_->IncSelectionLock(TVorEditSelection::slkCountOnly);
    TPoint p1;
    TPoint p2;
    try {
        selection_->CollapseToCaret();
        internalSelection_->SetSelText(std::string());
        // The destination is read back from selection_ after the deletion instead of being
        // remembered from before. A block removed ahead of the caret on the same line shifts
        // everything behind it, and an old column would then be wrong.
        caret_->SetLineBytePos(selection_->StartLineBytePos());
        p1 = caret_->LineBytePos();
        selection_->SetSelText(text);
    } catch (...) {
        // The lock has to be released on the failing path as well, before the exception travels
        // on; otherwise its count would stay raised.
        selection_->DecSelectionLock();
        throw;
    }
    selection_->DecSelectionLock();
    // After the insertion the caret supplies the end of the moved text. Together with p1 this
    // selects the block again at its new place.
    p2 = caret_->LineBytePos();
    selection_->SetStartLineBytePos(p1);
    selection_->SetEndLineBytePos(p2);
}

void TCustomVorEdit::InsertAtCaret(const std::string& text, TVorReplaceCaretMode caretMode) {
    // Start and end are the same point, so the replacement removes nothing and purely inserts.
    const TPoint caret = caret_->LineBytePos();
    ReplaceTextBetweenPoints(caret, caret, text, caretMode);
}

void TCustomVorEdit::ClearSelection() {
    // Deletes the selected text itself, not just the marking.
    if (selection_->SelAvail()) SetSelText(std::string());
}

// ---------------------------------------------------------------- copying whole lines

void TCustomVorEdit::CopyCurrentLines(TVorEditorCommand command) {
    // Works on a copy in internalSelection_, so the user's own selection keeps its mode. Line mode
    // widens the copy to whole lines, and the flag set below makes an empty selection stand for
    // the caret's line.
    internalSelection_->AssignFrom(*selection_);
    internalSelection_->SetActiveSelectionMode(smLine);
    internalSelection_->SetSelectLineWhenEmpty(true);
    // Resets the flag on every way out, exceptions included, because internalSelection_ is shared
    // with BlockMove. It runs at the end of the function, so the flag is still set when the cut
    // below deletes the line.
    struct TClearFlag {
        TVorEditSelection& selection;
        ~TClearFlag() { selection.SetSelectLineWhenEmpty(false); }
    } clearFlag{*internalSelection_};
    TVorClipboard clipboard;
    std::string text;
    if (command == ecCopyAddCurrentLine || command == ecCutAddCurrentLine) {
        text = clipboard.AsText();
        // Keeps the added lines from being glued to the last old one: "abc" becomes "abc" plus CR
        // LF, while text already ending in CR or LF stays as it is.
        if (!text.empty() && text.back() != '\r' && text.back() != '\n') text += "\r\n";
    }
    clipboard.SetAsText(text + internalSelection_->SelText());
    // In a read-only editor the cut commands end here, having acted as copies.
    if ((command == ecCutCurrentLine || command == ecCutAddCurrentLine) && !GetReadOnly()) {
        caret_->IncFollowEdits();
        // Declared after the caret's count was raised, so that it is lowered again even if the
        // deletion throws.
        struct TStopFollowing {
            TVorEditCaret& caret;
            ~TStopFollowing() { caret.DecFollowEdits(); }
        } stop{*caret_};
        RunInUndoBlock([&] { internalSelection_->SetSelText(std::string()); });
    }
}

// ---------------------------------------------------------------- scrolling by one

void TCustomVorEdit::ScrollByOne(TVorEditorCommand command) {
    switch (command) {
        case ecScrollUp:
        case ecScrollDown: {
            const int32_t top = GetTopLine();
            if (top < 1) return;  // no text area
            // Through view lines: folded lines are stepped over.
            const int32_t topView = topView_->TextToViewIndex(top - 1) + 1;
            // At least 1, because std::clamp needs an upper bound that is not below the lower one,
            // even when no line is viewed.
            const int32_t viewCount = std::max(topView_->GetViewedCount(), 1);
            const int32_t newView = std::clamp(topView + (command == ecScrollUp ? -1 : 1), 1, viewCount);
            SetTopLine(topView_->ViewToTextIndex(newView - 1) + 1);
            if (command == ecScrollUp) {
                const int32_t rows = GetLinesInWindow();
                if (rows < 1) return;
                const int32_t lastShown = ScreenRowToRow(rows - 1, true);
                // Scrolling up can push the caret's line out at the bottom, so the caret is pulled
                // up to the last row shown. Scrolling down loses it at the top instead and is
                // handled in the other branch.
                if (caret_->LinePos() > lastShown) SetCaretY(lastShown);
            } else if (caret_->LinePos() < GetTopLine()) {
                SetCaretY(GetTopLine());
            }
            return;
        }
        case ecScrollLeft:
        case ecScrollRight: {
            const int32_t left = GetLeftChar();
            if (left < 1) return;
            SetLeftChar(left + (command == ecScrollLeft ? -1 : 1));
            // Read back rather than computed, so the caret is checked against the column the view
            // really has now.
            const int32_t newLeft = GetLeftChar();
            if (command == ecScrollLeft) {
                // The caret is pulled to the last column that stays in view
                // (the same bound as bringing the caret into view uses); a
                // caret one column further would scroll the view back.
                const int32_t limit =
                    std::max(newLeft, newLeft + std::max(1, GetCharsInWindow()) - 1 - CaretExtraColumns());
                // With a left column of 5, a window of 80 columns and 1 extra caret column, the
                // limit is 5 + 80 - 1 - 1 = 83, so a caret at column 84 moves to 83.
                if (caret_->CharPos() > limit) SetCaretX(limit);
            } else if (caret_->CharPos() < newLeft) {
                SetCaretX(newLeft);
            }
            return;
        }
        default:
            return;
    }
}

// ---------------------------------------------------------------- bookmarks

void TCustomVorEdit::RemoveBookmark(int32_t number) {
    if (number < 0 || number > 9) return;
    TVorEditMark* mark = bookmarks_[static_cast<size_t>(number)];
    // An empty slot is simply left alone, so removing the same bookmark twice does no harm.
    if (mark == nullptr) return;
    // Taking it out of the list empties the slot and fires OnClearBookmark.
    if (mark->MarkList() != nullptr)
        mark->MarkList()->Delete(mark);
    else
        delete mark;
    // Needed for the mark deleted directly, whose slot would otherwise keep a dangling pointer.
    bookmarks_[static_cast<size_t>(number)] = nullptr;
}

void TCustomVorEdit::JumpToBookmark(int32_t number) {
    if (number < 0 || number > 9) return;
    TVorEditMark* mark = bookmarks_[static_cast<size_t>(number)];
    // A bookmark whose line now lies beyond the end of the text is not followed; the caret stays
    // where it is.
    if (mark == nullptr || mark->Line() > textBuffer_->GetCount()) return;
    if (Options2().Contains(eoBookmarkRestoresScroll)) {
        auto* bookmark = dynamic_cast<TVorEditBookMark*>(mark);
        TVorEditTopLeftMark* topLeft = bookmark != nullptr ? bookmark->TopLeftMark() : nullptr;
        // The scroll position is optional: CreateBookmarkAt stores one only when it was given a
        // left column above 0. Without it the jump just moves the caret.
        if (topLeft != nullptr && topLeft->Line() > 0 && GetTopLine() > 0) {
            SetTopLine(topLeft->Line());
            SetLeftChar(topLeft->Column());
        }
    }
    IncPaintLock(this);
    struct TUnlock {
        TCustomVorEdit& edit;
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // program.
        ~TUnlock() {
            try {
                edit.DecPaintLock(&edit);
            } catch (...) {
                // the jump's own failure is the one to report
            }
        }
    };
    {
        TUnlock unlock{*this};
        caret_->MarkTouched();
        // The stored column is already a logical one, converted in CreateBookmarkAt, and so can be
        // used as a byte position directly.
        caret_->SetLineBytePos(TPoint{mark->Column(), mark->Line()});
    }
}

void TCustomVorEdit::CreateBookmarkAt(int32_t number, int32_t x, int32_t y, int32_t leftColumn, int32_t topRow) {
    if (number < 0 || number > 9) return;
    if (y < 1 || y > std::max(1, textBuffer_->GetCount())) return;
    auto mark = std::make_unique<TVorEditBookMark>(this);
    // The column arrives as a physical one and is stored as a logical one. With no lines in the
    // view there is nothing to convert against, and it is taken as given.
    const TPoint logical = topView_->GetCount() > 0 ? PhysicalToLogicalPos(TPoint{x, y}) : TPoint{x, y};
    mark->SetLine(y);
    mark->SetColumn(logical.x);
    mark->SetImageIndex(number);
    mark->SetBookmarkNumber(number);
    mark->SetVisible(true);
    mark->SetInternalImage(BookMarkOptions().BookmarkImages() == nullptr);
    if (leftColumn > 0) mark->StoreTopLeft(topRow, leftColumn);
    for (int32_t slot = 0; slot <= 9; ++slot) {
        TVorEditMark* other = bookmarks_[static_cast<size_t>(slot)];
        if (other != nullptr && other->Line() == y) RemoveBookmark(slot);
    }
    if (bookmarks_[static_cast<size_t>(number)] != nullptr) RemoveBookmark(number);
    // The unique_ptr gives up the mark only after Add has returned, so the mark is freed if Add
    // throws.
    marks_->Add(mark.get());
    mark.release();  // the list owns it
}

// ---------------------------------------------------------------- font size

void TCustomVorEdit::ZoomFont(TVorEditorCommand command) {
    // Command 402 goes back to the height remembered from before zooming, 401 steps up and 400
    // steps down.
    if (command == 402)
        SetFontHeight(fontHeightBeforeZoom_);
    else
        StepFontHeight(command == 401 ? 1 : -1);
}

// Changes the height by one unit and returns false when the limit is reached. A size of 3 can
// still shrink to 2 and a size of 50 can still grow to 51, but no further. Zooming in turns -12
// into -13 and 12 into 13.
bool TCustomVorEdit::StepFontHeight(int32_t direction) {
    const int32_t height = font_.Height;
    if (direction < 0 && std::abs(height) < 3) return false;
    if (direction > 0 && std::abs(height) > 50) return false;
    // A negative height counts the other way round; either way one step
    // moves away from 0 to zoom in. The height zooming returns to stays.
    const int32_t before = fontHeightBeforeZoom_;
    SetFontHeight(height < 0 ? height - direction : height + direction);
    fontHeightBeforeZoom_ = before;
    return true;
}

void TCustomVorEdit::SetFontHeight(int32_t height) {
    // An unchanged height needs no new layout or repaint, but it still becomes the height that
    // zooming returns to.
    if (font_.Height == height) {
        fontHeightBeforeZoom_ = height;
        return;
    }
    font_.Height = height;
    FontTakesEffect();
    InvalidateClient();
}

void TCustomVorEdit::SetFont(const std::string& name, int32_t pointSize, TColor color) {
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    // Converts points to pixels, with 36 added to round to the nearest: 11 points at 96 dpi give
    // (1056 + 36) / 72 = 15. Sizes below 1 count as 1, and the result is at least 1, so the height
    // passed on is never 0.
    const int32_t pixels = std::max<int32_t>(1, static_cast<int32_t>((std::max(pointSize, 1) * dpi + 36) / 72));
    font_.Name = name;
    font_.Color = color;
    // Without this, a change of only the name or colour would meet the early return in
    // SetFontHeight.
    font_.Height = 0;  // always differs from the new height, so it takes effect
    SetFontHeight(-pixels);
}

void TCustomVorEdit::SetRightEdge(int32_t column) {
    if (textArea_ == nullptr) return;
    textArea_->SetRightEdgeColumn(column);
    // A negative column hides the edge; column 0 still shows it.
    textArea_->SetRightEdgeVisible(column >= 0);
    InvalidateClient();
}

}  // namespace vor
