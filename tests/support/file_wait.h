// Waiting for a file that a program running apart from the test makes (one that ShellExecute
// started): the test sleeps on the folder's change notifications, never on a timer of its own.
#pragma once

#include <string>

namespace zirt::testing {

// True once `path` exists, made in place or renamed there; false when `timeoutMilliseconds` passed
// first (a generous bound: the other program only has to start and write).
bool await_file(const std::string& path, int timeoutMilliseconds = 10000);

}  // namespace zirt::testing
