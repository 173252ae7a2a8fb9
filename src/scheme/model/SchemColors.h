#pragma once

class TIniFile;

// The scheme colour table: for every kind of scheme object (and a few general uses: objects
// outside the active contour, selected objects, the work field, the rulers, the grid, the
// underlay kinds) a list of colours, each with its caption in the settings dialog, its key in
// section "VDColors" of the settings file, the current colour and the default. The objects
// read the current colours from here when they are created and when they paint; the settings
// dialog edits them.
//
// Everything here runs on the user-interface thread.

#include "platform/core/Color.h"

#include <QList>
#include <QString>

#include <array>

// One colour setting.
struct TParColor
{
    QString aCap; // caption in the settings dialog
    QString aIniName; // key in section "VDColors"
    TColor aColor = 0; // current colour
    TColor aDefColor = 0;
};

// The colours of one object kind or group.
struct TColElement
{
    QString Cap;
    QList<TParColor> ColorsArr;
};

inline constexpr int ColElementCount = 20;

// Filled by InitColElements; lives to the end of the program.
extern std::array<TColElement, ColElementCount> ColElements;

// The settings file section of the colours.
inline constexpr char SchemColorsSection[] = "VDColors";

// Fills the table with captions, keys and default colours; every current colour is 0 until
// the colours are loaded or reset.
void InitColElements();

// Every current colour from section "VDColors" of the settings file. A missing key, a value
// that is not an integer, or one that is not a colour (below 0 or above 0xFFFFFF) gives the
// row's default.
void LoadSchemColors(const QString& fileName);
// The same from a settings file already open.
void LoadSchemColors(const TIniFile& ini);

// Writes every current colour as a decimal integer under its key. Stops at the first write
// that fails and returns false, with the reason in *error when given.
bool SaveSchemColors(const QString& fileName, QString* error = nullptr);

// Every current colour back to its default, in memory only.
void ResetSchemColors();

// The number of rows over all elements.
int SchemColorCount();

// The row with that settings key, compared without regard to case; nullptr when none.
TParColor* FindSchemColor(const QString& key);

// The current colour of the row with that key; black (0) for an unknown key.
TColor SchemColor(const QString& key);

// The current colour of row pos (from 0) of the element with that caption; black (0) when
// there is no such element or row.
TColor SchemElementRowColor(const QString& element, int pos);
