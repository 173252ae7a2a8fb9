#pragma once
// The find window "Найти на схеме": lists of the objects of the active network, filled
// from the server for a contour area, one collapsible category per kind of object; "Найти"
// shows the chosen object on the scheme window. One instance lives as long as the main
// window; closing only hides it, so that its lists stay.

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QToolButton;

// The categories, top to bottom.
enum TSearchCategory : int {
    scPotrRash, // consumers by street, house and block
    scPotrSokr,
    scTKUzel,
    scIst,
    scCTP,
    scPNS,
    scZad,
    scRegul,
    scShaiba,
    scPerem,
    scSchet,
    scTXT,
    scReservuar,
    scPozhGidr,
    scCount
};

// Whether a category is shown for the active network kind (-1 all networks, 0 and 1 heat,
// 2 water, 3 wastewater) while its main-window command is as given.
bool SearchCategoryVisible(TSearchCategory c, int base, bool commandOn);
// The main-window command that switches a category on.
const char* SearchCategoryCommand(TSearchCategory c);
// The server type codes of the shown categories, joined by "," in the order the server
// query takes them; empty when no such category is shown.
QString SearchTypeList(const std::array<bool, scCount>& shown);
// The contour area sent with every query: item 0 the active contour, 1 every contour
// (0), 2 the active contour with its nested contours (minus its id).
int SearchAreaValue(int item, int activeKontur);
// Adds the house number unless the last item in the list's sorted order has the same
// text; the list is kept sorted.
void AddHouseItem(QComboBox& houses, const QString& number, int id);

extern int SearchKontur;

class TSearchForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSearchForm(QWidget* owner = nullptr);

    struct TPanel
    {
        QWidget* Frame = nullptr;
        QToolButton* Header = nullptr;
        QComboBox* List = nullptr; // the address category: the street list
    };
    std::array<TPanel, scCount> Panels;
    QComboBox* HouseCB = nullptr;
    QComboBox* BlockCB = nullptr;
    QGroupBox* RadioGroup = nullptr;
    std::array<QRadioButton*, 3> AreaItems {};
    QCheckBox* EmptyCapCBox = nullptr;
    QCheckBox* TranspCBox = nullptr;
    QPushButton* SearchBtn = nullptr;
    QPushButton* RefreshBtn = nullptr;
    QWidget* CategoryGroup = nullptr;
    QWidget* ButtonsPanel = nullptr;

    QComboBox* StreetCB() const { return Panels[scPotrRash].List; }
    // The window's showing; the main window runs it again when a category command changes.
    void FormShow();
    void UpdateCategories();
    // The type-code list of the categories shown now.
    QString TypeList() const;
    int AreaValue() const;
    void FillNames();
    void StreetCBChange();
    // The street's text changed, picked or typed: the houses follow the street it names.
    void StreetTextChanged();
    void HouseCBChange();
    void SearchBtnClick();
    void SetExpanded(TSearchCategory c, bool expanded);
    bool Expanded(TSearchCategory c) const;
    bool Shown(TSearchCategory c) const { return fShown[c]; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void AreaClick();
    void FillLists();
    std::array<bool, scCount> fShown {};
    bool fFirstShow = true;
    // The street whose houses the house list holds; -1 none.
    int fHousesStreet = -1;
};
