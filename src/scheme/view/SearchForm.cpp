/*
 * Builds the search window and runs its commands. The table kCategories ties the parts together:
 * it gives the panels their texts, decides with the active network and the main window's actions
 * which ones show, and supplies the type codes and object types. FillNames empties the lists and
 * FillLists refills them through one shared dataset, so the rows of one query must be read before
 * the next is sent. A street then loads its houses and a house its blocks, with the first item
 * preselected at each step. SearchBtnClick passes the id stored with the chosen item to the scheme
 * window service.
 */
#include "scheme/view/SearchForm.h"

#include "platform/ini/IniFile.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "scheme/objects/SchemCalls.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "shell/ParamSet.h"
#include "shell/SchemWindowService.h"
#include "shell/WaitForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

// The active contour's id when FormShow last filled the lists; a later showing compares it with
// the current contour to see whether they are out of date.
int SearchKontur = 0;

namespace {

const QString kSection = QStringLiteral("SearchForm");

// Network kinds as bits: all networks (-1), heat (0, 1), water (2), wastewater (3).
constexpr unsigned kAll = 1u << 0;
constexpr unsigned kHeat0 = 1u << 1;
constexpr unsigned kHeat1 = 1u << 2;
constexpr unsigned kWater = 1u << 3;
constexpr unsigned kDrain = 1u << 4;
constexpr unsigned kAny = kAll | kHeat0 | kHeat1 | kWater | kDrain;
// Leaves out kAll, so a row with kNetworks alone is hidden while all networks are active (base
// -1); the chamber row adds kAll to stay visible there.
constexpr unsigned kNetworks = kHeat0 | kHeat1 | kWater;

// The TSearchCategory value is the index of the row, so the rows must keep the order of the enum.
// A null Hint leaves the list without a tooltip.
struct TCategoryRow
{
    const char* Caption;
    const char* Hint;
    const char* Command;
    unsigned Bases;
    int Code; // the search code; 0 for the address category, which has two
    TObjType Type;
};

const std::array<TCategoryRow, scCount> kCategories = {{
    {"Потребитель расширенный поиск", "Выбирете улицу из списка", "acSearchFullPotrPanel", kAny, 0, obPotr},
    {"Потребитель", "Выбирете наименование потребителя из списка", "acSearchSokrPotrPanel", kAny, 1, obPotr},
    {"ТК или Узел", "Выбирете ТК или Узел из списка", "acSearchTKPanel", kAll | kNetworks, 3, obTKam},
    {"Источник", "Выбирете наименование источника из списка", "acSearchIstPanel", kAll | kHeat0 | kHeat1, 71, obKotel},
    {"ЦТП", "Выбирете наименование ЦТП из списка", "acSearchCTPPanel", kAll | kHeat0 | kHeat1, 72, obCTP},
    {"ПНС", "Выбирете ПНС из списка", "acSearchPNSPanel", kNetworks, 73, obPNS},
    {"Задвижка", "Выбирете наименование задвижки из списка", "acSearchZadPanel", kNetworks, 10, obZad},
    {"Регулятор", "Выбирете наименование регулятора из списка", "acSearchRegulPanel", kNetworks, 11, obRegul},
    {"Магистральная шайба", "Выбирете наименование шайбы из списка", "acSearchShaibPanel", kNetworks, 12, obShaiba},
    {"Перемычка", "Выбирете наименование перемычки из списка", "acSearchPeremPanel", kNetworks, 13, obPeremuchka},
    {"Счетчик", "Выбирете наименование счетчика из списка", "acSearchSchetPanel", kNetworks, 14, obSchetchik},
    {"Надпись", "Выбирете надпись из списка", "acSearchTXTPanel", kAny, 1000, obTxt},
    {"Резервуар чистой воды", nullptr, "acSearchReservuarPanel", kWater, 74, obReservuar},
    {"Водопроводный колодец", nullptr, "acSearchPozhGidrPanel", kWater, 15, obPozhGidr},
}};

// The order of the type codes in the query; chambers and nodes share one category.
const std::array<TSearchCategory, 11> kTypeOrder = {
    scTKUzel, scCTP, scIst, scPNS, scReservuar, scZad, scShaiba, scRegul, scPerem, scSchet, scPozhGidr};

// The order in which "Найти" looks for the expanded category.
const std::array<TSearchCategory, scCount> kFindOrder = {scPotrSokr, scTKUzel, scIst, scCTP, scPNS, scReservuar, scZad,
    scShaiba, scRegul, scSchet, scPerem, scTXT, scPozhGidr, scPotrRash};

// An unknown kind yields no bit, so SearchCategoryVisible then hides every category.
unsigned BaseBit(int base)
{
    switch (base) {
    case -1:
        return kAll;
    case 0:
        return kHeat0;
    case 1:
        return kHeat1;
    case 2:
        return kWater;
    case 3:
        return kDrain;
    default:
        return 0;
    }
}

// The category of a row's type code of the type query, scCount for none.
TSearchCategory CategoryOfTip(int tip)
{
    // Two type codes share the chamber category but its table row holds only one, so both are
    // tested before the table is scanned.
    if (tip == ObjKind(obTKam).Tip || tip == ObjKind(obUsel).Tip)
        return scTKUzel;
    for (TSearchCategory c : kTypeOrder)
        if (kCategories[std::size_t(c)].Code == tip)
            return c;
    return scCount;
}

// Inserts the item where the list's alphabetical order puts it, after equal texts.
int AddSorted(QComboBox& box, const QString& text, int id)
{
    // Scans from the end, so names that arrive sorted cost one comparison each. The order is by
    // text, not by number: adding "10" to "1", "2" steps over "2", stops at "1" and inserts at
    // index 1.
    int at = box.count();
    while (at > 0 && QString::compare(box.itemText(at - 1), text, Qt::CaseInsensitive) > 0)
        --at;
    box.insertItem(at, text, id);
    return at;
}

// The item chosen in a list: the current one, or for a typed text the item of that text.
int Chosen(const QComboBox& box)
{
    const int i = box.currentIndex();
    if (!box.isEditable())
        return i;
    // In an editable list the current index can lag behind the typed text, so it counts only while
    // the two agree.
    if (i >= 0 && box.itemText(i) == box.currentText())
        return i;
    // Other text must match a whole item, ignoring case; -1 means no choice.
    return box.currentText().isEmpty() ? -1 : box.findText(box.currentText(), Qt::MatchFixedString);
}

void ClearList(QComboBox& box)
{
    box.clear();
    box.setCurrentIndex(-1);
    if (box.isEditable())
        box.setEditText(QString());
}

// Names gathered for the lists and put into them in their order when the batch ends, also
// when a query fails half way: a list of many thousand names is sorted once rather than kept
// sorted item by item.
class TNameBatch
{
public:
    explicit TNameBatch(bool keepBlank) : fKeepBlank(keepBlank) {}
    ~TNameBatch() { Flush(); }
    TNameBatch(const TNameBatch&) = delete;
    TNameBatch& operator=(const TNameBatch&) = delete;

