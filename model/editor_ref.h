#pragma once
// A non-owning pointer to an editor that reads none once the editor is
// destroyed. Marks and mark lists that outlive the editor they name (a mark
// taken out of its list and kept, a mark list shared by several editors)
// hold their editors this way, so they never point at a dead editor.

#include <memory>

namespace vor {

class TVorEditBase;

class TVorEditorRef {
public:
    TVorEditorRef() = default;
    // The editor, or nullptr when none was given or it is gone.
    TVorEditBase* Get() const { return cell_ ? *cell_ : nullptr; }

private:
    friend class TVorEditorAnchor;
    explicit TVorEditorRef(std::shared_ptr<TVorEditBase*> cell) : cell_(std::move(cell)) {}
    std::shared_ptr<TVorEditBase*> cell_;
};

// Held by an editor: hands out references and clears them when it goes.
class TVorEditorAnchor {
public:
    explicit TVorEditorAnchor(TVorEditBase* editor) : cell_(std::make_shared<TVorEditBase*>(editor)) {}
    ~TVorEditorAnchor() { *cell_ = nullptr; }
    TVorEditorAnchor(const TVorEditorAnchor&) = delete;
    TVorEditorAnchor& operator=(const TVorEditorAnchor&) = delete;

    TVorEditorRef Ref() const { return TVorEditorRef(cell_); }

private:
    std::shared_ptr<TVorEditBase*> cell_;
};

// The reference of an editor (an empty one for nullptr). Defined with the
// editor base class.
TVorEditorRef EditorRefOf(TVorEditBase* editor);

}  // namespace vor
