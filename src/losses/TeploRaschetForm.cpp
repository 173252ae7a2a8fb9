/*
 * Gathers the inputs of a heat-loss run, drives the run through server calls and shows or exports
 * its balances. RunRaschet is the spine: FillIstoks builds the sources and their networks,
 * ReadGrafik and FillPeriods complete them, CalcSource works out each source's balances and
 * ShowResults turns them into rows. These steps fill the same records in aIstoks in place, so
 * their order matters. The two trees hold indexes into fIstokNodes and Nodes, which are rebuilt
 * together with them. Server rows come through a few shared data sets, so one read has to finish
 * before the next on the same set begins.
 */
#include "losses/TeploRaschetForm.h"

#include "losses/LossesUi.h"
#include "losses/TempSchedule.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/remote/SocketConnection.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrays.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/ServerCalls.h"
#include "shell/WaitForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QTabWidget>
#include <QTextEdit>
#include <QTime>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace TeploRaschet;

namespace {

// Looked up at each use, so Dm and its connection must exist before any step that talks to the
// server.
TSocketConnection& Conn()
{
    return *Dm->SConnection1;
}

// Runs the call with the data set closed, then reads every row of it.
void ReadRows(TClientDataSet& ds, const std::function<void()>& call, const std::function<void(TClientDataSet&)>& row)
{
    // The closing call at the end is skipped when the call or a row handler throws, so the set may
    // still be open from an earlier read; closing first covers that. A row handler must not move,
    // close or refill the same data set, because the loop below depends on its cursor.
    ds.Close();
    call();
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next())
        row(ds);
    ds.Close();
}

// The four readers below take a field of the row the cursor stands on, so they belong inside a
// loop over an open data set. The names are plain ASCII literals, which fromLatin1 converts
// unchanged.
double F(TClientDataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name))->AsFloat();
}
int I(TClientDataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name))->AsInteger();
}
bool B(TClientDataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name))->AsBoolean();
}
QString S(TClientDataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name))->AsString();
}

// A button's id is its position in captions, and FillIstoks, SelPotrFilter and PipeTaken branch on
// these ids, so reordering the captions changes what a choice means. The list must hold at least
// one caption, since the first button is checked at the end.
QButtonGroup* Radios(QWidget* owner, QGroupBox* box, const QStringList& captions, bool row)
{
    auto* group = new QButtonGroup(owner);
    // The cast gives the conditional a common type; the two layout pointers have none by
    // themselves.
    QBoxLayout* l = row ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], box);
        group->addButton(b, i);
        l->addWidget(b);
    }
    group->button(0)->setChecked(true);
    return group;
}

// Starts at "0"; the constructor clears the two fields that hold text rather than a number.
QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(QStringLiteral("0"), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

} // namespace

