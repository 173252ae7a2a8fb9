#pragma once
// The main window: a multi-document frame whose creation starts the client —
// settings file, self-update, connection, call-back registration and login.

#include "shell/Client.h"
#include "shell/Kontur.h"
#include "shell/ViewModeState.h"
#include "schemdefs/SchemObjTypes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class ISchemWindow;
class QMdiArea;
class QTimer;
class QToolButton;
class TSocketConnection;
class TIniFile;
class TMsgForm;
class QDockWidget;
class QMenu;
struct TSwitchRow;

// The exit code of a program that ended because it could not start (no
// settings, no server, a refused login); 0 is left for ends the user or the
// self-update chose.
inline constexpr int kExitCouldNotStart = 1;

// Where the start-up says that the program ends: it stops at once with this
// exit code, saving nothing.
class EProgramEnd : public std::runtime_error
{
public:
    explicit EProgramEnd(int code) : std::runtime_error("program end"), Code(code) {}
    int Code;
};

// Self-update at start, from the shared folder and then over FTP. Each answers
// true when the program must end (it replaced itself and asked for a restart).
// A service of the registry; without one the step is left out.
class ISelfUpdate
{
public:
    virtual ~ISelfUpdate() = default;
    virtual bool UpdateFromFolder(TIniFile& ini) = 0;
    virtual bool UpdateOverFtp(TIniFile& ini) = 0;
};

// The settings keys of the layout that later windows add (search panels, tool
// bars, bookmarks) besides the ones the main window has, written at the exit.
// A service of the registry; without one nothing more is written.
class ILayoutWriter
{
public:
    virtual ~ILayoutWriter() = default;
    virtual void WriteLayout(TIniFile& ini) = 0;
};

// The address of the application server; no settings key names it.
inline const QString kDefaultServerHost = QStringLiteral("127.0.0.1");
inline const QString kServerGuid = QStringLiteral("{7C773C6E-639A-444C-804E-090029AE17C1}");

class TMainCForm : public QMainWindow, public IClientHost, public IKonturHost
{
    Q_OBJECT
public:
    explicit TMainCForm(QWidget* parent = nullptr);
    ~TMainCForm() override;

    // The start-up, in its fixed order. Throws EProgramEnd where the program ends.
    void FormCreate();
    // The type library did not load: the program closes once the start-up has run.
    bool TerminateRequested() const { return fTerminate; }

    // The program's folder (tests point it elsewhere).
    static QString ProgramDir();
    static void SetProgramDir(const QString& dir);

    QString HelpFile;
    // Opens a help file in the desktop's viewer; a file that is not there, or that no program
    // opens, is said in a message instead of nothing happening.
    void OpenHelpFile(const QString& file);
    // The settings file in use during the start-up; null once it is closed.
    TIniFile* Ini() const { return fIni.get(); }
    QString IniFileName() const { return fIniFileName; }

    TClient* Client() const { return fClient.get(); }
    QMdiArea* MdiArea = nullptr;
    QTimer* PingTimer = nullptr;
    qint64 PingId = 0; // the keep-alive sent and not answered yet
    QElapsedTimer PingSent;
    QTimer* ShutDownTimer = nullptr;
    int ShutDownTimerTag = 0;
    QToolButton* TempBtn = nullptr;
    int TempBtnTag = 0;
    QComboBox* LayerCB = nullptr;
    QToolButton* LayerSB = nullptr;
    // The layer box: its drawing and open-list toggles (LayerBox.cpp).
    void BuildLayerBox();
    // "Редактировать слои": the layer window, then the layers again.
    void LayerSBClick();
    // The contour box: the contour window, then the scheme of a new contour in dynamic loading.
    void KonturEditClick();
    // With "Автоматическая активация источника" on, the contour's first boiler house becomes the
    // active source.
    void AutoActivateIstok();
    // The user picked a layer in the box.
    void LayerCBChange(int index);
    // MainSBar: 0 cursor position, 1 editor mode, 2 free, 3 active source.
    std::array<QLabel*, 4> StatusPanels {};
    QComboBox* NetworksCB = nullptr;
    QLineEdit* TempEdit = nullptr;
    QComboBox* TeploKoefCBox = nullptr;
    QSpinBox* ScaleUpDown = nullptr;
    // 0 while a scheme window sets the scale box itself, so the change does not
    // come back to it.
    int ScaleUpDownTag = 1;
    // The update timer's tag: 0 while the contour box reloads the arrays for a new contour in
    // dynamic loading, so that nothing timed reads them half filled; 1 otherwise.
    int UpdateTimerTag = 1;
    QAction* InfoObjMode = nullptr;
    QAction* acEditObjMode = nullptr;
    QAction* acChangeMode = nullptr;
    // Moving the scheme with the mouse, and the selection of elements.
    QAction* acMoveScreen = nullptr;
    QAction* acSelElems = nullptr;

