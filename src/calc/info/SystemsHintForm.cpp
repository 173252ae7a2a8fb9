/*
 * Builds a panel from a heat-use system's declaration, fills it from a result row, and stacks the
 * panels in a window that scrolls when the screen is too low. A derived window calls ReadSystems,
 * then ShowSystems, which creates or reuses panels and sums Totals and Count, then NoSystemsClosed
 * and WriteTotals, and last ShowFilled, which places everything through Relayout. The declarations
 * drive the cells, the sums and the order of the panels, so the code here has no layout of its own
 * per system.
 */
#include "calc/info/SystemsHintForm.h"

#include "calc/info/InfoCalls.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/Captions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ScreenFit.h"
#include "shell/ClientDataModul.h"

#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

using namespace HeatSystems;

namespace {

// The title label and the strip behind it share this height, so the strip shows exactly as the
// title's background.
constexpr int kStripHeight = 14;
constexpr int kDesignWidth = 633;

// A column's caption, its designed breaks where the line may break.
QLabel* Header(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(BreakableCaption(text), parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

} // namespace

// Decl is kept as a reference, so the declaration must outlive the panel. Grid row 0 holds the
// title, rows 1 and 2 the column headers, and the values start at row 3.
TSystemPanel::TSystemPanel(const TSystem& decl, QWidget* parent) : QFrame(parent), Decl(decl)
{
    setObjectName(decl.Panel);
    setFrameShape(QFrame::StyledPanel);
    QFont small = font();
    small.setPointSizeF(7.5);
    setFont(small);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 0, 3, 3);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(1);
    TitleLab = new QLabel(decl.Title, this);
    TitleLab->setObjectName(decl.Panel + QStringLiteral("Title"));
    QFont bold = small;
    bold.setBold(true);
    TitleLab->setFont(bold);
    TitleLab->setFixedHeight(kStripHeight);
    const int first = decl.RowTitles.isEmpty() ? 0 : 1;
    // The grid's columns: the row titles, then each declared column's sub-columns.
    QList<int> at;
    // With row titles and columns of 3, 0 and 2 sub-columns, the columns start at 1, 4 and 5 and
    // col ends at 7; a column without sub-columns still takes one place.
    int col = first;
    for (const HeatSystems::TColumn& c : decl.Columns) {
        at.append(col);
        col += std::max(1, int(c.Subs.size()));
    }
    grid->addWidget(TitleLab, 0, 0, 1, col);
    for (int i = 0; i < decl.Columns.size(); ++i) {
        const HeatSystems::TColumn& c = decl.Columns[i];
        QLabel* h = Header(c.Title, this);
        Headers.append(h);
        if (c.Subs.isEmpty()) {
            // A header without sub-columns covers both header rows, which keeps the value rows of
            // the columns level.
            grid->addWidget(h, 1, at[i], 2, 1);
        } else {
            grid->addWidget(h, 1, at[i], 1, int(c.Subs.size()));
            for (int s = 0; s < c.Subs.size(); ++s) {
                QLabel* sub = Header(c.Subs[s], this);
                Headers.append(sub);
                grid->addWidget(sub, 2, at[i] + s);
            }
        }
    }
    for (int r = 0; r < decl.RowTitles.size(); ++r)
        grid->addWidget(new QLabel(decl.RowTitles[r], this), 3 + r, 0);
    for (const TCell& c : decl.Cells) {
        QLabel* v = NewValueLabel(this, decl.Panel + QLatin1Char('.') + c.Key);
        Cells.insert(c.Key, v);
        grid->addWidget(v, 3 + c.Row, at[c.Col] + c.Sub);
    }
    // The row titles' column gets no stretch, so spare width goes to the values.
    for (int c = first; c < col; ++c)
        grid->setColumnStretch(c, 1);
    if (!decl.Note.isEmpty()) {
        Note = new QLabel(decl.Note, this);
        Note->setObjectName(decl.Panel + QStringLiteral("Note"));
        Note->setAlignment(Qt::AlignCenter);
        Note->hide();
        // The note starts under the last declared column; with three row titles it lands in grid
        // row 6, just below the values.
        const int load = int(decl.Columns.size()) - 1;
        grid->addWidget(Note, 2 + int(decl.RowTitles.size()) + 1, at[load], 1, 3);
    }
    // The first row after the content takes the spare height, so the rows above stay packed: with
    // three row titles and a note that is row 7.
    grid->setRowStretch(3 + std::max(1, int(decl.RowTitles.size())) + (Note ? 1 : 0), 1);
    setFixedHeight(decl.Height);
    hide();
}

void TSystemPanel::Fill(const TRowValues& row)
{
    for (const TCell& c : Decl.Cells) {
        // A cell without a value in this row is passed over and its label keeps the text it has.
        const std::optional<double> v = c.Value(row);
        if (!v)
            continue;
        QLabel* l = Cells.value(c.Key);
        l->setText(c.BlankUnlessPositive && *v <= 0 ? QString() : Format(*v, c.Fmt));
    }
    // A missing value counts as 0 and hides the note.
    if (Note && Decl.NoteShown)
        Note->setVisible(Decl.NoteShown(row).value_or(0) > 0);
    // The strip lies outside the grid layout and is lowered behind the title and the cells. Its
    // picture is stretched to the panel's width, so resizeEvent has to set its geometry again.
    if (!Strip) {
        Strip = new QLabel(this);
        Strip->setObjectName(Decl.Strip);
        Strip->setScaledContents(true);
        Strip->setGeometry(0, 0, width(), kStripHeight);
        Strip->lower();
        Strip->show();
    }
    // A declaration without Koef, or a row without its value, takes the strip picture for 0.
    const int index = StripIndex(Decl.Koef ? Decl.Koef(row).value_or(0) : 0);
    Strip->setPixmap(StripImage(index));
    Strip->setProperty("strip", index);
}

void TSystemPanel::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    if (Strip)
        Strip->setGeometry(0, 0, width(), kStripHeight);
}

