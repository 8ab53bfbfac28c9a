#pragma once
// The construction every language highlighter shares.
//
// Adding a language
// -----------------
// 1. One pair of files, highlight/languages/<language>_highlighter.{h,cpp},
//    with one class derived from TVorLanguageHighlighter<TheClass, Base>
//    (Base: TVorCustomHighlighter, or TVorCustomFoldHighlighter /
//    TVorCustomXmlHighlighter for folding languages). The class gives:
//      - its byte tables: a function-local static TVorLanguageTables, built
//        with TVorLanguageTables::Build (or one of the ready-made word
//        tables below);
//      - its keywords: a function-local static TVorKeywordTable (bucket
//        count, hash tables, byte or value compare, keyword lists by kind;
//        a tag on an entry lets a word change the scanner's state);
//      - its token kinds (private numbers) and, in the constructor, its
//        attributes (AddLanguageAttribute, in the order of creation) and the
//        kind -> attribute table (SetKindAttributes);
//      - its handler table, filled in the constructor through SetHandler /
//        SetHandlers with the shared handlers here (null, space, LF, CR,
//        identifier, operators, unrecognised bytes) and its own;
//      - what it carries from one line to the next: only the range_ value
//        (its valid values answered by a static IsStateValid); never a
//        member that outlives the line.
//    Everything that scans loops over a NUL-terminated line (the framework
//    keeps the text with its terminator), so a scanner stops at byte 0
//    without a length test: keep NUL out of every "go on while" set. A NUL
//    inside the line (document text may hold them) then stops a scanner as
//    the terminator does; the null handler steps over it as a token of its
//    own and the scan goes on, so every byte of the line is in a token.
//    The same .cpp defines the class's descriptor, its static Language()
//    (highlight/language_descriptor.h): the class, the filter the class
//    installs, and what the program ships: component name, filter, the
//    command and caption of the "Highlighter" menu, comment markers and a
//    Ship function with the component's colours and styles. The program's
//    components, highlighter commands, check marks and comment commands
//    follow from it.
// 2. One line in LanguageDescriptors() (register_languages.cpp), at the end.
// 3. Tests: a fixture table in tests/languages/<language>_test.cpp (lines and
//    start range -> tokens, kinds, attributes and end ranges). The property
//    tests (tests/languages/language_property_test.cpp), the descriptor
//    checks (tests/languages/language_descriptor_test.cpp), the fuzz entry
//    and its plain driver run every registered language without any change.
// 4. Benchmark input: bench/languages/<language>_input.cpp registers a
//    source template with TBenchInputRegistrar; the scan benchmark and the
//    whole-process comparison then run the language on its generated input.

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/range_error.h"
#include "highlight/fold_highlighter.h"
#include "highlight/highlighter_attributes.h"
#include "highlight/highlighter_base.h"
#include "highlight/highlighter_range_list.h"
#include "highlight/language_descriptor.h"

namespace vor {

// ---------------------------------------------------------------------------
// Byte tables of one language, shared by all its instances.

struct TVorLanguageTables {
    // Bytes that continue a word.
    std::array<bool, 256> Identifier{};
    // Bytes the keyword hash walks over.
    std::array<bool, 256> HashByte{};
    // Each byte's weight in the keyword hash (0 for bytes that add nothing).
    std::array<int32_t, 256> HashValue{};

