/*
 * Keeps the Pascal scanner's state at a line end and packs the directive and region levels stored
 * beside it. Compare, Assign and OwnFieldsHash cover the same seven own fields on top of the base
 * class, so a field added to one belongs in the others too, or ranges that differ would count as
 * equal or copies would lose state. The list methods turn the four levels into one 64-bit extra
 * value on writing and back on reading.
 */
#include "highlight/pascal_range.h"

#include <cstring>
#include <typeinfo>


namespace vor {

std::unique_ptr<TVorCustomHighlighterRange> TVorPasHighlighterRange::NewInstance() const {
    return std::make_unique<TVorPasHighlighterRange>();
}

int TVorPasHighlighterRange::Compare(const TVorCustomHighlighterRange& other) const {
    if (int c = TVorCustomHighlighterRange::Compare(other)) return c;
    // The cast needs other to be a Pascal range whenever the base comparison answers 0.
    const auto& o = static_cast<const TVorPasHighlighterRange&>(other);
    // Differences are taken in 64 bits: levels 2147483647 and -1 are 2147483648 apart, which an
    // int cannot hold.
    auto sign = [](int64_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); };
    if (TokenState != o.TokenState) return sign(int64_t{TokenState} - o.TokenState);
    if (Mode != o.Mode) return sign(int64_t{Mode} - o.Mode);
    if (NestedComments != o.NestedComments) return sign(int64_t{NestedComments} - o.NestedComments);
    if (TypeHelpers != o.TypeHelpers) return sign(int64_t{TypeHelpers} - o.TypeHelpers);
    if (BracketNestLevel != o.BracketNestLevel) return sign(int64_t{BracketNestLevel} - o.BracketNestLevel);
    if (LastLineNestFix != o.LastLineNestFix) return sign(int64_t{LastLineNestFix} - o.LastLineNestFix);
    return sign(int64_t{LastLineFoldFix} - o.LastLineFoldFix);
}

void TVorPasHighlighterRange::Clear() {
    TVorCustomHighlighterRange::Clear();
    BracketNestLevel = 0;
    LastLineNestFix = 0;
    LastLineFoldFix = 0;
    TokenState = ptsNone;
}

void TVorPasHighlighterRange::Assign(const TVorCustomHighlighterRange* source) {
    // Without a source the base clears (the mode and switches stay).
    TVorCustomHighlighterRange::Assign(source);
    // The exact type is required, so a source of any other class, even a derived one, hands over
    // nothing beyond what the base copies.
    if (source && typeid(*source) == typeid(TVorPasHighlighterRange)) {
        const auto* s = static_cast<const TVorPasHighlighterRange*>(source);
        Mode = s->Mode;
        NestedComments = s->NestedComments;
        BracketNestLevel = s->BracketNestLevel;
        LastLineNestFix = s->LastLineNestFix;
        LastLineFoldFix = s->LastLineFoldFix;
        TypeHelpers = s->TypeHelpers;
        TokenState = s->TokenState;
    }
}

uint64_t TVorPasHighlighterRange::OwnFieldsHash() const {
    // The shifted fields may overlap: bracket level 4096 at shift 36 sets the same bit as nest fix
    // 1 at shift 48. Equal ranges hash alike, but equal hashes do not prove equal ranges.
    const auto bits = [](int64_t v, int shift) { return static_cast<uint64_t>(v) << shift; };
    return bits(TokenState, 0) ^ bits(Mode, 8) ^ bits(NestedComments, 16) ^ bits(TypeHelpers, 17) ^
           bits(LastLineFoldFix, 20) ^ bits(BracketNestLevel, 36) ^ bits(LastLineNestFix, 48);
}

namespace {
// The four levels as the 64-bit extra value of the line's table entry.
uint64_t PackLevels(const TVorPasDirectiveLevels& l) {
    // Going through uint16_t stops sign extension: -1 becomes 0xFFFF and leaves the other three
    // levels' bits alone.
    auto bits = [](int16_t v) { return static_cast<uint64_t>(static_cast<uint16_t>(v)); };
    return bits(l.IfDefEnd) | bits(l.IfDefMin) << 16 | bits(l.RegionEnd) << 32 | bits(l.RegionMin) << 48;
}

TVorPasDirectiveLevels UnpackLevels(uint64_t extra) {
    // The cut to 16 bits comes before the signed cast, so 0xFFFF reads back as -1.
    auto level = [&](int shift) { return static_cast<int16_t>(static_cast<uint16_t>(extra >> shift)); };
    return TVorPasDirectiveLevels{level(0), level(16), level(32), level(48)};
}
}  // namespace

TVorPasDirectiveLevels TVorHighlighterPasRangeList::DirectiveLevels(int32_t index) const {
    if (index < 0 || index >= Count()) return TVorPasDirectiveLevels{};
    return UnpackLevels(ExtraAt(index));
}

void TVorHighlighterPasRangeList::SetDirectiveLevels(int32_t index, const TVorPasDirectiveLevels& levels) {
    SetExtraAt(index, PackLevels(levels));
}

bool TVorHighlighterPasRangeList::SetRangeAndLevels(int32_t index, TVorRangeValue value,
                                                    const TVorPasDirectiveLevels& levels) {
    return SetRangeAndExtraAt(index, value, PackLevels(levels));
}

}  // namespace vor
