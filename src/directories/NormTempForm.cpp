/*
 * Shows four linked lists: groups of periods, the periods of the chosen group, network purposes,
 * and the water temperatures for one purpose and one period together. Selection flows down from
 * group to periods to temperatures, and separately from purpose to temperatures, with the chosen
 * ids kept in fGroup, fPeriod and fPurpose. The fill functions call the selection handlers
 * themselves, since a pane stays silent while it is being filled. All four lists load through the
 * same data set, so the totals over the periods are summed before the temperatures are asked for.
 */
#include "directories/NormTempForm.h"

#include "directories/DirectoryPane.h"
#include "platform/core/LocaleNumber.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Indexed by the Month field: 1 to 12 are the months, 13 is the annual average, 0 shows nothing.
const QString kMonths[] = {QString(), QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),
    QStringLiteral("Апрель"), QStringLiteral("Май"), QStringLiteral("Июнь"), QStringLiteral("Июль"),
    QStringLiteral("Август"), QStringLiteral("Сентябрь"), QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),
    QStringLiteral("Декабрь"), QStringLiteral("Среднегодовое")};

TDirColumn Text(const QString& caption, const QString& field, int width)
{
    return DirColumn(caption, field, TDirColKind::Text, width);
}

TDirColumn Right(const QString& caption, const QString& field, int width = 80)
{
    TDirColumn c = Text(caption, field, width);
    c.Right = true;
    return c;
}

TDirColumn Logical(const QString& caption, const QString& field, int width = 70)
{
    TDirColumn c = Text(caption, field, width);
    c.Kind = TDirColKind::Logical;
    return c;
}

TDirColumn Hidden(const QString& field)
{
    return DirColumn(QString(), field, TDirColKind::Hidden, -1);
}

// Decodes the field by the same rule as a Logical column, so the totals and the grid read a flag
// alike.
bool Flag(const TClientDataSet& ds, const QString& field)
{
    return DirectoryCellText(DirColumn({}, {}, TDirColKind::Logical), ds.FieldByName(field)->AsString()) ==
        QLatin1String("1");
}

// The month's name, and the part of the month in brackets where the row has one.
QString PeriodText(const TClientDataSet& ds)
{
    const int month = ds.FieldByName(QStringLiteral("Month"))->AsInteger();
    // A number outside 0..13 would read past the table, so it gives no name. Month 4 with the part
    // 1-15 becomes Апрель (1-15).
    QString t = month >= 0 && month < 14 ? kMonths[month] : QString();
    const QString part = ds.FieldByName(QStringLiteral("Period"))->AsString();
    if (!part.isEmpty())
        t += QStringLiteral(" (") + part + QLatin1Char(')');
    return t;
}

QString HoursText(const TClientDataSet& ds)
{
    const QString h = ds.FieldByName(QStringLiteral("KolChasov"))->AsString();
    return h.isEmpty() ? QStringLiteral("0") : h;
}

// The regime as supply/return; an empty return regime is the network kind's default.
QString RegimeText(const TClientDataSet& ds)
{
    QString back = ds.FieldByName(QStringLiteral("Rezhim_Obr"))->AsString();
    // With Base 0 a supply of 95 and no return reads 95/70, with Base 1 it reads 95/50; any other
    // Base leaves 95/ with nothing after the slash.
    if (back.isEmpty())
        back = ActiveNetwork.Base == 0 ? QStringLiteral("70")
            : ActiveNetwork.Base == 1  ? QStringLiteral("50")
                                       : QString();
    return ds.FieldByName(QStringLiteral("Rezhim_Pod"))->AsString() + QLatin1Char('/') + back;
}

// Arguments of the one server method behind all four lists: two ids and, last, the operation,
// which is 31 for groups, 21 for purposes, 1 for periods and 11 for temperatures. The groups and
// the purposes depend on no other list and pass 0 for both ids.
TArgs Call(int id1, int id2, int op)
{
    return {0, id1, id2, QString(), 0, 0, 0, 0, 0, 0, 0, QString(), 0, 0, op};
}

const QString kMethod = QStringLiteral("NormTempers");

// Read-only, as the value is worked out by FillPeriodsGrid; it shows 0 until the first group with
// periods is filled.
QLineEdit* Total(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(QStringLiteral("0"), parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(80);
    return e;
}

void Show(QAbstractButton* b, bool on)
{
    if (b)
        b->setVisible(on);
}

void Enable(QAbstractButton* b, bool on)
{
    if (b)
        b->setEnabled(on);
}

} // namespace

