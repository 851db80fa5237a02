/*
 * Turns an icon handle into one picture for a wanted size: a system icon comes from the host,
 * while the program's own resource is decoded into its images, of which the nearest in width is
 * picked and, if need be, scaled.
 */
#include "gdi/icons.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>

#include "gdi/dib.h"
#include "host/host.h"
#include "res/resources.h"
#include "user/wm.h"

namespace gdi {

QImage IconImage(HICON icon, int size) {
    bool cursor = false;
    int systemId = 0;
    const res::Resource* resource = nullptr;
    if (!wm::DescribeIcon(icon, &cursor, &systemId, &resource) || cursor) return {};
    if (!resource) return host::SystemIconImage(systemId, size);
    std::vector<QImage> images = DecodeIco(resource->data, resource->size);
    if (images.empty()) {
        QByteArray bytes(reinterpret_cast<const char*>(resource->data), static_cast<int>(resource->size));
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "ICO");
        for (int i = 0; i < reader.imageCount(); ++i) {
            if (!reader.jumpToImage(i)) break;
            images.push_back(reader.read());
        }
    }
    QImage best;
    for (const QImage& image : images) {
        if (image.isNull()) continue;
        // The strict comparison keeps the earlier image on a tie: with widths 16 and 32 and a size
        // of 24, both are 8 away and the first stays.
        if (best.isNull() || std::abs(image.width() - size) < std::abs(best.width() - size)) best = image;
    }
    if (!best.isNull() && best.width() != size)
        best = best.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return best;
}

}  // namespace gdi
