/*
 * Keeps a raster underlay made of image files placed in the cells of a grid, stores both on the
 * server, paints them beneath the scheme and lets the user move and scale one file. Loading and
 * saving go through one shared dataset, and the in-memory list follows what the server accepted.
 * Painting first sets the display scale that the geometry helpers read, then draws the files in
 * list order and the grid lines and numbers over them. Editing picks a file by the clicked cell
 * and keeps its offsets and scale in step with the panel's sliders. The free functions at the end
 * pass a scheme window's events to the single global grid.
 */
#include "scheme/view/BgndGrid.h"

#include "platform/core/Rounding.h"
#include "platform/remote/ClientDataSet.h"
#include "scheme/view/RasterCalls.h"
#include "scheme/view/SchemForm.h"
#include "shell/ClientDataModul.h"
#include "shell/MsgForm.h"

#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QtDebug>

#include <algorithm>
#include <climits>
#include <cmath>

// One grid serves whichever scheme window calls the hooks below; its Form member is the window
// whose edit panel is in use.
TBgndGrid BgndGrid;

namespace {

constexpr double kMinNumberedCell = 8; // pixels

// A window pixel of a place computed from the server's values: any value, however far, stays
// well inside the range where rectangles and their sums hold.
int Px(double v)
{
    // 2^28 leaves room for arithmetic on results: the difference of two such values is at most
    // 2^29, well under the int limit of 2^31.
    constexpr double kFar = 1 << 28;
    // NaN is caught first because std::clamp would hand it back unchanged, and it has no integer
    // to round to.
    return RoundHalfEven(std::isnan(v) ? 0.0 : std::clamp(v, -kFar, kFar));
}

// A bar's end from whole numbers that may lie at the ends of their range.
int BarEnd(qint64 v)
{
    // Callers must widen to 64 bits before they subtract; clamping cannot repair a difference that
    // has already overflowed as an int.
    return int(std::clamp<qint64>(v, INT_MIN, INT_MAX));
}

double Frac(double v)
{
    // The sign is kept, so -2.25 gives -0.25. PaintLines calls this only when the scroll position
    // is past the grid's origin, where the argument is positive.
    return v - std::trunc(v);
}

// A rectangle given by its edges, the right and bottom ones outside it.
QRect Edges(int l, int t, int r, int b)
{
    // QRect takes a width and a height here, and its own right() is one less than r. Crossed edges
    // give a zero size, so such a rectangle counts as empty in intersections.
    return QRect(l, t, std::max(0, r - l), std::max(0, b - t));
}

// The values a file takes from the dialogs, with its kind and size from the path.
void Assign(TBgndFile& f, const QString& path, int col, int row, int xo, int yo, double scale, bool vis)
{
    // The path goes first because it sets Kind, which ReadImageSize at the end needs to choose the
    // reader.
    f.SetPath(path);
    f.FileCol = col;
    f.FileRow = row;
    f.Xo = xo;
    f.Yo = yo;
    f.Scale = scale;
    f.IsVisible = vis;
    // If the image cannot be read, the file keeps its earlier size and the failure is only logged;
    // the other values stay assigned.
    f.ReadImageSize();
}

// The grid parameters and the file rows share this one dataset. Each user closes it, makes the
// server call that prepares its content, opens it and closes it again, so two such sequences must
// not be nested.
TClientDataSet& Dop()
{
    return *RequireDataModule()->cdsDop;
}

// The seven fields of a file row, as the server keeps them (whole offsets).
void WriteFileRow(TClientDataSet& ds, const QString& path, int col, int row, int xo, int yo, double scale, bool vis)
{
    // Needs an open dataset with a current row; StoreFileRow checks for an empty one first.
    // Posting only completes the local edit, and the caller still has to apply it.
    ds.Edit();
    ds.FieldByName(QStringLiteral("FilePath"))->SetAsString(path);
    ds.FieldByName(QStringLiteral("FileCol"))->SetAsInteger(col);
    ds.FieldByName(QStringLiteral("FileRow"))->SetAsInteger(row);
    ds.FieldByName(QStringLiteral("Xo"))->SetAsInteger(xo);
    ds.FieldByName(QStringLiteral("Yo"))->SetAsInteger(yo);
    ds.FieldByName(QStringLiteral("Scale"))->SetAsFloat(scale);
    ds.FieldByName(QStringLiteral("IsVisible"))->SetAsBoolean(vis);
    ds.Post();
}

// Prepares the row of the file (op 1) or a new one (op 2, id comes back), writes it and
// applies; true when the server kept it.
bool StoreFileRow(int& id, int op, const QString& path, int col, int row, int xo, int yo, double scale, bool vis)
{
    // Closing first drops whatever an earlier use left open, so that Open below fetches the row
    // prepared by this call.
    TClientDataSet& ds = Dop();
    ds.Close();
    // For op 2 the new id arrives through the reference, even if writing the row fails afterwards;
    // AddFile relies on that to remove the row.
    RasterCalls::UserBgndFiles(id, op);
    ds.Open();
    bool ok = !ds.IsEmpty();
    if (ok) {
        WriteFileRow(ds, path, col, row, xo, yo, scale, vis);
        // The result is a count of errors, so zero or less means that the row was accepted.
        ok = ds.ApplyUpdates(-1) <= 0;
    }
    ds.Close();
    return ok;
}

} // namespace

