#include "shell/MainCForm.h"

#include "platform/ini/IniFile.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemColors.h"
#include "shell/ClientDataModul.h"
#include "shell/HotPoints.h"
#include "shell/LogoForm.h"
#include "shell/MainServices.h"
#include "shell/MsgForm.h"
#include "shell/ParamSet.h"
#include "shell/ProgressForm.h"
#include "shell/ServerCalls.h"
#include "shell/SecretStore.h"
#include "shell/ServerSecretForm.h"
#include "shell/SrvMsgForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <QToolBar>
#include <QToolButton>

TMainCForm* MainCForm = nullptr;

namespace {
QString gProgramDir;

const QString kIniName = QStringLiteral("VDclient.ini");
const QString kTempBtnHint = QStringLiteral("Температура воздуха в точке излома (для нижней срезки)");
} // namespace

QString TMainCForm::ProgramDir()
{
    return gProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() : gProgramDir;
}
void TMainCForm::SetProgramDir(const QString& dir)
{
    gProgramDir = dir;
}

TMainCForm::TMainCForm(QWidget* parent) : QMainWindow(parent)
{
    MainCForm = this;
    BuildWindow();
}

TMainCForm::~TMainCForm()
{
    if (MainCForm == this)
        MainCForm = nullptr;
    // The layer box's watcher reaches the box and this window from the events
    // of its open list; taking the widgets apart sends such events (the list
    // hides, its children leave), so it goes before them.
    delete fLayerBox;
    fLayerBox = nullptr;
}

void TMainCForm::BuildWindow()
{
    setWindowTitle(QStringLiteral("Ведомир - Клиент"));
    // The frame's size before it is shown maximised or where the user left it: room for the
    // tool bars of the first row.
    resize(1280, 800);
    MdiArea = new QMdiArea(this);
    setCentralWidget(MdiArea);
    for (auto& p : StatusPanels) {
        p = new QLabel(this);
        statusBar()->addWidget(p, 1);
    }
    BuildStateControls();

    MsgFrame = new TMsgForm(this);
    MsgFrame->setObjectName(QStringLiteral("MsgForm"));
    MsgDock = new QDockWidget(QStringLiteral("Окно сообщений"), this);
    MsgDock->setObjectName(QStringLiteral("MsgDock"));
    MsgDock->setWidget(MsgFrame);
    addDockWidget(Qt::BottomDockWidgetArea, MsgDock);
    MsgDock->hide();
    connect(MsgDock, &QDockWidget::visibilityChanged, this, [this](bool shown) {
        if (shown)
            QTimer::singleShot(0, this, [this] { KeepSchemeRoom(); });
    });
    acMsgForm = MsgDock->toggleViewAction();
    acMsgForm->setObjectName(QStringLiteral("acMsgForm"));
    BuildCommands();

    PingTimer = new QTimer(this);
    connect(PingTimer, &QTimer::timeout, this, &TMainCForm::PingTimerTimer);
    ShutDownTimer = new QTimer(this);
    ShutDownTimer->setInterval(1000);
    connect(ShutDownTimer, &QTimer::timeout, this, &TMainCForm::ShutDownTimerTimer);
}

void TMainCForm::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    KeepSchemeRoom();
}

void TMainCForm::KeepSchemeRoom(const QWidget* opening)
{
    if (!MsgDock || !MsgDock->isVisible() || MsgDock->isFloating() || !centralWidget())
        return;
    // Half the frame's height, and no less than the least height of the sub-window that opens
    // (its title bar and borders included), which would be cut otherwise: on a small screen the
    // message window gives up what they lack, down to its own least height.
    int room = height() / 2;
    if (opening)
        room = std::max(room,
            opening->minimumSizeHint().expandedTo(opening->minimumSize()).height() + centralWidget()->height() -
                MdiArea->viewport()->height());
    const int lack = room - centralWidget()->height();
    if (lack <= 0)
        return;
    const int least = MsgDock->minimumSizeHint().height();
    const int wanted = std::max(least, MsgDock->height() - lack);
    if (wanted < MsgDock->height()) {
        resizeDocks({MsgDock}, {wanted}, Qt::Vertical);
        // The frame's area takes its new height now, before the sub-window is fitted into it.
        if (layout())
            layout()->activate();
    }
}

