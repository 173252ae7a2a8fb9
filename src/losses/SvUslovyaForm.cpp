/*
 * Lists the saved conditions for the chosen area and users, shows the focused one in read-only
 * boxes, and starts its editing, deletion, comparison, printing and charts. FillUslList builds one
 * TUslNode per row; fNodes owns the nodes, while the tree items and the two comparison slots
 * merely point to them, so a refill ends the life of such pointers. The list and the single
 * condition pass through the same dataset, Dm->cdsSpisok, which the methods therefore close and
 * reopen around their work. The first show fills the list, and a change of focus loads the
 * condition's figures.
 */
#include "losses/SvUslovyaForm.h"

#include "losses/EditUslForm.h"
#include "losses/EnergySravForm.h"
#include "losses/LossesCalls.h"
#include "losses/LossesUi.h"
#include "losses/TempUslForm.h"
#include "losses/UslGrafikForm.h"
#include "losses/UslPrintForm.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "shell/RequestForm.h"
#include "shell/WaitForm.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

const QString kNoRow = QStringLiteral("Не выбрана запись в таблице!");
const QString kNotChosen = QStringLiteral("Не выбрано!");

// Field names and captions are paired by index, and EconEdits follows the same order. A new entry
// has to go into both arrays at the same place, and the loops that run to 5 have to grow with it.
constexpr const char* kEconFields[] = {"KPDIst", "KPDNas", "KolChasov", "PriceToplivo", "PriceEnergy"};
constexpr const char* kEconCaptions[] = {"Тепловой КПД источника", "КПД насосной установки",
    "Количество часов работы системы", "Стоимость ГКал теплоты, руб", "Стоимость кВт*ч электроэнергии, руб."};

// A stored number as the condition's box shows it.
QString FieldText(const char* field)
{
    // Reads the current row of the shared dataset, so a condition must have been loaded first, as
    // ShowCondition does.
    return Plain(Dm->cdsSpisok->FieldByName(QLatin1String(field))->AsFloat());
}

double Field(const QString& field)
{
    return Dm->cdsSpisok->FieldByName(field)->AsFloat();
}

// A box the coefficients read back; a text that is not a number fails them.
double BoxValue(const QLineEdit* e)
{
    double v = 0;
    // The exception carries the failure out of the loop in ComputeCoefficients, which answers any
    // bad box with a single message.
    if (!ReadBoxNumber(e->text(), v))
        throw std::runtime_error("not a number");
    return v;
}

QLineEdit* ReadOnlyBox(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaximumWidth(90);
    SetBoxReadOnly(e, true);
    return e;
}

QRadioButton* Radio(QButtonGroup* group, QBoxLayout* layout, QWidget* parent, const QString& caption)
{
    auto* r = new QRadioButton(caption, parent);
    // The id is the number of buttons already in the group, so they get 0, 1 and 2 in the order of
    // creation. FillUslList tests these ids, which makes the order of the Radio calls part of the
    // filter logic.
    group->addButton(r, int(group->buttons().size()));
    // As wide as its caption: a press beside the caption does not choose it.
    layout->addWidget(r, 0, Qt::AlignLeft);
    return r;
}

} // namespace

