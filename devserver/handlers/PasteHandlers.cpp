// The paste of copied elements:
//   CopyElement(id, var model, var old network, var new network, var contour, options, kind)
//     with the options "BaseNew=N, withLabels=1[, inNewKoord=1, X=dx, Y=dy][, WithSystems=1]"
//     copies one element of the model (kinds 1 consumer, 2 pipe, 3 chamber, 4 node, 6 line,
//     10 valve, 11 regulator, 12 washer, 13 jumper, 14 meter, 15 water well, 20 channel, 71 to
//     74 sources, 100 text) into the model of the contour, its network the new one where it
//     was in the old one, its origin moved by (dx, dy) when asked. With BaseNew below 0 a node
//     becomes a chamber and a pipe a channel. A chamber, boiler house or CTP pasted into its
//     own model at its own place is not copied: the element itself is returned. A pipe
//     pasted as a channel keeps its ends as the channel's. The copy's
//     row goes to dspSchema; a pipe's or channel's section row (ends writable, still the
//     original's) to dspUchastki; a pipe's labels copied with it to dspPotrInfo. The answer
//     is the id of the row in dspSchema.
// The other option texts of CopyElement kinds 1, 2 and 20 (the split of a consumer, pipe or
// channel) stay with PotrebHandlers.cpp and KanalHandlers.cpp.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Schema.h"
#include "storage/Storage.h"

#include <QRegularExpression>

