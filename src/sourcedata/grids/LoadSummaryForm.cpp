/*
 * Shows summaries of heating, hot-water and ventilation loads as a tree of groups with a grand
 * total, by contour or source, by cadastral plot or by polygon of a layer. TLoadSummaryForm holds
 * the tree, the buttons and the fill; a derived form supplies CollectGroups, which makes the
 * server calls and has AddGroup read each result. Results travel through the one shared data set
 * Dm->cdsDop, so it is closed before each call, and anything needed later must be copied out
 * first. fTotals gathers the sums while rows are added, and FillSummary ends by writing the total
 * row from it.
 */
#include "sourcedata/grids/LoadSummaryForm.h"

#include "platform/ui/HeaderFit.h"

#include "platform/core/LocaleNumber.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/RemoteError.h"
#include "platform/sheet/SheetWriter.h"
#include "platform/ui/Dialogs.h"
#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrays.h"
#include "scheme/objects/SchemObject.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"
#include "shell/SchemWindowService.h"
#include "shell/ServerCalls.h"
#include "shell/TreeExportService.h"
#include "shell/WaitForm.h"
#include "sourcedata/grids/SourceWindowParts.h"
#include "sourcedata/model/GroupLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column 0 is the name; columns 1 to 4 must keep the order of the four values AddLoadRows
// computes, because SetValues puts value c into column c + 1.
const char* const kColCaps[5] = {"Наименование", "Отопление", "ГВС", "Вентиляция", "Всего"};

// One index chooses the factor, the number format and the caption of the unit together; a setting
// past the end of the table falls back to 0.
int Unit()
{
    return ParamSet.Tables.EdIzm < EdIzmKoefs.size() ? ParamSet.Tables.EdIzm : 0;
}

QString ValueText(double v)
{
    return LocalePrintf(EdIzmFormats[Unit()], v);
}

template <class TArr> void AppendSelected(TArr* arr, TTabKontsArr& list)
{
    if (!arr)
        return;
    for (int i = 0; i < arr->Length(); ++i)
        if (auto* o = arr->GetObj(i); o && o->IsSelected())
            list.push_back({o->Id(), o->GetCaption()});
}

// A group or the total row at the end of the tree: bold, its caption its hint.
QTreeWidgetItem* ParentRow(QTreeWidget* tree, int id, const QString& caption)
{
    auto* row = new QTreeWidgetItem(tree, {caption});
    row->setData(0, TLoadSummaryForm::kIdRole, id);
    row->setData(0, TLoadSummaryForm::kTipRole, -1);
    row->setData(0, TLoadSummaryForm::kParentRole, true);
    row->setToolTip(0, caption);
    QFont bold = row->font(0);
    bold.setBold(true);
    for (int c = 0; c < tree->columnCount(); ++c)
        row->setFont(c, bold);
    return row;
}

} // namespace

