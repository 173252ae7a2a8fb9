#pragma once
#include <functional>

// What the main window needs of the subsystems above the shell: the live
// temperature schedule and the editor palette. Each registers its
// implementation at start; without one the main window leaves the step out
// (the schedule) or says that the window is not available (the palette).

class ITempRegimeService {
public:
  virtual ~ITempRegimeService() = default;
  // The schedule at outdoor temperature t from the row that IstokNetworkParams
  // left in cdsUchastki, with the break and cut-off points written back.
  // Throws when it cannot be computed.
  virtual void CalcTempSchedule(float t) = 0;
  // The schedule's current outdoor temperature and its single-precision copy.
  virtual void SetCurrentTemperature(float t) = 0;
};
void SetTempRegimeService(ITempRegimeService* service);
ITempRegimeService* TempRegimeService();

class IEditorPaletteService {
public:
  virtual ~IEditorPaletteService() = default;
  // Creates the floating palette when needed and shows it.
  virtual void ShowPalette() = 0;
  // Closes and releases the palette; nothing when there is none.
  virtual void ClosePalette() = 0;
};
void SetEditorPaletteService(IEditorPaletteService* service);
IEditorPaletteService* EditorPaletteService();

// The parts of the first showing that live above the shell: the first scheme
// window, the model chooser, the label and contour fonts, the layers and the
// underlay lists. Unset parts are left out.
struct TFirstShowHooks {
  std::function<void()> CreateSchemForm;
  // Shows the model chooser modally; true when a model was chosen (and loaded).
  std::function<bool()> ChooseModel;
  std::function<void()> LoadLabelFonts;
  std::function<void()> LoadLayers;
  std::function<void()> ClearUnderlayLists;
  std::function<void()> LoadContourFonts;
};
void SetFirstShowHooks(TFirstShowHooks hooks);
const TFirstShowHooks& FirstShowHooks();
