#include "ClientStart.h"

#include "shell/ClientDataModul.h"
#include "shell/LogoForm.h"

#include <QDir>
#include <QFile>

TClientStart::TClientStart(TDevServer& server, const QString& osUser) : fServer(server) {
  QFile::copy(QStringLiteral(VD_SOURCE_DIR "/src/app/VDserverN.tlb"), Path(QStringLiteral("VDserverN.tlb")));
  TMainCForm::SetProgramDir(fDir.path());
  Ini().WriteString(QStringLiteral("Connection"), QStringLiteral("DB_Name"), QStringLiteral("vedomir"));
  Ini().WriteInteger(QStringLiteral("Connection"), QStringLiteral("VDServerPort"), fServer.Port());
  qputenv("USER", osUser.toUtf8());
}

TClientStart::~TClientStart() { Stop(); }

QString TClientStart::Path(const QString& name) const { return QDir(fDir.path()).filePath(name); }

TIniFile& TClientStart::Ini() {
  if (!fIni) fIni = std::make_unique<TIniFile>(Path(QStringLiteral("VDclient.ini")));
  return *fIni;
}

std::optional<int> TClientStart::Start() {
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

void TClientStart::Stop() {
  fKonturHost.reset();
  fForm.reset();
  if (Dm) {
    Dm->SConnection1->Close();
    delete Dm;
  }
  delete LogoForm;
  UserId = ResUserId = 0;
  PingInterval = 0;
  ReadOnlyMode = false;
}
