/*
 * Links a text view layer to the line list under it and forwards calls downward. Linking fills a
 * table with one target per operation group. Grouped calls then jump straight to their target,
 * while ungrouped ones go to the layer directly below, which may pass them on in turn. Handler
 * registration takes a separate route through the manager. Link a layer before using its
 * forwarders and set its manager before registering handlers, since nearly all of these calls
 * throw EVorTextViewError otherwise.
 */
#include "text/edit_strings_linked.h"

#include "base/range_error.h"
#include "text/text_views_manager.h"

namespace vor {

namespace {

// Gives the index of a group in targets_. This works because the enumerators count up from 0
// without gaps, lgEdit being 0 and lgNotifications 5. A new group must keep that order and raise
// kLinkedGroupCount, which sizes the array.
constexpr size_t GroupSlot(TVorLinkedGroup group) { return static_cast<size_t>(group); }

}  // namespace

// --- linking ----------------------------------------------------------------------

void TVorEditStringsLinked::SetLowerLines(TVorEditStrings* lines) {
    // The layer holds plain pointers and deletes none of them, so the list below must outlive the
    // link or be unlinked first by passing nullptr.
    lowerLines_ = lines;
    if (lines == nullptr) {
        // Targets are cleared together with lowerLines_, so after unlinking Target() throws just
        // as Lower() does instead of reaching a list that is no longer below.
        for (TVorEditStrings*& t : targets_) t = nullptr;
        return;
    }
    // A layer that does not implement a group hands on its own target, so the
    // target is the nearest layer at or below `lines` that implements it. A
    // line list that is no linked layer (the store) implements every group.
    auto* linked = dynamic_cast<TVorEditStringsLinked*>(lines);
    // OwnGroups is read once, at link time. Relinking a lower layer later does not refresh the
    // layers above it; they keep their old targets until SetLowerLines is called on them again,
    // from the bottom up.
    const TVorLinkedGroups own = linked != nullptr ? linked->OwnGroups() : kAllLinkedGroups;
    // Example: layer A implements only lgEdit and sits on store S, and layer B is linked over A.
    // All six targets of A are S. For B, lgEdit gives A because A owns it, and the other five are
    // copied from A's table and give S, so a state call on B skips A.
    for (int32_t i = 0; i < kLinkedGroupCount; ++i) {
        const auto group = static_cast<TVorLinkedGroup>(i);
        TVorEditStrings* target = lines;
        // Inside this branch `linked` cannot be null: a list that is no linked layer got
        // kAllLinkedGroups above, so Contains is true for each of its groups.
        if (!own.Contains(group)) {
            target = linked->targets_[GroupSlot(group)];
            // The lower layer was linked first (bottom up); an unlinked one
            // passes the group on to its own lower lines at best.
            if (target == nullptr) target = lines;
        }
        // Stays non-null for a non-null `lines`, so one link fills the whole table and no group is
        // left unlinked.
        targets_[GroupSlot(group)] = target;
    }
}

// Only stores the pointer. Handlers already registered through the old manager are not moved here,
// so a listening layer has to remove them before this call and add them again after it.
void TVorEditStringsLinked::SetManager(TVorTextViewsManager* manager) { manager_ = manager; }

// For callers outside the class: the group number is checked first, and an unlinked layer yields a
// null pointer where Target() would throw.
TVorEditStrings* TVorEditStringsLinked::GroupTarget(TVorLinkedGroup group) const {
    CheckIndex(static_cast<int32_t>(group), kLinkedGroupCount);
    return targets_[GroupSlot(group)];
}

// Route for operations outside the six groups. They go down one layer at a time, so a layer that
// overrides one of them is reached without declaring anything in OwnGroups.
TVorEditStrings& TVorEditStringsLinked::Lower() const {
    if (lowerLines_ == nullptr) throw EVorTextViewError("Text view has no lower lines");
    return *lowerLines_;
}

// Route for grouped operations. There is no index check because the forwarders pass constant
// groups. A layer that overrides a grouped operation without declaring the group is skipped by the
// layers above it.
TVorEditStrings& TVorEditStringsLinked::Target(TVorLinkedGroup group) const {
    TVorEditStrings* t = targets_[GroupSlot(group)];
    if (t == nullptr) throw EVorTextViewError("Text view has no lower lines");
    return *t;
}

// Every add and remove goes through here, so handlers must be removed while the manager is still
// set; after SetManager(nullptr) even a removal throws.
TVorTextViewsManager& TVorEditStringsLinked::CheckedManager() const {
    if (manager_ == nullptr) throw EVorTextViewError("Text view is not in a views manager");
    return *manager_;
}

// --- handler registration ---------------------------------------------------------

void TVorEditStringsLinked::AddLinesModifiedHandler(TVorEditNotifyReason reason,
                                                    const TLinesModifiedEvent& handler) {
    // The typed handler is converted to TVorGenericHandler in this call. Nothing here compares its
    // kind with `reason`, and removal has to pass the same reason and handler.
    AddGenericHandler(reason, handler);
}

void TVorEditStringsLinked::RemoveLinesModifiedHandler(TVorEditNotifyReason reason,
                                                       const TLinesModifiedEvent& handler) {
    RemoveGenericHandler(reason, handler);
}

void TVorEditStringsLinked::AddChangeHandler(TVorEditNotifyReason reason, const TLineRangeEvent& handler) {
    AddGenericHandler(reason, handler);
}

void TVorEditStringsLinked::RemoveChangeHandler(TVorEditNotifyReason reason, const TLineRangeEvent& handler) {
    RemoveGenericHandler(reason, handler);
}

void TVorEditStringsLinked::AddNotifyHandler(TVorEditNotifyReason reason, const TNotifyEvent& handler) {
    AddGenericHandler(reason, handler);
}

void TVorEditStringsLinked::RemoveNotifyHandler(TVorEditNotifyReason reason, const TNotifyEvent& handler) {
    RemoveGenericHandler(reason, handler);
}

// Edit handlers have a single reason, so it is fixed here and the caller cannot mismatch it.
void TVorEditStringsLinked::AddEditHandler(const TLineEditEvent& handler) { AddGenericHandler(nrLineEdit, handler); }

void TVorEditStringsLinked::RemoveEditHandler(const TLineEditEvent& handler) {
    RemoveGenericHandler(nrLineEdit, handler);
}

void TVorEditStringsLinked::AddGenericHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler) {
    CheckedManager().AddHandler(reason, handler);
}