TSvUslovyaForm::TSvUslovyaForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SvUslovyaForm"));
    setWindowTitle(QStringLiteral("Сводная таблица по условиям"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    resize(820, 820);
    auto* root = new QVBoxLayout(this);

    // The filters.
    auto* filters = new QHBoxLayout;
    auto* area = new QGroupBox(QStringLiteral("Область"), this);
    area->setToolTip(QStringLiteral("Область сбора условий"));
    auto* areaLayout = new QVBoxLayout(area);
    AreaRG = new QButtonGroup(this);
    Radio(AreaRG, areaLayout, area, QStringLiteral("Текущий источник"))->setChecked(true);
    Radio(AreaRG, areaLayout, area, QStringLiteral("Текущий объект"));
    Radio(AreaRG, areaLayout, area, QStringLiteral("Все источники  и объекты"));
    auto* user = new QGroupBox(QStringLiteral("Пользователь"), this);
    user->setToolTip(QStringLiteral("Пользователи, условия которых будут выводиться в таблицу"));
    auto* userLayout = new QVBoxLayout(user);
    UserRG = new QButtonGroup(this);
    Radio(UserRG, userLayout, user, QStringLiteral("Текущий пользователь"))->setChecked(true);
    Radio(UserRG, userLayout, user, QStringLiteral("Текущая роль"));
    Radio(UserRG, userLayout, user, QStringLiteral("Все"));
    filters->addWidget(area);
    filters->addWidget(user);
    filters->addStretch();
    root->addLayout(filters);

    // The buttons over the list.
    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press one of them.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    RefreshBtn = button("RefreshBtn", QStringLiteral("Обновить"), QStringLiteral("Обновить содержимое таблицы"));
    AddBtn = button("AddBtn", QStringLiteral("Добавить"), QStringLiteral("Добавить новое условие"));
    EditBtn = button("EditBtn", QStringLiteral("Редактировать"), QStringLiteral("Редактировать содержимое ячейки"));
    DelBtn = button("DelBtn", QStringLiteral("Удалить"), QStringLiteral("Удаление текущей записи"));
    PrintBtn = button("PrintBtn", QStringLiteral("Печать"), QStringLiteral("Распечатать параметры текущего условия"));
    bar->addStretch();
    // SlotBtns[k] stands for slot k + 1: the button at index 0 is captioned 1 and chooses slot 1.
    for (int k = 0; k < 2; ++k) {
        SlotBtns[k] = button(k == 0 ? "Usl1Btn" : "Usl2Btn", QString::number(k + 1), kNotChosen);
        QFont bold = SlotBtns[k]->font();
        bold.setBold(true);
        SlotBtns[k]->setFont(bold);
        SlotBtns[k]->setMaximumWidth(40);
    }
    SravBtn = button("SravBtn", QStringLiteral("Сравнить"), QStringLiteral("Сравнить два выбранных условия"));
    root->addLayout(bar);

    UslVST = new QTreeWidget(this);
    UslVST->setObjectName(QStringLiteral("UslVST"));
    UslVST->setRootIsDecorated(false);
    UslVST->setColumnCount(4);
    UslVST->setHeaderLabels(
        {QString(), QStringLiteral("Наименование источника"), QStringLiteral("Примечание"), QStringLiteral("Доступ")});
    UslVST->setColumnWidth(colUsl, 30);
    UslVST->setColumnWidth(colCap, 380);
    UslVST->setColumnWidth(colPrim, 280);
    UslVST->header()->setSectionsClickable(true);
    // Only the arrow is switched on, not the tree's own sorting. SortBy orders the rows by the
    // node data and sets the arrow itself.
    UslVST->header()->setSortIndicatorShown(true);
    root->addWidget(UslVST, 1);

    // The focused condition.
    auto* params = new QGroupBox(QStringLiteral("Параметры текущего условия:"), this);
    auto* pv = new QHBoxLayout(params);
    auto* left = new QVBoxLayout;
    auto* econ = new QFormLayout;
    for (int i = 0; i < 5; ++i) {
        EconEdits[i] = ReadOnlyBox(params, QString::fromLatin1(kEconFields[i]) + QStringLiteral("Edit"));
        econ->addRow(QString::fromUtf8(kEconCaptions[i]), EconEdits[i]);
    }
    left->addLayout(econ);
    auto* regime = new QGroupBox(QStringLiteral("         Температурный режим "), params);
    auto* rv = new QVBoxLayout(regime);
    TempGrafBtn = new QPushButton(QStringLiteral("Показать график"), regime);
    TempGrafBtn->setObjectName(QStringLiteral("TempGrafBtn"));
    TempGrafBtn->setToolTip(QStringLiteral("Температурный режим текущего условия"));
    TempGrafBtn->setAutoDefault(false);
    rv->addWidget(TempGrafBtn, 0, Qt::AlignLeft);
    auto* rf = new QFormLayout;
    rf->setRowWrapPolicy(QFormLayout::WrapLongRows);
    TvodPEdit = ReadOnlyBox(regime, QStringLiteral("Tvod_pEdit"));
    TvodOEdit = ReadOnlyBox(regime, QStringLiteral("Tvod_oEdit"));
    TfactEdit = ReadOnlyBox(regime, QStringLiteral("TfactEdit"));
    rf->addRow(QStringLiteral("- расчетная температура сетевой воды в подающей магистрали, °С"), TvodPEdit);
    rf->addRow(QStringLiteral("- расчетная температура сетевой воды в обратной магистрали, °С"), TvodOEdit);
    TfactLabel = new QLabel(QStringLiteral("- фактическая температура сетевой воды в подающей магистрали, °С"), regime);
    TfactLabel->setWordWrap(true);
    rf->addRow(TfactLabel, TfactEdit);
    rv->addLayout(rf);
    left->addWidget(regime);
    auto* point = new QFormLayout;
    PerepadEdit = ReadOnlyBox(params, QStringLiteral("PerepadEdit"));
    RashodEdit = ReadOnlyBox(params, QStringLiteral("RashodEdit"));
    point->addRow(QStringLiteral("- рабочий перепад, м"), PerepadEdit);
    point->addRow(QStringLiteral("- установившийся расход, т/ч"), RashodEdit);
    left->addLayout(point);
    left->addStretch();
    pv->addLayout(left, 1);

    auto* loads = new QGroupBox(QStringLiteral("Суммарная нагрузка, МКал/ч "), params);
    auto* lg = new QGridLayout(loads);
    lg->addWidget(new QLabel(QStringLiteral("План"), loads), 0, 1, Qt::AlignCenter);
    lg->addWidget(new QLabel(QStringLiteral("Факт"), loads), 0, 2, Qt::AlignCenter);
    auto* koefCaption = new QLabel(QStringLiteral("Коэффициент разрегулирования"), loads);
    koefCaption->setWordWrap(true);
    lg->addWidget(koefCaption, 0, 3, Qt::AlignCenter);
    // Rows below kTotalRow take label and field name from kCondSystems; the row kTotalRow itself
    // is the sum. Everything sits one grid row lower, because row 0 holds the column headings.
    for (int r = 0; r <= kTotalRow; ++r) {
        const QString label = r < kTotalRow ? QString::fromUtf8(kCondSystems[r].Label) : QStringLiteral("ИТОГО - ");
        const QString name = r < kTotalRow ? QString::fromLatin1(kCondSystems[r].Field) : QStringLiteral("Total");
        lg->addWidget(new QLabel(label, loads), r + 1, 0);
        PlanEdits[r] = ReadOnlyBox(loads, name + QStringLiteral("PlanEdit"));
        FactEdits[r] = ReadOnlyBox(loads, name + QStringLiteral("FactEdit"));
        KoefEdits[r] = ReadOnlyBox(loads, name + QStringLiteral("KoefEdit"));
        lg->addWidget(PlanEdits[r], r + 1, 1);
        lg->addWidget(FactEdits[r], r + 1, 2);
        lg->addWidget(KoefEdits[r], r + 1, 3);
    }
    PlanGrafBtn = new QPushButton(QStringLiteral("Показать график"), loads);
    PlanGrafBtn->setObjectName(QStringLiteral("PlanGrafBtn"));
    PlanGrafBtn->setToolTip(QStringLiteral("Плановая нагрузка"));
    FactGrafBtn = new QPushButton(QStringLiteral("Показать график"), loads);
    FactGrafBtn->setObjectName(QStringLiteral("FactGrafBtn"));
    FactGrafBtn->setToolTip(QStringLiteral("Фактическая нагрузка"));
    for (QPushButton* b : {PlanGrafBtn, FactGrafBtn})
        b->setAutoDefault(false);
    // The total row sits at grid row kTotalRow + 1, so the chart buttons come directly under it,
    // each beneath the column it draws.
    lg->addWidget(PlanGrafBtn, kTotalRow + 2, 1);
    lg->addWidget(FactGrafBtn, kTotalRow + 2, 2);
    pv->addWidget(loads, 1);
    root->addWidget(params);

    connect(RefreshBtn, &QPushButton::clicked, this, &TSvUslovyaForm::FillUslList);
    connect(AddBtn, &QPushButton::clicked, this, &TSvUslovyaForm::NewCondition);
    connect(EditBtn, &QPushButton::clicked, this, &TSvUslovyaForm::EditCondition);
    connect(DelBtn, &QPushButton::clicked, this, &TSvUslovyaForm::DeleteCondition);
    connect(PrintBtn, &QPushButton::clicked, this, &TSvUslovyaForm::PrintCondition);
    connect(SlotBtns[0], &QPushButton::clicked, this, [this] { ChooseSlot(1); });
    connect(SlotBtns[1], &QPushButton::clicked, this, [this] { ChooseSlot(2); });
    connect(SravBtn, &QPushButton::clicked, this, &TSvUslovyaForm::Compare);
    connect(TempGrafBtn, &QPushButton::clicked, this, &TSvUslovyaForm::ShowScheduleChart);
    // The number is the load type handed on to the chart: 4 for the planned loads, 1 for the
    // actual ones. ShowLoadChartOf also picks its boxes by it.
    connect(PlanGrafBtn, &QPushButton::clicked, this, [this] { ShowLoadChartOf(4); });
    connect(FactGrafBtn, &QPushButton::clicked, this, [this] { ShowLoadChartOf(1); });
    connect(UslVST->header(), &QHeaderView::sectionClicked, this, &TSvUslovyaForm::SortBy);
    // The item is null when the focus is lost. Then just the buttons are brought up to date and
    // the boxes keep their texts.
    connect(UslVST, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        UpdateButtons();
        if (item)
            ShowCondition(FocusedNode());
    });

    CentreOnMonitor(this, ParamSet.WindMonitors.Energy);
}

