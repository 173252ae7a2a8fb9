/*
 * Builds and runs one results window from a table declaration: a tree of sources with their result
 * rows, a bottom panel of actions, and optional choice, detail and search parts. The constructor
 * builds the widgets; the first show picks a system and calls UpdateGrid, which asks the server
 * for data source by source and has FillRows turn records into model nodes while it adds up the
 * totals. After that the buttons and choices lead back into UpdateGrid, and showing, exporting and
 * printing read what the model holds instead of asking the server again. Optional widgets exist
 * only when declared, so later code tests their pointers first. The lists of label pointers run
 * parallel to the declaration's lists, so both must be walked in the same order.
 */
#include "calc/results/ResultTableForm.h"

#include "calc/results/ResultCalls.h"
#include "platform/grid/SearchVST.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Captions.h"
#include "platform/ui/HeaderFit.h"
#include "platform/ui/PaintedText.h"
#include "platform/ui/TextToolButton.h"
#include "scheme/arrays/AllArrays.h"
#include "shell/ClientDataModul.h"
#include "shell/Kontur.h"
#include "shell/OperationErrors.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "shell/SchemWindowService.h"
#include "shell/TreeExportService.h"
#include "shell/WaitForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

namespace {

// In points. It bounds the shrinking of titles both in the panel above the tree and in the tree's
// own fitted header, so the two kinds of table stop at the same size.
constexpr double kLeastTitleSize = 6;

// The titles above a captionless tree header, each over the columns of its group, following
// the columns' widths as the user or the tree changes them.
class THeaderPanel : public QWidget
{
public:
    THeaderPanel(QTreeView* tree, const QList<TResHeaderGroup>& groups, QWidget* parent)
        : QWidget(parent), fTree(tree), fGroups(groups)
    {
        setObjectName(QStringLiteral("CapsPanel"));
        setFixedHeight(72);
        // The panel takes its boxes from the header's sections while painting and keeps no
        // geometry, so a repaint is enough to follow a resized or moved column.
        connect(tree->header(), &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
        connect(tree->header(), &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    }

protected:
    // Draws a group without sub-titles as one box of full height. A group with them gets its title
    // in the upper half, across all its columns, and one box per sub-title below. At the fixed
    // height of 72 each half is 36 pixels.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QFont f = font();
        f.setPointSizeF(7.5);
        p.setFont(f);
        p.setPen(palette().color(QPalette::Mid));
        // The shift between the panel's left edge and the tree's viewport. Section positions are
        // relative to the viewport, so without it the boxes would be off by the tree's frame.
        const int dx = fTree->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
        const QHeaderView* h = fTree->header();
        const int half = height() / 2;
        const auto box = [&](const QRect& r, const QString& text) {
            p.setPen(palette().color(QPalette::Mid));
            // QRect outlines are drawn one pixel beyond the width and height, so the box is
            // reduced by one to keep its right and bottom lines inside.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(palette().color(QPalette::WindowText));
            const QRect room = r.adjusted(2, 1, -2, -1);
            const int flags = Qt::AlignCenter | Qt::TextWordWrap;
            // The designed widths were drawn for a smaller screen font: a title that does not
            // fit its box at the panel's size takes a smaller one, down to the least that reads.
            const QFont own = FontToFit(text, f, room, flags, kLeastTitleSize);
            p.setFont(own);
            p.drawText(room, flags, text);
            NotePaintedText({text, own, room, flags, "header panel"});
        };
        for (const TResHeaderGroup& g : fGroups) {
            // A group without sub-titles still covers one column.
            const int n = std::max<int>(1, int(g.Subs.size()));
            // A group reaching past the last section is left out whole, so the width sum below
            // never asks for a section that does not exist.
            if (g.First + n > h->count())
                continue;
            const int left = dx + h->sectionViewportPosition(g.First);
            int width = 0;
            for (int i = 0; i < n; ++i)
                width += h->sectionSize(g.First + i);
            if (g.Subs.isEmpty()) {
                box(QRect(left, 0, width, height()), ResText(g.Title));
                continue;
            }
            box(QRect(left, 0, width, half), ResText(g.Title));
            for (int i = 0; i < n; ++i)
                box(QRect(dx + h->sectionViewportPosition(g.First + i), half, h->sectionSize(g.First + i),
                        height() - half),
                    ResText(g.Subs[i]));
        }
    }

private:
    QTreeView* fTree;
    QList<TResHeaderGroup> fGroups;
};

constexpr int kNumberMargin = 1;

// The cells of a result tree: the whole cell filled in the row's colour, the focused row blended
// in the selection colour, thin grid lines right and below.
class TResCellDelegate : public QStyledItemDelegate
{
public:
    // The tree is both parent and data source: the delegate asks it for the current row when the
    // focused row is to be underlined.
    TResCellDelegate(QTreeView* tree, bool underlineFocus)
        : QStyledItemDelegate(tree), fTree(tree), fUnderline(underlineFocus)
    {}
    // Paints in layers: the row's fill, the style's own item drawing, the number if there is one,
    // then the grid lines. The order matters, since a fill drawn later would cover the text and
    // the lines.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QVariant fill = index.data(Qt::BackgroundRole);
        QColor back = fill.canConvert<QColor>() ? fill.value<QColor>() : QColor();
        // A selected row averages its own colour with the selection colour, so its class can still
        // be told. A white row (255, 255, 255) becomes (207, 255, 235); a row without a colour
        // takes the selection colour unmixed.
        if (option.state & QStyle::State_Selected)
            back = back.isValid() ? QColor((back.red() + 159) / 2, (back.green() + 255) / 2, (back.blue() + 215) / 2)
                                  : QColor(159, 255, 215);
        if (back.isValid())
            p->fillRect(option.rect, back);
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // The selection is already in the fill. Left set, this flag would make the style paint its
        // own highlight over it.
        o.state &= ~QStyle::State_Selected;
        o.backgroundBrush = Qt::NoBrush;
        // A number takes the cell's width but for a pixel each side: the style's text margins
        // would cut the widest numbers of the narrow columns.
        const bool number =
            (o.displayAlignment & Qt::AlignRight) && o.features.testFlag(QStyleOptionViewItem::HasDisplay);
        // Kept before the option's text is cleared: the style then draws the cell without the
        // number, and the number is painted once, below.
        const QString text = o.text;
        if (number)
            o.text.clear();
        QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        if (number && !text.isEmpty()) {
            // One pixel is left free on the left and two on the right, the second for the grid
            // line. A cell 50 pixels wide thus gives the number 47.
            const QRect room = option.rect.adjusted(kNumberMargin, 0, -kNumberMargin - 1, 0);
            p->save();
            p->setFont(o.font);
            p->setPen(o.palette.color(QPalette::Text));
            p->drawText(
                room, int(o.displayAlignment), QFontMetrics(o.font).elidedText(text, Qt::ElideRight, room.width()));
            p->restore();
            NotePaintedText({text, o.font, room, int(o.displayAlignment), "result cell", true});
        }
        p->save();
        p->setPen(QColor(208, 208, 208));
        // For a QRect the right and bottom edges are its last pixels, so both lines fall inside
        // this cell and the neighbours' fills do not cover them.
        p->drawLine(option.rect.topRight(), option.rect.bottomRight());
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->restore();
    }

protected:
    // Drops the background brush, since paint fills the cell itself, and underlines the font when
    // asked. Row and parent are compared but not the column, so the whole focused row is
    // underlined and not just one cell.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->backgroundBrush = Qt::NoBrush;
        if (fUnderline) {
            const QModelIndex current = fTree->currentIndex();
            if (current.isValid() && current.row() == index.row() && current.parent() == index.parent())
                option->font.setUnderline(true);
        }
    }

private:
    QTreeView* fTree;
    bool fUnderline;
};

