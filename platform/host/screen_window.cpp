// One host window per top-level window. It shows the window's surface, on X11
// straight from the surface's image (x11_pixels.h), elsewhere by copying what
// changed into Qt's backing store inside Qt's paint bracket, and turns Qt's
// events into host events for the window manager; it never calls into the
// window manager itself.
#include <QAccessible>
#include <QBackingStore>
#include <QCloseEvent>
#include <QCursor>
#include <QDropEvent>
#include <QIcon>
#include <QIconEngine>
#include <QPixmap>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QFontMetrics>
#include <QInputMethod>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "gdi/gdi_internal.h"
#include "gdi/icons.h"
#include "host/accessible.h"
#include "host/dropped.h"
#include "host/host.h"
#include "host/keys.h"
#include "host/x11_pixels.h"
#include "kernel/codepage.h"
#include "user/dragdrop.h"

namespace host {

class ScreenWindow : public QWindow {
public:
    ScreenWindow(HWND hwnd, const WindowLook& look, std::shared_ptr<gdi::Surface> surface)
        : hwnd_(hwnd), surface_(std::move(surface)), store_(this) {
        setSurfaceType(QSurface::RasterSurface);
        if (CurrentPlatform() == Platform::X11) x11_ = std::make_unique<X11Pixels>(*surface_);
        Qt::WindowFlags flags;
        if (look.popup && look.noActivate) {
            // A tool tip is the kind of window no platform activates or closes
            // behind our back; the menu loop keeps the keyboard meanwhile.
            flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
        } else if (look.popup) {
            flags = Qt::Popup | Qt::FramelessWindowHint;
        } else {
            // An owned window without minimise and maximise boxes is a dialog to the desktop.
            bool dialog = look.owned && !look.minimizeBox && !look.maximizeBox;
            flags = (dialog ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint;
            if (look.caption) flags |= Qt::WindowTitleHint;
            if (look.sysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (look.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
            if (look.maximizeBox) flags |= Qt::WindowMaximizeButtonHint;
            if (!look.caption && !look.thickFrame) flags |= Qt::FramelessWindowHint;
        }
        setFlags(flags);
        fixedSize_ = !look.popup && !look.thickFrame;
        minimizable_ = look.popup || look.minimizeBox;
    }

    HWND Hwnd() const { return hwnd_; }
    // Screen readers start here (accessible.cpp); a plain QWindow has none.
    QAccessibleInterface* accessibleRoot() const override {
        return QAccessible::queryAccessibleInterface(const_cast<ScreenWindow*>(this));
    }
    bool FixedSize() const { return fixedSize_; }
    // Minimised by the program itself, which a window without the box may be.
    void AllowMinimize() { minimizedByProgram_ = true; }
    bool Grabbed() const { return grabbed_; }
    void SetGrabbed(bool grab) {
        grabbed_ = grab;
        if (AsksForGrab()) setMouseGrabEnabled(grab);
    }

    // The text caret in this window's own coordinates; the input method is
    // told whenever it moves, so its candidate window follows the typing.
    void SetTextCaret(bool shown, const QRect& rect) {
        if (shown == caretShown_ && rect == caretRect_) return;
        bool wasEnabled = caretShown_;
        caretShown_ = shown;
        caretRect_ = rect;
        if (!shown) preedit_.clear();
        // Without a preedit nothing moves with the caret; the window's own
        // drawing is shown with the rest of the message's.
        if (!preeditAt_.isEmpty() || !preedit_.isEmpty()) PresentDirty();
        // The input method hears of it once the pixels are out: a key's
        // drawing does not wait for it.
        imChanged_ |= wasEnabled != shown ? Qt::ImQueryAll : Qt::ImCursorRectangle;
    }

    void PresentDirty() {
        gdi::Surface& s = *surface_;
        // When not exposed it is kept dirty; the next expose shows everything anyway.
        if ((!s.dirty.IsEmpty() || PreeditRect() != preeditAt_) && isExposed()) {
            QRegion region = gdi::ToQRegion(s.dirty);
            s.dirty.Clear();
            Show(region);
        }
        if (imChanged_ == Qt::InputMethodQueries()) return;
        Qt::InputMethodQueries changed = imChanged_;
        imChanged_ = {};
        if (QGuiApplication::focusObject() == this) QGuiApplication::inputMethod()->update(changed);
    }

protected:
    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::Close: {
            e->ignore();  // the window manager decides; it may ask to save first
            Post(Event::Type::Close);
            return true;
        }
        case QEvent::FocusIn: Post(Event::Type::Activate); break;
        case QEvent::FocusOut: Post(Event::Type::Deactivate); break;
        case QEvent::Leave: Post(Event::Type::MouseLeave); break;
        case QEvent::WindowStateChange:
            if (RefuseMinimize()) return true;
            PostState();
            break;
        case QEvent::ApplicationPaletteChange: Post(Event::Type::PaletteChange); break;
        case QEvent::ApplicationFontChange: Post(Event::Type::FontChange); break;
        case QEvent::UpdateRequest: Show(QRegion(QRect(QPoint(0, 0), size()))); return true;
        case QEvent::InputMethodQuery: AnswerInputMethod(static_cast<QInputMethodQueryEvent*>(e)); return true;
        case QEvent::InputMethod: TakeInputMethod(static_cast<QInputMethodEvent*>(e)); return true;
        case QEvent::DragEnter:
        case QEvent::DragMove: OnDragMove(static_cast<QDragMoveEvent*>(e)); return true;
        case QEvent::DragLeave: return true;
        case QEvent::Drop: OnDrop(static_cast<QDropEvent*>(e)); return true;
        default: break;
        }
        return QWindow::event(e);
    }

    void exposeEvent(QExposeEvent*) override {
        if (!isExposed()) return;
        Show(QRegion(QRect(QPoint(0, 0), size())));
        Post(Event::Type::Expose);
    }

    // The store follows the window manager's size (Fit), not Qt's, which
    // arrives later: drawing is in the window manager's coordinates.
    void resizeEvent(QResizeEvent*) override { PostGeometry(); }
    void moveEvent(QMoveEvent*) override { PostGeometry(); }

    void mousePressEvent(QMouseEvent* e) override { PostMouse(Event::Type::MouseDown, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { PostMouse(Event::Type::MouseUp, e); }
    // Double clicks are told apart by the window manager from the presses, by
    // class style; Qt's own guess would double them up.
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent* e) override { PostMouse(Event::Type::MouseMove, e); }
    void wheelEvent(QWheelEvent* e) override {
        Event ev = Base(Event::Type::MouseWheel);
        QPointF g = e->globalPosition();
        ev.pos = POINT{static_cast<LONG>(g.x()), static_cast<LONG>(g.y())};
        ev.delta = e->angleDelta().y();
        ev.buttons = Buttons(e->buttons());
        ev.modifiers = Modifiers(e->modifiers());
        PendingEvents().push_back(ev);
    }
    void keyPressEvent(QKeyEvent* e) override { PostKey(Event::Type::KeyDown, e); }
    void keyReleaseEvent(QKeyEvent* e) override { PostKey(Event::Type::KeyUp, e); }

private:
    // Capture works inside our windows whatever the platform says. X11 is
    // asked for the pointer as well, so a drag goes on outside them; Wayland
    // grabs for pop-ups alone and keeps sending a pressed button's moves to
    // its window anyway; offscreen has nothing to grab.
    bool AsksForGrab() const {
        switch (CurrentPlatform()) {
        case Platform::Offscreen: return false;
        case Platform::Wayland: return type() == Qt::Popup;
        default: return true;
        }
    }

    Event Base(Event::Type type) const {
        Event ev;
        ev.type = type;
        ev.hwnd = hwnd_;
        return ev;
    }
    void Post(Event::Type type) { PendingEvents().push_back(Base(type)); }

    // Some desktops offer to minimise a dialog whatever its hints say, and
    // take its owner down with it; a window without the box comes straight
    // back, and the owner with it.
    bool RefuseMinimize() {
        bool minimized = windowStates() & Qt::WindowMinimized;
        if (!minimized) minimizedByProgram_ = false;
        if (!minimized || minimizable_ || minimizedByProgram_) return false;
        showNormal();
        requestActivate();
        return true;
    }

    void PostState() {
        Event ev = Base(Event::Type::State);
        Qt::WindowStates st = windowStates();
        ev.state = st & Qt::WindowMinimized ? Event::Minimized : st & Qt::WindowMaximized ? Event::Maximized : Event::Normal;
        PendingEvents().push_back(ev);
    }

    void PostGeometry() {
        Event ev = Base(Event::Type::Geometry);
        QRect g = geometry();
        QMargins m = frameMargins();
        ev.inner = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        ev.margins = RECT{m.left(), m.top(), m.right(), m.bottom()};
        PendingEvents().push_back(ev);
    }

    static int Buttons(Qt::MouseButtons b) {
        return (b & Qt::LeftButton ? Event::Left : 0) | (b & Qt::RightButton ? Event::Right : 0) |
               (b & Qt::MiddleButton ? Event::Middle : 0);
    }
    static int Modifiers(Qt::KeyboardModifiers m) {
        return (m & Qt::ShiftModifier ? Event::Shift : 0) | (m & Qt::ControlModifier ? Event::Control : 0) |
               (m & Qt::AltModifier ? Event::Alt : 0);
    }

    void PostMouse(Event::Type type, QMouseEvent* e) {
        Event ev = Base(type);
        QPointF g = e->globalPosition();
        ev.pos = POINT{static_cast<LONG>(std::floor(g.x())), static_cast<LONG>(std::floor(g.y()))};
        ev.button = Buttons(e->button());
        ev.buttons = Buttons(e->buttons());
        ev.modifiers = Modifiers(e->modifiers());
        PendingEvents().push_back(ev);
    }

    void PostKey(Event::Type type, QKeyEvent* e) {
        Event ev = Base(type);
        ev.vk = VirtualKeyFromQt(e->key(), e->modifiers());
        if (ev.vk == 0 && (CurrentPlatform() == Platform::X11 || CurrentPlatform() == Platform::Wayland))
            ev.vk = LetterKeyAt(e->nativeScanCode());
        ev.scanCode = static_cast<int>(e->nativeScanCode() & 0xFF);
        ev.autoRepeat = e->isAutoRepeat();
        ev.modifiers = Modifiers(e->modifiers());
        if (type == Event::Type::KeyDown) ev.text = kernel::Utf32ToAnsi(e->text().toStdU32String());
        if (ev.vk == 0 && ev.text.empty()) return;
        PendingEvents().push_back(ev);
    }

    // Input methods (dead keys, compose, IBus, Fcitx) work on a window with a
    // text caret; what they commit arrives like typed text.
    void AnswerInputMethod(QInputMethodQueryEvent* e) {
        Qt::InputMethodQueries q = e->queries();
        if (q & Qt::ImEnabled) e->setValue(Qt::ImEnabled, caretShown_);
        if (q & Qt::ImCursorRectangle) e->setValue(Qt::ImCursorRectangle, caretRect_);
        if (q & Qt::ImHints) e->setValue(Qt::ImHints, static_cast<int>(Qt::ImhMultiLine));
        if (q & Qt::ImCursorPosition) e->setValue(Qt::ImCursorPosition, 0);
        if (q & Qt::ImAnchorPosition) e->setValue(Qt::ImAnchorPosition, 0);
        if (q & Qt::ImSurroundingText) e->setValue(Qt::ImSurroundingText, QString());
        if (q & Qt::ImCurrentSelection) e->setValue(Qt::ImCurrentSelection, QString());
        e->accept();
    }

    void TakeInputMethod(QInputMethodEvent* e) {
        if (!e->commitString().isEmpty()) {
            Event ev = Base(Event::Type::Chars);
            ev.text = kernel::Utf32ToAnsi(e->commitString().toStdU32String());
            PendingEvents().push_back(ev);
        }
        if (e->preeditString() != preedit_) {
            preedit_ = caretShown_ ? e->preeditString() : QString();
            PresentDirty();
        }
        e->accept();
    }

    QRect PreeditRect() const {
        if (preedit_.isEmpty()) return {};
        QFontMetrics fm(QGuiApplication::font());
        int height = std::max(caretRect_.height(), fm.height());
        return QRect(caretRect_.left(), caretRect_.top(), fm.horizontalAdvance(preedit_) + 4, height);
    }

    // The text being composed, underlined on a box of its own over the caret.
    void DrawPreedit(QPainter& p) {
        QRect r = PreeditRect();
        if (r.isEmpty()) return;
        QPalette palette = QGuiApplication::palette();
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.fillRect(r, palette.color(QPalette::Base));
        p.setFont(QGuiApplication::font());
        p.setPen(palette.color(QPalette::Text));
        p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, preedit_);
        p.fillRect(QRect(r.left() + 2, r.bottom() - 1, r.width() - 4, 1), palette.color(QPalette::Text));
    }

    // Drops from other programs: files of this machine (folders are no
    // documents), or plain text. Links are never taken as text.
    // Qt asks while the drag moves; the window manager says whether the
    // window under the pointer would take it.
    POINT DropPoint(const QDropEvent* e) const {
        QPointF g = mapToGlobal(e->position());
        return POINT{static_cast<LONG>(std::floor(g.x())), static_cast<LONG>(std::floor(g.y()))};
    }
    void OnDragMove(QDragMoveEvent* e) {
        const QMimeData* data = e->mimeData();
        POINT p = DropPoint(e);
        bool wanted = data->hasUrls() ? !DroppedFiles(data).empty() && wm::DropWanted(hwnd_, p, wm::DropKind::Files)
                                      : data->hasText() && wm::DropWanted(hwnd_, p, wm::DropKind::Text);
        if (!wanted) {
            e->ignore();
            return;
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
    }
    void OnDrop(QDropEvent* e) {
        Event ev = Base(Event::Type::Drop);
        ev.pos = DropPoint(e);
        const QMimeData* data = e->mimeData();
        ev.files = DroppedFiles(data);
        if (!data->hasUrls()) ev.text = kernel::Utf32ToAnsi(data->text().toStdU32String());
        bool wanted = data->hasUrls() ? !ev.files.empty() && wm::DropWanted(hwnd_, ev.pos, wm::DropKind::Files)
                                      : !ev.text.empty() && wm::DropWanted(hwnd_, ev.pos, wm::DropKind::Text);
        if (!wanted) {
            e->ignore();
            return;
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
        PendingEvents().push_back(std::move(ev));
    }

    // Shows the region of the surface: on X11 handed to the server as it is,
    // elsewhere copied into the store. The preedit is drawn over a copy only
    // (on X11 one of the piece it covers), never into the surface; where it
    // was is shown again so it leaves nothing behind.
    void Show(QRegion region) {
        const gdi::Surface& s = *surface_;
        QSize size(s.Width(), s.Height());
        if (!isExposed() || size.isEmpty()) return;
        QRect all(QPoint(0, 0), size);
        QRect preedit = PreeditRect();
        region = (region | preedit | preeditAt_) & all;
        preeditAt_ = preedit;
        if (x11_ && x11_->Usable(this)) {
            if (region.isEmpty()) return;
            // The surface under the preedit goes out with it, on a piece of its own.
            QRect over = preedit & all;
            QImage piece;
            if (!over.isEmpty()) {
                piece = s.image.copy(DeviceRect(over, s.dpr));
                piece.setDevicePixelRatio(s.dpr);
                QPainter p(&piece);
                p.translate(-over.topLeft());
                DrawPreedit(p);
            }
            x11_->Put(this, region - over, piece, DeviceRect(over, s.dpr).topLeft());
            return;
        }
        if (size != stored_) {
            store_.resize(size);  // its pixels are gone: all of them again
            stored_ = size;
            region = all;
        }
        if (region.isEmpty()) return;
        store_.beginPaint(region);
        if (QPaintDevice* device = store_.paintDevice()) {
            QPainter p(device);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& r : region)
                p.drawImage(r, s.image, QRectF(QPointF(r.topLeft()) * s.dpr, QSizeF(r.size()) * s.dpr));
            if (!preedit.isEmpty()) DrawPreedit(p);
        }
        store_.endPaint();
        store_.flush(region);
        // On X11 (a window whose visual is not the surface's) the next write
        // there waits until the server has read the shared pixels. Waiting
        // now, while nothing else is due, keeps that round trip off the next
        // key's way to the screen.
        if (CurrentPlatform() == Platform::X11) {
            store_.beginPaint(region);
            store_.endPaint();
        }
    }

    HWND hwnd_;
    std::shared_ptr<gdi::Surface> surface_;
    std::unique_ptr<X11Pixels> x11_;  // on X11
    QBackingStore store_;  // Qt makes none of its pixels while x11_ shows the window
    QSize stored_;     // the store's size, logical
    QRect preeditAt_;  // where the store shows the preedit, if anywhere
    bool grabbed_ = false;
    bool fixedSize_ = false;  // no sizing border: the desktop may not resize it
    bool caretShown_ = false;
    Qt::InputMethodQueries imChanged_;  // not yet told to the input method
    QRect caretRect_;
    QString preedit_;  // what an input method is composing, not yet text
    bool minimizable_ = true;
    bool minimizedByProgram_ = false;
};

ScreenWindow* CreateScreenWindow(HWND hwnd, const WindowLook& look, HWND owner, std::shared_ptr<gdi::Surface> surface) {
    if (!IsRunning()) return nullptr;
    WindowLook withOwner = look;
    withOwner.owned = owner != nullptr;
    auto* window = new ScreenWindow(hwnd, withOwner, std::move(surface));
    // The desktop keeps an owned window above its owner.
    for (QWindow* other : QGuiApplication::topLevelWindows()) {
        auto* screen = dynamic_cast<ScreenWindow*>(other);
        if (screen && owner && screen->Hwnd() == owner) window->setTransientParent(screen);
    }
    return window;
}

void DestroyScreenWindow(ScreenWindow* window) {
    if (!window || !IsRunning()) return;  // at exit after Qt gave up: the process ends anyway
    window->destroy();
    delete window;
}

void SetTitle(ScreenWindow* window, const std::string& ansi) {
    if (window) window->setTitle(QString::fromStdU32String(kernel::AnsiToUtf32(ansi)));
}

void SetTextCaret(ScreenWindow* window, bool shown, const RECT& screenRect) {
    if (!window || !IsRunning()) return;
    QPoint topLeft = window->mapFromGlobal(QPoint(screenRect.left, screenRect.top));
    window->SetTextCaret(shown, QRect(topLeft, QSize(screenRect.right - screenRect.left, screenRect.bottom - screenRect.top)));
}

bool DesktopPlaces(ScreenWindow* window) {
    return window && DesktopPlacesWindows() && window->type() != Qt::Popup && window->type() != Qt::ToolTip;
}

void Place(ScreenWindow* window, POINT framePos, int innerWidth, int innerHeight) {
    if (!window) return;
    QSize size(std::max(1, innerWidth), std::max(1, innerHeight));
    if (window->size() != size) window->resize(size);
    if (window->FixedSize() && (window->minimumSize() != size || window->maximumSize() != size)) {
        // Through limits that never let it grow or shrink: a desktop that saw
        // room between them on the way offers to maximise it from then on.
        window->setMinimumSize(window->minimumSize().expandedTo(size));
        window->setMaximumSize(size);
        window->setMinimumSize(size);
    }
    if (DesktopPlaces(window)) return;
    if (window->framePosition() != QPoint(framePos.x, framePos.y)) window->setFramePosition(QPoint(framePos.x, framePos.y));
}

void PlaceInner(ScreenWindow* window, const RECT& inner) {
    if (!window) return;
    QRect g(inner.left, inner.top, std::max<int>(1, inner.right - inner.left), std::max<int>(1, inner.bottom - inner.top));
    if (DesktopPlaces(window)) {
        if (window->size() != g.size()) window->resize(g.size());
        return;
    }
    if (window->geometry() != g) window->setGeometry(g);
}

RECT FrameMargins(ScreenWindow* window) {
    if (!window) return RECT{0, 0, 0, 0};
    QMargins m = window->frameMargins();
    return RECT{m.left(), m.top(), m.right(), m.bottom()};
}

void Show(ScreenWindow* window, ShowMode mode) {
    if (!window) return;
    switch (mode) {
    case ShowMode::Hide: window->hide(); break;
    case ShowMode::Normal: window->showNormal(); break;
    case ShowMode::NormalNoActivate:
        window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        window->showNormal();
        break;
    case ShowMode::Minimized:
        window->AllowMinimize();
        window->showMinimized();
        break;
    case ShowMode::Maximized: window->showMaximized(); break;
    }
}

void Activate(ScreenWindow* window) {
    if (window && window->isVisible()) window->requestActivate();
}

void Present(ScreenWindow* window) {
    if (window) window->PresentDirty();
}

void GrabMouse(ScreenWindow* window, bool grab) {
    if (window && window->Grabbed() != grab) window->SetGrabbed(grab);
}

void SetCursorShape(ScreenWindow* window, int cursorId) {
    if (!window) return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (cursorId) {
    case 32513: shape = Qt::IBeamCursor; break;
    case 32514: shape = Qt::WaitCursor; break;
    case 32515: shape = Qt::CrossCursor; break;
    case 32642: shape = Qt::SizeFDiagCursor; break;
    case 32643: shape = Qt::SizeBDiagCursor; break;
    case 32644: shape = Qt::SizeHorCursor; break;
    case 32645: shape = Qt::SizeVerCursor; break;
    case 32646: shape = Qt::SizeAllCursor; break;
    case 32648: shape = Qt::ForbiddenCursor; break;
    case 32649: shape = Qt::PointingHandCursor; break;
    default: break;
    }
    if (window->cursor().shape() != shape) window->setCursor(QCursor(shape));
}

namespace {

// Qt's own engine files each picture it is asked for in the process-wide
// pixmap cache, under keys of that icon alone; as every window's icon is
// made anew, every window shown left its pictures there (about 14 KB for a
// dialog's three sizes, up to the cache's 10 MB). This one answers from the
// pictures it holds, so they go with the window.
class HeldIconEngine : public QIconEngine {
public:
    explicit HeldIconEngine(QList<QPixmap> pixmaps) : pixmaps_(std::move(pixmaps)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const QPixmap* best = Best(size);
        return best ? best->size().scaled(size, Qt::KeepAspectRatio).boundedTo(best->size()) : QSize();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const QPixmap* best = Best(size);
        if (!best) return {};
        if (best->width() <= size.width() && best->height() <= size.height()) return *best;
        return best->scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (const QPixmap& p : pixmaps_) sizes.push_back(p.size());
        return sizes;
    }
    bool isNull() override { return pixmaps_.isEmpty(); }
    QIconEngine* clone() const override { return new HeldIconEngine(pixmaps_); }

private:
    // The smallest at least as large as asked, else the largest.
    const QPixmap* Best(const QSize& size) const {
        const QPixmap* best = nullptr;
        for (const QPixmap& p : pixmaps_) {
            bool fits = p.width() >= size.width() && p.height() >= size.height();
            bool bestFits = best && best->width() >= size.width() && best->height() >= size.height();
            if (!best || (fits && (!bestFits || p.width() < best->width())) || (!fits && !bestFits && p.width() > best->width()))
                best = &p;
        }
        return best;
    }

    QList<QPixmap> pixmaps_;
};

}  // namespace

void SetWindowIcon(ScreenWindow* window, HICON handle) {
    if (!window || !handle) return;
    QList<QPixmap> pixmaps;
    for (int size : {16, 32, 48}) {
        QImage image = gdi::IconImage(handle, size);
        if (!image.isNull()) pixmaps.push_back(QPixmap::fromImage(image));
    }
    if (pixmaps.isEmpty()) return;
    QIcon icon(new HeldIconEngine(std::move(pixmaps)));
    window->setIcon(icon);
    // The first icon is the program's: windows without one of their own (its
    // dialogs and message boxes) show it rather than the desktop's blank.
    if (QGuiApplication::windowIcon().isNull()) QGuiApplication::setWindowIcon(icon);
}

double DevicePixelRatio(ScreenWindow* window) { return window ? window->devicePixelRatio() : 1.0; }

QWindow* QtWindowOf(ScreenWindow* window) { return window; }

bool ActivateModalOver(ScreenWindow* window) {
    if (!window) return false;
    for (QWindow* other : QGuiApplication::topLevelWindows()) {
        if (other == window || !other->isVisible() || other->modality() == Qt::NonModal) continue;
        if (other->transientParent() != window) continue;
        other->raise();
        other->requestActivate();
        return true;
    }
    return false;
}

namespace a11y {

QWindow* QtWindowOfHwnd(HWND hwnd) {
    if (!hwnd || !IsRunning()) return nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (auto* screen = dynamic_cast<ScreenWindow*>(window); screen && screen->Hwnd() == hwnd) return screen;
    return nullptr;
}

HWND HwndOfQtWindow(QWindow* window) {
    auto* screen = dynamic_cast<ScreenWindow*>(window);
    return screen ? screen->Hwnd() : nullptr;
}

}  // namespace a11y
}  // namespace host
