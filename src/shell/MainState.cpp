// The main window's current choices: network type, active source, outdoor
// temperature and heat-use regime, scale and editor mode, and the enabling of
// its commands by them.

#include "shell/MainCForm.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FocusLeave.h"
#include "schemdefs/EditorState.h"
#include "schemdefs/SchemServices.h"
#include "shell/ClientDataModul.h"
#include "shell/ChoiceItem.h"
#include "shell/CommandState.h"
#include "shell/MainServices.h"
#include "shell/MsgForm.h"
#include "shell/SchemWindowService.h"
#include "shell/ServerCalls.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

const QString kTempRegimeFailure =
    QStringLiteral("Ошибка вычисления параметров температурного режима для текущего источника!");
const QString kNoIstok = QStringLiteral("Не выбран источник");

// The heat-use regime list: the caption 4 pixels from the left edge.
class TChoiceItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Focus counts as selection, so the row under the keyboard is painted highlighted too.
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        // The view paints its rows with the same painter. Without save and restore, a pen or brush
        // left by the helpers would carry over into the next row.
        p->save();
        PaintChoiceBackground(*p, option.rect, selected);
        PaintChoiceCaption(*p, option.rect, selected, index.data().toString(), 4);
        p->restore();
    }
};

} // namespace

// The palette's stand-in: the editor mode without its palette says so.
class TNoEditorPalette : public IEditorPaletteService
{
public:
    void ShowPalette() override { ShowMessageBox(QStringLiteral("Это окно пока недоступно.")); }
    void ClosePalette() override {}
};

IEditorPaletteService& IEditorPaletteService::NotRegistered()
{
    // The static object is made on the first call and lives until the program ends, so the
    // returned reference stays valid for callers.
    static TNoEditorPalette none;
    return none;
}

