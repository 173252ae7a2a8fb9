#pragma once
// A client start-up for integration tests: a program folder of its own with
// "VDclient.ini" and the type library, the main window, and the stand-in
// server it connects to. Everything is torn down with the object.

#include "DevServer.h"
#include "DialogRecorder.h"

#include "platform/ini/IniFile.h"
#include "shell/MainCForm.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

class TClientStart
{
public:
    // Users of the server are added by the caller; the OS user of the
    // connection is osUser.
    explicit TClientStart(TDevServer& server, const QString& osUser = QStringLiteral("ivanov"));
    ~TClientStart();

    QString Path(const QString& name) const;
    TIniFile& Ini(); // "VDclient.ini" beside the program

    // Runs the start-up; the exit code when it ended the program.
    std::optional<int> Start();
    // Frees the window, the data module and the splash, and resets the session.
    void Stop();

    TMainCForm* Form() const { return fForm.get(); }
    TDialogRecorder Boxes;

private:
    TDevServer& fServer;
    QTemporaryDir fDir;
    std::unique_ptr<TIniFile> fIni;
    std::unique_ptr<TMainCForm> fForm;
    // The window shows the current contour, as the program's wiring registers it.
    std::unique_ptr<TServiceRegistration<IKonturHost>> fKonturHost;
};
