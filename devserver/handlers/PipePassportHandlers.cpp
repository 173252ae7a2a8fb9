// The passports of pipe and channel sections and the small calls their forms make:
//   DoQuery(var Id, var model, var contour, 10 | 11 | 12, 100) prepares the pipe's passport:
//     dspUchastki its section row (a row of the pipe_sections view: the ends, the channel
//     "IdUch", the diameter entries and "DiamP"/"DiamO" of the kind asked, lengths, roughness,
//     local resistances, valve states, regulator, laying; "IdKontur" and the end objects' names
//     read-only), dspUchInfo its street, owner, responsible person, dates and notes and
//     dspPotrInfo its insulation and heat losses (both rows of the pipe_passports view over
//     section_passport, writable). The open writes nothing. Each field group is written only
//     with full access to the rule of its passport section; a written diameter is the inner one,
//     the nominal and outer ones follow from its entry.
//   UchDiametrs(0, var material, '', '', 0 ×7, 1 | 11): the pipe materials ("Id", "Caption")
//     or the diameters of one material ("Id", "DiamV", "DiamU", "DiamN", "Stenka", "DiamIsol")
//     in dspSpisok.
//   Otvet(0, 0): the responsible persons in dspSpisok ("Id", "FIO").
//   GetUchData(ids, 0, 0): the channel sections of the comma-separated id list in dspDop with
//     their laying and the names of their end objects; GetUchData(pipe id, var diameter kind, 3)
//     one row of a pipe's details for the channel passport; GetUchData(channel id, network, 2)
//     a pipe of that network made along the channel and laid in it: its id, 0 when the channel
//     already carries a pipe of the network.
//   UchProkladka(var model, pipe, 0, 5, 0): the pipe's normative heat losses recomputed from
//     its diameters and lengths after the passport changed them.
//   CalcUchTeploPoteri(pipe, var source, var network, var Tnv, ..., var formula, 10) with a
//     pipe id: the pipe's heat losses (see PipeLosses) in dspDop and a status.
//   SKMS(id, name, coefficient, op): 0 the local resistances ("Id", "Cap", "KMS") in dspDop;
//     1 a new one (its id), 2 one renamed and revalued, 3 one deleted; writing needs full
//     access to "Dat_Uch_SKMS".
//   Mater(id, op): 1 the materials in dspDop ("Id", "Cap", "DopInfo"); 2 a new material's row
//     to fill; 3 one material's row; 5 the material deleted. Writing needs a session that is not
//     read-only (no rule governs the list).

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Apply.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

using T = TValueType;

constexpr double kPi = 3.14159265358979323846;
constexpr int kTipPipe = 2;
constexpr int kTipKanal = 20;
const QString kSections = QStringLiteral("pipe_sections");
const QString kPassport = QStringLiteral("section_passport");
const QString kPassports = QStringLiteral("pipe_passports");
const QString kKey = QStringLiteral("IdSection");
const QString kSkmsRule = QStringLiteral("Dat_Uch_SKMS");

QStringList L(std::initializer_list<const char*> names)
{
    QStringList r;
    for (const char* n : names)
        r << QString::fromLatin1(n);
    return r;
}

const QStringList& InfoColumns()
{
    static const QStringList c =
        L({"Street", "Prin", "Otvet", "DataVvoda", "DataRem", "DopInfo", "NeedCheck", "CheckInfo", "Drenazh"});
    return c;
}

const QStringList& LossColumns()
{
    static const QStringList c = L({"P_TipIzol", "O_TipIzol", "P_TolIzol", "O_TolIzol", "P_Stepen", "O_Stepen",
        "P_Armatura", "O_Armatura", "KoefNormPoteriP", "KoefNormPoteriO", "TeploPoteriP", "TeploPoteriO",
        "NormTeploPoteriP", "NormTeploPoteriO"});
    return c;
}

