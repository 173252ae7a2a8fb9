/*
 * Puts a strip of caption labels above an inner table view and paints the table's cells through a
 * callback. Texts live in a TGridCellsModel; column attributes, bevels and labels sit in three
 * parallel arrays that SetColCount grows and shrinks together. The inner grid calls PaintCell for
 * its cells, and its scrolling and width signals lead to AlignCaptions, which lays the strip over
 * the columns again. Attribute setters end in a repaint, except visibility, which works through
 * the column's width. Save and Load carry widths, visibility and position through an ini file.
 */
#include "platform/grid/XSGridPro.h"

#include "platform/ui/Captions.h"
#include "platform/core/Contrast.h"
#include "platform/ui/PaintedText.h"

#include "platform/grid/GridCellsModel.h"
#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Column attributes

TColAttr::TColAttr(TXSGridPro* owner, int colIndex) : fOwner(owner), fColIndex(colIndex) {}

// The owner is null once the grid's destructor has detached the attributes, hence the test. The
// repaint is only scheduled, so setting several attributes in a row does not paint the grid once
// for each.
void TColAttr::Changed()
{
    if (fOwner)
        fOwner->AttrChanged();
}

void TColAttr::SetFont(const QFont& f)
{
    fFont = f;
    Changed();
}
void TColAttr::SetFontColor(TColor c)
{
    fFontColor = c;
    Changed();
}
void TColAttr::SetAlignment(TColAlignment a)
{
    fAlign = a;
    Changed();
}
void TColAttr::SetColType(TColType t)
{
    fColType = t;
    Changed();
}
// PaintCell heeds this only in ctNumeric columns, for cells that are not fixed and hold some text.
void TColAttr::SetConditions(bool on)
{
    fConditions = on;
    Changed();
}
void TColAttr::SetMoreValue(double v)
{
    fMoreValue = v;
    Changed();
}
void TColAttr::SetLessValue(double v)
{
    fLessValue = v;
    Changed();
}
void TColAttr::SetMoreColor(TColor c)
{
    fMoreColor = c;
    Changed();
}
void TColAttr::SetMidColor(TColor c)
{
    fMidColor = c;
    Changed();
}
void TColAttr::SetLessColor(TColor c)
{
    fLessColor = c;
    Changed();
}
void TColAttr::SetWholeRow(bool on)
{
    fWholeRow = on;
    Changed();
}
void TColAttr::SetWrap(TWrapType w)
{
    fWrap = w;
    Changed();
}
void TColAttr::SetAutoHeight(bool on)
{
    fAutoHeight = on;
    Changed();
}

void TColAttr::SetVisible(bool on)
{
    // More than a shortcut: hiding a hidden column again would make ColVisibleChanged store the
    // negative hiding width over the real one, and the column could not come back at its old size.
    if (on == fVisible)
        return;
    fVisible = on;
    if (fOwner)
        fOwner->ColVisibleChanged(this, on);
}

// ---------------------------------------------------------------------------------------------
// Line splitting

QStringList SplitCellLines(const QString& text, const QFontMetrics& fm, int width, TWrapType wrap)
{
    // Without wrapping the text stays one line whatever its width, and an empty text gives one
    // empty line.
    if (wrap == wtNone)
        return {text};
    auto isBreak = [](QChar c) { return c == u' ' || c == u',' || c == u'.'; };
    QStringList lines;
    qsizetype lineStart = 0;
    qsizetype lastBreak = -1; // the last break character of the current line
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The line is measured with character i included. Because i must be past lineStart, each
        // line takes at least one character, so a width smaller than a single glyph cannot stop
        // the walk from advancing.
        if (i > lineStart && fm.horizontalAdvance(text.mid(lineStart, i - lineStart + 1)) > width) {
            if (wrap == wtSymbol) {
                // Character wrapping closes the line before the character that overflowed, which
                // then starts the next: "abcdef" with room for three gives "abc" and "def".
                lines << text.mid(lineStart, i - lineStart);
                lineStart = i;
                lastBreak = -1;
            } else if (lastBreak >= lineStart) {
                // The break character ends the closed line; the walk resumes just after it.
                lines << text.mid(lineStart, lastBreak - lineStart + 1);
                lineStart = lastBreak + 1;
                // The loop's increment brings i to lineStart, so the characters after the break
                // are measured again as part of the new line. With room for four equal characters,
                // "ab cd" overflows at "d", closes "ab " and resumes at "c".
                i = lastBreak;
                lastBreak = -1;
                continue;
            }
        }
        // Noted after the width test, so a break character that itself overflows closes the line
        // only at the next character. A word with no break before it is kept whole, wider than the
        // cell.
        if (isBreak(text[i]))
            lastBreak = i;
    }
    lines << text.mid(lineStart);
    return lines;
}

// ---------------------------------------------------------------------------------------------
// The widget

