// The arguments RegisterApplicationRestart was last given, UTF-8; empty
// before any call.
#pragma once

#include <string>

namespace kernel {
const std::string& RestartArguments();
}  // namespace kernel
