// The throttle-device tables: the devices an adjustment run sized at each consumer input, one
// window per family of heat-use systems, as declarations of the result-table engine. Every
// window lists its source's consumers in light green under white source rows, the focused row
// underlined, never sorted; cells are printf-formatted with their widths kept, so that the
// numbers stand right-aligned as the print shows them.

#include "calc/results/ResultTable.h"

#include "platform/core/LocaleNumber.h"

#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <array>

namespace {

// The numbers of a node (each window uses its own of them).
enum {
    NaporVvod, // head at the system's input
    NaporVvodZSO, // at the dependent heating's input (pre-connected hot water)
    KolShG,
    DiamShG,
    DrosNapShG, // hot-water washers
    KolShB,
    DiamShB,
    DrosNapShB, // bypass washers
    DiamSm,
    ElevNum,
    DiamSoplo,
    KoefSm,
    DrosNapEl, // the elevator
    KolSh,
    DiamSh,
    DrosNapSh, // throttle washers
    DiamPodSh,
    DrosNapPodSh, // back-pressure washer
    NaporSys, // head left in the system
    Count
};

const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
const QColor kConsumerColour(159, 255, 215); // 0xD7FF9F as the system's colour value
const QString kLabel = QStringLiteral("Дроссельные устройства: ");

// printf with the locale's decimal separator, the width kept.
QString Printf(double v, const QByteArray& format)
{
    return LocalePrintf(format.constData(), v);
}

// The user's format of nozzle and washer diameters.
QByteArray DiamFormat()
{
    return "%4." + QByteArray::number(ParamSet.Tables.ZDiamSoplo) + 'f';
}

TResColumn Number(const QString& header, int width, int value, const char* format, Qt::Alignment align = kRight)
{
    const QByteArray f(format);
    return {header, width, align,
        [value, f](const TResTreeModel& m, int node) { return Printf(m.Value(node, value), f); }, false, value};
}

TResColumn Diameter(const QString& header, int width, int value)
{
    return {header, width, kRight,
        [value](const TResTreeModel& m, int node) { return Printf(m.Value(node, value), DiamFormat()); }, false, value};
}

TResColumn Whole(const QString& header, int width, int value)
{
    return {header, width, kRight,
        [value](const TResTreeModel& m, int node) { return QString::number(qint64(m.Value(node, value))); }, false,
        value};
}

// A washer count over the user's maximum shows the maximum marked.
TResColumn Washers(const QString& header, int width, int value)
{
    return {header, width, kRight,
        [value](const TResTreeModel& m, int node) {
            const auto n = qint64(m.Value(node, value));
            return n > ParamSet.MaxKolShaib ? QString::number(ParamSet.MaxKolShaib) + QLatin1Char('*')
                                            : QString::number(n);
        },
        false, value};
}

// No elevator: a negative coefficient and an empty cell.
TResColumn Mixing(const QString& header, int width, int value)
{
    return {header, width, kRight,
        [value](const TResTreeModel& m, int node) {
            const double k = m.Value(node, value);
            return k < 0 ? QString() : Printf(k, "%4.1f");
        },
        false, value};
}

// What every throttle-device table shares.
TResTableDecl Table(const char* cls, const QString& caption, int headerHeight)
{
    TResTableDecl d;
    d.ClassName = cls;
    d.Caption = caption;
    d.Query = TResQuery::Drossel;
    d.IdField = QStringLiteral("IdObj");
    d.TreeName = QStringLiteral("ElevZSOVST");
    d.Width = 300;
    d.HeaderHeight = headerHeight;
    d.HeaderPointSize = 7; // the captions wrap into the header's height
    d.ValueCount = Count;
    d.BoldSources = false;
    d.UnderlineFocus = true;
    d.IconButtons = true; // but the washer-only family's (TDrosselForm)
    d.Show = TResShow::ConsumerOrCTP;
    d.Colours = [](const TResTreeModel& m, int node, int) -> std::optional<QColor> {
        return m.Node(node).isIstok ? QColor(Qt::white) : kConsumerColour;
    };
    d.Sheet.TreeCaptions = true;
    d.Sheet.Fit = {0};
    d.Print.SourceBarOnly = true;
    d.Print.SourceFill = qRgb(240, 240, 240);
    d.Print.HeaderBold = true;
    d.Print.NameHeaderLeft = true;
    d.Print.NameHeaderBold = true;
    return d;
}

// The row's name and purpose, then the head at the input and the throttle washers that every
// window has.
void Head(const TResRowReader& r, TResNode& n, double* v, const char* kol, const char* diam)
{
    n.Id = r.I("IdObj");
    n.Tip = r.I("Tip");
    n.Cap = ResConsumerName(r);
    n.Cap2 = r.S("NaznCap");
    v[NaporVvod] = r.D("NaVvode");
    v[KolSh] = r.I(kol);
    v[DiamSh] = r.D(diam);
    v[DrosNapSh] = r.D("NaporSh");
}

// The elevator's fields, by the names the window asks for (suffix "_n" or "_N").
void Elevator(const TResRowReader& r, double* v, const QByteArray& suffix)
{
    v[DiamSm] = r.D(("DiamKam" + suffix).constData());
    v[ElevNum] = r.I(("NumElev" + suffix).constData());
    v[DiamSoplo] = r.D(("Soplo" + suffix).constData());
    v[KoefSm] = r.D(("KoefSm" + suffix).constData());
    v[DrosNapEl] = r.D("NaporSoplo");
}

// The elevator's five columns from the first (the chamber by the diameter format or "%4.1f").
QList<TResColumn> ElevatorColumns(bool chamberAsDiameter)
{
    const QString chamber = QStringLiteral("Диам. камеры смеше- ния, мм");
    return {chamberAsDiameter ? Diameter(chamber, 46, DiamSm) : Number(chamber, 46, DiamSm, "%4.1f"),
        Whole(QStringLiteral("Номер элева- тора"), 46, ElevNum),
        Diameter(QStringLiteral("Диам. сопла элева- тора, мм"), 46, DiamSoplo),
        Mixing(QStringLiteral("Коэф. смеше- ния"), 39, KoefSm),
        Number(QStringLiteral("Дрос. напор элева- тором, м"), 46, DrosNapEl, "%5.2f")};
}

// The throttle washers' count, bore and head.
QList<TResColumn> WasherTriple(int countWidth, int diamWidth, int headWidth)
{
    return {Washers(QStringLiteral("Коли- чество шайб"), countWidth, KolSh),
        Diameter(QStringLiteral("Диам. шайбы, мм"), diamWidth, DiamSh),
        Number(QStringLiteral("Дрос. напор шайбой, м"), headWidth, DrosNapSh, "%6.2f")};
}

// The head left after the washers, 0 without head at the input.
void WasherSystem(const TResRowReader& r, TResNode& n, double* v, int)
{
    Head(r, n, v, "Kol_n", "Diam_n");
    v[NaporSys] = v[NaporVvod] > 0 ? v[NaporVvod] - v[DrosNapSh] : 0;
}

// The printed columns: captions as the report has them over the tree columns.
void Printed(TResTableDecl& d, bool landscape, const QList<QPair<QString, int>>& columns)
{
    d.Print.Landscape = landscape;
    for (int i = 0; i < int(columns.size()); ++i) {
        d.Print.Columns.append(columns[i].second);
        d.Print.Header.append({columns[i].first, i});
    }
}

const QString kName = QStringLiteral("Наименование");
const QString kNazn = QStringLiteral("Назначение");

TResTableDecl DrosselElev()
{
    TResTableDecl d = Table("TDrosselElevForm", QStringLiteral("Результаты -> Дроссельные устройства"), 90);
    d.CodeArg = TResCodeArg::Byte;
    d.Choice = {{false, QStringLiteral("SysCBox"), QStringLiteral("Тип систем"),
        {QStringLiteral("Зависимые системы отопления"), QStringLiteral("Послед. ГВС + Зависимые системы отопления")},
        {0, 1}, {QStringLiteral("Dat_Potr_ZSO"), QStringLiteral("Dat_Potr_GVSposlZSO")}, {}}};
    for (const QString& item : std::as_const(d.Choice.front().Items))
        d.Choice.front().PrintLabels.append(kLabel + item);
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int) {
        Head(r, n, v, "Kol_n", "Diam_n");
        // The back-pressure head is part of the input's head and is taken off again below.
        const double podpor = r.D("NaporPodpor");
        if (podpor > 0)
            v[NaporVvod] += podpor;
        Elevator(r, v, "_n");
        v[DiamPodSh] = r.D("DiamPodpor_N");
        v[DrosNapPodSh] = podpor;
        v[NaporSys] = v[NaporVvod] > 0 ? v[NaporVvod] - v[DrosNapSh] - v[DrosNapEl] - v[DrosNapPodSh] : 0;
    };
    d.Columns = {ResCapColumn(kName, 127), ResCap2Column(kNazn, 75),
        Number(QStringLiteral("Напор на вводе в систему, м"), 46, NaporVvod, "%5.2f")};
    d.Columns += ElevatorColumns(false) + WasherTriple(46, 46, 46);
    d.Columns += {Diameter(QStringLiteral("Диам. подпор. шайбы, мм"), 46, DiamPodSh),
        Number(QStringLiteral("Дрос. напор подпор. шайбой, м"), 46, DrosNapPodSh, "%6.2f"),
        Number(QStringLiteral("Напор в системе, м"), 51, NaporSys, "%4.2f", kLeft)};
    Printed(d, true,
        {{kName, 0}, {QStringLiteral("Напор в системе отопле- ния, м"), 2},
            {QStringLiteral("Диаметр камеры смеше- ния, мм"), 3}, {QStringLiteral("Номер элева- тора"), 4},
            {QStringLiteral("Диам. сопла элева- тора, мм"), 5}, {QStringLiteral("Дрос. напор элева- тором, м"), 7},
            {QStringLiteral("Коли- чество шайб"), 8}, {QStringLiteral("Диам. шайбы, мм"), 9},
            {QStringLiteral("Дрос. напор шайбой, м"), 10}, {QStringLiteral("Диам. подпор. шайбы, мм"), 11},
            {QStringLiteral("Дрос. напор подпор. шайбой, м"), 12}, {QStringLiteral("Напор в сис- теме, м"), 13}});
    return d;
}

