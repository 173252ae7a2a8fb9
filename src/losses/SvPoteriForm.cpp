/*
 * Fills and shows a summary table of heat losses on pipeline sections as a three-level tree:
 * source, network of the source, section. One refresh reads the filters, builds the list of
 * sources, asks the server for the networks and sections of each, adds the nodes to the tree model
 * and sums upwards from sections to networks, sources and the total row. The model keeps its nodes
 * in one flat array whose positions serve as their identity, so sorting reorders lists of numbers
 * and moves no node. A delegate paints the figures and shrinks their font where a column is too
 * narrow. The hours factor and the unit captions are settled around the fill, because they depend
 * on what the server's rows report.
 */
#include "losses/SvPoteriForm.h"

#include "losses/LossesCalls.h"
#include "losses/LossesUi.h"
#include "platform/core/LocaleNumber.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/Captions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/PaintedText.h"
#include "platform/ui/ScreenFit.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrays.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/SchemWindowService.h"
#include "shell/WaitForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

// Widths of the 21 tree columns, also used to place the captions of the header band. They add up
// to 1374 pixels, which has to stay below the 1412 of the columns panel so that a vertical scroll
// bar still finds room.
constexpr int kTreeWidths[TPoteriTreeModel::kColumns] = {
    120, 95, 71, 72, 49, 45, 45, 66, 66, 38, 38, 67, 66, 71, 66, 68, 70, 68, 66, 64, 63};
// Widths of the total row, which merges some tree columns: the first cell spans tree columns 0 to
// 3 (358 pixels there, 355 here), the second spans length and both diameters (139 and 140). From
// the third on, cell c stands under tree column c + 5.
constexpr int kSumWidths[16] = {355, 140, 65, 66, 38, 37, 66, 65, 70, 65, 67, 70, 64, 64, 64, 64};

// The least font size a figure or caption is drawn in where the designed width is too narrow.
constexpr double kLeastSize = 6;

