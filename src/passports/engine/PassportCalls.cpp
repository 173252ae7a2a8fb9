/*
 * Turns each request of the passports into one call on the data module's connection, with the
 * server method's name and its fixed argument list. Rows come back through the data module's data
 * sets, while a status, count or new id comes back as the function's result. Many calls fill the
 * same set, such as cdsDop or cdsSpisok, so a caller should take what it needs from one before
 * making the next. Some calls read the session's active object or the settings when they run, so
 * those must be set beforehand. Small unnamed helpers hold the argument lists that several
 * operations of one server method share.
 */
#include "passports/engine/PassportCalls.h"

#include "platform/remote/SocketConnection.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/ServerCalls.h"

namespace PassportCalls {

namespace {

// Looked up anew for each call, so no function here keeps a reference to a connection between
// calls.
TSocketConnection& Conn()
{
    return *RequireDataModule()->SConnection1;
}

// Serves only the directories whose server method takes exactly (0, 1); a method with another
// argument list needs its own call.
void List(const QString& method)
{
    Conn().Call(method, {0, 1});
}

} // namespace

int CheckName(const QString& name, int network, int kontur, bool konturByRef, int kind)
{
    // Both values are copied before they go by reference, so whatever the server writes into them
    // stays here and the caller gets only the count.
    int net = network;
    int k = kontur;
    return Conn()
        .Call(QStringLiteral("CheckName"), {name, TArg::Ref(net), konturByRef ? TArg::Ref(k) : TArg(k), kind})
        .ToInt();
}

void MeterBrands()
{
    List(QStringLiteral("Schetchik"));
}
void Organizations()
{
    List(QStringLiteral("Organiz"));
}
void Materials()
{
    List(QStringLiteral("Mater"));
}
void Fittings()
{
    List(QStringLiteral("Armatura"));
}

void FittingBrand(int brand)
{
    Conn().Call(QStringLiteral("Armatura"), {TArg::Ref(brand), 3});
}

void ChamberTypes()
{
    Conn().Call(QStringLiteral("TKTypes"), {0, 0});
}

namespace {

// Overloads the public Fittings(), which takes no arguments and reads the brand directory; the
// argument count picks between them. The meaning of the second argument follows op: the network
// for 0, the section for 1, the record for 2 and 5.
void Fittings(int chamber, int second, int op)
{
    Conn().Call(QStringLiteral("TKarm"), {TArg::Ref(chamber), TArg::Ref(second), op});
}

} // namespace

void ChamberFittingsForPrint(int model, int contour, int chamber)
{
    // The model travels by reference as every call passes it; the print keeps its own copy.
    Conn().Call(QStringLiteral("TKarm"), {TArg::Ref(model), contour, chamber, -1, 1});
}

void ChamberFittings(int chamber, int network)
{
    Fittings(chamber, network, 0);
}
void NewChamberFitting(int chamber, int section)
{
    Fittings(chamber, section, 1);
}
void ChamberFitting(int chamber, int record)
{
    Fittings(chamber, record, 2);
}
void DeleteChamberFitting(int chamber, int record)
{
    Fittings(chamber, record, 5);
}

void StreetList()
{
    // This argument goes by reference, so the zero needs a variable that lives until the call
    // returns.
    int none = 0;
    Conn().Call(QStringLiteral("Streets"), {0, 1, TArg::Ref(none), QString(), QString()});
}

// The state refers to the caller's own variable, so a value the server writes back is seen there
// after the call.
void DispValues(int mode, const QString& identifier, int& state, const QString& date)
{
    Conn().Call(QStringLiteral("GetDispValues"), {mode, identifier, TArg::Ref(state), date});
}

void Purposes()
{
    List(QStringLiteral("Nazn"));
}

void Plots()
{
    Conn().Call(QStringLiteral("Kadastr"), {0, 0, QString(), 1});
}

void AddressRecord(int address)
{
    Conn().Call(QStringLiteral("Addresses"), {address, 0, QString(), QString(), QString(), QString(), 6});
}

void BuildingRecord(int address)
{
    Conn().Call(QStringLiteral("BuildingInfo"), {TArg::Ref(address), 0, QString(), 1});
}

void Tenants(int address)
{
    Conn().Call(QStringLiteral("Arendators"), {0, address, 1});
}

void Tenant(int id, int address)
{
    Conn().Call(QStringLiteral("Arendators"), {id, address, 2});
}

void NewTenant(int address)
{
    Conn().Call(QStringLiteral("Arendators"), {0, address, 3});
}

void DeleteTenant(int id, bool byRef)
{
    Conn().Call(QStringLiteral("Arendators"), {byRef ? TArg::Ref(id) : TArg(id), 0, 4});
}

void PotrSystems(int id, int& model)
{
    Conn().Call(QStringLiteral("GetPotrSystems"), {id, TArg::Ref(model)});
}

int PotrSystem(int id, int& model, int kontur, int code)
{
    // Opening tells the server which diameter the user reads (by reference); the other
    // requests pass 0.
    int ispDiam = code % 10 == 0 ? ParamSet.Tables.IspDiam : 0;
    // The last digit of the code decides: 210 % 10 is 0, so the diameter setting goes by
    // reference, while 211 and 212 send a plain 0. The reference is to the local copy, which keeps
    // the setting itself unchanged.
    const TArg fourth = code % 10 == 0 ? TArg::Ref(ispDiam) : TArg(0);
    return Conn().Call(QStringLiteral("DoQuery"), {id, TArg::Ref(model), kontur, fourth, code}).ToInt();
}

// The one list whose arguments are kept in ServerCalls; only the connection is supplied from here.
void PipeMaterials()
{
    ServerCalls::PipeMaterials(Conn());
}

void PipeDiameters(int& material)
{
    Conn().Call(QStringLiteral("UchDiametrs"), {0, TArg::Ref(material), QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 11});
}

void HeatAppliances()
{
    Conn().Call(QStringLiteral("TeploPribor"), {0, 0, QString(), 0, 0, 0, 1});
}

void ElevatorTypes()
{
    Conn().Call(QStringLiteral("ElevTypes"), {0, QString(), QString(), 1});
}

void ResponsiblePersons()
{
    Conn().Call(QStringLiteral("Otvet"), {0, 0});
}

void InsulationTypes()
{
    Conn().Call(QStringLiteral("Isolations"), {0, 0});
}

void NetworkTemperatures(int network)
{
    Conn().Call(QStringLiteral("NetworkTypeParams"), {TArg::Ref(network), 0});
}

void NetworkTypes()
{
    Conn().Call(QStringLiteral("NetWorkTypes"), {0, 0});
}

// The first argument of GetUchData is text because operation 0 takes several ids, such as "12,15".
// The other operations send a single id, which is why they convert it with QString::number.
void ChannelSections(const QString& ids)
{
    Conn().Call(QStringLiteral("GetUchData"), {ids, 0, 0});
}

void ChannelPipes(int kanal)
{
    Conn().Call(QStringLiteral("GetUchData"), {QString::number(kanal), 0, 1});
}

void ChannelPipeDetails(int pipe)
{
    // A copy, so that an answer written through the reference cannot alter the user's setting.
    int kind = ParamSet.Tables.IspDiam;
    Conn().Call(QStringLiteral("GetUchData"), {QString::number(pipe), TArg::Ref(kind), 3});
}

int NewChannelPipe(int kanal, int network)
{
    return Conn().Call(QStringLiteral("GetUchData"), {QString::number(kanal), network, 2}).ToInt();
}

// The formula is the one value here that travels both ways through the caller's variable. Since
// the answer replaces the request in it, a caller that repeats the call must set it again first.
int PipeHeatLosses(int pipe, double outdoor, QString& formula)
{
    // Copies: what the server answers in them is no business of the session or the settings.
    int istok = ActiveIstok.Id;
    int network = ActiveNetwork.Id;
    double tnv = outdoor;
    double pomezh = ParamSet.TeploPoteri.TempVozdPomezh;
    double podval = ParamSet.TeploPoteri.TempVozdPodval;
    int uchVvod = ParamSet.RasPoteri.UchVvod;
    int useDiams = ParamSet.RasPoteri.UseDiams;
    double dolMas = ParamSet.TeploPoteri.DolMasRash;
    // The two flags are wrapped as 16-bit booleans and go by value, unlike the numeric settings
    // around them, which go as references to the copies.
    const TRemoteValue setTemp = TRemoteValue::Bool16(ParamSet.RasPoteri.SetTemp);
    const TRemoteValue nullRash = TRemoteValue::Bool16(ParamSet.RasPoteri.TPNullRash);
    return Conn()
        .Call(QStringLiteral("CalcUchTeploPoteri"),
            {pipe, TArg::Ref(istok), TArg::Ref(network), TArg::Ref(tnv), TArg(setTemp), 0, 0, TArg::Ref(pomezh),
                TArg::Ref(podval), TArg::Ref(uchVvod), TArg::Ref(useDiams), TArg(nullRash), 0, TArg::Ref(dolMas), 0, 0,
                0, TArg::Ref(formula), 10})
        .ToInt();
}

void LayPipe(int pipe)
{
    int model = ActiveObjectId;
    Conn().Call(QStringLiteral("UchProkladka"), {TArg::Ref(model), pipe, 0, 5, 0});
}

void SkmsList()
{
    Conn().Call(QStringLiteral("SKMS"), {0, QString(), 0, 0});
}

// The third argument of SKMS changes its type with the operation: a double when adding, the typed
// text when editing. A caller adding an entry must therefore convert the text to a number itself.
int SkmsAdd(const QString& name, double koef)
{
    return Conn().Call(QStringLiteral("SKMS"), {0, name, TArg(TRemoteValue::Double(koef)), 1}).ToInt();
}

void SkmsEdit(int id, const QString& name, const QString& koef)
{
    Conn().Call(QStringLiteral("SKMS"), {TArg::Ref(id), name, koef, 2});
}

void SkmsDelete(int id)
{
    Conn().Call(QStringLiteral("SKMS"), {TArg::Ref(id), QString(), 1, 3});
}

// Sends the same request as Materials(), so a change to the arguments of one has to be made in the
// other too.
void MaterialList()
{
    Conn().Call(QStringLiteral("Mater"), {0, 1});
}

void NewMaterial()
{
    Conn().Call(QStringLiteral("Mater"), {0, 2});
}

void Material(int id)
{
    Conn().Call(QStringLiteral("Mater"), {id, 3});
}

void DeleteMaterial(int id)
{
    Conn().Call(QStringLiteral("Mater"), {id, 5});
}

namespace {

// The first two arguments are TArg because their type and meaning vary with op: a number, a record
// id as text, or a reference to the CTP. The model is always a copy of the active object's id, so
// an answer in it does not change the session.
void Sarz(const TArg& first, const TArg& second, int place, const QString& note, int count, int op)
{
    int model = ActiveObjectId;
    Conn().Call(QStringLiteral("SARZ"), {first, second, TArg::Ref(model), place, QString(), 0, 0, note, count, op});
}

} // namespace

void SarzDevices()
{
    Sarz(0, 0, 0, {}, 0, 1);
}

void SarzList(int ctp)
{
    int id = ctp;
    Sarz(0, TArg::Ref(id), 0, {}, 0, 11);
}

void SarzAdd(int device, int ctp, int place, const QString& note, int count)
{
    int id = ctp;
    Sarz(device, TArg::Ref(id), place, note, count, 30);
}

// The device moves to the second place here, because the record takes the first. Adding device 5
// to CTP 12 starts with 5, 12; changing record "7" to device 5 starts with "7", 5.
void SarzEdit(const QString& record, int device, int place, const QString& note, int count)
{
    Sarz(record, device, place, note, count, 20);
}

void SarzDelete(const QString& record)
{
    Sarz(record, 0, 0, {}, 0, 40);
}

void SourceSchemes()
{
    Conn().Call(QStringLiteral("IstSchems"), {0, 0});
}

// The operation is passed on unchecked. Codes 1 and 3 make and delete a record, while the others
// read, so a wrong code can change stored data.
void IstokNetworks(int source, int network, int op)
{
    int id = source;
    Conn().Call(QStringLiteral("IstokNetworkParams"), {TArg::Ref(id), network, op});
}

namespace {

// The boiler is a TArg so that deletion can send its id either as a number or as text; the list
// and the new boiler send 0.
void Kotel(int source, const TArg& boiler, int op)
{
    int model = ActiveObjectId;
    Conn().Call(QStringLiteral("Kotel"), {TArg::Ref(model), source, boiler, op});
}

} // namespace

void BoilerList(int source)
{
    Kotel(source, 0, 0);
}
void NewBoiler(int source)
{
    Kotel(source, 0, 2);
}
void Boiler(int source, int boiler)
{
    Kotel(source, boiler, 1);
}
void DeleteBoiler(int source, int boiler, bool idAsText)
{
    // With idAsText, boiler 15 goes as the string "15"; otherwise as the number 15.
    Kotel(source, idAsText ? TArg(QString::number(boiler)) : TArg(boiler), 4);
}

void PumpGroup(int source, int network)
{
    int id = source;
    Conn().Call(QStringLiteral("GetIstokInfo"), {TArg::Ref(id), 0, network, 1, 4});
}

void NetworkKinds()
{
    Conn().Call(QStringLiteral("NormTempers"), {0, 0, 0, QString(), 0, 0, 0, 0, 0, 0, 0, QString(), 0, 0, 21});
}

void ChangeNames(int kontur, int id, const QString& name)
{
    int model = ActiveObjectId;
    Conn().Call(QStringLiteral("ChangeNames"), {TArg::Ref(model), kontur, QString::number(id), name, 0});
}

void CountUse(int code)
{
    Conn().Call(QStringLiteral("AddToStatTable"), {code});
}

} // namespace PassportCalls

