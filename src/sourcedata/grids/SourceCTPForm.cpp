/*
 * Shows the heads and temperature schedule of the networks under each heat source in a two-level
 * tree, and lets permitted cells be edited, marked, exported and printed. FillGrid loads the rows
 * through the shared dataset cdsDop and keeps ids, flags and numbers in item data roles, which the
 * other methods read back instead of asking the server again. An edit runs from the cell editor to
 * CellEdited and on to WriteRow, which reopens the record in the same dataset, so the two must not
 * overlap. Marks live in the tree and reach the scheme on request, while export and print copy the
 * texts shown.
 */
#include "sourcedata/grids/SourceCTPForm.h"

#include "platform/core/LocaleNumber.h"
#include "platform/report/Report.h"
#include "platform/ui/Captions.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FlowLayout.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrayRegistry.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/SchemObject.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/PreviewForm.h"
#include "shell/RequestForm.h"
#include "shell/SchemWindowService.h"
#include "shell/WaitForm.h"
#include "sourcedata/grids/SourceWindowParts.h"
#include "sourcedata/model/SourceCalls.h"
#include "sourcedata/model/TabValue.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QDate>

#include <memory>
#include <stdexcept>
#include <QVBoxLayout>

namespace {

// Columns 0 and 1 are the name and the network type; from column 2 on, column c belongs to fCols[c
// - 2], so column 4 is fCols[2], the field Tnvoz. The total must stay 2 plus the nine entries
// listed in the constructor, because the loops index fCols by it unchecked.
constexpr int kFirstValue = 2;
constexpr int kColumns = 11;
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);

// The value cells' editor: a line of digits, '-' and the decimal separator.
class TCtpValueEditor : public QStyledItemDelegate
{
public:
    // The form is passed as the QObject parent as well as kept by reference, so the form owns the
    // delegate and the reference stays valid while the delegate lives.
    explicit TCtpValueEditor(TSourceCTPForm& form) : QStyledItemDelegate(&form), fForm(form) {}

    // Null makes the view open no editor. This is what keeps the name and network columns closed,
    // since FillGrid sets the editable flag for a whole row and not for single cells.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        QTreeWidgetItem* item = fForm.CTPIshVST->itemFromIndex(index);
        if (!fForm.CellEditable(item, index.column()))
            return nullptr;
        auto* e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("CtpCellEditor"));
        // The key filter sees each key before the line edit does. The cast is needed because
        // createEditor is const while installEventFilter takes a non-const object.
        e->installEventFilter(const_cast<TCtpValueEditor*>(this));
        return e;
    }
    // Starts from the number in kValueRole, not from the cell's text, and selects it all so that
    // the first key typed replaces the old value.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* e = static_cast<QLineEdit*>(editor);
        e->setText(TabFloatText(index.data(TSourceCTPForm::kValueRole).toDouble()));
        e->selectAll();
    }
    // Leaves the model argument unused: a parsed number goes to the form, which updates the cell
    // and writes to the server. Text that does not parse, such as pasted words that the key filter
    // never saw, gives a message and leaves the cell as it was.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const QString t = static_cast<QLineEdit*>(editor)->text().trimmed();
        double v = 0;
        if (!ParseTypedNumber(t, v)) {
            ShowMessageBox(QStringLiteral("\"%1\" не является допустимым значением.").arg(t));
            return;
        }
        fForm.CellEdited(fForm.CTPIshVST->itemFromIndex(index), index.column(), v);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* e = qobject_cast<QLineEdit*>(watched);
        if (!e || event->type() != QEvent::KeyPress)
            return QStyledItemDelegate::eventFilter(watched, event);
        auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        // Refuses just single printable characters. Backspace, Delete and Ctrl combinations yield
        // control characters or no text, so they pass on and editing and the clipboard keep
        // working.
        if (t.size() == 1 && t[0].isPrint() && !NumberKeyAccepted(t[0], true))
            return true;
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The commit must come before the close, since setModelData reads the text from the
            // editor. The signal is handled at once, so the server write and its questions are
            // over before the editor goes.
            emit commitData(e);
            emit closeEditor(e);
            return true;
        case Qt::Key_Escape:
            emit closeEditor(e, RevertModelCache);
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // The grid takes no row moves from the keyboard.
            return !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        default:
            return QStyledItemDelegate::eventFilter(watched, event);
        }
    }

private:
    TSourceCTPForm& fForm;
};

} // namespace

