/*
 * Holds a fixed catalogue of grid kinds with their columns, decides in which table a column is
 * stored, and brings an older database file into line with that choice. Decls writes the catalogue
 * as short strings, which Parse turns into columns once, on the first call of SourceKinds. PlaceIn
 * makes the storage choice both for SourceStorageTables, which declares "src_" tables for columns
 * no passport table has, and for SourcePlace, so the two agree while they see the same
 * declarations. KeepSourcePlaces works on tables that already exist: it carries old values over,
 * sets up one text form for numbers and days, and drops the carried columns last.
 */
#include "storage/SourceKinds.h"

#include "storage/Schema.h"
#include "storage/Storage.h"

#include "platform/core/LocaleDate.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

#include <QHash>
#include <QSet>

namespace {

using T = TValueType;

// One column as "Field:type:rule[:Table:IdField][;FieldCap;lookup]" with the types i integer,
// f real, b flag, d date, s text, l list (the number of values after it, "l2"), k link.
TSourceColumn Parse(const QString& decl, const QString& kindTable, const QString& kindKey)
{
    // The lookup is split off first, so colons count only before the first semicolon, and the SQL
    // itself must hold no semicolon because only the third piece is taken.
    // "Geo:f:Dat_Potr_VvodInfo:Schem:Id" gives a real column Geo with the rule Dat_Potr_VvodInfo,
    // in table Schem under key Id; "Kol:i:Dat_Potr_ZSO_Drossel" takes the table and key of its
    // kind.
    const QStringList link = decl.split(QLatin1Char(';'));
    const QStringList p = link[0].split(QLatin1Char(':'));
    TSourceColumn c;
    c.Field = p[0];
    const QString type = p.value(1);
    // A missing type and a letter without a case both end as Double, so a mistyped letter raises
    // no error here.
    switch (type.isEmpty() ? 'f' : type[0].toLatin1()) {
    case 'i':
        c.Type = T::Int32;
        break;
    case 'b':
        c.Type = T::Bool16;
        break;
    case 'd':
        c.Type = T::DateTime;
        break;
    case 's':
        c.Type = T::WideString;
        break;
    case 'l':
        c.Type = T::Int32;
        c.ListSize = type.mid(1).toInt();
        break;
    case 'k':
        c.Type = T::Int32;
        break;
    default:
        c.Type = T::Double;
        break;
    }
    c.Rule = p.value(2);
    // Table and key count only as a pair: a declaration with four parts or fewer falls back to the
    // kind's own.
    c.Table = p.size() > 4 ? p[3] : kindTable;
    c.IdField = p.size() > 4 ? p[4] : kindKey;
    if (link.size() > 2) {
        c.FieldCap = link[1];
        c.Lookup = link[2];
    }
    return c;
}

const char* const kOrg = "SELECT Id, Cap as Caption FROM Organizations ORDER by Caption";
const char* const kIsol = "SELECT Id, Cap as Caption FROM IsolTypes ORDER by Caption";

// One kind as written in the source, before Parse. Key is handed on as the kind's IdField and is
// the default key of its columns; "src_" tables are keyed by Id whatever it says.
struct TDecl
{
    int Kind;
    const char* Table;
    const char* Key;
    int Tip;
    // Zero or more marks a kind whose rows are systems, found in potr_systems by this value; -1
    // marks a kind whose rows are elements of scheme_rows, found by Tip alone.
    int SysType;
    QStringList Cols;
};

// Puts the text column AbonNumber, with an empty rule, in front of the given columns.
QStringList Consumer(const QStringList& cols)
{
    return QStringList {QStringLiteral("AbonNumber:s:")} + cols;
}

QList<TDecl> Decls()
{
    // The tail of a link column: both places are filled in one call, giving ";PrinCap;SELECT ...",
    // which Parse splits into FieldCap and Lookup.
    const QString link = QStringLiteral(";%1;%2");
    const QStringList nz = {"Nagr:f:Dat_Potr_NZSO_Teplo", "Nagr_ES:f:Dat_Potr_NZSO_Nagr_ES",
        "Temper:f:Dat_Potr_NZSO_Nagr_ES", "Sopr:f:Dat_Potr_NZSO_Sopr", "Kol:i:Dat_Potr_NZSO_NDrossel",
        "Diam:f:Dat_Potr_NZSO_NDrossel", "Tau1:f:Dat_Potr_NZSO_Teplo", "Tau2:f:Dat_Potr_NZSO_Teplo"};
    const QStringList z = {"Nagr:f:Dat_Potr_ZSO_Teplo", "Nagr_ES:f:Dat_Potr_ZSO_Nagr_ES", "Temper:f:Dat_Potr_ZSO_Teplo",
        "Sopr:f:Dat_Potr_ZSO_Sopr", "Sposob:l2:Dat_Potr_ZSO_Drossel", "Kol:i:Dat_Potr_ZSO_Drossel",
        "Diam:f:Dat_Potr_ZSO_Drossel", "NumElev:i:Dat_Potr_ZSO_Drossel", "DiamKam:f:Dat_Potr_ZSO_Drossel",
        "Soplo:f:Dat_Potr_ZSO_Drossel"};
    const QStringList par = {"Nagr:f:Dat_Potr_GVSpar_Teplo", "Temper:f:Dat_Potr_GVSpar_Teplo",
        "Sopr:f:Dat_Potr_GVSpar_Sopr", "Kol:i:Dat_Potr_GVSpar_Drossel", "Diam:f:Dat_Potr_GVSpar_Drossel",
        "TempObr:f:Dat_Potr_GVSpar_Teplo"};
    const QStringList mix = {"RNagr:f:Dat_Potr_GVS2stup_Teplo", "SNagr:f:Dat_Potr_GVS2stup_Teplo",
        "Temper:f:Dat_Potr_GVS2stup_Teplo", "Sopr:f:Dat_Potr_GVS2stup_Sopr", "Kol:i:Dat_Potr_GVS2stup_Drossel",
        "Diam:f:Dat_Potr_GVS2stup_Drossel", "TempObr:f:Dat_Potr_GVS2stup_Teplo"};
    const QStringList open = {"NagrGVS:f:Dat_Potr_GVSdros_Teplo", "TempGVS:f:Dat_Potr_GVSdros_Teplo",
        "UseCirkLine:b:Dat_Potr_GVSdros_Teplo", "KoefPSush:f:Dat_Potr_GVSdros_Teplo",
        "TempVoz:f:Dat_Potr_GVSdros_Teplo", "Sopr:f:Dat_Potr_GVSdros_Sopr", "TipRashod:l2:Dat_Potr_GVSdros_Rashod",
        "DolRashodCirk:f:Dat_Potr_GVSdros_Rashod", "DeltaTemp:f:Dat_Potr_GVSdros_Rashod",
        "KolShaib:i:Dat_Potr_GVSdros_Drossel", "DiamShaib:f:Dat_Potr_GVSdros_Drossel",
        "KolShaib_2:i:Dat_Potr_GVSdros_Drossel", "DiamShaib_2:f:Dat_Potr_GVSdros_Drossel"};
    const QString q = QStringLiteral("Dat_Potr_GVSposlZSO_");
    const QStringList serial = {"NagrGVS_R:f:" + q + "Teplo", "TempGVS_R:f:" + q + "Teplo", "Sopr1:f:" + q + "Sopr",
        "Sopr2:f:" + q + "Sopr", "NagrO_R:f:" + q + "Teplo", "TempO_R:f:" + q + "Teplo", "Sopr:f:" + q + "Sopr",
        "Sposob:l2:" + q + "Drossel", "Kol:i:" + q + "Drossel", "Diam:f:" + q + "Drossel", "NumElev:i:" + q + "Drossel",
        "DiamKam:f:" + q + "Drossel", "Soplo:f:" + q + "Drossel"};
    const QStringList nv = {"Nagr:f:Dat_Potr_Vnv_Teplo", "Temper:f:Dat_Potr_Vnv_Teplo", "Sopr:f:Dat_Potr_Vnv_Sopr",
        "Kol:i:Dat_Potr_Vnv_Drossel", "Diam:f:Dat_Potr_Vnv_Drossel"};
    const QStringList vv = {"Nagr:f:Dat_Potr_Vvv_Teplo", "Proizv:f:Dat_Potr_Vvv_Teplo", "Temp_Vh:f:Dat_Potr_Vvv_Teplo",
        "Temp_Vih:f:Dat_Potr_Vvv_Teplo", "Sopr:f:Dat_Potr_Vvv_Sopr", "Kol:i:Dat_Potr_Vvv_Drossel",
        "Diam:f:Dat_Potr_Vvv_Drossel"};
    const QStringList pre = {"NagrGVS:f:" + q + "Teplo", "TempGVS:f:" + q + "Teplo", "SoprGVS:f:" + q + "Sopr",
        "KolGVS:i:", "DiamGVS:f:", "KolBypass:i:", "DiamShBypass:f:", "NagrO:f:" + q + "Teplo",
        "TempO:f:" + q + "Teplo", "Sopr:f:" + q + "Sopr", "Sposob:l2:" + q + "Drossel", "Kol:i:" + q + "Drossel",
        "Diam:f:" + q + "Drossel", "NumElev:i:" + q + "Drossel", "DiamKam:f:" + q + "Drossel",
        "Soplo:f:" + q + "Drossel"};
    // Drops the last entry of mix, now TempObr, by position: a column appended to mix would be
    // dropped here in its place.
    const QStringList mixCtp = mix.mid(0, mix.size() - 1);
    const QString uh = QStringLiteral("Dat_Uch_HydroParams");
    const QString ui = QStringLiteral("Dat_Uch_DopInfo");
    const QString up = QStringLiteral("Dat_Uch_Prokl");
    const QString uw = QStringLiteral("Dat_Uch_DrainParams");
    const QString tk = QStringLiteral("Dat_TK_Datas");
    const QString zt = QStringLiteral("Dat_Zad_Techn");
    const QString zi = QStringLiteral("Dat_Zad_DopInfo");
    // Kind must stay unique, since FindSourceKind returns the first match. Tables may repeat:
    // kinds 0 and 11 both name NezavisimSource and differ in Tip (1 and 72) and in AbonNumber,
    // which only kind 0 has. Their columns therefore meet in one "src_" table, and Tip tells their
    // objects apart.
    return {
        {0, "NezavisimSource", "Id", 1, 9, Consumer(nz)},
        {1, "ZavisimSource", "Id", 1, 1, Consumer(z)},
        {2, "GVSparSource", "Id", 1, 2, Consumer(par)},
        {3, "GVS2stupSource", "Id", 1, 3, Consumer(mix)},
        {4, "GVSelevSource", "Id", 1, 5, Consumer(open)},
        {5, "GVSposlZSOSource", "Id", 1, 4, Consumer(serial)},
        {7, "VentNVSource", "Id", 1, 6, Consumer(nv)},
        {8, "VentVVSource", "Id", 1, 7, Consumer(vv)},
        {9, "GVSpredZSOSource", "Id", 1, 10, Consumer(pre)},
        {12, "HVS_Source", "Id", 1, 11,
            Consumer({"Rashod:f:", "PNS_Napor:f:", "PNS_Sopr:f:", "PNS_Kol:f:", "PNS_Schem:l2:", "PNS_IsDopNapor:b:",
                "PNS_DopNapor:f:"})},
        {13, "VvodInfo", "Id", 1, -1,
            Consumer({"Geo:f:Dat_Potr_VvodInfo:Schem:Id", "Etazh:i:Dat_Potr_VvodInfo", "Visota:f:Dat_Potr_VvodInfo"})},
        {1000, "BuildingInfo", "Id", 1, -1,
            {"Nazn:k:Dat_Potr_DopInfo" + link.arg("NaznCap", "SELECT Id, Cap as Caption FROM Nazn ORDER by Caption"),
                "God:s:Dat_Potr_DopInfo", "Obem:f:Dat_Potr_DopInfo", "Area:f:Dat_Potr_DopInfo",
                "DateVkl:d:Dat_Potr_DopInfo", "Dogovor:s:Dat_Potr_DopInfo", "KolChel:i:Dat_Potr_DopInfo",
                "Prin:k:Dat_Potr_DopInfo" + link.arg("PrinCap", kOrg),
                "Kadastr:k:Dat_Potr_DopInfo" +
                    link.arg("KadastrCap",
                        "SELECT Id, Cod as Caption FROM Schem WHERE IdObject=#IdObject# and Tip=60 ORDER by Caption")}},
        {10, "ZavisimSource", "Id", 72, 1, z},
        {11, "NezavisimSource", "Id", 72, 9, nz},
        {20, "GVSparSource", "Id", 72, 2, par},
        {30, "GVS2stupSource", "Id", 72, 3, mixCtp},
        {40, "GVSelevSource", "Id", 72, 5, open},
        {50, "GVSposlZSOSource", "Id", 72, 4, serial},
        {70, "VentNVSource", "Id", 72, 6, nv},
        {80, "VentVVSource", "Id", 72, 7, vv},
        {90, "GVSpredZSOSource", "Id", 72, 10, pre},
        {100, "PipeProkladParams", "Id", 2, -1,
            {"Prokladka:l6:", "DataVvoda:d:" + ui + ":PipesInfo:Id", "UchType:l3:" + ui + ":Pipes:Id2D",
                "DlinaP:f:", "DlinaO:f:", "P_Armatura:f:" + up, "O_Armatura:f:" + up, "P_Stepen:f:" + up,
                "O_Stepen:f:" + up, "P_TolIzol:f:" + up, "O_TolIzol:f:" + up, "P_TolStenki:f:", "O_TolStenki:f:",
                "DiamP:f:", "DiamO:f:", "KoefNormPoteriP:f:" + up, "KoefNormPoteriO:f:" + up,
                "P_TipIzol:k:" + up + link.arg("PIzolCap", kIsol), "O_TipIzol:k:" + up + link.arg("OIzolCap", kIsol)}},
        {103, "TkInfo", "Id", 3, -1,
            {"Geo:f:Dat_TK_Params:Schem:Id",
                "Otvet:k:" + tk + link.arg("OtvetFIO", "SELECT Id, FIO as Caption FROM OtvetTable ORDER by FIO"),
                "Prin:k:" + tk + link.arg("PrinCap", kOrg), "Dlina:f:Dat_TK_Params", "Shirina:f:" + tk,
                "Visota:f:" + tk, "TolSten:f:" + tk, "NadZem:f:" + tk, "KolLukov:i:" + tk, "Zagaz:s:" + tk,
                "Zalitie:s:" + tk,
                "Material:k:" + tk + link.arg("MaterialCap", "SELECT Id, Cap as Caption FROM Materials ORDER by Cap"),
                "Drenazh:l4:" + tk, "God:s:" + tk, "DataRem:d:" + tk,
                "IdType:k:Dat_TK_Cap" + link.arg("TypeCap", "SELECT Id, Caption FROM TKTypes ORDER by Caption")}},
        {110, "ZadInfo", "Id", 10, -1,
            {"Geo:f:" + zt + ":Schem:Id", "Pod:b:" + zt, "DiamP:f:" + zt + ":Pipes:Id2D", "DataP:d:" + zi,
                "DataRemP:d:" + zi, "PrisoedP:l4:" + zt, "StepP:l2:" + zt + ":Pipes:Id2D", "Obr:b:" + zt,
                "DiamO:f:" + zt + ":Pipes:Id2D", "DataO:d:" + zi, "DataRemO:d:" + zi, "PrisoedO:l4:" + zt,
                "StepO:l2:" + zt + ":Pipes:Id2D"}},
        {111, "Schem", "Id", 11, -1,
            {"Geo:f:Dat_Reg_DopInfo", "FixNaporP:f:Dat_Reg_Napor:Pipes:Id2D", "FixNaporO:f:Dat_Reg_Napor:Pipes:Id2D"}},
        {200, "Pipes", "Id2D", 2, -1,
            {"Prin:k:" + ui + ":PipesInfo:Id" + link.arg("PrinCap", kOrg), "UDiamP:f:", "UDiamO:f:", "DlinaP:f:" + uh,
                "DlinaO:f:" + uh, "SherP:f:" + uh, "SherO:f:" + uh, "SoprP:f:" + uh, "SoprO:f:" + uh,
                "StepP:l2:Dat_Uch_Zad", "StepO:l2:Dat_Uch_Zad", "DataVvoda:d:" + ui + ":PipesInfo:Id",
                "UchType:l3:" + ui}},
        {201, "Pipes", "Id", 2, -1,
            {"UDiamP:f:", "DlinaP:f:" + uh, "SherP:f:" + uh, "SoprP:f:" + uh, "StepP:l2:Dat_Uch_Zad"}},
        {202, "Pipes", "Id", 2, -1,
            {"UDiamP:f:", "DlinaP:f:" + uw, "SherP:f:" + uw, "Uklon:f:" + uw, "UchType:l2:" + uw,
                "StepP:l2:Dat_Uch_Zad"}},
    };
}

// The tables an object's passport keeps, in the order a column of the kind is looked for in
// them: a column of the same name there is the column the grid reads and writes.
struct TPassportTable
{
    const char* Table;
    const char* Key;
    TSourcePlace::TKeyOf KeyOf;
};

// The order is a priority, because PlaceIn stops at the first table that has the column. A system
// kind looks in potr_systems by the system's key and then in scheme_rows by the element's.
QList<TPassportTable> PassportTables(const TSourceKind& k)
{
    using K = TSourcePlace::TKeyOf;
    const TPassportTable row {"scheme_rows", "Id", K::Element};
    if (k.SysType >= 0)
        return {{"potr_systems", "Id", K::System}, row};
    const QString t = k.Table;
    // The building's data hangs on the address, not on the element, and scheme_rows is not
    // searched as a second choice.
    if (t == QLatin1String("BuildingInfo"))
        return {{"buildings", "IdAddr", K::Address}};
    if (t == QLatin1String("TkInfo"))
        return {{"tk_info", "IdTKam", K::Element}, row};
    if (t == QLatin1String("ZadInfo"))
        return {{"valve_params", "IdValve", K::Element}, row};
    if (t == QLatin1String("Schem"))
        return {{"equip_params", "IdElem", K::Element}, row};
    // Sections have two tables and no scheme_rows fallback; a name present in both is taken from
    // section_params.
    if (t == QLatin1String("Pipes") || t == QLatin1String("PipeProkladParams"))
        return {{"section_params", "IdSection", K::Element}, {"section_passport", "IdSection", K::Element}};
    return {row};
}

// Finds the home of one column. The table lookup is a parameter so that the same choice can be
// made against a list of declarations handed in as well as against the schema. On a hit, the name
// and type are those of the stored column, which may differ from the kind's in letter case or
// type.
template <typename TFind> TSourcePlace PlaceIn(const TSourceKind& k, const TSourceColumn& c, TFind find)
{
    for (const TPassportTable& p : PassportTables(k))
        if (const TTableDef* t = find(QString::fromLatin1(p.Table)))
            if (const TColumnDef* col = t->Column(c.Field))
                return {t->Name, QString::fromLatin1(p.Key), col->Name, p.KeyOf, col->Type};
    // No passport table has the column, so it lives in a table named after its own Table, not
    // after the kind's: UchType of kind 100 goes to "src_Pipes" if it comes to this.
    return {QStringLiteral("src_") + c.Table, QStringLiteral("Id"), c.Field,
        k.SysType >= 0 ? TSourcePlace::TKeyOf::System : TSourcePlace::TKeyOf::Element, c.Type};
}

} // namespace