TSystemsHintForm::TSystemsHintForm(QWidget* owner, const QString& className, const TStyle& style)
    : THintForm(owner, className, style)
{
    resize(kDesignWidth, 200);
    fScroll = new QScrollArea(this);
    fScroll->setObjectName(QStringLiteral("SystemsScroll"));
    fScroll->setFrameShape(QFrame::NoFrame);
    fScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body is created without a parent because setWidget hands it to the scroll area, which
    // then owns it.
    fBody = new QWidget;
    fScroll->setWidget(fBody);
}

TSystemPanel* TSystemsHintForm::Panel(const QString& name) const
{
    for (TSystemPanel* p : fPanels)
        if (p->objectName() == name)
            return p;
    return nullptr;
}

QLabel* TSystemsHintForm::Cell(const QString& panel, const QString& key) const
{
    const TSystemPanel* p = Panel(panel);
    return p ? p->Cells.value(key) : nullptr;
}

QStringList TSystemsHintForm::VisiblePanels() const
{
    QStringList r;
    for (TSystemPanel* p : fPanels)
        if (!p->isHidden())
            r.append(p->objectName());
    return r;
}

// Makes one call per code through the shared dataset, which is closed before the next parameters
// are set. A code without a row adds nothing, so the result may be shorter than the list of codes
// and may be empty.
QList<TSystemsHintForm::TFound> TSystemsHintForm::ReadSystems(const QList<int>& codes, bool mixing) const
{
    TClientDataSet& ds = *RequireDataModule()->cdsPotrSystem;
    QList<TFound> found;
    for (int code : codes) {
        ds.Close();
        int id = fId, network = ActiveNetwork.Id, source = ActiveIstok.Id;
        InfoCalls::SystemResults(id, network, source, code);
        ds.Open();
        if (ds.IsEmpty())
            continue;
        // The row has to be taken here, while the dataset is open, since the next turn closes it.
        TRowValues row(ds);
        const bool smes = mixing && code == OpenHotWater && row("SmesType") == 3;
        found.append({&System(code, smes), row});
    }
    ds.Close();
    return found;
}