// The seven columns of the washer-only tables, with their widths.
QList<TResColumn> WasherColumns(const std::array<int, 7>& w)
{
    return QList<TResColumn> {ResCapColumn(kName, w[0]), ResCap2Column(kNazn, w[1]),
               Number(QStringLiteral("Напор на вводе системы, м"), w[2], NaporVvod, "%5.2f")} +
        WasherTriple(w[3], w[4], w[5]) +
        QList<TResColumn> {Number(QStringLiteral("Напор в системе, м"), w[6], NaporSys, "%4.2f")};
}

void WasherPrint(TResTableDecl& d)
{
    Printed(d, false,
        {{kName, 0}, {QStringLiteral("Напор на вводе системы, м"), 2}, {QStringLiteral("Коли- чество шайб"), 3},
            {QStringLiteral("Диаметр шайбы, мм"), 4}, {QStringLiteral("Дрос. напор шайбой, м"), 5},
            {QStringLiteral("Напор в системе, м"), 6}});
}

TResTableDecl DrosselNezav()
{
    TResTableDecl d = Table("TDrosselNezavForm", QStringLiteral("Дроссельные устройства"), 70);
    d.Code = 8;
    d.Fill = WasherSystem;
    d.Columns = WasherColumns({170, 100, 61, 56, 46, 62, 58});
    WasherPrint(d);
    d.Print.Preview = QStringLiteral("Дроссельные устройства: Независимые системы отопления");
    d.Print.Second = QStringLiteral("Дроссельные устройства:  независимые системы отопления");
    return d;
}