    // A blank name is left out unless blank names are kept.
    void Add(QComboBox& box, const QString& text, int id)
    {
        if (fKeepBlank || !text.trimmed().isEmpty())
            fNames[&box].append({text, id});
    }
    void Flush()
    {
        // Each list's names are handed over in order, so in a list that starts empty AddSorted
        // just appends. The stable sort keeps names that differ only in case in the order they
        // were read.
        for (auto it = fNames.begin(); it != fNames.end(); ++it) {
            QList<QPair<QString, int>>& names = it.value();
            std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
                return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
            });
            for (const auto& [text, id] : names)
                AddSorted(*it.key(), text, id);
        }
        // Leaves nothing for the destructor to insert a second time after an explicit Flush.
        fNames.clear();
    }

private:
    bool fKeepBlank;
    QHash<QComboBox*, QList<QPair<QString, int>>> fNames;
};

QString FieldText(TClientDataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1String(name))->AsString();
}
int FieldInt(TClientDataSet& ds, const char* name)
{
    return ds.FieldByName(QLatin1String(name))->AsInteger();
}

// One GetNames query; the rows are read from the first.
TClientDataSet& Query(int code, int area, int n = 0, const QString& text = QString())
{
    // Every call closes and reopens this one dataset, so a reference from an earlier call now
    // shows the new rows. Finish reading one query before starting another.
    TClientDataSet& ds = *RequireDataModule()->cdsPotrInfo;
    ds.Close();
    int network = ActiveNetwork.Id;
    // Code 502 takes a street id in n, 503 adds the house number as text, and 5000 takes the list
    // of type codes as text.
    SchemCalls::GetNames(network, area, code, n, text);
    ds.Open();
    ds.First();
    return ds;
}