// The object name is the handle by which the box can be found with findChild; the hint may stay
// empty.
QCheckBox* Check(QWidget* parent, const char* name, const QString& caption, const QString& hint = {})
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setToolTip(hint);
    return c;
}

// Shared by the detail panel, the scroll area around it and the window's width sum, which have to
// agree or the panel would be cut.
constexpr int kDetailWidth = 400;

// The bottom panel's buttons as glyphs: what each does stays in its hint, its caption is its
// name for the keyboard and assistive tools.
void ShowGlyphs(QWidget* panel)
{
    const struct
    {
        const char* Name;
        const char* Theme;
        QStyle::StandardPixmap Fallback;
    } glyphs[] = {{"RefreshBtn", "view-refresh", QStyle::SP_BrowserReload},
        {"ShowSelBtn", "edit-select-all", QStyle::SP_FileDialogDetailedView},
        {"ShowBtn", "zoom-fit-best", QStyle::SP_FileDialogContentsView},
        {"SelOtklonUchsBtn", "dialog-ok-apply", QStyle::SP_DialogApplyButton},
        {"UpdateDiamBtn", "document-revert", QStyle::SP_BrowserReload},
        {"ToExcelBtn", "x-office-spreadsheet", QStyle::SP_DialogSaveButton},
        {"PrintBtn", "document-print", QStyle::SP_FileIcon}};
    for (const auto& g : glyphs) {
        auto* b = panel->findChild<QToolButton*>(QString::fromLatin1(g.Name));
        if (!b)
            continue;
        // The theme's icon is preferred; where the theme has none, the style's standard pixmap
        // takes its place, so the button is not left blank once its text is hidden.
        b->setIcon(QIcon::fromTheme(QString::fromLatin1(g.Theme), panel->style()->standardIcon(g.Fallback)));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // With the caption hidden the hint is the only visible explanation, so a button without a
        // hint takes its caption as one.
        if (b->toolTip().isEmpty())
            b->setToolTip(b->text());
    }
}

const QString kFedHint = QStringLiteral("Отображать результаты расчетов по потребителям от дочерних источников");
const QString kNoPrintData = QStringLiteral("Отсутствуют данные для печати!");

// Turns the unit setting into an index for EdIzmCaps: 1 stays 1 and every other value gives 0, so
// the result is within the first two entries whatever is stored.
int HeatUnit()
{
    return ParamSet.Tables.EdIzm == 1 ? 1 : 0;
}

} // namespace

// The model is a child of the form and goes with it.
TResultTableForm::TResultTableForm(const TResTableDecl& decl, QWidget* owner)
    : QWidget(owner), fDecl(decl), fModel(new TResTreeModel(decl, this))
{
    // The first character of the class name is dropped, so "TSomeForm" would give the object name
    // "SomeForm".
    setObjectName(QString::fromLatin1(decl.ClassName).mid(1));
    setWindowTitle(decl.Caption);
    // Has to come before the placing below, which centres the form by the size that BuildUi gives
    // it.
    BuildUi();
    if (decl.Monitor && ParamSet.WindMonitors.Res != 0) {
        // On a monitor of its own: a window of its own, centred there.
        setWindowFlag(Qt::Window, true);
        if (decl.StayOnTop && ParamSet.WindMonitors.stRes)
            setWindowFlag(Qt::WindowStaysOnTopHint, true);
        const QList<QScreen*> screens = QGuiApplication::screens();
        const int monitor = ParamSet.WindMonitors.Res;
        // Number 0 and numbers without a connected screen leave the window where the system puts
        // it. Otherwise it is centred: on a screen starting at 1920 and 1920 wide, a form 800 wide
        // gets its left edge at 1920 + 560 = 2480.
        if (monitor > 0 && monitor < screens.size()) {
            const QRect m = screens[monitor]->geometry();
            move(m.left() + (m.width() - width()) / 2, m.top() + (m.height() - height()) / 2);
        }
    }
}

TResultTableForm::~TResultTableForm() = default;

// Puts the parts together from top to bottom: choice, header panel, tree with the detail beside
// it, search, bottom panel. The sizes are worked out last, as they depend on what was added.
void TResultTableForm::BuildUi()
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(2);
    if (!fDecl.Choice.isEmpty())
        lay->addWidget(BuildChoice());
    fTree = new QTreeView(this);
    // A declared name wins; otherwise the kind of query decides.
    fTree->setObjectName(!fDecl.TreeName.isEmpty()                                      ? fDecl.TreeName
            : fDecl.Query == TResQuery::DiamHeat || fDecl.Query == TResQuery::DiamWater ? QStringLiteral("DiamsVST")
            : fDecl.Query == TResQuery::Consumers                                       ? QStringLiteral("PotrResVST")
                                                                                        : QStringLiteral("ResUchVST"));
    // Only a table without a title panel gets the fitting header. It is set before the header
    // pointer is taken below, because setHeader replaces the header the tree had.
    if (fDecl.HeaderPanel.isEmpty())
        fTree->setHeader(new TFitHeader(fTree, kLeastTitleSize));
    fTree->setModel(fModel);
    // Lets the view measure one row and use its height for the rest, which matters for long
    // tables; no row may therefore need a height of its own.
    fTree->setUniformRowHeights(true);
    fTree->setAllColumnsShowFocus(true);
    fTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    fTree->setSelectionMode(QAbstractItemView::SingleSelection);
    fTree->setRootIsDecorated(true);
    fTree->setItemDelegate(new TResCellDelegate(fTree, fDecl.UnderlineFocus));
    // Its numbers go through the painted-text recorder, as the delegate draws them.
    fTree->setProperty("vdPaintsOwnText", true);
    QHeaderView* h = fTree->header();
    h->setStretchLastSection(false);
    h->setSectionsClickable(fDecl.Sortable);
    h->setSortIndicatorShown(fDecl.Sortable);
    h->setSectionResizeMode(fDecl.ResizableColumns ? QHeaderView::Interactive : QHeaderView::Fixed);
    // The widths can be set only after setModel, since the header has no sections until the model
    // supplies its columns.
    for (int c = 0; c < int(fDecl.Columns.size()); ++c)
        fTree->setColumnWidth(c, fDecl.Columns[c].Width);
    if (!fDecl.HeaderPanel.isEmpty()) {
        h->setFixedHeight(fDecl.HeaderHeight);
        // Added to the layout before the tree's row, which places the titles directly above the
        // tree.
        lay->addWidget(new THeaderPanel(fTree, fDecl.HeaderPanel, this));
    } else {
        // Titles wrap and are not elided, so a long one uses the declared header height instead of
        // ending in dots.
        h->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter) | Qt::Alignment(Qt::TextWordWrap));
        h->setTextElideMode(Qt::ElideNone);
        if (fDecl.HeaderPointSize > 0) {
            QFont f = h->font();
            f.setPointSizeF(fDecl.HeaderPointSize);
            h->setFont(f);
        }
        h->setFixedHeight(fDecl.HeaderHeight);
    }
    if (fDecl.Sortable)
        connect(h, &QHeaderView::sectionClicked, this, &TResultTableForm::HeaderClicked);
    auto* middle = new QHBoxLayout;
    middle->addWidget(fTree, 1);
    if (!fDecl.Detail.isEmpty()) {
        // On a low screen the detail panel scrolls rather than make the window taller than
        // the frame's area, which would cut its buttons off.
        auto* detail = new QScrollArea(this);
        detail->setObjectName(QStringLiteral("DetailScroll"));
        detail->setFrameShape(QFrame::NoFrame);
        detail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        detail->setWidgetResizable(true);
        detail->setWidget(BuildDetail());
        detail->setFixedWidth(kDetailWidth);
        detail->setMinimumHeight(0);
        middle->addWidget(detail);
        // The connection has to follow setModel, which gives the view a new selection model; one
        // made earlier would listen to the old object.
        connect(fTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex&, const QModelIndex&) { UpdateDetail(); });
        // A model reset clears the current row without a currentChanged signal, so the detail
        // values would otherwise stay those of a row that is gone.
        connect(fModel, &QAbstractItemModel::modelReset, this, [this] { UpdateDetail(); });
    }
    lay->addLayout(middle, 1);
    if (fDecl.Search) {
        fSearch = new TSearchVSTFrame(this);
        fSearch->setObjectName(QStringLiteral("SearchVSTFrame"));
        fSearch->SetParTree(fTree);
        // The list's items are renamed to the captions resolved by ResText, as plain text. Each
        // item carries its column number as data, and that number, not the item's position, picks
        // the header.
        for (int i = 0; i < fSearch->ColumnCBox->count(); ++i)
            fSearch->ColumnCBox->setItemText(
                i, PlainCaptionText(ResText(fDecl.Columns[fSearch->ColumnCBox->itemData(i).toInt()].Header)));
        lay->addWidget(fSearch);
    }
    lay->addWidget(BuildBottom());
    // The 40 pixels are room beyond the columns. Columns of 600 in all with a detail panel give 40
    // + 600 + 410 = 1050.
    int width = 40;
    for (const TResColumn& c : fDecl.Columns)
        width += c.Width;
    if (!fDecl.Detail.isEmpty())
        width += kDetailWidth + 10;
    // A resizable form may be narrowed to its declared minimum, or to its declared width where no
    // minimum is given. The other kind is held at one width, the larger of the declared one and
    // what the columns need.
    if (fDecl.Resizable) {
        setMinimumSize(fDecl.MinWidth > 0 ? fDecl.MinWidth : fDecl.Width, fDecl.MinHeight);
        resize(std::max(fDecl.Width, width), 480);
    } else {
        setFixedWidth(std::max(fDecl.Width, width));
        // No less than its panels need: the least height they need stands over the declared one.
        lay->activate();
        setMinimumHeight(std::max(fDecl.MinHeight, lay->minimumSize().height()));
        // The fixed width set above bounds this call, so in effect it sets only the height: at
        // least 480, more if the content asks for it.
        resize(width, std::max(480, sizeHint().height()));
    }
    // Gives the legend labels their first texts, so it has to follow BuildBottom, which creates
    // them.
    UpdateLegend();
}

