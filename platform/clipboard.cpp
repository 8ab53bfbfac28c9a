/*
 * Reads and writes one clipboard channel, through Qt where the application offers it, else, for
 * the primary selection, through a slot inside the program. Writes between Open and Close gather
 * in pending_, and the outermost Close replaces the channel's content in one step. Reads look at
 * the channel itself, so they do not see gathered content before that. Provide goes straight to
 * the channel with data that is produced only when read.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QStringList>


namespace vor {
namespace {

// An empty result stands for a format without a name; callers treat it as not available.
QString MimeOf(TVorClipboardFormat format) {
    if (format == cfText) {
        return QStringLiteral("text/plain");
    }
    return QString::fromStdString(ClipboardFormatName(format));
}

QByteArray ToBytes(std::string_view s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// Content produced when a reader asks for it.
class TLazyMimeData : public QMimeData {
public:
    // Formats are read once, here. formats_ and numbers_ run in parallel: a MIME name's index
    // finds its format number, so duplicates are left out of both.
    explicit TLazyMimeData(std::weak_ptr<TVorClipboardProvider> provider) : provider_(std::move(provider)) {
        if (const auto p = provider_.lock()) {
            for (TVorClipboardFormat f : p->Formats) {
                const QString mime = MimeOf(f);
                if (!mime.isEmpty() && !formats_.contains(mime)) {
                    formats_.append(mime);
                    numbers_.push_back(f);
                }
            }
        }
    }
    // An identity to compare with, not a pointer to follow; the provider may be gone.
    const void* Owner() const { return owner_; }
    void SetOwner(const void* owner) { owner_ = owner; }

    bool hasFormat(const QString& mime) const override { return formats_.contains(mime); }
    QStringList formats() const override { return formats_; }

protected:
    // Qt calls this when a reader asks for content. Once the provider is destroyed the formats are
    // still listed, but reading them yields an invalid value.
    QVariant retrieveData(const QString& mime, QMetaType type) const override {
        const qsizetype i = formats_.indexOf(mime);
        const auto p = provider_.lock();
        if (i < 0 || !p || !p->Produce) {
            return QVariant();
        }
        const std::string data = p->Produce(numbers_[static_cast<size_t>(i)]);
        // Text is handed over as a string when Qt asks for one, and as the raw UTF-8 bytes
        // otherwise.
        if (numbers_[static_cast<size_t>(i)] == cfText && type.id() == QMetaType::QString) {
            return QString::fromUtf8(data.data(), static_cast<qsizetype>(data.size()));
        }
        return ToBytes(data);
    }

private:
    std::weak_ptr<TVorClipboardProvider> provider_;
    QStringList formats_;
    std::vector<TVorClipboardFormat> numbers_;
    const void* owner_ = nullptr;
};

// The primary selection of a platform that has none.
struct TInProgramSelection {
    std::unique_ptr<QMimeData> data;
};

// One static slot, so all clipboard objects on the primary selection share it.
TInProgramSelection& InProgramSelection() {
    static TInProgramSelection selection;
    return selection;
}

QClipboard* SystemClipboard() {
    // Qt's clipboard needs a QGuiApplication; with a plain QCoreApplication, or none, there is no
    // system clipboard.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    return QGuiApplication::clipboard();
}

}  // namespace

struct TVorClipboard::TPending {
    // Starts as empty content, so Open and Close with nothing between them still replace what the
    // channel held.
    std::unique_ptr<QMimeData> data = std::make_unique<QMimeData>();
};

TVorClipboard::TVorClipboard(TVorClipboardChannel channel) : channel_(channel) {}

TVorClipboard::~TVorClipboard() = default;

namespace {

bool SystemHas(TVorClipboardChannel channel) {
    QClipboard* cb = SystemClipboard();
    if (cb == nullptr) {
        return false;
    }
    return channel == TVorClipboardChannel::cbClipboard || cb->supportsSelection();
}

// The result is borrowed from Qt or from the slot and may be destroyed by the next write, so use
// it at once. Null means there is nothing to read.
const QMimeData* CurrentData(TVorClipboardChannel channel) {
    if (SystemHas(channel)) {
        return SystemClipboard()->mimeData(channel == TVorClipboardChannel::cbClipboard ? QClipboard::Clipboard
                                                                                         : QClipboard::Selection);
    }
    if (channel == TVorClipboardChannel::cbPrimarySelection) {
        return InProgramSelection().data.get();
    }
    return nullptr;
}

// Puts `data` on the channel, which takes it over.
void SetCurrentData(TVorClipboardChannel channel, std::unique_ptr<QMimeData> data) {
    if (SystemHas(channel)) {
        // setMimeData takes ownership, hence the release.
        SystemClipboard()->setMimeData(data.release(), channel == TVorClipboardChannel::cbClipboard
                                                           ? QClipboard::Clipboard
                                                           : QClipboard::Selection);
        return;
    }
    // Without a system clipboard, cbClipboard has nowhere to keep the content, and it is destroyed
    // on return.
    if (channel == TVorClipboardChannel::cbPrimarySelection) {
        InProgramSelection().data = std::move(data);
    }
}

}  // namespace

bool TVorClipboard::IsSystemChannel() const { return SystemHas(channel_); }

bool TVorClipboard::HasFormat(TVorClipboardFormat format) const {
    const QMimeData* data = CurrentData(channel_);
    if (data == nullptr) {
        return false;
    }
    // Uses the same test as AsText, so the two agree on whether there is text.
    if (format == cfText) {
        return data->hasText();
    }
    const QString mime = MimeOf(format);
    return !mime.isEmpty() && data->hasFormat(mime);
}

std::string TVorClipboard::AsText() const {
    const QMimeData* data = CurrentData(channel_);
    if (data == nullptr || !data->hasText()) {
        return std::string();
    }
    return data->text().toStdString();
}

// No value means the format is absent; an empty string means it is there with no bytes.
std::optional<std::string> TVorClipboard::GetFormat(TVorClipboardFormat format) const {
    if (format == cfText) {
        if (!HasText()) {
            return std::nullopt;
        }
        return AsText();
    }
    const QMimeData* data = CurrentData(channel_);
    const QString mime = MimeOf(format);
    if (data == nullptr || mime.isEmpty() || !data->hasFormat(mime)) {
        return std::nullopt;
    }
    const QByteArray bytes = data->data(mime);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TVorClipboard::Open() {
    // Only the outermost Open starts new content; nested ones add to it.
    if (openCount_++ == 0) {
        pending_ = std::make_unique<TPending>();
    }
}

void TVorClipboard::Close() {
    // A Close without an Open is ignored, which keeps the count from going below zero.
    if (openCount_ == 0) {
        return;
    }
    if (--openCount_ == 0) {
        Commit();
    }
}

void TVorClipboard::Commit() {
    // Emptied before the channel changes, so code run by the clipboard's change signal can Open
    // afresh.
    std::unique_ptr<TPending> pending = std::move(pending_);
    if (pending) {
        SetCurrentData(channel_, std::move(pending->data));
    }
}

void TVorClipboard::Clear() {
    // While open, only the gathered content is thrown away; the channel keeps its own until the
    // outermost Close.
    if (IsOpen()) {
        pending_->data = std::make_unique<QMimeData>();
        return;
    }
    if (SystemHas(channel_)) {
        SystemClipboard()->clear(channel_ == TVorClipboardChannel::cbClipboard ? QClipboard::Clipboard
                                                                               : QClipboard::Selection);
    } else if (channel_ == TVorClipboardChannel::cbPrimarySelection) {
        InProgramSelection().data.reset();
    }
}

// Called alone, this replaces the whole channel. Between an outer Open and Close it joins the
// other formats, so text and an AddFormat entry can be put there together.
void TVorClipboard::SetAsText(std::string_view text) {
    Open();
    pending_->data->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    Close();
}

bool TVorClipboard::AddFormat(TVorClipboardFormat format, std::string_view data) {
    // Text goes in through SetAsText. Refusals come before Open, so they leave the channel as it
    // was.
    if (format == cfText) {
        return false;
    }
    const QString mime = MimeOf(format);
    if (mime.isEmpty()) {
        return false;
    }
    Open();
    pending_->data->setData(mime, ToBytes(data));
    Close();
    return true;
}

// The content holds only a weak reference, so the returned token keeps the provider alive; once it
// is dropped, readers get nothing.
TVorClipboardProvisionToken TVorClipboard::Provide(TVorClipboardProvider provider) {
    auto shared = std::make_shared<TVorClipboardProvider>(std::move(provider));
    auto data = std::make_unique<TLazyMimeData>(shared);
    data->SetOwner(shared.get());
    SetCurrentData(channel_, std::move(data));
    return shared;
}

// True while the channel still holds the content made for this token. Other content fails the
// cast, and a later provision has another owner address.
bool TVorClipboard::HoldsProvision(const TVorClipboardProvisionToken& token) const {
    const auto* lazy = dynamic_cast<const TLazyMimeData*>(CurrentData(channel_));
    return token && lazy != nullptr && lazy->Owner() == token.get();
}

}  // namespace vor
