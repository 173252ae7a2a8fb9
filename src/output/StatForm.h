#pragma once

// The window "Параметры схемы": summary figures of the active network computed by the server
// for the active source, its child sources or all sources: how many elements of each kind, the
// pipelines' lengths and volume by diameter, the connected load and number of consumers of each
// heat-use system. It asks again on "Обновить" and writes the figures to a spreadsheet.

#include <QDialog>

#include <array>

class QLineEdit;
class QRadioButton;
class TXSGridPro;

class TStatForm final : public QDialog
{
public:
    explicit TStatForm(QWidget* owner = nullptr);

    // The source selector s the server is asked with: the active source, its negated id (the
    // child sources) or 0 (all).
    int SourceSelector() const;
    void FillStat();
    bool ExportTo(const QString& chosen);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ToExcel();
    QLineEdit* Counter(const char* name) const;

    std::array<QRadioButton*, 3> fSource {};
    TXSGridPro* fDiams = nullptr;
    TXSGridPro* fSystems = nullptr;
    QLineEdit* fDlinAll = nullptr;
    QLineEdit* fObem = nullptr;
    bool fShown = false;
};