TNormTempNosOkrForm::TNormTempNosOkrForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("NormTempNosOkrForm"));
    setWindowTitle(QStringLiteral("Температуры теплоносителя и окружающей среды"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Equal minimum and maximum fix the width, so only the height can be changed, down to 553.
    setMinimumWidth(818);
    setMaximumWidth(818);
    setMinimumHeight(553);
    resize(818, 640);
    fAcc = GetAccess(QStringLiteral("Spravochnik_NormTempTepl")) == 2;

    TDirPaneDecl groups;
    groups.Box = QStringLiteral("Периоды");
    groups.BoxName = QStringLiteral("GroupBox1");
    groups.Grid = QStringLiteral("GroupsPeriodGrid");
    groups.Columns = {Logical(QStringLiteral("Акт."), QStringLiteral("IsActive"), 40),
        Text(QStringLiteral("Наименование"), QStringLiteral("Caption"), 260),
        Text(QStringLiteral("Примечание"), QStringLiteral("Prim"), 260), Hidden(QStringLiteral("Id"))};
    groups.Buttons = {QStringLiteral("SpeedButton15"), QStringLiteral("SpeedButton12"), QStringLiteral("SpeedButton13"),
        QStringLiteral("SpeedButton14")};
    TDirPaneDecl periods;
    periods.BoxName = QStringLiteral("PeriodsBox");
    periods.Grid = QStringLiteral("PeriodsGrid");
    TDirColumn month = Text(QStringLiteral("Период"), {}, 130);
    month.Compute = PeriodText;
    TDirColumn hours = Right(QStringLiteral("Количество часов работы"), {}, 90);
    hours.Compute = HoursText;
    periods.Columns = {month, Right(QStringLiteral("Температура грунта, °С"), QStringLiteral("Temp_Grunt")),
        Right(QStringLiteral("Температура воздуха, °С"), QStringLiteral("Temp_Voz")),
        Right(QStringLiteral("Темп. хол. воды, °С"), QStringLiteral("TempHolodVoda")), hours,
        Logical(QStringLiteral("Испытание системы"), QStringLiteral("Ispitanie")),
        Logical(QStringLiteral("Заполнение системы"), QStringLiteral("Zapolnenie")),
        Logical(QStringLiteral("Отопи- тельный"), QStringLiteral("IsOtop")), Hidden(QStringLiteral("Id")),
        Hidden(QStringLiteral("Month")), Hidden(QStringLiteral("Period"))};
    periods.Buttons = {QStringLiteral("SpRefreshSB"), QStringLiteral("SpeedButton1"), QStringLiteral("SpeedButton2"),
        QStringLiteral("SpeedButton3")};
    TDirPaneDecl purposes;
    purposes.Box = QStringLiteral("Назначение сетей");
    purposes.BoxName = QStringLiteral("GroupBox3");
    purposes.Grid = QStringLiteral("MainGrid");
    purposes.Columns = {Text(QStringLiteral("Наименование"), QStringLiteral("Caption"), 180),
        Text(QStringLiteral("Примечание"), QStringLiteral("Prim"), 150), Hidden(QStringLiteral("Id"))};
    purposes.Buttons = {QStringLiteral("SpeedButton11"), QStringLiteral("SpeedButton7"), QStringLiteral("SpeedButton8"),
        QStringLiteral("SpeedButton9")};
    TDirPaneDecl temps;
    temps.Box = QStringLiteral("Значения температуры сетевой воды");
    temps.BoxName = QStringLiteral("GroupBox2");
    temps.Grid = QStringLiteral("TempsGrid");
    TDirColumn regime = Right(QStringLiteral("Температурный режим"), {}, 110);
    regime.Compute = RegimeText;
    temps.Columns = {regime, Right(QStringLiteral("Температура в под., °С"), QStringLiteral("Temp_Pod"), 110),
        Right(QStringLiteral("Температура в обр., °С"), QStringLiteral("Temp_Obr"), 110), Hidden(QStringLiteral("Id")),
        Hidden(QStringLiteral("Rezhim")), Hidden(QStringLiteral("IdTabPipe")), Hidden(QStringLiteral("Rezhim_Pod")),
        Hidden(QStringLiteral("Rezhim_Obr"))};
    temps.Buttons = {QStringLiteral("SpeedButton10"), QStringLiteral("SpeedButton4"), QStringLiteral("SpeedButton5"),
        QStringLiteral("SpeedButton6")};

    Groups = new TDirPane(groups, this);
    Periods = new TDirPane(periods, this);
    Purposes = new TDirPane(purposes, this);
    Temps = new TDirPane(temps, this);

    auto* root = new QVBoxLayout(this);
    // Relies on TDirPane giving its box a vertical layout; with another kind the cast yields null
    // and addWidget below would run on a null pointer.
    auto* top = qobject_cast<QVBoxLayout*>(Groups->Box->layout());
    Periods->Box->setFlat(true);
    // The periods box moves inside the groups box, under the groups grid; the totals follow
    // beneath it.
    top->addWidget(Periods->Box, 2);
    auto* totals = new QGridLayout;
    AllHoursEdit = Total(Groups->Box, QStringLiteral("AllHoursEdit"));
    OtopHoursEdit = Total(Groups->Box, QStringLiteral("OtopHoursEdit"));
    NootopHoursEdit = Total(Groups->Box, QStringLiteral("NootopHoursEdit"));
    TGruntEdit = Total(Groups->Box, QStringLiteral("TGruntEdit"));
    TVozduhEdit = Total(Groups->Box, QStringLiteral("TVozduhEdit"));
    THolodEdit = Total(Groups->Box, QStringLiteral("THolodEdit"));
    const auto label = [&](const QString& text, QLineEdit* buddy) {
        auto* l = new QLabel(text, Groups->Box);
        l->setBuddy(buddy);
        return l;
    };
    totals->addWidget(label(QStringLiteral("Количество часов: всего "), AllHoursEdit), 0, 0);
    totals->addWidget(AllHoursEdit, 0, 1);
    totals->addWidget(label(QStringLiteral("отоп. период"), OtopHoursEdit), 0, 2);
    totals->addWidget(OtopHoursEdit, 0, 3);
    totals->addWidget(label(QStringLiteral("неотоп. период"), NootopHoursEdit), 0, 4);
    totals->addWidget(NootopHoursEdit, 0, 5);
    totals->addWidget(label(QStringLiteral("Средние температуры,°С:  грунта"), TGruntEdit), 1, 0);
    totals->addWidget(TGruntEdit, 1, 1);
    totals->addWidget(label(QStringLiteral("воздуха"), TVozduhEdit), 1, 2);
    totals->addWidget(TVozduhEdit, 1, 3);
    totals->addWidget(label(QStringLiteral("холодной воды"), THolodEdit), 1, 4);
    totals->addWidget(THolodEdit, 1, 5);
    top->addLayout(totals);
    root->addWidget(Groups->Box, 3);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Purposes->Box, 1);
    bottom->addWidget(Temps->Box, 1);
    root->addLayout(bottom, 2);

    // Without full access the editing buttons listed here are hidden, while the add button of the
    // temperatures stays visible but greyed.
    if (!fAcc) {
        Show(Groups->Add, false);
        Show(Groups->Delete, false);
        Show(Periods->Add, false);
        Show(Periods->Edit, false);
        Show(Periods->Delete, false);
        Show(Temps->Edit, false);
        Show(Temps->Delete, false);
        Enable(Temps->Add, false);
        Show(Purposes->Add, false);
        Show(Purposes->Edit, false);
        Show(Purposes->Delete, false);
    }
    // The directory is not edited from this client: add, edit and delete do nothing.
    connect(Groups->Refresh, &QAbstractButton::clicked, this, &TNormTempNosOkrForm::FillGrPeriodsGrid);
    connect(Periods->Refresh, &QAbstractButton::clicked, this, &TNormTempNosOkrForm::FillPeriodsGrid);
    connect(Purposes->Refresh, &QAbstractButton::clicked, this, &TNormTempNosOkrForm::FillMainGrid);
    connect(Temps->Refresh, &QAbstractButton::clicked, this, [this] { FillTempsGrid(true); });
    // Temps gets no handler: no other list depends on its current row.
    Groups->OnSelect = [this] { GroupSelected(); };
    Periods->OnSelect = [this] { PeriodSelected(); };
    Purposes->OnSelect = [this] { PurposeSelected(); };
}

void TNormTempNosOkrForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    // On a first show with purpose 5, group 2 and period 9 on the current rows, the temperatures
    // are asked for twice: for 5 and 0 after the purposes, then for 5 and 9 once the period is
    // known.
    FillMainGrid();
    FillGrPeriodsGrid();
}

void TNormTempNosOkrForm::FillGrPeriodsGrid()
{
    // Without groups only the temperatures are put out of reach; the periods list and its totals
    // are left as they are.
    if (Groups->Fill(Call(0, 0, 31), kMethod, true) == 0) {
        Temps->Box->setEnabled(false);
        return;
    }
    // Fill raised no OnSelect, so the periods are loaded by this call.
    if (Groups->CurrentId() != 0)
        GroupSelected();
}

void TNormTempNosOkrForm::FillMainGrid()
{
    if (Purposes->Fill(Call(0, 0, 21), kMethod, true) == 0) {
        Temps->Box->setEnabled(false);
        return;
    }
    // The temperatures need a purpose and a period; this side checks the period and
    // FillPeriodsGrid checks the purpose.
    if (fPeriod != 0)
        Temps->Box->setEnabled(true);
    if (Purposes->CurrentId() != 0)
        PurposeSelected();
    else
        EmptyTemps();
}

void TNormTempNosOkrForm::FillPeriodsGrid()
{
    if (Periods->Fill(Call(fGroup, 0, 1), kMethod, true) == 0) {
        // The totals of the group shown before stay.
        Temps->Box->setEnabled(false);
        // The emptied grid has no id, so this sets fPeriod to 0 and disables edit and delete
        // without asking for temperatures.
        PeriodSelected();
        return;
    }
    if (fPurpose != 0)
        Temps->Box->setEnabled(true);
    int otop = 0;
    int notOtop = 0;
    float voz = 0;
    float grunt = 0;
    float holod = 0;
    // Reads the records Fill has just loaded. This must be finished before PeriodSelected, whose
    // fill of the temperatures loads the same data set anew. The grid would not do as a source,
    // since it has no SredneGod column.
    TClientDataSet& ds = *RequireDataModule()->cdsSpisok;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // Annual rows are shown and not counted.
        if (Flag(ds, QStringLiteral("SredneGod")))
            continue;
        const int h = ds.FieldByName(QStringLiteral("KolChasov"))->AsInteger();
        (Flag(ds, QStringLiteral("IsOtop")) ? otop : notOtop) += h;
        // Temperatures are weighted by hours: 100 h at 10 degrees and 300 h at 2 give 1000 + 600,
        // and divided by 400 a mean of 4, where a plain average would say 6.
        voz += float(ds.FieldByName(QStringLiteral("Temp_Voz"))->AsFloat() * h);
        grunt += float(ds.FieldByName(QStringLiteral("Temp_Grunt"))->AsFloat() * h);
        holod += float(ds.FieldByName(QStringLiteral("TempHolodVoda"))->AsFloat() * h);
    }
    const int all = otop + notOtop;
    AllHoursEdit->setText(QString::number(all));
    OtopHoursEdit->setText(QString::number(otop));
    NootopHoursEdit->setText(QString::number(notOtop));
    // Without counted hours there is no mean to show.
    TVozduhEdit->setText(all > 0 ? LocaleNumber(voz / float(all), 2) : QString());
    TGruntEdit->setText(all > 0 ? LocaleNumber(grunt / float(all), 2) : QString());
    THolodEdit->setText(all > 0 ? LocaleNumber(holod / float(all), 2) : QString());
    if (Periods->CurrentId() != 0)
        PeriodSelected();
    else
        EmptyTemps();
}

