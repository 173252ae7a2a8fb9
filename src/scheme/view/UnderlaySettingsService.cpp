/*
 * Carries out reads and edits of the vector and raster underlays directly on the two global
 * objects VectPodl and BgndGrid. The service class has no fields, so a result reflects those
 * globals at the moment of the call. Adding, editing or deleting a vector file turns an
 * EServerError into -1 or false and lets other exceptions through. Grid edits take a copy of the
 * values, change BgndGrid in place and then store it; the copy goes back if the store fails.
 * Visibility, layer and grid changes are followed by a repaint of the scheme windows.
 */
#include "scheme/view/UnderlaySettingsService.h"

#include "platform/core/Rounding.h"
#include "platform/remote/RemoteError.h"
#include "scheme/objects/BgndLists.h"
#include "scheme/objects/VectPodl.h"
#include "scheme/view/BgndGrid.h"
#include "scheme/view/RasterCalls.h"
#include "scheme/view/RastrFilesGrid.h"
#include "scheme/view/SchemForm.h"
#include "shell/UnderlaySettings.h"

#include <QtDebug>

namespace {

// The ten values of the grid, to put back what a refused write changed.
struct TGridValues
{
    // Of and SetRasterGrid fill this struct by position, so the order of the fields is part of the
    // contract: swapping two of the same type would still compile and would mix up their values.
    int dX, dY, Cols, Rows, Width, Height;
    bool Grid, Bgnd, Numbers;
    TColor Color;

    static TGridValues Of(const TBgndGrid& g)
    {
        return {g.dX, g.dY, g.GridCols, g.GridRows, g.Width, g.Height, g.isVisibleGrid, g.isVisibleBgnd,
            g.isVisibleNumbers, g.GridColor};
    }
    void Into(TBgndGrid& g) const
    {
        g.dX = dX;
        g.dY = dY;
        g.GridCols = Cols;
        g.GridRows = Rows;
        g.Width = Width;
        g.Height = Height;
        g.isVisibleGrid = Grid;
        g.isVisibleBgnd = Bgnd;
        g.isVisibleNumbers = Numbers;
        g.GridColor = Color;
    }
};

// Stores the grid as it now stands; a write the server refused (already reported in the
// message log) leaves the values it had before.
bool StoreGrid(const TGridValues& before)
{
    // SaveToBase reads the values already placed in BgndGrid, so the caller changes the grid first
    // and passes the copy it took before that. The repaint comes after a possible rollback, so the
    // windows show the values that were kept.
    const bool ok = BgndGrid.SaveToBase();
    if (!ok)
        before.Into(BgndGrid);
    RepaintSchemForms();
    return ok;
}

class TUnderlaySettings : public IUnderlaySettings
{
public:
    // -- vector --------------------------------------------------------------------------
    QList<TVectFileInfo> VectorFiles() override
    {
        QList<TVectFileInfo> list;
        for (const TVectFile& f : VectPodl.Files)
            list.append(TVectFileInfo {f.Id, f.Path, f.Scale, f.XOffSet, f.YOffSet});
        return list;
    }
    int ActiveVectorFile() override { return VectPodl.ActiveFileId; }
    bool VectorVisible() override { return VectPodl.Visible; }
    void SetVectorVisible(bool visible) override
    {
        VectPodl.Visible = visible;
        RepaintSchemForms();
    }
    // The choice is made in VectPodl alone and no exception is caught here, so a failure in
    // SetActiveFile skips the repaint and reaches the caller.
    void SetActiveVectorFile(int id) override
    {
        VectPodl.SetActiveFile(id);
        RepaintSchemForms();
    }
    QList<TVectLayerInfo> VectorLayers() override
    {
        QList<TLayers> layers;
        VectPodl.GetLayers(layers);
        QList<TVectLayerInfo> list;
        for (const TLayers& l : layers)
            list.append(TVectLayerInfo {l.Name, QColorToColor(l.Color), l.Frozen, l.IsPlotting, l.Visible});
        return list;
    }
    // The index is a position in the loaded image's layer list. With no image loaded, or an index
    // outside 0 to size - 1, nothing changes and nothing is repainted. The layer's Name is not
    // written, so a changed name in the argument has no effect.
    void SetVectorLayer(int index, const TVectLayerInfo& layer) override
    {
        if (!VectPodl.Image || index < 0 || index >= int(VectPodl.Image->Layers.size()))
            return;
        TCadLayer& l = VectPodl.Image->Layers[std::size_t(index)];
        l.Color = ColorToQColor(layer.Color);
        l.Frozen = layer.Frozen;
        l.IsPlotting = layer.IsPlotting;
        l.Visible = layer.Visible;
        // Comes before the repaint, so that the windows are not redrawn ahead of the invalidation.
        InvalidateUnderlayLists();
        RepaintSchemForms();
    }
    // A call the server answered with an error is a refusal, which the page reports; a lost
    // connection goes on to the program's error boundary.
    int AddVectorFile(const QString& path, double scale, int xOffset, int yOffset) override
    {
        try {
            return VectPodl.AddFile(path, scale, xOffset, yOffset);
        } catch (const EServerError& e) {
            qWarning("Vector underlay: the server refused the new file: %s", e.what());
            // The new file's id is the normal result; -1 stands for a refusal, the same number
            // that VectPodl uses for no active file.
            return -1;
        }
    }
    bool EditVectorFile(int id, double scale, int xOffset, int yOffset) override
    {
        // Storing another file's values leaves the current drawing where it is.
        const double scaleNow = VectPodl.Scale;
        const int xNow = VectPodl.XOffset, yNow = VectPodl.YOffset;
        try {
            // EditFile takes the offsets before the scale, the reverse of AddFile and of this
            // method's own parameters. The numbers convert silently, so a wrong order would not
            // stop the build.
            const bool ok = VectPodl.EditFile(id, xOffset, yOffset, scale);
            if (id != VectPodl.ActiveFileId) {
                VectPodl.Scale = scaleNow;
                VectPodl.XOffset = xNow;
                VectPodl.YOffset = yNow;
            }
            RepaintSchemForms();
            return ok;
        } catch (const EServerError& e) {
            qWarning("Vector underlay: the server refused the file's placement: %s", e.what());
            return false;
        }
    }
    bool DeleteVectorFile(int id) override
    {
        try {
            return VectPodl.DeleteFile(id);
        } catch (const EServerError& e) {
            qWarning("Vector underlay: the server refused to delete the file: %s", e.what());
            return false;
        }
    }
    void ReloadVectorFiles() override { VectPodl.LoadFiles(); }

