#pragma once

// The page "С приборов" that the meter and building passports share: the device's identifier,
// the hour picked, the refresh button and the read-only edits of the last dispatcher readings,
// filled through GetDispValues. Its controls take consecutive handles of the passport's enum.

#include "passports/engine/PassportDecl.h"

inline const QString kReadingsPage = QStringLiteral("С приборов");

// Where the page's controls sit in a passport's enum of controls: the identifier, the hour
// picker, then the ten readings from Readings on.
struct TReadingHandles
{
    int Ident;
    int When;
    int Readings;
    // The server's mode of the readings: 1 a consumer's device, 7 a CTP's, which also gives the
    // outdoor air temperature into the edit of that handle (-1: none).
    int Mode = 1;
    int OutdoorAir = -1;
};
inline constexpr int kReadingCount = 10;

// The page's controls; the refresh button carries the object name given.
QList<TControlDecl> DispReadingControls(const TReadingHandles& h, const QString& refreshName);

// The device's last readings for the picked hour, asked by its identifier; the aggregate state
// goes to the server and comes back with the answer (kept on the form as "Agregat").
void RefreshDispValues(TPassportForm& f, const TReadingHandles& h);
