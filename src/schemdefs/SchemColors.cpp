/*
 * Keeps the scheme's colours in one global table and moves them between built-in defaults, a
 * settings file and the callers that draw. InitColElements has to run first because it creates the
 * rows; loading, saving and resetting only walk the rows that exist and find nothing to do in an
 * unfilled table. It leaves the current colours at 0, so a load or a reset has to follow before
 * anything is drawn. Readers then reach a row either by its settings key or by element caption and
 * row position.
 */
#include "schemdefs/SchemColors.h"

#include "platform/ini/IniFile.h"

#include <initializer_list>

std::array<TColElement, ColElementCount> ColElements;

namespace {

// One row written out by hand, for elements whose rows fit neither BorderFill nor MainEditBW. The
// current colour is left out because Rows starts it at 0.
struct TRowDef
{
    const char* Cap;
    const char* Key;
    TColor Def;
};

constexpr TColor C(int r, int g, int b)
{
    return RGBToColor(r, g, b);
}

// The six rows of an object with a border and a fill: keys and defaults in the order border,
// fill, edit border, edit fill, black-and-white border, black-and-white fill.
QList<TParColor> BorderFill(std::initializer_list<const char*> keys, std::initializer_list<TColor> defs)
{
    // The order of these captions has to match TBorderFillRow, since readers pick a row by its
    // position alone.
    static const char* const caps[] = {
        "Граница", "Заливка", "Редактирование - граница", "Редактирование - заливка", "Граница(Ч/Б)", "Заливка(Ч/Б)"};
    QList<TParColor> rows;
    // Both lists are walked in step with the captions and their lengths are not checked, so each
    // must hold at least six entries; a seventh would be ignored.
    auto k = keys.begin();
    auto d = defs.begin();
    for (const char* cap : caps)
        rows.append({QString::fromUtf8(cap), QString::fromUtf8(*k++), 0, *d++});
    return rows;
}

// The three rows of a line: main colour, colour while edited, black-and-white colour.
QList<TParColor> MainEditBW(std::initializer_list<const char*> keys, std::initializer_list<TColor> defs)
{
    // Same order as TLineRow. Keys and defaults are taken in step with the captions, so three of
    // each are needed.
    static const char* const caps[] = {"Основной", "Редактирование", "Черно-белый"};
    QList<TParColor> rows;
    auto k = keys.begin();
    auto d = defs.begin();
    for (const char* cap : caps)
        rows.append({QString::fromUtf8(cap), QString::fromUtf8(*k++), 0, *d++});
    return rows;
}

// Keeps the rows in the order given, which therefore has to be the order of the element's own row
// enum.
QList<TParColor> Rows(std::initializer_list<TRowDef> defs)
{
    QList<TParColor> rows;
    for (const TRowDef& r : defs)
        rows.append({QString::fromUtf8(r.Cap), QString::fromUtf8(r.Key), 0, r.Def});
    return rows;
}

// A colour as the settings file may hold it: an integer that is a colour value.
bool ParseColor(const QString& text, TColor& color)
{
    // color is written only on success, so the caller can put the default in its place after a
    // false. For example "16777215" (0xFFFFFF) is accepted, while "16777216" and "-1" are refused.
    int v = 0;
    if (!TIniFile::ParseInteger(text, v) || v < 0 || v > 0xFFFFFF)
        return false;
    color = v;
    return true;
}

} // namespace

QString ColElementCaption(int element)
{
    // The range is tested before the cast, as a negative index would turn into a huge one. Indexes
    // 0 to 19 give a caption; -1 and 20 give an empty string.
    return element >= 0 && element < ColElementCount ? QString::fromUtf8(ColElementCaps[std::size_t(element)])
                                                     : QString();
}

QString ColElementCaption(TObjType kind)
{
    return ColElementCaption(ObjKind(kind).ColorRow);
}

