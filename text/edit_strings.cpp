/*
 * Supplies the default half of the line-list interface, for a list whose view rows are its text
 * lines, plus the checks that match a handler's variant kind to a notification reason. Column
 * conversions go through two convertors: one measures lines of this list, the other is loaded with
 * the widths of a caller's text right before it converts. Both draw their widths from the layer's
 * virtual DoGetPhysicalCharWidths. The multi-line edits here are broken into single-line edit
 * calls on the same object, so an overriding layer sees each of them. Update brackets share one
 * counter, and SetUpdateState with a sender is called when that counter stands at zero.
 */
#include "text/edit_strings.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/editor_types.h"
#include "base/range_error.h"
#include "text/replace_runs.h"

namespace vor {

namespace {

// The scratch convertor keeps a caller's text under this key, which no real
// line has, so that a later conversion of a real line measures anew.
constexpr int32_t kScratchLineKey = -9;

}  // namespace

TVorEditNotifyReason NotifyReasonFromInt(int32_t value) {
    CheckIndex(value, kNotifyReasonCount);
    return static_cast<TVorEditNotifyReason>(value);
}

TVorHandlerKind HandlerKindOfReason(TVorEditNotifyReason reason) {
    switch (reason) {
        case nrLineCount:
        case nrLineChange:
        case nrHighlightChanged:
        case nrViewMappingChanged:
            return hkLineRange;
        case nrLinesModified:
            return hkLinesModified;
        case nrLineEdit:
            return hkLineEdit;
        default:
            break;
    }
    // The notify reasons all arrive here through default, and so would a number cast to the enum
    // from outside its range; the check rejects that one instead of calling it a notify reason.
    CheckIndex(ReasonIndex(reason), kNotifyReasonCount);
    return hkNotify;
}

bool HandlerFitsReason(TVorEditNotifyReason reason, const TVorGenericHandler& handler) {
    // The cast works because each kind's value is its position in the variant: nrLineEdit gives
    // hkLineEdit, 2, which equals index() when a TLineEditEvent is held.
    return handler.index() == static_cast<size_t>(HandlerKindOfReason(reason));
}

void CheckHandlerFitsReason(TVorEditNotifyReason reason, const TVorGenericHandler& handler) {
    if (!HandlerFitsReason(reason, handler))
        throw EVorEditError("Handler type does not fit notification reason " + std::to_string(ReasonIndex(reason)));
}

const void* HandlerObject(const TVorGenericHandler& handler) {
    return std::visit([](const auto& m) { return m.Object(); }, handler);
}

bool SameHandler(const TVorGenericHandler& a, const TVorGenericHandler& b) {
    // Must come before the visit: std::get<M>(b) throws std::bad_variant_access when b holds
    // another kind than a.
    if (a.index() != b.index()) return false;
    return std::visit([&b](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        return m.SameAs(std::get<M>(b));
    }, a);
}

// --- TVorEditStrings ------------------------------------------------------------

TVorEditStrings::TVorEditStrings()
    : columnConvertor_(std::make_unique<TVorLogicalPhysicalConvertor>(this)),
      scratchConvertor_(std::make_unique<TVorLogicalPhysicalConvertor>(this)) {}

TVorEditStrings::~TVorEditStrings() = default;

void TVorEditStrings::EditReplaceRuns(const TVorReplaceRuns& runs) {
    for (int32_t k = 0; k < runs.LineCount(); ++k) EditReplaceRunsOneByOne(*this, runs, k);
}

void TVorEditStrings::SendHighlightChanged(int32_t lineIndex, int32_t count) {
    SendNotification(nrHighlightChanged, this, lineIndex, count);
}

std::string TVorEditStrings::GetExpandedString(int32_t lineIndex) {
    // An index outside the lines gives an empty text here, whereas GetViewedLine passes its index
    // on to GetString unchecked.
    if (lineIndex < 0 || lineIndex >= GetCount()) return std::string();
    return GetString(lineIndex);
}

int64_t TVorEditStrings::GetViewChangeStamp() { return 0; }

bool TVorEditStrings::PlainAsciiHasUnitWidths() { return false; }

int32_t TVorEditStrings::GetViewedCount() { return GetCount(); }

std::string TVorEditStrings::GetViewedLine(int32_t viewIndex) { return GetString(viewIndex); }

// Fields that the flags do not ask for keep what the caller had in them. The byte column and line
// end are worked out from TextPhysCol and TextLine, so a caller that passes vpfByteColumn without
// vpfTextPoint or vpfLineEnd must have filled those two beforehand.
void TVorEditStrings::DoGetViewPointInfo(TPoint viewPoint, uint32_t flags, TVorViewPointInfo& info,
                                         TVorLogicalPhysicalConvertor& convertor) {
    info.ViewPhysCol = viewPoint.x;
    info.ViewLine = viewPoint.y;
    info.FirstViewCol = 1;
    if ((flags & (vpfTextPoint | vpfLineEnd)) != 0) {
        info.TextPhysCol = viewPoint.x;
        info.TextLine = viewPoint.y;
    }
    // Widened first so that subtracting 1 cannot overflow, then narrowed with a check.
    const int64_t lineIndex64 = static_cast<int64_t>(info.TextLine) - 1;
    const int32_t lineIndex = CheckedNarrow<int32_t>(lineIndex64);
    if ((flags & (vpfByteColumn | vpfByteColumnAlt)) != 0) {
        info.ByteLine = info.TextLine;
        int32_t offset = 0;
        const uint32_t round = (flags & vpfRoundToCharEnd) != 0 ? lpfRoundToEnd : lpfRoundToStart;
        info.ByteCol = convertor.PhysicalToLogical(lineIndex, info.TextPhysCol, offset, ccmDefault, round);
        // This offset and the adjusted column below describe the convertor's latest conversion, so
        // they are read before anything else uses it. With TextPhysCol 7 rounded to column 5,
        // PhysShift becomes 2.
        info.ByteOffset = convertor.UnroundedOffset();
        info.PhysShift = CheckedNarrow<int32_t>(static_cast<int64_t>(info.TextPhysCol) -
                                                convertor.AdjustedPhysColumn());
    }
    if ((flags & vpfLineEnd) != 0) {
        // Makes the convertor's width count that of this line, even when no byte column was asked
        // for. There is one width per byte, so a line of 12 bytes gives LineEndByteCol 13.
        convertor.PrepareWidthsForLine(lineIndex);
        info.LineEndByteCol = CheckedNarrow<int32_t>(static_cast<int64_t>(convertor.CurrentWidthCount()) + 1);
    }
}

TVorDisplayView* TVorEditStrings::GetDisplayView() { return nullptr; }

void TVorEditStrings::SendSimpleNotification(TVorEditNotifyReason reason, TVorObject* sender) {
    // Without this check a number beyond the enumerators would fall into default below and be
    // sent.
    CheckIndex(ReasonIndex(reason), kNotifyReasonCount);
    switch (reason) {
        case nrLineCount:
        case nrLineChange:
        case nrLinesModified:
        case nrHighlightChanged:
        case nrViewMappingChanged:  // its handlers take a line range; never sent this way
        case nrLineEdit:
            throw EVorEditError("Invalid");
        default:
            break;
    }
    DoSendSimpleNotification(reason, sender);
}

// The widths are measured as line lineIndex but filed under the scratch key. Each conversion has
// to load first, since the key may still hold an earlier caller's text; the whole text is
// therefore measured again on every call.
void TVorEditStrings::LoadScratchWidths(std::string_view line, int32_t lineIndex) {
    std::vector<uint8_t> widths;
    GetPhysicalCharWidthsOfText(widths, line.data(), CheckedNarrow<int32_t>(line.size()), lineIndex);
    scratchConvertor_->AdoptWidthsForLine(kScratchLineKey, std::move(widths));
}

int32_t TVorEditStrings::LogicalToPhysicalCol(std::string_view line, int32_t lineIndex, int32_t logicalPos) {
    LoadScratchWidths(line, lineIndex);
    return scratchConvertor_->LogicalToPhysicalShort(kScratchLineKey, logicalPos);
}

int32_t TVorEditStrings::PhysicalToLogicalCol(std::string_view line, int32_t lineIndex, int32_t physicalPos) {
    LoadScratchWidths(line, lineIndex);
    return scratchConvertor_->PhysicalToLogicalShort(kScratchLineKey, physicalPos);
}

int32_t TVorEditStrings::TextToViewIndex(int32_t textIndex) { return textIndex; }

int32_t TVorEditStrings::ViewToTextIndex(int32_t viewIndex) { return viewIndex; }

int32_t TVorEditStrings::TextIndexAddVisibleLines(int32_t textIndex, int32_t lineOffset) {
    // The sum is not clamped to the list: index 2 with offset -5 gives -3, and callers have to
    // check the result.
    return CheckedNarrow<int32_t>(static_cast<int64_t>(textIndex) + lineOffset);
}

bool TVorEditStrings::IsTextLineVisible(int32_t /*textIndex*/) { return true; }

TPoint TVorEditStrings::ViewXYToTextXY(TPoint viewXY) { return viewXY; }

TPoint TVorEditStrings::TextXYToViewXY(TPoint textXY) { return textXY; }

void TVorEditStrings::SetText(const std::string& text) {
    if (text.empty()) {
        Clear();
        return;
    }
    // Split before the update opens, so a failure while splitting leaves the old lines in place
    // and sends nothing.
    TVorStringList lines(SplitLinesLfCrAsOneBreak(text));
    RunInUpdate(*this, [&] {
        Clear();
        AddStrings(lines);
    });
}

// Each pass takes the text up to the next break, adds it, then steps over the break. For "a", LF,
// CR, "b", LF the one-break rule adds "a" and "b" and returns 2; the two-break rule adds an empty
// line between them and returns 3. Both report kind 4.
int32_t TVorEditStringListBase::AddTextLines(std::string&& text, TVorLineSplitRule rule, int32_t* lastBreak) {
    const std::string_view all(text);
    int32_t added = 0;
    size_t i = 0;
    while (i < all.size()) {
        const size_t start = i;
        while (i < all.size() && all[i] != '\r' && all[i] != '\n') ++i;
        Add(std::string(all.substr(start, i - start)));
        ++added;
        // The text ended without a break, so lastBreak keeps the kind of the break before this
        // line, if there was one.
        if (i == all.size()) break;
        const char c = all[i++];
        int32_t kind = c == '\r' ? 3 : 4;
        // A second break character joins the first when it differs from it, so CR CR stays two
        // breaks. CR LF joins under both rules, LF CR under LfCrAsOneBreak alone, and that pair is
        // still reported as 4.
        if (i < all.size() && all[i] != c && (all[i] == '\r' || all[i] == '\n') &&
            (rule == TVorLineSplitRule::LfCrAsOneBreak || c == '\r')) {
            if (c == '\r') kind = 2;
            ++i;
        }
        if (lastBreak != nullptr) *lastBreak = kind;
    }
    return added;
}

void TVorEditStrings::BeginUpdate(TVorObject* sender) {
    if (senderUpdateCount_ == 0) {
        try {
            SetUpdateState(true, sender);
        } catch (...) {
            // Handlers may have been told that an update began: tell them it
            // ended, and leave the bracket closed.
            try {
                SetUpdateState(false, sender);
            } catch (...) {
                // the first failure is the one to report
            }
            throw;
        }
    }
    // Raised after SetUpdateState has returned, so SenderUpdateCount() is still 0 while the
    // outermost begin is being announced.
    ++senderUpdateCount_;
}

void TVorEditStrings::EndUpdate(TVorObject* sender) {
    // Lowered before the end is announced, and held at 0 when there was no begin.
    if (senderUpdateCount_ > 0) --senderUpdateCount_;
    if (senderUpdateCount_ == 0) SetUpdateState(false, sender);
}

bool TVorEditStrings::IsUpdating() const { return senderUpdateCount_ > 0 || UpdateCount() > 0; }

// Going through the counted bracket means that the list's own update inside a sender's update just
// moves the counter and announces nothing twice. If the list's own end is the last one, the end is
// announced with a null sender.
void TVorEditStrings::SetUpdateState(bool updating) {
    if (updating)
        BeginUpdate(nullptr);
    else
        EndUpdate(nullptr);
}

int32_t TVorEditStrings::BytePosAddChars(std::string_view line, int32_t logPos, int32_t charCount,
                                         bool allowPastEol) {
    return DoBytePosAddChars(line, logPos, charCount, allowPastEol ? bpfAllowPastEol : 0);
}

int32_t TVorEditStrings::BytePosAdjustToChar(std::string_view line, int32_t logPos, bool toNext,
                                             bool allowPastEol) {
    uint32_t flags = 0;
    if (allowPastEol) flags |= bpfAllowPastEol;
    if (toNext) flags |= bpfToNext;
    return DoBytePosAdjustToChar(line, logPos, flags);
}

void TVorEditStrings::GetPhysicalCharWidthsOfLine(std::vector<uint8_t>& widths, int32_t lineIndex) {
    int32_t len = 0;
    const char* text = GetPChar(lineIndex, len);
    GetPhysicalCharWidthsOfText(widths, text, len, lineIndex);
}

void TVorEditStrings::GetPhysicalCharWidthsOfText(std::vector<uint8_t>& widths, const char* text, int32_t len,
                                                  int32_t lineIndex) {
    // A negative length would turn into a huge size_t in the assign below.
    if (len < 0) throw ERangeError("Range check error: negative length");
    widths.assign(static_cast<size_t>(len), 0);
    // An empty list yields a null text pointer, so the layer is not called for zero bytes.
    if (len > 0) DoGetPhysicalCharWidths(text, len, lineIndex, widths.data());
}

void TVorEditStrings::GetPhysicalCharWidthsInto(int32_t lineIndex, std::vector<uint8_t>& widths, int32_t& len) {
    len = 0;
    const char* text = GetPChar(lineIndex, len);
    if (len < 0) throw ERangeError("Range check error: negative length");
    // Entries past len keep widths of an earlier, longer line: with 80 entries and a line of 30
    // bytes, 30 to 79 are stale. Callers must go by len, not by widths.size().
    if (widths.size() < static_cast<size_t>(len)) widths.resize(static_cast<size_t>(len));
    if (len > 0) DoGetPhysicalCharWidths(text, len, lineIndex, widths.data());
}

TPoint TVorEditStrings::LogicalToPhysicalPos(TPoint logPoint) {
    const int32_t lineIndex = CheckedNarrow<int32_t>(static_cast<int64_t>(logPoint.y) - 1);
    return TPoint{columnConvertor_->LogicalToPhysicalShort(lineIndex, logPoint.x), logPoint.y};
}

TPoint TVorEditStrings::PhysicalToLogicalPos(TPoint physPoint) {
    const int32_t lineIndex = CheckedNarrow<int32_t>(static_cast<int64_t>(physPoint.y) - 1);
    int32_t offset = 0;
    // The offset into the character is required by the call but dropped here; GetViewPointInfo
    // reports it as ByteOffset.
    return TPoint{columnConvertor_->PhysicalToLogical(lineIndex, physPoint.x, offset, ccmDefault, lpfRoundToStart),
                  physPoint.y};
}

void TVorEditStrings::GetViewPointInfo(TPoint viewPoint, uint32_t flags, TVorViewPointInfo& info) {
    DoGetViewPointInfo(viewPoint, flags, info, *columnConvertor_);
}

void TVorEditStrings::EditLinesInsertTexts(int32_t lineNo, const std::vector<std::string_view>& texts) {
    const int32_t n = CheckedNarrow<int32_t>(texts.size());
    if (n < 1) return;
    EditLinesInsert(lineNo, n, std::string());
    for (int32_t k = 0; k < n; ++k) {
        const std::string_view text = texts[static_cast<size_t>(k)];
        if (!text.empty()) EditInsert(1, lineNo + k, std::string(text));
    }
}

void TVorEditStrings::EditLinesDeleteTexts(int32_t lineNo, int32_t numLines) { EditLinesDelete(lineNo, numLines); }

std::vector<std::string_view> TVorLineTexts::Views() const {
    std::vector<std::string_view> views;
    views.reserve(lengths.size());
    size_t at = 0;
    for (const int32_t len : lengths) {
        // at never passes bytes.size(), so the subtraction cannot wrap. For "abcde", lengths 2 and
        // 3 give "ab" and "cde"; lengths 2 and 2 leave a byte over and throw after the loop. The
        // views hold as long as bytes is not changed.
        if (len < 0 || static_cast<size_t>(len) > bytes.size() - at)
            throw ERangeError("Range check error: line texts");
        views.emplace_back(bytes.data() + at, static_cast<size_t>(len));
        at += static_cast<size_t>(len);
    }
    if (at != bytes.size()) throw ERangeError("Range check error: line texts");
    return views;
}

void TVorEditStrings::EditReplaceLines(int32_t lineNo, TVorLineTexts&& texts) {
    const std::vector<std::string_view> views = texts.Views();
    const int32_t n = CheckedNarrow<int32_t>(views.size());
    if (n > 0 && (lineNo < 1 || static_cast<int64_t>(lineNo) - 1 + n > GetCount()))
        throw ERangeError("Range check error: line run from " + std::to_string(lineNo));
    for (int32_t k = 0; k < n; ++k) {
        const std::string_view text = views[static_cast<size_t>(k)];
        if (text.find_first_of("\r\n") != std::string_view::npos)
            throw ERangeError("Range check error: line break in a line text");
        int32_t len = 0;
        // Called for the line's present byte length, so that the replacement starting at byte 1
        // covers all the old text. GetPChar counts lines from 0 and EditReplace from 1, hence the
        // -1 here.
        GetPChar(lineNo - 1 + k, len);
        EditReplace(1, lineNo + k, std::max(len, 0), std::string(text));
    }
}

}  // namespace vor
