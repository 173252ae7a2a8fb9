#pragma once
// The raster underlay: scanned sheets and other images (BMP, JPEG, enhanced metafiles) laid
// under the scheme in the cells of a regular grid. The grid has an origin, a number of columns
// and rows and a cell size in scheme units; each file sits in one cell with an offset and a
// scale and is drawn clipped to its cell. The grid and the file list are the user's and live
// on the server; the images are read from the client's disk when painted.
//
// Painting reads only what the window shows: bitmap rows from a read-only mapping of the file,
// JPEG through clipped and scaled decoding, and keeps the last pieces on screen in a small
// cache of scaled tiles (platform/raster), so that scrolling over a large sheet stays smooth.
//
// User-interface thread only.

#include "platform/core/Color.h"
#include "platform/raster/RasterImage.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

class QPainter;
class TSchemForm;
struct TBgndGrid;

struct TBgndFile
{
    int ImgWidth = 0;
    int ImgHeight = 0;
    TBgndGrid* Grid = nullptr;
    double Scale = 1.0; // scheme units per image pixel
    int Id = 0;
    QString FilePath;
    int FileCol = 0;
    int FileRow = 0;
    double Xo = 0; // offset of the image in its cell, scheme units
    double Yo = 0;
    bool IsVisible = true;
    quint8 Kind = 0; // 0 JPEG, 1 BMP, 2 EMF

    // The path, and the kind from its extension (any other extension keeps the kind).
    void SetPath(const QString& path);
    // The image size from the file's header; kept as it was when the file cannot be read.
    void ReadImageSize();
    // Writes the file's row; false (and logged) when the server refused it.
    bool SaveToBase();
    // Scale := the smaller of cellWidth / ImgWidth and cellHeight / ImgHeight; nothing for a
    // file whose size was not read.
    void FitScaleToCell(double cellWidth, double cellHeight);
};

// Where one file lands on the window: its cell, its whole image, and the part drawn (cell,
// image and clip rectangle in common), all in window pixels.
struct TBgndFilePlace
{
    QRect Cell;
    QRect Image;
    QRect Drawn;
};

struct TBgndGrid
{
    int ViewScale = 100;
    bool EditMode = false;
    int MenuCol = 0;
    int MenuRow = 0;
    QList<TBgndFile> Files;
    int dX = 0;
    int dY = 0;
    int GridCols = 0;
    int GridRows = 0;
    int Width = 1;
    int Height = 1;
    bool isVisibleGrid = false;
    bool isVisibleBgnd = false;
    bool isVisibleNumbers = false;
    TColor GridColor = 0;
    int EditIndex = -1;
    QPointer<TSchemForm> Form;

    // -- the server ----------------------------------------------------------------------
    void LoadFromBase();
    void LoadFiles();
    bool SaveToBase();
    void SetParams(int dX, int dY, int gridCols, int gridRows, int width, int height, bool visibleGrid,
        bool visibleBgnd, bool visibleNumbers, TColor gridColor);
    // A new file; false (logged) when the server did not keep it, and then it is not added.
    bool AddFile(const QString& path, int col, int row, int xo, int yo, double scale, bool visible);
    // Rewrites the file of that id; false when the id is not in Files or the server did not
    // keep the change (logged), and then nothing changes in memory.
    bool EditFile(int id, const QString& path, int col, int row, int xo, int yo, double scale, bool visible);
    void DeleteFile(int id);
    void DeleteAllFiles();
    void SaveFiles();

    // -- the list ------------------------------------------------------------------------
    int FileCount() const { return int(Files.size()); }
    int IndexOfFile(int id) const;
    bool IsCellTaken(int id, int col, int row) const;
    int FindVisibleFile(int col, int row) const;
    void SetScale(int viewScale) { ViewScale = viewScale; }
    void FitCellToFile(int index, bool useScale);
    void FreePalette();

    // -- painting ------------------------------------------------------------------------
    void Paint(int viewScale, QPainter& cnv, const QRect& clipRect, int horzPos, int vertPos);
    // The pre-check without reading the file: some of the file's image lies inside its cell
    // and the repainted rectangle.
    bool GetPaintRect(const TBgndFile& f, const QRect& clipRect, int horzPos, int vertPos) const;
    // Where the file lands; an empty Drawn when nothing of it is drawn.
    TBgndFilePlace FilePlace(const TBgndFile& f, const QRect& clipRect, int horzPos, int vertPos) const;
    // The cell under a window point (column, row), as a press in underlay editing takes it.
    QPoint CellAt(int horzPos, int vertPos, int x, int y) const;

    // -- underlay editing ----------------------------------------------------------------
    void EditCellAt(TSchemForm* form, int x, int y);
    void SetEditMode(bool value);
    void EndEdit() { SetEditMode(false); }
    void ShowEditPanel();
    void SyncEditPanel();
    TBgndFile* EditedFile();

    // The tiles of the images as last painted.
    TRasterTiles Tiles;

private:
    void PaintFile(TBgndFile& f, QPainter& cnv, const QRect& clipRect, int horzPos, int vertPos);
    void PaintLines(QPainter& cnv, const QRect& clipRect, int horzPos, int vertPos) const;
};

extern TBgndGrid BgndGrid;

// An entry of the message log (an error entry), also written to the program's log.
void LogRasterMessage(const QString& text);

// What the scheme window's host hands over in underlay editing.
void PaintRasterUnderlay(TSchemForm& form, QPainter& cnv);
void RasterUnderlayPress(TSchemForm& form, bool left, int x, int y);
void RasterUnderlayDrag(TSchemForm& form, float dX, float dY);
void RasterUnderlayRelease(TSchemForm& form);
bool RasterUnderlayWheelScale(TSchemForm& form, int direction);