// The columns of a pipe's passport data (by the pipe's id) as they are kept, their defaults
// where the pipe has none yet.
TPreparedProvider PassportPartProvider(TCallContext& c, int id, int model, const QStringList& columns)
{
    const QList<TFieldDef> fields = TableFields(kPassports, QStringList {kKey} + columns, {kKey});
    TPreparedProvider p = EditOnlyRow(c.Db.Select(QStringLiteral("SELECT %1 FROM %2 WHERE IdSection = ? AND "
                                                                 "IdObject = ?")
                                                      .arg(ColumnList(fields), kPassports),
                                          {id, model}, fields),
        kPassports, kKey, {kKey});
    p.Scope = {{kKey, id}};
    GateProvider(c, p, model, kTipPipe, TSchemeWrite::Passport, id);
    return p;
}

TPreparedProvider EmptyReadOnly(const QList<TFieldDef>& fields)
{
    TDataPacket p;
    p.Fields = fields;
    return TPreparedProvider::ReadOnly(std::move(p));
}

TRemoteValue Otvet(TCallContext& c)
{
    c.RequireUser();
    c.Prepare(QStringLiteral("dspSpisok"),
        TPreparedProvider::ReadOnly(DirectoryRecords(c, QStringLiteral("Otvet"), QStringLiteral("FIO"))));
    return {};
}

// The ids of a comma-separated list, checked strictly.
QList<int> IdList(const QString& text, const QString& method)
{
    QList<int> ids;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            throw EHandlerError(QStringLiteral("%1: неверный список участков \"%2\"").arg(method, text));
        ids << id;
    }
    return ids;
}

// GetUchData(ids, 0, 0): the channels of the list, in the list's order.
TRemoteValue KanalLayings(TCallContext& c)
{
    QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true}};
    fields += TableFields(kPassport, L({"Prokladka", "Visota", "Glubina", "Shirina", "Rasstoyanie", "Veter"}));
    QString select = QStringLiteral(
        "SELECT r.Id AS Id, COALESCE(d.Prokladka, 0) AS Prokladka, COALESCE(d.Visota, 0) AS Visota, "
        "COALESCE(d.Glubina, 0) AS Glubina, COALESCE(d.Shirina, 0) AS Shirina, COALESCE(d.Rasstoyanie, 0) AS "
        "Rasstoyanie, COALESCE(d.Veter, 0) AS Veter");
    QString joins = QStringLiteral(" LEFT JOIN section_passport d ON d.IdSection = r.Id");
    // The channel's ends are its UNusel and UKusel; the names come through a row of them.
    QString ends =
        QStringLiteral("(SELECT Id, IdObject, UNusel AS Nusel, UKusel AS Kusel FROM scheme_rows WHERE Tip = 20)");
    AddLineEndColumns(QStringLiteral("e"), fields, select, joins);
    TDataPacket rows;
    rows.Fields = fields;
    for (int id : IdList(c.Str(0), QStringLiteral("GetUchData"))) {
        if (id <= 0)
            continue;
        const std::optional<TSchemeRowRef> row = FindSchemeRow(c.Db, id);
        if (!row || row->Tip != kTipKanal || ModelForRead(c, row->Model) != row->Model)
            continue;
        TDataPacket one =
            c.Db.Select(select + QStringLiteral(" FROM scheme_rows r JOIN %1 e ON e.Id = r.Id").arg(ends) + joins +
                    QStringLiteral(" WHERE r.Id = ?"),
                {id}, fields);
        rows.Rows += one.Rows;
    }
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

// The channel of GetUchData(channel id, network, 2).
TSchemeRowRef NewPipeKanal(TCallContext& c)
{
    bool ok = false;
    const int kanal = c.Str(0).trimmed().toInt(&ok);
    const std::optional<TSchemeRowRef> row = ok ? FindSchemeRow(c.Db, kanal) : std::nullopt;
    if (!row || row->Tip != kTipKanal)
        throw EHandlerError(QStringLiteral("GetUchData: участок %1 не найден").arg(c.Str(0)));
    return *row;
}