TSvUslovyaForm::~TSvUslovyaForm() = default;

void TSvUslovyaForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown many times, but the list is loaded on the first show alone. Later the
    // user refreshes it with the button, and the chosen slots survive hiding the window.
    if (fShown)
        return;
    fShown = true;
    FillUslList();
}

// Returns a borrowed pointer, or null when no row is focused. It stays valid until the next
// FillUslList, so callers must not use it after a refill.
TUslNode* TSvUslovyaForm::FocusedNode() const
{
    QTreeWidgetItem* item = UslVST->currentItem();
    if (!item)
        return nullptr;
    return static_cast<TUslNode*>(item->data(colUsl, Qt::UserRole).value<void*>());
}

// Gathers the boxes in one list so that ClearBoxes need not know the groups. A box added to the
// form has to be added here too, or an empty list would leave its old figure standing.
QList<QLineEdit*> TSvUslovyaForm::AllBoxes() const
{
    QList<QLineEdit*> boxes(EconEdits.begin(), EconEdits.end());
    boxes << TvodPEdit << TvodOEdit << TfactEdit << PerepadEdit << RashodEdit;
    for (int r = 0; r <= kTotalRow; ++r)
        boxes << PlanEdits[r] << FactEdits[r] << KoefEdits[r];
    return boxes;
}