void TVorEditStringsLinked::RemoveGenericHandler(TVorEditNotifyReason reason, const TVorGenericHandler& handler) {
    CheckedManager().RemoveHandler(reason, handler);
}

void TVorEditStringsLinked::RemoveHandlers(const void* owner) { CheckedManager().RemoveHandlers(owner); }

// --- string-list forwarders ---------------------------------------------------------

std::string TVorEditStringsLinked::GetString(int32_t index) const { return Lower().GetString(index); }

// String-list writes go through Lower(), not through the lgEdit target, so they take a different
// path than the Edit... operations.
void TVorEditStringsLinked::PutString(int32_t index, const std::string& text) { Lower().PutString(index, text); }

TVorObject* TVorEditStringsLinked::GetObject(int32_t index) const { return Lower().GetObject(index); }

void TVorEditStringsLinked::PutObject(int32_t index, TVorObject* object) { Lower().PutObject(index, object); }

// Asked layer by layer, although a class that redeclares GetCount is counted under lgState. Such a
// layer thereby becomes the state target, and GetRange and PutRange calls from above stop at it
// instead of passing it by.
int32_t TVorEditStringsLinked::GetCount() const { return Lower().GetCount(); }

int32_t TVorEditStringsLinked::GetCapacity() const { return Lower().GetCapacity(); }

void TVorEditStringsLinked::SetCapacity(int32_t capacity) { Lower().SetCapacity(capacity); }

int32_t TVorEditStringsLinked::Add(const std::string& text) { return Lower().Add(text); }

void TVorEditStringsLinked::Insert(int32_t index, const std::string& text) { Lower().Insert(index, text); }

void TVorEditStringsLinked::Delete(int32_t index) { Lower().Delete(index); }

