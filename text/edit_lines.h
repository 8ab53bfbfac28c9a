#pragma once
// The plain string list that the editor publishes as its Lines: the whole
// text of a document is set and read through it. It holds no lines itself;
// every operation goes straight to the line store, below all view layers, so
// nothing done through it passes the trimmer, the tab expander or the folded
// view, and nothing done through it records undo.
//
// It also carries a file load and save path over the file reader and writer
// of text/saving/text_file.h.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/notify_event.h"
#include "text/edit_strings.h"
#include "text/line_split.h"
#include "text/string_list.h"
#include "text/saving/text_file.h"
#include "text/text_form.h"

namespace vor {

class TVorEditLines : public TVorStrings {
public:
    // afterSave is called after SaveToFile (the editor marks its text saved).
    TVorEditLines(TVorEditStringListBase* textBuffer, TVorNotifyEvent afterSave = nullptr);

    TVorEditStringListBase* TextBuffer() const { return textBuffer_; }

    // Forwarded to the line store.
    std::string GetString(int32_t index) const override;
    void PutString(int32_t index, const std::string& text) override;
    TVorObject* GetObject(int32_t index) const override;
    void PutObject(int32_t index, TVorObject* object) override;
    int32_t GetCount() const override;
    int32_t GetCapacity() const override;
    void SetCapacity(int32_t capacity) override;
    int32_t Add(const std::string& text) override;
    void AddStrings(const TVorStrings& list) override;
    void Insert(int32_t index, const std::string& text) override;
    void Delete(int32_t index) override;
    void Clear() override;
    // Replaces the store's lines (and objects) by those of `source`, in one
    // update of the store.
    void Assign(const TVorStrings& source);

    // Every line followed by the list's line break (CR LF), the last one
    // too; an empty store gives the empty text.
    std::string GetText() const override;
    // Hands every line and then its line break, in order, to the sink: the
    // text GetText joins, without joining it (a save streams it).
    void ForEachPiece(const std::function<void(std::string_view)>& sink) const;
    // The same with the given break after each line but the last, and after
    // the last one as `final` says (the form a file is saved in).
    void ForEachPiece(const std::function<void(std::string_view)>& sink, TVorLineBreakKind lineBreak,
                      TVorFinalBreak final) const;
    // Writing Text clears the store and adds the lines of SplitLinesLfCrAsTwoBreaks,
    // inside one update bracket, without undo.
    void SetText(const std::string& text) override;
    // A handed-over text becomes the lines' storage without a copy.
    void SetText(std::string&& text) override;

    // Loads the lines of a file (read whole) into the store in one update
    // and remembers the line-break kind found. Throws EVorFileError.
    void LoadFromFile(const std::string& fileName);
    // Writes every line followed by the write break (CR LF unless the write
    // kind says otherwise), safely replacing the file, then calls the
    // after-save handler. Throws EVorFileError; the old file then stays.
    void SaveToFile(const std::string& fileName);

    TVorLineBreakKind LoadedBreakKind() const { return loadedBreakKind_; }
    TVorLineBreakKind WriteBreakKind() const { return writeBreakKind_; }
    // The editor never changes it (files are written with CR LF);
    // lbkAsLoaded writes the kind found by the last load.
    void SetWriteBreakKind(TVorLineBreakKind kind) { writeBreakKind_ = kind; }

protected:
    // The facade's outermost bracket is one string-list update of the store.
    void SetUpdateState(bool updating) override;

private:
    TVorEditStringListBase& Buffer() const;
    void SendLines(const std::function<void(std::string_view)>& sink, std::string_view lineBreak,
                       bool breakAfterLast) const;

    TVorLineBreakKind loadedBreakKind_ = lbkNone;
    TVorLineBreakKind writeBreakKind_ = lbkNone;
    TVorEditStringListBase* textBuffer_ = nullptr;  // not owned
    TVorNotifyEvent afterSave_;
};

}  // namespace vor