// Assigns the 20 elements by index, so each index must agree with ColElementCaps and with the
// colour rows of the kinds. The keys are what settings files store: after a key is renamed, a
// colour saved under the old one is no longer found and the default returns. Running it again
// replaces the row lists, which drops the current colours and leaves pointers from FindSchemColor
// dangling.
void InitColElements()
{
    const TColor black = C(0, 0, 0);
    const TColor white = C(255, 255, 255);
    const TColor pale = C(250, 250, 250);
    const TColor grey = C(210, 210, 210);
    const TColor edit = C(10, 240, 220);
    const TColor ochre = C(10, 170, 230);
    const TColor green = C(0, 128, 0);

    ColElements[0] = {ColElementCaption(0),
        BorderFill({"PotrBorder", "PotrBgnd", "PotrBorderEdit", "PotrBgndEdit", "PotrBorderBW", "PotrBgndBW"},
            {black, C(22, 179, 173), black, edit, black, grey})};
    ColElements[1] = {
        ColElementCaption(1), MainEditBW({"UchMain", "UchEdit", "UchBW"}, {C(255, 100, 100), C(10, 140, 220), black})};
    ColElements[2] = {ColElementCaption(2),
        MainEditBW({"PipeMain", "PipeEdit", "PipeBW"}, {C(255, 100, 100), C(10, 140, 220), black})};
    ColElements[3] = {ColElementCaption(3),
        BorderFill({"IstBorder", "IstBgnd", "IstBorderEdit", "IstBgndEdit", "IstBorderBW", "IstBgndBW"},
            {black, C(110, 55, 220), black, edit, black, grey})};
    ColElements[4] = {ColElementCaption(4),
        BorderFill({"TKBorder", "TKBgnd", "TKBorderEdit", "TKBgndEdit", "TKBorderBW", "TKBgndBw"},
            {black, ochre, black, ochre, black, pale})};
    // Ten rows in TZadRow order. The first four match a bordered box, but the states follow at 4
    // to 7, so black and white sits at 8 and 9 (zadBorderBW, zadBgndBW). Reading it with
    // rowBorderBW, which is 4, would give the information colour.
    ColElements[5] = {ColElementCaption(5),
        Rows({{"Граница", "ZadBorder", black}, {"Заливка", "ZadBgnd", black},
            {"Редактирование - граница", "ZadBorderEdit", green}, {"Редактирование - заливка", "ZadBgndEdit", edit},
            {"Информационная", "ZadInfo", C(155, 155, 155)}, {"Закрытая", "ZadClose", C(138, 155, 155)},
            {"Открытая", "ZadOpen", C(28, 113, 36)}, {"Полуоткрытая", "ZadOpenClose", C(113, 82, 36)},
            {"Граница(Ч/Б)", "ZadBorderBW", black}, {"Заливка(Ч/Б)", "ZadBgndBw", black}})};
    ColElements[6] = {ColElementCaption(6),
        BorderFill({"ShaibaBorder", "ShaibaBgnd", "ShaibaBorderEdit", "ShaibaBgndEdit", "ShaibBorderBw", "ShaibBgndBw"},
            {black, white, green, edit, black, pale})};
    ColElements[7] = {ColElementCaption(7),
        BorderFill({"PeremBorder", "PeremBgnd", "PeremBorderEdit", "PeremBgndEdit", "PeremBorderBW", "PeremBgndBw"},
            {black, ochre, black, ochre, black, pale})};
    // The meter has keys of its own: the valve keys belong to the valves.
    ColElements[8] = {ColElementCaption(8),
        BorderFill({"SchetBorder", "SchetBgnd", "SchetBorderEdit", "SchetBgndEdit", "SchetBorderBW", "SchetBgndBw"},
            {C(5, 78, 15), C(125, 247, 140), black, C(255, 255, 0), black, white})};
    ColElements[9] = {
        ColElementCaption(9), MainEditBW({"LabMain", "LabEdit", "LabBW"}, {C(128, 24, 24), C(0, 0, 255), black})};
    ColElements[10] = {ColElementCaption(10),
        BorderFill({"LineBorder", "LineBgnd", "LineBorderEdit", "LineBgndEdit", "LineBorderBW", "LineBgndBw"},
            {C(128, 128, 128), C(192, 192, 192), edit, C(255, 255, 0), black, grey})};
    ColElements[11] = {
        ColElementCaption(11), MainEditBW({"TextMain", "TextEdit", "TextBW"}, {black, C(192, 192, 192), black})};
    ColElements[12] = {ColElementCaption(12),
        BorderFill({"GidrantBorder", "GidrantBgnd", "GidrantBorderEdit", "GidrantBgndEdit", "GidrantBorderBW",
                       "GidrantBgndBw"},
            {black, ochre, black, ochre, black, pale})};
    // Six rows in TUnderlayRow order, one colour per underlay kind, with no separate editing or
    // black-and-white rows.
    ColElements[13] = {ColElementCaption(13),
        Rows({{"Участки", "PodlUch", C(22, 179, 173)}, {"Строения", "PodlKvart", C(56, 178, 189)},
            {"Дороги", "PodlDorogi", C(200, 200, 200)}, {"Водоемы", "PodlVoda", C(81, 162, 234)},
            {"Кварталы", "PodlRaion", C(150, 200, 255)}, {"Растительность", "PodlGreen", C(64, 186, 84)}})};
    // Eight rows in TRegulRow order: the sign and the information colour take places 4 and 5,
    // which moves black and white to 6 and 7.
    ColElements[14] = {ColElementCaption(14),
        Rows({{"Граница", "RegBorder", black}, {"Заливка", "RegBgnd", white},
            {"Редактирование - граница", "RegBorderEdit", green}, {"Редактирование - заливка", "RegBgndEdit", edit},
            {"Символ", "RegZnak", black}, {"Информационный", "RegInfo", C(155, 155, 155)},
            {"Граница(Ч/Б)", "RegBorderBW", black}, {"Заливка(Ч/Б)", "RegBgndBw", white}})};
    ColElements[15] = {ColElementCaption(15),
        BorderFill({"GeoBorder", "GeoBgnd", "GeoBorderEdit", "GeoBgndEdit", "GeoBorderBW", "GeoBgndBw"},
            {black, ochre, black, ochre, black, pale})};
    // Three rows in TKadastrRow order. The places coincide with TLineRow, but the captions speak
    // of an outline, so MainEditBW would label them wrongly.
    ColElements[16] = {ColElementCaption(16),
        Rows({{"Обводка", "KadastrBorder", ochre}, {"Редактирование - обводка", "KadastrBorderEdit", black},
            {"Обводка(Ч/Б)", "KadastrBorderBW", black}})};
    ColElements[17] = {ColElementCaption(17),
        BorderFill({"DrKolodecBorder", "DrKolodecBgnd", "DrKolodecBorderEdit", "DrKolodecBgndEdit", "DrKolodecBorderBW",
                       "DrKolodecBgndBw"},
            {black, ochre, black, ochre, black, pale})};
    ColElements[18] = {ColElementCaption(18),
        BorderFill({"DrClearBorder", "DrClearBgnd", "DrClearBorderEdit", "DrClearBgndEdit", "DrClearBorderBW",
                       "DrClearBgndBW"},
            {black, C(110, 55, 250), black, edit, black, grey})};
    // Nine rows in TCommonRow order, from rowOutBorder at 0 to rowLinesGrid at 8. A new row
    // belongs at the end of both lists, or the later positions shift.
    ColElements[19] = {ColElementCaption(19),
        Rows({{"Граница (вне контура)", "EveryOutKontBorder", C(150, 150, 150)},
            {"Заливка (вне контура)", "EveryOutKontBgnd", C(210, 210, 210)},
            {"Выделенный (граница)", "EverySelBorder", C(0, 0, 255)},
            {"Выделенный (заливка)", "EverySelBgnd", C(166, 202, 240)}, {"Рабочее поле", "WorkPlace", white},
            {"Разметка линеек", "RazmGrid", black}, {"Фон линеек", "FonGrid", C(240, 240, 240)},
            {"Шрифт линеек", "FontGrid", black}, {"Сетка", "LinesGrid", C(192, 192, 192)}})};
}