// The text goes to the program's log in any case, and to the message window only when one exists.
void LogRasterMessage(const QString& text)
{
    qWarning().noquote() << text;
    if (MsgForm)
        MsgForm->AddMsg(text, QString(), QString(), QStringLiteral("2"), false);
}

// ---------------------------------------------------------------------------------------
// One file

void TBgndFile::SetPath(const QString& path)
{
    FilePath = path;
    TRasterKind k;
    // A path of an unrecognised kind leaves Kind as it was; k is read only after the lookup has
    // succeeded.
    if (RasterKindOfPath(path, k))
        Kind = quint8(k);
}

// Relies on FilePath and Kind being set already. ImgWidth and ImgHeight change only on success, so
// a failed read keeps the previous size.
void TBgndFile::ReadImageSize()
{
    QSize size;
    const TRasterResult r = ReadRasterSize(FilePath, TRasterKind(Kind), size);
    if (r == TRasterResult::Ok) {
        ImgWidth = size.width();
        ImgHeight = size.height();
    } else if (r == TRasterResult::OpenFailed) {
        LogRasterMessage(Kind == quint8(TRasterKind::Bmp)
                ? QStringLiteral("Ошибка открытия файла растровой подложки") + FilePath
                : QStringLiteral("Ошибка открытия файла растровой подложки ") + FilePath);
    } else {
        LogRasterMessage(QStringLiteral("Ошибка чтения файла растровой подложки ") + FilePath);
    }
}

bool TBgndFile::SaveToBase()
{
    // A copy is passed because StoreFileRow takes the id by reference, while the file's own Id
    // must not change.
    int id = Id;
    // Dragging can leave fractional offsets, but the server keeps whole ones. Only the values sent
    // are rounded; Xo and Yo in memory stay as they are.
    const bool ok =
        StoreFileRow(id, 1, FilePath, FileCol, FileRow, RoundHalfEven(Xo), RoundHalfEven(Yo), Scale, IsVisible);
    if (!ok)
        LogRasterMessage(QStringLiteral("Ошибка редактирования файла растровой подложки в базе!"));
    return ok;
}

void TBgndFile::FitScaleToCell(double cellWidth, double cellHeight)
{
    // A size that is not positive would make the divisions below meaningless, so the scale is left
    // alone.
    if (ImgWidth <= 0 || ImgHeight <= 0)
        return;
    // The smaller ratio fits the whole image without distortion: an 800 by 400 image in a 400 by
    // 300 cell has ratios 0.5 and 0.75, takes 0.5 and covers 400 by 200.
    Scale = std::min(cellWidth / ImgWidth, cellHeight / ImgHeight);
}

// ---------------------------------------------------------------------------------------
// The grid and its files on the server

