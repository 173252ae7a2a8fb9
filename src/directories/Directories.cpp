/*
 * Describes directory windows as data and supplies the grid routines that work from such
 * descriptions. Build makes the list of declarations once, DirectoryDecls keeps it, and
 * FindDirectoryDecl picks an entry by class name. On the grid side, SetUpDirectoryGrid shapes the
 * columns, then FillDirectoryGrid calls a method over the connection and writes one row per
 * record, turning fields into text through FieldCellText and DirectoryCellText. Set-up and filling
 * must get the same column list, because cells and columns are matched by position alone.
 */
#include "directories/DirectoryDecl.h"

#include "platform/core/LocaleNumber.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"

#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace {

using K = TDirColKind;

TDirColumn Col(const QString& caption, const QString& field, int width = 120)
{
    return DirColumn(caption, field, K::Text, width);
}

TDirColumn Hidden(const QString& field)
{
    // The width of -1 never reaches the grid, since SetUpDirectoryGrid sets widths for visible
    // columns only.
    return DirColumn(QString(), field, K::Hidden, -1);
}

TDirColumn ColorCol(const QString& caption, const QString& field)
{
    return DirColumn(caption, field, K::Color, 60);
}

// The field's number is the index into codes, counted from 0, so the order of the list is the
// mapping itself: inserting or moving an entry changes what existing records show.
TDirColumn Coded(const QString& caption, const QString& field, const QStringList& codes, int width = 120)
{
    TDirColumn c = DirColumn(caption, field, K::Coded, width);
    c.Codes = codes;
    return c;
}

// The buttons with captions; the delete button's name and caption differ between windows.
QList<TDirButton> Captioned(const QString& addName, const QString& delName, const QString& delCaption)
{
    // Each button is given as object name, caption and hint. The hint stays empty here, while
    // Pictures leaves the caption empty and fills the hint.
    return {{addName, QStringLiteral("Добавить"), {}}, {QStringLiteral("EditBtn"), QStringLiteral("Редактировать"), {}},
        {delName, delCaption, {}}};
}

QList<TDirButton> Standard()
{
    return Captioned(QStringLiteral("AddBtn"), QStringLiteral("DelBtn"), QStringLiteral("Удалить"));
}

// Picture buttons, known by their hints.
QList<TDirButton> Pictures()
{
    return {{QStringLiteral("AddBtn"), {}, QStringLiteral("Добавить новую запись")},
        {QStringLiteral("EditBtn"), {}, QStringLiteral("Редактировать текущую запись")},
        {QStringLiteral("DelBtn"), {}, QStringLiteral("Удалить текущую запись")}};
}

