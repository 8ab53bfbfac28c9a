// The editor's clipboard payload through the toolkit's clipboard channels:
// what a copy writes is what a paste reads, on both channels.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include "model/clipboard_stream.h"
#include "platform/clipboard.h"

namespace vor {
namespace {

// The parameterized tests below run once for each entry, so the two channels are held to the same
// behaviour.
const TVorClipboardChannel kChannels[] = {TVorClipboardChannel::cbClipboard,
                                          TVorClipboardChannel::cbPrimarySelection};

class ClipboardStreamOnChannels : public ::testing::TestWithParam<TVorClipboardChannel> {};

TEST_P(ClipboardStreamOnChannels, AColumnBlockComesBackAsAColumnBlock) {
    TVorClipboard clipboard(GetParam());
    TVorClipboardStream copy;
    copy.SetInternalText("abc");
    copy.SetSelectionMode(TVorSelectionMode::smColumn);
    EXPECT_TRUE(copy.WriteToClipboard(clipboard));

    // A second clipboard object on the same channel makes sure the data comes from the channel and
    // not from the writer's object.
    TVorClipboard reader(GetParam());
    EXPECT_EQ(reader.AsText(), "abc");
    // Two records, each a 16-bit tag and a 32-bit length, low byte first, then the data: tag 2
    // holds the text length 3, tag 3 the column mode 2. The size 17 is given because the bytes
    // contain zeros, at which a plain C string would end.
    EXPECT_EQ(reader.GetFormat(TVorClipboardStream::ClipboardFormatId()),
              std::string("\x02\x00\x04\x00\x00\x00\x03\x00\x00\x00\x03\x00\x01\x00\x00\x00\x02", 17));
    EXPECT_EQ(reader.GetFormat(TVorClipboardStream::ColumnSelectFormatId()), std::string("\x02"));
    EXPECT_EQ(reader.GetFormat(TVorClipboardStream::BlockTypeFormatId()), std::string("\x02"));

    TVorClipboardStream paste;
    EXPECT_TRUE(paste.ReadFromClipboard(reader));
    ASSERT_TRUE(paste.TextData().has_value());
    EXPECT_EQ(std::string(*paste.TextData()), "abc");
    EXPECT_EQ(paste.GetSelectionMode(), TVorSelectionMode::smColumn);
}

TEST_P(ClipboardStreamOnChannels, ProvidedSelectionIsReadAsTheTaggedText) {
    // The primary selection offered lazily, as the editor does while it
    // holds a selection.
    TVorClipboard channel(GetParam());
    // The function answers by format: bare text for cfText, otherwise a payload that carries the
    // text in a record of its own along with the line mode.
    auto token = channel.Provide({{cfText, TVorClipboardStream::ClipboardFormatId()}, [](TVorClipboardFormat f) {
                                      if (f == cfText) return std::string("line");
                                      TVorClipboardStream s;
                                      s.SetSelectionMode(TVorSelectionMode::smLine);
                                      s.SetText("line");
                                      return s.GetMemory();
                                  }});
    TVorClipboardStream paste;
    EXPECT_TRUE(paste.ReadFromClipboard(channel));
    ASSERT_TRUE(paste.TextData().has_value());
    // Compared as C strings, so only up to the first zero byte.
    EXPECT_STREQ(std::string(*paste.TextData()).c_str(), "line");
    EXPECT_EQ(paste.GetSelectionMode(), TVorSelectionMode::smLine);
}

INSTANTIATE_TEST_SUITE_P(BothChannels, ClipboardStreamOnChannels, ::testing::ValuesIn(kChannels));

TEST(ClipboardStreamForeign, PlainTextWithTheColumnMarkerPastesAsColumn) {
    auto* data = new QMimeData;
    data->setText(QStringLiteral("xy"));
    // The marker's presence decides, not its content: one zero byte is enough for column mode,
    // with no tagged payload on the clipboard.
    data->setData(QStringLiteral("MSDEVColumnSelect"), QByteArray(1, '\0'));
    // The Qt clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    TVorClipboard clipboard;
    TVorClipboardStream paste;
    EXPECT_TRUE(paste.ReadFromClipboard(clipboard));
    ASSERT_TRUE(paste.TextData().has_value());
    EXPECT_EQ(std::string(*paste.TextData()), "xy");
    EXPECT_EQ(paste.GetSelectionMode(), TVorSelectionMode::smColumn);
}

}  // namespace
}  // namespace vor
