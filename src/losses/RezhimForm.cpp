/*
 * Edits the design temperatures of a heating network's schedule and draws what follows from them:
 * two charts, a table and their legends. The constructor creates the widgets and binds the edit
 * boxes to the row of Dm->cdsUchastki, and the first showEvent applies the access rule and runs
 * the first build. Build is the centre: it stores the row, fetches the two loads, then fills
 * charts and grid in one pass over the outdoor temperature. Printing, the report and the clipboard
 * copy work from what the last build left in the charts, the grid and the boxes, so they calculate
 * nothing themselves.
 */
#include "losses/RezhimForm.h"

#include "losses/LossesCalls.h"
#include "losses/LossesUi.h"
#include "losses/TempSchedule.h"
#include "platform/bind/FieldBinder.h"
#include "platform/chart/ChartView.h"
#include "platform/core/Color.h"
#include "platform/core/ColorMath.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/report/Report.h"
#include "platform/ui/Captions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WrappedLabels.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"

#include <QCheckBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// TColor keeps red in the low byte and blue in the high one, so 0x00FFFF is yellow and 0xFF0000 is
// blue. Rgb() below turns such a value into Qt's order, and a constant passed to Qt without it
// would swap red and blue.
constexpr TColor kSupply = 198;
constexpr TColor kYellow = 0x00FFFF;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kReturnHeat = 4259584;
constexpr TColor kGvs = 12185599;
constexpr TColor kMarker = 8421631;
constexpr TColor kTotalFlow = 255;

QRgb Rgb(TColor c)
{
    return ColorToQColor(c).rgb();
}

// The design values of the schedule, top to bottom, and the environment of the heat-loss
// calculation.
struct TBoxDef
{
    // One name with three uses: the data-set field the box is bound to, the key that Edit()
    // searches for, and, with "Edit" appended, the object name of the box.
    const char* Field;
    const char* Label;
    const char* PrintCaption; // nullptr: not among the printed parameters
};
// The order here is the order of the boxes on the page and of the printed lines. PrintLines reads
// PrintCaption of each entry without a test, so no entry of this table may leave it nullptr.
constexpr TBoxDef kScheduleBoxes[] = {
    {"Tnvoz", "Расчетная температура наруж. воздуха для систем отопления, °С",
        "Расч. темп. нар. воз. для сис. отоп.,  °С: "},
    {"Tvvoz", "Усредненная расчетная темпе- ратура внутреннего воздуха, °С", "Усред. расч. темп. внутр. воз.,  °С: "},
    {"Tvod_p", "Расчетная температура сетевой воды в подающей магистрали сети, °С",
        "Расч. темп. сет. воды в под. маг-ли сети,  °С: "},
    {"Tvod_o", "Расчетная температура сетевой воды в обратной магистрали сети, °С",
        "Расч. темп. сет. воды в обр. маг-ли сети,  °С: "},
    {"Tvod_vhod", "Расчетная температура сетевой воды на входе системы отопления, °С",
        "Расч. темп. сет. воды на вх. сис. отоп-ия,  °С: "},
    {"Tvod_ns", "Температура сетевой воды на нижней срезке температурного режима, °С",
        "Темп. сет. воды на ниж. срезке темп. режима,  °С: "},
    {"Tvod_vs", "Температура сетевой воды на верхней срезке температурного режима, °С",
        "Темп. сет. воды на верх. срезке темп. режима,  °С: "},
};
constexpr TBoxDef kLossBoxes[] = {
    {"Veter", "Усредненная скорость ветра для региона, м/с", nullptr},
    {"TempGrunt", "Усредненная температура грунта на оси заложения, °С", nullptr},
    {"KoefGrunt", "Коэффициент теплопроводности грунта, Вт/(м*к)", nullptr},
    {"TempHV", "Температура холодной воды, °С", nullptr},
};

// The position in this list is the column number that Build writes to: 0 outdoor air, 1 supply, 2
// return from heating, 3 return from parallel hot water, 8 the mixed return. The report takes its
// column captions from here too, so a moved caption needs the same move in Build.
const QStringList kGridCaptions = {QStringLiteral("Наруж. воз- духа"), QStringLiteral("В подающ. магистр."),
    QStringLiteral("Из систем отопл."), QStringLiteral("Из ГВС парал. вкл."), QStringLiteral("Из ГВС 2-ступ. смеш."),
    QStringLiteral("Из ГВС дрос/ откр."), QStringLiteral("Из вентил. НВ"), QStringLiteral("Из вентил. ВВ"),
    QStringLiteral("Суммарная в обрат. магистр.")};