// A new pipe in the channel's model is the scheme editor's work.
void KanalNewPipeGate(TCallContext& c)
{
    GateWrite(c, NewPipeKanal(c).Model, kTipKanal, TSchemeWrite::Editor);
}

// GetUchData(channel id, network, 2): one pipe of the network along the channel and laid in it.
TRemoteValue KanalNewPipe(TCallContext& c)
{
    const int kanal = NewPipeKanal(c).Id;
    const int network = c.Int(1);
    if (!c.Db.Exec(QStringLiteral("SELECT 1 FROM network_types WHERE Id = ?"), {network}).next())
        throw EHandlerError(QStringLiteral("GetUchData: нет типа сети с кодом %1").arg(network));
    const int made = InTransaction(c.Db, [&] {
        if (c.Db.Exec(QStringLiteral("SELECT 1 FROM kanal_pipes kp JOIN scheme_rows p ON p.Id = kp.IdPipe WHERE "
                                     "kp.IdKanal = ? AND p.IdNetwork = ?"),
                    {kanal, network})
                .next())
            return 0;
        QSqlQuery q = c.Db.Exec(
            QStringLiteral("INSERT INTO scheme_rows (IdObject, Tip, Xo, Yo, XY, XYCount, IdKontur, IdLayer, "
                           "IdNetwork, zBuf, Nusel, Kusel) SELECT IdObject, ?, Xo, Yo, XY, XYCount, IdKontur, "
                           "IdLayer, ?, zBuf, UNusel, UKusel FROM scheme_rows WHERE Id = ?"),
            {kTipPipe, network, kanal});
        const int pipe = q.lastInsertId().toInt();
        c.Db.Exec(QStringLiteral("INSERT INTO section_params (IdSection, DlinaP, DlinaO) SELECT ?, "
                                 "COALESCE(s.DlinaP, 0), COALESCE(s.DlinaP, 0) FROM (SELECT 1) LEFT JOIN "
                                 "section_params s ON s.IdSection = ?"),
            {pipe, kanal});
        c.Db.Exec(QStringLiteral("INSERT INTO kanal_pipes (IdKanal, IdPipe) VALUES (?, ?)"), {kanal, pipe});
        return pipe;
    });
    return TRemoteValue(made);
}

