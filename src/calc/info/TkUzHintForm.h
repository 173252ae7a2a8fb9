#pragma once
// The chamber and node information window: the ground level and the calculated heads of the
// supply and return line at a heat chamber or network node, and the available head.

#include "calc/info/HintForm.h"

class QLabel;
class QLineEdit;

class TTkUzHintForm : public THintForm
{
    Q_OBJECT

public:
    explicit TTkUzHintForm(QWidget* owner);

    int Id = 0;
    // Fills the edits; the opener shows the window.
    void UpdateData();
    void UpdateDat() override { UpdateData(); }

    QLineEdit* GeoEdit;
    QLineEdit* PodEdit;
    QLineEdit* PodGeoEdit;
    QLineEdit* ObrEdit;
    QLineEdit* ObrGeoEdit;
    QLineEdit* NaporEdit;
    QLabel* ObrLab;
    QLabel* NaporLab;
};