// One width for each of the nine captions above; the constructor scales them by 3/2 in whole
// numbers, so 41 becomes 61.
constexpr int kGridWidths[] = {41, 51, 51, 46, 47, 49, 45, 45, 65};

const QString kNoData = QStringLiteral("Для построения графика не достаточно данных");
const QString kNoParams = QStringLiteral("Не указаны параметры для расчета температурного режима.");
const QString kBuildFailed = QStringLiteral("Ошибка построения графика! Некорректные данные!");
const QString kWriteFailed = QStringLiteral("Ошибка записи данных температурного графика!");

// A number that the build cannot go on without: it fails the build as the schedule does.
double BoxNumber(const QLineEdit* e)
{
    double v = 0;
    if (!ReadBoxNumber(e->text(), v))
        throw ETempScheduleError(TFieldBinder::NotANumber(e->text()));
    return v;
}

TChartSeries Line(const QString& title, TColor color, int width)
{
    TChartSeries s;
    s.Title = title;
    s.Color = Rgb(color);
    s.Width = width;
    return s;
}

// A series for single points with marks and without a title, used for the actual water
// temperatures that Build adds when the check box is set.
TChartSeries Bubbles(TColor color)
{
    TChartSeries s = Line(QString(), color, 1);
    s.Kind = TSeriesKind::Bubble;
    s.Marks = true;
    return s;
}

} // namespace

