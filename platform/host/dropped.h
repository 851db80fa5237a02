// The files a drop from another program carries (dropped.cpp).
#pragma once

#include <string>
#include <vector>

class QMimeData;

namespace host {

// Files of this machine, each name as the bytes it has on disk; folders and
// places elsewhere are left out.
std::vector<std::string> DroppedFiles(const QMimeData* data);

}  // namespace host
