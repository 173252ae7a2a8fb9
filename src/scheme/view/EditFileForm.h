#pragma once
// TEditFileForm: the dialog "Файл подложки" for one file of the raster underlay: its path,
// cell, offsets, scale and visibility. The caller fills the public values and the edits, runs
// it modally and, when it was accepted, reads the values back and adds or edits the file.
// The dialog's tag (property "tag") is the id of the file edited; -1 or 0 for a new one.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;

// A number typed in the underlay's dialogs and panels (either decimal separator), finite; and
// a whole number.
bool ReadTypedNumber(const QString& text, double& v);
bool ReadTypedWhole(const QString& text, int& v);

class TEditFileForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditFileForm(QWidget* parent = nullptr);

    int Xo = 0;
    int Yo = 0;
    int Col = 0;
    int Row = 0;
    double Scale = 1.0;
    int Tag = -1;

    QLineEdit* PathFileEd;
    QPushButton* FileBroseSB;
    QLineEdit* FileColEd;
    QLineEdit* FileRowEd;
    QLineEdit* FileXEd;
    QLineEdit* FileYEd;
    QLineEdit* FileScaleEd;
    QCheckBox* FileVisCB;
    QPushButton* OkBtn;
    QPushButton* SpeedButton1;

    // Shows a file of that id for editing: its path, its cell (counted from 1, read-only), its
    // whole offsets, scale and visibility.
    void ShowFile(int id, const QString& path, int col, int row, int xo, int yo, double scale, bool visible);
    // A new file for the cell (counted from 1 in the edits); read-only when the cell is given.
    void ShowNewFile(int tag, int col, int row, bool cellReadOnly);

    // Each edit checked as leaving it does; false after the box for a value that does not read.
    bool CheckEdit(QLineEdit* edit);
    void OkBtnClick();
    void BrowseClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
