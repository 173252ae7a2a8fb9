/*
 * Turns an element's ticked parameters into the text of one SELECT statement. BuildSQL strings
 * together two fixed columns and the results of GetSelectList, GetFromClause and GetWhereClause.
 * Each piece brings its own leading comma or blank, and for consumers and pipes the FROM piece
 * opens with further columns, so it must directly follow the select list. The select list and the
 * conditions both go by inZapr and FieldRef(), so a table named by a parameter has to be joined in
 * the FROM piece of its kind. None of these methods changes the element.
 */
#include "output/SelElements.h"

#include "shell/ClientDataModul.h"

namespace {

// QString::number ignores the locale, so no group separators get into the statement.
QString N(int v)
{
    return QString::number(v);
}

// The four joins of a consumer's system: its source-data table, the feeding section without a
// scheme element, that section's results and the system's results.
struct TSystemJoin
{
    const char* Source;
    const char* Res;
    const char* SourceJoin; // after "INNER JOIN <Source> ON "; %1 the model
    const char* PipeAnd; // "AND" or "and" between the two conditions of the Pipes join
    const char* ResJoinSpace; // blank(s) after "LEFT OUTER JOIN"
};

// Rows stand in the order of TElemType from etZSO to etVentVV, because GetSystemJoin takes row
// aType - etZSO: etGvsPar is 3 and etZSO is 1, which gives row 2, GVSparSource. The SubString
// start skips the characters of COD that precede the element's id: 5 skips four of them, 7 six and
// 8 seven.
const TSystemJoin kSystemJoins[] = {
    {"ZavisimSource", "ZavisimRes",
        "Schem.IdObject=%1 AND ZavisimSource.IdObject=Schem.IdObject AND Schem.ID = SubString(ZavisimSource.COD,5,60)",
        "AND", " "},
    {"NezavisimSource", "NezavisimRes",
        "Schem.IdObject=%1 AND NezavisimSource.IdObject=Schem.IdObject AND Schem.ID = "
        "SubString(NezavisimSource.COD,5,60)",
        "AND", " "},
    {"GVSparSource", "GVSparRes", "Schem.ID = SubString(GVSparSource.COD,8,60) AND Schem.IdObject=%1", "and", " "},
    {"GVS2StupSource", "GVS2StupRes", "Schem.ID = SubString(GVS2StupSource.COD,8,60) AND Schem.IdObject=%1", "and",
        " "},
    {"GVSelevSource", "GVSelevRes",
        "Schem.ID = SubString(GVSelevSource.COD,7,60) AND Schem.IdObject=GVSelevSource.IdObject AND Schem.IdObject=%1",
        "and", " "},
    {"GVSPoslZSOSource", "GVSPoslZSORes",
        "Schem.ID = SubString(GVSPoslZSOSource.COD,7,60) AND Schem.IdObject=GVSPoslZSOSource.IdObject AND "
        "GVSPoslZSOSource.IdObject=%1",
        "and", " "},
    {"VentNVSource", "VentNVRes",
        "Schem.ID = SubString(VentNVSource.COD,5,60) AND Schem.IdObject=%1 AND VentNVSource.IdObject=Schem.IdObject",
        "and", "  "},
    {"VentVVSource", "VentVVRes",
        "Schem.ID = SubString(VentVVSource.COD,5,60) AND Schem.IdObject=%1 AND VentVVSource.IdObject=Schem.IdObject",
        "and", " "},
};

// The pipe kind's start or end node: as a scheme element and as a consumer inlet with its
// address. end: "NU" or "KU", field: "Nusel" or "Kusel".
QString NodeColumns(const QString& end)
{
    // The leading comma continues the select list. Each alias ends in the name of the pipe's end,
    // so the two calls for one pipe give distinct columns, such as Cod_NU and Cod_KU.
    return QStringLiteral(",Schem%1.[Id] AS SchemID_%1,Schem%1.Cod AS Cod_%1,Streets%1.ShortCap AS ShortCap_%1,"
                          "Addresses%1.Number AS Number_%1,Addresses%1.Block AS Block_%1,Addresses%1.Structure AS "
                          "Structure_%1,VvodInfo%1.VvodNumber AS VvodNumber_%1")
        .arg(end);
}

QString NodeJoins(const QString& end, const QString& field)
{
    // The ISNULL expression yields the node's id only when the field is numeric. For '125'
    // ISNUMERIC gives 1, NULLIF turns that into NULL and ISNULL falls through to 125; for a text
    // code ISNUMERIC gives 0, which NULLIF keeps, so the join looks for id 0 instead of failing on
    // the conversion. The outer joins keep a pipe whose node is found in only one of the tables or
    // in neither.
    return QStringLiteral(
        " LEFT OUTER JOIN Schem Schem%1 ON Schem%1.[Id]=ISNULL(NULLIF(ISNUMERIC(Pipes.%2),1),Pipes.%2) "
        "AND Schem%1.IdObject=Pipes.IdObject"
        " LEFT OUTER JOIN VvodInfo VvodInfo%1 ON VvodInfo%1.[Id]=ISNULL(NULLIF(ISNUMERIC(Pipes.%2),1),"
        "Pipes.%2) AND VvodInfo%1.IdObject=Pipes.IdObject"
        " LEFT OUTER JOIN Addresses Addresses%1 ON Addresses%1.Id=VvodInfo%1.IdAddr"
        " LEFT OUTER JOIN Streets Streets%1 ON Streets%1.[Id]=Addresses%1.IdStreet ")
        .arg(end, field);
}

} // namespace

