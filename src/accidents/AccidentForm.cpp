/*
 * Builds the dialog that the accident windows share and keeps its widgets in step with two lists
 * held in the form, the used valves and the buildings cut off. Server texts come in through
 * FillPotrs and FillUsedZads and are parsed by the Accidents functions. The load sums from
 * FillPotrs and the two date fields feed CalcPoteri, which writes the hours and the loss
 * estimates. On saving, WriteCommonFields reads the widgets back into the dataset row. Loads and
 * estimates are held in the unit chosen in ParamSet, so UnitFactor is applied on the way in and
 * undone on the way out.
 */
#include "accidents/AccidentForm.h"

#include "platform/remote/ClientDataSet.h"
#include "platform/ui/DateField.h"
#include "platform/ui/HeaderFit.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/SchemWindowService.h"
#include "shell/WaitForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

using namespace Accidents;

namespace {

// The position of a caption is the column number that PotrCell and PotrLess switch on, so a
// caption moved or added here needs the same change there.
const QStringList kPotrColumns = {QStringLiteral("Наименование"), QStringLiteral("Кол-во жителей"),
    QStringLiteral("Категория"), QStringLiteral("Отоп. расч."), QStringLiteral("Отоп. тек."),
    QStringLiteral("ГВС расч."), QStringLiteral("ГВС тек."), QStringLiteral("Вент. расч."),
    QStringLiteral("Вент. тек.")};

// The numeric fields' key filter: separators become the locale's, digits, minus and
// backspace pass, every other key is dropped.
class TNumericKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key; returning false leaves it to the field's own handling.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys that give no single character, such as the arrows, and Ctrl or Alt combinations go
        // through unfiltered. Text pasted with Ctrl+V is therefore not checked here, and
        // FieldNumber still has to refuse what is no number.
        if (text.size() != 1 || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        const QChar c = FilterNumericKey(text[0], LocaleDecimalSeparator());
        if (c.isNull())
            return true;
        if (c == text[0] || c == QChar(8))
            return false;
        // A replaced separator is inserted by hand and the typed key swallowed: where the locale
        // uses a comma, typing 1.5 gives 1,5. The read-only check is needed because insert changes
        // the text even in a read-only field.
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && !edit->isReadOnly())
            edit->insert(QString(c));
        return true;
    }
};

// A null keys leaves the field without a filter. The filter object is owned by the form, so it
// lives as long as the fields that use it.
QLineEdit* Field(QWidget* parent, const char* name, const QString& text, bool readOnly, QObject* keys)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    if (keys)
        e->installEventFilter(keys);
    return e;
}

// With chosen at -1 nothing is selected, as VidCB starts; WriteCommonFields stores that -1 as it
// is if the user picks nothing.
QComboBox* List(QWidget* parent, const char* name, const QStringList& items, int chosen)
{
    auto* cb = new QComboBox(parent);
    cb->setObjectName(QString::fromLatin1(name));
    cb->addItems(items);
    cb->setCurrentIndex(chosen);
    return cb;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

// The moment typed into a field that DatesTyped has passed.
QDateTime Typed(const TDateField* field)
{
    QDateTime at;
    // Checked again at the moment of writing, so an unreadable date ends in an exception and not
    // in an invalid value in the dataset.
    if (!field->TypedDateTime(at) || !at.isValid())
        throw EAccidentText(field->RefusalText(field->accessibleName()));
    return at;
}

QPlainTextEdit* Memo(QWidget* parent, const char* name)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

// The box has no parent until the caller puts it into a layout, and adding the control moves it
// from its former parent into the box. BuildPotrPage relies on the box holding exactly one QLabel.
QWidget* Labelled(const QString& label, QWidget* control)
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto* l = new QLabel(label, box);
    l->setBuddy(control);
    v->addWidget(l);
    v->addWidget(control);
    return box;
}

} // namespace

double FieldNumber(const QLineEdit* edit)
{
    const QString text = CommaToPoint(edit->text());
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        throw std::invalid_argument("not a number");
    return v;
}