// Creates the action buttons, the declared filters, the totals row and the colour legend. Refresh,
// selection, show, export and print are there for every table; the rest depends on the
// declaration.
QWidget* TResultTableForm::BuildBottom()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("BottomPanel"));
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    v->addLayout(row);
    auto* refresh = TextToolButton(panel, "RefreshBtn", QStringLiteral("Обновить"), fDecl.RefreshHint);
    // The lambda drops the bool that clicked carries. Connected directly, it would be converted to
    // a number and arrive in UpdateGrid as the deviation.
    connect(refresh, &QToolButton::clicked, this, [this] { UpdateGrid(); });
    row->addWidget(refresh);
    fShowSelBtn = TextToolButton(panel, "ShowSelBtn", QStringLiteral("Выделенные"),
        QStringLiteral("Выводить в таблицу, только выделенные на схеме элементы"), true);
    // Switching the filter refills the table at once, since FillRows reads the button's state
    // while it adds rows. The check boxes further on have no such connection and count from the
    // next fill.
    connect(fShowSelBtn, &QToolButton::clicked, this, [this] { UpdateGrid(); });
    row->addWidget(fShowSelBtn);
    auto* show = TextToolButton(panel, "ShowBtn", QStringLiteral("Показать"), fDecl.ShowHint);
    connect(show, &QToolButton::clicked, this, &TResultTableForm::ShowBtnClick);
    row->addWidget(show);
    if (fDecl.ReplaceButton) {
        auto* b = TextToolButton(panel, "UpdateDiamBtn", QStringLiteral("Заменить"),
            QStringLiteral("Заменить текущий диаметр всех трубопровода на рекомендуемый"));
        connect(b, &QToolButton::clicked, this, &TResultTableForm::UpdateDiamBtnClick);
        row->addWidget(b);
    }
    if (fDecl.FedOption) {
        fSubIsts = Check(panel, "SubIstsCBox", QStringLiteral("Питаемые источники"), kFedHint);
        row->addWidget(fSubIsts);
    }
    if (fDecl.ZeroFlowField) {
        fZeroRas = Check(panel, "ZeroRasCBox", QStringLiteral("Без нулевых расходов"));
        row->addWidget(fZeroRas);
    }
    if (fDecl.InternalOption) {
        fVnutr = Check(panel, "VnutrUchCBox", QStringLiteral("Внутренние трубопроводы"));
        row->addWidget(fVnutr);
    }
    if (fDecl.DeviationOption) {
        auto* l = new QLabel(QStringLiteral("Отклонение (%)"), panel);
        row->addWidget(l);
        fOtklon = new QLineEdit(QStringLiteral("5"), panel);
        fOtklon->setObjectName(QStringLiteral("OtklonEdit"));
        fOtklon->setAlignment(Qt::AlignRight);
        fOtklon->setFixedWidth(50);
        // Passes the field's key presses through eventFilter, which limits what can be typed.
        fOtklon->installEventFilter(this);
        l->setBuddy(fOtklon);
        row->addWidget(fOtklon);
        auto* b = TextToolButton(panel, "SelOtklonUchsBtn", QStringLiteral("Отметить"),
            QStringLiteral("Отметить участки, диаметр которых отличается от рекомендуемого"));
        connect(b, &QToolButton::clicked, this, &TResultTableForm::SelOtklonUchsBtnClick);
        row->addWidget(b);
    }
    row->addStretch(1);
    auto* excel = TextToolButton(
        panel, "ToExcelBtn", QStringLiteral("Экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    connect(excel, &QToolButton::clicked, this, &TResultTableForm::ToExcelBtnClick);
    row->addWidget(excel);
    auto* print = TextToolButton(panel, "PrintBtn", QStringLiteral("Печать"), fDecl.PrintHint);
    connect(print, &QToolButton::clicked, this, &TResultTableForm::PrintBtnClick);
    row->addWidget(print);
    // Called when all the buttons exist, because ShowGlyphs looks them up by name in this panel.
    if (fDecl.IconButtons)
        ShowGlyphs(panel);

    if (!fDecl.Totals.isEmpty() || !fDecl.UnitLabel.isEmpty()) {
        auto* totals = new QHBoxLayout;
        v->addLayout(totals);
        if (!fDecl.Totals.isEmpty())
            totals->addWidget(new QLabel(QStringLiteral("Итого:"), panel));
        // The labels are appended in the declaration's order, so position i means the same total
        // here, in the sums of UpdateGrid and in the printed summary.
        for (const TResTotal& t : fDecl.Totals) {
            auto* l = new QLabel(QStringLiteral("0"), panel);
            l->setObjectName(t.Name);
            l->setFrameShape(QFrame::StyledPanel);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setMinimumWidth(70);
            fTotals.append(l);
            totals->addWidget(l);
        }
        if (!fDecl.UnitLabel.isEmpty()) {
            // Stays empty until UpdateGrid writes the current unit into it.
            fUnit = new QLabel(panel);
            fUnit->setObjectName(fDecl.UnitLabel);
            totals->addWidget(fUnit);
        }
        totals->addStretch(1);
    }
    if (fDecl.LossLegend) {
        auto* legend = new QHBoxLayout;
        legend->setSpacing(3); // six squares and their texts within the narrowest table
        v->addLayout(legend);
        // The squares take the colours the rows are painted in: a legend of other colours would
        // read a row of the first class as one without flow.
        for (int i = 0; i < kResLegendEntries; ++i) {
            auto* sq = new QLabel(panel);
            sq->setFixedSize(12, 12);
            sq->setStyleSheet(QStringLiteral("background: %1; border: 1px solid gray;").arg(ResLegendColour(i).name()));
            legend->addWidget(sq);
            auto* text = new QLabel(panel);
            // The first four texts depend on the loss limits and are written by UpdateLegend, so
            // their labels are kept. The remaining entries have fixed texts.
            if (i < 4) {
                text->setObjectName(QStringLiteral("uPotLab%1").arg(i));
                fLegend.append(text);
            } else {
                text->setText(
                    i == kResLegendZeroFlow ? QStringLiteral("- нулевой расход") : QStringLiteral("- перекрыт"));
            }
            legend->addWidget(text);
        }
        legend->addStretch(1);
    }
    return panel;
}

// Builds one box per group and appends the value labels to fDetail by group, line and value.
// UpdateDetail counts through them in that same order, so a change to the nesting here needs the
// same change there.
QWidget* TResultTableForm::BuildDetail()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("DetailPanel"));
    panel->setFixedWidth(kDetailWidth);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    for (const TResDetailGroup& g : fDecl.Detail) {
        auto* box = new QGroupBox(ResText(g.Title), panel);
        box->setObjectName(g.Name);
        auto* grid = new QGridLayout(box);
        grid->setVerticalSpacing(2);
        int r = 0;
        // A line: its caption over the values, so that a long caption reads on one line.
        for (const TResDetailLine& line : g.Lines) {
            auto* cap = new QLabel(ResText(line.Caption), box);
            // Keeps the caption as declared. The label shows what ResText made of it, from which
            // the declared form could not be got back when UpdateDetail resolves it anew.
            cap->setProperty("vdDeclared", line.Caption);
            cap->setWordWrap(true);
            // The span of -1 stretches the caption to the grid's right edge, however many values
            // stand below it.
            grid->addWidget(cap, r++, 0, 1, -1);
            int c = 0;
            for (const TResDetailValue& value : line.Values) {
                // Each value takes two columns, its label and its number, so two values fill
                // columns 0 to 3.
                grid->addWidget(new QLabel(value.Label, box), r, c++);
                auto* l = new QLabel(QStringLiteral("0"), box);
                l->setObjectName(value.Name);
                l->setFrameShape(QFrame::StyledPanel);
                l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                l->setMinimumWidth(52);
                fDetail.append(l);
                grid->addWidget(l, r, c++);
            }
            // Steps past the row of values. The first line takes grid rows 0 and 1, the second
            // rows 2 and 3.
            ++r;
        }
        v->addWidget(box);
    }
    v->addStretch(1);
    return panel;
}

