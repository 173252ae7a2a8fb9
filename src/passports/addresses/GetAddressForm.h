#pragma once

// The address picker (TGetAddressForm): the user finds a street by a part of its name, sees its
// addresses and picks one for a passport's building. It only reads; its book button leads to
// the address book for the directory itself.

#include <QDialog>

class QLineEdit;
class QListWidget;

class TGetAddressForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetAddressForm(QWidget* owner = nullptr);

    // In: the caller's address (0 or below: none); out: the chosen one, -1 when none is chosen.
    int AddressID = 0;
    // The street to select when the street list is filled; -1: the street of AddressID.
    int NowStreet = -1;

    void FillStreets();
    void FillAddresses();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void OkBtnClick();
    void AddressesBtnClick();
    int SelectedStreet() const;

    QListWidget* fStreets;
    QListWidget* fAddresses;
    QLineEdit* fSearch;
    bool fShown = false;
};

// The picker shown modally over owner; true with the chosen address (not -1) in address.
bool PickAddress(int& address, QWidget* owner);