void TBgndGrid::LoadFromBase()
{
    TClientDataSet& ds = Dop();
    ds.Close();
    RasterCalls::UserBgnd(0);
    ds.Open();
    // When the server returns no row, the parameters in memory stay as they are, and the files are
    // still loaded below.
    if (!ds.IsEmpty()) {
        auto i = [&](const char* name) { return ds.FieldByName(QLatin1String(name))->AsInteger(); };
        auto b = [&](const char* name) { return ds.FieldByName(QLatin1String(name))->AsBoolean(); };
        dX = i("dX");
        dY = i("dY");
        GridCols = i("GridCols");
        GridRows = i("GridRows");
        // A stored size of 0 becomes 1, since Paint draws nothing for a zero-sized cell.
        Width = i("Width") == 0 ? 1 : i("Width");
        Height = i("Height") == 0 ? 1 : i("Height");
        isVisibleGrid = b("isVisibleGrid");
        isVisibleBgnd = b("isVisibleBgnd");
        isVisibleNumbers = b("isVisibleNumbers");
        GridColor = TColor(i("GridColor"));
    }
    ds.Close();
    // Editing ends before the list is replaced, because the panel shows values of a file in the
    // old list.
    SetEditMode(false);
    LoadFiles();
}

// Replaces the whole list, so pointers and indexes taken from Files earlier no longer hold.
void TBgndGrid::LoadFiles()
{
    TClientDataSet& ds = Dop();
    ds.Close();
    int none = 0;
    RasterCalls::UserBgndFiles(none, 0);
    ds.Open();
    // Rows are collected aside and assigned only after the dataset is closed; an exception while
    // reading them leaves the old list in place.
    QList<TBgndFile> files;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        TBgndFile f;
        f.SetPath(ds.FieldByName(QStringLiteral("FilePath"))->AsString());
        f.Id = ds.FieldByName(QStringLiteral("Id"))->AsInteger();
        f.FileCol = ds.FieldByName(QStringLiteral("FileCol"))->AsInteger();
        f.FileRow = ds.FieldByName(QStringLiteral("FileRow"))->AsInteger();
        f.Xo = ds.FieldByName(QStringLiteral("Xo"))->AsInteger();
        f.Yo = ds.FieldByName(QStringLiteral("Yo"))->AsInteger();
        f.Scale = ds.FieldByName(QStringLiteral("Scale"))->AsFloat();
        f.IsVisible = ds.FieldByName(QStringLiteral("IsVisible"))->AsBoolean();
        f.Grid = this;
        files.append(f);
    }
    ds.Close();
    Files = files;
    // Keeps the index inside the new list: 4 with three files becomes 2, and an empty list gives
    // -1, which EditedFile treats as no file.
    EditIndex = std::min(EditIndex, FileCount() - 1);
    Tiles.Clear();
    // Sizes come from the image files and not from the server row. An unreadable file stays in the
    // list and is logged.
    for (TBgndFile& f : Files)
        f.ReadImageSize();
}

// The current row is fetched again, overwritten with the values in memory and applied. Having no
// row to edit counts as a failure, just like a rejected update.
bool TBgndGrid::SaveToBase()
{
    TClientDataSet& ds = Dop();
    ds.Close();
    RasterCalls::UserBgnd(0);
    ds.Open();
    bool ok = !ds.IsEmpty();
    if (ok) {
        ds.Edit();
        auto setI = [&](const char* name, int v) { ds.FieldByName(QLatin1String(name))->SetAsInteger(v); };
        auto setB = [&](const char* name, bool v) { ds.FieldByName(QLatin1String(name))->SetAsBoolean(v); };
        setI("dX", dX);
        setI("dY", dY);
        setI("GridCols", GridCols);
        setI("GridRows", GridRows);
        setI("Width", Width);
        setI("Height", Height);
        setB("isVisibleGrid", isVisibleGrid);
        setB("isVisibleBgnd", isVisibleBgnd);
        setB("isVisibleNumbers", isVisibleNumbers);
        setI("GridColor", int(GridColor));
        ds.Post();
        ok = ds.ApplyUpdates(-1) <= 0;
    }
    ds.Close();
    if (!ok)
        LogRasterMessage(QStringLiteral("Ошибка записи параметров растровой подложки!"));
    return ok;
}

