// The X11 selections owned by other programs, on Qt's own X connection. One
// hidden window of ours receives the answers: a native event filter takes
// the SelectionNotify and PropertyNotify events meant for it before Qt sees
// them. Formats: whenever the owner changes (a new owner window, or Qt's
// word that the selection changed) a TARGETS request goes out and its answer
// is remembered; questions in between are answered from memory. Text: a
// conversion to UTF8_STRING (then STRING) waited for with a deadline,
// incremental transfers included. Start at MayHaveText and FetchUtf8.
#include "host/selection.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/host.h"

namespace host::selection {
namespace {

enum class Formats { NoOwner, Asked, Text, NoText };

// One conversion request and what has come of it.
struct Transfer {
    bool pending = false;
    bool done = false;
    bool refused = false;
    bool incremental = false;
    bool progressed = false;  // something arrived since the waiter last looked
    xcb_atom_t selection = XCB_NONE;
    xcb_atom_t target = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    std::string data;
};

struct Owner {
    xcb_window_t window = XCB_NONE;
    bool stale = true;  // Qt said the selection changed: ask again even if the window is the same
    Formats formats = Formats::NoOwner;
    Transfer targets;
};

struct Atoms {
    xcb_atom_t clipboard, targets, utf8, text, incr, plainUtf8, plain, compound;
    xcb_atom_t targetsProperty[2];
    xcb_atom_t textProperty;
};

class Filter;

struct State {
    bool tried = false;
    xcb_connection_t* c = nullptr;
    xcb_window_t window = XCB_NONE;
    Atoms atoms{};
    std::array<Owner, 2> owners;
    Transfer text;
    std::unique_ptr<Filter> filter;
};

State& S() {
    static auto* state = new State;
    return *state;
}

int Index(Which which) { return which == Which::Clipboard ? 0 : 1; }
xcb_atom_t SelectionAtom(Which which) {
    return which == Which::Clipboard ? S().atoms.clipboard : static_cast<xcb_atom_t>(XCB_ATOM_PRIMARY);
}

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// Reads and deletes a property of our window; its type through *type.
std::string TakeProperty(xcb_atom_t property, xcb_atom_t* type) {
    State& s = S();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        s.c, xcb_get_property(s.c, 1, s.window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1FFFFFFF), nullptr);
    std::string bytes;
    *type = XCB_NONE;
    if (reply) {
        *type = reply->type;
        int length = xcb_get_property_value_length(reply);
        if (length > 0) bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)), static_cast<std::size_t>(length));
        std::free(reply);
    }
    return bytes;
}

void Request(Transfer& t, xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property) {
    State& s = S();
    t = Transfer{};
    t.pending = true;
    t.selection = selection;
    t.target = target;
    t.property = property;
    xcb_delete_property(s.c, s.window, property);
    xcb_convert_selection(s.c, s.window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(s.c);
}

bool MeansText(xcb_atom_t a) {
    const Atoms& k = S().atoms;
    return a == k.utf8 || a == XCB_ATOM_STRING || a == k.text || a == k.plainUtf8 || a == k.plain || a == k.compound;
}

void TargetsArrived(Owner& owner, const std::string& bytes, xcb_atom_t type) {
    if (type != XCB_ATOM_ATOM) {
        owner.formats = Formats::Text;  // an owner that lists nothing may still convert: let Paste try
        return;
    }
    owner.formats = Formats::NoText;
    for (std::size_t i = 0; i + sizeof(xcb_atom_t) <= bytes.size(); i += sizeof(xcb_atom_t)) {
        xcb_atom_t atom;
        std::memcpy(&atom, bytes.data() + i, sizeof atom);
        if (MeansText(atom)) owner.formats = Formats::Text;
    }
}

void OnSelectionNotify(const xcb_selection_notify_event_t* e) {
    State& s = S();
    for (Owner& owner : s.owners) {
        Transfer& t = owner.targets;
        if (!t.pending || e->selection != t.selection || e->target != t.target) continue;
        t.pending = false;
        t.done = true;
        if (e->property == XCB_NONE) {
            owner.formats = Formats::Text;
            return;
        }
        xcb_atom_t type;
        std::string bytes = TakeProperty(t.property, &type);
        TargetsArrived(owner, bytes, type);
        return;
    }
    Transfer& t = s.text;
    if (!t.pending || e->selection != t.selection || e->target != t.target) return;
    t.progressed = true;
    if (e->property == XCB_NONE) {
        t.pending = false;
        t.done = t.refused = true;
        return;
    }
    xcb_atom_t type;
    std::string bytes = TakeProperty(t.property, &type);
    if (type == s.atoms.incr) {
        t.incremental = true;  // the deletion just made asks for the first piece
        return;
    }
    t.data = std::move(bytes);
    t.pending = false;
    t.done = true;
}

void OnPropertyNotify(const xcb_property_notify_event_t* e) {
    Transfer& t = S().text;
    if (!t.pending || !t.incremental || e->atom != t.property || e->state != XCB_PROPERTY_NEW_VALUE) return;
    xcb_atom_t type;
    std::string piece = TakeProperty(t.property, &type);
    t.progressed = true;
    if (piece.empty()) {
        t.pending = false;
        t.done = true;  // an empty piece ends the transfer
        return;
    }
    t.data += piece;
}

class Filter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7F) {
        case XCB_SELECTION_NOTIFY: {
            auto* e = reinterpret_cast<xcb_selection_notify_event_t*>(event);
            if (e->requestor != S().window) return false;
            OnSelectionNotify(e);
            return true;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (e->window != S().window) return false;
            OnPropertyNotify(e);
            return true;
        }
        default: return false;
        }
    }
};

