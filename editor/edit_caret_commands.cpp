// Caret movement commands: by character, line, page, window edge, text end
// and word, each with its selecting and column-selecting variant (which the
// executor's frame turns into an extending selection). The caret itself
// keeps positions inside the text and applies the past-end-of-line rules;
// these bodies only choose where to go.

#include <algorithm>
#include <string>

#include "editor/edit.h"
#include "editor/edit_scope_guard.h"
#include "model/beautifier.h"
#include "text/edit_strings.h"

namespace vor {

namespace {

// Byte column of the first byte (from 1) that is neither space nor tab; -1
// on an empty or blank line.
int32_t FirstNonBlank(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != ' ' && text[i] != '\t') return static_cast<int32_t>(i) + 1;
    return -1;
}

// Byte column of the last byte that is neither space nor tab; -1 on an
// empty or blank line.
int32_t LastNonBlank(const std::string& text) {
    // Here i is already the column counted from 1, so the unsigned index never has to pass below
    // zero: "ab  " gives 2.
    for (size_t i = text.size(); i > 0; --i)
        if (text[i - 1] != ' ' && text[i - 1] != '\t') return static_cast<int32_t>(i);
    return -1;
}

int32_t ByteLength(const std::string& text) { return static_cast<int32_t>(text.size()); }

}  // namespace

// Turns a view row counted from 0 into a text line counted from 1. Rows out of range are clamped
// to the first or last one; an empty view gives 0, which callers must raise to 1 or reject.
int32_t TCustomVorEdit::TextLineOfViewRow(int32_t viewRow) {
    const int32_t viewCount = topView_->GetViewedCount();
    if (viewCount <= 0) return 0;
    viewRow = std::clamp(viewRow, 0, viewCount - 1);
    return topView_->ViewToTextIndex(viewRow) + 1;
}

int32_t TCustomVorEdit::LastVisibleTextLine() { return TextLineOfViewRow(topView_->GetViewedCount() - 1); }

void TCustomVorEdit::ExecuteCaretCommand(TVorEditorCommand command, void* data) {
    // The selecting and column-selecting variants are the plain command plus a base, so one switch
    // serves all three. The larger base is tested first, or a column command would lose only the
    // smaller one.
    const TVorEditorCommand plain = command > ecColSelection  ? command - ecColSelection
                                    : command > ecSelection ? command - ecSelection
                                                            : command;
    const bool columnVariant = command > ecColSelection;
    switch (plain) {
        case ecLeft:
        case ecRight: {
            const bool left = plain == ecLeft;
            if (command == plain && selection_->SelAvail()) {
                const TPoint first = selection_->FirstLineBytePos();
                const TPoint last = selection_->LastLineBytePos();
                // With columns 3 to 8 selected, a caret at 8 jumps left to 3 and a caret at 3
                // jumps right to 8.
                if (Options2().Contains(eoCaretSkipsSelection) && caret_->IsAtLineByte(left ? last : first)) {
                    // Must come before the caret is set, because it is the next caret move that
                    // the selection is told to ignore.
                    if (!Options2().Contains(eoCaretMoveEndsSelection)) selection_->IgnoreNextCaretMove();
                    caret_->SetLineBytePos(left ? first : last);
                    return;
                }
                // Only the plain command collapses: a selecting command
                // keeps extending the selection it is building.
                if (Options2().Contains(eoCaretMoveEndsSelection)) {
                    // Collapsing uses up the command: no move by a character follows.
                    selection_->CollapseToCaret();
                    return;
                }
            }
            MoveCaretByChars(left ? -1 : 1);
            break;
        }
        case ecUp:
        case ecDown:
            MoveCaretByLines(plain == ecUp ? -1 : 1, !columnVariant);
            break;
        case ecPageUp:
        case ecPageDown:
            // Passes the command with its base still on, since MovePage treats the column variants
            // differently.
            MovePage(command);
            break;
        case ecPageLeft:
        case ecPageRight: {
            const int32_t width = std::max(1, GetCharsInWindow());
            const int32_t column = caret_->CharPos();
            if (plain == ecPageLeft) {
                caret_->SetCharPos(std::max(1, column - width));
            } else {
                caret_->IncAdjustLock();
                const TVorScopeExit unlock([this] { caret_->DecAdjustLock(); });
                // The sum is made in 64 bits and capped, so a column near INT32_MAX does not
                // overflow.
                caret_->SetCharPos(static_cast<int32_t>(std::min<int64_t>(int64_t{column} + width, INT32_MAX)));
            }
            break;
        }
        case ecPageTop:
        case ecPageBottom:
            CaretToPageEdge(plain == ecPageBottom);
            break;
        case ecEditorTop:
            // The column variant sets only the line, while the plain command also goes to column
            // 1.
            if (columnVariant)
                caret_->SetLinePos(std::max(1, TextLineOfViewRow(0)));
            else
                caret_->SetLineCharPos(TPoint{1, std::max(1, TextLineOfViewRow(0))});
            break;
        case ecEditorBottom: {
            const int32_t y = LastVisibleTextLine();
            if (columnVariant) {
                caret_->SetLinePos(std::max(1, y));
            } else if (y > 0) {
                caret_->SetLineBytePos(TPoint{ByteLength(topView_->GetString(y - 1)) + 1, y});
            } else {
                caret_->SetLineBytePos(TPoint{1, 1});
            }
            break;
        }
        case ecGotoXY:
            // data must point to a TPoint in character columns, not bytes; with null the command
            // does nothing.
            if (data != nullptr) caret_->SetLineCharPos(*static_cast<const TPoint*>(data));
            break;
        case ecLineStart:
            CaretToLineStart(false);
            break;
        case ecLineTextStart:
            CaretToLineStart(true);
            break;
        case ecLineEnd:
            CaretToLineEnd();
            break;
        default:
            break;
    }
}