// The wait window's progress over the rows of a query.
void StartProgress(TClientDataSet& ds)
{
    SetWaitMax(ds.RecordCount());
    ResetWait();
}

// Without a main window or an action of that name the category counts as switched on.
bool CommandOn(TSearchCategory c)
{
    if (!MainCForm)
        return true;
    QAction* a = MainCForm->Action(QLatin1String(kCategories[std::size_t(c)].Command));
    return !a || a->isChecked();
}

QAction* SearchAction()
{
    return MainCForm ? MainCForm->Action(QStringLiteral("acSearch")) : nullptr;
}

} // namespace

// Both conditions must hold. For base 2 the bit is kWater and the reservoir row passes; for base 0
// it is kHeat0 and the same row is hidden.
bool SearchCategoryVisible(TSearchCategory c, int base, bool commandOn)
{
    return commandOn && (kCategories[std::size_t(c)].Bases & BaseBit(base)) != 0;
}

const char* SearchCategoryCommand(TSearchCategory c)
{
    return kCategories[std::size_t(c)].Command;
}

// Walks kTypeOrder, not the enum, which fixes the order of the codes and leaves out consumers and
// captions, as these have queries of their own. With scTKUzel, scIst and scCTP shown the result is
// "3,4,72,71".
QString SearchTypeList(const std::array<bool, scCount>& shown)
{
    QStringList codes;
    for (TSearchCategory c : kTypeOrder) {
        if (!shown[c])
            continue;
        if (c == scTKUzel)
            codes << QStringLiteral("3") << QStringLiteral("4");
        else
            codes << QString::number(kCategories[std::size_t(c)].Code);
    }
    return codes.join(QLatin1Char(','));
}

// For contour 12 the three items give 12, 0 and -12; any other item is treated like item 0.
int SearchAreaValue(int item, int activeKontur)
{
    switch (item) {
    case 1:
        return 0;
    case 2:
        return -activeKontur;
    default:
        return activeKontur;
    }
}

void AddHouseItem(QComboBox& houses, const QString& number, int id)
{
    // Of rows that repeat the last number, the id of the first is kept. The blocks are later asked
    // for by the number's text, not by this id.
    if (houses.count() > 0 && houses.itemText(houses.count() - 1) == number)
        return;
    AddSorted(houses, number, id);
}

// ---------------------------------------------------------------------------------------

