// The result tables as declarations of the engine (ResultTable.h): the consumers by the kind of
// their heat-use system, the pipe sections of heating and cold-water networks, the recommended
// diameters.

#include "calc/results/ResultTable.h"

#include "losses/TempSchedule.h"
#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"

#include <array>
#include <cmath>

namespace {

using Cols = QList<TResColumn>;
using Groups = QList<TResHeaderGroup>;
const char* const N = ResFmt::N;
const char* const Heat = ResFmt::Heat;
const char* const T1 = "%.1f";
const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
// The order calculated, planned, actual is a contract: Triple pairs item i with value first + i,
// and the header titles lay the same three words over consecutive columns. Reordering this list
// without reordering the value enums would put the wrong caption over the numbers.
const QStringList kRPF = {QStringLiteral("Расчет"), QStringLiteral("План"), QStringLiteral("Факт")};
const QStringList kPF = {QStringLiteral("План"), QStringLiteral("Факт")};
const QStringList kPFlow = {QStringLiteral("план"), QStringLiteral("факт")};
const QStringList kRPFlow = {QStringLiteral("расчет"), QStringLiteral("план"), QStringLiteral("факт")};
const QStringList kPO = {QStringLiteral("Под."), QStringLiteral("Обр.")};
const QStringList kPOlow = {QStringLiteral("под."), QStringLiteral("обр.")};
// The lowercase twins of these lists go into the print headers, while the capitalised ones head
// the columns and panels on screen. A section table uses the start and end pair for columns 0 and
// 1.
const QStringList kNK = {QStringLiteral("Начальный"), QStringLiteral("Конечный")};
const QStringList kNKlow = {QStringLiteral("начальный"), QStringLiteral("конечный")};

// Actual over planned; -1 without a plan (0 where a table says so).
double Coef(double actual, double plan, double none = -1)
{
    // Only an exact zero counts as no plan. An actual flow of 12 against a plan of 10 gives 1.2,
    // while a plan of 0 returns none and avoids the division, so a caller that passes 0 for none
    // cannot tell a missing plan from an actual flow of 0.
    return plan != 0 ? actual / plan : none;
}

QString ConsumerName(const TResRowReader& r)
{
    return ResConsumerName(r);
}

// Three numbers of the row (calculated, planned, actual) into v[first..first + 2], times factor.
void Three(const TResRowReader& r, double* v, int first, std::array<const char*, 3> fields, double factor = 1)
{
    // The three targets are v[first], v[first + 1] and v[first + 2], so the enum of the table must
    // keep its calculated, planned and actual members adjacent and in that order. The factor
    // scales all three alike; flows leave it at 1 and loads pass the heat factor.
    for (int i = 0; i < 3; ++i)
        v[first + i] = r.D(fields[size_t(i)]) * factor;
}

// The id field is a parameter because the pre-connected hot water table takes its id from IdObj,
// while the other callers keep the default. Tip, the name and the purpose are read the same way
// for both.
void ConsumerHead(const TResRowReader& r, TResNode& n, const char* idField = "Id")
{
    n.Id = r.I(idField);
    n.Tip = r.I("Tip");
    n.Cap = ConsumerName(r);
    n.Cap2 = r.S("NaznCap");
}

// A consumer's name and the three flows of the row, with the coefficient of the actual flow over
// the planned one (none: the coefficient without a plan).
void ConsumerFlows(const TResRowReader& r, TResNode& n, double* v, int first, int koef, double none = -1)
{
    // Order matters here: the coefficient is computed from v, so the flows must already be stored.
    // With Rashod_P of 8 and Rashod_F of 12 the slot koef receives 1.5; the calculated flow takes
    // no part in it.
    ConsumerHead(r, n);
    Three(r, v, first, {"Rashod_R", "Rashod_P", "Rashod_F"});
    v[koef] = Coef(v[first + 2], v[first + 1], none);
}

// A section's end captions; a section inside a building ends at its system.
void SectionEnds(const TResRowReader& r, TResNode& n)
{
    // Id2D decides how the end caption is made, so it is read first, and Cap must be set before
    // Cap2 because the inside-building case reuses it. For Id2D of 0 the second caption is the
    // start caption, a space and the suffix made from Kusel; for Id2D of 1 or more it is the
    // caption of the end node.
    n.Id2D = r.I("Id2D");
    n.Cap = StartNodeCaption(r.DataSet());
    n.Cap2 = n.Id2D < 1 ? n.Cap + QLatin1Char(' ') + SystemSuffix(r.S("Kusel")) : EndNodeCaption(r.DataSet());
}

// An empty column still takes up an index. Header titles, totals, colours and print columns all
// address columns by number, so dropping a blank column would shift the numbers after it
// throughout the declaration.
TResColumn Blank(const QString& header, int width)
{
    return {header, width, Qt::AlignRight | Qt::AlignVCenter, [](const TResTreeModel&, int) { return QString(); }};
}

// Only a stored state of exactly 1 is shown, as a word; any other state leaves the cell empty. The
// lambda copies the value index because the declaration outlives this call.
TResColumn Closed(const QString& header, int width, int value)
{
    return {header, width, Qt::AlignCenter,
        [value](const TResTreeModel& m, int node) {
            return m.Value(node, value) == 1 ? QStringLiteral("закр") : QString();
        },
        false, value};
}

// The three columns of a flow or load (calculated, planned, actual).
Cols Triple(const QString& header, const QString& unit, int first, const char* format, QList<int> widths,
    Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter)
{
    // Column i takes the title kRPF[i], the width widths[i] and the value first + i, so widths
    // needs three entries. A placeholder such as {unit} may stand inside the header text; it is
    // passed on unchanged here.
    Cols r;
    for (int i = 0; i < 3; ++i)
        r.append(ResValueColumn(header + unit + kRPF[i], widths[i], first + i, format, align));
    return r;
}

Cols Pair(const QString& header, int first, const char* format, int w1, int w2,
    Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter, const QStringList& subs = kPF)
{
    // Both columns read neighbouring values, first and first + 1, so planned and actual (or supply
    // and return) must be adjacent in the enum. A caller that passes its own subtitles must give
    // two of them.
    return {ResValueColumn(header + subs[0], w1, first, format, align),
        ResValueColumn(header + subs[1], w2, first + 1, format, align)};
}

// Indexing the literal RPF gives the label endings, so the default prefix yields RasR, RasP and
// RasF for the values first to first + 2 under the columns col to col + 2. A table with two sets
// of flows needs a different prefix for each, since the form looks up the text of a total by its
// label name.
QList<TResTotal> FlowTotals(int first, int col, const char* prefix = "Ras")
{
    QList<TResTotal> r;
    for (int i = 0; i < 3; ++i)
        r.append({QLatin1String(prefix) + QLatin1Char("RPF"[i]), first + i, N, col + i});
    return r;
}

// The same scheme as the flow totals, but with the fixed names NagrR, NagrP and NagrF and the heat
// format. The names carry no prefix, so one table can have only one such set without repeating
// them.
QList<TResTotal> LoadTotals(int first, int col)
{
    QList<TResTotal> r;
    for (int i = 0; i < 3; ++i)
        r.append({QStringLiteral("Nagr") + QLatin1Char("RPF"[i]), first + i, Heat, col + i});
    return r;
}

// The header panel's first titles of a consumer table: name, purpose, the three flows.
Groups ConsumerGroups(const QString& flows = QStringLiteral("Расход теплоносителя, т/ч"))
{
    // Each entry is a title, the column it starts at and its subtitles. The flows start at 2 and
    // have three subtitles, so they cover columns 2 to 4 and the titles added by a caller go on
    // from column 5.
    return {{QStringLiteral("Наименование потребителя"), 0}, {QStringLiteral("Назначение"), 1}, {flows, 2, kRPF}};
}

// Taking the spreadsheet headings from the columns keeps the two in step: a column added or moved
// brings its heading along. Placeholders in the headers are copied as they are.
QStringList Headers(const Cols& cols)
{
    QStringList r;
    for (const TResColumn& c : cols)
        r.append(c.Header);
    return r;
}

// What every consumer table shares.
TResTableDecl ConsumerTable(const char* cls, const QString& caption, int code, int width)
{
    // The result is a starting point, and the callers change it afterwards. Some clear the unit
    // label, turn off the print summary or narrow what the show button looks for, so a new default
    // set here reaches the consumer tables that do not override it.
    TResTableDecl d;
    d.ClassName = cls;
    d.Caption = caption;
    d.Code = code;
    d.Width = width;
    d.Query = TResQuery::Consumers;
    d.Show = TResShow::ConsumerOrCTP;
    d.UnitLabel = QStringLiteral("Edinica");
    d.Sheet.Fit = {0};
    d.Print.Summary = true;
    return d;
}

// To be called after the columns are set, because the headings are copied from them at that
// moment. An earlier call would leave the list empty, and a later change of the columns would not
// reach the sheet.
void FinishConsumerSheet(TResTableDecl& d)
{
    d.Sheet.Headers = Headers(d.Columns);
}

// The trailing space separates the text from the subtitle that Triple appends. The declarations
// are built on first use from these strings, so the first call of ResTableDecls has to come after
// this file's static objects are initialised, that is, not from the constructor of a static object
// elsewhere.
const QString kTeplNagr = QStringLiteral("Тепл. нагр. {unit} ");
const QString kRashod = QStringLiteral("Расход теплонос. т/ч ");

// ---------------------------------------------------------------------------------------------
// Dependent heating

namespace Zav {
// Indexes into the value array of a row, not column numbers. R_r to R_f, Nagr_r to Nagr_f and each
// planned and actual pair must stay adjacent, because Three, Triple and Pair count on from the
// first of them. Count stays last, as it becomes ValueCount; a member added after it would lie
// outside the array.
enum {
    R_r,
    R_p,
    R_f,
    KoefSm,
    KoefGR,
    KoefTR,
    Temp_p,
    Temp_f,
    TempVhod_P,
    TempVhod_F,
    TVoda_P,
    TVoda_F,
    NaporPK,
    NaporOK,
    Napor,
    Nagr_r,
    Nagr_p,
    Nagr_f,
    Count
};
}

// The outlet temperature: never below the rooms', never below 0.
double OutletTemp(double outlet, double rooms)
{
    // An outlet of 15 with rooms at 18 gives 18; an outlet of -3 with rooms at -1 gives 0. The
    // inner maximum picks the warmer of the two and the outer one then cuts off values below zero.
    return std::max(0.0, std::max(outlet, rooms));
}

// The columns come out as 0 name, 1 purpose, 2 to 4 flows, 5 hydraulic coefficient, 6 mixing
// coefficient, 7 to 12 three temperature pairs, 13 to 15 heads, 16 to 18 loads and 19 thermal
// coefficient. The header panel, colours, totals and print list below are written against these
// numbers and must be adjusted together with them.
TResTableDecl PotrRes()
{
    using namespace Zav;
    TResTableDecl d = ConsumerTable(
        "TPotrResForm", QStringLiteral("Результаты -> Потребители (Зависимая система отопления)"), 1001, 1111);
    d.ZeroFlowField = "Rashod_F";
    d.ValueCount = Count;
    // Fills one consumer node. The shared helper goes first and sets the captions, the flows and
    // the hydraulic coefficient; the remaining steps add the temperatures, heads and loads. The
    // last parameter, the variant, does not matter in this table.
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int) {
        ConsumerFlows(r, n, v, R_r, KoefGR);
        // Loads are stored already multiplied by this factor, so the cells, the totals and the
        // print work on converted numbers without converting again. Flows, heads and temperatures
        // are not touched by it.
        const double h = TResRowReader::HeatFactor();
        v[KoefSm] = r.D("KoefSm");
        v[Temp_p] = r.D("Temper"), v[Temp_f] = r.D("Temp_f");
        v[TempVhod_P] = r.D("TempVhod_P"), v[TempVhod_F] = r.D("TempVhod_F");
        v[TVoda_P] = r.D("TVoda_P");
        // Uses the actual room temperature stored three lines above, so that assignment must come
        // first. The planned outlet is taken from the row as it is, without the lower limit.
        v[TVoda_F] = OutletTemp(r.D("TVoda_F"), v[Temp_f]);
        v[Napor] = r.D("Napor"), v[NaporPK] = r.D("NaporPK"), v[NaporOK] = r.D("NaporOK");
        Three(r, v, Nagr_r, {"Nagr", "Nagr_p", "Nagr_f"}, h);
        // The ratio of the converted loads equals the ratio of the raw ones, because the factor
        // cancels out. It must follow the loads: an actual 0.9 over a planned 1.2 gives 0.75, and
        // a planned load of 0 gives -1.
        v[KoefTR] = Coef(v[Nagr_f], v[Nagr_p]);
    };
    d.Columns = Cols {ResCapColumn(QStringLiteral("Наименование потребителя"), 136),
                    ResCap2Column(QStringLiteral("Назначение"), 70)} +
        Triple(kRashod, {}, R_r, N, {47, 46, 46}) +
        Cols {ResValueColumn(QStringLiteral("Коэф. гидрав. разрегул."), 42, KoefGR, N),
            TResColumn {QStringLiteral("Коэф. смешения"), 36, Qt::AlignRight | Qt::AlignVCenter,
                [](const TResTreeModel& m, int node) {
                    // A mixing coefficient of 0 or below is shown as an empty cell instead of a
                    // number; 2.2 is shown with one decimal. The stored value itself stays
                    // unchanged.
                    const double k = m.Value(node, KoefSm);
                    return k > 0 ? FormatResValue(k, "%.1f") : QString();
                },
                false, KoefSm}} +
        Pair(QStringLiteral("Темп. возд. в помещ., °С "), Temp_p, T1, 40, 39) +
        Pair(QStringLiteral("Темп. сетев. воды на вх., °С "), TempVhod_P, T1, 45, 47) +
        Pair(QStringLiteral("Темп. сетев. воды на вых., °С "), TVoda_P, T1, 45, 46) +
        Cols {ResValueColumn(QStringLiteral("Напор на входе, м"), 53, NaporPK, N, kLeft),
            ResValueColumn(QStringLiteral("Напор на выходе, м"), 53, NaporOK, N, kLeft),
            ResValueColumn(QStringLiteral("Располаг. перепад на вводе, м"), 45, Napor, N)} +
        Triple(kTeplNagr, {}, Nagr_r, Heat, {65, 65, 65}) +
        Cols {ResValueColumn(QStringLiteral("Коэф. тепл. разрегул."), 42, KoefTR, N)};
    // The start columns have to follow the column list: a title with two subtitles takes two
    // columns, so the room temperature at 7 is followed by the inlet at 9 and the outlet at 11.
    // The extra blanks and hyphens inside the words give the narrow titles places to wrap.
    d.HeaderPanel = ConsumerGroups() +
        Groups {{QStringLiteral("Коэф. гидрав. разре- гулиро- вания"), 5}, {QStringLiteral("Коэф. сме- ше- ния"), 6},
            {QStringLiteral("Темп-ра воздуха в помеще- нии, °С"), 7, kPF},
            {QStringLiteral("Температура сетевой воды на входе, °С"), 9, kPF},
            {QStringLiteral("Температура сетевой воды на выходе, °С"), 11, kPF},
            {QStringLiteral("Напор на входе, м"), 13}, {QStringLiteral("Напор на выходе, м"), 14},
            {QStringLiteral("Распо- лагае- мый перепад на вводе, м"), 15},
            {QStringLiteral("Тепловая нагрузка, {unit}"), 16, kRPF},
            {QStringLiteral("Коэф. тепло- вого разре- гулиро- вания"), 19}};
    // The first argument is the value index and the second the column that shows it. They are
    // different numberings: the coefficient is the member KoefGR of the enum but stands in column
    // 5 of the tree.
    d.Colours = ResCoefColours(KoefGR, 5);
    d.Totals = FlowTotals(R_r, 2) + LoadTotals(Nagr_r, 16);
    FinishConsumerSheet(d);
    d.Print.Preview = QStringLiteral("Результаты - Потребители: зависимые системы отопления");
    d.Print.Second = QStringLiteral("Потребители: зависимые системы отопления");
    // Left out of the print are the purpose (1), the mixing coefficient (6) and the inlet and
    // outlet heads (13 and 14), which leaves sixteen columns.
    d.Print.Columns = {0, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 15, 16, 17, 18, 19};
    // The numbers here count printed columns, not tree columns. The available head, tree column
    // 15, is the twelfth in the print list and so starts at 11; the loads follow at 12 and the
    // thermal coefficient at 15.
    d.Print.Header = {{QStringLiteral("Наименование"), 0}, {QStringLiteral("Расход теплоносителя, т/ч"), 1, kRPFlow},
        {QStringLiteral("Коэф. разре-гули-рова- ния"), 4},
        {QStringLiteral("Темп-ра воздуха в помещении, °С"), 5, kPFlow},
        {QStringLiteral("Темп-ра сетевой воды на входе, °С"), 7, kPFlow},
        {QStringLiteral("Темп-ра сетевой воды на выходе, °С"), 9, kPFlow},
        {QStringLiteral("Расп. перепад на вводе, м"), 11}, {QStringLiteral("Тепловая нагрузка, {unit}"), 12, kRPFlow},
        {QStringLiteral("Коэфф. тепл. разрег."), 15}};
    return d;
}

