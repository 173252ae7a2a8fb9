#pragma once

// The address book (TAddressesForm): the cities, the streets of the chosen city and the
// addresses of the chosen street as linked grids. Only cities are edited here (TEditCityForm);
// streets and addresses are shown, sorted and searched.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TSearchGridFrame;
class TXSGridPro;

class TAddressesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAddressesForm(QWidget* owner = nullptr);

    // The street to select when a streets grid is filled, then the street whose addresses are
    // shown; -1 none. A caller may set it before showing.
    int fIdStreet = -1;

    void FillCitiesGrid(int nId);
    void FillStreetsGrid(int nId);
    void FillAddressesGrid(bool needCheck);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void AddCityBtnClick();
    void EditCityBtnClick();
    void DelCityBtnClick();
    int CurrentCity() const;
    // Writes the city row the last call prepared with the name.
    void WriteCity(const QString& caption);

    int fIdCity = -1;
    // The streets row whose addresses were loaded last, -1 after each refill of the streets.
    int fLoadedStreetRow = -1;
    bool fShown = false;
    TXSGridPro* fCities;
    TXSGridPro* fStreets;
    TXSGridPro* fAddresses;
    QCheckBox* fAutoUpdate;
    TSearchGridFrame* fSearch;
};

// The name of a city: "Готово" (mrOk) and "Отмена" (mrCancel), Ctrl+Enter and Esc as well.
class TEditCityForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditCityForm(QWidget* owner = nullptr);
    QLineEdit* CapEdit;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// The street types (TStreetTypesForm), listed, sorted and searched.
class TStreetTypesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TStreetTypesForm(QWidget* owner = nullptr);
    void FillGrid();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TXSGridPro* fGrid;
    TSearchGridFrame* fSearch;
    bool fShown = false;
};
