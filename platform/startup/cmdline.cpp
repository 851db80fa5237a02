/*
 * Builds one string from argv[1] on, a null entry counting as empty: open and my file give open
 * "my file".
 */
#include "startup/cmdline.h"

namespace startup {

std::string CommandTail(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (!tail.empty()) tail += ' ';
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos) tail += '"' + arg + '"';
        else tail += arg;
    }
    return tail;
}

}  // namespace startup