// Builds the pages first and connects afterwards, because the connections need the widgets to
// exist. OkBtn, CancelBtn, ShowBtn and the candidate buttons get no handler here; a derived window
// has to connect them.
TAccidentForm::TAccidentForm(QWidget* parent, bool withCandidates) : QDialog(parent)
{
    // With CustomizeWindowHint the title bar has only the buttons named here, so there is no close
    // button and the user leaves through the buttons below or the Escape key.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint);
    auto* v = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("PageControl1"));
    v->addWidget(Pages, 1);
    auto* info = new QWidget;
    BuildInfoPage(info, withCandidates);
    Pages->addTab(info, QStringLiteral("Сбор информации"));
    auto* potr = new QWidget;
    BuildPotrPage(potr);
    Pages->addTab(potr, QStringLiteral("Строения"));
    auto* texts = new QWidget;
    BuildTextPage(texts);
    Pages->addTab(texts, QStringLiteral("Дополнительная информация"));

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OkBtn = Button(this, "OkBtn", QStringLiteral("Готово"),
        QStringLiteral("Сохранить данные по аварии на трубопроводе и закрыть форму"));
    CancelBtn =
        Button(this, "CancelBtn", QStringLiteral("Отмена"), QStringLiteral("Отменить изменения и закрыть форму"));
    // Push buttons in a dialog are auto-default, so without this Enter pressed in a field could
    // save or cancel the form.
    OkBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    bottom->addWidget(OkBtn);
    bottom->addWidget(CancelBtn);
    v->addLayout(bottom);

    // Connected only after the starting dates are set, so building the form does not run
    // CalcPoteri. The hours stay at 0 and the two loss labels stay empty until it first runs.
    connect(DateBeginPic, &QLineEdit::textChanged, this, [this] { CalcPoteri(); });
    connect(DateEndPic, &QLineEdit::textChanged, this, [this] { CalcPoteri(); });
    connect(ShowPotr, &QPushButton::clicked, this, [this] { ShowConsumer(); });
    connect(PotrsVST->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortPotrs(column); });
    resize(760, 560);
}

TAccidentForm::~TAccidentForm() = default;

void TAccidentForm::BuildInfoPage(QWidget* page, bool withCandidates)
{
    auto* keys = new TNumericKeys(this);
    auto* v = new QVBoxLayout(page);
    auto* arm = new QGroupBox(QStringLiteral("Арматура"), page);
    arm->setObjectName(QStringLiteral("ArmGroup"));
    auto* armRow = new QHBoxLayout(arm);
    UseZadsLBox = new QListWidget(arm);
    UseZadsLBox->setObjectName(QStringLiteral("UseZadsLBox"));
    armRow->addWidget(Labelled(QStringLiteral("Используемая"), UseZadsLBox), 1);
    auto* buttons = new QVBoxLayout;
    // Without candidates these pointers, ZadsVST and RefreshBtn stay null, so code shared by both
    // windows must not use them unchecked.
    if (withCandidates) {
        ToUseZadBtn = Button(arm, "ToUseZadBtn", QStringLiteral("<"),
            QStringLiteral("Добавить выбранную задвижку в список используемых"));
        FromUseZadBtn = Button(arm, "FromUseZadBtn", QStringLiteral(">"),
            QStringLiteral("Удалить выбранную задвижку из списка используемых"));
        buttons->addWidget(ToUseZadBtn);
        buttons->addWidget(FromUseZadBtn);
    }
    ShowBtn = Button(arm, "ShowBtn", QStringLiteral("Показать"), QStringLiteral("Показать выбранную тепловую камеру"));
    // It asks which list has the focus: a click on it must leave the focus where it was.
    ShowBtn->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(ShowBtn);
    buttons->addStretch(1);
    armRow->addLayout(buttons);
    if (withCandidates) {
        ZadsVST = new QTreeWidget(arm);
        ZadsVST->setObjectName(QStringLiteral("ZadsVST"));
        ZadsVST->setHeaderLabels({QStringLiteral("Наименование"), QStringLiteral("Тип")});
        armRow->addWidget(Labelled(QStringLiteral("Доступная"), ZadsVST), 1);
    }
    v->addWidget(arm, 1);

    auto* form = new QFormLayout;
    // One reading of the clock serves both fields, so the starting span is exactly two hours, 120
    // minutes for DamMinutes.
    const QDateTime now = QDateTime::currentDateTime();
    DateEndPic = MomentField(page, "DateEndPic", QStringLiteral("Дата ликвидации"), now);
    DateBeginPic =
        MomentField(page, "DateBeginPic", QStringLiteral("Дата оформления авар. ордера"), now.addSecs(-2 * 3600));
    TimeWorkEdit = Field(page, "TimeWorkEdit", QStringLiteral("0"), true, keys);
    LengthEdit = Field(page, "LengthEdit", QStringLiteral("0"), false, keys);
    TempEdit = Field(page, "TempEdit", QStringLiteral("0"), false, keys);
    HarakterCB = List(page, "HarakterCB", {QStringLiteral("авария"), QStringLiteral("технический отказ")}, 0);
    VidCB = List(page, "VidCB", {QStringLiteral("отопление"), QStringLiteral("ГВС")}, -1);
    SposobCB = List(page, "SposobCB", {QStringLiteral("хоз. способ"), QStringLiteral("подряд")}, 0);
    IstokCapEdit = Field(page, "IstokCapEdit", QString(), true, nullptr);
    form->addRow(DateBeginPic->accessibleName(), DateBeginPic);
    form->addRow(DateEndPic->accessibleName(), DateEndPic);
    form->addRow(QStringLiteral("Продолжительность работы на повреждении, ч"), TimeWorkEdit);
    form->addRow(QStringLiteral("Длина замененного участка, м"), LengthEdit);
    form->addRow(QStringLiteral("Температура наружного воздуха, °С"), TempEdit);
    form->addRow(QStringLiteral("Характер нарушения"), HarakterCB);
    form->addRow(QStringLiteral("Вид отключения"), VidCB);
    form->addRow(QStringLiteral("Способ выполнения работ"), SposobCB);
    form->addRow(QStringLiteral("Источник"), IstokCapEdit);
    v->addLayout(form);
    if (withCandidates) {
        RefreshBtn = Button(page, "RefreshBtn", QStringLiteral("Сбор данных"),
            QStringLiteral("Произвести сбор данных на основании указаной арматуры и температуры наружного воздуха"));
        v->addWidget(RefreshBtn, 0, Qt::AlignRight);
    }
}

