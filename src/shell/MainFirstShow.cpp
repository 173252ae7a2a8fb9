// The main window's first showing, which turns a logged-in client into a
// working one on the user's last model and contour, and the main window's side
// of the current contour.

#include "shell/MainCForm.h"
#include "shell/MsgForm.h"
#include "shell/MsgTreeModel.h"

#include "platform/ini/IniFile.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/EditorState.h"
#include "shell/ClientDataModul.h"
#include "shell/CommandState.h"
#include "shell/Kontur.h"
#include "shell/Layers.h"
#include "shell/LogoForm.h"
#include "shell/MainCommands.h"
#include "shell/MainServices.h"
#include "shell/MainWindows.h"
#include "shell/ParamSet.h"
#include "shell/ServerCalls.h"
#include "shell/TipsForm.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

namespace {} // namespace

IFirstShowHooks& IFirstShowHooks::NotRegistered()
{
    static IFirstShowHooks none;
    return none;
}

void TMainCForm::SplashStep(const QString& text)
{
    if (!LogoForm)
        return;
    LogoForm->PacketLab->clear();
    LogoForm->Label1->setText(text);
    LogoForm->ProcLabel->clear();
    LogoForm->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMainCForm::ApplyAccessTable()
{
    // The directories, the group operations and the import follow their access rules in
    // the command state with every other command.
    UpdateActions();
    // The editor's button is there for users who may at least read the editor.
    acEditObjMode->setVisible(GetAccess(QStringLiteral("fn_Edit")) > 0 && !ReadOnlyMode);
}

void TMainCForm::SwitchOffForGood(
    std::initializer_list<const char*> hidden, std::initializer_list<const char*> disabled)
{
    for (const char* n : hidden)
        if (QAction* a = Action(QLatin1String(n)))
            a->setVisible(false);
    for (const char* n : disabled)
        if (QAction* a = Action(QLatin1String(n)))
            a->setEnabled(false);
}

bool TMainCForm::FormShow()
{
    // 1. The heating items of the systems pop-up.
    AddHeatingSystemItems();
    // 2.-4. The user's last place.
    SplashStep(QStringLiteral("Загрузка - Настройки пользователя..."));
    TIniFile ini(ActiveSettingsFileName());
    RestoreWindowPlace(ini);
    ActiveObjectId = -1;
    ActiveKontur.Id = -1;
    IsBaseObject = true;
    Dm->cdsPotrSystem->Close();
    ServerCalls::GetUserParams(*Dm->SConnection1);
    Dm->cdsPotrSystem->Open();
    if (!Dm->cdsPotrSystem->IsEmpty()) {
        TClientDataSet& ds = *Dm->cdsPotrSystem;
        ActiveObjectId = ds.FieldByName(QStringLiteral("LastObject"))->AsInteger();
        ActiveKontur.Id = ds.FieldByName(QStringLiteral("LastKontur"))->AsInteger();
        ParamSet.CaptionDeviders.House = ds.FieldByName(QStringLiteral("cdNumber"))->AsString();
        ParamSet.CaptionDeviders.Block = ds.FieldByName(QStringLiteral("cdBlock"))->AsString();
        ParamSet.CaptionDeviders.Structure = ds.FieldByName(QStringLiteral("cdStructure"))->AsString();
        ParamSet.CaptionDeviders.Vvod = ds.FieldByName(QStringLiteral("cdVvod"))->AsString();
        IsBaseObject = ds.FieldByName(QStringLiteral("OPar"))->AsInteger() == 0;
    }
    Dm->cdsPotrSystem->Close();

    // 5.-6. Access rules and the commands this client does not offer.
    SplashStep(QStringLiteral("Загрузка - Права доступа к функциям программы..."));
    LoadAccessRules();
    ApplyAccessTable();
    SwitchOffForGood({"acBalanceTypes", "acSetMuids", "DispPotrtb", "DispIstokTB"},
        {"acDispParams", "acCTPDisp", "acPotrDisp", "Action2", "acImpSystemsParams", "acDrossExport", "acExcelImpTK"});

    // 7.-8. The first scheme window and the message log.
    Service<IFirstShowHooks>().CreateSchemForm();
    // The log opens as the user left it, and opens anyway when it already holds what the start
    // had to say (a refused self-update): it was written before the log could show itself.
    acMsgForm->setChecked(ini.ReadBool(QStringLiteral("MessagesWindow"), QStringLiteral("Active"), true) ||
        MsgFrame->Model()->rowCount(QModelIndex()) > 0);
    MsgDock->setVisible(acMsgForm->isChecked());
    // 9.-10. The find window's pages and the tool bars as the user left them.
    for (const TSwitchRow& r : SearchPageTable())
        if (r.Key)
            Action(QLatin1String(r.Name))
                ->setChecked(ini.ReadBool(QStringLiteral("SearchForm"), QLatin1String(r.Key), true));
    for (const TSwitchRow& r : PanelSwitchTable())
        if (!ini.ReadBool(QStringLiteral("MainCoolBarView"), QLatin1String(r.Key), true))
            Action(QLatin1String(r.Name))->trigger();

    // 11. The vector underlay as the user left it; a failure hides it.
    SplashStep(QStringLiteral("Загрузка - Векторная подложка..."));
    Action(QStringLiteral("ShowVectorBtn"))
        ->setChecked(Service<IUnderlayTools>().StartVectorUnderlay(
            ini.ReadBool(QStringLiteral("Vector"), QStringLiteral("Visible"), false),
            ini.ReadInteger(QStringLiteral("Vector"), QStringLiteral("ActiveFile"), -1)));

    // 12.-13.
    EditorState.ObjId = -2;
    try {
        Service<IFirstShowHooks>().LoadLabelFonts();
    } catch (const std::exception&) {
        // The default fonts stay.
    }
    LoadKonts.IdHigh = -1;

    // 14. The scheme of the last model, when the user may still open it.
    SplashStep(QStringLiteral("Загрузка - Элементы схемы..."));
    UpdateKoefTeplo(0);
    Dm->cdsPotrSystem->Close();
    ServerCalls::ModelTree(*Dm->SConnection1, QString::number(UserRoleId));
    Dm->cdsPotrSystem->Open();
    bool found = false;
    for (Dm->cdsPotrSystem->First(); !Dm->cdsPotrSystem->Eof(); Dm->cdsPotrSystem->Next())
        if (Dm->cdsPotrSystem->FieldByName(QStringLiteral("Id"))->AsInteger() == ActiveObjectId) {
            found = true;
            break;
        }
    Dm->cdsPotrSystem->Close();
    if (found) {
        LoadKonts.ChildKonts.clear();
        if (ActiveKontur.Id > 0 && DynamicLoading) {
            LoadKonturTree();
        } else if (!DynamicLoading) {
            if (ISchemLoadService* loader = FindService<ISchemLoadService>())
                loader->LoadSchemFromServer(0);
        }
    } else {
        ActiveObjectId = -1;
        ShowMessageBox(QStringLiteral("На прошлый объект был закрыт доступ! Пожалуйста, выберите новый!"));
        const bool chosen = Service<IFirstShowHooks>().ChooseModel();
        if (!chosen) {
            try {
                ServerCalls::ShutDownClient(*Dm->SConnection1);
            } catch (const ERemoteError&) {}
            Dm->SConnection1->Close();
            fTerminate = true;
            if (LogoForm)
                LogoForm->close();
            return false;
        }
    }

    // 15.-16.
    SplashStep(QStringLiteral("Загрузка - Слои..."));
    Service<IFirstShowHooks>().LoadLayers();
    SplashStep(QStringLiteral("Загрузка - Типы сетей..."));
    LoadNetworkTypes(ActiveNetwork.Id);

    // 17. The current contour, when it is still open to the user.
    const QString notFound = QString::fromUtf8(kKonturNotFound);
    if (ActiveKontur.Id < 1) {
        SetKontur(-1, notFound);
    } else {
        int id = -1;
        QString caption = notFound;
        for (const TKonturRow& r : ReadKonturList(1))
            if (r.Id == ActiveKontur.Id) {
                if (AllKontursAllowed || r.IdKon >= 0) {
                    id = r.Id;
                    caption = r.Caption;
                }
                break;
            }
        SetKontur(id, caption);
        // The contour of last time brings its source as a contour chosen now does, so that the
        // calculation is ready at the start when the user asked for it.
        if (ActiveKontur.Id > 0)
            AutoActivateIstok();
    }

    // 18. The saved view modes, when the user wants them at the start.
    if (ParamSet.SetLoadRegims)
        Service<ISchemViewModes>().LoadSavedViews();

    // 19. The raster underlay and its three buttons.
    SplashStep(QStringLiteral("Загрузка - Растровая подложка..."));
    bool shown = false, grid = false, numbers = false;
    if (Service<IFirstShowHooks>().LoadRasterUnderlay(shown, grid, numbers)) {
        Action(QStringLiteral("ShowRastrBtn"))->setChecked(shown);
        Action(QStringLiteral("ShowRastrGridBtn"))->setChecked(grid);
        Action(QStringLiteral("ShowRastrNumbersBtn"))->setChecked(numbers);
        Action(QStringLiteral("RastrModeBtn"))->setEnabled(shown);
        Action(QStringLiteral("ShowRastrGridBtn"))->setEnabled(shown);
        Action(QStringLiteral("ShowRastrNumbersBtn"))->setEnabled(shown && grid);
    }

    // 20.-21.
    SplashStep(QStringLiteral("Загрузка - Элементы подложки..."));
    try {
        Service<IFirstShowHooks>().ClearUnderlayLists();
    } catch (const std::exception&) {}
    SplashStep(QStringLiteral("Загрузка - Настройки шрифтов..."));
    try {
        Service<IFirstShowHooks>().LoadContourFonts();
    } catch (const std::exception&) {}

    // 22. The bookmark window, hidden until its button shows it.
    if (!FindWindow(QStringLiteral("THotPointsForm")))
        if (QWidget* w = Service<IMainWindowFactory>().CreateWindow(QStringLiteral("THotPointsForm"), this)) {
            w->setObjectName(QStringLiteral("HotPointsForm"));
            w->hide();
        }

    // 23.-24.
    SwitchOffForGood({"acForum", "acDesk"}, {});
    UpdateActions();
    if (LogoForm)
        LogoForm->close();
    // The tips are a courtesy: a server without them leaves the client working.
    try {
        ShowTips();
    } catch (const std::exception&) {}
    return true;
}

namespace {
const QString kPlaceSection = QStringLiteral("MainWindow");
} // namespace

void TMainCForm::RestoreWindowPlace(const TIniFile& ini)
{
    // The first start opens maximised; later ones where the user left the window.
    if (!ini.ValueExists(kPlaceSection, QStringLiteral("Maximized"))) {
        if (isVisible())
            showMaximized();
        else
            setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const QRect r(ini.ReadInteger(kPlaceSection, QStringLiteral("Left"), x()),
        ini.ReadInteger(kPlaceSection, QStringLiteral("Top"), y()),
        ini.ReadInteger(kPlaceSection, QStringLiteral("Width"), width()),
        ini.ReadInteger(kPlaceSection, QStringLiteral("Height"), height()));
    if (r.width() >= 200 && r.height() >= 150)
        setGeometry(r);
    if (ini.ReadBool(kPlaceSection, QStringLiteral("Maximized"), true)) {
        if (isVisible())
            showMaximized();
        else
            setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void TMainCForm::SaveWindowPlace(TIniFile& ini) const
{
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    ini.WriteInteger(kPlaceSection, QStringLiteral("Left"), r.x());
    ini.WriteInteger(kPlaceSection, QStringLiteral("Top"), r.y());
    ini.WriteInteger(kPlaceSection, QStringLiteral("Width"), r.width());
    ini.WriteInteger(kPlaceSection, QStringLiteral("Height"), r.height());
    ini.WriteBool(kPlaceSection, QStringLiteral("Maximized"), isMaximized());
}

// ---------------------------------------------------------------------------
// The current contour as the main window shows it

void TMainCForm::ShowKontur(const QString& caption, const QString& title, bool chosen)
{
    KonturEdit->setText(caption);
    setWindowTitle(title);
    // The commands follow the new contour (the editor's among them); the search, which the
    // command table does not know, is switched off without a contour.
    UpdateActions();
    for (const char* name : {"acSearch", "SearchBtn", "PezoToolBar"}) {
        if (QAction* a = Action(QLatin1String(name)))
            a->setEnabled(chosen);
        if (auto* w = findChild<QWidget*>(QLatin1String(name)))
            w->setEnabled(chosen);
    }
}

QString TMainCForm::KonturPath(int id)
{
    return GetKonturPath(id);
}

void TMainCForm::ShowKonturLayer(int idLayer)
{
    SelectKonturLayer(idLayer);
}

bool TMainCForm::ObjectUnderEdit()
{
    return EditorState.ModeFlags().Contains(emEditor) && EditorState.ObjIndex() >= 0;
}
