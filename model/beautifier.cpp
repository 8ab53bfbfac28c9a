/*
 * Gives lines their indentation around editor commands. BeforeCommand and AfterCommand store the
 * editor and lines first, because the measuring helpers read them from there. A backspace goes
 * from DoBeforeCommand to Outdent; after a command, DoAfterCommand asks the custom handler, then
 * picks a width and a source line, and BuildIndent turns these into characters. A handler edits
 * through ApplyIndent instead. Line numbers and columns count from 1, lineIndex from 0, and widths
 * are column counts, hence the many steps of one.
 */
#include "model/beautifier.h"

#include <algorithm>

#include "base/assign_error.h"
#include "model/edit_base.h"
#include "model/edit_caret.h"
#include "text/edit_strings.h"
#include "text/line_limit.h"
#include "text/undo_list.h"

namespace vor {

namespace {

// The reason an outdenting backspace gives its undo group (a command number
// without a name).
constexpr uint16_t kOutdentUndoReason = 512;

bool IsWhiteSpace(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 1 && b <= 32;
}

size_t WhiteSpaceBytes(const std::string& text) {
    size_t n = 0;
    while (n < text.size() && IsWhiteSpace(text[n])) ++n;
    return n;
}

// Undoes IncAllowPastEOL also when the move throws.
class TAllowPastEolScope {
public:
    explicit TAllowPastEolScope(TVorEditCaret& caret) : caret_(caret) { caret_.IncAllowPastEOL(); }
    ~TAllowPastEolScope() { caret_.DecAllowPastEOL(); }
    TAllowPastEolScope(const TAllowPastEolScope&) = delete;
    TAllowPastEolScope& operator=(const TAllowPastEolScope&) = delete;

private:
    TVorEditCaret& caret_;
};

}  // namespace

// ---------------------------------------------------------------- base

std::unique_ptr<TVorCustomBeautifier> TVorCustomBeautifier::GetCopy() const {
    // NewInstance supplies the derived class and the virtual Assign fills its fields; owner_ is
    // not among the fields copied.
    std::unique_ptr<TVorCustomBeautifier> copy = NewInstance();
    copy->Assign(this);
    return copy;
}

void TVorCustomBeautifier::Assign(const TVorObject* source) {
    const auto* s = dynamic_cast<const TVorCustomBeautifier*>(source);
    if (s == nullptr) throw EVorAssignError(source != nullptr ? "TVorObject" : "", "TVorCustomBeautifier");
    activeEditor_ = s->activeEditor_;
    activeLines_ = s->activeLines_;
    onCustomIndent_ = s->onCustomIndent_;
    autoIndent_ = s->autoIndent_;
}

void TVorCustomBeautifier::BeforeCommand(TVorEditBase* editor, TVorEditStrings* lines, TVorEditCaret* caret,
                                         TVorEditorCommand& command, TVorEditorCommand /*initialCommand*/) {
    SetActive(editor, lines);
    DoBeforeCommand(caret, command);
}

void TVorCustomBeautifier::AfterCommand(TVorEditBase* editor, TVorEditStrings* lines, TVorEditCaret* caret,
                                        TVorEditorCommand& command, TVorEditorCommand /*initialCommand*/,
                                        int32_t firstLine, int32_t lastLine) {
    SetActive(editor, lines);
    DoAfterCommand(caret, command, firstLine, lastLine);
}

// ---------------------------------------------------------------- beautifier

std::unique_ptr<TVorCustomBeautifier> TVorBeautifier::NewInstance() const { return std::make_unique<TVorBeautifier>(); }

void TVorBeautifier::Assign(const TVorObject* source) {
    // The base call throws for a source that is no auto-indenter; another kind of auto-indenter
    // passes but leaves indentType_ as it is.
    TVorCustomBeautifier::Assign(source);
    if (const auto* b = dynamic_cast<const TVorBeautifier*>(source)) {
        indentType_ = b->indentType_;
        SetActive(b->ActiveEditor(), b->ActiveLines());
    }
}

std::string TVorBeautifier::GetLine(int32_t index) const {
    TVorEditStrings* lines = ActiveLines();
    if (lines == nullptr || index < 0 || index >= lines->GetCount()) return {};
    return lines->GetString(index);
}

// Takes the column just after the last byte, less 1. With tab stops every 4 columns, a tab and a
// space end before screen column 6, so the width is 5. Text that is not empty needs the active
// lines set.
int32_t TVorBeautifier::TextColumns(const std::string& text, int32_t lineIndex) const {
    if (text.empty()) return 0;
    return ActiveLines()->LogicalToPhysicalCol(text, lineIndex, static_cast<int32_t>(text.size()) + 1) - 1;
}

int32_t TVorBeautifier::IndentColumns(const std::string& text, int32_t lineIndex) const {
    const size_t n = WhiteSpaceBytes(text);
    if (n == 0) return 0;
    return ActiveLines()->LogicalToPhysicalCol(text, lineIndex, static_cast<int32_t>(n) + 1) - 1;
}

// Adds tabs until the width is reached or passed, then repairs an overshoot. With tab stops every
// 4 columns and width 6, two tabs reach 8, so one is removed, leaving 4; spaces then fill up to 6,
// or, without filling, width itself drops to 4.
std::string TVorBeautifier::TabIndent(int32_t& width, int32_t lineIndex, bool fillWithSpaces) const {
    std::string s;
    int32_t cols = 0;
    while (cols < width) {
        s += '\t';
        const int32_t next = TextColumns(s, lineIndex);
        if (next <= cols) {  // a tab that adds nothing: stop rather than loop
            s.pop_back();
            break;
        }
        cols = next;
    }
    if (cols > width) {
        s.pop_back();
        cols = TextColumns(s, lineIndex);
        if (fillWithSpaces) {
            while (cols < width) {
                s += ' ';
                const int32_t next = TextColumns(s, lineIndex);
                if (next <= cols) break;
                cols = next;
            }
        } else {
            width = cols;
        }
    }
    return s;
}

std::string TVorBeautifier::BuildIndent(int32_t& width, int32_t sourceLine, int32_t lineIndex) const {
    switch (indentType_) {
        case sbitConvertToTabSpace: return TabIndent(width, lineIndex, true);
        case sbitConvertToTabOnly: return TabIndent(width, lineIndex, false);
        case sbitCopySpaceTab: {
            // sourceLine counts from 1; 0 stands for no source and reads as an empty line.
            const std::string source = GetLine(sourceLine - 1);
            const std::string initial = source.substr(0, WhiteSpaceBytes(source));
            std::string mix = initial;
            int32_t mixCols = TextColumns(mix, lineIndex);
            // Widen the mix from the nearest lines that continue it. Lines
            // passed over could not widen a narrower mix, so one walk up
            // finds what repeated walks would.
            for (int32_t l = lineIndex + 1; l >= 1 && mixCols < width; --l) {
                const std::string t = GetLine(l - 1);
                if (t.empty()) continue;
                const std::string ws = t.substr(0, WhiteSpaceBytes(t));
                const int32_t wsCols = TextColumns(ws, lineIndex);
                // Only white space that begins with the source's own may replace the mix. For a
                // source of one 4-column tab and width 8, a line starting with two tabs qualifies,
                // one with 8 spaces does not. A candidate that is too wide is trimmed below.
                if (wsCols > mixCols && ws.compare(0, initial.size(), initial) == 0) {
                    mix = ws;
                    mixCols = wsCols;
                }
            }
            while (!mix.empty() && TextColumns(mix, lineIndex) > width) mix.pop_back();
            // Trimming a tab can undershoot, so spaces make up the rest: two tabs of 4 for width 6
            // shrink to one tab, then gain two spaces.
            int32_t cols = TextColumns(mix, lineIndex);
            while (cols < width) {
                mix += ' ';
                const int32_t next = TextColumns(mix, lineIndex);
                if (next <= cols) break;
                cols = next;
            }
            return mix;
        }
        case sbitSpace:
        case sbitPositionCaret: break;
    }
    return std::string(static_cast<size_t>(std::max(width, 0)), ' ');
}

void TVorBeautifier::DoBeforeCommand(TVorEditCaret* caret, TVorEditorCommand& command) {
    TVorEditStrings* lines = ActiveLines();
    if (command != ecDeleteLastChar || !AutoIndent() || caret == nullptr || lines == nullptr) return;
    if (caret->CharPos() <= 1) return;
    if (TVorEditBase* editor = ActiveEditor()) {
        if (editor->GetReadOnly()) return;
        if (editor->SelAvail() && !editor->Options2().Contains(eoPersistentBlock)) return;
    }
    const int32_t y = caret->LinePos();
    if (y < 1 || y > lines->GetCount()) return;
    // Only a caret exactly at the end of the indentation outdents.
    if (IndentColumns(GetLine(y - 1), y - 1) != caret->CharPos() - 1) return;

    // Set before Outdent, whose edits are to carry this reason.
    if (TVorEditUndoList* undo = lines->GetUndoList()) undo->SetCurrentReason(kOutdentUndoReason);
    const int32_t width = Outdent(caret);
    caret->SetLineCharPos(TPoint{width + 1, y});
    command = ecNone;
}

// Walks up to the first non-empty line with a smaller indentation: from 8, lines of 8 and 12 are
// passed over and one of 4 is taken. With none, the whole indentation goes. A line of only white
// space is not empty here.
int32_t TVorBeautifier::Outdent(TVorEditCaret* caret) {
    TVorEditStrings* lines = ActiveLines();
    const int32_t y = caret->LinePos();
    const std::string text = GetLine(y - 1);
    const int32_t current = IndentColumns(text, y - 1);
    int32_t width = 0;
    for (int32_t l = y - 1; l >= 1; --l) {
        const std::string t = GetLine(l - 1);
        if (t.empty()) continue;
        const int32_t w = IndentColumns(t, l - 1);
        if (w < current) {
            width = w;
            break;
        }
    }
    const int32_t caretByte = caret->BytePos();
    const int32_t start = lines->PhysicalToLogicalCol(text, y - 1, width + 1);
    // When the target column lies inside a tab, the whole tab goes and spaces replace its left
    // part. For a leading tab 8 columns wide and width 4, a start at byte 1 gives fill = 5 - 1 =
    // 4.
    const int32_t fill = width + 1 - lines->LogicalToPhysicalCol(text, y - 1, start);
    if (caretByte - start > 0) lines->EditDelete(start, y, caretByte - start);
    if (fill > 0) lines->EditInsert(start, y, std::string(static_cast<size_t>(fill), ' '));
    return width;
}

void TVorBeautifier::DoAfterCommand(TVorEditCaret* caret, TVorEditorCommand& command, int32_t firstLine,
                                    int32_t lastLine) {
    TVorEditStrings* lines = ActiveLines();
    if (lastLine < 1 || caret == nullptr || lines == nullptr) return;
    if (OnCustomIndent()) {
        // The callback holds a bare this, so a handler may call it only while this auto-indenter
        // exists.
        const TVorApplyIndentProc apply = [this](int32_t line, int32_t width, int32_t relativeToLine,
                                                 const std::string& indentChars, int32_t copyFromLine) {
            ApplyIndent(line, width, relativeToLine, indentChars, copyFromLine);
        };
        // The handler comes before the tests of command and AutoIndent, so it also sees other
        // commands that changed lines. If it returns false, the built-in indentation follows on
        // top of whatever it applied.
        if (OnCustomIndent()(this, ActiveEditor(), caret->LineBytePos(), caret->OldLineBytePos(), firstLine, lastLine,
                             command, apply))
            return;
    }
    if ((command != ecLineBreak && command != ecInsertLine) || !AutoIndent()) return;

    const int32_t n = command == ecLineBreak ? caret->LinePos() : caret->LinePos() + 1;
    if (n < 1 || n > lines->GetCount()) return;
    const std::string newLine = GetLine(n - 1);
    int32_t width = 0;
    int32_t source = 0;
    if (n >= 2) {
        const std::string above = GetLine(n - 2);
        // An empty line above a new line with text, as after Enter in column 1, adds nothing,
        // since the text moved down with its own indentation. The search goes further up only when
        // both are empty.
        if (!above.empty()) {
            width = IndentColumns(above, n - 2);
            source = n - 1;
        } else if (newLine.empty()) {
            for (int32_t l = n - 2; l >= 1; --l) {
                const std::string t = GetLine(l - 1);
                if (t.empty()) continue;
                width = IndentColumns(t, l - 1);
                source = l;
                break;
            }
        }
    }
    std::string chars;
    if (width > 0) {
        // May lower width for tab-only indentation; the caret column below then follows the
        // lowered value.
        chars = BuildIndent(width, source, n - 1);
        if (indentType_ == sbitPositionCaret && newLine.empty()) chars.clear();
    }
    if (!chars.empty()) {
        CheckLineLength(static_cast<int64_t>(newLine.size()) + static_cast<int64_t>(chars.size()));
        lines->EditInsert(1, n, chars);
    }
    if (command == ecLineBreak) {
        // With sbitPositionCaret an empty line got no characters, so the caret's column can lie
        // past its end and needs the allowance.
        const TAllowPastEolScope pastEol(*caret);
        caret->SetLineCharPos(TPoint{width + 1, n});
    }
}

void TVorBeautifier::CheckLineLength(int64_t length) const {
    const TVorEditBase* editor = ActiveEditor();
    if (length > (editor != nullptr ? editor->MaxLineBytes() : kVorMaxLineBytes)) throw EVorLineTooLong();
}

// Replaces all leading white space of the line. A negative width outdents against relativeToLine:
// -4 with an indentation of 8 gives 4. A result of 0 or less just strips the white space.
void TVorBeautifier::ApplyIndent(int32_t line, int32_t width, int32_t relativeToLine, const std::string& indentChars,
                                 int32_t copyFromLine) {
    TVorEditStrings* lines = ActiveLines();
    if (lines == nullptr || line < 1 || line > lines->GetCount()) return;
    const int32_t count = lines->GetCount();
    if (relativeToLine >= 1 && relativeToLine <= count)
        width += IndentColumns(GetLine(relativeToLine - 1), relativeToLine - 1);
    width = std::max(width, 0);
    const std::string text = GetLine(line - 1);
    const size_t oldBytes = WhiteSpaceBytes(text);
    std::string indent;
    if (width > 0) {
        std::string pattern;
        if (copyFromLine >= 1 && copyFromLine <= count) {
            const std::string t = GetLine(copyFromLine - 1);
            pattern = t.substr(0, WhiteSpaceBytes(t));
        } else if (!indentChars.empty()) {
            int32_t cols = 0;
            while (cols < width) {
                pattern += indentChars;
                const int32_t next = TextColumns(pattern, line - 1);
                if (next <= cols) break;
                cols = next;
            }
        }
        // The indent type decides only when the caller gave neither characters nor a copy line. A
        // copy line without white space takes the other branch and yields spaces.
        if (pattern.empty() && copyFromLine < 1 && indentChars.empty()) {
            const int32_t source = relativeToLine >= 1 && relativeToLine <= count ? relativeToLine : line - 1;
            indent = BuildIndent(width, source, line - 1);
        } else {
            while (!pattern.empty() && TextColumns(pattern, line - 1) > width) pattern.pop_back();
            int32_t cols = TextColumns(pattern, line - 1);
            while (cols < width) {
                pattern += ' ';
                const int32_t next = TextColumns(pattern, line - 1);
                if (next <= cols) break;
                cols = next;
            }
            indent = pattern;
        }
    }
    // Equal sizes mean the line has no text; its old white space is then removed and none put
    // back.
    if (indentType_ == sbitPositionCaret && oldBytes == text.size()) indent.clear();
    // Checked before both edits, so a throw leaves the line as it was, with its old white space
    // still in place.
    CheckLineLength(static_cast<int64_t>(text.size() - oldBytes) + static_cast<int64_t>(indent.size()));
    if (oldBytes > 0) lines->EditDelete(1, line, static_cast<int32_t>(oldBytes));
    if (!indent.empty()) lines->EditInsert(1, line, indent);
}

int32_t TVorBeautifier::GetIndentForLine(TVorEditBase* editor, TVorEditStrings* lines, TVorEditCaret* caret) {
    bool replace = false;
    std::string text;
    return GetDesiredIndentForLine(editor, lines, caret, replace, text);
}

int32_t TVorBeautifier::GetDesiredIndentForLine(TVorEditBase* editor, TVorEditStrings* lines, TVorEditCaret* caret,
                                                bool& replace, std::string& indentText) {
    SetActive(editor, lines);
    replace = false;
    indentText.clear();
    if (lines == nullptr || caret == nullptr) return 1;
    const int32_t y = std::min(caret->LinePos(), lines->GetCount() + 1);
    int32_t found = 0;
    for (int32_t l = y - 1; l >= 1; --l) {
        if (!GetLine(l - 1).empty() || l == 1) {
            found = l;
            break;
        }
    }
    if (found == 0) return 1;
    const std::string text = GetLine(found - 1);
    int32_t result = IndentColumns(text, found - 1) + 1;
    const std::string ws = text.substr(0, WhiteSpaceBytes(text));
    switch (indentType_) {
        case sbitCopySpaceTab: {
            const int32_t b = lines->PhysicalToLogicalCol(ws, found - 1, result);
            indentText = ws.substr(0, static_cast<size_t>(std::clamp<int32_t>(b - 1, 0, static_cast<int32_t>(ws.size()))));
            int32_t cols = TextColumns(indentText, found - 1);
            while (cols < result - 1) {
                indentText += ' ';
                const int32_t next = TextColumns(indentText, found - 1);
                if (next <= cols) break;
                cols = next;
            }
            break;
        }
        case sbitConvertToTabSpace:
        case sbitConvertToTabOnly: {
            int32_t width = result - 1;
            // In tab-only mode an indentation of 6 with tab stops every 4 becomes one tab, and the
            // result is column 5 instead of 7.
            indentText = TabIndent(width, found - 1, indentType_ == sbitConvertToTabSpace);
            result = width + 1;
            break;
        }
        case sbitSpace:
        case sbitPositionCaret: indentText.assign(static_cast<size_t>(result - 1), ' '); break;
    }
    return result;
}

}  // namespace vor
