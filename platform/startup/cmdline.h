// The command line between the argument vector and the tail the program gets:
// the tail rebuilt from the arguments, a restored session's -session pair
// taken off the front, and a tail split back into arguments.
#pragma once

#include <string>
#include <vector>

namespace startup {

// The arguments from `first` on, joined by one space; an argument holding a
// blank (or an empty one) in double quotes.
std::string CommandTail(int argc, char** argv, int first = 1);

// A session manager restores the program as `PROGRAM -session ID ...`: the
// id of a leading such pair (empty when there is none) and where the
// program's own arguments begin.
struct SessionStart {
    std::string id;
    int firstArgument = 1;
};
SessionStart TakeSessionArguments(int argc, char** argv);

// A tail as the arguments CommandTail joins: blanks part them, double quotes
// hold blanks and make no argument end ("" is an empty argument).
std::vector<std::string> SplitTail(const std::string& tail);

}  // namespace startup
