#pragma once
// The result-table engine: every result window of the calculation (consumers by their kind of
// system, pipe sections, recommended diameters) is one declaration, TResTableDecl, run by one
// window (TResultTableForm) over one tree model (TResTreeModel). A declaration says:
//   - its query: which server call fills which data set, with which code;
//   - its node record: what a row of the data set becomes (the fixed fields of TResNode and the
//     window's own numbers, a flat array of ValueCount doubles per node);
//   - its columns: the header text (the spreadsheet's too), width, alignment and the cell text;
//   - its header panel (the grouped titles above a captionless tree header), colour rule,
//     filters, totals, detail panel, show-on-scheme kind, sorting, spreadsheet layout and print.
// The tree holds the source rows at the top and the result rows under them; nothing is built
// per row beyond its record.

#include "platform/report/Report.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TClientDataSet;
class TResTreeModel;

// The fixed part of a node record; the numbers are the model's (Value()).
struct TResNode
{
    int Id = 0; // source row: the source's id; else the row's "Id"
    int Id2D = 0; // a section's id on the scheme (0 or less: inside a building)
    int Tip = -1; // a consumer's server type code (72 a CTP); -1 on source rows
    int Parent = -1; // the source row's node; -1 for a source row
    bool isIstok = false;
    bool isMark = false;
    int aType = 0; // a recommended diameter's line: 0 return, 1 supply
    QString Cap; // the name, or the start node
    QString Cap2; // the purpose, or the end node
};

// Number formats of the cells: "%n" (two decimals with thousands separators), printf formats
// with the locale's decimal separator ("%.1f", "%5.1f"), the user's heat format, and the
// general form of up to 15 significant digits.
namespace ResFmt {
inline const char* const N = "%n";
inline const char* const Heat = "heat";
inline const char* const General = "%g";
} // namespace ResFmt
QString FormatResValue(double v, const char* format);
// A declared text with the user's units filled in: "{unit}" the heat unit's caption, "{diam}"
// the diameter title of the diameter kind the results use ("Диаметр, мм внутренний"); its
// designed word breaks ("отопле- ния") become soft hyphens.
QString ResText(const QString& declared);

// What one row of the data set gives the node; values are the node's numbers.
class TResRowReader
{
public:
    explicit TResRowReader(TClientDataSet& ds) : fDs(&ds) {}
    // A reader of no row that notes the name of every field read of it (numbers read 0, texts
    // empty): what a declaration's record takes of the server's answer.
    explicit TResRowReader(QStringList& read) : fRead(&read) {}
    double D(const char* field) const;
    int I(const char* field) const;
    bool B(const char* field) const;
    QString S(const char* field) const;
    // The data set of a reader of rows.
    TClientDataSet& DataSet() const { return *fDs; }
    // The heat unit's factor (EdIzmKoefs at the user's unit).
    static double HeatFactor();

private:
    bool Noted(const char* field) const;
    TClientDataSet* fDs = nullptr;
    QStringList* fRead = nullptr;
};

// A consumer's name: its code ("Cod"), else its address from the row's address fields, each
// trimmed.
QString ResConsumerName(const TResRowReader& r);

struct TResColumn
{
    TResColumn(QString header, int width, Qt::Alignment align,
        std::function<QString(const TResTreeModel&, int node)> text, bool onSource = false, int sortKey = -1)
        : Header(std::move(header)),
          Width(width),
          Align(align),
          Text(std::move(text)),
          OnSource(onSource),
          SortKey(sortKey)
    {}
    QString Header; // as the spreadsheet's header row has it
    int Width = 50;
    Qt::Alignment Align = Qt::AlignRight | Qt::AlignVCenter;
    // The text of a result row; source rows show Cap in column 0 and, with OnSource, this too.
    std::function<QString(const TResTreeModel&, int node)> Text;
    bool OnSource = false;
    // What a header click sorts by (Sortable tables): -1 Cap, -2 Cap2, else a value index.
    int SortKey = -1;
};

// Column helpers: a node's name or start node, its purpose or end node, a number of the record.
TResColumn ResCapColumn(const QString& header, int width);
TResColumn ResCap2Column(const QString& header, int width);
TResColumn ResValueColumn(const QString& header, int width, int value, const char* format,
    Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter);

// A title of the header panel over columns First..First+Subs.size()-1 (one column when Subs is
// empty); the same groups title the printed column header.
struct TResHeaderGroup
{
    TResHeaderGroup(QString title, int first, QStringList subs = {})
        : Title(std::move(title)), First(first), Subs(std::move(subs))
    {}
    QString Title;
    int First = 0;
    QStringList Subs;
};

// The colour of a cell (none: the tree's own).
using TResColourRule = std::function<std::optional<QColor>(const TResTreeModel&, int node, int col)>;
// Consumers by the misregulation coefficient of a value (its column coef).
TResColourRule ResCoefColours(int value, int coefColumn);
// Pipe sections by the class of their specific loss (the larger of two values), grey when
// closed or inside a building, the zero-flow colour when a flow is 0.
TResColourRule ResLossClassColours(int lossP, int lossO, int flowP, int flowO, int stepP, int stepO);
// Marked rows in the colour of deviating diameters, the others white.
TResColourRule ResMarkColours();

