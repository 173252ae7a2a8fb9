/*
 * Compares two saved conditions and prices what the second saves against the first. The opener
 * sets firstNode and secondNode before the first showing, which fills the economics boxes through
 * LoadEconomics and then runs CalcSrav. CalcSrav checks the boxes, reads both conditions in turn
 * through the shared Dm->cdsSpisok, keeps the results in Cond1, Cond2 and Savings and fills the
 * charts and boxes. Choosing another data source only refills the economics; the results follow
 * when RefreshBtn runs CalcSrav again. Loads are held in the order of kCondSystems but shown in
 * that of kCondPrintOrder, so the system rows are translated on the way.
 */
#include "losses/EnergySravForm.h"

#include "losses/LossesUi.h"
#include "losses/PrintEconomForm.h"
#include "losses/TempUslForm.h"
#include "losses/UslGrafikForm.h"
#include "platform/bind/FieldBinder.h"
#include "platform/chart/ChartView.h"
#include "platform/core/Color.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "shell/WaitForm.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <tuple>

namespace {

// Shown both for a zero in an economics box and for a condition whose flow is zero.
const QString kNoEconomics = QStringLiteral(
    "Не заданы параметры первого условия (Тепловой КПД источника,КПД насосной установки,Количество часов "
    "работы системы,Стоимость ГКал теплоты, Стоимость кВт*ч электроэнергии)");

// In the order of TEcon. kEconCaptions and the settings array in LoadEconomics must keep the same
// order, or a value lands under another caption. The names also form the object names of the
// boxes: "KPDIst" gives "KPDIstEdit".
constexpr const char* kEconFields[] = {"KPDIst", "KPDNas", "KolChasov", "PriceToplivo", "PriceEnergy"};

QLineEdit* Box(QWidget* parent, const QString& name, bool readOnly)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaximumWidth(110);
    if (readOnly)
        SetBoxReadOnly(e, true);
    return e;
}

// The row is a printed position, turned into a system index through kCondPrintOrder; the row after
// the last system is the sum.
QString RowCaption(int row)
{
    return row < kCondSystemCount ? QString::fromUtf8(kCondSystems[kCondPrintOrder[row]].Row)
                                  : QStringLiteral("- СУММАРНАЯ");
}

// The nine rows of a load group: a caption column and three columns of boxes.
void LoadRows(QGridLayout* g, QWidget* parent, const QStringList& headers, const QString& prefix,
    std::array<std::array<QLineEdit*, 3>, kCondSystemCount + 1>& boxes)
{
    for (int c = 0; c < 3; ++c)
        g->addWidget(new QLabel(headers[c], parent), 0, c + 1, Qt::AlignCenter);
    // Grid row 0 holds the headers and column 0 the captions, hence the + 1 on both. The loop runs
    // one past the systems to make the sum row. Object names join prefix, row and column: "Diff",
    // 2 and 1 give "Diff2_1".
    for (int r = 0; r <= kCondSystemCount; ++r) {
        auto* label = new QLabel(RowCaption(r), parent);
        if (r == kCondSystemCount) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        }
        g->addWidget(label, r + 1, 0);
        for (int c = 0; c < 3; ++c) {
            boxes[r][c] = Box(parent, QStringLiteral("%1%2_%3").arg(prefix).arg(r).arg(c), true);
            g->addWidget(boxes[r][c], r + 1, c + 1);
        }
    }
}

} // namespace

const std::array<const char*, TEnergySravForm::eEconCount> TEnergySravForm::kEconCaptions = {"Тепловой КПД источника",
    "КПД насосной установки", "Количество часов работы системы", "Стоимость ГКал теплоты, руб",
    "Стоимость кВт*ч электроэнергии, руб."};