// Builds the two pages and wires the signals without touching the server. What depends on the
// settings or the server waits for the first showEvent.
TTeploRaschetForm::TTeploRaschetForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TeploRaschetForm"));
    setWindowTitle(QStringLiteral("Тепловые потери"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setMinimumSize(700, 543);
    // The minimum width set above wins over the 684 asked for here, so the window opens 700 wide.
    resize(684, 739);
    auto* v = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    v->addWidget(PageControl);

    // Page "Параметры".
    auto* params = new QWidget(PageControl);
    auto* pv = new QVBoxLayout(params);
    auto* filters = new QGroupBox(QStringLiteral("Фильтры"), params);
    auto* fv = new QVBoxLayout(filters);
    auto* istBox = new QGroupBox(QStringLiteral("Источники в расчет"), filters);
    // The ids follow the captions: 0 the active source, 1 that source and those it feeds, 2 the
    // sources selected in the scheme. FillIstoks switches on them.
    IstoksRG = Radios(
        this, istBox, {QStringLiteral("Текущий"), QStringLiteral("С питаемыми"), QStringLiteral("Выделенные")}, true);
    PotrFiltrBox = new QGroupBox(QStringLiteral("Потребители в расчет"), filters);
    PotrFiltrRG = Radios(this, PotrFiltrBox, {QStringLiteral("Все"), QStringLiteral("Выделенные")}, true);
    auto* pipeRow = new QHBoxLayout;
    auto* pipeBox = new QGroupBox(QStringLiteral("Трубопроводы в расчет"), filters);
    FiltrRG = Radios(this, pipeBox,
        {QStringLiteral("Все"), QStringLiteral("Выделенные"), QStringLiteral("По принадлежности")}, true);
    PrinCB = new QComboBox(filters);
    PrinCB->setObjectName(QStringLiteral("PrinCB"));
    // Disabled to match the initial choice of all pipes; the FiltrRG handler enables it for choice
    // 2, where PipeTaken reads it.
    PrinCB->setEnabled(false);
    PotrPrinCB = new QComboBox(filters);
    PotrPrinCB->setObjectName(QStringLiteral("PotrPrinCB"));
    PotrPrinCB->setEnabled(false);
    PotrPrinCB->setVisible(false);
    pipeRow->addWidget(pipeBox, 1);
    pipeRow->addWidget(PrinCB);
    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(istBox, 3);
    choiceRow->addWidget(PotrFiltrBox, 2);
    fv->addLayout(choiceRow);
    fv->addLayout(pipeRow);
    pv->addWidget(filters);

    auto* temps = new QFormLayout;
    // The 45 here and below is a placeholder until showEvent puts in the values from the settings.
    TempZapSrEdit = new QLineEdit(QStringLiteral("45"), params);
    TempZapSrEdit->setObjectName(QStringLiteral("TempZapSrEdit"));
    TempZapSrEdit->setAlignment(Qt::AlignRight);
    TempIspSrEdit = new QLineEdit(QStringLiteral("45"), params);
    TempIspSrEdit->setObjectName(QStringLiteral("TempIspSrEdit"));
    TempIspSrEdit->setAlignment(Qt::AlignRight);
    temps->addRow(QStringLiteral("Температура теплоносителя при заполнении сетей, °С"), TempZapSrEdit);
    temps->addRow(QStringLiteral("Температура теплоносителя при испытании сетей, °С"), TempIspSrEdit);
    pv->addLayout(temps);

    auto* istoks = new QGroupBox(QStringLiteral("Источники"), params);
    auto* ih = new QHBoxLayout(istoks);
    auto* treeCol = new QVBoxLayout;
    IstoksTV = new QTreeWidget(istoks);
    IstoksTV->setObjectName(QStringLiteral("IstoksTV"));
    IstoksTV->setHeaderHidden(true);
    treeCol->addWidget(IstoksTV, 1);
    RaschetBtn = new QPushButton(QStringLiteral("Расчет"), istoks);
    RaschetBtn->setObjectName(QStringLiteral("RaschetBtn"));
    RaschetBtn->setToolTip(QStringLiteral("Произвести расчет тепловых потерь"));
    QFont bold = RaschetBtn->font();
    bold.setBold(true);
    RaschetBtn->setFont(bold);
    treeCol->addWidget(RaschetBtn);
    ih->addLayout(treeCol, 1);

    // The inputs of a network scroll when the window is too low for them all.
    auto* scroll = new QScrollArea(istoks);
    // Lets the inputs widget follow the width of the scroll area, so scrolling starts when its
    // content no longer fits.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inputs = new QWidget(scroll);
    auto* right = new QVBoxLayout(inputs);
    right->setContentsMargins(0, 0, 0, 0);
    // The parent given here is temporary: adding the box to the layout of inputs moves it there,
    // and so it scrolls with the rest.
    auto* src = new QGroupBox(QStringLiteral("Параметры источника"), istoks);
    auto* sf = new QFormLayout(src);
    auto* grafikRow = new QHBoxLayout;
    GrafikEdit = ReadOnlyEdit(src, "GrafikEdit");
    InterLab = new QLabel(QStringLiteral("И"), src);
    InterLab->setObjectName(QStringLiteral("InterLab"));
    InterLab->setFont(bold);
    InterLab->setToolTip(QStringLiteral("Данный температурный график отсутствует в справочнике. Значения вычислены "
                                        "методом линейной интерполяции"));
    InterLab->setVisible(false);
    grafikRow->addWidget(GrafikEdit);
    grafikRow->addWidget(InterLab);
    sf->addRow(QStringLiteral("Температурный график"), grafikRow);
    TipSeteiEdit = ReadOnlyEdit(src, "TipSeteiEdit");
    sf->addRow(QStringLiteral("Тип сетей"), TipSeteiEdit);
    KolChasovEdit = ReadOnlyEdit(src, "KolChasovEdit");
    sf->addRow(QStringLiteral("Кол-во часов работы системы"), KolChasovEdit);
    right->addWidget(src);

    auto* climate = new QGroupBox(QStringLiteral("Температуры теплоносителя, воздуха и грунта"), istoks);
    auto* cf = new QFormLayout(climate);
    // Takes the two member pointers by reference and sets them, because IstoksTVChange later
    // writes to the edits through those members.
    const auto pair = [&](QFormLayout* f, const QString& caption, QLineEdit*& a, const char* an, QLineEdit*& b,
                          const char* bn) {
        auto* row = new QHBoxLayout;
        a = ReadOnlyEdit(climate, an);
        b = ReadOnlyEdit(climate, bn);
        row->addWidget(new QLabel(QStringLiteral("под."), climate));
        row->addWidget(a);
        row->addWidget(new QLabel(QStringLiteral("обр."), climate));
        row->addWidget(b);
        f->addRow(caption, row);
    };
    pair(cf, QStringLiteral("Среднегодовая температура теплоносителя, °С"), TPEdit, "TPEdit", TOEdit, "TOEdit");
    pair(cf, QStringLiteral("Среднеотопительная температура теплоносителя, °С"), SrOtopTPEdit, "SrOtopTPEdit",
        SrOtopTOEdit, "SrOtopTOEdit");
    TGruntaEdit = ReadOnlyEdit(climate, "TGruntaEdit");
    cf->addRow(QStringLiteral("Среднегодовая температура грунта,  °С"), TGruntaEdit);
    TVozduhaEdit = ReadOnlyEdit(climate, "TVozduhaEdit");
    cf->addRow(QStringLiteral("Среднегодовая температура воздуха,  °С"), TVozduhaEdit);
    TOtopGruntEdit = ReadOnlyEdit(climate, "TOtopGruntEdit");
    cf->addRow(QStringLiteral("Среднеотопительная температура грунта,  °С"), TOtopGruntEdit);
    TOtopVozdEdit = ReadOnlyEdit(climate, "TOtopVozdEdit");
    cf->addRow(QStringLiteral("Среднеотопительная температура воздуха,  °С"), TOtopVozdEdit);
    right->addWidget(climate);

    auto* volumes = new QGroupBox(QStringLiteral("Объемы систем теплопотребления, м3"), istoks);
    auto* vf = new QHBoxLayout(volumes);
    // Returns the edit so that the caller can store it in its member; the label needs no further
    // access and belongs to the box.
    const auto labelled = [](QWidget* box, QBoxLayout* l, const QString& caption, const char* name) {
        l->addWidget(new QLabel(caption, box));
        QLineEdit* e = ReadOnlyEdit(box, name);
        l->addWidget(e);
        return e;
    };
    ZSOObemEdit = labelled(volumes, vf, QStringLiteral("ЗСО"), "ZSOObemEdit");
    NVObemEdit = labelled(volumes, vf, QStringLiteral("Вент НВ"), "NVObemEdit");
    VVObemEdit = labelled(volumes, vf, QStringLiteral("Вент ВВ"), "VVObemEdit");
    ItogObemEdit = labelled(volumes, vf, QStringLiteral("Итог"), "ItogObemEdit");
    right->addWidget(volumes);
    auto* pipes = new QGroupBox(QStringLiteral("Объем участков трубопроводов, м3"), istoks);
    auto* uf = new QHBoxLayout(pipes);
    ObUchLEdit = labelled(pipes, uf, QStringLiteral("Отоп."), "ObUchLEdit");
    ObUchGEdit = labelled(pipes, uf, QStringLiteral("Год."), "ObUchGEdit");
    right->addWidget(pipes);
    auto* sums = new QHBoxLayout;
    VSummOtopEdit = labelled(istoks, sums, QStringLiteral("Суммарный (отоп), м3"), "VSummOtopEdit");
    VSummNoOtopEdit = labelled(istoks, sums, QStringLiteral("Суммарный (неотоп), м3"), "VSummNoOtopEdit");
    right->addLayout(sums);
    right->addStretch();
    scroll->setWidget(inputs);
    ih->addWidget(scroll, 2);
    pv->addWidget(istoks, 1);

    auto* info = new QGroupBox(QStringLiteral("Информация по расчету"), params);
    auto* infoL = new QVBoxLayout(info);
    InfoMemo = new QTextEdit(info);
    InfoMemo->setObjectName(QStringLiteral("InfoMemo"));
    InfoMemo->setReadOnly(true);
    InfoMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    InfoMemo->setFixedHeight(110);
    infoL->addWidget(InfoMemo);
    pv->addWidget(info);
    PageControl->addTab(params, QStringLiteral("Параметры"));

    // Page "Результаты".
    auto* results = new QWidget(PageControl);
    auto* rv = new QVBoxLayout(results);
    NoResultsLab = new QLabel(QStringLiteral("Нет результатов расчета"), results);
    NoResultsLab->setObjectName(QStringLiteral("NoResultsLab"));
    NoResultsLab->setAlignment(Qt::AlignCenter);
    rv->addWidget(NoResultsLab);
    PoteriVST = new QTreeWidget(results);
    PoteriVST->setObjectName(QStringLiteral("PoteriVST"));
    PoteriVST->setColumnCount(1);
    // One empty heading for now; ShowResults sets a column for each period once the captions are
    // known.
    PoteriVST->setHeaderLabels({QString()});
    PoteriVST->header()->setMinimumHeight(40);
    PoteriVST->header()->setDefaultAlignment(Qt::AlignCenter);
    PoteriVST->setColumnWidth(0, 190);
    PoteriVST->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The tree stays hidden behind the "no results" label until ShowResults swaps the two.
    PoteriVST->setVisible(false);
    rv->addWidget(PoteriVST, 1);
    auto* bottom = new QHBoxLayout;
    ExcelBtn = new QPushButton(QStringLiteral("Экспорт"), results);
    ExcelBtn->setObjectName(QStringLiteral("ExcelBtn"));
    ExcelBtn->setToolTip(QStringLiteral("Записать данные в файл формата MS Excel"));
    bottom->addWidget(ExcelBtn);
    OtchetGB = new QGroupBox(QStringLiteral("Отчет"), results);
    OtchetGB->setObjectName(QStringLiteral("OtchetGB"));
    auto* oh = new QHBoxLayout(OtchetGB);
    MonthCBox = new QComboBox(OtchetGB);
    MonthCBox->setObjectName(QStringLiteral("MonthCBox"));
    DoOtchetBtn = new QPushButton(QStringLiteral("Отчет"), OtchetGB);
    DoOtchetBtn->setObjectName(QStringLiteral("DoOtchetBtn"));
    DoOtchetBtn->setToolTip(QStringLiteral("Сделать отчет за выбранный месяц (MS Excel)"));
    oh->addWidget(MonthCBox);
    oh->addWidget(DoOtchetBtn);
    // The report needs a run's results: the box shows with them.
    OtchetGB->setVisible(false);
    bottom->addWidget(OtchetGB);
    bottom->addStretch();
    rv->addLayout(bottom);
    PageControl->addTab(results, QStringLiteral("Результаты"));

    // The consumer choice applies to the active source alone, so any other choice of sources puts
    // it back to "all" and greys it out. idClicked answers to the user's clicks, not to
    // setChecked, so code that changes the choice must also bring the boxes into line.
    connect(IstoksRG, &QButtonGroup::idClicked, this, [this](int id) {
        PotrFiltrBox->setEnabled(id == 0);
        if (id != 0)
            PotrFiltrRG->button(0)->setChecked(true);
    });
    connect(FiltrRG, &QButtonGroup::idClicked, this, [this](int id) { PrinCB->setEnabled(id == 2); });
    connect(IstoksTV, &QTreeWidget::currentItemChanged, this, [this] { IstoksTVChange(); });
    connect(RaschetBtn, &QPushButton::clicked, this, &TTeploRaschetForm::RunRaschet);
    // Both export buttons go through SaveSheet and differ just in the member that writes the
    // sheet.
    connect(ExcelBtn, &QPushButton::clicked, this, [this] { SaveSheet(&TTeploRaschetForm::WriteTree); });
    connect(DoOtchetBtn, &QPushButton::clicked, this, [this] { SaveSheet(&TTeploRaschetForm::WriteReport); });
    GrafikEdit->clear();
    TipSeteiEdit->clear();
}

// Does its work at the first show and returns at once on later ones, so hiding and showing the
// window keeps the temperatures the user typed and the lists as they are.
void TTeploRaschetForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    if (ParamSet.RasPoteri.TPNullRash)
        setWindowTitle(QStringLiteral("Тепловые потери с учетом расходов"));
    TempZapSrEdit->setText(Plain(ParamSet.TeploPoteri.TempZap));
    TempIspSrEdit->setText(Plain(ParamSet.TeploPoteri.TempIsp));
    FillPrinLists();
}