TResTableDecl Drossel()
{
    TResTableDecl d = Table("TDrosselForm", QStringLiteral("Дроссельные устройства"), 60);
    d.CodeArg = TResCodeArg::RefInt;
    // Item a asks for code a + 2, or a + 3 past the first two (code 4 is the open hot water's).
    d.Choice = {{true, QStringLiteral("SystemsRG"), QStringLiteral(" Системы "),
        {QStringLiteral("ГВС 2-ступ. смешанная"), QStringLiteral("ГВС парал. включения"),
            QStringLiteral("Вентил. нагрев ВВ"), QStringLiteral("Вентил. нагрев НВ")},
        {2, 3, 5, 6},
        {QStringLiteral("Dat_Potr_GVS2stup"), QStringLiteral("Dat_Potr_GVSpar"), QStringLiteral("Dat_Potr_Vvv"),
            QStringLiteral("Dat_Potr_Vnv")},
        {kLabel + QStringLiteral("ГВС 2-ступенчатая смешанная"), kLabel + QStringLiteral("ГВС параллельного включения"),
            kLabel + QStringLiteral("вентил. нагрев внутр. воздуха"),
            kLabel + QStringLiteral("вентил. нагрев наруж. воздуха")}}};
    d.IconButtons = false;
    d.Fill = WasherSystem;
    d.Columns = WasherColumns({170, 107, 60, 54, 55, 57, 60});
    WasherPrint(d);
    return d;
}