// One variable is reused for all declarations: r << d stores a copy, and d = {} then puts every
// field back to its default. Without that reset a setting would leak into the next window; Search,
// for example, is set for TPrinForm and not mentioned for TSARZForm.
QList<TDirectoryDecl> Build()
{
    QList<TDirectoryDecl> r;
    // Stands in argument lists where a string is passed instead of a number, as in the fifth and
    // eighth arguments of SARZ. The arguments are positional, so both order and type matter.
    const QString empty;

    TDirectoryDecl d;
    d.Class = QStringLiteral("TPrinForm");
    d.Title = QStringLiteral("Список организаций");
    d.Rule = QStringLiteral("Spravochnik_Prin");
    d.Method = QStringLiteral("Organiz");
    d.Args = {0, 1};
    // This names a member of the data module, not an object, so the list can be built before any
    // module exists. Several declarations name the same dataset, and FillDirectoryGrid closes and
    // reopens the one it is given, so records of one directory don't stay there once another is
    // loaded through it.
    d.DataSet = &TDm::cdsDop;
    d.Grid = QStringLiteral("SGrid1");
    d.FirstRow = 1;
    d.Wait = true;
    d.Sort = TDirSort::Text;
    d.Search = true;
    d.Buttons = Captioned(QStringLiteral("AddBtn"), QStringLiteral("DeleteBtn"), QStringLiteral("Удалить"));
    d.Columns = {Col(QStringLiteral("Наименование"), QStringLiteral("Cap"), 200),
        Col(QStringLiteral("Адрес"), QStringLiteral("Adres"), 180),
        Col(QStringLiteral("Лицо для контакта"), QStringLiteral("Contact")),
        Col(QStringLiteral("Телефон"), QStringLiteral("Phone"), 100),
        Col(QStringLiteral("Примечание"), QStringLiteral("DopInfo"), 160),
        ColorCol(QStringLiteral("Цвет"), QStringLiteral("Color")), Hidden(QStringLiteral("Id"))};
    r << d;

    d = {};
    d.Class = QStringLiteral("TSARZForm");
    d.Title = QStringLiteral("САРЗ");
    d.Rule = QStringLiteral("Spravochnik_SARZ");
    d.Method = QStringLiteral("SARZ");
    d.Args = {0, 0, 0, 0, empty, 0, 0, empty, 0, 1};
    d.DataSet = &TDm::cdsSpisok;
    d.Grid = QStringLiteral("SARZGrid");
    d.FirstRow = 1;
    d.Wait = true;
    d.Banded = false;
    d.Buttons = Captioned(QStringLiteral("AddBtn"), QStringLiteral("DelBtn"), QStringLiteral("Удаление"));
    d.Columns = {Col(QStringLiteral("Наименование"), QStringLiteral("Caption"), 200),
        Col(QStringLiteral("Нормативный слив, м3/ч"), QStringLiteral("Rashod")),
        Col(QStringLiteral("Среднегодовое кол-во часов работы, ч"), QStringLiteral("KolChasov"), 160),
        Col(QStringLiteral("Примечание"), QStringLiteral("Prim"), 160), Hidden(QStringLiteral("Id"))};
    r << d;

    d = {};
    d.Class = QStringLiteral("TNaznForm");
    d.Title = QStringLiteral("Ведомир - Список назначений");
    d.Rule = QStringLiteral("Spravochnik_Nazn");
    d.Method = QStringLiteral("Nazn");
    d.Args = {0, 1};
    d.DataSet = &TDm::cdsDop;
    d.Grid = QStringLiteral("SGrid1");
    d.Wait = true;
    d.Sort = TDirSort::Text;
    d.Search = true;
    d.Buttons = Standard();
    d.Columns = {Col(QStringLiteral("Наименование"), QStringLiteral("Cap"), 220),
        Col(QStringLiteral("Примечание"), QStringLiteral("DopInfo"), 200),
        ColorCol(QStringLiteral("Цвет"), QStringLiteral("Color")), Hidden(QStringLiteral("Id"))};
    r << d;

    d = {};
    d.Class = QStringLiteral("TIsolForm");
    d.Title = QStringLiteral("Типы изоляционных покрытий");
    d.Rule = QStringLiteral("Spravochnik_Isolation");
    d.Method = QStringLiteral("Isolations");
    d.Args = {0, 0};
    d.DataSet = &TDm::cdsSpisok;
    d.Grid = QStringLiteral("SGrid1");
    d.FirstRow = 1;
    d.Wait = true;
    d.Sort = TDirSort::Text;
    d.Buttons = Standard();
    // K_325 selects its text by position: 0 shows "не определен", 1 "пенополиуретан" and 2
    // "полимербетон". Any other number leaves the cell empty.
    d.Columns = {Col(QStringLiteral("Наименование"), QStringLiteral("Cap"), 220),
        Col(QStringLiteral("Коэфф. теплопро- водности"), QStringLiteral("Koef"), 100),
        Coded(QStringLiteral("Классификатор для приказа №325"), QStringLiteral("K_325"),
            {QStringLiteral("не определен"), QStringLiteral("пенополиуретан"), QStringLiteral("полимербетон")}, 150),
        Col(QStringLiteral("Примечание"), QStringLiteral("Prim"), 160), Hidden(QStringLiteral("Id"))};
    r << d;

    d = {};
    d.Class = QStringLiteral("TArmForm");
    d.Title = QStringLiteral("Ведомир - Список арматуры");
    d.Rule = QStringLiteral("Spravochnik_Armat");
    d.Method = QStringLiteral("Armatura");
    d.Args = {0, 1};
    d.DataSet = &TDm::cdsPotrSystem;
    d.Grid = QStringLiteral("SGrid");
    d.FirstRow = 1;
    d.Sort = TDirSort::Text;
    // Spelled as the caption of the Sopr column below, not as its field name, so the two strings
    // have to change together.
    d.NumericColumn = QStringLiteral("Коэф. местного сопр.");
    d.Buttons = Captioned(QStringLiteral("NewBtn"), QStringLiteral("DelBtn"), QStringLiteral("Удалить"));
    d.Columns = {Col(QStringLiteral("Наименование"), QStringLiteral("Cap"), 160),
        Col(QStringLiteral("Привод"), QStringLiteral("Privod"), 100),
        Col(QStringLiteral("Материал"), QStringLiteral("Material"), 100),
        Col(QStringLiteral("Обозначение по ГОСТ"), QStringLiteral("GOST"), 110),
        Col(QStringLiteral("Коэф. местного сопр."), QStringLiteral("Sopr"), 90),
        Coded(QStringLiteral("Тип присоединения"), QStringLiteral("Prisoed"),
            {QStringLiteral("???"), QStringLiteral("фланц."), QStringLiteral("муфтовое"), QStringLiteral("приварное")},
            100),
        Col(QStringLiteral("Примечание"), QStringLiteral("DopInfo"), 140), Hidden(QStringLiteral("Id"))};
    r << d;

    d = {};
    d.Class = QStringLiteral("TOtvetForm");
    d.Title = QStringLiteral("Список ответственных лиц");
    d.Rule = QStringLiteral("Spravochnik_Otvet");
    d.Method = QStringLiteral("Otvet");
    d.Args = {0, 0};
    d.DataSet = &TDm::cdsSpisok;
    d.Grid = QStringLiteral("SGrid");
    d.Wait = true;
    d.Sort = TDirSort::Text;
    d.Search = true;
    d.Banded = false;
    d.Buttons = Captioned(QStringLiteral("AddBtn"), QStringLiteral("DelBtn"), QStringLiteral("Удаление"));
    d.Columns = {Col(QStringLiteral("Фамилия, имя, отчество"), QStringLiteral("FIO"), 180),
        Col(QStringLiteral("Должность"), QStringLiteral("Dolzhnost"), 130),
        Col(QStringLiteral("Адрес"), QStringLiteral("Adres"), 160),
        Col(QStringLiteral("Телефон"), QStringLiteral("Phone"), 100),
        Col(QStringLiteral("Примечание"), QStringLiteral("DopInfo"), 140), Hidden(QStringLiteral("Id"))};
    r << d;

    d = {};
    d.Class = QStringLiteral("TTKtypesForm");
    d.Title = QStringLiteral("Типы тепловых камер");
    d.Rule = QStringLiteral("Spravochnik_TKTypes");
    d.Method = QStringLiteral("TKTypes");
    d.Args = {0, 0};
    d.DataSet = &TDm::cdsDop;
    d.Grid = QStringLiteral("TypesGrid");
    d.FirstRow = 1;
    d.Refresh = true;
    d.Buttons = Pictures();
    // Geom appears twice: the hidden column keeps the raw code in the grid, while the visible one
    // shows its word, 0 as "Прямоугольник" and 1 as "Окружность". Id comes first here, though many
    // other declarations put it last, so its cell index can't be assumed to be the same for all
    // windows.
    d.Columns = {Hidden(QStringLiteral("Id")), Col(QStringLiteral("Наименование"), QStringLiteral("Caption"), 180),
        Col(QStringLiteral("Обозначение"), QStringLiteral("Sign"), 90),
        ColorCol(QStringLiteral("Цвет заливки"), QStringLiteral("Color")),
        DirColumn(QStringLiteral("Геометрия Cod"), QStringLiteral("Geom"), K::Hidden, -1),
        Coded(QStringLiteral("Геометрия"), QStringLiteral("Geom"),
            {QStringLiteral("Прямоугольник"), QStringLiteral("Окружность")}),
        Col(QStringLiteral("Размер"), QStringLiteral("Size"), 70)};
    r << d;

    d = {};
    d.Class = QStringLiteral("TPeriodSetForm");
    d.Title = QStringLiteral("Настройки периодов");
    d.Rule = QStringLiteral("Spravochnik_Periods");
    d.Method = QStringLiteral("UchZakladkaColors");
    d.Args = {0, 0, 0, 0, 1};
    d.DataSet = &TDm::cdsDop;
    d.Grid = QStringLiteral("PeriodsGrid");
    d.Refresh = true;
    d.Buttons = Pictures();
    // The captions are empty because Header carries the texts. Its first group covers GodMin and
    // GodMax and its second covers Color, which makes three places for three visible columns; the
    // hidden Id has none.
    d.Columns = {Col({}, QStringLiteral("GodMin"), 70), Col({}, QStringLiteral("GodMax"), 70),
        ColorCol({}, QStringLiteral("Color")), Hidden(QStringLiteral("Id"))};
    d.Header = {{QStringLiteral("Период"), {QStringLiteral("с"), QStringLiteral("по")}}, {QStringLiteral("Цвет"), {}}};
    r << d;

    d = {};
    d.Class = QStringLiteral("TPlotnostForm");
    d.Title = QStringLiteral("Плотность воды");
    d.Rule = QStringLiteral("Spravochnik_Plotnost");
    d.Method = QStringLiteral("PlotnostVoda");
    d.Args = {0, 0, 0, 1};
    d.DataSet = &TDm::cdsSpisok;
    d.Grid = QStringLiteral("PlotnGrid");
    d.FirstRow = 1;
    d.Wait = true;
    d.Banded = false;
    d.Buttons = Captioned(QStringLiteral("AddBtn"), QStringLiteral("DelBtn"), QStringLiteral("Удаление"));
    d.Columns = {Col(QStringLiteral("Температура, °C"), QStringLiteral("Temper")),
        Col(QStringLiteral("Плотность, кг/м3"), QStringLiteral("Plotnost")), Hidden(QStringLiteral("Id"))};
    r << d;

    d = {};
    d.Class = QStringLiteral("TElevatorsForm");
    d.Title = QStringLiteral("Типы элеваторов");
    d.Rule = QStringLiteral("Spravochnik_Elevators");
    d.Method = QStringLiteral("ElevTypes");
    d.Args = {0, empty, empty, 1};
    d.DataSet = &TDm::cdsDop;
    d.Grid = QStringLiteral("SGrid1");
    d.Wait = true;
    d.Sort = TDirSort::Text;
    d.Search = true;
    d.Buttons = Standard();
    d.Columns = {Col(QStringLiteral("Наименование"), QStringLiteral("Caption"), 200),
        Col(QStringLiteral("Примечание"), QStringLiteral("DopInfo"), 220), Hidden(QStringLiteral("Id"))};
    r << d;

    d = {};
    d.Class = QStringLiteral("TSchetForm");
    d.Title = QStringLiteral("Счетчики");
    d.Rule = QStringLiteral("Spravochnik_Schet");
    d.Method = QStringLiteral("Schetchik");
    d.Args = {0, 1};
    d.DataSet = &TDm::cdsDop;
    d.Grid = QStringLiteral("SGrid1");
    d.Wait = true;
    d.Buttons = Captioned(QStringLiteral("NewBtn"), QStringLiteral("DelBtn"), QStringLiteral("Удалить"));
    // The order of these fields must follow the header groups below. Six groups without
    // sub-captions take one place each and four with a pair take two, 6 + 8 = 14, which equals the
    // fourteen fields listed here. Adding or moving a field means changing Header as well.
    for (const char* f : {"Marka", "Tip", "PoverochInterval", "TipPreobr", "DiamMin", "DiamMax", "Gmin", "Gmax",
             "DlinaDo", "DlinaPosle", "Pmax", "Tmin", "Tmax", "Poteri"})
        d.Columns << Col({}, QString::fromLatin1(f), 80);
    d.Columns << Hidden(QStringLiteral("Id"));
    d.Header = {{QStringLiteral("Марка"), {}}, {QStringLiteral("Тип"), {}},
        {QStringLiteral("Межпове- рочный интервал, лет"), {}}, {QStringLiteral("Тип преобразователя расхода"), {}},
        {QStringLiteral("Диам. усл. прохода преобр-ей расхода (Ду)"), {QStringLiteral("от"), QStringLiteral("до")}},
        {QStringLiteral("Диапазон измерений расхода, м3/ч"), {QStringLiteral("Gmin"), QStringLiteral("Gmax")}},
        {QStringLiteral("Длина прямых участков Ду"), {QStringLiteral("до"), QStringLiteral("после")}},
        {QStringLiteral("Макс. рабочее давление теплоносителя"), {}},
        {QStringLiteral("Диапазон температур теплоносителя, °C"), {QStringLiteral("tmin"), QStringLiteral("tmax")}},
        {QStringLiteral("Потери давления, не более кПа"), {}}};
    r << d;

    d = {};
    d.Class = QStringLiteral("TNetWorkTypesForm");
    d.Title = QStringLiteral("Коммуникационные сети");
    d.Rule = QStringLiteral("Spravochnik_Networks");
    d.Method = QStringLiteral("NetWorkTypes");
    d.Args = {0, 0};
    d.DataSet = &TDm::cdsDop;
    d.Grid = QStringLiteral("GidrLayersGrid");
    d.FirstRow = 1;
    d.Refresh = true;
    d.Buttons = Pictures();
    // IdBase is read into two columns: a hidden one with the number as it came, and a visible one
    // where DirectoryCellText replaces the number with an entry of NetworkKindCaps.
    d.Columns = {Hidden(QStringLiteral("Id")), Hidden(QStringLiteral("IdBase")),
        Col(QStringLiteral("Наименование"), QStringLiteral("Caption"), 200),
        DirColumn(QStringLiteral("Базовый"), QStringLiteral("IdBase"), K::NetworkKind, 170),
        Col(QStringLiteral("Доп. инфо"), QStringLiteral("DopInfo"), 160),
        Col(QStringLiteral("Обозначение"), QStringLiteral("cSign"), 90)};
    r << d;

    d = {};
    d.Class = QStringLiteral("TSwitchesReasonsForm");
    d.Title = QStringLiteral("Причины отключений");
    // The switch-off reasons are governed by the purposes' rule.
    d.Rule = QStringLiteral("Spravochnik_Nazn");
    d.Method = QStringLiteral("SwitchesReasons");
    d.Args = {0, 1};
    d.DataSet = &TDm::cdsDop;
    d.Grid = QStringLiteral("SGrid1");
    d.Wait = true;
    d.Sort = TDirSort::Text;
    d.Search = true;
    d.Buttons = Standard();
    d.Columns = {Col(QStringLiteral("Наименование"), QStringLiteral("Caption"), 220),
        Col(QStringLiteral("Примечание"), QStringLiteral("Prim"), 220), Hidden(QStringLiteral("Id"))};
    r << d;
    return r;
}

} // namespace

