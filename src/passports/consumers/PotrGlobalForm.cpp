/*
 * Builds the building passport's declaration and runs it as a modal form. PotrGlobalFormDecl
 * assembles the declaration on its first call and registers AddressShown as the address hook;
 * ShowPotrGlobalPassport creates a form from it, passes the caller's ids in and copies the results
 * out. Shown prepares the form, and ticking a network creates a consumer at once instead of
 * waiting for the write steps. The ids of those consumers gather in the form's newPotrs property,
 * so they must be read while the form still exists.
 */
#include "passports/consumers/PotrGlobalForm.h"

#include "passports/consumers/PotrForm.h"
#include "passports/engine/PassportCalls.h"
#include "passports/engine/PassportForm.h"
#include "passports/engine/PassportPrint.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/RequestForm.h"

#include <QApplication>
#include <QListWidget>
#include <QTabWidget>
#include <QTableWidget>

namespace {

using S = TPassSet;
using E = TPotrGlobalCtl;

const QString kCaptionRule = QStringLiteral("Dat_Potr_Caption");
const QString kDopInfoRule = QStringLiteral("Dat_Potr_DopInfo");
const QString kImagesPage = QStringLiteral("Изображения");
const QString kNetworksGroup = QStringLiteral("Присутствует в сетях");
const char* const kNewPotrs = "newPotrs";

const TReadingHandles kReadingHandles = {
    static_cast<int>(E::Ident), static_cast<int>(E::When), static_cast<int>(E::Readings)};

QListWidget& Networks(const TPassportForm& f)
{
    return f.Ctl<QListWidget>(E::InNetworksLB);
}

// Pages are found by their visible tab text, so the name passed must equal the caption; with no
// match the current page stays.
void ShowPage(TPassportForm& f, const QString& page)
{
    auto* tabs = f.findChild<QTabWidget*>();
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->tabText(i) == page)
            tabs->setCurrentIndex(i);
}

void FillNetworks(TPassportForm& f)
{
    QListWidget& list = Networks(f);
    // Without the block, ticking the rows below would emit itemChanged, and the click handler
    // would ask to create a consumer for networks that already have one.
    const QSignalBlocker block(&list);
    list.clear();
    TClientDataSet& b = *RequireDataModule()->cdsBuilding;
    b.Close();
    PassportCalls::BuildingNetworks(IdAddress(f));
    b.Open();
    for (b.First(); !b.Eof(); b.Next()) {
        auto* item = new QListWidgetItem(b.FieldByName(QStringLiteral("Caption"))->AsString(), &list);
        item->setData(Qt::UserRole, b.FieldByName(QStringLiteral("Id"))->AsInteger());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A cCount of 0 leaves the network clear; 1 or more ticks it.
        item->setCheckState(b.FieldByName(QStringLiteral("cCount"))->AsInteger() > 0 ? Qt::Checked : Qt::Unchecked);
    }
    b.Close();
}