namespace PassportCalls {

namespace {

// Only operation 1 sends its id by value. The others refer to a local copy, so nothing comes back
// to the caller this way, and a new image's id has to be read from its row.
void ImagesCall(int id, int op)
{
    int ref = id;
    Conn().Call(QStringLiteral("Images"), {op == 1 ? TArg(ref) : TArg::Ref(ref), op});
}

} // namespace

void ImageList(int object)
{
    ImagesCall(object, 0);
}
void NewImage()
{
    ImagesCall(0, 1);
}
void ImageRecord(int image)
{
    ImagesCall(image, 2);
}
void DeleteImage(int image)
{
    ImagesCall(image, 3);
}

void BuildingNetworks(int address)
{
    int ref = address;
    Conn().Call(QStringLiteral("BuildingInfo"), {TArg::Ref(ref), 0, QString(), 3});
}

// Shares BuildingInfo with the building's other calls, but operation 4 puts the consumer first, by
// value, and the address third, as text.
int BuildingConsumer(int consumer, int network, const QString& address)
{
    return Conn().Call(QStringLiteral("BuildingInfo"), {consumer, network, address, 4}).ToInt();
}

// Calls DoQuery as PotrSystem does, except that the model goes by value and cannot be changed for
// the caller. Codes 320 and 330 end in 0 and send the diameter setting; 321, 322 and 332 send 0.
int WaterSystem(int id, int model, int kontur, int code)
{
    int ispDiam = code % 10 == 0 ? ParamSet.Tables.IspDiam : 0;
    const TArg fourth = code % 10 == 0 ? TArg::Ref(ispDiam) : TArg(0);
    return Conn().Call(QStringLiteral("DoQuery"), {id, model, kontur, fourth, code}).ToInt();
}

} // namespace PassportCalls