// Fills both lists from the same server rows. The id travels as the item's data, and PipeTaken
// compares that with a pipe's value, not the caption.
void TTeploRaschetForm::FillPrinLists()
{
    PrinCB->clear();
    PotrPrinCB->clear();
    ReadRows(
        *Dm->cdsDop,
        [] {
            Conn().Call(QStringLiteral("Organiz"), {0, 1});
        },
        [this](TClientDataSet& ds) {
            PrinCB->addItem(S(ds, "Cap"), I(ds, "Id"));
            PotrPrinCB->addItem(S(ds, "Cap"), I(ds, "Id"));
        });
    if (PrinCB->count() > 0) {
        PrinCB->setCurrentIndex(0);
        PotrPrinCB->setCurrentIndex(0);
    }
}

void TTeploRaschetForm::Log(const QString& text, bool problem)
{
    // The line is marked up to colour it, so its text must be escaped: a "<" in a source's caption
    // would otherwise be read as the start of a tag.
    if (problem)
        InfoMemo->append(
            QStringLiteral("<span style=\"color:#c00000\">") + text.toHtmlEscaped() + QStringLiteral("</span>"));
    else
        InfoMemo->append(text.toHtmlEscaped());
}

// Puts the time in front without a space, as in "[14:05:09]" followed at once by the text.
void TTeploRaschetForm::LogStamped(const QString& text)
{
    Log(QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(']') + text);
}

// Rebuilds aIstoks from the chosen sources, then asks the server for the networks of each.
// aNetworks has to be loaded before, or the sources end up with no networks. The records start
// with zero volumes and no periods; later steps of the run fill them.
void TTeploRaschetForm::FillIstoks()
{
    aIstoks.clear();
    switch (IstoksRG->checkedId()) {
    case 1: {
        // The active source goes in first and those it feeds follow, which is also their order in
        // both trees and the sheets.
        aIstoks.append({ActiveIstok.Id, ActiveIstok.Caption, {}});
        // A reference argument can come back changed, as the call for the room and cellar
        // temperatures in RunRaschet relies on. The local copy keeps ActiveIstok.Id out of the
        // server's reach.
        int istok = ActiveIstok.Id;
        TClientDataSet& ds = *Dm->cdsSpisok;
        ds.Close();
        Conn().Call(QStringLiteral("GetIstokChilds"), {TArg::Ref(istok), 0, 0});
        ds.Open();
        SetWaitMax(ds.RecordCount());
        for (ds.First(); !ds.Eof(); ds.Next()) {
            aIstoks.append({I(ds, "Id"), S(ds, "Caption"), {}});
            StepWait(1);
        }
        ds.Close();
        break;
    }
    case 2: {
        // Generic because the two arrays are of different types. A missing array adds nothing, and
        // empty slots in an array are passed over.
        const auto selected = [&](const auto* arr) {
            for (int i = 0; arr && i < arr->Length(); ++i)
                if (const auto* o = arr->GetObj(i); o && o->IsSelected())
                    aIstoks.append({o->Id(), o->GetCaption(), {}});
        };
        selected(KotelArr);
        selected(CTPArr);
        break;
    }
    default:
        aIstoks.append({ActiveIstok.Id, ActiveIstok.Caption, {}});
        break;
    }
    // Asks once for each pair of source and network. Each row returned becomes its own record, so
    // a network with two purposes at one source gives two records with the same Id; ShowResults
    // relies on that Id to count it once. A pair without rows adds nothing.
    for (TIstItemRec& ist : aIstoks)
        for (const LossesCalls::TLossNetwork& net : std::as_const(aNetworks)) {
            int network = net.Id;
            TClientDataSet& ds = *Dm->cdsSpisok;
            ds.Close();
            Conn().Call(QStringLiteral("Istochniki"), {-ist.Id, TArg::Ref(network)});
            ds.Open();
            SetWaitMax(ds.RecordCount());
            for (ds.First(); !ds.Eof(); ds.Next()) {
                TNetworkParams n;
                n.Id = net.Id;
                n.CapNetwork = net.Cap;
                // Decides the later branches: 0 makes ReadGrafik and FillWaterTemps treat the
                // network as central heating, anything else as the other kind.
                n.Tip = net.Base;
                n.IdTipSetei = I(ds, "TipSetei");
                n.CapTipSetei = S(ds, "NaznCap");
                n.BaseNazn = I(ds, "BaseNazn");
                n.KolChasov = I(ds, "KolChasov");
                ist.Networks.append(n);
                StepWait(1);
            }
            ds.Close();
        }
}

