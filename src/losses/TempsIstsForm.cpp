/*
 * Lets the user view, edit, compute and save monthly hours and temperatures of heat sources, held
 * in a two-level tree of networks and their sources. FillTable reads the tree from the server and
 * fixes aMonth and aYear; computing and saving then use that pair. Edits, copies and loaded values
 * all go through SetValue, which keeps the number in an item role beside its text, and sorting and
 * saving read the number. The server calls share Dm->cdsSpisok, so each use closes it first.
 */
#include "losses/TempsIstsForm.h"

#include "losses/LossesCalls.h"
#include "losses/LossesUi.h"
#include "platform/bind/FieldBinder.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/SchemArrays.h"
#include "shell/ClientDataModul.h"
#include "shell/RequestForm.h"
#include "shell/SchemWindowService.h"
#include "shell/SqlFormat.h"
#include "shell/WaitForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// On a network node this role holds the network id, on a source row the source id; kTypeRole tells
// which one it is.
constexpr int kIdRole = Qt::UserRole;
// The id of the network a source row belongs to; 0 on the network nodes themselves.
constexpr int kNetRole = Qt::UserRole + 1;
// 1 marks a source row, 0 a network node.
constexpr int kTypeRole = Qt::UserRole + 2;
constexpr int kValueRole = Qt::UserRole + 3; // the number of columns 2 to 7
// In the order of the columns from colHours on; FillTable indexes it with c - colHours, so a new
// column needs its field at the matching place.
const char* const kValueFields[] = {"KolChasov", "TempP", "TempO", "TempVoz", "TempGrunt", "TempHV"};

// Accepts null, so callers can pass currentItem() unchecked.
bool IsSource(const QTreeWidgetItem* item)
{
    return item && item->data(0, kTypeRole).toInt() == 1;
}

// Fifteen significant digits are as many as a double reliably carries, so 0.1 shows as 0.1 without
// binary rounding noise.
QString GeneralText(double v)
{
    return QLocale().toString(v, 'g', 15);
}

// Sets the number and its text together; a change to the text alone would be lost on saving. Hours
// are shown as a whole number with the fraction cut, the same cut that SaveBatch makes.
void SetValue(QTreeWidgetItem* item, int col, double v)
{
    item->setData(col, kValueRole, v);
    item->setText(col, col == TTempsIstsForm::colHours ? QString::number(qint64(v)) : GeneralText(v));
}

double Value(const QTreeWidgetItem* item, int col)
{
    return item->data(col, kValueRole).toDouble();
}

// Edits only the value cells of source rows.
class TTempsDelegate : public QStyledItemDelegate
{
public:
    TTempsDelegate(TTempsIstsForm* form) : QStyledItemDelegate(form), fForm(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The two caption columns get no editor even though the editable flag of a source row
        // covers the whole row.
        if (index.column() < TTempsIstsForm::colHours)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    // Replaces the base behaviour, which would write the text alone. SetCellText parses it and
    // renews the number too, and a refused text leaves the cell as it was.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* e = qobject_cast<QLineEdit*>(editor);
        if (!e)
            return;
        QTreeWidgetItem* item = fForm->TempsVST->currentItem();
        if (item)
            fForm->SetCellText(item, index.column(), e->text());
    }

private:
    TTempsIstsForm* fForm;
};

} // namespace

