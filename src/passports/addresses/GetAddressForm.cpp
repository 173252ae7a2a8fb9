/*
 * Lets the user search for a street, see its addresses and choose one. FillStreets requests the
 * streets for the search text, selects one and then calls FillAddresses, which lists the addresses
 * of the current street. Both read through the shared dataset cdsDop, one after the other, and
 * each closes it when done. The ids travel in the list items' Qt::UserRole data, from where
 * OkBtnClick takes the chosen one into AddressID. PickAddress wraps the dialog and hands the
 * choice to its caller.
 */
#include "passports/addresses/GetAddressForm.h"

#include "passports/addresses/AddressCalls.h"
#include "passports/addresses/AddressesForm.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/WaitForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

QToolButton* ToolButton(const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

QPushButton* DialogButton(const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // Keeps Enter from pressing one of the dialog's buttons by itself.
    b->setAutoDefault(false);
    return b;
}

// An address as the list shows it: the street, then the house parts that are given.
QString AddressText(const QString& street, const QString& number, const QString& block, const QString& structure)
{
    // Parts with no text are skipped together with their prefix: street S with number 5, no block
    // and structure 2 gives "S, д.5, с.2".
    QString text = street;
    if (!number.isEmpty())
        text += QStringLiteral(", д.") + number;
    if (!block.isEmpty())
        text += QStringLiteral(", к.") + block;
    if (!structure.isEmpty())
        text += QStringLiteral(", с.") + structure;
    return text;
}

// Gives -1 for no item. PickAddress takes that as no choice, and FillStreets as a street still to
// be looked up.
int ItemId(const QListWidgetItem* it)
{
    return it ? it->data(Qt::UserRole).toInt() : -1;
}

} // namespace

TGetAddressForm::TGetAddressForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TGetAddressForm"));
    setWindowTitle(QStringLiteral("Форма выбора адреса"));
    resize(560, 420);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Улицы:")), 0, 0);
    auto* search = new QHBoxLayout;
    fSearch = new QLineEdit;
    fSearch->setObjectName(QStringLiteral("SearchEdit"));
    fSearch->setToolTip(QStringLiteral("Введите сюда часть наименования искомой улицы"));
    fSearch->installEventFilter(this);
    QToolButton* find =
        ToolButton("SearchBtn", QStringLiteral("Найти"), QStringLiteral("Найти улицу, содержащую искомый текст"));
    search->addWidget(fSearch, 1);
    search->addWidget(find);
    grid->addLayout(search, 1, 0);
    fStreets = new QListWidget;
    fStreets->setObjectName(QStringLiteral("StreetsCBox"));
    fStreets->setToolTip(QStringLiteral("Выберите улицу из списка. После чего будет загружен список её адресов."));
    grid->addWidget(fStreets, 2, 0);
    auto* addressHead = new QHBoxLayout;
    addressHead->addWidget(new QLabel(QStringLiteral("Адреса:")), 1);
    QToolButton* book =
        ToolButton("AddressesBtn", QStringLiteral("Справочник"), QStringLiteral("Редактирование справочника адресов"));
    addressHead->addWidget(book);
    grid->addLayout(addressHead, 0, 1, 2, 1, Qt::AlignBottom);
    fAddresses = new QListWidget;
    fAddresses->setObjectName(QStringLiteral("AddressesLB"));
    grid->addWidget(fAddresses, 2, 1);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = DialogButton("OkBtn", QStringLiteral("Выбрать"), QStringLiteral("Назначить выбранный адрес"));
    QPushButton* cancel = DialogButton(
        "CancelBtn", QStringLiteral("Отмена"), QStringLiteral("Закрыть форму, без присвоения нового адреса"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // Whatever makes a street current (a click, a press dragged onto another street, the keys)
    // lists its addresses; the street list's own filling lists them once at its end.
    connect(fStreets, &QListWidget::currentRowChanged, this, [this] { FillAddresses(); });
    connect(fAddresses, &QListWidget::itemDoubleClicked, this, [this] {
        if (fAddresses->currentItem())
            OkBtnClick();
    });
    connect(find, &QToolButton::clicked, this, &TGetAddressForm::FillStreets);
    connect(book, &QToolButton::clicked, this, &TGetAddressForm::AddressesBtnClick);
    connect(ok, &QPushButton::clicked, this, &TGetAddressForm::OkBtnClick);
    // PickAddress accepts only mrYes, so this result leaves the caller's address unchanged.
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrNo); });
}

void TGetAddressForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (fShown)
        return;
    fShown = true;
    // The street of the last pick is offered only when the caller has no address. Otherwise -1
    // makes FillStreets look up the street of AddressID, which therefore has to be set before the
    // dialog is shown.
    NowStreet = AddressID <= 0 ? ParamSet.Tables.LastStreet : -1;
    FillStreets();
    fSearch->setFocus();
}