void TSvUslovyaForm::ClearBoxes()
{
    for (QLineEdit* e : AllBoxes())
        e->clear();
}

void TSvUslovyaForm::UpdateButtons()
{
    const bool rows = UslVST->topLevelItemCount() > 0;
    const TUslNode* node = FocusedNode();
    // Changing anything needs both a window outside read-only mode and access level 2 to fn_Edit.
    const bool write = !ReadOnlyMode && GetAccess(QStringLiteral("fn_Edit")) == 2;
    AddBtn->setEnabled(write);
    // Only a condition the user may change can be edited or deleted.
    EditBtn->setEnabled(rows && write && (!node || node->isEdit));
    // With rows but no focus the button stays enabled, and DeleteCondition then tells the user
    // that no row is chosen.
    DelBtn->setEnabled(rows && write && (!node || node->isEdit));
    // These depend on the list having rows and not on the right to write. Whether a row is focused
    // is tested by the handlers.
    for (QPushButton* b : {SlotBtns[0], SlotBtns[1], PrintBtn, TempGrafBtn, PlanGrafBtn, FactGrafBtn})
        b->setEnabled(rows);
}

void TSvUslovyaForm::FillUslList()
{
    TWaitScope wait;
    // The slots point into fNodes, so they are emptied before the nodes are freed.
    Slots = {};
    for (QPushButton* b : SlotBtns)
        b->setToolTip(kNotChosen);
    {
        // Clearing the tree moves the current item, which would run the focus handler in the
        // middle of the rebuild. The items go before the nodes, so no item is left with a pointer
        // to a freed node.
        const QSignalBlocker block(UslVST);
        UslVST->clear();
    }
    fNodes.clear();
    int model = ActiveObjectId;
    int source = ActiveIstok.Id;
    // The first choice passes both the active object and the active source. The second drops the
    // source by passing 0, the third drops both; the active network is passed in each case.
    if (AreaRG->checkedId() == 1)
        source = 0;
    else if (AreaRG->checkedId() == 2)
        model = source = 0;
    int user = UserId;
    int role = UserRoleId;
    // Works like the area filter: choice 0 passes the user and the role, choice 1 the role alone,
    // choice 2 neither.
    if (UserRG->checkedId() == 1)
        user = 0;
    else if (UserRG->checkedId() == 2)
        user = role = 0;
    TClientDataSet* ds = Dm->cdsSpisok;
    // The dataset may still hold a single condition or the previous list. It is closed first and
    // opened again after the server call, so that it reads the result of the new request.
    ds->Close();
    LossesCalls::EnergyCondList(*Dm->SConnection1, model, ActiveNetwork.Id, source, user, role);
    ds->Open();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        auto node = std::make_unique<TUslNode>();
        node->Id = ds->FieldByName(QStringLiteral("Id"))->AsInteger();
        node->IdUser = ds->FieldByName(QStringLiteral("IdUser"))->AsInteger();
        node->IdRole = ds->FieldByName(QStringLiteral("IdRole"))->AsInteger();
        node->Access = ds->FieldByName(QStringLiteral("Access"))->AsInteger();
        node->Cap = ds->FieldByName(QStringLiteral("FullCap"))->AsString();
        node->Prim = ds->FieldByName(QStringLiteral("Prim"))->AsString();
        // Worked out once per row from the condition's access and owner against the present user
        // and role. The buttons, the star in the last column and the sort by that column all use
        // this flag.
        node->isEdit = ConditionEditable(node->Access, node->IdUser, node->IdRole, UserId, UserRoleId);
        auto* item = new QTreeWidgetItem;
        // The item keeps the bare address of the node. Moving the unique_ptr into fNodes below
        // does not move the node itself, so the address stays good however much the vector grows.
        item->setData(colUsl, Qt::UserRole, QVariant::fromValue<void*>(node.get()));
        item->setText(colCap, node->Cap);
        item->setText(colPrim, node->Prim);
        item->setText(colAccess, node->isEdit ? QStringLiteral("*") : QString());
        for (int c : {colCap, colPrim, colAccess})
            item->setToolTip(c, item->text(c));
        item->setTextAlignment(colAccess, Qt::AlignCenter);
        fNodes.push_back(std::move(node));
        const QSignalBlocker block(UslVST);
        UslVST->addTopLevelItem(item);
    }
    // No focus change arrives for an empty list, so the figures of the previous condition have to
    // be removed here.
    if (fNodes.empty())
        ClearBoxes();
    UpdateButtons();
}