TTempsIstsForm::TTempsIstsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TempsIstsForm"));
    setWindowTitle(QStringLiteral("Фактические среднемесячные температуры"));
    resize(794, 296);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    TempsVST = new QTreeWidget(this);
    TempsVST->setObjectName(QStringLiteral("TempsVST"));
    TempsVST->setColumnCount(colCount);
    TempsVST->setHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Назначение сетей"),
        QStringLiteral("Количество часов"), QStringLiteral("Температура в подающей"),
        QStringLiteral("Температура в обратной"), QStringLiteral("Температура воздуха"),
        QStringLiteral("Температура грунта"), QStringLiteral("Температура холодной воды")});
    // One width for each TCol column; the loop below reads colCount of them.
    const int widths[] = {180, 90, 80, 100, 80, 80, 80, 80};
    for (int c = 0; c < colCount; ++c) {
        TempsVST->setColumnWidth(c, widths[c]);
        TempsVST->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    }
    TempsVST->header()->setSectionsClickable(true);
    TempsVST->setSelectionBehavior(QAbstractItemView::SelectRows);
    TempsVST->setEditTriggers(QAbstractItemView::DoubleClicked);
    TempsVST->setItemDelegate(new TTempsDelegate(this));
    // The tree's key presses pass through eventFilter, which starts editing from the keyboard.
    TempsVST->installEventFilter(this);
    v->addWidget(TempsVST, 1);

    auto* panel = new QHBoxLayout;
    panel->setContentsMargins(6, 4, 6, 6);
    auto button = [&](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        // In a dialog, Enter would otherwise press an auto-default button while the user works in
        // the table.
        b->setAutoDefault(false);
        panel->addWidget(b);
        return b;
    };
    RefreshBtn = button("RefreshBtn", "Обновить", "Обновить данные в таблице");
    SaveNabBtn = button("SaveNabBtn", "Сохранить", "Сохранить указанные температуры");
    CopyToAllBtn = button(
        "CopyToAllBtn", "Копировать во все", "Произвести изменения текущего параметра для всех выделенных строк");
    CalcTempsBtn = button("CalcTempsBtn", "Рассчитать",
        "Высчитать значения температур теплоносителя в подающей и обратной на основании температурных графиков");
    ShowBtn = button("ShowBtn", "Показать", "Показать на схеме текущий участок");
    panel->addStretch();
    MakeMonthYearLists(this, MonthCB, YearCB);
    OnlySelectedCB = new QCheckBox(QStringLiteral("Выделенные на схеме"), this);
    OnlySelectedCB->setObjectName(QStringLiteral("OnlySelectedCB"));
    panel->addWidget(MonthCB);
    panel->addWidget(YearCB);
    panel->addWidget(OnlySelectedCB);
    v->addLayout(panel);

    connect(RefreshBtn, &QPushButton::clicked, this, &TTempsIstsForm::FillTable);
    connect(SaveNabBtn, &QPushButton::clicked, this, &TTempsIstsForm::SaveNab);
    connect(CopyToAllBtn, &QPushButton::clicked, this, &TTempsIstsForm::CopyToAll);
    connect(CalcTempsBtn, &QPushButton::clicked, this, &TTempsIstsForm::CalcTemps);
    connect(ShowBtn, &QPushButton::clicked, this, &TTempsIstsForm::ShowOnScheme);
    connect(TempsVST->header(), &QHeaderView::sectionClicked, this, &TTempsIstsForm::SortBy);

    // The networks: every type when all networks are active.
    for (const LossesCalls::TLossNetwork& n : LossesCalls::LossNetworks())
        Networks.append({n.Id, n.Cap});
}

void TTempsIstsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    SelectToday(MonthCB, YearCB);
    FillTable();
}