// Builds the field list first because BuildUi takes the temperature headings from fCols. The rows
// are not loaded here but at the first showEvent.
TSourceCTPForm::TSourceCTPForm(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("SourceCTPForm"));
    setWindowTitle(QStringLiteral("Ведомир - Исходные данные - Источники"));
    // The two rights become the Tip of the fields: 0 leaves the column blank and its field unread,
    // 2 allows editing, and other values show the number read-only. The first governs the two head
    // columns, the second the seven temperature columns.
    const int heads = GetAccess(QStringLiteral("Dat_CTP_Napor"));
    const int regime = GetAccess(QStringLiteral("TempRezhim"));
    const struct
    {
        const char* Cap;
        const char* Field;
    } cols[] = {{"Напор под., м", "NaporP"}, {"Напор обр., м", "NaporO"},
        {"Расчетная температура наруж. воздуха для систем отопления, °С", "Tnvoz"},
        {"Усредненная расчетная темпе- ратура внутреннего воздуха, °С", "Tvvoz"},
        {"Расчетная температура сетевой воды в подающей магистрали сети, °С", "Tvod_p"},
        {"Расчетная температура сетевой воды в обратной магистрали сети, °С", "Tvod_o"},
        {"Расчетная температура сетевой воды на входе системы отопления, °С", "Tvod_vhod"},
        {"Температура сетевой воды на нижней срезке температурного режима, °С", "Tvod_ns"},
        {"Температура сетевой воды на верхней срезке температурного режима, °С", "Tvod_vs"}};
    for (size_t i = 0; i < std::size(cols); ++i)
        fCols.push_back({QString::fromUtf8(cols[i].Cap), QString::fromLatin1(cols[i].Field),
            std::uint8_t(i < 2 ? heads : regime), true, 0});
    BuildUi();
    PlaceSourceWindow(*this);
}