TLoadUnit LoadUnit(int edIzm)
{
    // Any setting other than 1 falls back to entry 0, so the index stays within the first two
    // entries.
    const std::size_t u = edIzm == 1 ? 1 : 0;
    return {EdIzmCaps[u], EdIzmKoefs[u]};
}

TElement::TElement(TElemType gType, int edIzm) : TElement(gType, LoadUnit(edIzm)) {}

TElemsArr CreateElements(int edIzm)
{
    return CreateElements(LoadUnit(edIzm));
}

QString TElement::BuildSQL(const TSelContext& c) const
{
    return QStringLiteral("SELECT Schem.Cod as aName, Schem.Id") + GetSelectList() + GetFromClause(c) +
        GetWhereClause(c);
}

QString TElement::GetSelectList() const
{
    QString s;
    // Columns come out in the order of Values. A parameter marked NoValue is still selected, as
    // only inZapr decides here.
    for (const aValue& v : Values) {
        if (!v.inZapr)
            continue;
        s += QLatin1Char(',') + v.FieldRef();
        // AnswerField() returns this same alias, so the value can be looked up in the answer even
        // when aFieldCap is an expression.
        if (!v.aAliesField.isEmpty())
            s += QStringLiteral(" AS ") + v.aAliesField;
    }
    return s;
}

