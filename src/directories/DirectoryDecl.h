#pragma once

// A directory window declared as data: what the server is asked for, into which data set,
// how each field is shown in the grid, which rule governs the buttons and what the window
// offers besides (wait window, sorting, search panel, refresh). One declaration per directory
// (Directories.cpp); TDirectoryForm runs any of them. The windows only show their directory:
// the add, edit and delete buttons follow the access rule and change nothing.

#include "platform/remote/RemoteValue.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TClientDataSet;
class TField;
class TDm;

enum class TDirColKind {
    Text, // the field as text
    Hidden, // kept in the row, not shown
    Color, // the colour number, the cell painted in that colour
    Coded, // a number shown as the text of Codes at that index; any other number an empty cell
    NetworkKind, // the caption of the network kind 0..3; empty for any other value
    Number, // the number with Decimals decimals and the user's decimal separator
    Logical, // a flag as "1" or "0", drawn as a mark
};

struct TDirColumn
{
    QString Caption; // empty in a grid whose header is a panel of labels
    QString Field;
    TDirColKind Kind = TDirColKind::Text;
    int Width = 120;
    QStringList Codes;
    int Decimals = 0;
    bool Right = false; // right-aligned
    // Where set, the cell's text made from the whole record instead of the field.
    std::function<QString(const TClientDataSet&)> Compute;
};

// A column of a directory grid: its caption, field, kind and width.
inline TDirColumn DirColumn(
    const QString& caption, const QString& field, TDirColKind kind = TDirColKind::Text, int width = 120)
{
    TDirColumn c;
    c.Caption = caption;
    c.Field = field;
    c.Kind = kind;
    c.Width = width;
    return c;
}

enum class TDirSort {
    None,
    Text, // a click on a caption sorts by that column as upper-cased text
};

struct TDirButton
{
    QString Name;
    QString Caption; // empty: a picture button known by its hint
    QString Hint;
};

// A caption of the label panel over a captionless grid, with the captions under it.
struct TDirHeader
{
    QString Caption;
    QStringList Under;
};

struct TDirectoryDecl
{
    QString Class; // the window class the registry and the commands know
    QString Title;
    QString Rule; // the access rule of the add, edit and delete buttons
    QString Method; // the server call that fills the data set
    TArgs Args;
    TClientDataSet* TDm::*DataSet = nullptr;
    QString Grid; // the grid's object name
    int FirstRow = 0; // 1: a thin fixed row on top, the records below it
    bool Wait = false; // the wait window while filling
    TDirSort Sort = TDirSort::None;
    QString NumericColumn; // the caption of the one column that sorts as numbers
    bool Search = false; // the search panel under Ctrl+H
    bool Refresh = false; // the refresh button
    bool Banded = true; // every second row in the info-background colour
    QList<TDirButton> Buttons; // add, edit, delete
    QList<TDirColumn> Columns;
    QList<TDirHeader> Header; // the label panel of a captionless grid
};

// Every directory window, in the order of the directories menu.
const QList<TDirectoryDecl>& DirectoryDecls();
// The declaration of a window class; nullptr for a class that is no directory.
const TDirectoryDecl* FindDirectoryDecl(const QString& className);

// The text a column shows for a field's text (decoding coded numbers and network kinds).
QString DirectoryCellText(const TDirColumn& column, const QString& fieldText);
// The text a column shows for the field of the current record: a real number of a text column
// with the user's decimal separator, else DirectoryCellText of the field's text.
QString FieldCellText(const TDirColumn& column, const TField& field);

class TXSGridPro;
class QWidget;

// The grid of a directory set up for its columns: hidden ones, widths, alignment, colour and
// logical columns, the captions (none where the grid is headed by labels), a thin fixed row on
// top when the records start at row 1, whole rows selected.
void SetUpDirectoryGrid(TXSGridPro& g, const QList<TDirColumn>& columns, int firstRow, bool captions, bool banded);
// Empties the grid to its first record row, that row's cells cleared.
void EmptyDirectoryGrid(TXSGridPro& g, int firstRow);
// The data set closed, the call made, the data set opened and every record written into the
// grid from the first record row on (the grid emptied first); the number of records. A failing
// call leaves the data set closed and passes the error on.
int FillDirectoryGrid(TXSGridPro& g, int firstRow, const QList<TDirColumn>& columns, TClientDataSet& ds,
    const QString& method, const TArgs& args);
// The panel of labels over a grid without captions of its own: each caption over the captions of
// its columns.
QWidget* DirectoryHeaderPanel(const QList<TDirHeader>& header, QWidget* parent);
// Makes row current again, or the last row when the grid has fewer rows now.
void RestoreDirectoryRow(TXSGridPro& g, int row);
