#include "storage/SourceKinds.h"

#include "storage/Schema.h"

#include <QHash>
#include <QSet>

namespace {

using T = TValueType;

// One column as "Field:type:rule[:Table:IdField][;FieldCap;lookup]" with the types i integer,
// f real, b flag, d date, s text, l list (the number of values after it, "l2"), k link.
TSourceColumn Parse(const QString& decl, const QString& kindTable, const QString& kindKey)
{
    const QStringList link = decl.split(QLatin1Char(';'));
    const QStringList p = link[0].split(QLatin1Char(':'));
    TSourceColumn c;
    c.Field = p[0];
    const QString type = p.value(1);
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

struct TDecl
{
    int Kind;
    const char* Table;
    const char* Key;
    int Tip;
    int SysType;
    QStringList Cols;
};

QStringList Consumer(const QStringList& cols)
{
    return QStringList {QStringLiteral("AbonNumber:s:")} + cols;
}

QList<TDecl> Decls()
{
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
    const QStringList mixCtp = mix.mid(0, mix.size() - 1);
    const QString uh = QStringLiteral("Dat_Uch_HydroParams");
    const QString ui = QStringLiteral("Dat_Uch_DopInfo");
    const QString up = QStringLiteral("Dat_Uch_Prokl");
    const QString uw = QStringLiteral("Dat_Uch_DrainParams");
    const QString tk = QStringLiteral("Dat_TK_Datas");
    const QString zt = QStringLiteral("Dat_Zad_Techn");
    const QString zi = QStringLiteral("Dat_Zad_DopInfo");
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

// Fields that a table of the stand-in already holds, by source table.
struct TOwnPlace
{
    const char* Table;
    const char* StorageTable;
    const char* Key;
    bool BySystem;
    QStringList Fields;
};

const QList<TOwnPlace>& OwnPlaces()
{
    static const QList<TOwnPlace> places = [] {
        const QStringList systemFields = {"Nagr", "Nagr_ES", "Temper", "TempObr", "Sopr", "RNagr", "SNagr", "NagrGVS",
            "TempGVS", "NagrGVS_R", "TempGVS_R", "NagrO_R", "TempO_R", "NagrO", "TempO", "Tau1", "Tau2", "Rashod",
            "Sposob"};
        QList<TOwnPlace> r;
        for (const char* t : {"NezavisimSource", "ZavisimSource", "GVSparSource", "GVS2stupSource", "GVSelevSource",
                 "GVSposlZSOSource", "VentNVSource", "VentVVSource", "GVSpredZSOSource", "HVS_Source"})
            r.append({t, "potr_systems", "Id", true, systemFields});
        r.append({"Schem", "scheme_rows", "Id", false, {"Geo"}});
        r.append({"Pipes", "section_params", "IdSection", false,
            {"DlinaP", "DlinaO", "SherP", "SherO", "Uklon", "UchType"}});
        r.append({"Pipes", "equip_params", "IdElem", false, {"FixNaporP", "FixNaporO"}});
        return r;
    }();
    return places;
}

} // namespace

const QList<TSourceKind>& SourceKinds()
{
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

const TSourceKind* FindSourceKind(int kind)
{
    for (const TSourceKind& k : SourceKinds())
        if (k.Kind == kind)
            return &k;
    return nullptr;
}

TSourcePlace SourcePlace(const QString& table, const QString& field)
{
    for (const TOwnPlace& p : OwnPlaces())
        if (table == QLatin1String(p.Table) && p.Fields.contains(field))
            return {QString::fromLatin1(p.StorageTable), QString::fromLatin1(p.Key), field, p.BySystem};
    bool bySystem = false;
    for (const TOwnPlace& p : OwnPlaces())
        bySystem = bySystem || (table == QLatin1String(p.Table) && p.BySystem);
    return {QStringLiteral("src_") + table, QStringLiteral("Id"), field, bySystem};
}

QList<TTableDef> SourceStorageTables()
{
    QHash<QString, TTableDef> tables;
    QStringList order;
    for (const TSourceKind& k : SourceKinds()) {
        for (const TSourceColumn& c : k.Columns) {
            const TSourcePlace p = SourcePlace(c.Table, c.Field);
            if (!p.Table.startsWith(QLatin1String("src_")))
                continue;
            if (!tables.contains(p.Table)) {
                order.append(p.Table);
                tables[p.Table] = {p.Table, {{QStringLiteral("Id"), T::Int32, 0, QStringLiteral("PRIMARY KEY")}}, {}};
            }
            TTableDef& t = tables[p.Table];
            if (t.Column(p.Column))
                continue;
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