// The colours of the specific-loss classes 0 to 3, zero flow and closed, as the tables paint them.
QColor ResLossClassColour(int cls);
inline const QColor kResZeroFlowColour(0, 121, 242);
inline const QColor kResClosedColour(200, 200, 200);
// The entries of the pipe tables' legend in its order: the four classes, zero flow, closed.
inline constexpr int kResLegendEntries = 6;
inline constexpr int kResLegendZeroFlow = 4;
inline constexpr int kResLegendClosed = 5;
// The colour of a legend entry: the very colour the rows of that entry are painted in, so that
// the legend reads the rows as they are.
QColor ResLegendColour(int entry);
// The class of a specific loss by the limits (a value on a limit belongs to the lower class).
int ResLossClass(double x, double lim0, double lim1, double lim2);

struct TResTotal
{
    QString Name; // the label's object name (RasR, NagrP, …)
    int Value = 0;
    const char* Format = ResFmt::N;
    int Col = 0; // the tree column it sums (where the print's summary puts it)
};

// The detail panel beside the tree (combined hot-water and heating tables): group boxes of
// lines, each a caption and labelled values of the focused node.
struct TResDetailValue
{
    QString Label; // "план:", "Расчет"
    int Value = 0;
    const char* Format = "%.1f";
    QString Name; // object name of the value's label
};
struct TResDetailLine
{
    QString Caption;
    QList<TResDetailValue> Values;
};
struct TResDetailGroup
{
    TResDetailGroup(QString title, QString name, QList<TResDetailLine> lines, bool unitInTitle = false)
        : Title(std::move(title)), Name(std::move(name)), Lines(std::move(lines)), UnitInTitle(unitInTitle)
    {}
    QString Title;
    QString Name;
    QList<TResDetailLine> Lines;
    bool UnitInTitle = false; // the heat unit's caption follows the title
};

// A spreadsheet column beyond the tree's (a value of the record in a format).
struct TResSheetExtra
{
    QString Header;
    int Value = 0;
    const char* Format = "%.1f";
};

struct TResSheetDecl
{
    bool TreeCaptions = false; // the tree's header captions, as the tree export writes them
    QStringList Headers; // else these
    QList<int> Fit {0};
    QList<int> DropMinus; // columns whose minus sign is not written
    int RawFrom = -1; // columns from here on go to the cell writer as shown, untrimmed
    QList<TResSheetExtra> Extra;
    bool ExtraOnSources = false;
};

struct TResPrintDecl
{
    QString Title = QStringLiteral("Результаты гидравлического расчета");
    QString Preview; // the preview window's caption
    QString Second; // the title's second line
    bool Landscape = true;
    bool WithTime = false; // the print date with the time
    QList<int> Columns; // the tree's columns printed, in order; widths follow the tree's
    QList<TResHeaderGroup> Header; // First indexes Columns
    bool HeaderBold = false; // the column titles in bold
    bool NameHeaderLeft = false; // the first column's title left-aligned
    bool NameHeaderBold = false; // the first column's title in bold, whatever the others
    bool Summary = false; // the totals as the window shows them
    bool SummaryLoadsOnly = false; // of them the heat loads alone
    bool SourceBarOnly = false; // a source row prints its caption alone
    QRgb SourceFill = qRgb(240, 240, 240);
    bool ContourLine = false; // a line with the active contour's path
    // Lines of additional information under a result row (the combined tables).
    std::function<QStringList(const TResTreeModel&, int node)> Additional;
    bool AdditionalOnSources = false;
};

enum class TResQuery {
    Consumers, // DoQuery(0, …, code) into cdsPotrSystem
    Pipes, // DoQuery(internal, …, diameter kind, code) into cdsSchema
    PipesOneSource, // the same for the active source alone, never internal
    DiamHeat, // GetDiamProekt into cdsDop
    DiamWater, // GetDiamProektHVS into cdsDop
    Drossel, // ResDrossel(var network, var source, code) into cdsSpisok
};

// How a table passes ResDrossel its code.
enum class TResCodeArg { Value, Byte, RefInt };

// The choice of the kind of system a table lists, each item with its server code, the access
// rule its data falls under and its print's system label (also the preview's caption).
struct TResSystemChoice
{
    // A radio group: an item is enabled while the user has access to its rule, and showing
    // chooses by the network's kind (Base 0 the first item, else the second) whatever the
    // rules. Else a drop-down list: showing chooses the second item without access to the
    // first's rule, and a choice without access to its rule turns to the other item.
    bool Radio = false;
    QString Name; // SysCBox, SystemsRG
    QString Caption; // the group's title or the list's label
    QStringList Items;
    QList<int> Codes;
    QStringList Rules;
    QStringList PrintLabels;
};

enum class TResShow { Consumer, ConsumerOrCTP, Pipe, PipeOrMessage };