// Creates either a radio group or a combo box from the first declared choice and sets only the
// matching pointer, by which the other methods tell the two apart. Choice must not be empty here;
// BuildUi checks that.
QWidget* TResultTableForm::BuildChoice()
{
    const TResSystemChoice& c = fDecl.Choice.front();
    if (c.Radio) {
        auto* box = new QGroupBox(c.Caption, this);
        box->setObjectName(c.Name);
        // Two items a row, so that each reads whole however narrow the table.
        auto* grid = new QGridLayout(box);
        fSystemsRG = new QButtonGroup(box);
        for (int i = 0; i < int(c.Items.size()); ++i) {
            auto* b = new QRadioButton(c.Items[i], box);
            // The button's id is the item's position, so checkedId can index the codes and print
            // labels directly.
            fSystemsRG->addButton(b, i);
            // Item 3, for example, goes to row 1, column 1.
            grid->addWidget(b, i / 2, i % 2, Qt::AlignLeft);
        }
        // Sent only when the user clicks, so the setChecked in ChooseOnShow does not start a fill
        // of its own.
        connect(fSystemsRG, &QButtonGroup::idClicked, this, [this](int) { UpdateGrid(); });
        return box;
    }
    auto* panel = new QWidget(this);
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(c.Caption, panel);
    h->addWidget(label);
    fSysCBox = new QComboBox(panel);
    fSysCBox->setObjectName(c.Name);
    fSysCBox->addItems(c.Items);
    fSysCBox->setCurrentIndex(0);
    label->setBuddy(fSysCBox);
    h->addWidget(fSysCBox);
    h->addStretch(1);
    // The activated signal comes only from the user's choice. SysCBoxChange may therefore set the
    // index itself without being called again.
    connect(fSysCBox, &QComboBox::activated, this, [this](int) { SysCBoxChange(); });
    return panel;
}

// Sets the starting choice before the first fill. Changing it here loads nothing; showEvent calls
// UpdateGrid afterwards.
void TResultTableForm::ChooseOnShow()
{
    if (fDecl.Choice.isEmpty())
        return;
    const TResSystemChoice& c = fDecl.Choice.front();
    if (fSystemsRG) {
        // Each rule governs the button of the same number, so there may not be more rules than
        // items: button() gives null for an unknown id.
        for (int i = 0; i < int(c.Rules.size()); ++i)
            fSystemsRG->button(i)->setEnabled(GetAccess(c.Rules[i]) > 0);
        // The network's kind chooses, whatever the rules: the data are there to be seen.
        fSystemsRG->button(ActiveNetwork.Base == 0 ? 0 : 1)->setChecked(true);
        return;
    }
    // Starts on the first item unless its rule gives no access, then on the second.
    fSysCBox->setCurrentIndex(GetAccess(c.Rules[0]) == 0 ? 1 : 0);
}

// Sends the user from an item without access to the other one, then refills. The else keeps the
// second test from undoing a switch the first has just made.
void TResultTableForm::SysCBoxChange()
{
    const TResSystemChoice& c = fDecl.Choice.front();
    if (GetAccess(c.Rules[0]) == 0 && fSysCBox->currentIndex() == 0)
        fSysCBox->setCurrentIndex(1);
    else if (GetAccess(c.Rules[1]) == 0 && fSysCBox->currentIndex() == 1)
        fSysCBox->setCurrentIndex(0);
    UpdateGrid();
}

// Gives the position of the chosen item, or -1 when the table has no choice. A radio group with
// nothing checked also gives -1, so callers then use the table's own codes and captions.
int TResultTableForm::ChoiceIndex() const
{
    if (fSysCBox)
        return fSysCBox->currentIndex();
    if (fSystemsRG)
        return fSystemsRG->checkedId();
    return -1;
}