// GetUchData(pipe id, var diameter kind, 3): a pipe's details for the channel passport.
TRemoteValue PipeDetails(TCallContext& c)
{
    bool ok = false;
    const int pipe = c.Str(0).trimmed().toInt(&ok);
    const int kind = c.Int(1);
    const QString diam = kind == 1 ? QStringLiteral("DiamU")
        : kind == 2                ? QStringLiteral("DiamN")
                                   : QStringLiteral("DiamV");
    QList<TFieldDef> fields = {{QStringLiteral("Id"), T::Int32, 0, true},
        {QStringLiteral("UDiamP"), T::Double, 0, false}, {QStringLiteral("UDiamO"), T::Double, 0, false}};
    fields += TableFields(QStringLiteral("section_params"), L({"DlinaP", "DlinaO", "SherP", "SherO", "UchType"}));
    fields += TableFields(kPassport,
        L({"SoprP", "SoprO", "DolP", "DolO", "StepP", "StepO", "DataRem", "DataVvoda", "Drenazh"}) + LossColumns());
    for (const char* n : {"PrinCap", "FIO", "MaterCap", "P_CapIzol", "O_CapIzol"})
        fields << TFieldDef {QString::fromLatin1(n), T::WideString, 100, false};
    QString select = QStringLiteral("SELECT r.Id AS Id, COALESCE(s.%1_P, 0) AS UDiamP, COALESCE(s.%1_O, 0) AS UDiamO, "
                                    "COALESCE(s.DlinaP, 0) AS DlinaP, COALESCE(s.DlinaO, 0) AS DlinaO, "
                                    "COALESCE(s.SherP, 0) AS SherP, COALESCE(s.SherO, 0) AS SherO, "
                                    "COALESCE(s.UchType, 0) AS UchType")
                         .arg(diam);
    const TTableDef* data = FindTable(kPassport);
    for (const QString& n :
        L({"SoprP", "SoprO", "DolP", "DolO", "StepP", "StepO", "DataRem", "DataVvoda", "Drenazh"}) + LossColumns()) {
        if (n == QLatin1String("DataRem"))
            select += QStringLiteral(", COALESCE(s.DataRem, '') AS DataRem");
        else
            select += QStringLiteral(", COALESCE(d.%1, %2) AS %1")
                          .arg(n, data->Column(n)->Constraint.section(QStringLiteral("DEFAULT "), 1));
    }
    select +=
        QStringLiteral(", COALESCE((SELECT Cap FROM directories WHERE Kind = 'Organiz' AND Id = d.Prin), '') AS PrinCap"
                       ", COALESCE((SELECT Cap FROM directories WHERE Kind = 'Otvet' AND Id = d.Otvet), '') AS FIO"
                       ", COALESCE((SELECT Caption FROM pipe_materials WHERE Id = d.IdDiamTab), '') AS MaterCap"
                       ", COALESCE((SELECT Cap FROM isolations WHERE Id = d.P_TipIzol), '') AS P_CapIzol"
                       ", COALESCE((SELECT Cap FROM isolations WHERE Id = d.O_TipIzol), '') AS O_CapIzol");
    QString joins = QStringLiteral(" LEFT JOIN section_params s ON s.IdSection = r.Id LEFT JOIN section_passport d ON "
                                   "d.IdSection = r.Id");
    AddLineEndColumns(QStringLiteral("r"), fields, select, joins);
    TDataPacket rows;
    rows.Fields = fields;
    const std::optional<TSchemeRowRef> row = ok ? FindSchemeRow(c.Db, pipe) : std::nullopt;
    if (row && row->Tip == kTipPipe && ModelForRead(c, row->Model) == row->Model)
        rows = c.Db.Select(
            select + QStringLiteral(" FROM scheme_rows r") + joins + QStringLiteral(" WHERE r.Id = ?"), {pipe}, fields);
    c.SetRef(1, kind);
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

struct TPipeSizes
{
    int Model = 0;
    double DiamP = 0, DiamO = 0, DlinaP = 0, DlinaO = 0;
};

std::optional<TPipeSizes> PipeSizes(TCallContext& c, int pipe)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT r.IdObject, COALESCE(s.DiamV_P, 0), COALESCE(s.DiamV_O, 0), "
                                           "COALESCE(s.DlinaP, 0), COALESCE(s.DlinaO, 0) FROM scheme_rows r LEFT "
                                           "JOIN section_params s ON s.IdSection = r.Id WHERE r.Id = ? AND r.Tip = 2"),
        {pipe});
    if (!q.next())
        return std::nullopt;
    return TPipeSizes {
        q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(), q.value(4).toDouble()};
}

// Mcal/h in one W: 0.8598 kcal/h.
constexpr double kMcalPerW = 0.8598e-3;

// The stand-in's normative loss of one line (Mcal/h): W per metre and kelvin after the
// diameter, over the line's length, at the difference between the coolant and 5 °C of soil.
double NormLoss(double diamMm, double length, double temp)
{
    const double wPerMK = 0.2 + 1.6 * diamMm / 1000.0;
    return wPerMK * length * std::max(0.0, temp - 5.0) * kMcalPerW;
}

// The pipe of UchProkladka(var model, pipe, 0, 5, 0), of the model named.
TPipeSizes ProkladkaPipe(TCallContext& c)
{
    const std::optional<TPipeSizes> s = PipeSizes(c, c.Int(1));
    if (!s || s->Model != c.Int(0))
        throw EHandlerError(QStringLiteral("UchProkladka: трубопровод %1 не найден").arg(c.Int(1)));
    return *s;
}