struct TResTableDecl
{
    const char* ClassName = "";
    QString Caption; // the window's caption; a variant's from the main window
    QString FillCaption; // set by every fill when not empty
    int Width = 800; // outer width, fixed unless Resizable
    bool Resizable = false; // the window's width follows the user
    int MinWidth = 0; // a resizable window's least width (0: Width)
    bool ResizableColumns = false; // the user drags the header's column borders
    bool IconButtons = false; // the bottom panel's buttons show glyphs, their captions as hints
    QString ShowHint = QStringLiteral("Показать на схеме текущий элемент");
    QString RefreshHint = QStringLiteral("Обновить данные");
    QString PrintHint = QStringLiteral("Распечатать данные");
    int MinHeight = 300;
    bool AppWindow = true; // a task-bar button of its own
    bool Monitor = true; // placed on ParamSet.WindMonitors.Res
    bool StayOnTop = true; // there on top of the others with stRes

    TResQuery Query = TResQuery::Consumers;
    int Code = 0;
    int Code2 = 0; // the second variant's code (Tag 2)
    bool FillOnShow = true; // else the main window fills it (variants)
    QString IdField = QStringLiteral("Id"); // a consumer's id ("IdObj")
    const char* ZeroFlowField = nullptr; // "Без нулевых расходов" on this field
    bool FedOption = true; // "Питаемые источники"
    bool InternalOption = false; // "Внутренние трубопроводы"
    bool DeviationOption = false; // "Отклонение (%)"
    bool ReplaceButton = false; // "Заменить…"
    bool Search = true;

    int ValueCount = 0;
    // The node's fields and numbers from the current row; variant is the window's Tag.
    std::function<void(const TResRowReader&, TResNode&, double* v, int variant)> Fill;
    // Marking by the deviation (percent; negative: none).
    std::function<bool(const TResRowReader&, double deviation)> Mark;

    QList<TResColumn> Columns;
    QList<TResHeaderGroup> HeaderPanel; // empty: the tree's own header captions
    int HeaderHeight = 12;
    double HeaderPointSize = 0; // the tree header's font size (0: the tree's own)
    QString UnitLabel; // the name of the label that shows the heat unit (Edinica)
    TResColourRule Colours;
    bool BoldSources = true;
    bool Sortable = false;
    bool LossLegend = false;
    QList<TResTotal> Totals;
    int SumOnSource = -1; // a value the source row sums over its rows
    QList<TResDetailGroup> Detail;
    TResShow Show = TResShow::ConsumerOrCTP;
    TResCodeArg CodeArg = TResCodeArg::Value;
    QList<TResSystemChoice> Choice; // none or one
    bool UnderlineFocus = false; // the focused row's text underlined
    QString TreeName; // the tree's object name when the table's own
    TResSheetDecl Sheet;
    TResPrintDecl Print;
    // Print captions per variant (Tag 2), when they differ.
    QString Preview2, Second2;
};

// The fields of the server's answer a consumer table reads in its variant: its id and type, the
// zero-flow filter's field and whatever its record takes. The window asks the server for these
// alone.
QStringList ResQueryFields(const TResTableDecl& d, int variant);

// Every result table, in the order of the "Результаты" menu.
const QList<TResTableDecl>& ResTableDecls();
// The throttle-device tables (DrosselTables.cpp).
QList<TResTableDecl> DrosselTableDecls();
const TResTableDecl* FindResTableDecl(const QString& className);

class TResTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TResTreeModel(const TResTableDecl& decl, QObject* parent = nullptr);

    const TResTableDecl& Decl() const { return fDecl; }

    // Building: Clear, then sources and their rows; EndBuild announces the new tree.
    void Clear();
    int AddSource(int id, const QString& caption);
    // A new result row under the source; its numbers start at 0.
    int AddRow(int source);
    // Room for that many more rows under the source, taken at once rather than row by row.
    void Reserve(int source, int rows);
    TResNode& Node(int node) { return fNodes[size_t(node)]; }
    const TResNode& Node(int node) const { return fNodes[size_t(node)]; }
    double* Values(int node) { return fValues.data() + size_t(node) * size_t(fDecl.ValueCount); }
    double Value(int node, int v) const { return fValues[size_t(node) * size_t(fDecl.ValueCount) + size_t(v)]; }
    // Removes the last row (a row the filters refuse after its fill).
    void DropLastRow(int source);
    void BeginBuild();
    void EndBuild();

    int NodeCount() const { return int(fNodes.size()); }
    int SourceCount() const { return int(fTop.size()); }
    // Every node in tree order (a source row, then its rows), collapsed ones included.
    std::vector<int> TreeOrder() const;
    int NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(int node, int column = 0) const;
    // The cell's text as the tree shows it.
    QString CellText(int node, int col) const;

    // Sorts the source rows among themselves and the rows under each source by a column's key;
    // stable, so equal keys keep their order.
    void SortBy(int column, Qt::SortOrder order);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const TResTableDecl& fDecl;
    std::vector<TResNode> fNodes;
    std::vector<double> fValues;
    std::vector<int> fTop; // the source rows' nodes in the shown order
    std::vector<std::vector<int>> fChildren; // per source row (by its place in fSourceSlot)
    std::vector<int> fSlot; // node -> its source slot (source rows only)
    std::vector<int> fRow; // node -> its row under its parent
};