// A choice decides before the variant does. Without one, tag 2 takes the second code if that is
// not zero, and every other case takes the first.
int TResultTableForm::Code() const
{
    const int i = ChoiceIndex();
    if (i >= 0)
        return fDecl.Choice.front().Codes.value(i);
    return fTag == 2 && fDecl.Code2 ? fDecl.Code2 : fDecl.Code;
}

// Follows the order of Code, so the caption matches the data asked for. An index beyond the label
// list gives an empty text.
QString TResultTableForm::PreviewCaption() const
{
    const int i = ChoiceIndex();
    if (i >= 0)
        return fDecl.Choice.front().PrintLabels.value(i);
    return fTag == 2 && !fDecl.Preview2.isEmpty() ? fDecl.Preview2 : fDecl.Print.Preview;
}

QString TResultTableForm::PrintSecond() const
{
    const int i = ChoiceIndex();
    if (i >= 0)
        return fDecl.Choice.front().PrintLabels.value(i);
    return fTag == 2 && !fDecl.Second2.isEmpty() ? fDecl.Second2 : fDecl.Print.Second;
}

// Writes the three loss limits into the four class texts. Tables without the legend have no labels
// and leave at once.
void TResultTableForm::UpdateLegend()
{
    if (fLegend.size() != 4)
        return;
    // Cuts the fraction off and does not round: a limit of 5.7 is shown as 5.
    const auto whole = [](float v) { return QString::number(qint64(std::trunc(double(v)))); };
    const QString a = whole(ParamSet.UdPot0), b = whole(ParamSet.UdPot1), c = whole(ParamSet.UdPot2);
    fLegend[0]->setText(QStringLiteral("- до %1 мм/м").arg(a));
    fLegend[1]->setText(QStringLiteral("- от %1 до %2 мм/м").arg(a, b));
    fLegend[2]->setText(QStringLiteral("- от %1 до %2 мм/м").arg(b, c));
    fLegend[3]->setText(QStringLiteral("- свыше %1 мм/м").arg(c));
}

// Shows the current row's values, or zeros when no row is current. It runs on each change of row
// and after each model reset.
void TResultTableForm::UpdateDetail()
{
    const int node = fModel->NodeOf(fTree->currentIndex());
    // Captions are told from value labels by the property set in BuildDetail. They are resolved
    // again each time, so a change in what ResText gives for them shows up here.
    for (QLabel* cap : findChildren<QLabel*>())
        if (cap->property("vdDeclared").isValid())
            cap->setText(ResText(cap->property("vdDeclared").toString()));
    // Runs on across groups and lines without restarting, as fDetail is one flat list in the order
    // BuildDetail filled it.
    int i = 0;
    for (const TResDetailGroup& g : fDecl.Detail) {
        if (g.UnitInTitle)
            if (auto* box = findChild<QGroupBox*>(g.Name))
                box->setTitle(ResText(g.Title));
        for (const TResDetailLine& line : g.Lines)
            for (const TResDetailValue& value : line.Values) {
                // Beyond the end of the list value() gives a null pointer, which is skipped.
                QLabel* l = fDetail.value(i++);
                if (l)
                    l->setText(node < 0 ? QStringLiteral("0")
                                        : FormatResValue(fModel->Value(node, value.Value), value.Format));
            }
    }
}

// An empty result can mean a label without text as well as no label of that name.
QString TResultTableForm::LabelText(const QString& name) const
{
    const QLabel* l = findChild<QLabel*>(name);
    return l ? l->text() : QString();
}

void TResultTableForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!fFilled && fDecl.FillOnShow) {
        // Set before the fill, so a further show does not start another one, even if this fill
        // ended in an error. From then on only the user's actions or outside calls refill the
        // table.
        fFilled = true;
        ChooseOnShow();
        UpdateGrid();
    }
}