void TSvUslovyaForm::ShowCondition(const TUslNode* node)
{
    if (!node)
        return;
    // Must come first, since the reads below take their values from the row it loads into the
    // shared dataset.
    ReadConditionRow(*node);
    TClientDataSet* ds = Dm->cdsSpisok;
    for (int i = 0; i < 5; ++i)
        EconEdits[i]->setText(FieldText(kEconFields[i]));
    TvodPEdit->setText(FieldText("Tvod_p"));
    TvodOEdit->setText(FieldText("Tvod_o"));
    PerepadEdit->setText(FieldText("Perepad"));
    RashodEdit->setText(FieldText("Rashod"));
    const bool fact = ds->FieldByName(QStringLiteral("UseTfact"))->AsBoolean();
    // Without UseTfact the stored temperature is not shown: the box reads 0 and is greyed together
    // with its label.
    TfactEdit->setText(fact ? FieldText("Tfact") : QStringLiteral("0"));
    TfactEdit->setEnabled(fact);
    TfactLabel->setEnabled(fact);
    double plan = 0;
    double actual = 0;
    for (int r = 0; r < kTotalRow; ++r) {
        const double p = Field(PlannedField(kCondSystems[r]));
        const double f = Field(ActualField(kCondSystems[r]));
        PlanEdits[r]->setText(Fixed2(p));
        FactEdits[r]->setText(Fixed2(f));
        plan += p;
        actual += f;
    }
    // The totals add the stored loads and not the rounded texts. Two loads of 1.004 each show as
    // 1.00, yet their total of 2.008 shows as 2.01.
    PlanEdits[kTotalRow]->setText(Fixed2(plan));
    FactEdits[kTotalRow]->setText(Fixed2(actual));
    // Runs after the load boxes are filled, because it takes the loads from their texts and not
    // from the dataset.
    ComputeCoefficients();
    ds->Close();
}