void TBgndGrid::SetParams(int dx, int dy, int gridCols, int gridRows, int width, int height, bool visibleGrid,
    bool visibleBgnd, bool visibleNumbers, TColor gridColor)
{
    dX = dx;
    dY = dy;
    GridCols = gridCols;
    GridRows = gridRows;
    Width = width;
    Height = height;
    isVisibleGrid = visibleGrid;
    isVisibleBgnd = visibleBgnd;
    isVisibleNumbers = visibleNumbers;
    GridColor = gridColor;
    // The new values already apply in memory at this point; a failed write is logged by SaveToBase
    // and does not restore the old ones.
    SaveToBase();
}

// The server is written first, and the file joins the list only once its row is stored, so each
// file added here has a server id.
bool TBgndGrid::AddFile(const QString& path, int col, int row, int xo, int yo, double scale, bool visible)
{
    int id = 0;
    if (!StoreFileRow(id, 2, path, col, row, xo, yo, scale, visible)) {
        LogRasterMessage(QStringLiteral("Ошибка добавления нового файла растровой подложки в базу!"));
        // The empty row the server made for it goes again.
        if (id > 0) {
            // The clean-up is a server call that may fail as well; its exception is caught so that
            // the caller still gets a plain false.
            try {
                RasterCalls::UserBgndFiles(id, 3);
            } catch (const std::exception& e) {
                qWarning("Raster underlay: the unwritten file row %d stays on the server: %s", id, e.what());
            }
        }
        return false;
    }
    TBgndFile f;
    f.Id = id;
    f.Grid = this;
    Assign(f, path, col, row, xo, yo, scale, visible);
    Files.append(f);
    return true;
}

// Memory changes only after the server has accepted the row. The result is also false when the id
// is not in the list, even though the row was written by then.
bool TBgndGrid::EditFile(int id, const QString& path, int col, int row, int xo, int yo, double scale, bool visible)
{
    int ref = id;
    if (!StoreFileRow(ref, 1, path, col, row, xo, yo, scale, visible)) {
        LogRasterMessage(QStringLiteral("Ошибка редактирования файла растровой подложки в базе!"));
        return false;
    }
    const int i = IndexOfFile(id);
    if (i < 0)
        return false;
    TBgndFile& f = Files[i];
    // Tiles are kept by path, so the old path has to be forgotten before Assign overwrites it.
    if (f.FilePath != path)
        Tiles.Forget(f.FilePath);
    Assign(f, path, col, row, xo, yo, scale, visible);
    return true;
}

// The server call comes first; if it throws, the list is untouched.
void TBgndGrid::DeleteFile(int id)
{
    int ref = id;
    RasterCalls::UserBgndFiles(ref, 3);
    const int i = IndexOfFile(id);
    if (i < 0)
        return;
    // Removal shifts the later files down by one, so EditIndex must follow: with file 5 being
    // edited, deleting file 2 makes it 4.
    Files.removeAt(i);
    // The file being edited keeps its place in the list.
    if (EditIndex == i)
        EndEdit(), EditIndex = -1;
    else if (EditIndex > i)
        --EditIndex;
}

void TBgndGrid::DeleteAllFiles()
{
    int none = 0;
    RasterCalls::UserBgndFiles(none, 6);
    Files.clear();
    EndEdit();
    EditIndex = -1;
    Tiles.Clear();
}

void TBgndGrid::SaveFiles()
{
    // A failed file does not stop the rest; SaveToBase logs each failure itself.
    for (TBgndFile& f : Files)
        f.SaveToBase();
}

// Gives a position in Files, which holds only until the list changes, or -1 for an unknown id.
int TBgndGrid::IndexOfFile(int id) const
{
    for (int i = 0; i < FileCount(); ++i)
        if (Files[i].Id == id)
            return i;
    return -1;
}

bool TBgndGrid::IsCellTaken(int id, int col, int row) const
{
    // The file with the given id is left out, so a file being edited does not conflict with its
    // own cell. Hidden files do count here, unlike in FindVisibleFile.
    return std::any_of(Files.cbegin(), Files.cend(),
        [&](const TBgndFile& f) { return f.Id != id && f.FileCol == col && f.FileRow == row; });
}

int TBgndGrid::FindVisibleFile(int col, int row) const
{
    for (int i = 0; i < FileCount(); ++i)
        if (Files[i].IsVisible && Files[i].FileCol == col && Files[i].FileRow == row)
            return i;
    return -1;
}

