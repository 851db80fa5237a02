// Icon pictures: the program's own from its icon resource, the system's from
// the desktop's icon theme.
#pragma once

#include <platform/types.h>

#include <QImage>

namespace gdi {

// The icon's picture closest to size by size pixels; null for no icon.
QImage IconImage(HICON icon, int size);

}  // namespace gdi