// ---------------------------------------------------------------------------------------------
// Hot water (parallel, two-stage mixed) and ventilation: one record

namespace Gvs {
// Serves both the hot water and the ventilation tables. The flow and load triples and the
// temperature pairs rely on their adjacent order, as the helpers address them by the first member
// only.
enum {
    R_r,
    R_p,
    R_f,
    KoefGR,
    Temp_p,
    Temp_f,
    TempVhod_P,
    TempVhod_F,
    TVoda_P,
    TVoda_F,
    Napor,
    Nagr_r,
    Nagr_p,
    Nagr_f,
    Count
};
}

// Builds what the two callers share; they add the captions and the print titles. The widths are
// read by position from 0 to 15, one for each column, so the list must hold sixteen numbers. The
// flag vent switches the wording and one source field, and coefNone is the coefficient shown when
// there is no planned flow.
TResTableDecl HotWaterLike(
    const char* cls, int code, int code2, const QString& tempHeader, QList<int> widths, double coefNone, bool vent)
{
    using namespace Gvs;
    TResTableDecl d = ConsumerTable(cls, QString(), code, 0);
    // One declaration stands for two result codes. The window's variant, 1 or 2, tells them apart,
    // and the fill function receives it as tag.
    d.Code2 = code2;
    d.FillOnShow = false;
    d.ValueCount = Count;
    // Both settings are captured by value: the function object is kept in the declaration and
    // called long after the parameters of this function are gone.
    d.Fill = [coefNone, vent](const TResRowReader& r, TResNode& n, double* v, int tag) {
        ConsumerFlows(r, n, v, R_r, KoefGR, coefNone);
        const double h = TResRowReader::HeatFactor();
        // Only the first ventilation variant reads Temp_vih. The second ventilation variant and
        // both hot water variants take the planned temperature from Temper, although the column is
        // the same.
        v[Temp_p] = vent && tag == 1 ? r.D("Temp_vih") : r.D("Temper");
        v[Temp_f] = r.D("Temp_f");
        v[TVoda_P] = r.D("TVoda_P"), v[TVoda_F] = r.D("TVoda_F");
        v[Napor] = r.D("Napor");
        Three(r, v, Nagr_r, {"Nagr", "Nagr_p", "Nagr_f"}, h);
    };
    // The inlet temperature keeps its two columns, 8 and 9, but they are blank in this table. They
    // hold the places that the header panel names, so the outlet starts at 10, the available head
    // stands at 12 and the loads start at 13.
    d.Columns = Cols {ResCapColumn(QStringLiteral("Наименование потребителя"), widths[0]),
                    ResCap2Column(QStringLiteral("Назначение"), widths[1])} +
        Triple(kRashod, {}, R_r, N, {widths[2], widths[3], widths[4]}) +
        Cols {ResValueColumn(QStringLiteral("Коэф. разрегул."), widths[5], KoefGR, N)} +
        Pair(tempHeader, Temp_p, T1, widths[6], widths[7]) +
        Cols {Blank(QStringLiteral("Темп. сетев. воды на вх., °С План"), widths[8]),
            Blank(QStringLiteral("Темп. сетев. воды на вх., °С Факт"), widths[9])} +
        Pair(QStringLiteral("Темп. сетев. воды на вых., °С "), TVoda_P, T1, widths[10], widths[11]) +
        Cols {ResValueColumn(QStringLiteral("Располаг. перепад на вводе, м"), widths[12], Napor, N)} +
        Triple(kTeplNagr, {}, Nagr_r, Heat, {widths[13], widths[14], widths[15]});
    d.HeaderPanel = ConsumerGroups() +
        Groups {{QStringLiteral("Коэф. разре- гулиро- вания"), 5},
            {vent ? QStringLiteral("Температура подаваемого воздуха, °С")
                  : QStringLiteral("Температура горячей воды, °С"),
                6, kPF},
            {vent ? QStringLiteral("Температура сетевой воды на входе,  °С")
                  : QStringLiteral("Температура сетевой воды на входе, °С"),
                8, kPF},
            {QStringLiteral("Температура сетевой воды на выходе, °С"), 10, kPF},
            {QStringLiteral("Распо- лагае- мый перепад на вводе, м"), 12},
            {vent ? QStringLiteral("Тепловая нагрузка, {unit}") : QStringLiteral("Тепловая нагрузка, {unit}"), 13,
                kRPF}};
    d.Colours = ResCoefColours(KoefGR, 5);
    d.Totals = FlowTotals(R_r, 2) + LoadTotals(Nagr_r, 13);
    FinishConsumerSheet(d);
    d.Print.SummaryLoadsOnly = true;
    // The purpose and the two blank inlet columns are left out, so thirteen columns are printed.
    // In the header below, the outlet pair therefore starts at 7, where the tree has it at 10.
    d.Print.Columns = {0, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15};
    d.Print.Header = {{QStringLiteral("Наименование"), 0}, {QStringLiteral("Расход теплоносителя, т/ч"), 1, kRPFlow},
        {QStringLiteral("Коэф. разре-гули-рова- ния"), 4},
        {vent ? QStringLiteral("Температура подаваемого воздуха, °С") : QStringLiteral("Темп-ра горячей воды, °С"), 5,
            kPFlow},
        {QStringLiteral("Темп-ра сетевой воды на выходе, °С"), 7, kPFlow},
        {QStringLiteral("Располаг. перепад на вводе, м"), 9},
        {QStringLiteral("Тепловая нагрузка, {unit}"), 10, kRPFlow}};
    return d;
}