// Moves within the line first. Only when MoveHoriz reports no move does the caret wrap to the
// neighbouring visible line, leftwards to its end and rightwards to column 1, and then by a single
// line whatever the count.
void TCustomVorEdit::MoveCaretByChars(int32_t count) {
    IncPaintLock(this);
    const TVorScopeExit unlock([this] { DecPaintLock(this); });
    if (count == 0 || caret_->MoveHoriz(count)) return;
    // Any one of these options turns wrapping off in both directions, so a step left at column 1
    // stays on its line too.
    if (Options().Contains(eoScrollPastEol) || Options2().Contains(eoScrollPastEolAddPage) ||
        Options2().Contains(eoScrollPastEolAutoCaret))
        return;
    const int32_t line = caret_->LinePos();
    const int32_t lineCount = topView_->GetCount();
    if (lineCount <= 0) return;
    if (count < 0) {
        if (line <= 1) return;
        const int32_t target = topView_->TextIndexAddVisibleLines(line - 1, -1) + 1;
        if (target != line && target >= 1 && target <= lineCount)
            caret_->SetLineBytePos(TPoint{ByteLength(topView_->GetString(target - 1)) + 1, target});
    } else {
        const int32_t target = topView_->TextIndexAddVisibleLines(line - 1, 1) + 1;
        // The bound is the last visible line, not the line count, so that the caret does not wrap
        // into a fold at the end of the text.
        if (target != line && target >= 1 && target <= LastVisibleTextLine())
            caret_->SetLineBytePos(TPoint{1, target});
    }
}

void TCustomVorEdit::MoveCaretByLines(int32_t count, bool byViewRows) {
    IncPaintLock(this);
    const TVorScopeExit unlock([this] { DecPaintLock(this); });
    if (byViewRows) {
        const int64_t row = int64_t{caret_->ViewedLinePos()} + count;
        // Only the lower bound is a real row limit here; the upper one just keeps the 64-bit sum
        // within 32 bits.
        caret_->SetViewedLinePos(static_cast<int32_t>(std::clamp<int64_t>(row, 1, INT32_MAX)));
    } else {
        const int32_t lineCount = topView_->GetCount();
        if (lineCount <= 0) return;
        const int32_t index = std::clamp(caret_->LinePos() - 1, 0, lineCount - 1);
        const int32_t target = topView_->TextIndexAddVisibleLines(index, count) + 1;
        caret_->SetLinePos(std::clamp(target, 1, lineCount));
    }
}

void TCustomVorEdit::MovePage(TVorEditorCommand command) {
    int32_t n = GetLinesInWindow();
    // Halving comes before the one-less option: 25 rows become 12, then 11. With both options a
    // window of one row would come to -1, and the clamp to 1 keeps the command moving in the right
    // direction.
    if (Options().Contains(eoHalfPageScroll)) n = n / 2;
    if (Options().Contains(eoScrollByOneLess)) n = n - 1;
    n = std::max(1, n);
    const bool up = command == ecPageUp || command == ecSelPageUp || command == ecColSelPageUp;
    if (up) n = -n;
    // The view moves first (only where there is a window to move).
    const int32_t topLine = GetTopLine();
    if (topLine >= 1 && GetLinesInWindow() >= 1) {
        const int32_t viewCount = std::max(1, topView_->GetViewedCount());
        const int32_t topViewRow = topView_->TextToViewIndex(topLine - 1);
        // With the top at view row 5, a move of -11 stops at row 0 instead of going negative.
        const int32_t newRow = static_cast<int32_t>(std::clamp<int64_t>(int64_t{topViewRow} + n, 0, viewCount - 1));
        const int32_t newTop = TextLineOfViewRow(newRow);
        if (newTop >= 1 && newTop != topLine) SetTopLine(newTop);
    }
    const bool column = command == ecColSelPageUp || command == ecColSelPageDown;
    // The caret moves by the same count as the view, which keeps its place in the window unless
    // one of them is stopped at an end of the text. Without a window it still moves by one.
    MoveCaretByLines(n, !column);
}