// Changes the cell size in memory only. With useScale, a 640 by 480 image at scale 0.5 gives a 320
// by 240 cell; without it, 640 by 480.
void TBgndGrid::FitCellToFile(int index, bool useScale)
{
    if (index < 0 || index >= FileCount())
        return;
    const TBgndFile& f = Files[index];
    const double k = useScale ? f.Scale : 1.0;
    Width = RoundHalfEven(k * f.ImgWidth);
    Height = RoundHalfEven(k * f.ImgHeight);
}

void TBgndGrid::FreePalette()
{
    Tiles.Clear();
}

// ---------------------------------------------------------------------------------------
// Painting

bool TBgndGrid::GetPaintRect(const TBgndFile& f, const QRect& clipRect, int horzPos, int vertPos) const
{
    const double s = ViewScale / 100.0;
    const double cw = Width * s, ch = Height * s;
    // An image that starts within two pixels of the cell's right or bottom edge, or beyond it, is
    // treated as not visible.
    if (f.Xo * s + 2 >= cw || f.Yo * s + 2 >= ch)
        return false;
    int l = Px(f.FileCol * cw + dX * s);
    int t = Px(f.FileRow * ch + dY * s);
    int r = Px(l + cw);
    int b = Px(t + ch);
    if (f.Xo > 0)
        l = Px(double(l) + Px(f.Xo * s));
    if (f.Yo > 0)
        t = Px(double(t) + Px(f.Yo * s));
    // Trims the cell where the image ends short of it. At 50 percent, with a cell 200 wide, Xo 20
    // and an image 100 wide at scale 1, the left edge moves by 10 and the right one by 100 - 60 =
    // 40, leaving pixels 10 to 60.
    if (Width > f.ImgWidth * f.Scale + f.Xo)
        r = Px(double(r) - Px(cw - (f.ImgWidth * f.Scale + f.Xo) * s));
    if (Height > f.ImgHeight * f.Scale + f.Yo)
        b = Px(double(b) - Px(ch - (f.ImgHeight * f.Scale + f.Yo) * s));
    return !(Edges(l, t, r, b) & clipRect.translated(horzPos, vertPos)).isEmpty();
}

// Works out the exact window rectangles. Image may reach outside its cell when the offset is
// negative or the scale is large; Drawn is what remains inside the cell and the repainted area.
TBgndFilePlace TBgndGrid::FilePlace(const TBgndFile& f, const QRect& clipRect, int horzPos, int vertPos) const
{
    const double s = ViewScale / 100.0;
    const double cw = Width * s, ch = Height * s;
    TBgndFilePlace place;
    const int l = Px(f.FileCol * cw + dX * s - horzPos);
    const int t = Px(f.FileRow * ch + dY * s - vertPos);
    place.Cell = Edges(l, t, Px(l + cw), Px(t + ch));
    const int il = Px(f.Xo * s + l);
    const int it = Px(f.Yo * s + t);
    place.Image = Edges(il, it, Px(f.ImgWidth * f.Scale * s + il), Px(f.ImgHeight * f.Scale * s + it));
    place.Drawn = place.Cell & place.Image & clipRect;
    return place;
}

void TBgndGrid::PaintFile(TBgndFile& f, QPainter& cnv, const QRect& clipRect, int horzPos, int vertPos)
{
    if (!f.IsVisible || f.FileCol >= GridCols || f.FileRow >= GridRows)
        return;
    if (!GetPaintRect(f, clipRect, horzPos, vertPos))
        return;
    const TBgndFilePlace place = FilePlace(f, clipRect, horzPos, vertPos);
    if (place.Drawn.isEmpty())
        return;
    cnv.save();
    // Intersecting keeps the clip the painter already has, and the save and restore around it stop
    // one file's clip from affecting the next.
    cnv.setClipRect(place.Drawn, Qt::IntersectClip);
    const TRasterResult r = Tiles.Paint(cnv, f.FilePath, TRasterKind(f.Kind), place.Image, place.Drawn);
    cnv.restore();
    // Cases that break out end with the file hidden, so a broken file is logged once and not at
    // every repaint.
    switch (r) {
    case TRasterResult::Ok:
    case TRasterResult::NotBmp: // nothing to draw and nothing to say; the file stays shown
        return;
    case TRasterResult::OpenFailed:
        LogRasterMessage(f.Kind == quint8(TRasterKind::Bmp)
                ? QStringLiteral("Ошибка открытия файла растровой подложки") + f.FilePath
                : QStringLiteral("Ошибка открытия файла растровой подложки ") + f.FilePath);
        break;
    case TRasterResult::ReadFailed:
        LogRasterMessage(QStringLiteral("Ошибка чтения файла растровой подложки ") + f.FilePath);
        break;
    }
    // Hidden in memory only: the next load shows it again.
    f.IsVisible = false;
}