// Needs fCols to be filled. The same widths array places the heading labels and sizes the grid's
// columns, so a changed width keeps both in step; the labels are placed once and do not follow
// later resizing.
void TSourceCTPForm::BuildUi()
{
    setFixedWidth(1020);
    setMinimumHeight(350);
    resize(1020, 450);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // The two-level headings over the grid's columns.
    auto* caption = new QWidget(this);
    caption->setObjectName(QStringLiteral("CaptionPanel"));
    caption->setFixedHeight(104);
    const int widths[kColumns] = {153, 104, 41, 41, 91, 94, 81, 100, 88, 104, 86};
    const auto label = [&](const QString& text, int left, int width, int top, int height) {
        auto* l = new QLabel(BreakableCaption(text), caption);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::Box);
        l->setGeometry(left, top, width, height);
        QFont f = l->font();
        f.setPointSize(7);
        l->setFont(f);
    };
    // Running sums give the left edges: 0, 153, 257, 298, 339 and so on. The pair of head columns
    // therefore starts at 257 and is 41 + 41 = 82 wide, and the temperature group starts at 339.
    int x = 0;
    std::vector<int> lefts;
    for (int w : widths) {
        lefts.push_back(x);
        x += w;
    }
    label(QStringLiteral("Наименование"), lefts[0], widths[0], 0, 104);
    label(QStringLiteral("Тип сети"), lefts[1], widths[1], 0, 104);
    label(QStringLiteral("Напор, м"), lefts[2], widths[2] + widths[3], 0, 30);
    label(QStringLiteral("Под."), lefts[2], widths[2], 30, 74);
    label(QStringLiteral("Обр."), lefts[3], widths[3], 30, 74);
    // The group heading spans columns 4 to 10: 91 + 94 + 81 + 100 + 88 + 104 + 86 = 644, which
    // ends at 983, within the window's fixed 1020.
    int regimeWidth = 0;
    for (int i = 4; i < kColumns; ++i)
        regimeWidth += widths[i];
    label(QStringLiteral("Температурный график"), lefts[4], regimeWidth, 0, 30);
    for (int i = 4; i < kColumns; ++i)
        label(fCols[size_t(i - kFirstValue)].ColCap, lefts[size_t(i)], widths[i], 30, 74);
    layout->addWidget(caption);

    CTPIshVST = new QTreeWidget(this);
    CTPIshVST->setObjectName(QStringLiteral("CTPIshVST"));
    CTPIshVST->setColumnCount(kColumns);
    // The grid's own header stays as a thin strip with empty labels, because the captions stand in
    // the panel above it.
    CTPIshVST->header()->setFixedHeight(12);
    CTPIshVST->setHeaderLabels(QStringList(kColumns, QString()));
    for (int i = 0; i < kColumns; ++i)
        CTPIshVST->setColumnWidth(i, widths[i]);
    // Editing starts by mouse here. Enter is handled in the form's eventFilter, which swallows the
    // tree's keys before the view could act on them.
    CTPIshVST->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    CTPIshVST->setItemDelegate(new TCtpValueEditor(*this));
    CTPIshVST->setContextMenuPolicy(Qt::CustomContextMenu);
    CTPIshVST->installEventFilter(this);
    layout->addWidget(CTPIshVST, 1);
    connect(CTPIshVST, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Keeps the value of the cell entered. CellEdited takes it afresh before changing
        // anything, so a write does not depend on this having run.
        if (item && CTPIshVST->currentColumn() >= kFirstValue)
            fBeforeEdit = Value(item, CTPIshVST->currentColumn());
    });
    connect(CTPIshVST, &QTreeWidget::customContextMenuRequested, this,
        [this](const QPoint& p) { PopupExpandMenu(*CTPIshVST, p); });

    // The buttons wrap on to a second row in a narrow window (one tiled beside another) rather
    // than cutting their captions.
    auto* buttons = new TFlowLayout;
    layout->addLayout(buttons);
    RefreshBtn =
        SourceButton(this, "RefreshBtn", QStringLiteral("обновить"), QStringLiteral("Обновить данные в таблице"));
    ShowSelBtn = SourceButton(this, "ShowSelBtn", QStringLiteral("выделенные"),
        QStringLiteral("Выводить в таблицу, только выделенные на схеме элементы"), true);
    ShowBtn =
        SourceButton(this, "ShowBtn", QStringLiteral("показать"), QStringLiteral("Показать на схеме текущий ЦТП"));
    SetSelectValuesBtn = SourceButton(this, "SetSelectValuesBtn", QStringLiteral("для отмеченных"),
        QStringLiteral("Произвести изменения текуего параметра для всех выделенных строк"), true);
    AllSelectedBtn = SourceButton(this, "AllSelectedBtn", QStringLiteral("отметить равные"),
        QStringLiteral("Выделить все записи со значением параметров равным текущему"));
    UnSelInTablSB = SourceButton(
        this, "UnSelInTablSB", QStringLiteral("снять отметки"), QStringLiteral("Снять выделение со всех строк"));
    SelAllObjects = SourceButton(
        this, "SelAllObjects", QStringLiteral("на схему"), QStringLiteral("Выделить выбранные объекты на схеме"));
    UnselSB = SourceButton(
        this, "UnselSB", QStringLiteral("снять на схеме"), QStringLiteral("Снять выделение объектов со схемы"));
    ExcelBtn = SourceButton(
        this, "ExcelBtn", QStringLiteral("экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    PrintBtn =
        SourceButton(this, "PrintBtn", QStringLiteral("печать"), QStringLiteral("Распечатать содержимое таблицы"));
    for (QToolButton* b : {RefreshBtn, ShowSelBtn, ShowBtn, SetSelectValuesBtn, AllSelectedBtn, UnSelInTablSB,
             SelAllObjects, UnselSB, ExcelBtn, PrintBtn})
        buttons->addWidget(b);
    // The sources' choice in a row of its own: one row of all would be wider than the window.
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    auto* group = new QGroupBox(QStringLiteral("Источники"), this);
    group->setObjectName(QStringLiteral("IstoksRG"));
    auto* gl = new QHBoxLayout(group);
    ActiveRB = new QRadioButton(QStringLiteral("Активный"), group);
    FedRB = new QRadioButton(QStringLiteral("Питаемые"), group);
    SelectedRB = new QRadioButton(QStringLiteral("Выделенные"), group);
    ActiveRB->setChecked(true);
    for (QRadioButton* b : {ActiveRB, FedRB, SelectedRB})
        gl->addWidget(b);
    bar->addWidget(group);
    EmptyIstoksCBox = new QCheckBox(QStringLiteral("Источники без сетей"), this);
    EmptyIstoksCBox->setObjectName(QStringLiteral("EmptyIstoksCBox"));
    bar->addWidget(EmptyIstoksCBox);
    bar->addStretch();

    layout->addWidget(SourceStatusBar(this, StatusPanels));

    // The source choice, the empty-sources box and the toggle for marked rows have no handlers
    // here: FillGrid reads the first two, so a change shows at the next fill, and CellEdited reads
    // the toggle at the moment of an edit.
    connect(RefreshBtn, &QToolButton::clicked, this, [this] { FillGrid(); });
    connect(ShowSelBtn, &QToolButton::clicked, this, [this] { FillGrid(); });
    connect(ShowBtn, &QToolButton::clicked, this, [this] { ShowBtnClick(); });
    connect(AllSelectedBtn, &QToolButton::clicked, this, [this] { AllSelectedClick(); });
    connect(UnSelInTablSB, &QToolButton::clicked, this, [this] { UnSelInTablClick(); });
    connect(SelAllObjects, &QToolButton::clicked, this, [this] { SelAllObjectsClick(); });
    connect(UnselSB, &QToolButton::clicked, this, [] {
        UnSelectAll();
        RefreshSchemForms();
    });
    connect(ExcelBtn, &QToolButton::clicked, this, [this] { ExcelBtnClick(); });
    connect(PrintBtn, &QToolButton::clicked, this, [this] { PrintBtnClick(); });
}

// Fills the grid on the first show alone. Hiding and showing the window again keeps the rows,
// marks and expanded branches until the user refreshes.
void TSourceCTPForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    FillGrid();
}