// Reads the schedule of one network at one source. If there are several rows, the last one stays;
// if there are none, the text stays empty and the temperatures 0, which FillWaterTemps reports as
// a missing schedule.
void TTeploRaschetForm::ReadGrafik(TNetworkParams& n, int source)
{
    int istok = source, network = n.Id;
    ReadRows(
        *Dm->cdsUchastki,
        [&] {
            Conn().Call(QStringLiteral("IstokNetworkParams"), {TArg::Ref(istok), TArg::Ref(network), 2});
        },
        [&](TClientDataSet& ds) {
            // The order of the two numbers matters to FillWaterTemps, which matches rows by the
            // first and queries the server by the second. For central heating with a supply of 150
            // and a return of 70 the text is "150/70"; for the other kinds it is Tvod_o, then
            // Tvod_ns.
            n.Grafik = n.Tip != 0 ? S(ds, "Tvod_o") + QLatin1Char('/') + S(ds, "Tvod_ns")
                                  : S(ds, "Tvod_p") + QLatin1Char('/') + S(ds, "Tvod_o");
            n.TempRezhim.Tau2o_r = F(ds, "Tvod_o");
            n.TempRezhim.Tau1o_r = F(ds, "Tvod_p");
            n.TempRezhim.Tau1o_ns = F(ds, "Tvod_ns");
            n.TempRezhim.Tn = F(ds, "Tnvoz");
            // Cleared here because MatchWaterTemps raises it later, once for the whole network.
            n.TempRezhim.Inter = false;
        });
}

// Reads the period list once and hands it to every network of the run. It comes after ReadGrafik,
// since FillWaterTemps needs the schedule. It returns false when there are no periods, and the run
// then stops.
bool TTeploRaschetForm::FillPeriods()
{
    QList<TPeriodRow> rows;
    ReadRows(
        *Dm->cdsSpisok,
        [] {
            // The same server call with 11 as its last argument returns the water temperatures in
            // FillWaterTemps.
            Conn().Call(QStringLiteral("NormTempers"), {0, 0, 0, QString(), 0, 0, 0, 0, 0, 0, 0, QString(), 0, 0, 10});
        },
        [&](TClientDataSet& ds) {
            rows.append({I(ds, "Month"), S(ds, "Period"), B(ds, "SredneGod"), F(ds, "Temp_Grunt"), F(ds, "Temp_Voz"),
                F(ds, "TempHolodVoda"), I(ds, "KolChasov"), B(ds, "IsOtop"), B(ds, "Zapolnenie"), B(ds, "Ispitanie"),
                I(ds, "Id")});
        });
    if (rows.isEmpty()) {
        ShowMessageBox(QStringLiteral("Не определены температуры теплоносителя и окружающей среды. Проверьте выбран ли "
                                      "активный документ.\n1. Необходимо открыть \"Температуры теплоносителя и "
                                      "окружающей среды\" из раздела \"Справочники\" (пункт главного меню "
                                      "\"Редактировать\")\n2. Справа от таблицы \"Периоды\" нажмите кнопку "
                                      "\"Редактировать\", отметьте галочку \"Активный\" и нажмите \"Готово\""),
            this);
        return false;
    }
    // The box and PeriodsCaps are filled in step, so a box index, a caption index and a result
    // column less one all mean the same period. The captions keep the order of the server's rows,
    // while the records put the year last, so the two agree when the year's row arrives last.
    MonthCBox->clear();
    PeriodsCaps.clear();
    for (const TPeriodRow& r : std::as_const(rows)) {
        PeriodsCaps.append(PeriodCaption(r.Month, r.Period));
        MonthCBox->addItem(PeriodsCaps.last());
    }
    MonthCBox->setCurrentIndex(0);
    bool hoursMissing = false;
    for (TIstItemRec& ist : aIstoks)
        for (TNetworkParams& n : ist.Networks) {
            // The periods must be in place first: FillWaterTemps goes through them and queries by
            // their ids.
            FillNetworkPeriods(n, rows);
            FillWaterTemps(ist, n);
            // AnnualClimate stands left of the "or" on purpose. With hoursMissing first, the test
            // would stop short after the first network without hours, and the later ones would
            // miss their yearly means.
            hoursMissing = !AnnualClimate(n) || hoursMissing;
        }
    // One message for the whole run, however many networks are affected. The run goes on from
    // here, and CalcSource stops it later if CalcSARZLosses finds no hours in the year.
    if (hoursMissing)
        ShowMessageBox(QStringLiteral("Не указано количество часов работы для периода - \"Среднегодовой\".\nЗайдите "
                                      "в справочник \"Температуры теплоносителя и окружающей среды\" главного меню "
                                      "\"Редактировать -> Справочники\"\nВ таблице \"Периоды\" отредактируйте "
                                      "необходимые данные"),
            this);
    return true;
}

