// Fonts and single-line text. A logical font is matched by the desktop's font
// configuration when it is first measured or drawn: a negative height asks for
// that character height (the em), a positive one for that cell height.
#include <platform/gdi.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTextLayout>

#include <cmath>
#include <cstring>

#include "gdi/gdi_internal.h"
#include "gdi/measure.h"
#include "gdi/printer.h"
#include "host/host.h"
#include "kernel/codepage.h"

namespace gdi {
namespace {

int& CreatedCount() {
    static int count = 0;
    return count;
}

QString Family(const LOGFONTA& lf) {
    std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    if (face.empty() || lstrcmpiA(face.c_str(), "System") == 0 || lstrcmpiA(face.c_str(), "MS Shell Dlg") == 0)
        return QGuiApplication::font().family();
    return ToQString(face.c_str(), static_cast<int>(face.size()));
}

QFont::StyleHint Hint(BYTE pitchAndFamily) {
    if ((pitchAndFamily & 0x03) == FIXED_PITCH) return QFont::Monospace;
    switch (pitchAndFamily & 0xF0) {
    case FF_MODERN: return QFont::Monospace;
    case FF_ROMAN: return QFont::Serif;
    case FF_SWISS: return QFont::SansSerif;
    case FF_SCRIPT: return QFont::Cursive;
    case FF_DECORATIVE: return QFont::Decorative;
    default: return QFont::AnyStyle;
    }
}

int DesktopPixelSize() {
    QFont ui = QGuiApplication::font();
    if (ui.pixelSize() > 0) return ui.pixelSize();
    return static_cast<int>(std::lround(ui.pointSizeF() * 96.0 / 72.0));
}

void Measure(FontData& data) {
    host::AwaitFontSetUp();
    const LOGFONTA& lf = data.logFont;
    QFont font(Family(lf));
    font.setStyleHint(Hint(lf.lfPitchAndFamily), QFont::PreferMatch);
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH) font.setFixedPitch(true);
    font.setWeight(static_cast<QFont::Weight>(lf.lfWeight <= 0 ? 400 : std::clamp<int>(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    // Glyphs snap to whole pixels, as the classic renderer's do.
    font.setHintingPreference(QFont::PreferFullHinting);

    int em;
    if (lf.lfHeight < 0) {
        em = -lf.lfHeight;
    } else if (lf.lfHeight == 0) {
        em = DesktopPixelSize();
    } else {
        // A cell height: find the em whose ascent and descent add up to it.
        font.setPixelSize(std::max<int>(1, lf.lfHeight));
        QFontMetrics probe(font);
        int cell = probe.ascent() + probe.descent();
        em = cell > 0 ? static_cast<int>(std::lround(double(lf.lfHeight) * lf.lfHeight / cell)) : lf.lfHeight;
    }
    font.setPixelSize(std::max(1, em));
    QFontMetrics fm(font);
    data.font = font;
    data.face = kernel::Utf32ToAnsi(QFontInfo(font).family().toStdU32String());
    data.ascent = fm.ascent();
    data.descent = fm.descent();
    data.internalLeading = std::max(0, data.ascent + data.descent - em);
    data.externalLeading = std::max(0, fm.leading());
    data.aveCharWidth = fm.averageCharWidth();
    data.maxCharWidth = fm.maxWidth();
    data.fixedPitch = QFontInfo(font).fixedPitch();
}

FontData& Measured(FontData& data) {
    if (data.font.pixelSize() <= 0 && host::IsRunning()) Measure(data);
    return data;
}

}  // namespace

std::shared_ptr<FontData> RealizeFont(const LOGFONTA& lf) {
    auto data = std::make_shared<FontData>();
    data->logFont = lf;
    data->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    return data;
}

const FontData& SelectedFont(const DC& dc) {
    Object* o = FindObject(dc.font);
    if (!o || o->kind != ObjectKind::Font) o = FindObject(GetStockObject(SYSTEM_FONT));
    return Measured(*o->font);
}

int FontsCreated() { return CreatedCount(); }

int CharAdvance(HDC hdc, char32_t ch) {
    DC* dc = FindDC(hdc);
    if (!dc) return 0;
    QString s = QString::fromUcs4(&ch, 1);
    switch (QChar::category(ch)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format: return 0;
    default: return QFontMetrics(SelectedFont(*dc).font).horizontalAdvance(s);
    }
}

QString ToQString(const char* text, int length) {
    if (!text) return {};
    if (length < 0) length = static_cast<int>(std::strlen(text));
    std::string_view bytes(text, static_cast<std::size_t>(length));
    // Plain ASCII, the common case, needs no decoding.
    if (kernel::IsAscii(bytes)) return QString::fromLatin1(text, length);
    std::u16string wide = kernel::AnsiToUtf16(bytes);
    return QString(reinterpret_cast<const QChar*>(wide.data()), static_cast<qsizetype>(wide.size()));
}

QString ToDrawnQString(const char* text, int length) {
    if (!text) return {};
    if (length < 0) length = static_cast<int>(std::strlen(text));
    QString s = ToQString(text, length);
    if (kernel::IsAscii(std::string_view(text, static_cast<std::size_t>(length)))) return s;
    for (QChar c : s)
        if (c.unicode() >= 0x300) return s.normalized(QString::NormalizationForm_C);
    return s;
}

namespace {

// Printable ASCII without decorations: one left-to-right run of one font,
// drawn from the shaping kept in the font, with the glyphs and positions
// drawText would find itself.
bool DrawShaped(QPainter& p, const FontData& f, QPoint baseline, const char* text, UINT length, const QString& s) {
    if (length == 0 || f.font.pixelSize() <= 0 || f.font.underline() || f.font.strikeOut() || f.font.overline())
        return false;
    for (UINT i = 0; i < length; ++i)
        if (text[i] < 0x20 || text[i] > 0x7E) return false;
    constexpr int kKept = 64;  // a page or so of rows
    auto it = f.shaped.find(s);
    if (it == f.shaped.end()) {
        // Text seen once, like the row being typed into, is not worth keeping.
        if (f.shaped.size() >= kKept) f.shaped.clear();
        f.shaped.insert(s, {});
        return false;
    }
    if (it->isEmpty()) {
        QTextLayout layout(s, p.font(), p.device());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid()) return false;
        line.setLineWidth(1 << 20);
        line.setPosition(QPointF(0, -line.ascent()));  // the baseline at y = 0
        layout.endLayout();
        *it = layout.glyphRuns();
        if (it->isEmpty()) return false;
    }
    for (const QGlyphRun& run : *it) p.drawGlyphRun(QPointF(baseline), run);
    return true;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
    if (!lf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ++CreatedCount();
    Object o;
    o.kind = ObjectKind::Font;
    o.font = RealizeFont(*lf);
    return static_cast<HFONT>(AddObject(o));
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
    DC* dc = FindDC(hdc);
    if (!dc || !tm) return FALSE;
    const FontData& f = SelectedFont(*dc);
    *tm = TEXTMETRICA{};
    tm->tmAscent = f.ascent;
    tm->tmDescent = f.descent;
    tm->tmHeight = f.ascent + f.descent;
    tm->tmInternalLeading = f.internalLeading;
    tm->tmExternalLeading = f.externalLeading;
    tm->tmAveCharWidth = f.aveCharWidth;
    tm->tmMaxCharWidth = f.maxCharWidth;
    tm->tmWeight = f.logFont.lfWeight <= 0 ? FW_NORMAL : f.logFont.lfWeight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = f.logFont.lfItalic ? 0xFF : 0;
    tm->tmUnderlined = f.logFont.lfUnderline ? 0xFF : 0;
    tm->tmStruckOut = f.logFont.lfStrikeOut ? 0xFF : 0;
    // The bit is named for fixed pitch but set for the others.
    tm->tmPitchAndFamily = static_cast<BYTE>((f.logFont.lfPitchAndFamily & 0xF0) | TMPF_VECTOR | TMPF_TRUETYPE |
                                             (f.fixedPitch ? 0 : TMPF_FIXED_PITCH));
    tm->tmCharSet = ANSI_CHARSET;
    return TRUE;
}

int GetTextFaceA(HDC hdc, int maxChars, LPSTR face) {
    DC* dc = FindDC(hdc);
    if (!dc) return 0;
    const FontData& f = SelectedFont(*dc);
    if (!face) return static_cast<int>(f.face.size()) + 1;
    lstrcpynA(face, f.face.c_str(), maxChars);
    return lstrlenA(face);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size) {
    DC* dc = FindDC(hdc);
    if (!dc || !size || length < 0 || (!text && length > 0)) return FALSE;
    const FontData& f = SelectedFont(*dc);
    QFontMetrics fm(f.font);
    size->cx = length ? fm.horizontalAdvance(ToQString(text, length)) : 0;
    size->cy = f.ascent + f.descent;
    return TRUE;
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT*) {
    DC* dc = FindDC(hdc);
    if (!dc || (!text && length)) return FALSE;
    const FontData& f = SelectedFont(*dc);
    QString s = ToDrawnQString(text, static_cast<int>(length));
    if (dc->kind == DCKind::Printer) {
        QFontMetrics fm(f.font);
        RecordText(*dc, RECT{x, y, x + fm.horizontalAdvance(s), y + f.ascent + f.descent},
                   std::string(text ? text : "", length), f);
    }
    Painter painter(*dc);
    if (!painter.Ok()) return TRUE;
    QPainter& p = painter.P();
    if (rect && (options & ETO_OPAQUE)) painter.Fill(*rect, dc->bkColor);
    if (rect && (options & ETO_CLIPPED))
        p.setClipRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), Qt::IntersectClip);
    // Measuring shapes the text a second time; only an opaque background
    // needs the width. Otherwise the rest of the line counts as drawn, which
    // the clip bounds.
    bool opaque = dc->bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE));
    int width = opaque ? QFontMetrics(f.font).horizontalAdvance(s) : 1 << 20;
    RECT box{x, y, x + width, y + f.ascent + f.descent};
    if (opaque) painter.Fill(box, dc->bkColor);
    p.setFont(f.font);
    p.setPen(ToQColor(dc->textColor));
    if (dc->kind == DCKind::Printer || !DrawShaped(p, f, QPoint(x, y + f.ascent), text, length, s))
        p.drawText(QPoint(x, y + f.ascent), s);
    painter.Touch(box);
    if (rect && (options & ETO_OPAQUE)) painter.Touch(*rect);
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    if (length < 0) return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}