TResTableDecl DrosselEl()
{
    TResTableDecl d = Table("TDrosselElForm", QStringLiteral("Дроссельные устройства - ГВС открытая"), 80);
    d.Code = 4;
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int variant) {
        WasherSystem(r, n, v, variant);
        v[DiamSm] = r.D("DiamKam_n");
        v[DiamSoplo] = r.D("Soplo_n");
    };
    d.Columns = {ResCapColumn(kName, 143), ResCap2Column(kNazn, 90),
        Number(QStringLiteral("Напор на вводе системы, м"), 60, NaporVvod, "%5.2f"),
        Washers(QStringLiteral("Количество шайб"), 60, KolSh), Diameter(QStringLiteral("Диам. шайбы, мм"), 60, DiamSh),
        Number(QStringLiteral("Диам. камеры смешения, мм"), 60, DiamSm, "%4.1f"),
        Diameter(QStringLiteral("Диам. сопла, мм"), 60, DiamSoplo),
        Number(QStringLiteral("Дрос. напор шайбой, м"), 60, DrosNapSh, "%6.2f"),
        Number(QStringLiteral("Напор в системе, м"), 60, NaporSys, "%4.2f")};
    Printed(d, false,
        {{kName, 0}, {QStringLiteral("Напор на вводе системы, м"), 2}, {QStringLiteral("Коли- чество шайб"), 3},
            {QStringLiteral("Диаметр шайбы, мм"), 4}, {QStringLiteral("Диаметр камеры смешения, мм"), 5},
            {QStringLiteral("Диаметр сопла, мм"), 6}, {QStringLiteral("Дрос. напор шайбой, м"), 7},
            {QStringLiteral("Напор в системе, м"), 8}});
    d.Print.Preview = QStringLiteral("Дроссельные устройства: ГВС дроссель/открытая");
    d.Print.Second = QStringLiteral("Дроссельные устройства:  ГВС дроссель/открытая");
    return d;
}