void TMainCForm::BuildStateControls()
{
    const std::array<int, 4> widths = {120, 150, 250, 50};
    const std::array<QString, 4> texts = {
        QStringLiteral("X: 0; Y: 0"), QStringLiteral("ИНФО"), QString(), QStringLiteral("Активный источник")};
    for (int i = 0; i < 4; ++i) {
        // A panel that already exists is kept, and just its name, width and text are set again.
        if (!StatusPanels[i]) {
            StatusPanels[i] = new QLabel(this);
            // Only the last panel gets a stretch factor, so it takes the spare width of the status
            // bar and has room for a long source caption.
            statusBar()->addWidget(StatusPanels[i], i == 3 ? 1 : 0);
        }
        StatusPanels[i]->setObjectName(QStringLiteral("MainSBarPanel%1").arg(i));
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusPanels[i]->setText(texts[i]);
    }
    // A QLabel has no click signals; the presses and double clicks on the source panel are caught
    // in eventFilter.
    StatusPanels[3]->installEventFilter(this);

    // The controls go on the tool bars of the command table (BuildToolBars).
    auto* modes = new QActionGroup(this);
    // The group is exclusive, so checking one of the two modes unchecks the other, and the
    // handlers need to set just one of them. The actions belong to the group, which is itself a
    // child of the window, so the recursive search in Action() still finds them.
    InfoObjMode = new QAction(QStringLiteral("Инфо"), modes);
    InfoObjMode->setObjectName(QStringLiteral("InfoObjMode"));
    InfoObjMode->setCheckable(true);
    InfoObjMode->setChecked(true);
    acEditObjMode = new QAction(QStringLiteral("Редактор"), modes);
    acEditObjMode->setObjectName(QStringLiteral("acEditObjMode"));
    acEditObjMode->setCheckable(true);
    connect(InfoObjMode, &QAction::triggered, this, &TMainCForm::InfoObjModeExecute);
    connect(acEditObjMode, &QAction::triggered, this, &TMainCForm::acEditObjModeExecute);
    acChangeMode = new QAction(this);
    acChangeMode->setObjectName(QStringLiteral("acChangeMode"));
    acChangeMode->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(acChangeMode, &QAction::triggered, this, &TMainCForm::acChangeModeExecute);
    // This action has no button. Its shortcut works because the action is added to the window
    // itself.
    addAction(acChangeMode);
    // FormKeyDown: F1 opens the help file.
    auto* help = new QAction(this);
    help->setObjectName(QStringLiteral("acHelpFile"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, [this] { OpenHelpFile(HelpFile); });
    addAction(help);
    BuildModeCommands();

    auto* networksLabel = new QLabel(QStringLiteral("Сеть"), this);
    networksLabel->setObjectName(QStringLiteral("NetworksLabel"));
    NetworksCB = new QComboBox(this);
    NetworksCB->setObjectName(QStringLiteral("NetworksCB"));
    NetworksCB->setMaxVisibleItems(10);
    // The boxes on the tool bars grow with their longest item, so that no caption is cut.
    NetworksCB->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    NetworksCB->setToolTip(QStringLiteral("Текущий тип сетей"));
    // activated is emitted for a choice made by the user and not for setCurrentIndex, so refilling
    // the box in LoadNetworkTypes does not run NetworksCBChange.
    connect(NetworksCB, QOverload<int>::of(&QComboBox::activated), this, [this] { NetworksCBChange(); });

    TempEdit = new QLineEdit(this);
    TempEdit->setObjectName(QStringLiteral("TempEdit"));
    TempEdit->setToolTip(QStringLiteral("Текущая температура наружного воздуха"));
    TempEdit->setMaximumWidth(60);
    TempEdit->installEventFilter(this);
    // Enter commits the temperature through this signal. Leaving the box for another control
    // commits it through eventFilter.
    connect(TempEdit, &QLineEdit::returnPressed, this, &TMainCForm::TempEditCommit);

    TempBtn = new QToolButton(this);
    TempBtn->setObjectName(QStringLiteral("TempBtn"));
    TempBtn->setAutoRaise(true);
    TempBtn->setText(QStringLiteral("t"));
    connect(TempBtn, &QToolButton::clicked, this, &TMainCForm::TempBtnClick);

    TeploKoefCBox = new QComboBox(this);
    TeploKoefCBox->setObjectName(QStringLiteral("TeploKoefCBox"));
    TeploKoefCBox->setToolTip(QStringLiteral("Режим теплопотребления"));
    // A view does not take ownership of its delegate, so the box is given as the parent and
    // deletes it.
    TeploKoefCBox->setItemDelegate(new TChoiceItemDelegate(TeploKoefCBox));
    TeploKoefCBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    LayerCB = new QComboBox(this);
    LayerCB->setObjectName(QStringLiteral("LayerCB"));
    LayerCB->setMaxVisibleItems(20);
    LayerCB->setToolTip(QStringLiteral("Текущий слой"));
    BuildLayerBox();

    KonturEdit = new QLineEdit(this);
    KonturEdit->setObjectName(QStringLiteral("KonturEdit"));
    KonturEdit->setReadOnly(true);
    KonturEdit->setCursor(Qt::PointingHandCursor);
    KonturEdit->setToolTip(QStringLiteral("Текущий контур. Щелкните мышкой для открытия переченя контуров"));
    // The read-only edit serves as a button: eventFilter turns a left press on it into
    // KonturEditClick.
    KonturEdit->installEventFilter(this);
    auto* parentBt = new QToolButton(this);
    parentBt->setObjectName(QStringLiteral("GoToParentBt"));
    parentBt->setAutoRaise(true);
    parentBt->setText(QStringLiteral("↑"));
    parentBt->setToolTip(QStringLiteral("Перейти в родительский контур"));
    connect(parentBt, &QToolButton::clicked, this, [] { GoToParentKontur(); });

    ScaleUpDown = new QSpinBox(this);
    ScaleUpDown->setObjectName(QStringLiteral("ScaleUpDown"));
    ScaleUpDown->setRange(5, 500);
    ScaleUpDown->setSingleStep(5);
    ScaleUpDown->setValue(5);
    ScaleUpDown->setToolTip(QStringLiteral("Масштаб отображения схемы для текущего окна"));
    // A typed zoom is taken on Enter or on leaving the box, not at every digit: "100" typed
    // would otherwise zoom to 10 on the way and lose the place the view was at.
    ScaleUpDown->setKeyboardTracking(false);
    // Connected after the range and the starting value are set, so building the box does not zoom
    // a scheme window.
    connect(ScaleUpDown, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] { ScaleEditChange(); });
}