TRezhimForm::TRezhimForm(QWidget* parent) : QDialog(parent), fBinder(std::make_unique<TFieldBinder>())
{
    setObjectName(QStringLiteral("RezhimForm"));
    setWindowTitle(QStringLiteral("Температурный режим в системе теплоснабжения"));
    // A window of its own with a taskbar button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
        Qt::WindowMinMaxButtonsHint);
    resize(1100, 660);

    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left, 0);

    LeftPages = new QTabWidget(this);
    LeftPages->setObjectName(QStringLiteral("LeftPages"));
    auto* params = new QWidget(LeftPages);
    auto* form = new QFormLayout(params);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    // Puts every box it makes into two lists: fEdits for the binding and for lookup by field name,
    // fEditable for the access rule. A box made any other way is neither stored in the row nor
    // locked for users without access.
    auto addBox = [&](QFormLayout* f, const TBoxDef& d) {
        auto* e = new QLineEdit(f->parentWidget());
        e->setObjectName(QString::fromLatin1(d.Field) + QStringLiteral("Edit"));
        e->setMaximumWidth(80);
        auto* label = new QLabel(BreakableCaption(QString::fromUtf8(d.Label)), f->parentWidget());
        label->setWordWrap(true);
        label->setBuddy(e);
        f->addRow(label, e);
        fEdits.append({QString::fromLatin1(d.Field), e});
        fEditable.append(e);
        return e;
    };
    for (const TBoxDef& d : kScheduleBoxes)
        addBox(form, d);
    // Edit() finds the box only because the loop above has already added it.
    Edit("Tvod_o")->setToolTip(QStringLiteral("Данная величина должна быть всегда равной 70 (СНиП)"));
    // These boxes show results of the build. They stay out of fEdits and fEditable, so they are
    // bound to no field and ApplyAccess never unlocks them.
    auto readOnlyBox = [&](const char* name, const char* label) {
        auto* e = new QLineEdit(params);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaximumWidth(80);
        SetBoxReadOnly(e, true);
        auto* l = new QLabel(QString::fromUtf8(label), params);
        l->setWordWrap(true);
        l->setBuddy(e);
        form->addRow(l, e);
        return e;
    };
    TnsEdit = readOnlyBox("TnsEdit", "Температура наружного воздуха на границе нижней срезки, °С");
    TvsEdit = readOnlyBox("TvsEdit", "Температура наружного воздуха на границе верхней срезки, °С");
    UseTfactCB = new QCheckBox(QStringLiteral("Фактическая температура воды"), params);
    UseTfactCB->setObjectName(QStringLiteral("UseTfactCB"));
    form->addRow(UseTfactCB);
    fEditable.append(UseTfactCB);
    // Tfact and Tnfact have no print caption because PrintLines writes them by hand, and only
    // while the check box is set.
    addBox(form, {"Tfact", "в подающей магистрали,  °С", nullptr});
    addBox(form, {"Tnfact", "при температуре наружного воздуха,  °С", nullptr});
    // Wide enough that no label takes more than two lines: the page then fits the window.
    FillLabelColumn(*form, 270);
    LeftPages->addTab(params, QStringLiteral("Параметры"));

    auto* legendPage = new QWidget(LeftPages);
    auto* lv = new QVBoxLayout(legendPage);
    TempLegend = new TChartLegend(legendPage);
    TempLegend->setObjectName(QStringLiteral("TempLegend"));
    RasLegend = new TChartLegend(legendPage);
    RasLegend->setObjectName(QStringLiteral("RasLegend"));
    lv->addWidget(TempLegend);
    lv->addWidget(RasLegend);
    lv->addStretch();
    LeftPages->addTab(legendPage, QStringLiteral("Легенда"));
    left->addWidget(LeftPages, 1);

    auto* losses = new QGroupBox(QStringLiteral("Тепловые потери"), this);
    auto* lf = new QFormLayout(losses);
    for (const TBoxDef& d : kLossBoxes)
        addBox(lf, d);
    FillLabelColumn(*lf);
    left->addWidget(losses);

    auto* buttons = new QHBoxLayout;
    BuildBtn = new QPushButton(QStringLiteral("Построить"), this);
    BuildBtn->setObjectName(QStringLiteral("BuildBtn"));
    BuildBtn->setToolTip(
        QStringLiteral("Записать изменения параметров температурного режима и отобразить новый график"));
    // Stays disabled until ApplyAccess has checked the rights. Build takes the state of this
    // button as the right to store the row, so disabling it for another reason also stops the
    // writing.
    BuildBtn->setEnabled(false);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setToolTip(QStringLiteral("Записать изменения и закрыть форму"));
    PrintBtn = new QPushButton(QStringLiteral("Печать"), this);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    MemoryBtn = new QPushButton(QStringLiteral("В память"), this);
    MemoryBtn->setObjectName(QStringLiteral("MemoryBtn"));
    MemoryBtn->setToolTip(QStringLiteral("Вставить изображение температурного графика в буфер обмена"));
    for (QPushButton* b : {BuildBtn, OkBtn, PrintBtn, MemoryBtn}) {
        // Without this, Enter in an edit box would press one of the buttons, as QDialog does with
        // auto-default buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    left->addLayout(buttons);

    RightPages = new QTabWidget(this);
    RightPages->setObjectName(QStringLiteral("RightPages"));
    GChart = new TChartView(RightPages);
    GChart->setObjectName(QStringLiteral("GChart"));
    TChart& g = GChart->Chart();
    g.Gradient = true;
    g.Bottom.Title = QStringLiteral(" tн, °С");
    // The points are placed at the negated outdoor temperature, so the axis must take its texts
    // from the labels given with the points; its own numbers would have the wrong sign.
    g.Bottom.LabelsFromPoints = true;
    g.Left.Automatic = false;
    // The series must be added in the order of TTempSeries, since Build addresses them by those
    // numbers: the five curves, the marker line, then the three bubbles for the actual
    // temperatures.
    g.AddSeries(Line(QStringLiteral("Темп. сет. воды в подающей магистрали"), kSupply, 2));
    g.AddSeries(Line(QStringLiteral("Темп. воды на вх. в системы отопления"), kYellow, 2));
    g.AddSeries(Line(QStringLiteral("Темп. сет. воды в обрат. магистрали"), kBlue, 2));
    g.AddSeries(Line(QStringLiteral("Темп. воды на вых. из систем отопления"), kReturnHeat, 1));
    g.AddSeries(Line(QStringLiteral("Темп. воды на вых. из систем ГВС - парал. вкл."), kGvs, 1));
    g.AddSeries(Line(QString(), kMarker, 2));
    g.AddSeries(Bubbles(0x0000FF));
    g.AddSeries(Bubbles(32768));
    g.AddSeries(Bubbles(65535));
    RightPages->addTab(GChart, QStringLiteral("График температурного режима"));

    RasChart = new TChartView(RightPages);
    RasChart->setObjectName(QStringLiteral("RasChart"));
    TChart& r = RasChart->Chart();
    r.Gradient = true;
    r.Bottom.Title = QStringLiteral(" tн, °С");
    r.Bottom.LabelsFromPoints = true;
    // Same rule as above, here for TFlowSeries: total, heating, hot water.
    r.AddSeries(Line(QStringLiteral("Суммарный расход"), kTotalFlow, 2));
    r.AddSeries(Line(QStringLiteral("Расход на системы отопления"), kReturnHeat, 2));
    r.AddSeries(Line(QStringLiteral("Расход на системы ГВС - парал. вкл."), kGvs, 2));
    RightPages->addTab(RasChart, QStringLiteral("График плановых расходов"));

    auto* tablePage = new QWidget(RightPages);
    auto* tv = new QVBoxLayout(tablePage);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(0);
    auto* strip = new QLabel(QStringLiteral("Температура, °С"), tablePage);
    strip->setAlignment(Qt::AlignCenter);
    strip->setFrameShape(QFrame::Panel);
    tv->addWidget(strip);
    SGrid1 = new TXSGridPro(tablePage);
    SGrid1->setObjectName(QStringLiteral("SGrid1"));
    SGrid1->SetColCount(9);
    SGrid1->SetFixedRows(0);
    SGrid1->SetRowCount(1);
    SGrid1->SetFixedCols(1);
    SGrid1->SetCaptions(kGridCaptions);
    for (int c = 0; c < 9; ++c) {
        SGrid1->SetColWidths(c, kGridWidths[c] * 3 / 2);
        SGrid1->ColAttr(c)->SetAlignment(calCenter);
    }
    SGrid1->SetGridOptions(kDefaultGridOptions | goRowSelect);
    SGrid1->SetBGLine({true, clInfoBk, true, 2});
    tv->addWidget(SGrid1, 1);
    RightPages->addTab(tablePage, QStringLiteral("Таблица"));
    root->addWidget(RightPages, 1);

    // Legends: the temperature entries that every build shows, those it shows by the loads,
    // and those of the schemes no build draws.
    const QList<std::tuple<QString, TColor, int>> temp = {
        {QStringLiteral("- Темп. сет. воды в подающей магистрали"), kSupply, tsSupply},
        {QStringLiteral("- Темп. воды на вх. в системы отопления"), kYellow, tsInlet},
        {QStringLiteral("- Темп. сет. воды в обрат. магистрали"), kBlue, tsMixed},
        {QStringLiteral("- Темп. воды на вых. из систем отопления"), kReturnHeat, tsReturnHeat},
        {QStringLiteral("- Темп. воды на вых. из систем ГВС - парал. вкл."), kGvs, tsGvs}};
    // The first five entries follow the order of TTempLegend, which Build uses to show or hide
    // them. The order of that enumeration differs from none of the entries here, so a new entry
    // belongs after them.
    for (const auto& [caption, color, series] : temp)
        TempLegend->AddEntry(GChart, series, caption, Rgb(color));
    const QList<std::pair<QString, TColor>> undrawn = {
        {QStringLiteral("- Темп. воды на вых. из систем ГВС - 2-ступ. смеш."), 8454016},
        {QStringLiteral("- Темп. воды на вых. из систем ГВС - дрос./откр."), 16744576},
        {QStringLiteral("- Темп. воды на вых. из систем вентиляции НВ"), 8421376},
        {QStringLiteral("- Темп. воды на вых. из систем вентиляции ВВ"), 4227327}};
    for (const auto& [caption, color] : undrawn) {
        // These series come after the ones named in TTempSeries and never receive points. Their
        // legend entries are added and hidden at once.
        const int series = g.AddSeries(Line(caption, color, 1));
        TempLegend->SetEntryShown(TempLegend->AddEntry(GChart, series, caption, Rgb(color)), false);
    }
    // The flow legend has no enumeration of its own: Build passes the series numbers fsHeat and
    // fsGvs as entry numbers, so entries and series must keep the same order.
    RasLegend->AddEntry(RasChart, fsTotal, QStringLiteral("- Суммарный расход"), Rgb(kSupply));
    RasLegend->AddEntry(RasChart, fsHeat, QStringLiteral("- Расход на системы отопления"), Rgb(kReturnHeat));
    RasLegend->AddEntry(RasChart, fsGvs, QStringLiteral("- Расход на системы ГВС - парал. вкл."), Rgb(kGvs));
    ShowLegendOfPage(0);

    // The row the opener put in edit: each box writes its field as the user types.
    if (Dm && Dm->cdsUchastki->Active()) {
        // Without an active data set the boxes stay unbound and typed text goes nowhere. fEdits
        // also holds the loss boxes, Tfact and Tnfact, so this one loop binds all the number
        // fields.
        for (const auto& [field, e] : fEdits)
            fBinder->Bind({e, Dm->cdsUchastki, field, TBindKind::Number});
        fBinder->Bind({UseTfactCB, Dm->cdsUchastki, QStringLiteral("UseTfact"), TBindKind::Check});
    }

    connect(BuildBtn, &QPushButton::clicked, this, &TRezhimForm::BuildRezhim);
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(PrintBtn, &QPushButton::clicked, this, &TRezhimForm::PrintPage);
    connect(MemoryBtn, &QPushButton::clicked, this, &TRezhimForm::CopyToClipboard);
    connect(RightPages, &QTabWidget::currentChanged, this, &TRezhimForm::ShowLegendOfPage);

    CentreOnMonitor(this, ParamSet.WindMonitors.TempGraf);
}

