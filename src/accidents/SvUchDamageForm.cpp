/*
 * Shows pipe accidents as a two-level tree: a heading per source, with the accident rows beneath
 * it. The constructor builds the widgets and wires the buttons; the first showing, the refresh
 * button and the selection toggle all run Fill, which reads the filters, asks the server for one
 * source at a time through a data set of the data module, and rebuilds the tree. Column order is
 * shared by kColumns, the texts built in Fill and the two loss captions set there by index. The
 * ids stored under the item roles during Fill are what ShowBtnClick later needs to find the pipe
 * on the scheme.
 */
#include "accidents/SvUchDamageForm.h"

#include "platform/ui/DateField.h"
#include "platform/ui/HeaderFit.h"

#include "accidents/AccidentCalls.h"
#include "platform/core/LocaleNumber.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/AllArrays.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/SchemWindowService.h"
#include "shell/TreeExportService.h"
#include "shell/WaitForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Right marks a numeric column; the delegate applies it to accident rows only, never to the
// headings of the sources.
struct TSummaryColumn
{
    const char* Caption;
    int Width;
    bool Right;
};
// The order is a contract with the text list in Fill, which gives its cells by position. Fill also
// rewrites the captions at indexes 20 and 21, the last two here, to add the heat unit, so a column
// inserted before them shifts those indexes as well.
constexpr TSummaryColumn kColumns[] = {{"начальный узел", 120, false}, {"конечный узел", 120, false},
    {"Длина, м", 80, true}, {"Внутр. диаметр, мм", 80, true}, {"Год ввода", 80, true}, {"Прокладка", 100, false},
    {"Темп-ра нар. воздуха", 60, true}, {"Характер нарушения", 110, false}, {"Адрес объекта", 110, false},
    {"Описание нарушения", 110, false}, {"Вид отключения", 110, false},
    {"Отключено потребителей 1-й категории", 80, true}, {"Отключено потребителей 2-й категории", 80, true},
    {"Отключено потребителей 3-й категории", 80, true}, {"Отключено жителей", 80, true},
    {"Способ выполнения работ", 100, false}, {"Дата и время обнаружения", 100, false},
    {"Дата и время ликвидации", 100, false}, {"Продолжительность работ, ч", 70, true},
    {"Причина повреждения", 110, false}, {"Оценка потерь (расч.)", 80, true}, {"Оценка потерь (тек.)", 80, true}};
// Kept by hand and equal to the number of entries in kColumns. The width loop and the delegate
// index the array up to this bound, so a larger value would read past its end.
constexpr int kColumnCount = 22;
// Held in column 0: the source id on a heading, the accident's Id on a row.
constexpr int kIdRole = Qt::UserRole;
// Held in column 0: the pipe's IdUch on an accident row, -1 on a heading.
constexpr int kPipeRole = Qt::UserRole + 1;

// Position is the stored code less one, so the order must not change: code 1 is the first name and
// code 5 the last.
const QStringList kLayings = {QStringLiteral("Канальная"), QStringLiteral("Воздушная"), QStringLiteral("Безканальная"),
    QStringLiteral("В подвале"), QStringLiteral("В помещении")};

// Turns a 0/1 code into its word; any other code gives an empty cell rather than a wrong word.
QString Choice(int index, const char* first, const char* second)
{
    return index == 0 ? QString::fromUtf8(first) : index == 1 ? QString::fromUtf8(second) : QString();
}

// A node caption from a pipe end's fields: its code, else its address.
QString EndCaption(TClientDataSet& ds, const char* end)
{
    // The end's suffix completes the field name: "Cod" with "NU" reads Cod_NU, and with "KU" reads
    // Cod_KU.
    const auto f = [&](const char* name) {
        return ds.FieldByName(QStringLiteral("%1_%2").arg(QLatin1String(name), QLatin1String(end)))->AsString();
    };
    const QString cod = f("Cod");
    if (!cod.isEmpty())
        return cod;
    return MakeAddressCaption(f("ShortCap").trimmed(), f("Number"), f("Block"), f("Structure"), f("VvodNumber"));
}

// The numbers of a row stand to the right, and a cell's hint is its text: told by the view for
// every row at once, not kept in each of the thousands of rows.
class TSummaryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // A valid parent means an accident row, so the headings keep their own alignment. This
        // comes after the base call, which fills the option from the model and could otherwise
        // override it.
        if (index.parent().isValid() && index.column() < kColumnCount && kColumns[index.column()].Right)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }

public:
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        // An empty cell passes an empty text, which makes Qt hide a tip still on show.
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view);
        return true;
    }
};

} // namespace

TSvUchDamageForm::TSvUchDamageForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SvUchDamageForm"));
    setWindowTitle(QStringLiteral("Сводная таблица по авариям на участках трубопроводов"));
    // The form deletes itself when closed, so a pointer kept elsewhere is dangling from then on.
    setAttribute(Qt::WA_DeleteOnClose);
    // With a parent the form would be embedded in it; the flag makes it a window of its own while
    // keeping the parent's ownership.
    if (ParamSet.WindMonitors.Otchetu != 0)
        setWindowFlag(Qt::Window);
    resize(1100, 560);
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    const auto button = [&](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoDefault(false);
        top->addWidget(b);
        return b;
    };
    RefreshBtn = button("RefreshBtn", "Обновить", "Обновить данные в таблице");
    SelectedBtn = button("SelectedBtn", "Выделенные", "Выводить в таблицу, только выделенные на схеме элементы");
    SelectedBtn->setCheckable(true);
    ExportBtn = button("ExportBtn", "Экспорт", "Записать данные в файл формата MS Excel");
    ShowBtn = button("ShowBtn", "Показать", "Показать на схеме текущий потребитель");
    // The summary is not printed.
    PrintBtn = button("PrintBtn", "Печать", "");
    PrintBtn->hide();
    auto* period = new QGroupBox(QStringLiteral("Период"), this);
    auto* p = new QHBoxLayout(period);
    FromCB = new QCheckBox(QStringLiteral("С"), period);
    FromCB->setToolTip(QStringLiteral("Включить/отключить фильтрацию по начальной дате"));
    FDateTP = new TDateField(period);
    FDateTP->setObjectName(QStringLiteral("FDateTP"));
    FDateTP->setToolTip(QStringLiteral("Начальная дата периода фильтрации"));
    ToCB = new QCheckBox(QStringLiteral("По"), period);
    ToCB->setToolTip(QStringLiteral("Включить/отключить фильтрацию по конечной дате"));
    LDateTP = new TDateField(period);
    LDateTP->setObjectName(QStringLiteral("LDateTP"));
    LDateTP->setToolTip(QStringLiteral("Конечная дата периода фильтрации"));
    FDateTP->setAccessibleName(QStringLiteral("Период с"));
    LDateTP->setAccessibleName(QStringLiteral("Период по"));
    // Both fields start disabled to agree with their unchecked boxes; from then on the toggled
    // connections below keep each pair in step.
    for (TDateField* d : {FDateTP, LDateTP}) {
        d->SetDate(QDate::currentDate());
        d->setEnabled(false);
    }
    p->addWidget(FromCB);
    p->addWidget(FDateTP);
    p->addWidget(ToCB);
    p->addWidget(LDateTP);
    top->addWidget(period);
    FedCB = new QCheckBox(QStringLiteral("Питаемые источники"), this);
    FedCB->setToolTip(QStringLiteral("Отображать аварии на трубопроводах в дочерних источниках"));
    top->addWidget(FedCB);
    top->addStretch(1);
    v->addLayout(top);

    UchDamVST = new QTreeWidget(this);
    UchDamVST->setObjectName(QStringLiteral("UchDamVST"));
    UchDamVST->setColumnCount(kColumnCount);
    QStringList captions;
    for (const TSummaryColumn& c : kColumns)
        captions << QString::fromUtf8(c.Caption);
    UchDamVST->setHeaderLabels(captions);
    for (int c = 0; c < kColumnCount; ++c)
        UchDamVST->setColumnWidth(c, kColumns[c].Width);
    UchDamVST->header()->setSectionsClickable(false);
    WrapHeaderCaptions(UchDamVST->header());
    // Lets the view measure one row instead of all of them, which holds only while every row has
    // the same height.
    UchDamVST->setUniformRowHeights(true);
    UchDamVST->setItemDelegate(new TSummaryDelegate(UchDamVST));
    v->addWidget(UchDamVST, 1);

    connect(FromCB, &QCheckBox::toggled, FDateTP, &QWidget::setEnabled);
    connect(ToCB, &QCheckBox::toggled, LDateTP, &QWidget::setEnabled);
    connect(RefreshBtn, &QPushButton::clicked, this, &TSvUchDamageForm::Fill);
    // The button is checkable and has already changed state when clicked arrives, so Fill reads
    // the new choice. The period and the nested sources box have no such connection and take
    // effect at the next fill.
    connect(SelectedBtn, &QPushButton::clicked, this, &TSvUchDamageForm::Fill);
    connect(ExportBtn, &QPushButton::clicked, this, &TSvUchDamageForm::ExportBtnClick);
    connect(ShowBtn, &QPushButton::clicked, this, &TSvUchDamageForm::ShowBtnClick);
}

void TSvUchDamageForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (fShown)
        return;
    // Set before Fill, so another show event arriving while the fill runs does not start a second
    // one.
    fShown = true;
    Fill();
}

void TSvUchDamageForm::Fill()
{
    // The period's dates as typed, read when the list is asked for; a text that is no date is
    // refused by name and the list stays as it was.
    QList<TDateField*> used;
    // Only the dates whose box is checked are validated; an unfinished text in a disabled field
    // does not block the fill.
    for (const auto& [box, field] : {std::pair(FromCB, FDateTP), std::pair(ToCB, LDateTP)})
        if (box->isChecked())
            used.append(field);
    if (!AllDatesTyped(used, this))
        return;
    FDateTP->TypedDate(PeriodDate[0]);
    LDateTP->TypedDate(PeriodDate[1]);
    // The typed date of an unchecked side is dropped again: with only FromCB checked, the pair
    // ends as the typed date and a null date.
    if (!FromCB->isChecked())
        PeriodDate[0] = QDate();
    if (!ToCB->isChecked())
        PeriodDate[1] = QDate();
    // An index past the end of the captions falls back to unit 0. The same index picks the factor,
    // so the header and the numbers always speak of one unit; EdIzmKoefs needs an entry for each
    // caption.
    const int unit = ParamSet.Tables.EdIzm < EdIzmCaps.size() ? ParamSet.Tables.EdIzm : 0;
    const double factor = EdIzmKoefs[unit];
    auto* header = UchDamVST->headerItem();
    header->setText(20, QStringLiteral("Оценка потерь (расч.), ") + EdIzmCaps[unit]);
    header->setText(21, QStringLiteral("Оценка потерь (тек.), ") + EdIzmCaps[unit]);
    TWaitScope wait;
    UchDamVST->setUpdatesEnabled(false);
    // Turns repainting back on at every way out, an exception included; otherwise the tree would
    // stay frozen.
    const auto resume = qScopeGuard([this] { UchDamVST->setUpdatesEnabled(true); });
    UchDamVST->clear();
    TDm* dm = RequireDataModule();
    TClientDataSet& ds = *dm->cdsPotrSystem;
    // The set belongs to the data module, not to this form, so it is closed on leaving whatever
    // happened in between.
    const auto closeAll = qScopeGuard([&] { ds.Close(); });
    try {
        QList<QPair<int, QString>> sources = {{ActiveIstok.Id, ActiveIstok.Caption}};
        if (FedCB->isChecked()) {
            int source = ActiveIstok.Id;
            int network = ActiveNetwork.Id;
            dm->cdsSpisok->Close();
            AccidentCalls::Istochniki(source, network);
            dm->cdsSpisok->Open();
            // The list just read replaces the active source, which therefore stays in the table
            // only if Istochniki returns it. The sources are copied out first so that cdsSpisok
            // can be closed before the summaries are requested.
            sources.clear();
            SetWaitMax(dm->cdsSpisok->RecordCount());
            for (dm->cdsSpisok->First(); !dm->cdsSpisok->Eof(); dm->cdsSpisok->Next()) {
                sources.append({dm->cdsSpisok->FieldByName(QStringLiteral("Id"))->AsInteger(),
                    dm->cdsSpisok->FieldByName(QStringLiteral("Caption"))->AsString()});
                StepWait(1);
            }
            dm->cdsSpisok->Close();
        }
        const int decimals = ParamSet.Tables.ZTeplPoteri;
        const bool onlySelected = SelectedBtn->isChecked();
        QFont bold = UchDamVST->font();
        bold.setBold(true);
        for (const auto& [sourceId, caption] : sources) {
            // One set serves every source in turn: the previous source's rows are closed, the
            // summary is requested for the next one, and only then is the set opened.
            ds.Close();
            int network = ActiveNetwork.Id;
            int source = sourceId;
            AccidentCalls::AccidentSummary(network, source, PeriodDate[0], PeriodDate[1]);
            ds.Open();
            // A source without accidents gets no heading. The test precedes the selection filter,
            // so a source whose accidents are all on unselected pipes still appears, with no rows
            // under it.
            if (ds.IsEmpty())
                continue;
            // The rows are made apart and joined to the table at once: an item not yet in the
            // table signals nothing when its cells are set.
            auto* group = new QTreeWidgetItem(QStringList {caption});
            group->setFont(0, bold);
            group->setData(0, kIdRole, sourceId);
            group->setData(0, kPipeRole, -1);
            // Reads from the record the set stands on, so its results change with each ds.Next().
            const auto f = [&ds](const char* name) { return ds.FieldByName(QString::fromLatin1(name)); };
            QList<QTreeWidgetItem*> rows;
            rows.reserve(ds.RecordCount());
            for (ds.First(); !ds.Eof(); ds.Next()) {
                const int pipe = f("IdUch")->AsInteger();
                if (onlySelected && !IsObjectSelected(pipe, 2))
                    continue;
                const int laying = f("Prokladka")->AsInteger();
                // One text per entry of kColumns, in the same order. The two diameters share a
                // cell: 500 and 400 give "500/400". A laying code of 3 takes kLayings[2], while 0
                // or 6 leaves the cell blank. Times are converted to the local zone, and both
                // losses are multiplied by the unit's factor before rounding.
                const QStringList texts = {EndCaption(ds, "NU"), EndCaption(ds, "KU"),
                    LocaleNumber(f("Dlina")->AsFloat(), 2),
                    f("DiamP")->AsString() + QLatin1Char('/') + f("DiamO")->AsString(),
                    QString::number(f("God")->AsInteger()),
                    laying >= 1 && laying <= 5 ? kLayings[laying - 1] : QString(),
                    LocaleNumber(f("Temp")->AsFloat(), 2),
                    Choice(f("Harakter")->AsInteger(), "авария", "технический отказ"), f("Adres")->AsString(),
                    f("Opisanie")->AsString(), Choice(f("Vid")->AsInteger(), "отопление", "ГВС"),
                    QString::number(f("Potr1")->AsInteger()), QString::number(f("Potr2")->AsInteger()),
                    QString::number(f("Potr3")->AsInteger()), QString::number(f("People")->AsInteger()),
                    Choice(f("Sposob")->AsInteger(), "хоз. способ", "подряд"),
                    f("Data")->AsDateTime().toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")),
                    f("DateEnd")->AsDateTime().toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")),
                    QString::number(f("HoursR")->AsInteger()), f("Prichina")->AsString(),
                    LocaleNumber(f("PoteriR")->AsFloat() * factor, decimals),
                    LocaleNumber(f("PoteriT")->AsFloat() * factor, decimals)};
                auto* item = new QTreeWidgetItem(texts);
                rows.append(item);
                item->setData(0, kIdRole, f("Id")->AsInteger());
                item->setData(0, kPipeRole, pipe);
            }
            group->addChildren(rows);
            UchDamVST->addTopLevelItem(group);
            // Must follow addTopLevelItem: spanning is a property of the view, and an item outside
            // a tree has no view to set it on.
            group->setFirstColumnSpanned(true);
        }
    } catch (const std::exception& e) {
        // The old rows are already cleared by now; headings joined before the failure stay in the
        // table, so it may show only some of the sources.
        ShowMessageBox(QString::fromUtf8(e.what()), this);
    }
    // New items start collapsed. This also runs after an error, opening whatever was joined.
    UchDamVST->expandAll();
}

void TSvUchDamageForm::ShowBtnClick()
{
    const QTreeWidgetItem* item = UchDamVST->currentItem();
    // A heading has no parent and carries no pipe, so the button does nothing on it, nor on a row
    // whose accident Id is 0.
    if (!item || !item->parent() || item->data(0, kIdRole).toInt() == 0)
        return;
    Service<ISchemWindowService>().ShowObject(item->data(0, kPipeRole).toInt(), obTruba);
}

// Hands over the tree as the last Fill left it; nothing is requested from the server, so filters
// changed since then have no effect on the file.
void TSvUchDamageForm::ExportBtnClick()
{
    Service<ITreeExportService>().ExportTreeToExcel(UchDamVST, {0, 1}, true);
}
