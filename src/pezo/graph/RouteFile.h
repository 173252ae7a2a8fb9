#pragma once
// Route files "*.pmt": the route of a piezometric graph with the model and contour it belongs
// to. Binary, little-endian, no signature: model id (Int32), caption length L1 + 1 (Int32), the
// model caption as a short string (a length byte L1 of at most 200, then L1 Windows-1251
// bytes), contour id (Int32), path length L2 + 1 (Int32), the contour path as a short string,
// the point count N (Int32), then N points: object id (Int32), type (one byte), caption length
// m + 1 (Int32), the caption as a short string.
//
// A route file is outside input: the reader checks every length against the file and refuses
// a file that does not hold together.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct TRoutePoint
{
    int Id = 0;
    quint8 Tip = 0;
    QString Cap;
};

struct TRouteFile
{
    static constexpr int ShortStringMax = 200;
    int ModelId = 0;
    QString ModelCaption;
    int KonturId = 0;
    QString KonturPath;
    QList<TRoutePoint> Points;
};

// A text as a short string holds it: in Windows-1251 (a character it lacks written as '?'),
// cut to ShortStringMax characters.
QString ShortStringText(const QString& text);

QByteArray WriteRouteFile(const TRouteFile& route);
// The route, or nothing when the bytes are no whole route file.
std::optional<TRouteFile> ReadRouteFile(const QByteArray& bytes);
