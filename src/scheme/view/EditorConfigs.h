#pragma once
// The geometric configurations of the editor palette: stored polygon outlines
// from which a new consumer, source or treatment facility is created at one
// press on the scheme, shown as a bar of thumbnail buttons with a
// point-by-point button beside it.

#include "platform/core/Color.h"

#include <QObject>
#include <QPoint>
#include <QVector>

#include <functional>

class QImage;
class QWidget;
class TCustomImageList;

// What the bar needs of the palette that holds it.
struct TEditorConfigsHost
{
    // The palette forgets its current object and armed tool (KillOpers).
    std::function<void()> KillOpers;
    // The source kind chosen on the sources panel (its Tag): 1 boiler house,
    // 2 CTP, 3 pump station, 4 reservoir; 0 none.
    std::function<int()> SourceKind;
    // The palette re-lays itself (UpdateEditorSize).
    std::function<void()> Relayout;
};

class TEditorConfigs : public QObject
{
    Q_OBJECT
public:
    // Builds the bar (PTypesScroller holding PTypesToolBar) and the
    // point-by-point panel (pPotrByPixels with NewPotrBtn) as children of
    // palette, both hidden; the palette places them in its layout.
    TEditorConfigs(QWidget* palette, TEditorConfigsHost host);
    ~TEditorConfigs() override;

    QWidget* Scroller() const;
    QWidget* ByPixelsPanel() const;
    // The configuration kind the bar was last shown for (the kind bar's Tag):
    // 1 consumers, 2 sources, 102 treatment facilities; 0 never shown.
    int Kind() const;

    void ShowConfigs(int kind);
    void HideConfigs();
    void UnpressConfigButtons();
    void LoadConfigs();
    // Stores the outline of the consumer at that index of the consumer array
    // as a new configuration (asks first). Server failures propagate to the
    // caller, with the operation disarmed all the same.
    void AddPolyGeom(int arrId);

    // A w x h thumbnail of the outline; false (bmp untouched) with fewer than
    // 4 vertices or a zero extent.
    static bool DrawConfigGlyph(int w, int h, TColor border, QImage& bmp, const QVector<QPoint>& xy, TColor fill);
    // The thumbnail's vertices of the outline on a w x h bitmap; false (out untouched) when
    // no thumbnail can be drawn.
    static bool ConfigGlyphVertices(int w, int h, const QVector<QPoint>& xy, QVector<QPoint>& out);

    // The thumbnails (ImPTypes) and their hot pictures (ImPTypesHot), 26 x 26.
    TCustomImageList* Images() const;
    TCustomImageList* HotImages() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct TImpl;
    TImpl* d;
};