namespace {

using T = TValueType;

constexpr int kKindText = 100;

const QRegularExpression& PasteOptions()
{
    static const QRegularExpression re(QStringLiteral("^BaseNew=(-?[0-9]{1,2}), withLabels=1(, inNewKoord=1, "
                                                      "X=(-?[0-9]{1,9}), Y=(-?[0-9]{1,9}))?(, WithSystems=1)?$"));
    return re;
}

struct TPaste
{
    int Id = 0;
    int Model = 0; // the model copied from
    int OldNetwork = 0;
    int NewNetwork = 0;
    int Kontur = 0;
    int Target = 0; // the model of the contour
    int Base = 0;
    bool Move = false;
    double Dx = 0;
    double Dy = 0;
    bool WithSystems = false;
    int Kind = 0;
};

// The scheme row kinds that a paste copies as they are.
bool PlainKind(int kind)
{
    switch (kind) {
    case SchemTip::Potreb:
    case SchemTip::TKam:
    case SchemTip::Usel:
    case SchemTip::Line:
    case SchemTip::Zadvizhka:
    case SchemTip::Regul:
    case SchemTip::Washer:
    case SchemTip::Jumper:
    case SchemTip::Meter:
    case SchemTip::WaterWell:
    case SchemTip::Kotel:
    case SchemTip::CTP:
    case SchemTip::PNS:
    case SchemTip::Reservuar:
    case SchemTip::Pipe:
    case SchemTip::Kanal:
        return true;
    default:
        return false;
    }
}

int TargetTip(const TPaste& p)
{
    if (p.Base < 0 && p.Kind == SchemTip::Usel)
        return SchemTip::TKam;
    if (p.Base < 0 && p.Kind == SchemTip::Pipe)
        return SchemTip::Kanal;
    return p.Kind;
}

int KonturModel(TCallContext& c, int kontur)
{
    QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT IdObject FROM konturs WHERE Id = ?"), {kontur});
    if (!q.next())
        throw EHandlerError(QStringLiteral("CopyElement: контур %1 не найден").arg(kontur));
    return q.value(0).toInt();
}

TPaste ReadPaste(TCallContext& c)
{
    const QRegularExpressionMatch m = PasteOptions().match(c.Str(5));
    if (!m.hasMatch())
        throw EHandlerError(QStringLiteral("CopyElement: неверные параметры копирования"));
    TPaste p;
    p.Id = c.Int(0);
    p.Model = c.Int(1);
    p.OldNetwork = c.Int(2);
    p.NewNetwork = c.Int(3);
    p.Kontur = c.Int(4);
    p.Kind = c.Int(6);
    p.Base = m.captured(1).toInt();
    p.Move = m.capturedLength(2) > 0;
    p.Dx = m.captured(3).toDouble();
    p.Dy = m.captured(4).toDouble();
    p.WithSystems = m.capturedLength(5) > 0;
    p.Target = p.Kontur > 0 ? KonturModel(c, p.Kontur) : p.Model;
    return p;
}

// The copy's place: its model, contour, network (the new one where it was in the old one)
// and its origin moved.
void PlaceCopy(TCallContext& c, const QString& table, const QString& x, const QString& y, int copy, const TPaste& p)
{
    c.Db.Exec(QStringLiteral("UPDATE %1 SET IdObject = ?, %2 = %2 + ?, %3 = %3 + ?, "
                             "IdNetwork = CASE WHEN ? > 0 AND IdNetwork = ? THEN ? ELSE IdNetwork END WHERE Id = ?")
                  .arg(table, x, y),
        {p.Target, p.Move ? p.Dx : 0.0, p.Move ? p.Dy : 0.0, p.NewNetwork, p.OldNetwork, p.NewNetwork, copy});
}

int InsertCopy(TCallContext& c, const QString& table, const QString& where, const QVariantList& params)
{
    const QString cols = ColumnListWithout(AllTableFields(table, {QStringLiteral("Id")}), QStringLiteral("Id"));
    QSqlQuery q =
        c.Db.Exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %1 WHERE %3").arg(table, cols, where), params);
    return q.numRowsAffected() > 0 ? q.lastInsertId().toInt() : 0;
}

bool SharedAtOwnPlace(const TPaste& p)
{
    return !p.Move && p.Target == p.Model &&
        (p.Kind == SchemTip::TKam || p.Kind == SchemTip::Kotel || p.Kind == SchemTip::CTP);
}

// A scheme row copied with what hangs on it; the copy's id.
int CopySchemeRow(TCallContext& c, const TPaste& p, QList<int>& labels)
{
    if (SharedAtOwnPlace(p))
        return p.Id;
    const int copy = InsertCopy(c, QStringLiteral("scheme_rows"), QStringLiteral("Id = ? AND Tip = ? AND IdObject = ?"),
        {p.Id, p.Kind, p.Model});
    if (copy <= 0)
        throw EHandlerError(QStringLiteral("CopyElement: элемент %1 не найден").arg(p.Id));
    PlaceCopy(c, QStringLiteral("scheme_rows"), QStringLiteral("Xo"), QStringLiteral("Yo"), copy, p);
    c.Db.Exec(QStringLiteral("UPDATE scheme_rows SET Tip = ?, IdKontur = CASE WHEN ? > 0 THEN ? ELSE IdKontur END "
                             "WHERE Id = ?"),
        {TargetTip(p), p.Kontur, p.Kontur, copy});
    // A pipe pasted as a channel keeps its ends where a channel keeps them.
    if (p.Kind == SchemTip::Pipe && TargetTip(p) == SchemTip::Kanal)
        c.Db.Exec(QStringLiteral(
                      "UPDATE scheme_rows SET UNusel = COALESCE(Nusel, 0), UKusel = COALESCE(Kusel, 0) WHERE Id = ?"),
            {copy});
    if (p.Kind == SchemTip::Potreb && p.WithSystems)
        c.Db.Exec(QStringLiteral("INSERT INTO potr_systems (IdPotr, SysType, Caption) "
                                 "SELECT ?, SysType, Caption FROM potr_systems WHERE IdPotr = ? ORDER BY Id"),
            {copy, p.Id});
    if (p.Kind == SchemTip::Pipe || p.Kind == SchemTip::Kanal) {
        const QString plist =
            ColumnListWithout(AllTableFields(QStringLiteral("section_params")), QStringLiteral("IdSection"));
        c.Db.Exec(QStringLiteral(
                      "INSERT INTO section_params (IdSection, %1) SELECT ?, %1 FROM section_params WHERE IdSection = ?")
                      .arg(plist),
            {copy, p.Id});
    }
    if (p.Kind == SchemTip::Pipe && TargetTip(p) == SchemTip::Pipe) {
        QSqlQuery q = c.Db.Exec(QStringLiteral("SELECT Id FROM scheme_rows WHERE Tip = ? AND IdObject = ? AND Cod = ? "
                                               "ORDER BY Id"),
            {SchemTip::PipeLab, p.Model, QString::number(p.Id)});
        QList<int> old;
        while (q.next())
            old << q.value(0).toInt();
        for (int l : old) {
            const int lc = InsertCopy(c, QStringLiteral("scheme_rows"), QStringLiteral("Id = ?"), {l});
            PlaceCopy(c, QStringLiteral("scheme_rows"), QStringLiteral("Xo"), QStringLiteral("Yo"), lc, p);
            c.Db.Exec(
                QStringLiteral("UPDATE scheme_rows SET Cod = ?, IdKontur = CASE WHEN ? > 0 THEN ? ELSE IdKontur END "
                               "WHERE Id = ?"),
                {QString::number(copy), p.Kontur, p.Kontur, lc});
            labels << lc;
        }
    }
    return copy;
}

TDataPacket SchemeRows(TCallContext& c, const QList<int>& ids)
{
    const QList<TFieldDef> fields = AllTableFields(QStringLiteral("scheme_rows"), {QStringLiteral("Id")});
    TDataPacket all;
    all.Fields = fields;
    for (int id : ids) {
        TDataPacket one = c.Db.Select(
            QStringLiteral("SELECT %1 FROM scheme_rows WHERE Id = ?").arg(ColumnList(fields)), {id}, fields);
        all.Rows += one.Rows;
    }
    return all;
}

TRemoteValue PasteText(TCallContext& c, const TPaste& p)
{
    const int copy = InTransaction(c.Db, [&] {
        const int t =
            InsertCopy(c, QStringLiteral("texts"), QStringLiteral("Id = ? AND IdObject = ?"), {p.Id, p.Model});
        if (t <= 0)
            throw EHandlerError(QStringLiteral("CopyElement: текст %1 не найден").arg(p.Id));
        PlaceCopy(c, QStringLiteral("texts"), QStringLiteral("X"), QStringLiteral("Y"), t, p);
        return t;
    });
    const QList<TFieldDef> fields = AllTableFields(QStringLiteral("texts"), {QStringLiteral("Id")});
    c.Prepare(QStringLiteral("dspSchema"),
        TPreparedProvider::ReadOnly(
            c.Db.Select(QStringLiteral("SELECT %1 FROM texts WHERE Id = ?").arg(ColumnList(fields)), {copy}, fields)));
    return TRemoteValue(copy);
}

} // namespace