// Defined here and not in the header, because the header only forward-declares TFieldBinder and
// QPrinter, and unique_ptr needs the complete types to delete them.
TRezhimForm::~TRezhimForm() = default;

// A linear search over the boxes made by addBox. It returns nullptr for an unknown name, and the
// callers use the result without a test, so pass only names from the tables above or "Tfact" and
// "Tnfact".
QLineEdit* TRezhimForm::Edit(const char* field) const
{
    for (const auto& [name, e] : fEdits)
        if (name == QLatin1String(field))
            return e;
    return nullptr;
}

// The rights and the first build wait for the first show because the opener sets IdIstok,
// IdNetwork and ReadOnlySession after construction. A show event can come again, for instance
// after the window was minimized, and fShown keeps that from repeating the build and its write.
void TRezhimForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    ApplyAccess();
    BuildRezhim();
}

// Only access level 2 in a session that may write gives full rights; each other combination locks
// the boxes and the check box and disables the build button. It must run before Build, which reads
// that button.
void TRezhimForm::ApplyAccess()
{
    const bool full = !ReadOnlySession && GetAccess(QStringLiteral("TempRezhim")) == 2;
    BuildBtn->setEnabled(full);
    for (QWidget* w : fEditable)
        SetBoxReadOnly(w, !full);
}

