// ClientQuery of the spreadsheet imports: one statement a call, each read strictly against the
// tables and columns the imports name and run with every value bound, so that nothing a
// workbook holds changes what a statement does.
//   The import of consumer-system parameters (one of nine system tables):
//     UPDATE <table> SET <column>=<number>[,<column>=<number>...]  WHERE SUBSTRING(Cod,<n>,60)
//       in (SELECT Id FROM VvodInfo WHERE AbonNumber='<text>')
//     UPDATE <table> SET <column>=<number>[,...]  WHERE Id=<id>
//   (two blanks before WHERE; <n> the table's own code position). The systems of the table's
//   kind whose consumer in the session's model has that subscriber number, or the system with
//   that id whose consumer lies in the session's model, take the values. Answers true when a
//   system row was found, false otherwise. The session must be writable with full access to
//   "Ish_Import_Excel"; any other statement on these tables is refused before anything changes.
//   The import of object parameters: UPDATE <table> SET <field>=<value>[,...] WHERE <condition>,
//     the condition one of the import's own for the session's model with the key as a quoted
//     literal, each field one of the table's with a number, a quoted text or its look-up
//     expression. The stand-in holds the consumers' inputs ("VvodInfo": VvodNumber, Etazh,
//     Visota), their scheme rows and those of the other kinds by code ("Schem": Geo), the
//     consumers' system tables and their feeding pipes' back-pressure washer ("Pipes":
//     DiamPodpor), and the element tables of the other kinds by the element's code: the sources'
//     heads and flows on the statement's network ("Istochnik": istok_networks, only where the
//     source has a regime there), their addresses, owners and years (equip_params), the CTPs'
//     purpose and sizes (ctp_info), the pump stations', regulators', washers' and jumpers' values
//     (equip_params), the chambers' records (tk_info) and the valves' diameters (valve_params);
//     a look-up names a directory entry by its caption (none found: the column's "none"). Answers
//     true when a row was found. Same session and rule as above.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <tuple>

#include <cmath>