// Passes 0 as the coefficient for a missing plan, unlike the ventilation table, which passes -1. A
// consumer with a planned flow of 0 thus gets 0 in the coefficient value here.
TResTableDecl GVSRes()
{
    TResTableDecl d = HotWaterLike("TGVSResForm", 1002, 1003, QStringLiteral("Температура горячей воды, °С "),
        {139, 69, 47, 46, 46, 42, 40, 39, 45, 47, 45, 46, 45, 65, 65, 62}, 0, false);
    d.Caption = QStringLiteral("Результаты -> Система ГВС параллельного включения");
    d.Print.Second = QStringLiteral("Потребители: Системы ГВС параллельного включения");
    // Composed from the print title, which has to be assigned first; swapping the two lines would
    // leave the preview caption with its prefix alone.
    d.Print.Preview = QStringLiteral("Результаты - ") + d.Print.Second;
    // The texts with the ending 2 belong to the second code, while the ones in Print belong to the
    // first. The second preview is again built from the title set just before it.
    d.Second2 = QStringLiteral("Потребители: Системы ГВС 2-ступенчатые смешанные");
    d.Preview2 = QStringLiteral("Результаты - ") + d.Second2;
    return d;
}

// The same layout as the hot water table with the vent flag set, which changes the titles of the
// temperature columns and the field of the planned air temperature in the first variant.
TResTableDecl VentRes()
{
    TResTableDecl d = HotWaterLike("TVentResForm", 1006, 1007, QStringLiteral("Темп. подаваемого воздуха, °С "),
        {140, 70, 47, 46, 46, 42, 40, 39, 47, 46, 45, 46, 45, 65, 65, 63}, -1, true);
    d.Caption = QStringLiteral("Результаты -> Система вентиляции с нагревом внутреннего воздуха");
    d.Print.Second = QStringLiteral("Потребители: системы вент. с нагревом внутр. воздуха");
    d.Print.Preview = QStringLiteral("Результаты - ") + d.Print.Second;
    d.Second2 = QStringLiteral("Потребители: системы вент. с нагревом наруж. воздуха");
    d.Preview2 = QStringLiteral("Результаты - ") + d.Second2;
    return d;
}

// ---------------------------------------------------------------------------------------------
// Independent heating

namespace Nzso {
// T2_P and T2_O must stay neighbours, as one Pair shows them as the supply and return of the
// second circuit. KoefGR and KoefTR stand alone and are always named explicitly.
enum {
    R_r,
    R_p,
    R_f,
    KoefGR,
    KoefTR,
    Temp_p,
    Temp_f,
    TVoda_P,
    TVoda_F,
    T2_P,
    T2_O,
    Napor,
    Nagr_r,
    Nagr_p,
    Nagr_f,
    Count
};
}

// Differs from the dependent heating table in its middle part: there is no mixing coefficient, the
// two inlet columns are blank, and the second circuit takes columns 13 and 14. The loads therefore
// start at 15 and the thermal coefficient stands at 18.
TResTableDecl PotrNZSORes()
{
    using namespace Nzso;
    TResTableDecl d = ConsumerTable(
        "TPotrNZSOResForm", QStringLiteral("Результаты -> Потребители (Независимая система отопления)"), 100110, 0);
    d.ZeroFlowField = "Rashod_F";
    d.ValueCount = Count;
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int) {
        ConsumerFlows(r, n, v, R_r, KoefGR);
        const double h = TResRowReader::HeatFactor();
        v[Temp_p] = r.D("Temper"), v[Temp_f] = r.D("Temp_f");
        v[TVoda_P] = r.D("TVoda_P");
        // Needs the room temperature from two lines above; the same lower limit applies as for
        // dependent heating.
        v[TVoda_F] = OutletTemp(r.D("TVoda_F"), v[Temp_f]);
        v[Napor] = r.D("Napor");
        // Both temperatures of the second circuit come from actual fields, Tau1_F under the supply
        // heading and Tau2_F under the return one. The ending of T2_P therefore does not mean a
        // planned value.
        v[T2_P] = r.D("Tau1_F"), v[T2_O] = r.D("Tau2_F");
        Three(r, v, Nagr_r, {"Nagr", "Nagr_p", "Nagr_f"}, h);
        v[KoefTR] = Coef(v[Nagr_f], v[Nagr_p]);
    };
    d.Columns = Cols {ResCapColumn(QStringLiteral("Наименование потребителя"), 139),
                    ResCap2Column(QStringLiteral("Назначение"), 78)} +
        Triple(kRashod, {}, R_r, N, {47, 46, 46}) +
        Cols {ResValueColumn(QStringLiteral("Коэф. гидрав. разрегул."), 42, KoefGR, N)} +
        Pair(QStringLiteral("Темп. возд. в помещ., °С "), Temp_p, T1, 40, 39) +
        Cols {Blank(QStringLiteral("Темп. сетев. воды на вх., °С План"), 45),
            Blank(QStringLiteral("Темп. сетев. воды на вх., °С Факт"), 47)} +
        Pair(QStringLiteral("Темп. сетев. воды на вых., °С "), TVoda_P, T1, 45, 46) +
        Cols {ResValueColumn(QStringLiteral("Располаг. перепад на вводе, м"), 45, Napor, N)} +
        Pair(QStringLiteral("Темп. воды во 2-ом  контуре, °С "), T2_P, T1, 45, 45, Qt::AlignRight | Qt::AlignVCenter,
            {QStringLiteral("Под"), QStringLiteral("Обр")}) +
        Triple(kTeplNagr, {}, Nagr_r, Heat, {56, 55, 55}) +
        Cols {ResValueColumn(QStringLiteral("Коэф. тепл. разрегул."), 41, KoefTR, N)};
    d.HeaderPanel = ConsumerGroups() +
        Groups {{QStringLiteral("Коэф. гидрав. разре- гулиро- вания"), 5},
            {QStringLiteral("Темп-ра воздуха в помеще- нии, °С"), 6, kPF},
            {QStringLiteral("Температура сетевой воды на входе, °С"), 8, kPF},
            {QStringLiteral("Температура сетевой воды на выходе, °С"), 10, kPF},
            {QStringLiteral("Распо- лагае- мый перепад на вводе, м"), 12},
            {QStringLiteral("Темп. воды во 2-ом  контуре, °С"), 13, {QStringLiteral("Под"), QStringLiteral("Обр")}},
            {QStringLiteral("Тепловая нагрузка, {unit}"), 15, kRPF},
            {QStringLiteral("Коэф. тепло- вого разре- гулиро- вания"), 18}};
    d.Colours = ResCoefColours(KoefGR, 5);
    d.Totals = FlowTotals(R_r, 2) + LoadTotals(Nagr_r, 15);
    FinishConsumerSheet(d);
    d.Print.Preview = QStringLiteral("Результаты - Потребители: Независимые системы отопления");
    d.Print.Second = QStringLiteral("Потребители: независимые системы отопления");
    // Skips the purpose (1) and the blank inlet columns (8 and 9). The second circuit, tree
    // columns 13 and 14, becomes print columns 10 and 11, which is where its title in the print
    // header starts.
    d.Print.Columns = {0, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    d.Print.Header = {{QStringLiteral("Наименование"), 0}, {QStringLiteral("Расход теплоносителя, т/ч"), 1, kRPFlow},
        {QStringLiteral("Коэф. разре-гули-рова- ния"), 4},
        {QStringLiteral("Темп-ра воздуха в помещении, °С"), 5, kPFlow},
        {QStringLiteral("Темп-ра сетевой воды на выходе, °С"), 7, kPFlow},
        {QStringLiteral("Располаг. перепад на вводе, м"), 9},
        {QStringLiteral("Темп. воды во 2-ом  контуре, °С"), 10, {QStringLiteral("под"), QStringLiteral("обр")}},
        {QStringLiteral("Тепловая нагрузка, {unit}"), 12, kRPFlow}, {QStringLiteral("Коэфф. тепл. разрег."), 15}};
    return d;
}

// ---------------------------------------------------------------------------------------------
// Open hot water

namespace Elev {
// Two triples of flows are kept apart: R for the hot water and Rc for the circulation. Each must
// stay contiguous, since the columns and the totals are generated from R_r and Rc_r alone.
enum {
    R_r,
    R_p,
    R_f,
    Rc_r,
    Rc_p,
    Rc_f,
    KoefGR,
    Temp_p,
    Temp_f,
    TempVhod_P,
    TempVhod_F,
    TVoda_P,
    TVoda_F,
    Napor,
    Nagr_r,
    Nagr_p,
    Nagr_f,
    Count
};
}

// The circulation flows take columns 5 to 7, so everything after them sits three places further
// than in the other hot water tables: the coefficient at 8, the available head at 15 and the loads
// from 16.
TResTableDecl ResGVSelev()
{
    using namespace Elev;
    TResTableDecl d =
        ConsumerTable("TResGVSelevForm", QStringLiteral("Результаты -> Потребители ГВС - открытая"), 1005, 0);
    d.ValueCount = Count;
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int) {
        // Only the captions and ids are taken from the shared helpers, because the flow fields
        // have other names here and the coefficient is not based on the first three flows.
        ConsumerHead(r, n);
        const double h = TResRowReader::HeatFactor();
        Three(r, v, R_r, {"RashodGVS_R", "RashodGVS_P", "RashodGVS_F"});
        Three(r, v, Rc_r, {"RashodCirk_R", "RashodCirk_P", "RashodCirk_F"});
        // The coefficient compares the circulation flows, not the hot water flows. With a planned
        // circulation of 2 and an actual one of 3 it is 1.5, whatever the consumption in columns 2
        // to 4 is.
        v[KoefGR] = Coef(v[Rc_f], v[Rc_p]);
        v[Temp_p] = r.D("TempGVS_P"), v[Temp_f] = r.D("TempGVS_F");
        v[TempVhod_P] = r.D("TempVhod_P"), v[TempVhod_F] = r.D("TempVhod_F");
        // In this query TempO_P and TempO_F supply the outlet water temperature. The sequential
        // hot water table shows fields of the same names as the air temperature in the rooms, so
        // they cannot be matched by name between tables.
        v[TVoda_P] = r.D("TempO_P"), v[TVoda_F] = r.D("TempO_F");
        v[Napor] = r.D("Napor");
        Three(r, v, Nagr_r, {"Nagr_r", "Nagr_p", "Nagr_f"}, h);
    };
    d.Columns = Cols {ResCapColumn(QStringLiteral("Наименование потребителя"), 125),
                    ResCap2Column(QStringLiteral("Назначение"), 67)} +
        Triple(kRashod, {}, R_r, N, {47, 46, 46}, kLeft) +
        Triple(QStringLiteral("Расход теплонос. цирк. "), {}, Rc_r, N, {47, 46, 46}, kLeft) +
        Cols {ResValueColumn(QStringLiteral("Коэф. гидрав. разрегул."), 42, KoefGR, N, kLeft)} +
        Pair(QStringLiteral("Темп. горяч. воды, °С "), Temp_p, T1, 40, 39, kLeft) +
        Pair(QStringLiteral("Темп. сетев. воды на вх., °С "), TempVhod_P, T1, 46, 48, kLeft) +
        Pair(QStringLiteral("Темп. сетев. воды на вых., °С "), TVoda_P, T1, 45, 46, kLeft) +
        Cols {ResValueColumn(QStringLiteral("Располаг. перепад на вводе, м"), 45, Napor, N, kLeft)} +
        Triple(kTeplNagr, {}, Nagr_r, Heat, {65, 65, 65}, kLeft);
    d.HeaderPanel = ConsumerGroups(QStringLiteral("Расход теплоносителя ГВС, т/ч")) +
        Groups {{QStringLiteral("Расход теплоносителя циркуляционный, т/ч"), 5, kRPF},
            {QStringLiteral("Коэф. гидрав. разре- гулиро- вания"), 8},
            {QStringLiteral("Темп-ра из смесит., °С"), 9, kPF},
            {QStringLiteral("Температура сетевой воды на входе, °С"), 11, kPF},
            {QStringLiteral("Температура сетевой воды на выходе, °С"), 13, kPF},
            {QStringLiteral("Распо- лагае- мый перепад на вводе, м"), 15},
            {QStringLiteral("Тепловая нагрузка, {unit} (включая нагрузку п/сушителя)"), 16, kRPF}};
    d.Colours = ResCoefColours(KoefGR, 8);
    // The prefix CRas keeps the labels of the circulation totals apart from RasR, RasP and RasF of
    // the hot water flows.
    d.Totals = FlowTotals(R_r, 2) + FlowTotals(Rc_r, 5, "CRas") + LoadTotals(Nagr_r, 16);
    FinishConsumerSheet(d);
    d.Print.Preview = QStringLiteral("Результаты - Потребители: ГВС-дроссель/открытая");
    d.Print.Second = QStringLiteral("Потребители: ГВС - дроссель/открытая");
    d.Print.SummaryLoadsOnly = true;
    // Left out are the purpose (1) and the inlet temperatures (11 and 12). The outlet pair, tree
    // columns 13 and 14, is printed as 10 and 11, and the loads start at 13 instead of 16.
    d.Print.Columns = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16, 17, 18};
    d.Print.Header = {{QStringLiteral("Наименование потребителя"), 0},
        {QStringLiteral("Расход теплоносителя т/ч"), 1, kRPF},
        {QStringLiteral("Расход теплоносителя циркуляционный т/ч"), 4, kRPF},
        {QStringLiteral("Коэф. гидрав. разре- гулиро- вания"), 7},
        {QStringLiteral("Темп-ра из смеси- теля, °С"), 8, kPF},
        {QStringLiteral("Температура сетевой воды на выходе, °С"), 10, kPF},
        {QStringLiteral("Распо- лагае- мый перепад на вводе, м"), 12},
        {QStringLiteral("Тепловая нагрузка, {unit}"), 13, kRPF}};
    return d;
}

