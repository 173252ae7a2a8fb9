/*
 * Turns server rows into the texts, colours and two-level tree of a result window. A row reader
 * feeds a declaration's Fill, whose record lands in TResTreeModel; columns and colour rules then
 * read it back by node number whenever a view asks. A node number is an index into the model's
 * parallel arrays and also the internal id of its QModelIndex, so sorting moves rows but never
 * renumbers nodes. The model keeps only a reference to its declaration, which must outlive it. The
 * heat unit and the loss limits are read from ParamSet at the time of use.
 */
#include "calc/results/ResultTable.h"

#include "platform/core/LocaleNumber.h"
#include "platform/ui/Captions.h"
#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QFont>
#include <QLocale>

#include <algorithm>
#include <cstring>

namespace {

// Index into the EdIzm arrays; a setting other than 1 counts as 0, so the index stays within the
// first two entries.
int HeatUnit()
{
    return ParamSet.Tables.EdIzm == 1 ? 1 : 0;
}

} // namespace

QString FormatResValue(double v, const char* format)
{
    // Formats are compared by content, not by pointer. This one must be caught before
    // LocalePrintf, since to printf "%n" is no number format but an order to store a count.
    if (std::strcmp(format, ResFmt::N) == 0)
        return QLocale().toString(v, 'f', 2);
    // The general form to the digits a measured quantity carries: fifteen would fit no column.
    if (std::strcmp(format, ResFmt::General) == 0)
        return LocaleRounded(v);
    // "heat" is a key rather than a printf format, so it is exchanged for the format of the user's
    // unit first.
    const char* f = std::strcmp(format, ResFmt::Heat) == 0 ? EdIzmFormats[size_t(HeatUnit())] : format;
    return LocalePrintf(f, v).trimmed();
}

QString ResText(const QString& declared)
{
    if (!declared.contains(QLatin1Char('{')))
        return BreakableCaption(declared);
    // The placeholders are filled in after the word breaks are handled, so unit and diameter
    // captions go in exactly as they are stored.
    QString r = BreakableCaption(declared);
    r.replace(QStringLiteral("{unit}"), EdIzmCaps[size_t(HeatUnit())]);
    const int kind = ParamSet.Tables.IspDiam;
    // A diameter kind outside the caption list leaves the title without a kind instead of indexing
    // past the end.
    r.replace(QStringLiteral("{diam}"),
        QStringLiteral("Диаметр, мм ") +
            (kind >= 0 && kind < int(IspDiamCaps.size()) ? IspDiamCaps[size_t(kind)] : QString()));
    return r;
}

QString ResConsumerName(const TResRowReader& r)
{
    // With a noting reader the code reads as empty, so the address fields below are read and noted
    // as well.
    const QString cod = r.S("Cod");
    if (!cod.isEmpty())
        return cod;
    return MakeAddressCaption(r.S("StreetCap").trimmed(), r.S("Number").trimmed(), r.S("Block").trimmed(),
        r.S("Structure").trimmed(), r.S("VvodNumber").trimmed());
}

// Tells the typed readers whether to return their empty value. True means a noting reader, whose
// fDs is null, so this check has to come before any use of the data set.
bool TResRowReader::Noted(const char* field) const
{
    if (!fRead)
        return false;
    const QString name = QLatin1String(field);
    // A field read twice, or in another letter case, is listed once, at the place of its first
    // reading.
    if (!fRead->contains(name, Qt::CaseInsensitive))
        fRead->append(name);
    return true;
}

double TResRowReader::D(const char* field) const
{
    return Noted(field) ? 0.0 : fDs->FieldByName(QLatin1String(field))->AsFloat();
}

int TResRowReader::I(const char* field) const
{
    return Noted(field) ? 0 : fDs->FieldByName(QLatin1String(field))->AsInteger();
}

bool TResRowReader::B(const char* field) const
{
    return Noted(field) ? false : fDs->FieldByName(QLatin1String(field))->AsBoolean();
}

QString TResRowReader::S(const char* field) const
{
    return Noted(field) ? QString() : fDs->FieldByName(QLatin1String(field))->AsString();
}

// Runs the declaration's own Fill and Mark against a noting reader, so the field list follows from
// what they read. They see only zeros, false and empty texts: a field read behind a condition that
// fails for these is not listed. Neither may call DataSet() here, as there is none.
QStringList ResQueryFields(const TResTableDecl& d, int variant)
{
    QStringList read;
    const TResRowReader r(read);
    r.I(d.IdField.toLatin1().constData());
    r.I("Tip");
    if (d.ZeroFlowField)
        r.D(d.ZeroFlowField);
    TResNode n;
    // At least one number, so that Fill gets a valid pointer even from a table without values.
    std::vector<double> v(size_t(std::max(d.ValueCount, 1)));
    if (d.Fill)
        d.Fill(r, n, v.data(), variant);
    if (d.Mark)
        d.Mark(r, 0);
    return read;
}

