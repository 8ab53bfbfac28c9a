/*
 * Checks a clipboard wrapper against the real Qt clipboard, mostly once for each of its two
 * channels. Writes between Open and Close are gathered and published together, while a write
 * outside such a bracket replaces the content at once. Custom formats are registered by name first
 * and then used by number. Content can also be provided lazily: a producer is called on request
 * for as long as its token lives and nobody else has written to the channel.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace vor {
namespace {

const TVorClipboardChannel kChannels[] = {TVorClipboardChannel::cbClipboard,
                                          TVorClipboardChannel::cbPrimarySelection};

// The parameter is the channel, so each TEST_P below runs on both of them.
class ClipboardChannels : public ::testing::TestWithParam<TVorClipboardChannel> {};

// Registering the same name again returns the same number. An empty name gives 0, and a number
// that was not handed out for a name, such as cfText, has an empty name.
TEST(ClipboardFormats, NamesRegisterOncePerRun) {
    const auto tagged = RegisterClipboardFormat("Application/X-Vor-VorEdit-Tagged");
    const auto column = RegisterClipboardFormat("MSDEVColumnSelect");
    EXPECT_GE(tagged, 0xC000u);
    EXPECT_NE(tagged, column);
    EXPECT_EQ(RegisterClipboardFormat("Application/X-Vor-VorEdit-Tagged"), tagged);
    EXPECT_EQ(ClipboardFormatName(tagged), "Application/X-Vor-VorEdit-Tagged");
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(ClipboardFormatName(cfText), "");
    EXPECT_EQ(ClipboardFormatName(0xFFFFFFu), "");
}

TEST_P(ClipboardChannels, TextAndNamedFormatsRoundTrip) {
    TVorClipboard cb(GetParam());
    const auto tagged = RegisterClipboardFormat("Application/X-Vor-VorEdit-Tagged");
    const auto marker = RegisterClipboardFormat("Borland IDE Block Type");
    // The explicit length keeps the zero bytes; built from the bare literal, the string would stop
    // after its first byte.
    const std::string payload("\x02\x00\x04\x00\x00\x00\x03\x00\x00\x00\x00\xFF", 12);
    // Without the bracket each AddFormat would be a write of its own and would replace the text
    // set before it.
    cb.Open();
    cb.SetAsText("abc \xC3\xA4\xE2\x82\xAC");
    EXPECT_TRUE(cb.AddFormat(tagged, payload));
    EXPECT_TRUE(cb.AddFormat(marker, std::string(1, '\x02')));
    cb.Close();

    // A second object reads the content back, which shows that it reached the channel and is not
    // just kept in the writer.
    TVorClipboard reader(GetParam());
    EXPECT_TRUE(reader.HasText());
    EXPECT_EQ(reader.AsText(), "abc \xC3\xA4\xE2\x82\xAC");
    EXPECT_TRUE(reader.HasFormat(tagged));
    EXPECT_EQ(reader.GetFormat(tagged), payload);  // zero bytes and all
    EXPECT_EQ(reader.GetFormat(marker), std::string(1, '\x02'));
    EXPECT_FALSE(reader.HasFormat(RegisterClipboardFormat("MSDEVColumnSelect")));
    // A missing format gives nullopt, which a caller can tell from a format that is present but
    // empty.
    EXPECT_EQ(reader.GetFormat(RegisterClipboardFormat("MSDEVColumnSelect")), std::nullopt);
}

TEST_P(ClipboardChannels, AWriteOutsideABracketReplacesTheContent) {
    TVorClipboard cb(GetParam());
    const auto tagged = RegisterClipboardFormat("Application/X-Vor-VorEdit-Tagged");
    cb.Open();
    cb.SetAsText("old");
    cb.AddFormat(tagged, "data");
    cb.Close();
    cb.SetAsText("new");
    EXPECT_EQ(cb.AsText(), "new");
    // The tagged data belonged to the old content and must not survive next to text it does not
    // describe.
    EXPECT_FALSE(cb.HasFormat(tagged));
    cb.Clear();
    EXPECT_FALSE(cb.HasText());
    EXPECT_EQ(cb.AsText(), "");
}

// Brackets nest, and the inner Close publishes nothing. Reading while a bracket is open gives the
// published content, not the text waiting to be written.
TEST_P(ClipboardChannels, NothingChangesUntilTheOutermostClose) {
    TVorClipboard cb(GetParam());
    cb.SetAsText("before");
    cb.Open();
    cb.Open();
    cb.SetAsText("after");
    cb.Close();
    EXPECT_EQ(cb.AsText(), "before");
    cb.Close();
    EXPECT_EQ(cb.AsText(), "after");
    cb.Close();  // unbalanced: ignored
    EXPECT_EQ(cb.AsText(), "after");
}

TEST_P(ClipboardChannels, UnknownFormatsAreRefused) {
    TVorClipboard cb(GetParam());
    EXPECT_FALSE(cb.AddFormat(cfText, "x"));
    // The number lies in the range of registered formats, but no name was registered for it.
    EXPECT_FALSE(cb.AddFormat(0xC000u + 100000u, "x"));
    EXPECT_FALSE(cb.HasFormat(0));
}

TEST_P(ClipboardChannels, ProvidedContentIsProducedOnRequestWhileTheTokenLives) {
    TVorClipboard cb(GetParam());
    const auto tagged = RegisterClipboardFormat("Application/X-Vor-VorEdit-Tagged");
    int produced = 0;
    // Provide announces the formats without producing any data. The producer then receives the
    // format asked for, so one closure serves both the text and the tagged data.
    auto token = cb.Provide({{cfText, tagged}, [&](TVorClipboardFormat f) {
                                 ++produced;
                                 return f == cfText ? std::string("sel") : std::string("\x01\x00", 2);
                             }});
    EXPECT_EQ(produced, 0);
    EXPECT_TRUE(cb.HoldsProvision(token));
    EXPECT_TRUE(cb.HasText());
    EXPECT_EQ(cb.AsText(), "sel");
    EXPECT_EQ(cb.GetFormat(tagged), std::string("\x01\x00", 2));
    // This is a lower bound because one read may ask the producer more than once.
    EXPECT_GE(produced, 2);
    token.reset();
    // The producer is gone: the formats read as empty, nothing is called.
    const int before = produced;
    EXPECT_EQ(cb.AsText(), "");
    EXPECT_EQ(produced, before);
}

TEST_P(ClipboardChannels, AnotherWriterEndsTheProvision) {
    TVorClipboard cb(GetParam());
    auto token = cb.Provide({{cfText}, [](TVorClipboardFormat) { return std::string("x"); }});
    TVorClipboard other(GetParam());
    other.SetAsText("other");
    // The token still exists here, but holding it is not enough: the channel's content now comes
    // from another writer.
    EXPECT_FALSE(cb.HoldsProvision(token));
    EXPECT_EQ(cb.AsText(), "other");
}

// A TEST_P suite runs nothing until it is instantiated with values.
INSTANTIATE_TEST_SUITE_P(BothChannels, ClipboardChannels, ::testing::ValuesIn(kChannels));

TEST(Clipboard, TheChannelsAreSeparate) {
    TVorClipboard clip(TVorClipboardChannel::cbClipboard);
    TVorClipboard sel(TVorClipboardChannel::cbPrimarySelection);
    clip.SetAsText("clipboard");
    sel.SetAsText("selection");
    EXPECT_EQ(clip.AsText(), "clipboard");
    EXPECT_EQ(sel.AsText(), "selection");
}

TEST(Clipboard, DataFromAnotherProgramIsReadAsItIs) {
    // Another program's text with a marker format of the wrong size.
    auto* data = new QMimeData;
    data->setText(QStringLiteral("foreign"));
    data->setData(QStringLiteral("Borland IDE Block Type"), QByteArray("\x02\x02", 2));
    // The clipboard takes ownership of the data object, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(data);
    TVorClipboard cb;
    EXPECT_EQ(cb.AsText(), "foreign");
    // Both bytes come back although this program writes a single one under that name; judging the
    // size is left to the caller.
    EXPECT_EQ(cb.GetFormat(RegisterClipboardFormat("Borland IDE Block Type")), std::string("\x02\x02", 2));
}

}  // namespace
}  // namespace vor
