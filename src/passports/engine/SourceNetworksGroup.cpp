/*
 * Lets a passport tick which networks a heat source serves, edit the ticked network's data, and
 * choose, clear or open the source's scheme. The networks half works through the data module's
 * shared cdsUchastki: a PassportCalls::IstokNetworks call prepares the rows, the set is opened and
 * read, and a guard closes it again. SetSource must come first, because the later server calls use
 * the source id it stores. The schemes half fills its combo through the shared cdsDop and reports
 * a choice only by the SchemChanged signal, so storing the scheme id is left to whoever listens.
 */
#include "passports/engine/SourceNetworksGroup.h"

#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/NapornRashodService.h"
#include "shell/OperationErrors.h"
#include "shell/ClientDataModul.h"
#include "shell/MainWindows.h"
#include "shell/ParamSet.h"
#include "shell/MsgForm.h"
#include "shell/RequestForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

TClientDataSet& Uchastki()
{
    return *RequireDataModule()->cdsUchastki;
}

// cdsUchastki is closed on every way out of a step that opened it.
struct TCloseUchastki
{
    ~TCloseUchastki() { Uchastki().Close(); }
};

constexpr int kStatTempGraph = 2300;

} // namespace

TSourceNetworksGroup::TSourceNetworksGroup(QWidget* parent) : QGroupBox(QStringLiteral("Источник для сетей"), parent)
{
    setObjectName(QStringLiteral("NetworksGB"));
    auto* v = new QVBoxLayout(this);
    fList = new QListWidget;
    fList->setObjectName(QStringLiteral("NetworksCheckLB"));
    v->addWidget(fList);
    auto* buttons = new QHBoxLayout;
    fEditBtn = new QPushButton(QStringLiteral("Редактировать"));
    fEditBtn->setObjectName(QStringLiteral("EditNetworkBtn"));
    fEditBtn->setToolTip(QStringLiteral("Открыть форму редактирования напорно-расходных характеристик выбранной сети"));
    fTempBtn = new QPushButton(QStringLiteral("Темп. график"));
    fTempBtn->setObjectName(QStringLiteral("TempGrafBtn"));
    fTempBtn->setToolTip(QStringLiteral("Открыть форму редактирования температурного графика выбранной сети"));
    fPumpBtn = new QPushButton(QStringLiteral("Насосн. группа"));
    fPumpBtn->setObjectName(QStringLiteral("NasosGroupBtn"));
    fPumpBtn->setToolTip(QStringLiteral("Открыть форму насосной группы выбранной сети"));
    // Stays hidden until SetPumpGroup hands over a callback.
    fPumpBtn->hide();
    buttons->addWidget(fEditBtn);
    buttons->addWidget(fTempBtn);
    buttons->addWidget(fPumpBtn);
    v->addLayout(buttons);
    connect(fList, &QListWidget::itemChanged, this, &TSourceNetworksGroup::ItemChanged);
    connect(fEditBtn, &QPushButton::clicked, this, &TSourceNetworksGroup::EditNetworkBtnClick);
    connect(fTempBtn, &QPushButton::clicked, this, &TSourceNetworksGroup::TempGrafBtnClick);
    connect(fPumpBtn, &QPushButton::clicked, this, &TSourceNetworksGroup::NasosGroupBtnClick);
}

// An empty function hides the button again, so a visible button has a callback behind it.
void TSourceNetworksGroup::SetPumpGroup(std::function<void(int network, const QString& caption)> open)
{
    fOpenPumpGroup = std::move(open);
    fPumpBtn->setVisible(static_cast<bool>(fOpenPumpGroup));
}

void TSourceNetworksGroup::NasosGroupBtnClick()
{
    const int network = TickedNetwork();
    if (network <= 0 || !fOpenPumpGroup)
        return;
    // The current item cannot be null here: TickedNetwork returns a positive id only when there is
    // one.
    fOpenPumpGroup(network, fList->currentItem()->text());
}