const QList<TSourceKind>& SourceKinds()
{
    // Built on first use and never changed afterwards, so the pointers FindSourceKind returns stay
    // valid for the rest of the run.
    static const QList<TSourceKind> kinds = [] {
        QList<TSourceKind> r;
        for (const TDecl& d : Decls()) {
            TSourceKind k {d.Kind, QString::fromLatin1(d.Table), QString::fromLatin1(d.Key), d.Tip, d.SysType, {}};
            for (const QString& c : d.Cols)
                k.Columns.append(Parse(c, k.Table, k.IdField));
            r.append(std::move(k));
        }
        return r;
    }();
    return kinds;
}

// Returns nullptr for a number that is not in the catalogue.
const TSourceKind* FindSourceKind(int kind)
{
    for (const TSourceKind& k : SourceKinds())
        if (k.Kind == kind)
            return &k;
    return nullptr;
}

// Chooses against the declared schema, not against the columns the open file really has.
TSourcePlace SourcePlace(const TSourceKind& kind, const TSourceColumn& column)
{
    return PlaceIn(kind, column, [](const QString& name) { return FindTable(name); });
}

// The match is case-sensitive, unlike TTableDef::Column. The result points into the given kind and
// lives no longer than it does; nullptr when the field is absent.
const TSourceColumn* FindSourceColumn(const TSourceKind& kind, const QString& field)
{
    for (const TSourceColumn& c : kind.Columns)
        if (c.Field == field)
            return &c;
    return nullptr;
}

