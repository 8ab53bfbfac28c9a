#include "platform/resource_images.h"

#include <QString>

// The resources of a static library are registered by an explicit call; it
// must be made outside any namespace.
static void InitPlatformResources() { Q_INIT_RESOURCE(vor_platform_resources); }

namespace vor {

QImage LoadResourceImage(std::string_view name) {
    static const bool initialised = [] {
        InitPlatformResources();
        return true;
    }();
    (void)initialised;
    if (name.empty() || name.find('/') != std::string_view::npos) {
        return QImage();
    }
    const QString path = QStringLiteral(":/vor/images/") +
                         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    QImage image(path);
    if (image.isNull()) {
        return QImage();
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace vor
