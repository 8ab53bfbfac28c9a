// The clipboard payload: round trips of every record kind through a
// clipboard, the exact bytes of a column copy, the column markers of other
// editors, a table of corrupt payloads and mutated payloads that must never
// read outside the data.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/range_error.h"
#include "model/clipboard_stream.h"

namespace vor {
namespace {

// A clipboard in memory with the toolkit layer's operations.
class TFakeClipboard {
public:
    int OpenCount = 0;
    int CloseCount = 0;
    // Makes AddFormat fail while plain text is still accepted.
    bool RefuseFormats = false;
    // No text and an empty text are different states here: HasFormat tells them apart, AsText does
    // not.
    std::optional<std::string> Text;
    std::map<TVorClipboardFormat, std::string> Formats;

    void Open() {
        // Only the outermost Open empties the clipboard, so a nested one keeps what has been added
        // so far.
        if (depth_++ == 0) {
            Text.reset();
            Formats.clear();
        }
        ++OpenCount;
    }
    void Close() {
        --depth_;
        ++CloseCount;
    }
    bool HasFormat(TVorClipboardFormat f) const { return f == cfText ? Text.has_value() : Formats.count(f) != 0; }
    std::optional<std::string> GetFormat(TVorClipboardFormat f) const {
        auto it = Formats.find(f);
        if (it == Formats.end()) return std::nullopt;
        return it->second;
    }
    bool AddFormat(TVorClipboardFormat f, std::string_view data) {
        // Plain text has its own slot and enters through SetAsText, so cfText is refused here and
        // does not get into the map this way.
        if (RefuseFormats || f == cfText) return false;
        Formats[f] = std::string(data);
        return true;
    }
    std::string AsText() const { return Text.value_or(""); }
    void SetAsText(std::string_view text) { Text = std::string(text); }

private:
    int depth_ = 0;
};

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Builds one payload record: tag and length with the low byte first, then the data. The length is
// taken as given and not checked against the data, which lets a test declare a wrong one.
// Record(3, -1, "") gives 3, 0 and four bytes of 0xFF.
std::string Record(int16_t tag, int32_t length, const std::string& data) {
    std::string s;
    s.push_back(static_cast<char>(tag & 0xFF));
    s.push_back(static_cast<char>((tag >> 8) & 0xFF));
    // Made unsigned so that the bytes of a negative length can be shifted out one by one.
    const auto l = static_cast<uint32_t>(length);
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((l >> (8 * i)) & 0xFF));
    return s + data;
}

const TVorClipboardFormat kTagged = TVorClipboardStream::ClipboardFormatId();

// Other programs look the formats up by these exact names, so changing one would end the exchange
// with them.
TEST(ClipboardStream, FormatNames) {
    EXPECT_EQ(ClipboardFormatName(TVorClipboardStream::ClipboardFormatId()), "Application/X-Vor-VorEdit-Tagged");
    EXPECT_EQ(ClipboardFormatName(TVorClipboardStream::ColumnSelectFormatId()), "MSDEVColumnSelect");
    EXPECT_EQ(ClipboardFormatName(TVorClipboardStream::BlockTypeFormatId()), "Borland IDE Block Type");
}

TEST(ClipboardStream, ColumnCopyOfAbc) {
    TFakeClipboard cb;
    {
        // The writing stream is gone before the paste begins, so the paste can draw only on the
        // clipboard.
        TVorClipboardStream s;
        s.SetInternalText("abc");
        s.SetSelectionMode(smColumn);
        // The text is not in the payload; it travels as plain text. Record 2 holds its length 3 in
        // four bytes, and record 3 holds the mode 2 in one byte: 6 + 4 + 6 + 1 = 17 bytes.
        EXPECT_EQ(s.GetMemory(), Bytes({2, 0, 4, 0, 0, 0, 3, 0, 0, 0, 3, 0, 1, 0, 0, 0, 2}));
        EXPECT_TRUE(s.WriteToClipboard(cb));
    }
    EXPECT_EQ(cb.OpenCount, cb.CloseCount);
    EXPECT_EQ(cb.Text, "abc");
    EXPECT_EQ(cb.Formats[TVorClipboardStream::ColumnSelectFormatId()], "\x02");
    EXPECT_EQ(cb.Formats[TVorClipboardStream::BlockTypeFormatId()], "\x02");
    TVorClipboardStream paste;
    EXPECT_TRUE(paste.ReadFromClipboard(cb));
    ASSERT_TRUE(paste.TextData());
    EXPECT_EQ(*paste.TextData(), "abc");
    EXPECT_EQ(paste.GetSelectionMode(), smColumn);
    // The text did arrive as plain text, but it counts as tagged because the stored length matches
    // it.
    EXPECT_FALSE(paste.TextIsPlain());
}

TEST(ClipboardStream, RoundTripOfEveryRecordKind) {
    // The zero bytes and the bytes above 0x7F show that tag data is kept by length and not as a C
    // string.
    const std::string folds = Bytes({0, 1, 2, 0xFF, 0x80, 0}) + "fold data";
    for (const TVorSelectionMode mode : {smNormal, smLine, smColumn}) {
        for (const bool asRecord : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + (asRecord ? " text record" : " plain text"));
            const std::string text = std::string("line 1\r\nline \0 2 \xC3\xA4", 18);
            TFakeClipboard cb;
            TVorClipboardStream s;
            if (asRecord)
                s.SetText(text);
            else
                s.SetInternalText(text);
            s.SetSelectionMode(mode);
            s.AddTag(VorClipTagFolds, folds);
            EXPECT_TRUE(s.WriteToClipboard(cb));
            // SetText stores the text in a record and leaves the plain text slot unset;
            // SetInternalText does the opposite. The reader has to give back the same text, mode
            // and folds either way.
            EXPECT_EQ(cb.Text.has_value(), !asRecord);
            TVorClipboardStream p;
            EXPECT_TRUE(p.ReadFromClipboard(cb));
            ASSERT_TRUE(p.TextData());
            EXPECT_EQ(*p.TextData(), text);
            EXPECT_EQ(p.GetSelectionMode(), mode);
            ASSERT_TRUE(p.GetTag(VorClipTagFolds));
            EXPECT_EQ(*p.GetTag(VorClipTagFolds), folds);
            EXPECT_EQ(p.GetTagLen(VorClipTagFolds), static_cast<int32_t>(folds.size()));
            // A tag that was not written reads as a null pointer with length 0, not as an error.
            EXPECT_EQ(p.GetTagPointer(99), nullptr);
            EXPECT_EQ(p.GetTagLen(99), 0);
        }
    }
}