// Sets the supply and return water of each period of a network from the directory. Without a
// usable schedule it logs the source and leaves the temperatures as they are.
void TTeploRaschetForm::FillWaterTemps(TIstItemRec& ist, TNetworkParams& n)
{
    const bool central = n.Tip == 0;
    // A schedule counts as present by the temperature its kind depends on: the design return for
    // central heating, the supply at the lower break for the others. It is also 0 when ReadGrafik
    // got no row.
    if ((central ? n.TempRezhim.Tau2o_r : n.TempRezhim.Tau1o_ns) == 0) {
        Log(ist.Caption + QStringLiteral(" - Отсутствует температурный график!"), true);
        return;
    }
    // With "150/70", matched becomes 150 and key 70: the server is asked for the rows of regime
    // 70, and MatchWaterTemps then looks for 150 among their Rezhim_Pod values.
    double matched = 0, key = 0;
    if (!GrafikNumbers(n.Grafik, matched, key)) {
        Log(ist.Caption + QStringLiteral(" - Отсутствует температурный график!"), true);
        return;
    }
    for (TPeriodRec& p : n.Periods) {
        int purpose = n.IdTipSetei, period = p.Id;
        // A fresh copy for each period, so that a value written back through the reference cannot
        // alter key for the next query.
        double regime = key;
        QList<TWaterRow> rows;
        ReadRows(
            *Dm->cdsSpisok,
            [&] {
                Conn().Call(QStringLiteral("NormTempers"),
                    {0, TArg::Ref(purpose), TArg::Ref(period), QString(), 0, TArg::Ref(regime), 0, 0, 0, 0, 0,
                        QString(), 0, 0, 11});
            },
            [&](TClientDataSet& ds) {
                rows.append({F(ds, "Rezhim_Pod"), F(ds, "Temp_Pod"), F(ds, "Temp_Obr")});
            });
        if (rows.isEmpty()) {
            // A central-heating network has no need of water temperatures outside the heating
            // season, so the gap is logged just for its heating periods; for other kinds it is
            // logged for any period. In both cases the period keeps the temperatures it had.
            if (!central || p.IsOtop)
                Log(QStringLiteral("В справочнике \"Температуры теплоносителя и окр. среды\" отсутствуют данные по "
                                   "текущему температурному режиму для периода:") +
                        p.Cap,
                    true);
            continue;
        }
        // The flag is shared by the network's periods: a single interpolated one is enough to
        // light the mark beside the schedule.
        MatchWaterTemps(rows, matched, p, n.TempRezhim.Inter);
    }
}

// Gives the list of selected consumers for CalcPotrObem, or an empty text when the filter does not
// apply: it needs the active source alone and the choice "selected".
QString TTeploRaschetForm::SelPotrFilter() const
{
    if (IstoksRG->checkedId() != 0 || PotrFiltrRG->checkedId() != 1)
        return QString();
    // The leading 0 keeps the list well formed with nothing selected or no array, where it is
    // "(0)". The ids appended must therefore bring their own separator in front, as ",5,8" would
    // to give "(0,5,8)".
    return QStringLiteral("(0") + (PotrebArr ? PotrebArr->GetSelectIds(false) : QString()) + QLatin1Char(')');
}

// Tells whether a pipe enters the run. The pipe volumes and the section losses both ask here, so
// they cover the same pipes. With the choice by belonging and an empty list no pipe is taken.
bool TTeploRaschetForm::PipeTaken(int id2d, int prin) const
{
    switch (FiltrRG->checkedId()) {
    case 1:
        return IsObjectSelected(id2d, 2);
    case 2:
        return PrinCB->currentIndex() >= 0 && prin == PrinCB->currentData().toInt();
    default:
        return true;
    }
}

// Works out one source in an order the steps depend on: system and pipe volumes, their sums,
// make-up water, leakage, SARZ water and last the losses through the sections. endRun becomes true
// when a density of 0 makes the make-up impossible, and RunRaschet then drops the remaining
// sources too.
void TTeploRaschetForm::CalcSource(TIstItemRec& ist, bool& endRun)
{
    const QString filter = SelPotrFilter();
    for (TNetworkParams& n : ist.Networks) {
        try {
            int network = n.Id, source = ist.Id;
            bool any = false;
            ReadRows(
                *Dm->cdsDop,
                [&] {
                    Conn().Call(QStringLiteral("CalcPotrObem"), {TArg::Ref(network), TArg::Ref(source), filter, 0});
                },
                [&](TClientDataSet& ds) {
                    // ReadRows goes on to the end of the set, so the rows after the first are
                    // skipped here instead.
                    if (any)
                        return;
                    any = true;
                    n.Volume.VZ = F(ds, "ZSO");
                    n.Volume.Vnv = F(ds, "VNV");
                    n.Volume.Vvv = F(ds, "VVV");
                    n.Volume.Vs = n.Volume.VZ + n.Volume.Vvv + n.Volume.Vnv;
                });
        } catch (const EConnectionError&) {
            // A broken connection goes up and ends the run, while a refusal by the server is
            // logged below and costs just this network's volumes. The other handler pairs in the
            // calculation follow the same split.
            throw;
        } catch (const ERemoteError&) {
            Log(ist.Caption + QStringLiteral(" - Не удалось вычислить объемы систем! Слой сетей: ") + n.CapNetwork,
                true);
        }
    }
    for (TNetworkParams& n : ist.Networks) {
        try {
            int network = n.Id, source = ist.Id;
            // The rows below add to these two, so they have to start at 0.
            n.Volume.Vug = n.Volume.Vul = 0;
            ReadRows(
                *Dm->cdsDop,
                [&] {
                    Conn().Call(QStringLiteral("Stat"), {TArg::Ref(network), TArg::Ref(source), 0, 200});
                },
                [&](TClientDataSet& ds) {
                    // A pipe row marked 1 in AllYear counts towards the pipes working all year,
                    // and any other value puts it with the heating-season ones.
                    if (!PipeTaken(I(ds, "Id2d"), I(ds, "Prin")))
                        return;
                    const double v = PipeVolume(F(ds, "DiamP"), F(ds, "DlinaP"), F(ds, "DiamO"), F(ds, "DlinaO"));
                    (I(ds, "AllYear") == 1 ? n.Volume.Vug : n.Volume.Vul) += v;
                });
        } catch (const EConnectionError&) {
            throw;
        } catch (const ERemoteError&) {
            Log(ist.Caption + QStringLiteral(" - Не удалось вычислить объем трубопроводов! Слой сетей: ") +
                    n.CapNetwork,
                true);
        }
    }
    // Needs both loops above finished, and has to come before the make-up and leakage, which work
    // from the summed volumes.
    for (TNetworkParams& n : ist.Networks)
        SumVolumes(n);
    QStringList log;
    // Moves the lines collected by the calculation functions into the window's log as problems.
    // Emptying the list afterwards keeps the next flush from repeating them.
    const auto flush = [&] {
        for (const QString& line : std::as_const(log))
            Log(line, true);
        log.clear();
    };
    // Filling for all networks first, then testing, each with its own density and temperature. On
    // a density of 0 the lines are flushed before leaving, because the list is local and they
    // would be lost.
    for (bool fill : {true, false})
        for (TNetworkParams& n : ist.Networks)
            if (!CalcMakeup(n, fill, fill ? Pz : Pisp, fill ? Tzsr : Tisr, ist.Caption, log)) {
                flush();
                endRun = true;
                return;
            }
    flush();
    // Asks the server for the density at one temperature, at the cost of a call each time. A
    // refusal becomes an empty value that CalcLeakLosses deals with, so it does not end the
    // source; a broken connection still passes through.
    const auto density = [](double t) -> std::optional<double> {
        try {
            double temp = t;
            return Conn().Call(QStringLiteral("PlotnostVoda"), {0, TArg::Ref(temp), 0, 5}).ToDouble();
        } catch (const EConnectionError&) {
            throw;
        } catch (const ERemoteError&) {
            return std::nullopt;
        }
    };
    for (TNetworkParams& n : ist.Networks)
        CalcLeakLosses(n, density, ParamSet.TeploPoteri.DolMasRash, ist.Caption, log);
    flush();
    for (TNetworkParams& n : ist.Networks) {
        int network = n.Id, source = ist.Id;
        // Unlike the volumes above, this call has no handler of its own: a refusal leaves
        // CalcSource and RunRaschet logs it, which ends the calculation for the sources still to
        // come.
        const double gs = Conn()
                              .Call(QStringLiteral("SARZ"),
                                  {0, 0, TArg::Ref(network), TArg::Ref(source), QString(), 0, 0, QString(), 0, 50})
                              .ToDouble();
        // Thrown as a remote error so that it takes the same way out as a refused call.
        if (!CalcSARZLosses(n, gs))
            throw ERemoteError(QStringLiteral("Не указано количество часов работы для периода - \"Среднегодовой\"."));
    }
    CalcUchLosses(ist);
}

