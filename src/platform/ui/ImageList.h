#pragma once

// An image list: pictures of one size kept under their indexes, as tool bars and flat
// buttons draw them. Listeners learn of every change through OnChange, and of the list's end
// through QObject::destroyed.

#include <QImage>
#include <QObject>
#include <QVector>

class QPainter;

class TCustomImageList : public QObject
{
    Q_OBJECT

public:
    // Width and height of every image in pixels (at least 1 each).
    TCustomImageList(int width, int height, QObject* parent = nullptr);

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    int Count() const { return static_cast<int>(fImages.size()); }

    // Appends an image and returns its index. The picture is placed at the top-left corner of
    // a transparent Width x Height image; a larger one is cut to that size.
    int Add(const QImage& image);
    // Replaces the image at Index; nothing for an index outside the list.
    void Replace(int Index, const QImage& image);
    void Clear();

    // The image at Index, or a null image outside the list.
    QImage Image(int Index) const;

    // Draws image Index with its top-left corner at (X, Y); nothing for an index outside the list.
    void Draw(QPainter& canvas, int X, int Y, int Index) const;

signals:
    void OnChange();

private:
    QImage Fit(const QImage& image) const;

    int fWidth;
    int fHeight;
    QVector<QImage> fImages;
};