void TVorEditStringsLinked::AddStrings(const TVorStrings& list) { Lower().AddStrings(list); }

void TVorEditStringsLinked::Clear() { Lower().Clear(); }

std::string TVorEditStringsLinked::GetText() const { return Lower().GetText(); }

// --- line-list forwarders -------------------------------------------------------------

TVorManagedStorageMem* TVorEditStringsLinked::GetRange(const void* key) { return Target(lgState).GetRange(key); }

void TVorEditStringsLinked::PutRange(const void* key, TVorManagedStorageMem* storage) {
    Target(lgState).PutRange(key, storage);
}

const char* TVorEditStringsLinked::GetPChar(int32_t lineIndex, int32_t& len) {
    return Lower().GetPChar(lineIndex, len);
}

bool TVorEditStringsLinked::GetIsUtf8() { return Lower().GetIsUtf8(); }

// The one forwarder here that does nothing while unlinked; GetIsUtf8 throws in the same situation.
void TVorEditStringsLinked::SetIsUtf8(bool value) {
    if (lowerLines_ != nullptr) lowerLines_->SetIsUtf8(value);
}

std::string TVorEditStringsLinked::GetExpandedString(int32_t lineIndex) {
    return Lower().GetExpandedString(lineIndex);
}

int32_t TVorEditStringsLinked::GetLengthOfLongestLine() { return Lower().GetLengthOfLongestLine(); }

int64_t TVorEditStringsLinked::GetTextChangeStamp() { return Target(lgState).GetTextChangeStamp(); }

// Unlike the text stamp, this one visits the layers in turn, so a layer that changes only the view
// can answer with its own stamp without owning lgState.
int64_t TVorEditStringsLinked::GetViewChangeStamp() { return Lower().GetViewChangeStamp(); }

// Not part of lgViewMapping: a layer that overrides only the index mapping still passes this call
// down, so one that changes the number of viewed lines must override it too.
int32_t TVorEditStringsLinked::GetViewedCount() { return Lower().GetViewedCount(); }

std::string TVorEditStringsLinked::GetViewedLine(int32_t viewIndex) { return Lower().GetViewedLine(viewIndex); }

bool TVorEditStringsLinked::GetIsInEditAction() { return Target(lgState).GetIsInEditAction(); }

// The target is looked up on each call. Relinking between this and the matching DecIsInEditAction
// could send the two to different lists.
void TVorEditStringsLinked::IncIsInEditAction() { Target(lgState).IncIsInEditAction(); }

void TVorEditStringsLinked::DecIsInEditAction() { Target(lgState).DecIsInEditAction(); }

TVorEditUndoList* TVorEditStringsLinked::GetUndoList() { return Target(lgState).GetUndoList(); }

TVorEditUndoList* TVorEditStringsLinked::GetRedoList() { return Target(lgState).GetRedoList(); }

TVorEditUndoList* TVorEditStringsLinked::GetCurUndoList() { return Target(lgState).GetCurUndoList(); }

void TVorEditStringsLinked::SetIsUndoing(bool value) { Target(lgState).SetIsUndoing(value); }

bool TVorEditStringsLinked::GetIsUndoing() { return Target(lgState).GetIsUndoing(); }

void TVorEditStringsLinked::SetIsRedoing(bool value) { Target(lgState).SetIsRedoing(value); }

bool TVorEditStringsLinked::GetIsRedoing() { return Target(lgState).GetIsRedoing(); }

// Shares its target with SendNotification, so suppressing and sending meet in the same layer.
void TVorEditStringsLinked::IgnoreSendNotification(TVorEditNotifyReason reason, bool increase) {
    Target(lgNotifications).IgnoreSendNotification(reason, increase);
}

// Calling the target's SetUpdateState directly would go around its counter, and ending the update
// here could then close one that another layer still holds open on the same target.
void TVorEditStringsLinked::SetUpdateState(bool updating, TVorObject* sender) {
    if (updating)
        Target(lgState).BeginUpdate(sender);
    else
        Target(lgState).EndUpdate(sender);
}

