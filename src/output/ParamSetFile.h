#pragma once
// Parameter-set files (".pfz"): for every element kind whether it takes part in a query, and
// for every parameter whether it is included and the values of its condition. What a
// parameter is comes from the program's own lists; the file is read against them. Integers
// are little-endian, dates are days since 1899-12-30 as doubles, texts are length-prefixed
// Windows-1251 strings of at most 51 characters.

#include "output/SelElements.h"

#include <QByteArray>
#include <QString>

// The name a chosen file name is saved under: ".pfz" appended unless the name already ends
// in exactly that (case-sensitive) extension.
QString ParamSetFileName(const QString& chosen);

// The bytes of the whole set: the header 18, then the 18 kind blocks in kind order.
QByteArray ParamSetBytes(const TElemsArr& elems);

// Writes the set atomically under ParamSetFileName(chosen); false with the reason on failure.
bool SaveParamSet(const QString& chosen, const TElemsArr& elems, QString* error = nullptr);

// Reads a set into the elements: the header and each block's count are not used, blocks may
// come in any order and reading stops after a block of kind 17 or more. The file is checked
// whole first: a kind out of range, a text length outside 1..52, a stored type that differs
// from the list's, a date that is no date, or a block that runs past the end makes it bad,
// and then nothing changes and false is returned. The "Не задано" flags are never touched.
bool ReadParamSet(const QByteArray& bytes, TElemsArr& elems);

// The message of a file that cannot be read as a set.
inline const char* const kBadParamSetText = "Файл набора параметров поврежден или не подходит.";
