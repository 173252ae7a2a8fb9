/*
 * Provides an underlay object that remembers vector visibility and the raster grid in memory and
 * otherwise lists nothing and changes nothing. Operations that report an outcome answer false or
 * -1, which callers read as refused.
 */
#include "shell/UnderlaySettings.h"

namespace {

// Keeps what the dialog sets for the session; no files, no drawing, no server.
class TNoUnderlays : public IUnderlaySettings
{
public:
    QList<TVectFileInfo> VectorFiles() override { return {}; }
    int ActiveVectorFile() override { return -1; }
    bool VectorVisible() override { return fVectorVisible; }
    void SetVectorVisible(bool visible) override { fVectorVisible = visible; }
    // The id is dropped, so ActiveVectorFile still answers -1 afterwards.
    void SetActiveVectorFile(int) override {}
    QList<TVectLayerInfo> VectorLayers() override { return {}; }
    void SetVectorLayer(int, const TVectLayerInfo&) override {}
    int AddVectorFile(const QString&, double, int, int) override { return -1; }
    bool EditVectorFile(int, double, int, int) override { return false; }
    bool DeleteVectorFile(int) override { return false; }
    void ReloadVectorFiles() override {}
    // Returns a copy; a changed grid takes effect only through SetRasterGrid. Before that it is
    // one hidden cell of 200 by 200.
    TRasterGridInfo RasterGrid() override { return fGrid; }
    void SetRasterGrid(const TRasterGridInfo& grid) override { fGrid = grid; }
    QList<TRasterFileInfo> RasterFiles() override { return {}; }
    bool DeleteRasterFile(int) override { return false; }
    void DeleteAllRasterFiles() override {}
    bool AddRasterFile(const TRasterFileInfo&) override { return false; }
    bool EditRasterFile(const TRasterFileInfo&) override { return false; }
    bool FitRasterCellToFile(int, bool) override { return false; }
    void FitRasterScalesToCell(int, int) override {}
    void AssignRasterFiles(QWidget*) override {}
    void LoadDefaultRaster() override {}
    void SaveDefaultRaster() override {}

private:
    bool fVectorVisible = false;
    TRasterGridInfo fGrid;
};

} // namespace

IUnderlaySettings& IUnderlaySettings::NotRegistered()
{
    // One instance serves all callers, so the values set through one of them are seen by the
    // others until the program ends.
    static TNoUnderlays none;
    return none;
}