// Page 1 is the flow chart. The temperature chart (0) and the table (2) both go with the
// temperature legend.
void TRezhimForm::ShowLegendOfPage(int page)
{
    TempLegend->setVisible(page != 1);
    RasLegend->setVisible(page == 1);
}

// Catches what the schedule calculation and BoxNumber throw, so a bad number ends in a message and
// not in an exception leaving a Qt slot. Done and Print stay disabled until a later build reaches
// its last lines; the charts may be left partly filled, as Build clears them before it calculates.
void TRezhimForm::BuildRezhim()
{
    try {
        Build();
    } catch (const std::exception&) {
        ShowMessageBox(kBuildFailed, this);
        OkBtn->setEnabled(false);
        PrintBtn->setEnabled(false);
    }
}

// Works in a fixed order: store the typed values, read the loads, clear the old picture, add the
// actual points, compute the break points, then fill one table row and one point per curve for
// each half degree, and finally set axes and legends from the finished series. The two checks for
// missing data leave it early with a message.
void TRezhimForm::Build()
{
    TClientDataSet* ds = Dm->cdsUchastki;
    // Zero counts as "not entered" for the outdoor design temperature, so a schedule for exactly 0
    // °C can't be built.
    if (ds->FieldByName(QStringLiteral("Tnvoz"))->AsFloat() == 0)
        return ShowMessageBox(kNoData, this);
    // Only a user who may change the regime stores it; the others see it computed.
    const bool write = BuildBtn->isEnabled();
    if (write) {
        // The row is put back into edit after the write because the bound boxes write to it as the
        // user types. A failed write is only reported; the build goes on with the values in the
        // row.
        ds->Edit();
        if (ds->ApplyUpdates(-1) > 0)
            ShowMessageBox(kWriteFailed, this);
        ds->Edit();
    }
    const double heatLoad = LossesCalls::GetSumNagr(*Dm->SConnection1, IdIstok, IdNetwork, LossesCalls::kSumHeating);
    const double dhwLoad = LossesCalls::GetSumNagr(*Dm->SConnection1, IdIstok, IdNetwork, LossesCalls::kSumHotWater);

    SGrid1->SetRowCount(50);
    // Columns 2 and 3 are written below only when there is a matching load, and columns 4 and 5
    // not at all, so texts of an earlier build have to be wiped first.
    for (int row = 0; row < 50; ++row)
        for (int col = 0; col < 9; ++col)
            SGrid1->SetCells(col, row, QString());
    TChart& g = GChart->Chart();
    TChart& r = RasChart->Chart();
    g.ClearAll();
    r.ClearAll();
    // The previous build ended by fixing this axis by hand. It has to follow the new points again
    // before LeftRange is asked for them further down.
    r.Left.Automatic = true;

    if (UseTfactCB->isChecked()) {
        // UseTfact is not a member but state shared with the schedule functions. It stays on for
        // the actual points and for CalcTempSchedule and is switched off before the loop, so the
        // curves themselves are computed without it.
        UseTfact = true;
        const double tn = ds->FieldByName(QStringLiteral("Tnfact"))->AsFloat();
        // Three single points at the outdoor temperature Tnfact: water in the supply line, in the
        // return and at the heating inlet.
        g.Series(tsFactP).AddBubble(-tn, CalcTvodP(true, tn), 1);
        g.Series(tsFactO).AddBubble(-tn, CalcTvodO(tn), 1);
        g.Series(tsFactVhod).AddBubble(-tn, CalcTvodVhod(tn), 1);
    }
    // Writes the break-point temperatures back where the user may change the regime.
    CalcTempSchedule(!write, UserTnv);
    TnsEdit->setText(QLocale().toString(Tnvoz_ns, 'f', 3));
    TvsEdit->setText(QLocale().toString(Tnvoz_vs, 'f', 3));
    UseTfact = false;

    // Rounded to a whole degree, halves away from zero: -25.4 starts the table at -25 and -25.5 at
    // -26. A value such as 0.4 passes the check at the top but becomes 0 here and stops the build.
    const double t0 = std::round(BoxNumber(Edit("Tnvoz")));
    if (t0 == 0)
        return ShowMessageBox(kNoParams, this);
    // Parallel hot water counts only with a lower cut of at least 65 °C and a load. At 65 with a
    // load it is drawn; at 64.9 its temperature and flow stay 0, column 3 stays blank and the
    // mixed return comes from heating alone.
    const bool parallelDhw = BoxNumber(Edit("Tvod_ns")) >= 65 && dhwLoad > 0;
    int row = 0;
    // Runs from the design temperature up to +10 °C inclusive. A start of -25 gives 71 rows, (10 +
    // 25) / 0.5 + 1. Steps of 0.5 are exact in binary, so no rounding error builds up and the last
    // row at 10 is not lost.
    for (double t = t0; t <= 10; t += 0.5, ++row) {
        const QString label = QLocale().toString(t, 'f', 1);
        const double tau1 = CalcTvodP(false, t);
        SGrid1->SetRowCount(row + 1);
        SGrid1->SetNumber(1, row, tau1, 1);
        // The abscissa is -t, which puts the cold end on the right: -25 °C is drawn at 25. The
        // label carries the real temperature and is given only with the first series of each
        // chart.
        g.Series(tsSupply).Add(-t, tau1, label);
        const double tau2 = CalcTvodO(t);
        const double tau3 = CalcTvodVhod(t);
        g.Series(tsReturnHeat).Add(-t, tau2);
        g.Series(tsInlet).Add(-t, tau3);
        if (heatLoad > 0)
            SGrid1->SetNumber(2, row, tau2, 1);
        double x = 0;
        double w = 0;
        if (parallelDhw) {
            CalcTvodGvsPar(dhwLoad, t, x, w);
            g.Series(tsGvs).Add(-t, x);
            SGrid1->SetNumber(3, row, x, 1);
        }
        const double gHeat = CalcRashodOtop(heatLoad, t);
        // The return temperature is the mean of both returns weighted by flow: 100 units at 70°
        // and 20 units at 40° give (7000 + 800) / 120 = 65°. Without any flow the numerator is 0
        // and the result is set to 0, which avoids dividing 0 by 0.
        const double mixed = gHeat * tau2 + w * x > 0 ? (gHeat * tau2 + w * x) / (gHeat + w) : 0;
        SGrid1->SetNumber(8, row, mixed, 1);
        g.Series(tsMixed).Add(-t, mixed);
        // The two ventilation columns are not calculated and always show 0.
        SGrid1->SetNumber(6, row, 0, 1);
        SGrid1->SetNumber(7, row, 0, 1);
        r.Series(fsTotal).Add(-t, gHeat + w, label);
        if (heatLoad > 0)
            r.Series(fsHeat).Add(-t, gHeat);
        if (parallelDhw)
            r.Series(fsGvs).Add(-t, w);
        SGrid1->SetNumber(0, row, t, 1);
    }

    // A flat total flow gets an axis around its value.
    if (auto range = TChart::ValueRange(r.Series(fsTotal)); range && range->second - range->first < 0.00001) {
        // With equal values the axis would have no height. It is opened by one per cent to each
        // side, so a constant flow of 200 gets 198 to 202.
        const double max = range->second;
        r.Left.SetManual(-1, max + max / 100);
        r.Left.Min = max - max / 100;
    }
    const double tvodP = BoxNumber(Edit("Tvod_p"));
    g.Left.SetManual(0, tvodP);
    const double tnvoz = BoxNumber(Edit("Tnvoz"));
    // Two points with the same abscissa make a vertical line at the design temperature, from 0 to
    // the top of the axis. It uses the unrounded value, so for -25.4 it stands slightly outside
    // the curves, which begin at -25.
    g.Series(tsMarker).Add(-tnvoz, 0);
    g.Series(tsMarker).Add(-tnvoz, tvodP);
    const auto [flowMin, flowMax] = r.LeftRange();
    // Leaves five per cent of room above the highest flow: a top of 200 becomes 210.
    r.Left.SetManual(flowMin, flowMax * 1.05);

    // The entries are switched first and the legends synchronized after that. Supply, inlet and
    // mixed return are drawn by each build, so their entries are left alone.
    TempLegend->SetEntryShown(tlReturnHeat, heatLoad > 0);
    TempLegend->SetEntryShown(tlGvs, dhwLoad > 0);
    RasLegend->SetEntryShown(fsHeat, heatLoad > 0);
    RasLegend->SetEntryShown(fsGvs, dhwLoad > 0);
    TempLegend->Sync();
    RasLegend->Sync();
    GChart->update();
    RasChart->update();
    // Reached only when the whole build went through, which lifts the lock that BuildRezhim sets
    // after a failure.
    OkBtn->setEnabled(true);
    PrintBtn->setEnabled(true);
}

