// A top-level window's pixels shown on X11 straight from its surface. Once
// the window's first pixels are out, the surface's image lives in memory the
// X server shares (MIT-SHM), so no backing store holds a second window-sized
// copy; the first pixels, and all of them on a server without shared memory,
// go in the requests instead.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>

#include "gdi/gdi_internal.h"

class QWindow;

namespace host {

// The device pixels a logical rectangle covers at a device pixel ratio.
inline QRect DeviceRect(const QRect& logical, double dpr) {
    return QRectF(QPointF(logical.topLeft()) * dpr, QSizeF(logical.size()) * dpr).toAlignedRect();
}

class X11Pixels {
public:
    // Once the window's first pixels are out, the surface's image moves into
    // memory the server shares, when it does, and so do its later images.
    explicit X11Pixels(gdi::Surface& surface);
    ~X11Pixels();
    X11Pixels(const X11Pixels&) = delete;
    X11Pixels& operator=(const X11Pixels&) = delete;

    // Whether the window's pixels can go out this way: false when its
    // visual is not the 32-bit-per-pixel true colour of the surface's image,
    // and the caller shows it through a backing store.
    bool Usable(QWindow* window);
    // Puts the surface's pixels of `region` (logical), then `overlay` at
    // `overlayAt` (device pixels both), and returns once the server has read
    // the surface: drawing into it may go on at once.
    void Put(QWindow* window, const QRegion& region, const QImage& overlay, QPoint overlayAt);

private:
    QImage Allocate(QSize pixels);
    void Share();

    gdi::Surface& surface_;
    const uchar* sharedBits_ = nullptr;  // the surface's image when it is shared
    quint32 sharedSegment_ = 0;
    quint32 gc_ = 0;
    quint8 depth_ = 0;  // the window's
    int usable_ = -1;  // unknown until the window is made
    bool sharing_ = false;  // the move into shared memory is under way or done
};

}  // namespace host
