// Editing commands: backspace and delete, deleting by word, to the line
// edges and whole lines, clearing the text, line breaks and typed
// characters. Every change goes through the edit operations of the top text
// view or through a selection's text replacement, which record their undo
// items into the block the command processor opened, so one command is one
// undo step. The auto-indenter acts around these bodies, in the processor.

#include <algorithm>
#include <string>

#include "editor/edit.h"
#include "editor/edit_scope_guard.h"
#include "model/word_breaker.h"
#include "text/edit_strings.h"
#include "text/logical_physical_convertor.h"

namespace vor {

namespace {

// Lengths here count bytes, not characters. Byte positions start at 1, so the position just past a
// line's text is this length plus 1.
int32_t ByteLength(const std::string& text) { return static_cast<int32_t>(text.size()); }

}  // namespace

// The view gives the byte position one character further on, and the distance from x is the
// length: with a two-byte character at 3 the next position is 5, so the result is 2. Callers check
// or clamp the result before they delete with it.
int32_t TCustomVorEdit::CharByteLengthAt(const std::string& lineText, int32_t x) {
    return topView_->BytePosAddChars(lineText, x, 1, true) - x;
}

// The selection and its replacement share one undo block, which the scope guard closes even when
// the replacement throws.
void TCustomVorEdit::DeleteAllText() {
    InternalBeginUndoBlock();
    const TVorScopeExit close([this] { InternalEndUndoBlock(); });
    SelectAll();
    selection_->SetSelTextPrimitive(smNormal, std::string(), false, false);
}

// True when a selection should be consumed by the next edit. A persistent selection never is: the
// edit then happens at the caret and leaves the block alone.
bool TCustomVorEdit::OverwriteBlockRuleHolds() {
    return selection_->SelAvail() && !selection_->Persistent() && Options2().Contains(eoOverwriteBlock);
}

// A read-only editor drops every command here, so the bodies below do not check for it again.
void TCustomVorEdit::ExecuteEditingCommand(TVorEditorCommand command, const std::string& character) {
    if (GetReadOnly()) return;
    switch (command) {
        case ecDeleteLastChar: DeleteLastChar(); break;
        case ecDeleteChar: DeleteChar(true); break;
        case ecDeleteCharNoCrLf: DeleteChar(false); break;
        case ecDeleteWord: DeleteToWordOrLineEnd(false); break;
        case ecDeleteEOL: DeleteToWordOrLineEnd(true); break;
        case ecDeleteLastWord: DeleteToWordOrLineStart(false); break;
        case ecDeleteBOL: DeleteToWordOrLineStart(true); break;
        case ecDeleteLine: DeleteLine(); break;
        case ecClearAll: DeleteAllText(); break;
        case ecLineBreak: BreakLine(true); break;
        case ecInsertLine: BreakLine(false); break;
        case ecChar: TypeCharacter(character); break;
        default: break;
    }
}

void TCustomVorEdit::DeleteLastChar() {
    if (OverwriteBlockRuleHolds()) {
        SetSelText(std::string());
        return;
    }
    const std::string text = caret_->LineText();
    const int32_t n = ByteLength(text);
    const TPoint c = caret_->LineBytePos();
    // With "abc", n is 3: byte 4 is right behind the text and still deletes, while 5 and above lie
    // in empty space.
    if (c.x > n + 1) {
        // Beyond the line end: only the caret moves.
        caret_->IncAllowPastEOL();
        const TVorScopeExit allow([this] { caret_->DecAllowPastEOL(); });
        caret_->SetCharPos(caret_->CharPos() - 1);
        return;
    }
    if (caret_->CharPos() == 1) {
        const int32_t y = caret_->LinePos();
        if (y <= 1) return;
        caret_->SetLinePos(y - 1);
        // The caret is placed before the join, while the upper line still has its old length, so
        // it ends up at the seam. Line numbers start at 1 but the view's indexes at 0, so line y -
        // 1 has index y - 2.
        caret_->SetCharPos(PhysicalLineLength(topView_->GetString(y - 2), y - 2) + 1);
        topView_->EditLineJoin(y - 1, std::string());
        return;
    }
    int32_t newX = c.x;
    int32_t count = 0;
    if (caret_->BytePosOffset() == 0) {
        newX = topView_->DoBytePosAddChars(text, c.x, -1, bpfNoCombining);
        // The clamp keeps the new position between 1 and the caret, so count cannot become
        // negative.
        newX = std::clamp(newX, 1, c.x);
        count = c.x - newX;
    } else {
        // Inside a tab or a wide character: the whole character goes.
        count = CharByteLengthAt(text, c.x);
    }
    if (count > 0) topView_->EditDelete(newX, c.y, count);
    caret_->SetBytePos(newX);
    stateFlags_.Include(sfEnsureCursorPosForEditLeft);
}

// At or past the line end, joinLines decides whether the next line is pulled up or nothing
// happens.
void TCustomVorEdit::DeleteChar(bool joinLines) {
    if (OverwriteBlockRuleHolds()) {
        SetSelText(std::string());
        return;
    }
    const std::string text = caret_->LineText();
    const int32_t n = ByteLength(text);
    const TPoint c = caret_->LineBytePos();
    if (c.x <= n) {
        const int32_t count = CharByteLengthAt(text, c.x);
        if (count > 0) topView_->EditDelete(c.x, c.y, count);
        caret_->SetLineBytePos(c);
        return;
    }
    if (joinLines && c.y < topView_->GetCount()) {
        // A caret past the line end keeps its column through the join: with n = 3 and the caret at
        // byte 6, two spaces fill bytes 4 and 5, and the next line's text follows at 6.
        const std::string fill(static_cast<size_t>(std::max(0, c.x - 1 - n)), ' ');
        topView_->EditLineJoin(c.y, fill);
    }
}

void TCustomVorEdit::DeleteToWordOrLineEnd(bool toLineEnd) {
    std::string fill;
    TPoint end;
    if (!toLineEnd) {
        const int32_t y = caret_->LinePos();
        const std::string text = caret_->LineText();
        const int32_t physLength = PhysicalLineLength(text, y - 1);
        // From past the line end, the gap is remembered as spaces and the caret pulled back to the
        // end of the text. With a length of 3 and the caret at column 6, fill is two spaces and
        // the caret goes to 4; the fill then replaces the deleted range.
        if (caret_->CharPos() > physLength + 1) {
            fill.assign(static_cast<size_t>(caret_->CharPos() - 1 - physLength), ' ');
            caret_->SetCharPos(physLength + 1);
        }
        const int32_t x = caret_->BytePos();
        const TVorWordBreaker& breaker = *wordBreaker_;
        // Only a caret strictly inside a word stops at that word's end; at a word's edge or
        // outside words the delete stop applies. The length test comes first so that the breaker
        // is not asked about a position past the text.
        const bool insideWord = x <= ByteLength(text) && breaker.IsInWord(text, x) &&
                                !breaker.IsAtWordStart(text, x) && !breaker.IsAtWordEnd(text, x);
        end = FindNextWordStop(insideWord ? wskWordEnd : wskDeleteStop);
    } else {
        end = TPoint{ByteLength(caret_->LineText()) + 1, caret_->LinePos()};
    }
    // With the stop at the caret there is nothing to remove, and the fill is not inserted either.
    if (caret_->IsAtLineByte(end)) return;
    // The range is built in the internal selection, not in selection_, which holds the user's own
    // block.
    internalSelection_->SetStartLineBytePos(end);
    internalSelection_->SetEndLineBytePos(caret_->LineBytePos());
    internalSelection_->SetActiveSelectionMode(smNormal);
    internalSelection_->SetSelTextPrimitive(smNormal, fill, false, false);
    caret_->SetLineBytePos(internalSelection_->StartLineBytePos());
}

void TCustomVorEdit::DeleteToWordOrLineStart(bool toLineStart) {
    const TPoint start = toLineStart ? TPoint{1, caret_->LinePos()} : FindPrevWordStop(wskWordStart);
    if (caret_->IsAtLineByte(start)) return;
    internalSelection_->SetStartLineBytePos(start);
    internalSelection_->SetEndLineBytePos(caret_->LineBytePos());
    internalSelection_->SetActiveSelectionMode(smNormal);
    internalSelection_->SetSelTextPrimitive(smNormal, std::string(), false, false);
    // Only text behind start was removed, so start is still a valid position.
    caret_->SetLineBytePos(start);
}

void TCustomVorEdit::DeleteLine() {
    const int32_t y = caret_->LinePos();
    const int32_t count = topView_->GetCount();
    if (count > y) {
        topView_->EditLinesDelete(y, 1);
    } else if (count == y) {
        const std::string text = topView_->GetString(y - 1);
        if (!text.empty()) topView_->EditDelete(1, y, ByteLength(text));
    }
    caret_->SetLineCharPos(TPoint{1, caret_->LinePos()});
}

void TCustomVorEdit::BreakLine(bool moveToNewLine) {
    if (OverwriteBlockRuleHolds()) SetSelText(std::string());
    // Read only after the selection is gone, since that replacement can change both the caret's
    // line and its length.
    const std::string text = caret_->LineText();
    const int32_t n = ByteLength(text);
    TPoint c = caret_->LineBytePos();
    // A caret past the end breaks right behind the text: for "abc" at byte 8 the break goes to 4.
    if (c.x > n + 1) c.x = n + 1;
    topView_->EditLineBreak(c.x, c.y);
    if (moveToNewLine)
        caret_->SetLineCharPos(TPoint{1, c.y + 1});
    else
        caret_->SetLineBytePos(c);
}

void TCustomVorEdit::TypeCharacter(const std::string& character) {
    const bool isTab = character == "\t";
    // The comparison goes by byte value, so everything from the space up passes, including the
    // lead bytes of multi-byte UTF-8. Tab lies below the space and DEL above it, so both need a
    // test of their own.
    const bool isText = isTab || (!character.empty() && character.compare(" ") >= 0 && character != "\x7f");
    if (isText) {
        // A character is at most one UTF-8 sequence: anything longer is
        // not a typed character and is refused whole.
        if (character.size() > 7) return;
        if (OverwriteBlockRuleHolds()) {
            SetSelText(character);
            return;
        }
        // Both caret locks are held until the guard releases them in reverse order, also when the
        // limit check below throws.
        caret_->IncAllowPastEOL();
        caret_->IncAdjustLock();
        const TVorScopeExit unlock([this] {
            caret_->DecAdjustLock();
            caret_->DecAllowPastEOL();
        });
        const TPoint c = caret_->LineBytePos();
        const std::string text = caret_->LineText();
        const int32_t n = ByteLength(text);
        // Overwriting takes the character at the caret.
        const int32_t count = !insertMode_ && c.x - 1 < n ? std::max(CharByteLengthAt(text, c.x), 0) : 0;
        // Checked before anything is deleted, so a refused character leaves the overwritten one in
        // place. The range covers the bytes about to go: overwriting a two-byte character at 3
        // passes 3 to 5.
        CheckLineLimitAt(c, TPoint{c.x + count, c.y}, smNormal, character);
        if (count > 0) topView_->EditDelete(c.x, c.y, count);
        topView_->EditInsert(c.x, c.y, character);
        // The caret advances by bytes: a three-byte character typed at 4 puts it at 7.
        caret_->SetBytePos(c.x + ByteLength(character));
        stateFlags_.Include(sfEnsureCursorPosForEditRight);
        return;
    }
    if (character == "\r") {
        if (OverwriteBlockRuleHolds()) SetSelText(std::string());
        const TPoint c = caret_->LineBytePos();
        topView_->EditLineBreak(c.x, c.y);
        caret_->SetLineCharPos(TPoint{1, c.y + 1});
        EnsureCursorPosVisible();
    }
    // Any other control character does nothing.
}

}  // namespace vor
