// Qt's accessibility interfaces over the window manager's nodes (see
// accessible.h). A top-level window's interface comes from our factory, so
// Qt's application object lists it among its windows; every other node's
// interface is made on first use, kept by Qt's cache under an id, and let go
// once its node is gone. Texts are ANSI bytes below and Qt strings above;
// offsets into an EDIT's text are bytes below and characters above.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleInterface>
#include <QAccessibleTextInterface>
#include <QGuiApplication>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QWindow>

#include <unordered_map>

#include "host/accessible.h"
#include "host/host.h"
#include "kernel/codepage.h"

namespace host::a11y {
namespace {

// Presents window manager nodes to assistive programs through Qt's accessibility interfaces and
// sends Qt the events when nodes change. InterfaceFor is the way from a key to an interface:
// top-level windows go through Qt's query and Factory, other nodes through the ids kept in Made. A
// NodeInterface asks for the node's description or text again on each call and passes actions and
// edits back by key. CharOffset and ByteOffset translate between the two ways of counting text
// wherever an offset crosses over. ForgetDeadNodes must be run after nodes vanish, or their
// interfaces and ids stay behind.
QString ToQt(std::string_view ansi) { return QString::fromStdU32String(kernel::AnsiToUtf32(ansi)); }
std::string FromQt(const QString& text) { return kernel::Utf32ToAnsi(text.toStdU32String()); }
QRect ToQt(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Mixes all three parts of the key, so that the items under one handle spread out. Two keys with
// the same hash are still told apart by the map's comparison.
struct KeyHash {
    std::size_t operator()(const Key& k) const {
        return std::hash<std::uintptr_t>()(k.handle) ^ (static_cast<std::size_t>(k.index) << 8) ^
               static_cast<std::size_t>(k.kind);
    }
};

// Interfaces of the nodes below the top-level windows, by node.
std::unordered_map<Key, QAccessible::Id, KeyHash>& Made() {
    // Allocated once and never destroyed, so the map can still be used while other static objects
    // are torn down at exit.
    static auto* made = new std::unordered_map<Key, QAccessible::Id, KeyHash>;
    return *made;
}

QAccessibleInterface* InterfaceFor(const Key& key);

QAccessible::Role ToQt(Role role) {
    switch (role) {
    case Role::Frame: return QAccessible::Window;
    case Role::Dialog: return QAccessible::Dialog;
    case Role::Alert: return QAccessible::AlertMessage;
    case Role::MenuBar: return QAccessible::MenuBar;
    case Role::Menu: return QAccessible::PopupMenu;
    case Role::MenuItem: return QAccessible::MenuItem;
    case Role::Separator: return QAccessible::Separator;
    case Role::ToolBar: return QAccessible::ToolBar;
    case Role::StatusBar: return QAccessible::StatusBar;
    case Role::PushButton: return QAccessible::PushButton;
    case Role::CheckBox: return QAccessible::CheckBox;
    case Role::RadioButton: return QAccessible::RadioButton;
    case Role::Group: return QAccessible::Grouping;
    case Role::Label: return QAccessible::StaticText;
    case Role::Text: return QAccessible::EditableText;
    case Role::Pane: return QAccessible::Pane;
    }
    return QAccessible::Pane;
}

// Menus are left out because their action is to show themselves; interface_cast adds them
// separately.
bool Pressable(Role role) {
    return role == Role::PushButton || role == Role::CheckBox || role == Role::RadioButton || role == Role::MenuItem;
}

// The word or sentence at a character offset: from the last edge of an item
// at or before it to the next edge after that. Qt's own search for these
// never returns when it runs into either end of the text (the caret at the
// end, or a text that starts with a blank), so it is not used.
QString ItemAt(const QString& text, int offset, QAccessible::TextBoundaryType type, int* start, int* end) {
    // In "one two", offset 5 steps back to the edge at 4 and on to 7, giving "two". Offset 3 is
    // itself an edge, the end of "one", so the blank from 3 to 4 is returned.
    int length = static_cast<int>(text.size());
    // An offset of -1 stands for the end of the text. Others out of range leave both results at -1
    // and return an empty string.
    if (offset == -1) offset = length;
    *start = *end = -1;
    if (text.isEmpty() || offset < 0 || offset > length) return QString();
    QTextBoundaryFinder finder(type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence, text);
    auto atEdge = [&] {
        return (finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)) != 0;
    };
    finder.setPosition(offset);
    while (finder.position() > 0 && !atEdge())
        if (finder.toPreviousBoundary() < 0) finder.setPosition(0);
    *start = static_cast<int>(finder.position());
    *end = length;
    while (finder.toNextBoundary() >= 0 && finder.position() < length)
        if (atEdge()) break;
    // Stepping past the last boundary puts the finder at -1; the end then keeps the text's length
    // set above.
    if (finder.position() >= 0) *end = static_cast<int>(finder.position());
    return text.mid(*start, *end - *start);
}

// One node. It holds only its key: everything is asked anew, so it never
// shows a stale state.
class NodeInterface : public QAccessibleInterface,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface,
                      public QAccessibleActionInterface {
public:
    // The window is given only for a top-level node; InterfaceFor passes null for the others.
    NodeInterface(const Key& key, QWindow* window) : key_(key), window_(window) {}

    // QAccessibleInterface
    bool isValid() const override { return Exists(key_) && (!IsTop() || window_); }
    // Nodes below the top level have no QObject of their own, so they are reached by registered id
    // instead.
    QObject* object() const override { return IsTop() ? window_.data() : nullptr; }
    QWindow* window() const override { return QtWindowOfHwnd(TopLevelOf(key_)); }
    QAccessibleInterface* parent() const override {
        // A node without a parent hangs below the application's interface, which closes the chain
        // upwards.
        std::optional<Key> parent = Parent(key_);
        return parent ? InterfaceFor(*parent) : QAccessible::queryAccessibleInterface(qApp);
    }
    QAccessibleInterface* child(int index) const override {
        std::vector<Key> children = Children(key_);
        return index >= 0 && index < static_cast<int>(children.size()) ? InterfaceFor(children[index]) : nullptr;
    }
    int childCount() const override { return static_cast<int>(Children(key_).size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // An interface of another class cannot be one of these children, so it has no index.
        auto* node = dynamic_cast<const NodeInterface*>(child);
        if (!node) return -1;
        std::vector<Key> children = Children(key_);
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i] == node->key_) return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Looks at direct children only, and the first visible one containing the point wins. Qt
        // passes screen coordinates, so the node rectangles are compared as such.
        for (const Key& k : Children(key_)) {
            Node n = Describe(k);
            if (!(n.state & Invisible) && ToQt(n.rect).contains(x, y)) return InterfaceFor(k);
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        // Climbs from the focused node towards the root. Meeting this node on the way proves the
        // focus is inside it; if this node itself has the focus, no child has, and the result is
        // null.
        std::optional<Key> focus = FocusNode();
        if (!focus) return nullptr;
        // Only a node inside this one.
        for (std::optional<Key> k = focus; k; k = Parent(*k))
            if (*k == key_) return *focus == key_ ? nullptr : InterfaceFor(*focus);
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        Node n = Describe(key_);
        switch (t) {
        case QAccessible::Name: return ToQt(n.name);
        // A mnemonic of 's' is reported as "Alt+S".
        case QAccessible::Accelerator: return n.mnemonic ? QStringLiteral("Alt+") + QChar(n.mnemonic).toUpper() : QString();
        case QAccessible::Value: return n.role == Role::Text ? Whole() : QString();
        default: return QString();
        }
    }
    void setText(QAccessible::Text t, const QString& text) override {
        // Setting the value replaces the whole text, and only a text node accepts it.
        if (t == QAccessible::Value && Describe(key_).role == Role::Text) replaceText(0, characterCount(), text);
    }
    QRect rect() const override { return ToQt(Describe(key_).rect); }
    QAccessible::Role role() const override { return ToQt(Describe(key_).role); }
    QAccessible::State state() const override {
        Node n = Describe(key_);
        QAccessible::State s;
        s.focused = (n.state & Focused) != 0;
        s.focusable = (n.state & Focusable) != 0;
        s.disabled = (n.state & Disabled) != 0;
        s.invisible = (n.state & Invisible) != 0;
        s.checkable = (n.state & Checkable) != 0;
        s.checked = (n.state & Checked) != 0;
        s.defaultButton = (n.state & DefaultButton) != 0;
        s.readOnly = (n.state & ReadOnly) != 0;
        s.multiLine = (n.state & MultiLine) != 0;
        s.modal = (n.state & Modal) != 0;
        s.hasPopup = (n.state & HasPopup) != 0;
        s.active = (n.state & Active) != 0;
        // This flag and the next have no bit of their own in the node's state; they follow from
        // its role.
        s.editable = n.role == Role::Text && !(n.state & ReadOnly);
        s.selectableText = n.role == Role::Text;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        Role role = Describe(key_).role;
        // The result is a bare void pointer, so each cast must first pick the matching base. With
        // several base classes their addresses differ, and returning this directly would hand Qt
        // the wrong one.
        if (role == Role::Text && type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (role == Role::Text && type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        if (type == QAccessible::ActionInterface && (Pressable(role) || role == Role::Menu))
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        TextState t;
        // There is at most one selection, at index 0, and equal ends mean there is none. The
        // anchor lies after the caret when the user selected backwards, so the ends are put in
        // order below.
        if (index != 0 || !ReadText(key_, &t) || t.anchor == t.caret) return;
        *start = static_cast<int>(CharOffset(t.text, std::min(t.anchor, t.caret)));
        *end = static_cast<int>(CharOffset(t.text, std::max(t.anchor, t.caret)));
    }
    int selectionCount() const override {
        TextState t;
        return ReadText(key_, &t) && t.anchor != t.caret ? 1 : 0;
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    // Collapses the selection onto the caret, which stays where it is.
    void removeSelection(int) override { setCursorPosition(cursorPosition()); }
    void setSelection(int, int start, int end) override {
        TextState t;
        // Both offsets are converted against the same reading of the text, so they agree with each
        // other.
        if (ReadText(key_, &t)) SetSelection(key_, Bytes(t, start), Bytes(t, end));
    }
    int cursorPosition() const override {
        TextState t;
        return ReadText(key_, &t) ? static_cast<int>(CharOffset(t.text, t.caret)) : 0;
    }
    void setCursorPosition(int position) override { setSelection(0, position, position); }
    // A negative end means up to the end of the text, which mid expresses as a length of -1.
    QString text(int start, int end) const override { return Whole().mid(start, end < 0 ? -1 : end - start); }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
        // Characters, lines and the other units are left to Qt's base class; only words and
        // sentences go through ItemAt.
        if (type != QAccessible::WordBoundary && type != QAccessible::SentenceBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
        return ItemAt(text(0, characterCount()), offset, type, start, end);
    }
    int characterCount() const override {
        TextState t;
        // Counts UTF-16 units, not bytes: the offset of the text's end is its length as Qt sees
        // it.
        return ReadText(key_, &t) ? static_cast<int>(CharOffset(t.text, t.text.size())) : 0;
    }
    QRect characterRect(int offset) const override {
        TextState t;
        return ReadText(key_, &t) ? ToQt(CharacterRect(key_, Bytes(t, offset))) : QRect();
    }
    int offsetAtPoint(const QPoint& point) const override {
        TextState t;
        std::optional<std::size_t> at = OffsetAtPoint(key_, POINT{point.x(), point.y()});
        // No character at the point, or no readable text, gives -1.
        return at && ReadText(key_, &t) ? static_cast<int>(CharOffset(t.text, *at)) : -1;
    }
    void scrollToSubstring(int start, int end) override { setSelection(0, start, end); }
    // No formatting is reported: the whole text is one run with an empty attribute string.
    QString attributes(int offset, int* start, int* end) const override {
        *start = 0;
        *end = std::max(offset, characterCount());
        return QString();
    }

    // QAccessibleEditableTextInterface
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        TextState t;
        // Deleting and inserting come here too, as a replacement with nothing and as a replacement
        // of an empty range.
        if (ReadText(key_, &t)) ReplaceText(key_, Bytes(t, start), Bytes(t, end), FromQt(text));
    }

    // QAccessibleActionInterface
    QStringList actionNames() const override {
        Node n = Describe(key_);
        // A greyed menu item keeps its action, which does nothing, as AT-SPI
        // reads an item's key bindings, its shortcut among them, by action.
        if ((n.state & Disabled) && n.role != Role::MenuItem) return {};
        // Each node offers a single action. A menu, or a node with a popup, shows its menu; the
        // rest are pressed.
        return {n.role == Role::Menu || (n.state & HasPopup) ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        // The name is checked against the current list, so a disabled node other than a menu item
        // ignores the call. Both actions end in the same Press.
        if (actionNames().contains(name)) Press(key_);
    }
    // AT-SPI reads an item's bindings joined by ';' as "mnemonic;sequence;
    // shortcut": with a shortcut all three are given, the sequence left empty;
    // without one the mnemonic alone, as before.
    QStringList keyBindingsForAction(const QString&) const override {
        QString accelerator = text(QAccessible::Accelerator);
        QString shortcut = ToQt(Describe(key_).shortcut);
        // A mnemonic of "Alt+S" with the shortcut "Ctrl+S" gives "Alt+S", "" and "Ctrl+S". The
        // empty middle entry keeps the shortcut in third place.
        if (!shortcut.isEmpty()) return {accelerator, QString(), shortcut};
        return accelerator.isEmpty() ? QStringList() : QStringList{accelerator};
    }

private:
    // A node of another kind is never top-level, even when it has no parent.
    bool IsTop() const { return key_.kind == Kind::Window && !Parent(key_); }
    QString Whole() const {
        TextState t;
        return ReadText(key_, &t) ? ToQt(t.text) : QString();
    }
    static std::size_t Bytes(const TextState& t, int chars) {
        // Negative offsets count as 0; ByteOffset itself stops at the text's end.
        return ByteOffset(t.text, static_cast<std::size_t>(std::max(0, chars)));
    }

    Key key_;
    // Turns null by itself when Qt destroys the window, which isValid then reports.
    QPointer<QWindow> window_;  // top-level windows only
};

// Qt calls this for objects of all sorts. Null means the object is not ours and leaves it to the
// other factories; a returned interface belongs to Qt's cache.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* window = qobject_cast<QWindow*>(object);
    HWND hwnd = window ? HwndOfQtWindow(window) : nullptr;
    if (!hwnd || !Exists(WindowKey(hwnd))) return nullptr;
    return new NodeInterface(WindowKey(hwnd), window);
}

// Returns null for a top-level node without a Qt window and for a node that is gone and has no
// cached interface, so callers check the result.
QAccessibleInterface* InterfaceFor(const Key& key) {
    if (key.kind == Kind::Window && !Parent(key)) {
        // Qt caches these by their QWindow, so they are never entered in Made. Registering them
        // there too would give one window two interfaces.
        QWindow* window = QtWindowOfHwnd(reinterpret_cast<HWND>(key.handle));
        return window ? QAccessible::queryAccessibleInterface(window) : nullptr;
    }
    auto it = Made().find(key);
    // An id may outlive its interface in Qt's cache. In that case a new one is made below and its
    // id overwrites the old entry.
    if (it != Made().end())
        if (QAccessibleInterface* made = QAccessible::accessibleInterface(it->second)) return made;
    if (!Exists(key)) return nullptr;
    auto* made = new NodeInterface(key, nullptr);
    // Registering hands the interface to Qt's cache, which owns it from here on; it must be let go
    // by id and not with delete.
    Made()[key] = QAccessible::registerAccessibleInterface(made);
    return made;
}

// An event can be the first use of a node, in which case its interface is made here. When none can
// be had, the event is dropped.
void Send(const Key& key, QAccessible::Event type) {
    if (QAccessibleInterface* iface = InterfaceFor(key)) {
        QAccessibleEvent event(iface, type);
        QAccessible::updateAccessibility(&event);
    }
}

// The byte length of the character at i in the code page, and its length in
// UTF-16 units (two beyond U+FFFF), which is how Qt counts characters.
std::size_t SequenceAt(std::string_view s, std::size_t i, std::size_t* units) {
    kernel::DecodedChar c = kernel::DecodeChar(s, i);
    *units = c.ch >= 0x10000 ? 2 : 1;
    return c.length;
}

}  // namespace

// An offset inside a character rounds down to its start. For a one-byte, a two-byte and a one-byte
// character, byte 3 gives 2 and byte 2 gives 1. Offsets past the end give the full count.
std::size_t CharOffset(std::string_view text, std::size_t byteOffset) {
    std::size_t chars = 0, units = 1;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = SequenceAt(text, i, &units);
        if (i + n > byteOffset) break;
        i += n;
        chars += units;
    }
    return chars;
}

// Rounds up where CharOffset rounds down: an offset between the two units of a character beyond
// U+FFFF lands after that character. Offsets past the end give the text's size.
std::size_t ByteOffset(std::string_view text, std::size_t charOffset) {
    std::size_t chars = 0, units = 1, i = 0;
    while (i < text.size() && chars < charOffset) {
        i += SequenceAt(text, i, &units);
        chars += units;
    }
    return i;
}

// Top-level nodes get a NodeInterface only once the factory is installed, as InterfaceFor reaches
// them through Qt's query.
void Install() { QAccessible::installFactory(Factory); }

bool Listening() { return QAccessible::isActive(); }

void NotifyFocus(const Key& key) { Send(key, QAccessible::Focus); }
void NotifyCreated(const Key& key) { Send(key, QAccessible::ObjectCreated); }
void NotifyNameChanged(const Key& key) { Send(key, QAccessible::NameChanged); }
// The argument holds the bits that changed, not their new values; the listener reads those from
// state(). Only the four flags below are passed on, so a change in another bit is not named in the
// event.
void NotifyStateChanged(const Key& key, unsigned changed) {
    if (QAccessibleInterface* iface = InterfaceFor(key)) {
        QAccessible::State states;
        states.active = (changed & Active) != 0;
        states.checked = (changed & Checked) != 0;
        states.disabled = (changed & Disabled) != 0;
        states.focused = (changed & Focused) != 0;
        QAccessibleStateChangeEvent event(iface, states);
        QAccessible::updateAccessibility(&event);
    }
}

// Going from "abcd" to "abXd", start is 2 and tail is 1, so one update event at 2 reports "c"
// replaced by "X". Equal texts send nothing.
void NotifyTextChanged(const Key& key, std::string_view before, std::string_view after) {
    QAccessibleInterface* iface = InterfaceFor(key);
    if (!iface) return;
    // What changed lies between the longest common start and end, both on
    // character boundaries.
    std::size_t start = 0, limit = std::min(before.size(), after.size());
    while (start < limit && before[start] == after[start]) ++start;
    // Two different multi-byte characters can share their first byte, which would leave start in
    // the middle of one. The round trip moves it back to that character's beginning.
    start = ByteOffset(before, CharOffset(before, start));
    // The tail may not reach back over the common start, or repeated characters would be counted
    // twice: from "aa" to "aaa" the start takes 2, the tail stays 0 and one "a" is inserted at 2.
    std::size_t tail = 0;
    while (tail < limit - start && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
    while (tail > 0 && ByteOffset(before, CharOffset(before, before.size() - tail)) != before.size() - tail) --tail;
    QString removed = ToQt(before.substr(start, before.size() - tail - start));
    QString inserted = ToQt(after.substr(start, after.size() - tail - start));
    // Everything before start is the same in both texts, so this offset is valid in either.
    int at = static_cast<int>(CharOffset(before, start));
    // A replacement goes out as one event, so the listener does not see a state between removal
    // and insertion.
    if (!removed.isEmpty() && !inserted.isEmpty()) {
        QAccessibleTextUpdateEvent event(iface, at, removed, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (!inserted.isEmpty()) {
        QAccessibleTextInsertEvent event(iface, at, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (!removed.isEmpty()) {
        QAccessibleTextRemoveEvent event(iface, at, removed);
        QAccessible::updateAccessibility(&event);
    }
}

void NotifyCaretMoved(const Key& key) {
    TextState t;
    QAccessibleInterface* iface = InterfaceFor(key);
    // A node whose text cannot be read has no caret to report, so nothing is sent.
    if (!iface || !ReadText(key, &t)) return;
    QAccessibleTextCursorEvent event(iface, static_cast<int>(CharOffset(t.text, t.caret)));
    QAccessible::updateAccessibility(&event);
}

void NotifySelectionChanged(const Key& key) {
    TextState t;
    QAccessibleInterface* iface = InterfaceFor(key);
    if (!iface || !ReadText(key, &t)) return;
    // A collapsed selection is sent as well, with both ends equal, which tells the listener that
    // it is gone.
    int start = static_cast<int>(CharOffset(t.text, std::min(t.anchor, t.caret)));
    int end = static_cast<int>(CharOffset(t.text, std::max(t.anchor, t.caret)));
    QAccessibleTextSelectionEvent event(iface, start, end);
    QAccessible::updateAccessibility(&event);
}

// Covers only the nodes in Made; the interfaces of top-level windows are kept by Qt along with
// their objects.
void ForgetDeadNodes() {
    for (auto it = Made().begin(); it != Made().end();) {
        if (Exists(it->first)) {
            ++it;
            continue;
        }
        // The interface may already have left Qt's cache; the entry is erased all the same.
        if (QAccessibleInterface* iface = QAccessible::accessibleInterface(it->second)) {
            // The event refers to the interface, so it must go out before the interface is
            // deleted.
            QAccessibleEvent event(iface, QAccessible::ObjectDestroyed);
            QAccessible::updateAccessibility(&event);
            QAccessible::deleteAccessibleInterface(it->second);
        }
        // Erasing invalidates the current iterator, so the loop goes on from the one returned.
        it = Made().erase(it);
    }
}

}  // namespace host::a11y
