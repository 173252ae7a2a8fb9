/*
 * Registers an accident on a pipe from the server's collection text. Start stores the ids and the
 * text and calls Fill, which spreads the text over the used valves, the candidate tree, the
 * buildings and the pipe length. Valves then move between the two lists in memory, and CollectData
 * sends their ids to the server and fills the window again. Save creates a record, writes the
 * fields into it and tries to remove it if that fails. Each tree row holds an index into
 * fCandidates, so that list may grow but must not lose or reorder entries while the tree stands.
 */
#include "accidents/CommunTaskForm.h"

#include "accidents/AccidentCalls.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/ui/Dialogs.h"
#include "schemdefs/SchemServices.h"
#include "scheme/objects/AccidentMessages.h"
#include "shell/ClientDataModul.h"
#include "shell/MainCForm.h"
#include "platform/ui/ScreenFit.h"
#include "shell/WaitForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTreeWidget>

#include <stdexcept>

using namespace Accidents;

namespace {

// The item data under this role is the row's index in fCandidates, for chamber and valve rows
// alike.
constexpr int kRecRole = Qt::UserRole;

} // namespace

TCommunTaskForm::TCommunTaskForm(QWidget* parent) : TAccidentForm(parent, true)
{
    setObjectName(QStringLiteral("CommunTaskForm"));
    setWindowTitle(QString());
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    connect(ToUseZadBtn, &QPushButton::clicked, this, &TCommunTaskForm::ToUseZad);
    connect(FromUseZadBtn, &QPushButton::clicked, this, &TCommunTaskForm::FromUseZad);
    connect(ShowBtn, &QPushButton::clicked, this, &TCommunTaskForm::ShowSelectedChamber);
    connect(RefreshBtn, &QPushButton::clicked, this, &TCommunTaskForm::CollectData);
    connect(OkBtn, &QPushButton::clicked, this, &TCommunTaskForm::Save);
    connect(CancelBtn, &QPushButton::clicked, this, &QWidget::close);
}

void TCommunTaskForm::Start(int pipeId, int istokId, int networkId, const QString& text, double tnv)
{
    fIdPipe = pipeId;
    fIdIstok = istokId;
    fIdNetwork = networkId;
    fJson = text;
    TempEdit->setText(FloatText(tnv));
    SumNagrR = 0;
    SumNagrT = 0;
    DamHours = 0;
    Fill();
    // A Base other than 0 or 1 leaves the box without a choice.
    VidCB->setCurrentIndex(ActiveNetwork.Base == 0 ? 0 : ActiveNetwork.Base == 1 ? 1 : -1);
    IstokCapEdit->setText(ActiveIstok.Caption);
}

// The lists from the collection text; a text that cannot be read is reported and leaves them
// as far as they were filled.
void TCommunTaskForm::Fill()
{
    // The first unreadable part ends the filling: bad candidates, for example, leave the buildings
    // and the length as they were.
    try {
        FillZads();
        FillPotrs(fJson);
        if (const std::optional<double> length = ReadPipeLength(fJson))
            LengthEdit->setText(FloatText(*length));
    } catch (const EAccidentText& e) {
        ShowMessageBox(e.Text(), this);
    }
}

void TCommunTaskForm::FillZads()
{
    FillUsedZads(fJson);
    TWaitScope wait;
    ZadsVST->setUpdatesEnabled(false);
    ZadsVST->clear();
    fCandidates.clear();
    // The guard inside the lambda turns repainting on again even when ReadCandidates throws;
    // without it the tree would stay frozen after a bad text.
    const QList<TZadRec> candidates = [this] {
        const auto resume = qScopeGuard([this] { ZadsVST->setUpdatesEnabled(true); });
        return ReadCandidates(fJson);
    }();
    for (const TZadRec& z : candidates)
        AddCandidate(z);
}

// Looks for the chamber row by id and appends one when there is none. The new chamber record keeps
// Id 0, by which ToUseZad tells it from a valve.
QTreeWidgetItem* TCommunTaskForm::FindTKNode(int idTK, const QString& tkCap)
{
    for (int i = 0; i < ZadsVST->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = ZadsVST->topLevelItem(i);
        if (fCandidates[top->data(0, kRecRole).toInt()].IdTK == idTK)
            return top;
    }
    TZadRec chamber;
    chamber.IdTK = idTK;
    chamber.TKCap = tkCap;
    fCandidates.append(chamber);
    auto* item = new QTreeWidgetItem(ZadsVST, {tkCap, QString()});
    item->setData(0, kRecRole, static_cast<int>(fCandidates.size() - 1));
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
    return item;
}

void TCommunTaskForm::AddCandidate(const TZadRec& z)
{
    // This call and the next line may both append to fCandidates, so z must not be a reference
    // into that list.
    QTreeWidgetItem* chamber = FindTKNode(z.IdTK, z.TKCap);
    fCandidates.append(z);
    auto* item = new QTreeWidgetItem(chamber,
        {z.Caption + QStringLiteral(" (") + z.Cod + QLatin1Char(')'),
            z.Id >= 1 ? (z.IsPod ? QStringLiteral("подающая") : QStringLiteral("обратная")) : QString()});
    item->setData(0, kRecRole, static_cast<int>(fCandidates.size() - 1));
    chamber->setExpanded(true);
}