void TCustomVorEdit::CaretToPageEdge(bool bottom) {
    const int32_t topLine = GetTopLine();
    const int32_t rows = GetLinesInWindow();
    // Without a window there is no page.
    if (topLine < 1 || rows < 1) return;
    int32_t line = topLine;
    if (bottom) line = ScreenRowToRow(rows - 1, true);
    const int32_t lineCount = topView_->GetCount();
    if (lineCount <= 0) return;
    // Brings back a line past the end of the text, and leaves the column to the caret.
    caret_->SetLinePos(std::clamp(line, 1, lineCount));
}

// On "    foo" without eoEnhanceHomeKey, column 7 goes to 1 and column 1 to 5. With the option, 7
// goes to 5, 3 and 5 go to 1, and 1 goes to 5. With toTextStart the target is column 5 from
// anywhere.
void TCustomVorEdit::CaretToLineStart(bool toTextStart) {
    const TPoint old = caret_->LineCharPos();
    TPoint target = old;
    const bool enhance = Options().Contains(eoEnhanceHomeKey);
    if (!enhance && old.x > 1 && !toTextStart) {
        target.x = 1;
    } else {
        int32_t first = -1;
        if (caret_->LinePos() <= topView_->GetCount()) first = FirstNonBlank(caret_->LineText());
        if (first >= 1 || toTextStart) {
            first = std::max(first, 1);
            target.x = LogicalToPhysicalPos(TPoint{first, caret_->LinePos()}).x;
        } else {
            // Reached only for a blank line or a caret below the last line, where there is no text
            // to aim at.
            target.x = beautifier_->GetIndentForLine(this, topView_, caret_.get());
        }
        if (enhance && !toTextStart && old.x > 1 && old.x <= target.x) target.x = 1;
    }
    caret_->SetLineCharPos(target);
}

// On "foo  ", whose line end is column 6, column 2 goes to 6 and column 6 goes back to 4, just
// after the text. With eoEnhanceEndKey, 2 goes to 4, 4 to 6, and 6 back to 4.
void TCustomVorEdit::CaretToLineEnd() {
    const TPoint old = caret_->LineCharPos();
    TPoint target = old;
    const std::string text = caret_->LineText();
    const int32_t lineEnd = ByteLength(text) + 1;
    const bool enhance = Options2().Contains(eoEnhanceEndKey);
    const bool atLineEnd = caret_->BytePos() == lineEnd;
    if (!enhance && !atLineEnd) {
        caret_->SetBytePos(lineEnd);
        return;
    }
    const int32_t last = LastNonBlank(text);
    if (last >= 1)
        target.x = LogicalToPhysicalPos(TPoint{last + 1, caret_->LinePos()}).x;
    else
        target.x = beautifier_->GetIndentForLine(this, topView_, caret_.get());
    if (enhance && !atLineEnd && old.x >= target.x)
        caret_->SetBytePos(lineEnd);
    else
        caret_->SetLineCharPos(target);
}

// Splits the command into a kind of stop and a direction, asks the matching finder, then moves a
// stop that falls inside a fold. Commands that are no word moves return without touching the
// caret.
void TCustomVorEdit::ExecuteWordMoveCommand(TVorEditorCommand command) {
    const TVorEditorCommand plain = command > ecColSelection  ? command - ecColSelection
                                    : command > ecSelection ? command - ecSelection
                                                            : command;
    WordStopKind kind = wskWordStart;
    bool left = true;
    switch (plain) {
        case ecWordLeft: kind = wskWordStart; break;
        case ecWordEndLeft: kind = wskWordEnd; break;
        case ecHalfWordLeft: kind = wskHalfWord; break;
        case ecSmartWordLeft: kind = wskSmart; break;
        case ecWordRight: kind = wskWordStart; left = false; break;
        case ecWordEndRight: kind = wskWordEnd; left = false; break;
        case ecHalfWordRight: kind = wskHalfWord; left = false; break;
        case ecSmartWordRight: kind = wskSmart; left = false; break;
        default: return;
    }
    TPoint p = left ? FindPrevWordStop(kind) : FindNextWordStop(kind);
    const int32_t lineCount = topView_->GetCount();
    if (p.y >= 1 && p.y <= lineCount && !topView_->IsTextLineVisible(p.y - 1)) {
        // A stop inside a fold: the end of the line that shows the fold
        // (going left), or the start of the line after it (going right).
        const int32_t viewRow = std::max(0, topView_->TextToViewIndex(p.y - 1));
        if (left) {
            const int32_t y = TextLineOfViewRow(viewRow);
            p = TPoint{ByteLength(topView_->GetString(y - 1)) + 1, y};
        } else {
            const int32_t viewCount = topView_->GetViewedCount();
            if (viewRow + 1 < viewCount) {
                p = TPoint{1, TextLineOfViewRow(viewRow + 1)};
            } else {
                // The fold reaches the end of the text: its last shown line's end.
                const int32_t y = TextLineOfViewRow(viewRow);
                p = TPoint{ByteLength(topView_->GetString(y - 1)) + 1, y};
            }
        }
    }
    caret_->SetLineBytePos(p);
}

}  // namespace vor
