/*
 * Keeps the rows of a source-data grid as a two-level tree and answers the views' questions about
 * it. fTop owns the top rows and each group owns its data rows; an index carries the address of
 * its row, from which RowOf and parent work. Columns are set first, since SetColumns drops the
 * rows; a fill then adds groups with their children and the totals row last, which
 * CalcColumnTotals relies on. Marking and sorting work on the rows in place and then signal the
 * views.
 */
#include "sourcedata/grids/IshTreeModel.h"

#include "shell/ParamSet.h"

#include <QColor>

#include <algorithm>

namespace {

// Red sits in the lowest byte, the reverse of Qt's own packed order: 12441830 is 0xBDD8E6 and
// gives red 230, green 216, blue 189.
QColor FromBgr(unsigned bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

bool IsTotals(const TIshRow& r)
{
    return r.Parent == nullptr && r.Node.isKont && r.Node.ParId == -1;
}

} // namespace

TIshTreeModel::TIshTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

QColor TIshTreeModel::GroupColor()
{
    return FromBgr(12441830);
}
QColor TIshTreeModel::MarkedColor()
{
    return FromBgr(16775914);
}
QColor TIshTreeModel::ReadOnlyColor()
{
    return FromBgr(14672893);
}

// Cell values are stored by column position, so the old rows cannot outlive their columns and go
// with them; the grid must be filled again afterwards.
void TIshTreeModel::SetColumns(const TColsArr& cols)
{
    beginResetModel();
    fTop.clear();
    fCols = cols;
    // Nozzle and washer diameters show to the settings' decimals (read as the cell is shown,
    // so that a change of the settings shows at once); which columns hold them is told here
    // once, not for every painted cell.
    fDiameterKind.assign(fCols.size(), TDiameter::None);
    for (size_t i = 0; i < fCols.size(); ++i) {
        if (fCols[i].Field == QLatin1String("Soplo"))
            fDiameterKind[i] = TDiameter::Nozzle;
        else if (fCols[i].Field == QLatin1String("Diam") && fCols[i].ColCap.contains(QStringLiteral("шайб")))
            fDiameterKind[i] = TDiameter::Washer;
    }
    endResetModel();
}

// Opens a model reset that stays open until EndFill, so the two calls must come in pairs. While
// fFilling is set, DeleteEmptyGroupNodes and CalcColumnTotals send no signals of their own.
void TIshTreeModel::BeginFill()
{
    beginResetModel();
    fFilling = true;
    fTop.clear();
}

// The returned pointer stays good while further rows are added, because the vector moves only the
// owning pointers and not the rows. AddChild depends on this for its group and for Parent.
TIshRow* TIshTreeModel::AddGroup(TIshNode node)
{
    auto r = std::make_unique<TIshRow>();
    r->Node = std::move(node);
    fTop.push_back(std::move(r));
    return fTop.back().get();
}

TIshRow* TIshTreeModel::AddChild(TIshRow* group, TIshNode node)
{
    auto r = std::make_unique<TIshRow>();
    r->Node = std::move(node);
    r->Parent = group;
    group->Children.push_back(std::move(r));
    return group->Children.back().get();
}

void TIshTreeModel::EndFill()
{
    fFilling = false;
    endResetModel();
}

void TIshTreeModel::Clear()
{
    beginResetModel();
    fTop.clear();
    endResetModel();
}

TIshRow* TIshTreeModel::RowOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TIshRow*>(index.internalPointer()) : nullptr;
}

QModelIndex TIshTreeModel::IndexOf(const TIshRow* row, int column) const
{
    if (!row)
        return {};
    const auto& siblings = row->Parent ? row->Parent->Children : fTop;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == row; });
    if (it == siblings.end())
        return {};
    return createIndex(int(it - siblings.begin()), column, const_cast<TIshRow*>(row));
}

void TIshTreeModel::ForEachRow(const std::function<void(TIshRow&)>& f)
{
    for (auto& g : fTop) {
        f(*g);
        for (auto& c : g->Children)
            f(*c);
    }
}