QAction* TMainCForm::Action(const QString& name) const
{
    // The search goes through the nested children too and gives null for an unknown name. A caller
    // that dereferences the result relies on the action having been built already.
    return findChild<QAction*>(name);
}

// ---------------------------------------------------------------------------
// Scheme windows

ISchemWindow* TMainCForm::GetActiveSchemForm()
{
    QMdiSubWindow* sub = MdiArea ? MdiArea->activeSubWindow() : nullptr;
    // The cast gives null when the active window is of another kind, so a caller has to reckon
    // with null even while windows are open.
    return sub ? dynamic_cast<ISchemWindow*>(sub->widget()) : nullptr;
}

void TMainCForm::UpdateSchemWindows()
{
    ISchemWindows* windows = FindService<ISchemWindows>();
    if (!windows)
        return;
    for (ISchemWindow* w : windows->OpenWindows()) {
        w->Invalidate(w->ClipR(), true);
        w->UpdateNow();
    }
}

void TMainCForm::SetSchemWindowsCursor(bool busy)
{
    ISchemWindows* windows = FindService<ISchemWindows>();
    if (!windows)
        return;
    for (ISchemWindow* w : windows->OpenWindows())
        w->SetCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
}

void TMainCForm::ScaleEditChange()
{
    // While the tag is 0 a changed value is ignored, so the box can be set to display a scale
    // without that being applied to a window.
    if (ScaleUpDownTag == 0)
        return;
    // The active window takes the scale. When no scheme window is active, the one the window
    // service names takes it; with neither, just the number in the box changes.
    ISchemWindow* w = GetActiveSchemForm();
    if (!w)
        if (ISchemWindows* windows = FindService<ISchemWindows>())
            w = windows->SchemForm();
    if (w)
        w->SetScale(ScaleUpDown->value());
}

// ---------------------------------------------------------------------------
// Network type

void TMainCForm::LoadNetworkTypes(int a)
{
    // A value below 1 asks to keep the present choice, which must be read before the box is
    // cleared. With type 3 current and a = 0 the list comes back with 3 selected, or with the
    // first row if 3 is no longer listed.
    if (a < 1)
        a = NetworksCB->currentIndex() >= 0 ? NetworksCB->currentData().toInt() : 0;
    NetworksCB->clear();
    // NetworkBases runs parallel to the box but has no entry for the first row, "all types". Row i
    // therefore belongs to entry i - 1: row 2 reads NetworkBases[1].
    NetworkBases.clear();
    NetworksCB->addItem(QStringLiteral("Все типы сетей"), 0);
    int select = 0;
    Dm->cdsDop->Close();
    ServerCalls::NetWorkTypes(*Dm->SConnection1);
    Dm->cdsDop->Open();
    for (Dm->cdsDop->First(); !Dm->cdsDop->Eof(); Dm->cdsDop->Next()) {
        const int id = Dm->cdsDop->FieldByName(QStringLiteral("Id"))->AsInteger();
        NetworksCB->addItem(Dm->cdsDop->FieldByName(QStringLiteral("Caption"))->AsString(), id);
        NetworkBases.append(Dm->cdsDop->FieldByName(QStringLiteral("IdBase"))->AsInteger());
        if (id == a)
            select = NetworksCB->count() - 1;
    }
    Dm->cdsDop->Close();
    NetworksCB->setCurrentIndex(select);
    ActiveNetwork.Id = NetworksCB->currentData().toInt();
    // -1 stands for no base, both for "all types" and for a missing entry. UpdateTempRegime and
    // TempEditCommit load no schedule for a base below 0.
    ActiveNetwork.Base = select == 0 ? -1 : NetworkBases.value(select - 1, -1);
    ActiveNetwork.Caption = NetworksCB->currentText();
}

