// Printer DCs. A printer DC drives a PrintDevice through a print job: the
// real one writes a PDF (for a CUPS queue or as a file), the
// testing seam's records them. The DC keeps the job's state, so the device
// sees its calls only in a sound order.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gdi/gdi_internal.h"

namespace host {
struct PrinterSetup;
}

namespace gdi {

// Sizes in the device's dots; offsets are where the printable area starts.
struct PrinterCapabilities {
    int paperWidth = 0;
    int paperHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    int printableWidth = 0;
    int printableHeight = 0;
    int dpiX = 0;
    int dpiY = 0;
};

class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    virtual PrinterCapabilities Capabilities() const = 0;
    // The job's name, and a file to print into instead (may be empty).
    virtual bool BeginDocument(const std::string& name, const std::string& output) = 0;
    virtual bool BeginPage() = 0;
    virtual bool FinishPage() = 0;
    virtual bool FinishDocument() = 0;
    virtual void Abandon() = 0;
    // Where a page is painted, in the DC's coordinates; null for a device
    // that does not paint.
    virtual QPainter* Page() = 0;
    // Every text drawn on a page, as the caller gave it, with its rectangle.
    virtual void TextDrawn(const RECT& rect, const std::string& text, const FontData& font) = 0;
};

HDC CreatePrinterDC(std::shared_ptr<PrintDevice> device);
// The PDF device of a printer choice; null when its sheet cannot be learnt.
std::shared_ptr<PrintDevice> QtPrintDevice(const host::PrinterSetup& setup);
// Tests: called with the PDF's part file as soon as it is made, for another
// program's move to come at the worst moment; empty turns it off.
void OnPrintPartMade(std::function<void(const std::string& part)> hook);

QPainter* PagePainter(DC& dc);
int PrinterCaps(const DC& dc, int index);
void AbandonJob(DC& dc);
void RecordText(DC& dc, const RECT& rect, const std::string& text, const FontData& font);

}  // namespace gdi