// Changes the tick without re-entering the click handler. Unblocked, clearing a box after a "No"
// would look like the user clearing it, and the handler would tick it again and repeat the
// question.
void SetChecked(QListWidgetItem& item, bool on)
{
    const QSignalBlocker block(item.listWidget());
    item.setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// A network ticked makes the building's consumer there (asked first); a consumer is never
// removed here, so a cleared network is ticked again.
void InNetworksLBClickCheck(TPassportForm& f, QListWidgetItem& item)
{
    if (item.checkState() != Qt::Checked) {
        SetChecked(item, true);
        return;
    }
    if (!Request(QStringLiteral("Создать потребитель в выбранном слое сетей с текущим адресом?"))) {
        SetChecked(item, false);
        return;
    }
    const int made =
        PassportCalls::BuildingConsumer(f.CurrObjId, item.data(Qt::UserRole).toInt(), QString::number(IdAddress(f)));
    // Zero means that no consumer was made, so the tick is taken back; another value is kept as
    // the new consumer's id.
    if (made == 0) {
        SetChecked(item, false);
        Request(QStringLiteral("Ошибка создания потребителя в выбранном слое сетей?"), true, false);
        return;
    }
    // The property yields a copy of the list, so the extended list has to be stored back.
    QVariantList made_ = f.property(kNewPotrs).toList();
    made_ << made;
    f.setProperty(kNewPotrs, made_);
}

// Beyond the address's pages: the readings page with them, the building record under its rule
// while the networks checklist stays usable, the networks filled, the building page current.
void AddressShown(TPassportForm& f, int value)
{
    if (value < 1) {
        f.SetPageShown(kReadingsPage, false);
        ShowPage(f, kImagesPage);
        return;
    }
    f.SetPageShown(kReadingsPage, true);
    f.LimitPage(kReadingsPage, BuildingLevel(f));
    FillNetworks(f);
    ShowPage(f, kBuildingPage);
}

void Shown(TPassportForm& f)
{
    if (TPassportForm::Level(kCaptionRule) < 2)
        TPassportForm::SetLook(f.Control(QStringLiteral("AddressEdit")), false, true, true);
    // Starts empty at each showing, before the checklist can add to it.
    f.setProperty(kNewPotrs, QVariantList());
    QListWidget& list = Networks(f);
    QObject::connect(&list, &QListWidget::itemChanged, &f, [&f](QListWidgetItem* item) {
        if (item)
            InNetworksLBClickCheck(f, *item);
    });
    // Hidden before the stored address is shown, so that the page stays visible if AddressShown
    // turns it on.
    f.SetPageShown(kReadingsPage, false);
    ShowStoredAddress(f);
    // The declaration is built once with the captions of unit 0, so the headers are set here for
    // the unit now selected.
    f.Ctl<QTableWidget>(E::ArendGrid).setHorizontalHeaderLabels(TenantColumns(EdIzmCaps[ParamSet.Tables.EdIzm]));
    // Set last: the steps above still run with the Tag the caller passed in.
    f.Tag = 1;
}

TPassportDecl MakeDecl()
{
    TPassportDecl d = PrintedConsumerDecl(QStringLiteral("TPotrGlobalForm"), kBuildingPage);
    d.Controls = AddressControls(kCaptionRule, static_cast<int>(E::AddressEdit), static_cast<int>(E::AddressBtn),
        static_cast<int>(E::DelAddressSB));
    TControlDecl networks = ControlDecl(
        static_cast<int>(E::InNetworksLB), QStringLiteral("InNetworksLB"), QString(), TCtl::Custom, S::Building);
    networks.Page = kBuildingPage;
    networks.Group = kNetworksGroup;
    networks.Make = [] {
        auto* list = new QListWidget;
        list->setMinimumHeight(90);
        return list;
    };
    d.Controls << networks << BuildingPageControls(kDopInfoRule)
               << TenantControls(kDopInfoRule, TenantColumns(EdIzmCaps[0]), static_cast<int>(E::ArendGrid))
               << DispReadingControls(kReadingHandles, QStringLiteral("RefreshDispSB"));
    // The readings take consecutive handles from Readings (7) up to Count, 7 + kReadingCount, so a
    // new single control's handle belongs before Readings.
    d.HandleCount = static_cast<int>(E::Count);
    d.EditAtShow = {S::Schema};
    d.Shown = Shown;
    TWriteStep building =
        ReportingStep(S::Building, QStringLiteral("Проблемы с записью данных по потребителю (Общая)!"), SaveBuilding);
    building.Skip = [](TPassportForm& f) { return IdAddress(f) <= 0 || !f.PageShown(kBuildingPage); };
    d.Steps = {ReportingStep(
                   S::PotrInfo, QStringLiteral("Проблемы с записью данных по потребителю (Ввод)!"), WriteConsumerInput),
        ReportingStep(S::Schema, QStringLiteral("Проблемы с записью данных по потребителю (Схема)!")), building};
    return d;
}

} // namespace

const TPassportDecl& PotrGlobalFormDecl()
{
    static const TPassportDecl decl = [] {
        // The key must match the one given to PrintedConsumerDecl in MakeDecl.
        SetAddressShownHook(QStringLiteral("TPotrGlobalForm"), AddressShown);
        return MakeDecl();
    }();
    return decl;
}

bool ShowPotrGlobalPassport(TConsumerPassport& p)
{
    TPassportForm form(PotrGlobalFormDecl(), QApplication::activeWindow());
    form.Tag = p.Tag;
    // Must be set before RunModal, because creating a consumer from the checklist sends CurrObjId.
    form.CurrObjId = p.CurrObjId;
    form.IdKontur = p.IdKontur;
    p.ModalResult = form.RunModal();
    p.CapVis = form.CapVis;
    p.IdAddress = StoredIdAddress(form);
    p.ShownIdAddress = IdAddress(form);
    // Filled whatever ModalResult is, since these consumers were already created when their
    // networks were ticked; clearing first drops ids left from an earlier run.
    p.newPotrs.clear();
    for (const QVariant& id : form.property(kNewPotrs).toList())
        p.newPotrs << id.toInt();
    return true;
}
