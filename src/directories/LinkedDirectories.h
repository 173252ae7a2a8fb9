#pragma once

// The directories of two linked lists, a master list and the values of its chosen record: the
// pipe diameters by pipe type (TDiamSpravForm) and the heat-exchange appliances with their values
// (TTeploPribForm). Both read only; without full access to their rule the add, edit and delete
// buttons stay disabled.

#include "platform/remote/RemoteValue.h"

#include <QDialog>

class TDirPane;

class TLinkedDirectoryForm : public QDialog
{
    Q_OBJECT
public:
    TDirPane* Master = nullptr;
    TDirPane* Values = nullptr;
    // The chosen master record (0: none yet).
    int ChosenId() const { return fChosen; }

    void FillMaster();
    void FillValues(bool setRow);

protected:
    // rule: the access rule; method and codes: the server call of both lists (the master's code,
    // the values' code); restoreAlways: the value list keeps its row on every fill, not only on
    // its refresh.
    TLinkedDirectoryForm(
        QWidget* owner, const QString& rule, const QString& method, int masterCode, int valuesCode, bool restoreAlways);
    void Place(TDirPane* master, TDirPane* values);
    void showEvent(QShowEvent* e) override;

private:
    void MasterSelected();
    void ValueSelected();
    // The arguments of the call with the chosen master record and the operation code.
    virtual TArgs Args(int chosen, int code) const = 0;

    const QString fMethod;
    const int fMasterCode;
    const int fValuesCode;
    const bool fRestoreAlways;
    bool fAcc = false;
    int fChosen = 0;
};

class TDiamSpravForm : public TLinkedDirectoryForm
{
    Q_OBJECT
public:
    explicit TDiamSpravForm(QWidget* owner = nullptr);

private:
    TArgs Args(int chosen, int code) const override;
};

class TTeploPribForm : public TLinkedDirectoryForm
{
    Q_OBJECT
public:
    explicit TTeploPribForm(QWidget* owner = nullptr);

private:
    TArgs Args(int chosen, int code) const override;
};