bool Start() {
    State& s = S();
    if (s.tried) return s.c != nullptr;
    s.tried = true;
    if (CurrentPlatform() != Platform::X11) return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return false;
    s.window = xcb_generate_id(c);
    uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, s.window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    Atoms& a = s.atoms;
    a.clipboard = Intern(c, "CLIPBOARD");
    a.targets = Intern(c, "TARGETS");
    a.utf8 = Intern(c, "UTF8_STRING");
    a.text = Intern(c, "TEXT");
    a.incr = Intern(c, "INCR");
    a.plainUtf8 = Intern(c, "text/plain;charset=utf-8");
    a.plain = Intern(c, "text/plain");
    a.compound = Intern(c, "COMPOUND_TEXT");
    a.targetsProperty[0] = Intern(c, "QUILLET_CLIPBOARD_TARGETS");
    a.targetsProperty[1] = Intern(c, "QUILLET_PRIMARY_TARGETS");
    a.textProperty = Intern(c, "QUILLET_SELECTION_TEXT");
    s.c = c;
    s.filter = std::make_unique<Filter>();
    QCoreApplication::instance()->installNativeEventFilter(s.filter.get());
    // Qt hears of every change of owner, also one owner taking it again.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) S().owners[0].stale = true;
        if (mode == QClipboard::Selection) S().owners[1].stale = true;
    });
    xcb_flush(c);
    return true;
}

// A round trip to the X server (never to the owner) says who owns it now.
xcb_window_t CurrentOwner(Which which) {
    State& s = S();
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(s.c, xcb_get_selection_owner(s.c, SelectionAtom(which)), nullptr);
    xcb_window_t owner = reply ? reply->owner : XCB_NONE;
    std::free(reply);
    return owner;
}

std::string Latin1ToUtf8(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8().toStdString();
}

}  // namespace

bool Active() { return Start(); }

bool MayHaveText(Which which) {
    if (!Start()) return false;
    Owner& owner = S().owners[static_cast<std::size_t>(Index(which))];
    xcb_window_t now = CurrentOwner(which);
    if (now == XCB_NONE) {
        owner = Owner{};
        owner.formats = Formats::NoOwner;
        return false;
    }
    if (now != owner.window || owner.stale) {
        owner.window = now;
        owner.stale = false;
        owner.formats = Formats::Asked;
        Request(owner.targets, SelectionAtom(which), S().atoms.targets, S().atoms.targetsProperty[Index(which)]);
    }
    return owner.formats == Formats::Asked || owner.formats == Formats::Text;
}

std::optional<std::string> FetchUtf8(Which which, int timeoutMs) {
    if (!Start()) return std::nullopt;
    State& s = S();
    if (s.text.pending) return std::nullopt;  // a fetch is already waiting further out
    if (CurrentOwner(which) == XCB_NONE) return std::nullopt;
    for (xcb_atom_t target : {s.atoms.utf8, static_cast<xcb_atom_t>(XCB_ATOM_STRING)}) {
        Transfer& t = s.text;
        Request(t, SelectionAtom(which), target, s.atoms.textProperty);
        QElapsedTimer quiet;
        quiet.start();
        while (!t.done) {
            qint64 left = timeoutMs - quiet.elapsed();
            if (left <= 0) {
                t.pending = false;  // the owner stalled: a late answer is dropped
                return std::nullopt;
            }
            ProcessEvents(static_cast<int>(left));
            if (t.progressed) {
                t.progressed = false;
                quiet.restart();
            }
        }
        if (t.refused) continue;
        return target == s.atoms.utf8 ? t.data : Latin1ToUtf8(t.data);
    }
    return std::nullopt;
}

}  // namespace host::selection