void TAccidentForm::BuildPotrPage(QWidget* page)
{
    auto* keys = new TNumericKeys(this);
    auto* v = new QVBoxLayout(page);
    PotrsVST = new QTreeWidget(page);
    PotrsVST->setObjectName(QStringLiteral("PotrsVST"));
    PotrsVST->setRootIsDecorated(false);
    PotrsVST->setHeaderLabels(kPotrColumns);
    PotrsVST->header()->setSectionsClickable(true);
    PotrsVST->header()->setSortIndicatorShown(true);
    // Matches the starting fSortColumn of 0 and fAscending of false. SortPotrs flips the direction
    // before sorting, so the first click on a header sorts ascending.
    PotrsVST->header()->setSortIndicator(0, Qt::DescendingOrder);
    WrapHeaderCaptions(PotrsVST->header());
    v->addWidget(PotrsVST, 1);
    ShowPotr = Button(page, "ShowPotr", QStringLiteral("показать"), QString());
    v->addWidget(ShowPotr, 0, Qt::AlignLeft);

    auto* row = new QHBoxLayout;
    PoteriREdit = Field(page, "PoteriREdit", QStringLiteral("0"), true, keys);
    PoteriTEdit = Field(page, "PoteriTEdit", QStringLiteral("0"), true, keys);
    auto* r = Labelled(QString(), PoteriREdit);
    auto* t = Labelled(QString(), PoteriTEdit);
    // Labelled returns only the box, so the label is looked up inside it. Both labels start empty
    // because their captions end in the unit, which CalcPoteri adds.
    PoteriRLabel = r->findChild<QLabel*>();
    PoteriTLabel = t->findChild<QLabel*>();
    row->addWidget(r);
    row->addWidget(t);
    auto* group = new QGroupBox(QStringLiteral("Отключено потребителей"), page);
    auto* g = new QHBoxLayout(group);
    Pot1Edit = Field(group, "Pot1Edit", QStringLiteral("0"), true, nullptr);
    Pot2Edit = Field(group, "Pot2Edit", QStringLiteral("0"), true, nullptr);
    Pot3Edit = Field(group, "Pot3Edit", QStringLiteral("0"), true, nullptr);
    PeopleEdit = Field(group, "PeopleEdit", QStringLiteral("0"), true, nullptr);
    g->addWidget(Labelled(QStringLiteral("1-й категории"), Pot1Edit));
    g->addWidget(Labelled(QStringLiteral("2-й категории"), Pot2Edit));
    g->addWidget(Labelled(QStringLiteral("3-й категории"), Pot3Edit));
    g->addWidget(Labelled(QStringLiteral("жителей"), PeopleEdit));
    row->addWidget(group, 1);
    v->addLayout(row);
}