void TMainCForm::NetworksCBChange()
{
    const int i = NetworksCB->currentIndex();
    // ActiveNetwork is filled in before the calls below, since UpdateTempRegime decides by its
    // base whether there is a schedule to load.
    ActiveNetwork.Id = NetworksCB->currentData().toInt();
    ActiveNetwork.Base = i <= 0 ? -1 : NetworkBases.value(i - 1, -1);
    ActiveNetwork.Caption = NetworksCB->currentText();
    UpdateActions();
    UpdateTempRegime();
    UpdateSchemWindows();
    // The focus moves on to the scheme window, so that the arrow keys no longer step through the
    // network types.
    if (ISchemWindows* windows = FindService<ISchemWindows>())
        if (ISchemWindow* w = windows->SchemForm())
            if (auto* widget = qobject_cast<QWidget*>(w->WindowObject()))
                widget->setFocus();
}

void TMainCForm::UpdateKoefTeplo(int CurrItemID)
{
    Dm->cdsSpisok->Close();
    ServerCalls::TeploKoef(*Dm->SConnection1, ActiveObjectId);
    Dm->cdsSpisok->Open();
    TeploKoefCBox->clear();
    TeploKoefCBox->addItem(QStringLiteral("не учитывать"), 0);
    // The item to select is noted while the list is filled. A CurrItemID of 0 or less, or one that
    // the list lacks, ends on the first row, whose value is 0.
    int select = -1;
    for (Dm->cdsSpisok->First(); !Dm->cdsSpisok->Eof(); Dm->cdsSpisok->Next()) {
        const int id = Dm->cdsSpisok->FieldByName(QStringLiteral("Id"))->AsInteger();
        TeploKoefCBox->addItem(Dm->cdsSpisok->FieldByName(QStringLiteral("Caption"))->AsString(), id);
        if (CurrItemID > 0 && id == CurrItemID)
            select = TeploKoefCBox->count() - 1;
    }
    Dm->cdsSpisok->Close();
    TeploKoefCBox->setCurrentIndex(select >= 0 ? select : 0);
}

// ---------------------------------------------------------------------------
// Active source and temperature

void TMainCForm::SetActiveIstok(int index, TObjType kind)
{
    // The source of a running launch stays what it is (a contour chosen meanwhile that
    // activates its boiler house included).
    if (LaunchRunning())
        return;
    // Clears the three fields together, so that no id is left with the caption or kind of another
    // source. It serves both the deliberate clearing and the failure below.
    const auto none = [] {
        ActiveIstok.Id = -1;
        ActiveIstok.Caption = kNoIstok;
        ActiveIstok.aType = obNil;
    };
    try {
        // A negative index is the way to ask for no active source.
        if (index < 0) {
            none();
        } else {
            // The exceptions thrown here are caught below in the same method. A wrong kind or
            // index thus ends as "no source" and does not reach the caller.
            if (kind != obKotel && kind != obCTP && kind != obPNS && kind != obReservuar && kind != obDrClear)
                throw std::invalid_argument("not a source kind");
            IEditorStateHost* host = FindService<IEditorStateHost>();
            int id = -1;
            QString caption;
            // The index is a position in the array of its kind; the host turns it into the id and
            // caption. ActiveIstok is written after this has succeeded.
            if (!host || !host->CaptionedObjectAt(kind, index, id, caption))
                throw std::invalid_argument("no source at the index");
            ActiveIstok.Id = id;
            ActiveIstok.Caption = caption;
            ActiveIstok.aType = kind;
        }
        UpdateTempRegime();
    } catch (const std::exception&) {
        none();
    }
    // Success and failure both arrive here, so the panel and the commands follow whatever
    // ActiveIstok now holds.
    StatusPanels[3]->setText(QStringLiteral("Активный источник: ") + ActiveIstok.Caption);
    UpdateActions();
}

void TMainCForm::AddTempRegimeFailure()
{
    // The failure goes to the message window and not to a modal box, so a change of source or
    // network type is not interrupted. Without that window it is dropped.
    if (MsgForm)
        MsgForm->AddMsg(kTempRegimeFailure, QString(), QString(), QStringLiteral("2"), false);
}