QString TElement::GetSystemJoin(const TSelContext& c) const
{
    // Keeps the index into kSystemJoins between 0 and 7; a kind without a system table gets no
    // join at all.
    if (aType < etZSO || aType > etVentVV)
        return {};
    const TSystemJoin& j = kSystemJoins[aType - etZSO];
    const QString src = QString::fromLatin1(j.Source);
    const QString res = QString::fromLatin1(j.Res);
    const QString net = N(c.NetworkId);
    const QString user = N(c.ResultUserId);
    // The inner joins drop a system that has no source row or no feeding section, matched by its
    // Cod in Pipes.Kusel. The two result tables are outer joins, so a system without results for
    // this network and user stays in with NULL columns: a Between condition on such a column then
    // rejects it, while a NoValue condition selects it.
    return QStringLiteral(" INNER JOIN ") + src + QStringLiteral(" ON ") +
        QString::fromLatin1(j.SourceJoin).arg(c.ObjectId) +
        QStringLiteral(" INNER JOIN Pipes ON Pipes.Id2d=0 AND (%1.IdObject=Pipes.IdObject) %2 (%1.Cod=Pipes.Kusel)")
            .arg(src, QString::fromLatin1(j.PipeAnd)) +
        QStringLiteral(" LEFT OUTER JOIN UchRes ON UchRes.IdNetwork=%1 AND Pipes.Id=UchRes.Id AND "
                       "UchRes.IdObject=Pipes.IdObject AND UchRes.IdUser=%2")
            .arg(net, user) +
        QStringLiteral(" LEFT OUTER JOIN") + QString::fromLatin1(j.ResJoinSpace) +
        QStringLiteral("%1 ON %1.IdNetwork=%2 AND %1.Id=%3.Id AND %1.IdObject=%3.IdObject AND %1.IdUser=%4")
            .arg(res, net, src, user);
}

