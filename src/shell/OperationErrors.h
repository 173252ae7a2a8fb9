#pragma once
// What ends an operation that failed: the wait window and the busy cursor go, the user reads
// the message, the log keeps it, and the program goes on. A lost connection takes the main
// window's path for it.

#include <exception>

// Reports the error that ended an operation; `where` names the place for the log. Errors of
// other kinds are passed on.
void ReportOperationError(const std::exception_ptr& error, const char* where);