bool IsPasteOptions(const QString& options)
{
    return options.startsWith(QLatin1String("BaseNew="));
}

void CopyElementGate(TCallContext& c)
{
    if (!IsPasteOptions(c.Str(5))) {
        // The split of a consumer, pipe or channel: the copy stays in the model of the original.
        GateWrite(c, c.Int(1), c.Int(6), TSchemeWrite::Editor);
        return;
    }
    // A paste reads the model copied from and writes the model of the contour pasted into.
    const TPaste p = ReadPaste(c);
    GateRead(c, p.Model);
    GateWrite(c, p.Target, p.Kind == kKindText ? kKindText : TargetTip(p), TSchemeWrite::Editor);
}

TRemoteValue PasteElement(TCallContext& c)
{
    const TPaste p = ReadPaste(c);
    if (p.Kind == kKindText)
        return PasteText(c, p);
    if (!PlainKind(p.Kind))
        throw EHandlerError(QStringLiteral("CopyElement: вид %1 не поддерживается").arg(p.Kind));
    const int tip = TargetTip(p);
    QList<int> labels;
    const int copy = InTransaction(c.Db, [&] { return CopySchemeRow(c, p, labels); });
    c.Prepare(QStringLiteral("dspSchema"), TPreparedProvider::ReadOnly(SchemeRows(c, {copy})));
    if (tip == SchemTip::Pipe) {
        c.Prepare(QStringLiteral("dspUchastki"), PipeSectionProvider(c, copy, p.Target));
        c.Prepare(QStringLiteral("dspPotrInfo"), TPreparedProvider::ReadOnly(SchemeRows(c, labels)));
    } else if (tip == SchemTip::Kanal) {
        c.Prepare(QStringLiteral("dspUchastki"), KanalSectionProvider(c, copy, p.Target, TSchemeWrite::Editor));
    }
    return TRemoteValue(copy);
}

// The client calls this through src/scheme/objects/SchemCalls.h (CopyElement).
void RegisterPasteHandlers(THandlerTable& t)
{
    const QString help = QStringLiteral("a paste (options \"BaseNew=N, withLabels=1...\"): a copy of the element in "
                                        "the contour's model, moved by X, Y on \"inNewKoord=1\"; its row in "
                                        "`dspSchema`, its id the answer");
    for (int kind : {SchemTip::TKam, SchemTip::Usel, SchemTip::Line, SchemTip::Zadvizhka, SchemTip::Regul,
             SchemTip::Washer, SchemTip::Jumper, SchemTip::Meter, SchemTip::WaterWell, SchemTip::Kotel, SchemTip::CTP,
             SchemTip::PNS, SchemTip::Reservuar, kKindText}) {
        t.Add(QStringLiteral("CopyElement"), {kind}, CopyElementArgs(), WritesModelRows(CopyElementGate), PasteElement,
            help);
    }
}