// Created on first use and then reused, so settings made on the returned printer last as long as
// the window.
QPrinter& TRezhimForm::Printer()
{
    if (!fPrinter) {
        fPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        fPrinter->setPageOrientation(QPageLayout::Landscape);
    }
    return *fPrinter;
}

// The page numbers are the order in which the constructor added the tabs. The flow chart (1) falls
// to the default branch and prints nothing.
void TRezhimForm::PrintPage()
{
    switch (RightPages->currentIndex()) {
    case 0:
        PrintChart(Printer());
        break;
    case 2:
        // A grid with one row and an empty first cell is the state the constructor leaves, before
        // any build has filled it.
        if (SGrid1->RowCount() > 1 || !SGrid1->Cells(0, 0).isEmpty()) {
            TPreviewForm* preview = OpenPreviewWindow(QStringLiteral("Температурный режим"), this);
            preview->Preview(RezhimFR());
        } else {
            ShowMessageBox(QStringLiteral("Есть ли смысл печатать пустую таблицу?"), this);
        }
        break;
    default:
        break;
    }
}

// Takes the texts from the boxes and not from the row, so the lines show what stands on the
// screen, even if it was typed after the last build.
QStringList TRezhimForm::PrintLines() const
{
    QStringList lines;
    for (const TBoxDef& d : kScheduleBoxes)
        lines << QString::fromUtf8(d.PrintCaption) + Edit(d.Field)->text() + QStringLiteral(" ;");
    lines << QStringLiteral("Темп. наруж. воз. на границе ниж. срезки,  °С: ") + TnsEdit->text() + QStringLiteral(" ;");
    lines << QStringLiteral("Темп. наруж. воз. на границе верх. срезки,  °С: ") + TvsEdit->text() +
            QStringLiteral(" ;");
    if (UseTfactCB->isChecked()) {
        lines << QStringLiteral("Фактическая температура воды");
        lines << QStringLiteral("в подающей магистрали,   °С: ") + Edit("Tfact")->text() + QStringLiteral(" ;");
        lines << QStringLiteral("при тем. наруж. воздуха,   °С: ") + Edit("Tnfact")->text() + QStringLiteral(" ;");
    }
    return lines;
}

