#pragma once

// The window "Выбор элементов по параметрам": the user picks an element kind, includes
// parameters with their ranges or values, ticks the contours to search in and presses "Запрос";
// the server runs the kind's statement and the answer is listed in the kind's result tab, from
// which objects are shown, marked, selected on the scheme, opened in their passports or written
// to a spreadsheet. Parameter sets are saved to and loaded from ".pfz" files. One window at a
// time, on top of the others; it frees itself when closed.

#include "output/SelElements.h"
#include "schemdefs/SchemObjTypes.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TXSGridPro;
class TVTCustomEditor;

inline constexpr int kResultTabCount = 10;

class TGetElemsForm final : public QWidget
{
public:
    explicit TGetElemsForm(QWidget* owner = nullptr);
    ~TGetElemsForm() override;

    TElemsArr ElemsArr;
    TElemType ActiveObj = etPotr;

    // The ticked contours open to the user, "3,5", or "0" when none.
    QString GetCheckedKonturIds() const;
    // The statements of every kind, each with the date format and the usage record before it.
    void PrepareQueries();
    TXSGridPro* ResultGrid(int tab) const { return fGrids[std::size_t(tab)]; }
    QTreeWidget* ParamsTree() const { return fParams; }
    QTreeWidget* KontursTree() const { return fKonturs; }

    bool SaveParamSet(const QString& fileName);
    bool LoadParamSet(const QString& fileName);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadKonturs();
    void ObjectTVChange();
    void FillParamsTree();
    // The name column takes the width the other columns leave, never less than its designed
    // 150 pixels nor than the kind's longest name.
    void FitNameColumn();
    void RefreshParamRow(int ind);
    void ParamChecked(QTreeWidgetItem* item);
    // The kind's parameters all in, or all out of, the query.
    void CheckAllParams();
    void UncheckAllParams();
    void SetAllParams(bool inZapr);
    void SetAllKonturs(bool checked);
    void CheckActiveKontur();
    void CheckSubKonturs();
    void ParamDoubleClicked(QTreeWidgetItem* item, int column);
    void GenerateQuery();
    void ResetResultGrid(TXSGridPro* g);
    void PrepareResultGrid(TXSGridPro* g);
    void FillResultGrid(TXSGridPro* g);
    int CurrentTab() const;
    QString CurrentId() const;
    void ShowFoundObject();
    void MarkAll(bool on);
    void SelectOnSchem();
    void ShowPassport();
    void GridToExcel();
    void SaveNabClick();
    void LoadNabClick();
    void SetTransparent(bool on);
    TSelContext Context() const;

    QTabWidget* fPages = nullptr;
    QTreeWidget* fKinds = nullptr;
    QLabel* fElemName = nullptr;
    QTreeWidget* fParams = nullptr;
    QTreeWidget* fKonturs = nullptr;
    QCheckBox* fValues = nullptr;
    QCheckBox* fAutoClear = nullptr;
    QTabWidget* fResults = nullptr;
    QStatusBar* fStatus = nullptr;
    std::array<TXSGridPro*, kResultTabCount> fGrids {};
    TVTCustomEditor* fEditor = nullptr;
    bool fFilling = false;
    int fNameWidth = 150; // the active kind's longest name, with its check box
};

// The scheme object type of the rows of a result tab.
TObjType ResultTabObjType(int tab);