double TSourceCTPForm::Value(QTreeWidgetItem* item, int column) const
{
    return item ? item->data(column, kValueRole).toDouble() : 0.0;
}

// Stores the number and shows it separately: source rows and fields with Tip 0 keep a value in
// kValueRole but an empty text. The row's kIstokRole must be set before the call, as it decides
// which of the two applies.
void TSourceCTPForm::SetValue(QTreeWidgetItem* item, int column, double value)
{
    const TColCapField& c = fCols[size_t(column - kFirstValue)];
    item->setData(column, kValueRole, value);
    const bool network = !item->data(0, kIstokRole).toBool();
    item->setText(column, network && c.Tip != 0 ? TabFloatText(value) : QString());
    item->setToolTip(column, item->text(column));
}

// Derives the colour from the row's flags, so it has to be called after each change of kSelRole. A
// source row stays white whatever its mark.
void TSourceCTPForm::Paint(QTreeWidgetItem* item)
{
    const bool marked = item->data(0, kSelRole).toBool() && !item->data(0, kIstokRole).toBool();
    for (int i = 0; i < kColumns; ++i)
        item->setBackground(i, marked ? kSkyBlue : QColor(Qt::white));
}

void TSourceCTPForm::SetStatus()
{
    StatusPanels[0]->setText(QStringLiteral("Элементов: %1").arg(fRows));
    StatusPanels[2]->setText(QStringLiteral("Выделено: %1").arg(fMarked));
}