// Lays out one page in device pixels: the title and the small header lines on top, the chart on
// the left, the parameter lines in a column on the right. The orientation is set again because the
// caller may pass a printer of its own.
void TRezhimForm::PrintChart(QPrinter& printer)
{
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter p;
    if (!p.begin(&printer))
        return ShowMessageBox(QStringLiteral("Принтер недоступен"), this);
    const double W = printer.width();
    const double H = printer.height();
    // The chart's line widths and fonts are meant for a 96 dpi screen; at 1200 dpi they are
    // enlarged 12.5 times.
    const double scale = printer.logicalDpiX() / 96.0;

    QFont title;
    title.setItalic(true);
    // Six per cent of the page height. The lower bound of 1 is there because Qt accepts only
    // positive pixel sizes.
    title.setPixelSize(std::max(1, int(H / 100 * 6)));
    p.setFont(title);
    p.drawText(QRectF(0, 5, W, H / 100 * 6 + 5), Qt::AlignHCenter | Qt::AlignTop,
        QStringLiteral("График температурного режима"));
    QFont small;
    small.setItalic(true);
    small.setPointSizeF(8);
    p.setFont(small);
    p.drawText(QRectF(0, 1, W, H), Qt::AlignRight | Qt::AlignTop, QStringLiteral("Распечатано: ") + PrintedDate());
    small.setItalic(false);
    p.setFont(small);
    // drawText with a point places the baseline there, so the ascent is added to keep the text
    // below the page edge.
    p.drawText(QPointF(1, 1 + p.fontMetrics().ascent()), QStringLiteral("Ведомир"));

    // A sample line with a number sets the width of the parameter column. It has to be measured
    // after the small font is set, since the same font draws the lines; the chart gets the
    // remaining width.
    const double w = p.fontMetrics().horizontalAdvance(
        QStringLiteral("Темп-ра сет. воды на верх. срезке темп. режима,  °С: 123,45"));
    // A copy, so that dropping the gradient for paper leaves the chart on the screen unchanged.
    TChart chart = GChart->Chart();
    chart.Gradient = false;
    chart.Paint(p, QRectF(QPointF(0, H / 100 * 2), QPointF(W - w, H)), scale);

    const double h = std::trunc(p.fontMetrics().height() * 1.2);
    const QStringList lines = PrintLines();
    // Line n has its baseline n + 1 line heights below the six per cent mark. With a font height
    // of 100 the step is 120.
    for (int n = 0; n < lines.size(); ++n)
        p.drawText(QPointF(W - w, H / 100 * 6 + (n + 1) * h), lines[n]);
    p.end();
}