// The normative losses are the pipe's passport data.
void UchProkladkaGate(TCallContext& c)
{
    GateWrite(c, ProkladkaPipe(c).Model, kTipPipe, TSchemeWrite::Passport);
}

TRemoteValue UchProkladka(TCallContext& c)
{
    const int pipe = c.Int(1);
    const TPipeSizes s = ProkladkaPipe(c);
    c.Db.Exec(QStringLiteral("INSERT OR IGNORE INTO section_passport (IdSection) VALUES (?)"), {pipe});
    c.Db.Exec(
        QStringLiteral("UPDATE section_passport SET NormTeploPoteriP = ?, NormTeploPoteriO = ? WHERE IdSection = ?"),
        {NormLoss(s.DiamP, s.DlinaP, 90), NormLoss(s.DiamO, s.DlinaO, 50), pipe});
    c.SetRef(0, c.Int(0));
    return {};
}

// SKMS(id, name, coefficient, op).
TRemoteValue Skms(TCallContext& c)
{
    c.RequireUser();
    const int op = c.Int(3);
    if (op < 0 || op > 3)
        throw EHandlerError(QStringLiteral("SKMS: неизвестная операция %1").arg(op));
    if (op == 0) {
        const QList<TFieldDef> fields = TableFields(QStringLiteral("skms"), L({"Id", "Cap", "KMS"}));
        c.Prepare(QStringLiteral("dspDop"),
            TPreparedProvider::ReadOnly(
                c.Db.Select(QStringLiteral("SELECT Id, Cap, KMS FROM skms ORDER BY Id"), {}, fields)));
        return {};
    }
    if (op == 1) {
        const double k = c.Args.value(2).ToDouble();
        QSqlQuery q = c.Db.Exec(QStringLiteral("INSERT INTO skms (Cap, KMS) VALUES (?, ?)"), {c.Str(1), k});
        return TRemoteValue(q.lastInsertId().toInt());
    }
    const int id = c.Int(0);
    if (op == 2) {
        bool ok = false;
        const double k = c.Str(2).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || !std::isfinite(k))
            throw EHandlerError(QStringLiteral("SKMS: коэффициент \"%1\" не число").arg(c.Str(2)));
        c.Db.Exec(QStringLiteral("UPDATE skms SET Cap = ?, KMS = ? WHERE Id = ?"), {c.Str(1), k, id});
    } else {
        c.Db.Exec(QStringLiteral("DELETE FROM skms WHERE Id = ?"), {id});
    }
    c.SetRef(0, id);
    return {};
}

// Mater(id, op).
TRemoteValue Mater(TCallContext& c)
{
    c.RequireUser();
    const int op = c.Int(1);
    const QList<TFieldDef> fields = AllTableFields(QStringLiteral("materials"), {QStringLiteral("Id")});
    const QString refusal = ReadOnlyRefusal(c);
    auto writable = [&](TDataPacket rows) {
        TPreparedProvider p =
            EditOnlyRow(std::move(rows), QStringLiteral("materials"), QStringLiteral("Id"), {QStringLiteral("Id")});
        p.WriteRefusal = refusal;
        return p;
    };
    switch (op) {
    case 1:
        c.Prepare(QStringLiteral("dspDop"),
            TPreparedProvider::ReadOnly(
                c.Db.Select(QStringLiteral("SELECT Id, Cap, DopInfo FROM materials ORDER BY Cap, Id"), {}, fields)));
        return {};
    case 2: {
        // The new material's row is made when the session may write (the write gate tells); its
        // first apply fills it.
        int id = 0;
        if (!c.WritesNothing)
            id = c.Db.Exec(QStringLiteral("INSERT INTO materials (Cap) VALUES ('')")).lastInsertId().toInt();
        TDataPacket rows;
        rows.Fields = fields;
        rows.Rows.append(TRow {QVariant(id), QVariant(QString()), QVariant(QString())});
        TPreparedProvider p = writable(std::move(rows));
        p.Scope = {{QStringLiteral("Id"), id}};
        c.Prepare(QStringLiteral("dspDop"), std::move(p));
        return {};
    }
    case 3: {
        TPreparedProvider p = writable(
            c.Db.Select(QStringLiteral("SELECT Id, Cap, DopInfo FROM materials WHERE Id = ?"), {c.Int(0)}, fields));
        p.Scope = {{QStringLiteral("Id"), c.Int(0)}};
        c.Prepare(QStringLiteral("dspDop"), std::move(p));
        return {};
    }
    case 5:
        c.Db.Exec(QStringLiteral("DELETE FROM materials WHERE Id = ?"), {c.Int(0)});
        return {};
    default:
        throw EHandlerError(QStringLiteral("Mater: неизвестная операция %1").arg(op));
    }
}

} // namespace

