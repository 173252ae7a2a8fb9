#pragma once

// The vector underlay: the user's drawing files kept on the server (each with the scale and
// offset that place it on the scheme), the current one read into memory and painted under
// the scheme, and its working placement while the vector panel edits it.
//
// Placement: the drawing's extents are (left, top, right, bottom), y upwards. A drawing point
// (X, Y) lies at the scheme point x = XOffset + (X - left) * Scale, y = YOffset + (top - Y) *
// Scale; the way back is X = (x - XOffset) / Scale + left, Y = top - (y - YOffset) / Scale.
//
// User-interface thread only.

#include "platform/cad/CadDrawing.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>

#include <memory>

class QLineEdit;
class QPainter;
class QSlider;
class QWidget;

struct TVectFile
{
    int Id = 0;
    QString Path;
    double Scale = 1;
    int XOffSet = 0;
    int YOffSet = 0;
};

struct TLayers
{
    QString Name;
    QColor Color;
    bool Frozen = false;
    bool IsPlotting = true;
    bool Visible = true;
};

// The controls of a scheme window's vector panel, as the window built them.
struct TVectPanel
{
    QWidget* VectPanel = nullptr;
    QSlider* VectXTrackBar = nullptr;
    QSlider* VectYTrackBar = nullptr;
    QLineEdit* VectXTrackEdit = nullptr;
    QLineEdit* VectYTrackEdit = nullptr;
    QLineEdit* VectSTrackEdit = nullptr;
};

class TVectPodl
{
public:
    int ActiveFileId = -1;
    std::unique_ptr<TCadDrawing> Image;
    bool EditMode = false;
    double Scale = 1;
    int XOffset = 0;
    int YOffset = 0;
    bool Visible = false;
    QList<TVectFile> Files;

    // VectorFiles(0, 1): the user's files in server order; the edit mode ends.
    void LoadFiles();
    // Makes the file of that id current (-1: none) and reads its drawing. Choosing the current
    // file again does nothing. A file missing on disk (or a folder) leaves no file current,
    // silently; a file without a reader stays current without a drawing; a read failure is
    // logged ("Ошибка загрузки файла векторной подложки: " + path), with the reader's reason
    // beneath it.
    void SetActiveFile(int Id);
    // Adds a file on the server: its new id, or -1 when the server refused it or its row could
    // not be written (then nothing is kept here).
    int AddFile(const QString& Path, double Scale, int XOffset, int YOffset);
    // Writes the placement of a file; false (nothing kept) when the server's write failed.
    bool EditFile(int Id, int XOffset, int YOffset, double Scale);
    // Deletes a file from the list; false when the server failed. The current drawing stays.
    bool DeleteFile(int Id);
    // The stored values of a file; the outputs are untouched for an unknown id. The file's
    // position in Files, or -1.
    int GetFileParams(int Id, double& Scale, int& XOffset, int& YOffset) const;
    // The open drawing's layers, in table order; empty without a drawing.
    void GetLayers(QList<TLayers>& List) const;
    // Left and top of the open drawing's extents; (0, 0) without a drawing.
    void GetOrigin(long double& X, long double& Y) const;

    // The vector edit mode on a scheme window's panel: false, doing nothing, when no file is
    // current.
    bool BeginEdit(const TVectPanel& Form, int HorzRange, int VertRange);
    void EndEdit(const TVectPanel& Form);

    // Draws the part of the drawing that meets ClipRect (window pixels) at the display scale
    // ViewScale (percent) with the scroll positions HorzPos, VertPos.
    void Paint(int ViewScale, QPainter& Canvas, const QRect& ClipRect, int HorzPos, int VertPos) const;
    // The destination rectangle of the whole drawing (window pixels), as Paint computes it.
    QRect DestRect(int ViewScale, int HorzPos, int VertPos) const;

    // Between drawing units and scheme units with the working placement.
    QPointF ToScheme(double X, double Y) const;
    QPointF FromScheme(double x, double y) const;

    void AfterSettingsChange() {}
    void BeforeClose() {}

    // Forgets everything: no file, no drawing, the defaults (for a new session).
    void Reset();
};

extern TVectPodl VectPodl;

// The handlers of the vector panel's controls. A bar's change moves the drawing; an edit's
// value (on leaving it or Enter; tag 0 X, 1 Y, 2 scale) is clamped to the bar's range (the
// scale to a positive number) and applied; a text that is no number is not applied.
void VectXTrackBarChange(const TVectPanel& Form);
void VectYTrackBarChange(const TVectPanel& Form);
void VectTrackEditExit(const TVectPanel& Form, int Tag);