// Rebuilds the whole tree for the chosen month and year: first the list of source ids, then one
// IstokTempers call for each network. Values typed but not saved are dropped by the clear.
void TTempsIstsForm::FillTable()
{
    ShowWait();
    // Kept apart from the boxes: a later change of month or year there does not alter which period
    // SaveBatch writes until the table is filled again.
    aMonth = MonthCB->currentIndex() + 1;
    aYear = YearCB->currentText().toInt();
    TempsVST->setUpdatesEnabled(false);
    TempsVST->clear();
    // The destructor turns repainting back on and hides the wait window on each way out, including
    // the early return for an empty list and an exception from a server call.
    struct TResume
    {
        QTreeWidget* Tree;
        ~TResume()
        {
            Tree->setUpdatesEnabled(true);
            HideWait();
        }
    } resume {TempsVST};

    // Built with a separator before each id; the first character is overwritten below, so it must
    // be a separator and not a digit.
    QString list;
    if (OnlySelectedCB->isChecked()) {
        if (KotelArr)
            list += KotelArr->GetSelectIds(false);
        if (CTPArr)
            list += CTPArr->GetSelectIds(false);
    } else {
        QList<int> ids = {ActiveIstok.Id};
        // TArg::Ref takes a variable, so the global ids go in through local copies.
        int istok = ActiveIstok.Id;
        int network = ActiveNetwork.Id;
        Dm->cdsSpisok->Close();
        if (network <= 0)
            Dm->SConnection1->Call(QStringLiteral("GetIstokChilds"), {TArg::Ref(istok), TArg::Ref(network), 0});
        else
            Dm->SConnection1->Call(QStringLiteral("Istochniki"), {TArg::Ref(istok), TArg::Ref(network)});
        Dm->cdsSpisok->Open();
        // With a network chosen the list holds just the sources the query returned; without one
        // the active source itself comes first.
        if (network > 0)
            ids.clear();
        SetWaitMax(Dm->cdsSpisok->RecordCount());
        for (Dm->cdsSpisok->First(); !Dm->cdsSpisok->Eof(); Dm->cdsSpisok->Next()) {
            ids.append(Dm->cdsSpisok->FieldByName(QStringLiteral("Id"))->AsInteger());
            StepWait(1);
        }
        Dm->cdsSpisok->Close();
        // Ids of 0 or below are left out. When none remains, the method ends with an empty tree.
        for (int id : ids)
            if (id > 0)
                list += QLatin1Char(',') + QString::number(id);
    }
    if (list.isEmpty())
        return;
    // Turns the list into an SQL set: ids 5 and 7 give ",5,7", which becomes "(5,7)".
    list[0] = QLatin1Char('(');
    list += QLatin1Char(')');

    QFont bold = TempsVST->font();
    bold.setBold(true);
    for (const TNetworkRec& n : Networks) {
        auto* node = new QTreeWidgetItem(TempsVST);
        node->setText(colCap, n.Cap);
        node->setData(0, kIdRole, n.Id);
        node->setData(0, kNetRole, 0);
        node->setData(0, kTypeRole, 0);
        node->setFont(colCap, bold);
        // Networks carry 0 in the number columns, so sorting by such a column finds them equal and
        // keeps their order.
        for (int c = colHours; c < colCount; ++c)
            node->setData(c, kValueRole, 0.0);
        int network = n.Id;
        Dm->cdsSpisok->Close();
        Dm->SConnection1->Call(
            QStringLiteral("IstokTempers"), {TArg::Ref(network), list, TArg::Ref(aYear), TArg::Ref(aMonth), 1});
        Dm->cdsSpisok->Open();
        for (Dm->cdsSpisok->First(); !Dm->cdsSpisok->Eof(); Dm->cdsSpisok->Next()) {
            auto* s = new QTreeWidgetItem(node);
            // Tree items are not editable by default. The network nodes stay that way, and source
            // rows are opened for the delegate here.
            s->setFlags(s->flags() | Qt::ItemIsEditable);
            s->setData(0, kIdRole, Dm->cdsSpisok->FieldByName(QStringLiteral("IdI"))->AsInteger());
            s->setData(0, kNetRole, n.Id);
            s->setData(0, kTypeRole, 1);
            s->setText(colCap, Dm->cdsSpisok->FieldByName(QStringLiteral("Caption"))->AsString());
            s->setText(colNazn, Dm->cdsSpisok->FieldByName(QStringLiteral("NaznCap"))->AsString());
            for (int c = colHours; c < colCount; ++c) {
                SetValue(s, c, Dm->cdsSpisok->FieldByName(QLatin1String(kValueFields[c - colHours]))->AsFloat());
                s->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            }
        }
        Dm->cdsSpisok->Close();
        node->setExpanded(true);
    }
}

bool TTempsIstsForm::SetCellText(QTreeWidgetItem* item, int col, const QString& text)
{
    if (!IsSource(item) || col < colHours || col >= colCount)
        return false;
    // Leaving a cell empty is no error: the old value stays, and the text is not replaced.
    if (text.trimmed().isEmpty())
        return true;
    double v = 0;
    bool ok = false;
    // Hours must be whole: "720" is taken, "720.5" is refused with the message below.
    if (col == colHours) {
        v = text.trimmed().toInt(&ok);
    } else {
        ok = ReadBoxNumber(text, v);
    }
    // A value that is not a number is refused, never kept as something else.
    if (!ok) {
        ShowMessageBox(TFieldBinder::NotANumber(text), this);
        return false;
    }
    SetValue(item, col, v);
    return true;
}

