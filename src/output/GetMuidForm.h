#pragma once

// The dialog "Сопоставление элементов": gives the heat chambers or the pipe sections of the
// loaded model the identifiers (MUID) of the nearest underlay objects of the matching kind
// within a threshold, writes them on the server and lists the elements that received one.

#include "output/MuidMatch.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;

class TGetMuidForm final : public QDialog
{
public:
    explicit TGetMuidForm(QWidget* owner = nullptr);

    // The elements of the last run with the identifiers found.
    const std::vector<TTKEl>& Elements() const { return tkArr; }
    void GoBtnClick();

private:
    void LoadElements(bool sections);

    std::vector<TTKEl> tkArr;
    QLineEdit* fLimit = nullptr;
    QRadioButton* fChambers = nullptr;
    QRadioButton* fSections = nullptr;
};
