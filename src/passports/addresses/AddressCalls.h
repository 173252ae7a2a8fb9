#pragma once

// The server calls of the address picker and the address book, one function per call. Each runs
// on the data module's connection and throws as any server call does; the rows a call prepares
// are read through cdsDop. Answered by devserver/handlers/AddressHandlers.cpp and, for the
// streets, PassportHandlers.cpp.

#include <QString>

namespace AddressCalls {

// Addresses(var address, var street, '', '', '', '', 3): the street of the address, -1 none.
int StreetOfAddress(int address);
// Addresses(0, street, '', '', '', '', 1): the street's addresses ("Id", "Number", "Block",
// "Structure"); the book passes the street's id as the text of its grid cell.
void StreetAddresses(int street);
void StreetAddresses(const QString& street);
// Streets(0, 1, 0, text, ''): the streets whose name holds the text ("Id", "Cap").
void FoundStreets(const QString& text);
// Streets(var city, 1, 0, '', ''): the city's streets ("Id", "Cap", "ShortCap", "Name").
void CityStreets(int city);
// Cities: (0, 4) the city to preselect; (0, 0) the list ("Id", "Caption"); (0, 1) a new city's
// row to edit; (id, 2) one city's row to edit; (id, 3) deleted: 0, else it still has streets.
int PreselectedCity();
void CityList();
void NewCity();
void City(int id);
int DeleteCity(int id);
// StreetTypes(0, 1): the street types ("Id", "Name", "Short_Name").
void StreetTypeList();

} // namespace AddressCalls
