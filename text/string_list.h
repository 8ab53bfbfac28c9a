#pragma once
// A small list of strings with an object per line and a nestable update
// bracket. TVorStrings is the abstract base that the editor's line lists
// derive from; TVorStringList is a plain list held in memory (used as a
// temporary list when a whole text is split into lines, and by callers that
// hand lines to InsertStrings or AddStrings).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/object.h"
#include "base/update_scope.h"
#include "text/line_split.h"

namespace vor {

class TVorStrings : public TVorObject {
public:
    TVorStrings() = default;
    ~TVorStrings() override = default;

    // Line access by 0-based index.
    virtual std::string GetString(int32_t index) const = 0;
    virtual void PutString(int32_t index, const std::string& text) = 0;
    virtual TVorObject* GetObject(int32_t index) const = 0;
    virtual void PutObject(int32_t index, TVorObject* object) = 0;
    virtual int32_t GetCount() const = 0;
    // Reserved room; a list without its own notion of capacity reports Count.
    virtual int32_t GetCapacity() const { return GetCount(); }
    virtual void SetCapacity(int32_t /*capacity*/) {}

    // Appends a line and returns its index.
    virtual int32_t Add(const std::string& text);
    // index from 0 to Count.
    virtual void Insert(int32_t index, const std::string& text) = 0;
    virtual void Delete(int32_t index) = 0;
    // Appends every line (and its object) of another list.
    virtual void AddStrings(const TVorStrings& list);
    virtual void Clear() = 0;

    // Every line followed by LineBreak().
    virtual std::string GetText() const;
    // Replaces all lines by the lines of `text` (see SplitLinesLfCrAsOneBreak).
    virtual void SetText(const std::string& text);
    // The same with a text the caller hands over: a list may keep it as the
    // storage of its lines instead of copying it. Here: as SetText above.
    virtual void SetText(std::string&& text) { SetText(static_cast<const std::string&>(text)); }

    // Convenience names.
    std::string Strings(int32_t index) const { return GetString(index); }
    void SetStrings(int32_t index, const std::string& text) { PutString(index, text); }
    TVorObject* Objects(int32_t index) const { return GetObject(index); }
    void SetObjects(int32_t index, TVorObject* object) { PutObject(index, object); }
    int32_t Count() const { return GetCount(); }
    std::string Text() const { return GetText(); }

    const std::string& LineBreak() const { return lineBreak_; }
    void SetLineBreak(std::string lineBreak) { lineBreak_ = std::move(lineBreak); }

    // The list's own update bracket. Nests; only the outermost begin and end
    // call SetUpdateState. An EndUpdate without a begin does nothing. The
    // counter is lowered before SetUpdateState (false) runs, so a failing
    // end notification still closes the bracket; a failing begin leaves it
    // closed. Callers pair them through RunInUpdate (base/update_scope.h).
    void BeginUpdate();
    void EndUpdate();
    int32_t UpdateCount() const { return updateCount_; }

protected:
    // Called by the outermost BeginUpdate (true) and EndUpdate (false).
    virtual void SetUpdateState(bool /*updating*/) {}

private:
    std::string lineBreak_ = "\r\n";
    int32_t updateCount_ = 0;
};


// A plain list of strings in memory. Index errors throw ERangeError.
class TVorStringList : public TVorStrings {
public:
    TVorStringList() = default;
    explicit TVorStringList(std::vector<std::string> lines);

    std::string GetString(int32_t index) const override;
    void PutString(int32_t index, const std::string& text) override;
    TVorObject* GetObject(int32_t index) const override;
    void PutObject(int32_t index, TVorObject* object) override;
    int32_t GetCount() const override;
    int32_t GetCapacity() const override;
    void SetCapacity(int32_t capacity) override;
    void Insert(int32_t index, const std::string& text) override;
    void Delete(int32_t index) override;
    void Clear() override;

private:
    struct TLine {
        std::string text;
        TVorObject* object = nullptr;  // not owned
    };
    std::vector<TLine> lines_;
};

}  // namespace vor