// Every saving is condition 1 less condition 2, so a negative result means that the second
// condition uses more.
TSravSavings ComputeSavings(const TSravCondition& c1, const TSravCondition& c2, double kpdIst, double kpdNas,
    double hours, double priceGcal, double priceKwh)
{
    TSravSavings s;
    // Loads of 500 and 400 Mcal/h over 1000 hours give Qt = 100000 Mcal, or 100 Gcal; with kpdIst
    // 0.8 the fuel is 100000 / 7000 / 0.8, about 17.86 t.
    s.Qt = hours * (c1.SumNagr_F - c2.SumNagr_F);
    s.HeatGcal = s.Qt / 1000;
    s.Top_e = s.Qt / 7000 / kpdIst;
    // The pump power of each working point over the hours, kW: the flow in t/h as kg/s times
    // g times the head in m, over the pump set's efficiency.
    s.Ener_e = hours * (c1.Ras / 3600 * 9.8 * c1.Per / kpdNas - c2.Ras / 3600 * 9.8 * c2.Per / kpdNas);
    // A flow of 360 t/h at 50 m with kpdNas 0.7 takes 0.1 * 9.8 * 50 / 0.7 = 70 kW; against 60 kW
    // in condition 2, 1000 hours save 10000 kWh. The heat price is per Gcal while Qt is in Mcal,
    // hence the 1000 here; td prices the heat itself, not Top_e.
    s.td = priceGcal * s.Qt / 1000;
    s.ed = priceKwh * s.Ener_e;
    s.Total = s.td + s.ed;
    return s;
}

// Adds the one bar series that FillSravBars later refills through Series(0), so it must run before
// the first filling, and once per chart.
void SetUpSravBars(TChart& per, TChart& ras, TChart& koef)
{
    const std::tuple<TChart*, const char*, TColor> charts[] = {{&per, "Рабочий перепад, м", 7046669},
        {&ras, "Расход, т/ч", 12982663}, {&koef, "Коэф. исп. подведенной Q  ", 510407}};
    for (const auto& [chart, title, color] : charts) {
        chart->Title = QString::fromUtf8(title);
        chart->Bottom.LabelsFromPoints = true;
        TChartSeries s;
        s.Title = chart->Title;
        s.Kind = TSeriesKind::Bar;
        s.Color = ColorToQColor(color).rgb();
        s.Marks = true;
        chart->AddSeries(s);
    }
}

void FillSravBars(TChart& per, TChart& ras, TChart& koef, const TSravCondition& c1, const TSravCondition& c2)
{
    // The ratio falls back to 0 for a condition without a flow, so the bars can be filled without
    // the check that CalcSrav makes.
    const std::tuple<TChart*, double, double> values[] = {{&per, c1.Per, c2.Per}, {&ras, c1.Ras, c2.Ras},
        {&koef, c1.Ras != 0 ? c1.SumNagr_F / c1.Ras : 0.0, c2.Ras != 0 ? c2.SumNagr_F / c2.Ras : 0.0}};
    for (const auto& [chart, v1, v2] : values) {
        TChartSeries& s = chart->Series(0);
        // The series lives on between computations; without clearing it, each refresh would add
        // two more bars.
        s.Clear();
        s.Add(1, v1, QStringLiteral("усл. 1"));
        s.Add(2, v2, QStringLiteral("усл. 2"));
        // Room above the taller bar for its mark.
        const double top = std::max({v1, v2, 0.0});
        // Bars of 10 and 25 give an axis from 0 to 30. Two zeros give 0 to 1, so the axis keeps a
        // height, and a negative value becomes the bottom.
        chart->Left.SetManual(std::min({v1, v2, 0.0}), top > 0 ? top * 1.2 : 1);
    }
}