// Returning true swallows the key. Only single characters are checked, not the whole number, so
// "5-" can be typed; SelOtklonUchsBtnClick parses the finished text.
bool TResultTableForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fOtklon && event->type() == QEvent::KeyPress) {
        // The deviation takes digits, the minus, the locale's decimal separator and backspace.
        const auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        const bool editKey = k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Left || k->key() == Qt::Key_Right ||
            k->key() == Qt::Key_Delete || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Home ||
            k->key() == Qt::Key_End || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const bool accepted = editKey ||
            (t.size() == 1 && (t[0].isDigit() || t[0] == QLatin1Char('-') || t[0] == LocaleDecimalSeparator()));
        if (!accepted)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Tag 2 selects the second code and the second print texts where these are declared. Nothing is
// reloaded here, so the data follow at the next fill, and that fill replaces the caption if the
// table declares FillCaption.
void TResultTableForm::SetVariant(int tag, const QString& caption)
{
    fTag = tag;
    setWindowTitle(caption);
}

// Replaces the list with the sources the server returns for the active source and network. The
// records are copied and the set closed before returning, so UpdateGrid can use the same data set
// for its own query.
void TResultTableForm::FillSources(QList<QPair<int, QString>>& sources)
{
    TClientDataSet& ds = *Dm->cdsSpisok;
    ds.Close();
    int source = ActiveIstok.Id;
    ResultCalls::Istochniki(*Dm->SConnection1, source, ActiveNetwork.Id);
    ds.Open();
    sources.clear();
    SetWaitMax(ds.RecordCount());
    for (ds.First(); !ds.Eof(); ds.Next()) {
        sources.append(
            {ds.FieldByName(QLatin1String("Id"))->AsInteger(), ds.FieldByName(QLatin1String("Caption"))->AsString()});
        StepWait(1);
    }
    ds.Close();
}

// Rebuilds the whole tree: resets the totals, chooses the sources and the data set, then for each
// source makes the server call, opens the result and has FillRows add the rows. The deviation is
// only passed on, for marking rows.
void TResultTableForm::UpdateGrid(double deviation)
{
    TWaitScope wait;
    // Redone with each fill, because the loss limits in ParamSet may have changed since the last
    // one.
    UpdateLegend();
    if (!fDecl.FillCaption.isEmpty())
        setWindowTitle(fDecl.FillCaption);
    if (fUnit)
        fUnit->setText(EdIzmCaps[size_t(HeatUnit())]);
    std::vector<double> totals(size_t(fDecl.Totals.size()), 0.0);
    // A table of the one-source kind stays with the active source even when the box is checked.
    const bool fed = fSubIsts && fSubIsts->isChecked() && fDecl.Query != TResQuery::PipesOneSource;
    std::vector<int> expand;
    fTree->setUpdatesEnabled(false);
    fModel->BeginBuild();
    fModel->Clear();
    // On every path, errors too: the rows added so far stay, the tree paints again.
    struct TEnd
    {
        // The references point to locals declared before this object. Locals are destroyed in
        // reverse order, so both are still there when the destructor reads them.
        TResultTableForm* f;
        std::vector<int>& expand;
        std::vector<double>& totals;
        ~TEnd()
        {
            // The build has to be ended before rows are expanded: a view forgets its expanded rows
            // when its model is reset. The sort comes last, so the column and direction the user
            // chose survive a refill.
            f->fModel->EndBuild();
            for (int node : expand)
                f->fTree->expand(f->fModel->IndexOf(node));
            for (qsizetype i = 0; i < f->fTotals.size(); ++i)
                f->fTotals[i]->setText(FormatResValue(totals[size_t(i)], f->fDecl.Totals[i].Format));
            f->fTree->setUpdatesEnabled(true);
            if (f->fSortColumn >= 0)
                f->fModel->SortBy(f->fSortColumn, f->fOrder);
        }
    } end {this, expand, totals};

    QList<QPair<int, QString>> sources {{ActiveIstok.Id, ActiveIstok.Caption}};
    if (fed)
        FillSources(sources);
    // Each kind of query leaves its result in a data set of its own, so this choice has to match
    // the call made in the switch below.
    TClientDataSet& ds = fDecl.Query == TResQuery::Consumers                        ? *Dm->cdsPotrSystem
        : fDecl.Query == TResQuery::DiamHeat || fDecl.Query == TResQuery::DiamWater ? *Dm->cdsDop
        : fDecl.Query == TResQuery::Drossel                                         ? *Dm->cdsSpisok
                                                                                    : *Dm->cdsSchema;
    const int code = Code();
    // A consumer table asks for the fields its rows take, of the many the server keeps for
    // a system.
    const QStringList fields = fDecl.Query == TResQuery::Consumers ? ResQueryFields(fDecl, fTag) : QStringList();
    for (const auto& [id, caption] : std::as_const(sources)) {
        // The set is closed before each server call and opened after it, so it holds the rows of
        // the current source and not those of the one before.
        ds.Close();
        int source = id;
        switch (fDecl.Query) {
        case TResQuery::Consumers: {
            int none = 0;
            ResultCalls::DoQuery(*Dm->SConnection1, 0, ActiveNetwork.Id, source, none, code);
            break;
        }
        case TResQuery::Pipes:
        case TResQuery::PipesOneSource:
            // The first number tells whether internal pipes are wanted; a table without that box
            // sends 0.
            ResultCalls::DoQuery(*Dm->SConnection1, fVnutr && fVnutr->isChecked() ? 1 : 0, ActiveNetwork.Id, source,
                ParamSet.Tables.IspDiam, code);
            break;
        case TResQuery::DiamHeat:
            ResultCalls::GetDiamProekt(*Dm->SConnection1, source, ParamSet.UdPot0, ParamSet.UdPot1);
            break;
        case TResQuery::DiamWater:
            ResultCalls::GetDiamProektHVS(*Dm->SConnection1, source, ParamSet.UdPot0, ParamSet.UdPot1);
            break;
        case TResQuery::Drossel:
            CallQuery(source);
            break;
        }
        // Opens the full record unless a field list was made and a remote server is there to ask.
        // Then only the listed fields are fetched, so a field that a row reads has to be in that
        // list.
        if (fields.isEmpty() || !ds.RemoteServer)
            ds.Open();
        else
            ds.LoadTable(ds.RemoteServer->OpenTable(ds.ProviderName, fields));
        // A source without records gets no node, so the tree shows no empty branches.
        if (ds.IsEmpty())
            continue;
        const int top = fModel->AddSource(id, caption);
        // A single source is opened at once; with several the branches stay closed, which keeps
        // the list of sources in view.
        if (!fed)
            expand.push_back(top);
        FillRows(ds, top, deviation, totals);
    }
    ds.Close();
}

// The same query exists in three forms that differ in how the code is passed, and the declaration
// names the one for this table.
void TResultTableForm::CallQuery(int source)
{
    int code = Code();
    switch (fDecl.CodeArg) {
    case TResCodeArg::Value:
        ResultCalls::ResDrossel(*Dm->SConnection1, ActiveNetwork.Id, source, code);
        return;
    case TResCodeArg::RefInt:
        ResultCalls::ResDrosselRef(*Dm->SConnection1, ActiveNetwork.Id, source, code);
        return;
    case TResCodeArg::Byte:
        // The code is narrowed to one byte, so it has to lie within 0 to 255; 300 would be sent as
        // 44.
        ResultCalls::ResDrosselByte(*Dm->SConnection1, ActiveNetwork.Id, source, std::uint8_t(code));
        return;
    }
}

// Adds one node per record that passes the filters and adds its values to the sums. Skipped
// records never reach the sums, so the totals match the rows shown.
void TResultTableForm::FillRows(TClientDataSet& ds, int top, double deviation, std::vector<double>& totals)
{
    const bool selected = fShowSelBtn->isChecked();
    const bool zero = fZeroRas && fZeroRas->isChecked();
    const bool pipes = fDecl.Query != TResQuery::Consumers && fDecl.Query != TResQuery::Drossel;
    // Whether the field exists is settled once, before the loop, so the reader is not asked for a
    // field this result lacks.
    const bool infoZad = pipes && ds.FindField(QLatin1String("InfoZad"));
    // Kept in a variable for the whole loop, because constData below points into it.
    const QByteArray idField = fDecl.IdField.toLatin1();
    const TResRowReader r(ds);
    fModel->Reserve(top, ds.RecordCount());
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (infoZad && r.B("InfoZad"))
            continue;
        // Only a flow of exactly zero is dropped; a small one stays.
        if (zero && r.D(fDecl.ZeroFlowField) == 0)
            continue;
        // Pipes are looked up by their Id2D with the fixed type 2, other rows by the declared id
        // field with the type from the record.
        if (selected) {
            const bool on =
                pipes ? IsObjectSelected(r.I("Id2D"), 2) : IsObjectSelected(r.I(idField.constData()), r.I("Tip"));
            if (!on)
                continue;
        }
        const int node = fModel->AddRow(top);
        // Fetched again for each row and not used past its pass, since adding a further node may
        // move the model's storage.
        TResNode& n = fModel->Node(node);
        double* v = fModel->Values(node);
        fDecl.Fill(r, n, v, fTag);
        // Marking follows Fill, so that Fill cannot overwrite the result, and uses the record
        // itself, not the values just filled in.
        if (fDecl.Mark)
            n.isMark = fDecl.Mark(r, deviation);
        // These sums run over all sources, while the one below stays with its own source. Rows of
        // 10 and 15 under one source and 5 under another give a total of 30, with 25 on the first
        // source's row.
        for (qsizetype i = 0; i < fDecl.Totals.size(); ++i)
            totals[size_t(i)] += v[fDecl.Totals[i].Value];
        if (fDecl.SumOnSource >= 0)
            fModel->Values(top)[fDecl.SumOnSource] += v[fDecl.SumOnSource];
    }
}

// Column and direction are kept in fields, which is how UpdateGrid can sort a refilled table the
// same way.
void TResultTableForm::HeaderClicked(int section)
{
    // Every click turns the direction, whichever column: the first sorts descending.
    fOrder = fSortColumn < 0 || fOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    fSortColumn = section;
    fTree->header()->setSortIndicator(section, fOrder);
    fModel->SortBy(section, fOrder);
}

// Shows the current row's object on the scheme. Nothing happens without a current row or on a
// source's row.
void TResultTableForm::ShowBtnClick()
{
    const int node = fModel->NodeOf(fTree->currentIndex());
    if (node < 0)
        return;
    const TResNode& n = fModel->Node(node);
    if (n.isIstok)
        return;
    switch (fDecl.Show) {
    case TResShow::Consumer:
        // An id of 0 means that the row has no object to show.
        if (n.Id != 0)
            Service<ISchemWindowService>().ShowObject(n.Id, obPotr);
        return;
    case TResShow::ConsumerOrCTP:
        if (n.Id != 0)
            Service<ISchemWindowService>().ShowObject(n.Id, n.Tip == 72 ? obCTP : obPotr);
        return;
    case TResShow::Pipe:
        if (n.Id2D != 0)
            Service<ISchemWindowService>().ShowObject(n.Id2D, obTruba);
        return;
    // This kind of table tells the user why nothing is shown when the section has no Id2D; the
    // plain pipe table stays silent.
    case TResShow::PipeOrMessage:
        if (n.Id2D != 0)
            Service<ISchemWindowService>().ShowObject(n.Id2D, obTruba);
        else
            ShowMessageBox(QStringLiteral("Данный участок является внутренним!"), this);
        return;
    }
}