// Rebuilds the tree in two passes: first the list of sources for the chosen radio button, then one
// server request per source for its rows. Marks made in the table are lost, because each row takes
// its mark from the selection on the scheme.
void TSourceCTPForm::FillGrid()
{
    // The selected-sources choice does not use the active source, so it may run without one. The
    // check comes before the clear, and a refused fill leaves the old rows in place.
    if (!SelectedRB->isChecked() && ActiveIstok.Id <= 0) {
        ShowMessageBox(QStringLiteral("Не выбран активный источник!"));
        return;
    }
    TWaitScope wait;
    fMarked = 0;
    fRows = 0;
    struct TIst
    {
        int Id;
        QString Cap;
    };
    std::vector<TIst> sources;
    // The destructor writes the counters to the status bar however the function ends, also when a
    // server call throws; the panels then show the rows counted so far.
    struct TStatusOnLeave
    {
        TSourceCTPForm* f;
        ~TStatusOnLeave() { f->SetStatus(); }
    } status {this};
    CTPIshVST->clear();
    TClientDataSet& spisok = *RequireDataModule()->cdsSpisok;
    if (ActiveRB->isChecked()) {
        sources.push_back({ActiveIstok.Id, ActiveIstok.Caption});
    } else if (FedRB->isChecked()) {
        int source = ActiveIstok.Id;
        spisok.Close();
        // With an active network the list comes from the server alone. Without one the active
        // source is put first by hand and the sources returned by IstokChilds follow it.
        if (ActiveNetwork.Id > 0) {
            SourceCalls::Istochniki(source, ActiveNetwork.Id);
        } else {
            sources.push_back({ActiveIstok.Id, ActiveIstok.Caption});
            SourceCalls::IstokChilds(source, ActiveNetwork.Id);
        }
        spisok.Open();
        SetWaitMax(spisok.RecordCount());
        for (spisok.First(); !spisok.Eof(); spisok.Next()) {
            sources.push_back({spisok.FieldByName(QStringLiteral("Id"))->AsInteger(),
                spisok.FieldByName(QStringLiteral("Caption"))->AsString()});
            StepWait(1);
        }
        spisok.Close();
    } else {
        // Takes the sources from the scheme's selection, with no server list. An object that
        // offers no ICapObject still gets its group, with an empty caption.
        for (TObjType type : {obKotel, obCTP})
            for (int i = 0; i < SchemArrayLength(type); ++i)
                if (TSchemObject* o = SchemArrayObjectAt(type, i); o && o->IsSelected()) {
                    auto* c = dynamic_cast<ICapObject*>(o);
                    sources.push_back({o->Id(), c ? c->GetCaption() : QString()});
                }
    }
    TClientDataSet& ds = *RequireDataModule()->cdsDop;
    for (const TIst& s : sources) {
        // The dataset is shared, so it is closed before each new request. A source skipped below
        // leaves it open until the next pass or the Close after the loop.
        ds.Close();
        int network = ActiveNetwork.Id;
        int source = s.Id;
        SourceCalls::CtpList(network, source);
        ds.Open();
        SetWaitMax(ds.RecordCount());
        // Looks at the server's rows before the filter by selection. A source whose rows are all
        // filtered out below therefore still gets its heading, even with the box for empty sources
        // off.
        if (ds.IsEmpty() && !EmptyIstoksCBox->isChecked())
            continue;
        auto* head = new QTreeWidgetItem(CTPIshVST);
        head->setData(0, kIdRole, s.Id);
        head->setData(0, kNetworkRole, 0);
        // The flag has to be in place before SetValue and Paint, which treat source rows
        // differently.
        head->setData(0, kIstokRole, true);
        head->setData(0, kSelRole, false);
        head->setText(0, s.Cap);
        head->setToolTip(0, s.Cap);
        for (int c = kFirstValue; c < kColumns; ++c)
            SetValue(head, c, 0);
        Paint(head);
        if (ActiveRB->isChecked())
            head->setExpanded(true);
        for (ds.First(); !ds.Eof(); ds.Next()) {
            StepWait(1);
            const int id = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
            // The row starts marked if its id is selected on the scheme under either type code.
            // With the selected-only button down, other ids get no row, and then the marked count
            // equals the row count.
            const bool sel = IsObjectSelected(id, 71) || IsObjectSelected(id, 72);
            if (sel)
                ++fMarked;
            else if (ShowSelBtn->isChecked())
                continue;
            auto* item = new QTreeWidgetItem(head);
            // Source headings do not get this flag, so the view does not open an editor on them.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            item->setData(0, kIdRole, id);
            item->setData(0, kNetworkRole, ds.FieldByName(QStringLiteral("IdNetwork"))->AsInteger());
            item->setData(0, kIstokRole, false);
            item->setData(0, kSelRole, sel);
            item->setText(1, ds.FieldByName(QStringLiteral("CapNetwork"))->AsString());
            item->setToolTip(1, item->text(1));
            for (int c = kFirstValue; c < kColumns; ++c) {
                const TColCapField& col = fCols[size_t(c - kFirstValue)];
                // A field without access is not read from the dataset at all; its cell stores 0
                // and shows nothing.
                SetValue(item, c, col.Tip != 0 ? ds.FieldByName(col.FieldCap)->AsFloat() : 0.0);
            }
            Paint(item);
            ++fRows;
        }
    }
    ds.Close();
}

// The single test for editing, asked by the delegate before it opens an editor and by CellEdited
// before it writes. Column bounds are checked before fCols is indexed, so the order of the
// conditions matters.
bool TSourceCTPForm::CellEditable(QTreeWidgetItem* item, int column) const
{
    return item && !item->data(0, kIstokRole).toBool() && column >= kFirstValue && column < kColumns &&
        fCols[size_t(column - kFirstValue)].Tip == 2;
}

// Fetches the one record for the row's network and object, changes a single field and sends it
// back. False means that ApplyUpdates reported at least one failure. It takes over cdsDop, so no
// caller may be stepping through that dataset; exceptions pass to CellEdited.
bool TSourceCTPForm::WriteRow(QTreeWidgetItem* item, int column, double value)
{
    const TColCapField& col = fCols[size_t(column - kFirstValue)];
    TClientDataSet& ds = *RequireDataModule()->cdsDop;
    ds.Close();
    int network = item->data(0, kNetworkRole).toInt();
    int object = item->data(0, kIdRole).toInt();
    SourceCalls::CtpRecord(network, object);
    ds.Open();
    ds.Edit();
    ds.FieldByName(col.FieldCap)->SetAsFloat(value);
    ds.Post();
    const int failed = ds.ApplyUpdates(-1);
    ds.Close();
    return failed <= 0;
}

