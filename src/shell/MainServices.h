#pragma once
#include "platform/core/ServiceRegistry.h"

// What the main window needs of the subsystems above the shell: the live
// temperature schedule, the editor palette and the parts of the first showing.
// Each has its implementation registered in the service registry at start;
// without one the main window leaves the step out (the schedule, the first
// showing's parts) or says that the window is not available (the palette).

class ITempRegimeService
{
public:
    virtual ~ITempRegimeService() = default;
    // The schedule at outdoor temperature t from the row that IstokNetworkParams
    // left in cdsUchastki, with the break and cut-off points written back.
    // Throws when it cannot be computed.
    virtual void CalcTempSchedule(float t) = 0;
    // The schedule's current outdoor temperature and its single-precision copy.
    virtual void SetCurrentTemperature(float t) = 0;
    // The design return-water temperature of the active source's schedule, in °C.
    virtual double DesignReturnTemperature() const { return 0; }
};

class IEditorPaletteService
{
public:
    virtual ~IEditorPaletteService() = default;
    // The stand-in while none is registered: showing says that the window is not
    // available, closing does nothing.
    static IEditorPaletteService& NotRegistered();
    // Creates the floating palette when needed and shows it.
    virtual void ShowPalette() = 0;
    // Closes and releases the palette; nothing when there is none.
    virtual void ClosePalette() = 0;
};

// The parts of the first showing that live above the shell: the first scheme
// window, the model chooser, the label and contour fonts, the layers and the
// underlay lists. Each does nothing by default.
class IFirstShowHooks
{
public:
    virtual ~IFirstShowHooks() = default;
    // The stand-in while none is registered: every part is left out.
    static IFirstShowHooks& NotRegistered();
    virtual void CreateSchemForm() {}
    // Shows the model chooser modally; true when a model was chosen (and loaded).
    virtual bool ChooseModel() { return false; }
    virtual void LoadLabelFonts() {}
    virtual void LoadLayers() {}
    virtual void ClearUnderlayLists() {}
    // Loads the user's raster underlay and gives its flags: drawn, grid lines, cell numbers;
    // false when there is none to load.
    virtual bool LoadRasterUnderlay(bool& shown, bool& grid, bool& numbers) { return false; }
    virtual void LoadContourFonts() {}
};

// The measuring line of the scheme windows, which lives above the shell: the main window's
// creation makes it once for the run. A service of the registry; without one there is none.
class IMeasureLineMaker
{
public:
    virtual ~IMeasureLineMaker() = default;
    virtual void MakeMeasureLine() = 0;
};
