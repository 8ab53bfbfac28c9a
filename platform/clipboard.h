#pragma once
// The clipboard as the editor uses it: two channels (the clipboard and the
// primary selection), each holding plain text and binary data under named
// formats. Named formats travel as MIME types with exactly their names.
//
// Writing: between Open and Close the calls collect a new content that Close
// puts on the channel in one piece (replacing what was there); a call outside
// Open/Close is its own bracket. Reading always sees the channel's current
// content.
//
// A platform without a primary selection (some Wayland compositors, the
// offscreen platform) gets one kept inside the program, so that pasting the
// selection with the middle button still works between our own windows.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clipboard_format.h"

namespace vor {

enum class TVorClipboardChannel : uint8_t { cbClipboard, cbPrimarySelection };

// Formats are the numbers of base/clipboard_format.h: cfText is the plain
// text, named formats travel as MIME types with exactly their names.

// Content supplied on request: the formats offered and the function that
// produces one of them (cfText as UTF-8) when a reader asks. The provision
// lasts while the returned token is held; once it is dropped the lazy
// formats read as empty.
struct TVorClipboardProvider {
    std::vector<TVorClipboardFormat> Formats;
    std::function<std::string(TVorClipboardFormat)> Produce;
};
using TVorClipboardProvisionToken = std::shared_ptr<void>;

class TVorClipboard {
public:
    explicit TVorClipboard(TVorClipboardChannel channel = TVorClipboardChannel::cbClipboard);
    ~TVorClipboard();
    TVorClipboard(const TVorClipboard&) = delete;
    TVorClipboard& operator=(const TVorClipboard&) = delete;

    TVorClipboardChannel Channel() const { return channel_; }
    // Whether the platform itself has this channel (otherwise it is kept in
    // the program).
    bool IsSystemChannel() const;

    // Reading.
    bool HasFormat(TVorClipboardFormat format) const;
    bool HasText() const { return HasFormat(cfText); }
    std::string AsText() const;
    // The data of a format; nullopt when the channel does not hold it.
    std::optional<std::string> GetFormat(TVorClipboardFormat format) const;

    // Writing.
    void Open();
    void Close();
    bool IsOpen() const { return openCount_ > 0; }
    // Empties the channel.
    void Clear();
    void SetAsText(std::string_view text);
    // Adds a named format's data; false for cfText or an unregistered number.
    bool AddFormat(TVorClipboardFormat format, std::string_view data);
    // Puts content on the channel that is produced only when asked for.
    // Replaces the channel's content (not inside Open/Close).
    TVorClipboardProvisionToken Provide(TVorClipboardProvider provider);
    // Whether the channel still holds what the given provision put there.
    bool HoldsProvision(const TVorClipboardProvisionToken& token) const;

private:
    struct TPending;
    void Commit();

    TVorClipboardChannel channel_;
    int openCount_ = 0;
    std::unique_ptr<TPending> pending_;
};

}  // namespace vor