namespace {
QColor Qc(TColor c)
{
    return ColorToQColor(ColorToRGB(c));
}

// An integer as the cells hold it; false for anything else.
bool CellInt(const QString& s, int& v)
{
    // The number is trimmed first, so " 1 " reads as 1 while "1.5" fails; on failure v is 0 and
    // only the result tells that apart from a real zero.
    bool ok = false;
    v = s.trimmed().toInt(&ok);
    return ok;
}

// The parent owns the bevel. The explicit show is needed because a child added to a parent already
// on screen stays hidden otherwise.
QFrame* NewBevel(QWidget* parent)
{
    auto* b = new QFrame(parent);
    b->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    b->setLineWidth(1);
    b->show();
    return b;
}
} // namespace

// Builds the strip and the inner grid first, then the model and the callbacks, and makes the
// columns last, since SetColCount needs the panel, the grid, the model and the caption font in
// place.
TXSGridPro::TXSGridPro(QWidget* owner) : QFrame(owner)
{
    setFrameStyle(QFrame::NoFrame);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TopPanel->setAutoFillBackground(true);
    TopPanel->setFixedHeight(fCapHeight);
    BottomPanel = new QFrame(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lay->addWidget(TopPanel);
    lay->addWidget(BottomPanel, 1);
    auto* blay = new QVBoxLayout(BottomPanel);
    blay->setContentsMargins(1, 1, 1, 1);
    Grid = new TXSInnerGrid(BottomPanel);
    Grid->setProperty("vdPaintsOwnText", true); // its numbers go through the painted-text recorder
    Grid->setObjectName(QStringLiteral("Grid"));
    blay->addWidget(Grid);
    fCells = new TGridCellsModel(this);
    fCells->SetRowCount(5);
    Grid->setModel(fCells);
    Grid->OnDrawCell = [this](QPainter& p, int c, int r, const QRect& rect, TGridDrawState st) {
        PaintCell(p, c, r, rect, st);
    };
    // Mouse events of a scroll area arrive at its viewport, so the filter goes there for the
    // right-click column menu.
    Grid->viewport()->installEventFilter(this);
    connect(Grid, &TXSInnerGrid::TopLeftChanged, this, [this] {
        AlignCaptions();
        emit TopLeftChanged();
    });
    connect(Grid, &TXSInnerGrid::ColWidthsChanged, this, &TXSGridPro::AlignCaptions);
    connect(Grid, &TXSInnerGrid::Painted, this, [this] {
        if ((Grid->Options() & goColSizing) && Grid->FixedRows() > 0)
            AlignCaptions();
    });
    connect(Grid, &TXSInnerGrid::CellClicked, this, &TXSGridPro::Click);
    connect(Grid, &TXSInnerGrid::CellDoubleClicked, this, &TXSGridPro::DblClick);
    connect(Grid, &TXSInnerGrid::RowKeyed, this, &TXSGridPro::RowKeyed);
    // With no fixed row the height is -1, which SetDefaultRowHeight takes as nothing to restore.
    fFRowHeight = Grid->FixedRows() > 0 ? Grid->RowHeight(0) : -1;
    resize(400, 250);
    SetFixedColor(fFixedColor);
    SetCaptionColor(fCaptionColor);
    SetGridColor(fGridColor);
    // Set before SetColCount, which gives this font to each label it makes.
    fCaptionFont = font();
    SetColCount(5);
}

TXSGridPro::~TXSGridPro()
{
    // The attributes outlive nothing that could call back into a half-destroyed widget.
    for (auto& a : MasColA)
        a->fOwner = nullptr;
}

QString TXSGridPro::Cells(int col, int row) const
{
    return fCells->Cell(col, row);
}

void TXSGridPro::SetCells(int col, int row, const QString& text)
{
    CellWritten(col, row, fCells->WriteCell(col, row, text));
}

void TXSGridPro::SetNumber(int col, int row, double value, int decimals)
{
    CellWritten(col, row, fCells->WriteNumber(col, row, value, decimals));
}

void TXSGridPro::SetNumber(int col, int row, qint64 value)
{
    CellWritten(col, row, fCells->WriteNumber(col, row, value));
}

// The common end of SetCells and both SetNumber overloads, called when the model already holds the
// new value. The height goes back to the default even if the text did not change: PaintCell only
// makes rows taller, so this reset is what lets a row shrink after its text got shorter.
void TXSGridPro::CellWritten(int col, int row, bool changed)
{
    // A window writes its rows cell by cell, a million of them at a time: the grid is told
    // directly, without a model index and a signal for every cell.
    if (changed)
        Grid->CellsWritten(col, row, col, row);
    // The next paint fits the row to its text again.
    if (fRowAutoHeight && row >= Grid->FixedRows())
        Grid->SetRowHeight(row, Grid->DefaultRowHeight());
}

QStringList TXSGridPro::Rows(int row) const
{
    return fCells->Row(row);
}
void TXSGridPro::SetRows(int row, const QStringList& texts)
{
    fCells->SetRow(row, texts);
}

// Null for a column out of range, which PaintCell relies on. The grid owns the attribute, so the
// pointer is good only until SetColCount drops the column or the grid goes.
TColAttr* TXSGridPro::ColAttr(int col) const
{
    return col >= 0 && col < static_cast<int>(MasColA.size()) ? MasColA[col].get() : nullptr;
}

QLabel* TXSGridPro::ColCapLabel(int col) const
{
    return col >= 0 && col < static_cast<int>(MasLab.size()) ? MasLab[col] : nullptr;
}

namespace {
// A caption's own font, as the window sets it; the label may show it smaller (AlignCaptions).
const char* const kCapFont = "vdCaptionFont";

// The font is kept twice: the property holds the size asked for, the label the size shown.
// AlignCaptions starts from the property each time, so a caption shrunk in a narrow column grows
// back when the column widens.
void SetCapFont(QLabel* l, const QFont& f)
{
    l->setProperty(kCapFont, f);
    l->setFont(f);
}
} // namespace

QFont TXSGridPro::ColCapFont(int col) const
{
    const QLabel* l = ColCapLabel(col);
    return l ? l->property(kCapFont).value<QFont>() : QFont();
}

void TXSGridPro::SetColCapFont(int col, const QFont& f)
{
    if (QLabel* l = ColCapLabel(col)) {
        SetCapFont(l, f);
        AlignCaptions();
    }
}

int TXSGridPro::ColWidths(int col) const
{
    return Grid->ColWidth(col);
}

void TXSGridPro::SetColWidths(int col, int w)
{
    Grid->SetColWidth(col, w);
    AlignCaptions();
}

int TXSGridPro::RowHeights(int row) const
{
    return Grid->RowHeight(row);
}
void TXSGridPro::SetRowHeights(int row, int h)
{
    Grid->SetRowHeight(row, h);
}

int TXSGridPro::RowCount() const
{
    return fCells->rowCount();
}

void TXSGridPro::SetRowCount(int n)
{
    fCells->SetRowCount(n);
    // Sent after the model has its new count, so a receiver reads the right RowCount; it is sent
    // even when the count stays the same.
    emit RowCountChanged(this);
}

int TXSGridPro::ColCount() const
{
    return fCells->columnCount();
}

// Changes the three parallel arrays before the model, so that a new column already has its
// attributes, bevel and label when the model announces it. A negative count is ignored; an
// unchanged one only realigns the captions.
void TXSGridPro::SetColCount(int n)
{
    if (n < 0)
        return;
    const int old = static_cast<int>(MasColA.size());
    if (n > old) {
        // A provisional position, since AlignCaptions at the end places everything again. Two
        // columns of 64 put the first new bevel at 1 + 65 + 65 = 131.
        int x = 1;
        for (int c = 0; c < old; ++c)
            x += Grid->ColWidth(c) + 1;
        for (int c = old; c < n; ++c) {
            QFrame* bev = NewBevel(TopPanel);
            const int w = Grid->DefaultColWidth();
            bev->setGeometry(x, 0, std::max(0, w), TopPanel->contentsRect().height());
            auto* lab = new QLabel(TopPanel);
            SetCapFont(lab, fCaptionFont);
            lab->setWordWrap(true);
            lab->setAlignment(Qt::AlignCenter);
            lab->setAttribute(Qt::WA_TranslucentBackground);
            // The label carries its column number, which eventFilter reads back for CaptionClick.
            // The number stays right because columns are added and removed only at the end.
            lab->setProperty("tag", c);
            lab->setEnabled(fEnabled);
            lab->installEventFilter(this);
            // The caption list may be shorter or longer than the columns: a column past its end
            // gets an empty label, and spare captions wait for columns added later.
            if (c < fCaptions.size())
                lab->setText(BreakableCaption(fCaptions[c]));
            lab->show();
            lab->raise();
            MasBev.push_back(bev);
            MasLab.push_back(lab);
            MasColA.push_back(std::make_unique<TColAttr>(this, c));
            x += w + Grid->GridLineWidth();
        }
    } else {
        // Labels and bevels are children of the panel, but must be deleted here or they would stay
        // on the strip. The attributes are freed by the resize of MasColA, which ends any pointer
        // taken through ColAttr.
        for (int c = n; c < old; ++c) {
            delete MasLab[c];
            delete MasBev[c];
        }
        MasLab.resize(n);
        MasBev.resize(n);
        MasColA.resize(n);
    }
    fCells->SetColCount(n);
    AlignCaptions();
}

void TXSGridPro::SetFixedRows(int n)
{
    Grid->SetFixedRows(n);
    // With no fixed row left, row 0 is an ordinary row, so it gives up the header height and takes
    // the default one.
    if (n == 0) {
        Grid->SetRowHeight(0, Grid->DefaultRowHeight());
        fFRowHeight = Grid->DefaultRowHeight();
    }
}

void TXSGridPro::SetDefaultColWidth(int w)
{
    if (w < 0)
        return;
    Grid->SetDefaultColWidth(w);
    AlignCaptions();
}

void TXSGridPro::SetDefaultRowHeight(int h)
{
    if (h < 0)
        return;
    Grid->SetDefaultRowHeight(h);
    // The first fixed row keeps a height of its own, put back after the new default has been
    // applied to the grid.
    if (Grid->FixedRows() > 0 && fFRowHeight > 0)
        Grid->SetRowHeight(0, fFRowHeight);
}

void TXSGridPro::SetFirstRowHeight(int h)
{
    // Ignored without a fixed row. The height is remembered so that a later change of the default
    // height does not lose it.
    if (Grid->FixedRows() <= 0 || h <= 0)
        return;
    fFRowHeight = h;
    Grid->SetRowHeight(0, h);
}

void TXSGridPro::SetCaptionHeight(int h)
{
    // The height asked for is a minimum: AlignCaptions may make the strip taller for wrapped
    // captions. Setting it again starts from this height and grows anew if needed.
    fCapHeight = h;
    TopPanel->setFixedHeight(h);
    AlignCaptions();
}

void TXSGridPro::SetCaptions(const QStringList& captions)
{
    fCaptions = captions;
    for (int c = 0; c < static_cast<int>(MasLab.size()); ++c)
        MasLab[c]->setText(c < fCaptions.size() ? BreakableCaption(fCaptions[c]) : QString());
}

void TXSGridPro::SetCaptionFont(const QFont& f)
{
    // Kept for columns made later as well as given to the present labels, where it replaces fonts
    // set one by one through SetColCapFont.
    fCaptionFont = f;
    for (QLabel* l : MasLab)
        SetCapFont(l, f);
    AlignCaptions();
}

void TXSGridPro::SetGridLineWidths(int w)
{
    Grid->SetGridLineWidth(w);
    AlignCaptions();
}

void TXSGridPro::SetScrollBars(TScrollStyle s)
{
    fScrollBars = s;
    Grid->setHorizontalScrollBarPolicy(
        (s == ssHorizontal || s == ssBoth) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    Grid->setVerticalScrollBarPolicy((s == ssVertical || s == ssBoth) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TXSGridPro::SetGridColor(TColor c)
{
    fGridColor = c;
    Grid->SetBackground(Qc(c));
}

void TXSGridPro::SetCaptionColor(TColor c)
{
    fCaptionColor = c;
    QPalette pal = TopPanel->palette();
    pal.setColor(QPalette::Window, Qc(c));
    TopPanel->setPalette(pal);
}

void TXSGridPro::SetFixedColor(TColor c)
{
    fFixedColor = c;
    Grid->viewport()->update();
}

void TXSGridPro::SetSelectedColor(TColor c)
{
    fSelectedColor = c;
    Grid->viewport()->update();
}

void TXSGridPro::SetMarkColor(TColor c)
{
    fMarkColor = c;
    Grid->viewport()->update();
}

void TXSGridPro::SetSelectType(TSelType t)
{
    fSelType = t;
    Grid->viewport()->update();
}

void TXSGridPro::SetDefaultDrawing(bool on)
{
    fDefaultDrawing = on;
    Grid->viewport()->update();
}

void TXSGridPro::SetCtl3D(bool on)
{
    fCtl3D = on;
    Grid->viewport()->update();
}

void TXSGridPro::SetRowAutoHeight(bool on)
{
    fRowAutoHeight = on;
    Grid->viewport()->update();
}

void TXSGridPro::SetEnabled(bool on)
{
    // Only the inner grid and the labels are disabled, not this frame, so eventFilter tests this
    // flag before it reports a click on a caption.
    fEnabled = on;
    Grid->setEnabled(on);
    for (QLabel* l : MasLab)
        l->setEnabled(on);
}

void TXSGridPro::SetLogicalPics(const TPics& p)
{
    fPics = p;
    Grid->viewport()->update();
}

void TXSGridPro::SetBGLine(const TBGrc& b)
{
    fBGLine = b;
    Grid->viewport()->update();
}

void TXSGridPro::AttrChanged() const
{
    Grid->viewport()->update();
}

// Hiding is done by width alone; the column stays in the model and in the arrays. The width to
// return to rests in fColWidth, where Load may also have put a stored one while the column was
// hidden.
void TXSGridPro::ColVisibleChanged(TColAttr* attr, bool visible)
{
    const int c = attr->ColIndex();
    if (visible) {
        Grid->SetColWidth(c, attr->fColWidth);
    } else {
        attr->fColWidth = Grid->ColWidth(c);
        // A column narrower than nothing is the grid's way of hiding it.
        Grid->SetColWidth(c, -Grid->GridLineWidth());
    }
    AlignCaptions();
}

// Lays the bevels and labels over the columns as now scrolled, then resets automatic row heights
// if the columns reach further right, refits the caption fonts, and at the end makes the strip
// taller if a caption lacks room. The order matters: fonts are fitted to the new label widths, and
// heights are measured with the fitted fonts.
void TXSGridPro::AlignCaptions()
{
    const int lw = Grid->GridLineWidth();
    const int capH = TopPanel->contentsRect().height();
    int x = 1;
    auto place = [&](int c) {
        const int w = Grid->ColWidth(c);
        QFrame* bev = MasBev[c];
        QLabel* lab = MasLab[c];
        bev->setGeometry(x, TopPanel->contentsRect().top(), std::max(0, w), capH);
        const QRect inner = bev->contentsRect();
        lab->setGeometry(bev->x() + 1, bev->y() + inner.top(), std::max(0, inner.width() - 2), inner.height());
        bev->setVisible(w > 0);
        lab->setVisible(w > 0);
        // A hidden column is as wide as minus the line width, so with lines of 1 it adds -1 + 1 =
        // 0 and the next caption follows without a gap.
        x += w + lw;
    };
    const int n = static_cast<int>(MasBev.size());
    // Capped because the grid may have more fixed columns than there are bevels, as while the
    // widget is being built.
    const int fixed = std::min(Grid->FixedCols(), n);
    for (int c = 0; c < fixed; ++c)
        place(c);
    // With one fixed column and LeftCol 3, columns 0, 3, 4 and on are placed side by side, and 1
    // and 2 are parked by the loop below.
    for (int c = std::max(fixed, Grid->LeftCol()); c < n; ++c)
        place(c);
    // Columns scrolled off to the left wait just out of sight.
    for (int c = fixed; c < std::min(Grid->LeftCol(), n); ++c) {
        const int w = std::max(0, Grid->ColWidth(c));
        MasBev[c]->move(-w, MasBev[c]->y());
        MasLab[c]->move(-w, MasLab[c]->y());
    }
    // Here x is the right end of the columns placed. When it has grown, wrapped texts may need
    // fewer lines, and since painting only makes rows taller, the heights are reset for the next
    // paint to fit again.
    if (fRowAutoHeight && x > fOldWidth)
        Grid->ResetRowHeights(Grid->FixedRows());
    fOldWidth = x;
    // A caption with a word wider than its column takes a smaller size, down to the least that
    // reads; the column keeps its width.
    for (QLabel* lab : MasLab) {
        if (lab->width() <= 0 || lab->text().isEmpty())
            continue;
        const QFont own = lab->property(kCapFont).value<QFont>();
        // The huge height leaves the width as the only limit. The floor is never above the
        // caption's own size, so a font set smaller than the least readable size is not enlarged.
        const QFont fit = FontToFit(lab->text(), own, QRectF(0, 0, lab->width(), 1e6),
            Qt::AlignCenter | Qt::TextWordWrap, std::min(kLeastReadableSize, own.pointSizeF()));
        if (fit != lab->font())
            lab->setFont(fit);
    }
    // The designed strip was drawn for a smaller screen font: a caption that wraps into more
    // lines than the strip holds makes it taller, so that no line of it is cut.
    int deficit = 0;
    for (int c = 0; c < n; ++c) {
        QLabel* lab = MasLab[c];
        // Visibility is asked relative to this grid, so captions are measured even before the
        // window is shown, while those of hidden columns are left out. A label 17 high whose text
        // needs 39 gives a deficit of 22.
        if (lab->isVisibleTo(this) && !lab->text().isEmpty())
            deficit = std::max(deficit, lab->heightForWidth(lab->width()) - lab->height());
    }
    if (deficit > 0 && lw >= 0) {
        TopPanel->setFixedHeight(TopPanel->height() + deficit);
        // Runs again because the labels take their height from the strip. They are now taller by
        // the largest deficit at the same widths, so the second pass finds nothing lacking and the
        // recursion ends.
        AlignCaptions();
    }
}

// Takes a point in this widget's coordinates and returns as soon as the menu is open; the choice
// arrives later through the actions. A menu left from an earlier call is discarded first.
void TXSGridPro::ShowPopupMenu(int x, int y)
{
    if (fColsMenu)
        fColsMenu->deleteLater();
    fColsMenu = new QMenu(this);
    fColsMenu->setAttribute(Qt::WA_DeleteOnClose);
    for (int c = 0; c < ColCount(); ++c) {
        // A column without a caption is listed by its number counted from zero, so the third one
        // reads "Column 2".
        QAction* a = fColsMenu->addAction(c < fCaptions.size() ? fCaptions[c] : QStringLiteral("Column %1").arg(c));
        a->setCheckable(true);
        a->setChecked(MasColA[c]->Visible());
        // The column is looked up again when the item is chosen, since the column count may have
        // shrunk while the menu was open.
        connect(a, &QAction::triggered, this, [this, c, a] {
            // The item's check mark has already flipped: it now says what the column becomes.
            if (TColAttr* attr = ColAttr(c))
                attr->SetVisible(a->isChecked());
        });
    }
    fColsMenu->popup(mapToGlobal(QPoint(x, y)));
}

// Serves two kinds of watched objects: a left release on a caption label becomes CaptionClick, and
// a right press on the grid's viewport opens the column menu if fColsMenuOnMouse is set. Neither
// event is swallowed here; both go on to the base class.
bool TXSGridPro::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (auto* lab = qobject_cast<QLabel*>(watched); lab && me->button() == Qt::LeftButton && fEnabled) {
            const QVariant tag = lab->property("tag");
            if (tag.isValid())
                emit CaptionClick(this, tag.toInt());
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == Grid->viewport() && fColsMenuOnMouse) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::RightButton) {
            // ShowPopupMenu maps from this frame, so the viewport's point is first turned into the
            // frame's coordinates; otherwise the menu would open too high by the caption strip.
            const QPoint p = Grid->viewport()->mapTo(this, me->position().toPoint());
            ShowPopupMenu(p.x(), p.y());
        }
    }
    return QFrame::eventFilter(watched, event);
}

// True if some ctMark column holds exactly "1" in this row; the text is not trimmed, so " 1" does
// not count. PaintCell asks this for each cell it draws by default, so the cost grows with the
// number of columns.
bool TXSGridPro::RowMarked(int row) const
{
    for (const auto& a : MasColA)
        if (a->ColType() == ctMark && fCells->Cell(a->ColIndex(), row) == QLatin1String("1"))
            return true;
    return false;
}

// Paints one cell in layers: ground colour, text or picture, raised edges, the current-cell
// underline, and last the DrawCell signal. Without default drawing, or for a column with no
// attributes, the ground and text are skipped and the rest still happens.
void TXSGridPro::PaintCell(QPainter& p, int col, int row, const QRect& rect, TGridDrawState state)
{
    const bool fixed = (state & gdFixed) != 0;
    const TColAttr* attr = ColAttr(col);
    const bool current = (state & gdFocused) != 0;
    const bool inCurrentRow = Grid->RowSelect() && row == Grid->Row() && !fixed;
    if (fDefaultDrawing && attr) {
        const QString text = fCells->Cell(col, row);
        const int W = rect.width();
        // 1-6: the cell's colour.
        TColor colour = fGridColor;
        // From here to the fill each rule that applies overrides the one before: band, mark, fixed
        // or selected, the cell's own colour, then the numeric conditions. An interval of 3 by
        // rows colours rows 0, 3, 6; the test for at least 1 keeps the remainder from dividing by
        // zero.
        if (fBGLine.DoIt && fBGLine.Interval >= 1 && ((fBGLine.Row ? row : col) % fBGLine.Interval) == 0)
            colour = fBGLine.Color;
        if (RowMarked(row))
            colour = fMarkColor;
        if (fixed) {
            colour = fFixedColor;
            p.fillRect(rect, Qc(colour));
        } else if (fSelType == stColor && (current || inCurrentRow)) {
            colour = fSelectedColor;
        }
        if (attr->ColType() == ctColor) {
            int v;
            // The cell's number is itself the colour and hides even the selection colour; a text
            // that is no integer gives white.
            colour = CellInt(text, v) ? v : clWhite;
        }
        if (attr->ColType() == ctNumeric && attr->Conditions() && !fixed && !text.isEmpty()) {
            bool ok = false;
            // Read with the user's decimal separator. A text that is no number counts as 0 and is
            // still coloured by the bounds, while an empty cell never gets here.
            double v = QLocale().toDouble(text.trimmed(), &ok);
            if (!ok)
                v = 0;
            // Both bounds belong to the middle. With MoreValue 10 and LessValue 20, 15 takes
            // MidColor, 25 takes LessColor and 5 takes MoreColor.
            if (attr->MoreValue() <= v && v <= attr->LessValue())
                colour = attr->MidColor();
            else if (v > attr->MoreValue())
                colour = attr->LessColor();
            else if (v < attr->LessValue())
                colour = attr->MoreColor();
        }
        // 7-8: fill and text.
        const QColor fill = Qc(colour);
        p.fillRect(rect, fill);
        if (!text.isEmpty()) {
            p.setFont(attr->Font());
            // The column's font colour where it reads on the cell's colour; on a ground too dark
            // or too light for it (the current row's navy under black text) black or white.
            const QColor pen = Qc(ReadableOn(attr->FontColor(), colour));
            p.setPen(pen);
            const QFontMetrics fm(attr->Font());
            // Gives the left edge for something w wide. In a cell at 100 that is 80 wide, a text
            // of 30 with pad 1 starts at 101, 125 or 149 for left, centre and right.
            auto leftFor = [&](int w, int pad) {
                switch (attr->Alignment()) {
                case calLeft:
                    return rect.left() + pad;
                case calCenter:
                    return rect.left() + (W - w) / 2;
                case calRight:
                    return rect.left() + W - w - pad;
                }
                return rect.left();
            };
            if (attr->ColType() == ctLogical || attr->ColType() == ctColor) {
                int v;
                // Only -1, 0 and 1 have a picture or word. Other numbers draw nothing here, so in
                // a ctColor column 255 shows just as the ground colour.
                if (CellInt(text, v) && v >= -1 && v <= 1) {
                    const QPixmap& pic = v == 1 ? fPics.picTrue : (v == 0 ? fPics.picFalse : fPics.picUndef);
                    if (!pic.isNull()) {
                        // All three pictures stand where the "undefined" one would.
                        const int pw = fPics.picUndef.width();
                        const int left = attr->Alignment() == calLeft ? rect.left() : leftFor(pw, 0);
                        p.save();
                        // Combines picture and ground bit by bit: white parts let the cell's
                        // colour through and black parts stay black. The save and restore around
                        // it keep this mode from reaching the edges and the DrawCell receivers.
                        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
                        p.drawPixmap(left, rect.top(), pic);
                        p.restore();
                    } else if (fPics.ShowByWords) {
                        const QString word = v == 1 ? QStringLiteral("True")
                                                    : (v == 0 ? QStringLiteral("False") : QStringLiteral("Undef"));
                        p.drawText(leftFor(fm.horizontalAdvance(word), 1), rect.top() + 1 + fm.ascent(), word);
                    }
                }
            } else if (attr->Wrap() == wtNone) {
                // The designed widths were drawn for a narrower screen font: a text wider than
                // its cell takes a smaller size, down to the least that reads.
                // Where even that is too wide, a text takes two lines or more, a word too long for
                // the cell broken as a typesetter would.
                const QRectF room(rect.left() + 1, rect.top(), W - 1, rect.height());
                QFont font = attr->Font();
                QString shown = text;
                int flags = Qt::AlignLeft | Qt::AlignTop;
                if (fm.horizontalAdvance(text) > W - 2) {
                    const double least = std::min(kLeastReadableSize, font.pointSizeF());
                    const QRectF box(0, 0, W - 2, rect.height() - 1);
                    font = FontToFit(text, font, box, flags, least);
                    // A ctNumeric text is not wrapped, as part of a number on a line by itself
                    // would read as another value; it stays on one line at the smallest size
                    // allowed.
                    if (!TextFitsBox(text, font, box, flags) && attr->ColType() != ctNumeric) {
                        flags |= Qt::TextWordWrap;
                        // Starts again from the column's font, not the shrunken one, because over
                        // several lines a larger size may fit than on a single line.
                        font = FontToFit(text, attr->Font(), box, flags, least);
                        if (!TextFitsBox(text, font, box, flags))
                            shown = WithWordBreaks(text, QFontMetricsF(font), box.width());
                    }
                }
                p.setFont(font);
                if (flags & Qt::TextWordWrap) {
                    const int h = attr->Alignment() == calLeft ? Qt::AlignLeft
                        : attr->Alignment() == calRight        ? Qt::AlignRight
                                                               : Qt::AlignHCenter;
                    p.drawText(rect.adjusted(1, 1, -1, 0), h | Qt::AlignTop | Qt::TextWordWrap, shown);
                } else {
                    const QFontMetrics m(font);
                    p.drawText(leftFor(m.horizontalAdvance(shown), 1), rect.top() + 1 + m.ascent(), shown);
                }
                // Every cell's text is noted where a check reads whether it had its room.
                if (PaintedTextRecorded()) {
                    TPaintedText n {shown, font, room, flags, "grid", attr->ColType() == ctNumeric && !fixed};
                    n.Pen = pen;
                    n.Ground = fill;
                    // The intended size is noted only when the text was really drawn smaller than
                    // the column's font.
                    if (font.pointSizeF() < attr->Font().pointSizeF())
                        n.MeantSize = attr->Font().pointSizeF();
                    NotePaintedText(n);
                }
            } else {
                const QStringList lines = SplitCellLines(text, fm, W - 2, attr->Wrap());
                const int lh = fm.height();
                const int need = static_cast<int>(lines.size()) * lh;
                const int rh = Grid->RowHeight(row);
                // Makes the row taller but never lower; CellWritten and AlignCaptions do the
                // resetting. Three lines of 16 need 48, so a row of 20 becomes 50, and at the next
                // paint 48 no longer exceeds the limit, so the height settles.
                if (fRowAutoHeight && !fixed && need > (attr->Alignment() == calRight ? rh : rh + 2))
                    Grid->SetRowHeight(row, need + 2);
                for (int i = 0; i < lines.size(); ++i) {
                    // Text drawn at a point stands on its baseline, hence the ascent added to the
                    // top of line i.
                    p.drawText(
                        leftFor(fm.horizontalAdvance(lines[i]), 1), rect.top() + 1 + i * lh + fm.ascent(), lines[i]);
                    // A line below the row's bottom is cut; one wider than the cell, a word too long for it.
                    const double top = rect.top() + 1 + i * lh;
                    if (PaintedTextRecorded()) {
                        // The room noted is cut at the row's bottom: a line of 16 with 10 left is
                        // noted as 10 high, and one wholly below as 0. The 1 is added because the
                        // bottom of a QRect is its last pixel row.
                        TPaintedText n {lines[i], attr->Font(),
                            QRectF(rect.left() + 1, top, W - 1,
                                std::max(0.0, std::min<double>(lh, rect.bottom() + 1 - top))),
                            Qt::AlignLeft | Qt::AlignTop, "grid"};
                        n.Pen = pen;
                        n.Ground = fill;
                        NotePaintedText(n);
                    }
                }
            }
        }
    }
    // 9: raised edges of fixed cells.
    if (fixed && fCtl3D) {
        // Grey goes along the bottom and right first, then white along the left and top, so the
        // corners they share end up white.
        p.setPen(Qc(clGray));
        p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        p.drawLine(rect.right(), rect.bottom(), rect.right(), rect.top());
        p.setPen(Qt::white);
        p.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
        p.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    }
    // 10: the current cell (or row) underlined.
    if (fSelType == stLine && !fixed && (current || inCurrentRow)) {
        // The underline is the mark of stLine; stColor has already shown the selection through the
        // ground colour. It lies one pixel above the cell's last row.
        p.setPen(Qc(fSelectedColor));
        p.drawLine(rect.left() + 1, rect.bottom() - 1, rect.right() - 1, rect.bottom() - 1);
    }
    // Sent last so that a receiver draws over the finished cell. The painter is live only during
    // this paint, so the receiver must use it before returning.
    emit DrawCell(this, col, row, rect, state, &p);
}

QString TXSGridPro::ResolveIniPath() const
{
    QString name = fINI.IniFileName;
    // A leading backslash means the program's own folder: "\grid.ini" becomes grid.ini beside the
    // executable. Any other name is used as given.
    if (name.startsWith(u'\\'))
        return QDir(QCoreApplication::applicationDirPath()).filePath(name.mid(1));
    return name;
}

bool TXSGridPro::Save()
{
    // No file name means that nothing is to be stored, which counts as success.
    if (fINI.IniFileName.isEmpty())
        return true;
    TIniFile ini(ResolveIniPath());
    const QString& s = fINI.Section;
    bool ok = true;
    for (int c = 0; c < ColCount(); ++c) {
        const TColAttr* a = MasColA[c].get();
        // A hidden column stores its remembered width, not the negative one that hides it. The
        // write stands before "&& ok" so that it still runs after an earlier one has failed; the
        // result tells whether all succeeded.
        ok = ini.WriteInteger(
                 s, QStringLiteral("ColWidth_%1").arg(c), a->Visible() ? Grid->ColWidth(c) : a->fColWidth) &&
            ok;
        if (fINI.ColsVisible)
            ok = ini.WriteInteger(s, QStringLiteral("ColVisible_%1").arg(c), a->Visible() ? 1 : 0) && ok;
    }
    if (fINI.TopRow)
        ok = ini.WriteInteger(s, QStringLiteral("TopRow"), TopRow()) && ok;
    if (fINI.Row)
        ok = ini.WriteInteger(s, QStringLiteral("Row"), Row()) && ok;
    if (fINI.LeftCol)
        ok = ini.WriteInteger(s, QStringLiteral("LeftCol"), LeftCol()) && ok;
    if (fINI.Col)
        ok = ini.WriteInteger(s, QStringLiteral("Col"), Col()) && ok;
    return ok;
}

void TXSGridPro::Load()
{
    if (fINI.IniFileName.isEmpty())
        return;
    const TIniFile ini(ResolveIniPath());
    const QString& s = fINI.Section;
    for (int c = 0; c < ColCount(); ++c) {
        TColAttr* a = MasColA[c].get();
        // -100 stands for a missing key, in which case the column keeps its present width.
        const int w = ini.ReadInteger(s, QStringLiteral("ColWidth_%1").arg(c), -100);
        if (w != -100) {
            // A hidden column keeps the width for when it is shown again.
            if (a->Visible())
                SetColWidths(c, w);
            else
                a->fColWidth = w;
        }
        // Comes after the width: for a stored width of 80 and visibility 0, the column is first
        // set to 80, and hiding it then remembers 80. Without a stored value the column is shown.
        if (fINI.ColsVisible)
            a->SetVisible(ini.ReadBool(s, QStringLiteral("ColVisible_%1").arg(c), true));
    }
    // Stored positions beyond the grid as it now is are clamped to it.
    if (fINI.TopRow)
        SetTopRow(ini.ReadInteger(s, QStringLiteral("TopRow"), FixedRows()));
    // When whole rows are selected the stored column is left unread.
    if (fINI.Col && !Grid->RowSelect())
        SetCol(ini.ReadInteger(s, QStringLiteral("Col"), FixedCols()));
    if (fINI.Row)
        SetRow(ini.ReadInteger(s, QStringLiteral("Row"), 0));
    if (fINI.LeftCol)
        SetLeftCol(ini.ReadInteger(s, QStringLiteral("LeftCol"), 0));
}