void TMainCForm::EndAfterMessage(const QString& text)
{
    ShowMessageBox(text);
    throw EProgramEnd(kExitCouldNotStart);
}

// A server beyond this machine admits the user only with the secret kept for
// it. Without one, or with one that it turns away, the user is asked for it
// until the server takes it or the user cancels; a typed secret is kept in the
// key store only once the server took it. The secret is never logged.
void TMainCForm::ConnectProvingUser(TSocketConnection& con, int port)
{
    bool asked = false; // the secret is the user's answer, not the key store's
    for (bool first = true;; first = false) {
        try {
            TBusyCursor busy;
            if (first)
                con.Credential = StoredServerCredential(con.Host, port, con.UserName);
            con.Open();
            break;
        } catch (const ECredentialError& e) {
            qWarning("Start-up: %s", qPrintable(e.Message()));
            const std::optional<QString> secret =
                AskServerSecret(con.Host, port, con.UserName, !con.Credential.isEmpty());
            if (secret) {
                con.Credential = *secret;
                asked = true;
                continue;
            }
            con.Credential.clear();
            EndAfterMessage(ConnectionFailedText(con, port));
        } catch (const ERemoteError& e) {
            qWarning("Start-up: %s", qPrintable(e.Message()));
            EndAfterMessage(ConnectionFailedText(con, port));
        }
    }
    if (asked && !StoreServerCredential(con.Host, port, con.UserName, con.Credential))
        qWarning("Start-up: the server's password is not kept: no key store took it");
}

// A failure names where it looked for the server and the key that sets it.
QString TMainCForm::ConnectionFailedText(const TSocketConnection& con, int port) const
{
    return QStringLiteral("Не удалось установить соединение с сервером!\nСервер %1:%2 (%3, [Connection] VDServerPort)")
        .arg(con.Host)
        .arg(port)
        .arg(QDir::toNativeSeparators(fIniFileName));
}

// After an admitting login the server is told that this client leaves, so
// that the next start is not refused as "already connected".
void TMainCForm::EndAfterLogin(const QString& text)
{
    if (!text.isEmpty())
        ShowMessageBox(text);
    try {
        ServerCalls::ShutDownClient(*Dm->SConnection1);
    } catch (const ERemoteError&) {
        // Leaving anyway.
    }
    Dm->SConnection1->Close();
    throw EProgramEnd(kExitCouldNotStart);
}

