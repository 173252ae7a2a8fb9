#pragma once
// What the settings dialog asks of the raster and vector underlays: their
// settings and file lists as the underlays hold them, and the operations that
// act on them at once. The underlays register the implementation; until they
// do, the stand-in lists no files, keeps the values it is given for the
// session and refuses every file operation, so that the dialog's pages still
// open and save.
//
// User-interface thread only.

#include "platform/core/Color.h"

#include <QList>
#include <QString>

class QWidget;

// One vector drawing file of the user.
struct TVectFileInfo
{
    int Id = -1;
    QString Path;
    double Scale = 1;
    int XOffset = 0;
    int YOffset = 0;
};

// One layer of the open vector drawing.
struct TVectLayerInfo
{
    QString Name;
    TColor Color = 0;
    bool Frozen = false;
    bool IsPlotting = true;
    bool Visible = true;
};

// The raster underlay's grid.
struct TRasterGridInfo
{
    int Cols = 1;
    int Rows = 1;
    int CellWidth = 200;
    int CellHeight = 200;
    bool GridVisible = false;
    bool Visible = false;
    bool Numbers = false;
    TColor LineColor = 0;
    int YOffset = 0;
    int XOffset = 0;
};

// One raster file of the underlay grid.
struct TRasterFileInfo
{
    int Id = -1;
    QString Path;
    int Col = 0; // from 0
    int Row = 0; // from 0
    int X = 0;
    int Y = 0;
    double Scale = 1;
    bool Visible = true;
};

class IUnderlaySettings
{
public:
    virtual ~IUnderlaySettings() = default;
    static IUnderlaySettings& NotRegistered();

    // Vector underlay.
    virtual QList<TVectFileInfo> VectorFiles() = 0;
    virtual int ActiveVectorFile() = 0; // -1 none
    virtual bool VectorVisible() = 0;
    virtual void SetVectorVisible(bool visible) = 0;
    // Makes the file current and opens its drawing; -1 leaves no file current.
    virtual void SetActiveVectorFile(int id) = 0;
    // The layers of the open drawing, and a change of one of them (not stored).
    virtual QList<TVectLayerInfo> VectorLayers() = 0;
    virtual void SetVectorLayer(int index, const TVectLayerInfo& layer) = 0;
    // Server operations on the user's files: the new file's id (-1 refused), and success.
    virtual int AddVectorFile(const QString& path, double scale, int xOffset, int yOffset) = 0;
    virtual bool EditVectorFile(int id, double scale, int xOffset, int yOffset) = 0;
    virtual bool DeleteVectorFile(int id) = 0;
    // Reads the file list from the server again, the current file staying current.
    virtual void ReloadVectorFiles() = 0;

    // Raster underlay.
    virtual TRasterGridInfo RasterGrid() = 0;
    // Takes the grid's values and stores them on the server.
    virtual void SetRasterGrid(const TRasterGridInfo& grid) = 0;
    virtual QList<TRasterFileInfo> RasterFiles() = 0;
    // Server operations on the raster files: one file (false when refused), and all of them.
    virtual bool DeleteRasterFile(int id) = 0;
    virtual void DeleteAllRasterFiles() = 0;
    // A new file and a changed one, as the raster file dialog gives them: false when the server
    // did not keep the row, and then nothing is kept.
    virtual bool AddRasterFile(const TRasterFileInfo& file) = 0;
    virtual bool EditRasterFile(const TRasterFileInfo& file) = 0;
    // The cell takes the size of the file of that id (times its scale when useScale) and the
    // grid is stored; false (the cell as it was) when the file is unknown or the write failed.
    virtual bool FitRasterCellToFile(int id, bool useScale) = 0;
    // Every file's scale fits a cell of that size, each file stored; a file the server did not
    // take keeps its scale.
    virtual void FitRasterScalesToCell(int cellWidth, int cellHeight) = 0;
    // The window that assigns files to cells by hand, modal over owner.
    virtual void AssignRasterFiles(QWidget* owner) = 0;
    // "Загрузить": the user's default underlay from the server; "Сохранить": the current one
    // becomes the default.
    virtual void LoadDefaultRaster() = 0;
    virtual void SaveDefaultRaster() = 0;
};