TLoadSummaryForm::TLoadSummaryForm(QWidget* owner, const QString& name, const QString& caption, const QString& treeName)
    : QWidget(owner)
{
    setObjectName(name);
    setWindowTitle(caption);
    // The window deletes itself when closed, so a pointer to it must not be kept past that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    fRoot = root;
    Tree = new QTreeWidget(this);
    Tree->setObjectName(treeName);
    Tree->setColumnCount(5);
    QStringList caps;
    for (const char* c : kColCaps)
        caps << QString::fromUtf8(c);
    Tree->setHeaderLabels(caps);
    Tree->header()->setSectionResizeMode(QHeaderView::Fixed);
    Tree->setColumnWidth(0, 200);
    for (int c = 1; c < 5; ++c)
        Tree->setColumnWidth(c, 100);
    WrapHeaderCaptions(Tree->header());
    Tree->setSortingEnabled(false);
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(
        Tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& p) { PopupExpandMenu(*Tree, p); });
    root->addWidget(Tree, 1);

    auto* bottom = new QHBoxLayout;
    RefreshBtn =
        SourceButton(this, "RefreshBtn", QStringLiteral("Обновить"), QStringLiteral("Обновить содержимое таблицы"));
    ShowSelBtn = SourceButton(this, "ShowSelBtn", QStringLiteral("Выделенные"),
        QStringLiteral("Выводить в таблицу, только выделенные на схеме элементы"), true);
    ShowBtn =
        SourceButton(this, "ShowBtn", QStringLiteral("Показать"), QStringLiteral("Показать на схеме текущий элемент"));
    ExcelBtn = SourceButton(
        this, "ExcelBtn", QStringLiteral("Экспорт"), QStringLiteral("Записать данные в файл формата MS Excel"));
    for (QToolButton* b : {RefreshBtn, ShowSelBtn, ShowBtn, ExcelBtn})
        bottom->addWidget(b);
    AreaRG = new QGroupBox(QStringLiteral("Область сбора"), this);
    AreaRG->setObjectName(QStringLiteral("AreaRG"));
    auto* al = new QHBoxLayout(AreaRG);
    const char* items[3] = {"контур", "источник", "выделенные источники"};
    for (int i = 0; i < 3; ++i) {
        AreaItems[i] = new QRadioButton(QString::fromUtf8(items[i]), AreaRG);
        al->addWidget(AreaItems[i]);
    }
    AreaItems[0]->setChecked(true);
    bottom->addStretch(1);
    root->addLayout(bottom);
    // The area and its options on a row of their own, so that every caption reads whole.
    auto* area = new QHBoxLayout;
    area->addWidget(AreaRG);
    SubKontursCBox = new QCheckBox(QStringLiteral("питаемые"), this);
    SubKontursCBox->setObjectName(QStringLiteral("SubKontursCBox"));
    EmptyKontursCBox = new QCheckBox(QStringLiteral("пустые"), this);
    EmptyKontursCBox->setObjectName(QStringLiteral("EmptyKontursCBox"));
    area->addWidget(SubKontursCBox);
    area->addWidget(EmptyKontursCBox);
    area->addStretch(1);
    root->addLayout(area);

    // Only these two buttons fill the tree again. A change of the area or of the two check boxes
    // shows at the next fill.
    connect(RefreshBtn, &QToolButton::clicked, this, &TLoadSummaryForm::FillSummary);
    connect(ShowSelBtn, &QToolButton::clicked, this, &TLoadSummaryForm::FillSummary);
    connect(ShowBtn, &QToolButton::clicked, this, &TLoadSummaryForm::ShowBtnClick);
    connect(ExcelBtn, &QToolButton::clicked, this, &TLoadSummaryForm::ToExcelBtnClick);
    PlaceOnMonitor(*this, ParamSet.WindMonitors.Res, ParamSet.WindMonitors.stRes);
}

// A window can be shown many times; fShown lets the sizing and the first fill happen once. The
// first fill waits for this event because a constructor of the base could not yet reach a derived
// form's CollectGroups.
void TLoadSummaryForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (fShown)
        return;
    fShown = true;
    // The designed minimum, widened to what the controls need as the style measures them once
    // shown (a caption measured before is a few pixels short).
    setMinimumSize(minimumSize().expandedTo(layout()->minimumSize()));
    // The server's errors end here as every command's do.
    try {
        FirstShow();
    } catch (const ERemoteError& e) {
        ShowMessageBox(e.Message(), this);
    }
}

void TLoadSummaryForm::FirstShow()
{
    FillSummary();
}

// The position of the chosen button: 0 contour, 1 source, 2 selected sources. Two of the forms
// also send this number to the server, so the order of the buttons is part of those calls.
int TLoadSummaryForm::AreaKind() const
{
    for (int i = 0; i < 3; ++i)
        if (AreaItems[i]->isChecked())
            return i;
    return 0;
}

// The areas to report on. The "питаемые" box counts for a contour or a source only; the selection
// on the scheme is taken as it is, from both arrays.
TTabKontsArr TLoadSummaryForm::AreaList() const
{
    switch (AreaKind()) {
    case 0:
        return GetKonturList(SubKontursCBox->isChecked());
    case 1:
        return GetIstokList(SubKontursCBox->isChecked());
    default: {
        TTabKontsArr list;
        AppendSelected(KotelArr, list);
        AppendSelected(CTPArr, list);
        return list;
    }
    }
}