// ---------------------------------------------------------------------------------------------
// Two-stage sequential hot water with dependent heating

namespace Posl {
// Only the members up to Napor appear as tree columns. The ones from TempGV_p on are reached
// through the detail panel, the extra sheet columns and the additional print lines, all of which
// use these indexes.
enum {
    R_r,
    R_p,
    R_f,
    KoefGR,
    TVoda_P,
    TVoda_F,
    Napor,
    TempGV_p,
    TempGV_f,
    GNagr_r,
    GNagr_p,
    GNagr_f,
    TempV_p,
    TempV_f,
    ONagr_r,
    ONagr_p,
    ONagr_f,
    Count
};
}

// The line of the report's additional information: a caption and labelled values.
QString InfoLine(
    const TResTreeModel& m, int node, const QString& caption, QList<QPair<QString, int>> values, const char* format)
{
    // A space goes before each label and each value, so the caption must not end with one. The
    // caption for hot water with 60 planned and 55 actual ends in "план: 60.0 факт: 55.0". With an
    // empty caption the line starts with a space.
    QString s = caption;
    for (const auto& [label, value] : values)
        s += QLatin1Char(' ') + label + QLatin1Char(' ') + FormatResValue(m.Value(node, value), format);
    return s;
}

// A consumer has two systems here, too many values for the columns. The tree shows the common
// flow, the outlet and the head in columns 0 to 10, and the temperatures and loads of each system
// go to the detail panel, the sheet and the print separately.
TResTableDecl GVSpOtopRes()
{
    using namespace Posl;
    TResTableDecl d = ConsumerTable("TGVSpOtopResForm",
        QStringLiteral("Результаты -> ГВС 2-ступенчатая последовательная + Зав. система отопления"), 1008, 0);
    d.MinHeight = 395;
    d.ZeroFlowField = "Rashod_F";
    d.UnitLabel.clear();
    d.ValueCount = Count;
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int) {
        ConsumerFlows(r, n, v, R_r, KoefGR);
        const double h = TResRowReader::HeatFactor();
        // The network water outlet is read from the TempVih fields, because in this query the
        // TempO fields carry the room temperature stored further down.
        v[TVoda_P] = r.D("TempVih_P"), v[TVoda_F] = r.D("TempVih_F");
        v[Napor] = r.D("Napor");
        v[TempGV_p] = r.D("TempGVS_P"), v[TempGV_f] = r.D("TempGVS_F");
        Three(r, v, GNagr_r, {"NagrGVS_R", "NagrGVS_P", "NagrGVS_F"}, h);
        v[TempV_p] = r.D("TempO_P"), v[TempV_f] = r.D("TempO_F");
        Three(r, v, ONagr_r, {"NagrO_R", "NagrO_P", "NagrO_F"}, h);
    };
    d.Columns = Cols {ResCapColumn(QStringLiteral("Наименование потребителя"), 139),
                    ResCap2Column(QStringLiteral("Назначение"), 70)} +
        Triple(kRashod, {}, R_r, N, {47, 46, 46}) +
        Cols {ResValueColumn(QStringLiteral("Коэф. гидрав. разрегул."), 42, KoefGR, N),
            Blank(QStringLiteral("Темп. сетев. воды на входе, °С План"), 46),
            Blank(QStringLiteral("Темп. сетев. воды на входе, °С Факт"), 47)} +
        Pair(QStringLiteral("Темп. сетев. воды на выходе, °С "), TVoda_P, T1, 39, 39) +
        Cols {ResValueColumn(QStringLiteral("Располаг. перепад на вводе, м"), 45, Napor, N)};
    d.HeaderPanel = ConsumerGroups() +
        Groups {{QStringLiteral("Коэф. раз- регу- лиро- ва- ния"), 5},
            {QStringLiteral("Температура сетевой воды на входе, °С"), 6, kPF},
            {QStringLiteral("Температура сетевой воды на выходе, °С"), 8, kPF},
            {QStringLiteral("Распо- лагае- мый перепад на вводе, м"), 10}};
    d.Colours = ResCoefColours(KoefGR, 5);
    d.Totals = FlowTotals(R_r, 2);
    const QList<TResDetailValue> none;
    // Each box has a title, a name and lines; a line has a caption and its values, and a value has
    // a label, an index, a format and a name. The form finds the text of a value by that last
    // name, so the names must be unique across both boxes.
    d.Detail = {{QStringLiteral(" Система ГВС "), QStringLiteral("GVSGB"),
                    {{QStringLiteral("Температура горячей воды, °С"),
                         {{QStringLiteral("план"), TempGV_p, T1, QStringLiteral("TempGVpEdit")},
                             {QStringLiteral("факт"), TempGV_f, T1, QStringLiteral("TempGVfEdit")}}},
                        {QStringLiteral("Тепловая нагрузка, {unit}"),
                            {{QStringLiteral("расчет"), GNagr_r, Heat, QStringLiteral("GNagrREdit")},
                                {QStringLiteral("план"), GNagr_p, Heat, QStringLiteral("GNagrPEdit")},
                                {QStringLiteral("факт"), GNagr_f, Heat, QStringLiteral("GNagrFEdit")}}}}},
        {QStringLiteral(" Система отопления "), QStringLiteral("OtopGB"),
            {{QStringLiteral("Темп-ра воздуха в помещении, °С"),
                 {{QStringLiteral("план"), TempV_p, T1, QStringLiteral("TempVpEdit")},
                     {QStringLiteral("факт"), TempV_f, T1, QStringLiteral("TempVfEdit")}}},
                {QStringLiteral("Тепловая нагрузка, {unit}"),
                    {{QStringLiteral("расчет"), ONagr_r, Heat, QStringLiteral("ONagrREdit")},
                        {QStringLiteral("план"), ONagr_p, Heat, QStringLiteral("ONagrPEdit")},
                        {QStringLiteral("факт"), ONagr_f, Heat, QStringLiteral("ONagrFEdit")}}}}}};
    // Written out by hand, not taken from the columns, so a change to the eleven tree columns has
    // to be repeated here in the same order. The blank inlet columns keep their headings too.
    d.Sheet.Headers = {QStringLiteral("Наименование потребителя"), QStringLiteral("Назначение"),
        kRashod + QStringLiteral("Расчет"), kRashod + QStringLiteral("План"), kRashod + QStringLiteral("Факт"),
        QStringLiteral("Коэф. гидрав. разрегул."), QStringLiteral("Темп. сетев. воды на входе, °С План"),
        QStringLiteral("Темп. сетев. воды на входе, °С Факт"), QStringLiteral("Темп. сетев. воды на выходе, °С План"),
        QStringLiteral("Темп. сетев. воды на выходе, °С Факт"), QStringLiteral("Располаг. перепад на вводе, м")};
    d.Sheet.RawFrom = 2;
    // These ten values have no tree column, so the sheet adds them with headings of their own.
    // Each format matches the one used for the same value in the detail panel.
    d.Sheet.Extra = {{QStringLiteral("Темп. горячей воды, °С План"), TempGV_p, T1},
        {QStringLiteral("Темп. горячей воды, °С Факт"), TempGV_f, T1},
        {QStringLiteral("Тепл. нагр. ГВС {unit} Расчет"), GNagr_r, Heat},
        {QStringLiteral("Тепл. нагр. ГВС {unit} План"), GNagr_p, Heat},
        {QStringLiteral("Тепл. нагр. ГВС {unit} Факт"), GNagr_f, Heat},
        {QStringLiteral("Темп. воздуха в помещении, °С План"), TempV_p, T1},
        {QStringLiteral("Темп. воздуха в помещении, °С Факт"), TempV_f, T1},
        {QStringLiteral("Тепл. нагр. Отоп {unit} Расчет"), ONagr_r, Heat},
        {QStringLiteral("Тепл. нагр. Отоп {unit} План"), ONagr_p, Heat},
        {QStringLiteral("Тепл. нагр. Отоп {unit} Факт"), ONagr_f, Heat}};
    d.Print.Summary = false;
    d.Print.Preview = QStringLiteral("Результаты -> ГВС 2-ступ. послед. + ЗСО");
    d.Print.Second = QStringLiteral("Потребители: ГВС 2-ступ. посл. + Зав. сис. отопления");
    // Drops the purpose and the blank inlet pair; the outlet pair, tree columns 8 and 9, then
    // starts at print position 5 and the available head falls on 7.
    d.Print.Columns = {0, 2, 3, 4, 5, 8, 9, 10};
    d.Print.Header = {{QStringLiteral("Наименование"), 0}, {QStringLiteral("Расход теплоносителя, т/ч"), 1, kRPFlow},
        {QStringLiteral("Коэф. разре-гули-рова- ния"), 4},
        {QStringLiteral("Темп-ра сетевой воды на выходе, °С"), 5, kPFlow},
        {QStringLiteral("Располаг. перепад на вводе, м"), 7}};
    // Returns four lines for a node: temperatures and loads of the hot water, then the same for
    // the heating. The loads are read from the stored values, which are already converted to the
    // unit that the text names.
    d.Print.Additional = [](const TResTreeModel& m, int node) {
        // The placeholder is resolved when the lines are made, not when the declaration is built,
        // so the text can follow a change of unit although the declarations exist only once.
        const QString load =
            QStringLiteral("Тепловая нагрузка, ") + ResText(QStringLiteral("{unit}")) + QLatin1Char(':');
        return QStringList {QStringLiteral("система ГВС: ") +
                InfoLine(m, node, QStringLiteral("Температура гор. воды, °С"),
                    {{QStringLiteral("план:"), TempGV_p}, {QStringLiteral("факт:"), TempGV_f}}, T1),
            InfoLine(m, node, load,
                {{QStringLiteral("р:"), GNagr_r}, {QStringLiteral("п:"), GNagr_p}, {QStringLiteral("ф:"), GNagr_f}},
                Heat),
            QStringLiteral("система Отопления: ") +
                InfoLine(
                    m, node, QString(), {{QStringLiteral("план:"), TempV_p}, {QStringLiteral("факт:"), TempV_f}}, T1),
            InfoLine(m, node, load,
                {{QStringLiteral("р:"), ONagr_r}, {QStringLiteral("п:"), ONagr_p}, {QStringLiteral("ф:"), ONagr_f}},
                Heat)};
    };
    (void)none;
    return d;
}