TSearchForm::TSearchForm(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SearchForm"));
    setWindowTitle(QStringLiteral("Найти на схеме"));
    // On the first showing FillNames runs before UpdateCategories has worked out the real flags,
    // so with all of them true that fill asks for every category.
    fShown.fill(true);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    CategoryGroup = new QWidget(this);
    auto* group = new QVBoxLayout(CategoryGroup);
    group->setContentsMargins(1, 1, 1, 1);
    group->setSpacing(0);
    for (int i = 0; i < scCount; ++i) {
        const TCategoryRow& row = kCategories[std::size_t(i)];
        TPanel& p = Panels[std::size_t(i)];
        p.Frame = new QWidget(CategoryGroup);
        auto* v = new QVBoxLayout(p.Frame);
        v->setContentsMargins(2, 2, 2, 2);
        v->setSpacing(2);
        p.Header = new QToolButton(p.Frame);
        p.Header->setText(QString::fromUtf8(row.Caption));
        p.Header->setCheckable(true);
        p.Header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        p.Header->setArrowType(Qt::RightArrow);
        p.Header->setFixedHeight(20);
        p.Header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        v->addWidget(p.Header);
        auto* body = new QWidget(p.Frame);
        auto* h = new QGridLayout(body);
        h->setContentsMargins(0, 0, 0, 0);
        h->setVerticalSpacing(0);
        p.List = new QComboBox(body);
        p.List->setEditable(true);
        p.List->setInsertPolicy(QComboBox::NoInsert);
        if (row.Hint)
            p.List->setToolTip(QString::fromUtf8(row.Hint));
        h->addWidget(p.List, 1, 0);
        h->setColumnStretch(0, 2);
        if (i == scPotrRash) {
            HouseCB = new QComboBox(body);
            HouseCB->setObjectName(QStringLiteral("HouseCB"));
            HouseCB->setToolTip(QStringLiteral("Выбирите номер дома из списка"));
            BlockCB = new QComboBox(body);
            BlockCB->setObjectName(QStringLiteral("BlockCB"));
            BlockCB->setToolTip(QStringLiteral("Выбирите корпус/строение из списка"));
            p.List->setObjectName(QStringLiteral("StreetCB"));
            h->addWidget(HouseCB, 1, 1);
            h->addWidget(BlockCB, 1, 2);
            h->setColumnStretch(1, 1);
            h->setColumnStretch(2, 1);
            // The three lists' captions stand above them.
            const std::pair<const char*, QComboBox*> captions[] = {
                {"Улица", p.List}, {"Дом", HouseCB}, {"Корп./Стр.", BlockCB}};
            for (int column = 0; column < 3; ++column) {
                auto* label = new QLabel(QString::fromUtf8(captions[column].first), body);
                label->setBuddy(captions[column].second);
                h->addWidget(label, 0, column);
            }
            // A street picked from the list or typed in full takes its houses; a text that names
            // no street leaves no house to find.
            connect(p.List, &QComboBox::activated, this, [this] { StreetTextChanged(); });
            // Both signals are needed: picking the item already shown changes no text, and typing
            // changes the text without activating an item. When both come, StreetTextChanged
            // ignores the second because the street is the same.
            connect(p.List, &QComboBox::editTextChanged, this, [this] { StreetTextChanged(); });
            connect(HouseCB, &QComboBox::activated, this, [this] { HouseCBChange(); });
        }
        v->addWidget(body);
        body->hide();
        p.Frame->setFixedHeight(26);
        group->addWidget(p.Frame);
        // setChecked does not raise clicked, so SetExpanded can set the headers without calling
        // itself again.
        connect(p.Header, &QToolButton::clicked, this,
            [this, i](bool checked) { SetExpanded(TSearchCategory(i), checked); });
    }
    main->addWidget(CategoryGroup);

    ButtonsPanel = new QWidget(this);
    auto* bottom = new QVBoxLayout(ButtonsPanel);
    RadioGroup = new QGroupBox(QStringLiteral("Область поиска"), ButtonsPanel);
    auto* radios = new QVBoxLayout(RadioGroup);
    const char* areas[] = {"Текущий контур", "Все контура", "Вложенные "};
    for (int i = 0; i < 3; ++i) {
        AreaItems[std::size_t(i)] = new QRadioButton(QString::fromUtf8(areas[i]), RadioGroup);
        radios->addWidget(AreaItems[std::size_t(i)]);
        connect(AreaItems[std::size_t(i)], &QRadioButton::clicked, this, [this] { AreaClick(); });
    }
    // Set without a click, so AreaClick does not run and nothing is queried during construction.
    AreaItems[0]->setChecked(true);
    bottom->addWidget(RadioGroup);
    EmptyCapCBox = new QCheckBox(QStringLiteral("Пустое наименование"), ButtonsPanel);
    EmptyCapCBox->setToolTip(QStringLiteral("Искать объекты с пустыми наименованиями"));
    EmptyCapCBox->setChecked(true);
    TranspCBox = new QCheckBox(QStringLiteral("Полупрозрачное"), ButtonsPanel);
    TranspCBox->setToolTip(QStringLiteral("Отображать окно поиска полупрозрачным"));
    connect(TranspCBox, &QCheckBox::toggled, this, [this](bool on) { setWindowOpacity(on ? 180.0 / 255.0 : 1.0); });
    bottom->addWidget(EmptyCapCBox);
    bottom->addWidget(TranspCBox);
    auto* buttons = new QHBoxLayout;
    SearchBtn = new QPushButton(QStringLiteral("Найти"), ButtonsPanel);
    RefreshBtn = new QPushButton(QStringLiteral("Обновить"), ButtonsPanel);
    RefreshBtn->setToolTip(QStringLiteral("Обновить списки  элементов поиска"));
    buttons->addWidget(SearchBtn);
    buttons->addWidget(RefreshBtn);
    bottom->addLayout(buttons);
    connect(SearchBtn, &QPushButton::clicked, this, [this] { SearchBtnClick(); });
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { FillNames(); });
    main->addWidget(ButtonsPanel);

    // The window sees every key first: Enter finds, Esc closes.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