namespace {

// A system table of the import: the stand-in keeps every kind in potr_systems by SysType.
struct TSystemTable
{
    const char* Name;
    int SysType;
    int CodSize;
    QStringList Columns;
};

const QList<TSystemTable>& SystemTables()
{
    static const QList<TSystemTable> tables = {
        {"ZavisimSource", 1, 5,
            {"Nagr", "Nagr_ES", "Temper", "Sopr", "Sposob", "Kol", "Diam", "NumElev", "DiamKam", "Soplo", "Visota"}},
        {"GVSParSource", 2, 8, {"Nagr", "Temper", "Sopr", "Kol", "Diam"}},
        {"GVS2StupSource", 3, 8, {"RNagr", "SNagr", "Temper", "Sopr", "Kol", "Diam"}},
        {"GVSElevSource", 5, 7,
            {"NagrGVS", "TempGVS", "UseCirkLine", "KoefPSush", "TempVoz", "Sopr", "TipRashod", "DolRashodCirk",
                "DeltaTemp", "KolShaib", "DiamShaib", "KolShaib_2", "DiamShaib_2"}},
        {"GVSPoslZSOSource", 4, 7,
            {"NagrGVS_R", "TempGVS_R", "Sopr1", "Sopr2", "NagrO_R", "TempO_R", "Sopr", "Sposob", "Kol", "Diam",
                "NumElev", "DiamKam", "Soplo", "Visota"}},
        {"GVSPredZSOSource", 10, 7,
            {"NagrGVS", "TempGVS", "SoprGVS", "KolGVS", "DiamGVS", "KolBypass", "DiamShBypass", "NagrO", "Visota",
                "TempO", "Sopr", "Sposob", "Kol", "Diam", "NumElev", "DiamKam", "Soplo"}},
        {"GVSOtkrSource", 8, 7, {"Nagr", "Temper", "Razbor"}},
        {"VentNVSource", 6, 5, {"Nagr", "Temper", "Sopr", "Kol", "Diam"}},
        {"VentVVSource", 7, 5, {"Nagr", "Proizv", "Temp_Vh", "Temp_Vih", "Sopr", "Kol", "Diam"}},
    };
    return tables;
}

const TSystemTable* FindSystemTable(QStringView name)
{
    for (const TSystemTable& t : SystemTables()) {
        if (name == QLatin1String(t.Name))
            return &t;
    }
    return nullptr;
}

struct TSystemUpdate
{
    const TSystemTable* Table = nullptr;
    QStringList Columns; // the table's own names
    QVariantList Values;
    bool ByAbon = false;
    QString Abon;
    int Id = 0;
};

[[noreturn]] void Refuse(const QString& why)
{
    throw EHandlerError(QStringLiteral("ClientQuery: оператор импорта не принят (%1)").arg(why));
}

TSystemUpdate ParseSystemUpdate(const QString& text, const TSystemTable& table)
{
    static const QRegularExpression shape(QStringLiteral(
        "^UPDATE (\\w+) SET ([^ ]+)  WHERE (?:SUBSTRING\\(Cod,(\\d{1,2}),60\\) in \\(SELECT Id FROM VvodInfo WHERE "
        "AbonNumber='((?:[^'\\x00-\\x1f]|''){0,200})'\\)|Id=(\\d{1,9}))$"));
    static const QRegularExpression assignment(QStringLiteral("^(\\w+)=(-?\\d+(?:\\.\\d+)?(?:[eE][-+]?\\d+)?)$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        Refuse(QStringLiteral("вид"));
    TSystemUpdate u;
    u.Table = &table;
    for (const QString& part : m.captured(2).split(QLatin1Char(','))) {
        const QRegularExpressionMatch a = assignment.match(part);
        if (!a.hasMatch())
            Refuse(QStringLiteral("присваивание"));
        const qsizetype i = table.Columns.indexOf(a.captured(1));
        if (i < 0)
            Refuse(QStringLiteral("поле %1").arg(a.captured(1)));
        if (u.Columns.contains(table.Columns[i]))
            Refuse(QStringLiteral("поле %1 дважды").arg(a.captured(1)));
        bool ok = false;
        const double v = a.captured(2).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            Refuse(QStringLiteral("число"));
        u.Columns << table.Columns[i];
        u.Values << v;
    }
    if (m.capturedLength(5) > 0) {
        u.Id = m.captured(5).toInt();
    } else {
        if (m.captured(3).toInt() != table.CodSize)
            Refuse(QStringLiteral("позиция кода"));
        u.ByAbon = true;
        u.Abon = m.captured(4).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    return u;
}

bool Apply(TCallContext& c, const TSystemUpdate& u, int model)
{
    QStringList sets;
    for (const QString& col : u.Columns)
        sets << col + QStringLiteral(" = ?"); // names from the table's own list, never the client's
    QVariantList params = u.Values;
    params << u.Table->SysType << model;
    QString where =
        QStringLiteral("SysType = ? AND IdPotr IN (SELECT Id FROM scheme_rows WHERE Tip = 1 AND IdObject = ?");
    if (u.ByAbon) {
        where += QStringLiteral(" AND AbonNumber = ?)");
        params << u.Abon;
    } else {
        where += QStringLiteral(") AND Id = ?");
        params << u.Id;
    }
    return c.Db.Exec(QStringLiteral("UPDATE potr_systems SET %1 WHERE %2").arg(sets.join(QStringLiteral(", ")), where),
                   params)
               .numRowsAffected() > 0;
}

// -- object parameters ------------------------------------------------------------------------

const QString kImportRule = QStringLiteral("Ish_Import_Excel");
const QString kLiteral = QStringLiteral("'((?:[^'\\x00-\\x1f]|''){0,500})'");
const QString kNumber = QStringLiteral("(-?\\d+(?:\\.\\d+)?(?:[eE][-+]?\\d+)?)");

QString Unquote(QString literal)
{
    return literal.replace(QStringLiteral("''"), QStringLiteral("'"));
}

// Where the rows of a statement lie in the stand-in.
enum class TTarget { Inputs, InputRows, RowsByCod, Systems, Elements };

// Where a field of an element table lives: the stand-in's table, its key (the element's scheme
// row) and column; a number kept in a text column keeps the cell's own digits.
struct TPlace
{
    QString Table;
    QString Key;
    QString Column;
    bool Text = false; // a text field
    bool DigitsAsText = false;
};

// A look-up field: the expression the statement carries ("#VALUE#" the caption) and the
// directory it names; when no entry has the caption the column takes None.
struct TLookupField
{
    QString Field;
    QString Expression;
    QString Kind;
    int None = 0;
    QRegularExpression Assignment = {}; // "field=expression" at an offset, compiled once
};

struct TObjectTable
{
    QString Name;
    QString Where; // the condition, "#COD#" the key
    TTarget Target;
    QStringList Numbers;
    QStringList Texts;
    QStringList ElevLookups; // fields written as the elevator type's look-up
    int SysType = 0; // Systems
    QList<int> Tips; // RowsByCod, Elements
    QHash<QString, TPlace> Places = {}; // Elements: every field's place
    QList<TLookupField> Lookups = {}; // Elements
    bool ByNetwork = false; // Elements: the rows of the statement's network only
    QRegularExpression Shape = {}; // the whole statement, compiled once (ObjectShape)
};

const QString kElevLookup = QStringLiteral("(SELECT TOP 1 El.[ID] FROM ElevTypes El WHERE El.Caption=#VALUE#)");

// The element tables of the kinds found by code: condition, fields and where they live.
void AddElementTables(QList<TObjectTable>& r, const QString& m)
{
    const auto byId = [&](const QString& tip, const char* idField = "[Id]", const QString& extra = QString()) {
        return QStringLiteral("IdObject=") + m + extra + QStringLiteral(" AND ") + QLatin1String(idField) +
            QStringLiteral(" IN (SELECT S.[Id] FROM Schem S WHERE IdObject=") + m + QStringLiteral(" AND ") + tip +
            QStringLiteral(" AND COD=#COD#)");
    };
    const auto places = [](const char* table, const char* key, std::initializer_list<const char*> fields) {
        QHash<QString, TPlace> h;
        for (const char* f : fields) {
            // "Field=Column" where the stand-in spells it otherwise; a trailing "$" for a text
            // field, "~" for a number the stand-in keeps as text.
            QString decl = QString::fromLatin1(f);
            const bool text = decl.endsWith(QLatin1Char('$'));
            const bool digits = decl.endsWith(QLatin1Char('~'));
            if (text || digits)
                decl.chop(1);
            const QString field = decl.section(QLatin1Char('='), 0, 0);
            const QString column = decl.contains(QLatin1Char('=')) ? decl.section(QLatin1Char('='), 1) : field;
            h.insert(field, {QString::fromLatin1(table), QString::fromLatin1(key), column, text, digits});
        }
        return h;
    };
    const auto lookup = [](const char* field, const char* expression, const char* kind, int none = 0) {
        return TLookupField {
            QString::fromLatin1(field), QString::fromLatin1(expression), QString::fromLatin1(kind), none};
    };
    const char* const street = "(SELECT TOP 1 Str.[ID] FROM Streets Str WHERE Cap=#VALUE#)";
    const char* const org = "(SELECT TOP 1 Org.[ID] FROM Organizations Org WHERE Cap=#VALUE#)";
    const auto element = [&](const QString& name, const QString& where, QList<int> tips, QHash<QString, TPlace> at,
                             QList<TLookupField> lookups = {}, bool byNetwork = false) {
        TObjectTable t {name, where, TTarget::Elements, {}, {}, {}, 0, std::move(tips), std::move(at),
            std::move(lookups), byNetwork};
        for (auto i = t.Places.cbegin(); i != t.Places.cend(); ++i) {
            const bool isLookup = std::any_of(
                t.Lookups.begin(), t.Lookups.end(), [&](const TLookupField& l) { return l.Field == i.key(); });
            if (!isLookup)
                (i.value().Text ? t.Texts : t.Numbers) << i.key();
        }
        r.append(t);
    };
    const QString net = QStringLiteral(" AND IdNetwork=#NET#");
    const auto heads = places(
        "istok_networks", "IdIstok", {"NaporP", "NaporO", "FixRashod", "MaxRashod", "FixPodpitka", "MaxPodpitka"});
    const QString kot = QStringLiteral("Tip=7 AND Vid=1");
    const QString ctp = QStringLiteral("Tip=7 AND Vid=2");
    const QString pns = QStringLiteral("Tip=7 AND Vid=3");
    const QString tk = QStringLiteral("Tip in (3,4)");
    element(QStringLiteral("Istochnik"), byId(kot, "[Id]", net), {SchemTip::Kotel}, heads, {}, true);
    element(QStringLiteral("Istochnik"), byId(ctp, "[Id]", net), {SchemTip::CTP}, heads, {}, true);
    element(QStringLiteral("IstokInfo"), byId(kot), {SchemTip::Kotel},
        places("equip_params", "IdElem", {"Street", "Home$"}), {lookup("Street", street, "Streets")});
    QHash<QString, TPlace> ctpInfo = places("ctp_info", "Id", {"Nazn", "Dlina", "Shirina", "Visota"});
    ctpInfo.insert(places("equip_params", "IdElem", {"Street", "Home$", "Prin", "God"}));
    element(QStringLiteral("CTPInfo"), byId(ctp), {SchemTip::CTP}, ctpInfo,
        {lookup("Street", street, "Streets"), lookup("Prin", org, "Organiz"),
            lookup("Nazn", "(SELECT TOP 1 N.[ID] FROM Nazn N WHERE Cap=#VALUE#)", "Nazn")});
    element(QStringLiteral("PNSTable"), byId(pns), {SchemTip::PNS},
        places("equip_params", "IdElem", {"Napor", "Sopr", "Kol", "DopNapor"}));
    element(QStringLiteral("TkInfo"), byId(tk), {SchemTip::TKam, SchemTip::Usel},
        places("tk_info", "IdTKam",
            {"Street", "Dlina", "Shirina", "Visota", "TolSten", "NadZem=Nadzem", "KolLukov", "Zalitie~", "Zagaz~",
                "God", "Prin", "Otvet"}),
        {lookup("Street", street, "Streets", -1), lookup("Prin", org, "Organiz"),
            lookup("Otvet", "(SELECT TOP 1 Otv.[ID] FROM OtvetTable Otv WHERE FIO=#VALUE#)", "Otvet")});
    element(QStringLiteral("Pipes"), byId(QStringLiteral("Tip=10"), "[Id2D]"), {SchemTip::Zadvizhka},
        places("valve_params", "IdValve", {"DiamP", "DiamO"}));
    element(QStringLiteral("Pipes"), byId(QStringLiteral("Tip=11"), "[Id2D]"), {SchemTip::Regul},
        places("equip_params", "IdElem", {"FixNaporP", "FixNaporO"}));
    element(QStringLiteral("Pipes"), byId(QStringLiteral("Tip=12"), "[Id2D]"), {SchemTip::Washer},
        places("equip_params", "IdElem", {"DiamSh"}));
    element(QStringLiteral("PeremTable"), byId(QStringLiteral("Tip=13")), {SchemTip::Jumper},
        places("equip_params", "IdElem", {"Dlina", "Diam", "Sher", "SKMS=Skms", "Rashod"}));
}

QList<TObjectTable> ObjectTables(int model)
{
    const QString m = QString::number(model);
    const QString vvod = QStringLiteral(" IN (SELECT P.[ID] FROM VvodInfo P WHERE P.IdObject=") + m +
        QStringLiteral(" AND AbonNumber=#COD#)");
    QList<TObjectTable> r;
    r.append({QStringLiteral("VvodInfo"), QStringLiteral("IdObject=") + m + QStringLiteral(" AND AbonNumber=#COD#"),
        TTarget::Inputs, {QStringLiteral("VvodNumber"), QStringLiteral("Etazh"), QStringLiteral("Visota")}, {}, {}, 0,
        {}});
    r.append({QStringLiteral("Schem"), QStringLiteral("IdObject=") + m + QStringLiteral(" AND TIP=1 AND [ID]") + vvod,
        TTarget::InputRows, {QStringLiteral("Geo")}, {}, {}, 0, {}});
    const QList<std::pair<QString, QList<int>>> coded = {{QStringLiteral("Tip=7 AND Vid=1"), {SchemTip::Kotel}},
        {QStringLiteral("Tip=7 AND Vid=2"), {SchemTip::CTP}}, {QStringLiteral("Tip=7 AND Vid=3"), {SchemTip::PNS}},
        {QStringLiteral("Tip in (3,4)"), {SchemTip::TKam, SchemTip::Usel}},
        {QStringLiteral("Tip=10"), {SchemTip::Zadvizhka}}, {QStringLiteral("Tip=11"), {SchemTip::Regul}},
        {QStringLiteral("Tip=12"), {SchemTip::Washer}}, {QStringLiteral("Tip=13"), {SchemTip::Jumper}}};
    for (const auto& [tip, tips] : coded) {
        TObjectTable t {QStringLiteral("Schem"),
            QStringLiteral("IdObject=") + m + QStringLiteral(" AND ") + tip + QStringLiteral(" AND COD=#COD#"),
            TTarget::RowsByCod, {QStringLiteral("Geo")}, {}, {}, 0, {}};
        t.Tips = tips;
        r.append(t);
    }
    struct TSys
    {
        const char* Name;
        int SysType;
        int Pos;
        QStringList Numbers;
        bool Elev;
    };
    const QList<TSys> systems = {
        {"ZavisimSource", 1, 5, {"Nagr", "Nagr_ES", "Temper", "Sopr", "NumElev", "Soplo", "DiamKam", "Kol", "Diam"},
            true},
        {"NezavisimSource", 9, 5, {"Nagr", "Nagr_ES", "Temper", "Sopr", "Kol", "Diam"}, false},
        {"GVSparSource", 2, 8, {"Nagr", "Temper", "Sopr", "TempObr", "Kol", "Diam"}, false},
        {"GVS2StupSource", 3, 8, {"RNagr", "SNagr", "Temper", "Sopr", "Kol", "Diam"}, false},
        {"GVSelevSource", 5, 7,
            {"NagrGVS", "TempGVS", "Sopr", "KolShaib", "DiamShaib", "KolShaib_2", "DiamShaib_2", "KoefPSush", "TempVoz",
                "DolRashodCirk", "DeltaTemp", "NumElev", "Soplo", "DiamKam", "Tsmesh"},
            false},
        {"GVSotkrSource", 8, 7, {"Nagr", "Nagr_ES", "Temper"}, false},
        {"GVSPoslZSOSource", 4, 7,
            {"NagrGVS_R", "TempGVS_R", "NagrO_R", "TempO_R", "Sopr", "NumElev", "Soplo", "DiamKam", "Kol", "Diam"},
            true},
        {"VentNVSource", 6, 5, {"Nagr", "Temper", "Sopr", "Kol", "Diam"}, false},
        {"VentVVSource", 7, 5, {"Nagr", "Proizv", "Temp_vh", "Temp_vih", "Sopr", "Kol", "Diam"}, false},
    };
    for (const TSys& sys : systems) {
        const QString name = QString::fromLatin1(sys.Name);
        TObjectTable t {name,
            QStringLiteral("IdObject=") + m + QStringLiteral(" AND SubString(") + name +
                QStringLiteral(".COD,%1,60)").arg(sys.Pos) + vvod,
            TTarget::Systems, sys.Numbers, {}, {}, 0, {}};
        if (sys.Elev)
            t.ElevLookups << QStringLiteral("ElevType");
        t.SysType = sys.SysType;
        r.append(t);
    }
    // The feeding pipes of the dependent heating and of the two-stage sequential hot water.
    for (const auto& [prefix, len, pos, sysType] : {std::tuple {"Zav", 3, 5, 1}, std::tuple {"gvssp", 5, 7, 4}}) {
        TObjectTable t {QStringLiteral("Pipes"),
            QStringLiteral("IdObject=") + m +
                QStringLiteral(" AND Id2d=0 AND SubString(Kusel,1,%1)='%2' AND SubString(Kusel,%3,60)")
                    .arg(len)
                    .arg(QLatin1String(prefix))
                    .arg(pos) +
                vvod,
            TTarget::Systems, {QStringLiteral("DiamPodpor")}, {}, {}, 0, {}};
        t.SysType = sysType;
        r.append(t);
    }
    AddElementTables(r, m);
    return r;
}

// One assignment: the field, the right side ("?" or a bound look-up) and its values.
struct TSet
{
    QString Field;
    QString Value;
    QVariantList Values;
};

struct TObjectUpdate
{
    const TObjectTable* Table = nullptr;
    QList<TSet> Sets;
    QString Key;
    int Network = 0; // a table of the statement's network
};

QRegularExpression LookupPattern(const QString& expression)
{
    return QRegularExpression(QStringLiteral("\\G(\\w+)=") +
        QRegularExpression::escape(expression).replace(QStringLiteral("\\#VALUE\\#"), kLiteral) +
        QStringLiteral("(,|$)"));
}

// The assignments of text against the table's fields, or nothing when one is not the table's.
std::optional<TObjectUpdate> ParseAssignments(const QString& sets, const TObjectTable& t)
{
    static const QRegularExpression number(QStringLiteral("\\G(\\w+)=") + kNumber + QStringLiteral("(,|$)"));
    static const QRegularExpression text(QStringLiteral("\\G(\\w+)=") + kLiteral + QStringLiteral("(,|$)"));
    static const QRegularExpression elev = LookupPattern(kElevLookup);
    const auto at = [&](const QRegularExpression& re, qsizetype from) {
        return re.match(sets, from, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    };
    TObjectUpdate u;
    u.Table = &t;
    qsizetype from = 0;
    while (from < sets.size()) {
        QRegularExpressionMatch m = at(number, from);
        TSet set;
        set.Field = m.captured(1);
        set.Value = QStringLiteral("?");
        const TPlace place = t.Places.value(set.Field);
        if (m.hasMatch() && t.Numbers.contains(set.Field)) {
            bool ok = false;
            const double v = m.captured(2).toDouble(&ok);
            if (!ok || !std::isfinite(v))
                return std::nullopt;
            const bool digits = set.Field == u"VvodNumber" || place.DigitsAsText;
            set.Values << (digits ? QVariant(m.captured(2)) : QVariant(v));
        } else if (m = at(text, from), m.hasMatch() && t.Texts.contains(m.captured(1))) {
            set.Field = m.captured(1);
            set.Values << Unquote(m.captured(2));
        } else if (m = at(elev, from), m.hasMatch() && t.ElevLookups.contains(m.captured(1))) {
            set.Field = m.captured(1);
            set.Value =
                QStringLiteral("(SELECT Id FROM directories WHERE Kind = 'ElevTypes' AND Cap = ? ORDER BY Id LIMIT 1)");
            set.Values << Unquote(m.captured(2));
        } else {
            const auto lookup = std::find_if(t.Lookups.begin(), t.Lookups.end(), [&](const TLookupField& l) {
                m = at(l.Assignment, from);
                return m.hasMatch() && m.captured(1) == l.Field;
            });
            if (lookup == t.Lookups.end())
                return std::nullopt;
            set.Field = lookup->Field;
            // The directory's entry of that caption; none found clears the column.
            set.Value = QStringLiteral(
                "COALESCE((SELECT Id FROM directories WHERE Kind = ? AND Cap = ? ORDER BY Id LIMIT 1), ?)");
            set.Values << lookup->Kind << Unquote(m.captured(2)) << lookup->None;
        }
        // The field's own name from the table's lists, and never twice.
        if (std::any_of(u.Sets.begin(), u.Sets.end(), [&](const TSet& s) { return s.Field == set.Field; }))
            return std::nullopt;
        u.Sets << set;
        from = m.capturedEnd(0);
    }
    return u.Sets.isEmpty() ? std::nullopt : std::optional(u);
}

// The statement's shape (table and condition) of the object import, or none; the key in the
// group "key", a network in "net".
QRegularExpressionMatch ObjectShape(const QString& text, const TObjectTable& t)
{
    return t.Shape.match(text);
}

// The object import's tables of a model with their statements' shapes compiled: made once for
// the model the last call worked in (a call does not change its model, so the tables a parsed
// statement points into stay for the call).
const QList<TObjectTable>& CompiledObjectTables(int model)
{
    thread_local int cachedModel = -1;
    thread_local QList<TObjectTable> cached;
    if (model == cachedModel)
        return cached;
    cached = ObjectTables(model);
    cachedModel = model;
    for (TObjectTable& t : cached) {
        t.Shape = QRegularExpression(QStringLiteral("^UPDATE ") + QRegularExpression::escape(t.Name) +
            QStringLiteral(" SET (.+) WHERE ") +
            QRegularExpression::escape(t.Where)
                .replace(QStringLiteral("\\#COD\\#"), QStringLiteral("'(?<key>(?:[^'\\x00-\\x1f]|''){0,500})'"))
                .replace(QStringLiteral("\\#NET\\#"), QStringLiteral("(?<net>-?\\d{1,9})")) +
            QLatin1Char('$'));
        for (TLookupField& l : t.Lookups)
            l.Assignment = LookupPattern(l.Expression);
    }
    return cached;
}

bool IsObjectStatement(const QString& text, QStringView table, const QList<TObjectTable>& tables)
{
    return std::any_of(tables.begin(), tables.end(),
        [&](const TObjectTable& t) { return t.Name == table && ObjectShape(text, t).hasMatch(); });
}

// The statement against the tables (which the result points into).
TObjectUpdate ParseObjectUpdate(const QString& text, const QString& table, const QList<TObjectTable>& tables)
{
    bool known = false;
    for (const TObjectTable& t : tables) {
        if (t.Name != table)
            continue;
        known = true;
        const QRegularExpressionMatch m = ObjectShape(text, t);
        if (!m.hasMatch())
            continue;
        std::optional<TObjectUpdate> u = ParseAssignments(m.captured(1), t);
        if (!u)
            Refuse(QStringLiteral("поля"));
        u->Key = Unquote(m.captured(u"key")); // the one "#COD#" of the condition
        u->Network = m.captured(u"net").toInt();
        return *u;
    }
    Refuse(known ? QStringLiteral("вид") : QStringLiteral("таблица %1 не поддерживается").arg(table));
}

// The element rows of an element table's statement, found by code in the model.
bool ApplyToElements(TCallContext& c, const TObjectUpdate& u, int model)
{
    const TObjectTable& t = *u.Table;
    QStringList tips;
    for (int tip : t.Tips)
        tips << QString::number(tip);
    const QString elements = QStringLiteral("SELECT Id FROM scheme_rows WHERE IdObject = ? AND Tip IN (%1) AND Cod = ?")
                                 .arg(tips.join(QLatin1Char(',')));
    QSqlQuery found = c.Db.Exec(QStringLiteral("SELECT 1 FROM (%1) LIMIT 1").arg(elements), {model, u.Key});
    if (!found.next())
        return false;
    // The assignments by the stand-in's table they go to, in the statement's order.
    QList<QPair<TPlace, QList<TSet>>> byTable;
    for (const TSet& s : u.Sets) {
        const TPlace p = t.Places.value(s.Field);
        auto i = std::find_if(byTable.begin(), byTable.end(), [&](const auto& e) { return e.first.Table == p.Table; });
        if (i == byTable.end())
            i = byTable.insert(byTable.end(), {p, {}});
        TSet stored = s;
        stored.Field = p.Column; // the column from the table's own list, never the client's text
        i->second << stored;
    }
    bool updated = false;
    for (const auto& [p, sets] : byTable) {
        QStringList assignments;
        QVariantList params;
        for (const TSet& s : sets) {
            assignments << s.Field + QStringLiteral(" = ") + s.Value;
            params << s.Values;
        }
        QString where = QStringLiteral("%1 IN (%2)").arg(p.Key, elements);
        params << model << u.Key;
        if (t.ByNetwork) {
            // Only a source that has a regime on the network has heads there.
            where += QStringLiteral(" AND IdNetwork = ?");
            params << u.Network;
        } else {
            // The element's record is made with its first values, as its passport makes it.
            c.Db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (%2) %3").arg(p.Table, p.Key, elements), {model, u.Key});
        }
        updated = c.Db.Exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                .arg(p.Table, assignments.join(QStringLiteral(", ")), where),
                          params)
                      .numRowsAffected() > 0 ||
            updated;
    }
    return updated;
}

bool Apply(TCallContext& c, const TObjectUpdate& u, int model)
{
    const TObjectTable& t = *u.Table;
    if (t.Target == TTarget::Elements)
        return InTransaction(c.Db, [&] { return ApplyToElements(c, u, model); });
    QStringList sets;
    QVariantList params;
    for (const TSet& s : u.Sets) {
        sets << s.Field + QStringLiteral(" = ") + s.Value;
        params << s.Values;
    }
    QString sql =
        QStringLiteral("UPDATE %1 SET %2 WHERE ")
            .arg(t.Target == TTarget::Systems ? QStringLiteral("potr_systems") : QStringLiteral("scheme_rows"),
                sets.join(QStringLiteral(", ")));
    switch (t.Target) {
    case TTarget::Inputs:
    case TTarget::InputRows:
        sql += QStringLiteral("IdObject = ? AND Tip = 1 AND AbonNumber = ?");
        params << model << u.Key;
        break;
    case TTarget::RowsByCod: {
        QStringList tips;
        for (int tip : t.Tips)
            tips << QString::number(tip);
        sql += QStringLiteral("IdObject = ? AND Tip IN (%1) AND Cod = ?").arg(tips.join(QLatin1Char(',')));
        params << model << u.Key;
        break;
    }
    case TTarget::Systems:
        sql += QStringLiteral("SysType = ? AND IdPotr IN (SELECT Id FROM scheme_rows WHERE Tip = 1 AND IdObject = ? "
                              "AND AbonNumber = ?)");
        params << t.SysType << model << u.Key;
        break;
    case TTarget::Elements:
        break;
    }
    return c.Db.Exec(sql, params).numRowsAffected() > 0;
}

} // namespace

bool IsSpreadsheetImportStatement(TCallContext& c)
{
    static const QRegularExpression head(QStringLiteral("^UPDATE (\\w+) SET "));
    const QString text = c.Str(0);
    const QRegularExpressionMatch h = head.match(text);
    if (!h.hasMatch())
        return false;
    // The object import's statements are known by their table and condition (the maintenance
    // tools' statements share tables with them); the system import's by their table.
    return IsObjectStatement(text, h.capturedView(1), CompiledObjectTables(SessionModel(c))) ||
        FindSystemTable(h.capturedView(1));
}

bool SpreadsheetImportQuery(TCallContext& c, TRemoteValue& result)
{
    static const QRegularExpression head(QStringLiteral("^UPDATE (\\w+) SET "));
    const QString text = c.Str(0);
    const QRegularExpressionMatch h = head.match(text);
    if (!h.hasMatch())
        return false;
    const int model = SessionModel(c);
    const QList<TObjectTable>& tables = CompiledObjectTables(model);
    const bool objects = IsObjectStatement(text, h.capturedView(1), tables);
    const TSystemTable* table = FindSystemTable(h.capturedView(1));
    if (!objects && !table)
        return false;
    // The session's model is written: the whole gate under the import's rule.
    GateModelWrite(c, model, kImportRule);
    if (objects) {
        const TObjectUpdate u = ParseObjectUpdate(text, h.captured(1), tables);
        result = TRemoteValue::Bool16(Apply(c, u, model));
    } else {
        const TSystemUpdate u = ParseSystemUpdate(text, *table);
        result = TRemoteValue::Bool16(Apply(c, u, model));
    }
    return true;
}