// ---------------------------------------------------------------------------------------------
// One-stage pre-connected hot water with dependent heating

namespace Pred {
// Members with G belong to the hot water and those with O to the heating. The planned and actual
// members of a pair and the three members of a load are addressed through the first one, so new
// entries must not be put between them.
enum {
    Napor,
    RG_r,
    RG_p,
    RG_f,
    TrebTempG_p,
    TrebTempG_f,
    KoefGRG,
    TempVhG_p,
    TempVhG_f,
    TempVihG_p,
    TempVihG_f,
    GNagr_r,
    GNagr_p,
    GNagr_f,
    RO_r,
    RO_p,
    RO_f,
    TrebTempO_p,
    TrebTempO_f,
    KoefGRO,
    TempVhO_p,
    TempVhO_f,
    TempVihO_p,
    TempVihO_f,
    ONagr_r,
    ONagr_p,
    ONagr_f,
    Sum_r,
    Sum_p,
    Sum_f,
    Count
};
}

// Hot water and heating each have their own flows and coefficient: columns 2 to 5 for the first
// and 6 to 9 for the second, followed by two pairs of required temperatures and the available head
// at 14. Loads, inlets and outlets are shown outside the tree.
TResTableDecl ResPredGVS()
{
    using namespace Pred;
    TResTableDecl d = ConsumerTable("TResPredGVSForm",
        QStringLiteral("Результаты -> ГВС 1-ступенчатая предвключенная + Зав. система отопления"), 1009, 0);
    // The rows of this query are identified by IdObj. The fill function passes the same name when
    // it reads the node's id, and the two must agree.
    d.IdField = QStringLiteral("IdObj");
    d.UnitLabel.clear();
    d.ShowHint = QStringLiteral("Показать объект на схеме");
    d.ValueCount = Count;
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int) {
        ConsumerHead(r, n, "IdObj");
        const double h = TResRowReader::HeatFactor();
        Three(r, v, RG_r, {"RashodGVS_R", "RashodGVS_P", "RashodGVS_F"});
        // Each system is judged by its own flows, so the two coefficients can point in different
        // directions: 6 over 5 gives 1.2 for the hot water while 8 over 10 gives 0.8 for the
        // heating.
        v[KoefGRG] = Coef(v[RG_f], v[RG_p]);
        Three(r, v, RO_r, {"RashodO_R", "RashodO_P", "RashodO_F"});
        v[KoefGRO] = Coef(v[RO_f], v[RO_p]);
        v[TrebTempG_p] = r.D("TempGVS"), v[TrebTempG_f] = r.D("TempGVS_F");
        v[TrebTempO_p] = r.D("TempO"), v[TrebTempO_f] = r.D("TempO_F");
        v[Napor] = r.D("Napor");
        // The hot water's planned inlet follows the schedule at the current outdoor temperature.
        v[TempVhG_p] = CurTvod_p;
        v[TempVhG_f] = r.D("TempVhod");
        // Only the actual outlets are held at 0 or above; the planned ones are stored as read.
        // Unlike in the heating tables, the room temperature sets no lower limit here.
        v[TempVihG_p] = r.D("TVodaGVS_P"), v[TempVihG_f] = std::max(0.0, r.D("TVodaGVS_F"));
        v[TempVihO_p] = r.D("TVodaO_P"), v[TempVihO_f] = std::max(0.0, r.D("TVodaO_F"));
        Three(r, v, GNagr_r, {"NagrGVS", "NagrGVS_P", "NagrGVS_F"}, h);
        Three(r, v, ONagr_r, {"NagrO", "NagrO_P", "NagrO_F"}, h);
        // Adds the raw fields and converts the sum once, which equals the sum of the two converted
        // loads: 0.3 and 0.5 give 0.8 times the factor. These sums have no column or detail value;
        // they are there for the totals.
        v[Sum_r] = (r.D("NagrGVS") + r.D("NagrO")) * h;
        v[Sum_p] = (r.D("NagrGVS_P") + r.D("NagrO_P")) * h;
        v[Sum_f] = (r.D("NagrGVS_F") + r.D("NagrO_F")) * h;
    };
    d.Columns = Cols {ResCapColumn(QStringLiteral("Наименование потребителя"), 125),
                    ResCap2Column(QStringLiteral("Назначение"), 72)} +
        Triple(QStringLiteral("Расход теплонос. ГВС т/ч "), {}, RG_r, N, {47, 46, 46}) +
        Cols {ResValueColumn(QStringLiteral("Коэф. гидрав. разрегул. ГВС"), 42, KoefGRG, N)} +
        Triple(QStringLiteral("Расход теплонос. Отопление т/ч "), {}, RO_r, N, {46, 47, 46}) +
        Cols {ResValueColumn(QStringLiteral("Коэф. гидрав. разрегул. Отопление"), 42, KoefGRO, N)} +
        Pair(QStringLiteral("Треб. темп. ГВС т/ч "), TrebTempG_p, T1, 40, 39) +
        Pair(QStringLiteral("Треб. темп. Отопление т/ч "), TrebTempO_p, T1, 39, 40) +
        Cols {ResValueColumn(QStringLiteral("Располаг. перепад на вводе, м"), 43, Napor, N)};
    d.HeaderPanel = ConsumerGroups(QStringLiteral("Расход теплоносителя ГВС, т/ч")) +
        Groups {{QStringLiteral("Коэф. разре- гулиро- вания ГВС"), 5},
            {QStringLiteral("Расход теплоносителя отопление, т/ч"), 6, kRPF},
            {QStringLiteral("Коэф. разре- гулиро- вания отоп."), 9},
            {QStringLiteral("Требуемая температура ГВС, °С"), 10, kPF},
            {QStringLiteral("Требуемая температура отопление,  °С"), 12, kPF},
            {QStringLiteral("Распо- лагае- мый перепад на вводе, м"), 14}};
    // The prefixes RasG and RasO give six distinct flow labels, RasGR to RasGF and RasOR to RasOF.
    // The load totals are taken from the sums, so they cover hot water and heating together.
    d.Totals = FlowTotals(RG_r, 2, "RasG") + FlowTotals(RO_r, 6, "RasO") + LoadTotals(Sum_r, -1);
    // Makes one detail line from consecutive values. The name of a value is the given stem with
    // its position, so the stem GNagr with three labels gives GNagr0, GNagr1 and GNagr2 for the
    // values first to first + 2.
    const auto line = [](const QString& caption, const QStringList& labels, int first, const char* f, const char* n) {
        TResDetailLine l {caption, {}};
        for (int i = 0; i < int(labels.size()); ++i)
            l.Values.append({labels[i], first + i, f, QString::fromLatin1(n) + QString::number(i)});
        return l;
    };
    // Three boxes, each with a hot water and a heating line. The stems passed to the helper must
    // differ from line to line, otherwise two values would share a name and could not be told
    // apart in a lookup.
    d.Detail = {{QStringLiteral("Температура сетевой воды на входе, °С"), QStringLiteral("TempVhGB"),
                    {line(QStringLiteral("ГВС"), kPF, TempVhG_p, T1, "TempVhG"),
                        line(QStringLiteral("Отопление"), kPF, TempVhO_p, T1, "TempVhO")}},
        {QStringLiteral("Тепловая нагрузка, {unit}"), QStringLiteral("NagrGB"),
            {line(QStringLiteral("ГВС"), kRPF, GNagr_r, Heat, "GNagr"),
                line(QStringLiteral("Отопление"), kRPF, ONagr_r, Heat, "ONagr")},
            true},
        {QStringLiteral("Температура сетевой воды на выходе, °С"), QStringLiteral("TempVihGB"),
            {line(QStringLiteral("ГВС"), kPF, TempVihG_p, T1, "TempVihG"),
                line(QStringLiteral("Отопление"), kPF, TempVihO_p, T1, "TempVihO")}}};
    d.Sheet.Headers = Headers(d.Columns);
    d.Sheet.RawFrom = 2;
    d.Sheet.ExtraOnSources = true;
    // Inlets, outlets and loads that the tree does not show, in the grouping of the detail boxes
    // but with the loads last. The headings stand beside their indexes, so an entry can be moved
    // without touching anything else.
    d.Sheet.Extra = {{QStringLiteral("Темп. сетев. воды на входе ГВС, °С План"), TempVhG_p, T1},
        {QStringLiteral("Темп. сетев. воды на входе ГВС, °С Факт"), TempVhG_f, T1},
        {QStringLiteral("Темп. сетев. воды на входе Отопление, °С План"), TempVhO_p, T1},
        {QStringLiteral("Темп. сетев. воды на входе Отопление, °С Факт"), TempVhO_f, T1},
        {QStringLiteral("Темп. сетев. воды на выходе ГВС, °С План"), TempVihG_p, T1},
        {QStringLiteral("Темп. сетев. воды на выходе ГВС, °С Факт"), TempVihG_f, T1},
        {QStringLiteral("Темп. сетев. воды на выходе Отопление, °С План"), TempVihO_p, T1},
        {QStringLiteral("Темп. сетев. воды на выходе Отопление, °С Факт"), TempVihO_f, T1},
        {QStringLiteral("Тепловая нагрузка ГВС, {unit}, Расчет"), GNagr_r, Heat},
        {QStringLiteral("Тепловая нагрузка ГВС, {unit}, План"), GNagr_p, Heat},
        {QStringLiteral("Тепловая нагрузка ГВС, {unit}, Факт"), GNagr_f, Heat},
        {QStringLiteral("Тепловая нагрузка Отопление, {unit}, Расчет"), ONagr_r, Heat},
        {QStringLiteral("Тепловая нагрузка Отопление, {unit}, План"), ONagr_p, Heat},
        {QStringLiteral("Тепловая нагрузка Отопление, {unit}, Факт"), ONagr_f, Heat}};
    d.Print.Summary = false;
    d.Print.Preview = QStringLiteral("Результаты -> ГВС 1-ступ. предвкл. + ЗСО");
    d.Print.Second = QStringLiteral("Потребители: ГВС 1-ступ. предвкл. + Зав. сис. отопления");
    // Only the purpose is left out, so from tree column 2 on a print position is the tree column
    // minus one: the heating flows at 6 print at 5 and the head at 14 prints at 13.
    d.Print.Columns = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    d.Print.Header = {{QStringLiteral("Наименование"), 0},
        {QStringLiteral("Расход теплоносителя ГВС , т/ч"), 1, kRPFlow},
        {QStringLiteral("Коэф. разре-гулиро-вания ГВС"), 4},
        {QStringLiteral("Расход теплоносителя Отопл. , т/ч"), 5, kRPFlow},
        {QStringLiteral("Коэф. разре-гулиро-вания Отопл."), 8},
        {QStringLiteral("Требуемая темп. ГВС ,  °С"), 9, {QStringLiteral("план"), QStringLiteral("факт.")}},
        {QStringLiteral("Требуемая темп. Отопл. ,  °С"), 11, {QStringLiteral("план"), QStringLiteral("факт.")}},
        {QStringLiteral("Распол. перепад на вводе, м"), 13}};
    d.Print.AdditionalOnSources = true;
    // Produces three lines, each joining the hot water and the heating part into one string with a
    // semicolon. The two small helpers below list the labels for a pair and for a triple from the
    // first index.
    d.Print.Additional = [](const TResTreeModel& m, int node) {
        const QString load =
            QStringLiteral("Тепловая нагрузка, ") + ResText(QStringLiteral("{unit}")) + QLatin1Char(':');
        const QList<QPair<QString, int>> none;
        const auto pf = [](int first) {
            return QList<QPair<QString, int>> {{QStringLiteral("план:"), first}, {QStringLiteral("факт:"), first + 1}};
        };
        const auto rpf = [](int first) {
            return QList<QPair<QString, int>> {
                {QStringLiteral("р:"), first}, {QStringLiteral("п:"), first + 1}, {QStringLiteral("ф:"), first + 2}};
        };
        (void)none;
        return QStringList {
            InfoLine(m, node, QStringLiteral("Температура сетевой воды на входе, °С ГВС:"), pf(TempVhG_p), T1) +
                InfoLine(m, node, QStringLiteral("; Отопл.:"), pf(TempVhO_p), T1),
            InfoLine(m, node, QStringLiteral("Температура сетевой воды на выходе, °С ГВС:"), pf(TempVihG_p), T1) +
                InfoLine(m, node, QStringLiteral("; Отопл.:"), pf(TempVihO_p), T1),
            InfoLine(m, node, load + QStringLiteral(" ГВС"), rpf(GNagr_r), Heat) +
                InfoLine(m, node, QStringLiteral("; Отопл."), rpf(ONagr_r), Heat)};
    };
    return d;
}

