#pragma once
// The window shape of the consumer and CTP information windows: a column of panels, one per
// heat-use system found (built from the declarations of HeatSystems.h), each with its
// misregulation strip, the running totals over the systems shown, and the bottom panels.

#include "calc/info/HeatSystems.h"
#include "calc/info/HintForm.h"

#include <QFrame>
#include <QHash>

#include <array>

class QLabel;
class QScrollArea;

class TSystemPanel : public QFrame
{
    Q_OBJECT
public:
    TSystemPanel(const HeatSystems::TSystem& decl, QWidget* parent);
    const HeatSystems::TSystem& Decl;
    QLabel* TitleLab = nullptr;
    QLabel* Strip = nullptr; // made at the first fill
    QLabel* Note = nullptr;
    QHash<QString, QLabel*> Cells; // by the declaration's key
    QList<QLabel*> Headers; // column and sub-column titles, in declaration order
    // Fills the cells, the note and the strip from the row.
    void Fill(const HeatSystems::TRowValues& row);

protected:
    void resizeEvent(QResizeEvent* e) override;
};

class TSystemsHintForm : public THintForm
{
    Q_OBJECT

public:
    int fId = 0;
    QString Capt;

    // The panel of that name, or nullptr.
    TSystemPanel* Panel(const QString& name) const;
    // A value label of a panel by its key ("ZSOPanel", "Rashod_F"), or nullptr.
    QLabel* Cell(const QString& panel, const QString& key) const;
    // The panels shown, in the window's order.
    QStringList VisiblePanels() const;

    // Calculated, plan and actual flow, then calculated, plan and actual load.
    std::array<double, 6> Totals {};
    std::array<QLabel*, 6> TotalLabels {};
    int Count = 0; // systems found by the last fill
    QLabel* TotalsTitle = nullptr;

protected:
    TSystemsHintForm(QWidget* owner, const QString& className, const TStyle& style);

    // The systems of the codes under the active network and source, read before anything
    // changes on the window; mixing: the open hot-water panel follows "SmesType".
    struct TFound
    {
        const HeatSystems::TSystem* Decl;
        HeatSystems::TRowValues Row;
    };
    QList<TFound> ReadSystems(const QList<int>& codes, bool mixing) const;
    // Shows the systems' panels, fills them and sums the totals; the stacked panels' height.
    int ShowSystems(const QList<TFound>& found);
    void WriteTotals();
    // Places the shown panels from the top, at the client width, and the bottom panels.
    void Relayout(int clientHeight);
    // Without a system found: the message, and the window closes (true).
    bool NoSystemsClosed();
    // The window laid out at the client height, its caption completed by Capt the first time,
    // shown.
    void ShowFilled(int clientHeight);

    QList<TSystemPanel*> fPanels;
    QList<QWidget*> fBottom; // from the bottom up
    // The panels are stacked on fBody; fScroll shows it, scrolling only where the stack with the
    // bottom panels is taller than the screen leaves room for.
    QScrollArea* fScroll = nullptr;
    QWidget* fBody = nullptr;

private:
    bool fCaptioned = false;
};