void TLoadSummaryForm::SetValues(QTreeWidgetItem* item, const double values[4])
{
    for (int c = 0; c < 4; ++c) {
        item->setText(c + 1, ValueText(values[c]));
        item->setData(c + 1, kValueRole, values[c]);
        item->setTextAlignment(c + 1, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(c + 1, item->text(c + 1));
    }
}

void TLoadSummaryForm::FillSummary()
{
    // Refused before anything is cleared, so the former contents stay in view.
    if (AreaKind() == 1 && ActiveIstok.Id < 1)
        return ShowMessageBox(QStringLiteral("Не выбран активный источник!"), this);
    TWaitScope wait;
    // AddLoadRows only adds to fTotals, so a second fill without this would count the first one
    // again.
    std::fill(std::begin(fTotals), std::end(fTotals), 0.0);
    for (int c = 1; c < 5; ++c)
        Tree->headerItem()->setText(c, QString::fromUtf8(kColCaps[c]) + QStringLiteral(", ") + EdIzmCaps[Unit()]);
    Tree->setUpdatesEnabled(false);
    Tree->clear();
    // On every path, an error of the server too: empty groups go, the total row closes the tree.
    struct TClose
    {
        TLoadSummaryForm& F;
        ~TClose()
        {
            if (!F.EmptyKontursCBox->isChecked()) {
                // Backwards, because taking an item shifts those after it: with item 1 of 0 to 2
                // removed, old item 2 becomes 1 and an ascending loop would miss it.
                for (int i = F.Tree->topLevelItemCount() - 1; i >= 0; --i)
                    if (F.Tree->topLevelItem(i)->childCount() == 0)
                        delete F.Tree->takeTopLevelItem(i);
            }
            // Added after the clean-up, since the total row has no children and would be removed
            // with the empty groups.
            F.SetValues(ParentRow(F.Tree, -1, QStringLiteral("ИТОГО:")), F.fTotals);
            F.Tree->setUpdatesEnabled(true);
        }
    } close {*this};
    CollectGroups(AreaList());
    Dm->cdsDop->Close();
}

// Call it right after a server call with cdsDop closed: opening the data set fetches that call's
// result. No rows means no group at all, so the groups the "пустые" box keeps are those whose rows
// were all left out by the selection filter.
void TLoadSummaryForm::AddGroup(int id, const QString& caption)
{
    TClientDataSet& ds = *Dm->cdsDop;
    ds.Open();
    if (ds.IsEmpty())
        return;
    QTreeWidgetItem* group = ParentRow(Tree, id, caption);
    AddLoadRows(group);
    group->setExpanded(!SubKontursCBox->isChecked());
    ServerCalls::IamLive(*Dm->SConnection1);
}

// Converts each row to the chosen unit before it is summed, so the rows, the group row and the
// grand total agree in unit.
void TLoadSummaryForm::AddLoadRows(QTreeWidgetItem* group)
{
    TClientDataSet& ds = *Dm->cdsDop;
    const double k = EdIzmKoefs[Unit()];
    double sums[4] = {0, 0, 0, 0};
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int id = ds.FieldByName(QLatin1String("rId"))->AsInteger();
        const int tip = ds.FieldByName(QLatin1String("rTip"))->AsInteger();
        // Tested before the summing, so with the button down the sums cover the selected objects
        // alone.
        if (ShowSelBtn->isChecked() && !IsObjectSelected(id, tip))
            continue;
        const auto text = [&](const char* f) { return ds.FieldByName(QLatin1String(f))->AsString().trimmed(); };
        QString cap = text("rCod");
        if (cap.isEmpty())
            cap = MakeAddressCaption(
                text("StreetCap"), text("Number"), text("Block"), text("Structure"), text("VvodNumber"));
        double v[4] = {ds.FieldByName(QLatin1String("Otop"))->AsFloat() * k,
            ds.FieldByName(QLatin1String("GVS"))->AsFloat() * k, ds.FieldByName(QLatin1String("Vent"))->AsFloat() * k,
            0};
        // The sum is taken after conversion: with a factor of 2, loads of 3, 1 and 0.5 become 6, 2
        // and 1, and the total is 9.
        v[3] = v[0] + v[1] + v[2];
        auto* row = new QTreeWidgetItem(group, {cap});
        row->setData(0, kIdRole, id);
        row->setData(0, kTipRole, tip);
        row->setData(0, kParentRole, false);
        row->setToolTip(0, cap);
        SetValues(row, v);
        for (int c = 0; c < 4; ++c) {
            sums[c] += v[c];
            fTotals[c] += v[c];
        }
    }
    SetValues(group, sums);
}