// Declares the "src_" tables for the columns that find no place in the declared tables. The caller
// has to pass the same passport tables that FindTable will later know; otherwise a column could be
// declared here and looked for elsewhere by SourcePlace.
QList<TTableDef> SourceStorageTables(const QList<TTableDef>& declared)
{
    const auto find = [&declared](const QString& name) -> const TTableDef* {
        for (const TTableDef& t : declared)
            if (t.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
        return nullptr;
    };
    // The hash gathers columns from several kinds into one table, while the list keeps the order
    // of first use, which a QHash does not, so that the result comes out the same on each run.
    QHash<QString, TTableDef> tables;
    QStringList order;
    for (const TSourceKind& k : SourceKinds()) {
        for (const TSourceColumn& c : k.Columns) {
            const TSourcePlace p = PlaceIn(k, c, find);
            if (!p.Table.startsWith(QLatin1String("src_")))
                continue;
            if (!tables.contains(p.Table)) {
                order.append(p.Table);
                tables[p.Table] = {p.Table, {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")}}, {}};
            }
            TTableDef& t = tables[p.Table];
            // Kinds that share a table often share columns; the first one met sets the type, and
            // the later ones add nothing.
            if (t.Column(p.Column))
                continue;
            // Numbers start as 0 and text as '', while a date has no default and stays NULL until
            // one is given.
            const bool text = c.Type == T::WideString;
            const bool date = c.Type == T::DateTime;
            t.Columns.append({p.Column, c.Type, 0,
                date       ? QString()
                    : text ? QStringLiteral("NOT NULL DEFAULT ''")
                           : QStringLiteral("NOT NULL DEFAULT 0")});
        }
    }
    QList<TTableDef> r;
    for (const QString& n : order)
        r.append(tables[n]);
    return r;
}

// Builds an SQL expression that yields the number in a text, or NULL when the text has no digit or
// holds a character outside digits, point, comma, sign and exponent. '3800,25' gives 3800.25, '12
// m' gives NULL. The argument is repeated inside the expression, so it should be a plain column or
// value.
QString TextAsNumberSql(const QString& sql)
{
    const QString t = QStringLiteral("replace(trim(%1), ',', '.')").arg(sql);
    return QStringLiteral("(CASE WHEN %1 GLOB '*[0-9]*' AND %1 NOT GLOB '*[^0-9.eE+-]*' THEN CAST(%1 AS REAL) END)")
        .arg(t);
}

// Builds an SQL expression that yields the day as 'yyyy-MM-dd', or NULL. '14.03.2015' is put
// together from its pieces as '2015-03-14'; a text that begins in ISO form keeps its first ten
// characters; a whole number is read as milliseconds and gives the local day.
QString TextAsDateSql(const QString& sql)
{
    const QString t = QStringLiteral("trim(%1)").arg(sql);
    // A day the calendar has not ("01.13.2010", "2010-02-30") is no date: SQLite reads such a
    // day as another one (or none), never as itself.
    const auto checked = [](const QString& day) {
        return QStringLiteral("CASE WHEN date(%1) = %1 THEN %1 END").arg(day);
    };
    // The length test keeps short numbers such as a bare year, '2015', from being read as
    // milliseconds. The first matching form decides: an impossible day in it gives NULL, and the
    // later forms are not tried.
    return QStringLiteral("(CASE WHEN %1 GLOB '[0-9][0-9].[0-9][0-9].[0-9][0-9][0-9][0-9]' THEN %2 WHEN %1 GLOB "
                          "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' THEN %3 WHEN length(%1) > 6 "
                          "AND ltrim(%1, '-') NOT GLOB '*[^0-9]*' THEN date(CAST(%1 AS INTEGER) / 1000, 'unixepoch', "
                          "'localtime') END)")
        .arg(t,
            checked(QStringLiteral("(substr(%1, 7, 4) || '-' || substr(%1, 4, 2) || '-' || substr(%1, 1, 2))").arg(t)),
            checked(QStringLiteral("substr(%1, 1, 10)").arg(t)));
}

QString StoredDateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

namespace {

// A date that an older file keeps as text in another form: a day typed with dots (day, month,
// year: "14.03.15", "1.9.1990"), with slashes (month, day, year: "3/14/2015"), "yyyy-MM-dd",
// or an instant in milliseconds; invalid for any other text.
QDate OlderDateText(const QString& text)
{
    const QString t = text.trimmed();
    // Ten digits or more are needed, so a shorter run of digits is not taken for an instant.
    static const QRegularExpression instant(QStringLiteral("^-?\\d{10,}$"));
    if (instant.match(t).hasMatch())
        return QDateTime::fromMSecsSinceEpoch(t.toLongLong()).date();
    // The cut to ten characters drops a time of day: "2015-03-14T00:00" is tried as "2015-03-14".
    // The C locale keeps the result independent of the machine's settings.
    for (const char* format : {"dd.MM.yyyy", "M/d/yyyy", "yyyy-MM-dd"}) {
        QDate d;
        if (!t.isEmpty() && ParseTypedDate(t.left(10), d, QString::fromLatin1(format), QLocale::c()) && d.isValid())
            return d;
    }
    return {};
}

// The value a column holds while nothing was given: NULL, '', 0 or its declared default.
QString EmptyCondition(const TSourcePlace& p)
{
    // A typed 0 cannot be told from a value never given, so both count as empty and may be
    // overwritten by a carried value.
    QString cond = QStringLiteral("(%1 IS NULL OR %1 = '' OR %1 = 0").arg(QuoteIdent(p.Column));
    const TTableDef* t = FindTable(p.Table);
    const TColumnDef* c = t ? t->Column(p.Column) : nullptr;
    // Only a bare number after DEFAULT is recognised: "NOT NULL DEFAULT 20" adds a comparison with
    // 20, while a quoted default adds nothing.
    static const QRegularExpression def(QStringLiteral("DEFAULT (-?\\d+(?:\\.\\d+)?)"));
    if (const QRegularExpressionMatch m = def.match(c ? c->Constraint : QString()); m.hasMatch())
        cond += QStringLiteral(" OR %1 = %2").arg(QuoteIdent(p.Column), m.captured(1));
    return cond + QLatin1Char(')');
}

// Asks the file itself rather than the declarations. A table that does not exist yields no rows,
// and so an empty list.
QStringList StoredColumns(TStorage& db, const QString& table)
{
    QStringList r;
    QSqlQuery q = db.Exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdent(table)));
    while (q.next())
        r.append(q.value(1).toString());
    return r;
}

// What an older file keeps of the kind's column in its "src_" table, carried to the passport's
// table where that holds nothing for the object; true when the old column was there.
bool CarryOlderColumn(TStorage& db, const TSourceKind& k, const TSourceColumn& c, const TSourcePlace& p)
{
    const QString old = QStringLiteral("src_") + c.Table;
    // This also ends the work on later runs: once the column has been dropped, or in a file that
    // never had the table, there is nothing to carry.
    if (!StoredColumns(db, old).contains(c.Field, Qt::CaseInsensitive))
        return false;
    // Kinds can share an old table, so only rows of this kind's own objects are taken: for kind 0
    // the systems with SysType 9 on elements of Tip 1, for kind 11 the same SysType with Tip 72.
    const QString objects = k.SysType >= 0
        ? QStringLiteral("SELECT s.Id FROM potr_systems s JOIN scheme_rows r ON r.Id = s.IdPotr WHERE s.SysType = %1 "
                         "AND r.Tip = %2")
              .arg(k.SysType)
              .arg(k.Tip)
        : QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = %1").arg(k.Tip);
    const QString f = QuoteIdent(c.Field);
    // A place kept by address needs the address of the old row's element as its key; otherwise the
    // old row's Id is used directly.
    const QString key = p.KeyOf == TSourcePlace::TKeyOf::Address
        ? QStringLiteral("(SELECT IdAddress FROM scheme_rows WHERE Id = o.Id)")
        : QStringLiteral("o.Id");
    // Unset values are left out at once. The fixed order matters when several elements share an
    // address: after one of them has written a value that does not count as empty, the later ones
    // leave it alone.
    QSqlQuery rows = db.Exec(QStringLiteral("SELECT %1, o.%2 FROM %3 o WHERE o.%2 IS NOT NULL AND o.%2 <> '' AND "
                                            "o.%2 <> 0 AND o.Id IN (%4) ORDER BY o.Id")
                                 .arg(key, f, QuoteIdent(old), objects));
    // The rows are read out in full before the first write, so the query is not still walking the
    // tables while they change.
    QList<std::pair<int, QVariant>> values;
    while (rows.next()) {
        QVariant v = rows.value(1);
        // Old dates are milliseconds and old numbers are reals; where the new column is text, they
        // are turned into the stored text forms before writing.
        if (c.Type == TValueType::DateTime && p.KeptAsText(c))
            v = StoredDateText(QDateTime::fromMSecsSinceEpoch(v.toLongLong()).date());
        else if (p.KeptAsText(c))
            v = StoredNumberText(v.toDouble());
        // An element without an address gives NULL or 0 as its key, and its value has no row to go
        // to.
        if (rows.value(0).toInt() > 0)
            values.append({rows.value(0).toInt(), v});
    }
    const QString empty = EmptyCondition(p);
    for (const auto& [id, v] : std::as_const(values)) {
        // Makes a row with the key alone when the object has none yet; the UPDATE that follows
        // would otherwise match nothing and the value would be lost.
        db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (?)").arg(QuoteIdent(p.Table), QuoteIdent(p.Key)),
            {id});
        db.Exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %4")
                    .arg(QuoteIdent(p.Table), QuoteIdent(p.Column), QuoteIdent(p.Key), empty),
            {v, id});
    }
    // True even when no value was carried, since the caller uses it to decide that the old column
    // can go.
    return true;
}

