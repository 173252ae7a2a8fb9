#pragma once

// The drawing-exchange export window "Экспорт схемы": the file, the area, the DXF version,
// layer colours, the underlay's coordinates, and per layer whether it is written, its name,
// its colour and whether areas are filled. The layer table is built anew at every showing.

#include "output/SchemExport.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

class TExportSchemForm final : public QDialog
{
public:
    explicit TExportSchemForm(QWidget* owner = nullptr);

    const std::vector<TExpLayerRec>& Layers() const { return fLayers; }
    const QString& ExportFileName() const { return fFileName; }

protected:
    void showEvent(QShowEvent* e) override;
    // Set by the first showing: a restore from minimised shows the window again and must
    // keep what the user did in it.
    bool fShown = false;

private:
    void ChooseFile();
    void RowChosen();
    void ChooseLayerColor();
    void Export();
    TExpLayerRec* CurrentRow();

    std::vector<TExpLayerRec> fLayers;
    QString fFileName;
    QLineEdit* fPath = nullptr;
    QListWidget* fLayersList = nullptr;
    QLineEdit* fName = nullptr;
    QToolButton* fColor = nullptr;
    QCheckBox* fFill = nullptr;
    QRadioButton* fArea[3] = {};
    QCheckBox* fR14 = nullptr;
    QCheckBox* fLayerColors = nullptr;
    QCheckBox* fUnderlay = nullptr;
    QPushButton* fExportBtn = nullptr;
};