void TSourceNetworksGroup::SetSource(int id, const QString& noun, const QString& headRule)
{
    fSource = id;
    fNoun = noun;
    fHeadRule = headRule;
    // Comes after the fields are set, since the reading passes fSource to the server.
    FillNetworks();
}

void TSourceNetworksGroup::FillNetworks()
{
    // fBases is looked up by list row, so it is emptied together with the list. The empty list is
    // also what tells ReadNetworks to make the items anew.
    fBases.clear();
    {
        const QSignalBlocker block(fList);
        fList->clear();
    }
    ReadNetworks();
}

// Serves both the first filling and the re-reading after a refused change. The guard objects end
// in reverse order: the data set closes first, then fFilling drops.
void TSourceNetworksGroup::ReadNetworks()
{
    // Ticks set here are not the user's, also when a call throws half-way.
    struct TFilling
    {
        bool& Flag;
        ~TFilling() { Flag = false; }
    } filling {fFilling};
    fFilling = true;
    TClientDataSet& ds = Uchastki();
    TCloseUchastki close;
    ds.Close();
    // The last argument picks the operation: 0 with network 0 lists the networks, 1 creates the
    // record, 2 fetches one network's row, 3 deletes the record.
    PassportCalls::IstokNetworks(fSource, 0, 0);
    ds.Open();
    // The items are made on the first reading and only ticked on the next ones.
    const bool make = fList->count() == 0;
    int row = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
        // A new item joins the list at once, so setting its text and data fires itemChanged, which
        // fFilling makes ItemChanged ignore. On a re-reading rows are matched to items by
        // position, not by id, so both readings must return the networks in the same order; rows
        // beyond the existing items end the loop.
        QListWidgetItem* item = make ? new QListWidgetItem(fList) : fList->item(row);
        if (!item)
            break;
        if (make) {
            item->setText(ds.FieldByName(QStringLiteral("Caption"))->AsString());
            item->setData(Qt::UserRole, ds.FieldByName(QStringLiteral("Id"))->AsInteger());
            // A read-only session shows the ticks without letting them change.
            item->setFlags(
                ReadOnlyMode ? item->flags() & ~Qt::ItemIsUserCheckable : item->flags() | Qt::ItemIsUserCheckable);
            fBases.append(ds.FieldByName(QStringLiteral("IdBase"))->AsInteger());
        }
        item->setCheckState(
            ds.FieldByName(QStringLiteral("IsPresent"))->AsInteger() == 1 ? Qt::Checked : Qt::Unchecked);
    }
}

// Runs after the tick has already changed, so the new state tells what the user wants: ticked asks
// to create the record, unticked to delete it.
void TSourceNetworksGroup::ItemChanged(QListWidgetItem* item)
{
    if (fFilling || !item)
        return;
    // Ticking a box need not select its row; making it current lets the buttons act on the network
    // just ticked.
    fList->setCurrentItem(item);
    const bool ticked = item->checkState() == Qt::Checked;
    const int network = item->data(Qt::UserRole).toInt();
    const QString question = ticked ? QStringLiteral("Создать запись по данному %1 для выбранного типа сетей?")
                                    : QStringLiteral("Удалить запись по данному %1 для выбранного типа сетей?");
    if (!Request(question.arg(fNoun))) {
        // The tick goes back without any server call.
        const QSignalBlocker block(fList);
        item->setCheckState(ticked ? Qt::Unchecked : Qt::Checked);
        return;
    }
    Uchastki().Close();
    try {
        PassportCalls::IstokNetworks(fSource, network, ticked ? 1 : 3);
    } catch (...) {
        // Refused: the ticks show again what the server holds, and the refusal is reported here,
        // not thrown back through the list's own signal.
        ReadNetworks();
        // Still inside the handler, so current_exception is the original refusal even though the
        // list was read again in between.
        ReportOperationError(std::current_exception(), "source networks");
    }
}

