/*
 * Presents a line store as a plain string list: each list operation goes through Buffer(), which
 * throws when there is no store, so the object can exist without one but not be used. Setting the
 * text and loading a file both clear the store and hand it one whole string to cut, inside an
 * update bracket. Reading, streaming and saving walk the store by index and take each line as a
 * pointer and length. Loading leaves behind the break kind that a later save may pick up.
 */
#include "text/edit_lines.h"

#include <utility>

#include "base/editor_types.h"
#include "base/range_error.h"

namespace vor {

// --- TVorEditLines --------------------------------------------------------------------

TVorEditLines::TVorEditLines(TVorEditStringListBase* textBuffer, TVorNotifyEvent afterSave)
    : textBuffer_(textBuffer), afterSave_(std::move(afterSave)) {
    SetLineBreak("\r\n");
}

TVorEditStringListBase& TVorEditLines::Buffer() const {
    if (textBuffer_ == nullptr) throw EVorEditError("The lines have no text buffer");
    return *textBuffer_;
}

std::string TVorEditLines::GetString(int32_t index) const { return Buffer().GetString(index); }

void TVorEditLines::PutString(int32_t index, const std::string& text) { Buffer().PutString(index, text); }

TVorObject* TVorEditLines::GetObject(int32_t index) const { return Buffer().GetObject(index); }

void TVorEditLines::PutObject(int32_t index, TVorObject* object) { Buffer().PutObject(index, object); }

int32_t TVorEditLines::GetCount() const { return Buffer().GetCount(); }

int32_t TVorEditLines::GetCapacity() const { return Buffer().GetCapacity(); }

void TVorEditLines::SetCapacity(int32_t capacity) { Buffer().SetCapacity(capacity); }

int32_t TVorEditLines::Add(const std::string& text) { return Buffer().Add(text); }

void TVorEditLines::AddStrings(const TVorStrings& list) { Buffer().AddStrings(list); }

void TVorEditLines::Insert(int32_t index, const std::string& text) { Buffer().Insert(index, text); }

void TVorEditLines::Delete(int32_t index) { Buffer().Delete(index); }

void TVorEditLines::Clear() { Buffer().Clear(); }

void TVorEditLines::Assign(const TVorStrings& source) {
    // Clearing comes before reading, so a source that is this list or its own store would be
    // emptied before it was copied.
    if (&source == this || &source == textBuffer_) return;
    TVorEditStringListBase& buffer = Buffer();
    RunInUpdate(buffer, [&] {
        buffer.Clear();
        buffer.AddStrings(source);
    });
}

void TVorEditLines::SetUpdateState(bool updating) {
    if (updating)
        Buffer().BeginUpdate();
    else
        Buffer().EndUpdate();
}

std::string TVorEditLines::GetText() const {
    TVorEditStringListBase& buffer = Buffer();
    const int32_t n = buffer.GetCount();
    // The first pass only adds up lengths so that the second appends into one reservation: the
    // lines "ab" and "" with CR LF need 2 + 2 + 0 + 2 = 6 bytes.
    size_t total = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t len = 0;
        buffer.GetPChar(i, len);
        total += static_cast<size_t>(len) + LineBreak().size();
    }
    std::string text;
    text.reserve(total);
    for (int32_t i = 0; i < n; ++i) {
        int32_t len = 0;
        const char* p = buffer.GetPChar(i, len);
        if (p != nullptr) text.append(p, static_cast<size_t>(len));
        text += LineBreak();
    }
    return text;
}

void TVorEditLines::ForEachPiece(const std::function<void(std::string_view)>& sink) const {
    SendLines(sink, LineBreak(), true);
}

void TVorEditLines::ForEachPiece(const std::function<void(std::string_view)>& sink, TVorLineBreakKind lineBreak,
                                 TVorFinalBreak final) const {
    TVorEditStringListBase& buffer = Buffer();
    const int32_t n = buffer.GetCount();
    // Stays 0 for an empty store, which therefore counts as having an empty last line.
    int32_t lastLength = 0;
    if (n > 0) buffer.GetPChar(n - 1, lastLength);
    SendLines(sink, LineBreakText(lineBreak), BreakAfterLastLine(final, n, lastLength == 0));
}

void TVorEditLines::SendLines(const std::function<void(std::string_view)>& sink, std::string_view lineBreak,
                                  bool breakAfterLast) const {
    TVorEditStringListBase& buffer = Buffer();
    const int32_t n = buffer.GetCount();
    for (int32_t i = 0; i < n; ++i) {
        int32_t len = 0;
        const char* p = buffer.GetPChar(i, len);
        // An empty line sends no piece of its own, only its break. The view points at the store's
        // characters, so a sink that keeps them must copy them, and it must not change the lines
        // during the walk.
        if (p != nullptr && len > 0) sink(std::string_view(p, static_cast<size_t>(len)));
        // Three lines give two breaks when breakAfterLast is false, three when it is true.
        if (i + 1 < n || breakAfterLast) sink(lineBreak);
    }
}

// The temporary copy selects the overload below; passing text itself would call this one again
// without end.
void TVorEditLines::SetText(const std::string& text) { SetText(std::string(text)); }

void TVorEditLines::SetText(std::string&& text) {
    RunInUpdate(*this, [&] {
        Clear();
        // Cut as SplitLinesLfCrAsTwoBreaks cuts, reported as one Add per line.
        Buffer().AddTextLines(std::move(text), TVorLineSplitRule::LfCrAsTwoBreaks);
    });
}

void TVorEditLines::LoadFromFile(const std::string& fileName) {
    // Constructed before Clear, so an exception here leaves the present lines in place.
    TVorEditFileReader reader(fileName);
    // The file's bytes become the lines' storage, cut as ReadLine cuts them
    // and reported as one Add per line; the kind of the last break wins.
    auto lastBreak = static_cast<int32_t>(reader.LineBreakKind());
    try {
        RunInUpdate(*this, [&] {
            Clear();
            Buffer().AddTextLines(reader.TakeText(), TVorLineSplitRule::LfCrAsTwoBreaks, &lastBreak);
        });
    } catch (...) {
        // The lines may already be replaced in part, so the kind reached so far is kept with them.
        loadedBreakKind_ = static_cast<TVorLineBreakKind>(lastBreak);
        throw;
    }
    loadedBreakKind_ = static_cast<TVorLineBreakKind>(lastBreak);
}

void TVorEditLines::SaveToFile(const std::string& fileName) {
    {
        TVorEditFileWriter writer(fileName);
        // Before any load, lbkAsLoaded resolves to lbkNone, the same as the default write kind.
        writer.SetLineBreakStyle(writeBreakKind_ == lbkAsLoaded ? loadedBreakKind_ : writeBreakKind_);
        TVorEditStringListBase& buffer = Buffer();
        const int32_t n = buffer.GetCount();
        for (int32_t i = 0; i < n; ++i) {
            int32_t len = 0;
            const char* p = buffer.GetPChar(i, len);
            writer.WriteLine(p != nullptr ? std::string_view(p, static_cast<size_t>(len)) : std::string_view());
        }
        // An exception before this point skips both the commit and the after-save handler.
        writer.Commit();
    }
    // The inner scope has ended, so the writer is already destroyed when the handler runs.
    if (afterSave_) afterSave_(this);
}

}  // namespace vor