void TNormTempNosOkrForm::FillTempsGrid(bool setRow)
{
    // The purpose goes first and the period second, so 5 and 9 are sent in that order with 11 at
    // the end. Either id may still be 0 when its list has nothing chosen.
    Temps->Fill(Call(fPurpose, fPeriod, 11), kMethod, setRow);
}

void TNormTempNosOkrForm::EmptyTemps()
{
    EmptyDirectoryGrid(*Temps->Grid, Temps->Decl().FirstRow);
}

void TNormTempNosOkrForm::GroupSelected()
{
    const int id = Groups->CurrentId();
    // Set before the fill, which takes the group from fGroup. With id 0 the periods on show stay.
    fGroup = id;
    if (id != 0)
        FillPeriodsGrid();
    Enable(Periods->Edit, id != 0 && fAcc);
    Enable(Periods->Delete, id != 0 && fAcc);
}

void TNormTempNosOkrForm::PeriodSelected()
{
    const int id = Periods->CurrentId();
    // A 0 is stored too, so that a later change of purpose does not ask with the id of a period no
    // longer chosen.
    fPeriod = id;
    // Passing false puts the temperatures on their first record row, since another period brings a
    // different list.
    if (id != 0)
        FillTempsGrid(false);
    Enable(Periods->Edit, id != 0 && fAcc);
    Enable(Periods->Delete, id != 0 && fAcc);
}

void TNormTempNosOkrForm::PurposeSelected()
{
    const int id = Purposes->CurrentId();
    fPurpose = id;
    // Asks for the new purpose with the period already in fPeriod, so changing the purpose leaves
    // the period choice alone.
    if (id != 0)
        FillTempsGrid(false);
    Enable(Purposes->Edit, id != 0 && fAcc);
    Enable(Purposes->Delete, id != 0 && fAcc);
}