// The number cells of the tree and of the total row: a number takes the cell's width but for a
// pixel each side and the grid line, and one that does not fit the designed width in the
// table's font is drawn in a smaller one rather than cut.
class TLossCellDelegate : public QStyledItemDelegate
{
public:
    // Number columns from firstNumber on.
    TLossCellDelegate(QAbstractItemView* view, int firstNumber) : QStyledItemDelegate(view), fFirst(firstNumber)
    {
        view->setProperty("vdPaintsOwnText", true);
        // A column made narrower or wider gives its figures another room.
        if (auto* tree = qobject_cast<QTreeView*>(view))
            connect(tree->header(), &QHeaderView::sectionResized, this, [this] { fFont.reset(); });
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        // Fills in the text, font and alignment the model gives for this cell; the option passed
        // in does not carry them yet.
        initStyleOption(&o, index);
        const QString text = o.text;
        if (index.column() < fFirst || text.isEmpty()) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        // With the text emptied the style still draws background, selection and grid borders, and
        // the figure is then drawn over them in the fitted font.
        o.text.clear();
        QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        // Takes 3 pixels off the width in all, the same 3 that NumbersFont subtracts from a
        // section. A column of 38 pixels leaves 35 for its figure in both places; if the two
        // differed, a font found to fit could still be cut.
        const QRect room = option.rect.adjusted(1, 0, -2, 0);
        const int flags = int((o.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        const QFont f = NumbersFont(index, o.font, text, room, flags);
        p->save();
        // A figure wider than its column even at the least size shows its leading digits and a
        // mark that more follow (its hint holds it whole): clipped at the left of a right-aligned
        // column it would read as another number.
        const QFontMetrics fm(f);
        // The fitted font is tried first, and the text is shortened only if it is still too wide,
        // which happens when the fit stopped at the least size.
        const QString shown =
            fm.horizontalAdvance(text) <= room.width() ? text : fm.elidedText(text, Qt::ElideRight, room.width());
        p->setClipRect(option.rect);
        p->setFont(f);
        p->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(room, flags, shown);
        p->restore();
        NotePaintedText({text, f, room, flags, "loss cell", true});
    }

private:
    // One size for every figure of the tree, the largest in which each figure fits its
    // column: a row reads as one line, not as figures of three sizes. Worked out once for
    // each filling of the tree and each width of its columns.
    QFont NumbersFont(
        const QModelIndex& index, const QFont& base, const QString& text, const QRect& room, int flags) const
    {
        // The total row is a plain table whose model is not a TPoteriTreeModel, so its figures are
        // fitted cell by cell, without the shared size or the cache.
        const auto* m = qobject_cast<const TPoteriTreeModel*>(index.model());
        if (!m)
            return FontToFit(text, base, room, flags, kLeastSize);
        if (m != fModel) {
            // One connection to the model the tree shows, whatever it showed before.
            disconnect(fModelReset);
            // The pointer, the connection and the cached font belong together and change together;
            // a font measured on another model's figures would not suit this one.
            fModel = m;
            fModelReset = connect(m, &QAbstractItemModel::modelReset, this, [this] { fFont.reset(); });
            fFont.reset();
        }
        // The cached size holds only for the font it was measured from, since the same figure has
        // another width in bold. A call with another base font measures again and replaces the
        // pair.
        if (fFont && fFont->first == base)
            return fFont->second;
        // The cast relies on the delegate's parent being the view given to the constructor, and on
        // a TPoteriTreeModel being shown in a QTreeView.
        const QHeaderView* h = static_cast<const QTreeView*>(parent())->header();
        QFont f = base;
        for (int col = fFirst; col < TPoteriTreeModel::kColumns; ++col) {
            const QRect cell(0, 0, h->sectionSize(col) - 3, room.height());
            QString widest;
            // Starts below zero so that the first text is taken even when it is empty and has
            // width 0.
            int most = -1;
            // Widths are compared in the base font, and only the widest text of a column goes
            // through the costlier fitting. The smallest size any column needs then wins: if one
            // column needs 7 points and the others fit in 9, all are drawn in 7.
            const QFontMetrics fm(base);
            for (int n = 0; n < m->NodeCount(); ++n) {
                const QString t = m->Text(n, col);
                if (const int w = fm.horizontalAdvance(t); w > most) {
                    most = w;
                    widest = t;
                }
            }
            const QFont fit = FontToFit(widest, base, cell, flags, kLeastSize);
            if (fit.pointSizeF() < f.pointSizeF())
                f = fit;
        }
        fFont = std::make_pair(base, f);
        return f;
    }

    int fFirst;
    // Null once the model is gone, so that one made in its place is connected too.
    mutable QPointer<const TPoteriTreeModel> fModel;
    // Kept so that the old model can be disconnected before another one is watched.
    mutable QMetaObject::Connection fModelReset;
    // The base font that was measured and the font to draw with. Empty means the next painted
    // figure measures the columns again. It is mutable, like the two above, because painting is
    // const.
    mutable std::optional<std::pair<QFont, QFont>> fFont;
};

// A caption of the header band in the band's font, or in a smaller one where its words do not
// fit its box in that font.
void FitCaption(QLabel* l, const QFont& band)
{
    // Has to match the alignment and word wrap set on the labels, otherwise the fit is worked out
    // for other line breaks than those shown.
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    QFont f = FontToFit(l->text(), band, l->contentsRect(), flags, kLeastSize);
    l->setFont(f);
    // The first fit measures the text alone; this loop asks the label itself, which counts its
    // frame and its own wrapping. It goes down by half a point and stops before passing the least
    // size: 7 may become 6.5 and then 6, but no less.
    while (f.pointSizeF() - 0.5 >= kLeastSize && l->heightForWidth(l->width()) > l->height()) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
        l->setFont(f);
    }
}

// A row's caption of a node: its code, else the address made of its parts.
QString NodeCaption(TClientDataSet& ds, const QString& suffix)
{
    // The suffix picks the end of the section: with "_NU" the name "Number" reads the field
    // "Number_NU". One routine so serves both the start and the end node of a row.
    const auto f = [&](const char* name) {
        return ds.FieldByName(QString::fromLatin1(name) + suffix)->AsString().trimmed();
    };
    const QString cod = ds.FieldByName(QStringLiteral("Cod") + suffix)->AsString();
    if (!cod.isEmpty())
        return cod;
    return MakeAddressCaption(f("ShortCap"), f("Number"), f("Block"), f("Structure"), f("VvodNumber"));
}

// The thirteen summed values: the field of the sums and the node's field of the same meaning.
struct TSumField
{
    double TPoteriSums::*Sum;
    double TPoteriNode::*Node;
};
// The one list behind both Add functions and SetSums, so a new summed value needs a single line
// here to reach every level. Diameters and coefficients are left out, as adding them up over
// sections would mean nothing.
constexpr TSumField kSumFields[] = {{&TPoteriSums::KDlina, &TPoteriNode::kDlina},
    {&TPoteriSums::KNormPotP, &TPoteriNode::kNormPotP}, {&TPoteriSums::KNormPotO, &TPoteriNode::kNormPotO},
    {&TPoteriSums::KPWKoef, &TPoteriNode::kPWKoef}, {&TPoteriSums::KOWKoef, &TPoteriNode::kOWKoef},
    {&TPoteriSums::KSumWKOef, &TPoteriNode::kSumWKOef}, {&TPoteriSums::KPRas, &TPoteriNode::kPRas},
    {&TPoteriSums::KORas, &TPoteriNode::kORas}, {&TPoteriSums::KSumPot, &TPoteriNode::kSumPot},
    {&TPoteriSums::UtechP, &TPoteriNode::kUtechP}, {&TPoteriSums::UtechO, &TPoteriNode::kUtechO},
    {&TPoteriSums::PotUtechP, &TPoteriNode::kPotUtechP}, {&TPoteriSums::PotUtechO, &TPoteriNode::kPotUtechO}};

// Adds a section to the sums of its network, field by field through the table of pairs.
void Add(TPoteriSums& s, const TPoteriNode& n)
{
    for (const TSumField& f : kSumFields)
        s.*f.Sum += n.*f.Node;
}

// Adds finished sums to those of the next level: a network's to its source, a source's to the
// totals.
void Add(TPoteriSums& s, const TPoteriSums& n)
{
    for (const TSumField& f : kSumFields)
        s.*f.Sum += n.*f.Sum;
}

} // namespace

// Turns the laying code of a section into its caption. Codes run from 1 to 5; for 0, a negative
// code or one past the list the result is an empty string, since QList::value does not fail on a
// bad index.
QString ProklTypeCap(int code)
{
    static const QStringList caps = {QString(), QStringLiteral("Канальная"), QStringLiteral("Воздушная"),
        QStringLiteral("Безканальная"), QStringLiteral("В подвале"), QStringLiteral("В помещении")};
    return caps.value(code);
}

// Copies the thirteen sums into a source or network node, replacing what it held. Its diameters
// and coefficients stay as they are, and Text shows them for sections only.
void TPoteriNode::SetSums(const TPoteriSums& s)
{
    for (const TSumField& f : kSumFields)
        this->*f.Node = s.*f.Sum;
}

// Gives the number behind a tree column, for both display and sorting. The array follows the order
// of columns 4 to 20, so column 13 reads entry 9, the total normative loss. Moving a column means
// moving its value here too. The four text columns and numbers out of range give 0.
double TPoteriNode::Value(int col) const
{
    const double values[] = {kDlina, kDiamP, kDiamO, kNormPotP, kNormPotO, kKoefP, kKoefO, kPWKoef, kOWKoef, kSumWKOef,
        kPRas, kORas, kSumPot, kUtechP, kUtechO, kPotUtechP, kPotUtechO};
    return col >= 4 && col <= 20 ? values[col - 4] : 0;
}

// ---- The tree model

void TPoteriTreeModel::Clear()
{
    fNodes.clear();
    fRoots.clear();
}