void TMainCForm::OpenIstokNetworkParams()
{
    // The dataset is left open on purpose: the callers read the temperatures from its row and the
    // schedule is computed from it. Closing it first drops a row left by an earlier call, such as
    // the one from TempEditCommit.
    Dm->cdsUchastki->Close();
    int network = NetworksCB->currentData().toInt();
    ServerCalls::IstokRegimeRow(*Dm->SConnection1, ActiveIstok.Id, network);
    Dm->cdsUchastki->Open();
}

void TMainCForm::UpdateTempRegime()
{
    // Without a source or a single network type there is no row to ask for, so the box shows 0 and
    // nothing is computed.
    if (ActiveIstok.Id < 1 || ActiveNetwork.Base < 0) {
        TempEdit->setText(QStringLiteral("0"));
        return;
    }
    try {
        OpenIstokNetworkParams();
        if (!Dm->cdsUchastki->IsEmpty()) {
            // TempBtnTag picks the temperature to start from: 0 takes Tnvoz, 1 takes Tnvoz_ns, and
            // another value leaves 0.0.
            const char* field = TempBtnTag == 0 ? "Tnvoz" : TempBtnTag == 1 ? "Tnvoz_ns" : nullptr;
            const double t = field ? Dm->cdsUchastki->FieldByName(QLatin1String(field))->AsFloat() : 0.0;
            ShowTemperatureSchedule(t);
        }
        Dm->cdsUchastki->Close();
    } catch (const std::exception&) {
        // This reports a failure to get or read the row. A failed computation is caught and
        // reported inside ShowTemperatureSchedule, so it is not reported twice.
        AddTempRegimeFailure();
    }
}

std::optional<double> TMainCForm::OutdoorTemperature() const
{
    bool ok = false;
    const double t = CommaToPoint(TempEdit->text()).toDouble(&ok);
    if (!ok || !std::isfinite(t))
        return std::nullopt;
    return t;
}

void TMainCForm::TempEditCommit()
{
    try {
        const std::optional<double> t = OutdoorTemperature();
        // Thrown to share the handler below, so a text that is not a number and a failed
        // computation give the same message.
        if (!t)
            throw std::invalid_argument("not a number");
        // The current temperature is passed on even with "all types" chosen; the schedule below
        // additionally needs a network base.
        if (ITempRegimeService* regime = FindService<ITempRegimeService>())
            regime->SetCurrentTemperature(float(*t));
        if (ActiveNetwork.Base >= 0) {
            OpenIstokNetworkParams();
            if (ITempRegimeService* regime = FindService<ITempRegimeService>())
                regime->CalcTempSchedule(float(*t));
        }
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Некорректное значение текущей температуры окружающего воздуха"));
        TempEdit->setFocus();
    }
}

void TMainCForm::TempBtnClick()
{
    if (ActiveIstok.Id < 1) {
        ShowMessageBox(QStringLiteral("Нет активного источника!"));
        return;
    }
    // Row 0 is "all types" and -1 an empty box; neither names one network whose schedule could be
    // shown.
    if (NetworksCB->currentIndex() <= 0) {
        ShowMessageBox(QStringLiteral("Необходимо перейти в один из коммуникационных слоев!"));
        return;
    }
    try {
        OpenIstokNetworkParams();
    } catch (const ERemoteError&) {
        AddTempRegimeFailure();
        return;
    }
    if (Dm->cdsUchastki->IsEmpty()) {
        Dm->cdsUchastki->Close();
        ShowMessageBox(QStringLiteral("Для текущего источника не задан температурный график"));
        return;
    }
    // The tag changes from here on, after the checks have passed, so a refused click leaves the
    // button as it was. Starting from tag 0, one click shows Tnvoz_ns with tag 1 and the next goes
    // back to Tnvoz.
    double t = 0;
    if (TempBtnTag == 1) {
        TempBtnTag = 0;
        TempBtn->setText(QStringLiteral("t"));
        // The caption names the temperature shown now, while the hint names the one that the next
        // click goes to.
        TempBtn->setToolTip(QStringLiteral("Перейти на температуру воздуха в точке излома (для нижней срезки)"));
        t = Dm->cdsUchastki->FieldByName(QStringLiteral("Tnvoz"))->AsFloat();
    } else {
        TempBtnTag = 1;
        TempBtn->setText(QStringLiteral("tи"));
        t = Dm->cdsUchastki->FieldByName(QStringLiteral("Tnvoz_ns"))->AsFloat();
        TempBtn->setToolTip(QStringLiteral("Перейти на температуру воздуха в крайней точке"));
    }
    // Has to run before the dataset is closed, because the schedule is computed from the open row.
    ShowTemperatureSchedule(t);
    Dm->cdsUchastki->Close();
}

