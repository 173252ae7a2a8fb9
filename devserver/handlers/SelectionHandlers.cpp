// The selection of elements by parameters: ClientQuery with the selection window's statement.
// The text is never run as it comes. It is read by the grammar of exactly what the window
// writes, two lines ended by carriage returns:
//   SET DATEFORMAT ymd
//   INSERT StatTable (IdUser,OperDate,OperType) VALUES (<user>,'<yyyymmdd hh:nn:ss.zzz>',<50001..50010>) SELECT
//     Schem.Cod as aName, Schem.Id<items><the FROM part of one of the 18 kinds> WHERE Schem.IdObject=<model>
//     <conditions> AND Schem.IdKontur IN (<ids>)[ AND Schem.IdNetwork=<network>]
// (the second line is one line). Items and conditions name only the columns and expressions of
// the kind's vocabulary, among the tables its FROM part joins; values are numbers, quoted texts
// and CAST(... AS DateTime) dates. The statement is then rebuilt over the stand-in's own tables
// with every value bound; a column the stand-in does not keep reads as empty (NULL). Numbers
// and dates the stand-in keeps as text (a building's year, residents and date of connection)
// compare as numbers and dates, the consumer's street is its address's. The
// answer rows go to dspDop: aName, Id, one column per item, then the address columns of a
// consumer kind or the end nodes' columns of a pipe. A read: a read-only session may run it
// (its usage record is then not kept); the model must be open to the role, and only the
// listed contours of the model that are open to the role are searched.

#include "handlers/CalcShared.h"
#include "handlers/Handlers.h"

#include "gate/Models.h"
#include "storage/Schema.h"
#include "storage/SourceKinds.h"
#include "storage/Storage.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