// Installed on the child widgets that exist at the end of the constructor; one added later needs
// its own installEventFilter. Returning true swallows the key, so Enter searches even when
// "Обновить" has the focus.
bool TSearchForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            SearchBtnClick();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TSearchForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Spontaneous events come from the window system, for example on restoring a minimised window,
    // and must not reset the typed texts or move the window.
    if (!e->spontaneous())
        FormShow();
}

void TSearchForm::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (e->spontaneous())
        return;
    TIniFile ini(ActiveSettingsFileName());
    if (ini.ReadBool(kSection, QStringLiteral("SavePos"), true)) {
        // x() and y() include the window frame, as move() in FormShow expects, so the position
        // does not drift between openings.
        ini.WriteInteger(kSection, QStringLiteral("Left"), x());
        ini.WriteInteger(kSection, QStringLiteral("Top"), y());
    }
    if (QAction* a = SearchAction())
        a->setEnabled(true);
}

void TSearchForm::FormShow()
{
    if (QAction* a = SearchAction())
        a->setEnabled(false);
    // Empties the text but keeps the items and the current index. For the street list the change
    // reaches StreetTextChanged, which drops the former street's houses and blocks.
    for (TPanel& p : Panels)
        p.List->setEditText(QString());
    const TIniFile ini(ActiveSettingsFileName());
    if (ini.ReadBool(kSection, QStringLiteral("SavePos"), true))
        move(ini.ReadInteger(kSection, QStringLiteral("Left"), 0), ini.ReadInteger(kSection, QStringLiteral("Top"), 0));
    if (fFirstShow) {
        fFirstShow = false;
        FillNames();
        SearchKontur = ActiveKontur.Id;
    } else if (ActiveKontur.Id != SearchKontur && AreaItems[0]->isChecked()) {
        // With the first area chosen the lists hold the objects of one contour, so a new active
        // contour calls for a new fill.
        FillNames();
        SearchKontur = ActiveKontur.Id;
    }
    UpdateCategories();
}

void TSearchForm::UpdateCategories()
{
    // The 2 covers the group's top and bottom margins. On wastewater, with the commands on, three
    // categories remain: 2 + 3 * 26 = 80 when closed, or 2 + 70 + 2 * 26 = 124 with the address
    // category open.
    int height = 2;
    for (int i = 0; i < scCount; ++i) {
        const auto c = TSearchCategory(i);
        // The flags also decide which categories the next FillLists asks for.
        fShown[c] = SearchCategoryVisible(c, ActiveNetwork.Base, CommandOn(c));
        Panels[c].Frame->setVisible(fShown[c]);
        if (fShown[c])
            height += Panels[c].Frame->height();
    }
    ButtonsPanel->show();
    CategoryGroup->setFixedHeight(height);
    setFixedHeight(height + ButtonsPanel->sizeHint().height());
}

QString TSearchForm::TypeList() const
{
    return SearchTypeList(fShown);
}