// DoQuery code 100 kinds 10 to 12.
TRemoteValue PipePassportRows(TCallContext& c, const QString& diamP, const QString& diamO)
{
    const int id = c.Int(0);
    const int model = ModelForRead(c, c.Int(1));
    const bool found =
        c.Db.Exec(QStringLiteral("SELECT 1 FROM scheme_rows WHERE Id = ? AND Tip = 2 AND IdObject = ?"), {id, model})
            .next();
    // The section's row where each value is kept; the diameters of the kind asked.
    QList<TFieldDef> fields;
    QStringList parts;
    for (const QString& n : FindTable(kSections)->ColumnNames()) {
        if (n == QLatin1String("IdObject"))
            continue;
        fields << TableFields(kSections, {n}, n == QLatin1String("Id") ? QStringList {n} : QStringList {});
        if (n == QLatin1String("Nusel") || n == QLatin1String("Kusel") || n == QLatin1String("IdUch"))
            parts << QStringLiteral("NULLIF(e.%1, 0) AS %1").arg(n);
        else if (n == QLatin1String("DiamP") || n == QLatin1String("DiamO"))
            parts << QStringLiteral("COALESCE((SELECT s.%1 FROM section_params s WHERE s.IdSection = e.Id), 0) AS %2")
                         .arg(n == QLatin1String("DiamP") ? diamP : diamO, n);
        else
            parts << QStringLiteral("e.%1 AS %1").arg(n);
    }
    fields << TFieldDef {QStringLiteral("IdKontur"), T::Int32, 0, false};
    parts << QStringLiteral("(SELECT k.IdKontur FROM scheme_rows k WHERE k.Id = e.Id) AS IdKontur");
    QString select = QStringLiteral("SELECT ") + parts.join(QStringLiteral(", "));
    QString joins;
    AddLineEndColumns(QStringLiteral("e"), fields, select, joins);
    TPreparedProvider uch = EditOnlyRow(c.Db.Select(select + QStringLiteral(" FROM %1 e").arg(kSections) + joins +
                                                QStringLiteral(" WHERE e.Id = ? AND e.IdObject = ?"),
                                            {id, model}, fields),
        kSections, QStringLiteral("Id"), {QStringLiteral("Id"), QStringLiteral("IdKontur")});
    uch.NullAsZero = L({"Nusel", "Kusel", "IdUch"});
    GateProvider(c, uch, model, kTipPipe, TSchemeWrite::Passport, id);
    c.Prepare(QStringLiteral("dspUchastki"), std::move(uch));
    if (!found) {
        c.Prepare(QStringLiteral("dspUchInfo"), EmptyReadOnly(TableFields(kPassport, InfoColumns())));
        c.Prepare(QStringLiteral("dspPotrInfo"), EmptyReadOnly(TableFields(kPassport, LossColumns())));
        return {};
    }
    c.Prepare(QStringLiteral("dspUchInfo"), PassportPartProvider(c, id, model, InfoColumns()));
    c.Prepare(QStringLiteral("dspPotrInfo"), PassportPartProvider(c, id, model, LossColumns()));
    return {};
}

