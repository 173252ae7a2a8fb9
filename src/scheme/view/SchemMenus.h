#pragma once

// The scheme window's context menus, which act on one scheme object: the source menu, the
// treatment facility's menu, the drawing-order menu, the inlet/outlet question of a pipe end
// put on equipment, the pipe menu and the copy-and-paste menu. The objects (and the main
// window's status bar) open them: the opener writes the object's array index into the menu's
// tag and, for some menus, a type code into the items' data; each command reads them when it
// is chosen.
//
// User-interface thread only.

#include "schemdefs/SchemObjTypes.h"

#include <QObject>

class QAction;
class QMenu;
class QPoint;
class QWidget;

class TSchemMenus : public QObject
{
    Q_OBJECT
public:
    explicit TSchemMenus(QWidget* window);

    QMenu* IstokPopMenu = nullptr;
    QAction* ActiveIstokItem = nullptr; // "Активировать"
    QAction* IstokResultsItem = nullptr; // "Результаты расчета"
    QAction* IstokNaporsItem = nullptr; // "Напоры/расходы"
    QAction* RecalcGraphItem = nullptr; // "Определить сеть"
    QAction* ShowIstokNetItem = nullptr; // "Сеть источника"
    int IstokTag = 0;

    QMenu* DrClearPopMenu = nullptr;
    QAction* DrActivateItem = nullptr; // "Активировать"
    QAction* DrRecalcItem = nullptr; // "Определить сеть"
    QAction* DrShowNetItem = nullptr; // "Показать сеть"
    int DrClearTag = 0;

    QMenu* zBufPopup = nullptr;
    QAction* ForwardItem = nullptr;
    QAction* BackItem = nullptr;
    int zBufTag = 0;

    QMenu* UselsPopupMenu = nullptr;
    int UselsTag = 0;

    QMenu* PipePopMenu = nullptr;
    int PipeTag = 0;

    QMenu* CopyPasteMenu = nullptr;
    int CopyPasteTag = 0;

    // The source menu of the source at that array index: its items carry the type code (71
    // to 74); the four after the first are shown only with networkItems.
    void PopupIstok(int arrayId, int tip, bool networkItems, const QPoint& globalPos);
    // The same with the items' visibility as it was (the main window's status bar).
    void PopupIstok(int arrayId, int tip, const QPoint& globalPos);
    void PopupDrClear(int arrayId, const QPoint& globalPos);
    void PopupZBuf(int arrayId, TObjType type, const QPoint& globalPos);
    // The inlet/outlet question: 0 dismissed, 1 inlet, 2 outlet; the tag is 0 again after it.
    int AskUsels(const QPoint& globalPos);
    void PopupPipe(int arrayId, const QPoint& globalPos);
    void PopupCopyPaste(const QPoint& globalPos);

    // The commands.
    void ActiveIstokItemClick(QAction* item);
    void IstokResultsItemClick(QAction* item);
    void IstokNaporsItemClick(QAction* item);
    void RecalcGraphItemClick(QAction* item);
    void ShowIstokNetItemClick(QAction* item);
    void ForwardItemClick(QAction* item);
    void BackItemClick(QAction* item);
    void PipeResultsItemClick();
    void NetFromNUselItemClick(QAction* item);
    void PipeDamageItemClick();
    void R1Click();
    void N3Click();
    void Paste1Click();
    void N4Click();

private:
    void MoveInDrawingOrder(QAction* item, bool toTop);

    QWidget* fWindow;
};