// Returns the id of the current network, or 0 when no row is current or its box is unticked; the
// button handlers do nothing for 0 or less.
int TSourceNetworksGroup::TickedNetwork() const
{
    const QListWidgetItem* item = fList->currentItem();
    return item && item->checkState() == Qt::Checked ? item->data(Qt::UserRole).toInt() : 0;
}

// Leaves cdsUchastki open on the network's row for the window that follows, so callers set up
// TCloseUchastki before calling it.
void TSourceNetworksGroup::OpenRow(int network)
{
    TClientDataSet& ds = Uchastki();
    ds.Close();
    PassportCalls::IstokNetworks(fSource, network, 2);
    ds.Open();
    ds.First();
}

void TSourceNetworksGroup::EditNetworkBtnClick()
{
    const int network = TickedNetwork();
    if (network <= 0)
        return;
    TCloseUchastki close;
    OpenRow(network);
    if (Uchastki().IsEmpty())
        return;
    // The row stays open while this call runs. The level follows the rule given to SetSource and
    // is at most 1 in a read-only session.
    Service<INapornRashodService>().ShowNapornRashod(window(), TPassportForm::Level(fHeadRule));
}

void TSourceNetworksGroup::TempGrafBtnClick()
{
    const int network = TickedNetwork();
    if (network <= 0)
        return;
    // The base kind picks the window. With fBases {0, 1} and the second row current, base is 1 and
    // ShowRezhimGVS opens; a row without an entry gives -1 and opens neither window.
    const int base = fBases.value(fList->currentRow(), -1);
    {
        TCloseUchastki close;
        OpenRow(network);
        TClientDataSet& ds = Uchastki();
        // A read-only session sees the graph without changing it.
        const bool readOnly = ReadOnlyMode;
        if (base == 0 && !ds.IsEmpty()) {
            // The row enters edit state before the window opens and is posted only if ShowRezhim
            // returns true; in a read-only session neither happens.
            if (!readOnly)
                ds.Edit();
            if (Service<ITempRegimeWindows>().ShowRezhim(fSource, network, readOnly) && !readOnly) {
                ds.Post();
                if (ds.ApplyUpdates(-1) > 0)
                    ShowMessageBox(QStringLiteral("Проблемы при записи данных температурного графика!"), window());
            }
        } else if (base == 1) {
            Service<ITempRegimeWindows>().ShowRezhimGVS(readOnly);
        }
    }
    // Counted once the data set is closed again, whichever window was shown, but not when no
    // ticked network was current or a call threw.
    PassportCalls::CountUse(kStatTempGraph);
}

// ------------------------------------------------------------------ source schemes

TSourceSchemesBox::TSourceSchemesBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SchemsPanel"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    fCombo = new QComboBox;
    fCombo->setObjectName(QStringLiteral("SchemsCBox"));
    fCombo->setMinimumWidth(220);
    fListBtn = new QToolButton;
    fListBtn->setObjectName(QStringLiteral("SchemsListBtn"));
    fListBtn->setText(QStringLiteral("..."));
    fListBtn->setToolTip(QStringLiteral("Открыть форму выбора редактирования списка возможных схем источников"));
    fClearBtn = new QToolButton;
    fClearBtn->setObjectName(QStringLiteral("ClearSchemIdBtn"));
    fClearBtn->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    fClearBtn->setToolTip(QStringLiteral("Удалить наличие схемы у данного элемента"));
    h->addWidget(fCombo, 1);
    h->addWidget(fListBtn);
    h->addWidget(fClearBtn);
    connect(fCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means nothing is chosen and is not reported here; ClearSchemIdBtnClick sends
        // its own -1.
        if (index >= 0)
            emit SchemChanged(fCombo->itemData(index).toInt());
    });
    connect(fListBtn, &QToolButton::clicked, this, &TSourceSchemesBox::SchemsListBtnClick);
    connect(fClearBtn, &QToolButton::clicked, this, &TSourceSchemesBox::ClearSchemIdBtnClick);
}

