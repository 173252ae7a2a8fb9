#pragma once

// A fault of the program's own making found while it runs: a declaration that names a control,
// a field or a window that is not there. The user's work goes on (the caller reads what it asked
// for as empty); the fault is written to the log, and a test program makes it a failure.

#include <QString>

#include <functional>

using TDesignFaultHandler = std::function<void(const QString& what)>;

void ReportDesignFault(const QString& what);
// Installs the handler (an empty one restores the log); returns the one it replaces.
TDesignFaultHandler SetDesignFaultHandler(TDesignFaultHandler handler);
