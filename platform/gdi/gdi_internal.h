// The drawing layer's tables: surfaces, device contexts and objects. A DC is a
// target surface, a logical origin on it, a clip region (surface coordinates)
// and the selected objects; a drawing call goes through a Painter that
// applies origin and clip once, or writes the pixels itself (direct.h). user/
// makes window DCs here; host/ presents surfaces.
#pragma once

#include <platform/gdi.h>
#include <platform/kernel.h>
#include <platform/user.h>

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gdi/region.h"

namespace gdi {

// Pixels in logical coordinates scaled by dpr: a bitmap's, or a top-level
// window's. A window's host shows what is dirty when it presents, copying it
// into buffers of its own (Wayland) or handing the display this image itself
// (X11), so drawing may happen at any time, outside the host's paint.
struct Surface {
    QImage image;
    Region dirty;  // logical coordinates not yet shown by the host
    double dpr = 1.0;
    // Set by a host that needs a window's image in memory of its choosing
    // (shared with the X server); a null image back means plain memory.
    std::function<QImage(QSize pixels)> allocate;

    int Width() const;
    int Height() const;
    // Keeps the pixels that still fit; new parts are white until painted.
    void Resize(int width, int height, double dpr);
    void MarkDirty(const RECT& r);
};

enum class ObjectKind { Brush, Pen, Font, Bitmap };

// The glyphs of printable ASCII in a fixed-pitch font and its one advance,
// kept once drawing them a cell apart has proven the same as shaping.
struct AsciiCells {
    QGlyphRun run;            // the shaped run they came from: its font and flags
    quint32 glyphs[95] = {};  // ' ' to '~'
    QPointF origin;           // the first glyph's position
    qreal advance = 0;
    qreal top = 0, height = 0;  // the run's bounds, across
};

// A realised font: the face the desktop's font configuration matched and the
// metrics every text call needs, measured once.
struct FontData {
    LOGFONTA logFont{};
    QFont font;
    std::string face;
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    bool fixedPitch = false;
    // Shaped runs of lines of plain ASCII lately drawn: a typed key redraws
    // the rows after it, mostly with the same text as before.
    mutable QHash<QString, QList<QGlyphRun>> shaped;
    // Checked on the first draw at a resolution; null when shaping must stay.
    mutable int cellsDpi = 0;
    mutable std::shared_ptr<const AsciiCells> cells;
};

// The font's ASCII glyphs when they may be drawn a cell apart on `device`
// (checked once per resolution), else null; and a row of them.
const std::shared_ptr<const AsciiCells>& FitCells(const FontData& f, QPaintDevice* device);
QGlyphRun CellRun(const AsciiCells& c, const char* text, UINT length);

// Tests: draw everything through shaping, and whether a DC's font was found
// fit to draw plain ASCII by cells (nullopt: not drawn with yet).
bool& ShapeAllText();
std::optional<bool> DrawsAsciiByCells(HDC hdc);

struct Object {
    ObjectKind kind = ObjectKind::Brush;
    bool stock = false;      // stock and system-colour objects are never deleted
    bool hollow = false;     // NULL_BRUSH, NULL_PEN
    COLORREF color = 0;
    int sysColor = -1;       // a system colour brush follows the palette
    int penWidth = 1;
    std::shared_ptr<FontData> font;
    std::shared_ptr<Surface> bitmap;  // a bitmap's pixels, shared with a DC it is selected into
};

enum class DCKind { Window, Memory, Info, Printer };

class PrintDevice;
enum class JobState { None, Open, InPage };

struct DC {
    DCKind kind = DCKind::Window;
    std::shared_ptr<Surface> surface;
    POINT origin{0, 0};  // surface position of logical (0, 0)
    Region clip;         // surface coordinates
    HWND hwnd = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ font = nullptr;
    HGDIOBJ bitmap = nullptr;  // memory DCs
    POINT penPos{0, 0};
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int logPixels = 96;  // an information DC may stand for a device of another resolution
    std::shared_ptr<PrintDevice> printer;  // printer DCs
    JobState job = JobState::None;
};

// Adds a DC with the stock objects selected.
HDC AddDC(std::unique_ptr<DC> dc);
HDC CreateWindowDC(std::shared_ptr<Surface> surface, POINT origin, const Region& clip, HWND hwnd);
void DestroyWindowDC(HDC hdc);
DC* FindDC(HDC hdc);
Object* FindObject(HGDIOBJ object);
// A brush handle or a system colour value + 1; nullptr when neither.
bool BrushColor(HBRUSH brush, COLORREF* color);

COLORREF SysColor(int index);
// The realised font selected into a DC (the stock system font when none is).
const FontData& SelectedFont(const DC& dc);
std::shared_ptr<FontData> RealizeFont(const LOGFONTA& logFont);
HGDIOBJ AddObject(const Object& object);
HGDIOBJ DefaultBitmap();
// Counts CreateFontIndirectA calls, for tests that a font is made once.
int FontsCreated();
int LiveFonts();
// For tests: whether a font object's face was matched yet, and forgetting
// every match so each font is matched again on its next use.
bool FontMatched(HGDIOBJ font);
void ForgetFontMatches();
QString ToQString(const char* text, int length);
// The same text as it is drawn: a letter and the marks that compose with it
// as one character, since a mark the font lacks comes from a fallback font
// that cannot place it on the letter.
QString ToDrawnQString(const char* text, int length);
QColor ToQColor(COLORREF c);

// What one call drew, in the DC's logical units: grown by each piece, then
// added to the surface's dirty region (within the clip) so the next flush
// shows it.
void GrowTouched(RECT& touched, const RECT& logical);
void ShowTouched(DC& dc, const RECT& touched);

// Origin and clip of a DC applied to a QPainter on its surface, for one call.
class Painter {
public:
    explicit Painter(DC& dc);
    ~Painter();
    bool Ok() const { return ok_; }
    QPainter& P() { return *p_; }
    void Fill(const RECT& logical, COLORREF color);
    // Records a logical rectangle as changed, for drawing done with P().
    void Touch(const RECT& logical);

private:
    DC& dc_;
    QPainter own_;
    QPainter* p_ = &own_;  // a printer's page painter is borrowed
    bool ok_ = false;
    RECT touched_{0, 0, 0, 0};
};

QRegion ToQRegion(const Region& r);

}  // namespace gdi