int TSystemsHintForm::ShowSystems(const QList<TFound>& found)
{
    // The sums start again at every fill; otherwise a refresh would add the same systems twice.
    Totals.fill(0);
    Count = 0;
    for (const TFound& f : found) {
        TSystemPanel* p = Panel(f.Decl->Panel);
        if (!p) {
            p = new TSystemPanel(*f.Decl, fBody);
            fPanels.append(p);
            // The window's order is the declaration's.
            const QList<const TSystem*> all = AllSystems();
            // Panels are created in the order their systems are first found, so the list is sorted
            // after an addition. The comparison is by address: a panel's Decl must be the very
            // object listed by AllSystems, as indexOf gives -1 for a copy.
            std::sort(fPanels.begin(), fPanels.end(),
                [&](TSystemPanel* a, TSystemPanel* b) { return all.indexOf(&a->Decl) < all.indexOf(&b->Decl); });
        }
        ++Count;
        p->show();
        p->Fill(f.Row);
        for (int i = 0; i < 3; ++i) {
            // Index i runs over calculated, plan and actual, so flows go to 0 to 2 and loads to 3
            // to 5; a missing value adds 0.
            Totals[size_t(i)] += f.Decl->Flows[size_t(i)](f.Row).value_or(0);
            Totals[size_t(3 + i)] += f.Decl->Loads[size_t(i)](f.Row).value_or(0);
        }
    }
    int height = 0;
    // isHidden is asked rather than isVisible, because before the window is first shown isVisible
    // is false even for panels that were told to show.
    for (TSystemPanel* p : fPanels)
        if (!p->isHidden())
            height += p->height();
    return height;
}

void TSystemsHintForm::WriteTotals()
{
    // A window that has not created a label for a total leaves its entry null, and that total is
    // not written.
    for (int i = 0; i < 6; ++i)
        if (TotalLabels[size_t(i)])
            TotalLabels[size_t(i)]->setText(FormatFixed(Totals[size_t(i)], 2));
}

bool TSystemsHintForm::NoSystemsClosed()
{
    // Count comes from ShowSystems, so this must be called after it; on true the caller has to
    // stop, as the window has been closed.
    if (Count > 0)
        return false;
    ShowMessageBox(QStringLiteral("Данный потребитель не содержит ни одной подключенной системы"));
    close();
    return true;
}

void TSystemsHintForm::ShowFilled(int clientHeight)
{
    Relayout(clientHeight);
    // The flag keeps a refresh from appending Capt to the title again.
    if (!fCaptioned) {
        fCaptioned = true;
        setWindowTitle(windowTitle() + Capt);
    }
    show();
}

void TSystemsHintForm::Relayout(int clientHeight)
{
    int width = std::max(kDesignWidth, this->width());
    // A cold-water panel sets the width outright, while other panels can only widen it.
    for (TSystemPanel* p : fPanels)
        if (!p->isHidden())
            width = p->Decl.Code == ColdWater ? p->Decl.Width : std::max(width, p->Decl.Width);
    int stacked = 0;
    for (TSystemPanel* p : fPanels)
        if (!p->isHidden()) {
            p->setGeometry(0, stacked, width, p->height());
            stacked += p->height();
        }
    fBody->setFixedSize(width, stacked);
    // Nine systems with their totals are taller than a laptop's screen: the window stops at the
    // screen's room and its panels scroll, the totals stay in view below them.
    const QSize room = ScreenRoom(*this);
    // An empty room means the screen gives no limit, and the asked height is used as it is.
    const int height = room.isEmpty() ? clientHeight : std::min(clientHeight, room.height());
    const bool scrolls = height < clientHeight;
    if (scrolls)
        width += fScroll->verticalScrollBar()->sizeHint().width();
    fScroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setFixedSize(width, height);
    // At a height of 700 with bars of 24 and 32 shown, the bars start at 676 and 644 and a
    // scrolling area gets the 644 pixels above them.
    int bottom = height;
    for (QWidget* w : fBottom)
        if (!w->isHidden()) {
            bottom -= w->height();
            w->setGeometry(0, bottom, width, w->height());
            w->raise();
        }
    fScroll->setGeometry(0, 0, width, scrolls ? bottom : std::min(stacked, bottom));
}