// ---------------------------------------------------------------------------------------------
// Cold water consumers

namespace Hol {
// There is no planned flow in this table, only a calculated and an actual one, so the helpers for
// triples do not fit. VisGeo and NaporRel are derived from the other members after the row has
// been read.
enum { R_r, R_f, KoefGR, Napor, Visota, Geo, VisGeo, NaporRel, Count };
}

// A cold water consumer is described by heads and heights, without loads or temperatures. The
// eight columns are, in order, the name, two flows, the coefficient, the absolute head, the height
// with ground level, the relative head and the height of the building.
TResTableDecl PotrHolRes()
{
    using namespace Hol;
    TResTableDecl d = ConsumerTable("TPotrHolResForm", QStringLiteral("Результаты -> Потребители (ХВС)"), 10114, 0);
    d.UnitLabel.clear();
    d.Show = TResShow::Consumer;
    d.ValueCount = Count;
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int) {
        ConsumerHead(r, n);
        // The shared helper has just filled the purpose. It is cleared again because column 1 here
        // is a flow and nothing in this table shows a purpose.
        n.Cap2.clear();
        v[R_r] = r.D("Rashod_R"), v[R_f] = r.D("Rashod_F");
        // Without a plan the actual flow is compared with the calculated one: 9 of 10 gives 0.9,
        // and a calculated flow of 0 gives -1.
        v[KoefGR] = Coef(v[R_f], v[R_r]);
        v[Napor] = r.D("Napor"), v[Geo] = r.D("Geo"), v[Visota] = r.D("Visota");
        // Two views of the same comparison. With ground at 120 m, a building of 15 m and an
        // absolute head of 160 m, the absolute head 160 is set against 135 and the relative head
        // 40 against 15; the surplus is 25 m either way.
        v[VisGeo] = v[Visota] + v[Geo];
        v[NaporRel] = v[Napor] - v[Geo];
    };
    d.Columns = {ResCapColumn(QStringLiteral("Наименование потребителя"), 173),
        ResValueColumn(kRashod + QStringLiteral("Расчет"), 70, R_r, N),
        ResValueColumn(kRashod + QStringLiteral("Факт"), 70, R_f, N),
        ResValueColumn(QStringLiteral("Коэф. гидрав. разрегул."), 58, KoefGR, N),
        ResValueColumn(QStringLiteral("Напор на вводе абс., м"), 62, Napor, N),
        ResValueColumn(QStringLiteral("Высота здания + геодезия, м"), 62, VisGeo, N),
        ResValueColumn(QStringLiteral("Напор на вводе относ., м"), 62, NaporRel, N),
        ResValueColumn(QStringLiteral("Высота здания, м"), 62, Visota, N)};
    d.HeaderPanel = {{QStringLiteral("Наименование потребителя"), 0},
        {QStringLiteral("Расход, т/ч"), 1, {QStringLiteral("Расчет"), QStringLiteral("Факт")}},
        {QStringLiteral("Коэф. гидрав. разре- гулиро- вания"), 3}, {QStringLiteral("Напор на вводе абс., м"), 4},
        {QStringLiteral("Высота здания + геодезия, м"), 5}, {QStringLiteral("Напор на вводе относ., м"), 6},
        {QStringLiteral("Высота здания, м"), 7}};
    d.Colours = ResCoefColours(KoefGR, 3);
    // Listed by hand because FlowTotals makes three entries and would name the second one after
    // the plan, while here the second value is the actual flow.
    d.Totals = {{QStringLiteral("RasR"), R_r, N, 1}, {QStringLiteral("RasF"), R_f, N, 2}};
    FinishConsumerSheet(d);
    d.Print.Landscape = false;
    d.Print.WithTime = true;
    d.Print.Preview = QStringLiteral("Результаты - Потребители: Холодное водоснабжение");
    d.Print.Second = QStringLiteral("Потребители: Холодное водоснабжение");
    // Everything is printed in tree order, so in this table the positions in the print header and
    // in the header panel are the same.
    d.Print.Columns = {0, 1, 2, 3, 4, 5, 6, 7};
    d.Print.Header = {{QStringLiteral("Наименование"), 0},
        {QStringLiteral("Расход теплоносителя, т/ч"), 1, {QStringLiteral("расчет"), QStringLiteral("факт")}},
        {QStringLiteral("Коэф. разрегу- лирова- ния"), 3}, {QStringLiteral("Напор на вводе абс., м"), 4},
        {QStringLiteral("Высота здания + геодезия, м"), 5}, {QStringLiteral("Напор на вводе относ., м"), 6},
        {QStringLiteral("Высота здания, м"), 7}};
    return d;
}

// ---------------------------------------------------------------------------------------------
// Pipe sections of a heating network

namespace Uch {
// The endings P and O mark the supply and return pipe. Each such pair must stay adjacent, because
// one call of Pair shows both. NapPK and NapON are also subtracted from each other to give RP.
enum { Dlina, DiamP, DiamO, NapPK, NapON, PotP, PotO, UpotP, UpotO, RP, RashodP, RashodO, StepP, StepO, Count };
}

double Specific(double loss, double length)
{
    // The factor 1000 turns metres of loss per metre of pipe into millimetres per metre: 0.5 m
    // over 100 m gives 5 mm/m. A length of 0 or less gives 0, which avoids the division.
    return length > 0 ? loss / length * 1000 : 0;
}

// Sixteen columns: the ends at 0 and 1, the length at 2, supply and return pairs for diameter,
// head, loss and specific loss from 3 to 10, the available head at 11, the flows at 12 and 13 and
// the state of the two pipes at 14 and 15.
TResTableDecl UchRes()
{
    using namespace Uch;
    TResTableDecl d;
    d.ClassName = "TUchResForm";
    d.Caption = QStringLiteral("Результаты -> Трубопроводы");
    d.FillCaption = QStringLiteral("Ведомир - Результаты - Участки сети");
    d.Width = 940;
    d.Query = TResQuery::Pipes;
    d.Code = 1200;
    d.InternalOption = true;
    d.Sortable = true;
    d.LossLegend = true;
    d.Show = TResShow::PipeOrMessage;
    // Names the value that is added up on the source row. It works together with the length
    // column, which is set below to be shown on source rows as well; without that setting the sum
    // would have no cell to appear in.
    d.SumOnSource = Dlina;
    d.ValueCount = Count;
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int) {
        n.Id = r.I("Id");
        SectionEnds(r, n);
        v[Dlina] = r.D("DlinaP");
        v[DiamP] = r.D("UDiamP"), v[DiamO] = r.D("UDiamO");
        v[NapPK] = r.D("NaporPK"), v[NapON] = r.D("NaporOK");
        v[PotP] = r.D("PoteriP"), v[PotO] = r.D("PoteriO");
        // Both specific losses are related to the same stored length, the one from DlinaP, so the
        // length and the losses have to be in place before this line.
        v[UpotP] = Specific(v[PotP], v[Dlina]), v[UpotO] = Specific(v[PotO], v[Dlina]);
        // The available head at the end node is the supply head less the return head: 60 m and 35
        // m leave 25 m.
        v[RP] = v[NapPK] - v[NapON];
        v[RashodP] = r.D("RashodP"), v[RashodO] = r.D("RashodO");
        v[StepP] = r.D("StepP"), v[StepO] = r.D("StepO");
    };
    TResColumn length = ResValueColumn(QStringLiteral("Длина, м"), 60, Dlina, "%6.1f");
    length.OnSource = true;
    d.Columns = Cols {ResCapColumn(QStringLiteral("Узел Начальный"), 147),
                    ResCap2Column(QStringLiteral("Узел Конечный"), 106), length} +
        Pair(QStringLiteral("Диам, мм, "), DiamP, ResFmt::General, 39, 39, Qt::AlignRight | Qt::AlignVCenter, kPO) +
        Pair(QStringLiteral("Напор в конечном узле, м, "), NapPK, "%5.1f", 53, 53, Qt::AlignRight | Qt::AlignVCenter,
            kPO) +
        Pair(QStringLiteral("Потери напора, м, "), PotP, "%4.2f", 47, 47, Qt::AlignRight | Qt::AlignVCenter, kPO) +
        Pair(QStringLiteral("Удельные потери, мм/м "), UpotP, "%5.1f", 40, 40, Qt::AlignRight | Qt::AlignVCenter, kPO) +
        Cols {ResValueColumn(QStringLiteral("Располаг. напор в конеч. узле, м"), 50, RP, "%8.2f")} +
        Pair(QStringLiteral("Фактический расход, т/ч "), RashodP, "%6.2f", 55, 55, Qt::AlignRight | Qt::AlignVCenter,
            kPO) +
        Cols {Closed(QStringLiteral("Состояние Под."), 36, StepP), Closed(QStringLiteral("Состояние Обр."), 36, StepO)};
    d.HeaderPanel = {{QStringLiteral("Узел"), 0, kNK}, {QStringLiteral("Длина, м"), 2},
        {QStringLiteral("{diam}"), 3, kPO}, {QStringLiteral("Напор в конечном узле, м"), 5, kPO},
        {QStringLiteral("Потери напора, м"), 7, kPO}, {QStringLiteral("Удельные потери, мм/м"), 9, kPO},
        {QStringLiteral("Распо- лаг. напор в конеч. узле, м"), 11},
        {QStringLiteral("Фактический расход, т/ч"), 12, kPO}, {QStringLiteral("Состояние"), 14, kPO}};
    // The arguments come in supply and return pairs: specific loss, flow and state. They are value
    // indexes, so moving columns does not affect them.
    d.Colours = ResLossClassColours(UpotP, UpotO, RashodP, RashodO, StepP, StepO);
    // A hand-written copy of the sixteen headings in tree order; a column added above needs its
    // heading added here at the same place.
    d.Sheet.Headers = {QStringLiteral("Узел Начальный"), QStringLiteral("Узел Конечный"), QStringLiteral("Длина, м"),
        QStringLiteral("Диам, мм, Под."), QStringLiteral("Диам, мм, Обр."),
        QStringLiteral("Напор в конечном узле, м, Под."), QStringLiteral("Напор в конечном узле, м, Обр."),
        QStringLiteral("Потери напора, м, Под."), QStringLiteral("Потери напора, м, Обр."),
        QStringLiteral("Удельные потери, мм/м Под."), QStringLiteral("Удельные потери, мм/м Обр."),
        QStringLiteral("Располаг. напор в конеч. узле, м"), QStringLiteral("Фактический расход, т/ч Под."),
        QStringLiteral("Фактический расход, т/ч Обр."), QStringLiteral("Состояние Под."),
        QStringLiteral("Состояние Обр.")};
    d.Sheet.Fit = {0, 1};
    d.Sheet.DropMinus = {13, 14};
    d.Print.Preview = QStringLiteral("Результаты - Участки");
    d.Print.Second = QStringLiteral("Участки");
    d.Print.ContourLine = true;
    d.Print.SourceFill = qRgb(207, 207, 207);
    d.Print.Columns = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    d.Print.Header = {{QStringLiteral("Узел"), 0, kNKlow}, {QStringLiteral("Длина, м"), 2},
        {QStringLiteral("Диаметр, мм"), 3, kPOlow}, {QStringLiteral("Напор в конечном узле, м"), 5, kPOlow},
        {QStringLiteral("Потери напора, м"), 7, kPOlow}, {QStringLiteral("Удельные потери напора, мм/м"), 9, kPOlow},
        {QStringLiteral("Располаг. напор в конечном узле, м"), 11},
        {QStringLiteral("Фактический расход, т/ч"), 12, kPOlow}, {QStringLiteral("Состояние"), 14, kPOlow}};
    return d;
}