int TIshTreeModel::DataRowCount() const
{
    int n = 0;
    for (const auto& g : fTop)
        n += int(g->Children.size());
    return n;
}

void TIshTreeModel::DeleteEmptyGroupNodes()
{
    const bool tell = !fFilling;
    if (tell)
        beginResetModel();
    // A totals row has no children either and would be erased with the empty groups, so this must
    // run before it is added.
    std::erase_if(fTop, [](const auto& g) { return g->Children.empty(); });
    if (tell)
        endResetModel();
}

// Takes the last top row as the totals row, so that row must already be there, and groups and data
// rows must hold a value for the column. Each data value is added to its group's cell and straight
// to the totals cell, not by way of the group sums.
void TIshTreeModel::CalcColumnTotals(int column)
{
    if (fTop.empty() || column < 0 || column >= int(fCols.size()))
        return;
    const TColCapField& col = fCols[size_t(column)];
    TIshRow& totals = *fTop.back();
    if (size_t(column) < totals.Node.Values.size())
        ClearTotalValue(totals.Node.Values[size_t(column)]);
    for (auto& g : fTop) {
        if (g->Node.ParId == -1)
            break;
        TTabValue& cell = g->Node.Values[size_t(column)];
        // The first group whose cell is not a number ends the work, so a text column gets no sums.
        if (cell.vType() != TFType::tpInt && cell.vType() != TFType::tpFloat)
            break;
        ClearTotalValue(cell);
        for (auto& c : g->Children) {
            AddToTotal(cell, c->Node.Values[size_t(column)], col);
            AddToTotal(totals.Node.Values[size_t(column)], c->Node.Values[size_t(column)], col);
        }
    }
    if (!fFilling && !fTop.empty())
        emit dataChanged(index(0, column), index(int(fTop.size()) - 1, column));
}

void TIshTreeModel::AllRowsChanged()
{
    if (fTop.empty())
        return;
    const int last = columnCount() - 1;
    // A dataChanged range must lie under one parent, so the top rows are reported in one signal
    // and each group's children in another.
    emit dataChanged(index(0, 0), index(int(fTop.size()) - 1, last));
    for (const auto& g : fTop)
        if (!g->Children.empty())
            emit dataChanged(IndexOf(g->Children.front().get(), 0), IndexOf(g->Children.back().get(), last));
}

void TIshTreeModel::ClearRowMarks()
{
    ForEachRow([](TIshRow& r) { r.Node.isSel = false; });
    AllRowsChanged();
}

int TIshTreeModel::MarkEqualRows(const TIshRow* focused, int column)
{
    if (!focused || column < 0 || column >= int(fCols.size()))
        return 0;
    const TTabValue ref = focused->Node.Values[size_t(column)];
    const TFType type = fCols[size_t(column)].fType;
    int n = 0;
    // Each data row's mark is set afresh, so marks from an earlier value do not linger; group rows
    // are passed over and keep their flag.
    ForEachRow([&](TIshRow& r) {
        if (r.Node.isKont)
            return;
        r.Node.isSel = TabValuesEqual(ref, r.Node.Values[size_t(column)], type);
        n += r.Node.isSel ? 1 : 0;
    });
    AllRowsChanged();
    return n;
}

