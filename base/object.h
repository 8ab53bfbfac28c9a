#pragma once
// The root of the editor's polymorphic objects: what handlers receive as
// their sender and undo items as their caller, so that a receiver can ask
// (with dynamic_cast) which kind of object it got.

namespace vor {

class TVorObject {
public:
    TVorObject() = default;
    TVorObject(const TVorObject&) = delete;
    TVorObject& operator=(const TVorObject&) = delete;
    virtual ~TVorObject() = default;
};

}  // namespace vor