// Appends a node under the given parent, or as a root for a negative parent, and returns its
// number. Numbers stay valid until Clear, as nodes are only appended and sorting leaves them in
// place. References to nodes do not have that life: the next Add may move the array, so callers
// keep the number.
int TPoteriTreeModel::Add(int parent, const TPoteriNode& node)
{
    const int n = int(fNodes.size());
    // The siblings are looked up after the push, which may move every entry.
    fNodes.push_back({node, parent, 0, {}});
    QList<int>& siblings = parent < 0 ? fRoots : fNodes[size_t(parent)].Children;
    // The row is the count of siblings before this one joins them, so the first child gets 0.
    fNodes.back().Row = int(siblings.size());
    siblings.append(n);
    return n;
}

// Lists the node numbers as the rows stand in a fully opened tree: each parent directly before its
// children, in the current sort order. The array itself keeps the order of adding, which no longer
// matches the screen after a sort.
QList<int> TPoteriTreeModel::TreeOrder() const
{
    QList<int> r;
    r.reserve(int(fNodes.size()));
    std::function<void(const QList<int>&)> walk = [&](const QList<int>& list) {
        for (int n : list) {
            r.append(n);
            walk(fNodes[size_t(n)].Children);
        }
    };
    walk(fRoots);
    return r;
}

int TPoteriTreeModel::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? int(index.internalId()) : -1;
}

// The text of one cell, used for display, for the hint and for measuring the column fonts. A
// source or network row shows its caption and sums, while the columns that describe a single
// section stay blank there.
QString TPoteriTreeModel::Text(int n, int col) const
{
    const TPoteriNode& d = Node(n);
    const bool section = d.aLevel == 2;
    switch (col) {
    case 0:
        return d.CapN;
    case 1:
        return section ? d.CapK : QString();
    case 2:
        return section ? d.kPrin : QString();
    case 3:
        return section ? ProklTypeCap(d.ProcType) : QString();
    case 4:
        return LocaleLength(d.kDlina);
    // Diameters and coefficients belong to one section and have no sum, so rows of the upper
    // levels show nothing instead of a zero.
    case 5:
    case 6:
    case 9:
    case 10:
        return section ? RoundedNum(d.Value(col)) : QString();
    case 17:
    // Leakages are shown with four decimals, as in the total row.
    case 18:
        return FixedN(d.Value(col), 4);
    default:
        return col > 0 && col < kColumns ? HeatLossText(d.Value(col)) : QString();
    }
}

// Brings the stored rows back in line with the list after sorting. parent() builds its index from
// the stored row, so a stale one would lead the view to the wrong parent.
void TPoteriTreeModel::Renumber(QList<int>& list)
{
    for (int i = 0; i < list.size(); ++i)
        fNodes[size_t(list[i])].Row = i;
}

// Sorts each list of siblings on its own, so sections stay within their network and networks
// within their source. Persistent indexes are not remapped; the model is reset instead, which also
// makes the delegate measure its font anew.
void TPoteriTreeModel::SortBy(int col, Qt::SortOrder order)
{
    beginResetModel();
    // Compares the stored values, not the formatted text, so 9 comes before 10. Laying is ordered
    // by its code rather than by its caption.
    const auto less = [&](int a, int b) {
        const TPoteriNode& x = Node(a);
        const TPoteriNode& y = Node(b);
        int c = 0;
        switch (col) {
        case 0:
            c = QString::localeAwareCompare(x.CapN, y.CapN);
            break;
        case 1:
            c = QString::localeAwareCompare(x.CapK, y.CapK);
            break;
        case 2:
            c = QString::localeAwareCompare(x.kPrin, y.kPrin);
            break;
        case 3:
            c = CompareInts(x.ProcType, y.ProcType);
            break;
        default:
            c = CompareDoubles(x.Value(col), y.Value(col));
            break;
        }
        // Both directions use a strict comparison, so equal rows count as not less either way, as
        // std::stable_sort requires, and keep their previous order among themselves.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    };
    std::stable_sort(fRoots.begin(), fRoots.end(), less);
    Renumber(fRoots);
    for (TEntry& e : fNodes) {
        std::stable_sort(e.Children.begin(), e.Children.end(), less);
        Renumber(e.Children);
    }
    endResetModel();
}

// The index carries the node's number as its internal id, and that number is what the other
// methods use to find the node. The row and the column are checked, so a request out of range
// gives an invalid index.
QModelIndex TPoteriTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const QList<int>& list = parent.isValid() ? fNodes[size_t(parent.internalId())].Children : fRoots;
    if (row < 0 || row >= list.size() || column < 0 || column >= kColumns)
        return {};
    return createIndex(row, column, quintptr(list[row]));
}

QModelIndex TPoteriTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const int p = fNodes[size_t(child.internalId())].Parent;
    // A parent is addressed in column 0, the column under which rowCount reports children. Roots
    // store a negative parent and give an invalid index.
    return p < 0 ? QModelIndex() : createIndex(fNodes[size_t(p)].Row, 0, quintptr(p));
}

int TPoteriTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(fRoots.size());
    // Only the first cell of a row has children, by the usual convention of Qt tree models.
    return parent.column() == 0 ? int(fNodes[size_t(parent.internalId())].Children.size()) : 0;
}

int TPoteriTreeModel::columnCount(const QModelIndex&) const
{
    return kColumns;
}