    // -- raster --------------------------------------------------------------------------
    TRasterGridInfo RasterGrid() override
    {
        const TBgndGrid& g = BgndGrid;
        TRasterGridInfo i;
        i.Cols = g.GridCols;
        i.Rows = g.GridRows;
        i.CellWidth = g.Width;
        i.CellHeight = g.Height;
        i.GridVisible = g.isVisibleGrid;
        i.Visible = g.isVisibleBgnd;
        i.Numbers = g.isVisibleNumbers;
        i.LineColor = g.GridColor;
        i.YOffset = g.dY;
        i.XOffset = g.dX;
        return i;
    }
    void SetRasterGrid(const TRasterGridInfo& i) override
    {
        // The copy must be taken before Into overwrites the grid. The method returns nothing, so
        // after a refusal the caller sees the old values by reading RasterGrid() again.
        const TGridValues before = TGridValues::Of(BgndGrid);
        TGridValues {i.XOffset, i.YOffset, i.Cols, i.Rows, i.CellWidth, i.CellHeight, i.GridVisible, i.Visible,
            i.Numbers, i.LineColor}
            .Into(BgndGrid);
        StoreGrid(before);
    }
    QList<TRasterFileInfo> RasterFiles() override
    {
        QList<TRasterFileInfo> list;
        // The offsets are rounded to whole numbers for the dialog. An entry read here and handed
        // back to EditRasterFile therefore passes the rounded offsets, not the fractions held in
        // BgndGrid.
        for (const TBgndFile& f : BgndGrid.Files)
            list.append(TRasterFileInfo {f.Id, f.FilePath, f.FileCol, f.FileRow, RoundHalfEvenClamped(f.Xo),
                RoundHalfEvenClamped(f.Yo), f.Scale, f.IsVisible});
        return list;
    }
    bool DeleteRasterFile(int id) override
    {
        // An id that is not in the list ends here with false, without a server call or a message.
        if (BgndGrid.IndexOfFile(id) < 0)
            return false;
        try {
            BgndGrid.DeleteFile(id);
        } catch (const EServerError& e) {
            LogRasterMessage(QStringLiteral("Ошибка удаления файла растровой подложки из базы!"));
            qWarning("Raster underlay: %s", e.what());
            return false;
        }
        RepaintSchemForms();
        return true;
    }
    void DeleteAllRasterFiles() override
    {
        BgndGrid.DeleteAllFiles();
        RepaintSchemForms();
    }
    bool AddRasterFile(const TRasterFileInfo& f) override
    {
        const bool ok = BgndGrid.AddFile(f.Path, f.Col, f.Row, f.X, f.Y, f.Scale, f.Visible);
        RepaintSchemForms();
        return ok;
    }
    bool EditRasterFile(const TRasterFileInfo& f) override
    {
        const bool ok = BgndGrid.EditFile(f.Id, f.Path, f.Col, f.Row, f.X, f.Y, f.Scale, f.Visible);
        RepaintSchemForms();
        return ok;
    }
    bool FitRasterCellToFile(int id, bool useScale) override
    {
        const int index = BgndGrid.IndexOfFile(id);
        if (index < 0)
            return false;
        // FitCellToFile changes the grid itself, so the values to roll back to are taken before
        // it.
        const TGridValues before = TGridValues::Of(BgndGrid);
        BgndGrid.FitCellToFile(index, useScale);
        return StoreGrid(before);
    }
    void FitRasterScalesToCell(int cellWidth, int cellHeight) override
    {
        // Each file is stored on its own, and a failed write puts back only that file's scale. If
        // the second of three writes fails, the first and third keep their new scales. The
        // reference in the loop is needed for the change to reach the list.
        for (TBgndFile& f : BgndGrid.Files) {
            const double before = f.Scale;
            f.FitScaleToCell(cellWidth, cellHeight);
            if (!f.SaveToBase())
                f.Scale = before;
        }
        RepaintSchemForms();
    }
    void AssignRasterFiles(QWidget* owner) override
    {
        ExecRastrFilesGrid(owner);
        RepaintSchemForms();
    }
    void LoadDefaultRaster() override
    {
        int none = 0;
        // Both server calls come before LoadFromBase, so that the grid is read again only after
        // they have run; in the reverse order BgndGrid would keep what was there before them.
        RasterCalls::UserBgnd(2);
        RasterCalls::UserBgndFiles(none, 5);
        BgndGrid.LoadFromBase();
        RepaintSchemForms();
    }
    void SaveDefaultRaster() override
    {
        int none = 0;
        RasterCalls::UserBgnd(1);
        RasterCalls::UserBgndFiles(none, 4);
    }
};

} // namespace

IUnderlaySettings& UnderlaySettingsInstance()
{
    // Built on the first call and kept until the program ends, so the returned reference may be
    // held by whoever registers it.
    static TUnderlaySettings settings;
    return settings;
}