// Passing -1 keeps the present choice, which has to be read before the combo is cleared.
void TSourceSchemesBox::FillSchems(int sId)
{
    if (sId == -1 && fCombo->currentIndex() >= 0)
        sId = fCombo->currentData().toInt();
    // Adding the first item to an empty combo selects it, which without the block would report a
    // scheme nobody chose.
    const QSignalBlocker block(fCombo);
    fCombo->clear();
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    dop.Close();
    PassportCalls::SourceSchemes();
    dop.Open();
    for (dop.First(); !dop.Eof(); dop.Next())
        fCombo->addItem(
            dop.FieldByName(QStringLiteral("Caption"))->AsString(), dop.FieldByName(QStringLiteral("Id"))->AsInteger());
    dop.Close();
    // findData gives -1 for an id no longer listed. If scheme 7 was chosen and has been removed
    // from the list, the combo ends with no selection and SchemId returns -1.
    fCombo->setCurrentIndex(fCombo->findData(sId));
}

int TSourceSchemesBox::SchemId() const
{
    return fCombo->currentIndex() < 0 ? -1 : fCombo->currentData().toInt();
}

void TSourceSchemesBox::SchemsListBtnClick()
{
    std::unique_ptr<QWidget> w(Service<IMainWindowFactory>().CreateWindow(QStringLiteral("TIstSchemsForm"), window()));
    auto* dialog = qobject_cast<QDialog*>(w.get());
    // The cast also yields null for a null window, so both a missing window and one that is no
    // dialog end in the message.
    if (!dialog) {
        SayWindowNotAvailable();
        return;
    }
    ExecModal(*dialog, dialog->windowTitle());
    // Destroys the dialog before the list is read again; the dialog pointer must not be used after
    // this.
    w.reset();
    FillSchems(-1);
}

void TSourceSchemesBox::OpenScheme()
{
    if (fCombo->currentIndex() < 0)
        return;
    // The active scheme is set before the start and stays set even if the program cannot be
    // started.
    ActiveIstokSchem.Id = fCombo->currentData().toInt();
    ActiveIstokSchem.Caption = fCombo->currentText();
    const QString program = SourceSchemeProgram();
    // Started without a shell, its arguments as a list: a caption holding quotes or blanks
    // stays one argument. The passport does not wait for it.
    if (!QFileInfo(program).isExecutable() ||
        !QProcess::startDetached(
            program, SourceSchemeArguments(ActiveIstokSchem.Id, ActiveIstokSchem.Caption, UserId))) {
        if (MsgForm)
            MsgForm->AddMsg(QStringLiteral("Не удалось запустить программу схемы источника: %1")
                                .arg(QDir::toNativeSeparators(program)),
                QString(), QString(), QString(), false);
    }
}

QString SourceSchemeProgram()
{
#ifdef Q_OS_WIN
    const QString file = QStringLiteral("VDIstochnik.exe");
#else
    const QString file = QStringLiteral("VDIstochnik");
#endif
    // Looks beside the running application, not in the current directory, and does not check that
    // the file exists.
    return QDir(QCoreApplication::applicationDirPath()).filePath(file);
}

QStringList SourceSchemeArguments(int schemId, const QString& caption, int userId)
{
    // The order is fixed: scheme id, caption, user id. Scheme 5 named North 2 for user 12 gives
    // three arguments: 5, North 2 and 12.
    return {QString::number(schemId), caption, QString::number(userId)};
}

void TSourceSchemesBox::ClearSchemIdBtnClick()
{
    {
        const QSignalBlocker block(fCombo);
        fCombo->setCurrentIndex(-1);
    }
    // The block above keeps the combo silent, so listeners hear of the clearing exactly once, as
    // -1, even when nothing was selected.
    emit SchemChanged(-1);
}