// Divides actual by planned load for each system, then averages the ratios weighted by actual
// load. Loads of 2 against 3 and 6 against 4 give 0.67 and 1.50; the total is (0.67 * 2 + 1.50 *
// 6) / 8 = 1.2925, shown with two decimals.
void TSvUslovyaForm::ComputeCoefficients()
{
    try {
        double weighted = 0;
        double actual = 0;
        for (int r = 0; r < kTotalRow; ++r) {
            const double p = BoxValue(PlanEdits[r]);
            const double f = BoxValue(FactEdits[r]);
            // A planned load of 0 cannot be divided by, so a fixed text is shown. That text is
            // read back on the next step and must therefore be a number ReadBoxNumber accepts.
            KoefEdits[r]->setText(p != 0 ? Fixed2(f / p) : ZeroCoefficient());
            // The ratio as shown, two decimals, weighs the actual load.
            weighted += BoxValue(KoefEdits[r]) * f;
            actual += f;
        }
        // With no actual load at all there is no weight to divide by, and the same fixed text is
        // used.
        KoefEdits[kTotalRow]->setText(actual != 0 ? Fixed2(weighted / actual) : ZeroCoefficient());
    } catch (const std::exception&) {
        // The coefficients written before the failure stay in their boxes; the later ones keep
        // what they had.
        ShowMessageBox(QStringLiteral("Ошибка при подсчете коэффициентов!"), this);
    }
}