// Adds the losses through the pipe sections in two passes for each network: the server calculates
// at the year's mean temperatures and the all-year sections are summed, then it calculates at the
// heating season's means and the seasonal sections are summed. CalcUchMonths spreads both sums
// over the months.
void TTeploRaschetForm::CalcUchLosses(TIstItemRec& ist)
{
    for (TNetworkParams& n : ist.Networks) {
        try {
            // Must come before last() is called below, which needs a list that is not empty. The
            // handler at the end logs it and the loop goes on to the next network.
            if (n.Periods.isEmpty())
                throw ERemoteError(QStringLiteral("Нет периодов"));
            LossesCalls::TTeploPoteriArgs a = LossesCalls::UserLossArgs(1);
            a.Source = ist.Id;
            a.Network = n.Id;
            a.TempVozdPomezh = TempPomesch;
            a.TempVozdPodval = TempPodval;
            const TPeriodRec& y = n.Periods.last();
            // Sums the sections of one type, 1 for all year and 2 for the heating season, as the
            // latest server calculation left them. The query is the same in both passes, so the
            // calculation run just before it decides which figures come back.
            const auto sums = [&](int uchType) {
                TUchSums s;
                int network = n.Id, source = ist.Id;
                ReadRows(
                    *Dm->cdsDop,
                    [&] {
                        Conn().Call(QStringLiteral("UchProkladka"), {TArg::Ref(network), TArg::Ref(source), 0, 10, 0});
                    },
                    [&](TClientDataSet& ds) {
                        if (I(ds, "UchType") != uchType || !PipeTaken(I(ds, "Id2d"), I(ds, "Prin")))
                            return;
                        // Each pipe's loss is its coefficient times the norm: 1.1 and 200 give
                        // 220. Supply and return go in apart because TUchSums keeps them separate
                        // for some laying kinds.
                        s.Add(I(ds, "Prokladka"), F(ds, "KoefNormPoteriP") * F(ds, "NormTeploPoteriP"),
                            F(ds, "KoefNormPoteriO") * F(ds, "NormTeploPoteriO"));
                    });
                return s;
            };
            // Turns the status of a server calculation into a log line and tells whether to stop.
            // Just 1 and 2 count as refusals; any other status is taken as done.
            const auto refused = [&](int status, bool heating) {
                if (status == 1)
                    Log(ist.Caption + QStringLiteral(" - Не указано количество часов работы! Слой сетей: ") +
                            n.CapNetwork,
                        true);
                else if (status == 2)
                    Log(ist.Caption +
                            QStringLiteral(
                                " - Не удалось вычислить параметры температурного графика отпуска теплоты!") +
                            (heating ? QStringLiteral(" Слой сетей: ") + n.CapNetwork : QString()),
                        true);
                return status == 1 || status == 2;
            };
            // A refusal returns from the whole method, so the source's remaining networks get no
            // section losses either, whereas an exception skips one network. The run then goes on
            // with the next source.
            if (refused(LossesCalls::CalcUchTeploPoteriAt(Conn(), a, y.TempVozd, y.TempGrunt, y.tHol, y.tempP, y.tempO),
                    false))
                return;
            // Read before the second calculation below, whose figures the same query would return
            // afterwards.
            const TUchSums year = sums(1);
            const TTempRec& t = n.Tempers;
            if (refused(LossesCalls::CalcUchTeploPoteriAt(Conn(), a, t.TotV, t.TotG, t.TotH, t.TotP, t.TotO), true))
                return;
            const TUchSums heating = sums(2);
            // False means that a reference temperature head is 0, so there is nothing to scale by;
            // the months keep what they had and the handler logs the network.
            if (!CalcUchMonths(n, year, heating, TempPodval, TempPomesch))
                throw ERemoteError(QStringLiteral("Нулевой температурный напор"));
        } catch (const EConnectionError&) {
            throw;
        } catch (const ERemoteError&) {
            Log(ist.Caption + QStringLiteral(" - Ошибка расчета тепловых потерь на участках! Слой сетей: ") +
                    n.CapNetwork,
                true);
        }
    }
}

