#pragma once
// The piezometric graph window: builds the graph of the active network's heads between a start
// and an end point chosen from two lists, or along the route picked on the scheme; keeps a copy
// for comparison, switches between absolute and excess heads, pages long routes, shows the
// route on the scheme, prints the graph, saves it as a metafile or copies it to the clipboard,
// and saves and loads route files. Each window works on its own route, graph and head type.
//
// User-interface thread only.

#include "pezo/chart/ChartGrid.h"
#include "schemdefs/SchemObjTypes.h"
#include "shell/MainWindows.h"

#include <QHash>
#include <QWidget>

#include <functional>

#include <memory>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPrinter;
class QPushButton;
class QToolButton;

// One row of the server's answer.
struct TPezoPoint
{
    int Idx = 0;
    QString Cod;
    int Id2D = 0;
    double DlinaP = 0, DlinaO = 0, DiamP = 0, DiamO = 0, Visota = 0, Geo = 0, RashodP = 0, RashodO = 0, NaporP = 0,
           NaporO = 0, PoteriP = 0, PoteriO = 0, UdPoteriP = 0, UdPoteriO = 0;
    bool Used = false;
};

// One point of the built route.
struct TMarshrut
{
    int idx = 0;
    int Id2d = 0;
    QString Cod; // at most 200 characters
};

class TPezoForm : public QWidget, public IPezoRouteWindow
{
    Q_OBJECT
public:
    explicit TPezoForm(QWidget* parent = nullptr);
    ~TPezoForm() override;

    // IPezoRouteWindow
    void SetStartNode(const QString& idText) override { fNuselCod = idText; }
    void PezoByPoints(const QString& endIdText) override;

    QString NuselCod() const { return fNuselCod; }
    QString KuselCod() const { return fKuselCod; }

    void MakePezo() { MakePezoBtnClick(); }
    virtual void MakePezoBtnClick();
    void UpdateLists();
    void MakeIzb(int mode);
    void MakeAbs(int mode);
    int HeadType() const { return fHeadType; }
    bool AutoUpdate() const;
    bool RouteMode() const { return fRouteMode; }
    bool Built() const { return fBuilt; }
    // The network the graph was last built on.
    int BuiltNetwork() const { return fBuiltNetwork; }

    TChartGrid* PezoChartGrid = nullptr;
    QComboBox* NUEdit = nullptr;
    QComboBox* KUEdit = nullptr;
    QToolButton* IstBtn = nullptr;
    QPushButton* MakePezoBtn = nullptr;
    QToolButton* BitBtn7 = nullptr;
    QLineEdit* PageEdit = nullptr;
    QToolButton* BitBtn8 = nullptr;
    QCheckBox* OneCheck = nullptr;
    QCheckBox* AutoUpdateCB = nullptr;
    QPushButton* PrintBtn = nullptr;
    QLabel* StatusPanels[4] = {};
    QAction* Action(const QString& name) const { return fActions.value(name); }
    const QList<TPezoWay>& PWay() const { return fPWay; }
    const QList<TMarshrut>& Route() const { return fMarshrut; }
    // The printer "печать" prints on: the system's default, in landscape.
    QPrinter& Printer();

    // The picture of the graph as "Сохранить на диск" writes it (a 500 × 300 mm metafile).
    QByteArray Metafile();

protected:
    // The window around a variant of the component (the wastewater profile's): the lists, the
    // buttons, the pages, the status bar and the menu bar without its menus, which the variant
    // adds.
    TPezoForm(QWidget* parent, TChartGrid* grid);
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    QMenuBar* MenuBar() const { return fMenuBar; }
    QAction* AddAction(QMenu* menu, const char* name, const QString& caption, bool checkable, bool checked);
    // The menus both windows share: "Маршрут" with "Показать на схеме"; the picture items and
    // "Обновление после расчета"; "Вид" with the lines' label items after the terrain's.
    QMenu* AddRouteMenu(QMenu* pezo);
    void AddPictureItems(QMenu* pezo);
    void AddViewMenu(const std::function<void(QMenu*)>& lineMarks);
    // A "Таблица" item: what it switches, kept in the settings under the key.
    void AddTableItem(
        QMenu* table, const char* action, const QString& caption, const char* key, std::function<void(bool)> apply);
    // The list kinds the server takes (start points, end points, sources: 1, 2, 3) times this.
    virtual int ListKindFactor() const { return 1; }
    virtual void CellChosen(int col, int row);
    // The typed start and end name list items (unless a route names them) and differ; else the
    // user is told and false.
    bool CheckEnds(const QString& noStart, const QString& noEnd);
    // What the server builds along: every picked point's id in route mode, else the start and
    // end items' codes.
    QString RouteIds() const;
    void ShowPage();
    void ShowPath();
    void SaveOnDisc();
    void SaveInBuf();
    void Print();
    // The item of the list whose text is the typed one, or -1.
    static int ItemOf(const QComboBox& list);

    QHash<QString, QAction*> fActions;
    QString fNuselCod, fKuselCod;
    QList<TPezoWay> fPWay;
    bool fRouteMode = false;
    bool fBuilt = false;
    int fBuiltNetwork = 0;
    QList<TMarshrut> fMarshrut;

private:
    struct TTableItem
    {
        QString Action, Key;
        std::function<void(bool)> Apply;
    };
    void ReadSettings();
    void WriteSettings();
    void BuildControls();
    // What the first showing does: the picked route copied, the settings read, the lists
    // filled. Once.
    void Prepare();
    void BuildMenu(QMenuBar* bar);
    void CopyRoute();
    void SetStatus(double maxHead, double length);
    void ListChanged();
    void ChangePage(int delta);
    void OneCheckClick();
    void HeadTypeChosen(int type);
    void Compare();
    void SaveMarshrut();
    void LoadMarshrut();
    bool CheckPezoWay();
    int BuildMode() const;

    QMenuBar* fMenuBar = nullptr;
    QList<TTableItem> fTableItems;
    QActionGroup* fTypeGroup = nullptr;
    QActionGroup* fModeGroup = nullptr;
    bool fRouteChanged = false;
    bool fShown = false;
    int fHeadType = 2;
    QList<TPezoPoint> fPoints;
    // The absolute heads as they were before the excess conversion (supply, return), so that
    // the way back gives them exactly.
    QVector<double> fAbsPod, fAbsObr;
    std::unique_ptr<QPrinter> fPrinter;
};

// The open graph windows that are child windows of the main window and whose "Обновление после
// расчета" is checked are built again; a window that has built no graph yet is left as it is.
void RefreshPezoForms();
// Clears the picked route and the route marks of the scheme's objects.
void ClearPezoWay();
