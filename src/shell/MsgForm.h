#pragma once
// The message log of the client: a frame on the main window listing
// timestamped messages of calculations, checks, imports and other long
// operations, written by the client's own code and by the server's
// call-back. Messages can be grouped under a heading, coloured by kind and
// tied to a scheme object that the user can then show on the scheme.

#include "schemdefs/SchemObjTypes.h"
#include "shell/MsgTreeModel.h"

#include <QFrame>
#include <QPointer>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QTreeView;

class TMsgForm : public QFrame
{
    Q_OBJECT

public:
    explicit TMsgForm(QWidget* parent = nullptr);
    ~TMsgForm() override;

    // Makes this frame the client's message log (the global MsgForm). The
    // main window calls it once after creating the frame.
    void Init();

    // Adds an entry. IdObj, ObjType and Mode are decimal integers as text; a
    // blank text (and, rather than losing the message, any text that is not a
    // number) reads as 0. With ToParent the entry becomes the last child of
    // the last top-level entry (a top-level entry when there is none).
    void AddMsg(const QString& Msg, const QString& IdObj, const QString& ObjType, const QString& Mode, bool ToParent);
    // Removes every entry.
    void ClearMsg();

    // The main window's command that brings the log into view ("Окно
    // сообщений"); AddMsg executes it when it is not switched on. Not owned.
    void SetViewAction(QAction* action);

    // Shows the focused entry's object on the scheme ("Показать объект").
    void ShowObject();
    // Asks for a file and writes the log to it ("Сохранить в файл").
    void SaveMsgs();
    // Writes every entry to fileName as UTF-8 text with CR LF line ends: per
    // entry five lines (time, text, object id, object type, kind), each child
    // right after its heading. On failure says so and returns false; an
    // existing file is then left as it was.
    bool SaveToFile(const QString& fileName);
    // Hands the tree to the spreadsheet export ("Экспорт в Excel").
    void ExportMsgs();

    TMsgTreeModel* Model() const { return fModel; }

    QFrame* SystemPanel;
    QLabel* CapLab;
    QCheckBox* AutoScrollCB;
    QTreeView* MsgTree;
    QMenu* MsgsPopMenu;
    QAction* ShowObjItem;
    QAction* ClearItem;
    QAction* SaveItem;
    QAction* ExportItem;

private:
    void ShowPopup(const QPoint& pos);

    TMsgTreeModel* fModel;
    QPointer<QAction> fViewAction;
};

// The client's message log; nullptr until the main window initialises it.
extern TMsgForm* MsgForm;

// The scheme object type of a message's object type code; false for a code
// that names none. Code 17 gives the consumer; ShowObject falls back to the
// central heat point when no consumer of that id is loaded.
bool MsgObjTypeToObjType(int code, TObjType& type);

// The log as written by SaveToFile.
QByteArray FormatMsgLog(const QList<TMsgNode>& entries);