TEST(ClipboardStream, PlainTextReplacedByAnotherProgram) {
    TFakeClipboard cb;
    TVorClipboardStream s;
    s.SetInternalText("abc");
    s.SetSelectionMode(smLine);
    s.AddTag(VorClipTagFolds, "folds");
    s.WriteToClipboard(cb);
    // Only the plain text changes; the old payload stays beside it. Its length record says 3 while
    // the new text has 10 bytes, so the payload is taken as stale: the line mode and the folds are
    // dropped and the text counts as plain.
    cb.Text = "other text";
    TVorClipboardStream p;
    EXPECT_TRUE(p.ReadFromClipboard(cb));
    EXPECT_EQ(*p.TextData(), "other text");
    EXPECT_TRUE(p.TextIsPlain());
    EXPECT_EQ(p.GetSelectionMode(), smNormal);
    EXPECT_FALSE(p.GetTag(VorClipTagFolds));
}

TEST(ClipboardStream, ColumnMarkersOfOtherPrograms) {
    struct Case {
        const char* name;
        bool msdev;
        std::optional<std::string> borland;
        TVorSelectionMode mode;
    };
    // The Borland marker counts only as exactly one byte of value 2; a second byte or none leaves
    // the mode normal.
    const Case cases[] = {
        {"none", false, std::nullopt, smNormal},
        {"MSDEVColumnSelect", true, std::nullopt, smColumn},
        {"Borland block type 2", false, std::string("\x02"), smColumn},
        {"Borland block type 1", false, std::string("\x01"), smNormal},
        {"Borland block type too long", false, std::string("\x02\x02"), smNormal},
        {"Borland block type empty", false, std::string(), smNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeClipboard cb;
        cb.Text = "xyz";
        // Even empty data is enough for this marker, since its presence alone decides.
        if (c.msdev) cb.Formats[TVorClipboardStream::ColumnSelectFormatId()] = "";
        if (c.borland) cb.Formats[TVorClipboardStream::BlockTypeFormatId()] = *c.borland;
        TVorClipboardStream p;
        EXPECT_TRUE(p.ReadFromClipboard(cb));
        EXPECT_EQ(*p.TextData(), "xyz");
        EXPECT_EQ(p.GetSelectionMode(), c.mode);
    }
}

TEST(ClipboardStream, WriteReportsTheRefusedPayloadAndStillCloses) {
    TFakeClipboard cb;
    cb.RefuseFormats = true;
    TVorClipboardStream s;
    s.SetInternalText("abc");
    // The plain text is still accepted here, so the false result comes from the refused formats.
    // The counts below check that a refusal does not leave the clipboard open.
    EXPECT_FALSE(s.WriteToClipboard(cb));
    EXPECT_EQ(cb.OpenCount, 1);
    EXPECT_EQ(cb.CloseCount, 1);
    // Nothing on the clipboard: nothing to paste but an empty text.
    TFakeClipboard empty;
    TVorClipboardStream p;
    // Reading an empty clipboard succeeds, and the text is present but empty, so a caller need not
    // treat it as a failure.
    EXPECT_TRUE(p.ReadFromClipboard(empty));
    EXPECT_EQ(*p.TextData(), "");
}

TEST(ClipboardStream, CorruptPayloads) {
    // The declared length of a text record includes its closing zero byte, hence 4 for three
    // letters.
    const std::string text = Record(1, 4, std::string("abc\0", 4));
    struct Case {
        const char* name;
        std::string payload;
        bool throws;                        // reading raises EVorEditError
        std::optional<std::string> pasted;  // else: the text to paste
        TVorSelectionMode mode;
    };
    // A negative length, or a text record past the end, raises the error; -6 would lead from
    // behind the six-byte header back to the same record. Another record past the end only stops
    // the reading, and the plain text is used. The last byte of a text record is dropped whatever
    // it is, so "abc" with length 3 gives "ab", while a text record of length 0 counts as no text.
    const Case cases[] = {
        {"negative length", Record(3, -1, ""), true, std::nullopt, smNormal},
        {"negative length before the text", Record(4, -6, "") + text, true, std::nullopt, smNormal},
        {"text record runs past the end", Record(1, 100, "abc"), true, std::nullopt, smNormal},
        {"text length near 2^31", Record(1, 0x7FFFFFFF, "abc"), true, std::nullopt, smNormal},
        {"truncated header", Bytes({1, 0, 4}), false, std::string("plain"), smNormal},
        {"other record runs past the end", Record(4, 50, "xx"), false, std::string("plain"), smNormal},
        {"text without its zero byte", Record(1, 3, "abc"), false, std::string("ab"), smNormal},
        {"empty text record", Record(1, 0, ""), false, std::string("plain"), smNormal},
        {"text of one zero byte", Record(1, 1, std::string(1, '\0')), false, std::string(), smNormal},
        {"zero byte inside the text", Record(1, 4, std::string("a\0b\0", 4)), false, std::string("a\0b", 3), smNormal},
        {"selection mode out of range", text + Record(3, 1, "\x07"), false, std::string("abc"), smNormal},
        {"selection mode smCurrent", text + Record(3, 1, "\x03"), false, std::string("abc"), smNormal},
        {"selection mode without its byte", text + Record(3, 0, ""), false, std::string("abc"), smNormal},
        {"selection mode record too long", text + Record(3, 2, "\x01\x09"), false, std::string("abc"), smLine},
        {"length record too short", Record(2, 2, Bytes({5, 0})) + Record(3, 1, "\x02"), false,
         std::string("plain"), smNormal},
        {"length record with the right value", Record(2, 4, Bytes({5, 0, 0, 0})) + Record(3, 1, "\x01"), false,
         std::string("plain"), smLine},
        {"length record with a negative value", Record(2, 4, Bytes({0xFB, 0xFF, 0xFF, 0xFF})) + Record(3, 1, "\x01"),
         false, std::string("plain"), smNormal},
        {"empty payload", "", false, std::string("plain"), smNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeClipboard cb;
        // Five bytes long, which is what the length records in the table are measured against: 5
        // lets the line mode through, while -5 and a two-byte record leave the mode normal.
        cb.Text = "plain";
        cb.Formats[kTagged] = c.payload;
        TVorClipboardStream p;
        if (c.throws) {
            // Caught by hand and not with EXPECT_THROW, because the message is checked too.
            try {
                p.ReadFromClipboard(cb);
                ADD_FAILURE() << "no error";
            } catch (const EVorEditError& e) {
                EXPECT_STREQ(e.what(), "Clipboard read operation failed, data corrupt");
            }
            // After an error the stream's text and mode are not looked at.
            continue;
        }
        EXPECT_TRUE(p.ReadFromClipboard(cb));
        ASSERT_TRUE(p.TextData());
        EXPECT_EQ(*p.TextData(), *c.pasted);
        EXPECT_EQ(p.GetSelectionMode(), c.mode);
    }
}

// Mutated payloads: whatever the bytes, a read either succeeds with data
// inside the payload or raises EVorEditError; the sanitizers catch any read
// outside it.
TEST(ClipboardStream, MutatedPayloadsNeverReadOutside) {
    // The fixed seed gives the same mutations on each run, so a failure can be repeated.
    std::mt19937 rng(4711);
    TVorClipboardStream seed;
    seed.SetText("some text\r\nover lines");
    seed.SetSelectionMode(smColumn);
    seed.AddTag(VorClipTagFolds, "fold records");
    const std::string original = seed.GetMemory();
    int errors = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string payload = original;
        // One to four edits: the remainder is 0 to 3.
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 4) {
                case 0:
                    // An earlier edit may have cut the payload down to nothing, and a remainder by
                    // size 0 is undefined.
                    if (!payload.empty()) payload[rng() % payload.size()] = static_cast<char>(rng());
                    break;
                case 1:
                    if (!payload.empty()) payload.resize(rng() % payload.size());
                    break;
                case 2: payload.insert(rng() % (payload.size() + 1), 1, static_cast<char>(rng())); break;
                default:
                    // Overwrites four bytes at offset 2, which is a record's length if the
                    // position happens to be a record start. The last position is the size less 6,
                    // so the last byte written is the final one: with 6 bytes the position is 0
                    // and bytes 2 to 5 change.
                    if (payload.size() >= 6) {
                        const size_t at = rng() % (payload.size() - 5);
                        for (int k = 0; k < 4; ++k) payload[at + 2 + static_cast<size_t>(k)] = static_cast<char>(rng());
                    }
                    break;
            }
        }
        TFakeClipboard cb;
        // Reading is tried both with a plain text to fall back on and with an empty one.
        cb.Text = (rng() % 2) ? "plain" : "";
        cb.Formats[kTagged] = payload;
        TVorClipboardStream p;
        try {
            p.ReadFromClipboard(cb);
            const std::optional<std::string_view> text = p.TextData();
            // A read that does not raise must leave a text, even if it is empty.
            ASSERT_TRUE(text);
            const std::string copy(*text);  // touches every byte
            (void)p.GetSelectionMode();
            if (const auto folds = p.GetTag(VorClipTagFolds)) {
                const std::string f(*folds);
                // Tag data lies inside the payload, so it cannot be longer than the payload.
                EXPECT_LE(f.size(), payload.size());
            }
        } catch (const EVorEditError&) {
            // Raising this error is a valid outcome; an exception of another type would fail the
            // test.
            ++errors;
        }
    }
    // At least one payload has to be rejected, or the rounds would not have reached the error
    // path.
    EXPECT_GT(errors, 0);
}

}  // namespace
}  // namespace vor