    // One pass over the byte values: classify(byte, identifier, hashByte,
    // hashValue). Byte 0 never continues a word or a hash, whatever the
    // classifier says, so that every word loop ends at the line's terminator.
    template <class Classify>
    static constexpr TVorLanguageTables Build(Classify&& classify) {
        TVorLanguageTables t;
        for (int c = 0; c < 256; ++c) {
            const auto i = static_cast<size_t>(c);
            bool identifier = false;
            bool hashByte = false;
            int32_t value = 0;
            classify(static_cast<uint8_t>(c), identifier, hashByte, value);
            t.Identifier[i] = c != 0 && identifier;
            t.HashByte[i] = c != 0 && hashByte;
            t.HashValue[i] = value;
        }
        return t;
    }
};

constexpr bool IsAsciiDigit(uint8_t c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiUpper(uint8_t c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsAsciiLower(uint8_t c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsAsciiLetter(uint8_t c) { return IsAsciiUpper(c) || IsAsciiLower(c); }
constexpr bool IsAsciiWordByte(uint8_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'; }
constexpr bool IsHexDigitByte(uint8_t c) {
    return IsAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
// The bytes of the shared space handler: 1 to 32 without LF and CR.
constexpr bool IsScaffoldSpace(uint8_t c) { return c >= 1 && c <= 32 && c != 10 && c != 13; }
// The bytes pred accepts as a table: a scanner's loop over a class of
// bytes looks each byte up instead of comparing it several times.
template <class Pred>
constexpr std::array<bool, 256> ByteClassTable(Pred&& pred) {
    std::array<bool, 256> bytes{};
    for (size_t c = 0; c < bytes.size(); ++c) bytes[c] = pred(static_cast<uint8_t>(c));
    return bytes;
}
// The space handler's bytes (runs of indentation are long).
inline constexpr std::array<bool, 256> kScaffoldSpaceBytes = ByteClassTable(IsScaffoldSpace);

// Words of digits, letters and '_' (identifier and hash bytes alike), with
// 'A'..'Z' weighing 1..26 and 'a'..'z' 2..27 (case-sensitive keywords).
inline constexpr TVorLanguageTables kCaseSensitiveWordTables =
    TVorLanguageTables::Build([](uint8_t c, bool& identifier, bool& hashByte, int32_t& value) {
        identifier = hashByte = IsAsciiWordByte(c);
        if (IsAsciiUpper(c)) value = c - 'A' + 1;
        else if (IsAsciiLower(c)) value = c - 'a' + 2;
    });
// The same words with 'A'..'Z' and 'a'..'z' both weighing 1..26.
inline constexpr TVorLanguageTables kCaseInsensitiveWordTables =
    TVorLanguageTables::Build([](uint8_t c, bool& identifier, bool& hashByte, int32_t& value) {
        identifier = hashByte = IsAsciiWordByte(c);
        if (IsAsciiUpper(c)) value = c - 'A' + 1;
        else if (IsAsciiLower(c)) value = c - 'a' + 1;
    });

// The same words with letters weighing 1..26 whatever their case and '_'
// weighing 31 (the case-insensitive command languages).
inline constexpr TVorLanguageTables kCaseInsensitiveUnderscoreWordTables =
    TVorLanguageTables::Build([](uint8_t c, bool& identifier, bool& hashByte, int32_t& value) {
        identifier = hashByte = IsAsciiWordByte(c);
        if (IsAsciiUpper(c)) value = c - 'A' + 1;
        else if (IsAsciiLower(c)) value = c - 'a' + 1;
        else if (c == '_') value = 31;
    });

// Word characters for the editor's word boundaries: digits, letters, '_',
// with highBytes every byte from 128 to 255, and the bytes of extra.
TVorCharSet LanguageWordChars(bool highBytes, std::string_view extra);

// ---------------------------------------------------------------------------
// Keywords: buckets by hash value, compared with literals in place.

enum class TVorKeywordCompare : uint8_t {
    kcByByte,   // the bytes themselves must be equal (case-sensitive)
    kcByValue,  // the bytes' hash values must be equal (case folds as the table folds it)
};

class TVorKeywordTable {
public:
    struct Entry {
        std::string_view Word;
        int32_t Kind;
        // Free for the language: a word that also changes the scanner's
        // state carries a tag its identifier handler reacts to.
        int32_t Tag;
    };

    // Words of one kind (and tag) for the constructor that takes them all.
    struct Group {
        int32_t Kind;
        std::initializer_list<std::string_view> Words;
        int32_t Tag = 0;
    };

    // A language's own hash of the word at p (NUL-terminated line): sets
    // wordLen to the bytes it consumed.
    using HashFunction = int32_t (*)(const TVorLanguageTables& tables, int32_t bucketCount, const char* p,
                                     int32_t& wordLen);

    // tables must outlive the keyword table (they are a language's statics).
    // Without a hash function the word is the run of hash bytes.
    TVorKeywordTable(const TVorLanguageTables& tables, int32_t bucketCount, TVorKeywordCompare compare,
                     HashFunction hash = nullptr);
    // The same, then Add of every group in order.
    TVorKeywordTable(const TVorLanguageTables& tables, int32_t bucketCount, TVorKeywordCompare compare,
                     std::initializer_list<Group> groups);

    // Puts every word of words into the bucket of its hash with kind and tag;
    // within a bucket the words keep the order in which they were added. A
    // word whose hash is not below the bucket count could never be found:
    // that is a fault of the list and throws ERangeError.
    void Add(int32_t kind, std::initializer_list<std::string_view> words, int32_t tag = 0);

    // Hash of the word at p: the sum of the hash values of the hash bytes
    // from p on; wordLen gets how many bytes it consumed. p points into a
    // NUL-terminated line. The sum is taken wide (a language may weigh
    // bytes negatively, so a sum past the buckets can come back) and
    // clamped to 32 bits, so a huge word never overflows.
    int32_t Hash(const char* p, int32_t& wordLen) const {
        if (hash_ != nullptr) return hash_(tables_, bucketCount_, p, wordLen);
        int64_t hash = 0;
        const char* q = p;
        for (;;) {
            const auto c = static_cast<uint8_t>(*q);
            if (!tables_.HashByte[c]) break;
            hash += tables_.HashValue[c];
            ++q;
        }
        wordLen = static_cast<int32_t>(q - p);
        return static_cast<int32_t>(std::clamp<int64_t>(hash, INT32_MIN, INT32_MAX));
    }

    // Hashes below first are never looked up (a language that calls its
    // buckets only from some value on); 0 by default.
    void SetFirstBucket(int32_t first) { firstBucket_ = first; }

    // The entry the word at p matches, or nullptr; wordLen as for Hash.
    const Entry* Find(const char* p, int32_t& wordLen) const {
        const int32_t hash = Hash(p, wordLen);
        return FindHashed(hash, p, wordLen);
    }
    // The entry the word at p of wordLen bytes matches in the bucket of
    // hash (a hash outside the buckets finds none), or nullptr.
    const Entry* FindHashed(int32_t hash, const char* p, int32_t wordLen) const {
        if (hash < firstBucket_ || hash < 0 || hash >= bucketCount_) return nullptr;
        for (const Entry& e : buckets_[static_cast<size_t>(hash)])
            if (Matches(p, wordLen, e.Word)) return &e;
        return nullptr;
    }
    // Whether the whole of word is a keyword (true only when the hash takes
    // in all of it).
    const Entry* FindWord(std::string_view word) const;

    int32_t BucketCount() const { return bucketCount_; }
    const std::vector<Entry>& Bucket(int32_t hash) const;
    int32_t EntryCount() const { return entryCount_; }
    TVorKeywordCompare Compare() const { return compare_; }

private:
    bool Matches(const char* p, int32_t len, std::string_view word) const {
        if (len != static_cast<int32_t>(word.size())) return false;
        if (compare_ == TVorKeywordCompare::kcByByte) return word.compare(0, word.size(), p, word.size()) == 0;
        for (size_t i = 0; i < word.size(); ++i)
            if (tables_.HashValue[static_cast<uint8_t>(p[i])] != tables_.HashValue[static_cast<uint8_t>(word[i])])
                return false;
        return true;
    }

    const TVorLanguageTables& tables_;
    int32_t bucketCount_;
    TVorKeywordCompare compare_;
    HashFunction hash_;
    std::vector<std::vector<Entry>> buckets_;
    int32_t entryCount_ = 0;
    int32_t firstBucket_ = 0;
};

// ---------------------------------------------------------------------------
// What the language tests and the fuzz entry ask of any scaffold language,
// whatever its base class.

class TVorLanguageScanInfo {
public:
    virtual ~TVorLanguageScanInfo() = default;
    // Whether value is one of the language's range values.
    virtual bool IsRangeValid(TVorRangeValue value) const = 0;
};

// ---------------------------------------------------------------------------
// The scaffold.
//
// Derived provides these constants:
//   kNullKind, kSpaceKind, kUnknownKind (the kind of unrecognised bytes),
//   kKindCount (kinds are 0 .. kKindCount - 1), and where they differ from
//   the scaffold's defaults: kInitialRange (the range after ResetRange, 0),
//   kHighBytesInWords and kExtraWordChars (the editor's word characters:
//   digits, letters, '_', the bytes 128 to 255 unless it is false, and the
//   extra bytes; none by default);
//   static std::string GetLanguageName();
//   static const TVorLanguageTables& Tables();
//   static const TVorLanguageDescriptor& Language() - its descriptor (the
//                                  constructor installs its ClassFilter);
// may provide static const TVorKeywordTable& Keywords() (then IsKeyword
// asks it) and static const std::string_view kSampleSource (then
// GetSampleSource answers it), and may hide these statics:
//   GetCapabilityFlags()         - default: the base class's flags;
//   bool IsStateValid(uintptr_t) - whether a value is one of its range
//                                  values (default: only kInitialRange,
//                                  for languages without state over lines);
// and these (called without virtual dispatch):
//   int32_t ReportedKind() const  - the kind GetTokenKind reports (default:
//                                   the scanned kind);
//   void ScanToken()              - Next after the token start is set
//                                   (default: the handler of the byte);
//   void KeywordFound(const TVorKeywordTable::Entry&) - a keyword with a tag
//                                   was scanned (default: nothing).

template <class Derived, class Base = TVorCustomHighlighter>
class TVorLanguageHighlighter : public Base, public TVorLanguageScanInfo {
    static_assert(std::is_base_of_v<TVorCustomHighlighter, Base>);

public:
    using Handler = void (Derived::*)();
    static constexpr bool kFolds = std::is_base_of_v<TVorCustomFoldHighlighter, Base>;

    explicit TVorLanguageHighlighter(TVorObject* owner)
        : Base(owner, Derived::GetCapabilityFlags()) {
        static_assert(Derived::kKindCount > 0 && Derived::kKindCount <= kMaxKinds);
        handlers_.fill(&TVorLanguageHighlighter::UnknownProc);
        ClassifyHandlers();
        range_ = Derived::kInitialRange;
        if constexpr (requires { Derived::Language(); }) InstallDefaultFilter(Derived::Language().ClassFilter);
    }

    // Defaults of the constants: no state over lines; words of digits,
    // letters, '_' and every byte from 128 up, nothing more.
    static constexpr uint32_t kInitialRange = 0;
    static constexpr bool kHighBytesInWords = true;
    static constexpr std::string_view kExtraWordChars = {};

    // --- class facts every language answers alike ----------------------
    static TVorHighlighterCapabilities GetCapabilityFlags() { return Base::GetCapabilityFlags(); }
    static bool IsStateValid(uintptr_t state) { return state == Derived::kInitialRange; }
    const TVorHighlighterClassInfo& GetClassInfo() const override { return HighlighterClassInfoOf<Derived>(); }
    // From the table SetDefaultAttribute(s) filled (nullptr for kinds the
    // language lacks); a language may answer on its own instead.
    TVorHighlighterAttributes* GetDefaultAttribute(TVorDefaultAttributeKind kind) const override {
        return DefaultAttributeOf(kind);
    }
    // What the editor takes as a word (double-click, word markup).
    TVorCharSet GetIdentifierChars() const override {
        return LanguageWordChars(Derived::kHighBytesInWords, Derived::kExtraWordChars);
    }
    // Derived's kSampleSource where it has one.
    std::string GetSampleSource() const override {
        if constexpr (requires { Derived::kSampleSource; }) return std::string(Derived::kSampleSource);
        else return Base::GetSampleSource();
    }
    bool IsKeyword(std::string_view word) override {
        if constexpr (requires { Derived::Keywords(); }) return Derived::Keywords().FindWord(word) != nullptr;
        else return Base::IsKeyword(word);
    }

    // A language that keeps the default IsStateValid has no state over
    // lines; without fold blocks every line of it then ends in
    // kInitialRange, and the range scan need not scan its lines.
    bool CarriesStateOverLines() const override {
        return kFolds || &Derived::IsStateValid != &TVorLanguageHighlighter::IsStateValid;
    }

    // --- token interface ------------------------------------------------
    // A null token inside the line is a NUL byte of the text, not its end.
    bool GetEol() override { return tokenKind_ == Derived::kNullKind && tokenPos_ >= lineLen_; }
    std::string GetToken() const override { return std::string(line_ + tokenPos_, TokenLength()); }
    void GetTokenRef(const char*& tokenStart, int32_t& tokenLength) override {
        tokenLength = run_ - tokenPos_;
        tokenStart = line_ + tokenPos_;
    }
    int32_t GetTokenPos() override { return tokenPos_; }
    int32_t GetTokenLen() override { return run_ - tokenPos_; }
    int32_t GetTokenKind() override { return Self().ReportedKind(); }
    TVorHighlighterAttributes* GetTokenAttribute() override { return KindAttribute(Self().ReportedKind()); }
    void Next() override {
        tokenPos_ = run_;
        Self().ScanToken();
    }
    // The base's loop with GetEol and Next called directly: no language
    // replaces them (one that did would keep the base's loop).
    void ScanToEol() override {
        if constexpr (std::is_same_v<decltype(&Derived::GetEol), bool (TVorLanguageHighlighter::*)()> &&
                      std::is_same_v<decltype(&Derived::Next), void (TVorLanguageHighlighter::*)()>) {
            while (!TVorLanguageHighlighter::GetEol()) TVorLanguageHighlighter::Next();
        } else {
            Base::ScanToEol();
        }
    }
    void SetLine(std::string_view text, int32_t index) override {
        Base::SetLine(text, index);
        // The framework keeps the text in a string: its terminator is the
        // NUL every scanner stops at (an empty line gives "" as well).
        line_ = this->LineText().c_str();
        lineLen_ = static_cast<int32_t>(this->LineText().size());
        run_ = 0;
        Next();
    }

    // --- range ----------------------------------------------------------
    // A plain language stores range_ itself as the line's state; a folding
    // one stores it in the range type of its interned range object, beside
    // the fold blocks.
    TVorRangeValue GetRange() override {
        if constexpr (kFolds) {
            this->CurrentRange()->SetRangeType(range_);
            return Base::GetRange();
        } else {
            return RangeFromInt(range_);
        }
    }
    // A value that is none of the language's (nothing the scanner stored)
    // starts the line as the first line starts.
    void SetRange(TVorRangeValue value) override {
        if constexpr (kFolds) {
            Base::SetRange(value);
            const uintptr_t state = this->CurrentRange()->RangeType();
            range_ = Derived::IsStateValid(state) ? static_cast<uint32_t>(state) : Derived::kInitialRange;
        } else {
            const uintptr_t state = RangeToInt(value);
            range_ = Derived::IsStateValid(state) ? static_cast<uint32_t>(state) : Derived::kInitialRange;
        }
    }
    void ResetRange() override {
        if constexpr (kFolds) Base::ResetRange();
        range_ = Derived::kInitialRange;
    }
    bool IsRangeValid(TVorRangeValue value) const override {
        if constexpr (kFolds) {
            const auto* range = static_cast<const TVorCustomHighlighterRange*>(value);
            return range != nullptr && Derived::IsStateValid(range->RangeType());
        } else {
            return Derived::IsStateValid(RangeToInt(value));
        }
    }

    // Kind -> attribute (nullptr for kinds without one); a kind outside the
    // language's numbers is a range error.
    TVorHighlighterAttributes* KindAttribute(int32_t kind) const {
        CheckIndex(kind, Derived::kKindCount);
        return kindAttributes_[static_cast<size_t>(kind)];
    }

    // The scanned kind before any reporting rule; the range right now.
    int32_t ScannedKind() const { return tokenKind_; }
    uint32_t RangeValue() const { return range_; }

protected:
    // Defaults of the hooks Derived may hide.
    int32_t ReportedKind() const { return tokenKind_; }
    void ScanToken() { DispatchByte(); }
    void KeywordFound(const TVorKeywordTable::Entry& /*entry*/) {}

    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }

    // --- construction helpers -------------------------------------------
    // Creates an attribute with its default style and colours, which it
    // keeps as the values a reset goes back to; a change of it from then on
    // notifies the highlighter's users. Adds it to the highlighter (which
    // owns it) and returns it.
    TVorHighlighterAttributes* AddLanguageAttribute(const std::string* caption, const std::string& storedName,
                                                    TFontStyles style = {}, TColor foreground = clNone,
                                                    TColor background = clNone) {
        auto attr = std::make_unique<TVorHighlighterAttributes>(caption, storedName);
        attr->SetStyle(style);
        attr->SetForeground(foreground);
        attr->SetBackground(background);
        attr->SaveDefaultValues();
        attr->SetOnChange(this->NotifyChangeMethod());
        return this->AddAttribute(std::move(attr));
    }
    void SetDefaultAttribute(TVorDefaultAttributeKind kind, TVorHighlighterAttributes* attr) {
        defaultAttributes_[static_cast<size_t>(kind)] = attr;
    }
    // The table GetTokenAttribute answers from (KindAttribute): the
    // attribute of each kind that has one; a kind outside the language's
    // numbers is a range error.
    void SetKindAttributes(std::initializer_list<std::pair<int32_t, TVorHighlighterAttributes*>> kinds) {
        for (const auto& [kind, attr] : kinds) {
            CheckIndex(kind, Derived::kKindCount);
            kindAttributes_[static_cast<size_t>(kind)] = attr;
        }
    }
    // The table GetDefaultAttribute answers from (DefaultAttributeOf): the
    // attribute of each default kind the language has; nullptr for the rest.
    void SetDefaultAttributes(
        std::initializer_list<std::pair<TVorDefaultAttributeKind, TVorHighlighterAttributes*>> kinds) {
        for (const auto& [kind, attr] : kinds) SetDefaultAttribute(kind, attr);
    }
    TVorHighlighterAttributes* DefaultAttributeOf(TVorDefaultAttributeKind kind) const {
        const auto i = static_cast<size_t>(kind);
        return i < defaultAttributes_.size() ? defaultAttributes_[i] : nullptr;
    }
    // The language's filter, set without the setter's notification.
    void InstallDefaultFilter(const std::string& filter) {
        this->SetDefaultFilter(filter);
        this->SetDefaultFilterInitialValue(filter);
    }

    // Handler-table set-up. The shared handlers for the recurring classes:
    // null (0), space (1..9, 11, 12, 14..32), LF, CR; then the language
    // claims its bytes; everything unclaimed stays the unrecognised-bytes
    // handler. Call FinishHandlers() after the last change.
    void SetStandardHandlers() {
        handlers_[0] = &TVorLanguageHighlighter::NullProc;
        handlers_[10] = &TVorLanguageHighlighter::LFProc;
        handlers_[13] = &TVorLanguageHighlighter::CRProc;
        for (int c = 1; c <= 32; ++c)
            if (IsScaffoldSpace(static_cast<uint8_t>(c))) handlers_[static_cast<size_t>(c)] = &TVorLanguageHighlighter::SpaceProc;
    }
    template <class H>
    void SetHandler(uint8_t byte, H handler) {
        handlers_[byte] = static_cast<Handler>(handler);
    }
    template <class H>
    void SetHandlers(std::string_view bytes, H handler) {
        for (char c : bytes) SetHandler(static_cast<uint8_t>(c), handler);
    }
    template <class H, class Pred>
    void SetHandlersWhere(Pred&& pred, H handler) {
        for (int c = 1; c < 256; ++c)
            if (pred(static_cast<uint8_t>(c))) SetHandler(static_cast<uint8_t>(c), handler);
    }
    // Operators: a byte handled by OperatorProc takes the longest of its
    // operators (at most four bytes, all starting with that byte) that
    // starts at the scan position, else the byte alone, as one token of kind.
    void AddOperators(int32_t kind, std::initializer_list<std::string_view> operators) {
        for (std::string_view op : operators) {
            if (op.empty() || op.size() > 4) throw ERangeError("An operator takes 1 to 4 bytes");
            const auto lead = static_cast<uint8_t>(op[0]);
            auto& list = operators_[lead];
            list.push_back(op);
            std::stable_sort(list.begin(), list.end(),
                             [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
            operatorKind_[lead] = kind;
            handlers_[lead] = &TVorLanguageHighlighter::OperatorProc;
        }
    }
    // Single-byte symbols of kind.
    void AddSingleSymbols(int32_t kind, std::string_view bytes) {
        for (char c : bytes) {
            const auto b = static_cast<uint8_t>(c);
            operatorKind_[b] = kind;
            handlers_[b] = &TVorLanguageHighlighter::OperatorProc;
        }
    }
    void FinishHandlers() { ClassifyHandlers(); }
    // A byte with a handler of its own that still belongs to the class of
    // unrecognised bytes (a run of them takes it in); after FinishHandlers.
    void JoinUnknownClass(uint8_t byte) { unknownClass_[byte] = true; }

    // --- scanning helpers -----------------------------------------------
    uint8_t At(int32_t pos) const { return static_cast<uint8_t>(line_[pos]); }
    uint8_t Cur() const { return At(run_); }
    // NUL, CR or LF: where a construct that spans lines stops on this line.
    static constexpr bool IsLineStop(uint8_t c) { return c == 0 || c == 10 || c == 13; }
    // Whether the line holds text at pos; the compare stops at the first
    // difference, so it never reads past the terminator (text holds no NUL).
    bool StartsWithAt(int32_t pos, std::string_view text) const {
        for (size_t i = 0; i < text.size(); ++i)
            if (line_[static_cast<size_t>(pos) + i] != text[i]) return false;
        return true;
    }
    // Takes bytes up to and including the next closer (true), or up to the
    // line stop, which stays (false). closer holds no line-stop byte.
    bool ScanPastCloser(std::string_view closer) {
        for (;;) {
            const uint8_t c = Cur();
            if (IsLineStop(c)) return false;
            if (static_cast<char>(c) == closer[0] && StartsWithAt(run_, closer)) {
                run_ += static_cast<int32_t>(closer.size());
                return true;
            }
            ++run_;
        }
    }
    void DispatchByte() { (Self().*handlers_[Cur()])(); }
    // Whether byte goes to the handler of unrecognised bytes (the bytes a
    // run of them takes).
    bool IsUnknownByte(uint8_t c) const { return unknownClass_[c]; }

    // Takes every byte up to the line stop.
    void TakeToLineStop() {
        while (!IsLineStop(Cur())) ++run_;
    }
    // The rest of the line up to its stop as one token of kind.
    void TakeRestOfLineAs(int32_t kind) {
        tokenKind_ = kind;
        TakeToLineStop();
    }
    // From the opening byte at the scan position (always taken) up to the
    // next closing byte, which is taken, or up to the line stop.
    void TakeToClosing(uint8_t closing) {
        do ++run_;
        while (!IsLineStop(Cur()) && Cur() != closing);
        if (Cur() == closing) ++run_;
    }
    // A quoted text whose opening quote at the scan position may be followed
    // by two more: those are stepped over first, so a doubled quote inside
    // the text does not end it at once; then up to the closing quote.
    void TakeQuotedPastDoubledOpening(uint8_t quote) {
        if (At(run_ + 1) == quote && At(run_ + 2) == quote) run_ += 2;
        TakeToClosing(quote);
    }
    void TakeDigits() {
        while (IsAsciiDigit(Cur())) ++run_;
    }
    void TakeHexDigits() {
        while (IsHexDigitByte(Cur())) ++run_;
    }
    // A decimal number from the byte at the scan position (always taken):
    // digits, a '.' that starts no ".." with the digits after it, and an
    // exponent letter with an optional sign and its digits.
    void TakeDecimalNumber() {
        ++run_;
        TakeDigits();
        if (Cur() == '.' && At(run_ + 1) != '.') {
            ++run_;
            TakeDigits();
        }
        if (Cur() == 'e' || Cur() == 'E') {
            ++run_;
            if (Cur() == '+' || Cur() == '-') ++run_;
            TakeDigits();
        }
    }
    // The bytes of the language's identifier class from the scan position.
    void TakeIdentifierBytes() {
        const std::array<bool, 256>& identifier = Derived::Tables().Identifier;
        while (identifier[Cur()]) ++run_;
    }
    size_t TokenLength() const { return static_cast<size_t>(run_ - tokenPos_); }

    // The word at the scan position as an identifier or keyword of table;
    // returns the entry found (nullptr for a plain identifier).
    const TVorKeywordTable::Entry* ScanWord(const TVorKeywordTable& table, int32_t identifierKind) {
        int32_t len = 0;
        const TVorKeywordTable::Entry* e = table.Find(line_ + run_, len);
        tokenKind_ = e != nullptr ? e->Kind : identifierKind;
        wordLen_ = len;
        // The token is the whole word even where the identifier bytes go on
        // past what the hash weighs.
        run_ += len;
        TakeIdentifierBytes();
        if (e != nullptr && e->Tag != 0) Self().KeywordFound(*e);
        return e;
    }

    // --- the shared handlers --------------------------------------------
    // At the line's end the scan stays (the line is exhausted); a NUL byte
    // inside the line is a one-byte token of the null kind.
    void NullProc() {
        tokenKind_ = Derived::kNullKind;
        if (run_ < lineLen_) ++run_;
    }
    void SpaceProc() {
        tokenKind_ = Derived::kSpaceKind;
        const char* p = line_ + run_ + 1;
        while (kScaffoldSpaceBytes[static_cast<uint8_t>(*p)]) ++p;
        run_ = static_cast<int32_t>(p - line_);
    }
    void LFProc() {
        tokenKind_ = Derived::kSpaceKind;
        ++run_;
    }
    void CRProc() {
        tokenKind_ = Derived::kSpaceKind;
        ++run_;
        if (Cur() == 10) ++run_;
    }
    // Hands a line-stop byte to its end handler (constructs that resume on
    // an empty line or at the line end).
    void LineStopProc() {
        switch (Cur()) {
            case 0: NullProc(); break;
            case 10: LFProc(); break;
            default: CRProc(); break;
        }
    }
    void UnknownProc() {
        tokenKind_ = Derived::kUnknownKind;
        ++run_;
        for (;;) {
            const uint8_t c = Cur();
            if (c == 0) break;
            if ((c >= 128 && c <= 191) || unknownClass_[c]) ++run_;
            else break;
        }
    }
    void OperatorProc() {
        const uint8_t lead = Cur();
        tokenKind_ = operatorKind_[lead];
        for (std::string_view op : operators_[lead]) {
            if (StartsWithAt(run_, op)) {
                run_ += static_cast<int32_t>(op.size());
                return;
            }
        }
        ++run_;
    }

    // Scanner state of the current line (see the header note).
    const char* line_ = "";
    int32_t lineLen_ = 0;
    int32_t run_ = 0;
    int32_t tokenPos_ = 0;
    int32_t tokenKind_ = 0;
    int32_t wordLen_ = 0;
    // The language's state at the scan position; all it carries over lines.
    uint32_t range_ = 0;

private:
    void ClassifyHandlers() {
        for (size_t c = 0; c < 256; ++c) unknownClass_[c] = handlers_[c] == &TVorLanguageHighlighter::UnknownProc;
    }

    std::array<Handler, 256> handlers_{};
    std::array<bool, 256> unknownClass_{};
    std::array<std::vector<std::string_view>, 256> operators_{};
    std::array<int32_t, 256> operatorKind_{};
    static constexpr int32_t kMaxKinds = 64;
    std::array<TVorHighlighterAttributes*, kMaxKinds> kindAttributes_{};
    std::array<TVorHighlighterAttributes*, static_cast<size_t>(dakVariable) + 1> defaultAttributes_{};
};

}  // namespace vor