namespace {

using T = TValueType;

// The FROM parts, with {O} for the model, {N} for the network type and {U} for the user whose
// results are read; the first 9 are preceded by the consumer's address columns, the pipe's by
// its nodes' columns.
const char* const kConsumerColumns =
    ",Streets.ShortCap as StreetCap,Addresses.Number,Addresses.Block,Addresses.Structure,VvodInfo.VvodNumber";
const char* const kConsumerHead = " FROM Schem INNER JOIN VvodInfo ON VvodInfo.Id=Schem.Id AND VvodInfo.IdObject={O} "
                                  "LEFT OUTER JOIN BuildingInfo ON BuildingInfo.IdAddr=VvodInfo.IdAddr ";
const char* const kConsumerTail = " LEFT OUTER JOIN Addresses ON Addresses.Id=VvodInfo.IdAddr  LEFT OUTER JOIN Streets "
                                  "ON Streets.Id=Addresses.IdStreet ";

struct TSystemDecl
{
    const char* Source;
    const char* Res;
    const char* SourceOn;
    const char* PipeAnd;
    const char* ResSpace;
    int SysType; // the stand-in's system type
};
const TSystemDecl kSystems[] = {
    {"ZavisimSource", "ZavisimRes",
        "Schem.IdObject={O} AND ZavisimSource.IdObject=Schem.IdObject AND Schem.ID = SubString(ZavisimSource.COD,5,60)",
        "AND", " ", 1},
    {"NezavisimSource", "NezavisimRes",
        "Schem.IdObject={O} AND NezavisimSource.IdObject=Schem.IdObject AND Schem.ID = "
        "SubString(NezavisimSource.COD,5,60)",
        "AND", " ", 9},
    {"GVSparSource", "GVSparRes", "Schem.ID = SubString(GVSparSource.COD,8,60) AND Schem.IdObject={O}", "and", " ", 2},
    {"GVS2StupSource", "GVS2StupRes", "Schem.ID = SubString(GVS2StupSource.COD,8,60) AND Schem.IdObject={O}", "and",
        " ", 3},
    {"GVSelevSource", "GVSelevRes",
        "Schem.ID = SubString(GVSelevSource.COD,7,60) AND Schem.IdObject=GVSelevSource.IdObject AND Schem.IdObject={O}",
        "and", " ", 5},
    {"GVSPoslZSOSource", "GVSPoslZSORes",
        "Schem.ID = SubString(GVSPoslZSOSource.COD,7,60) AND Schem.IdObject=GVSPoslZSOSource.IdObject AND "
        "GVSPoslZSOSource.IdObject={O}",
        "and", " ", 4},
    {"VentNVSource", "VentNVRes",
        "Schem.ID = SubString(VentNVSource.COD,5,60) AND Schem.IdObject={O} AND VentNVSource.IdObject=Schem.IdObject",
        "and", "  ", 6},
    {"VentVVSource", "VentVVRes",
        "Schem.ID = SubString(VentVVSource.COD,5,60) AND Schem.IdObject={O} AND VentVVSource.IdObject=Schem.IdObject",
        "and", " ", 7},
};

QString NodeColumns(const QString& e)
{
    return QStringLiteral(",Schem%1.[Id] AS SchemID_%1,Schem%1.Cod AS Cod_%1,Streets%1.ShortCap AS ShortCap_%1,"
                          "Addresses%1.Number AS Number_%1,Addresses%1.Block AS Block_%1,Addresses%1.Structure AS "
                          "Structure_%1,VvodInfo%1.VvodNumber AS VvodNumber_%1")
        .arg(e);
}
QString NodeJoins(const QString& e, const QString& f)
{
    return QStringLiteral(
        " LEFT OUTER JOIN Schem Schem%1 ON Schem%1.[Id]=ISNULL(NULLIF(ISNUMERIC(Pipes.%2),1),Pipes.%2) "
        "AND Schem%1.IdObject=Pipes.IdObject LEFT OUTER JOIN VvodInfo VvodInfo%1 ON "
        "VvodInfo%1.[Id]=ISNULL(NULLIF(ISNUMERIC(Pipes.%2),1),Pipes.%2) AND "
        "VvodInfo%1.IdObject=Pipes.IdObject LEFT OUTER JOIN Addresses Addresses%1 ON "
        "Addresses%1.Id=VvodInfo%1.IdAddr LEFT OUTER JOIN Streets Streets%1 ON "
        "Streets%1.[Id]=Addresses%1.IdStreet ")
        .arg(e, f);
}

// The tail after the items of kind k: the address or node columns and the FROM part.
QString KindTail(int k)
{
    if (k <= 8) {
        QString s = QLatin1String(kConsumerColumns) + QLatin1String(kConsumerHead);
        if (k == 0) {
            s += QStringLiteral(" LEFT OUTER JOIN Organizations ON Organizations.Id=BuildingInfo.Prin LEFT OUTER JOIN "
                                "Nazn ON Nazn.Id=BuildingInfo.Nazn");
        } else {
            const TSystemDecl& d = kSystems[k - 1];
            const QString src = QLatin1String(d.Source);
            const QString res = QLatin1String(d.Res);
            s += QStringLiteral(" INNER JOIN ") + src + QStringLiteral(" ON ") + QLatin1String(d.SourceOn) +
                QStringLiteral(
                    " INNER JOIN Pipes ON Pipes.Id2d=0 AND (%1.IdObject=Pipes.IdObject) %2 (%1.Cod=Pipes.Kusel)")
                    .arg(src, QLatin1String(d.PipeAnd)) +
                QStringLiteral(" LEFT OUTER JOIN UchRes ON UchRes.IdNetwork={N} AND Pipes.Id=UchRes.Id AND "
                               "UchRes.IdObject=Pipes.IdObject AND UchRes.IdUser={U}") +
                QStringLiteral(" LEFT OUTER JOIN") + QLatin1String(d.ResSpace) +
                QStringLiteral("%1 ON %1.IdNetwork={N} AND %1.Id=%2.Id AND %1.IdObject=%2.IdObject AND %1.IdUser={U}")
                    .arg(res, src);
        }
        return s + QLatin1String(kConsumerTail);
    }
    switch (k) {
    case 9:
        return NodeColumns(QStringLiteral("NU")) + NodeColumns(QStringLiteral("KU")) +
            QStringLiteral(" FROM Pipes INNER JOIN PipesInfo ON Pipes.IdObject=PipesInfo.IdObject AND "
                           "Pipes.Id2D=PipesInfo.Id AND Pipes.Id2d>0 INNER JOIN PipeProkladParams ON "
                           "Pipes.IdObject=PipeProkladParams.IdObject AND Pipes.Id2D=PipeProkladParams.Id INNER JOIN "
                           "Schem ON Schem.Id=Pipes.Id2D AND Schem.IdObject=Pipes.IdObject LEFT OUTER JOIN "
                           "Organizations ON Organizations.Id=PipesInfo.Prin LEFT OUTER JOIN UchRes ON "
                           "UchRes.IdNetwork={N} AND UchRes.Id=Pipes.Id AND UchRes.IdUser={U} AND "
                           "UchRes.IdObject=Pipes.IdObject LEFT OUTER JOIN UchTeploPoteriUser ON "
                           "UchTeploPoteriUser.IdNetwork={N} AND UchTeploPoteriUser.IdUch=Pipes.Id2d AND "
                           "UchTeploPoteriUser.IdUser={U} AND UchTeploPoteriUser.IdObject=Pipes.IdObject") +
            NodeJoins(QStringLiteral("NU"), QStringLiteral("Nusel")) +
            NodeJoins(QStringLiteral("KU"), QStringLiteral("Kusel"));
    case 10:
        return QStringLiteral(" FROM Schem INNER JOIN Istochnik ON Istochnik.IdNetwork={N} AND Schem.Id = "
                              "Istochnik.Id AND Schem.Vid = 1 AND Schem.IdObject={O} AND "
                              "Schem.IdObject=Istochnik.IdObject");
    case 11:
        return QStringLiteral(
            " FROM Schem INNER JOIN Istochnik ON Istochnik.IdNetwork={N} AND Schem.Id = "
            "Istochnik.Id AND Schem.Vid=2 AND Schem.IdObject={O} AND Schem.IdObject=Istochnik.IdObject "
            "INNER JOIN IstCTPInfo ON IstCTPInfo.ID = Schem.Id AND Schem.Vid=2 AND "
            "IstCTPInfo.IdObject=Schem.IdObject");
    case 12:
        return QStringLiteral(" FROM Schem INNER JOIN PNSTable ON Schem.ID = PNSTable.Id AND Schem.Vid = 3 AND "
                              "Schem.IdObject=PNSTable.IdObject AND Schem.idObject={O} INNER JOIN Pipes ON "
                              "Schem.IdObject=Pipes.IdObject AND Schem.Id=Pipes.Id2d");
    case 13:
        return QStringLiteral(" FROM Schem INNER JOIN TkInfo ON Schem.ID = TkInfo.Id AND "
                              "Schem.IdObject=TkInfo.IdObject AND Schem.IdObject={O} LEFT OUTER JOIN Organizations ON "
                              "Organizations.Id=TkInfo.Prin");
    case 14:
        return QStringLiteral(" FROM Schem INNER JOIN RegulInfo ON Schem.ID = RegulInfo.Id AND "
                              "Schem.IdObject=RegulInfo.IdObject AND Schem.IdObject={O} INNER JOIN Pipes ON "
                              "(RegulInfo.IdObject=Pipes.IdObject) and (Schem.Id=Pipes.Id2d)");
    case 15:
        return QStringLiteral(" FROM Schem INNER JOIN ZadInfo ON Schem.ID = ZadInfo.Id AND "
                              "Schem.IdObject=ZadInfo.IdObject AND Schem.IdObject={O} INNER JOIN Pipes ON "
                              "ZadInfo.IdObject=Pipes.IdObject and Schem.Id=Pipes.Id2d");
    case 16:
        return QStringLiteral(" FROM Schem INNER JOIN PeremTable ON Schem.ID = PeremTable.Id AND "
                              "Schem.IdObject=PeremTable.IdObject AND Schem.IdObject={O}");
    case 17:
        return QStringLiteral(" FROM Schem INNER JOIN ShaibaTable ON Schem.ID = ShaibaTable.Id AND "
                              "Schem.IdObject=ShaibaTable.IdObject AND Schem.IdObject={O} INNER JOIN Pipes ON "
                              "ShaibaTable.IdObject=Pipes.IdObject and ShaibaTable.Id=Pipes.Id2d");
    default:
        return {};
    }
}

constexpr int kKindCount = 18;
const QString kHead = QStringLiteral("SELECT Schem.Cod as aName, Schem.Id");
const QString kNumber = QStringLiteral("(-?\\d{1,15}(?:\\.\\d{1,15})?(?:[eE][-+]?\\d{1,3})?)");
const QString kDate =
    QStringLiteral("CAST\\('(\\d{1,4})-(\\d{1,2})-(\\d{1,2}) (00:00:00|23:59:59)\\.000' AS DateTime\\)");

// A kind's statement tail as a pattern: the items before it, the three numbers in it.
struct TKindGrammar
{
    QRegularExpression Pattern;
    QStringList Placeholders; // "O", "N" or "U" for each captured number after the items
    QSet<QString> Tables; // the tables its FROM part joins
};

const std::array<TKindGrammar, kKindCount>& Grammars()
{
    static const std::array<TKindGrammar, kKindCount> g = [] {
        std::array<TKindGrammar, kKindCount> r;
        static const QRegularExpression holder(QStringLiteral("\\{([ONU])\\}"));
        static const QRegularExpression table(QStringLiteral("(?:FROM|JOIN) +(\\w+)"));
        for (int k = 0; k < kKindCount; ++k) {
            const QString tail = KindTail(k);
            QString pattern = QStringLiteral("^(.*?)");
            qsizetype pos = 0;
            for (auto m = holder.globalMatch(tail); m.hasNext();) {
                const QRegularExpressionMatch h = m.next();
                pattern +=
                    QRegularExpression::escape(tail.mid(pos, h.capturedStart() - pos)) + QStringLiteral("(\\d{1,9})");
                r[std::size_t(k)].Placeholders << h.captured(1);
                pos = h.capturedEnd();
            }
            pattern +=
                QRegularExpression::escape(tail.mid(pos)) + QStringLiteral(" WHERE Schem\\.IdObject=(\\d{1,9})(.*)$");
            r[std::size_t(k)].Pattern = QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
            r[std::size_t(k)].Tables.insert(QStringLiteral("Schem"));
            for (auto m = table.globalMatch(tail); m.hasNext();)
                r[std::size_t(k)].Tables.insert(m.next().captured(1));
        }
        return r;
    }();
    return g;
}

[[noreturn]] void Refuse(const QString& why)
{
    throw EHandlerError(QStringLiteral("ClientQuery: выборка не принята (%1)").arg(why));
}

// The columns that the parameters of the kinds name, by table.
const QHash<QString, QSet<QString>>& Vocabulary()
{
    static const QHash<QString, QSet<QString>> v = [] {
        // Table, then its columns between blanks.
        const std::pair<const char*, const char*> tables[] = {
            {"Streets", "Id"},
            {"BuildingInfo", "Nazn God DateVkl Dogovor Prin KolChel"},
            {"VvodInfo", "Etazh Visota"},
            {"Schem", "Geo"},
            {"ZavisimSource", "Nagr Temper Sposob Sopr UseRegul Kol Diam Soplo DiamKam NumElev"},
            {"Pipes",
                "Podpor DiamPodpor DiamP DiamO DlinaP DlinaO SherP SherO SoprP SoprO DolP DolO StepP StepO NormTeploP "
                "NormTeploO RasReg TipReg FixNaporP FixNaporO InfoZad DiamSh"},
            {"ZavisimRes", "Rashod_R Rashod_P Rashod_F KoefSm Temp_f TVoda_P TVoda_F Nagr_P Nagr_F"},
            {"NezavisimSource", "Nagr Temper Sopr UseRegul Kol Diam Tau1 Tau2"},
            {"NezavisimRes", "Rashod_R Rashod_P Rashod_F Temp_f TVoda_P TVoda_F Nagr_P Nagr_F"},
            {"GVSparSource", "Nagr Temper Sopr Kol Diam UseRegul"},
            {"GVSparRes", "Rashod_R Rashod_P Rashod_F Temp_f TVoda_P TVoda_F Nagr_P Nagr_F"},
            {"GVS2StupSource", "RNagr Temper Sopr Kol Diam UseRegul SNagr"},
            {"GVS2StupRes", "Rashod_R Rashod_P Rashod_F Temp_f TVoda_P TVoda_F Nagr_P Nagr_F"},
            {"GVSelevSource",
                "NagrGVS TempGVS Sopr KolShaib DiamShaib KoefPSush TempVoz TipRashod DolRashodCirk DeltaTemp"},
            {"GVSelevRes",
                "RashodGVS_R RashodGVS_P RashodGVS_F RashodCirk_R RashodCirk_P RashodCirk_F RashodX_F TempGVS_P "
                "TempGVS_F TempO_P TempO_F Nagr_R Nagr_P Nagr_F"},
            {"GVSPoslZSOSource",
                "NagrGVS_R TempO_R Sposob Sopr NagrO_R Kol Diam Soplo DiamKam NumElev Sopr2 Sopr1 TempGVS_R"},
            {"GVSPoslZSORes",
                "Rashod_R Rashod_P Rashod_F TempGVS_P TempGVS_F TempVih_P TempVih_F NagrGVS_P NagrGVS_F TempO_P "
                "TempO_F NagrO_P NagrO_F"},
            {"VentNVSource", "Nagr Temper Sopr Kol Diam UseRegul"},
            {"VentNVRes", "Rashod_R Rashod_P Rashod_F Temp_f TVoda_P TVoda_F Nagr_P Nagr_F"},
            {"VentVVSource", "Nagr Proizv Kol Diam Sopr UseRegul Temp_vh Temp_vih Temp_Vih"},
            {"VentVVRes", "Rashod_R Rashod_P Rashod_F Temp_f TVoda_P TVoda_F Nagr_P Nagr_F"},
            {"PipesInfo", "DataVvoda DataRem Prin"},
            {"PipeProkladParams", "P_TipIzol O_TipIzol"},
            {"UchRes", "NaporPK NaporOK PoteriP PoteriO RashodP RashodO TempPK TempOK"},
            {"UchTeploPoteriUser", "TeploPoteriP TeploPoteriO NormTeploPoteriP NormTeploPoteriO"},
            {"Istochnik", "NaporP NaporO FixRashod MaxRashod FixPodpitka MaxPodpitka"},
            {"PNSTable", "Napor Sopr Kol Schem Mesto IsDopNapor DopNapor IsDogrev"},
            {"TkInfo", "Nadzem God DataRem Prin"},
            {"ZadInfo", "Pod Obr PrisoedP PrisoedO DataP DataO DataRemP DataRemO"},
            {"PeremTable", "Dlina Diam Sher SKMS IsRegul Rashod InWork"},
        };
        QHash<QString, QSet<QString>> r;
        for (const auto& [table, columns] : tables)
            for (const QString& c : QString::fromLatin1(columns).split(QLatin1Char(' ')))
                r[QLatin1String(table)].insert(c);
        return r;
    }();
    return v;
}

// A column of the vocabulary as the stand-in keeps it: the SQLite expression and its type.
struct TMapped
{
    QString Sql;
    T Type = T::Double;
};

// Where the stand-in keeps the columns of a table of the statement, for kind k: candidates in
// order (alias, storage table); a column no candidate has reads as NULL.
QList<QPair<QString, QString>> Places(int k, const QString& table)
{
    using P = QPair<QString, QString>;
    const auto is = [&](const char* t) { return table.compare(QLatin1String(t), Qt::CaseInsensitive) == 0; };
    if (is("Schem") || is("VvodInfo"))
        return {P {QStringLiteral("s"), QStringLiteral("scheme_rows")}};
    if (is("BuildingInfo"))
        return {P {QStringLiteral("b"), QStringLiteral("buildings")}};
    if (k >= 1 && k <= 8 && table == QLatin1String(kSystems[k - 1].Source))
        return {P {QStringLiteral("ps"), QStringLiteral("potr_systems")}};
    if (k >= 1 && k <= 8 && table == QLatin1String(kSystems[k - 1].Res))
        return {P {QStringLiteral("cs"), QStringLiteral("calc_systems")}};
    if (k == 9 && (is("Pipes") || is("PipesInfo") || is("PipeProkladParams")))
        return {P {QStringLiteral("sp"), QStringLiteral("section_params")},
            P {QStringLiteral("spp"), QStringLiteral("section_passport")}};
    if (k == 9 && is("UchRes"))
        return {P {QStringLiteral("cp"), QStringLiteral("calc_pipes")}};
    if (is("TkInfo"))
        return {P {QStringLiteral("tk"), QStringLiteral("tk_info")}};
    if (is("Istochnik"))
        return {P {QStringLiteral("inw"), QStringLiteral("istok_networks")}};
    if (is("ZadInfo"))
        return {P {QStringLiteral("vp"), QStringLiteral("valve_params")},
            P {QStringLiteral("ep"), QStringLiteral("equip_params")}};
    if (k >= 12 && (is("Pipes") || is("PNSTable") || is("RegulInfo") || is("PeremTable") || is("ShaibaTable")))
        return {P {QStringLiteral("ep"), QStringLiteral("equip_params")}};
    return {};
}

TMapped MapColumn(int k, const QString& table, const QString& column)
{
    // The consumer's street is its address's street of the directory.
    if (table == QLatin1String("Streets") && column == QLatin1String("Id"))
        return {QStringLiteral("(SELECT a.IdStreet FROM addresses a WHERE a.Id = s.IdAddress AND s.IdAddress > 0)"),
            T::Int32};
    // The sections keep their inner diameters under their own names.
    if (k == 9 && table == QLatin1String("Pipes") &&
        (column == QLatin1String("DiamP") || column == QLatin1String("DiamO")))
        return {QStringLiteral("sp.DiamV_") + column.right(1), T::Double};
    for (const auto& [alias, storage] : Places(k, table)) {
        if (const TTableDef* t = FindTable(storage)) {
            if (const TColumnDef* c = t->Column(column))
                return {alias + QLatin1Char('.') + QuoteIdent(c->Name), c->Type};
        }
    }
    return {QStringLiteral("NULL"), T::Double};
}

// The expressions of the vocabulary: a ratio of a system's actual to planned flow, the
// available head, the specific losses of a section.
const QRegularExpression& ExpressionForm()
{
    static const QRegularExpression e(QStringLiteral(
        "^(?:(\\w+Res)\\.(Rashod|RashodCirk)_F/\\1\\.\\2_P|UchRes\\.NaporPK-UchRes\\.NaporOK|"
        "Abs\\(UchRes\\.NaporPK-UchRes\\.NaporOK\\)|Abs\\(1000 \\* \\(UchRes\\.Poteri([PO])/Pipes\\.Dlina\\3\\)\\))$"));
    return e;
}

const QRegularExpression& ColumnRef()
{
    static const QRegularExpression r(QStringLiteral("^([A-Za-z]\\w{0,40})\\.([A-Za-z]\\w{0,40})$"));
    return r;
}

// A column or expression of the statement, checked against the kind, as SQLite.
std::optional<TMapped> MapRef(int k, const QString& ref)
{
    const TKindGrammar& g = Grammars()[std::size_t(k)];
    const QRegularExpressionMatch c = ColumnRef().match(ref);
    if (c.hasMatch()) {
        if (!g.Tables.contains(c.captured(1)) || !Vocabulary().value(c.captured(1)).contains(c.captured(2)))
            return std::nullopt;
        return MapColumn(k, c.captured(1), c.captured(2));
    }
    if (!ExpressionForm().match(ref).hasMatch())
        return std::nullopt;
    static const QRegularExpression token(QStringLiteral("([A-Za-z]\\w*)\\.([A-Za-z]\\w*)"));
    QString sql;
    qsizetype pos = 0;
    for (auto m = token.globalMatch(ref); m.hasNext();) {
        const QRegularExpressionMatch t = m.next();
        if (!g.Tables.contains(t.captured(1)))
            return std::nullopt;
        sql += ref.mid(pos, t.capturedStart() - pos) + MapColumn(k, t.captured(1), t.captured(2)).Sql;
        pos = t.capturedEnd();
    }
    sql += ref.mid(pos);
    return TMapped {QLatin1Char('(') + sql + QLatin1Char(')'), T::Double};
}

// The statement read: the kind, its numbers, the result columns and the conditions bound.
struct TSelection
{
    int Kind = 0;
    int Model = 0;
    int Network = 0;
    int User = 0;
    int ResultUser = -1; // whose results the statement reads; -1: none
    int OperType = 0;
    QString OperDate;
    QStringList Columns; // "<sql> AS <name>"
    QList<TFieldDef> Fields;
    QStringList Where;
    QVariantList Params;
    QList<int> Konturs;
    bool ByNetwork = false;
};

TFieldDef Text(const QString& name)
{
    return {name, T::WideString, 0, false};
}

// The answer fields after the items: a consumer's address, a pipe's end nodes.
QList<TFieldDef> TailFields(int kind)
{
    QList<TFieldDef> fields;
    if (kind <= 8) {
        for (const char* f : {"StreetCap", "Number", "Block", "Structure", "VvodNumber"})
            fields << Text(QLatin1String(f));
    } else if (kind == 9) {
        for (const char* e : {"NU", "KU"}) {
            fields << TFieldDef {QStringLiteral("SchemID_") + QLatin1String(e), T::Int32, 0, false};
            for (const char* f : {"Cod_", "ShortCap_", "Number_", "Block_", "Structure_", "VvodNumber_"})
                fields << Text(QLatin1String(f) + QLatin1String(e));
        }
    }
    return fields;
}

double Number(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        Refuse(QStringLiteral("число"));
    return v;
}

QDate DateOf(const QRegularExpressionMatch& m, int first)
{
    const QDate d(m.captured(first).toInt(), m.captured(first + 1).toInt(), m.captured(first + 2).toInt());
    if (!d.isValid())
        Refuse(QStringLiteral("дата"));
    return d;
}

bool KeptAsText(const TMapped& m)
{
    return m.Type == T::WideString;
}

void ReadItems(TSelection& s, const QString& items)
{
    if (items.isEmpty())
        return;
    if (!items.startsWith(QLatin1Char(',')))
        Refuse(QStringLiteral("список полей"));
    static const QRegularExpression aliased(QStringLiteral("^(.+) AS ([A-Za-z]\\w{0,40})$"));
    // The fixed answer fields keep their names; an item of the same name gives no field of its own.
    QSet<QString> names = {QStringLiteral("aname"), QStringLiteral("id")};
    for (const TFieldDef& f : TailFields(s.Kind))
        names.insert(f.Name.toLower());
    for (const QString& item : items.mid(1).split(QLatin1Char(','))) {
        QString ref = item;
        QString name;
        const QRegularExpressionMatch a = aliased.match(item);
        if (a.hasMatch()) {
            ref = a.captured(1);
            name = a.captured(2);
            if (ColumnRef().match(ref).hasMatch())
                Refuse(QStringLiteral("псевдоним поля"));
        } else {
            const QRegularExpressionMatch c = ColumnRef().match(item);
            if (!c.hasMatch())
                Refuse(QStringLiteral("поле"));
            name = c.captured(2);
        }
        const std::optional<TMapped> m = MapRef(s.Kind, ref);
        if (!m)
            Refuse(QStringLiteral("поле %1").arg(ref));
        // Two parameters of one column give one answer field.
        if (names.contains(name.toLower()))
            continue;
        names.insert(name.toLower());
        s.Columns << m->Sql + QStringLiteral(" AS ") + QuoteIdent(name);
        s.Fields << TFieldDef {name, m->Type, 0, false};
    }
}

void ReadConditions(TSelection& s, const QString& text)
{
    const QString ref = QStringLiteral("([A-Za-z][\\w.()*/ -]{0,80}?)");
    static const QList<QPair<QString, QRegularExpression>> forms = [&] {
        QList<QPair<QString, QRegularExpression>> f;
        const auto add = [&](const char* name, const QString& p) {
            f.append({QLatin1String(name), QRegularExpression(QStringLiteral("\\G") + p)});
        };
        add("null", QStringLiteral(" AND \\(%1 is Null\\)").arg(ref));
        add("between", QStringLiteral(" AND \\(\\(%1\\) Between %2 AND %2\\)").arg(ref, kNumber));
        add("dates", QStringLiteral(" AND \\(\\(%1\\) Between %2 AND %2\\)").arg(ref, kDate));
        add("none", QStringLiteral(" AND \\(%1<= 0 OR \\1 IS NULL\\)").arg(ref));
        add("text", QStringLiteral(" AND %1='((?:[^'\\r\\n]|'')*)'(?= AND )").arg(ref));
        add("equal", QStringLiteral(" AND %1=(-?\\d{1,10})(?= AND )").arg(ref));
        add("konturs", QStringLiteral(" AND Schem\\.IdKontur IN \\((\\d{1,9}(?:,\\d{1,9})*)\\)"));
        return f;
    }();
    qsizetype pos = 0;
    bool kontursRead = false;
    while (pos < text.size() && !kontursRead) {
        bool matched = false;
        for (const auto& [name, re] : forms) {
            const QRegularExpressionMatch m = re.match(text, pos);
            if (!m.hasMatch())
                continue;
            if (name == QLatin1String("konturs")) {
                for (const QString& id : m.captured(1).split(QLatin1Char(',')))
                    s.Konturs << id.toInt();
                kontursRead = true;
            } else {
                const std::optional<TMapped> f = MapRef(s.Kind, m.captured(1));
                if (!f)
                    Refuse(QStringLiteral("поле %1").arg(m.captured(1)));
                // Values kept as text compare as what they stand for: numbers as numbers, dates
                // as dates; an empty text is no value.
                if (name == QLatin1String("null")) {
                    s.Where << (KeptAsText(*f) ? QStringLiteral("(%1 IS NULL OR trim(%1) = '')").arg(f->Sql)
                                               : f->Sql + QStringLiteral(" IS NULL"));
                } else if (name == QLatin1String("between")) {
                    s.Where << (KeptAsText(*f) ? TextAsNumberSql(f->Sql) : f->Sql) + QStringLiteral(" BETWEEN ? AND ?");
                    s.Params << Number(m.captured(2)) << Number(m.captured(3));
                } else if (name == QLatin1String("dates")) {
                    const QDate from = DateOf(m, 2), to = DateOf(m, 6);
                    if (KeptAsText(*f)) {
                        s.Where << TextAsDateSql(f->Sql) + QStringLiteral(" BETWEEN ? AND ?");
                        s.Params << from.toString(Qt::ISODate) << to.toString(Qt::ISODate);
                    } else {
                        // Stored as the instant of the local date and time the passport shows.
                        s.Where << f->Sql + QStringLiteral(" BETWEEN ? AND ?");
                        s.Params << from.startOfDay().toMSecsSinceEpoch() << to.endOfDay().toMSecsSinceEpoch();
                    }
                } else if (name == QLatin1String("none")) {
                    s.Where << QStringLiteral("(%1 <= 0 OR %1 IS NULL)").arg(f->Sql);
                } else if (name == QLatin1String("text")) {
                    s.Where << f->Sql + QStringLiteral(" = ?");
                    s.Params << m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'"));
                } else {
                    s.Where << f->Sql + QStringLiteral(" = ?");
                    s.Params << m.captured(2).toLongLong();
                }
            }
            pos = m.capturedEnd();
            matched = true;
            break;
        }
        if (!matched)
            Refuse(QStringLiteral("условие с позиции %1").arg(pos));
    }
    if (!kontursRead)
        Refuse(QStringLiteral("нет контуров"));
    const QString rest = text.mid(pos);
    if (s.ByNetwork) {
        static const QRegularExpression net(QStringLiteral("^ AND Schem\\.IdNetwork=(\\d{1,9})$"));
        const QRegularExpressionMatch m = net.match(rest);
        if (!m.hasMatch() || (s.Network >= 0 && m.captured(1).toInt() != s.Network))
            Refuse(QStringLiteral("сеть"));
        s.Network = m.captured(1).toInt();
    } else if (!rest.isEmpty()) {
        Refuse(QStringLiteral("лишний текст"));
    }
}

// The statement read by the grammar, or nothing when the text is not a selection at all; a
// text that starts like one but strays from the grammar is refused.
std::optional<TSelection> ReadSelection(const QString& text)
{
    static const QRegularExpression head(
        QStringLiteral("^SET DATEFORMAT ymd\\rINSERT StatTable \\(IdUser,OperDate,OperType\\) VALUES \\((\\d{1,9}),"
                       "'(\\d{8} \\d\\d:\\d\\d:\\d\\d\\.\\d{3})',(\\d{5})\\) "));
    const QRegularExpressionMatch h = head.match(text);
    if (!h.hasMatch())
        return std::nullopt;
    TSelection s;
    s.User = h.captured(1).toInt();
    s.OperDate = h.captured(2);
    s.OperType = h.captured(3).toInt();
    if (s.OperType < 50001 || s.OperType > 50010)
        Refuse(QStringLiteral("вид операции"));
    QString body = text.mid(h.capturedEnd());
    if (body.endsWith(QLatin1Char('\r')))
        body.chop(1);
    if (!body.startsWith(kHead) || body.contains(QLatin1Char('\r')))
        Refuse(QStringLiteral("заголовок"));
    body = body.mid(kHead.size());
    for (int k = 0; k < kKindCount; ++k) {
        const TKindGrammar& g = Grammars()[std::size_t(k)];
        const QRegularExpressionMatch m = g.Pattern.match(body);
        if (!m.hasMatch())
            continue;
        s.Kind = k;
        s.Model = m.captured(int(g.Placeholders.size()) + 2).toInt();
        s.ByNetwork = k != 10 && k != 11 && k != 13;
        // Each number of the FROM part is the same wherever it stands; the model is the WHERE's.
        QHash<QString, int> seen;
        for (int i = 0; i < g.Placeholders.size(); ++i) {
            const int v = m.captured(i + 2).toInt();
            if (seen.contains(g.Placeholders[i]) && seen.value(g.Placeholders[i]) != v)
                Refuse(QStringLiteral("числа части FROM"));
            seen.insert(g.Placeholders[i], v);
        }
        if (seen.value(QStringLiteral("O"), s.Model) != s.Model)
            Refuse(QStringLiteral("модель"));
        s.Network = seen.value(QStringLiteral("N"), -1);
        s.ResultUser = seen.value(QStringLiteral("U"), -1);
        ReadItems(s, m.captured(1));
        ReadConditions(s, m.captured(g.Placeholders.size() + 3));
        return s;
    }
    Refuse(QStringLiteral("часть FROM"));
}

// The stand-in's rows of kind k with the joins its columns need.
QString KindFrom(int k, QVariantList& params, int network)
{
    QString from = QStringLiteral(" FROM scheme_rows s LEFT JOIN element_classes ec ON ec.IdElem = s.Id");
    QString tips;
    if (k <= 8) {
        tips = QString::number(SchemTip::Potreb);
        from += QStringLiteral(" LEFT JOIN buildings b ON b.IdAddr = s.IdAddress");
        if (k >= 1) {
            from += QStringLiteral(" JOIN potr_systems ps ON ps.IdPotr = s.Id AND ps.SysType = %1")
                        .arg(kSystems[k - 1].SysType);
            // A system two sources of the network reached keeps a row of each run: the one the
            // information windows show is taken, so that the system stays one row of the selection.
            from += QStringLiteral(" LEFT JOIN calc_systems cs ON cs.IdSystem = ps.Id AND cs.IdNetwork = ? AND ") +
                ChosenResultRow(QStringLiteral("calc_systems"), QStringLiteral("cs"), QStringLiteral("IdSystem"),
                    QStringLiteral("x.IdNetwork = ?"));
            params << network << network;
        }
    } else if (k == 9) {
        tips = QString::number(SchemTip::Pipe);
        from += QStringLiteral(" LEFT JOIN section_params sp ON sp.IdSection = s.Id"
                               " LEFT JOIN section_passport spp ON spp.IdSection = s.Id"
                               " LEFT JOIN calc_pipes cp ON cp.IdElem = s.Id AND cp.IdNetwork = ? AND ") +
            ChosenResultRow(QStringLiteral("calc_pipes"), QStringLiteral("cp"), QStringLiteral("IdElem"),
                QStringLiteral("x.IdNetwork = ?")) +
            QStringLiteral(" LEFT JOIN scheme_rows nu ON nu.Id = abs(s.Nusel) AND nu.IdObject = s.IdObject"
                           " LEFT JOIN scheme_rows ku ON ku.Id = abs(s.Kusel) AND ku.IdObject = s.IdObject");
        params << network << network;
    } else {
        static const int kTips[] = {SchemTip::Kotel, SchemTip::CTP, SchemTip::PNS, SchemTip::TKam, SchemTip::Regul,
            SchemTip::Zadvizhka, SchemTip::Jumper, SchemTip::Washer};
        tips = QString::number(kTips[k - 10]);
        if (k == 13)
            tips += QLatin1Char(',') + QString::number(SchemTip::Usel);
        if (k == 10 || k == 11) {
            from += QStringLiteral(" LEFT JOIN istok_networks inw ON inw.IdIstok = s.Id AND inw.IdNetwork = ?");
            params << network;
        }
        from += QStringLiteral(" LEFT JOIN equip_params ep ON ep.IdElem = s.Id"
                               " LEFT JOIN valve_params vp ON vp.IdValve = s.Id"
                               " LEFT JOIN tk_info tk ON tk.IdTKam = s.Id");
    }
    return from + QStringLiteral(" WHERE s.Tip IN (%1)").arg(tips);
}

void RunSelection(TCallContext& c, TSelection& s)
{
    RequireModel(c, s.Model);
    if (s.User != c.Session.UserId())
        Refuse(QStringLiteral("пользователь"));
    if (s.ResultUser >= 0 && s.ResultUser != s.User) {
        QSqlQuery r = c.Db.Exec(QStringLiteral("SELECT IdUserRes FROM users WHERE Id = ?"), {s.User});
        if (!r.next() || r.value(0).toInt() != s.ResultUser)
            Refuse(QStringLiteral("чьи результаты"));
    }
    // The listed contours of the model that are open to the role.
    QList<int> konturs;
    QSqlQuery open = c.Db.Exec(
        QStringLiteral("SELECT k.Id FROM konturs k WHERE k.IdObject = ? AND ") + OpenToRoleSql(QStringLiteral("k")),
        {s.Model, c.Session.RoleId()});
    QSet<int> openIds;
    while (open.next())
        openIds.insert(open.value(0).toInt());
    for (int k : s.Konturs)
        if (openIds.contains(k))
            konturs << k;

    QVariantList params;
    QString sql = QStringLiteral("SELECT s.Cod AS aName, s.Id AS Id");
    QList<TFieldDef> fields = {Text(QStringLiteral("aName")), TFieldDef {QStringLiteral("Id"), T::Int32, 0, true}};
    for (const QString& col : s.Columns)
        sql += QStringLiteral(", ") + col;
    fields += s.Fields;
    if (s.Kind <= 8) {
        sql += QStringLiteral(", s.ShortCap AS StreetCap, s.Number AS Number, s.Block AS Block, s.Structure AS "
                              "Structure, s.VvodNumber AS VvodNumber");
    } else if (s.Kind == 9) {
        for (const char* e : {"NU", "KU"})
            sql += QStringLiteral(", %1.Id AS SchemID_%2, %1.Cod AS Cod_%2, %1.ShortCap AS ShortCap_%2, %1.Number AS "
                                  "Number_%2, %1.Block AS Block_%2, %1.Structure AS Structure_%2, %1.VvodNumber AS "
                                  "VvodNumber_%2")
                       .arg(QString::fromLatin1(e).toLower(), QLatin1String(e));
    }
    fields += TailFields(s.Kind);
    sql += KindFrom(s.Kind, params, s.Network);
    sql += QStringLiteral(" AND s.IdObject = ?");
    params << s.Model;
    if (s.ByNetwork) {
        sql += QStringLiteral(" AND s.IdNetwork = ?");
        params << s.Network;
    }
    QStringList marks;
    for (int k : konturs) {
        marks << QStringLiteral("?");
        params << k;
    }
    sql += QStringLiteral(" AND s.IdKontur IN (%1)")
               .arg(marks.isEmpty() ? QStringLiteral("NULL") : marks.join(QLatin1Char(',')));
    for (const QString& w : s.Where)
        sql += QStringLiteral(" AND ") + w;
    params += s.Params;
    sql += QStringLiteral(" ORDER BY s.Id");
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(c.Db.Select(sql, params, fields)));
    // The usage record of a writable session.
    if (!c.Session.ReadOnly()) {
        c.Db.Exec(QStringLiteral("INSERT INTO stat_table (IdUser, OperDate, OperType) VALUES (?, ?, ?)"),
            {s.User, s.OperDate, s.OperType});
    }
}

} // namespace

bool SelectionQuery(TCallContext& c)
{
    std::optional<TSelection> s = ReadSelection(c.Str(0));
    if (!s)
        return false;
    RunSelection(c, *s);
    return true;
}