QString TElement::GetFromClause(const TSelContext& c) const
{
    const QString obj = N(c.ObjectId);
    const QString net = N(c.NetworkId);
    const QString user = N(c.ResultUserId);
    // The first nine kinds are consumers or their systems and share the address columns and the
    // inlet join. The text starts with a comma because these columns still belong to the select
    // list.
    if (aType <= etVentVV) {
        QString s = QStringLiteral(",Streets.ShortCap as StreetCap,Addresses.Number,Addresses.Block,"
                                   "Addresses.Structure,VvodInfo.VvodNumber"
                                   " FROM Schem INNER JOIN VvodInfo ON VvodInfo.Id=Schem.Id AND VvodInfo.IdObject=") +
            obj + QStringLiteral(" LEFT OUTER JOIN BuildingInfo ON BuildingInfo.IdAddr=VvodInfo.IdAddr ");
        // Only etPotr joins Organizations and Nazn, so only its parameters may refer to those
        // tables.
        if (aType == etPotr)
            s += QStringLiteral(" LEFT OUTER JOIN Organizations ON Organizations.Id=BuildingInfo.Prin"
                                " LEFT OUTER JOIN Nazn ON Nazn.Id=BuildingInfo.Nazn");
        else
            s += GetSystemJoin(c);
        return s +
            QStringLiteral(" LEFT OUTER JOIN Addresses ON Addresses.Id=VvodInfo.IdAddr "
                           " LEFT OUTER JOIN Streets ON Streets.Id=Addresses.IdStreet ");
    }
    switch (aType) {
    case etPipe:
        // The model id is not needed here: the tables are tied together by IdObject, and
        // GetWhereClause fixes Schem.IdObject. Each arg() call fills only the literal directly
        // before it, since a member call binds tighter than +.
        return NodeColumns(QStringLiteral("NU")) + NodeColumns(QStringLiteral("KU")) +
            QStringLiteral(" FROM Pipes"
                           " INNER JOIN PipesInfo ON Pipes.IdObject=PipesInfo.IdObject AND Pipes.Id2D=PipesInfo.Id AND "
                           "Pipes.Id2d>0"
                           " INNER JOIN PipeProkladParams ON Pipes.IdObject=PipeProkladParams.IdObject AND "
                           "Pipes.Id2D=PipeProkladParams.Id"
                           " INNER JOIN Schem ON Schem.Id=Pipes.Id2D AND Schem.IdObject=Pipes.IdObject"
                           " LEFT OUTER JOIN Organizations ON Organizations.Id=PipesInfo.Prin") +
            QStringLiteral(" LEFT OUTER JOIN UchRes ON UchRes.IdNetwork=%1 AND UchRes.Id=Pipes.Id AND UchRes.IdUser=%2 "
                           "AND UchRes.IdObject=Pipes.IdObject"
                           " LEFT OUTER JOIN UchTeploPoteriUser ON UchTeploPoteriUser.IdNetwork=%1 AND "
                           "UchTeploPoteriUser.IdUch=Pipes.Id2d AND UchTeploPoteriUser.IdUser=%2 AND "
                           "UchTeploPoteriUser.IdObject=Pipes.IdObject")
                .arg(net, user) +
            NodeJoins(QStringLiteral("NU"), QStringLiteral("Nusel")) +
            NodeJoins(QStringLiteral("KU"), QStringLiteral("Kusel"));
    // The network is checked on Istochnik, here and for etCTP, which is why GetWhereClause leaves
    // out Schem.IdNetwork for both. Vid tells the two kinds apart: 1 here, 2 there.
    case etKot:
        return QStringLiteral(" FROM Schem INNER JOIN Istochnik ON Istochnik.IdNetwork=%1 AND Schem.Id = Istochnik.Id "
                              "AND Schem.Vid = 1 AND Schem.IdObject=%2 AND Schem.IdObject=Istochnik.IdObject")
            .arg(net, obj);
    case etCTP:
        return QStringLiteral(" FROM Schem INNER JOIN Istochnik ON Istochnik.IdNetwork=%1 AND Schem.Id = Istochnik.Id "
                              "AND Schem.Vid=2 AND Schem.IdObject=%2 AND Schem.IdObject=Istochnik.IdObject"
                              " INNER JOIN IstCTPInfo ON IstCTPInfo.ID = Schem.Id AND Schem.Vid=2 AND "
                              "IstCTPInfo.IdObject=Schem.IdObject")
            .arg(net, obj);
    // Pipes is joined for this kind and for etReg, etZad and etShaiba, so their parameters may use
    // its columns. As an inner join it also drops an element with no Pipes row of its own id.
    case etPNS:
        return QStringLiteral(" FROM Schem INNER JOIN PNSTable ON Schem.ID = PNSTable.Id AND Schem.Vid = 3 AND "
                              "Schem.IdObject=PNSTable.IdObject AND Schem.idObject=%1"
                              " INNER JOIN Pipes ON Schem.IdObject=Pipes.IdObject AND Schem.Id=Pipes.Id2d")
            .arg(obj);
    case etTk:
        return QStringLiteral(
            " FROM Schem INNER JOIN TkInfo ON Schem.ID = TkInfo.Id AND Schem.IdObject=TkInfo.IdObject "
            "AND Schem.IdObject=%1"
            " LEFT OUTER JOIN Organizations ON Organizations.Id=TkInfo.Prin")
            .arg(obj);
    case etReg:
        return QStringLiteral(" FROM Schem INNER JOIN RegulInfo ON Schem.ID = RegulInfo.Id AND "
                              "Schem.IdObject=RegulInfo.IdObject AND Schem.IdObject=%1"
                              " INNER JOIN Pipes ON (RegulInfo.IdObject=Pipes.IdObject) and (Schem.Id=Pipes.Id2d)")
            .arg(obj);
    case etZad:
        return QStringLiteral(" FROM Schem INNER JOIN ZadInfo ON Schem.ID = ZadInfo.Id AND "
                              "Schem.IdObject=ZadInfo.IdObject AND Schem.IdObject=%1"
                              " INNER JOIN Pipes ON ZadInfo.IdObject=Pipes.IdObject and Schem.Id=Pipes.Id2d")
            .arg(obj);
    case etPerem:
        return QStringLiteral(" FROM Schem INNER JOIN PeremTable ON Schem.ID = PeremTable.Id AND "
                              "Schem.IdObject=PeremTable.IdObject AND Schem.IdObject=%1")
            .arg(obj);
    case etShaiba:
        return QStringLiteral(" FROM Schem INNER JOIN ShaibaTable ON Schem.ID = ShaibaTable.Id AND "
                              "Schem.IdObject=ShaibaTable.IdObject AND Schem.IdObject=%1"
                              " INNER JOIN Pipes ON ShaibaTable.IdObject=Pipes.IdObject and ShaibaTable.Id=Pipes.Id2d")
            .arg(obj);
    // Not reached by the 18 kinds: nine return before the switch and nine have a case.
    default:
        return {};
    }
}

