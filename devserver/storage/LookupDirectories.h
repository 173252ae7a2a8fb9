#pragma once
// The directories that a stored id names, one table for every reader: the passport that chooses
// the value lists the directory with its own call, and the source-data grids show the caption of
// the stored id and offer the same rows. A grid's look-up is found by where its column is stored
// (storage/SourceKinds.h), never by the look-up text alone, so a grid cannot name another
// directory than the passport that writes the same field.

#include <QString>
#include <QVariantList>

struct TLookupDirectory
{
    QString Name; // the passport's list call ("Mater", "Organiz", ...)
    QVariantList Args; // its arguments
    QString Provider; // the provider it fills ("dspDop", "dspSpisok")
    QString CaptionField; // the caption field of its rows
    QString Rows; // "SELECT Id, Caption ..."; "?" stands for the model where the directory is a model's
    QString CaptionById; // the caption of the id given as %1, as an SQL expression
    bool ByModel() const { return Rows.contains(QLatin1Char('?')); }
};

// The directory of a stored column (table and column as the schema names them), or nullptr for a
// column that names no directory.
const TLookupDirectory* FieldDirectory(const QString& table, const QString& column);
// The directory of the passport's list call of that name, or nullptr.
const TLookupDirectory* DirectoryNamed(const QString& name);