    // -- the current choices (network type, source, temperature, mode) --------
    void LoadNetworkTypes(int a);
    void NetworksCBChange();
    void UpdateKoefTeplo(int CurrItemID);
    void SetActiveIstok(int index, TObjType kind);
    void UpdateTempRegime();
    // Enter in the temperature edit and leaving it.
    void TempEditCommit();
    // The outdoor temperature the temperature edit holds, read one way wherever it is read:
    // trimmed, with either decimal separator; none for an empty text or one that is no number.
    std::optional<double> OutdoorTemperature() const;
    void TempBtnClick();
    void InfoObjModeExecute();
    void acEditObjModeExecute();
    void acChangeModeExecute();
    // Each runs after its action has toggled its checked state.
    void acMoveScreenExecute();
    void acSelElemsExecute();
    void ScaleEditChange();
    // The active-source panel: a double click shows the source on the scheme.
    void MainSBarDblClick(int x);
    void MainSBarMouseDown(Qt::MouseButton button, QPoint globalPos);
    // Enables, shows or hides every command by the current choices.
    void UpdateActions();
    // Runs a command of the command table by its name, as its menu item, key or button does;
    // nothing when the command state has it off.
    void RunCommand(const QString& name);
    // The import of system parameters: its command is switched off for good, the handler and
    // the dialog it opens are kept whole.
    void acImpSystemsParamsExecute();
    // The scheme view modes that are on, with the checked commands and pressed buttons.
    const TViewModeState& ViewModes() const { return fViewModes; }
    // Takes the view modes as they are (the saved sets read back): the sets, the checked
    // commands and the pressed buttons; applies nothing.
    void SetViewModes(const TViewModeState& s);
    // The systems pop-up of the consumer view buttons.
    QMenu* SystemsPopupMenu = nullptr;
    // The first showing's items of "Система отопления" in the systems pop-up.
    void AddHeatingSystemItems();
    // Empties the picked route: the route marks of the objects and the route itself.
    void ClearPezoWay();
    // A command of the main window by its name; nullptr when none has it.
    QAction* Action(const QString& name) const;
    ISchemWindow* GetActiveSchemForm();
    void SetSchemWindowsCursor(bool busy);
    // The message log frame, docked at the bottom; shown by acMsgForm.
    TMsgForm* MsgFrame = nullptr;
    QDockWidget* MsgDock = nullptr;
    QAction* acMsgForm = nullptr;

    // The first showing, after the start-up: the user's last model and contour,
    // access rules, layers, network types. False when the user chose no model
    // and the program ends.
    bool FormShow();
    // Shows a window the registry made as the commands show it: a window of its own inside the
    // screen, a sub-window inside the frame's area (the message window making room for it), in
    // its normal state; in front and active when asked.
    void ShowWindowNormal(QWidget* w, bool front);
    // The contour box (read-only) on the object panel.
    QLineEdit* KonturEdit = nullptr;

    // IKonturHost
    void ShowKontur(const QString& caption, const QString& title, bool chosen) override;
    QString KonturPath(int id) override;
    void ShowKonturLayer(int idLayer) override;
    void UpdateSchemWindows() override;
    bool ObjectUnderEdit() override;

    // The exit: the question, the user's place, the layout, the session. True
    // when the window may close.
    bool FormCloseQuery();

    // The keep-alive's tick: the answer to the last one is taken when it is in, and the next is
    // sent. Nothing is sent or judged while the connection is at work for someone else, who
    // keeps the session alive and meets any failure itself; an answer that is slow to come is
    // waited for (PingPatienceMs) rather than taken for a lost server.
    void PingTimerTimer();
    // How long the keep-alive waits for its answer before it takes the server for lost: a
    // loaded machine or a server busy with another session's long write answers late.
    int PingPatienceMs() const;
    void ShutDownTimerTimer();
    // The server is gone (the keep-alive or any other call lost the connection): the
    // keep-alive stops, the user is told, and the client goes on without reconnecting.
    void ConnectionLost();

