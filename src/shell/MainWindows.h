#pragma once
// The windows of the layers above the shell that the main window's commands open: result
// tables, source-data grids, directories, summaries, graphs and dialogs. The main window
// knows them by class name only ("TUchResForm") and asks the registered factory for a new
// one; how a window is opened (a single instance found again by its name, a new one each
// time, modally, a grid switched to a table type) is the main window's business. A class
// that this build has no window for gets nullptr, and the command says that the window is
// not available.
//
// User-interface thread only.

#include "platform/core/ServiceRegistry.h"

#include <QString>

class QObject;
class QWidget;

class IMainWindowFactory
{
public:
    virtual ~IMainWindowFactory() = default;
    // The stand-in while none is registered: it has no window.
    static IMainWindowFactory& NotRegistered();
    // A new window of the class with owner as its parent (a child window of the frame, or a
    // window of its own when it is a dialog or owner is null); a modal dialog is a QDialog.
    // The window's object name is the class name without the leading T. nullptr when there
    // is none.
    virtual QWidget* CreateWindow(const QString& className, QWidget* owner) = 0;
};

// "Это окно пока недоступно.": what a command says of a window the build does not have.
void SayWindowNotAvailable();

// A source-data grid that shows one table type at a time.
class ISourceGridWindow
{
public:
    virtual ~ISourceGridWindow() = default;
    virtual int TableType() const = 0;
    // Clears the grid and builds the column table of the type.
    virtual void SetTableType(int type) = 0;
    // Reads the rows of the current table type from the server.
    virtual void FillGrid() = 0;
};

// A result window that shows one of two variants (hot water, ventilation) by its tag.
class IResultVariantWindow
{
public:
    virtual ~IResultVariantWindow() = default;
    virtual int Variant() const = 0;
    // Caption and tag of the variant.
    virtual void SetVariant(int tag, const QString& caption) = 0;
    // Reads the results of the variant (UpdateGrid, UpdatePGrid).
    virtual void Rebuild() = 0;
};

// A piezometric graph or wastewater profile built along the picked route.
class IPezoRouteWindow
{
public:
    virtual ~IPezoRouteWindow() = default;
    // The start node's id text (fNuselCod).
    virtual void SetStartNode(const QString& idText) = 0;
    // Selects both nodes and builds the graph up to the node with that id text.
    virtual void PezoByPoints(const QString& endIdText) = 0;
};

// The calculation launch: mode 1 calculation, 2 adjustment; regime 0 for none.
class ICalcLaunch
{
public:
    virtual ~ICalcLaunch() = default;
    // The stand-in while none is registered: it says that the window is not available.
    static ICalcLaunch& NotRegistered();
    virtual void DoRaschet(int mode, int regime, double temperature) = 0;
};

// The open result windows of consumers, pipes and sources read their values again after a
// calculation (each one whose automatic refresh is on). Left out while nobody registers it.
class IResultWindowsRefresh
{
public:
    virtual ~IResultWindowsRefresh() = default;
    virtual void UpdateOpenResultWindows() = 0;
};

// The open piezometric graphs are built again after a calculation. Left out while nobody
// registers it.
class IPezoFormsRefresh
{
public:
    virtual ~IPezoFormsRefresh() = default;
    virtual void RefreshPezoForms() = 0;
};

// The temperature regime of the active source: the schedule of a heating network edits the
// row of cdsUchastki that the caller opened and put in edit (true on OK), the hot-water
// temperature is shown for a hot-water network. Read-only: nothing can be changed.
class ITempRegimeWindows
{
public:
    virtual ~ITempRegimeWindows() = default;
    static ITempRegimeWindows& NotRegistered();
    virtual bool ShowRezhim(int idIstok, int idNetwork, bool readOnly) = 0;
    virtual void ShowRezhimGVS(bool readOnly) = 0;
};

// The raster and vector underlays as the main window's buttons switch them.
class IUnderlayTools
{
public:
    virtual ~IUnderlayTools() = default;
    static IUnderlayTools& NotRegistered();
    // The raster underlay's flags: drawn, its grid, its cell numbers.
    virtual void SetRasterFlags(bool shown, bool grid, bool numbers) = 0;
    // Ends the editing of the raster cells in the scheme windows.
    virtual void EndRasterEdit() = 0;
    // Saves every raster file's settings on the server.
    virtual void SaveRasterFiles() = 0;
    virtual void SetVectorVisible(bool visible) = 0;
    // The offset and scale editing of the current vector file on the window (its object);
    // false when no file is current.
    virtual bool BeginVectorEdit(QObject* schemWindow) = 0;
    virtual void EndVectorEdit(QObject* schemWindow) = 0;
    virtual bool HasCurrentVectorFile() = 0;
    // Writes the current file's id, offsets and scale to the server; false on failure.
    virtual bool SaveCurrentVectorFile() = 0;
    // The start-up of the vector underlay with the settings' "Visible" and "ActiveFile":
    // whether it is shown.
    virtual bool StartVectorUnderlay(bool visible, int activeFile)
    {
        (void)visible;
        (void)activeFile;
        return false;
    }
};
