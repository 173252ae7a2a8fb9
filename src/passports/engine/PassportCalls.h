#pragma once

// The server calls of the passports, one function per call, so that each argument list lives
// here and nowhere else. Each runs on the data module's connection and throws as any server
// call does; the rows a call prepares are read through the data module's data sets. Answered
// by devserver/handlers/PassportHandlers.cpp (and, for the opening codes, the handlers named
// in scheme/objects/SchemCalls.h).

#include <QString>

namespace PassportCalls {

// CheckName(name, var network, contour, kind): how many objects of the network carry the
// name; kind 1 point objects, 2 pipe and channel sections. The contour goes by reference
// where the calling passport passes it so.
int CheckName(const QString& name, int network, int kontur, bool konturByRef, int kind);

// Schetchik(0, 1), Organiz(0, 1), Mater(0, 1), Armatura(0, 1): a directory in cdsDop.
void MeterBrands();
void Organizations();
void Materials();
void Fittings();

// Armatura(var brand, 3): the brand's row in cdsPotrSystem: its material ("Cap"), "Gost",
// "Prisoed", "Sopr".
void FittingBrand(int brand);

// The chamber passport's calls.
// TKTypes(0, 0): the chamber types in cdsDop ("Id", "Caption").
void ChamberTypes();
// TKarm(var chamber, var network, 0): the chamber's fitting records in cdsSpisok, the sections
// entering it without one in cdsDop, each with its end nodes' captions.
void ChamberFittings(int chamber, int network);
// TKarm(var chamber, var section, 1): a new fitting record of the section in cdsPotrInfo, its
// section's row in cdsSpisok.
void NewChamberFitting(int chamber, int section);
// TKarm(var chamber, var record, 2): the record in cdsPotrInfo, its section in cdsSpisok.
void ChamberFitting(int chamber, int record);
// TKarm(var chamber, var record, 5): the record deleted.
void DeleteChamberFitting(int chamber, int record);
// TKarm(var model, contour, chamber, -1, 1): reads only; the chamber's fittings for its print
// in cdsSpisok ("Cap", "ArmCap", "Diam", "DiamVn", "Privod", "Prisoed"), one row per side.
void ChamberFittingsForPrint(int model, int contour, int chamber);

// Streets(0, 1, 0, '', ''): the streets in cdsDop ("Id", "Cap").
void StreetList();

// GetDispValues(mode, identifier, var state, date text): a device's readings in cdsSpisok; mode 1
// a consumer's device, 7 a CTP's (with "T_voz").
void DispValues(int mode, const QString& identifier, int& state, const QString& date);

// Nazn(0, 1): the purposes of buildings in cdsDop ("Id", "Cap").
void Purposes();
// Kadastr(0, 0, '', 1): the cadastral plots in cdsDop ("Id", "Number").
void Plots();
// Addresses(address, 0, '', '', '', '', 6): the address in cdsDop ("Structure", "Block",
// "Number", "StreetCap").
void AddressRecord(int address);
// BuildingInfo(var address, 0, '', 1): the building record of the address in cdsBuilding.
void BuildingRecord(int address);

// Arendators: the tenants of a building by its address.
// (0, address, 1): the list in cdsDop.
void Tenants(int address);
// (id, address, 2): one tenant's row in cdsDop, to edit and apply.
void Tenant(int id, int address);
// (0, address, 3): a new tenant's row that the server has just made, in cdsDop.
void NewTenant(int address);
// (id, 0, 4): the tenant deleted; the id goes by reference where a new row is discarded.
void DeleteTenant(int id, bool byRef);

// GetPotrSystems(id, var model): the consumer's installed heat-use systems in cdsDop ("Type").
void PotrSystems(int id, int& model);
// DoQuery(id, var model, contour, var ispDiam / 0, code): one heat-use system opened (2k0),
// deleted (2k1: -1 not deleted, -2 its feeding section not) or created (2k2).
int PotrSystem(int id, int& model, int kontur, int code);

// UchDiametrs(0, 0, "", "", 0, 0, 0, 0, 0, 0, 0, 1): the pipe materials in cdsSpisok ("Id",
// "Caption").
void PipeMaterials();
// UchDiametrs(0, var material, "", "", 0, 0, 0, 0, 0, 0, 0, 11): the diameters of one material in
// cdsSpisok ("Id", "DiamV", "DiamU", "DiamN", "Stenka").
void PipeDiameters(int& material);
// TeploPribor(0, 0, "", 0, 0, 0, 1): the heating appliances in cdsSpisok ("Id", "Cap").
void HeatAppliances();
// ElevTypes(0, "", "", 1): the elevator types in cdsDop ("Id", "Caption").
void ElevatorTypes();
// The pipe passports' lists.
// Otvet(0, 0): the responsible persons in cdsSpisok ("Id", "FIO").
void ResponsiblePersons();
// Isolations(0, 0): the insulation types in cdsSpisok ("Id", "Koef", "K_325", "Cap").
void InsulationTypes();
// NetworkTypeParams(var network, 0): the network type's temperatures in cdsDop ("PTemp", "OTemp").
void NetworkTemperatures(int network);
// NetWorkTypes(0, 0): the network types in cdsDop ("Id", "Caption").
void NetworkTypes();
// GetUchData(ids, 0, 0): the channel sections of the comma-separated ids in cdsDop, with their
// laying and end names.
void ChannelSections(const QString& ids);
// GetUchData(channel, 0, 1): the pipes a channel carries in cdsDop ("Id2D", "IdNetwork",
// "CapNetwork" and the end names).
void ChannelPipes(int kanal);
// GetUchData(pipe, var diameter kind, 3): a pipe's details in cdsDop.
void ChannelPipeDetails(int pipe);
// GetUchData(channel, network, 2): a pipe of the network made in the channel; its id, 0 or
// below when none was made.
int NewChannelPipe(int kanal, int network);
// CalcUchTeploPoteri(pipe, var source, var network, var Tnv, ..., var formula, 10) on copies of
// the session's and the settings' values and of the outdoor temperature: the pipe's losses in
// cdsDop; the status. formula goes "1" to ask for the formula's text and comes back with it.
int PipeHeatLosses(int pipe, double outdoor, QString& formula);
// UchProkladka(var model, pipe, 0, 5, 0): the server lays the pipe anew after its sizes changed.
void LayPipe(int pipe);

// SKMS: the local resistances. (0, '', 0, 0) the list in cdsDop ("Id", "Cap", "KMS"); (0, name,
// coefficient, 1) a new one, its id; (var id, name, coefficient as typed, 2) one changed;
// (var id, '', 1, 3) one deleted.
void SkmsList();
int SkmsAdd(const QString& name, double koef);
void SkmsEdit(int id, const QString& name, const QString& koef);
void SkmsDelete(int id);

// Mater: the materials. (0, 1) the list in cdsDop ("Id", "Cap", "DopInfo"); (0, 2) a new one's
// row; (id, 3) one's row; (id, 5) one deleted.
void MaterialList();
void NewMaterial();
void Material(int id);
void DeleteMaterial(int id);

// The CTP passport's calls.
// SARZ(0, 0, var model, 0, '', 0, 0, '', 0, 1): the SARZ device directory in cdsSpisok ("Id",
// "Caption").
void SarzDevices();
// SARZ(0, var ctp, var model, 0, '', 0, 0, '', 0, 11): the CTP's devices in cdsSpisok ("Caption",
// "Kol", "Mesto", "Id", "IdSARZ", "Prim").
void SarzList(int ctp);
// SARZ(device, var ctp, var model, place, '', 0, 0, note, count, 30): a device added.
void SarzAdd(int device, int ctp, int place, const QString& note, int count);
// SARZ(record as text, device, var model, place, '', 0, 0, note, count, 20): a record changed.
void SarzEdit(const QString& record, int device, int place, const QString& note, int count);
// SARZ(record as text, 0, var model, 0, '', 0, 0, '', 0, 40): a record deleted.
void SarzDelete(const QString& record);
// IstSchems(0, 0): the source schemes in cdsDop ("Id", "Caption").
void SourceSchemes();
// IstokNetworkParams(var source, network, op): 0 the network types in cdsUchastki ("Id",
// "Caption", "IsPresent", "IdBase"); 1 the source's record for the network made; 2 that record
// in cdsUchastki; 3 that record deleted; 4 the networks a CTP feeds with their heads and flows,
// 5 those a source feeds with their heads, flows, make-up and schedule, read only in cdsUchastki.
void IstokNetworks(int source, int network, int op);
// NormTempers(0, 0, 0, '', 0 ... '', 0, 0, 21): the network kinds in cdsSpisok ("Id", "Caption").
void NetworkKinds();
// ChangeNames(var model, contour, id as text, name, 0): the object's new name carried over.
void ChangeNames(int kontur, int id, const QString& name);
// AddToStatTable(code): a use of a command counted.
void CountUse(int code);

// The boiler house passport's calls, Kotel(var model, source, boiler, op): 0 the boilers in
// cdsSpisok ("Id", "StanNum", "Marka", "Tip", ...); 2 a new boiler stored, its record in cdsSpisok;
// 1 the boiler's record in cdsSpisok; 4 the boiler deleted (a new one's id goes as text).
void BoilerList(int source);
void NewBoiler(int source);
void Boiler(int source, int boiler);
void DeleteBoiler(int source, int boiler, bool idAsText);
// GetIstokInfo(var source, 0, network, 1, 4): the source's row in cdsDop ("Geo", "SoprSP"), the
// network's design values in cdsUchInfo ("RashodP", "NaporP", "NaporO") and the pump group in
// cdsPotrInfo.
void PumpGroup(int source, int network);

} // namespace PassportCalls

namespace PassportCalls {

// Images(var id, op): the images attached to scheme objects. (object, 0) the object's images in
// cdsDop ("Id", "Caption", "WhenLoaded", "PreviewImg"); (0, 1) a new image record made, its row
// in cdsDop to fill (its "Id" read there); (image, 2) the image's row in cdsDop to edit
// ("Caption", "WhenLoaded", "DopInfo", "FileType", "Img"); (image, 3) the image deleted.
void ImageList(int object);
void NewImage();
void ImageRecord(int image);
void DeleteImage(int image);

// DoQuery(id, model, contour, var ispDiam / 0, code): the one system of a water-network consumer
// (320 opened into cdsPotrSystem, 0 when it has one; 321 deleted, -1 when not; 322 created) or of
// a wastewater building (330 opened, 332 created); the model goes by value.
int WaterSystem(int id, int model, int kontur, int code);

// BuildingInfo(var address, 0, '', 3): the network types with the building's consumers in each
// in cdsBuilding ("Id", "Caption", "cCount").
void BuildingNetworks(int address);
// BuildingInfo(consumer, network, address as text, 4): the building's consumer made in the
// network; its id, 0 when none was made.
int BuildingConsumer(int consumer, int network, const QString& address);

} // namespace PassportCalls