// CalcUchTeploPoteri with a pipe id: its losses at the network's temperatures; the calculated
// ones from the insulation (its coefficient over the thickness, the insulated share, the
// fittings' share) and the laying (air layings lose more, basements and rooms by their air
// temperature), the normative ones from the diameter. Statuses: 0 done, 1 no calculated losses
// (no insulation type), 50 no diameter for the normative table.
TRemoteValue PipeLosses(TCallContext& c)
{
    c.RequireUser();
    const int pipe = c.Int(0);
    const std::optional<TPipeSizes> s = PipeSizes(c, pipe);
    if (!s)
        throw EHandlerError(QStringLiteral("CalcUchTeploPoteri: трубопровод %1 не найден").arg(pipe));
    GateRead(c, s->Model);
    QSqlQuery t = c.Db.Exec(QStringLiteral("SELECT PTemp, OTemp FROM network_type_params WHERE Id = ?"), {c.Int(2)});
    const double tp = t.next() ? t.value(0).toDouble() : 90.0;
    const double to = t.isValid() ? t.value(1).toDouble() : 50.0;
    QSqlQuery d = c.Db.Exec(
        QStringLiteral("SELECT d.P_TipIzol, d.O_TipIzol, d.P_TolIzol, d.O_TolIzol, d.P_Stepen, d.O_Stepen, "
                       "d.P_Armatura, d.O_Armatura, d.Prokladka, d.Veter, COALESCE(ip.Koef, 0), COALESCE(io.Koef, 0) "
                       "FROM section_passport d LEFT JOIN isolations ip ON ip.Id = d.P_TipIzol LEFT JOIN "
                       "isolations io ON io.Id = d.O_TipIzol WHERE d.IdSection = ?"),
        {pipe});
    const bool has = d.next();
    auto v = [&](int i) { return has ? d.value(i).toDouble() : 0.0; };
    const int laying = has ? d.value(8).toInt() : 0;
    const double around = laying == 4 || laying == 5 ? v(9) : laying == 2 ? -5.0 : 5.0;
    auto line = [&](double koef, double thickMm, double share, double fittings, double diamMm, double length,
                    double temp) {
        if (koef <= 0 || thickMm <= 0 || diamMm <= 0)
            return 0.0;
        const double perMK = koef / (thickMm / 1000.0) * kPi * (diamMm / 1000.0 + thickMm / 1000.0);
        const double bare = 12.0 * kPi * diamMm / 1000.0;
        const double w = (perMK * share + bare * (1 - std::clamp(share, 0.0, 1.0))) * (1 + fittings) * length *
            std::max(0.0, temp - around);
        return w * kMcalPerW;
    };
    const double p = line(v(10), v(2), v(4), v(6), s->DiamP, s->DlinaP, tp);
    const double o = line(v(11), v(3), v(5), v(7), s->DiamO, s->DlinaO, to);
    int status = 0;
    if (s->DiamP <= 0 && s->DiamO <= 0)
        status = 50;
    else if (p <= 0 && o <= 0)
        status = 1;
    const double np = NormLoss(s->DiamP, s->DlinaP, tp), no = NormLoss(s->DiamO, s->DlinaO, to);
    TDataPacket rows;
    rows.Fields = TableFields(kPassport, L({"TeploPoteriP", "TeploPoteriO", "NormTeploPoteriP", "NormTeploPoteriO"}));
    rows.Rows.append(TRow {p, o, status == 50 ? 0.0 : np, status == 50 ? 0.0 : no});
    c.Prepare(QStringLiteral("dspDop"), TPreparedProvider::ReadOnly(std::move(rows)));
    if (c.Str(17) == QLatin1String("1"))
        c.SetRef(17,
            QStringLiteral("Q = k / δ · π · (d + δ) · β · (1 + a) · L · (t - tо)\nQп = %1 Мкал/ч, Qо = %2 Мкал/ч")
                .arg(p, 0, 'f', 4)
                .arg(o, 0, 'f', 4));
    return TRemoteValue(status);
}

void RegisterPipePassportHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("Otvet"), {In(T::Int32), In(T::Int32)}, Reads(), Otvet,
        QStringLiteral("(0, 0) the responsible persons in `dspSpisok` (`Id`, `FIO`)"));
    const QList<TParamSpec> uchDataArgs = {InOrRef(T::WideString), InOrRef(T::Int32), In(T::Int32)};
    t.Add(QStringLiteral("GetUchData"), {0}, uchDataArgs, Reads(), KanalLayings,
        QStringLiteral("(ids, 0, 0) the channels of the list with their laying and end names in `dspDop`"));
    t.Add(QStringLiteral("GetUchData"), {2}, uchDataArgs, WritesModelRows(KanalNewPipeGate), KanalNewPipe,
        QStringLiteral("(channel, network, 2) a pipe of the network made in the channel: its id, 0 when it has one"));
    t.Add(QStringLiteral("GetUchData"), {3}, uchDataArgs, Reads(), PipeDetails,
        QStringLiteral("(pipe, var diameter kind, 3) the pipe's details for the channel passport in `dspDop`"));
    t.Add(QStringLiteral("UchProkladka"), {5}, {Ref(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32), In(T::Int32)},
        WritesModelRows(UchProkladkaGate), UchProkladka,
        QStringLiteral("(var model, pipe, 0, 5, 0) the pipe's normative heat losses recomputed"));
    const QString skms = QStringLiteral("SKMS");
    t.Add(skms, {0}, {In(T::Int32), In(T::WideString), In(T::Int32), In(T::Int32)}, Reads(), Skms,
        QStringLiteral("(0, '', 0, 0) the local resistances in `dspDop` (`Id`, `Cap`, `KMS`)"));
    const TWriteGateFn skmsGate = GateRefusedBy([](TCallContext& c) { return RuleWriteRefusal(c, kSkmsRule); });
    t.Add(skms, {1}, {In(T::Int32), In(T::WideString), In(T::Double), In(T::Int32)}, WritesOutsideModels(skmsGate),
        Skms, QStringLiteral("(0, name, coefficient, 1) a new local resistance: its id (rule `Dat_Uch_SKMS`)"));
    t.Add(skms, {2}, {Ref(T::Int32), In(T::WideString), In(T::WideString), In(T::Int32)}, WritesOutsideModels(skmsGate),
        Skms, QStringLiteral("(var id, name, coefficient text, 2) one renamed and revalued (rule `Dat_Uch_SKMS`)"));
    t.Add(skms, {3}, {Ref(T::Int32), In(T::WideString), In(T::Int32), In(T::Int32)}, WritesOutsideModels(skmsGate),
        Skms, QStringLiteral("(var id, '', 1, 3) one deleted (rule `Dat_Uch_SKMS`)"));
    const QList<TParamSpec> materArgs = {In(T::Int32), In(T::Int32)};
    const QString mater = QStringLiteral("Mater");
    t.Add(mater, {1}, materArgs, Reads(), Mater,
        QStringLiteral("(0, 1) the materials in `dspDop` (`Id`, `Cap`, `DopInfo`)"));
    t.Add(mater, {2}, materArgs, OpensSharedRow(), Mater,
        QStringLiteral("(0, 2) a new material's row, made for a session that is not read-only"));
    t.Add(mater, {3}, materArgs, Reads(), Mater, QStringLiteral("(id, 3) one material's row"));
    t.Add(mater, {5}, materArgs, WritesSharedRows(), Mater,
        QStringLiteral("(id, 5) the material deleted (a session that is not read-only)"));
}