void TMainCForm::FormCreate()
{
    const QString dir = ProgramDir();
    // 1. Help file.
    HelpFile = QDir(dir).filePath(QStringLiteral("Help/VD_HELP_PROG.chm"));

    // 2. The settings file beside the program.
    fIniFileName = QDir(dir).filePath(kIniName);
    fIni = std::make_unique<TIniFile>(fIniFileName);

    // 3. Self-update; either path may end the program. What it refuses to install it says in
    // this window's message log, which is the client's log from here on.
    MsgFrame->Init();
    if (ISelfUpdate* update = FindService<ISelfUpdate>()) {
        if (update->UpdateFromFolder(*fIni))
            throw EProgramEnd(0);
        if (update->UpdateOverFtp(*fIni))
            throw EProgramEnd(0);
    }

    // 4.
    UserId = 0;
    ResUserId = 0;

    // 5. Connection keys.
    const int port = fIni->ReadInteger(QStringLiteral("Connection"), QStringLiteral("VDServerPort"), 211);
    DBName = fIni->ReadString(QStringLiteral("Connection"), QStringLiteral("DB_Name"), QString());
    if (DBName.isEmpty())
        EndAfterMessage(QStringLiteral("Не указан параметр DB_Name\nПриложение будет закрыто!"));

    // 6. Type library path.
    QString tlbPath = fIni->ReadString(QStringLiteral("Connection"), QStringLiteral("Server_TLB_Path"), QString());
    if (tlbPath.isEmpty())
        tlbPath = QDir(dir).filePath(QStringLiteral("VDserverN.tlb"));

    // 7. The data module.
    if (!Dm)
        Dm = new TDm(qApp);
    Dm->SConnection1->ServerGUID = kServerGuid;
    Dm->SConnection1->Port = port;

    // 8. ServerMsgLock is a global that exists from program start.

    // 9. Type library and the call-back object.
    TTypeLibrary lib;
    QString err;
    if (!LoadTypeLibrary(tlbPath, lib, err)) {
        ShowMessageBox(QStringLiteral("Ошибка загрузки библиотеки TLB"));
        fTerminate = true;
    } else {
        fClient = TClient::Create(lib, this, err);
        if (!fClient)
            ShowMessageBox(QStringLiteral("Ошибка загрузки TLB! Проверьте версию библиотеки TLB!"));
    }
    Dm->SConnection1->SetCallbackHandler(fClient.get());

    // 10. Connect. The splash comes later: until the server answers, the busy
    // cursor says that the program is at work. A failure names where it looked
    // for the server and the key that sets it.
    Dm->SConnection1->Host = kDefaultServerHost;
    ConnectProvingUser(*Dm->SConnection1, port);

    // 11. Register the call-back object (none when the library did not give one).
    ServerCalls::SetCallback(*Dm->SConnection1, fClient != nullptr);

    // 12. Log in.
    const int result = ServerCalls::Login(
        *Dm->SConnection1, DBName, UserId, UserRoleId, AllKontursAllowed, DynamicLoading, CanEditBase, PingInterval);
    bool admitted = false;
    switch (result) {
    case 1:
    case 10:
        ReadOnlyMode = result == 10;
        admitted = true;
        break;
    case -1:
    case -2:
    case -10: {
        const QString text = result == -1 ? QStringLiteral("Внимание! Вы ошиблись при вводе имени или пароля.")
            : result == -2
            ? QStringLiteral("Внимание! Пользователь с таким именем уже подключен. Введите другие имя и пароль или "
                             "нажмите кнопку \"Отмена\"")
            : QStringLiteral("Версия клиентской части \"Ведомир\" не соответсвует серверной - необходимо обновление!");
        ShowMessageBox(text);
        Dm->SConnection1->Close();
        throw EProgramEnd(kExitCouldNotStart);
    }
    default:
        break; // no message; the start-up goes on without the admitting steps
    }
    if (admitted) {
        EditorState.Init();
        EditorState.SetModeFlags(TEditModes {emInfo});
        PingTimer->setInterval(PingInterval > 0 ? PingInterval : 30000);
        PingTimer->start();
    }

    // 13. Per-user settings file.
    IniOnServer = fIni->ReadBool(QStringLiteral("IniPath"), QStringLiteral("OnServer"), false);
    IniPath = fIni->ReadString(QStringLiteral("IniPath"), QStringLiteral("Path"), QString());
    if (IniOnServer) {
        fIni.reset();
        if (IniPath.isEmpty()) {
            const QString text =
                QStringLiteral("Не верно задана директория расположения INI-файла клиента! Приложение будет закрыто!");
            if (admitted)
                EndAfterLogin(text);
            EndAfterMessage(text);
        }
        // The folder is used as it stands; it ends with its separator.
        fIniFileName = IniPath + QStringLiteral("VDclient") + QString::number(UserId) + QStringLiteral(".ini");
        fIni = std::make_unique<TIniFile>(fIniFileName);
    }

    // 14. The message log of this window (the client's log since step 3) gets its view command.
    MsgFrame->SetViewAction(acMsgForm);

    // 15. Splash window, until the first showing closes it.
    if (!LogoForm)
        LogoForm = new TLogoForm();
    LogoForm->setAttribute(Qt::WA_DeleteOnClose);
    LogoForm->PacketLab->clear();
    LogoForm->Label1->setText(QStringLiteral("Загрузка - Настройки пользователя..."));
    LogoForm->ProcLabel->clear();
    LogoForm->show();
    LogoForm->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // 16. The user's server record.
    Dm->cdsPotrSystem->Close();
    ServerCalls::EditUser(*Dm->SConnection1, UserId);
    Dm->cdsPotrSystem->Open();
    const int idUserRes =
        Dm->cdsPotrSystem->IsEmpty() ? 0 : Dm->cdsPotrSystem->FieldByName(QStringLiteral("IdUserRes"))->AsInteger();
    ResUserId = idUserRes != 0 ? idUserRes : UserId;

    // 17.
    ResetViewModes();
    KoefTolerance = 0.02;

    // 18. The user's settings; the file is closed once they are read. The tool
    // bar buttons that mirror some of them come with the tool bars.
    const TParamSetReadResult mirrored = ReadParamSet(*fIni);
    // The tool buttons and the display switch that mirror settings.
    const std::pair<const char*, bool> mirrors[] = {{"SchemTB", mirrored.SchemTB}, {"VektorTB", mirrored.VektorTB},
        {"VektorCapsTB", mirrored.VektorCapsTB}, {"acViewTKZads", mirrored.ViewTKZads}};
    for (const auto& [name, on] : mirrors)
        if (QAction* a = Action(QLatin1String(name)))
            a->setChecked(on);
    if (SchemColorCount() == 0)
        InitColElements();
    LoadSchemColors(*fIni);
    LoadHotPoints(*fIni);
    fIni.reset();

    // 19. Temperature button.
    TempBtnTag = 0;
    TempBtn->setToolTip(kTempBtnHint);

    // 20. The measuring line, kept for the whole run.
    if (IMeasureLineMaker* maker = FindService<IMeasureLineMaker>())
        maker->MakeMeasureLine();

    if (fTerminate && admitted)
        EndAfterLogin(QString());
}

