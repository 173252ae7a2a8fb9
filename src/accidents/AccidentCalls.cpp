/*
 * Sends the accident windows' requests to the server through SConnection1 of the data module, one
 * remote call in each function. Arguments wrapped in TArg::Ref go by reference and the others by
 * value, so the order and kind of the arguments must match what the server procedure of that name
 * expects. Only CommunTasks hands a result back to its caller.
 */
#include "accidents/AccidentCalls.h"

#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"

namespace AccidentCalls {

int CommunTasks(int& pipe, int& network, int& source, const QString& startNode, double& tnv, QString& text, int mode)
{
    return RequireDataModule()
        ->SConnection1
        ->Call(QStringLiteral("CommunTasks"),
            {TArg::Ref(pipe), TArg::Ref(network), TArg::Ref(source), startNode, TArg::Ref(tnv), TArg::Ref(text), mode})
        .ToInt();
}

void UchDam(int& model, int& pipe, int& record, int code)
{
    RequireDataModule()->SConnection1->Call(
        QStringLiteral("UchDam"), {TArg::Ref(model), TArg::Ref(pipe), TArg::Ref(record), code, 0, 0});
}

void AccidentSummary(int& network, int& source, const QDate& from, const QDate& to)
{
    // A valid date goes as its midnight, 5 March as 5 March 00:00, and an invalid one as the
    // integer 0.
    const auto bound = [](const QDate& d) {
        return d.isValid() ? TArg(TRemoteValue::DateTime(QDateTime(d, QTime(0, 0)))) : TArg(0);
    };
    // The third argument goes by reference, as in UchDam, so the constant 0 needs a variable.
    int zero = 0;
    RequireDataModule()->SConnection1->Call(
        QStringLiteral("UchDam"), {TArg::Ref(network), TArg::Ref(source), TArg::Ref(zero), 10, bound(from), bound(to)});
}

void Istochniki(int& source, int& network)
{
    RequireDataModule()->SConnection1->Call(QStringLiteral("Istochniki"), {TArg::Ref(source), TArg::Ref(network)});
}

void GetDispValuesTable(int kind, int contour, int aggregation, const QString& date)
{
    // A local copy, so that a value written back by the call does not reach ActiveObjectId.
    int model = ActiveObjectId;
    RequireDataModule()->SConnection1->Call(QStringLiteral("GetDispValuesTable"),
        {kind, TArg::Ref(model), TArg::Ref(contour), TArg::Ref(aggregation), date});
}

void ChildKonturs(int contour)
{
    int model = ActiveObjectId;
    int role = UserRoleId;
    RequireDataModule()->SConnection1->Call(
        QStringLiteral("Konturs"), {TArg::Ref(model), 0, TArg::Ref(contour), QString(), TArg::Ref(role), 5, 0});
}

void IstokCTP(int ctp, int contour, int code)
{
    int model = ActiveObjectId;
    RequireDataModule()->SConnection1->Call(
        QStringLiteral("IstokCTP"), {QString::number(ctp), TArg::Ref(model), TArg::Ref(contour), code});
}

} // namespace AccidentCalls