// Shows the new value first, then writes it to this row or to the marked rows. With 95 in an
// unmarked cell, 105 typed and the change for all confirmed, each marked row gets 105 and the
// edited cell returns to 95.
void TSourceCTPForm::CellEdited(QTreeWidgetItem* item, int column, double value)
{
    if (!CellEditable(item, column))
        return;
    fBeforeEdit = Value(item, column);
    // An unchanged value ends here without a server call. This holds in the mode for marked rows
    // too: confirming the value the cell already has does not spread it to them.
    if (value == fBeforeEdit)
        return;
    SetValue(item, column, value);
    try {
        // The order of the conditions keeps the question from appearing unless the toggle is down
        // and the field allows replacement in many rows.
        const bool all = SetSelectValuesBtn->isChecked() && fCols[size_t(column - kFirstValue)].GlobalReplace &&
            Request(QStringLiteral("Изменение для ВСЕХ выделенных элементов. Продолжить? (Ответ "
                                   "\"Нет\" - изменение только в текущем элементе)"),
                true, true);
        if (all) {
            // The edited row is written only when it is marked; unmarked, it shows its value again.
            if (!item->data(0, kSelRole).toBool())
                SetValue(item, column, fBeforeEdit);
            for (QTreeWidgetItemIterator it(CTPIshVST); *it; ++it) {
                QTreeWidgetItem* r = *it;
                if (r->data(0, kIstokRole).toBool() || !r->data(0, kSelRole).toBool())
                    continue;
                // Each row is written separately and shows the new value after its own write has
                // succeeded. The first refusal leaves the loop, so the marked rows after it are
                // not tried.
                if (!WriteRow(r, column, value))
                    throw std::runtime_error("refused");
                SetValue(r, column, value);
            }
        } else if (!WriteRow(item, column, value)) {
            throw std::runtime_error("refused");
        }
        fBeforeEdit = value;
    } catch (...) {
        SetValue(item, column, fBeforeEdit);
        ShowMessageBox(QStringLiteral("Ошибка записи - возможно не указан питаемый контур!"));
    }
}

// Takes over the tree's keyboard: Enter opens the editor, Left and Right move by a cell within
// columns 0 to 10 instead of folding branches as a tree view would.
bool TSourceCTPForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CTPIshVST && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        QTreeWidgetItem* item = CTPIshVST->currentItem();
        const int col = CTPIshVST->currentColumn();
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && item)
            CTPIshVST->editItem(item, col);
        else if (k->key() == Qt::Key_Left && item && col > 0)
            CTPIshVST->setCurrentItem(item, col - 1);
        else if (k->key() == Qt::Key_Right && item && col < kColumns - 1)
            CTPIshVST->setCurrentItem(item, col + 1);
        // Every key stays here: rows change with the mouse.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Marks the rows whose stored number in the current column equals the current cell's, and unmarks
// the rest. With 95, 70 and 95 and the first one current, two rows end up marked and a mark on the
// 70 is dropped. From a source row the reference is 0. A column without access holds 0 in each
// row, so there all rows match.
void TSourceCTPForm::AllSelectedClick()
{
    QTreeWidgetItem* cur = CTPIshVST->currentItem();
    const int column = CTPIshVST->currentColumn();
    if (!cur || column < kFirstValue)
        return;
    const double ref = cur->data(0, kIstokRole).toBool() ? 0.0 : Value(cur, column);
    fMarked = 0;
    for (QTreeWidgetItemIterator it(CTPIshVST); *it; ++it) {
        if ((*it)->data(0, kIstokRole).toBool())
            continue;
        const bool sel = Value(*it, column) == ref;
        (*it)->setData(0, kSelRole, sel);
        fMarked += sel ? 1 : 0;
        Paint(*it);
    }
    StatusPanels[2]->setText(QStringLiteral("Выделено: %1").arg(fMarked));
}

// Clears the marks in the table and leaves the selection on the scheme alone; the button for the
// scheme works the other way round.
void TSourceCTPForm::UnSelInTablClick()
{
    for (QTreeWidgetItemIterator it(CTPIshVST); *it; ++it) {
        (*it)->setData(0, kSelRole, false);
        Paint(*it);
    }
    fMarked = 0;
    StatusPanels[2]->setText(QStringLiteral("Выделено: 0"));
}