// Runs the whole calculation: checks the inputs, reads what all sources share, builds the records
// and the source tree, calculates and shows the results. Failures before the sources are built
// return at once with a message or a log line; a broken connection is passed on to the caller.
void TTeploRaschetForm::RunRaschet()
{
    InfoMemo->clear();
    // A unit number past the end of the list falls back to the first unit. Four characters of the
    // caption are kept, and they label the result rows and the report.
    Izmerenie = EdIzmCaps[ParamSet.Tables.EdIzm < EdIzmCaps.size() ? ParamSet.Tables.EdIzm : 0].left(4);
    // Also stores the two numbers in Tzsr and Tisr, which the densities below and the make-up in
    // CalcSource use. These checks come before the wait scope, so a refused run does not open it.
    if (!ReadBoxNumber(TempZapSrEdit->text(), Tzsr) || !ReadBoxNumber(TempIspSrEdit->text(), Tisr)) {
        ShowMessageBox(QStringLiteral("Некорректно указаны температуры на заполнение и испытание!"), this);
        return;
    }
    // The selected sources come from the scheme, so choice 2 can do without an active source.
    if (IstoksRG->checkedId() != 2 && ActiveIstok.Id <= 0) {
        ShowMessageBox(QStringLiteral("Не выбран активный источник теплоснабжения!"), this);
        return;
    }
    TWaitScope wait;
    // Has to precede FillIstoks, which goes through this list; WriteReport uses it again after the
    // run.
    aNetworks = LossesCalls::LossNetworks();
    try {
        // The answer comes back through the two reference arguments, and CalcUchLosses needs both
        // temperatures.
        Conn().Call(QStringLiteral("GetNormTempersPodPom"), {TArg::Ref(TempPomesch), TArg::Ref(TempPodval)});
    } catch (const EConnectionError&) {
        throw;
    } catch (const ERemoteError&) {
        Log(QStringLiteral("Ошибка получения температур воздуха в помещении и подвале!"), true);
        return;
    }
    try {
        // Copies, so that the call cannot change the entered temperatures, which the make-up heat
        // still needs. The densities depend on these alone, so one query each serves all sources.
        double tz = Tzsr, ti = Tisr;
        Pz = Conn().Call(QStringLiteral("PlotnostVoda"), {0, TArg::Ref(tz), 0, 5}).ToDouble();
        Pisp = Conn().Call(QStringLiteral("PlotnostVoda"), {0, TArg::Ref(ti), 0, 5}).ToDouble();
    } catch (const EConnectionError&) {
        throw;
    } catch (const ERemoteError&) {
        Log(QStringLiteral("Ошибка получения плотности теплоносителя!"), true);
        return;
    }
    try {
        LogStamped(QStringLiteral("Получение списка источников"));
        FillIstoks();
        // FillIstoks set the progress range for its own reads, so it is set anew for the loops
        // that follow.
        SetWaitMax(int(aIstoks.size() * aNetworks.size() * 2));
        // The tree and its list of nodes are emptied together, because each item carries an index
        // into that list.
        IstoksTV->clear();
        fIstokNodes.clear();
        LogStamped(QStringLiteral("Считывание температурных графиков"));
        for (int i = 0; i < aIstoks.size(); ++i) {
            TIstItemRec& ist = aIstoks[i];
            auto* root = new QTreeWidgetItem(IstoksTV, {ist.Caption});
            // The first value is the network's position within the source; -1 marks the source
            // itself, for which IstoksTVChange shows dashes.
            fIstokNodes.push_back({-1, i, ist.Caption, ist.Id, -1, QString()});
            root->setData(0, Qt::UserRole, int(fIstokNodes.size() - 1));
            for (int r = 0; r < ist.Networks.size(); ++r) {
                StepWait(1);
                TNetworkParams& n = ist.Networks[r];
                auto* child = new QTreeWidgetItem(root, {n.CapNetwork});
                fIstokNodes.push_back({r, i, ist.Caption, ist.Id, n.Id, n.CapNetwork});
                child->setData(0, Qt::UserRole, int(fIstokNodes.size() - 1));
                // Read for every network before FillPeriods, which looks up the water temperatures
                // by this schedule.
                ReadGrafik(n, ist.Id);
            }
            root->setExpanded(true);
        }
        LogStamped(QStringLiteral("Заполнение данных по периодам!"));
        if (!FillPeriods()) {
            // Without the year's record no balance can be worked out.
            Log(QStringLiteral("Расчет не выполнен: нет списка периодов."), true);
            return;
        }
        for (TIstItemRec& ist : aIstoks) {
            LogStamped(QStringLiteral("Начало расчета источника: ") + ist.Caption);
            StepWait(1);
            bool endRun = false;
            CalcSource(ist, endRun);
            // Leaves without showing results and stays on the parameters page, where the log gives
            // the reason.
            if (endRun)
                return;
            LogStamped(QStringLiteral("Окончание расчета источника: ") + ist.Caption);
        }
        Log(QStringLiteral("Вывод результатов расчета по всем источникам!"));
        // Waits until all sources are done, since the grand total runs over them all.
        ShowResults();
        ServerCalls::AddToStatTable(Conn(), 60001);
    } catch (const EConnectionError&) {
        throw;
    } catch (const ERemoteError& e) {
        Log(e.Message(), true);
    }
    // Reached after a logged server error as well as after a full run; the inputs shown are
    // refreshed from the new records before the page changes.
    IstoksTVChange();
    PageControl->setCurrentIndex(1);
}

// Shows the inputs of the network chosen in the source tree, or dashes when a source or nothing is
// chosen. It reads aIstoks directly, so the figures are those of the latest run.
void TTeploRaschetForm::IstoksTVChange()
{
    QTreeWidgetItem* item = IstoksTV->currentItem();
    const int index = item ? item->data(0, Qt::UserRole).toInt() : -1;
    // The current item can also change while RunRaschet is rebuilding the tree, so the node index
    // and the two positions in it are checked against the lists before use.
    const TIstokTreeNodeRec* node =
        index >= 0 && index < int(fIstokNodes.size()) ? &fIstokNodes[size_t(index)] : nullptr;
    const TNetworkParams* n =
        node && node->N >= 0 && node->I < aIstoks.size() && node->N < aIstoks[node->I].Networks.size()
        ? &aIstoks[node->I].Networks[node->N]
        : nullptr;
    const QList<QLineEdit*> all = {GrafikEdit, TipSeteiEdit, KolChasovEdit, TPEdit, TOEdit, SrOtopTPEdit, SrOtopTOEdit,
        TGruntaEdit, TVozduhaEdit, TOtopGruntEdit, TOtopVozdEdit, ZSOObemEdit, NVObemEdit, VVObemEdit, ItogObemEdit,
        ObUchLEdit, ObUchGEdit, VSummOtopEdit, VSummNoOtopEdit};
    if (!n) {
        for (QLineEdit* e : all)
            e->setText(QStringLiteral("-"));
        InterLab->setVisible(false);
        return;
    }
    // The year's record is the last one. A network without periods gets an empty record, so its
    // yearly temperatures show as zeros.
    const TPeriodRec y = n->Periods.isEmpty() ? TPeriodRec {} : n->Periods.last();
    KolChasovEdit->setText(QString::number(n->KolChasov));
    TipSeteiEdit->setText(n->CapTipSetei);
    GrafikEdit->setText(n->Grafik);
    InterLab->setVisible(n->TempRezhim.Inter);
    SrOtopTPEdit->setText(Fixed2(n->Tempers.TotP));
    SrOtopTOEdit->setText(Fixed2(n->Tempers.TotO));
    TOtopGruntEdit->setText(Fixed2(n->Tempers.TotG));
    TOtopVozdEdit->setText(Fixed2(n->Tempers.TotV));
    TPEdit->setText(Fixed2(y.tempP));
    TOEdit->setText(Fixed2(y.tempO));
    TGruntaEdit->setText(Fixed2(y.TempGrunt));
    TVozduhaEdit->setText(Fixed2(y.TempVozd));
    const int d = ParamSet.Tables.ZObem;
    const TVolumeRec& v = n->Volume;
    ZSOObemEdit->setText(FixedN(v.VZ, d));
    NVObemEdit->setText(FixedN(v.Vnv, d));
    VVObemEdit->setText(FixedN(v.Vvv, d));
    ItogObemEdit->setText(FixedN(v.Vs, d));
    ObUchGEdit->setText(FixedN(v.Vug, d));
    ObUchLEdit->setText(FixedN(v.Vul, d));
    VSummOtopEdit->setText(FixedN(v.Votop, d));
    VSummNoOtopEdit->setText(FixedN(v.Vnootop, d));
}