// An overriding layer can call this version first to have `widths` filled from below and then
// change single entries.
void TVorEditStringsLinked::DoGetPhysicalCharWidths(const char* text, int32_t len, int32_t lineIndex,
                                                    uint8_t* widths) {
    Target(lgWidths).DoGetPhysicalCharWidths(text, len, lineIndex, widths);
}

bool TVorEditStringsLinked::PlainAsciiHasUnitWidths() {
    // Reached in a layer of the widths group only when its class did not
    // answer: it may change any width, so its lines are measured.
    if (OwnGroups().Contains(lgWidths)) return false;
    // Example: layer W overrides only DoGetPhysicalCharWidths and declares lgWidths, and V above
    // it owns no widths. V asks its widths target W, W runs this same method, finds lgWidths in
    // its own groups and returns false, so V reports false as well.
    return LowerPlainAsciiHasUnitWidths();
}

void TVorEditStringsLinked::DoGetViewPointInfo(TPoint viewPoint, uint32_t flags, TVorViewPointInfo& info,
                                               TVorLogicalPhysicalConvertor& convertor) {
    Lower().DoGetViewPointInfo(viewPoint, flags, info, convertor);
}

TVorDisplayView* TVorEditStringsLinked::GetDisplayView() { return Lower().GetDisplayView(); }

// The whole-line calls DeleteLines, InsertLines and InsertStrings visit each layer in turn,
// whereas EditLinesDelete and EditLinesInsert jump to the lgEdit target.
void TVorEditStringsLinked::DeleteLines(int32_t lineIndex, int32_t numLines) {
    Lower().DeleteLines(lineIndex, numLines);
}

void TVorEditStringsLinked::InsertLines(int32_t lineIndex, int32_t numLines) {
    Lower().InsertLines(lineIndex, numLines);
}

void TVorEditStringsLinked::InsertStrings(int32_t lineIndex, const TVorStrings& newStrings) {
    Lower().InsertStrings(lineIndex, newStrings);
}

// `sender` is handed on unchanged, so it still names the list that raised the notification and not
// the layer that forwarded it.
void TVorEditStringsLinked::SendNotification(TVorEditNotifyReason reason, TVorEditStrings* sender,
                                             int32_t lineIndex, int32_t count) {
    Target(lgNotifications).SendNotification(reason, sender, lineIndex, count);
}

void TVorEditStringsLinked::SendEditNotification(TVorEditNotifyReason reason, TVorEditStrings* sender,
                                                 int32_t lineNo, int32_t lineBreakCount, int32_t bytePos,
                                                 int32_t count, const std::string& text) {
    Target(lgNotifications).SendEditNotification(reason, sender, lineNo, lineBreakCount, bytePos, count, text);
}

// Goes to the target's SendSimpleNotification rather than to this hook. A layer that overrides the
// hook but leaves lgNotifications out of OwnGroups is bypassed by simple notifications from the
// layers above.
void TVorEditStringsLinked::DoSendSimpleNotification(TVorEditNotifyReason reason, TVorObject* sender) {
    Target(lgNotifications).SendSimpleNotification(reason, sender);
}

void TVorEditStringsLinked::FlushNotificationCache() { Target(lgNotifications).FlushNotificationCache(); }

// Works on the text passed in `line`, not on a line index. The three stepping calls share one
// target, so a layer that overrides one of them also receives the other two and forwards them from
// here.
int32_t TVorEditStringsLinked::DoBytePosAddChars(std::string_view line, int32_t logPos, int32_t charCount,
                                                 uint32_t flags) {
    return Target(lgCharStepping).DoBytePosAddChars(line, logPos, charCount, flags);
}

bool TVorEditStringsLinked::DoBytePosIsAtChar(std::string_view line, int32_t logPos, uint32_t flags) {
    return Target(lgCharStepping).DoBytePosIsAtChar(line, logPos, flags);
}

int32_t TVorEditStringsLinked::DoBytePosAdjustToChar(std::string_view line, int32_t logPos, uint32_t flags) {
    return Target(lgCharStepping).DoBytePosAdjustToChar(line, logPos, flags);
}

