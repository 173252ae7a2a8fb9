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

} // namespace PassportCalls
