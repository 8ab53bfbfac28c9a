#pragma once
// The auto-indenter. The command processor works on a fresh copy for every
// command: before the command it turns a backspace at the end of a line's
// indentation into an outdent to the indentation of an earlier, less
// indented line; after a line break or an inserted line it gives the new
// line the indentation of the nearest non-empty line above, made of spaces,
// copied white space or tabs according to the indent type. It also tells the
// editor the indentation a line would get. Every change goes through the
// line-editing operations of the lines, so it joins the command's undo step.
//
// White space is the run of bytes 1 to 32 at the start of a line; widths
// are counted in screen columns through the lines' column conversion.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/int_helpers.h"
#include "base/method_list.h"
#include "base/object.h"
#include "model/editor_commands.h"

namespace vor {

class TVorEditBase;
class TVorEditCaret;
class TVorEditStrings;

enum class TVorBeautifierIndentType : uint8_t {
    sbitSpace = 0,              // spaces only
    sbitCopySpaceTab = 1,       // the source line's white space, completed with spaces
    sbitPositionCaret = 2,      // spaces; an empty new line gets none, only the caret moves
    sbitConvertToTabSpace = 3,  // as many tabs as fit, then spaces
    sbitConvertToTabOnly = 4,   // tabs only, reduced to the last tab stop at or before the width
};
using enum TVorBeautifierIndentType;

// Sets the indentation of one line (from 1): width columns, added to the
// indentation of relativeToLine when that is above 0; made of indentChars
// repeated when given, or of the white space of copyFromLine when that is
// above 0, else as the indent type says.
using TVorApplyIndentProc = std::function<void(int32_t line, int32_t width, int32_t relativeToLine,
                                               const std::string& indentChars, int32_t copyFromLine)>;
// (sender, editor, caret (byte column, line), previous caret, first changed
// line, last changed line, command, apply-indent) -> true when it handled
// the indentation.
using TVorCustomIndentEvent =
    TVorMethod<bool(TVorObject* sender, TVorEditBase* editor, TPoint logCaret, TPoint oldLogCaret, int32_t firstLine,
                    int32_t lastLine, TVorEditorCommand command, const TVorApplyIndentProc& applyIndent)>;

class TVorCustomBeautifier : public TVorObject {
public:
    // owner: the editor that holds it, or nullptr (a copy); not owned.
    explicit TVorCustomBeautifier(TVorObject* owner = nullptr) : owner_(owner) {}

    TVorObject* Owner() const { return owner_; }

    // A new instance of the same class, without owner, with this one's
    // settings.
    std::unique_ptr<TVorCustomBeautifier> GetCopy() const;
    // From another auto-indenter: editor, lines, custom-indent event and
    // AutoIndent. Anything else: EVorAssignError.
    virtual void Assign(const TVorObject* source);

    // Sets the active editor and lines, then DoBeforeCommand. The hook may
    // change the command to ecNone to cancel it.
    void BeforeCommand(TVorEditBase* editor, TVorEditStrings* lines, TVorEditCaret* caret, TVorEditorCommand& command,
                       TVorEditorCommand initialCommand);
    // Lines count from 1; 0 for both when the command changed no line.
    void AfterCommand(TVorEditBase* editor, TVorEditStrings* lines, TVorEditCaret* caret, TVorEditorCommand& command,
                      TVorEditorCommand initialCommand, int32_t firstLine, int32_t lastLine);
    // The screen column (from 1) at which a line at the caret's line would
    // start its text.
    virtual int32_t GetIndentForLine(TVorEditBase* editor, TVorEditStrings* lines, TVorEditCaret* caret) = 0;
    // The same with the characters that would make it; replace is false.
    virtual int32_t GetDesiredIndentForLine(TVorEditBase* editor, TVorEditStrings* lines, TVorEditCaret* caret,
                                            bool& replace, std::string& indentText) = 0;

    bool AutoIndent() const { return autoIndent_; }
    void SetAutoIndent(bool value) { autoIndent_ = value; }
    const TVorCustomIndentEvent& OnCustomIndent() const { return onCustomIndent_; }
    void SetOnCustomIndent(TVorCustomIndentEvent handler) { onCustomIndent_ = std::move(handler); }
    TVorEditBase* ActiveEditor() const { return activeEditor_; }
    TVorEditStrings* ActiveLines() const { return activeLines_; }

protected:
    virtual std::unique_ptr<TVorCustomBeautifier> NewInstance() const = 0;
    virtual void DoBeforeCommand(TVorEditCaret* caret, TVorEditorCommand& command) = 0;
    virtual void DoAfterCommand(TVorEditCaret* caret, TVorEditorCommand& command, int32_t firstLine,
                                int32_t lastLine) = 0;

    void SetActive(TVorEditBase* editor, TVorEditStrings* lines) {
        activeEditor_ = editor;
        activeLines_ = lines;
    }

private:
    bool autoIndent_ = false;
    TVorCustomIndentEvent onCustomIndent_;
    TVorEditBase* activeEditor_ = nullptr;   // not owned
    TVorEditStrings* activeLines_ = nullptr;  // not owned
    TVorObject* owner_ = nullptr;
};

class TVorBeautifier : public TVorCustomBeautifier {
public:
    using TVorCustomBeautifier::TVorCustomBeautifier;

    TVorBeautifierIndentType IndentType() const { return indentType_; }
    void SetIndentType(TVorBeautifierIndentType value) { indentType_ = value; }

    void Assign(const TVorObject* source) override;
    int32_t GetIndentForLine(TVorEditBase* editor, TVorEditStrings* lines, TVorEditCaret* caret) override;
    int32_t GetDesiredIndentForLine(TVorEditBase* editor, TVorEditStrings* lines, TVorEditCaret* caret,
                                    bool& replace, std::string& indentText) override;

    // The text of the line at an index from 0 in the active lines; empty
    // outside them.
    virtual std::string GetLine(int32_t index) const;

protected:
    std::unique_ptr<TVorCustomBeautifier> NewInstance() const override;
    void DoBeforeCommand(TVorEditCaret* caret, TVorEditorCommand& command) override;
    void DoAfterCommand(TVorEditCaret* caret, TVorEditorCommand& command, int32_t firstLine,
                        int32_t lastLine) override;

private:
    // Width in screen columns of the white space starting `text`, measured as
    // a text of line lineIndex (from 0).
    int32_t IndentColumns(const std::string& text, int32_t lineIndex) const;
    // Width in screen columns of a whole text.
    int32_t TextColumns(const std::string& text, int32_t lineIndex) const;
    // The characters of an indentation `width` columns wide for line
    // lineIndex; tab-only indentation may lower the width.
    std::string BuildIndent(int32_t& width, int32_t sourceLine, int32_t lineIndex) const;
    std::string TabIndent(int32_t& width, int32_t lineIndex, bool fillWithSpaces) const;
    // Outdents the caret line to the indentation of an earlier, less
    // indented line; returns the new width.
    int32_t Outdent(TVorEditCaret* caret);
    void ApplyIndent(int32_t line, int32_t width, int32_t relativeToLine, const std::string& indentChars,
                     int32_t copyFromLine);
    // Throws EVorLineTooLong when a line of `length` bytes is longer than
    // the active editor lets a line become (an indentation wider in bytes
    // than the white space it stands for, tabs made spaces, can lengthen a
    // line).
    void CheckLineLength(int64_t length) const;

    TVorBeautifierIndentType indentType_ = sbitSpace;
};

}  // namespace vor