// The list is built on the first call and lives until the program ends. As it is const and never
// rebuilt, references and pointers to its entries stay valid after the call.
const QList<TDirectoryDecl>& DirectoryDecls()
{
    static const QList<TDirectoryDecl> decls = Build();
    return decls;
}

// Compares names exactly, including case, and returns the first match, or nullptr when there is
// none, which callers have to check. The pointer leads into the shared list, so it must not be
// deleted.
const TDirectoryDecl* FindDirectoryDecl(const QString& className)
{
    for (const TDirectoryDecl& d : DirectoryDecls())
        if (d.Class == className)
            return &d;
    return nullptr;
}

// Turns the raw text of a field into what the cell shows, according to the column's kind. Number
// and Logical are settled first; the switch then deals with coded values and lets the remaining
// kinds through unchanged.
QString DirectoryCellText(const TDirColumn& column, const QString& fieldText)
{
    if (column.Kind == TDirColKind::Number) {
        bool ok = false;
        const double v = fieldText.trimmed().toDouble(&ok);
        return ok ? LocaleNumber(v, column.Decimals) : fieldText;
    }
    if (column.Kind == TDirColKind::Logical) {
        const QString t = fieldText.trimmed().toLower();
        // "True" in any case and any non-zero number, such as "-1", become "1". Text that can't be
        // parsed converts to 0 and so becomes "0", as does an empty field.
        return t == QLatin1String("true") || (t.toDouble() != 0 && !t.isEmpty()) ? QStringLiteral("1")
                                                                                 : QStringLiteral("0");
    }
    switch (column.Kind) {
    case TDirColKind::Coded:
    case TDirColKind::NetworkKind: {
        bool ok = false;
        const double v = fieldText.trimmed().toDouble(&ok);
        // The code is parsed as a real number so that "2.0" is accepted as 2. A fractional value
        // such as "1.5" is cut to 1, differs from the original and gives an empty cell instead of
        // a wrong name.
        const int code = static_cast<int>(v);
        if (!ok || code != v)
            return {};
        // With three codes only 0 to 2 are valid; a code of 3 or -1 yields an empty string and
        // never indexes outside the list.
        if (column.Kind == TDirColKind::Coded)
            return code >= 0 && code < column.Codes.size() ? column.Codes[code] : QString();
        return code >= 0 && code < static_cast<int>(NetworkKindCaps.size()) ? NetworkKindCaps[code] : QString();
    }
    default:
        return fieldText;
    }
}