// Refills the table with the entered deviation, so the rows are marked anew from fresh data. The
// marks last until the next fill, which uses its own deviation.
void TResultTableForm::SelOtklonUchsBtnClick()
{
    bool ok = false;
    // Read by the rules of the current locale: where the comma is the decimal separator, "7,5"
    // gives 7.5.
    const double deviation = QLocale().toDouble(fOtklon->text().trimmed(), &ok);
    if (!ok || !std::isfinite(deviation)) {
        ShowMessageBox(QStringLiteral("Некорректное значение параметра - Отклонение!"), this);
        return;
    }
    UpdateGrid(deviation);
}

void TResultTableForm::UpdateDiamBtnClick()
{
    try {
        TWaitScope wait;
        // Every section row, collapsed branches too; a refusal ends the walk and is reported
        // here, at the button's own boundary, and no success follows it.
        for (int node : fModel->TreeOrder()) {
            // The model is only read during the walk, so the table keeps showing the old diameters
            // until it is refreshed. Sections replaced before a refusal are not set back here.
            const TResNode& n = fModel->Node(node);
            if (n.isIstok)
                continue;
            Dm->cdsDop->Close();
            int section = n.Id2D;
            ResultCalls::ReplaceDiam(*Dm->SConnection1, section);
        }
    } catch (...) {
        // By now the wait scope has been left through the unwinding, so the report appears after
        // the waiting state has ended.
        ReportOperationError(std::current_exception(), "diameter replacement");
        return;
    }
    ShowMessageBox(QStringLiteral("Произведена замена диаметров! Необходимо перерасчитать источники!"), this);
}

void TResultTableForm::ToExcelBtnClick()
{
    // Tables with tree captions are exported whole by the service and never reach WriteSheet; for
    // the others the user picks a file first.
    if (fDecl.Sheet.TreeCaptions) {
        Service<ITreeExportService>().ExportTreeToExcel(fTree, fDecl.Sheet.Fit, true);
        return;
    }
    const QString name = GetSaveFileName(this, QString(), QString(), QStringLiteral("MS Excel |*.xls;*.xlsx"));
    if (name.isEmpty())
        return;
    WriteSheet(name);
}

// Writes the headings, then one sheet row per node in tree order, and returns false after showing
// the writer's message if saving fails.
bool TResultTableForm::WriteSheet(const QString& chosenName)
{
    TWaitScope wait;
    const TResSheetDecl& d = fDecl.Sheet;
    // The chosen name decides the format and may be adjusted, so the file is saved under the
    // target's name and not the one passed in.
    const TSheetTarget target = SheetTargetForName(chosenName);
    std::unique_ptr<TSheetWriter> sheet = TSheetWriter::Create(target.Format);
    sheet->BeginRow(0, TSheetRowStyle {true, true, std::nullopt});
    const int cols = int(fDecl.Columns.size());
    for (int c = 0; c < int(d.Headers.size()); ++c)
        sheet->WriteText(c, ResText(d.Headers[c]));
    // Extra columns follow the tree's own: with 10 columns, the first extra one gets index 10.
    for (int i = 0; i < int(d.Extra.size()); ++i)
        sheet->WriteText(cols + i, ResText(d.Extra[i].Header));
    int rowNo = 1;
    for (int node : fModel->TreeOrder()) {
        const TResNode& n = fModel->Node(node);
        sheet->BeginRow(rowNo++, n.isIstok ? TSheetRowStyle {false, false, kSheetShadeColor} : TSheetRowStyle {});
        for (int c = 0; c < cols; ++c) {
            const QString text = fModel->CellText(node, c);
            // From this column on the cell text is handed over as it stands, without the trimming
            // and the minus rule below. A negative RawFrom switches this off.
            if (d.RawFrom >= 0 && c >= d.RawFrom) {
                XLSWriteCell(*sheet, c, text);
                continue;
            }
            QString t = TrimControl(text);
            // The text is written first, and the same cell is written again if it starts with a
            // digit or a minus. Names and empty cells thus remain plain text.
            sheet->WriteText(c, t);
            if (t.isEmpty() || !(t[0] == QLatin1Char('-') || t[0].isDigit()))
                continue;
            // Listed columns lose a leading minus, so "-12,5" goes to the sheet as "12,5".
            if (d.DropMinus.contains(c) && t.startsWith(QLatin1Char('-')))
                t.remove(0, 1);
            XLSWriteCell(*sheet, c, t);
        }
        // On source rows the extra columns stay blank unless the declaration asks for them.
        if (!n.isIstok || d.ExtraOnSources)
            for (int i = 0; i < int(d.Extra.size()); ++i)
                XLSWriteCell(
                    *sheet, cols + i, FormatResValue(fModel->Value(node, d.Extra[i].Value), d.Extra[i].Format));
    }
    for (int c : d.Fit)
        sheet->FitColumn(c);
    if (!sheet->Save(target.FileName)) {
        ShowMessageBox(sheet->Error(), this);
        return false;
    }
    return true;
}