void TAccidentForm::BuildTextPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    AddressMemo = Memo(page, "AddressMemo");
    ReasonMemo = Memo(page, "ReasonMemo");
    OpisanieMemo = Memo(page, "OpisanieMemo");
    PrimMemo = Memo(page, "PrimMemo");
    v->addWidget(Labelled(QStringLiteral("Подробный адрес места раскопок, адрес абонента"), AddressMemo));
    v->addWidget(Labelled(QStringLiteral("Причина и характер аварии, способ устранения"), ReasonMemo));
    v->addWidget(Labelled(QStringLiteral("Подробное описание ремонтируемых трубопроводов"), OpisanieMemo));
    v->addWidget(Labelled(QStringLiteral("Примечание"), PrimMemo));
}

// The number that turns a load in the server's unit into the displayed one: ReadPotrs multiplies
// by it and WriteCommonFields divides by it. An index past the end of the table falls back to
// entry 0, the same rule by which CalcPoteri picks the unit caption.
double TAccidentForm::UnitFactor()
{
    return EdIzmKoefs[ParamSet.Tables.EdIzm < EdIzmKoefs.size() ? ParamSet.Tables.EdIzm : 0];
}

// Replaces the whole table and everything computed from it. The old rows are cleared before
// parsing, so a text that ReadPotrs refuses leaves the table empty.
void TAccidentForm::FillPotrs(const QString& text)
{
    TWaitScope wait;
    PotrsVST->setUpdatesEnabled(false);
    // Repainting has to come back on every way out, including an exception from ReadPotrs;
    // otherwise the table would stay frozen.
    const auto resume = qScopeGuard([this] { PotrsVST->setUpdatesEnabled(true); });
    PotrsVST->clear();
    fPotrs.clear();
    const TPotrTable t = ReadPotrs(text, UnitFactor());
    fPotrs = t.Rows;
    ShowPotrRows();
    PeopleEdit->setText(QString::number(t.People));
    SumNagrR = t.SumNagrR;
    SumNagrT = t.SumNagrT;
    // Must follow the two sums, since the estimates are their product with the hours.
    CalcPoteri();
    Pot1Edit->setText(QString::number(t.Categories[0]));
    Pot2Edit->setText(QString::number(t.Categories[1]));
    Pot3Edit->setText(QString::number(t.Categories[2]));
}

// Rebuilds the tree so that row i shows fPotrs[i]. Clearing destroys the items, so the user's
// current row is lost and no item pointer may be kept across a call.
void TAccidentForm::ShowPotrRows()
{
    PotrsVST->clear();
    for (int i = 0; i < fPotrs.size(); ++i) {
        auto* item = new QTreeWidgetItem(PotrsVST);
        for (int c = 0; c < kPotrColumns.size(); ++c)
            item->setText(c, PotrCell(fPotrs[i], c));
        // ShowConsumer finds the building by this number. The total row carries -1 and so opens
        // nothing.
        item->setData(0, Qt::UserRole, fPotrs[i].Id);
    }
}