// Expects a positive, finite cell size, which Paint checks beforehand; the loops below advance by
// it and would otherwise not end.
void TBgndGrid::PaintLines(QPainter& cnv, const QRect& clipRect, int horzPos, int vertPos) const
{
    const double s = ViewScale / 100.0;
    const double cw = Width * s, ch = Height * s;
    const double ox = dX * s, oy = dY * s;
    // The grid's right and bottom edges in window pixels. Line loops include them to close the
    // last cell, while the number loops stop before them.
    const double gr = GridCols * cw + ox - horzPos;
    const double gb = GridRows * ch + oy - vertPos;
    // The window's area up to the far edges of the repainted rectangle; the painter clips.
    const double cW = clipRect.right() + 1, cH = clipRect.bottom() + 1;
    // The first vertical line at or after the window's left edge. With the grid at 0, cells 100
    // wide and a scroll of 250, the fraction is 0.5, so the line is at 50, which is grid position
    // 300.
    const double firstX = horzPos <= ox ? ox - horzPos : (1 - Frac((horzPos - ox) / cw)) * cw;
    const double firstY = vertPos <= oy ? oy - vertPos : (1 - Frac((vertPos - oy) / ch)) * ch;
    const QColor color = ColorToQColor(GridColor);
    cnv.save();
    cnv.setCompositionMode(QPainter::CompositionMode_SourceOver);
    cnv.setPen(QPen(color, 1));
    cnv.setBrush(color);
    if (isVisibleGrid) {
        const double y0 = vertPos < oy ? oy - vertPos : 0, yEnd = std::min(cH, gb);
        for (double x = firstX; x < cW && x <= gr; x += cw)
            cnv.drawLine(RoundHalfEven(x), RoundHalfEven(y0), RoundHalfEven(x), RoundHalfEven(yEnd));
        const double x0 = horzPos < ox ? ox - horzPos : 0, xEnd = std::min(cW, gr);
        for (double y = firstY; y < cH && y <= gb; y += ch)
            cnv.drawLine(RoundHalfEven(x0), RoundHalfEven(y), RoundHalfEven(xEnd), RoundHalfEven(y));
    }
    // Numbers only in cells that can hold one: cells under a few pixels would be numbered by
    // the million at a small zoom, and none of it could be read.
    if (isVisibleNumbers && cw >= kMinNumberedCell && ch >= kMinNumberedCell) {
        QFont font = cnv.font();
        // Numbers grow with the zoom: 12 pixels at 100 percent, 6 at 50, and never below 1, as a
        // pixel size must be positive.
        font.setPixelSize(std::max(1, RoundHalfEven(12 * s)));
        cnv.setFont(font);
        cnv.setBrush(Qt::NoBrush);
        for (double x = firstX; x < cW && x < gr; x += cw)
            for (double y = firstY; y < cH && y < gb; y += ch) {
                // Rounding removes the error built up by repeated addition. A line at window x 50
                // with a scroll of 250 and cells 100 wide gives 300 / 100 + 1, so column 4.
                const int row = RoundHalfEven((vertPos + y - oy) / ch) + 1;
                const int col = RoundHalfEven((horzPos + x - ox) / cw) + 1;
                // The box is far larger than the text, so a number is not cut or wrapped by it.
                // The row is written before the column, as in the edit panel's label.
                cnv.drawText(QRect(RoundHalfEven(x + 3), RoundHalfEven(y + 3), 10000, 10000),
                    Qt::AlignLeft | Qt::AlignTop, QString::number(row) + QLatin1Char(',') + QString::number(col));
            }
    }
    cnv.restore();
}

