// The command-line tail rebuilt from an argument vector: the arguments after
// the program's name, joined by one space, an argument holding a blank (or an
// empty one) in double quotes.
#pragma once

#include <string>

namespace startup {

std::string CommandTail(int argc, char** argv);

}  // namespace startup
