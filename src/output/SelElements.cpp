/*
 * Holds the fixed descriptions of the network's element kinds and turns them into editable
 * TElement objects. Each kind has a constant table of parameter rows, and kKinds gathers those
 * tables in TElemType order, together with a grid index and the row where results begin.
 * CreateElements makes one TElement per kind; its constructor calls InitValues, which copies the
 * kind's rows into Values and fits the heat load rows to the given TLoadUnit. Tables, captions and
 * the enum are tied together by position alone, so a new kind or row has to be placed consistently
 * in all of them.
 */
#include "output/SelElements.h"

#include <QDateTime>

namespace {

// One row of a kind's parameter list: caption, type, table (empty for an expression), column
// or expression, alias, the choices of a list ('|' between them), the directory, the default
// integer range, and whether the row is a heat load (its caption takes the unit, its bounds
// the unit's factor).
struct TParamDecl
{
    // UTF-8 text from a string literal. On a heat load row it ends in a comma, because the unit
    // caption is appended directly behind it.
    const char* Cap;
    // Decides which members of aValue matter for the row. InitValues itself tests it only for
    // tpArrStr, to split Choices.
    TType Type;
    const char* Table;
    // With an empty Table this is a whole expression that names its tables itself, such as
    // UchRes.NaporPK-UchRes.NaporOK. Otherwise it is a bare column name of Table.
    const char* Field;
    // Filled only on the expression rows, which have no column name of their own. The aliases in
    // the tables below all differ, even where two kinds use the same expression, so keep a new one
    // unique too.
    const char* Alias;
    // The order of the choices gives their indexes: "Нет|Подающая|Обратная" becomes a list with 0,
    // 1 and 2. Inserting a choice anywhere but at the end shifts the indexes of those after it.
    const char* Choices;
    // Says something only on tpStrId rows. The other rows carry siStreets as a filler, since the
    // positional initialisers need a value here.
    TStrIdType Si;
    // Both bounds are copied for every row whatever its type. On rows that are not tpInt the pair
    // 0, 100 is a filler as well.
    int IntMin;
    int IntMax;
    // Set it on a row whose value is expressed in the load unit. Without it the caption ends in a
    // bare comma and the row does not receive the unit's factor.
    bool Load;
};

// The rows draw on several tables, which works because each row names its own. The construction
// year has its own default range, 1995 to 2007, as the 0 to 100 of the other rows would not cover
// any real year. This kind has no result rows.
const TParamDecl kPotrParams[] = {
    {"Улица", tpStrId, "Streets", "Id", "", "", siStreets, 0, 100, false},
    {"Назначение", tpStrId, "BuildingInfo", "Nazn", "", "", siNazn, 0, 100, false},
    {"Год постройки", tpInt, "BuildingInfo", "God", "", "", siStreets, 1995, 2007, false},
    {"Этажность", tpInt, "VvodInfo", "Etazh", "", "", siStreets, 0, 100, false},
    {"Дата включения", tpDate, "BuildingInfo", "DateVkl", "", "", siStreets, 0, 100, false},
    {"№-договора", tpString, "BuildingInfo", "Dogovor", "", "", siStreets, 0, 100, false},
    {"Принадлежность", tpStrId, "BuildingInfo", "Prin", "", "", siPrin, 0, 100, false},
    {"Геодезия, м", tpFloat, "Schem", "Geo", "", "", siStreets, 0, 100, false},
    {"Количество человек", tpInt, "BuildingInfo", "KolChel", "", "", siStreets, 0, 100, false},
    {"Высота, м", tpFloat, "VvodInfo", "Visota", "", "", siStreets, 0, 100, false},
};
// Rows 0 to 11 are source data and rows 12 to 24 are results, matching the 12 given in kKinds. The
// result part repeats two source columns, Temper (rows 1 and 17) and Nagr (rows 0 and 22), so that
// design values stand next to planned and actual ones. Table and column therefore do not identify
// a row; its index does.
const TParamDecl kZSOParams[] = {
    {"Нагрузка,", tpFloat, "ZavisimSource", "Nagr", "", "", siStreets, 0, 100, true},
    {"Температура внутри помещения,°С", tpFloat, "ZavisimSource", "Temper", "", "", siStreets, 0, 100, false},
    {"Тип присоединения", tpArrStr, "ZavisimSource", "Sposob", "", "Элеваторное|Прямое", siStreets, 0, 100, false},
    {"Внутреннее сопротивление", tpFloat, "ZavisimSource", "Sopr", "", "", siStreets, 0, 100, false},
    {"Наличие регулятора", tpBool, "ZavisimSource", "UseRegul", "", "", siStreets, 0, 100, false},
    {"Наличие подпорной шайбы", tpBool, "Pipes", "Podpor", "", "", siStreets, 0, 100, false},
    {"Диаметр подпорной шайбы", tpFloat, "Pipes", "DiamPodpor", "", "", siStreets, 0, 100, false},
    {"Количество шайб", tpInt, "ZavisimSource", "Kol", "", "", siStreets, 0, 100, false},
    {"Диаметр шайб", tpFloat, "ZavisimSource", "Diam", "", "", siStreets, 0, 100, false},
    {"Диаметр сопла элеватора", tpFloat, "ZavisimSource", "Soplo", "", "", siStreets, 0, 100, false},
    {"Диаметр камеры элеватора", tpFloat, "ZavisimSource", "DiamKam", "", "", siStreets, 0, 100, false},
    {"Номер элеватора", tpInt, "ZavisimSource", "NumElev", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (расчет)", tpFloat, "ZavisimRes", "Rashod_R", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (план)", tpFloat, "ZavisimRes", "Rashod_P", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (факт)", tpFloat, "ZavisimRes", "Rashod_F", "", "", siStreets, 0, 100, false},
    {"Коэффициент разрегулирования", tpFloat, "", "ZavisimRes.Rashod_F/ZavisimRes.Rashod_P", "ZSOKoefRazReg", "",
        siStreets, 0, 100, false},
    {"Коэффициент смешения элеватора", tpFloat, "ZavisimRes", "KoefSm", "", "", siStreets, 0, 100, false},
    {"Температура воздуха в помещении (план),°С", tpFloat, "ZavisimSource", "Temper", "", "", siStreets, 0, 100, false},
    {"Температура воздуха в помещении (факт),°С", tpFloat, "ZavisimRes", "Temp_f", "", "", siStreets, 0, 100, false},
    {"Температура сетевой воды на выходе (план),°С", tpFloat, "ZavisimRes", "TVoda_P", "", "", siStreets, 0, 100,
        false},
    {"Температура сетевой воды на выходе (факт),°С", tpFloat, "ZavisimRes", "TVoda_F", "", "", siStreets, 0, 100,
        false},
    {"Расп. перепад на вводе, м", tpFloat, "", "UchRes.NaporPK-UchRes.NaporOK", "ZSOPerepad", "", siStreets, 0, 100,
        false},
    {"Тепловая нагрузка (расчет),", tpFloat, "ZavisimSource", "Nagr", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка (план),", tpFloat, "ZavisimRes", "Nagr_P", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка (факт),", tpFloat, "ZavisimRes", "Nagr_F", "", "", siStreets, 0, 100, true},
};
// Eight source rows come first, so results start at row 8. As in the previous table, Temper and
// Nagr return in the result part, here as rows 12 and 17. The flow ratio divides actual by planned
// flow: 12 against 10 gives 1.2, and 1 means the plan is met exactly.
const TParamDecl kNSOParams[] = {
    {"Нагрузка,", tpFloat, "NezavisimSource", "Nagr", "", "", siStreets, 0, 100, true},
    {"Температура внутри помещения,°С", tpFloat, "NezavisimSource", "Temper", "", "", siStreets, 0, 100, false},
    {"Внутреннее сопротивление", tpFloat, "NezavisimSource", "Sopr", "", "", siStreets, 0, 100, false},
    {"Наличие регулятора", tpBool, "NezavisimSource", "UseRegul", "", "", siStreets, 0, 100, false},
    {"Количество шайб", tpInt, "NezavisimSource", "Kol", "", "", siStreets, 0, 100, false},
    {"Диаметр шайб", tpFloat, "NezavisimSource", "Diam", "", "", siStreets, 0, 100, false},
    {"Расчетная температура, под., °С", tpFloat, "NezavisimSource", "Tau1", "", "", siStreets, 0, 100, false},
    {"Расчетная температура, обр., °С", tpFloat, "NezavisimSource", "Tau2", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (расчет)", tpFloat, "NezavisimRes", "Rashod_R", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (план)", tpFloat, "NezavisimRes", "Rashod_P", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (факт)", tpFloat, "NezavisimRes", "Rashod_F", "", "", siStreets, 0, 100, false},
    {"Коэффициент разрегулирования", tpFloat, "", "NezavisimRes.Rashod_F/NezavisimRes.Rashod_P", "NSOKoefRazReg", "",
        siStreets, 0, 100, false},
    {"Температура воздуха в помещении (план),°С", tpFloat, "NezavisimSource", "Temper", "", "", siStreets, 0, 100,
        false},
    {"Температура воздуха в помещении (факт),°С", tpFloat, "NezavisimRes", "Temp_f", "", "", siStreets, 0, 100, false},
    {"Температура сетевой воды на выходе (план),°С", tpFloat, "NezavisimRes", "TVoda_P", "", "", siStreets, 0, 100,
        false},
    {"Температура сетевой воды на выходе (факт),°С", tpFloat, "NezavisimRes", "TVoda_F", "", "", siStreets, 0, 100,
        false},
    {"Расп. перепад на вводе, м", tpFloat, "", "UchRes.NaporPK-UchRes.NaporOK", "NSOPerepad", "", siStreets, 0, 100,
        false},
    {"Тепловая нагрузка (расчет),", tpFloat, "NezavisimSource", "Nagr", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка (план),", tpFloat, "NezavisimRes", "Nagr_P", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка (факт),", tpFloat, "NezavisimRes", "Nagr_F", "", "", siStreets, 0, 100, true},
};
// Results start at row 6, right after UseRegul. Rows 10 and 15 show the source columns Temper and
// Nagr again among the results.
const TParamDecl kGvsParParams[] = {
    {"Нагрузка,", tpFloat, "GVSparSource", "Nagr", "", "", siStreets, 0, 100, true},
    {"Температура горячей воды,°С", tpFloat, "GVSparSource", "Temper", "", "", siStreets, 0, 100, false},
    {"Внутреннее сопротивление", tpFloat, "GVSparSource", "Sopr", "", "", siStreets, 0, 100, false},
    {"Количество шайб", tpInt, "GVSparSource", "Kol", "", "", siStreets, 0, 100, false},
    {"Диаметр шайб", tpFloat, "GVSparSource", "Diam", "", "", siStreets, 0, 100, false},
    {"Наличие регулятора", tpBool, "GVSparSource", "UseRegul", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (расчет)", tpFloat, "GVSparRes", "Rashod_R", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (план)", tpFloat, "GVSparRes", "Rashod_P", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (факт)", tpFloat, "GVSparRes", "Rashod_F", "", "", siStreets, 0, 100, false},
    {"Коэффициент разрегулирования", tpFloat, "", "GVSparRes.Rashod_F/GVSparRes.Rashod_P", "ParKoefRazreg", "",
        siStreets, 0, 100, false},
    {"Температура горячей воды (план),°С", tpFloat, "GVSparSource", "Temper", "", "", siStreets, 0, 100, false},
    {"Температура горячей воды (факт),°С", tpFloat, "GVSparRes", "Temp_f", "", "", siStreets, 0, 100, false},
    {"Температура сетевой воды на выходе (план),°С", tpFloat, "GVSparRes", "TVoda_P", "", "", siStreets, 0, 100, false},
    {"Температура сетевой воды на выходе (факт),°С", tpFloat, "GVSparRes", "TVoda_F", "", "", siStreets, 0, 100, false},
    {"Расп. перепад на вводе", tpFloat, "", "UchRes.NaporPK-UchRes.NaporOK", "ParRasPer", "", siStreets, 0, 100, false},
    {"Тепловая нагрузка (расчет),", tpFloat, "GVSparSource", "Nagr", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка (план),", tpFloat, "GVSparRes", "Nagr_P", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка (факт),", tpFloat, "GVSparRes", "Nagr_F", "", "", siStreets, 0, 100, true},
};
// SNagr is a second heat load in the source part and moves the first result to row 7, one later
// than in the previous table. The design load repeated among the results, row 16, is RNagr and not
// SNagr.
const TParamDecl kGvsSmeshParams[] = {
    {"Нагрузка,", tpFloat, "GVS2StupSource", "RNagr", "", "", siStreets, 0, 100, true},
    {"Температура горячей воды,°С", tpFloat, "GVS2StupSource", "Temper", "", "", siStreets, 0, 100, false},
    {"Внутреннее сопротивление", tpFloat, "GVS2StupSource", "Sopr", "", "", siStreets, 0, 100, false},
    {"Количество шайб", tpInt, "GVS2StupSource", "Kol", "", "", siStreets, 0, 100, false},
    {"Диаметр шайб", tpFloat, "GVS2StupSource", "Diam", "", "", siStreets, 0, 100, false},
    {"Наличие регулятора", tpBool, "GVS2StupSource", "UseRegul", "", "", siStreets, 0, 100, false},
    {"Совмещ. расчетная тепл. нагрузка,", tpFloat, "GVS2StupSource", "SNagr", "", "", siStreets, 0, 100, true},
    {"Расход теплоносителя (расчет)", tpFloat, "GVS2StupRes", "Rashod_R", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (план)", tpFloat, "GVS2StupRes", "Rashod_P", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (факт)", tpFloat, "GVS2StupRes", "Rashod_F", "", "", siStreets, 0, 100, false},
    {"Коэффициент разрегулирования", tpFloat, "", "GVS2StupRes.Rashod_F/GVS2StupRes.Rashod_P", "SmKoefRazreg", "",
        siStreets, 0, 100, false},
    {"Температура горячей воды (план),°С", tpFloat, "GVS2StupSource", "Temper", "", "", siStreets, 0, 100, false},
    {"Температура горячей воды (факт),°С", tpFloat, "GVS2StupRes", "Temp_f", "", "", siStreets, 0, 100, false},
    {"Температура сетевой воды на выходе (план),°С", tpFloat, "GVS2StupRes", "TVoda_P", "", "", siStreets, 0, 100,
        false},
    {"Температура сетевой воды на выходе (факт),°С", tpFloat, "GVS2StupRes", "TVoda_F", "", "", siStreets, 0, 100,
        false},
    {"Расп. перепад на вводе", tpFloat, "", "UchRes.NaporPK-UchRes.NaporOK", "SmRasPer", "", siStreets, 0, 100, false},
    {"Тепловая нагрузка (расчет),", tpFloat, "GVS2StupSource", "RNagr", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка (план),", tpFloat, "GVS2StupRes", "Nagr_P", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка (факт),", tpFloat, "GVS2StupRes", "Nagr_F", "", "", siStreets, 0, 100, true},
};
// Flows come in two sets, RashodGVS and RashodCirk, and the flow ratio is taken from the
// circulation set alone. Unlike the tables above, the design load among the results is read from
// the result table (Nagr_R), so no column occurs twice here. Ten source rows put the first result
// at row 10.
const TParamDecl kGvsElevParams[] = {
    {"Нагрузка,", tpFloat, "GVSelevSource", "NagrGVS", "", "", siStreets, 0, 100, true},
    {"Температура горячей воды,°С", tpFloat, "GVSelevSource", "TempGVS", "", "", siStreets, 0, 100, false},
    {"Внутреннее сопротивление", tpFloat, "GVSelevSource", "Sopr", "", "", siStreets, 0, 100, false},
    {"Количество шайб", tpInt, "GVSelevSource", "KolShaib", "", "", siStreets, 0, 100, false},
    {"Диаметр шайб", tpFloat, "GVSelevSource", "DiamShaib", "", "", siStreets, 0, 100, false},
    {"Коэффициент нагрузки п/сушителя", tpFloat, "GVSelevSource", "KoefPSush", "", "", siStreets, 0, 100, false},
    {"Внутренняя температура,°С", tpFloat, "GVSelevSource", "TempVoz", "", "", siStreets, 0, 100, false},
    {"Вычислять расход по", tpArrStr, "GVSelevSource", "TipRashod", "", "ГВС|Температура", siStreets, 0, 100, false},
    {"Доля от расхода ГВС", tpFloat, "GVSelevSource", "DolRashodCirk", "", "", siStreets, 0, 100, false},
    {"Величина падения температуры", tpFloat, "GVSelevSource", "DeltaTemp", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя ГВС (расчет)", tpFloat, "GVSelevRes", "RashodGVS_R", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя ГВС (план)", tpFloat, "GVSelevRes", "RashodGVS_P", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя ГВС (факт)", tpFloat, "GVSelevRes", "RashodGVS_F", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя циркуляционный (расчет)", tpFloat, "GVSelevRes", "RashodCirk_R", "", "", siStreets, 0, 100,
        false},
    {"Расход теплоносителя циркуляционный (план)", tpFloat, "GVSelevRes", "RashodCirk_P", "", "", siStreets, 0, 100,
        false},
    {"Расход теплоносителя циркуляционный (факт)", tpFloat, "GVSelevRes", "RashodCirk_F", "", "", siStreets, 0, 100,
        false},
    {"Коэффициент разрегулирования", tpFloat, "", "GVSelevRes.RashodCirk_F/GVSelevRes.RashodCirk_P", "ElevKoefRazreg",
        "", siStreets, 0, 100, false},
    {"Количество подмеш. холодной воды", tpFloat, "GVSelevRes", "RashodX_F", "", "", siStreets, 0, 100, false},
    {"Температура из смесителя (план),°С", tpFloat, "GVSelevRes", "TempGVS_P", "", "", siStreets, 0, 100, false},
    {"Температура из смесителя (факт),°С", tpFloat, "GVSelevRes", "TempGVS_F", "", "", siStreets, 0, 100, false},
    {"Температура сетевой воды на выходе (план),°С", tpFloat, "GVSelevRes", "TempO_P", "", "", siStreets, 0, 100,
        false},
    {"Температура сетевой воды на выходе (факт),°С", tpFloat, "GVSelevRes", "TempO_F", "", "", siStreets, 0, 100,
        false},
    {"Расп. перепад на вводе, м", tpFloat, "", "UchRes.NaporPK-UchRes.NaporOK", "ElPerepad", "", siStreets, 0, 100,
        false},
    {"Тепловая нагрузка (расчет),", tpFloat, "GVSelevRes", "Nagr_R", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка (план),", tpFloat, "GVSelevRes", "Nagr_P", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка (факт),", tpFloat, "GVSelevRes", "Nagr_F", "", "", siStreets, 0, 100, true},
};
// Covers two loads at once, hot water (NagrGVS) and heating (NagrO), so the result part has a
// design, plan and actual triple for each. The design loads of rows 0 and 4 return as rows 24 and
// 29. The planned temperatures are read from the result table rather than from the source table.
// Results start at row 15.
const TParamDecl kGvsPoslParams[] = {
    {"Расчетная нагрузка,", tpFloat, "GVSPoslZSOSource", "NagrGVS_R", "", "", siStreets, 0, 100, true},
    {"Температура(сист. отопл.),°С", tpFloat, "GVSPoslZSOSource", "TempO_R", "", "", siStreets, 0, 100, false},
    {"Тип присоединения", tpArrStr, "GVSPoslZSOSource", "Sposob", "", "Элеваторное|Прямое", siStreets, 0, 100, false},
    {"Внутреннее сопротивление", tpFloat, "GVSPoslZSOSource", "Sopr", "", "", siStreets, 0, 100, false},
    {"Нагрузка(сист. отоп.),", tpFloat, "GVSPoslZSOSource", "NagrO_R", "", "", siStreets, 0, 100, true},
    {"Наличие подпорной шайбы", tpBool, "Pipes", "Podpor", "", "", siStreets, 0, 100, false},
    {"Диаметр подпорной шайбы", tpFloat, "Pipes", "DiamPodpor", "", "", siStreets, 0, 100, false},
    {"Количество шайб", tpInt, "GVSPoslZSOSource", "Kol", "", "", siStreets, 0, 100, false},
    {"Диаметр шайб", tpFloat, "GVSPoslZSOSource", "Diam", "", "", siStreets, 0, 100, false},
    {"Диаметр сопла элеватора", tpFloat, "GVSPoslZSOSource", "Soplo", "", "", siStreets, 0, 100, false},
    {"Диаметр камеры элеватора", tpFloat, "GVSPoslZSOSource", "DiamKam", "", "", siStreets, 0, 100, false},
    {"Номер элеватора", tpInt, "GVSPoslZSOSource", "NumElev", "", "", siStreets, 0, 100, false},
    {"Потери напора во 2-й  ступени", tpFloat, "GVSPoslZSOSource", "Sopr2", "", "", siStreets, 0, 100, false},
    {"Потери напора в 1-й ступени", tpFloat, "GVSPoslZSOSource", "Sopr1", "", "", siStreets, 0, 100, false},
    {"Расчетная температура горячей воды,°С", tpFloat, "GVSPoslZSOSource", "TempGVS_R", "", "", siStreets, 0, 100,
        false},
    {"Расход теплоносителя (расчет)", tpFloat, "GVSPoslZSORes", "Rashod_R", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (план)", tpFloat, "GVSPoslZSORes", "Rashod_P", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (факт)", tpFloat, "GVSPoslZSORes", "Rashod_F", "", "", siStreets, 0, 100, false},
    {"Коэффициент разрегулирования", tpFloat, "", "GVSPoslZSORes.Rashod_F/GVSPoslZSORes.Rashod_P", "PoslKoefRazreg", "",
        siStreets, 0, 100, false},
    {"Температура горячей воды (план),°С", tpFloat, "GVSPoslZSORes", "TempGVS_P", "", "", siStreets, 0, 100, false},
    {"Температура горячей воды (факт),°С", tpFloat, "GVSPoslZSORes", "TempGVS_F", "", "", siStreets, 0, 100, false},
    {"Температура сетевой воды на выходе (план),°С", tpFloat, "GVSPoslZSORes", "TempVih_P", "", "", siStreets, 0, 100,
        false},
    {"Температура сетевой воды на выходе (факт),°С", tpFloat, "GVSPoslZSORes", "TempVih_F", "", "", siStreets, 0, 100,
        false},
    {"Расп. перепад на вводе, м", tpFloat, "", "UchRes.NaporPK-UchRes.NaporOK", "PoslRasPer", "", siStreets, 0, 100,
        false},
    {"Тепловая нагрузка ГВС (расчет),", tpFloat, "GVSPoslZSOSource", "NagrGVS_R", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка ГВС (план),", tpFloat, "GVSPoslZSORes", "NagrGVS_P", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка ГВС (факт),", tpFloat, "GVSPoslZSORes", "NagrGVS_F", "", "", siStreets, 0, 100, true},
    {"Температура воздуха в помещении (план),°С", tpFloat, "GVSPoslZSORes", "TempO_P", "", "", siStreets, 0, 100,
        false},
    {"Температура горячей в помещении (факт),°С", tpFloat, "GVSPoslZSORes", "TempO_F", "", "", siStreets, 0, 100,
        false},
    {"Тепловая нагрузка отопления (расчет),", tpFloat, "GVSPoslZSOSource", "NagrO_R", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка отопления (план),", tpFloat, "GVSPoslZSORes", "NagrO_P", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка отопления (факт),", tpFloat, "GVSPoslZSORes", "NagrO_F", "", "", siStreets, 0, 100, true},
};
// Has the same row order as kGvsParParams, with other tables, captions and aliases, and so the
// same first result row, 6.
const TParamDecl kVentNVParams[] = {
    {"Нагрузка,", tpFloat, "VentNVSource", "Nagr", "", "", siStreets, 0, 100, true},
    {"Температура,°С", tpFloat, "VentNVSource", "Temper", "", "", siStreets, 0, 100, false},
    {"Внутреннее сопротивление", tpFloat, "VentNVSource", "Sopr", "", "", siStreets, 0, 100, false},
    {"Количество шайб", tpInt, "VentNVSource", "Kol", "", "", siStreets, 0, 100, false},
    {"Диаметр шайб", tpFloat, "VentNVSource", "Diam", "", "", siStreets, 0, 100, false},
    {"Наличие регулятора", tpBool, "VentNVSource", "UseRegul", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (расчет)", tpFloat, "VentNVRes", "Rashod_R", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (план)", tpFloat, "VentNVRes", "Rashod_P", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (факт)", tpFloat, "VentNVRes", "Rashod_F", "", "", siStreets, 0, 100, false},
    {"Коэффициент разрегулирования", tpFloat, "", "VentNVRes.Rashod_F/VentNVRes.Rashod_P", "NVKoefRazreg", "",
        siStreets, 0, 100, false},
    {"Температура подаваемого воздуха (план),°С", tpFloat, "VentNVSource", "Temper", "", "", siStreets, 0, 100, false},
    {"Температура подаваемого воздуха (факт),°С", tpFloat, "VentNVRes", "Temp_f", "", "", siStreets, 0, 100, false},
    {"Температура сетевой воды на выходе (план),°С", tpFloat, "VentNVRes", "TVoda_P", "", "", siStreets, 0, 100, false},
    {"Температура сетевой воды на выходе (факт),°С", tpFloat, "VentNVRes", "TVoda_F", "", "", siStreets, 0, 100, false},
    {"Расп. перепад на вводе, м", tpFloat, "", "UchRes.NaporPK-UchRes.NaporOK", "NVRasPer", "", siStreets, 0, 100,
        false},
    {"Тепловая нагрузка (расчет),", tpFloat, "VentNVSource", "Nagr", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка (план),", tpFloat, "VentNVRes", "Nagr_P", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка (факт),", tpFloat, "VentNVRes", "Nagr_F", "", "", siStreets, 0, 100, true},
};
// Compared with kVentNVParams there are two more source rows: the capacity Proizv, and an inlet
// and an outlet temperature in place of a single one. That moves the first result from row 6 to
// row 8.
const TParamDecl kVentVVParams[] = {
    {"Нагрузка,", tpFloat, "VentVVSource", "Nagr", "", "", siStreets, 0, 100, true},
    {"Производительность", tpFloat, "VentVVSource", "Proizv", "", "", siStreets, 0, 100, false},
    {"Количество шайб", tpInt, "VentVVSource", "Kol", "", "", siStreets, 0, 100, false},
    {"Диаметр шайб", tpFloat, "VentVVSource", "Diam", "", "", siStreets, 0, 100, false},
    {"Внутреннее сопротивление", tpFloat, "VentVVSource", "Sopr", "", "", siStreets, 0, 100, false},
    {"Наличие регулятора", tpBool, "VentVVSource", "UseRegul", "", "", siStreets, 0, 100, false},
    {"Температура на входе,°С", tpFloat, "VentVVSource", "Temp_vh", "", "", siStreets, 0, 100, false},
    {"Температура на выходе,°С", tpFloat, "VentVVSource", "Temp_vih", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (расчет)", tpFloat, "VentVVRes", "Rashod_R", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (план)", tpFloat, "VentVVRes", "Rashod_P", "", "", siStreets, 0, 100, false},
    {"Расход теплоносителя (факт)", tpFloat, "VentVVRes", "Rashod_F", "", "", siStreets, 0, 100, false},
    {"Коэффициент разрегулирования", tpFloat, "", "VentVVRes.Rashod_F/VentVVRes.Rashod_P", "VVKoefRazreg", "",
        siStreets, 0, 100, false},
    {"Температура подаваемого воздуха (план),°С", tpFloat, "VentVVSource", "Temp_Vih", "", "", siStreets, 0, 100,
        false},
    {"Температура подаваемого воздуха (факт),°С", tpFloat, "VentVVRes", "Temp_f", "", "", siStreets, 0, 100, false},
    {"Температура сетевой воды на выходе (план),°С", tpFloat, "VentVVRes", "TVoda_P", "", "", siStreets, 0, 100, false},
    {"Температура сетевой воды на выходе (факт),°С", tpFloat, "VentVVRes", "TVoda_F", "", "", siStreets, 0, 100, false},
    {"Расп. перепад на вводе, м", tpFloat, "", "UchRes.NaporPK-UchRes.NaporOK", "VVRasPer", "", siStreets, 0, 100,
        false},
    {"Тепловая нагрузка (расчет),", tpFloat, "VentVVSource", "Nagr", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка (план),", tpFloat, "VentVVRes", "Nagr_P", "", "", siStreets, 0, 100, true},
    {"Тепловая нагрузка (факт),", tpFloat, "VentVVRes", "Nagr_F", "", "", siStreets, 0, 100, true},
};
// Most rows come in pairs, supply (P) and return (O), with the supply row first. Rows 0 to 20
// describe the pipe and rows 21 to 35 are results. The specific loss is scaled by 1000: a loss of
// 0.5 over a length of 100 gives 1000 * (0.5 / 100) = 5. Abs drops the sign, so heads of 20 and 50
// give an available head of 30, whereas the same difference in the consumer tables keeps its sign
// and gives -30. The thermal loss captions have their unit written in, so those rows are not load
// rows and do not follow TLoadUnit.
const TParamDecl kPipeParams[] = {
    {"Внутренний диаметр (подающей)", tpFloat, "Pipes", "DiamP", "", "", siStreets, 0, 100, false},
    {"Внутренний диаметр (обратной)", tpFloat, "Pipes", "DiamO", "", "", siStreets, 0, 100, false},
    {"Длина (подающей)", tpFloat, "Pipes", "DlinaP", "", "", siStreets, 0, 100, false},
    {"Длина (обратной)", tpFloat, "Pipes", "DlinaO", "", "", siStreets, 0, 100, false},
    {"Шероховатость (подающей)", tpFloat, "Pipes", "SherP", "", "", siStreets, 0, 100, false},
    {"Шероховатость (обратной)", tpFloat, "Pipes", "SherO", "", "", siStreets, 0, 100, false},
    {"СКМС (подающей)", tpFloat, "Pipes", "SoprP", "", "", siStreets, 0, 100, false},
    {"СКМС (обратной)", tpFloat, "Pipes", "SoprO", "", "", siStreets, 0, 100, false},
    {"Доля потерь (подающей)", tpFloat, "Pipes", "DolP", "", "", siStreets, 0, 100, false},
    {"Доля потерь (обратной)", tpFloat, "Pipes", "DolO", "", "", siStreets, 0, 100, false},
    {"Состояние (подающей)", tpArrStr, "Pipes", "StepP", "", "Открытое|Закрытое", siStreets, 0, 100, false},
    {"Состояние (обратной)", tpArrStr, "Pipes", "StepO", "", "Открытое|Закрытое", siStreets, 0, 100, false},
    {"Факт. тепловые потери (подающей)", tpFloat, "Pipes", "NormTeploP", "", "", siStreets, 0, 100, false},
    {"Факт. тепловые потери (обратной)", tpFloat, "Pipes", "NormTeploO", "", "", siStreets, 0, 100, false},
    {"Расход регулятора", tpFloat, "Pipes", "RasReg", "", "", siStreets, 0, 100, false},
    {"Расположение регулятора", tpArrStr, "Pipes", "TipReg", "", "Нет|Подающая|Обратная", siStreets, 0, 100, false},
    {"Дата ввода", tpDate, "PipesInfo", "DataVvoda", "", "", siStreets, 0, 100, false},
    {"Дата последнего ремонта", tpDate, "PipesInfo", "DataRem", "", "", siStreets, 0, 100, false},
    {"Балансовая принадлежность", tpStrId, "PipesInfo", "Prin", "", "", siPrin, 0, 100, false},
    {"Тип изоляции, под.", tpStrId, "PipeProkladParams", "P_TipIzol", "", "", siIsol, 0, 100, false},
    {"Тип изоляции, обр.", tpStrId, "PipeProkladParams", "O_TipIzol", "", "", siIsol, 0, 100, false},
    {"Напор в конечном узле (под.)", tpFloat, "UchRes", "NaporPK", "", "", siStreets, 0, 100, false},
    {"Напор в конечном узле (обр.)", tpFloat, "UchRes", "NaporOK", "", "", siStreets, 0, 100, false},
    {"Потери напора (под.)", tpFloat, "UchRes", "PoteriP", "", "", siStreets, 0, 100, false},
    {"Потери напора (обр.)", tpFloat, "UchRes", "PoteriO", "", "", siStreets, 0, 100, false},
    {"Удельные потери (под.)", tpFloat, "", "Abs(1000 * (UchRes.PoteriP/Pipes.DlinaP))", "UdPotP", "", siStreets, 0,
        100, false},
    {"Удельные потери (обр.)", tpFloat, "", "Abs(1000 * (UchRes.PoteriO/Pipes.DlinaO))", "UdPotO", "", siStreets, 0,
        100, false},
    {"Располаг. напор в конечном узле, м", tpFloat, "", "Abs(UchRes.NaporPK-UchRes.NaporOK)", "RasNap", "", siStreets,
        0, 100, false},
    {"Фактический расход (под.)", tpFloat, "UchRes", "RashodP", "", "", siStreets, 0, 100, false},
    {"Фактический расход (обр.)", tpFloat, "UchRes", "RashodO", "", "", siStreets, 0, 100, false},
    {"Температура в конечном узле (под.),°С", tpFloat, "UchRes", "TempPK", "", "", siStreets, 0, 100, false},
    {"Температура в конечном узле (обр.),°С", tpFloat, "UchRes", "TempOK", "", "", siStreets, 0, 100, false},
    {"Расчетные тепловые потери (под.), Мкал/ч", tpFloat, "UchTeploPoteriUser", "TeploPoteriP", "", "", siStreets, 0,
        100, false},
    {"Расчетные тепловые потери (обр.), Мкал/ч", tpFloat, "UchTeploPoteriUser", "TeploPoteriO", "", "", siStreets, 0,
        100, false},
    {"Норм. тепловые потери (под.), Мкал/ч", tpFloat, "UchTeploPoteriUser", "NormTeploPoteriP", "", "", siStreets, 0,
        100, false},
    {"Норм. тепловые потери (обр.), Мкал/ч", tpFloat, "UchTeploPoteriUser", "NormTeploPoteriO", "", "", siStreets, 0,
        100, false},
};
// All rows are inputs, so the kind is listed with -1 for its first result.
const TParamDecl kKotParams[] = {
    {"Геодезия, м", tpFloat, "Schem", "Geo", "", "", siStreets, 0, 100, false},
    {"Напор в подающей", tpFloat, "Istochnik", "NaporP", "", "", siStreets, 0, 100, false},
    {"Напор в обратной", tpFloat, "Istochnik", "NaporO", "", "", siStreets, 0, 100, false},
    {"Фиксированный расход", tpFloat, "Istochnik", "FixRashod", "", "", siStreets, 0, 100, false},
    {"Максимальный расход", tpFloat, "Istochnik", "MaxRashod", "", "", siStreets, 0, 100, false},
    {"Фиксированная подпитка", tpFloat, "Istochnik", "FixPodpitka", "", "", siStreets, 0, 100, false},
    {"Максимальная подпитка", tpFloat, "Istochnik", "MaxPodpitka", "", "", siStreets, 0, 100, false},
};
// Repeats the first three rows of kKotParams, with the same Istochnik columns. If one of these
// columns is renamed, both tables have to change.
const TParamDecl kCTPParams[] = {
    {"Геодезия, м", tpFloat, "Schem", "Geo", "", "", siStreets, 0, 100, false},
    {"Напор в подающей", tpFloat, "Istochnik", "NaporP", "", "", siStreets, 0, 100, false},
    {"Напор в обратной", tpFloat, "Istochnik", "NaporO", "", "", siStreets, 0, 100, false},
};
// In the row for the connection scheme, Schem is a column of PNSTable; in the first row the same
// word is a table. The change of incoming head takes two rows, a flag and a value, and nothing in
// this table links them.
const TParamDecl kPNSParams[] = {
    {"Геодезия, м", tpFloat, "Schem", "Geo", "", "", siStreets, 0, 100, false},
    {"Напор на холостом ходу", tpFloat, "PNSTable", "Napor", "", "", siStreets, 0, 100, false},
    {"Сопротивление рабочего колеса", tpFloat, "PNSTable", "Sopr", "", "", siStreets, 0, 100, false},
    {"Количество насосов", tpInt, "PNSTable", "Kol", "", "", siStreets, 0, 100, false},
    {"Схема включения", tpArrStr, "PNSTable", "Schem", "", "Параллельная|Последовательная", siStreets, 0, 100, false},
    {"Установлен", tpArrStr, "PNSTable", "Mesto", "", "На подающей|На обратной|Из обратной в подающую", siStreets, 0,
        100, false},
    {"Изменение приходящего напора(наличие)", tpBool, "PNSTable", "IsDopNapor", "", "", siStreets, 0, 100, false},
    {"Изменение приходящего напора(величина)", tpFloat, "PNSTable", "DopNapor", "", "", siStreets, 0, 100, false},
    {"Догревать температуру в подающей магистрале", tpBool, "PNSTable", "IsDogrev", "", "", siStreets, 0, 100, false},
};
// Like the consumer table, the construction year row replaces the usual 0 to 100 with 1995 to
// 2007. A change of that range has to be made in both tables.
const TParamDecl kTkParams[] = {
    {"Геодезия, м", tpFloat, "Schem", "Geo", "", "", siStreets, 0, 100, false},
    {"Высота над уровнем земли", tpFloat, "TkInfo", "Nadzem", "", "", siStreets, 0, 100, false},
    {"Год постройки", tpInt, "TkInfo", "God", "", "", siStreets, 1995, 2007, false},
    {"Дата последнего ремонта", tpDate, "TkInfo", "DataRem", "", "", siStreets, 0, 100, false},
    {"Балансовая принадлежность", tpStrId, "TkInfo", "Prin", "", "", siPrin, 0, 100, false},
};
// Both heads are columns of Pipes, so this kind has no table of its own.
const TParamDecl kRegParams[] = {
    {"Геодезия, м", tpFloat, "Schem", "Geo", "", "", siStreets, 0, 100, false},
    {"Напор в подающей", tpFloat, "Pipes", "FixNaporP", "", "", siStreets, 0, 100, false},
    {"Напор в обратной", tpFloat, "Pipes", "FixNaporO", "", "", siStreets, 0, 100, false},
};
const TParamDecl kZadParams[] = {
    {"Информация", tpBool, "Pipes", "InfoZad", "", "", siStreets, 0, 100, false},
    {"Установлена(на подающей)", tpBool, "ZadInfo", "Pod", "", "", siStreets, 0, 100, false},
    {"Установлена(на обратной)", tpBool, "ZadInfo", "Obr", "", "", siStreets, 0, 100, false},
    {"Диаметр(на подающей)", tpFloat, "Pipes", "DiamP", "", "", siStreets, 0, 100, false},
    {"Диаметр(на обратной)", tpFloat, "Pipes", "DiamO", "", "", siStreets, 0, 100, false},
    {"Присоединение(на подающей)", tpArrStr, "ZadInfo", "PrisoedP", "", "???|Фланцевое|Муфтовое|Приварное", siStreets,
        0, 100, false},
    {"Присоединение(на обратной)", tpArrStr, "ZadInfo", "PrisoedO", "", "???|Фланцевое|Муфтовое|Приварное", siStreets,
        0, 100, false},
    {"Дата установки(на подающей)", tpDate, "ZadInfo", "DataP", "", "", siStreets, 0, 100, false},
    {"Дата установки(на обратной)", tpDate, "ZadInfo", "DataO", "", "", siStreets, 0, 100, false},
    {"Дата последнего ремонта(на подающей)", tpDate, "ZadInfo", "DataRemP", "", "", siStreets, 0, 100, false},
    {"Дата последнего ремонта(на обратной)", tpDate, "ZadInfo", "DataRemO", "", "", siStreets, 0, 100, false},
};
// The diameter is an integer row here, while the diameters in the other tables are tpFloat, so its
// default range of 0 to 100 is a real one and not a filler.
const TParamDecl kPeremParams[] = {
    {"Геодезия, м", tpFloat, "Schem", "Geo", "", "", siStreets, 0, 100, false},
    {"Длина, м", tpFloat, "PeremTable", "Dlina", "", "", siStreets, 0, 100, false},
    {"Диаметр, мм", tpInt, "PeremTable", "Diam", "", "", siStreets, 0, 100, false},
    {"Шероховатость, мм", tpFloat, "PeremTable", "Sher", "", "", siStreets, 0, 100, false},
    {"СКМС", tpFloat, "PeremTable", "SKMS", "", "", siStreets, 0, 100, false},
    {"Наличие регулятора", tpBool, "PeremTable", "IsRegul", "", "", siStreets, 0, 100, false},
    {"Расход, т/ч", tpFloat, "PeremTable", "Rashod", "", "", siStreets, 0, 100, false},
    {"Состояние", tpArrStr, "PeremTable", "InWork", "", "Открытое|Закрытое", siStreets, 0, 100, false},
};
const TParamDecl kShaibaParams[] = {
    {"Геодезия, м", tpFloat, "Schem", "Geo", "", "", siStreets, 0, 100, false},
    {"Диаметр, мм", tpFloat, "Pipes", "DiamSh", "", "", siStreets, 0, 100, false},
};

// What InitValues needs to know about a kind. Params points at one of the constant tables above,
// which live as long as the program, so there is nothing to free.
struct TKindDecl
{
    const TParamDecl* Params;
    int Count;
    // Copied into TElement::GridInd. The consumer and its eight heating, hot water and ventilation
    // kinds share 0; the nine kinds from the pipe on have 1 to 9, each its own.
    std::uint8_t GridInd;
    // Zero-based index into Params; that row and all rows after it are marked as results. Source
    // rows must therefore come first, and adding or removing one means changing this number by the
    // same amount in kKinds.
    int FirstResult; // -1: the kind has no result rows
};

// Takes the table by reference so that the array does not decay to a pointer and N is deduced from
// it. Count thus follows the table when rows are added or removed. firstResult is not derived and
// not checked against N, so it has to be kept right by hand.
template <std::size_t N> constexpr TKindDecl Kind(const TParamDecl (&p)[N], std::uint8_t grid, int firstResult)
{
    return {p, int(N), grid, firstResult};
}

// Indexed by TElemType, so the order must follow the enum and agree with ElemCaps. Too many
// entries do not compile, but too few do: the remaining kinds would get a null Params and a Count
// of 0, and their elements would have no rows. For the second entry, 12 means that rows 12 to 24
// of its 25 are results.
const std::array<TKindDecl, kElemTypeCount> kKinds = {
    Kind(kPotrParams, 0, -1),
    Kind(kZSOParams, 0, 12),
    Kind(kNSOParams, 0, 8),
    Kind(kGvsParParams, 0, 6),
    Kind(kGvsSmeshParams, 0, 7),
    Kind(kGvsElevParams, 0, 10),
    Kind(kGvsPoslParams, 0, 15),
    Kind(kVentNVParams, 0, 6),
    Kind(kVentVVParams, 0, 8),
    Kind(kPipeParams, 1, 21),
    Kind(kKotParams, 2, -1),
    Kind(kCTPParams, 3, -1),
    Kind(kPNSParams, 4, -1),
    Kind(kTkParams, 5, -1),
    Kind(kRegParams, 6, -1),
    Kind(kZadParams, 7, -1),
    Kind(kPeremParams, 8, -1),
    Kind(kShaibaParams, 9, -1),
};

} // namespace

// Also indexed by TElemType. A swapped pair compiles without complaint and gives an element the
// name of another kind over its own parameters.
const std::array<const char*, kElemTypeCount> ElemCaps = {"Потребитель", "ЗСО", "Независимая СО",
    "ГВС парал. включения", "ГВС 2-ступ.смешанная", "ГВС открытая", "ГВС 2-ступ.послед.+ЗСО", "Вентиляция НВ",
    "Вентиляция ВВ", "Участок", "Котельная", "ЦТП", "ПНС", "ТК/Узел", "Регулятор", "Задвижка", "Перемычка",
    "Маг-ая шайба"};

// Gives the number of rows InitValues creates for a kind, without building an element. The index
// is not range checked, so t must be a real kind and not a count or "none" value.
int ParamCount(TElemType t)
{
    return kKinds[t].Count;
}

// Cap is taken from the parameter gType, so it does not depend on the order in which the members
// are declared. The name is cut to 50 characters. ElemCaps is read unchecked, so gType must be
// below kElemTypeCount.
TElement::TElement(TElemType gType, const TLoadUnit& unit)
    : aType(gType), Cap(QString::fromUtf8(ElemCaps[gType]).left(50))
{
    // Has to run after aType is set, since InitValues picks the kind's table by that member.
    InitValues(unit);
}

// Rebuilds the whole parameter list from the kind's table. Calling it again with another unit
// gives correct captions and factors, but it also throws away everything entered in the rows, as
// none of the old values are carried over.
void TElement::InitValues(const TLoadUnit& unit)
{
    const TKindDecl& k = kKinds[aType];
    GridInd = k.GridInd;
    // Read once, so that all date rows of the element get the same day even if midnight passes
    // during the loop.
    const QDate today = QDate::currentDate();
    // Replaces every row with a fresh default aValue and sets the final size before the loop.
    // Members that are not assigned below keep the defaults of aValue, and the reference v stays
    // valid because Values does not grow in the loop.
    Values.assign(std::size_t(k.Count), aValue {});
    for (int i = 0; i < k.Count; ++i) {
        const TParamDecl& d = k.Params[i];
        aValue& v = Values[std::size_t(i)];
        // The text and the directory name both start as "Нет" on every row, whatever its type, so
        // neither is blank before something is chosen.
        v.aString = QStringLiteral("Нет");
        v.aStrId.name = QStringLiteral("Нет");
        // Both ends start at today, so an untouched date range covers a single day.
        v.aDateMax = today;
        v.aDateMin = today;
        // The first test is needed because i >= -1 holds for every row: without it, a kind that
        // has no results would have all its rows marked as results. With FirstResult 12, row 11 is
        // an input and row 12 a result.
        v.isResult = k.FirstResult >= 0 && i >= k.FirstResult;
        // The tables hold UTF-8 literals with Cyrillic text, so they have to be decoded as UTF-8;
        // a Latin-1 conversion would garble them.
        v.aCap = QString::fromUtf8(d.Cap);
        v.aType = d.Type;
        v.aFieldCap = QString::fromUtf8(d.Field);
        v.TableName = QString::fromUtf8(d.Table);
        v.aAliesField = QString::fromUtf8(d.Alias);
        v.aStrId.siType = d.Si;
        v.aIntMin = d.IntMin;
        v.aIntMax = d.IntMax;
        // The test matters because splitting an empty string gives a list with one empty entry,
        // not an empty list. Other rows keep the default list of aValue instead.
        if (d.Type == tpArrStr)
            v.aArrStr.StrValues = QString::fromUtf8(d.Choices).split(QLatin1Char('|'));
        // Must come after aCap has been set from the table, or the unit would be overwritten. The
        // unit caption is added without a space, so any space has to be part of unit.Cap.
        if (d.Load) {
            // The cut to 50 characters takes from the end, so an overlong result loses part of the
            // unit. The longest load caption, "Тепловая нагрузка отопления (расчет),", has 37
            // characters, which leaves 13 for the unit.
            v.aCap = (v.aCap + unit.Cap).left(50);
            // The factor is only stored with the row here; no value is converted at this point.
            // Rows that are not loads keep the default IzmKoef of aValue.
            v.IzmKoef = unit.Koef;
        }
    }
}

// Builds the full set, one element per kind, all with the same load unit. The returned array owns
// the elements through unique_ptr, so they are freed with it, and if a constructor throws, those
// already made are released.
TElemsArr CreateElements(const TLoadUnit& unit)
{
    TElemsArr r;
    // The cast needs the kinds to be numbered from 0 without gaps. Slot k then holds the element
    // of kind k, so the result can be indexed by TElemType just like kKinds and ElemCaps.
    for (int k = 0; k < kElemTypeCount; ++k)
        r[std::size_t(k)] = std::make_unique<TElement>(TElemType(k), unit);
    return r;
}
