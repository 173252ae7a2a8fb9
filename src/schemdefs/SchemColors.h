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
#include "schemdefs/SchemObjTypes.h"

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

// The caption of each element, in the table's order, UTF-8. The element of an object kind is
// the kind's colour row in the table of kinds (ObjKind(kind).ColorRow); the two that belong to
// no kind are named below.
inline constexpr std::array<const char*, ColElementCount> ColElementCaps = {"Потребители", "Участки", "Трубопроводы",
    "Источники", "Тепловые камеры и узлы", "Задвижки", "Шайбы", "Перемычка", "Счетчик", "Метки", "Линии и полигоны",
    "Надписи", "Вод. колодец", "Подложка", "Регуляторы", "Геодезические отметки", "Кадастровые участки",
    "Перепадные колодцы", "Очистные сооружения", "Общие"};

enum : int {
    ceUnderlay = 13, // "Подложка": the underlay kinds
    ceCommon = 19, // "Общие": outside the contour, selected, the work field, the rulers, the grid
};

static_assert(
    [] {
        for (const TObjKind& k : ObjKinds)
            if (k.ColorRow >= ColElementCount || k.ColorRow == ceUnderlay || k.ColorRow == ceCommon)
                return false;
        return true;
    }(),
    "a kind's colour row is an element of its own");

// The caption of an element (empty outside the table), and of a kind's element (empty for a
// kind without one).
QString ColElementCaption(int element);
QString ColElementCaption(TObjType kind);

// The rows of the elements, by the element's shape. An object with a border and a fill
// (consumers, sources, chambers and nodes, washers, jumpers, meters, wells, lines and
// polygons, survey marks, the drainage objects): the first six rows.
enum TBorderFillRow : int { rowBorder = 0, rowBgnd, rowBorderEdit, rowBgndEdit, rowBorderBW, rowBgndBW };
// A line of the network, a label or a text: the main colour, the colour while edited, black
// and white.
enum TLineRow : int { rowMain = 0, rowEdit, rowBW };
// "Задвижки": the four rows of a box, then the states and black and white.
enum TZadRow : int {
    zadInfo = rowBgndEdit + 1,
    zadClose,
    zadOpen,
    zadOpenClose,
    zadBorderBW,
    zadBgndBW,
};
// "Регуляторы": the four rows of a box, then the sign, the information colour and black and
// white.
enum TRegulRow : int { regZnak = rowBgndEdit + 1, regInfo, regBorderBW, regBgndBW };
// "Кадастровые участки": outline only.
enum TKadastrRow : int { kadOutline = 0, kadOutlineEdit, kadOutlineBW };
// "Подложка": one row per underlay kind.
enum TUnderlayRow : int { rowSection = 0, rowBuilding, rowRoad, rowWater, rowBlock, rowGreen };
// "Общие".
enum TCommonRow : int {
    rowOutBorder = 0,
    rowOutBgnd,
    rowSelBorder,
    rowSelBgnd,
    rowWorkPlace,
    rowRazmGrid,
    rowFonGrid,
    rowFontGrid,
    rowLinesGrid,
};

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