// Edits the row that the shared dataset is standing on, so the caller must have loaded it. The
// dataset is closed on both ways out, and callers refill the list afterwards.
void TSvUslovyaForm::EditRecord(const QString& caption)
{
    TClientDataSet* ds = Dm->cdsSpisok;
    ds->Edit();
    TEditUslForm dialog(this);
    dialog.CapMemo->setPlainText(caption);
    if (ExecModal(dialog) == mrOk) {
        // A failed save is reported and the edit then ends as after a success. The refill by the
        // caller shows what the server really holds.
        if (ApplyRowFailed(*ds))
            ShowMessageBox(QStringLiteral("Проблемы сохранения данных!"), this);
    } else {
        // Cancel drops the edit in progress and CancelUpdates the changes already logged in the
        // dataset, so nothing of the dialog is left to be applied.
        ds->Cancel();
        ds->CancelUpdates();
    }
    ds->Close();
}

void TSvUslovyaForm::NewCondition()
{
    Dm->cdsSpisok->Close();
    // The call gives the id of the new condition, which is then read back and edited like an
    // existing one. Cancelling the dialog discards the edits alone.
    const int id = LossesCalls::EnergyCondNew(
        *Dm->SConnection1, ActiveObjectId, ActiveNetwork.Id, ActiveIstok.Id, UserId, UserRoleId);
    // This result is a marker and not an id, so it must be caught before ReadConditionById. The
    // list is left as it is.
    if (id == LossesCalls::kNoSuchNetwork)
        return ShowMessageBox(QStringLiteral("Текущая сеть не присутствует у активного источника!"), this);
    ReadConditionById(id);
    EditRecord(Dm->cdsSpisok->FieldByName(QStringLiteral("FullCap"))->AsString());
    FillUslList();
}

void TSvUslovyaForm::EditCondition()
{
    const TUslNode* node = FocusedNode();
    if (!node)
        return;
    ReadConditionRow(*node);
    EditRecord(node->Cap);
    // Comes last because it frees the node used above.
    FillUslList();
}

void TSvUslovyaForm::DeleteCondition()
{
    const TUslNode* node = FocusedNode();
    if (!node)
        return ShowMessageBox(kNoRow, this);
    // The question comes before the dataset is closed, so a refusal leaves everything untouched.
    if (!Request(QStringLiteral("Удаление текущей записи. Продолжить?"), true, true))
        return;
    Dm->cdsSpisok->Close();
    int id = node->Id;
    try {
        LossesCalls::EnergyCondDelete(*Dm->SConnection1, id);
    } catch (const EServerError& e) {
        // After a refusal by the server the list is still refilled, so it shows the rows as they
        // stand there. Other kinds of exception are not caught here.
        ShowMessageBox(QStringLiteral("Условие не удалено: ") + e.Message(), this);
    }
    FillUslList();
}

// Writes the slot number of every node into its row and blanks the rows whose number is 0, so
// earlier marks disappear without being tracked.
void TSvUslovyaForm::ShowSlots()
{
    for (int i = 0; i < UslVST->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = UslVST->topLevelItem(i);
        const auto* node = static_cast<const TUslNode*>(item->data(colUsl, Qt::UserRole).value<void*>());
        item->setText(colUsl, node->Usl != 0 ? QString::number(node->Usl) : QString());
    }
}

void TSvUslovyaForm::ChooseSlot(int slot)
{
    TUslNode* node = FocusedNode();
    if (!node || slot < 1 || slot > 2)
        return;
    const QSignalBlocker block(UslVST);
    node->Usl = quint8(slot);
    // Replaces whatever the slot held before. The former holder is not in either slot now, so the
    // loop below resets its mark.
    Slots[slot - 1] = node;
    SlotBtns[slot - 1]->setToolTip(node->Cap);
    // Index of the opposite slot: slot 1 gives 2 - 1 = 1, the second entry, and slot 2 gives 0,
    // the first. The result is null while that slot is empty, and then just the new node keeps its
    // mark.
    const TUslNode* other = Slots[2 - slot];
    for (const auto& n : fNodes)
        if (n.get() != node && n.get() != other)
            n->Usl = 0;
    ShowSlots();
}