// Prepares an empty grid: firstRow is both the number of fixed rows and the index of the first
// data row, so the same value must later go to EmptyDirectoryGrid and FillDirectoryGrid.
void SetUpDirectoryGrid(TXSGridPro& g, const QList<TDirColumn>& columns, int firstRow, bool captions, bool banded)
{
    const int cols = static_cast<int>(columns.size());
    g.SetColCount(cols);
    g.SetFixedRows(firstRow);
    // The flags are added to the options already set, so what the grid had before is kept.
    g.SetGridOptions(g.GridOptions() | goRowSelect | goColSizing);
    QStringList texts;
    for (int c = 0; c < cols; ++c) {
        const TDirColumn& col = columns[c];
        // Hidden columns add their caption too; skipping them would shift every later caption to
        // the wrong column.
        texts << col.Caption;
        g.ColAttr(c)->SetVisible(col.Kind != TDirColKind::Hidden);
        if (col.Kind != TDirColKind::Hidden)
            g.SetColWidths(c, col.Width);
        if (col.Right)
            g.ColAttr(c)->SetAlignment(calRight);
        // Logical cells receive the "1" or "0" made by DirectoryCellText. Centring comes after the
        // Right check and therefore wins when both apply.
        if (col.Kind == TDirColKind::Logical) {
            g.ColAttr(c)->SetColType(ctLogical);
            g.ColAttr(c)->SetAlignment(calCenter);
        }
    }
    if (captions) {
        g.SetCaptions(texts);
    } else {
        g.SetCaptionHeight(0);
        g.TopPanel->hide();
    }
    // With a fixed row present, row 0 is only a thin strip; the column texts are set through
    // SetCaptions, not written into its cells.
    if (firstRow > 0)
        g.SetRowHeights(0, 3);
    if (banded)
        g.SetBGLine({true, clInfoBk, true, 2});
    // One row beyond the fixed ones always remains, so the grid has a data row even before
    // anything is loaded.
    g.SetRowCount(firstRow + 1);
}