TEnergySravForm::TEnergySravForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EnergySravForm"));
    setWindowTitle(QStringLiteral("Сравнительный анализ"));
    resize(980, 760);
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* data = new QGroupBox(QStringLiteral("Данные"), this);
    auto* dv = new QVBoxLayout(data);
    DataRG = new QButtonGroup(this);
    for (const QString& caption : {QStringLiteral("из условия"), QStringLiteral("из базовых настроек")}) {
        auto* r = new QRadioButton(caption, data);
        // The size is taken before the button joins the group, so the ids are 0 and 1, the values
        // LoadEconomics tells apart.
        DataRG->addButton(r, int(DataRG->buttons().size()));
        dv->addWidget(r, 0, Qt::AlignLeft);
    }
    DataRG->button(0)->setChecked(true);
    top->addWidget(data, 0, Qt::AlignTop);
    auto* econ = new QFormLayout;
    for (int i = 0; i < eEconCount; ++i) {
        EconEdits[i] = Box(this, QString::fromLatin1(kEconFields[i]) + QStringLiteral("Edit"), false);
        econ->addRow(QString::fromUtf8(kEconCaptions[i]), EconEdits[i]);
    }
    top->addLayout(econ);
    top->addStretch();
    auto* buttons = new QVBoxLayout;
    RefreshBtn = new QPushButton(QStringLiteral("Обновить"), this);
    RefreshBtn->setObjectName(QStringLiteral("RefreshBtn"));
    RefreshBtn->setToolTip(QStringLiteral("Обновить результаты расчета"));
    PrintBtn = new QPushButton(QStringLiteral("Печать"), this);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    PrintBtn->setToolTip(QStringLiteral("Распечатать сравнительный анализ"));
    for (QPushButton* b : {RefreshBtn, PrintBtn}) {
        // Push buttons in a QDialog are auto-default, so otherwise Enter in an economics box could
        // press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    top->addLayout(buttons);
    root->addLayout(top);

    auto* middle = new QHBoxLayout;
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    auto* diff = new QWidget(Pages);
    auto* dl = new QVBoxLayout(diff);
    auto* diffGroup = new QGroupBox(QStringLiteral(" Разнородная нагрузка, МКал/ч "), diff);
    LoadRows(new QGridLayout(diffGroup), diffGroup,
        {QStringLiteral("Условия 1"), QStringLiteral("Условия 2"), QStringLiteral("Разница")}, QStringLiteral("Diff"),
        DiffEdits);
    dl->addWidget(diffGroup);
    dl->addStretch();
    Pages->addTab(diff, QStringLiteral("Разница"));
    for (int page = 0; page < 2; ++page) {
        auto* w = new QWidget(Pages);
        auto* v = new QVBoxLayout(w);
        auto* group = new QGroupBox(QStringLiteral("        Разнородная нагрузка, МКал/ч "), w);
        auto* gv = new QVBoxLayout(group);
        GrafBtns[page] = new QPushButton(QStringLiteral("Показать график"), group);
        GrafBtns[page]->setObjectName(QStringLiteral("GrafBtn%1").arg(page + 1));
        GrafBtns[page]->setAutoDefault(false);
        gv->addWidget(GrafBtns[page], 0, Qt::AlignLeft);
        auto* grid = new QGridLayout;
        LoadRows(grid, group, {QStringLiteral("Факт"), QStringLiteral("План"), QStringLiteral("Отношение")},
            QStringLiteral("Cond%1_").arg(page + 1), CondEdits[page]);
        gv->addLayout(grid);
        v->addWidget(group);
        v->addStretch();
        Pages->addTab(w, QStringLiteral("Условия %1").arg(page + 1));
        // The page number is captured by value because the loop variable is gone by the time of
        // the click.
        connect(GrafBtns[page], &QPushButton::clicked, this, [this, page] { ShowLoadChartOfPage(page); });
    }
    middle->addWidget(Pages, 1);

    auto* charts = new QVBoxLayout;
    auto chart = [&](const char* name) {
        auto* v = new TChartView(this);
        v->setObjectName(QString::fromLatin1(name));
        v->setMinimumSize(300, 150);
        charts->addWidget(v);
        return v;
    };
    PerChart = chart("PerChart");
    RasChart = chart("RasChart");
    KoefChart = chart("KoefChart");
    SetUpSravBars(PerChart->Chart(), RasChart->Chart(), KoefChart->Chart());
    middle->addLayout(charts, 1);
    root->addLayout(middle, 1);

    auto* savings = new QHBoxLayout;
    auto* amounts = new QFormLayout;
    const char* amountCaptions[] = {"Кол-во сэкономленной тепловой энергии, ГКал",
        "Кол-во сэкономленного условного топлива, т", "Кол-во сэкономленной электроэнергии, кВт"};
    for (int i = 0; i < 3; ++i) {
        SavingEdits[i] = Box(this, QStringLiteral("SavingEdit%1").arg(i), true);
        // Replaces the maximum width of 110 that Box has set.
        SavingEdits[i]->setFixedWidth(130);
        amounts->addRow(QString::fromUtf8(amountCaptions[i]), SavingEdits[i]);
    }
    savings->addLayout(amounts);
    auto* money = new QGroupBox(QStringLiteral("В денежном выражении"), this);
    auto* mf = new QFormLayout(money);
    const char* moneyCaptions[] = {
        "Условное топливо, руб.", "Электроэнергия, руб", "Суммарный экономический эффект, руб."};
    for (int i = 0; i < 3; ++i) {
        // The money boxes continue the array of the amounts at 3 to 5, the order in which CalcSrav
        // lists its values; 5 is the total, in bold like its caption.
        SavingEdits[3 + i] = Box(money, QStringLiteral("SavingEdit%1").arg(3 + i), true);
        SavingEdits[3 + i]->setFixedWidth(130);
        auto* label = new QLabel(QString::fromUtf8(moneyCaptions[i]), money);
        if (i == 2) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            SavingEdits[5]->setFont(bold);
        }
        mf->addRow(label, SavingEdits[3 + i]);
    }
    savings->addWidget(money);
    root->addLayout(savings);

    // idClicked reports the user's clicks only, so checking button 0 in code loads nothing; the
    // first load waits for showEvent, when the conditions can be known.
    connect(DataRG, &QButtonGroup::idClicked, this, [this] { LoadEconomics(); });
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { CalcSrav(); });
    connect(PrintBtn, &QPushButton::clicked, this, &TEnergySravForm::Print);
    CentreOnMonitor(this, ParamSet.WindMonitors.Energy);
}

void TEnergySravForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A later showing must not reload the economics over what the user has typed.
    if (fShown)
        return;
    fShown = true;
    // Must come before CalcSrav, which takes the economics from the boxes and not from their
    // source.
    LoadEconomics();
    CalcSrav();
}

void TEnergySravForm::LoadEconomics()
{
    if (DataRG->checkedId() == 1) {
        const TEnergy& e = ParamSet.Energy;
        const double values[] = {e.KPDIst, e.KPDNas, e.OtopSez, e.PriceTop, e.PriceEnergy};
        for (int i = 0; i < eEconCount; ++i)
            EconEdits[i]->setText(Plain(values[i]));
        return;
    }
    // Without a first condition the boxes keep what they held.
    if (!firstNode)
        return;
    // Read anew because a computation leaves condition 2 in the shared dataset, and its economics
    // would be taken for those of condition 1.
    ReadConditionRow(*firstNode);
    for (int i = 0; i < eEconCount; ++i)
        EconEdits[i]->setText(Plain(Dm->cdsSpisok->FieldByName(QLatin1String(kEconFields[i]))->AsFloat()));
}

// Returns the values as a copy, since reading the next condition replaces the record they came
// from. The two sums are added up here from the loads of the systems and start at the zero
// defaults of the structure.
TSravCondition TEnergySravForm::ReadCondition(int id)
{
    ReadConditionById(id);
    TClientDataSet* ds = Dm->cdsSpisok;
    auto field = [ds](const QString& name) { return ds->FieldByName(name)->AsFloat(); };
    TSravCondition c;
    c.Per = field(QStringLiteral("Perepad"));
    c.Ras = field(QStringLiteral("Rashod"));
    c.TFact = field(QStringLiteral("Tfact"));
    for (int i = 0; i < kCondSystemCount; ++i) {
        c.P[i] = field(PlannedField(kCondSystems[i]));
        c.F[i] = field(ActualField(kCondSystems[i]));
        c.SumNagr_P += c.P[i];
        c.SumNagr_F += c.F[i];
    }
    return c;
}