// Adds the marked rows' objects to the scheme's selection without calling UnSelectAll first.
void TSourceCTPForm::SelAllObjectsClick()
{
    struct TRefresh
    {
        // Refreshes the scheme windows on leaving the function, including the early return when
        // the arrays service is absent.
        ~TRefresh() { RefreshSchemForms(); }
    } refresh;
    ISchemArrays* arrays = FindService<ISchemArrays>();
    if (!arrays)
        return;
    for (QTreeWidgetItemIterator it(CTPIshVST); *it; ++it) {
        if ((*it)->data(0, kIstokRole).toBool() || !(*it)->data(0, kSelRole).toBool())
            continue;
        const int id = (*it)->data(0, kIdRole).toInt();
        // A row does not record its object's type, so the id is tried as obKotel first and as
        // obCTP when that finds nothing.
        if (!arrays->SelectById(obKotel, id))
            arrays->SelectById(obCTP, id);
    }
}

// Works for source rows as well, since they carry an id in the same role. The type is again found
// by trial: -1 from the first call leads to the second.
void TSourceCTPForm::ShowBtnClick()
{
    QTreeWidgetItem* cur = CTPIshVST->currentItem();
    if (!cur)
        return;
    const int id = cur->data(0, kIdRole).toInt();
    if (Service<ISchemWindowService>().ShowObject(id, obCTP) == -1)
        Service<ISchemWindowService>().ShowObject(id, obKotel);
}

// Exports the tree as it stands, collapsed branches included, without a new server request.
// Returns false after showing the writer's error when saving fails.
bool TSourceCTPForm::WriteToFile(const QString& chosenName)
{
    TWaitScope wait;
    // The chosen name settles both the format and the final file name, so the save below uses
    // target.FileName and not the name passed in.
    const TSheetTarget target = SheetTargetForName(chosenName);
    std::unique_ptr<TSheetWriter> sheet = TSheetWriter::Create(target.Format);
    const char* heads[kColumns] = {"Наименование", "Тип сети", "Напор, м (под.)", "Напор, м (обр.)",
        "Расчетная темп-ра наруж. воздуха для систем отопления, °С",
        "Усредненная расчетная темп-ра внутреннего воздуха, °С",
        "Расчетная темп-ра сетевой воды в подающей магистрали сети, °С",
        "Расчетная темп-ра сетевой воды в обратной магистрали сети, °С",
        "Расчетная темп-ра сетевой воды на входе системы отопления, °С",
        "Темп-ра сетевой воды на нижней срезке температурного режима, °С",
        "Темп-ра сетевой воды на верхней срезке температурного режима, °С"};
    sheet->BeginRow(0, TSheetRowStyle {true, true, std::nullopt});
    for (int i = 0; i < kColumns; ++i)
        sheet->WriteText(i, QString::fromUtf8(heads[i]));
    // Sheet row 0 holds the headings. Two sources with 3 and 2 networks give seven tree rows,
    // written to sheet rows 1 to 7 with the source rows shaded.
    int row = 1;
    for (QTreeWidgetItemIterator it(CTPIshVST); *it; ++it) {
        const bool source = (*it)->data(0, kIstokRole).toBool();
        sheet->BeginRow(row++, source ? TSheetRowStyle {false, false, kSheetShadeColor} : TSheetRowStyle {});
        sheet->WriteText(0, QStringLiteral("'") + (*it)->text(0));
        sheet->WriteText(1, QStringLiteral("'") + (*it)->text(1));
        // Passes the shown text, not the stored number, so cells that are blank on screen are
        // blank in the sheet as well.
        for (int c = kFirstValue; c < kColumns; ++c)
            XLSWriteCell(*sheet, c, (*it)->text(c));
    }
    for (int c = 0; c < 4; ++c)
        sheet->FitColumn(c);
    if (!sheet->Save(target.FileName)) {
        ShowMessageBox(sheet->Error());
        return false;
    }
    return true;
}

void TSourceCTPForm::ExcelBtnClick()
{
    // An empty name means that no file was chosen, and nothing is written.
    const QString name = GetSaveFileName(this, QString(), QString(), QStringLiteral("MS Excel |*.xls;*.xlsx"));
    if (!name.isEmpty())
        WriteToFile(name);
}