// Uses the same index as the unit's format and caption, so the three always agree.
double TResRowReader::HeatFactor()
{
    return EdIzmKoefs[size_t(HeatUnit())];
}

TResColumn ResCapColumn(const QString& header, int width)
{
    return {header, width, Qt::AlignLeft | Qt::AlignVCenter,
        [](const TResTreeModel& m, int node) { return m.Node(node).Cap; }, false, -1};
}

TResColumn ResCap2Column(const QString& header, int width)
{
    return {header, width, Qt::AlignLeft | Qt::AlignVCenter,
        [](const TResTreeModel& m, int node) { return m.Node(node).Cap2; }, false, -2};
}

// The value index doubles as the sort key, so a header click sorts by the number and not by its
// text. The format pointer is kept in the lambda and must stay valid as long as the column does.
TResColumn ResValueColumn(const QString& header, int width, int value, const char* format, Qt::Alignment align)
{
    return {header, width, align,
        [value, format](const TResTreeModel& m, int node) { return FormatResValue(m.Value(node, value), format); },
        false, value};
}

TResColourRule ResCoefColours(int value, int coefColumn)
{
    return [value, coefColumn](const TResTreeModel& m, int node, int col) -> std::optional<QColor> {
        if (m.Node(node).isIstok)
            return QColor(Qt::white);
        // An empty coefficient cell means there is no coefficient, whatever number the record
        // holds; it counts as 0 and ends in the grey below.
        const double k = m.CellText(node, coefColumn).isEmpty() ? 0 : m.Value(node, value);
        if (k > 1)
            return QColor(247, 212, 212);
        // Exactly 1 is the only value painted in two shades, the coefficient's own column standing
        // out from the rest of the row.
        if (k == 1)
            return col == coefColumn ? QColor(190, 215, 200) : QColor(210, 255, 235);
        if (k > 0)
            return QColor(180, 230, 255);
        return QColor(200, 200, 200);
    };
}

QColor ResLossClassColour(int cls)
{
    static const QColor kClasses[] = {
        QColor(166, 211, 255), QColor(152, 238, 196), QColor(248, 176, 176), QColor(222, 190, 84)};
    // Classes outside 0 to 3 take the nearest end's colour, so 7 is painted as 3.
    return kClasses[std::clamp(cls, 0, 3)];
}

QColor ResLegendColour(int entry)
{
    if (entry == kResLegendZeroFlow)
        return kResZeroFlowColour;
    if (entry == kResLegendClosed)
        return kResClosedColour;
    return ResLossClassColour(entry);
}

// Expects ascending limits. With 10, 20 and 30, a loss of 20 gives class 1, 20.5 gives class 2 and
// 31 gives class 3.
int ResLossClass(double x, double lim0, double lim1, double lim2)
{
    if (x <= lim0)
        return 0;
    if (x <= lim1)
        return 1;
    if (x <= lim2)
        return 2;
    return 3;
}

TResColourRule ResLossClassColours(int lossP, int lossO, int flowP, int flowO, int stepP, int stepO)
{
    return [=](const TResTreeModel& m, int node, int) -> std::optional<QColor> {
        const TResNode& n = m.Node(node);
        if (n.isIstok)
            return std::nullopt;
        // A negative index says the table has no such value; it reads as 0 rather than reaching
        // outside the record.
        const auto v = [&](int i) { return i < 0 ? 0.0 : m.Value(node, i); };
        // Closed is tested before zero flow, so a closed section without flow is grey and not
        // blue.
        if (n.Id2D == 0 || v(stepP) == 1 || (stepO >= 0 && v(stepO) == 1))
            return ResLegendColour(kResLegendClosed);
        // With two flows both must be nonzero; a single zero is enough for the zero-flow colour.
        const bool flows = v(flowP) != 0 && (flowO < 0 || v(flowO) != 0);
        if (!flows)
            return ResLegendColour(kResLegendZeroFlow);
        const double x = lossO < 0 ? v(lossP) : std::max(v(lossP), v(lossO));
        // The limits are read on each call, so changed limits show at the next repaint without a
        // rebuild.
        return ResLegendColour(ResLossClass(x, ParamSet.UdPot0, ParamSet.UdPot1, ParamSet.UdPot2));
    };
}

TResColourRule ResMarkColours()
{
    return [](const TResTreeModel& m, int node, int) -> std::optional<QColor> {
        return m.Node(node).isMark ? QColor(243, 223, 180) : QColor(Qt::white);
    };
}

// ---------------------------------------------------------------------------------------------
// The tree model