void TCommunTaskForm::ToUseZad()
{
    QTreeWidgetItem* item = ZadsVST->currentItem();
    if (!item)
        return;
    const TZadRec z = fCandidates[item->data(0, kRecRole).toInt()];
    if (z.Id <= 0)
        return;
    const TZadInfo info = ZadInfoOf(z);
    AddUsed(info, ZadEntryMoved(info));
    QTreeWidgetItem* chamber = item->parent();
    // Deleting the item takes it out of its parent, so the count below no longer includes it. Its
    // fCandidates entry stays behind, which keeps the indexes of the other rows valid.
    delete item;
    if (chamber && chamber->childCount() == 0)
        delete chamber;
}

void TCommunTaskForm::FromUseZad()
{
    const int row = UseZadsLBox->currentRow();
    // A list can have a current row that is not selected, hence both tests.
    if (row < 0 || !UseZadsLBox->item(row)->isSelected())
        return;
    // The valve goes into the tree first, because RemoveUsed takes the entry at this row away.
    AddCandidate(ZadRecOf(UsedZads()[row]));
    RemoveUsed(row);
}

void TCommunTaskForm::ShowSelectedChamber()
{
    int idTK = 0;
    if (ZadsVST->hasFocus() && ZadsVST->currentItem())
        idTK = fCandidates[ZadsVST->currentItem()->data(0, kRecRole).toInt()].IdTK;
    else if (UseZadsLBox->hasFocus() && UseZadsLBox->currentRow() >= 0 && UseZadsLBox->currentItem()->isSelected())
        idTK = UsedZads()[UseZadsLBox->currentRow()].IdTK;
    ShowChamber(idTK);
}

void TCommunTaskForm::CollectData()
{
    double tnv = 0;
    try {
        tnv = FieldNumber(TempEdit);
        // An empty field is refused here as well, so that no collection is requested without a
        // temperature.
        if (CommaToPoint(TempEdit->text()).isEmpty())
            throw std::invalid_argument("empty");
    } catch (const std::invalid_argument&) {
        ShowMessageBox(QStringLiteral("Некорректное значение температуры наружного воздуха!"), this);
        return;
    }
    TDm* dm = RequireDataModule();
    // Goes out holding the valve ids; what it holds after the call becomes the new fJson below.
    QString text = ZadIdsToJson(UsedZads());
    int result = 0;
    {
        TWaitScope wait;
        if (ISchemArrays* arrays = FindService<ISchemArrays>())
            arrays->UnSelectAll();
        dm->cdsSpisok->Close();
        result = AccidentCalls::CommunTasks(fIdPipe, fIdNetwork, fIdIstok, QString(), tnv, text, 1);
    }
    if (result == 0) {
        if (ISchemArrays* arrays = FindService<ISchemArrays>())
            arrays->SelectFromDataset(*dm->cdsSpisok);
    } else if (const QString message = SchemCalls::AccidentAreaMessage(result); !message.isEmpty()) {
        ShowMessageBox(message, this);
    }
    fJson = text;
    // Zeroed before Fill, because a text that fails ahead of the buildings would otherwise leave
    // the previous totals standing.
    SumNagrR = 0;
    SumNagrT = 0;
    Fill();
}

void TCommunTaskForm::Save()
{
    if (!DatesTyped())
        return;
    TDm* dm = RequireDataModule();
    TClientDataSet& ds = *dm->cdsPotrSystem;
    int model = ActiveObjectId;
    int pipe = fIdPipe;
    int record = 0;
    bool created = false;
    const auto dropCreated = [&] {
        ds.Close();
        if (!created)
            return;
        try {
            AccidentCalls::UchDam(model, pipe, record, 4);
        } catch (const ERemoteError&) {
            // the record stays; the user is told that saving failed all the same
        }
    };
    try {
        TWaitScope wait;
        ds.Close();
        AccidentCalls::UchDam(model, pipe, record, 1);
        // Set only after the call has returned, so a failed creation leaves dropCreated nothing to
        // remove.
        created = true;
        ds.Open();
        ds.Edit();
        WriteCommonFields(ds);
        const auto set = [&ds](const char* field, const QVariant& v) {
            ds.FieldByName(QString::fromLatin1(field))->SetValue(v);
        };
        set("IdIstok", fIdIstok);
        set("Temp", FieldNumber(TempEdit));
        set("Potr1", FieldNumber(Pot1Edit));
        set("Potr2", FieldNumber(Pot2Edit));
        set("Potr3", FieldNumber(Pot3Edit));
        set("People", FieldNumber(PeopleEdit));
        set("Zads", ZadsToJson(UsedZads()));
        set("Potrs", PotrsToJson(Potrs(), UnitFactor()));
        ds.Post();
        if (ds.ApplyUpdates(-1) > 0) {
            // The record made for this save goes again, so that the next "Готово" makes no twin.
            dropCreated();
            ShowMessageBox(QStringLiteral("Проблемы при записи данных по аварии!"), this);
            return;
        }
    } catch (const std::exception&) {
        // A field that is not a number ends here too: FieldNumber throws when the record already
        // exists, so the record has to go again.
        dropCreated();
        ShowMessageBox(QStringLiteral("Ошибка сохранения данных!"), this);
        return;
    }
    ds.Close();
    close();
}

void ShowCommunTaskWindow(int pipeId, int istokId, int networkId, const QString& text, double tnv)
{
    auto* f = new TCommunTaskForm(MainCForm);
    f->Start(pipeId, istokId, networkId, text, tnv);
    FitIntoScreen(*f);
    // Centred after the fitting, since the size decides the corner: an 800 by 600 window on a free
    // area of 1920 by 1040 at the origin goes to 560, 220.
    if (const QScreen* screen = f->screen())
        f->move(screen->availableGeometry().center() - f->rect().center());
    f->show();
}
