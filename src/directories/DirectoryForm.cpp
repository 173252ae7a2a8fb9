/*
 * Turns a directory declaration into a working dialog: the constructor lays out buttons, header
 * labels, grid and search panel, and nothing is fetched until the window is shown. Showing it and
 * pressing refresh both end in FillGrid, which runs the declared server call and writes the
 * records into the grid. Sorting only rearranges the grid rows, so the next fill writes them anew
 * in data set order. The declaration is held by reference and must outlive the window.
 */
#include "directories/DirectoryForm.h"

#include "platform/grid/SearchGrid.h"
#include "platform/grid/Sort.h"
#include "platform/grid/XSGridPro.h"
#include "platform/remote/ClientDataSet.h"
#include "shell/ClientDataModul.h"
#include "shell/WaitForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// The glyphs of the picture buttons: add, edit, delete.
const QString kGlyphs[] = {QStringLiteral("+"), QStringLiteral("✎"), QStringLiteral("✕")};

} // namespace

TDirectoryForm::TDirectoryForm(const TDirectoryDecl& decl, QWidget* owner) : QDialog(owner), fDecl(decl)
{
    setObjectName(decl.Class.mid(1));
    setWindowTitle(decl.Title);
    resize(760, 460);
    // The access decision is taken once, at creation; at every level the window lists.
    const bool full = GetAccess(decl.Rule) == 2;

    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    for (int i = 0; i < decl.Buttons.size(); ++i) {
        const TDirButton& b = decl.Buttons[i];
        QAbstractButton* w = nullptr;
        if (b.Caption.isEmpty()) {
            auto* t = new QToolButton(this);
            // Glyphs go by position: add, edit, delete. The remainder keeps the index inside the
            // three glyphs, so a fourth button would show the plus again (3 % 3 = 0).
            t->setText(kGlyphs[i % 3]);
            t->setAutoRaise(true);
            w = t;
        } else {
            auto* p = new QPushButton(b.Caption, this);
            // In a dialog a push button is auto-default, so Enter could press it; this turns that
            // off.
            p->setAutoDefault(false);
            p->setFlat(true);
            w = p;
        }
        w->setObjectName(b.Name);
        w->setToolTip(b.Hint);
        w->setEnabled(full);
        // The directories are not edited from this client: the buttons do nothing.
        bar->addWidget(w);
    }
    if (decl.Refresh) {
        auto* t = new QToolButton(this);
        t->setObjectName(QStringLiteral("SpRefreshSB"));
        t->setText(QStringLiteral("⟳"));
        t->setAutoRaise(true);
        t->setToolTip(QStringLiteral("Обновить содержимое таблицы"));
        connect(t, &QToolButton::clicked, this, &TDirectoryForm::FillGrid);
        fRefresh = t;
        bar->addWidget(t);
    }
    bar->addStretch();
    root->addLayout(bar);

    BuildHeader(root);
    fGrid = new TXSGridPro(this);
    fGrid->setObjectName(decl.Grid);
    SetUpDirectoryGrid(*fGrid, decl.Columns, decl.FirstRow, decl.Header.isEmpty(), decl.Banded);
    root->addWidget(fGrid, 1);
    if (decl.Sort != TDirSort::None)
        connect(fGrid, &TXSGridPro::CaptionClick, this, [this](TXSGridPro*, int col) { CaptionClick(col); });

    if (decl.Search) {
        fSearch = new TSearchGridFrame(this);
        fSearch->setObjectName(QStringLiteral("SearchGridFrame"));
        fSearch->hide();
        root->addWidget(fSearch);
        // The window sees Ctrl+H before its controls do.
        auto* keys = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
        keys->setContext(Qt::WindowShortcut);
        connect(keys, &QShortcut::activated, this, [this] { fSearch->Show(); });
    }
}

void TDirectoryForm::BuildHeader(QVBoxLayout* root)
{
    if (!fDecl.Header.isEmpty())
        root->addWidget(DirectoryHeaderPanel(fDecl.Header, this));
}

void TDirectoryForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, for instance after being minimised, and
    // must not ask the server again.
    if (e->spontaneous())
        return;
    for (int c = 0; c < fDecl.Columns.size(); ++c)
        if (fDecl.Columns[c].Kind == TDirColKind::Color)
            fGrid->ColAttr(c)->SetColType(ctColor);
    FillGrid();
    if (fSearch)
        fSearch->ParGrid = fGrid;
}

void TDirectoryForm::FillGrid()
{
    // Only a window with a refresh button remembers its row; otherwise -1 skips the restore below.
    const int remembered = fDecl.Refresh ? fGrid->Row() : -1;
    std::optional<TWaitScope> wait;
    if (fDecl.Wait)
        wait.emplace();
    TDm* dm = RequireDataModule();
    FillDirectoryGrid(*fGrid, fDecl.FirstRow, fDecl.Columns, *(dm->*fDecl.DataSet), fDecl.Method, fDecl.Args);
    // The wait window goes before the row is restored; if the fill throws, the optional's
    // destructor ends it instead.
    wait.reset();
    if (remembered > 0)
        RestoreDirectoryRow(*fGrid, remembered);
}

void TDirectoryForm::CaptionClick(int col)
{
    // No sorting while a cell is edited; the range check guards the Columns[col] lookup below.
    if (fDecl.Sort == TDirSort::None || fGrid->EditorMode() || col < 0 || col >= fDecl.Columns.size())
        return;
    for (int c = 0; c < fGrid->ColCount(); ++c)
        if (QLabel* l = fGrid->ColCapLabel(c))
            l->setStyleSheet(c == col ? QStringLiteral("color: blue") : QStringLiteral("color: black"));
    const bool numeric = !fDecl.NumericColumn.isEmpty() && fDecl.Columns[col].Caption == fDecl.NumericColumn;
    const TWaitScope wait;
    // Sorting starts at FirstRow so that a fixed top row stays in place: with FirstRow 1 and 11
    // rows, rows 1 to 10 are sorted.
    SortGrid(fGrid, col, fDecl.FirstRow, fGrid->RowCount() - 1, numeric ? QStringLiteral("n") : QStringLiteral("s"));
}
