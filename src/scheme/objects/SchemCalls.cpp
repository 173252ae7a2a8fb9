/*
 * Each function lays its parameters out in the order the server method expects and hands them with
 * the method's name to Call, which runs them on the data module's connection. Parameters wrapped
 * in TArg::Ref are tied to the caller's variables, while plain ones go by value. Where a server
 * method serves several purposes, fixed zeros, empty texts and a closing code fill the places that
 * one purpose leaves unused, so the number and order of arguments must stay as they are.
 */
#include "scheme/objects/SchemCalls.h"

#include "platform/remote/SocketConnection.h"
#include "schemdefs/PassportServices.h"
#include "shell/ClientDataModul.h"

namespace SchemCalls {

namespace {

// The data module is asked for at each call instead of being kept. Three of the functions below
// turn the returned value into an int; the others drop it.
TRemoteValue Call(const QString& method, const TArgs& args)
{
    return RequireDataModule()->SConnection1->Call(method, args);
}

} // namespace

void DoQuery(const TArg& id, int& second, const TArg& kontur, int tip, int code)
{
    Call(QStringLiteral("DoQuery"), {id, TArg::Ref(second), kontur, tip, code});
}

void PipeParams(int& id, int& network, double& diamP, double& diamO, double& dlinaP, double& dlinaO, double& further1,
    double& further2, QString& dateRem, int code)
{
    Call(QStringLiteral("GetUchParams"),
        {TArg::Ref(id), TArg::Ref(network), TArg::Ref(diamP), TArg::Ref(diamO), TArg::Ref(dlinaP), TArg::Ref(dlinaO),
            TArg::Ref(further1), TArg::Ref(further2), TArg::Ref(dateRem), code});
}

void SectionPipes(int& section)
{
    // The zeros and the empty text hold the nine places between the id and the code, which
    // PipeParams fills with references.
    Call(QStringLiteral("GetUchParams"), {TArg::Ref(section), 0, 0, 0, 0, 0, 0, 0, QString(), 16});
}

void CutOffPath(int pipe, int& network, const QString& node, const QString& otherNode)
{
    Call(QStringLiteral("GetUchPath"), {pipe, TArg::Ref(network), 0, node, otherNode, QString(), 1});
}

int AccidentArea(int pipe, int& network, int& source, const QString& startNode, double& tnv, QString& text)
{
    return Call(QStringLiteral("CommunTasks"),
        {pipe, TArg::Ref(network), TArg::Ref(source), startNode, TArg::Ref(tnv), TArg::Ref(text), 0})
        .ToInt();
}

void SchemViewMode(int kind, int mode, int& network, const QString& ids)
{
    // The five-argument overload does the work; selector 0 is what the shorter form stands for.
    SchemViewMode(kind, mode, network, 0, ids);
}

void SchemViewMode(int kind, int mode, int& network, int selector, const QString& sources)
{
    Call(QStringLiteral("SchemViewMode"), {kind, mode, TArg::Ref(network), selector, sources});
}

void GetNsiMuid(int& model, int negKontur, int code)
{
    // The sign is not changed here: for contour 15 the caller passes -15.
    Call(QStringLiteral("GetNSI_MUID"), {TArg::Ref(model), negKontur, code});
}

void GetUchData(int kanal, const TArg& n, int kind)
{
    // The channel id is sent as text, so 12 goes as "12".
    Call(QStringLiteral("GetUchData"), {QString::number(kanal), n, kind});
}

void CopyElement(
    const TArg& id, int& model, int& oldNetwork, int& newNetwork, int& kontur, const QString& options, int kind)
{
    Call(QStringLiteral("CopyElement"),
        {id, TArg::Ref(model), TArg::Ref(oldNetwork), TArg::Ref(newNetwork), TArg::Ref(kontur), options, kind});
}

int UpdateGraph(int id, int& network, int kind)
{
    return Call(QStringLiteral("UpdateGraph"), {id, TArg::Ref(network), kind}).ToInt();
}

void BuildingInfo(int& id, int op)
{
    Call(QStringLiteral("BuildingInfo"), {TArg::Ref(id), 0, QString(), op});
}

void AssignBuildingPlot(int consumer, int plot)
{
    // A local copy gives the reference something to bind to; a value written back to it ends here
    // and the caller's consumer stays as it was.
    int id = consumer;
    Call(QStringLiteral("BuildingInfo"), {TArg::Ref(id), plot, QString(), 6});
}

void AddressRecord(int& address)
{
    Call(QStringLiteral("Streets"), {0, 6, TArg::Ref(address), QString(), QString()});
}

void ChamberType(int& type)
{
    Call(QStringLiteral("TKTypes"), {TArg::Ref(type), 2});
}

void EditTxt(int& id, int& network, int op)
{
    Call(QStringLiteral("EditTxt"), {TArg::Ref(id), TArg::Ref(network), op});
}

void GetNames(int& network, int& area, int code, int n, const QString& text)
{
    Call(QStringLiteral("GetNames"), {TArg::Ref(network), TArg::Ref(area), code, n, text, QString()});
}

void NewGeomType()
{
    Call(QStringLiteral("GeomTypes"), {0, 1});
}

void DeleteGeomType(int& id)
{
    Call(QStringLiteral("GeomTypes"), {TArg::Ref(id), 0});
}

void KonturViews(int& user)
{
    // The id and the size are plain zeros here, whereas KonturViewsWrite passes both by reference.
    Call(QStringLiteral("KonturViews"), {0, TArg::Ref(user), 0, 0, 0, QString(), 0});
}

void KonturViewsWrite(int& id, int& user, int level, int color, int& size, const QString& name, int op)
{
    Call(QStringLiteral("KonturViews"), {TArg::Ref(id), TArg::Ref(user), level, color, TArg::Ref(size), name, op});
}

int SaveElements(QString& json)
{
    return Call(QStringLiteral("SaveElements"), {TArg::Ref(json), 0}).ToInt();
}

void MoveSchemElems(int& target, const QString& ids, int mode)
{
    // The list is passed on as it comes, so the caller must already have put it in brackets.
    Call(QStringLiteral("MoveSchemElems"), {0, 0, TArg::Ref(target), ids, mode});
}

void NetWorkTypes()
{
    Call(QStringLiteral("NetWorkTypes"), {0, 0});
}

void LoadInfo(const QString& ids, int mode)
{
    Call(QStringLiteral("LoadInfo"), {ids, mode});
}

} // namespace SchemCalls
