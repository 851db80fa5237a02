// Brushes and pens, stock objects, system colours. Stock and system-colour
// objects live for the whole process; DeleteObject on them succeeds and does
// nothing, as on the real system.
#include <platform/gdi.h>

#include <array>

#include "gdi/gdi_internal.h"
#include "host/host.h"
#include "kernel/handles.h"

namespace gdi {
namespace {

// Allocated on first use and never freed, so handles can still be looked up while other statics
// are destroyed at exit.
kernel::HandleTable<Object>& Objects() {
    static auto* table = new kernel::HandleTable<Object>;
    return *table;
}

constexpr int kStockCount = DC_PEN + 1;
constexpr int kSysColorCount = COLOR_MENUBAR + 1;

// The first call makes the brushes and pens together; the font slots stay null until
// GetStockObject fills them through the returned reference.
std::array<HGDIOBJ, kStockCount>& StockTable() {
    static auto* table = [] {
        auto* t = new std::array<HGDIOBJ, kStockCount>{};
        auto brush = [](COLORREF c, bool hollow = false) {
            Object o;
            o.kind = ObjectKind::Brush;
            o.stock = true;
            o.color = c;
            o.hollow = hollow;
            return AddObject(o);
        };
        auto pen = [](COLORREF c, bool hollow = false) {
            Object o;
            o.kind = ObjectKind::Pen;
            o.stock = true;
            o.color = c;
            o.hollow = hollow;
            return AddObject(o);
        };
        (*t)[WHITE_BRUSH] = brush(RGB(255, 255, 255));
        (*t)[LTGRAY_BRUSH] = brush(RGB(192, 192, 192));
        (*t)[GRAY_BRUSH] = brush(RGB(128, 128, 128));
        (*t)[DKGRAY_BRUSH] = brush(RGB(64, 64, 64));
        (*t)[BLACK_BRUSH] = brush(RGB(0, 0, 0));
        (*t)[NULL_BRUSH] = brush(0, true);
        (*t)[DC_BRUSH] = brush(RGB(255, 255, 255));
        (*t)[WHITE_PEN] = pen(RGB(255, 255, 255));
        (*t)[BLACK_PEN] = pen(RGB(0, 0, 0));
        (*t)[NULL_PEN] = pen(0, true);
        (*t)[DC_PEN] = pen(RGB(0, 0, 0));
        return t;
    }();
    return *table;
}

// The colours of the classic desktop, used when no host answers for the palette.
constexpr COLORREF kClassic[kSysColorCount] = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
    RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
    RGB(192, 192, 192), RGB(49, 106, 197),  RGB(212, 208, 200),
};

// The stock fonts: the desktop's interface font, a fixed face and the system font.
HGDIOBJ StockFont(const char* face, int height, int pitch, int weight) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = static_cast<BYTE>(pitch);
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    Object o;
    o.kind = ObjectKind::Font;
    o.stock = true;
    o.font = RealizeFont(lf);
    return AddObject(o);
}

}  // namespace

// Stores a copy of the object, but its font and bitmap pointers still share the same FontData and
// Surface with the caller's.
HGDIOBJ AddObject(const Object& o) {
    return reinterpret_cast<HGDIOBJ>(Objects().Add(std::make_unique<Object>(o)));
}

// Asks the host on each call and keeps nothing, so a palette change shows at the next use. An
// index out of range gives 0, which is black.
COLORREF SysColor(int index) {
    if (index < 0 || index >= kSysColorCount) return 0;
    COLORREF c;
    if (host::PaletteColor(index, &c)) return c;
    return kClassic[index];
}

Object* FindObject(HGDIOBJ object) { return Objects().Find(object); }

int LiveFonts() {
    int count = 0;
    Objects().ForEach([&](std::uintptr_t, const Object& o) { count += o.kind == ObjectKind::Font && !o.stock; });
    return count;
}

// A positive pixel size in the QFont is taken as the sign that the face was matched.
bool FontMatched(HGDIOBJ font) {
    Object* o = FindObject(font);
    return o && o->kind == ObjectKind::Font && o->font->font.pixelSize() > 0;
}

// Assigns into the existing FontData instead of replacing the pointer, so every holder of it sees
// the change; its shaped runs and cells are overwritten along with the metrics.
void ForgetFontMatches() {
    Objects().ForEach([](std::uintptr_t, const Object& o) {
        if (o.kind == ObjectKind::Font) *o.font = *RealizeFont(o.font->logFont);
    });
}

