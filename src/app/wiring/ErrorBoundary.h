#pragma once
// The program's one error boundary. An error that leaves an event handler (a failed server
// call, a data set misused, any std::exception) ends the operation that raised it, never the
// program: the wait window and the busy cursor go, the user reads the message, the log keeps
// it, and the program goes on. A lost connection takes the main window's path for it.

#include "shell/OperationErrors.h"

#include <QApplication>

// The application of the program and of the tests that start a whole client: every event
// passes through the boundary.
class TGuardedApplication : public QApplication
{
public:
    TGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