// ---------------------------------------------------------------------------------------------
// Pipe sections of a cold-water network

namespace UchHol {
// One value for each quantity, as a cold water section has a single pipe. RNapor has its own slot
// although it repeats NaporK, so that the available head can have a column of its own.
enum { Dlina, Diam, NaporK, Poteri, UPoteri, RNapor, Rashod, Sost, Count };
}

// The single-pipe counterpart of the heating sections. It reads the supply fields of the row, such
// as UDiamP, PoteriP and StepP, and has ten columns without subtitles except for the two ends.
TResTableDecl UchResHol()
{
    using namespace UchHol;
    TResTableDecl d;
    d.ClassName = "TUchResHolForm";
    d.TreeName = QStringLiteral("UchResVST");
    d.Caption = QStringLiteral("Результаты -> Трубопроводы");
    d.Width = 700;
    d.Query = TResQuery::PipesOneSource;
    d.Code = 1210;
    d.FedOption = false;
    d.LossLegend = true;
    d.UnderlineFocus = true;
    d.IconButtons = true;
    d.Show = TResShow::Pipe;
    d.ValueCount = Count;
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int) {
        n.Id = r.I("Id");
        SectionEnds(r, n);
        v[Dlina] = r.D("DlinaP"), v[Diam] = r.D("UDiamP");
        v[NaporK] = r.D("NaporPK"), v[Poteri] = r.D("PoteriP");
        v[UPoteri] = Specific(v[Poteri], v[Dlina]);
        // With no return pipe there is nothing to subtract, so the available head equals the head
        // at the end node. The two columns differ only in their format.
        v[RNapor] = v[NaporK];
        v[Rashod] = r.D("RashodP"), v[Sost] = r.D("StepP");
    };
    d.Columns = {ResCapColumn(QStringLiteral("Узел Начальный"), 106),
        ResCap2Column(QStringLiteral("Узел Конечный"), 106), ResValueColumn(QStringLiteral("Длина, м"), 50, Dlina, N),
        ResValueColumn(QStringLiteral("Диам, мм"), 62, Diam, N),
        ResValueColumn(QStringLiteral("Напор в конечном узле, м"), 69, NaporK, "%5.1f"),
        ResValueColumn(QStringLiteral("Потери напора, м"), 56, Poteri, "%4.2f"),
        ResValueColumn(QStringLiteral("Удельные потери, мм/м"), 58, UPoteri, "%5.1f"),
        ResValueColumn(QStringLiteral("Располаг. напор в конеч. узле, м"), 46, RNapor, "%8.2f"),
        ResValueColumn(QStringLiteral("Фактический расход, т/ч"), 54, Rashod, "%6.2f"),
        Closed(QStringLiteral("Состояние"), 55, Sost)};
    d.HeaderPanel = {{QStringLiteral("Узел"), 0, kNK}, {QStringLiteral("Длина, м"), 2}, {QStringLiteral("{diam}"), 3},
        {QStringLiteral("Напор в конечном узле, м"), 4}, {QStringLiteral("Потери напора, м"), 5},
        {QStringLiteral("Удельные потери, мм/м"), 6}, {QStringLiteral("Распо- лаг. напор в конеч. узле, м"), 7},
        {QStringLiteral("Факти- ческий расход, т/ч"), 8}, {QStringLiteral("Состоя- ние"), 9}};
    // The value -1 stands in the places of the return pipe, which this network does not have; only
    // the supply indexes are given.
    d.Colours = ResLossClassColours(UPoteri, -1, Rashod, -1, Sost, -1);
    d.Sheet.Headers = Headers(d.Columns);
    d.Sheet.Fit = {0, 1};
    d.Print.Preview = QStringLiteral("Результаты - Участки");
    d.Print.Second = QStringLiteral("Трубопроводы");
    d.Print.Columns = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    d.Print.Header = {{QStringLiteral("Узел"), 0, kNKlow}, {QStringLiteral("Длина, м"), 2},
        {QStringLiteral("Диаметр, мм"), 3}, {QStringLiteral("Напор в конечном узле, м"), 4},
        {QStringLiteral("Потери напора, м"), 5}, {QStringLiteral("Удельные потери напора, мм/м"), 6},
        {QStringLiteral("Располаг. напор в конечном узле, м"), 7}, {QStringLiteral("Фактический расход, т/ч"), 8},
        {QStringLiteral("Состоя- ние"), 9}};
    return d;
}

// ---------------------------------------------------------------------------------------------
// Recommended diameters

namespace Diam {
// Shared by the cold water and the heating table, which both compare the current diameter TDiam
// with the recommended RDiam for a section of a given length.
enum { Dlina, TDiam, RDiam, Count };
}

// The print of both diameter tables: its title, a source as a bar with its caption.
void DiamPrint(TResTableDecl& d, const QList<int>& columns)
{
    // Sets only what the two tables have in common. The print header is left to the caller,
    // because its positions depend on the column list passed in.
    d.Print.Title = QStringLiteral("Рекомендуемые диаметры");
    d.Print.Landscape = false;
    d.Print.SourceBarOnly = true;
    d.Print.Preview = QStringLiteral("Результаты - Участки - Рекомендуемые диаметры");
    d.Print.Columns = columns;
}

// The only table here with a deviation option: the limit typed in the window reaches the Mark
// function below, which decides row by row whether a section stands out.
TResTableDecl UchHolRecDiams()
{
    using namespace Diam;
    TResTableDecl d;
    d.ClassName = "TUchHolRecDiamsForm";
    d.Caption = QStringLiteral("Рекомендуемые диаметры");
    d.Width = 610;
    d.Query = TResQuery::DiamWater;
    d.DeviationOption = true;
    d.BoldSources = false;
    d.UnderlineFocus = true;
    d.IconButtons = true;
    d.Show = TResShow::Pipe;
    d.ValueCount = Count;
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int) {
        SectionEnds(r, n);
        v[Dlina] = r.D("Dlina"), v[TDiam] = r.D("Diam"), v[RDiam] = r.D("DiamV");
    };
    // A current diameter of 0 leaves the deviation undefined: such a section is marked.
    d.Mark = [](const TResRowReader& r, double deviation) {
        // A negative limit means that no marking was asked for. The test comes first, so in that
        // case even a section with a current diameter of 0 stays unmarked.
        if (deviation < 0)
            return false;
        const double current = r.D("Diam");
        if (current == 0)
            return true;
        // A diameter exactly at the bound (105 of 100, 66.15 of 63 at 5 %) is within it: the
        // rounding of decimal diameters does not carry it over.
        constexpr double kRounding = 1e-9;
        // The deviation is a percentage of the current diameter and counts in both directions.
        // With a limit of 5, a recommended 106 or 94 for a current 100 deviates by 6 and is
        // marked, while 103 is not.
        return std::abs(100 * (r.D("DiamV") - current) / current) > deviation + kRounding;
    };
    d.Columns = {ResCapColumn(QStringLiteral("Узел Начальный"), 162),
        ResCap2Column(QStringLiteral("Узел Конечный"), 155), ResValueColumn(QStringLiteral("Длина, м"), 82, Dlina, N),
        ResValueColumn(QStringLiteral("Текущий диаметр (внутр.), мм"), 86, TDiam, N),
        ResValueColumn(QStringLiteral("Рекомендуемый диаметр (внутр.), мм"), 86, RDiam, N)};
    d.HeaderPanel = {{QStringLiteral("Наименования узлов"), 0, kNK}, {QStringLiteral("Длина, м"), 2},
        {QStringLiteral("Текущий диаметр (внутренний), мм "), 3},
        {QStringLiteral("Рекоменд. диаметр (внутренний), мм"), 4}};
    d.Colours = ResMarkColours();
    d.Sheet.Headers = Headers(d.Columns);
    d.Sheet.Fit = {0, 1};
    DiamPrint(d, {0, 1, 2, 3, 4});
    d.Print.Header = {{QStringLiteral("Узел"), 0, kNKlow}, {QStringLiteral("Длина, м"), 2},
        {QStringLiteral("Текущий диаметр (внутренний), мм "), 3},
        {QStringLiteral("Рекоменд. диаметр (внутренний), мм"), 4}};
    return d;
}