bool TEnergySravForm::CalcSrav()
{
    // With either condition unset it refuses without a message.
    if (!firstNode || !secondNode)
        return false;
    // Economics that are zero or not numbers are refused before anything is read.
    std::array<double, eEconCount> econ {};
    // The boxes are checked in the order of TEcon and the first bad one ends the computation, so
    // the user gets one message at a time.
    for (int i = 0; i < eEconCount; ++i) {
        const QString text = EconEdits[i]->text();
        if (!ReadBoxNumber(text, econ[i])) {
            ShowMessageBox(
                QString::fromUtf8(kEconCaptions[i]) + QStringLiteral(": ") + TFieldBinder::NotANumber(text), this);
            return false;
        }
        if (econ[i] == 0) {
            ShowMessageBox(kNoEconomics, this);
            return false;
        }
    }
    const TSravCondition c1 = ReadCondition(firstNode->Id);
    const TSravCondition c2 = ReadCondition(secondNode->Id);
    // A condition without a flow has no heat use per unit of flow.
    if (c1.Ras == 0 || c2.Ras == 0) {
        ShowMessageBox(kNoEconomics, this);
        return false;
    }
    // Stored only after all the checks have passed, so a refusal leaves the previous results both
    // in the members and on the screen.
    Cond1 = c1;
    Cond2 = c2;
    FillSravBars(PerChart->Chart(), RasChart->Chart(), KoefChart->Chart(), Cond1, Cond2);
    for (TChartView* v : {PerChart, RasChart, KoefChart})
        v->update();
    // The last pass, at kCondSystemCount, has no entry in kCondPrintOrder and takes the sums
    // instead.
    for (int r = 0; r <= kCondSystemCount; ++r) {
        const double f1 = r < kCondSystemCount ? c1.F[kCondPrintOrder[r]] : c1.SumNagr_F;
        const double f2 = r < kCondSystemCount ? c2.F[kCondPrintOrder[r]] : c2.SumNagr_F;
        DiffEdits[r][0]->setText(Fixed2(f1));
        DiffEdits[r][1]->setText(Fixed2(f2));
        DiffEdits[r][2]->setText(Fixed2(f1 - f2));
    }
    Savings = ComputeSavings(c1, c2, econ[eKPDIst], econ[eKPDNas], econ[eHours], econ[ePriceGcal], econ[ePriceKwh]);
    // The order must match SavingEdits: three amounts, then three sums of money. Qt is left out
    // because HeatGcal shows the same heat.
    const double shown[] = {Savings.HeatGcal, Savings.Top_e, Savings.Ener_e, Savings.td, Savings.ed, Savings.Total};
    for (int i = 0; i < 6; ++i)
        SavingEdits[i]->setText(Grouped2(shown[i]));
    ShowConditionPage(0, c1);
    ShowConditionPage(1, c2);
    return true;
}

void TEnergySravForm::ShowConditionPage(int page, const TSravCondition& c)
{
    for (int r = 0; r <= kCondSystemCount; ++r) {
        const double f = r < kCondSystemCount ? c.F[kCondPrintOrder[r]] : c.SumNagr_F;
        const double p = r < kCondSystemCount ? c.P[kCondPrintOrder[r]] : c.SumNagr_P;
        CondEdits[page][r][0]->setText(Fixed2(f));
        CondEdits[page][r][1]->setText(Fixed2(p));
        // An actual load of 90 against a planned 120 gives 0.75; a system with no planned load
        // shows "0" instead of dividing by zero. The sum row is the ratio of the sums, not a mean
        // of the ratios above it.
        CondEdits[page][r][2]->setText(p != 0 ? Fixed2(f / p) : QStringLiteral("0"));
    }
}

void TEnergySravForm::ShowLoadChartOfPage(int page)
{
    // The chart takes the systems in their own order; the page shows them in the printed one.
    QStringList texts;
    // Filled with empty texts first, because the next loop assigns by index and not in sequence.
    for (int i = 0; i < kCondSystemCount; ++i)
        texts << QString();
    // Undoes the printed order: if kCondPrintOrder[0] is 3, the text of row 0 goes to place 3.
    // Column 1 holds the planned loads, so the chart gets those as last computed.
    for (int r = 0; r < kCondSystemCount; ++r)
        texts[kCondPrintOrder[r]] = CondEdits[page][r][1]->text();
    // Page 0 passes 2 and page 1 passes 3.
    ShowLoadChart(this, quint8(page + 2), texts);
}

void TEnergySravForm::Print()
{
    if (!firstNode || !secondNode)
        return;
    TPreviewForm* preview = OpenPreviewWindow(QStringLiteral("Печать параметров текущего условия"), this);
    TReport report;
    {
        // The inner block ends the wait scope once the report is built, before the preview is
        // given it.
        TWaitScope wait;
        TPrintEconomForm print(*this);
        report = print.Report();
    }
    preview->Preview(report);
}