int TSearchForm::AreaValue() const
{
    int item = 0;
    for (int i = 0; i < 3; ++i)
        if (AreaItems[std::size_t(i)]->isChecked())
            item = i;
    return SearchAreaValue(item, ActiveKontur.Id);
}

void TSearchForm::FillNames()
{
    bool failed = false;
    {
        // The inner block ends the wait before the error box opens.
        TWaitScope wait;
        for (TPanel& p : Panels)
            ClearList(*p.List);
        ClearList(*HouseCB);
        ClearList(*BlockCB);
        // Without this reset, a refill that puts the same street first would look already loaded
        // to StreetTextChanged, and the emptied house list would stay empty.
        fHousesStreet = -1;
        try {
            FillLists();
        } catch (const std::exception&) {
            // The lists keep what came before the failure.
            failed = true;
        }
    }
    if (failed)
        ShowMessageBox(QStringLiteral("Ошибка получения данных!"), this);
}

void TSearchForm::FillLists()
{
    const int area = AreaValue();
    // Declared ahead of the queries, so names read before an exception still reach the lists when
    // the batch is destroyed. The blank-name checkbox is read here, so changing it takes effect at
    // the next fill.
    TNameBatch names(EmptyCapCBox->isChecked());
    if (fShown[scPotrSokr]) {
        TClientDataSet& ds = Query(1, area);
        StartProgress(ds);
        for (; !ds.Eof(); ds.Next()) {
            names.Add(*Panels[scPotrSokr].List,
                MakeAddressCaption(FieldText(ds, "StreetCap").trimmed(), FieldText(ds, "Number").trimmed(),
                    FieldText(ds, "Block").trimmed(), FieldText(ds, "Structure").trimmed(),
                    FieldText(ds, "VvodNumber").trimmed()),
                FieldInt(ds, "Id"));
            StepWait(1);
        }
    }
    const QString types = TypeList();
    if (!types.isEmpty()) {
        // One query brings the shown kinds together, and each row's Tip picks its list. A row with
        // a code of no category is skipped but still advances the progress.
        TClientDataSet& ds = Query(5000, area, 0, types);
        StartProgress(ds);
        for (; !ds.Eof(); ds.Next()) {
            const TSearchCategory c = CategoryOfTip(FieldInt(ds, "Tip"));
            if (c != scCount)
                names.Add(*Panels[c].List, FieldText(ds, "Cod"), FieldInt(ds, "Id"));
            StepWait(1);
        }
    }
    if (fShown[scTXT]) {
        TClientDataSet& ds = Query(1000, area);
        StartProgress(ds);
        for (; !ds.Eof(); ds.Next()) {
            names.Add(*Panels[scTXT].List, FieldText(ds, "Cap"), FieldInt(ds, "Id"));
            StepWait(1);
        }
    }
    for (TClientDataSet& ds = Query(501, area); !ds.Eof(); ds.Next())
        names.Add(*StreetCB(), FieldText(ds, "Cap"), FieldInt(ds, "Id"));
    // Inserting the first street may already set the edit text and start the house query on the
    // shared dataset. Inserting only now, with query 501 read to its end, keeps that from
    // disturbing the loop above.
    names.Flush();
    if (StreetCB()->count() > 0) {
        // Choosing the street brings its houses (StreetTextChanged).
        StreetCB()->setCurrentIndex(0);
        // Called directly too, because an index that is already 0 raises no signal. If a signal
        // has loaded the houses, the street check makes this call do nothing.
        StreetTextChanged();
    }
}

// Runs on each change of the text, so it queries only when the text names a street other than the
// loaded one. While no item matches, the id is -1: the first such change clears the houses and
// later ones return at once.
void TSearchForm::StreetTextChanged()
{
    const int street = Chosen(*StreetCB());
    const int id = street < 0 ? -1 : StreetCB()->itemData(street).toInt();
    if (id == fHousesStreet)
        return;
    if (street >= 0) {
        StreetCBChange();
        return;
    }
    fHousesStreet = -1;
    ClearList(*HouseCB);
    ClearList(*BlockCB);
}