// Supply and return pipe come as separate rows, told apart by the type in column 2. The table
// declares no header panel and sets the height and font size of the tree's own header instead.
TResTableDecl RecomDiams()
{
    using namespace Diam;
    TResTableDecl d;
    d.ClassName = "TRecomDiamsForm";
    d.Caption = QStringLiteral("Рекомендуемые диаметры");
    d.Width = 560;
    d.Resizable = true;
    d.ResizableColumns = true;
    d.UnderlineFocus = true;
    d.AppWindow = false;
    d.StayOnTop = false;
    d.Query = TResQuery::DiamHeat;
    d.ReplaceButton = true;
    d.Search = false;
    d.Show = TResShow::Pipe;
    d.HeaderHeight = 50;
    d.HeaderPointSize = 8; // three lines of the widest caption within the header's height
    d.ValueCount = Count;
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int) {
        SectionEnds(r, n);
        n.aType = r.I("aType");
        // A line of another type shows no name and the supply line's values.
        const bool ret = n.aType == 0;
        // The length and the current diameter must come from the same pipe, so both follow the one
        // flag: type 0 reads DlinaO and DiamO, any other type DlinaP and DiamP. The recommended
        // diameter has a single field for both.
        v[Dlina] = r.D(ret ? "DlinaO" : "DlinaP");
        v[TDiam] = r.D(ret ? "DiamO" : "DiamP");
        v[RDiam] = r.D("DiamV");
    };
    d.Columns = {ResCapColumn(QStringLiteral("Начальный узел"), 152),
        ResCap2Column(QStringLiteral("Конечный узел"), 150),
        TResColumn {QStringLiteral("Тип трубопровода"), 97, Qt::AlignRight | Qt::AlignVCenter,
            [](const TResTreeModel& m, int node) {
                // Type 0 is shown as the return pipe and 1 as the supply pipe. Any other number
                // gives an empty cell, which also covers source rows if their type is neither of
                // the two.
                const int t = m.Node(node).aType;
                return t == 0 ? QStringLiteral("обратный") : t == 1 ? QStringLiteral("подающий") : QString();
            }},
        ResValueColumn(QStringLiteral("Длина, м"), 65, Dlina, N),
        ResValueColumn(QStringLiteral("Текущий диаметр (внутренний ), мм"), 114, TDiam, N),
        ResValueColumn(QStringLiteral("Рекомендуемый диаметр, мм"), 116, RDiam, N)};
    // Every cell gets a white background, whatever the row or column; the diameters are not
    // compared by colour in this table.
    d.Colours = [](const TResTreeModel&, int, int) -> std::optional<QColor> { return QColor(Qt::white); };
    d.Sheet.TreeCaptions = true;
    d.Sheet.Fit = {0, 1};
    // The print order differs from the tree: the pipe type, tree column 2, is moved to the end.
    // The length, the current and the recommended diameter thus print at 2, 3 and 4 and the type
    // at 5, as the header below expects.
    DiamPrint(d, {0, 1, 3, 4, 5, 2});
    d.Print.Header = {{QStringLiteral("Узел"), 0, kNKlow}, {QStringLiteral("Длина, м"), 2},
        {QStringLiteral("Текущий диаметр (внутренний), мм "), 3},
        {QStringLiteral("Рекоменд. диаметр (внутренний), мм"), 4}, {QStringLiteral("Тип трубопровода"), 5}};
    return d;
}

// ---------------------------------------------------------------------------------------------
// Wastewater: pipe sections and consumers of the active treatment facility

namespace UchDrain {
// The type of a section is not among these values; it is kept in the node itself. The column
// numbers and these indexes therefore diverge after the roughness.
enum { Dlina, Diameter, Sher, Uklon, Rashod, Velocity, HD, Poteri, UPoteri, Sost, Count };
}

// Thirteen columns, with the section type at 5 and the velocity at 8. As in the other tables
// without a header panel, the headers of the tree itself are shown and go to the sheet as well.
TResTableDecl UchResDrain()
{
    using namespace UchDrain;
    TResTableDecl d;
    d.ClassName = "TUchResDrainForm";
    d.TreeName = QStringLiteral("UchResVST");
    d.Caption = QStringLiteral("Результаты -> Трубопроводы");
    d.Width = 891;
    d.Resizable = true;
    d.MinWidth = 200;
    d.ResizableColumns = true;
    d.UnderlineFocus = true;
    d.MinHeight = 250;
    d.Query = TResQuery::PipesOneSource;
    d.Code = 1220;
    d.FedOption = false;
    d.BoldSources = false;
    d.Show = TResShow::Pipe;
    d.HeaderHeight = 55;
    d.ValueCount = Count;
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int) {
        n.Id = r.I("Id");
        SectionEnds(r, n);
        // The node's type field holds the kind of channel here, read from UchType. In the table of
        // recommended diameters the same field means supply or return, so its numbers have a
        // meaning only within one table.
        n.aType = r.I("UchType");
        v[Dlina] = r.D("DlinaP"), v[Diameter] = r.D("UDiamP"), v[Sher] = r.D("SherP");
        v[Uklon] = r.D("Uklon"), v[Rashod] = r.D("Rashod"), v[Velocity] = r.D("Velocity");
        v[HD] = r.D("HD"), v[Poteri] = r.D("Poteri"), v[Sost] = r.D("StepP");
        // A plain ratio of loss to length, without the factor 1000 that the water and heating
        // sections use: 2 m over 50 m gives 0.04. A length of 0 again gives 0.
        v[UPoteri] = v[Dlina] > 0 ? v[Poteri] / v[Dlina] : 0;
    };
    const int plain = 50; // the tree's own width where the window sets none
    d.Columns = {ResCapColumn(QStringLiteral("Начальный узел"), 120),
        ResCap2Column(QStringLiteral("Конечный узел"), 120),
        ResValueColumn(QStringLiteral("Длина, м"), 55, Dlina, ResFmt::General),
        ResValueColumn(QStringLiteral("{diam}"), 62, Diameter, ResFmt::General),
        ResValueColumn(QStringLiteral("Шерох."), plain, Sher, ResFmt::General),
        TResColumn {QStringLiteral("Тип"), 60, Qt::AlignRight | Qt::AlignVCenter,
            [](const TResTreeModel& m, int node) {
                // Type 0 is shown as a channel and 1 as a tray; other numbers leave the cell
                // empty.
                const int t = m.Node(node).aType;
                return t == 0 ? QStringLiteral("канал") : t == 1 ? QStringLiteral("лоток") : QString();
            }},
        ResValueColumn(QStringLiteral("Гидр. уклон"), 55, Uklon, "%.4f"),
        ResValueColumn(QStringLiteral("Расход, л/с"), plain, Rashod, "%.2f"),
        ResValueColumn(QStringLiteral("Скорость, м/с"), 60, Velocity, "%.2f"),
        ResValueColumn(QStringLiteral("h/D"), 55, HD, "%.2f"),
        ResValueColumn(QStringLiteral("Абс. гидр-ие потери, м"), 65, Poteri, "%.2f"),
        ResValueColumn(QStringLiteral("Удел. гидр-ие потери"), 65, UPoteri, "%.2f"),
        TResColumn {QStringLiteral("Сост."), plain, kLeft, [](const TResTreeModel& m, int node) {
                        return m.Value(node, Sost) == 1 ? QStringLiteral("закр") : QString();
                    }}};
    d.Sheet.TreeCaptions = true;
    d.Sheet.Fit = {0, 1};
    d.Print.Preview = QStringLiteral("Результаты - Трубопроводы");
    d.Print.Second = QStringLiteral("Трубопроводы");
    d.Print.SourceBarOnly = true;
    // The velocity is not printed.
    d.Print.Columns = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12};
    // From the h/D column on, the positions are one less than in the tree because of the omitted
    // velocity: h/D is tree column 9 and print column 8, and the state is 12 and 11.
    d.Print.Header = {{QStringLiteral("Узел"), 0, kNKlow}, {QStringLiteral("Длина, м"), 2},
        {QStringLiteral("Диаметр, мм"), 3}, {QStringLiteral("Шерох., мм"), 4}, {QStringLiteral("Тип"), 5},
        {QStringLiteral("Гидр. уклон"), 6}, {QStringLiteral("Расход, л/c"), 7}, {QStringLiteral("h/D"), 8},
        {QStringLiteral("Абс. гидр. потери"), 9}, {QStringLiteral("Удельные гидр. потери"), 10},
        {QStringLiteral("Состоя- ние"), 11}};
    return d;
}

namespace PotrDrain {
// The ground level and the head are kept as separate values, since the colour of a row depends on
// comparing the two.
enum { Geo, Rashod, Napor, Count };
}

// A consumer whose outlet's water reaches its ground level.
const QColor kDrainFloodColour(255, 150, 150);

// Starts from the shared consumer settings and takes back those that do not apply: the unit label,
// the print hint, the print summary and the show mode. Four columns remain: the name, the ground
// level, the flow and the head.
TResTableDecl PotrDrainRes()
{
    using namespace PotrDrain;
    TResTableDecl d =
        ConsumerTable("TPotrDrainResForm", QStringLiteral("Результаты -> Потребители (водоотведение)"), 10116, 660);
    d.UnitLabel.clear();
    d.FedOption = false;
    d.BoldSources = false;
    d.ResizableColumns = true;
    d.RefreshHint = QStringLiteral("Обновить содержимое таблицы");
    d.PrintHint.clear();
    d.Show = TResShow::Consumer;
    d.HeaderHeight = 40;
    d.ValueCount = Count;
    // Reads the id, kind and name directly instead of through ConsumerHead, so the purpose is
    // never set and NaznCap is not read from the row.
    d.Fill = [](const TResRowReader& r, TResNode& n, double* v, int) {
        n.Id = r.I("Id");
        n.Tip = r.I("Tip");
        n.Cap = ConsumerName(r);
        v[Geo] = r.D("Geo"), v[Rashod] = r.D("Rashod_F"), v[Napor] = r.D("Napor");
    };
    d.Columns = {ResCapColumn(QStringLiteral("Наименование"), 250),
        ResValueColumn(QStringLiteral("Гео, м"), 80, Geo, N),
        ResValueColumn(QStringLiteral("Расход, л/с"), 90, Rashod, "%.2f"),
        ResValueColumn(QStringLiteral("Напор (факт), м"), 100, Napor, "%.2f")};
    d.Colours = [](const TResTreeModel& m, int node, int) -> std::optional<QColor> {
        // A consumer is coloured when its head is not below its ground level, so equality counts:
        // with ground at 120, a head of 120 is coloured and 119.9 stays white. Source rows are
        // excluded first, as the comparison is meant for consumers only.
        if (!m.Node(node).isIstok && !(m.Value(node, Napor) < m.Value(node, Geo)))
            return kDrainFloodColour;
        return QColor(Qt::white);
    };
    d.Sheet.TreeCaptions = true;
    d.Sheet.Fit = {0};
    d.Print.Summary = false;
    d.Print.Landscape = false;
    d.Print.WithTime = true;
    d.Print.SourceBarOnly = true;
    d.Print.Preview = QStringLiteral("Результаты - Потребители: Водоотведение");
    d.Print.Second = QStringLiteral("Потребители: Водоотведение");
    d.Print.Columns = {0, 1, 2, 3};
    d.Print.Header = {{QStringLiteral("Наименование"), 0}, {QStringLiteral("Геодезия, м"), 1},
        {QStringLiteral("Расход теплоносителя, л/с"), 2}, {QStringLiteral("Напор на вводе абс., м"), 3}};
    return d;
}

} // namespace

// To add a table, write a function that returns its declaration and list it here; lookups by class
// name then find it. The throttle tables come from a function of their own and are appended at the
// end.
const QList<TResTableDecl>& ResTableDecls()
{
    // The list is built on the first call and then stays unchanged until the program ends. A
    // window keeps a reference to its declaration and FindResTableDecl returns a pointer into the
    // list, so returning a copy or changing the list later could leave them dangling.
    static const QList<TResTableDecl> decls =
        QList<TResTableDecl> {PotrRes(), PotrNZSORes(), GVSRes(), GVSpOtopRes(), ResGVSelev(), ResPredGVS(), VentRes(),
            PotrHolRes(), UchRes(), UchResHol(), UchHolRecDiams(), RecomDiams(), UchResDrain(), PotrDrainRes()} +
        DrosselTableDecls();
    return decls;
}

// The name must match exactly, including case and the leading T, as in TUchResForm. An unknown
// name gives a null pointer, which the caller has to check; if two declarations shared a name, the
// earlier one would be returned.
const TResTableDecl* FindResTableDecl(const QString& className)
{
    // The loop variable is a reference on purpose: its address is returned, and it must be that of
    // the element in the static list, not of a copy that ends with the loop step.
    for (const TResTableDecl& d : ResTableDecls())
        if (className == QLatin1String(d.ClassName))
            return &d;
    return nullptr;
}