bool BrushColor(HBRUSH brush, COLORREF* color) {
    auto value = reinterpret_cast<std::uintptr_t>(brush);
    // Values 1 to 31 are read as a system colour plus one before the handle table is asked: 6
    // means index 5, white in the classic palette. A null brush falls through to the lookup.
    if (value >= 1 && value <= static_cast<std::uintptr_t>(kSysColorCount)) {
        *color = SysColor(static_cast<int>(value) - 1);
        return true;
    }
    Object* o = FindObject(brush);
    // A hollow brush fails just like an unknown handle, and *color is left untouched.
    if (!o || o->kind != ObjectKind::Brush || o->hollow) return false;
    *color = o->sysColor >= 0 ? SysColor(o->sysColor) : o->color;
    return true;
}

}  // namespace gdi

using namespace gdi;

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index >= kStockCount) return nullptr;
    // A reference into the table, so assigning it below keeps the font for later calls. An index
    // without an object, such as DEFAULT_PALETTE, stays null and is returned so.
    HGDIOBJ& slot = StockTable()[index];
    if (!slot) {
        // Fonts are matched on first use: the desktop's fonts are known only then.
        switch (index) {
        case SYSTEM_FONT: slot = StockFont("System", 16, VARIABLE_PITCH | FF_SWISS, FW_BOLD); break;
        case DEFAULT_GUI_FONT: slot = StockFont("", 0, VARIABLE_PITCH | FF_SWISS, FW_NORMAL); break;
        case ANSI_VAR_FONT: slot = StockFont("", 13, VARIABLE_PITCH | FF_SWISS, FW_NORMAL); break;
        // These four ask for the same font, but each index fills its own slot and so gets its own
        // object and handle.
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT:
        case DEVICE_DEFAULT_FONT: slot = StockFont("Courier", 13, FIXED_PITCH | FF_MODERN, FW_NORMAL); break;
        default: break;
        }
    }
    return slot;
}

// Makes one brush per colour on first request and hands out the same handle afterwards. It is
// marked stock because DeleteObject would otherwise remove an object whose handle is still cached
// here.
HBRUSH GetSysColorBrush(int index) {
    static auto* brushes = new std::array<HGDIOBJ, kSysColorCount>{};
    if (index < 0 || index >= kSysColorCount) return nullptr;
    if (!(*brushes)[index]) {
        Object o;
        o.kind = ObjectKind::Brush;
        o.stock = true;
        // Only the index is stored; BrushColor looks up the colour at each use, so a cached brush
        // follows the palette.
        o.sysColor = index;
        (*brushes)[index] = AddObject(o);
    }
    return static_cast<HBRUSH>((*brushes)[index]);
}

DWORD GetSysColor(int index) { return SysColor(index); }

HBRUSH CreateSolidBrush(COLORREF color) {
    Object o;
    o.kind = ObjectKind::Brush;
    // Drops the high byte, which holds no colour channel: 0x020000FF becomes 0x0000FF, plain red.
    o.color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(AddObject(o));
}

BOOL DeleteObject(HGDIOBJ object) {
    Object* o = FindObject(object);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Removing a bitmap object does not free pixels that a memory DC still draws on, since the
    // DC's surface holds its own share of them.
    if (!o->stock) Objects().Remove(object);
    return TRUE;
}

// Puts the object in the DC's slot for its kind and returns the handle that was there, which the
// caller can select again to restore it. An unknown DC or object gives null and changes nothing.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DC* dc = FindDC(hdc);
    Object* o = FindObject(object);
    if (!dc || !o) return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (o->kind) {
    case ObjectKind::Brush: slot = &dc->brush; break;
    case ObjectKind::Pen: slot = &dc->pen; break;
    case ObjectKind::Font: slot = &dc->font; break;
    case ObjectKind::Bitmap:
        // Checked before anything is assigned, so a refused bitmap leaves the DC's surface, origin
        // and clip as they were.
        if (dc->kind != DCKind::Memory) return nullptr;
        slot = &dc->bitmap;
        // Selecting a bitmap redirects drawing to its pixels, so origin and clip must be reset to
        // match: a 100 by 50 bitmap gives the clip 0, 0, 100, 50, and any earlier clip is lost.
        dc->surface = o->bitmap;
        dc->origin = POINT{0, 0};
        dc->clip = Region(RECT{0, 0, o->bitmap->Width(), o->bitmap->Height()});
        break;
    }
    HGDIOBJ old = *slot;
    *slot = object;
    return old;
}