bool TTempsIstsForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only while no editor of a cell is open.
    const auto* editor = TempsVST->viewport()->findChild<QLineEdit*>();
    if (watched == TempsVST && event->type() == QEvent::KeyPress && !(editor && editor->isVisible())) {
        auto* k = static_cast<QKeyEvent*>(event);
        QTreeWidgetItem* item = TempsVST->currentItem();
        // With the cursor on a caption column, or with no current column (-1), editing starts in
        // the hours column.
        const int col = std::max(int(colHours), TempsVST->currentColumn());
        const QString text = k->text();
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // A digit, a minus or the locale's decimal separator starts a new value, while Enter opens
        // the cell with its present text.
        const bool starts =
            text.size() == 1 && (text[0].isDigit() || text[0] == QLatin1Char('-') || text == QLocale().decimalPoint());
        if (IsSource(item) && (enter || starts)) {
            TempsVST->setCurrentItem(item, col);
            TempsVST->editItem(item, col);
            // The key that started the edit is the first one typed into it.
            if (auto* e = TempsVST->viewport()->findChild<QLineEdit*>(); e && starts)
                e->setText(text);
            // The key is consumed here; passed on, it would also reach the tree's own keyboard
            // search.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Copies hours and temperatures from the current source to its siblings under the same network,
// whether they are selected or not. The change stays in the tree until it is saved.
void TTempsIstsForm::CopyToAll()
{
    if (!Request(QStringLiteral("Скопировать параметры выбранной записи во все записи таблицы текущего слоя сетей?"),
            true, true))
        return;
    QTreeWidgetItem* from = TempsVST->currentItem();
    if (!IsSource(from))
        return;
    // A source row always hangs under a network node, so the parent is not null. The loop also
    // meets the source row itself, which is harmless.
    QTreeWidgetItem* network = from->parent();
    for (int i = 0; i < network->childCount(); ++i)
        for (int c = colHours; c < colCount; ++c)
            SetValue(network->child(i), c, Value(from, c));
}

// Has the server compute the temperatures for the sources of one network: that of the current
// source, or the current network node itself.
void TTempsIstsForm::CalcTemps()
{
    QTreeWidgetItem* focused = TempsVST->currentItem();
    if (!focused)
        return;
    QTreeWidgetItem* node = IsSource(focused) ? focused->parent() : focused;
    int network = IsSource(focused) ? focused->data(0, kNetRole).toInt() : focused->data(0, kIdRole).toInt();
    QString list = QStringLiteral("(");
    for (int i = 0; i < node->childCount(); ++i)
        list += QString::number(node->child(i)->data(0, kIdRole).toInt()) + QLatin1Char(',');
    // Just the opening bracket means a network without sources, and there is nothing to compute.
    if (list.size() <= 1)
        return;
    // The last comma becomes the closing bracket: "(5,7," turns into "(5,7)".
    list[list.size() - 1] = QLatin1Char(')');
    Dm->cdsSpisok->Close();
    Dm->SConnection1->Call(
        QStringLiteral("IstokTempers"), {TArg::Ref(network), list, TArg::Ref(aYear), TArg::Ref(aMonth), 3});
    // The results reach the tree by a full refill, so unsaved typing does not survive the
    // computation.
    FillTable();
}

// Builds one SQL text that deletes the stored rows of the shown sources and inserts the tree's
// rows in their place. Throws when a temperature is not finite; SaveNab catches that and sends
// nothing.
QString TTempsIstsForm::SaveBatch() const
{
    QString sources;
    QStringList inserts;
    for (int n = 0; n < TempsVST->topLevelItemCount(); ++n) {
        const QTreeWidgetItem* node = TempsVST->topLevelItem(n);
        for (int i = 0; i < node->childCount(); ++i) {
            const QTreeWidgetItem* s = node->child(i);
            sources += SqlInt(s->data(0, kIdRole).toInt()) + QLatin1Char(',');
            // The order must follow the column list of the INSERT below; the temperatures are
            // appended after these six.
            QStringList values = {SqlInt(s->data(0, kIdRole).toInt()), SqlInt(ActiveObjectId),
                SqlInt(s->data(0, kNetRole).toInt()), SqlInt(qint64(Value(s, colHours))), SqlInt(aMonth),
                SqlInt(aYear)};
            for (int c = colTempP; c < colCount; ++c) {
                const std::optional<QString> v = SqlNumber(Value(s, c));
                if (!v)
                    throw std::runtime_error("not a finite number");
                values << *v;
            }
            inserts << QStringLiteral(
                           " INSERT INTO IstokTempers (IdIstok,IdObject,IdNetwork,KolChasov,Month,Year,TempP,"
                           "TempO,TempVoz,TempGrunt,TempHV) VALUES (") +
                    values.join(QLatin1Char(',')) + QStringLiteral(")\r");
        }
    }
    if (sources.isEmpty())
        return QString();
    sources = QLatin1Char('(') + sources.left(sources.size() - 1) + QLatin1Char(')');
    QString networks;
    for (const TNetworkRec& n : Networks)
        networks += QLatin1Char(',') + SqlInt(n.Id);
    // At least one source row exists here, and it came from an entry of Networks, so the text is
    // not empty and starts with a comma.
    networks[0] = QLatin1Char('(');
    networks += QLatin1Char(')');
    // The delete uses the same object, period, networks and sources as the inserts, so saving
    // twice leaves no duplicates, and sources that are not shown keep their rows.
    return QStringLiteral("BEGIN TRANSACTION \rDELETE FROM IstokTempers WHERE IdObject=") + SqlInt(ActiveObjectId) +
        QStringLiteral(" AND IdNetwork  IN ") + networks + QStringLiteral(" AND Month=") + SqlInt(aMonth) +
        QStringLiteral(" AND Year=") + SqlInt(aYear) + QStringLiteral(" AND IdIstok in ") + sources +
        QStringLiteral(" \r") + inserts.join(QString()) + QStringLiteral("\r COMMIT TRANSACTION");
}

void TTempsIstsForm::SaveNab()
{
    ShowWait();
    struct THide
    {
        ~THide() { HideWait(); }
    } hide;
    // The tree is empty when the last fill found no source ids. Networks without source rows pass
    // this test and end at the empty batch instead.
    if (TempsVST->topLevelItemCount() == 0)
        return ShowMessageBox(QStringLiteral("Отсутствуют данные! Сохранение не произведено!"), this);
    // Covers both building the batch and sending it, so a non-finite number and a server error
    // give the same message.
    try {
        const QString batch = SaveBatch();
        if (batch.isEmpty())
            return;
        Dm->cdsDop->Close();
        Dm->SConnection1->Call(QStringLiteral("ClientQuery"), {batch});
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Сохранение не произведено! Проверьте правильность введенных данных!"), this);
    }
}

void TTempsIstsForm::done(int r)
{
    // The flag is set before the question, so a second done() while the question or the save is
    // running does not ask again. SaveNab reports its own failure and does not hold the dialog
    // open.
    if (!fClosing) {
        fClosing = true;
        if (Request(QStringLiteral("Сохранить внесенные изменения?"), true, true))
            SaveNab();
    }
    QDialog::done(r);
}

void TTempsIstsForm::ShowOnScheme()
{
    QTreeWidgetItem* item = TempsVST->currentItem();
    if (!IsSource(item))
        return;
    const int id = item->data(0, kIdRole).toInt();
    // The row does not record which kind of object the source is, so it is tried as obKotel first
    // and, on -1, as obCTP.
    if (Service<ISchemWindowService>().ShowObject(id, obKotel) == -1)
        Service<ISchemWindowService>().ShowObject(id, obCTP);
}

void TTempsIstsForm::SortBy(int col)
{
    if (QGuiApplication::mouseButtons() & Qt::RightButton)
        return;
    // A new column starts descending, and a repeated click flips it: descending, ascending,
    // descending. The initial fSortCol of -1 matches no column, so the first click is descending
    // too.
    fSortOrder = fSortCol == col && fSortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
    fSortCol = col;
    const bool asc = fSortOrder == Qt::AscendingOrder;
    auto less = [col](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        // Captions compare by the locale's rules, numbers by the stored role; as text, "100" would
        // come before "20".
        if (col <= colNazn)
            return QString::localeAwareCompare(a->text(col), b->text(col)) < 0;
        return Value(a, col) < Value(b, col);
    };
    auto order = [&](QList<QTreeWidgetItem*>& items) {
        // Descending order swaps the arguments instead of negating the result: a negated test
        // would call equal rows less than each other, which std::stable_sort does not allow.
        std::stable_sort(items.begin(), items.end(),
            [&](QTreeWidgetItem* a, QTreeWidgetItem* b) { return asc ? less(a, b) : less(b, a); });
    };
    // Taken items belong to the lists until they are added back, so no return may come between
    // here and addTopLevelItems.
    QList<QTreeWidgetItem*> tops = TempsVST->invisibleRootItem()->takeChildren();
    order(tops);
    for (QTreeWidgetItem* t : tops) {
        QList<QTreeWidgetItem*> children = t->takeChildren();
        order(children);
        t->addChildren(children);
    }
    TempsVST->addTopLevelItems(tops);
    // The view forgets the expanded state of items that were removed, so the networks are opened
    // again.
    for (QTreeWidgetItem* t : tops)
        t->setExpanded(true);
}