void TLoadSummaryForm::ShowBtnClick()
{
    QTreeWidgetItem* item = Tree->currentItem();
    // The id of a group row belongs to a contour, source, plot or polygon and must not be looked
    // up as a load object.
    if (!item || item->data(0, kParentRole).toBool())
        return;
    const int id = item->data(0, kIdRole).toInt();
    if (id == 0)
        return;
    // Without a registered scheme window nothing happens. Type 72 is shown as an obCTP object, any
    // other type as obPotr.
    if (auto* schem = FindService<ISchemWindowService>())
        schem->ShowObject(id, item->data(0, kTipRole).toInt() == 72 ? obCTP : obPotr);
}

void TLoadSummaryForm::ToExcelBtnClick()
{
    Service<ITreeExportService>().ExportTreeToExcel(Tree, {0}, true);
}

// -- by contour or source ----------------------------------------------------------------------

TNagrsSourceForm::TNagrsSourceForm(QWidget* owner)
    : TLoadSummaryForm(
          owner, QStringLiteral("NagrsSourceForm"), QStringLiteral("Нагрузки - сводная"), QStringLiteral("SourceVST"))
{
    setMinimumSize(650, 300);
}

void TNagrsSourceForm::CollectGroups(const TTabKontsArr& areas)
{
    for (const TTabKon& a : areas) {
        Dm->cdsDop->Close();
        // Copies are passed by reference, made anew for each area, so whatever a call may write
        // into them reaches neither ActiveNetwork nor the next call.
        int network = ActiveNetwork.Id;
        int area = a.Id;
        Dm->SConnection1->Call(
            QStringLiteral("SourceDat"), {TArg::Ref(network), TArg::Ref(area), AreaKind(), -1, 10, QString(), 0});
        AddGroup(a.Id, a.Cap);
    }
}

// -- by cadastral plot ---------------------------------------------------------------------------

TKadastrSourceForm::TKadastrSourceForm(QWidget* owner)
    : TLoadSummaryForm(owner, QStringLiteral("KadastrSourceForm"), QStringLiteral("Кадастровые участки - сводная"),
          QStringLiteral("KadastrVST"))
{
    setMinimumSize(300, 300);
}

// One call lists the plots of all areas together, then each plot gets two calls for its loads.
// With areas 5, 8 and 12 the list sent is "5,8,12".
void TKadastrSourceForm::CollectGroups(const TTabKontsArr& areas)
{
    QStringList ids;
    for (const TTabKon& a : areas)
        ids << QString::number(a.Id);
    const QString joined = ids.join(QLatin1Char(','));
    const bool contour = AreaKind() == 0;
    TClientDataSet& ds = *Dm->cdsDop;
    ds.Close();
    int network = ActiveNetwork.Id;
    // The last argument follows the area kind: contours use 6 for the list and 7 and 8 for a plot,
    // both kinds of source use 9, 10 and 11.
    Dm->SConnection1->Call(QStringLiteral("Kadastr"), {0, TArg::Ref(network), joined, contour ? 6 : 9});
    ds.Open();
    // The plots are copied out first, because the loop below reuses the same data set for their
    // loads.
    TTabKontsArr plots;
    for (ds.First(); !ds.Eof(); ds.Next())
        plots.push_back(
            {ds.FieldByName(QLatin1String("Id"))->AsInteger(), ds.FieldByName(QLatin1String("Number"))->AsString()});
    for (const TTabKon& plot : plots) {
        ds.Close();
        int id = plot.Id;
        Dm->SConnection1->Call(
            QStringLiteral("Kadastr"), {TArg::Ref(id), TArg::Ref(network), joined, contour ? 7 : 10});
        AddGroup(plot.Id, plot.Cap);
        // The second set of a plot is a matter of the server's: a failure of it leaves the first.
        try {
            ds.Close();
            // Set again because the call above had id by reference. The second result becomes a
            // further group with the same caption, so a plot can appear twice.
            id = plot.Id;
            Dm->SConnection1->Call(
                QStringLiteral("Kadastr"), {TArg::Ref(id), TArg::Ref(network), joined, contour ? 8 : 11});
            AddGroup(plot.Id, plot.Cap);
        } catch (const EServerError&) {}
    }
}

// -- by the polygons of a layer ----------------------------------------------------------------

TPolygonsSourceForm::TPolygonsSourceForm(QWidget* owner)
    : TLoadSummaryForm(owner, QStringLiteral("PolygonsSourceForm"), QStringLiteral("Нагрузки - сводная"),
          QStringLiteral("SourceVST"))
{
    setMinimumSize(650, 300);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Слой с областями"), this);
    LayersCB = new QComboBox(this);
    LayersCB->setObjectName(QStringLiteral("LayersCB"));
    label->setBuddy(LayersCB);
    row->addWidget(label);
    row->addWidget(LayersCB, 1);
    fRoot->insertLayout(0, row);
}