// Describes the printout: page, title, column header, row callbacks, summary and footer. Measures
// are in millimetres, and the column positions fixed first serve the header and the summary too.
TReport TResultTableForm::MakeReport() const
{
    const TResPrintDecl& p = fDecl.Print;
    TReport r;
    r.Title = PreviewCaption();
    r.Page = QPageLayout(QPageSize(QPageSize::A4), p.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    // The A4 width less 10 mm on each side: 277 lying, 190 upright.
    const double pageWidth = (p.Landscape ? 297.0 : 210.0) - 20;
    const double extraWidth = p.Additional ? 70 : 0;
    double treeWidth = 0;
    for (int c : p.Columns)
        treeWidth += fDecl.Columns[c].Width;
    // Millimetres per screen pixel, so the printed columns fill the page in their screen
    // proportions. Lying and without the extra column, 1108 pixels on 277 mm give 0.25, and a
    // column of 80 pixels becomes 20 mm wide.
    const double scale = treeWidth > 0 ? (pageWidth - extraWidth) / treeWidth : 1;
    QList<double> lefts;
    double x = 0;
    for (int c : p.Columns) {
        lefts.append(x);
        const double w = fDecl.Columns[c].Width * scale;
        r.Columns.append(TReportColumn {x, w, fDecl.Columns[c].Align});
        x += w;
    }
    // Here x has reached the right end of the tree's columns, so the extra column takes the strip
    // that was kept free for it.
    if (p.Additional)
        r.Columns.append(TReportColumn {x, extraWidth, Qt::AlignLeft | Qt::AlignVCenter});
    r.DetailFontSize = 7;

    const QString date = PrintedDate(p.WithTime);
    r.TitleBand.MinHeight = 18;
    // These cells share one band and overlap. The leading line breaks in the later texts push them
    // below the title.
    r.TitleBand.Cells = {TReportCell {0, pageWidth, p.Title, Qt::AlignHCenter | Qt::AlignTop, true, 12},
        TReportCell {0, pageWidth, QStringLiteral("\n\n") + PrintSecond(), Qt::AlignHCenter | Qt::AlignTop, true, 10},
        TReportCell {
            pageWidth - 60, 60, QStringLiteral("Распечатано: ") + date, Qt::AlignRight | Qt::AlignTop, false, 8}};
    if (p.ContourLine && ActiveKontur.Id > 0)
        r.TitleBand.Cells.append(TReportCell {0, pageWidth, QStringLiteral("\n\n\n\n") + GetKonturPath(ActiveKontur.Id),
            Qt::AlignLeft | Qt::AlignTop, false, 8});

    // The column header: a group's title spans the columns of its group, their own titles
    // under it; a column of no group has its title the whole height.
    constexpr double kHeadSize = 6.5;
    constexpr double kCellPad = 1.6; // the report's room around a cell's text, both sides
    // The name flag marks the first column's title, which may have its own weight and alignment.
    const auto head = [&p](double left, double width, const QString& text, bool name = false) {
        const bool bold = p.HeaderBold || (name && p.NameHeaderBold);
        const Qt::Alignment align = name && p.NameHeaderLeft ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        return TReportCell {left, width, text, align, bold, kHeadSize, true};
    };
    // Stops at the last column, so a group declared wider than the table gets the width that is
    // there.
    const auto spanWidth = [&r](int first, int n) {
        double w = 0;
        for (int i = first; i < first + n && i < int(r.Columns.size()); ++i)
            w += r.Columns[i].Width;
        return w;
    };
    // The tallest group title sets the height for all of them, so the sub-titles start on one line
    // across the page. The measured units are turned into millimetres through inches, with the
    // cell's padding added.
    double titleHeight = 0;
    for (const TResHeaderGroup& g : p.Header)
        if (!g.Subs.isEmpty() && g.First < int(r.Columns.size())) {
            const double w = spanWidth(g.First, int(g.Subs.size()));
            const double units =
                ReportTextHeight(ResText(g.Title), MmToUnits(std::max(1.0, w - kCellPad)), kHeadSize, false);
            titleHeight = std::max(titleHeight, units / kReportUnitsPerInch * 25.4 + kCellPad);
        }
    // Notes which printed columns already have a title, so the last pass adds only the missing
    // ones. A group's First counts the printed columns, not those of the tree.
    QList<bool> grouped(p.Columns.size(), false);
    r.ColumnHeader.MinHeight = 12;
    for (const TResHeaderGroup& g : p.Header) {
        if (g.First >= int(r.Columns.size()))
            continue;
        if (g.Subs.isEmpty()) {
            grouped[g.First] = true;
            r.ColumnHeader.Cells.append(
                head(r.Columns[g.First].Left, r.Columns[g.First].Width, ResText(g.Title), g.First == 0));
            continue;
        }
        TReportCell title = head(r.Columns[g.First].Left, spanWidth(g.First, int(g.Subs.size())), ResText(g.Title));
        title.Height = titleHeight;
        r.ColumnHeader.Cells.append(title);
        for (int i = 0; i < int(g.Subs.size()) && g.First + i < int(r.Columns.size()); ++i) {
            grouped[g.First + i] = true;
            TReportCell sub = head(r.Columns[g.First + i].Left, r.Columns[g.First + i].Width, ResText(g.Subs[i]));
            sub.Top = titleHeight;
            r.ColumnHeader.Cells.append(sub);
        }
    }
    // A position in p.Columns is a printed column, while the number stored there is the tree's
    // column, whose header is used.
    for (int i = 0; i < int(p.Columns.size()); ++i)
        if (!grouped[i])
            r.ColumnHeader.Cells.append(
                head(r.Columns[i].Left, r.Columns[i].Width, ResText(fDecl.Columns[p.Columns[i]].Header), i == 0));
    if (p.Additional)
        r.ColumnHeader.Cells.append(
            head(x, extraWidth, QStringLiteral("Дополнительная информация\nсистема ГВС / система Отопления")));

    // The order of rows is copied now, but the cell texts are read from the model when the report
    // asks for them. The model must therefore live, and keep these node numbers, for as long as
    // the report is in use.
    const std::vector<int> order = fModel->TreeOrder();
    r.RowCount = int(order.size());
    // The callbacks capture local copies and no reference to p or this function's other locals,
    // which would be gone by the time they are called.
    const TResTreeModel* m = fModel;
    const QList<int> columns = p.Columns;
    const bool additional = bool(p.Additional);
    const auto extra = p.Additional;
    const bool onSources = p.AdditionalOnSources;
    const bool barOnly = p.SourceBarOnly;
    r.Text = [m, order, columns, additional, extra, onSources, barOnly](int row, int col) -> QString {
        const int node = order[size_t(row)];
        const bool source = m->Node(node).isIstok;
        // On a source's row the bar-only setting leaves the first column alone. Columns past the
        // tree's belong to the additional text.
        if (col < int(columns.size()))
            return source && barOnly && col > 0 ? QString() : m->CellText(node, columns[col]);
        if (additional && (!source || onSources))
            return extra(*m, node).join(QLatin1Char('\n'));
        return {};
    };
    const QRgb fill = p.SourceFill;
    r.RowStyle = [m, order, fill](int row) {
        TReportRowStyle s;
        if (m->Node(order[size_t(row)]).isIstok) {
            s.Bold = true;
            s.Fill = fill;
        }
        return s;
    };
    if (p.Summary && !fDecl.Totals.isEmpty()) {
        r.Summary.MinHeight = 6;
        r.Summary.Cells.append(
            TReportCell {0, 30, QStringLiteral("Итого:"), Qt::AlignLeft | Qt::AlignVCenter, true, 7});
        for (qsizetype i = 0; i < fDecl.Totals.size(); ++i) {
            // Finds where the total's column is printed; -1 means it is not on paper, and its
            // total is left out.
            const int at = int(columns.indexOf(fDecl.Totals[i].Col));
            // Formats are compared by content, as equal strings need not share an address.
            if (at < 0 || (p.SummaryLoadsOnly && std::strcmp(fDecl.Totals[i].Format, ResFmt::Heat) != 0))
                continue;
            // Takes the text from the screen label, so the printed total is the same as the one
            // shown.
            r.Summary.Cells.append(TReportCell {r.Columns[at].Left, r.Columns[at].Width, fTotals[i]->text(),
                Qt::AlignRight | Qt::AlignVCenter, true, 7});
        }
    }
    r.PageFooter.MinHeight = 6;
    r.PageFooter.Cells = {
        TReportCell {0, 80, QStringLiteral("ВЕЛТ \"Ведомир\""), Qt::AlignLeft | Qt::AlignVCenter, false, 8},
        TReportCell {pageWidth - 60, 60, QStringLiteral("Страница: %1"), Qt::AlignRight | Qt::AlignVCenter, false, 8,
            false, true}};
    return r;
}

void TResultTableForm::PrintBtnClick()
{
    // Checked before the preview opens, so an empty table gives a message and no blank window.
    if (fModel->NodeCount() == 0) {
        ShowMessageBox(kNoPrintData, this);
        return;
    }
    TPreviewForm* preview = OpenPreviewWindow(PreviewCaption(), this);
    TReport report;
    {
        // The inner block ends the waiting state once the report is built, before the preview
        // shows it.
        TWaitScope wait;
        report = MakeReport();
    }
    preview->Preview(report);
}
