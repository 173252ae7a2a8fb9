/*
 * Holds the column declarations of the source-data tables and turns them into the column
 * descriptions the grids work with. ConsumerKinds and OtherKinds declare the tables by kind
 * number; AllKinds joins them once and derives the CTP tables from the consumer ones. KindTable
 * and GetColsArr look a kind up through FindKind, and SourceTableKinds lists the numbers. The
 * declarations stay fixed after the first use, while GetColsArr applies the user's settings and
 * access rules on each call, so a changed setting takes effect only when the columns are fetched
 * again.
 */
#include "sourcedata/model/ColTables.h"

#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <vector>

namespace {

using T = TFType;

// Notes of a column beyond its caption, field, type and rule.
enum : unsigned {
    kGroup = 1, // shown in group rows and totalled
    kWide = 2, // 160 pixels wide
    kHeat = 4, // a heat load: the user's unit appended to the caption, Koef its factor
    kDiam = 8, // "Диаметр " + the diameter kind + the caption's rest
    kAbonent = 16, // shown only with the subscriber-number option
};

// One column as declared, before settings and access are applied. The tables below fill it by
// position, so a new member belongs at the end with a default; put in the middle it would shift
// the values of the entries that reach past it.
struct TColDecl
{
    // For a kHeat or kDiam column this is only part of the caption, and GetColsArr adds the rest.
    const char* Cap;
    const char* Field; // nullptr: the row builder supplies the text
    T Type;
    const char* Rule; // nullptr: read only
    // Has to be written out as 0 in an entry without notes that goes on to give Values or a table.
    unsigned Notes = 0;
    // The texts of a tpArrStr column. GetColsArr copies them in this order, so reordering them
    // here changes the position each text has in strValues.
    std::vector<const char*> Values = {};
    // Goes together with IdField: once a table is given here, GetColsArr replaces the kind's key
    // field as well, and a table without a key would leave the key empty.
    const char* Table = nullptr; // written elsewhere than the kind's table
    const char* IdField = nullptr;
    // Given with Lookup for the tpLink columns; Field names the link itself and this one goes into
    // the column's FieldCap.
    const char* FieldCap = nullptr;
    // The query that offers the choices of a tpLink column. The queries here return the columns Id
    // and Caption, renaming the source column where it is called something else.
    const char* Lookup = nullptr;
};

using TDecls = std::vector<TColDecl>;

const char* const kOrgLookup = "SELECT Id, Cap as Caption FROM Organizations ORDER by Caption";
const char* const kIsolLookup = "SELECT Id, Cap as Caption FROM IsolTypes ORDER by Caption";
// These lists are shared by columns of several tables, so changing a text or its place affects
// each table that uses the list.
const std::vector<const char*> kElev = {"элев.", "прямое"};
const std::vector<const char*> kOpen = {"откр.", "закр."};
const std::vector<const char*> kRegime = {"не определен", "круглый год", "отопительный период"};
const std::vector<const char*> kPrisoed = {"???", "фланц", "муфтовое", "приварное"};

// First column of each consumer table. It has no field of its own, so the row builder has to
// supply its text.
TColDecl Name()
{
    return {"Наименование", nullptr, T::tpString, nullptr, kGroup | kWide};
}
// Has to stay second, straight after Name, in the consumer kinds that kCtpKinds refers to, because
// AllKinds removes it from the CTP copies by position.
TColDecl Abonent()
{
    return {"Абонентский номер", "AbonNumber", T::tpString, nullptr, kAbonent};
}

// A table with its columns. Table and IdField hold for each column that does not name its own.
struct TKindDecl
{
    int Kind;
    const char* Table;
    const char* IdField;
    TDecls Cols;
};

// Kinds 0 to 5, 7 to 9, 12, 13 and 1000. BuildingInfo, kind 1000, is the one without the
// subscriber number; no CTP table is derived from it, so the removal by position does not touch
// it.
std::vector<TKindDecl> ConsumerKinds()
{
    // These short names stand for access rules, not for database tables, although they look alike.
    // The load of kind 0 is stored in NezavisimSource, and Dat_Potr_NZSO_Teplo only decides what
    // the user may do with it.
    const char* NZ_T = "Dat_Potr_NZSO_Teplo";
    const char* Z_T = "Dat_Potr_ZSO_Teplo";
    const char* Z_D = "Dat_Potr_ZSO_Drossel";
    const char* P_T = "Dat_Potr_GVSpar_Teplo";
    const char* S_T = "Dat_Potr_GVS2stup_Teplo";
    const char* S_D = "Dat_Potr_GVS2stup_Drossel";
    // The three D_ rules serve kind 4, whose table is GVSelevSource, and through the copy in
    // AllKinds the CTP kind 40 as well.
    const char* D_T = "Dat_Potr_GVSdros_Teplo";
    const char* D_R = "Dat_Potr_GVSdros_Rashod";
    const char* D_D = "Dat_Potr_GVSdros_Drossel";
    // Kinds 5 and 9 share the three Q_ rules, so a change to one of them reaches both tables and
    // the CTP copies 50 and 90.
    const char* Q_T = "Dat_Potr_GVSposlZSO_Teplo";
    const char* Q_S = "Dat_Potr_GVSposlZSO_Sopr";
    const char* Q_D = "Dat_Potr_GVSposlZSO_Drossel";
    const char* V_T = "Dat_Potr_Vvv_Teplo";
    // An entry reads caption, field, type, rule, notes, values, table, key, caption field, lookup,
    // and stops after the last one it needs. In kind 13 the column Geo goes as far as the key and
    // so belongs to Schem by Id, while its neighbours stay with VvodInfo. The #IdObject# in the
    // lookup of kind 1000 is a placeholder that GetColsArr passes on as it stands.
    return {
        {0, "NezavisimSource", "Id",
            {Name(), Abonent(), {"Расчетная тепловая нагрузка, ", "Nagr", T::tpFloat, NZ_T, kGroup | kHeat},
                {"Договорная тепловая нагрузка, ", "Nagr_ES", T::tpFloat, "Dat_Potr_NZSO_Nagr_ES", kGroup | kHeat},
                {"Требуемая темпер., °С", "Temper", T::tpFloat, "Dat_Potr_NZSO_Nagr_ES"},
                {"Внутр. сопр., м", "Sopr", T::tpFloat, "Dat_Potr_NZSO_Sopr"},
                {"Количество шайб, шт.", "Kol", T::tpInt, "Dat_Potr_NZSO_NDrossel"},
                {"Диаметр шайб, мм", "Diam", T::tpFloat, "Dat_Potr_NZSO_NDrossel"},
                {"Расчетная темпер., под., °С", "Tau1", T::tpFloat, NZ_T},
                {"Расчетная темпер., обр., °С", "Tau2", T::tpFloat, NZ_T}}},
        {1, "ZavisimSource", "Id",
            {Name(), Abonent(), {"Расчетная тепловая нагрузка, ", "Nagr", T::tpFloat, Z_T, kGroup | kHeat},
                {"Договорная тепловая нагрузка, ", "Nagr_ES", T::tpFloat, "Dat_Potr_ZSO_Nagr_ES", kGroup | kHeat},
                {"Требуемая темпер., °С", "Temper", T::tpFloat, Z_T},
                {"Внутр. сопр., м", "Sopr", T::tpFloat, "Dat_Potr_ZSO_Sopr"},
                {"Тип присоединения", "Sposob", T::tpArrStr, Z_D, 0, kElev},
                {"Количество шайб, шт.", "Kol", T::tpInt, Z_D}, {"Диаметр шайб, мм", "Diam", T::tpFloat, Z_D},
                {"Номер элеватора", "NumElev", T::tpInt, Z_D},
                {"Диаметр камеры смеш. элев., мм", "DiamKam", T::tpFloat, Z_D},
                {"Диаметр сопла, мм", "Soplo", T::tpFloat, Z_D}}},
        {2, "GVSparSource", "Id",
            {Name(), Abonent(), {"Тепловая нагрузка, ", "Nagr", T::tpFloat, P_T, kGroup | kHeat},
                {"Темпер. горячей воды, °С", "Temper", T::tpFloat, P_T},
                {"Внутр. сопротивление, м", "Sopr", T::tpFloat, "Dat_Potr_GVSpar_Sopr"},
                {"Количество шайб, шт.", "Kol", T::tpInt, "Dat_Potr_GVSpar_Drossel"},
                {"Диаметр шайб, мм", "Diam", T::tpFloat, "Dat_Potr_GVSpar_Drossel"},
                {"Температура обратки, °С", "TempObr", T::tpFloat, P_T}}},
        {3, "GVS2stupSource", "Id",
            {Name(), Abonent(), {"Тепловая нагрузка, ", "RNagr", T::tpFloat, S_T, kGroup | kHeat},
                {"Совмещ. тепл. нагрузка, ", "SNagr", T::tpFloat, S_T, kGroup | kHeat},
                {"Темпер. горячей воды, °С", "Temper", T::tpFloat, S_T},
                {"Внутр. сопр., м", "Sopr", T::tpFloat, "Dat_Potr_GVS2stup_Sopr"},
                {"Количество шайб, шт.", "Kol", T::tpInt, S_D}, {"Диаметр шайб, мм", "Diam", T::tpFloat, S_D},
                {"Температура обратки, °С", "TempObr", T::tpFloat, S_T}}},
        {4, "GVSelevSource", "Id",
            {Name(), Abonent(), {"Тепловая нагрузка, ", "NagrGVS", T::tpFloat, D_T, kGroup | kHeat},
                {"Температура гор. воды, °С", "TempGVS", T::tpFloat, D_T},
                {"Наличие циркуляции", "UseCirkLine", T::tpBool, D_T},
                {"Коэф. п/сушит., Доля", "KoefPSush", T::tpFloat, D_T},
                {"Темпер. в помещении, °С", "TempVoz", T::tpFloat, D_T},
                {"Внутр. сопр., м", "Sopr", T::tpFloat, "Dat_Potr_GVSdros_Sopr"},
                {"Расход по", "TipRashod", T::tpArrStr, D_R, 0, {"доле от расхода ГВС", "величине падения темп-ры"}},
                {"Доля от расхода ГВС", "DolRashodCirk", T::tpFloat, D_R},
                {"Величина падения температуры, °С", "DeltaTemp", T::tpFloat, D_R},
                {"Количество цирк. шайб, шт.", "KolShaib", T::tpInt, D_D},
                {"Диаметр цирк. шайб, мм.", "DiamShaib", T::tpFloat, D_D},
                {"Количество подп. шайб, шт.", "KolShaib_2", T::tpInt, D_D},
                {"Диаметр подп. шайб, мм.", "DiamShaib_2", T::tpFloat, D_D}}},
        {5, "GVSposlZSOSource", "Id",
            {Name(), Abonent(), {"Нагрузка ГВС, ", "NagrGVS_R", T::tpFloat, Q_T, kGroup | kHeat},
                {"Темп. горячей воды, °С", "TempGVS_R", T::tpFloat, Q_T},
                {"Потери напора в 1-й ступ., м", "Sopr1", T::tpFloat, Q_S},
                {"Потери напора во 2-й ступ., м", "Sopr2", T::tpFloat, Q_S},
                {"Нагрузка отоп., ", "NagrO_R", T::tpFloat, Q_T, kGroup | kHeat},
                {"Темпер. в помещении, °С", "TempO_R", T::tpFloat, Q_T}, {"Внутр. сопр., м", "Sopr", T::tpFloat, Q_S},
                {"Тип присоед.", "Sposob", T::tpArrStr, Q_D, 0, kElev}, {"Количество шайб, шт.", "Kol", T::tpInt, Q_D},
                {"Диаметр шайб, мм", "Diam", T::tpFloat, Q_D}, {"Номер элеватора", "NumElev", T::tpInt, Q_D},
                {"Диаметр камеры смеш. элев., мм", "DiamKam", T::tpFloat, Q_D},
                {"Диаметр сопла, мм", "Soplo", T::tpFloat, Q_D}}},
        {7, "VentNVSource", "Id",
            {Name(), Abonent(), {"Тепловая нагрузка, ", "Nagr", T::tpFloat, "Dat_Potr_Vnv_Teplo", kGroup | kHeat},
                {"Температура, °С", "Temper", T::tpFloat, "Dat_Potr_Vnv_Teplo"},
                {"Внутр. сопр., м", "Sopr", T::tpFloat, "Dat_Potr_Vnv_Sopr"},
                {"Количество шайб, шт.", "Kol", T::tpInt, "Dat_Potr_Vnv_Drossel"},
                {"Диаметр шайб, мм", "Diam", T::tpFloat, "Dat_Potr_Vnv_Drossel"}}},
        {8, "VentVVSource", "Id",
            {Name(), Abonent(), {"Тепловая нагрузка, ", "Nagr", T::tpFloat, V_T, kGroup | kHeat},
                {"Производительность, м3/ч", "Proizv", T::tpFloat, V_T},
                {"Темпер. на входе, °С", "Temp_Vh", T::tpFloat, V_T},
                {"Темпер. на выходе, °С", "Temp_Vih", T::tpFloat, V_T},
                {"Внутр. сопр., м", "Sopr", T::tpFloat, "Dat_Potr_Vvv_Sopr"},
                {"Количество шайб, шт.", "Kol", T::tpInt, "Dat_Potr_Vvv_Drossel"},
                {"Диаметр шайб, мм", "Diam", T::tpFloat, "Dat_Potr_Vvv_Drossel"}}},
        {9, "GVSpredZSOSource", "Id",
            {Name(), Abonent(), {"Расчетная тепловая нагрузка, ", "NagrGVS", T::tpFloat, Q_T, kGroup | kHeat},
                {"Расчетная темп. горячей воды, °С", "TempGVS", T::tpFloat, Q_T},
                {"Расчетные потери напора, м", "SoprGVS", T::tpFloat, Q_S},
                {"Количество шайб ГВС", "KolGVS", T::tpInt, nullptr},
                {"Диаметр шайб, мм", "DiamGVS", T::tpFloat, nullptr},
                {"Количество шайб Байпасс", "KolBypass", T::tpInt, nullptr},
                {"Диаметр шайб Байпасс, мм", "DiamShBypass", T::tpFloat, nullptr},
                {"Нагрузка, ", "NagrO", T::tpFloat, Q_T, kGroup | kHeat},
                {"Требуемая температура, °С", "TempO", T::tpFloat, Q_T}, {"Внутр. сопрот., м", "Sopr", T::tpFloat, Q_S},
                {"Тип присоединения", "Sposob", T::tpArrStr, Q_D, 0, kElev}, {"Количество шайб", "Kol", T::tpInt, Q_D},
                {"Диаметр шайб, мм", "Diam", T::tpFloat, Q_D}, {"Номер элеватора", "NumElev", T::tpInt, Q_D},
                {"Диаметр кам. элев., мм", "DiamKam", T::tpFloat, Q_D},
                {"Диаметр сопла, мм", "Soplo", T::tpFloat, Q_D}}},
        {12, "HVS_Source", "Id",
            {Name(), Abonent(), {"Расход, т/ч", "Rashod", T::tpFloat, nullptr},
                {"Напор на холостом ходу,м", "PNS_Napor", T::tpFloat, nullptr},
                {"Сопротивление рабочего колеса, м*ч2/т2", "PNS_Sopr", T::tpFloat, nullptr},
                {"Количество насосов", "PNS_Kol", T::tpFloat, nullptr},
                {"Схема включения", "PNS_Schem", T::tpArrStr, nullptr, 0, {"ПАР", "ПОСЛ"}},
                {"Изменение приходящего напора", "PNS_IsDopNapor", T::tpBool, nullptr},
                {"Изменение приходящего напора, м", "PNS_DopNapor", T::tpFloat, nullptr}}},
        {13, "VvodInfo", "Id",
            {Name(), Abonent(), {"Геодезия, м", "Geo", T::tpFloat, "Dat_Potr_VvodInfo", 0, {}, "Schem", "Id"},
                {"Этажность", "Etazh", T::tpInt, "Dat_Potr_VvodInfo"},
                {"Высота, м", "Visota", T::tpFloat, "Dat_Potr_VvodInfo"}}},
        {1000, "BuildingInfo", "Id",
            {Name(),
                {"Назначение", "Nazn", T::tpLink, "Dat_Potr_DopInfo", 0, {}, nullptr, nullptr, "NaznCap",
                    "SELECT Id, Cap as Caption FROM Nazn ORDER by Caption"},
                {"Год постройки", "God", T::tpString, "Dat_Potr_DopInfo"},
                {"Объем, м3", "Obem", T::tpFloat, "Dat_Potr_DopInfo"},
                {"Площадь, м2", "Area", T::tpFloat, "Dat_Potr_DopInfo"},
                {"Дата включения", "DateVkl", T::tpDate, "Dat_Potr_DopInfo"},
                {"Номер договора", "Dogovor", T::tpString, "Dat_Potr_DopInfo"},
                {"Количество человек", "KolChel", T::tpInt, "Dat_Potr_DopInfo"},
                {"Принадлежность", "Prin", T::tpLink, "Dat_Potr_DopInfo", 0, {}, nullptr, nullptr, "PrinCap",
                    kOrgLookup},
                {"Кадастровый участок", "Kadastr", T::tpLink, "Dat_Potr_DopInfo", 0, {}, nullptr, nullptr, "KadastrCap",
                    "SELECT Id, Cod as Caption FROM Schem WHERE IdObject=#IdObject# and Tip=60 ORDER by Caption"}}},
    };
}

// The tables that are not consumer systems: kinds 100, 103, 110, 111 and 200 to 202. They have no
// subscriber number, and AllKinds takes them over without changes.
std::vector<TKindDecl> OtherKinds()
{
    const char* TK_D = "Dat_TK_Datas";
    // Z_T is a different rule here than in ConsumerKinds, so a column copied from one function to
    // the other would still compile but follow another access rule.
    const char* Z_T = "Dat_Zad_Techn";
    const char* Z_I = "Dat_Zad_DopInfo";
    // Shared by kinds 200 and 201, whereas kind 202 takes the length, roughness and slope rules
    // from U_W.
    const char* U_H = "Dat_Uch_HydroParams";
    const char* U_I = "Dat_Uch_DopInfo";
    const char* U_P = "Dat_Uch_Prokl";
    const char* U_W = "Dat_Uch_DrainParams";
    // Kinds 100, 200, 201 and 202 describe sections between two nodes and open with this pair in
    // place of a single name. Like Name, the two have no field and rely on the row builder for
    // their text.
    const TColDecl start {"Начальный узел", nullptr, T::tpString, nullptr, kGroup | kWide};
    const TColDecl end {"Конечный узел", nullptr, T::tpString, nullptr, kGroup | kWide};
    // Kinds 200, 201 and 202 all use the table Pipes, but 200 is keyed by Id2D and the other two
    // by Id. A column that names Pipes as its own table, as in kinds 100, 110 and 111, also gives
    // Id2D, so the key has to be checked along with the table when a column is moved.
    return {
        {100, "PipeProkladParams", "Id",
            {start, end,
                {"Тип прокладки", "Prokladka", T::tpArrStr, nullptr, 0,
                    {"не указана", "канальная", "воздушная", "бесканальная", "в подвале", "в помещении"}},
                {"Дата ввода", "DataVvoda", T::tpDate, U_I, 0, {}, "PipesInfo", "Id"},
                {"Режим работы", "UchType", T::tpArrStr, U_I, 0, kRegime, "Pipes", "Id2D"},
                {"Длина (под.), м", "DlinaP", T::tpFloat, nullptr, kGroup},
                {"Длина (обр.), м", "DlinaO", T::tpFloat, nullptr, kGroup},
                {"Коэф. потерь в арматуре, под.", "P_Armatura", T::tpFloat, U_P},
                {"Коэф. потерь в арматуре, обр.", "O_Armatura", T::tpFloat, U_P},
                {"Степень покрытия по длине, под.", "P_Stepen", T::tpFloat, U_P},
                {"Степень покрытия по длине, обр.", "O_Stepen", T::tpFloat, U_P},
                {"Толщина изоляции на под., мм", "P_TolIzol", T::tpFloat, U_P},
                {"Толщина изоляции на обр., мм", "O_TolIzol", T::tpFloat, U_P},
                {"Толщина стенки под., мм", "P_TolStenki", T::tpFloat, nullptr},
                {"Толщина стенки обр., мм", "O_TolStenki", T::tpFloat, nullptr},
                {"Внутренний диаметр под., мм", "DiamP", T::tpFloat, nullptr},
                {"Внутренний диаметр обр., мм", "DiamO", T::tpFloat, nullptr},
                {"Коэф. норм. теплопотерь (под.)", "KoefNormPoteriP", T::tpFloat, U_P},
                {"Коэф. норм. теплопотерь (обр.)", "KoefNormPoteriO", T::tpFloat, U_P},
                {"Изоляция (под.)", "P_TipIzol", T::tpLink, U_P, 0, {}, nullptr, nullptr, "PIzolCap", kIsolLookup},
                {"Изоляция (обр.)", "O_TipIzol", T::tpLink, U_P, 0, {}, nullptr, nullptr, "OIzolCap", kIsolLookup}}},
        {103, "TkInfo", "Id",
            {{"Наименование", "Cod", T::tpString, nullptr, kGroup | kWide},
                {"Геодезия, м", "Geo", T::tpFloat, "Dat_TK_Params", 0, {}, "Schem", "Id"},
                {"Ответственный", "Otvet", T::tpLink, TK_D, 0, {}, nullptr, nullptr, "OtvetFIO",
                    "SELECT Id, FIO as Caption FROM OtvetTable ORDER by FIO"},
                {"Принадлежность", "Prin", T::tpLink, TK_D, 0, {}, nullptr, nullptr, "PrinCap", kOrgLookup},
                {"Длина, м", "Dlina", T::tpFloat, "Dat_TK_Params"}, {"Ширина, м", "Shirina", T::tpFloat, TK_D},
                {"Высота, м", "Visota", T::tpFloat, TK_D}, {"Толщина стенок, м", "TolSten", T::tpFloat, TK_D},
                {"Высота над уровнем земли, м", "NadZem", T::tpFloat, TK_D},
                {"Количество люков", "KolLukov", T::tpInt, TK_D}, {"Загазованность", "Zagaz", T::tpString, TK_D},
                {"Залитие водами", "Zalitie", T::tpString, TK_D},
                {"Материал", "Material", T::tpLink, TK_D, 0, {}, nullptr, nullptr, "MaterialCap",
                    "SELECT Id, Cap as Caption FROM Materials ORDER by Cap"},
                {"Дренаж", "Drenazh", T::tpArrStr, TK_D, 0, {"не известно", "отсутствует", "работает", "не работает"}},
                {"Год постройки", "God", T::tpString, TK_D}, {"Дата посл. ремонта", "DataRem", T::tpDate, TK_D},
                {"Тип", "IdType", T::tpLink, "Dat_TK_Cap", 0, {}, nullptr, nullptr, "TypeCap",
                    "SELECT Id, Caption FROM TKTypes ORDER by Caption"}}},
        {110, "ZadInfo", "Id",
            {{"Наименование", "Cod", T::tpString, nullptr, kGroup | kWide},
                {"Геодезия, м", "Geo", T::tpFloat, Z_T, 0, {}, "Schem", "Id"},
                {"Установлена на под.", "Pod", T::tpBool, Z_T},
                {"Диаметр под., мм", "DiamP", T::tpFloat, Z_T, 0, {}, "Pipes", "Id2D"},
                {"Дата установки, под.", "DataP", T::tpDate, Z_I, 0, {}, "ZadInfo", "Id"},
                {"Дата посл. ремонта, под.", "DataRemP", T::tpDate, Z_I, 0, {}, "ZadInfo", "Id"},
                {"Присоединение, под.", "PrisoedP", T::tpArrStr, Z_T, 0, kPrisoed},
                {"Состояние под.", "StepP", T::tpArrStr, Z_T, 0, kOpen, "Pipes", "Id2D"},
                {"Установлена на обр.", "Obr", T::tpBool, Z_T},
                {"Диаметр обр., мм", "DiamO", T::tpFloat, Z_T, 0, {}, "Pipes", "Id2D"},
                {"Дата установки, обр.", "DataO", T::tpDate, Z_I, 0, {}, "ZadInfo", "Id"},
                {"Дата посл. ремонта, обр.", "DataRemO", T::tpDate, Z_I, 0, {}, "ZadInfo", "Id"},
                {"Присоединение, обр.", "PrisoedO", T::tpArrStr, Z_T, 0, kPrisoed},
                {"Состояние обр.", "StepO", T::tpArrStr, Z_T, 0, kOpen, "Pipes", "Id2D"}}},
        {111, "Schem", "Id",
            {{"Наименование", "Cod", T::tpString, nullptr, kGroup | kWide},
                {"Геодезия, м", "Geo", T::tpFloat, "Dat_Reg_DopInfo"},
                {"Напор в подающей, м", "FixNaporP", T::tpFloat, "Dat_Reg_Napor", 0, {}, "Pipes", "Id2D"},
                {"Напор в обратной, м", "FixNaporO", T::tpFloat, "Dat_Reg_Napor", 0, {}, "Pipes", "Id2D"}}},
        {200, "Pipes", "Id2D",
            {start, end, {"Принадлежность", "Prin", T::tpLink, U_I, 0, {}, "PipesInfo", "Id", "PrinCap", kOrgLookup},
                {" под. , мм", "UDiamP", T::tpFloat, nullptr, kDiam},
                {" обр. , мм", "UDiamO", T::tpFloat, nullptr, kDiam},
                {"Длина под., м", "DlinaP", T::tpFloat, U_H, kGroup},
                {"Длина обр., м", "DlinaO", T::tpFloat, U_H, kGroup}, {"Шерох. под., мм", "SherP", T::tpFloat, U_H},
                {"Шерох. обр., мм", "SherO", T::tpFloat, U_H}, {"СКМС под., мм", "SoprP", T::tpFloat, U_H},
                {"СКМС обр., мм", "SoprO", T::tpFloat, U_H},
                {"Состояние под.", "StepP", T::tpArrStr, "Dat_Uch_Zad", 0, kOpen},
                {"Состояние обр.", "StepO", T::tpArrStr, "Dat_Uch_Zad", 0, kOpen},
                {"Дата ввода", "DataVvoda", T::tpDate, U_I, 0, {}, "PipesInfo", "Id"},
                {"Режим работы", "UchType", T::tpArrStr, U_I, 0, kRegime}}},
        {201, "Pipes", "Id",
            {start, end, {", мм", "UDiamP", T::tpFloat, nullptr, kDiam},
                {"Длина, м", "DlinaP", T::tpFloat, U_H, kGroup}, {"Шерох., мм", "SherP", T::tpFloat, U_H},
                {"СКМС, мм", "SoprP", T::tpFloat, U_H}, {"Состояние", "StepP", T::tpArrStr, "Dat_Uch_Zad", 0, kOpen}}},
        {202, "Pipes", "Id",
            {start, end, {", мм", "UDiamP", T::tpFloat, nullptr, kDiam},
                {"Длина, м", "DlinaP", T::tpFloat, U_W, kGroup}, {"Шерох., мм", "SherP", T::tpFloat, U_W},
                {"Уклон", "Uklon", T::tpFloat, U_W}, {"Тип", "UchType", T::tpArrStr, U_W, 0, {"канал", "лоток"}},
                {"Состояние", "StepP", T::tpArrStr, "Dat_Uch_Zad", 0, kOpen}}},
    };
}

// A CTP table is the consumer table of the same system without the subscriber number.
struct TCtpKind
{
    // Number of the derived CTP table.
    int Kind;
    // Number of the consumer table whose columns are copied. If no such kind were declared,
    // AllKinds would add nothing for this pair.
    int ConsumerKind;
};
// The CTP number is ten times the consumer number except for 11, which comes from kind 0. Kinds
// 12, 13 and 1000 have no CTP counterpart.
const TCtpKind kCtpKinds[] = {{10, 1}, {11, 0}, {20, 2}, {30, 3}, {40, 4}, {50, 5}, {70, 7}, {80, 8}, {90, 9}};

// The list is built on the first call and not changed afterwards, which is what lets FindKind hand
// out pointers into it.
const std::vector<TKindDecl>& AllKinds()
{
    static const std::vector<TKindDecl> all = [] {
        std::vector<TKindDecl> r = ConsumerKinds();
        // A separate copy to search in, since push_back on r may move its elements while the inner
        // loop is still walking over them.
        const std::vector<TKindDecl> consumers = r;
        for (const TCtpKind& c : kCtpKinds) {
            for (const TKindDecl& k : consumers) {
                if (k.Kind != c.ConsumerKind)
                    continue;
                // Works on a copy, so the edits below leave the consumer table as declared. Kind
                // 10, for example, keeps the table ZavisimSource and the key Id of kind 1.
                TKindDecl ctp = k;
                ctp.Kind = c.Kind;
                // Index 1 is the subscriber number, which follows the name in each of the kinds
                // copied here.
                ctp.Cols.erase(ctp.Cols.begin() + 1);
                // Drops the last column of kind 3, the return temperature TempObr. This goes by
                // position, so a column appended to kind 3 would be dropped in its place.
                if (c.Kind == 30)
                    ctp.Cols.pop_back();
                // Kind 5 has a single tpArrStr column, Sposob, with a shortened caption that the
                // CTP table spells out. A second column of that type in kind 5 would be renamed
                // too.
                if (c.Kind == 50)
                    for (TColDecl& d : ctp.Cols)
                        if (d.Type == T::tpArrStr)
                            d.Cap = "Тип присоединения";
                r.push_back(std::move(ctp));
            }
        }
        // The temporary list lives until the loop ends, so its entries can be moved out instead of
        // copied.
        for (TKindDecl& k : OtherKinds())
            r.push_back(std::move(k));
        return r;
    }();
    return all;
}

// Returns nullptr for an unknown number, which callers have to check. The first match wins, so a
// number declared twice would hide the later table.
const TKindDecl* FindKind(int kind)
{
    for (const TKindDecl& k : AllKinds())
        if (k.Kind == kind)
            return &k;
    return nullptr;
}

// Turns a null pointer into an empty string, so members left out of a declaration need no check by
// the caller. The literals are read as UTF-8, which the Cyrillic captions depend on.
QString Str(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

// The numbers come in the order of AllKinds and are not sorted: consumer kinds first, then CTP,
// then the others, so 1000 stands before 10 and 202 is last.
const std::vector<int>& SourceTableKinds()
{
    static const std::vector<int> kinds = [] {
        std::vector<int> r;
        for (const TKindDecl& k : AllKinds())
            r.push_back(k.Kind);
        return r;
    }();
    return kinds;
}

// Gives the kind's own table and key, not those of single columns: 200 gives Pipes and Id2D, 10
// gives ZavisimSource and Id. An unknown kind gives a default TKindTable.
TKindTable KindTable(int kind)
{
    const TKindDecl* k = FindKind(kind);
    return k ? TKindTable {Str(k->Table), Str(k->IdField)} : TKindTable {};
}

// Rebuilds cols from scratch; what the caller had in it is lost, and an unknown kind leaves it
// empty.
void GetColsArr(int kind, TColsArr& cols)
{
    cols.clear();
    const TKindDecl* k = FindKind(kind);
    if (!k)
        return;
    // A unit number past the end of the caption list falls back to entry 0. The same index later
    // picks both the caption and the factor, so EdIzmCaps and EdIzmKoefs have to run in parallel.
    const int unit = ParamSet.Tables.EdIzm < EdIzmCaps.size() ? ParamSet.Tables.EdIzm : 0;
    // The diameter kind is checked at both ends, and a setting outside the list falls back to
    // entry 0 as well.
    const int diam =
        ParamSet.Tables.IspDiam >= 0 && ParamSet.Tables.IspDiam < int(IspDiamCaps.size()) ? ParamSet.Tables.IspDiam : 0;
    cols.resize(k->Cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        const TColDecl& d = k->Cols[i];
        TColCapField& c = cols[i];
        // Comes first because the steps below replace only what the declaration gives; the width,
        // factor, visibility and access of a plain column stay as this call leaves them.
        InitColCapField(c, Str(k->Table), Str(k->IdField));
        c.ColCap = Str(d.Cap);
        c.Field = Str(d.Field);
        c.FieldCap = Str(d.FieldCap);
        c.LinkQuery = Str(d.Lookup);
        c.fType = d.Type;
        // Table and key are replaced as a pair. DiamP of kind 110 ends up with Pipes and Id2D,
        // while the name column there keeps ZadInfo and Id.
        if (d.Table) {
            c.Table = Str(d.Table);
            c.IdField = Str(d.IdField);
        }
        for (const char* v : d.Values)
            c.strValues.append(Str(v));
        // The access is worked out from the rule on each call. A column without a rule keeps the
        // value InitColCapField left.
        if (d.Rule)
            c.Access = std::uint8_t(GetAccess(Str(d.Rule)));
        c.inParent = (d.Notes & kGroup) != 0;
        if (d.Notes & kWide)
            c.ColWidth = 160;
        // The declared captions of these columns end in a comma and a space, so the unit can
        // follow directly. Caption and factor use the same index, which keeps the unit shown in
        // step with the conversion.
        if (d.Notes & kHeat) {
            c.ColCap += EdIzmCaps[unit];
            c.Koef = EdIzmKoefs[unit];
        }
        // Puts the fixed word and the diameter kind in front of the declared rest, so it needs
        // ColCap already set. In kind 201 the rest is just a comma and the millimetres, in kind
        // 200 it also says which pipe is meant.
        if (d.Notes & kDiam)
            c.ColCap = QStringLiteral("Диаметр ") + IspDiamCaps[diam] + c.ColCap;
        // Replaces the visibility outright, so it has to come before the access check below.
        if (d.Notes & kAbonent)
            c.isVisible = ParamSet.ExpOpt.IsAbonent;
        // Last, so that no access hides a column whatever the settings say. A subscriber number
        // switched on by the option still needs a nonzero Access to be shown.
        c.isVisible = c.isVisible && c.Access != 0;
    }
}