void TSvUslovyaForm::Compare()
{
    // The compare button is not among those UpdateButtons switches, so the check for two chosen
    // conditions is made here.
    if (!Slots[0] || !Slots[1])
        return ShowMessageBox(QStringLiteral("Не выбраны условия для сравнения!"), this);
    TEnergySravForm form(this);
    // The form borrows the nodes. It is a local object and gone before this method returns, so it
    // does not outlast them.
    form.firstNode = Slots[0];
    form.secondNode = Slots[1];
    ExecModal(form);
}

void TSvUslovyaForm::PrintCondition()
{
    // An empty table and a table without a focused row get different messages, hence two tests.
    if (fNodes.empty())
        return ShowMessageBox(QStringLiteral("В таблице отсутствуют данные!"), this);
    const TUslNode* node = FocusedNode();
    if (!node)
        return ShowMessageBox(kNoRow, this);
    TPreviewForm* preview = OpenPreviewWindow(QStringLiteral("Печать параметров текущего условия"), this);
    TReport report;
    {
        // The block ends the wait state and the print form before the preview is filled; the
        // finished report is carried out of it by value.
        TWaitScope wait;
        TUslPrintForm print;
        print.actUsl = node;
        report = print.Report(*this);
    }
    preview->Preview(report);
}

void TSvUslovyaForm::ShowScheduleChart()
{
    const TUslNode* node = FocusedNode();
    if (!node)
        return ShowMessageBox(kNoRow, this);
    TTempUslForm form(this);
    form.actUsl = node;
    ExecModal(form);
}

void TSvUslovyaForm::ShowLoadChartOf(quint8 type)
{
    // Type 1 takes the actual loads, any other value the planned ones.
    const auto& boxes = type == 1 ? FactEdits : PlanEdits;
    QStringList texts;
    // Stops before kTotalRow, so the chart gets the systems without their sum, as the texts shown
    // in the boxes.
    for (int r = 0; r < kTotalRow; ++r)
        texts << boxes[r]->text();
    ShowLoadChart(this, type, texts);
}

void TSvUslovyaForm::SortBy(int col)
{
    // A click on a new column sorts it descending; further clicks on the same column flip the
    // direction.
    fSortDescending = fSortCol == col ? !fSortDescending : true;
    fSortCol = col;
    UslVST->header()->setSortIndicator(col, fSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    auto node = [](QTreeWidgetItem* item) {
        return static_cast<const TUslNode*>(item->data(colUsl, Qt::UserRole).value<void*>());
    };
    auto less = [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const TUslNode* x = node(a);
        const TUslNode* y = node(b);
        switch (col) {
        case colUsl:
            return x->Usl < y->Usl;
        case colCap:
            return QString::localeAwareCompare(x->Cap, y->Cap) < 0;
        case colPrim:
            return QString::localeAwareCompare(x->Prim, y->Prim) < 0;
        // The access column compares the flag and not the star shown for it. Descending order
        // therefore brings the editable conditions to the top.
        default:
            return x->isEdit < y->isEdit;
        }
    };
    // Taking the items out of the tree loses the current one, so it is kept here and set again at
    // the end.
    QTreeWidgetItem* current = UslVST->currentItem();
    // Holds back the focus signals while rows are taken out and put back; otherwise a mere sort
    // would load the condition again.
    const QSignalBlocker block(UslVST);
    QList<QTreeWidgetItem*> items = UslVST->invisibleRootItem()->takeChildren();
    // Descending order swaps the arguments instead of negating the result. A negated test would
    // call equal rows less than each other, which the sort does not allow. Being stable, it keeps
    // equal rows in the order of the previous sort.
    std::stable_sort(items.begin(), items.end(),
        [&](QTreeWidgetItem* a, QTreeWidgetItem* b) { return fSortDescending ? less(b, a) : less(a, b); });
    UslVST->addTopLevelItems(items);
    if (current)
        UslVST->setCurrentItem(current);
}
