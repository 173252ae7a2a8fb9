#pragma once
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
