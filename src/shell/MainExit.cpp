// Leaving the client: the question, the user's place on the server, the
// window layout in the settings file, and the session last.

#include "shell/MainCForm.h"

#include "platform/ini/IniFile.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/SchemServices.h"
#include "shell/ClientDataModul.h"
#include "shell/HotPoints.h"
#include "shell/MainCommands.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QCloseEvent>
#include "shell/CommandState.h"

#include <QDockWidget>
#include <QMutexLocker>
#include <QTimer>
#include <QToolBar>

void TMainCForm::closeEvent(QCloseEvent* event)
{
    // The program does not end under a running launch: the launch ends first.
    if (!LaunchRunning() && FormCloseQuery()) {
        event->accept();
        emit Closed();
    } else {
        event->ignore();
    }
}

void TMainCForm::WriteLayoutSettings()
{
    TIniFile ini(ActiveSettingsFileName());
    ini.WriteBool(QStringLiteral("ViewParams"), QStringLiteral("VisZad"), ParamSet.ViewObj.VisZad);
    // The widths of the first three tool bars, as the layout had its bands.
    const QList<QToolBar*> bars = findChildren<QToolBar*>();
    for (int i = 0; i < 3; ++i)
        ini.WriteInteger(QStringLiteral("MainCoolBarView"), QStringLiteral("Band_%1").arg(i),
            i < bars.size() ? bars[i]->width() : 0);
    ini.WriteBool(QStringLiteral("MessagesWindow"), QStringLiteral("Active"), MsgDock && MsgDock->isVisible());
    for (const TSwitchRow& r : SearchPageTable())
        if (r.Key)
            ini.WriteBool(
                QStringLiteral("SearchForm"), QLatin1String(r.Key), Action(QLatin1String(r.Name))->isChecked());
    for (const TSwitchRow& r : PanelSwitchTable())
        ini.WriteBool(
            QStringLiteral("MainCoolBarView"), QLatin1String(r.Key), Action(QLatin1String(r.Name))->isChecked());
    ini.WriteInteger(QStringLiteral("WorkSpace"), QStringLiteral("LastNetwork"), ActiveNetwork.Id);
    SaveHotPoints(ini);
    SaveWindowPlace(ini);
    if (ILayoutWriter* writer = FindService<ILayoutWriter>())
        writer->WriteLayout(ini);
    ini.UpdateFile();
}

bool TMainCForm::FormCloseQuery()
{
    // The server told this client to go and the countdown already left: nothing
    // more to ask or save.
    if (ShutDownTimerTag == -1000)
        return true;
    if (!Dm || !Dm->SConnection1->Connected()) {
        ShowMessageBox(QStringLiteral("Соединение с сервером не установлено. Производится закрытие \"Ведомир\""));
        return true;
    }
    if (!Request(QStringLiteral("Выйти из \"Ведомир\"?")))
        return false;

    PingTimer->stop();
    try {
        {
            QMutexLocker lock(&ServerMsgLock);
            ServerMsgs.clear();
        }
        ShowWait();
        if (ISchemArrays* arrays = FindService<ISchemArrays>())
            arrays->ClearAllArrays();
        try {
            // A read-only session stores nothing on the server, the user's place included.
            if (!ReadOnlyMode) {
                ServerCalls::SaveUserParams(*Dm->SConnection1, 1, ActiveObjectId);
                ServerCalls::SaveUserParams(*Dm->SConnection1, 2, ActiveKontur.Id);
            }
        } catch (const std::exception&) {
            // The user's place could not be stored: leave at once, as the session
            // may be gone.
            HideWait();
            return true;
        }
        WriteLayoutSettings();
        HideWait();
    } catch (const std::exception&) {
        HideWait();
    }
    try {
        ServerCalls::ShutDownClient(*Dm->SConnection1);
    } catch (const std::exception&) {
        // Leaving anyway.
    }
    Dm->SConnection1->Close();
    return true;
}