// Both directions of the mapping share a target. A layer that overrides only one direction would
// let the other fall through to the layers below, and the two would no longer be inverse.
int32_t TVorEditStringsLinked::TextToViewIndex(int32_t textIndex) {
    return Target(lgViewMapping).TextToViewIndex(textIndex);
}

int32_t TVorEditStringsLinked::ViewToTextIndex(int32_t viewIndex) {
    return Target(lgViewMapping).ViewToTextIndex(viewIndex);
}

// Walks the layers through Lower(), as IsTextLineVisible does, so hiding lines takes overrides of
// these two besides the mapping group.
int32_t TVorEditStringsLinked::TextIndexAddVisibleLines(int32_t textIndex, int32_t lineOffset) {
    return Lower().TextIndexAddVisibleLines(textIndex, lineOffset);
}

bool TVorEditStringsLinked::IsTextLineVisible(int32_t textIndex) { return Lower().IsTextLineVisible(textIndex); }

TPoint TVorEditStringsLinked::ViewXYToTextXY(TPoint viewXY) { return Target(lgViewMapping).ViewXYToTextXY(viewXY); }

TPoint TVorEditStringsLinked::TextXYToViewXY(TPoint textXY) { return Target(lgViewMapping).TextXYToViewXY(textXY); }

// Line number and byte position go down untranslated in all the Edit... forwarders; a layer that
// numbers lines differently has to override them and convert.
void TVorEditStringsLinked::EditInsert(int32_t bytePos, int32_t lineNo, const std::string& text) {
    Target(lgEdit).EditInsert(bytePos, lineNo, text);
}

std::string TVorEditStringsLinked::EditDelete(int32_t bytePos, int32_t lineNo, int32_t byteLen) {
    return Target(lgEdit).EditDelete(bytePos, lineNo, byteLen);
}

std::string TVorEditStringsLinked::EditReplace(int32_t bytePos, int32_t lineNo, int32_t byteLen,
                                               const std::string& text) {
    return Target(lgEdit).EditReplace(bytePos, lineNo, byteLen, text);
}

void TVorEditStringsLinked::EditLineBreak(int32_t bytePos, int32_t lineNo) { Target(lgEdit).EditLineBreak(bytePos, lineNo); }

void TVorEditStringsLinked::EditLineJoin(int32_t lineNo, const std::string& fillText) {
    Target(lgEdit).EditLineJoin(lineNo, fillText);
}

void TVorEditStringsLinked::EditLinesInsert(int32_t lineNo, int32_t numLines, const std::string& text) {
    Target(lgEdit).EditLinesInsert(lineNo, numLines, text);
}

void TVorEditStringsLinked::EditLinesDelete(int32_t lineNo, int32_t numLines) {
    Target(lgEdit).EditLinesDelete(lineNo, numLines);
}

void TVorEditStringsLinked::EditReplaceRuns(const TVorReplaceRuns& runs) { Target(lgEdit).EditReplaceRuns(runs); }

void TVorEditStringsLinked::EditLinesInsertTexts(int32_t lineNo, const std::vector<std::string_view>& texts) {
    Target(lgEdit).EditLinesInsertTexts(lineNo, texts);
}

// `texts` has a name and is therefore an lvalue here; without std::move it would not bind to the
// target's rvalue parameter. The caller should treat its list as used up afterwards.
void TVorEditStringsLinked::EditReplaceLines(int32_t lineNo, TVorLineTexts&& texts) {
    Target(lgEdit).EditReplaceLines(lineNo, std::move(texts));
}

void TVorEditStringsLinked::EditLinesDeleteTexts(int32_t lineNo, int32_t numLines) {
    Target(lgEdit).EditLinesDeleteTexts(lineNo, numLines);
}

// Undo and redo items are replayed by the lgEdit target, while the undo lists and the SetIsUndoing
// flag belong to lgState. The two can be different layers, so a class that overrides one side
// should not assume it sees the other.
void TVorEditStringsLinked::EditUndo(TVorEditUndoItem* item) { Target(lgEdit).EditUndo(item); }

void TVorEditStringsLinked::EditRedo(TVorEditUndoItem* item) { Target(lgEdit).EditRedo(item); }

}  // namespace vor