bool TGetAddressForm::eventFilter(QObject* watched, QEvent* e)
{
    // Enter released in the search text searches; it does not close the dialog.
    if (watched == fSearch && (e->type() == QEvent::KeyRelease || e->type() == QEvent::KeyPress)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Press and release are both consumed, but only the release searches, so one keystroke
            // does not start two searches.
            if (e->type() == QEvent::KeyRelease)
                FillStreets();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TGetAddressForm::FillStreets()
{
    // One wait window for the streets and the addresses that follow them.
    const TWaitScope wait;
    // The answer is kept in NowStreet, so later searches repeat this request only while it is
    // still -1.
    if (AddressID > 0 && NowStreet == -1)
        NowStreet = AddressCalls::StreetOfAddress(AddressID);
    // Clearing the list and setting its row would emit currentRowChanged and load addresses each
    // time. The signals stay blocked until the list is complete, and FillAddresses is then called
    // once.
    QSignalBlocker filling(fStreets);
    fStreets->clear();
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    dop.Close();
    AddressCalls::FoundStreets(fSearch->text().trimmed());
    dop.Open();
    TField* id = dop.FieldByName(QStringLiteral("Id"));
    TField* cap = dop.FieldByName(QStringLiteral("Cap"));
    QStringList names;
    QList<int> ids;
    names.reserve(dop.RecordCount());
    ids.reserve(dop.RecordCount());
    int noted = -1;
    for (dop.First(); !dop.Eof(); dop.Next()) {
        names.append(cap->AsString());
        ids.append(id->AsInteger());
        // The position is noted while reading: with ids 4, 9 and 12 and NowStreet 9, noted becomes
        // 1 and the second street is selected.
        if (ids.last() == NowStreet)
            noted = int(ids.size()) - 1;
    }
    dop.Close();
    fStreets->addItems(names);
    // Names and ids were collected in the same order, so index i pairs an item with its id.
    for (int i = 0; i < ids.size(); ++i)
        fStreets->item(i)->setData(Qt::UserRole, ids[i]);
    // If NowStreet is not among the streets found, the first one is selected. With no streets at
    // all there is no current item, and FillAddresses only clears its list.
    if (fStreets->count() > 0)
        fStreets->setCurrentRow(noted >= 0 ? noted : 0);
    filling.unblock();
    FillAddresses();
}

void TGetAddressForm::FillAddresses()
{
    const TWaitScope wait;
    fAddresses->clear();
    const QListWidgetItem* street = fStreets->currentItem();
    if (!street)
        return;
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    dop.Close();
    AddressCalls::StreetAddresses(ItemId(street));
    dop.Open();
    TField* id = dop.FieldByName(QStringLiteral("Id"));
    TField* number = dop.FieldByName(QStringLiteral("Number"));
    TField* block = dop.FieldByName(QStringLiteral("Block"));
    TField* structure = dop.FieldByName(QStringLiteral("Structure"));
    int noted = -1;
    for (dop.First(); !dop.Eof(); dop.Next()) {
        // Giving the list as parent appends the item to it, so count() - 1 below is this item's
        // row.
        auto* it = new QListWidgetItem(
            AddressText(street->text(), number->AsString(), block->AsString(), structure->AsString()), fAddresses);
        it->setData(Qt::UserRole, id->AsInteger());
        if (id->AsInteger() == AddressID)
            noted = fAddresses->count() - 1;
    }
    dop.Close();
    // Stays -1 when AddressID is not an address of this street; then nothing is selected and the
    // user has to choose.
    fAddresses->setCurrentRow(noted);
}

int TGetAddressForm::SelectedStreet() const
{
    return ItemId(fStreets->currentItem());
}

void TGetAddressForm::OkBtnClick()
{
    // Becomes -1 if no address is selected. The dialog still ends with mrYes, and PickAddress
    // turns that case away.
    AddressID = ItemId(fAddresses->currentItem());
    ParamSet.Tables.LastStreet = SelectedStreet();
    done(mrYes);
}

void TGetAddressForm::AddressesBtnClick()
{
    // Noted before the book opens, so that the same street is selected in the book and again in
    // the refilled list.
    NowStreet = SelectedStreet();
    {
        // The inner block destroys the book before FillStreets reads the list again.
        TAddressesForm book(this);
        book.fIdStreet = NowStreet;
        ExecModal(book, book.windowTitle());
    }
    FillStreets();
}

bool PickAddress(int& address, QWidget* owner)
{
    TGetAddressForm f(owner);
    f.AddressID = address;
    // The caller's address is written only past this test, so a cancelled dialog or an OK with
    // nothing selected leaves it as it was.
    if (ExecModal(f, f.windowTitle()) != mrYes || f.AddressID == -1)
        return false;
    address = f.AddressID;
    return true;
}