void TMainCForm::PingTimerTimer()
{
    if (!Dm)
        return;
    TSocketConnection& c = *Dm->SConnection1;
    // A failure already thrown to the work that met it is that work's to tell: one box a fault.
    if (!c.Connected() && c.FailureTold()) {
        PingTimer->stop();
        PingId = 0;
        return;
    }
    // A call, a read ahead or a load keeps the session alive by itself and meets a failure
    // itself; the keep-alive neither nests in it nor judges its own answer meanwhile.
    if (c.Busy(PingId))
        return;
    try {
        if (PingId != 0) {
            if (!c.Settled(PingId)) {
                if (PingSent.elapsed() <= PingPatienceMs())
                    return;
                c.Forget(std::exchange(PingId, 0));
                throw EConnectionError(QStringLiteral("Сервер не ответил на проверку связи"));
            }
            ServerCalls::TakeIamLive(c, std::exchange(PingId, 0));
        }
        PingId = ServerCalls::PostIamLive(c);
        PingSent.start();
    } catch (const ERemoteError&) {
        PingId = 0;
        ConnectionLost();
    }
}

int TMainCForm::PingPatienceMs() const
{
    return std::max(4 * PingTimer->interval(), 120000);
}

void TMainCForm::ConnectionLost()
{
    PingTimer->stop();
    ShowMessageBox(QStringLiteral("Связь с сервером прервана! Необходимо перезапустить \"Ведомир\""));
}

void TMainCForm::ShutDownTimerTimer()
{
    // The countdown belongs to the stop sequence of the main window.
    --ShutDownTimerTag;
    if (ShutDownTimerTag >= 0)
        setWindowTitle(QStringLiteral("Ведомир - ВНИМАНИЕ! До автоматического завершения работы осталось: ") +
            QString::number(ShutDownTimerTag));
    if (ShutDownTimerTag <= 0) {
        ShutDownTimer->stop();
        try {
            if (Dm)
                ServerCalls::ShutDownClient(*Dm->SConnection1);
        } catch (const ERemoteError&) {}
        if (Dm)
            Dm->SConnection1->Close();
        close();
    }
}

void TMainCForm::ClientShowProgress(const QString& text, const QString& dopText, bool show)
{
    ShowProgressForm(this, text, dopText, show);
}

void TMainCForm::ClientAddToMessages(const QString& msg, const QString& idObj, const QString& objType)
{
    if (MsgForm)
        MsgForm->AddMsg(msg, idObj, objType, QString(), true);
}

void TMainCForm::ClientShowServerMessage(const QString& text)
{
    ShowServerMessageForm(text);
}

void TMainCForm::ClientShutDownNotice(int seconds)
{
    if (seconds != 0) {
        ShutDownTimerTag = seconds;
        ShutDownTimer->start();
    } else {
        ShutDownTimerTag = -1000;
        ShutDownTimer->stop();
    }
}
