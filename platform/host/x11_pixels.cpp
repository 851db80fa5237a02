#include "host/x11_pixels.h"

#include <QGuiApplication>
#include <QSysInfo>
#include <QTimer>
#include <QWindow>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host.h"

namespace host {
namespace {

xcb_connection_t* Connection() {
    if (!IsRunning() || CurrentPlatform() != Platform::X11) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Asked once per connection; a server that cannot attach our memory (a
// remote one) is taken at its word from then on.
bool& SharesMemory(xcb_connection_t* c) {
    static xcb_connection_t* asked = nullptr;
    static bool shares = false;
    if (c != asked) {
        asked = c;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
        shares = ext && ext->present;
    }
    return shares;
}

struct Segment {
    xcb_connection_t* connection;
    xcb_shm_seg_t id;
    void* address;
};

void Release(void* info) {
    auto* segment = static_cast<Segment*>(info);
    // After Qt's connection is gone the server has let go of it already.
    if (Connection() == segment->connection) xcb_shm_detach(segment->connection, segment->id);
    shmdt(segment->address);
    delete segment;
}

// The pixels of `area` (device) of `image`, at `to` in the window, in the
// requests themselves: in bands the server's request size allows.
void PutInRequests(xcb_connection_t* c, xcb_window_t window, xcb_gcontext_t gc, quint8 depth, const QImage& image,
                   QRect area, QPoint to) {
    area &= image.rect();
    if (area.isEmpty()) return;
    const int rowBytes = area.width() * 4;
    const std::size_t most = std::size_t{xcb_get_maximum_request_length(c)} * 4 - sizeof(xcb_put_image_request_t);
    const int rows = std::max<int>(1, static_cast<int>(most / rowBytes));
    std::vector<uchar> band;
    for (int y = area.top(); y <= area.bottom(); y += rows) {
        int n = std::min(rows, area.bottom() + 1 - y);
        const uchar* data = image.constScanLine(y) + area.left() * 4;
        if (rowBytes != image.bytesPerLine()) {
            band.resize(static_cast<std::size_t>(rowBytes) * n);
            for (int i = 0; i < n; ++i)
                std::memcpy(band.data() + static_cast<std::size_t>(i) * rowBytes,
                            image.constScanLine(y + i) + area.left() * 4, rowBytes);
            data = band.data();
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, area.width(), n, to.x(), to.y() + (y - area.top()), 0,
                      depth, static_cast<quint32>(rowBytes) * n, data);
    }
}

}  // namespace

X11Pixels::X11Pixels(gdi::Surface& surface) : surface_(surface) {}

X11Pixels::~X11Pixels() {
    surface_.allocate = nullptr;
    if (xcb_connection_t* c = Connection(); c && gc_) xcb_free_gc(c, gc_);
}

// A segment marked for removal at once lives as long as its last user: no
// crash leaves one behind.
QImage X11Pixels::Allocate(QSize pixels) {
    sharedBits_ = nullptr;
    xcb_connection_t* c = Connection();
    if (!c || pixels.isEmpty() || !SharesMemory(c)) return {};
    std::size_t bytes = static_cast<std::size_t>(pixels.width()) * 4 * pixels.height();
    int shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmId < 0) return {};
    void* address = shmat(shmId, nullptr, 0);
    shmctl(shmId, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) return {};
    // Its pages are all written at once anyway; made in one call they cost
    // less than fault by fault.
    madvise(address, bytes, MADV_POPULATE_WRITE);
    xcb_shm_seg_t id = xcb_generate_id(c);
    if (xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, id, shmId, 0))) {
        std::free(error);
        shmdt(address);
        SharesMemory(c) = false;
        return {};
    }
    auto* segment = new Segment{c, id, address};
    QImage image(static_cast<uchar*>(address), pixels.width(), pixels.height(), pixels.width() * 4,
                 QImage::Format_RGB32, Release, segment);
    sharedBits_ = image.constBits();
    sharedSegment_ = id;
    return image;
}

// A window's first pixels go out in the requests from plain memory: fresh
// shared pages cost more to make than the copy through the socket, and
// before the map they held the window back. Its image moves into shared
// memory once the loop is free again, and its later images are made there.
void X11Pixels::Share() {
    surface_.allocate = [this](QSize pixels) { return Allocate(pixels); };
    const QImage& plain = surface_.image;
    if (plain.isNull()) return;
    QImage shared = Allocate(plain.size());
    if (shared.isNull()) return;
    for (int y = 0; y < plain.height(); ++y)
        std::memcpy(shared.scanLine(y), plain.constScanLine(y), static_cast<std::size_t>(plain.width()) * 4);
    shared.setDevicePixelRatio(plain.devicePixelRatio());
    sharedBits_ = shared.constBits();
    surface_.image = std::move(shared);
}

bool X11Pixels::Usable(QWindow* window) {
    if (usable_ >= 0) return usable_ == 1;
    xcb_connection_t* c = Connection();
    if (!c) return false;
    xcb_window_t id = static_cast<xcb_window_t>(window->winId());
    usable_ = 0;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    if (!attributes) return false;
    xcb_visualid_t visual = attributes->visual;
    std::free(attributes);
    // The surface's image is 32-bit 0xffRRGGBB in this machine's byte order.
    const xcb_setup_t* setup = xcb_get_setup(c);
    quint8 order = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
    if (setup->image_byte_order != order) return false;
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem && !depth_; xcb_screen_next(&screens))
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem; xcb_depth_next(&depths))
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
                const xcb_visualtype_t* v = visuals.data;
                if (v->visual_id == visual && v->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v->red_mask == 0xff0000 &&
                    v->green_mask == 0xff00 && v->blue_mask == 0xff)
                    depth_ = depths.data->depth;
            }
    bool fourBytes = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == depth_ && formats.data->bits_per_pixel == 32) fourBytes = true;
    if (!depth_ || !fourBytes) return false;
    gc_ = xcb_generate_id(c);
    quint32 noExposures = 0;
    xcb_create_gc(c, gc_, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    usable_ = 1;
    return true;
}

void X11Pixels::Put(QWindow* window, const QRegion& region, const QImage& overlay, QPoint overlayAt) {
    xcb_connection_t* c = Connection();
    if (!c || usable_ != 1) return;
    xcb_window_t id = static_cast<xcb_window_t>(window->winId());
    const QImage& image = surface_.image;
    bool shared = !image.isNull() && image.constBits() == sharedBits_;
    bool put = false;
    for (const QRect& r : region) {
        QRect d = DeviceRect(r, surface_.dpr) & image.rect();
        if (d.isEmpty()) continue;
        if (shared) {
            xcb_shm_put_image(c, id, gc_, image.width(), image.height(), d.x(), d.y(), d.width(), d.height(), d.x(),
                              d.y(), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, sharedSegment_, 0);
            put = true;
        } else {
            PutInRequests(c, id, gc_, depth_, image, d, d.topLeft());
        }
    }
    if (!overlay.isNull()) PutInRequests(c, id, gc_, depth_, overlay, overlay.rect(), overlayAt);
    if (!shared && !sharing_ && SharesMemory(c)) {
        sharing_ = true;
        QTimer::singleShot(0, window, [this] { Share(); });
    }
    if (put) {
        // The server reads shared pixels when it comes to the request; one
        // round trip says it has, before the next drawing writes there.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    } else {
        xcb_flush(c);
    }
}

}  // namespace host
