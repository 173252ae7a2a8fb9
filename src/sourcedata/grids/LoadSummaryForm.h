#pragma once
// The load summaries: the design heating, hot-water and ventilation loads of the consumers,
// a group row per contour or source ("Нагрузки - сводная") or per cadastral plot
// ("Кадастровые участки - сводная") with the sums of its consumers, and a closing total row.

#include "sourcedata/model/TabValue.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QComboBox;

class TLoadSummaryForm : public QWidget
{
    Q_OBJECT
public:
    // The roles of a row's data in column 0.
    static constexpr int kIdRole = Qt::UserRole;
    static constexpr int kTipRole = Qt::UserRole + 1;
    static constexpr int kParentRole = Qt::UserRole + 2;
    static constexpr int kValueRole = Qt::UserRole + 3; // columns 1 to 4: the value shown

    // Rebuilds the tree from the server.
    void FillSummary();
    void ShowBtnClick();
    virtual void ToExcelBtnClick();

    QToolButton* RefreshBtn;
    QToolButton* ShowSelBtn;
    QToolButton* ShowBtn;
    QToolButton* ExcelBtn;
    QGroupBox* AreaRG;
    QRadioButton* AreaItems[3];
    QCheckBox* SubKontursCBox;
    QCheckBox* EmptyKontursCBox;
    QTreeWidget* Tree;

protected:
    TLoadSummaryForm(QWidget* owner, const QString& name, const QString& caption, const QString& treeName);
    void showEvent(QShowEvent* event) override;
    // What the window does when first shown: fills the tree.
    virtual void FirstShow();
    int AreaKind() const;
    // The groups of the areas, each through AddGroup.
    virtual void CollectGroups(const TTabKontsArr& areas) = 0;
    // A group row of the rows now in cdsDop (none when it has none), with IamLive after it.
    void AddGroup(int id, const QString& caption);

    QVBoxLayout* fRoot = nullptr;

private:
    void AddLoadRows(QTreeWidgetItem* group);
    TTabKontsArr AreaList() const;
    void SetValues(QTreeWidgetItem* item, const double values[4]);

    double fTotals[4] = {0, 0, 0, 0};
    bool fShown = false;
};

class TNagrsSourceForm : public TLoadSummaryForm
{
    Q_OBJECT
public:
    explicit TNagrsSourceForm(QWidget* owner);

protected:
    void CollectGroups(const TTabKontsArr& areas) override;
};

class TKadastrSourceForm : public TLoadSummaryForm
{
    Q_OBJECT
public:
    explicit TKadastrSourceForm(QWidget* owner);

protected:
    void CollectGroups(const TTabKontsArr& areas) override;
};

// The summary by the closed polygons of one layer: a group per polygon of the consumers inside
// it. The tree fills on "Обновить" only; the export writes the Excel 97 layout of its own.
class TPolygonsSourceForm : public TLoadSummaryForm
{
    Q_OBJECT
public:
    explicit TPolygonsSourceForm(QWidget* owner);
    void ToExcelBtnClick() override;
    // Writes the tree to the file in the export's layout; false with error when it failed.
    bool WriteSheet(const QString& fileName, QString& error) const;

    QComboBox* LayersCB;

protected:
    void FirstShow() override;
    void CollectGroups(const TTabKontsArr& areas) override;
};
