#pragma once

// One list of a window with linked directory lists: a group box holding a row of buttons
// (refresh, add, edit, delete) over a directory grid, and the id of the record chosen in it.
// The windows of the normative temperatures, the pipe diameters and the heat-exchange
// appliances are built of these; like every directory window they only read.

#include "directories/DirectoryDecl.h"

#include <QObject>

#include <functional>

class QAbstractButton;
class QGroupBox;
class QWidget;
class TXSGridPro;

struct TDirPaneDecl
{
    QString Box; // the group box's caption
    QString BoxName;
    QString Grid;
    int FirstRow = 1;
    QList<TDirColumn> Columns;
    QList<TDirHeader> Header; // labels over a grid without captions of its own
    // Object names of the refresh, add, edit and delete buttons (empty: none).
    QStringList Buttons;
};

class TDirPane : public QObject
{
    Q_OBJECT
public:
    TDirPane(const TDirPaneDecl& decl, QWidget* parent);

    const TDirPaneDecl& Decl() const { return fDecl; }
    QGroupBox* Box = nullptr;
    TXSGridPro* Grid = nullptr;
    QAbstractButton* Refresh = nullptr;
    QAbstractButton* Add = nullptr;
    QAbstractButton* Edit = nullptr;
    QAbstractButton* Delete = nullptr;

    // Runs when the user makes another row current (by mouse or keys), not while filling.
    std::function<void()> OnSelect;

    // Asks the server into cdsSpisok and fills the grid; the number of records. keepRow: the row
    // current before becomes current again (clamped to the last row).
    int Fill(const TArgs& args, const QString& method, bool keepRow);
    // The hidden Id of the current row; 0 when the row holds none.
    int CurrentId() const;

private:
    const TDirPaneDecl fDecl;
    bool fFilling = false;
};