// Fills only the list of layers and does not call FillSummary: the tree stays empty until the user
// asks for it.
void TPolygonsSourceForm::FirstShow()
{
    LayersCB->clear();
    TClientDataSet& ds = *Dm->cdsDop;
    ds.Close();
    int model = ActiveObjectId;
    ServerCalls::LayerList(*Dm->SConnection1, model);
    ds.Open();
    for (ds.First(); !ds.Eof(); ds.Next())
        LayersCB->addItem(
            ds.FieldByName(QLatin1String("Cap"))->AsString(), ds.FieldByName(QLatin1String("Id"))->AsInteger());
    ds.Close();
    LayersCB->setCurrentIndex(LayersCB->count() > 0 ? 0 : -1);
}

void TPolygonsSourceForm::CollectGroups(const TTabKontsArr& areas)
{
    // Without a layer there is nothing to group by: the tree keeps its total row alone.
    if (LayersCB->currentIndex() < 0 || !PotrebArr || !LineArr)
        return;
    const int layer = LayersCB->currentData().toInt();
    // Done once for the chosen layer before the loop, whose calls ask PotrebArr by polygon id for
    // what it has marked.
    PotrebArr->UpdatePriznak(layer, *LineArr);
    QStringList ids;
    for (const TTabKon& a : areas)
        ids << QString::number(a.Id);
    const QString joined = ids.join(QLatin1Char(','));
    for (int i = 0; i < LineArr->Length(); ++i) {
        TLine* polygon = LineArr->GetObj(i);
        if (!polygon || polygon->IdLayer() != layer || !polygon->IsPolygon())
            continue;
        Dm->cdsDop->Close();
        int network = ActiveNetwork.Id;
        Dm->SConnection1->Call(QStringLiteral("SourceLayers"),
            {TArg::Ref(network), joined, AreaKind(), PotrebArr->GetStrByPriznak(polygon->Id()), 0});
        AddGroup(polygon->Id(), QString::number(polygon->Id()));
    }
}

// Takes the format from the name: a.XLSX makes an Excel 2007 file, any other ending Excel 97. A
// failure comes back through error, and telling the user is left to the caller.
bool TPolygonsSourceForm::WriteSheet(const QString& fileName, QString& error) const
{
    const bool xlsx = fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
    std::unique_ptr<TSheetWriter> sheet = TSheetWriter::Create(xlsx ? TSheetFormat::Excel2007 : TSheetFormat::Excel97);
    // The header bold and wrapped, a row per node in tree order, groups and the total shaded.
    sheet->BeginRow(0, {true, true, std::nullopt});
    for (int c = 0; c < Tree->columnCount(); ++c)
        sheet->WriteText(c, Tree->headerItem()->text(c));
    int row = 0;
    // A std::function rather than auto, because the lambda calls itself. It follows the items and
    // not what is on screen, so children of collapsed groups are written too.
    const std::function<void(QTreeWidgetItem*)> write = [&](QTreeWidgetItem* item) {
        const bool parent = item->data(0, kParentRole).toBool();
        sheet->BeginRow(++row, parent ? TSheetRowStyle {false, false, kSheetShadeColor, 12} : TSheetRowStyle {});
        sheet->WriteText(0, item->text(0)); // a name that looks like a number stays text
        for (int c = 1; c < Tree->columnCount(); ++c)
            XLSWriteCell(*sheet, c, item->text(c));
        for (int k = 0; k < item->childCount(); ++k)
            write(item->child(k));
    };
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        write(Tree->topLevelItem(i));
    sheet->FitColumn(0);
    if (!sheet->Save(fileName)) {
        error = sheet->Error();
        return false;
    }
    return true;
}

void TPolygonsSourceForm::ToExcelBtnClick()
{
    const QString name = GetSaveFileName(this, QString(), QString(), QStringLiteral("MS Excel|*.xls"));
    if (name.isEmpty())
        return;
    QString error;
    bool written = false;
    {
        // The inner block ends the wait before the message box can open.
        TWaitScope wait;
        written = WriteSheet(name, error);
    }
    if (!written)
        ShowMessageBox(QStringLiteral("Файл не записан: %1").arg(error), this);
}
