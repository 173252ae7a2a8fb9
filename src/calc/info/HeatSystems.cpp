/*
 * Declares how the heat-use systems are laid out and computed: columns, cells with a formula over
 * one data row, the ratio the strip follows, and the flows and loads for the totals. Small
 * factories such as F, Diff and RatioOf make the formulas, TBuilder collects them into a TSystem,
 * and TTable holds the finished list. Nothing is calculated while the table is built: a formula
 * reads its fields when it is called with a TRowValues. A field name that the data set lacks
 * therefore shows up as EDataSetError at that call, not when the table is made.
 */
#include "calc/info/HeatSystems.h"

#include "calc/info/HintForm.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"

#include <QRegularExpression>

#include <algorithm>

namespace HeatSystems {

// Copies the row the data set stands on, without moving it, so the values outlive later changes of
// the data set. Names are lowered here and in each lookup; both sides must keep doing so. If two
// names differ only in case, the later field wins.
TRowValues::TRowValues(const TClientDataSet& ds)
{
    for (int i = 0; i < ds.FieldCount(); ++i)
        fValues.insert(ds.Fields(i)->FieldName().toLower(), ds.Fields(i)->Value());
}

double TRowValues::operator()(const char* field) const
{
    const auto it = fValues.constFind(QString::fromLatin1(field).toLower());
    if (it == fValues.cend())
        throw EDataSetError(QStringLiteral("dspPotrSystem: поле '%1' не найдено").arg(QLatin1String(field)));
    return it->toDouble();
}

QString TRowValues::Text(const char* field) const
{
    // Unlike the numeric operator this does not throw, because value() falls back to an empty
    // QVariant.
    return fValues.value(QString::fromLatin1(field).toLower()).toString();
}

QString Format(double v, TFmt f)
{
    // T1 and T2 give the same text, one decimal; the difference in the header's patterns is the
    // minimum width, which is not applied here.
    switch (f) {
    case TFmt::N:
        return FormatN(v);
    case TFmt::T1:
    case TFmt::T2:
        return FormatFixed(v, 1);
    }
    return {};
}

namespace {

using R = const TRowValues&;
using V = std::optional<double>;

const QStringList kRPF = {QStringLiteral("Расчет"), QStringLiteral("План"), QStringLiteral("Факт")};
const QStringList kPF = {QStringLiteral("План"), QStringLiteral("Факт")};
const char* const kX[3] = {"_R", "_P", "_F"};

// The lambda keeps the bare pointer, not a copy of the text, so the name must live as long as the
// table. String literals do; a name put together at run time has to go through FX instead.
TValue F(const char* field)
{
    return [field](R r) -> V { return r(field); };
}
TValue Sum(const char* a, const char* b)
{
    return [a, b](R r) -> V { return r(a) + r(b); };
}
TValue Diff(const char* a, const char* b)
{
    return [a, b](R r) -> V { return r(a) - r(b); };
}
// A zero denominator gives 0 through Ratio and not an empty value, so the cell is still written.
TValue RatioOf(const char* a, const char* b)
{
    return [a, b](R r) -> V { return Ratio(r(a), r(b)); };
}
TValue NotBelowZero(const char* field)
{
    return [field](R r) -> V { return std::max(0.0, r(field)); };
}
// The field with the suffix of a sub-column (0 calculated, 1 plan, 2 actual).
QByteArray X(const char* base, int sub)
{
    return QByteArray(base) + kX[sub];
}
TValue FX(const char* base, int sub)
{
    // The joined name is a temporary, so the lambda owns it as a QByteArray. Capturing constData()
    // would leave a dangling pointer once FX returns.
    const QByteArray name = X(base, sub);
    return [name](R r) -> V { return r(name.constData()); };
}

const QString kFlow = QStringLiteral("Расход теплоносителя, т/ч");
const QString kKoef = QStringLiteral("Коэф. разре- гулиро- вания");
const QString kOutlet = QStringLiteral("Температура сетевой воды на выходе, °С");
const QString kNapor = QStringLiteral("Расп. перепад на вводе, м");
const QString kLoad = QStringLiteral("Тепловая нагрузка, МКал/ч");

// Gathers one TSystem step by step. Col returns the index that later Cell calls must use, so a
// column has to be added before its cells, and the order of the Col calls is the order of the
// columns.
struct TBuilder
{
    TSystem S;
    int Col(const QString& title, const QStringList& subs = {}, int stretch = 0)
    {
        S.Columns.append({title, subs, stretch});
        return int(S.Columns.size()) - 1;
    }
    void Cell(const QString& key, int row, int col, int sub, TFmt fmt, TValue v, bool blank = false)
    {
        // With several rows the row number keeps the keys distinct: "Koef" in row 1 becomes
        // "Koef_1", and "Rashod_R" in row 2 becomes "Rashod_R_2". RowTitles must therefore be set
        // before the first cell is added, or the rows would share one key.
        const QString k = S.RowTitles.isEmpty() ? key : key + QLatin1Char('_') + QString::number(row);
        S.Cells.append({k, row, col, sub, fmt, std::move(v), blank});
    }
    // Three cells under "Расчет", "План", "Факт" from the fields base_R, base_P, base_F (or the
    // three given).
    void Three(const QString& key, int row, int col, const std::array<TValue, 3>& v)
    {
        for (int i = 0; i < 3; ++i)
            Cell(key + QLatin1String(kX[i]), row, col, i, TFmt::N, v[size_t(i)]);
    }
    // The sub index counts within the column's own subtitles, so plan is 0 and actual is 1 here,
    // while in Three plan is 1 and actual 2. The column must be declared with two subtitles to
    // match.
    void Two(const QString& key, int row, int col, TFmt fmt, TValue plan, TValue fact)
    {
        Cell(key + QStringLiteral("_P"), row, col, 0, fmt, std::move(plan));
        Cell(key + QStringLiteral("_F"), row, col, 1, fmt, std::move(fact));
    }
};

std::array<TValue, 3> Xs(const char* base)
{
    // The suffixes follow the order of kX, which is also the order of Flows and Loads in the
    // totals.
    return {FX(base, 0), FX(base, 1), FX(base, 2)};
}

TSystem Make(int code, const char* panel, const char* title, const char* strip, int width, int height)
{
    TSystem s;
    s.Code = code;
    s.Panel = QLatin1String(panel);
    s.Title = QString::fromUtf8(title);
    s.Strip = QLatin1String(strip);
    s.Width = width;
    s.Height = height;
    return s;
}

// Heating, hot water and ventilation of the common layout.
struct TCommon
{
    const char* TempTitle;
    const char* TempPlan;
    // Passed in as a formula because the floor differs: heating uses the room temperature and 0,
    // parallel and mixed hot water only 0, and ventilation takes the field as it is.
    TValue OutletFact;
    bool KoefSm = false;
    bool Tau = false;
};

// Lays out the single-row systems that differ only in the temperature column, the outlet rule and
// two optional columns. Because the optional columns shift those after them, the later cells use
// the returned indexes and no fixed numbers.
TSystem Common(TSystem s, const TCommon& c)
{
    TBuilder b {std::move(s)};
    const int flow = b.Col(kFlow, kRPF, 3);
    b.Three(QStringLiteral("Rashod"), 0, flow, Xs("Rashod"));
    const int koef = b.Col(kKoef);
    b.Cell(QStringLiteral("Koef"), 0, koef, 0, TFmt::N, RatioOf("Rashod_F", "Rashod_P"));
    if (c.KoefSm) {
        const int sm = b.Col(QStringLiteral("Коэф. смеше- ния элева- тора"));
        // The last argument asks for an empty cell when the coefficient is not above 0, so a
        // missing mixer does not read as a figure.
        b.Cell(QStringLiteral("KoefSm"), 0, sm, 0, TFmt::T2, F("KoefSm"), true);
    }
    const int temp = b.Col(QString::fromUtf8(c.TempTitle), kPF, 2);
    b.Two(QStringLiteral("Temp"), 0, temp, TFmt::T1, F(c.TempPlan), F("Temp_F"));
    const int outlet = b.Col(kOutlet, kPF, 2);
    b.Two(QStringLiteral("TVoda"), 0, outlet, TFmt::T2, F("TVoda_P"), c.OutletFact);
    const int napor = b.Col(kNapor);
    b.Cell(QStringLiteral("Napor"), 0, napor, 0, TFmt::N, F("Napor"));
    if (c.Tau) {
        const int tau =
            b.Col(QStringLiteral("Темп. воды во 2-ом  контуре, °С"), {QStringLiteral("Под"), QStringLiteral("Обр")}, 2);
        b.Cell(QStringLiteral("Tau1_F"), 0, tau, 0, TFmt::T1, F("Tau1_F"));
        b.Cell(QStringLiteral("Tau2_F"), 0, tau, 1, TFmt::T1, F("Tau2_F"));
    }
    const int load = b.Col(kLoad, kRPF, 3);
    // In these data sets the calculated load is the bare field "Nagr", without "_R", so Xs("Nagr")
    // would ask for a field by another name and cannot be used here.
    b.Three(QStringLiteral("Nagr"), 0, load, {F("Nagr"), F("Nagr_P"), F("Nagr_F")});
    b.S.Koef = RatioOf("Rashod_F", "Rashod_P");
    b.S.Flows = Xs("Rashod");
    b.S.Loads = {F("Nagr"), F("Nagr_P"), F("Nagr_F")};
    // A member of a local is not moved implicitly on return; without std::move the lists and
    // formulas would be copied.
    return std::move(b.S);
}

// Heating: the actual outlet water never below the actual room temperature nor below 0.
TValue HeatingOutlet()
{
    // With 15 in TVoda_F and 18 in Temp_F the result is 18; with -5 and -3 it is 0.
    return [](R r) -> V { return std::max(0.0, std::max(r("TVoda_F"), r("Temp_F"))); };
}

TSystem Serial()
{
    TBuilder b {Make(SerialHotWater, "GVS2spPanel",
        "Система ГВС 2-ступенчатая последовательная + Зависимая система отопления", "GVS2sp_Im", 866, 106)};
    const int flow = b.Col(kFlow, kRPF, 3);
    b.Three(QStringLiteral("Rashod"), 0, flow, Xs("Rashod"));
    b.Cell(QStringLiteral("Koef"), 0, b.Col(kKoef), 0, TFmt::N, RatioOf("Rashod_F", "Rashod_P"));
    const int hw = b.Col(QStringLiteral("Температура горячей воды, °С"), kPF, 2);
    b.Two(QStringLiteral("TempGVS"), 0, hw, TFmt::T1, F("TempGVS_P"), F("TempGVS_F"));
    const int outlet = b.Col(kOutlet, kPF, 2);
    b.Two(QStringLiteral("TempVih"), 0, outlet, TFmt::T2, F("TempVih_P"), F("TempVih_F"));
    b.Cell(QStringLiteral("Napor"), 0, b.Col(kNapor), 0, TFmt::N, F("Napor"));
    const int gvs = b.Col(QStringLiteral("Тепловая нагрузка ГВС, МКал/ч"), kRPF, 3);
    b.Three(QStringLiteral("NagrGVS"), 0, gvs, Xs("NagrGVS"));
    const int room = b.Col(QStringLiteral("Темп-ра воздуха в помеще- нии, °С"), kPF, 2);
    b.Two(QStringLiteral("TempO"), 0, room, TFmt::T2, F("TempO_P"), F("TempO_F"));
    const int heat = b.Col(QStringLiteral("Тепловая нагрузка отопления, МКал/ч"), kRPF, 3);
    b.Three(QStringLiteral("NagrO"), 0, heat, Xs("NagrO"));
    b.S.Koef = RatioOf("Rashod_F", "Rashod_P");
    b.S.Flows = Xs("Rashod");
    // The panel shows the hot-water and heating loads in separate columns, but the totals need one
    // load per system, so each pair is added: 40 and 60 count as 100. The captured names are owned
    // copies, as in FX.
    for (int i = 0; i < 3; ++i)
        b.S.Loads[size_t(i)] = [o = X("NagrO", i), g = X("NagrGVS", i)](
                                   R r) -> V { return r(o.constData()) + r(g.constData()); };
    return std::move(b.S);
}

// Open hot water; mixing: the panel of the mixing kind ("SmesType" 3).
TSystem Open(bool mixing)
{
    TBuilder b {Make(OpenHotWater, mixing ? "GVSelev2Panel" : "GVSelevPanel", "Система ГВС - открытая", "GVSdros_Im",
        mixing ? 836 : 756, 140)};
    // Set before any cell, since Cell looks at RowTitles to decide on the row suffix.
    b.S.RowTitles = {QStringLiteral("под"), QStringLiteral("обр"), QStringLiteral("сум")};
    const int flow = b.Col(QStringLiteral("Расход теплоносителя ГВС, т/ч"), kRPF, 3);
    for (int i = 0; i < 3; ++i) {
        const QByteArray g = X("RashodGVS", i), beta = X("Beta", i);
        const QString key = QStringLiteral("RashodGVS") + QLatin1String(kX[i]);
        // Beta is read in two ways. With mixing it is the ratio of return to supply water: a flow
        // of 10 with beta 1.5 gives 10 / 2.5 = 4 from the supply and 6 from the return. Otherwise
        // it is the supply's share: 10 with beta 0.6 gives 6 and 4. Either way the first two rows
        // add up to the third.
        TValue supply = mixing
            ? TValue([g, beta](R r) -> V { return Ratio(r(g.constData()), r(beta.constData()) + 1); })
            : TValue([g, beta](R r) -> V { return r(beta.constData()) * r(g.constData()); });
        TValue back = mixing ? TValue([g, beta](R r) -> V {
            return r(g.constData()) - Ratio(r(g.constData()), r(beta.constData()) + 1);
        })
                             : TValue([g, beta](R r) -> V { return (1 - r(beta.constData())) * r(g.constData()); });
        b.Cell(key, 0, flow, i, TFmt::N, supply);
        b.Cell(key, 1, flow, i, TFmt::N, back);
        b.Cell(key, 2, flow, i, TFmt::N, FX("RashodGVS", i));
    }
    // These two columns exist only in the mixing panel, and both show actual values alone.
    if (mixing) {
        b.Cell(QStringLiteral("Beta_F"), 0, b.Col(QStringLiteral("Коэф. смеш-я")), 0, TFmt::T1, F("Beta_F"));
        b.Cell(
            QStringLiteral("TempVhod_F"), 0, b.Col(QStringLiteral("Темп. после смеш-я")), 0, TFmt::T1, F("TempVhod_F"));
    }
    const int cirk = b.Col(QStringLiteral("Расход теплоносителя циркуляционный, т/ч"), kRPF, 3);
    b.Three(QStringLiteral("RashodCirk"), 0, cirk, Xs("RashodCirk"));
    // The coefficient here compares circulation flows, not the hot-water flows. Without a positive
    // planned circulation it returns nothing, which leaves the cell as it is.
    const TValue cirkKoef = [](R r) -> V {
        if (r("RashodCirk_P") > 0)
            return r("RashodCirk_F") / r("RashodCirk_P");
        return std::nullopt;
    };
    b.Cell(QStringLiteral("Koef"), 0, b.Col(kKoef), 0, TFmt::N, cirkKoef);
    const int mix = b.Col(QStringLiteral("Темп-ра из смесит., °С"), kPF, 2);
    b.Two(QStringLiteral("TempGVS"), 0, mix, TFmt::T1, F("TempGVS_P"), F("TempGVS_F"));
    const int outlet = b.Col(kOutlet, kPF, 2);
    b.Two(QStringLiteral("TempO"), 0, outlet, TFmt::T2, F("TempO_P"), F("TempO_F"));
    b.Cell(QStringLiteral("Napor"), 0, b.Col(kNapor), 0, TFmt::N, F("Napor"));
    const int load = b.Col(kLoad, kRPF, 3);
    b.Three(QStringLiteral("Nagr"), 0, load, Xs("Nagr"));
    // The strip needs a number in every case, so the missing coefficient becomes 0 here although
    // the cell treats it as no value.
    b.S.Koef = [cirkKoef](R r) -> V { return cirkKoef(r).value_or(0); };
    // Hot-water and circulation flows have separate columns but go into the totals as one: 10 and
    // 2 count as 12.
    for (int i = 0; i < 3; ++i)
        b.S.Flows[size_t(i)] = [g = X("RashodGVS", i), c = X("RashodCirk", i)](
                                   R r) -> V { return r(g.constData()) + r(c.constData()); };
    b.S.Loads = Xs("Nagr");
    b.S.Note = QStringLiteral("(включая нагрузку п/сушителя)");
    b.S.NoteShown = [](R r) -> V { return r("RashodCirk_P") > 0 ? 1 : 0; };
    return std::move(b.S);
}

// Hot water, heating and their total form three rows of one panel. Only the flow and the load have
// cells in the total row; the coefficient, temperatures and heads stop at row 1.
TSystem Pre()
{
    TBuilder b {Make(PreHotWater, "PredGVSandZSO", "Предвключенная ГВС+ЗСО", "PredGVSandZSO_Im", 670, 141)};
    b.S.PrintTitle = QStringLiteral("Система ГВС 1-ступенчатая предвключенная + Зависимая система отопления");
    b.S.RowTitles = {QStringLiteral("ГВС"), QStringLiteral("Отопление"), QStringLiteral("ОБЩИЕ")};
    const int flow = b.Col(kFlow, kRPF, 3);
    b.Three(QStringLiteral("Rashod"), 0, flow, Xs("RashodGVS"));
    b.Three(QStringLiteral("Rashod"), 1, flow, Xs("RashodO"));
    b.Three(QStringLiteral("Rashod"), 2, flow, Xs("Rashod"));
    const int koef = b.Col(kKoef);
    b.Cell(QStringLiteral("Koef"), 0, koef, 0, TFmt::N, RatioOf("RashodGVS_F", "RashodGVS_P"));
    b.Cell(QStringLiteral("Koef"), 1, koef, 0, TFmt::N, RatioOf("RashodO_F", "RashodO_P"));
    const int temp = b.Col(QStringLiteral("Требуемая температура, °С"), kPF, 2);
    b.Two(QStringLiteral("Temp"), 0, temp, TFmt::T1, F("TempGVS"), F("TempGVS_F"));
    b.Two(QStringLiteral("Temp"), 1, temp, TFmt::T1, F("TempO"), F("TempO_F"));
    const int outlet = b.Col(kOutlet, kPF, 2);
    b.Two(QStringLiteral("TVoda"), 0, outlet, TFmt::T2, F("TVodaGVS_P"), NotBelowZero("TVodaGVS_F"));
    b.Two(QStringLiteral("TVoda"), 1, outlet, TFmt::T2, F("TVodaO_P"), NotBelowZero("TVodaO_F"));
    const int napor = b.Col(kNapor);
    b.Cell(QStringLiteral("Napor"), 0, napor, 0, TFmt::N, F("Napor"));
    // The heating row shows the head left after subtracting NaporZSO: 25 less 4 gives 21.
    b.Cell(QStringLiteral("Napor"), 1, napor, 0, TFmt::N, Diff("Napor", "NaporZSO"));
    const int load = b.Col(kLoad, kRPF, 3);
    b.Three(QStringLiteral("Nagr"), 0, load, {F("NagrGVS"), F("NagrGVS_P"), F("NagrGVS_F")});
    b.Three(QStringLiteral("Nagr"), 1, load, {F("NagrO"), F("NagrO_P"), F("NagrO_F")});
    // Shared by the total row and by Loads, so the window's totals cannot drift from what the
    // panel shows. The flows differ: their total is read from its own Rashod fields, not added up
    // here.
    const std::array<TValue, 3> sums = {
        Sum("NagrGVS", "NagrO"), Sum("NagrGVS_P", "NagrO_P"), Sum("NagrGVS_F", "NagrO_F")};
    b.Three(QStringLiteral("Nagr"), 2, load, sums);
    // One strip serves both parts, and it follows the hot-water ratio; the heating ratio appears
    // only in its cell.
    b.S.Koef = RatioOf("RashodGVS_F", "RashodGVS_P");
    b.S.Flows = Xs("Rashod");
    b.S.Loads = sums;
    return std::move(b.S);
}

// Cold water has no plan, so its coefficient divides the actual flow by the calculated one, where
// the other systems divide by a plan value.
TSystem Cold()
{
    TBuilder b {Make(ColdWater, "HVSPanel", "ХВС", "HVS_Im", 600, 106)};
    const int flow = b.Col(kFlow, {QStringLiteral("Расчет"), QStringLiteral("Факт")}, 2);
    b.Cell(QStringLiteral("Rashod_R"), 0, flow, 0, TFmt::N, F("Rashod_R"));
    // The actual flow sits at sub 1 because this column has two subtitles; Three would address a
    // third that does not exist.
    b.Cell(QStringLiteral("Rashod_F"), 0, flow, 1, TFmt::N, F("Rashod_F"));
    b.Cell(QStringLiteral("Koef"), 0, b.Col(kKoef), 0, TFmt::N, RatioOf("Rashod_F", "Rashod_R"));
    b.Cell(QStringLiteral("Napor"), 0, b.Col(QStringLiteral("Напор на вводе абс., м")), 0, TFmt::N, F("Napor"));
    // Geo is added to the building height here and taken off the absolute head in the next column.
    // With Visota 15, Geo 120 and Napor 160 the cells show 135 and 40.
    b.Cell(QStringLiteral("VisotaGeo"), 0, b.Col(QStringLiteral("Высота здания + геодезия, м")), 0, TFmt::N,
        Sum("Visota", "Geo"));
    b.Cell(QStringLiteral("NaporRel"), 0, b.Col(QStringLiteral("Напор на вводе относ., м")), 0, TFmt::N,
        Diff("Napor", "Geo"));
    b.Cell(QStringLiteral("Visota"), 0, b.Col(QStringLiteral("Высота здания, м")), 0, TFmt::N, F("Visota"));
    b.S.Koef = RatioOf("Rashod_F", "Rashod_R");
    // Flows and Loads need callable entries in all three places, since calling an empty
    // std::function throws. Constant zeros leave the planned flow and the loads of the totals
    // unchanged.
    b.S.Flows = {F("Rashod_R"), [](R) -> V { return 0.0; }, F("Rashod_F")};
    b.S.Loads = {[](R) -> V { return 0.0; }, [](R) -> V { return 0.0; }, [](R) -> V { return 0.0; }};
    return std::move(b.S);
}

// The order matters in two places: AllSystems returns it unchanged, and the first entry is what
// System falls back to.
struct TTable
{
    QList<TSystem> Systems;
    TTable()
    {
        const char* room = "Темп-ра воздуха в помеще- нии, °С";
        const char* hot = "Температура горячей воды, °С";
        const char* air = "Температура подаваемого воздуха, °С";
        const TValue hotOutlet = NotBelowZero("TVoda_F");
        Systems.append(Common(Make(DependentHeating, "ZSOPanel", "Зависимая система отопления", "ZSO_Im", 634, 106),
            {room, "Temper", HeatingOutlet(), true, false}));
        Systems.append(
            Common(Make(IndependentHeating, "NZSOPanel", "Независимая система отопления", "NZSO_Im", 725, 106),
                {room, "Temper", HeatingOutlet(), false, true}));
        Systems.append(
            Common(Make(ParallelHotWater, "GVSparPanel", "Система ГВС параллельного включения", "GVSpar_Im", 592, 106),
                {hot, "Temper", hotOutlet}));
        Systems.append(
            Common(Make(MixedHotWater, "GVS2smPanel", "Система ГВС 2-ступенчатая смешанная", "GVS2sm_Im", 592, 106),
                {hot, "Temper", hotOutlet}));
        Systems.append(Serial());
        Systems.append(Open(false));
        // Here the planned air temperature comes from "Temp_Vih", while the other ventilation
        // system reads "Temper"; the two data sets are not interchangeable.
        Systems.append(Common(Make(VentilationInner, "VvvPanel", "Система вентиляции ВВ", "Vvv_Im", 610, 106),
            {air, "Temp_Vih", F("TVoda_F")}));
        Systems.append(Common(Make(VentilationOuter, "VnvPanel", "Система вентиляции НВ", "Vnv_Im", 610, 106),
            {air, "Temper", F("TVoda_F")}));
        Systems.append(Pre());
        Systems.append(Cold());
        Systems.append(Open(true));
    }
};

const TTable& Table()
{
    // Built on the first call and kept until the program ends. As it is const and never rebuilt,
    // references and pointers to its systems stay valid.
    static const TTable t;
    return t;
}

} // namespace

const QList<int>& HeatingCodes()
{
    // Cold water is left out on purpose of the list's role: it is no heating-network system, and a
    // caller who wants it must ask for its code separately.
    static const QList<int> codes = {DependentHeating, IndependentHeating, ParallelHotWater, MixedHotWater,
        SerialHotWater, OpenHotWater, VentilationInner, VentilationOuter, PreHotWater};
    return codes;
}

const TSystem& System(int code, bool mixing)
{
    const QList<TSystem>& all = Table().Systems;
    // Both open hot-water entries carry the same code, so the panel name tells them apart. For
    // other codes the mixing flag is ignored, and a code that is not declared yields the first
    // entry.
    for (const TSystem& s : all)
        if (s.Code == code && (code != OpenHotWater || (s.Panel == QLatin1String("GVSelev2Panel")) == mixing))
            return s;
    return all.first();
}

QList<const TSystem*> AllSystems()
{
    QList<const TSystem*> r;
    for (const TSystem& s : Table().Systems)
        r.append(&s);
    return r;
}

QStringList PrintChain(const QStringList& visible)
{
    QStringList chain;
    // Adds at most one panel per call, the first of its list that is visible. The lists fix the
    // order, not the argument: HVSPanel, GVS2smPanel, NZSOPanel comes out as NZSOPanel,
    // GVS2smPanel, HVSPanel.
    const auto first = [&](std::initializer_list<const char*> panels) {
        for (const char* p : panels)
            if (visible.contains(QLatin1String(p))) {
                chain.append(QLatin1String(p));
                return;
            }
    };
    first({"ZSOPanel", "NZSOPanel"});
    first({"GVSparPanel", "GVS2smPanel", "GVS2spPanel", "GVSelevPanel", "GVSelev2Panel", "PredGVSandZSO"});
    first({"VnvPanel"});
    first({"VvvPanel"});
    first({"HVSPanel"});
    return chain;
}

QString PrintColumnTitle(const QString& title)
{
    // The class without commas, tied to the end, makes the last comma the one that splits. "Расход
    // теплоносителя, т/ч" becomes "Расход теплоносителя (т/ч)"; a title without a comma is
    // returned as it is.
    static const QRegularExpression unit(QStringLiteral(",\\s*([^,]+)$"));
    const QRegularExpressionMatch m = unit.match(title);
    if (!m.hasMatch())
        return title;
    return title.left(m.capturedStart()) + QStringLiteral(" (") + m.captured(1).trimmed() + QLatin1Char(')');
}

} // namespace HeatSystems