TResTreeModel::TResTreeModel(const TResTableDecl& decl, QObject* parent) : QAbstractItemModel(parent), fDecl(decl) {}

// Clear, AddSource, AddRow and DropLastRow send no signals of their own, so changes to a model in
// use belong between this and EndBuild.
void TResTreeModel::BeginBuild()
{
    beginResetModel();
}

void TResTreeModel::EndBuild()
{
    endResetModel();
}

// The arrays are indexed by the same node and slot numbers, so they are emptied together. Node
// numbers held from before are void afterwards.
void TResTreeModel::Clear()
{
    fNodes.clear();
    fValues.clear();
    fTop.clear();
    fChildren.clear();
    fSlot.clear();
    fRow.clear();
}

// Appends a node to all parallel arrays and opens an empty child list, whose position goes into
// fSlot. The returned number stays valid until Clear.
int TResTreeModel::AddSource(int id, const QString& caption)
{
    const int node = int(fNodes.size());
    TResNode n;
    n.Id = id;
    n.Id2D = id;
    n.isIstok = true;
    n.Cap = caption;
    fNodes.push_back(std::move(n));
    fValues.resize(fValues.size() + size_t(fDecl.ValueCount));
    fSlot.push_back(int(fChildren.size()));
    fRow.push_back(int(fTop.size()));
    fTop.push_back(node);
    fChildren.emplace_back();
    return node;
}

// The source must be a node from AddSource: result rows have slot -1 and no child list. Growing
// the arrays can move them, so references from Node() and pointers from Values() taken earlier
// must not be used after this call.
int TResTreeModel::AddRow(int source)
{
    const int node = int(fNodes.size());
    TResNode n;
    n.Parent = source;
    fNodes.push_back(std::move(n));
    fValues.resize(fValues.size() + size_t(fDecl.ValueCount));
    fSlot.push_back(-1);
    std::vector<int>& kids = fChildren[size_t(fSlot[size_t(source)])];
    // The row number is the list's size before the push, so the first child gets row 0.
    fRow.push_back(int(kids.size()));
    kids.push_back(node);
    return node;
}

void TResTreeModel::Reserve(int source, int rows)
{
    // Growing at least twofold, so that many small sources one after another still cost no
    // more than the growth row by row would.
    const auto room = [more = size_t(std::max(rows, 0))](auto& v, size_t per = 1) {
        const size_t need = v.size() + more * per;
        // With 90 elements in a capacity of 100, 20 more need 110, and 200 are reserved.
        if (need > v.capacity())
            v.reserve(std::max(need, 2 * v.capacity()));
    };
    room(fNodes);
    room(fValues, size_t(fDecl.ValueCount));
    room(fSlot);
    room(fRow);
    room(fChildren[size_t(fSlot[size_t(source)])]);
}

// Undoes the latest AddRow and must be given that row's source. Another source would lose a child
// while the node removed is still listed under its own. It also has to come before any SortBy,
// which may move the row from the end of the list.
void TResTreeModel::DropLastRow(int source)
{
    fChildren[size_t(fSlot[size_t(source)])].pop_back();
    fNodes.pop_back();
    fValues.resize(fValues.size() - size_t(fDecl.ValueCount));
    fSlot.pop_back();
    fRow.pop_back();
}

// Follows fTop and the child lists, so the order is the sorted one as shown, not the order of node
// numbers.
std::vector<int> TResTreeModel::TreeOrder() const
{
    std::vector<int> r;
    r.reserve(fNodes.size());
    for (int top : fTop) {
        r.push_back(top);
        const std::vector<int>& kids = fChildren[size_t(fSlot[size_t(top)])];
        r.insert(r.end(), kids.begin(), kids.end());
    }
    return r;
}

int TResTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? int(index.internalId()) : -1;
}

// A node out of range, such as the parent -1 of a source row, gives the invalid index, which Qt
// takes as the root.
QModelIndex TResTreeModel::IndexOf(int node, int column) const
{
    if (node < 0 || node >= int(fNodes.size()))
        return {};
    return createIndex(fRow[size_t(node)], column, quintptr(node));
}

QString TResTreeModel::CellText(int node, int col) const
{
    const TResNode& n = fNodes[size_t(node)];
    if (col < 0 || col >= int(fDecl.Columns.size()))
        return {};
    // The caption stands in column 0 even when that column is not declared OnSource.
    if (n.isIstok && col == 0)
        return n.Cap;
    const TResColumn& c = fDecl.Columns[col];
    if (n.isIstok && !c.OnSource)
        return {};
    return c.Text ? c.Text(*this, node) : QString();
}

