// The command line's desktop conventions, answered before any window exists.
#pragma once

// A tail that is exactly "--help" or "--version" prints its answer to
// standard output and is true: the program then ends with 0.
bool AnswerInfoRequest(const char* tail);

#include <string>

// The file the tail names, unquoted; empty for none and for /p.
std::string CommandLineFile(const char* tail);