// Sorts fPotrs itself and redraws, so Potrs() returns the rows in the order on screen. Each call
// flips the direction, also when another column is clicked: after a first ascending sort by column
// 0, a click on column 3 sorts descending.
void TAccidentForm::SortPotrs(int column)
{
    fSortColumn = column;
    fAscending = !fAscending;
    // Descending order swaps the arguments of PotrLess instead of reversing the result, so
    // buildings with equal values keep their relative order in both directions.
    if (fAscending)
        std::stable_sort(fPotrs.begin(), fPotrs.end(),
            [column](const TPotrRec& a, const TPotrRec& b) { return PotrLess(a, b, column); });
    else
        std::stable_sort(fPotrs.begin(), fPotrs.end(),
            [column](const TPotrRec& a, const TPotrRec& b) { return PotrLess(b, a, column); });
    PotrsVST->header()->setSortIndicator(column, fAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    ShowPotrRows();
}

QList<TPotrRec> TAccidentForm::Potrs() const
{
    return fPotrs;
}

void TAccidentForm::FillUsedZads(const QString& text)
{
    TWaitScope wait;
    UseZadsLBox->clear();
    fUsed.clear();
    // ReadZads parses the whole text before the first valve is added, so a refused text leaves
    // both the list box and fUsed empty, never half filled.
    for (const TZadInfo& z : ReadZads(text))
        AddUsed(z, ZadEntryFromText(z));
}

// Row i of UseZadsLBox stands for fUsed[i]. Every change has to go through AddUsed, RemoveUsed or
// FillUsedZads, or a selected row would point at another valve. The caller supplies the text
// because parsed and moved valves are written differently.
void TAccidentForm::AddUsed(const TZadInfo& z, const QString& entry)
{
    fUsed.append(z);
    UseZadsLBox->addItem(entry);
}

void TAccidentForm::RemoveUsed(int row)
{
    // A list box without a current row reports -1, which ends here without a change.
    if (row < 0 || row >= fUsed.size())
        return;
    fUsed.removeAt(row);
    // takeItem gives up ownership of the item, so it has to be deleted here.
    delete UseZadsLBox->takeItem(row);
}

// Runs on each edit of a date and after each new table, and rewrites the hours, both estimates and
// their captions together.
void TAccidentForm::CalcPoteri()
{
    // Until both moments read as typed the estimate stays as it was; saving refuses them.
    QDateTime begin;
    QDateTime end;
    if (!DateBeginPic->TypedDateTime(begin) || !DateEndPic->TypedDateTime(end) || !begin.isValid() || !end.isValid())
        return;
    const qint64 minutes = DamMinutes(begin, end);
    // From 14:00 to 15:30 is 90 minutes, so DamHours is 1.5, and a SumNagrR of 0.2 gives an
    // estimate of 0.300.
    DamHours = static_cast<double>(minutes) / 60.0;
    TimeWorkEdit->setText(FloatText(DamHours));
    PoteriREdit->setText(EstimateText(SumNagrR * DamHours));
    PoteriTEdit->setText(EstimateText(SumNagrT * DamHours));
    const QString unit = EdIzmCaps[ParamSet.Tables.EdIzm < EdIzmCaps.size() ? ParamSet.Tables.EdIzm : 0];
    PoteriRLabel->setText(QStringLiteral("Оценка потерь (расч.), ") + unit);
    PoteriTLabel->setText(QStringLiteral("Оценка потерь (тек.), ") + unit);
}

bool TAccidentForm::DatesTyped()
{
    return AllDatesTyped({DateBeginPic, DateEndPic}, this);
}

// Fields are set one after another, so when Typed or FieldNumber throws, those before it are
// already changed and the caller is left with a partly filled row. The outdoor temperature in
// TempEdit is not among the fields written here.
void TAccidentForm::WriteCommonFields(TClientDataSet& ds) const
{
    const auto set = [&ds](const char* field, const QVariant& v) {
        ds.FieldByName(QString::fromLatin1(field))->SetValue(v);
    };
    // The estimates are read back from their fields, so the stored value is the one rounded to
    // three decimals, divided by the factor: with a factor of 2, a displayed 3.000 is stored as
    // 1.5. The factor must still be the one FillPotrs used.
    const double factor = UnitFactor();
    set("FromPassport", false);
    set("Data", Typed(DateBeginPic));
    set("DateEnd", Typed(DateEndPic));
    set("Harakter", HarakterCB->currentIndex());
    set("Vid", VidCB->currentIndex());
    set("Sposob", SposobCB->currentIndex());
    set("PoteriR", FieldNumber(PoteriREdit) / factor);
    set("PoteriT", FieldNumber(PoteriTEdit) / factor);
    set("Dlina", FieldNumber(LengthEdit));
    set("HoursR", FieldNumber(TimeWorkEdit));
    set("Adres", AddressMemo->toPlainText());
    set("Opisanie", OpisanieMemo->toPlainText());
    set("Prichina", ReasonMemo->toPlainText());
    set("Prim", PrimMemo->toPlainText());
}

void TAccidentForm::ShowChamber(int idTK)
{
    // A valve whose data had no "IdTK" carries 0 and has no chamber to show.
    if (idTK > 0)
        Service<ISchemWindowService>().ShowObject(idTK, obTKam);
}

void TAccidentForm::ShowConsumer()
{
    const QTreeWidgetItem* item = PotrsVST->currentItem();
    // No current row gives 0 and the total row gives -1; neither passes the check below.
    const int id = item ? item->data(0, Qt::UserRole).toInt() : 0;
    if (id > 0)
        Service<ISchemWindowService>().ShowObject(id, obPotr);
}