void TMainCForm::ShowTemperatureSchedule(double t)
{
    TempEdit->setText(QLocale().toString(t));
    // Failures end here, so both callers go on to close cdsUchastki. Without a registered schedule
    // service the number is shown and nothing is computed.
    try {
        if (ITempRegimeService* regime = FindService<ITempRegimeService>())
            regime->CalcTempSchedule(float(t));
    } catch (const std::exception&) {
        AddTempRegimeFailure();
    }
}

// ---------------------------------------------------------------------------
// Editor mode

void TMainCForm::acEditObjModeExecute()
{
    // The click has already moved the check mark within the group. When the command is refused,
    // the mark is put back according to the mode flags.
    if (!CommandEnabled(QStringLiteral("acEditObjMode"))) {
        acEditObjMode->setEnabled(false);
        InfoObjMode->setChecked(EditorState.ModeFlags().Contains(emInfo));
        return;
    }
    // The editor is entered from information mode only; a click while it is already on does not
    // show the palette again.
    if (!EditorState.ModeFlags().Contains(emInfo))
        return;
    acEditObjMode->setChecked(true);
    // The new set replaces the old one, so selection or the ruler does not stay on beneath the
    // editor.
    EditorState.SetModeFlags(TEditModes {emEditor});
    Service<IEditorPaletteService>().ShowPalette();
}

void TMainCForm::InfoObjModeExecute()
{
    const TEditModes flags = EditorState.ModeFlags();
    if (!CommandEnabled(QStringLiteral("InfoObjMode"))) {
        InfoObjMode->setChecked(flags.Contains(emInfo));
        acEditObjMode->setChecked(flags.Contains(emEditor));
        return;
    }
    // An index of 0 or more means that an object is being edited. Leaving now would drop the edit,
    // so the user has to save or cancel first.
    if (flags.Contains(emEditor) && EditorState.ObjIndex() >= 0) {
        ShowMessageBox(QStringLiteral(
            "Вы находитесь в режиме редактирования элемента. Нажмите кнопку Запись или Отмена на окне редактора"));
        acEditObjMode->setChecked(true);
        return;
    }
    InfoObjMode->setChecked(true);
    // flags is the copy taken on entry. The palette is closed when leaving the editing or deleting
    // mode; coming from others it is not touched.
    if (flags.Contains(emEditor) || flags.Contains(emDelete))
        Service<IEditorPaletteService>().ClosePalette();
    EditorState.SetModeFlags(TEditModes {emInfo});
    EditorState.SetObjType(obNil);
}

void TMainCForm::acChangeModeExecute()
{
    // The key goes through the mode commands as their buttons do: a greyed one does nothing.
    QAction* command = EditorState.ModeFlags().Contains(emInfo) ? acEditObjMode : InfoObjMode;
    // trigger() moves the check mark and then emits triggered, as a click does. Calling the
    // handler directly would leave the buttons as they were.
    if (command->isEnabled())
        command->trigger();
}

// ---------------------------------------------------------------------------
// Status bar and keys

void TMainCForm::MainSBarDblClick(int)
{
    if (ActiveIstok.Id < 1)
        return;
    // Without a registered window service the double click simply has no effect.
    if (ISchemWindowService* s = FindService<ISchemWindowService>())
        s->ShowObject(ActiveIstok.Id, ActiveIstok.aType);
}

