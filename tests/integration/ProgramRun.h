#pragma once
// The real program run as a user would start it: a copy in the folder of a client start-up (so
// that it finds "VDclient.ini" and the type library beside itself), offscreen, its boxes
// answered from a script file (VD_SCRIPT) and logged beside it.

#include "ClientStart.h"

#include <QProcess>
#include <QStringList>

class TProgramRun
{
public:
    // answers: one line of the script each ("Yes", "No", "OK" ...).
    TProgramRun(TClientStart& start, const QString& osUser, const QStringList& answers = {});
    ~TProgramRun();
    TProgramRun(const TProgramRun&) = delete;
    TProgramRun& operator=(const TProgramRun&) = delete;

    // False when the program could not be started.
    bool Start();
    // Waits for the program to end by itself; false when it did not within the time.
    bool WaitForFinished(int ms = 60000);
    // Waits until the script log holds the text (the program met such a box).
    bool WaitForBox(const QString& text, int ms = 60000);
    // The boxes met so far, one line each: kind, title, text, answer (tab-separated).
    QString Log() const;

    QProcess Process;

private:
    QString fScript;
};