// Shrinks the grid to a single data row and blanks it, since the row that survives would otherwise
// still show its old text. An empty directory and one with a single record thus have the same row
// count; the result of FillDirectoryGrid tells them apart.
void EmptyDirectoryGrid(TXSGridPro& g, int firstRow)
{
    g.SetRowCount(firstRow + 1);
    for (int c = 0; c < g.ColCount(); ++c)
        g.SetCells(c, firstRow, QString());
}

QString FieldCellText(const TDirColumn& column, const TField& field)
{
    // A real number shown as text follows the user's locale, as every number on the screen.
    const TValueType type = field.DataType();
    // Only non-null real values in Text columns take this path. Number columns are left to
    // DirectoryCellText, which applies their Decimals, and a null goes on as the field's own
    // string.
    if (column.Kind == TDirColKind::Text && (type == TValueType::Single || type == TValueType::Double) &&
        !field.IsNull())
        return LocaleGeneral(field.AsFloat());
    return DirectoryCellText(column, field.AsString());
}

// Loads the grid and returns the number of records written. The caller has to pair method with the
// dataset that belongs to it, as nothing here links the two. After success the dataset stays open
// on return; after an exception it is closed.
int FillDirectoryGrid(TXSGridPro& g, int firstRow, const QList<TDirColumn>& columns, TClientDataSet& ds,
    const QString& method, const TArgs& args)
{
    // Clearing comes before the call, so if the call fails the user sees a blank row and not the
    // previous records.
    EmptyDirectoryGrid(g, firstRow);
    ds.Close();
    int row = firstRow;
    try {
        // The call is made while the dataset is closed, and Open follows it; opening first would
        // show records from before the call.
        RequireDataModule()->SConnection1->Call(method, args);
        ds.Open();
        ds.First();
        // Fields are looked up once, before the loop, not again for each record. A computed column
        // gets a nullptr placeholder to keep fields and columns aligned by index; the loop tests
        // Compute first and so never dereferences it.
        QList<TField*> fields;
        for (const TDirColumn& col : columns)
            fields << (col.Compute ? nullptr : ds.FieldByName(col.Field));
        for (; !ds.Eof(); ds.Next()) {
            // The first record takes the emptied row; each further one a new row below.
            if (row >= g.RowCount())
                g.SetRowCount(row + 1);
            QStringList texts;
            for (int c = 0; c < columns.size(); ++c)
                texts << (columns[c].Compute ? columns[c].Compute(ds) : FieldCellText(columns[c], *fields[c]));
            g.SetRows(row, texts);
            ++row;
        }
    } catch (...) {
        // Closes the dataset and passes the same exception on. Rows already written stay in the
        // grid.
        ds.Close();
        throw;
    }
    // With firstRow 1 and three records, rows 1 to 3 are filled, row ends at 4 and the result is
    // 3. Without records it is 0, although one blank row is visible.
    return row - firstRow;
}

