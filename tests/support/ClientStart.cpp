#include "ClientStart.h"

#include "shell/ClientDataModul.h"
#include "shell/LogoForm.h"
#include "shell/ParamSet.h"
#include "shell/TipsForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>

TClientStart::TClientStart(TDevServer& server, const QString& osUser) : fServer(server)
{
    QFile::copy(QStringLiteral(VD_SOURCE_DIR "/src/app/VDserverN.tlb"), Path(QStringLiteral("VDserverN.tlb")));
    TMainCForm::SetProgramDir(fDir.path());
    Ini().WriteString(QStringLiteral("Connection"), QStringLiteral("DB_Name"), QStringLiteral("vedomir"));
    Ini().WriteInteger(QStringLiteral("Connection"), QStringLiteral("VDServerPort"), fServer.Port());
    qputenv("USER", osUser.toUtf8());
}

TClientStart::~TClientStart()
{
    Stop();
}

QString TClientStart::Path(const QString& name) const
{
    return QDir(fDir.path()).filePath(name);
}

TIniFile& TClientStart::Ini()
{
    if (!fIni)
        fIni = std::make_unique<TIniFile>(Path(QStringLiteral("VDclient.ini")));
    return *fIni;
}

std::optional<int> TClientStart::Start()
{
    fKonturHost.reset();
    fForm = std::make_unique<TMainCForm>();
    fKonturHost = std::make_unique<TServiceRegistration<IKonturHost>>(fForm.get());
    try {
        fForm->FormCreate();
    } catch (const EProgramEnd& e) {
        return e.Code;
    }
    return std::nullopt;
}

void TClientStart::Stop()
{
    fKonturHost.reset();
    fForm.reset();
    if (Dm) {
        Dm->SConnection1->Close();
        delete Dm;
    }
    delete LogoForm;
    // The tips window of the first showing stands beside the main window, owned
    // by nobody; a test never closes it, and it would stay for the next test.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TTipsForm*>(w))
            delete w;
    // What the start-up read or was given goes back to what a process starts
    // with, so that a later test in this process meets no user's settings and no
    // login of this one.
    UserId = ResUserId = UserRoleId = 0;
    AllKontursAllowed = DynamicLoading = CanEditBase = false;
    PingInterval = 0;
    ReadOnlyMode = false;
    ActiveObjectId = -1;
    IsBaseObject = false;
    ActiveLayerId = 0;
    ActiveIstok = {-1, QStringLiteral("Не выбран источник"), obNil};
    ActiveNetwork = {};
    ActiveKontur = {};
    ActiveIstokSchem = {};
    NetworkBases.clear();
    AccRules.clear();
    IniOnServer = false;
    IniPath.clear();
    ResetViewModes();
    ParamSet = TParamSet {};
}
