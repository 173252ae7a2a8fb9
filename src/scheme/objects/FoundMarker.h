#pragma once

// The found-object marker: blinking yellow corner marks around an object that the user asked
// to see on a scheme window. The marks are drawn in XOR on the window's back buffer, so that
// every second drawing erases the first and nothing of the scheme has to be saved. A timer of
// the user-interface thread drives the blinking; the marker is a child of the window's object
// and dies with it, and it stops without drawing as soon as its window is no longer open.

#include "schemdefs/SchemObjTypes.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class ISchemWindow;

class TObjPoint : public QObject
{
    Q_OBJECT

public:
    static constexpr int StepMs = 150; // marks drawn for 150 ms, then erased for 150 ms

    // Starts a marker around the rectangle R (scheme units) on the window: the marks appear at
    // once and blink ShowTimes + 1 times (ShowTimes 0 or below: until StopShow is set). The
    // marker frees itself when it ends. nullptr for a null window.
    static TObjPoint* Start(ISchemWindow* window, const TIntRect& R, int ShowTimes = 5, quint8 L_Width = 2);

    // One step of the blinking, as the timer runs it every StepMs: erases the marks that are
    // shown; after an erased pause counts the blink and either draws again or ends.
    void Step();
    // Draws the four corner marks once in XOR at R_now.
    void PaintLines();

    TIntRect R; // the object's rectangle in pixels of the zoomed scheme
    TIntRect R_now; // R shifted by the window's current scroll positions
    ISchemWindow* Sender = nullptr; // not owned; checked for being open before each use
    quint8 L_Width = 2; // pen width and inset of the marks
    int ShowTimes = 5;
    bool StopShow = false;

    // How many times the marks appeared; whether they are shown now; whether it has ended.
    int Blinks() const { return fBlinks; }
    bool MarksShown() const { return fShown; }
    bool Ended() const { return fEnded; }

signals:
    void Finished();

private:
    TObjPoint(ISchemWindow* window, QObject* windowObject);
    bool WindowOpen() const;
    void ReadPosition();
    void Finish(bool invalidate);

    QPointer<QObject> fWindowObject;
    QTimer fTimer;
    int fCounter = 0;
    int fBlinks = 0;
    bool fShown = false;
    bool fEnded = false;
};

// The last marker started (nothing reads it but tests); null once it has ended.
extern QPointer<TObjPoint> ObjPointThread;