// A number kept as text is stored in one form whoever writes it: its general form of up to 15
// significant digits with a point ("3800.25", "1244"), as StoredNumberText writes it; the grid's
// real ("1244.0") and a passport's typed text ("3800,25") are put into it. A text that is no
// number stays as it is.
void KeepNumberForm(TStorage& db, const TSourcePlace& p)
{
    // In form, arg replaces only a percent sign with a digit after it, so the '%.15g' meant for
    // SQLite passes through untouched.
    const QString col = QuoteIdent(p.Column);
    const auto form = [](const QString& value) {
        return QStringLiteral("printf('%.15g', %1)").arg(TextAsNumberSql(value));
    };
    // The last condition writes only when the form differs, so the trigger's own update leaves
    // nothing more to change. '1244.0' becomes '1244' and then stays; a text that is no number
    // gives NULL from TextAsNumberSql and is skipped.
    const QString set = QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 = NEW.%4 AND %5 IS NOT NULL AND %2 IS NOT %3;")
                            .arg(QuoteIdent(p.Table), col, form(QStringLiteral("NEW.") + col), QuoteIdent(p.Key),
                                TextAsNumberSql(QStringLiteral("NEW.") + col));
    // UPDATE is limited to this column, which INSERT cannot be. IF NOT EXISTS leaves a trigger
    // already in the file as it is, so changed SQL does not replace the body of one with the same
    // name.
    for (const char* when : {"INSERT", "UPDATE"})
        db.Exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER %2 ON %3 BEGIN %4 END")
                    .arg(QuoteIdent(p.Table + QLatin1Char('_') + p.Column + QStringLiteral("_number_") +
                             QString::fromLatin1(when).toLower()),
                        QLatin1String(when) +
                            (QLatin1String(when) == QLatin1String("UPDATE") ? QStringLiteral(" OF ") + col : QString()),
                        QuoteIdent(p.Table), set));
    // What an older file keeps in another form.
    db.Exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 IS NOT NULL AND %2 IS NOT %3")
                .arg(QuoteIdent(p.Table), col, form(col), TextAsNumberSql(col)));
}

} // namespace

