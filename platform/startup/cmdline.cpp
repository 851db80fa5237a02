/*
 * Joins program arguments into one command line, splits such a line again, and picks out a leading
 * session option. The functions share no state; SplitTail restores what CommandTail joined as long
 * as no argument contains a quote mark.
 */
#include "startup/cmdline.h"

#include <cstring>

namespace startup {

std::string CommandTail(int argc, char** argv, int first) {
    std::string tail;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        if (!tail.empty()) tail += ' ';
        if (arg.empty() || arg.find_first_of(" \t") != std::string::npos) tail += '"' + arg + '"';
        else tail += arg;
    }
    return tail;
}

SessionStart TakeSessionArguments(int argc, char** argv) {
    if (argc >= 3 && argv[1] && std::strcmp(argv[1], "-session") == 0 && argv[2] && *argv[2])
        return SessionStart{argv[2], 3};
    return SessionStart{};
}

std::vector<std::string> SplitTail(const std::string& tail) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false, quoted = false;
    for (char c : tail) {
        if (c == '"') {
            // Quotes are dropped and may open mid-argument: a"b c"d gives the single argument ab
            // cd.
            quoted = !quoted;
            // Lets "" count as an empty argument.
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(current);
    return arguments;
}

}  // namespace startup