    // IClientHost
    void ClientShowProgress(const QString& text, const QString& dopText, bool show) override;
    void ClientAddToMessages(const QString& msg, const QString& idObj, const QString& objType) override;
    void ClientShowServerMessage(const QString& text) override;
    void ClientShutDownNotice(int seconds) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

signals:
    // The exit let the window close: the program ends with it.
    void Closed();

private:
    // The docked message window gives way, so that the scheme keeps at least half the height and
    // a sub-window that opens (`opening`) the room of its least size.
    void KeepSchemeRoom(const QWidget* opening = nullptr);
    void RunCommandSteps(const QString& name);
    // Both end the start-up as a program that could not start.
    [[noreturn]] void EndAfterMessage(const QString& text);
    [[noreturn]] void EndAfterLogin(const QString& text);
    // Opens the connection, asking for the user's server password where the server wants one.
    void ConnectProvingUser(TSocketConnection& con, int port);
    QString ConnectionFailedText(const TSocketConnection& con, int port) const;
    void BuildWindow();
    void BuildStateControls();
    void BuildModeCommands();
    // The actions, menus and tool bars of the command table (MainCommands.cpp).
    void BuildCommands();
    void BuildToolBars();
    void BuildSystemsPopup();
    void RunOwnCommand(const QString& name);
    // The ways of opening a window; nullptr (after the message) when the build has none.
    QWidget* FindWindow(const QString& className) const;
    QWidget* CreateChildWindow(const QString& className, bool appOwned);
    int OpenModal(const QString& className, bool appOwned);
    QWidget* OpenSingle(const QString& className, bool front);
    QWidget* OpenGrid(const QString& className, int type, bool switchFound);
    QWidget* OpenNew(const QString& className, bool appOwned);
    int SelectedRegime() const;
    // An object is being edited: says so and answers true.
    bool RefuseWhileEditing();
    // Commands with logic of their own; fCommand names the one that runs.
    void acSource_UchExecute();
    void acImportExcelExecute();
    void acResUchastkiExecute();
    void acRecDiamsExecute();
    void acResGVSExecute();
    void acResVentExecute();
    void OpenResultVariant(const QString& cls, int tag, const QString& caption);
    void acSaveRegimsExecute();
    void SettingSwitchClick();
    void acObjActionsExecute();
    void acSearchExecute();
    void acUnselectExecute();
    void DataToolExecute();
    void BuildMaintenanceBar();
    void acNetWorkTypesExecute();
    void acParamsExecute();
    void acNewWindowExecute();
    void WindowCommandExecute();
    void acHelpShowExecute();
    void acQuestShowExecute();
    void Action5Execute();
    void acDoRaschetExecute();
    void acDoNaladkaExecute();
    void acTempRezhimExecute();
    void acPezometrExecute();
    void acPezoByPointsExecute();
    void acPezoWayExecute();
    void acSelMarshrutExecute();
    void acMeasureLineExecute();
    void NavigationBtnClick();
    void ObjectsBtnClick();
    void EditTeploKoefBtnClick();
    void PanelSwitchExecute(const TSwitchRow& r);
    void SearchPageExecute();
    void HotPointsTBClick();
    void UnderlayButtonClick();
    void SelRegimBtnRightClick();
    // View modes: the command runs on a copy of the state, its steps are carried out, and the
    // copy becomes the state when they all succeeded.
    void RunViewSteps(const std::function<QList<TViewStep>(TViewModeState&)>& command);
    void SyncViewState();
    void ShowSystemsPopup(const QString& button, bool connected);
    void SystemsPopupChoose(const QString& caption, int tag);
    QString fCommand;
    TViewModeState fViewModes;
    QMenu* fOtopMenu = nullptr;
    QString fSystemsButton;
    bool fSystemsConnected = false;
    // The tool-bar holders of the controls placed on the bars, by control name.
    QHash<QString, QAction*> fWidgetHolders;
    // The editor command's state by its rule, whenever a mode begins or ends.
    void ApplyEditorButtonRule();
    void AddTempRegimeFailure();
    // Shows the outdoor temperature and computes the schedule at it from the row in
    // cdsUchastki; a failed schedule is logged.
    void ShowTemperatureSchedule(double t);
    // Opens cdsUchastki with the source's regime on the chosen network type.
    void OpenIstokNetworkParams();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The right button on the menu bar or a tool bar: the bar switches of "Вид → Панели
    // инструментов" themselves, so that the menu, the bars and the saved "MainCoolBarView"
    // stay in step; the toolkit's own list (every bar, the hidden maintenance bar among them)
    // is never offered.
    QMenu* createPopupMenu() override;
    void WriteLayoutSettings();
    // The frame's place in section "MainWindow" of the settings file: "Left", "Top", "Width",
    // "Height" of the normal window and "Maximized".
    void RestoreWindowPlace(const TIniFile& ini);
    void SaveWindowPlace(TIniFile& ini) const;
    // A splash step: the step's text, the other labels emptied, repainted at once.
    void SplashStep(const QString& text);
    void ApplyAccessTable();
    void SwitchOffForGood(std::initializer_list<const char*> hidden, std::initializer_list<const char*> disabled);

    std::unique_ptr<TIniFile> fIni;
    QString fIniFileName;
    std::unique_ptr<TClient> fClient;
    QObject* fLayerBox = nullptr; // the watcher of the layer box's open list (LayerBox.cpp)
    bool fTerminate = false;
};

extern TMainCForm* MainCForm;