QVariant TPoteriTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int n = int(index.internalId());
    switch (role) {
    case Qt::DisplayRole:
    // The hint repeats the full text, so a figure shortened in its column can still be read whole.
    case Qt::ToolTipRole:
        return Text(n, index.column());
    case Qt::TextAlignmentRole:
        // Numbers begin at column 4, the same border the constructor gives to the delegate.
        return index.column() >= 4 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::FontRole:
        if (Node(n).aLevel == 0) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

// Returns an empty string so that the thin header strip shows no section numbers; the visible
// captions are the labels of the band above it.
QVariant TPoteriTreeModel::headerData(int, Qt::Orientation, int role) const
{
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
}

// ---- The window

TSvPoteriForm::TSvPoteriForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SvPoteriForm"));
    setWindowTitle(QStringLiteral("Сводная таблица по тепловым потерям на трубопроводах"));
    // A monitor number other than 0 makes this a window of its own, which showEvent then centres
    // on that monitor. With 0 it stays inside its parent.
    if (ParamSet.WindMonitors.Poteri != 0)
        setWindowFlag(Qt::Window);
    setMinimumHeight(350);
    // The columns keep their design width; on a narrower screen they scroll sideways. The room
    // leaves space for the border and title of the frame's sub-window around it.
    const QSize room = ScreenRoom(*this) - QSize(8, 38);
    resize(room.isValid() ? QSize(1412, 600).boundedTo(room) : QSize(1412, 600));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* columns = new QWidget;
    columns->setObjectName(QStringLiteral("ColumnsPanel"));
    // Fixes only the width. The scroll area stretches the panel to its own height, and once it is
    // narrower than 1412 pixels the band, the tree and the total row scroll sideways together.
    columns->setFixedWidth(1412);
    auto* cv = new QVBoxLayout(columns);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(0);
    auto* columnsScroll = new QScrollArea(this);
    columnsScroll->setFrameShape(QFrame::NoFrame);
    columnsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    columnsScroll->setWidgetResizable(true);

    // The header band: captions over the tree's columns, in two rows.
    CapsPanel = new QWidget(this);
    CapsPanel->setObjectName(QStringLiteral("CapsPanel"));
    // Each caption stands exactly over its columns (the tree's frame is one pixel wide).
    constexpr int kCapRow = 30;
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    // The band's font is stored on the panel because RefreshGrid fits the captions again from this
    // size when their texts change.
    CapsPanel->setFont(small);
    // Puts a caption over the columns col to col + colSpan - 1. For column 2 over both rows x is 1
    // + 120 + 95 = 216, the width 71 and the height 60. The geometry is set before FitCaption,
    // which measures against it.
    const auto cap = [&](const QString& text, int row, int col, int rowSpan, int colSpan) {
        auto* l = new QLabel(text, CapsPanel);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Raised);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        int x = 1, w = 0;
        for (int c = 0; c < col; ++c)
            x += kTreeWidths[c];
        for (int c = col; c < col + colSpan; ++c)
            w += kTreeWidths[c];
        l->setGeometry(x, row * kCapRow, w, rowSpan * kCapRow);
        FitCaption(l, small);
        return l;
    };
    cap(QStringLiteral("Наименование"), 0, 0, 1, 2);
    cap(QStringLiteral("Начальный узел"), 1, 0, 1, 1);
    cap(QStringLiteral("Конечный узел"), 1, 1, 1, 1);
    // The one word wider than its column breaks where a hyphen may stand.
    cap(QStringLiteral("Принадлеж") + kSoftHyphen + QStringLiteral("ность"), 0, 2, 2, 1);
    cap(QStringLiteral("Способ прокладки"), 0, 3, 2, 1);
    cap(QStringLiteral("Длина м"), 0, 4, 2, 1);
    // Makes a group caption over two columns with the supply and return captions below it. Only
    // the group label is returned, as it is the one whose text may change later.
    const auto pair = [&](const QString& text, int col, bool unit) {
        QLabel* l = cap(unit ? text + QStringLiteral(", МКал/ч") : text, 0, col, 1, 2);
        cap(QStringLiteral("под."), 1, col, 1, 1);
        cap(QStringLiteral("обр."), 1, col + 1, 1, 1);
        return l;
    };
    Label25 = pair(QStringLiteral("Диаметр, мм"), 5, false);
    Label25->setObjectName(QStringLiteral("Label25"));
    // The order of appending matters: RefreshGrid matches the six labels with its list of texts by
    // position.
    UnitLabels.append(pair(QStringLiteral("Нормативные т/потери"), 7, true));
    pair(QStringLiteral("Коэф. норм. т/потерь"), 9, false);
    UnitLabels.append(pair(QStringLiteral("Норм. т/потери с учетом коэф."), 11, true));
    UnitLabels.append(cap(QStringLiteral("Суммар. норм. т/потери с учетом коэф., МКал/ч"), 0, 13, 2, 1));
    UnitLabels.append(pair(QStringLiteral("Расчет. т/потери"), 14, true));
    UnitLabels.append(cap(QStringLiteral("Суммар. расч. т/потери, МКал/ч"), 0, 16, 2, 1));
    utechIzmLab = pair(QStringLiteral("Нормативные утечки, м3"), 17, false);
    utechIzmLab->setObjectName(QStringLiteral("utechIzmLab"));
    UnitLabels.append(pair(QStringLiteral("Потери тепла с норм. утечкой"), 19, true));
    CapsPanel->setFixedHeight(2 * kCapRow);
    cv->addWidget(CapsPanel);

    Model = new TPoteriTreeModel(this);
    PotUchVST = new QTreeView(this);
    PotUchVST->setObjectName(QStringLiteral("PotUchVST"));
    PotUchVST->setModel(Model);
    PotUchVST->setUniformRowHeights(true);
    PotUchVST->setSelectionBehavior(QAbstractItemView::SelectRows);
    PotUchVST->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PotUchVST->setAlternatingRowColors(false);
    // The tree owns its delegate and shows figures from column 4 on; the columns before it are
    // painted in the ordinary way.
    PotUchVST->setItemDelegate(new TLossCellDelegate(PotUchVST, 4));
    PotUchVST->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; "
                                            "border-bottom: 1px solid #d0d0d0; }"));
    // The header is kept as a low strip under the caption band: it takes the clicks for sorting,
    // shows the sort mark and lets the columns be resized.
    PotUchVST->header()->setFixedHeight(10);
    PotUchVST->header()->setSectionsClickable(true);
    PotUchVST->header()->setSortIndicatorShown(true);
    // Without this the last column would grow over the spare width and no longer match its caption
    // and its cell in the total row.
    PotUchVST->header()->setStretchLastSection(false);
    for (int c = 0; c < TPoteriTreeModel::kColumns; ++c)
        PotUchVST->setColumnWidth(c, kTreeWidths[c]);
    cv->addWidget(PotUchVST, 1);

    SumGrid = new QTableWidget(1, 16, this);
    SumGrid->setObjectName(QStringLiteral("SumGrid"));
    SumGrid->horizontalHeader()->hide();
    SumGrid->verticalHeader()->hide();
    SumGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SumGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SumGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Figures start at the second cell here, as the first holds the row's title.
    SumGrid->setItemDelegate(new TLossCellDelegate(SumGrid, 1));
    for (int c = 0; c < 16; ++c) {
        SumGrid->setColumnWidth(c, kSumWidths[c]);
        auto* item = new QTableWidgetItem;
        item->setTextAlignment(c >= 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        // The cells are made once; FillTotalRow only changes their texts and counts on each of the
        // 16 being there.
        SumGrid->setItem(0, c, item);
    }
    SumGrid->setFixedHeight(SumGrid->rowHeight(0) + 4);
    cv->addWidget(SumGrid);
    columnsScroll->setWidget(columns);
    v->addWidget(columnsScroll, 1);

    // The tool panel.
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(4, 4, 4, 4);
    // The commands stand one above another, at the left those of the table and at the right
    // those of its outputs, so that the filters keep their captions whole in a frame narrower
    // than the designed width.
    const auto column = [] {
        auto* c = new QVBoxLayout;
        c->setSpacing(2);
        return c;
    };
    QBoxLayout* buttons = column();
    tools->addLayout(buttons);
    // Adds to whichever column the variable buttons points to. It is captured by reference, so
    // after it is set to the second column further down, the same helper fills the right-hand
    // side.
    const auto button = [&](const char* name, const QString& caption, const QString& hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        buttons->addWidget(b);
        return b;
    };
    RefreshBtn = button("RefreshBtn", QStringLiteral("Обновить"), QStringLiteral("Обновить данные в таблице"));
    ShowSelBtn = button("ShowSelBtn", QStringLiteral("Выделенные"),
        QStringLiteral("Выводить в таблицу, только выделенные на схеме элементы"));
    // A checkable button toggles before it reports the click, so RefreshGrid already reads the new
    // state.
    ShowSelBtn->setCheckable(true);
    ShowBtn = button("ShowBtn", QStringLiteral("Показать"), QStringLiteral("Показать на схеме текущий участок "));
    IstoksRG = new QGroupBox(QStringLiteral("Источники"), this);
    IstoksRG->setObjectName(QStringLiteral("IstoksRG"));
    auto* ist = new QVBoxLayout(IstoksRG);
    ist->setContentsMargins(4, 0, 4, 0);
    ist->setSpacing(0);
    IstoksGroup = new QButtonGroup(this);
    // The ids 0, 1 and 2 given in this order are the cases RefreshGrid switches on; reordering the
    // captions would change which sources are loaded.
    int i = 0;
    for (const char* c : {"Активный", "Питаемые", "Выделенные"}) {
        auto* r = new QRadioButton(QString::fromUtf8(c), IstoksRG);
        IstoksGroup->addButton(r, i++);
        ist->addWidget(r);
    }
    IstoksGroup->button(0)->setChecked(true);
    tools->addWidget(IstoksRG);
    auto* checks = new QGridLayout;
    checks->setSpacing(0);
    const auto check = [&](const char* name, const QString& caption, bool on, int row, int col) {
        auto* c = new QCheckBox(caption, this);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(on);
        checks->addWidget(c, row, col);
        return c;
    };
    NullsCBox = check("NullsCBox", QStringLiteral("Исключить нулевые"), false, 0, 0);
    NullsCBox->setToolTip(QStringLiteral("Исключить из списка участки с нулевыми потерями"));
    KolChasovCB = check("KolChasovCB", QStringLiteral("С учетом кол. часов -"), false, 1, 0);
    KolChasovEdit = new QLineEdit(QStringLiteral("1"), this);
    KolChasovEdit->setObjectName(QStringLiteral("KolChasovEdit"));
    KolChasovEdit->setValidator(new QIntValidator(0, 1000000, KolChasovEdit));
    KolChasovEdit->setMaximumWidth(60);
    checks->addWidget(KolChasovEdit, 1, 1);
    // The hours factor shows and hides with the server's figures; its room stays.
    for (QWidget* w : {static_cast<QWidget*>(KolChasovCB), static_cast<QWidget*>(KolChasovEdit)}) {
        QSizePolicy keep = w->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        w->setSizePolicy(keep);
        w->setVisible(false);
    }
    KanalCBox = check("KanalCBox", QStringLiteral("Канальная"), true, 0, 2);
    VozdCBox = check("VozdCBox", QStringLiteral("Надземная"), true, 1, 2);
    ZemlyaCBox = check("ZemlyaCBox", QStringLiteral("Бесканальная"), true, 2, 2);
    PodCBox = check("PodCBox", QStringLiteral("В подвале"), true, 0, 3);
    PomCBox = check("PomCBox", QStringLiteral("В помещении"), true, 1, 3);
    PrinFiltrCB = check("PrinFiltrCB", QStringLiteral("По принадлежности"), false, 0, 4);
    PrinCBox = new QComboBox(this);
    PrinCBox->setObjectName(QStringLiteral("PrinCBox"));
    PrinCBox->setMinimumWidth(160);
    checks->addWidget(PrinCBox, 1, 4);
    tools->addLayout(checks);
    tools->addStretch();
    buttons = column();
    tools->addLayout(buttons);
    DoOtchetBtn =
        button("DoOtchetBtn", QStringLiteral("Отчет"), QStringLiteral("Сделать отчет за выбранный месяц (MS Excel)"));
    ExcelBtn = button("ExcelBtn", QStringLiteral("Экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    PrintBtn = button("PrintBtn", QStringLiteral("Печать"), QStringLiteral("Распечатать данные из таблицы"));
    v->addLayout(tools);

    // Only these two buttons reload the table. The check boxes, the owner list and the hours are
    // read during a refresh, so changing one of them has no effect until then.
    connect(RefreshBtn, &QPushButton::clicked, this, &TSvPoteriForm::RefreshGrid);
    connect(ShowSelBtn, &QPushButton::clicked, this, &TSvPoteriForm::RefreshGrid);
    connect(ShowBtn, &QPushButton::clicked, this, &TSvPoteriForm::ShowBtnClick);
    connect(PotUchVST->header(), &QHeaderView::sectionClicked, this, &TSvPoteriForm::HeaderClick);
    connect(ExcelBtn, &QPushButton::clicked, this, &TSvPoteriForm::ExcelBtnClick);
    connect(DoOtchetBtn, &QPushButton::clicked, this, &TSvPoteriForm::DoOtchetBtnClick);
    connect(PrintBtn, &QPushButton::clicked, this, &TSvPoteriForm::PrintBtnClick);

    Izmerenie = HeatUnitCaption();
    UtechIzm = QStringLiteral("м3/ч");
    // A template list of the networks, with the server's fields still at zero. RefreshGrid asks
    // for each of them at every source and makes separate entries from the answers.
    for (const LossesCalls::TLossNetwork& n : LossesCalls::LossNetworks())
        PoteriNetworks.append({n.Id, n.Cap, n.Base, 0, 0, 0, n.Base, {}});
}

void TSvPoteriForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // However narrow the frame that holds the window, the tool panel keeps its captions whole
    // in the fonts the window is shown in; the columns scroll sideways instead.
    setMinimumWidth(minimumSizeHint().width());
    // A window can be shown many times, after being hidden or minimised, but it is placed, titled
    // and filled only on the first.
    if (fShown)
        return;
    fShown = true;
    if (ParamSet.WindMonitors.Poteri != 0)
        CentreOnMonitor(this, ParamSet.WindMonitors.Poteri);
    if (ParamSet.RasPoteri.TPNullRash)
        setWindowTitle(QStringLiteral("Сводная таблица по тепловым потерям на участках с учетом расходов"));
    KoefHour = 1;
    UsedChasi = false;
    // The owner list is filled before the table, because RefreshGrid reads the chosen owner from
    // it.
    FillPrinList();
    RefreshGrid();
}

// Fills the owner filter. The first entry, with the value -1, stands for sections without an
// owner, and RefreshGrid recognises it by its position. The dataset is the one RefreshGrid reads
// sections through, so it is closed again at the end.
void TSvPoteriForm::FillPrinList()
{
    PrinCBox->clear();
    PrinCBox->addItem(QStringLiteral("Не указана"), -1);
    TClientDataSet& ds = *Dm->cdsDop;
    ds.Close();
    Dm->SConnection1->Call(QStringLiteral("Organiz"), {0, 1});
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next())
        PrinCBox->addItem(
            ds.FieldByName(QStringLiteral("Cap"))->AsString(), ds.FieldByName(QStringLiteral("Id"))->AsInteger());
    ds.Close();
    PrinCBox->setCurrentIndex(0);
}