void TBgndGrid::Paint(int viewScale, QPainter& cnv, const QRect& clipRect, int horzPos, int vertPos)
{
    if (!isVisibleBgnd || Width == 0 || Height == 0)
        return;
    // Must come before the geometry is computed: GetPaintRect, FilePlace, PaintLines and CellAt
    // all read ViewScale and not a parameter.
    SetScale(viewScale);
    const double s = ViewScale / 100.0;
    const double cw = Width * s, ch = Height * s;
    // A grid of negative cells, or one that no zoom shows, draws nothing (and never loops).
    if (!(cw > 0 && ch > 0) || !std::isfinite(cw) || !std::isfinite(ch))
        return;
    const double ox = dX * s, oy = dY * s;
    const double gr = GridCols * cw + ox - horzPos;
    const double gb = GridRows * ch + oy - vertPos;
    // Leaves early when the grid lies wholly left of or above the window, or begins beyond the
    // repainted area.
    if (gr <= 0 || gb <= 0 || horzPos + clipRect.right() + 1 <= ox || vertPos + clipRect.bottom() + 1 <= oy)
        return;
    for (int i = 0; i < FileCount(); ++i)
        PaintFile(Files[i], cnv, clipRect, horzPos, vertPos);
    PaintLines(cnv, clipRect, horzPos, vertPos);
}

// ---------------------------------------------------------------------------------------
// Underlay editing

QPoint TBgndGrid::CellAt(int horzPos, int vertPos, int x, int y) const
{
    // Uses the scale set by the last Paint, so a click is matched to the picture on screen.
    const double s = ViewScale / 100.0;
    // A cell under a pixel counts as one pixel wide.
    const qint64 w = std::max<qint64>(1, RoundHalfEven64(Width * s));
    const qint64 h = std::max<qint64>(1, RoundHalfEven64(Height * s));
    // At 50 percent, with cells 100 wide, dX 20, a scroll of 200 and a click at 35, this is (200 -
    // 10 + 35) / 50, so column 4 counting from zero.
    const qint64 col = RoundHalfEven64(horzPos - dX * s + x) / w;
    const qint64 row = RoundHalfEven64(vertPos - dY * s + y) / h;
    return {int(std::clamp<qint64>(col, INT_MIN, INT_MAX)), int(std::clamp<qint64>(row, INT_MIN, INT_MAX))};
}

void TBgndGrid::EditCellAt(TSchemForm* form, int x, int y)
{
    // Form is set first because showing the panel and switching the mode both work through it.
    Form = form;
    const QPoint cell = CellAt(form->HorzPos(), form->VertPos(), x, y);
    const int i = FindVisibleFile(cell.x(), cell.y());
    if (i == -1)
        return EndEdit();
    if (i != EditIndex || !EditMode) {
        if (EditMode)
            SetEditMode(false);
        // The index has to be set before the two calls below, as both find their file through
        // EditedFile. Clicking the file already being edited skips this block and leaves the panel
        // alone.
        EditIndex = i;
        ShowEditPanel();
        SetEditMode(true);
    }
}

// Points into Files, so it must not be kept across a change of the list. It goes by EditIndex
// alone and does not look at EditMode.
TBgndFile* TBgndGrid::EditedFile()
{
    return EditIndex >= 0 && EditIndex < FileCount() ? &Files[EditIndex] : nullptr;
}

void TBgndGrid::SetEditMode(bool value)
{
    EditMode = value;
    // With no window attached yet, as at a first load, only the flag changes.
    if (!Form)
        return;
    Form->RastrEditPanel->setVisible(value);
    Form->LayoutPanels();
    if (value)
        if (const TBgndFile* f = EditedFile())
            Form->RastrCellLabel->setText(QStringLiteral("[%1,%2]").arg(f->FileRow + 1).arg(f->FileCol + 1));
}