// Conditions are gathered first, each with a leading AND, and are put behind the model condition
// at the end, so the WHERE stays well formed even with nothing ticked.
QString TElement::GetWhereClause(const TSelContext& c) const
{
    QString w;
    for (const aValue& v : Values) {
        if (!v.inZapr)
            continue;
        const QString pf = v.FieldRef();
        // Takes precedence over the value type: the limits or chosen value are ignored and only
        // rows without a value are kept.
        if (v.NoValue) {
            w += QStringLiteral(" AND (") + pf + QStringLiteral(" is Null)");
            continue;
        }
        switch (v.aType) {
        case tpInt:
            w += QStringLiteral(" AND ((%1) Between %2 AND %3)").arg(pf, N(v.aIntMin), N(v.aIntMax));
            break;
        case tpFloat:
            // Limits are held in the unit shown to the user and divided back to the stored one:
            // with an IzmKoef of 0.001, a limit of 0.5 becomes 500. IzmKoef must therefore not be
            // zero. Between includes both limits.
            w += QStringLiteral(" AND ((%1) Between %2 AND %3)")
                     .arg(pf, FloatToStrPoint(v.aFloatMin / v.IzmKoef), FloatToStrPoint(v.aFloatMax / v.IzmKoef));
            break;
        case tpBool:
            // A NULL column matches neither =1 nor =0; such rows are found only through NoValue.
            w += QStringLiteral(" AND ") + pf + (v.aBool ? QStringLiteral("=1") : QStringLiteral("=0"));
            break;
        case tpDate:
            // The upper limit is the end of its day, so equal dates select that whole day and not
            // just midnight.
            w += QStringLiteral(" AND ((%1) Between %2 AND %3)")
                     .arg(pf, DateToSQL(true, v.aDateMin), DateToSQL(false, v.aDateMax));
            break;
        case tpStrId:
            // With no entry chosen the condition asks for rows that have no directory entry
            // either, stored as NULL or as an id of 0 or less.
            if (v.aStrId.Id > 0)
                w += QStringLiteral(" AND ") + pf + QLatin1Char('=') + N(v.aStrId.Id);
            else
                w += QStringLiteral(" AND (%1<= 0 OR %1 IS NULL)").arg(pf);
            break;
        case tpString:
            w += QStringLiteral(" AND ") + pf + QLatin1Char('=') + QuoteStr(v.aString);
            break;
        case tpArrStr:
            // The column holds the number of the choice, so N is compared and the texts in
            // StrValues play no part.
            w += QStringLiteral(" AND ") + pf + QLatin1Char('=') + N(v.aArrStr.N);
            break;
        }
    }
    // Konturs is inserted as it stands and must hold at least one number, since IN () is not valid
    // SQL; the default "0" meets that.
    w += QStringLiteral(" AND Schem.IdKontur IN (") + c.Konturs + QLatin1Char(')');
    // etKot and etCTP have their network condition in the join with Istochnik. etTk has none, so
    // its elements are selected whatever the network.
    if (aType != etKot && aType != etCTP && aType != etTk)
        w += QStringLiteral(" AND Schem.IdNetwork=") + N(c.NetworkId);
    return QStringLiteral(" WHERE Schem.IdObject=") + N(c.ObjectId) + w;
}

// Month and day are written without leading zeros. The date must be valid: an unset QDate gives
// 0-0-0, which the server cannot convert.
QString DateToSQL(bool startOfDay, const QDate& date)
{
    const QString text = QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day()) +
        (startOfDay ? QStringLiteral(" 00:00:00.000") : QStringLiteral(" 23:59:59.000"));
    return QStringLiteral("CAST('") + text + QStringLiteral("' AS DateTime)");
}
