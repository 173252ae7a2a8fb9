#pragma once

// The materials list (TMatForm) of the chamber and well passports: the materials with their
// notes as the server keeps them; adding, editing and deleting go to the server at once, and
// the list is read again after each. Its opener refills its own list when it closes.

#include <QDialog>

class QTableWidget;

class TMatForm : public QDialog
{
    Q_OBJECT
public:
    explicit TMatForm(QWidget* owner = nullptr);

    void FillGrid();
    void AddBtnClick();
    void EditBtnClick();
    void DelBtnClick();

    QTableWidget* SGrid1() const { return fGrid; }

protected:
    void showEvent(QShowEvent* e) override;
    // Set by the first showing: a restore from minimised shows the window again and must
    // keep what the user did in it.
    bool fShown = false;

private:
    // The material of the current row; 0 when the list holds none.
    int CurrentId() const;
    // The row the server prepared in cdsDop filled from the editor and written; false with the
    // message when the server refused it.
    bool WriteRow(const QString& cap, const QString& note);

    QTableWidget* fGrid = nullptr;
};
