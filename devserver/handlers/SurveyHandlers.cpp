// The survey objects of a scheme, geodetic marks (type 50) and cadastral plots (type 60),
// through DoQuery:
//   DoQuery(var Id, var model, var contour, 0, 500 mark / 600 plot) prepares the object's
//     scheme row in dspSchema for its passport: editable, with the mark's elevation in "Geo"
//     and the caption in "Cod"; its id, model and type do not change. An id of another type
//     or model has no row.

#include "gate/Gate.h"
#include "handlers/Handlers.h"
#include "gate/Models.h"

namespace {

constexpr int kTipGeoLabel = 50;
constexpr int kTipKadastr = 60;

THandlerFn PassportRow(int tip)
{
    return [tip](TCallContext& c) -> TRemoteValue {
        const int model = ModelForRead(c, c.Int(1));
        TPreparedProvider p = EditOnlyRow(SchemeRowOf(c, c.Int(0), tip, model), QStringLiteral("scheme_rows"),
            QStringLiteral("Id"), {QStringLiteral("Id"), QStringLiteral("IdObject"), QStringLiteral("Tip")});
        // The write reaches only an object of this type in this model, whatever key comes back.
        p.Scope = {{QStringLiteral("Tip"), tip}, {QStringLiteral("IdObject"), model}};
        GateProvider(c, p, model, tip, TSchemeWrite::Passport, c.Int(0));
        c.Prepare(QStringLiteral("dspSchema"), std::move(p));
        return {};
    };
}

} // namespace

// The client calls these through src/scheme/objects/SchemCalls.h (DoQuery).
void RegisterSurveyHandlers(THandlerTable& t)
{
    t.Add(QStringLiteral("DoQuery"), {kTipGeoLabel * 10}, DoQueryArgs(), Reads(), PassportRow(kTipGeoLabel),
        QStringLiteral("a geodetic mark's scheme row for its passport (dspSchema)"));
    t.Add(QStringLiteral("DoQuery"), {kTipKadastr * 10}, DoQueryArgs(), Reads(), PassportRow(kTipKadastr),
        QStringLiteral("a cadastral plot's scheme row for its passport (dspSchema)"));
}
