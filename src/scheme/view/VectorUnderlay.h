#pragma once

// The vector underlay as the main window and the scheme windows reach it: start-up, the
// buttons "Отображать векторную подложку", the vector panel's edit mode and the save of the
// current file's placement, and the painting into a scheme window.

#include <QObject>

class QPainter;
class TSchemForm;
struct TVectPanel;

// The start-up of the underlay: the user's files, Visible and the current file as the
// settings say. Any failure hides the underlay and leaves no file current; the result is
// whether the underlay is shown.
bool StartVectorUnderlay(bool visible, int activeFile);
void SetVectorUnderlayVisible(bool visible);
// The vector panel of a scheme window enters or leaves the edit mode; the controls are joined to their handlers once.
bool BeginVectorUnderlayEdit(QObject* schemWindow);
void EndVectorUnderlayEdit(QObject* schemWindow);
bool HasCurrentVectorUnderlayFile();
// Writes the current file's working placement to the server; false when the write failed.
bool SaveCurrentVectorUnderlayFile();
// The controls of a scheme window's vector panel; all null for anything else.
TVectPanel VectPanelOf(QObject* schemWindow);
// Paints the current drawing into the window's area being repainted.
void PaintVectorUnderlay(TSchemForm& form, QPainter& cnv);