// Puts the cursor back after a reload that may have left fewer rows. If row 5 was current and 5
// rows remain, the last index, 4, is selected. Only the upper end is limited, so row must not be
// negative.
void RestoreDirectoryRow(TXSGridPro& g, int row)
{
    g.SetRow(std::min(row, g.RowCount() - 1));
}

// Builds a two-level header from labels in a grid layout, with group captions in row 0 and
// sub-captions in row 1. The panel belongs to parent, and the labels to the panel. Column widths
// of the data grid are not consulted here.
QWidget* DirectoryHeaderPanel(const QList<TDirHeader>& header, QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("HeaderPanel"));
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(2, 0, 2, 0);
    int col = 0;
    for (const TDirHeader& h : header) {
        // A group without sub-captions still takes one column; a span of 0 would put the next
        // group in the same place.
        const int span = std::max<int>(1, static_cast<int>(h.Under.size()));
        auto* top = new QLabel(h.Caption, panel);
        top->setWordWrap(true);
        top->setAlignment(Qt::AlignCenter);
        // A caption with nothing under it stretches over both rows, so it lines up with the
        // two-level groups beside it.
        g->addWidget(top, 0, col, h.Under.isEmpty() ? 2 : 1, span);
        for (int i = 0; i < h.Under.size(); ++i) {
            auto* under = new QLabel(h.Under[i], panel);
            under->setAlignment(Qt::AlignCenter);
            g->addWidget(under, 1, col + i);
        }
        // Moves on by the width of the group. For the periods window, "Период" spans columns 0 and
        // 1 with "с" and "по" beneath it, and "Цвет" then starts at column 2.
        col += span;
    }
    return panel;
}