void TIshTreeModel::SortRows(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= int(fCols.size()) || fTop.empty())
        return;
    const TFType type = fCols[size_t(column)].fType;
    const auto less = [&](const std::unique_ptr<TIshRow>& a, const std::unique_ptr<TIshRow>& b) {
        const int c = CompareTabValues(a->Node.Values[size_t(column)], b->Node.Values[size_t(column)], type);
        // Descending order swaps the test instead of negating the result, so equal rows compare
        // false both ways, as the sort demands, and stable_sort keeps them in their former order.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    };
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    // Positions change in the sort but the row objects do not move in memory, so the rows behind
    // the views' persistent indexes are remembered by address and looked up again afterwards.
    std::vector<const TIshRow*> rows;
    for (const QModelIndex& i : before)
        rows.push_back(RowOf(i));
    // The totals row stays out of the sorted range: it compares with nothing and stays last.
    auto end = fTop.end();
    if (IsTotals(*fTop.back()))
        --end;
    std::stable_sort(fTop.begin(), end, less);
    for (auto& g : fTop)
        std::stable_sort(g->Children.begin(), g->Children.end(), less);
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i)
        after.append(IndexOf(rows[size_t(i)], before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void TIshTreeModel::RowChanged(const TIshRow* row)
{
    const QModelIndex first = IndexOf(row, 0);
    if (first.isValid())
        emit dataChanged(first, IndexOf(row, columnCount() - 1));
}

// The common test behind CellText and ShownText: hidden columns show nowhere, a group row shows
// only columns marked inParent, and a row with fewer values than columns has no cell there.
bool TIshTreeModel::HasCell(const TIshRow& row, int column) const
{
    if (column < 0 || column >= int(fCols.size()) || size_t(column) >= row.Node.Values.size())
        return false;
    const TColCapField& c = fCols[size_t(column)];
    return c.isVisible && (!row.Node.isKont || c.inParent);
}

QString TIshTreeModel::CellText(const TIshRow& row, int column) const
{
    return HasCell(row, column) ? TabValueText(row.Node.Values[size_t(column)]) : QString();
}

QString TIshTreeModel::ShownText(const TIshRow& row, int column) const
{
    if (!HasCell(row, column))
        return {};
    const TTabValue& v = row.Node.Values[size_t(column)];
    const TDiameter kind = size_t(column) < fDiameterKind.size() ? fDiameterKind[size_t(column)] : TDiameter::None;
    // -1 stands for no fixed number of decimals, for columns that hold no nozzle or washer
    // diameter.
    const int decimals = kind == TDiameter::Nozzle ? ParamSet.Tables.ZDiamSoplo
        : kind == TDiameter::Washer                ? ParamSet.Tables.ZDiamShaiba
                                                   : -1;
    return v.ShownValue(decimals);
}

bool TIshTreeModel::CellEditable(const TIshRow& row, int column) const
{
    if (row.Node.isKont || column < 0 || column >= int(fCols.size()))
        return false;
    const TColCapField& c = fCols[size_t(column)];
    return c.isVisible && c.Access == 2;
}

int TIshTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(fTop.size());
    if (parent.column() != 0)
        return 0;
    return int(RowOf(parent)->Children.size());
}

int TIshTreeModel::columnCount(const QModelIndex&) const
{
    return int(fCols.size());
}

QModelIndex TIshTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    const auto& list = parent.isValid() ? RowOf(parent)->Children : fTop;
    if (row >= int(list.size()))
        return {};
    // The row's own address goes into the index and RowOf casts it back, so an index must not be
    // used once its row is gone.
    return createIndex(row, column, list[size_t(row)].get());
}

QModelIndex TIshTreeModel::parent(const QModelIndex& child) const
{
    const TIshRow* r = RowOf(child);
    return r && r->Parent ? IndexOf(r->Parent, 0) : QModelIndex();
}

QVariant TIshTreeModel::data(const QModelIndex& index, int role) const
{
    const TIshRow* r = RowOf(index);
    if (!r)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return ShownText(*r, index.column());
    case Qt::ToolTipRole:
        return CellText(*r, index.column());
    case Qt::BackgroundRole:
        // The order decides: a group row keeps its colour even when marked, and a mark hides
        // whether the cell can be edited.
        if (r->Node.isKont)
            return GroupColor();
        if (r->Node.isSel)
            return MarkedColor();
        return CellEditable(*r, index.column()) ? QColor(Qt::white) : ReadOnlyColor();
    case Qt::ForegroundRole:
        return QColor(Qt::black);
    default:
        return {};
    }
}

QVariant TIshTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(fCols.size()))
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return fCols[size_t(section)].ColCap;
    return {};
}

Qt::ItemFlags TIshTreeModel::flags(const QModelIndex& index) const
{
    const TIshRow* r = RowOf(index);
    if (!r)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (CellEditable(*r, index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}