// The right button on the source panel pops up the active source's own menu of the scheme
// window, as a right press on the source itself does.
void TMainCForm::MainSBarMouseDown(Qt::MouseButton button, QPoint globalPos)
{
    if (button != Qt::RightButton || ActiveIstok.Id < 1)
        return;
    Service<ISchemWindowService>().PopupSourceMenu(ActiveIstok.Id, ActiveIstok.aType, globalPos);
}

bool TMainCForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == KonturEdit && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        KonturEditClick();
        // Returning true ends the event here, so the edit itself does not handle the press.
        return true;
    }
    // The right button on the select button chooses the kinds of elements it selects.
    if (event->type() == QEvent::MouseButtonPress && watched->objectName() == QLatin1String("SelRegimBtn") &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        SelRegimBtnRightClick();
        return true;
    }
    // A press on the panel is not consumed and goes on to the base class. MainSBarMouseDown itself
    // passes over buttons other than the right one.
    if (watched == StatusPanels[3] && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        MainSBarMouseDown(me->button(), me->globalPosition().toPoint());
    }
    if (watched == StatusPanels[3] && event->type() == QEvent::MouseButtonDblClick) {
        MainSBarDblClick(static_cast<QMouseEvent*>(event)->position().toPoint().x());
        return true;
    }
    // Leaving the edit for another control commits it; the window losing the activation (to
    // the very message box that a bad value shows, or to another program) does not.
    if (watched == TempEdit && LeavesForAnotherControl(event))
        TempEditCommit();
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Command state

void TMainCForm::UpdateActions()
{
    // The context is taken once for the whole pass, so the commands are judged by the same state
    // and it is not gathered again for each of them.
    const TCommandContext ctx = TCommandContext::Current();
    for (QAction* a : findChildren<QAction*>()) {
        const QString name = a->objectName();
        if (name.isEmpty() || !IsStatefulCommand(name))
            continue;
        // Commands of this kind are hidden instead of greyed, so they need no hint about what they
        // wait for.
        if (CommandShownOnly(name)) {
            a->setVisible(CommandEnabled(name, ctx));
            continue;
        }
        a->setEnabled(CommandEnabled(name, ctx));
        // A grey command says what it waits for, so that a newcomer finds the way to it; its
        // own hint comes back once it is enabled.
        const QString wait = CommandWaitsFor(name, ctx);
        const char* kSaved = "vdHintBeforeWait";
        const QVariant saved = a->property(kSaved);
        if (!wait.isEmpty()) {
            // The hint is built from the saved original, not from the one on display. Otherwise
            // repeated updates would pile up: "Hint (x)" would turn into "Hint (x) (x)".
            const QString hint = saved.isValid() ? saved.toString() : a->toolTip();
            if (!saved.isValid()) {
                a->setProperty(kSaved, hint);
                a->setProperty("vdStatusBeforeWait", a->statusTip());
            }
            a->setToolTip(hint + QStringLiteral(" (") + wait + QLatin1Char(')'));
            a->setStatusTip(a->toolTip());
        } else if (saved.isValid()) {
            a->setToolTip(saved.toString());
            a->setStatusTip(a->property("vdStatusBeforeWait").toString());
            // Setting an invalid QVariant removes the dynamic property. The next wait then saves
            // the hint afresh and does not bring back an outdated one.
            a->setProperty(kSaved, QVariant());
        }
    }
    // Widgets of the tool bars that the table names.
    for (QWidget* w : findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || !IsStatefulCommand(name))
            continue;
        if (CommandShownOnly(name)) {
            // A widget placed on a tool bar is shown and hidden through the action that holds it,
            // since the bar lays out its actions. Widgets without such a holder are switched
            // directly.
            if (QAction* holder = fWidgetHolders.value(name))
                holder->setVisible(CommandEnabled(name, ctx));
            else
                w->setVisible(CommandEnabled(name, ctx));
        } else {
            w->setEnabled(CommandEnabled(name, ctx));
        }
    }
}