void LoadSchemColors(const QString& fileName)
{
    // The temporary settings file lives until the inner call returns, which is long enough because
    // the rows keep colour values and no reference to it.
    LoadSchemColors(TIniFile(fileName));
}

void LoadSchemColors(const TIniFile& ini)
{
    // Each row ends up with either the parsed value or its default, so nothing from before the
    // load survives, including changes that were not saved.
    const QString section = QString::fromLatin1(SchemColorsSection);
    for (TColElement& e : ColElements)
        for (TParColor& c : e.ColorsArr)
            if (!ParseColor(ini.ReadString(section, c.aIniName), c.aColor))
                c.aColor = c.aDefColor;
}

bool SaveSchemColors(const QString& fileName, QString* error)
{
    // Values go out as integers, the form ParseColor reads back. On a failure the rows before the
    // failing one have already been passed to the file, so a false result does not mean that
    // nothing was written.
    TIniFile ini(fileName);
    const QString section = QString::fromLatin1(SchemColorsSection);
    for (const TColElement& e : ColElements)
        for (const TParColor& c : e.ColorsArr)
            if (!ini.WriteInteger(section, c.aIniName, c.aColor)) {
                if (error)
                    *error = ini.ErrorString();
                return false;
            }
    return true;
}

void ResetSchemColors()
{
    for (TColElement& e : ColElements)
        for (TParColor& c : e.ColorsArr)
            c.aColor = c.aDefColor;
}