// Reorders only the lists of node numbers and their row numbers; records and values stay where
// they are. Views keep their selection and expanded rows because the persistent indexes are moved
// along.
void TResTreeModel::SortBy(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= int(fDecl.Columns.size()))
        return;
    const int key = fDecl.Columns[column].SortKey;
    const bool up = order == Qt::AscendingOrder;
    // A strict order on each key kind; std::stable_sort keeps equal keys in their order.
    const auto less = [&](int a, int b) {
        if (key < 0) {
            const TResNode& x = fNodes[size_t(a)];
            const TResNode& y = fNodes[size_t(b)];
            const int c = key == -1 ? x.Cap.localeAwareCompare(y.Cap) : x.Cap2.localeAwareCompare(y.Cap2);
            // Descending order swaps the comparison rather than negating it: a negated less would
            // call equal keys less than each other, which std::stable_sort does not allow.
            return up ? c < 0 : c > 0;
        }
        const double x = Value(a, key), y = Value(b, key);
        return up ? x < y : x > y;
    };
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> nodes;
    // The nodes are noted before sorting, because the rows inside these indexes are out of date
    // afterwards.
    for (const QModelIndex& i : before)
        nodes.push_back(NodeOf(i));
    std::stable_sort(fTop.begin(), fTop.end(), less);
    // fRow must match the new positions before IndexOf is used below, as it takes the row from
    // there.
    for (size_t i = 0; i < fTop.size(); ++i)
        fRow[size_t(fTop[i])] = int(i);
    for (std::vector<int>& kids : fChildren) {
        std::stable_sort(kids.begin(), kids.end(), less);
        for (size_t i = 0; i < kids.size(); ++i)
            fRow[size_t(kids[i])] = int(i);
    }
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(IndexOf(nodes[size_t(i)], before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

// Stores the node number in the index, which is how NodeOf, data and parent find the record again.
// Rows past the end give an invalid index.
QModelIndex TResTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    if (!parent.isValid())
        return row < int(fTop.size()) ? createIndex(row, column, quintptr(fTop[size_t(row)])) : QModelIndex();
    const int p = NodeOf(parent);
    // The tree has two levels; a result row has no children and no slot to look up.
    if (!fNodes[size_t(p)].isIstok)
        return {};
    const std::vector<int>& kids = fChildren[size_t(fSlot[size_t(p)])];
    return row < int(kids.size()) ? createIndex(row, column, quintptr(kids[size_t(row)])) : QModelIndex();
}

QModelIndex TResTreeModel::parent(const QModelIndex& child) const
{
    const int node = NodeOf(child);
    if (node < 0)
        return {};
    // Column 0 by default, in line with rowCount, which gives children to that column only.
    return IndexOf(fNodes[size_t(node)].Parent);
}

int TResTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(fTop.size());
    // By Qt's convention only the first column carries children.
    if (parent.column() > 0)
        return 0;
    const int node = NodeOf(parent);
    return fNodes[size_t(node)].isIstok ? int(fChildren[size_t(fSlot[size_t(node)])].size()) : 0;
}

int TResTreeModel::columnCount(const QModelIndex&) const
{
    return int(fDecl.Columns.size());
}

QVariant TResTreeModel::data(const QModelIndex& index, int role) const
{
    const int node = NodeOf(index);
    if (node < 0)
        return {};
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // A right-aligned number stands at the cell's edge: printf's leading blanks would only
        // take the room it needs.
        if (fDecl.Columns[col].Align & Qt::AlignRight) {
            QString t = CellText(node, col);
            qsizetype b = 0;
            while (b < t.size() && t[b] == QLatin1Char(' '))
                ++b;
            // Only the leading blanks go; trailing ones stay, unlike in the tooltip.
            return b ? t.mid(b) : t;
        }
        return CellText(node, col);
    case Qt::ToolTipRole:
        return CellText(node, col).trimmed();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(fDecl.Columns[col].Align);
    case Qt::BackgroundRole:
        // A rule that returns no colour falls through to an empty value, and the view paints its
        // own background.
        if (fDecl.Colours)
            if (const std::optional<QColor> c = fDecl.Colours(*this, node, col))
                return *c;
        return {};
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    case Qt::FontRole: {
        // Source rows in bold.
        static const QFont bold = [] {
            QFont f;
            f.setBold(true);
            return f;
        }();
        return fDecl.BoldSources && fNodes[size_t(node)].isIstok ? QVariant(bold) : QVariant();
    }
    default:
        return {};
    }
}

QVariant TResTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return fDecl.HeaderPanel.isEmpty() ? ResText(fDecl.Columns[section].Header) : QString();
    // Long captions wrap in a tall header rather than being cut.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter | Qt::TextWordWrap);
    return {};
}

Qt::ItemFlags TResTreeModel::flags(const QModelIndex& index) const
{
    // Cells can be selected but not edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
