// What the program and its dialog program say to each other, in the framing
// of wire.h. Texts travel as UTF-8 and paths as the file system's bytes; the
// program turns its ANSI texts into UTF-8 before they go and back after.
//
//   program -> dialogs                          dialogs -> program
//   chooser OWNER REQUEST                        chosen ACCEPTED PATH FILTER
//   print OWNER SETUP REQUEST                    printed ACCEPTED SETUP SEL COLLATE COPIES
//   pagesetup OWNER SETUP REQUEST                pagesetup ACCEPTED SETUP L T R B
//   raise | cancel                               (nothing | the dialog's answer)
//   default-printer                              printer SETUP
//   printer-exists SETUP                         exists YES
//   page-of SETUP UNIT                           page W H MINL MINT MINR MINB
//   layout SETUP                                 layout DPI SIZEID W H LANDSCAPE L T R B
//
// OWNER is the owner's native window and its rectangle on the screen (0 and
// no rectangle without one). A layout's lengths are points of the portrait
// sheet; its margins the printer's smallest, as oriented.
#pragma once

#include <cstddef>
#include <string>

#include "host/host.h"
#include "host/wire.h"

namespace dialogmsg {

struct Owner {
    unsigned long long window = 0;
    int x = 0, y = 0, width = 0, height = 0;  // its own part, without the frame
};

using PageLayout = host::PrinterLayout;

constexpr std::size_t kOwnerFields = 5;
constexpr std::size_t kSetupFields = 9;

inline void PutOwner(wire::Message& m, const Owner& o) {
    m.push_back(std::to_string(o.window));
    for (int v : {o.x, o.y, o.width, o.height}) m.push_back(wire::Num(v));
}

inline bool GetOwner(const wire::Message& m, std::size_t at, Owner* o) {
    if (m.size() < at + kOwnerFields) return false;
    try {
        std::size_t used = 0;
        o->window = std::stoull(m[at], &used);
        if (used != m[at].size()) return false;
    } catch (...) {
        return false;
    }
    return wire::ToInt(m[at + 1], &o->x) && wire::ToInt(m[at + 2], &o->y) && wire::ToInt(m[at + 3], &o->width) &&
           wire::ToInt(m[at + 4], &o->height);
}

inline void PutSetup(wire::Message& m, const host::PrinterSetup& s) {
    m.push_back(s.queue);
    m.push_back(s.outputFile);
    for (int v : {s.pageSize, int{s.landscape}, s.resolution, int{s.color}, s.duplex, s.copies, int{s.collate}})
        m.push_back(wire::Num(v));
}

inline bool GetSetup(const wire::Message& m, std::size_t at, host::PrinterSetup* s) {
    if (m.size() < at + kSetupFields) return false;
    s->queue = m[at];
    s->outputFile = m[at + 1];
    int landscape = 0, color = 0, collate = 0;
    bool ok = wire::ToInt(m[at + 2], &s->pageSize) && wire::ToInt(m[at + 3], &landscape) &&
              wire::ToInt(m[at + 4], &s->resolution) && wire::ToInt(m[at + 5], &color) &&
              wire::ToInt(m[at + 6], &s->duplex) && wire::ToInt(m[at + 7], &s->copies) &&
              wire::ToInt(m[at + 8], &collate);
    s->landscape = landscape != 0;
    s->color = color != 0;
    s->collate = collate != 0;
    return ok;
}

inline bool GetFlag(const std::string& field, bool* v) {
    if (field != "0" && field != "1") return false;
    *v = field == "1";
    return true;
}

inline bool GetDoubles(const wire::Message& m, std::size_t at, std::size_t n, double* out) {
    if (m.size() < at + n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!wire::ToDouble(m[at + i], &out[i])) return false;
    return true;
}

}  // namespace dialogmsg