int SchemColorCount()
{
    // Counts the rows present now: 0 before InitColElements, and 114 with the table it fills (11
    // elements of six rows, 4 of three, and 36 rows in the other five).
    int n = 0;
    for (const TColElement& e : ColElements)
        n += int(e.ColorsArr.size());
    return n;
}

// The pointer leads into the table itself, so writing through it changes the colour that later
// reads return. It holds only until that element's row list is replaced or resized. Should two
// rows share a key, the first in table order would win.
TParColor* FindSchemColor(const QString& key)
{
    for (TColElement& e : ColElements)
        for (TParColor& c : e.ColorsArr)
            if (c.aIniName.compare(key, Qt::CaseInsensitive) == 0)
                return &c;
    return nullptr;
}

TColor SchemColor(const QString& key)
{
    // A result of 0 may be a real black as well as an unknown key; call FindSchemColor where the
    // difference matters.
    const TParColor* c = FindSchemColor(key);
    return c ? c->aColor : 0;
}

TColor SchemElementRowColor(const QString& element, int pos)
{
    // A repaint asks for the colours of one element for object after object: the element
    // found last is looked at first (on each thread that paints).
    static thread_local std::size_t last = 0;
    // Checks pos at both ends, because elements differ in length: position 4 is the information
    // colour for "Задвижки", but lies past the three rows of "Метки" and gives 0.
    auto colour = [pos](const TColElement& e) {
        return pos >= 0 && pos < e.ColorsArr.size() ? e.ColorsArr[pos].aColor : 0;
    };
    // An index is remembered instead of a pointer, and its caption is compared again on each call,
    // so a refilled table cannot yield a stale row. The shortcut agrees with the full search
    // because no two elements share a caption.
    if (last < ColElements.size() && ColElements[last].Cap == element)
        return colour(ColElements[last]);
    for (std::size_t i = 0; i < ColElements.size(); ++i)
        if (ColElements[i].Cap == element) {
            // Set only on a match; an unknown caption leaves the remembered element as it was.
            last = i;
            return colour(ColElements[i]);
        }
    return 0;
}
