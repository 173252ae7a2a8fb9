/*
 * Edits the shared table SelObjects through a checkable list and runs three selection commands
 * over its checked kinds. showEvent builds the list rows in table order, so a row number in the
 * list is also an index into the table. RowChanged and CheckEvery write the ticks back at once,
 * and fFilling mutes RowChanged while code itself changes the rows. The commands share
 * SelectChosen, and done refills the operation buffers on closing.
 */
#include "scheme/view/SelObjForm.h"

#include "scheme/arrays/AllArrays.h"
#include "scheme/arrays/SchemArrays.h"
#include "schemdefs/EditorState.h"
#include "shell/ClientDataModul.h"
#include "shell/ParamSet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

// Runs f on the array of kind, when it exists; kinds outside the commands have none here.
bool IsCommandKind(TObjType kind)
{
    const auto& k = TSelObjForm::CommandKinds;
    return std::find(k.begin(), k.end(), kind) != k.end();
}

} // namespace

TSelObjForm::TSelObjForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SelObjForm"));
    setWindowTitle(QStringLiteral("Выделяемые элементы"));
    auto* grid = new QGridLayout(this);
    SelObjCLB = new QListWidget(this);
    SelObjCLB->setObjectName(QStringLiteral("SelObjCLB"));
    auto tool = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    CheckAllSB = tool("CheckAllSB", QStringLiteral("✓"), QStringLiteral("Отметить все элементы в списке"));
    UnCheckAllSB =
        tool("UnCheckAllSB", QStringLiteral("✗"), QStringLiteral("Снять отметку со всех элементов в списке"));
    auto button = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        // Push buttons in a dialog are auto-default, so Enter could otherwise start a command that
        // replaces the selection.
        b->setAutoDefault(false);
        return b;
    };
    AllBtn = button("AllBtn", QStringLiteral("Все"), QStringLiteral("Выделить все видимые элементы на схеме"));
    KonturBtn = button("KonturBtn", QStringLiteral("Контур"), QStringLiteral("Выделить все элементы текущего контура"));
    LayerBtn = button("LayerBtn", QStringLiteral("Слой"), QStringLiteral("Выделить все элементы текущего слоя"));
    CurKontCB = new QCheckBox(QStringLiteral("Текущий контур"), this);
    CurKontCB->setObjectName(QStringLiteral("CurKontCB"));
    CurKontCB->setToolTip(QStringLiteral("Ручное выделение элементов только текущего контура"));

    auto* tools = new QHBoxLayout;
    tools->addWidget(CheckAllSB);
    tools->addWidget(UnCheckAllSB);
    tools->addStretch(1);
    auto* commands = new QHBoxLayout;
    commands->addWidget(AllBtn);
    commands->addWidget(KonturBtn);
    commands->addWidget(LayerBtn);
    grid->addLayout(tools, 0, 0);
    grid->addWidget(SelObjCLB, 1, 0);
    grid->addWidget(CurKontCB, 2, 0);
    grid->addLayout(commands, 3, 0);

    connect(SelObjCLB, &QListWidget::itemChanged, this, &TSelObjForm::RowChanged);
    connect(CheckAllSB, &QToolButton::clicked, this, [this] { CheckEvery(true); });
    connect(UnCheckAllSB, &QToolButton::clicked, this, [this] { CheckEvery(false); });
    connect(AllBtn, &QPushButton::clicked, this, &TSelObjForm::SelectAll);
    connect(KonturBtn, &QPushButton::clicked, this, &TSelObjForm::SelectKontur);
    connect(LayerBtn, &QPushButton::clicked, this, &TSelObjForm::SelectLayer);
    // Takes effect at once, without waiting for the window to close. The setChecked call in
    // showEvent does not raise clicked, so loading the value writes nothing back.
    connect(CurKontCB, &QCheckBox::clicked, this, [this] { ParamSet.SelCurrKont = CurKontCB->isChecked(); });
}

void TSelObjForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    CurKontCB->setChecked(ParamSet.SelCurrKont);
    // Adding ticks to the rows raises itemChanged; without the flag RowChanged would treat each
    // one as the user's change.
    fFilling = true;
    SelObjCLB->clear();
    for (const TSelObjects& row : SelObjects) {
        auto* item = new QListWidgetItem(row.ObjCap, SelObjCLB);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(row.IsSelected ? Qt::Checked : Qt::Unchecked);
    }
    fFilling = false;
}

void TSelObjForm::RowChanged(QListWidgetItem* item)
{
    if (fFilling)
        return;
    const int r = SelObjCLB->row(item);
    if (r < 0 || r >= SelObjects.size())
        return;
    const bool on = item->checkState() == Qt::Checked;
    TSelObjects& row = SelObjects[r];
    row.IsSelected = on;
    // A kind no longer taken loses its selection.
    if (!on && IsCommandKind(row.ObjType))
        WithSchemArray(row.ObjType, [](auto& arr) { arr.UnSelect(-1); });
}

void TSelObjForm::CheckEvery(bool on)
{
    // With RowChanged muted, unticking all rows here leaves the objects' present selection alone,
    // whereas unticking a single row clears that kind's selection. The table is therefore updated
    // by the loop below.
    fFilling = true;
    for (int r = 0; r < SelObjCLB->count(); ++r)
        SelObjCLB->item(r)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    fFilling = false;
    for (TSelObjects& row : SelObjects)
        row.IsSelected = on;
}

// Deselects even when select is null, so a command without an active layer or contour only clears
// the selection. The outer loop fixes the order of the calls by CommandKinds; unticked kinds and
// kinds absent from the table are passed over.
void TSelObjForm::SelectChosen(void (*select)(TObjType kind, int id), int id)
{
    UnSelectAll();
    if (!select)
        return;
    for (TObjType kind : CommandKinds)
        for (const TSelObjects& row : SelObjects)
            if (row.ObjType == kind && row.IsSelected)
                select(kind, id);
}

void TSelObjForm::SelectAll()
{
    // The plus turns the captureless lambda into a plain function pointer, which can share the
    // conditional with nullptr. The id 0 is ignored by this command.
    SelectChosen(ActiveLayerId > 0
            ? +[](TObjType kind, int) { WithSchemArray(kind, [](auto& a) { a.SelectAllVision(); }); }
            : nullptr,
        0);
}

void TSelObjForm::SelectKontur()
{
    // A function pointer cannot carry a capture, so the contour id travels through SelectChosen to
    // the outer lambda, and only the inner one captures it.
    SelectChosen(ActiveKontur.Id > 0
            ? +[](TObjType kind, int id) { WithSchemArray(kind, [id](auto& a) { a.SelectByKontur(id); }); }
            : nullptr,
        ActiveKontur.Id);
}

void TSelObjForm::SelectLayer()
{
    SelectChosen(ActiveLayerId > 0
            ? +[](TObjType kind, int id) { WithSchemArray(kind, [id](auto& a) { a.SelectByLayer(id); }); }
            : nullptr,
        ActiveLayerId);
}

// In QDialog accepting, rejecting and the window's close button all end in done, so the buffers
// are refilled in each of these cases.
void TSelObjForm::done(int r)
{
    // The selection may have changed: the operation buffers follow it.
    FillOpersAll();
    QDialog::done(r);
}
