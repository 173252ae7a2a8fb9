#pragma once
// The navigator ("Навигация"): a small tool window placed inside a scheme window. It shows a
// thumbnail of the whole work space (what the scheme window draws in the chosen network, without
// texts, labels and captions) with a black frame around the part the scheme window shows; pressing or dragging in the
// thumbnail scrolls the scheme window there, and a combo box, a track bar and two buttons change its zoom. Its place is
// kept in section "Navigation" of the settings file while "SavePos" says so.
//
// User-interface thread only.

#include <QImage>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QSlider;
class QToolButton;
class TSchemForm;

class TNavigationForm;

// The thumbnail and its frame.
class TNavPaintBox : public QWidget
{
public:
    explicit TNavPaintBox(TNavigationForm* form);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    // The frame's centre goes to the mouse; the scheme window follows when scroll is set.
    void MoveFrame(QMouseEvent* e, bool scroll);
    TNavigationForm* fForm;
};

class TNavigationForm : public QWidget
{
    Q_OBJECT
    friend class TNavPaintBox;

public:
    // schem: the scheme window that owns the navigator and shows it inside itself.
    explicit TNavigationForm(TSchemForm* schem);
    ~TNavigationForm() override;

    TNavPaintBox* NavigationPBox = nullptr;
    QWidget* ScalePanel = nullptr;
    QComboBox* NavScaleCBox = nullptr;
    QSlider* NavScaleTrBar = nullptr;
    QToolButton* ZoomMinusBtn = nullptr; // a step of 5 out
    QToolButton* ZoomPlusBtn = nullptr; // a step of 5 in

    // The zoom last shown in the controls; setting a changed value shows it in both.
    qint16 SchemScale() const { return oSchemScale; }
    void SetSchemScale(qint16 Value);

    // Sets the frame from the scheme window's zoom and scroll position; the thumbnail is drawn
    // again only when the zoom, its size or what the scheme shows changed since it was drawn.
    void UpdateNavigation();
    // How many times this navigator drew its thumbnail.
    int ThumbnailDraws() const { return fThumbnailDraws; }
    // Scrolls the scheme window so that the frame's centre is the centre of its view.
    void NavToSchem();

    // The frame: its size and centre in thumbnail pixels; thumbnail pixels per window pixel.
    int NavFrameWidth = 1;
    int NavFrameHeight = 1;
    int NavFrameX = 0;
    int NavFrameY = 0;
    float NavRatio = 0;
    const QImage& NavBitmap() const { return fNavBitmap; }
    // Where the frame is drawn: its centre's rectangle kept inside the paint box.
    QRect FrameRect() const;

    void NavScaleCBoxChange();
    void NavScaleTrBarChange();
    void ScaleBtnClick(QToolButton* button);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The scheme window's zoom, limited to 5..500, then the thumbnail.
    void ZoomTo(int value);
    void DrawThumbnail(int w, int h);

    // What the thumbnail was drawn for: its size, the zoom and work space, and what the scheme
    // showed (the window's and the objects' changes, the chosen network).
    struct TThumbnailKey
    {
        int W = 0;
        int H = 0;
        qint16 Scale = 0;
        QSize Range;
        quint64 Scheme = 0;
        quint64 Geometry = 0;
        int Network = 0;
        bool operator==(const TThumbnailKey&) const = default;
    };

    QPointer<TSchemForm> fSchem;
    QImage fNavBitmap;
    TThumbnailKey fDrawn;
    int fThumbnailDraws = 0;
    qint16 oSchemScale = 0;
    // Set while the navigator scrolls the scheme window itself: the thumbnail is kept then.
    bool fScrolling = false;
};
