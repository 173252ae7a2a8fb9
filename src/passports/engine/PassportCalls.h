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

// Streets(0, 1, 0, '', ''): the streets in cdsDop ("Id", "Cap").
void StreetList();

// GetDispValues(1, identifier, var state, date text): a device's readings in cdsSpisok.
void DispValues(const QString& identifier, int& state, const QString& date);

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

} // namespace PassportCalls