void TBgndGrid::ShowEditPanel()
{
    TBgndFile* f = EditedFile();
    if (!Form || !f)
        return;
    TSchemForm& w = *Form;
    auto place = [](QSlider* bar, int min, int max, int pos) {
        // Setting the range and then the value would otherwise notify the handlers with half-set
        // bars; the values are applied once, at the end of the method.
        const QSignalBlocker block(bar);
        bar->setRange(min, max);
        // The subtraction is done in double because the two ends may be too far apart for an int.
        bar->setTickInterval(RoundHalfEven((double(max) - min) / 20.0));
        bar->setValue(pos);
    };
    // The range keeps a strip of 10 units of the unscaled image inside the cell: an image 300 wide
    // in a cell 200 wide may move from -290 to 190, with ticks every 24.
    place(w.XTrackBar, BarEnd(10 - qint64(f->ImgWidth)), BarEnd(qint64(Width) - 10), RoundHalfEven(f->Xo));
    place(w.YTrackBar, BarEnd(10 - qint64(f->ImgHeight)), BarEnd(qint64(Height) - 10), RoundHalfEven(f->Yo));
    {
        const QSignalBlocker block(w.STrackBar);
        // The bar counts thousandths, so it covers scales from 0.001 to 10, and a scale of 0.25
        // stands at 250.
        w.STrackBar->setRange(1, 10000);
        w.STrackBar->setValue(RoundHalfEvenClamped(f->Scale * 1000));
    }
    // The file takes what its bars hold: an offset outside a bar's range comes to its end.
    for (int tag = 0; tag < 3; ++tag)
        w.TrackBarChange(tag);
}

void TBgndGrid::SyncEditPanel()
{
    TBgndFile* f = EditedFile();
    if (!f)
        return;
    // Bars hold whole numbers, and ShowEditPanel puts them back into the file. Restoring the exact
    // offsets lets small drags add up: 10.4 shows as 10, and another 0.4 makes 10.8. The scale is
    // not restored.
    const double xo = f->Xo, yo = f->Yo;
    ShowEditPanel();
    f->Xo = xo;
    f->Yo = yo;
}

// ---------------------------------------------------------------------------------------
// The scheme window's hooks

void PaintRasterUnderlay(TSchemForm& form, QPainter& cnv)
{
    BgndGrid.Paint(form.Scale(), cnv, form.ClipR().ToQRect(), form.HorzPos(), form.VertPos());
}

// A left press starts or ends editing; another button records the cell and then opens the menu
// with the index of the visible file there, or -1.
void RasterUnderlayPress(TSchemForm& form, bool left, int x, int y)
{
    if (left)
        return BgndGrid.EditCellAt(&form, x, y);
    const QPoint cell = BgndGrid.CellAt(form.HorzPos(), form.VertPos(), x, y);
    BgndGrid.MenuCol = cell.x();
    BgndGrid.MenuRow = cell.y();
    form.PopupRastrMenu(BgndGrid.FindVisibleFile(cell.x(), cell.y()));
}

void RasterUnderlayDrag(TSchemForm& form, float dX, float dY)
{
    TBgndFile* f = BgndGrid.EditedFile();
    if (!f)
        return;
    // The deltas are in unscaled scheme units, not window pixels, because painting multiplies Xo
    // and Yo by the display scale.
    f->Xo += dX;
    f->Yo += dY;
    // Needed before the sync, since ShowEditPanel does nothing without a window.
    BgndGrid.Form = &form;
    BgndGrid.SyncEditPanel();
}

void RasterUnderlayRelease(TSchemForm&)
{
    // The end of a drag drops the fractions gathered on the way, matching the whole offsets that
    // the server keeps. Nothing is saved here.
    if (TBgndFile* f = BgndGrid.EditedFile()) {
        f->Xo = RoundHalfEven(f->Xo);
        f->Yo = RoundHalfEven(f->Yo);
    }
}

// Returns true only when the scale was stepped. A negative direction shrinks the image and any
// other value enlarges it.
bool RasterUnderlayWheelScale(TSchemForm& form, int direction)
{
    TBgndFile* f = BgndGrid.EditedFile();
    if (!f)
        return false;
    if (direction < 0) {
        // The limit is tested before the step, so 0.105 still goes down to 0.095 and the next step
        // is refused.
        if (f->Scale <= 0.1)
            return false;
        f->Scale -= 0.01;
    } else {
        f->Scale += 0.01;
    }
    BgndGrid.Form = &form;
    BgndGrid.SyncEditPanel();
    form.RepaintAll();
    return true;
}