TResTableDecl PredGVSDros()
{
    TResTableDecl d = Table(
        "TPredGVSDrosForm", QStringLiteral("Результаты -> Предвключенная ГВС + ЗСО -> Дроссельные устройства"), 90);
    d.Code = 7;
    d.ShowHint = QStringLiteral("Показать объект на схеме");
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int) {
        Head(r, n, v, "Kol_N", "Diam_N");
        v[KolShG] = r.I("KolGVS_N");
        v[DiamShG] = r.D("DiamGVS_N");
        v[DrosNapShG] = r.D("NaporShGVS");
        v[KolShB] = r.I("KolB_N");
        v[DiamShB] = r.D("DiamB_N");
        v[DrosNapShB] = r.D("NaporShB");
        v[NaporVvodZSO] = r.D("NaVVodeZSO");
        Elevator(r, v, "_N");
        // What the heating keeps of its own input's head, whatever its sign.
        v[NaporSys] = v[NaporVvodZSO] - v[DrosNapEl] - v[DrosNapSh];
    };
    d.Columns = {ResCapColumn(kName, 128), ResCap2Column(kNazn, 75),
        Number(QStringLiteral("Напор на вводе в систему, м"), 46, NaporVvod, "%5.2f"),
        Whole(QStringLiteral("Коли- чество шайб ГВС"), 46, KolShG),
        Diameter(QStringLiteral("Диам. шайбы ГВС, мм"), 46, DiamShG),
        Number(QStringLiteral("Дрос. напор шайбой ГВС, м"), 46, DrosNapShG, "%6.2f"),
        Whole(QStringLiteral("Коли- чество шайб Байпасс"), 39, KolShB),
        Diameter(QStringLiteral("Диам. шайбы Байпасс, мм"), 46, DiamShB),
        Number(QStringLiteral("Дрос. напор шайбой Байпасс, м"), 46, DrosNapShB, "%6.2f"),
        Number(QStringLiteral("Напор на вводе в ЗСО, м"), 46, NaporVvodZSO, "%5.2f")};
    d.Columns += ElevatorColumns(true) + WasherTriple(46, 46, 46);
    d.Columns.append(Number(QStringLiteral("Напор в ЗСО, "), 46, NaporSys, "%4.2f"));
    Printed(d, true,
        {{kName, 0}, {QStringLiteral("Напор на вводе в систему, м"), 2}, {QStringLiteral("Коли- чество шайб ГВС"), 3},
            {QStringLiteral("Диам. шайбы ГВС, мм"), 4}, {QStringLiteral("Дрос. напор шайбой ГВС, м"), 5},
            {QStringLiteral("Коли- чество шайб Байпасс"), 6}, {QStringLiteral("Диам. шайбы Байпасс, мм"), 7},
            {QStringLiteral("Дрос. напор шайбой Байпасс, м"), 8}, {QStringLiteral("Напор на вводе в ЗСО, м"), 9},
            {QStringLiteral("Диаметр камеры смеше- ния, мм"), 10}, {QStringLiteral("Номер элева- тора"), 11},
            {QStringLiteral("Диам. сопла элева- тора, мм"), 12}, {QStringLiteral("Коэф. смеше- ния"), 13},
            {QStringLiteral("Дрос. напор элева- тором, м"), 14}, {QStringLiteral("Коли- чество шайб"), 15},
            {QStringLiteral("Диам. шайбы, мм"), 16}, {QStringLiteral("Дрос. напор шайбой, м"), 17},
            {QStringLiteral("Напор в ЗСО, м"), 18}});
    d.Print.HeaderBold = false; // but the name's
    d.Print.Preview = QStringLiteral("Дроссельные устройства: ГВС 1-ступ. предвкл. + ЗСО");
    d.Print.Second = QStringLiteral("Дроссельные устройства:  ГВС 1-ступ. предвкл. + Зав. сис. отопления");
    return d;
}

} // namespace

QList<TResTableDecl> DrosselTableDecls()
{
    return {DrosselElev(), DrosselNezav(), DrosselEl(), PredGVSDros(), Drossel()};
}
