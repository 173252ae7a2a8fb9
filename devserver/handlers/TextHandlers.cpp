// The section labels' own GetUchParams code (the loader's code 15 is answered
// in LoadHandlers.cpp, the pipe codes 10 to 12 in PipeHandlers.cpp):
//   GetUchParams(var section, 0, 0, 0, 0, 0, 0, 0, '', 16) lists the pipes laid
//     in one channel section in dspPotrSystem: the section's length ("Dlina"),
//     each pipe's network ("IdNetwork", "cSign"), id ("PipeId") and diameters.

#include "handlers/Handlers.h"
#include "gate/Models.h"
#include "storage/Storage.h"

namespace {

using T = TValueType;

const QStringList kDiamColumns = {QStringLiteral("DiamV_P"), QStringLiteral("DiamV_O"), QStringLiteral("DiamU_P"),
    QStringLiteral("DiamU_O"), QStringLiteral("DiamN_P"), QStringLiteral("DiamN_O")};

// The scheme row of the session's model with that id and type code exists.
void RequireElement(TCallContext& c, int model, int id, int tip)
{
    if (!c.Db.Exec(QStringLiteral("SELECT 1 FROM scheme_rows WHERE Id = ? AND Tip = ? AND IdObject = ?"),
                 {id, tip, model})
             .next())
        throw EHandlerError(QStringLiteral("GetUchParams: элемент %1 не найден").arg(id));
}

TRemoteValue SectionPipes(TCallContext& c)
{
    const int model = SessionModel(c);
    RequireModel(c, model);
    const int section = c.Int(0);
    RequireElement(c, model, section, 20);
    QList<TFieldDef> fields = {TFieldDef {QStringLiteral("Dlina"), T::Double, 0, false},
        TFieldDef {QStringLiteral("IdNetwork"), T::Int32, 0, false},
        TFieldDef {QStringLiteral("cSign"), T::WideString, 10, false},
        TFieldDef {QStringLiteral("PipeId"), T::Int32, 0, false}};
    fields += TableFields(QStringLiteral("section_params"), kDiamColumns);
    QStringList diams;
    for (const QString& d : kDiamColumns)
        diams.append(QStringLiteral("COALESCE(s.%1, 0) AS %1").arg(QuoteIdent(d)));
    TDataPacket rows = c.Db.Select(
        QStringLiteral(
            "SELECT COALESCE(cs.DlinaP, 0) AS Dlina, p.IdNetwork AS IdNetwork, COALESCE(n.Sign, '') AS cSign, "
            "p.Id AS PipeId, %1 "
            "FROM kanal_pipes kp JOIN scheme_rows p ON p.Id = kp.IdPipe "
            "LEFT JOIN section_params cs ON cs.IdSection = kp.IdKanal "
            "LEFT JOIN network_types n ON n.Id = p.IdNetwork "
            "LEFT JOIN section_params s ON s.IdSection = p.Id "
            "WHERE kp.IdKanal = ? ORDER BY p.IdNetwork, p.Id")
            .arg(diams.join(QStringLiteral(", "))),
        {section}, fields);
    c.Prepare(QStringLiteral("dspPotrSystem"), TPreparedProvider::ReadOnly(std::move(rows)));
    return {};
}

} // namespace

// The client calls these through src/scheme/objects/SchemCalls.h (SectionPipes).
void RegisterTextHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("GetUchParams"), {16}, UchParamsArgs(), Reads(), SectionPipes,
        QStringLiteral(
            "the pipes of one channel section for its label, in `dspPotrSystem` (`Dlina`, `IdNetwork`, `cSign`, "
            "`PipeId`, the six diameters)"));
}