void TSearchForm::StreetCBChange()
{
    const int street = Chosen(*StreetCB());
    if (street < 0)
        return;
    {
        TWaitScope wait;
        ClearList(*HouseCB);
        ClearList(*BlockCB);
        // Marks the street as loaded, so further text signals for it start no second query.
        fHousesStreet = StreetCB()->itemData(street).toInt();
        for (TClientDataSet& ds = Query(502, AreaValue(), fHousesStreet); !ds.Eof(); ds.Next())
            AddHouseItem(*HouseCB, FieldText(ds, "Number"), FieldInt(ds, "Id"));
    }
    if (HouseCB->count() > 0) {
        HouseCB->setCurrentIndex(0);
        // setCurrentIndex does not raise activated, so the first house's blocks must be loaded by
        // a direct call.
        HouseCBChange();
    }
}

void TSearchForm::HouseCBChange()
{
    const int street = Chosen(*StreetCB());
    {
        TWaitScope wait;
        ClearList(*BlockCB);
        for (TClientDataSet& ds =
                 Query(503, AreaValue(), street < 0 ? 0 : StreetCB()->itemData(street).toInt(), HouseCB->currentText());
             !ds.Eof(); ds.Next())
            AddSorted(*BlockCB, FieldText(ds, "Block"), FieldInt(ds, "Id"));
    }
    // Preselecting a block makes it the target of "Найти"; with no blocks the house itself is the
    // target.
    if (BlockCB->count() > 0)
        BlockCB->setCurrentIndex(0);
}

bool TSearchForm::Expanded(TSearchCategory c) const
{
    return Panels[c].Header->isChecked();
}

// Opening one category closes the others, so at most one is open; SearchBtnClick relies on this
// when it stops at the first open one. The heights change here, so UpdateCategories has to run
// last to refit the window.
void TSearchForm::SetExpanded(TSearchCategory c, bool expanded)
{
    const auto apply = [this](TSearchCategory k, bool on) {
        TPanel& p = Panels[k];
        p.Header->setChecked(on);
        p.Header->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        p.List->parentWidget()->setVisible(on);
        // The address panel is taller because captions stand above its lists.
        p.Frame->setFixedHeight(on ? (k == scPotrRash ? 70 : 55) : 26);
    };
    if (expanded)
        for (int i = 0; i < scCount; ++i)
            if (i != c && Expanded(TSearchCategory(i)))
                apply(TSearchCategory(i), false);
    apply(c, expanded);
    UpdateCategories();
}

void TSearchForm::AreaClick()
{
    // While hidden, the group takes no second click during the fill. FillNames handles standard
    // exceptions itself, so the group also returns after such a failure.
    RadioGroup->hide();
    FillNames();
    RadioGroup->show();
}

void TSearchForm::SearchBtnClick()
{
    int code = 0;
    int id = 0;
    for (TSearchCategory c : kFindOrder) {
        if (!Expanded(c))
            continue;
        if (c == scPotrRash) {
            // The most exact choice wins: the block, else the house. A street alone is not enough
            // and leaves code at 0.
            if (BlockCB->currentIndex() >= 0) {
                code = 503;
                id = BlockCB->currentData().toInt();
            } else if (HouseCB->currentIndex() >= 0) {
                code = 502;
                id = HouseCB->currentData().toInt();
            }
        } else if (const int i = Chosen(*Panels[c].List); i >= 0) {
            code = kCategories[std::size_t(c)].Code;
            id = Panels[c].List->itemData(i).toInt();
        }
        if (code != 0) {
            ISchemWindowService& scheme = Service<ISchemWindowService>();
            // Chambers and nodes share one list that stores no type, so an id not found as a
            // chamber, answered by -1, is tried again as a node.
            if (scheme.ShowObject(id, kCategories[std::size_t(c)].Type) == -1 && c == scTKUzel)
                scheme.ShowObject(id, obUsel);
        }
        // Leaves after the open category even if nothing was chosen in it, which leads to the
        // message below.
        break;
    }
    if (code == 0)
        ShowMessageBox(QStringLiteral("Не выбран элемент для поиска!"), this);
}