// Builds a report from the tree's current texts and hands it to a preview window; with no rows it
// stops at a message.
void TSourceCTPForm::PrintBtnClick()
{
    if (CTPIshVST->topLevelItemCount() == 0) {
        ShowMessageBox(QStringLiteral("Отсутствуют данные для печати!"));
        return;
    }
    TReport report;
    report.Title = QStringLiteral("Исходные данные - ЦТП");
    report.Page.setOrientation(QPageLayout::Landscape);
    const double widths[kColumns] = {40, 28, 16, 16, 29, 29, 29, 29, 29, 29, 29};
    const char* heads[kColumns] = {"Наименование", "Источник для контура", "Под.", "Обр.",
        "Расчетная температура наруж. воздуха для систем отопления, ° С",
        "Усредненная расчетная темпе- ратура внутреннего воздуха, ° С",
        "Расчетная температура сетевой воды в подающей магистрали сети,  °С",
        "Расчетная температура сетевой воды в обратной магистрали сети,  °С",
        "Расчетная температура сетевой воды на входе системы отопления, °С",
        "Температура сетевой воды на нижней срезке температурного режима,  °С",
        "Температура сетевой воды на верхней срезке температурного режима, °С"};
    TReportCell title;
    title.Width = 277;
    title.Text = QStringLiteral("Исходные данные ЦТП");
    title.Align = Qt::AlignCenter;
    title.Bold = true;
    title.FontSize = 14;
    report.TitleBand.Cells.append(title);
    TReportCell printed;
    printed.Left = 197;
    printed.Width = 80;
    printed.Text = QStringLiteral("Распечатано: ") + PrintedDate();
    printed.Align = Qt::AlignRight | Qt::AlignVCenter;
    report.TitleBand.Cells.append(printed);
    report.TitleBand.MinHeight = 14;
    double left = 0;
    for (int i = 0; i < kColumns; ++i) {
        TReportCell h;
        h.Left = left;
        h.Width = widths[i];
        // The leading line break pushes the two short captions down a line, which leaves room for
        // the common heading laid over them below.
        h.Text = (i == 2 || i == 3 ? QStringLiteral("\n") : QString()) + BreakableCaption(QString::fromUtf8(heads[i]));
        h.Align = Qt::AlignCenter;
        h.Bold = true;
        h.FontSize = 7;
        h.Frame = true;
        report.ColumnHeader.Cells.append(h);
        report.Columns.append(
            {left, widths[i], i < 2 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter});
        left += widths[i];
    }
    // The group headings are extra cells over the column captions. This one starts at 40 + 28 = 68
    // and is 16 + 16 = 32 wide.
    TReportCell napor;
    napor.Left = widths[0] + widths[1];
    napor.Width = widths[2] + widths[3];
    napor.Text = QStringLiteral("Напор (м)");
    napor.Align = Qt::AlignHCenter | Qt::AlignTop;
    napor.Bold = true;
    napor.FontSize = 7;
    report.ColumnHeader.Cells.append(napor);
    TReportCell graph = napor;
    graph.Left = napor.Left + napor.Width;
    // After the loop, left holds the sum of all widths, 303. The group starts at 68 + 32 = 100, so
    // it is 203 wide, the seven columns of 29.
    graph.Width = left - graph.Left;
    graph.Text = QStringLiteral("Температурный график");
    report.ColumnHeader.Cells.append(graph);
    report.ColumnHeader.MinHeight = 24;
    TReportCell footer;
    footer.Width = 100;
    footer.Text = QStringLiteral("ВЕЛТ \"Ведомир\"");
    footer.FontSize = 8;
    report.PageFooter.Cells.append(footer);
    TReportCell page = footer;
    page.Left = 197;
    page.Width = 80;
    page.Text = QStringLiteral("Страница: %1");
    page.Align = Qt::AlignRight | Qt::AlignVCenter;
    page.PageNumber = true;
    report.PageFooter.Cells.append(page);
    report.PageFooter.MinHeight = 6;
    // A copy of the texts, owned jointly by the two callbacks below. They may be called after this
    // function has returned, and a refill of the grid in the meantime deletes the tree items but
    // does not touch this copy.
    auto rows = std::make_shared<std::vector<std::pair<bool, QStringList>>>();
    for (QTreeWidgetItemIterator it(CTPIshVST); *it; ++it) {
        QStringList texts;
        for (int c = 0; c < kColumns; ++c)
            texts << (*it)->text(c);
        rows->push_back({(*it)->data(0, kIstokRole).toBool(), texts});
    }
    report.RowCount = int(rows->size());
    // A source row is one grey line with the source's name across the band.
    report.Text = [rows](int row, int col) {
        const auto& r = (*rows)[size_t(row)];
        return r.first ? (col == 0 ? r.second[0] : QString()) : r.second.value(col);
    };
    // Fills the source rows with grey by the flag saved with each copied row; network rows keep
    // the default style.
    report.RowStyle = [rows](int row) {
        TReportRowStyle s;
        if ((*rows)[size_t(row)].first)
            s.Fill = 0xF0F0F0;
        return s;
    };
    TPreviewForm* preview = OpenPreviewWindow(QStringLiteral("Исходные данные - ЦТП"), this);
    if (preview)
        preview->Preview(report);
}
