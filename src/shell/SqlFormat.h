#pragma once
// The one way SQL text for the server is put together: program constants and
// values formatted here. Numbers go out with '.' and only when finite; texts
// quoted with every ' doubled and no control character; typed text is turned
// into a number first and gives no statement when it is not one.

#include <QString>
#include <QStringList>

#include <optional>

// A whole number as SQL.
QString SqlInt(qint64 v);
// A finite number with '.' as separator (up to 15 significant digits);
// nothing for an infinite or undefined one.
std::optional<QString> SqlNumber(double v);
// Typed or stored text read as a number: blanks trimmed, the first ',' taken
// as '.', then the whole text must be a finite number; nothing otherwise.
std::optional<QString> SqlNumberFromText(const QString& text);
// One quoted literal; nothing for a text with a control character.
std::optional<QString> SqlText(const QString& text);

// Statements for the server's ClientQuery, each ended by one carriage return.
class TSqlBatch
{
public:
    void Add(const QString& statement) { fText += statement + QLatin1Char('\r'); }
    bool IsEmpty() const { return fText.isEmpty(); }
    const QString& Text() const { return fText; }

private:
    QString fText;
};

// One scheme object that gets the height of the nearest geodetic mark.
struct TGeoTarget
{
    int Id = 0;
    double X = 0;
    double Y = 0;
};
// A geodetic mark: where it stands and its caption, the height as typed.
struct TGeoMark
{
    double X = 0;
    double Y = 0;
    QString Caption;
};

// For each object in order, the mark nearest to it (squared distance of the
// origins; the first of equally near marks wins) gives
// "UPDATE Schem SET Geo=<height> WHERE Geo=0 and IdObject=<model> AND Id=<id>".
// A mark whose caption is not a number gives no statement; its caption is
// added to skipped. An object not saved yet (id 0 or below) gives none either.
TSqlBatch BuildGeodesyBatch(
    const QList<TGeoTarget>& objects, const QList<TGeoMark>& marks, int model, QStringList* skipped = nullptr);

// A pipe or channel section by its two ends in scheme coordinates.
struct TLineEnds
{
    int Id = 0;
    double X1 = 0, Y1 = 0; // first vertex
    double X2 = 0, Y2 = 0; // last vertex
};

// For each pipe in order, the channel section whose ends are nearest to its
// ends (each section measured the way round that fits the pipe better; a
// section is taken when both ends are nearer than with the one taken so far),
// gives "UPDATE Pipes SET IdUch=<channel> WHERE IdObject=<model> AND Id2d=<pipe>"
// when both ends lie within 100 scheme units. Unsaved pipes and channels
// (id 0 or below) give no statement.
TSqlBatch BuildChannelBatch(const QList<TLineEnds>& pipes, const QList<TLineEnds>& channels, int model);
