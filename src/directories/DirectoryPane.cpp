/*
 * Builds one list of a linked window and reports which record is chosen in it. Fill loads the grid
 * through the shared data set cdsSpisok, and a change of the current row reaches the owner through
 * OnSelect, except during a fill. The owner therefore reads CurrentId itself once Fill returns.
 */
#include "directories/DirectoryPane.h"

#include "platform/grid/XSGridPro.h"
#include "shell/ClientDataModul.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kCaptions[] = {
    QStringLiteral("Обновить"), QStringLiteral("Добавить"), QStringLiteral("Редактировать"), QStringLiteral("Удалить")};
const QString kHints[] = {QStringLiteral("Обновить содержимое таблицы"), QStringLiteral("Добавить новую запись"),
    QStringLiteral("Редактировать текущую запись"), QStringLiteral("Удалить текущую запись")};

} // namespace

TDirPane::TDirPane(const TDirPaneDecl& decl, QWidget* parent) : QObject(parent), fDecl(decl)
{
    Box = new QGroupBox(decl.Box, parent);
    Box->setObjectName(decl.BoxName);
    auto* v = new QVBoxLayout(Box);
    auto* bar = new QHBoxLayout;
    // The order must match kCaptions, kHints and decl.Buttons; a button with an empty name is
    // skipped and its pointer stays null.
    QAbstractButton** places[] = {&Refresh, &Add, &Edit, &Delete};
    for (int i = 0; i < 4 && i < decl.Buttons.size(); ++i) {
        if (decl.Buttons[i].isEmpty())
            continue;
        auto* b = new QToolButton(Box);
        b->setObjectName(decl.Buttons[i]);
        b->setText(kCaptions[i]);
        b->setToolTip(kHints[i]);
        b->setAutoRaise(true);
        bar->addWidget(b);
        *places[i] = b;
    }
    bar->addStretch();
    v->addLayout(bar);
    if (!decl.Header.isEmpty())
        v->addWidget(DirectoryHeaderPanel(decl.Header, Box));
    Grid = new TXSGridPro(Box);
    Grid->setObjectName(decl.Grid);
    SetUpDirectoryGrid(*Grid, decl.Columns, decl.FirstRow, decl.Header.isEmpty(), true);
    v->addWidget(Grid, 1);
    connect(Grid->Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!fFilling && OnSelect)
            OnSelect();
    });
}

int TDirPane::Fill(const TArgs& args, const QString& method, bool keepRow)
{
    const int remembered = Grid->Row();
    // Writing rows and moving the current one would fire OnSelect in mid-fill, so the flag stays
    // up until the row is settled, and is lowered on an error too.
    fFilling = true;
    int n = 0;
    try {
        n = FillDirectoryGrid(*Grid, fDecl.FirstRow, fDecl.Columns, *RequireDataModule()->cdsSpisok, method, args);
    } catch (...) {
        fFilling = false;
        throw;
    }
    if (keepRow)
        RestoreDirectoryRow(*Grid, remembered);
    else
        Grid->SetRow(fDecl.FirstRow);
    fFilling = false;
    return n;
}

// Looks for the hidden Id column; toInt gives 0 for an empty or non-numeric cell, so 0 means no
// record.
int TDirPane::CurrentId() const
{
    for (int c = 0; c < fDecl.Columns.size(); ++c)
        if (fDecl.Columns[c].Field == QLatin1String("Id") && fDecl.Columns[c].Kind == TDirColKind::Hidden)
            return Grid->Cells(c, Grid->Row()).toInt();
    return 0;
}
