#include "model/edit_markup.h"

namespace vor {

TVorEditMarkup::TVorEditMarkup() : markupInfo_(std::make_unique<TVorSelectedColor>()) {
    markupInfo_->SetStyle({});
    markupInfo_->SetStyleMask({});
}

TVorEditMarkup::~TVorEditMarkup() = default;

}  // namespace vor