// Has to give the same text as SQLite's '%.15g' in KeepNumberForm, or a value written here would
// be rewritten by the trigger. Fifteen digits also hide binary rounding: 0.1 + 0.2 is kept as
// "0.3".
QString StoredNumberText(double v)
{
    return QString::number(v, 'g', 15);
}

// Can be run again on the same file: carried columns are gone by then, the triggers are made only
// if absent, and texts already in the stored form are not selected. The schema's tables,
// potr_systems and scheme_rows among them, must exist before the call.
void KeepSourcePlaces(TStorage& db)
{
    // Sets, because several kinds can lead to the same column: dropping a column twice would fail,
    // and the triggers and conversions are needed once per column.
    QSet<std::pair<QString, QString>> carried; // old table, column
    QSet<std::pair<QString, QString>> textDates; // table, column
    QSet<std::pair<QString, QString>> textNumbers;
    for (const TSourceKind& k : SourceKinds()) {
        for (const TSourceColumn& c : k.Columns) {
            const TSourcePlace p = SourcePlace(k, c);
            // A column that still belongs in a "src_" table is already where it should be.
            if (p.Table.startsWith(QLatin1String("src_")))
                continue;
            if (CarryOlderColumn(db, k, c, p))
                carried.insert({QStringLiteral("src_") + c.Table, c.Field});
            // Carrying comes before this check and runs for each kind, while the trigger and the
            // conversion of older texts are done only for the first kind that reaches the column.
            if (c.Type != TValueType::DateTime && p.KeptAsText(c)) {
                if (!textNumbers.contains({p.Table, p.Column}))
                    KeepNumberForm(db, p);
                textNumbers.insert({p.Table, p.Column});
            }
            if (c.Type == TValueType::DateTime && p.KeptAsText(c)) {
                if (textDates.contains({p.Table, p.Column}))
                    continue;
                textDates.insert({p.Table, p.Column});
                // The grid writes a date as its instant (its milliseconds, or the UTC moment as
                // text): it is kept in the one form of the local day.
                const QString col = QuoteIdent(p.Column);
                // Both updates test the value as it was written, and at most one matches: the
                // first wants digits only, the second an ISO text with a 'T'. The ISO text is
                // taken as UTC, so '2015-03-13T21:00:00' becomes '14.03.2015' at UTC+3. The result
                // has dots and fits neither test, so it is not converted again.
                db.Exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF %2 ON %3 BEGIN "
                                       "UPDATE %3 SET %2 = strftime('%d.%m.%Y', CAST(NEW.%2 AS INTEGER) / 1000, "
                                       "'unixepoch', 'localtime') WHERE %4 = NEW.%4 AND length(NEW.%2) > 6 AND "
                                       "ltrim(NEW.%2, '-') NOT GLOB '*[^0-9]*'; "
                                       "UPDATE %3 SET %2 = strftime('%d.%m.%Y', NEW.%2, 'localtime') WHERE %4 = "
                                       "NEW.%4 AND NEW.%2 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T*'; END")
                            .arg(QuoteIdent(p.Table + QLatin1Char('_') + p.Column + QStringLiteral("_day")), col,
                                QuoteIdent(p.Table), QuoteIdent(p.Key)));
                // A day an older file keeps in another form, as the one form.
                QSqlQuery q = db.Exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 <> '' AND %2 NOT GLOB "
                                                     "'[0-9][0-9].[0-9][0-9].[0-9][0-9][0-9][0-9]'")
                                          .arg(QuoteIdent(p.Key), col, QuoteIdent(p.Table)));
                // Collected first and written after the reading is done. A text that OlderDateText
                // cannot read is left as it stands.
                QList<std::pair<QVariant, QString>> days;
                while (q.next())
                    if (const QDate d = OlderDateText(q.value(1).toString()); d.isValid())
                        days.append({q.value(0), StoredDateText(d)});
                for (const auto& [key, text] : std::as_const(days))
                    db.Exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                                .arg(QuoteIdent(p.Table), col, QuoteIdent(p.Key)),
                        {text, key});
            }
        }
    }
    // The carried columns leave their old tables; a table left with its key alone goes.
    for (const auto& [table, column] : std::as_const(carried))
        db.Exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QuoteIdent(table), QuoteIdent(column)));
    // The old columns are dropped only after the loop over the kinds, because a later kind may
    // still have to read the same column for its own objects. Each table is then looked at once,
    // with all its carried columns gone.
    QSet<QString> tables;
    for (const auto& [table, column] : std::as_const(carried))
        tables.insert(table);
    // A table that the schema still declares stays even with its key alone.
    for (const QString& table : std::as_const(tables))
        if (StoredColumns(db, table).size() <= 1 && !FindTable(table))
            db.Exec(QStringLiteral("DROP TABLE %1").arg(QuoteIdent(table)));
}