// Builds the report from the grid's present texts. The nine columns share the width equally, 190 /
// 9 or about 21.1 each, whatever widths the grid has.
TReport TRezhimForm::RezhimFR() const
{
    TReport r;
    r.Title = QStringLiteral("Температурный режим");
    const double width = 190;
    r.TitleBand.MinHeight = 10;
    r.TitleBand.Cells = {{0, 140, QStringLiteral("Температурный режим в системе теплоснабжения "),
                             Qt::AlignLeft | Qt::AlignVCenter, true, 12},
        {140, width - 140, QStringLiteral("Распечатано: ") + PrintedDate(), Qt::AlignRight | Qt::AlignVCenter}};
    QStringList captions = kGridCaptions;
    captions[2] = QStringLiteral("Из. систем отопл.");
    const double col = width / 9;
    r.ColumnHeader.Cells.append({0, width, QStringLiteral("Температура, °С"), Qt::AlignCenter, true, 9, true});
    TReportBand header;
    for (int c = 0; c < 9; ++c) {
        r.Columns.append({c * col, col, Qt::AlignCenter});
        header.Cells.append({c * col, col, captions[c], Qt::AlignCenter, false, 8, true});
    }
    // The common caption on the first line, the column captions in their boxes below it.
    r.ColumnHeader.Cells.first().Frame = false;
    r.ColumnHeader.Cells.first().Align = Qt::AlignHCenter | Qt::AlignTop;
    // The leading line break moves each column caption one line down, which leaves the first line
    // of the band free for the common caption. All of them lie in the same band, so its minimum
    // height must hold both.
    for (TReportCell cell : header.Cells) {
        cell.Text = QStringLiteral("\n") + cell.Text;
        r.ColumnHeader.Cells.append(cell);
    }
    r.ColumnHeader.MinHeight = 18;
    const int rows = SGrid1->RowCount();
    QList<QStringList> cells;
    for (int row = 0; row < rows; ++row)
        cells.append(SGrid1->Rows(row));
    r.RowCount = rows;
    // The texts are captured by value, so the report does not depend on the grid or this window
    // once it is returned. value() gives an empty text for a row or column out of range.
    r.Text = [cells](int row, int c) { return cells.value(row).value(c); };
    r.PageFooter.Cells = {{0, 100, QStringLiteral("ВЕЛТ \"Ведомир\""), Qt::AlignLeft | Qt::AlignVCenter},
        {100, width - 100, QStringLiteral("Страница: %1"), Qt::AlignRight | Qt::AlignVCenter, false, 9, false, true}};
    r.PageFooter.MinHeight = 6;
    return r;
}

void TRezhimForm::CopyToClipboard()
{
    QMenu menu(this);
    QAction* bitmap = menu.addAction(QStringLiteral("Растровый файл (BitMap)"));
    QAction* metafile = menu.addAction(QStringLiteral("Векторный файл (Metafile)"));
    QAction* chosen = ExecPopupMenu(menu, MemoryBtn->mapToGlobal(QPoint(0, MemoryBtn->height())));
    // Closing the menu without a choice matches neither action and copies nothing.
    if (chosen != bitmap && chosen != metafile)
        return;
    // The copy goes on white, whatever the screen shows behind the plot.
    TChart chart = GChart->Chart();
    chart.Background = qRgb(255, 255, 255);
    chart.Gradient = false;
    // The picture gets the size the chart has on the screen, so a larger window gives a larger
    // copy.
    CopyChartToClipboard(chart, GChart->size(), chosen == metafile);
}