// Gives the text of one cell for both the tree and WriteTree, so the exported sheet matches the
// screen. Column 0 is the caption and column c shows value c - 1; a missing value reads as 0.
QString TTeploRaschetForm::CellText(const TItemNode& node, int column) const
{
    if (column == 0)
        return node.Cap;
    const double v = node.Values.value(column - 1);
    // Heat is kept in Mcal and converted just for display: with a factor of 0.001, 1250 becomes
    // 1.25 before it is cut to the decimals of the settings. A zero leaves the cell blank.
    const auto heat = [&] { return v == 0 ? QString() : FixedN(v * HeatUnitFactor(), ParamSet.Tables.ZTeplPoteri); };
    // Source, network and grand total rows hold sums of heat, so the row ids below do not apply to
    // them.
    if (node.aType < 2)
        return heat();
    // The ids come from NetworkResultRows and choose the format: 1 to 3 show their zeros, 4 to 8
    // are volumes and 9 to 14 heat, both blank at zero. A new id needs a case here or its cells
    // stay empty.
    switch (node.Id) {
    case 1:
        return Plain(v);
    case 2:
    case 3:
        return Fixed2(v);
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        return v == 0 ? QString() : FixedN(v, ParamSet.Tables.ZObem);
    default:
        return node.Id >= 9 && node.Id <= 14 ? heat() : QString();
    }
}

// Rebuilds the result tree and its nodes in two passes: rows and sums first, texts after, because
// the source rows are added before the networks that fill their sums.
void TTeploRaschetForm::ShowResults()
{
    PoteriVST->setUpdatesEnabled(false);
    PoteriVST->clear();
    Nodes.clear();
    PoteriVST->setColumnCount(1 + int(PeriodsCaps.size()));
    PoteriVST->setHeaderLabels(QStringList {QString()} + PeriodsCaps);
    for (int c = 1; c <= PeriodsCaps.size(); ++c)
        PoteriVST->setColumnWidth(c, 65);
    QList<double> totals(PeriodsCaps.size(), 0.0);
    QFont bold = PoteriVST->font();
    bold.setBold(true);
    // Stores the node and gives its item the index, which is the link from the tree back to the
    // values.
    const auto add = [&](QTreeWidgetItem* parent, TItemNode node) {
        Nodes.push_back(std::move(node));
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(PoteriVST);
        item->setData(0, Qt::UserRole, int(Nodes.size() - 1));
        // Reads the stored node, as the parameter was moved from above.
        if (Nodes.back().aType == 0)
            for (int c = 0; c <= PeriodsCaps.size(); ++c)
                item->setFont(c, bold);
        return item;
    };
    for (TIstItemRec& ist : aIstoks) {
        QTreeWidgetItem* src = add(nullptr, {ist.Id, 0, ist.Caption, QList<double>(PeriodsCaps.size(), 0.0)});
        // An index rather than a reference, because adding further nodes may move the stored ones.
        const size_t srcNode = Nodes.size() - 1;
        // A network with two purposes shows its balances under each, but its source and the
        // total count it once.
        QSet<int> counted;
        for (TNetworkParams& n : ist.Networks) {
            QTreeWidgetItem* net = add(src, {n.Id, 1, n.CapNetwork, QList<double>(PeriodsCaps.size(), 0.0)});
            const size_t netNode = Nodes.size() - 1;
            const QList<TResultRow> rows = NetworkResultRows(n, Izmerenie);
            for (const TResultRow& r : rows)
                add(net, {r.Id, 2, r.Cap, r.Values});
            // The last row is the network's total, and this is what goes up to the source and the
            // grand total.
            const QList<double>& total = rows.last().Values;
            // Say a network has two purposes with 100 each in a month: both network rows show 100,
            // and the source and the grand total grow by 100, not 200. The set is new for each
            // source, so the same network at another source counts again.
            const bool once = !counted.contains(n.Id);
            counted.insert(n.Id);
            for (int c = 0; c < total.size() && c < totals.size(); ++c) {
                if (once) {
                    totals[c] += total[c];
                    Nodes[srcNode].Values[c] += total[c];
                }
                Nodes[netNode].Values[c] += total[c];
            }
        }
        src->setExpanded(true);
    }
    add(nullptr, {-1, 0, QStringLiteral("Суммарный итог"), totals});
    // The texts once the sums are complete.
    for (QTreeWidgetItemIterator it(PoteriVST); *it; ++it) {
        // The index is the one that the add step stored in the item.
        const TItemNode& node = Nodes[size_t((*it)->data(0, Qt::UserRole).toInt())];
        for (int c = 0; c <= PeriodsCaps.size(); ++c) {
            (*it)->setText(c, CellText(node, c));
            (*it)->setToolTip(c, (*it)->text(c));
            if (c > 0)
                (*it)->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    PoteriVST->setUpdatesEnabled(true);
    PoteriVST->setVisible(true);
    NoResultsLab->setVisible(false);
    OtchetGB->setVisible(true);
}

// Writes the result tree as shown, one sheet row for each item. The iterator takes parents before
// their children and includes collapsed branches, so the sheet holds the parameter rows even when
// they are folded on screen.
void TTeploRaschetForm::WriteTree(TSheetWriter& sheet) const
{
    const int columns = PoteriVST->columnCount();
    sheet.BeginRow(0, {true, true, {}});
    for (int c = 0; c < columns; ++c)
        sheet.WriteText(c, c == 0 ? QString() : PoteriVST->headerItem()->text(c));
    int row = 1;
    for (QTreeWidgetItemIterator it(PoteriVST); *it; ++it) {
        const TItemNode& node = Nodes[size_t((*it)->data(0, Qt::UserRole).toInt())];
        TSheetRowStyle style;
        // Sources and the grand total come out shaded and bold, networks shaded, parameter rows
        // plain.
        if (node.aType < 2) {
            style.Fill = kSheetShadeColor;
            style.Bold = node.aType == 0;
        }
        sheet.BeginRow(row++, style);
        sheet.WriteText(0, node.Cap);
        for (int c = 1; c < columns; ++c)
            XLSWriteCell(sheet, c, CellText(node, c));
    }
    // Comes last, when all the captions are in the column.
    sheet.FitColumn(0);
}

// Passes the records of the latest run to the report. The box index serves as the period's
// position, which holds because FillPeriods fills the box in the order of the period list.
void TTeploRaschetForm::WriteReport(TSheetWriter& sheet) const
{
    QList<TReportNetwork> networks;
    for (const LossesCalls::TLossNetwork& n : aNetworks)
        networks.append({n.Id, n.Cap});
    WriteMonthlyReport(sheet, aIstoks, networks, MonthCBox->currentIndex(), MonthCBox->currentText(), Izmerenie,
        HeatUnitFactor(), ParamSet.Tables.ZTeplPoteri);
}

// Takes the writer as a member pointer, so the tree and the monthly report share one way of
// saving.
void TTeploRaschetForm::SaveSheet(void (TTeploRaschetForm::*write)(TSheetWriter&) const)
{
    SaveSheetAs(this, this, [&](TSheetWriter& sheet) { (this->*write)(sheet); });
}