// Rebuilds the whole table in steps that depend on each other: filters and unit factor, sources,
// networks of each source, then the sections with their sums. The captions come last, since the
// unit may depend on the rows read.
void TSvPoteriForm::RefreshGrid()
{
    // The boxes stand in the order of the laying codes, so code p is governed by entry p - 1.
    QCheckBox* const laying[] = {KanalCBox, VozdCBox, ZemlyaCBox, PodCBox, PomCBox};
    // Checked before anything is cleared, so the message leaves the previous table standing.
    if (std::none_of(std::begin(laying), std::end(laying), [](QCheckBox* c) { return c->isChecked(); })) {
        ShowMessageBox(QStringLiteral("Не отмечен ни один из типов прокладки!"), this);
        return;
    }
    TWaitScope wait;
    Model->BeginFill();
    // The fill ends on every path out, and once.
    struct TEndFill
    {
        TPoteriTreeModel* Model;
        bool Done = false;
        // Called by hand once the rows are complete; the destructor covers an exception on the way
        // and does nothing if the fill has already ended.
        void End()
        {
            if (!std::exchange(Done, true))
                Model->EndFill();
        }
        ~TEndFill() { End(); }
    } endFill {Model};
    Model->Clear();
    // Fresh rows stand in the server's order, so the sort mark of the last click no longer
    // applies.
    fSortCol = -1;
    PotUchVST->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // The setting is held within the list: a negative value picks the first caption, one too large
    // the last. The list must not be empty, as its size less one would wrap around.
    Label25->setText(QStringLiteral("Диаметр, мм ") +
        IspDiamCaps[std::min<size_t>(size_t(std::max(0, ParamSet.Tables.IspDiam)), IspDiamCaps.size() - 1)]);
    // With the hours ticked, the hourly figures are multiplied into amounts for the whole time,
    // and the units lose their "per hour": the first four characters of "МКал/ч" are "МКал".
    if (KolChasovCB->isChecked()) {
        KoefHour = KolChasovEdit->text().toInt();
        UtechIzm = QStringLiteral("м3");
        Izmerenie = HeatUnitCaption().left(4);
    } else {
        KoefHour = 1;
    }
    Totals = {};

    PoteriIstoks.clear();
    TSocketConnection& c = *Dm->SConnection1;
    switch (IstoksGroup->checkedId()) {
    case 2: {
        // A generic lambda, because the two arrays hold objects of different types. A null array
        // or a null entry is passed over, and with nothing selected the table stays empty with
        // zero totals.
        const auto selected = [&](const auto* arr) {
            for (int i = 0; arr && i < arr->Length(); ++i)
                if (const auto* o = arr->GetObj(i); o && o->IsSelected())
                    PoteriIstoks.append({o->Id(), o->GetCaption(), {}, {}});
        };
        selected(KotelArr);
        selected(CTPArr);
        break;
    }
    case 1: {
        // The active source comes first, followed by those the server lists as fed from it.
        PoteriIstoks.append({ActiveIstok.Id, ActiveIstok.Caption, {}, {}});
        int istok = ActiveIstok.Id;
        Dm->cdsSpisok->Close();
        c.Call(QStringLiteral("GetIstokChilds"), {TArg::Ref(istok), 0, 0});
        Dm->cdsSpisok->Open();
        for (Dm->cdsSpisok->First(); !Dm->cdsSpisok->Eof(); Dm->cdsSpisok->Next())
            PoteriIstoks.append({Dm->cdsSpisok->FieldByName(QStringLiteral("Id"))->AsInteger(),
                Dm->cdsSpisok->FieldByName(QStringLiteral("Caption"))->AsString(), {}, {}});
        Dm->cdsSpisok->Close();
        break;
    }
    default:
        PoteriIstoks.append({ActiveIstok.Id, ActiveIstok.Caption, {}, {}});
        break;
    }

    // The network entries of every source: one per purpose of the network there.
    for (TIst& s : PoteriIstoks) {
        for (const TNetworkRec& n : std::as_const(PoteriNetworks)) {
            int network = n.Id;
            Dm->cdsSpisok->Close();
            c.Call(QStringLiteral("Istochniki"), {-s.Id, TArg::Ref(network)});
            Dm->cdsSpisok->Open();
            for (Dm->cdsSpisok->First(); !Dm->cdsSpisok->Eof(); Dm->cdsSpisok->Next()) {
                // Each row of the answer becomes its own entry, so a network with two purposes
                // gives two entries with the same Id, and a network absent at this source gives
                // none.
                TNetworkRec e;
                e.Id = n.Id;
                e.Cap = n.Cap;
                e.Tip = n.Base;
                e.IdTipSetei = Dm->cdsSpisok->FieldByName(QStringLiteral("TipSetei"))->AsInteger();
                e.BaseNazn = Dm->cdsSpisok->FieldByName(QStringLiteral("BaseNazn"))->AsInteger();
                e.KolChasov = Dm->cdsSpisok->FieldByName(QStringLiteral("KolChasov"))->AsInteger();
                s.Networks.append(e);
            }
            Dm->cdsSpisok->Close();
        }
    }

    // Read once before the loops, so all rows of this fill use the same factor and filters.
    const double k = KoefHour;
    const bool onlySelected = ShowSelBtn->isChecked();
    const bool dropZeros = NullsCBox->isChecked();
    const bool byOwner = PrinFiltrCB->isChecked();
    // -1 stands for "no owner given", both for the first entry and when nothing is chosen.
    const int owner = PrinCBox->currentIndex() < 1 ? -1 : PrinCBox->currentData().toInt();
    TClientDataSet& ds = *Dm->cdsDop;
    for (TIst& s : PoteriIstoks) {
        TPoteriNode sn;
        sn.Id = s.Id;
        sn.CapN = s.Cap;
        // The node is added before its children and before its sums are known. Its number is kept,
        // since references would not survive the Adds that follow.
        const int sourceNode = Model->Add(-1, sn);
        // A network with two purposes lists its sections under each, but its source and the
        // totals count them once.
        QSet<int> counted;
        for (TNetworkRec& e : s.Networks) {
            TPoteriNode nn;
            nn.Id = e.Id;
            nn.aLevel = 1;
            nn.CapN = e.Cap;
            const int netNode = Model->Add(sourceNode, nn);
            TPoteriSums netSums;
            int network = e.Id, istok = s.Id;
            ds.Close();
            c.Call(QStringLiteral("UchProkladka"), {TArg::Ref(network), TArg::Ref(istok), 0, 10, 0});
            ds.Open();
            const auto F = [&](const char* name) { return ds.FieldByName(QString::fromLatin1(name)); };
            TField* id2d = F("Id2D");
            for (ds.First(); !ds.Eof(); ds.Next()) {
                // Skipped before the other fields are read, so sections not selected on the scheme
                // do not influence the UsedChasi flag either.
                if (onlySelected && !IsObjectSelected(id2d->AsInteger(), 2))
                    continue;
                // Taken ahead of the remaining filters, so a row they drop still sets it. The last
                // row read decides, and a fill without rows leaves the former value.
                UsedChasi = F("UsedChasi")->AsBoolean();
                const double tpP = F("TeploPoteriP")->AsFloat(), tpO = F("TeploPoteriO")->AsFloat();
                const double normP = F("NormTeploPoteriP")->AsFloat(), normO = F("NormTeploPoteriO")->AsFloat();
                const double koefP = F("KoefNormPoteriP")->AsFloat(), koefO = F("KoefNormPoteriO")->AsFloat();
                // A section counts as having losses if either its calculated or its normative
                // ones, with the coefficients applied, are not zero. Calculated 0 with a norm of 5
                // and a coefficient of 1.2 gives 6 and stays.
                const bool nonZero = tpP + tpO != 0 || koefP * normP + koefO * normO != 0;
                if (dropZeros && !nonZero)
                    continue;
                const int prokl = F("Prokladka")->AsInteger();
                // The range test has to come first, as the code is used as an index into the five
                // boxes. Sections with another code are left out whatever is ticked.
                if (prokl < 1 || prokl > 5 || !laying[prokl - 1]->isChecked())
                    continue;
                const int prin = F("Prin")->AsInteger();
                // Without a chosen owner only sections whose owner id is below 1 pass; otherwise
                // the id has to match exactly.
                if (byOwner && (owner < 0 ? prin >= 1 : prin != owner))
                    continue;
                TPoteriNode x;
                x.Id = id2d->AsInteger();
                x.aLevel = 2;
                x.ProcType = quint8(prokl);
                x.CapN = NodeCaption(ds, QStringLiteral("_NU"));
                x.CapK = NodeCaption(ds, QStringLiteral("_KU"));
                TField* dlinaP = F("DlinaP");
                TField* dlinaO = F("DlinaO");
                // The longer of the supply and return pipes, compared as whole numbers: 120 and
                // 150 give 150. On a tie the supply length is used.
                x.kDlina = dlinaP->AsInteger() < dlinaO->AsInteger() ? dlinaO->AsFloat() : dlinaP->AsFloat();
                x.kPrin = F("PrinCap")->AsString();
                x.kPrinId = prin;
                x.kDiamP = F("UDiamP")->AsFloat();
                x.kDiamO = F("UDiamO")->AsFloat();
                x.kNormPotP = normP * k;
                x.kNormPotO = normO * k;
                x.kKoefP = koefP;
                x.kKoefO = koefO;
                // The products are cut to single precision before they are stored and added, so
                // the total is the sum of exactly the two values beside it. A norm of 10 with a
                // coefficient of 1.2 over 24 hours gives 288.
                const float pw = float(normP * koefP * k), ow = float(normO * koefO * k);
                x.kPWKoef = pw;
                x.kOWKoef = ow;
                x.kSumWKOef = double(pw) + double(ow);
                const float pr = float(tpP * k), orr = float(tpO * k);
                // Here the separate values keep full precision and only their total is built from
                // the rounded ones, so it may differ from their sum in the last digits.
                x.kPRas = tpP * k;
                x.kORas = tpO * k;
                x.kSumPot = double(pr) + double(orr);
                x.kUtechP = F("NormUtechP")->AsFloat() * k;
                x.kUtechO = F("NormUtechO")->AsFloat() * k;
                x.kPotUtechP = F("NormUtechTP")->AsFloat() * k;
                x.kPotUtechO = F("NormUtechTO")->AsFloat() * k;
                Model->Add(netNode, x);
                ::Add(netSums, x);
            }
            ds.Close();
            // The node is looked up again by its number, because adding the sections may have
            // moved the array.
            Model->Node(netNode).SetSums(netSums);
            e.Sums = netSums;
            // If a network is listed under two purposes with sections summing to 10, both of its
            // nodes show 10, but the source gets 10 and not 20.
            if (!counted.contains(e.Id))
                ::Add(s.Sums, netSums);
            counted.insert(e.Id);
        }
        Model->Node(sourceNode).SetSums(s.Sums);
        ::Add(Totals, s.Sums);
    }
    FillTotalRow();
    // The fill has to end before the next call, because the view can open only rows it already
    // knows. Depth 0 opens the sources, so their networks show while the sections stay folded.
    endFill.End();
    PotUchVST->expandToDepth(0);
    // Runs only when the user has not applied hours. If the server's figures already include them,
    // the hours controls are hidden and the units lose "per hour"; otherwise the controls are
    // offered and the units are hourly. With the box ticked all this is skipped, so the user's
    // choice and units stay.
    if (!KolChasovCB->isChecked()) {
        KolChasovCB->setVisible(!UsedChasi);
        KolChasovEdit->setVisible(!UsedChasi);
        KoefHour = 1;
        if (UsedChasi) {
            UtechIzm = QStringLiteral("м3");
            Izmerenie = HeatUnitCaption().left(4);
        } else {
            UtechIzm = QStringLiteral("м3/ч");
            Izmerenie = HeatUnitCaption();
        }
    }
    const QStringList unitCaps = {QStringLiteral("Нормативные т/потери, "),
        QStringLiteral("Норм. т/потери с учетом коэф., "), QStringLiteral("Суммар. норм. т/потери с учетом коэф., "),
        QStringLiteral("Расчет. т/потери, "), QStringLiteral("Суммар. расч. т/потери, "),
        QStringLiteral("Потери тепла с норм. утечкой, ")};
    // Label and text are matched by position, in the order the constructor appended them.
    for (int u = 0; u < UnitLabels.size(); ++u)
        UnitLabels[u]->setText(unitCaps[u] + Izmerenie);
    utechIzmLab->setText(QStringLiteral("Нормативные утечки, ") + UtechIzm);
    // Fitted again from the band's own font rather than from the current one, so a caption that
    // was shrunk for a longer text can grow back.
    for (QLabel* l : {Label25, utechIzmLab})
        FitCaption(l, CapsPanel->font());
    for (QLabel* l : std::as_const(UnitLabels))
        FitCaption(l, CapsPanel->font());
}

