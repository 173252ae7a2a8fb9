#pragma once

// The group "Источник для сетей" of a source's passport (a CTP, a boiler house): the network
// types the source may feed, ticked where it has a record for the type, with the buttons that
// open the head and flow characteristics and the temperature graph of the chosen type. Ticking
// or clearing a type creates or deletes the source's record at once, after a question.

#include <QGroupBox>
#include <QStringList>
#include <QVector>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QPushButton;

class TSourceNetworksGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TSourceNetworksGroup(QWidget* parent = nullptr);

    // The source, its kind's questions ("... по данному ЦТП ...") and the rule whose level the
    // head and flow window gets; then the list is filled from the server.
    void SetSource(int id, const QString& noun, const QString& headRule);
    void FillNetworks();

    QListWidget* List() const { return fList; }
    // The base kind of each item of the list, in the list's order.
    const QVector<int>& NetworkBases() const { return fBases; }

    void EditNetworkBtnClick();
    void TempGrafBtnClick();

    // The button "Насосн. группа" (a boiler house's): it opens the pump group of the ticked
    // network type, given its id and caption. Without it the button is not there.
    void SetPumpGroup(std::function<void(int network, const QString& caption)> open);
    QPushButton* PumpGroupBtn() const { return fPumpBtn; }
    void NasosGroupBtnClick();

private:
    void ItemChanged(QListWidgetItem* item);
    // The networks read from the server: the items made, or only their ticks set again.
    void ReadNetworks();
    // The current item's network id when it is ticked; 0 otherwise.
    int TickedNetwork() const;
    void OpenRow(int network);

    QListWidget* fList = nullptr;
    QPushButton* fEditBtn = nullptr;
    QPushButton* fTempBtn = nullptr;
    QPushButton* fPumpBtn = nullptr;
    std::function<void(int, const QString&)> fOpenPumpGroup;
    QVector<int> fBases;
    int fSource = 0;
    QString fNoun;
    QString fHeadRule;
    bool fFilling = false;
};

// The source scheme of a source's passport: the combo of the schemes the server knows, the
// button that opens their list (TIstSchemsForm) and the one that clears the choice. The choice
// is the field the passport keeps ("IdSchem", -1 none).
class QComboBox;
class QToolButton;

class TSourceSchemesBox : public QWidget
{
    Q_OBJECT
public:
    explicit TSourceSchemesBox(QWidget* parent = nullptr);

    // The list filled again from the server with the scheme sId chosen (none when the list
    // lacks it); -1 keeps the scheme chosen now.
    void FillSchems(int sId);
    // The chosen scheme's id; -1 none.
    int SchemId() const;
    QComboBox* Combo() const { return fCombo; }

    void SchemsListBtnClick();
    void ClearSchemIdBtnClick();
    // The chosen scheme in the sibling program, which the active source scheme then names;
    // nothing without a choice.
    void OpenScheme();

signals:
    // The user chose a scheme (id) or cleared it (-1).
    void SchemChanged(int id);

private:
    QComboBox* fCombo = nullptr;
    QToolButton* fListBtn = nullptr;
    QToolButton* fClearBtn = nullptr;
};

// The sibling program that shows a source scheme: its file beside the client's own program, and
// its arguments (the scheme's id, its caption, the user's id), each passed as it is.
QString SourceSchemeProgram();
QStringList SourceSchemeArguments(int schemId, const QString& caption, int userId);