// Writes the totals in the order of the 16 cells. The two empty texts stand under the
// coefficients, which have no sum; leaving them out would shift each later figure two cells to the
// left.
void TSvPoteriForm::FillTotalRow()
{
    const TPoteriSums& t = Totals;
    const QStringList texts = {QStringLiteral("Итоговые значения"), FixedN(t.KDlina, 1), HeatLossText(t.KNormPotP),
        HeatLossText(t.KNormPotO), QString(), QString(), HeatLossText(t.KPWKoef), HeatLossText(t.KOWKoef),
        HeatLossText(t.KSumWKOef), HeatLossText(t.KPRas), HeatLossText(t.KORas), HeatLossText(t.KSumPot),
        FixedN(t.UtechP, 4), FixedN(t.UtechO, 4), HeatLossText(t.PotUtechP), HeatLossText(t.PotUtechO)};
    for (int c = 0; c < texts.size(); ++c)
        SumGrid->item(0, c)->setText(texts[c]);
}

void TSvPoteriForm::ShowBtnClick()
{
    const int n = Model->NodeOf(PotUchVST->currentIndex());
    // Nothing current gives -1, and sources and networks have no single pipe to show, so both
    // cases end here without a message.
    if (n < 0 || Model->Node(n).aLevel != 2)
        return;
    const int id = Model->Node(n).Id;
    // An id of 0 means the section has no object on the scheme that could be shown, so the user is
    // told instead.
    if (id == 0) {
        ShowMessageBox(QStringLiteral("Данный участок является внутренним!"), this);
        return;
    }
    Service<ISchemWindowService>().ShowObject(id, obTruba);
}

// Sorts by the clicked column. The direction is shared by the columns and outlives a refresh,
// which clears only the column and the mark: if the last sort was ascending, the next click sorts
// descending whichever column it hits.
void TSvPoteriForm::HeaderClick(int col)
{
    // One direction for every column: the first click sorts descending, each next one flips.
    fSortOrder = fSortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    fSortCol = col;
    PotUchVST->header()->setSortIndicator(col, fSortOrder);
    Model->SortBy(col, fSortOrder);
}
