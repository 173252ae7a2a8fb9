/*
 * Shows a log of timestamped messages in a two-column tree and runs the user's commands on it.
 * AddMsg turns its text arguments into a record, appends it to the tree model and uses the
 * returned index to scroll to it. Showing an object works on the tree's current entry, while
 * clearing, saving and exporting take the whole log. Init has to run before other code can reach
 * the form through the global pointer.
 */
#include "shell/MsgForm.h"

#include "platform/ui/Dialogs.h"
#include "shell/SchemWindowService.h"
#include "shell/TreeExportService.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSaveFile>
#include <QTime>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

// Does not own the form: Init sets it and the destructor of the same form clears it, so users must
// allow for null.
TMsgForm* MsgForm = nullptr;

namespace {

// Blank text is 0; so is anything that is not a decimal integer, so that a
// message is never lost over its object id.
qint32 MsgNumber(const QString& text)
{
    // Surrounding blanks are dropped, so " 42 " gives 42; a number too large for int fails the
    // conversion and gives 0 as well.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

} // namespace

// On false the type argument keeps the value the caller gave it, so the result must be tested
// before the type is used.
bool MsgObjTypeToObjType(int code, TObjType& type)
{
    switch (code) {
    case 1:
    case 17:
        type = obPotr;
        return true;
    case 2:
        type = obTruba;
        return true;
    case 3:
        type = obTKam;
        return true;
    case 4:
        type = obUsel;
        return true;
    // This label and the three like it must be compile-time constants, and the compiler rejects
    // one that equals 1, 2, 3, 4, 17 or another label here.
    case ObjKind(obKotel).Tip:
        type = obKotel;
        return true;
    case ObjKind(obCTP).Tip:
        type = obCTP;
        return true;
    case ObjKind(obPNS).Tip:
        type = obPNS;
        return true;
    case ObjKind(obReservuar).Tip:
        type = obReservuar;
        return true;
    default:
        return false;
    }
}

QByteArray FormatMsgLog(const QList<TMsgNode>& entries)
{
    QString text;
    // Spelled out because SaveToFile opens the file without text mode; in text mode Windows would
    // expand the LF again and double the CR.
    const QString eol = QStringLiteral("\r\n");
    for (const TMsgNode& n : entries) {
        text += n.aDate + eol;
        text += n.Msg + eol;
        text += QString::number(n.IdObj) + eol;
        text += QString::number(n.ObjType) + eol;
        text += QString::number(n.Mode) + eol;
    }
    return text.toUtf8();
}

TMsgForm::TMsgForm(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("MsgForm"));

    SystemPanel = new QFrame(this);
    SystemPanel->setObjectName(QStringLiteral("SystemPanel"));
    SystemPanel->setFixedHeight(20);
    SystemPanel->setFrameShape(QFrame::Panel);
    SystemPanel->setFrameShadow(QFrame::Raised);

    CapLab = new QLabel(QStringLiteral("Сообщения"), SystemPanel);
    CapLab->setObjectName(QStringLiteral("CapLab"));
    AutoScrollCB = new QCheckBox(QStringLiteral("Автопрокрутка"), SystemPanel);
    AutoScrollCB->setObjectName(QStringLiteral("AutoScrollCB"));
    AutoScrollCB->setChecked(true);

    auto* panelLayout = new QHBoxLayout(SystemPanel);
    panelLayout->setContentsMargins(4, 0, 4, 0);
    panelLayout->addWidget(CapLab);
    panelLayout->addStretch(1);
    panelLayout->addWidget(AutoScrollCB);

    // A view does not take ownership of its model, so the form is made the parent that deletes it.
    fModel = new TMsgTreeModel(this);

    MsgTree = new QTreeView(this);
    MsgTree->setObjectName(QStringLiteral("MsgTree"));
    MsgTree->setModel(fModel);
    MsgTree->setRootIsDecorated(true);
    MsgTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    MsgTree->setSelectionMode(QAbstractItemView::SingleSelection);
    MsgTree->setAllColumnsShowFocus(true);
    MsgTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MsgTree->setUniformRowHeights(true);
    MsgTree->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = MsgTree->header();
    header->setSectionsMovable(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    // Wide enough for a bold time two levels down (the launch nests entries under its source).
    QFont bold = MsgTree->font();
    bold.setBold(true);
    // With an indentation of 20 and a text 75 wide this gives 60 + 75 + 12 = 147, which wins over
    // the minimum of 110 below.
    const int timeWidth =
        MsgTree->indentation() * 3 + QFontMetrics(bold).horizontalAdvance(QStringLiteral("[00:00:00]")) + 12;
    header->resizeSection(TMsgTreeModel::ColTime, std::max(110, timeWidth));
    header->resizeSection(TMsgTreeModel::ColMsg, 341);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(SystemPanel);
    layout->addWidget(MsgTree, 1);

    MsgsPopMenu = new QMenu(this);
    MsgsPopMenu->setObjectName(QStringLiteral("MsgsPopMenu"));
    ShowObjItem = MsgsPopMenu->addAction(QStringLiteral("Показать объект"), this, &TMsgForm::ShowObject);
    ClearItem = MsgsPopMenu->addAction(QStringLiteral("Очистить"), this, &TMsgForm::ClearMsg);
    SaveItem = MsgsPopMenu->addAction(QStringLiteral("Сохранить в файл"), this, &TMsgForm::SaveMsgs);
    ExportItem = MsgsPopMenu->addAction(QStringLiteral("Экспорт в Excel"), this, &TMsgForm::ExportMsgs);

    connect(MsgTree, &QTreeView::customContextMenuRequested, this, &TMsgForm::ShowPopup);
    // The index can be ignored: the click has already made its entry the current one, which is
    // what ShowObject reads.
    connect(MsgTree, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { ShowObject(); });
}

TMsgForm::~TMsgForm()
{
    // A form that was never registered, or that a later Init replaced, must not clear the pointer
    // to another form.
    if (MsgForm == this)
        MsgForm = nullptr;
}

void TMsgForm::Init()
{
    MsgForm = this;
}

void TMsgForm::SetViewAction(QAction* action)
{
    fViewAction = action;
}

void TMsgForm::AddMsg(
    const QString& Msg, const QString& IdObj, const QString& ObjType, const QString& Mode, bool ToParent)
{
    TMsgNode node;
    node.Msg = Msg;
    node.IdObj = MsgNumber(IdObj);
    node.ObjType = MsgNumber(ObjType);
    node.Mode = MsgNumber(Mode);
    node.aDate = QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(']');

    const QModelIndex index = fModel->Append(node, ToParent);
    // The index is used before events are processed below, since a handler run there could change
    // the model. Scrolling also expands a collapsed heading above the entry.
    if (AutoScrollCB->isChecked())
        MsgTree->scrollTo(index, QAbstractItemView::PositionAtCenter);

    // Show the entry at once during a long operation; user input waits, so that
    // no second command starts inside the one that writes the log.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // Triggering a checkable action toggles it, so one that is already on must be left alone or it
    // would be switched off.
    if (fViewAction && !fViewAction->isChecked())
        fViewAction->trigger();
}

void TMsgForm::ClearMsg()
{
    fModel->Clear();
}

void TMsgForm::ShowPopup(const QPoint& pos)
{
    // A right click selects the entry under it first.
    const QModelIndex index = MsgTree->indexAt(pos);
    // A click on empty space keeps the current entry, and the menu still opens and acts on that
    // one.
    if (index.isValid())
        MsgTree->setCurrentIndex(index);
    MsgsPopMenu->popup(MsgTree->viewport()->mapToGlobal(pos));
}

void TMsgForm::ShowObject()
{
    const TMsgNode* node = fModel->Node(MsgTree->currentIndex());
    if (!node || node->IdObj < 1)
        return;
    TObjType type = obNil;
    if (!MsgObjTypeToObjType(node->ObjType, type))
        return;
    // Code 17 names a consumer or, when no consumer has that id, a central heat
    // point. An object that is not loaded is not shown, silently.
    ISchemWindowService& scheme = Service<ISchemWindowService>();
    // The result -1 starts the second try: code 17 with id 42 is looked up as consumer 42 first,
    // then as heat point 42. Code 1 also means a consumer but has no second try.
    const int shown = scheme.ShowObject(node->IdObj, type);
    if (shown == -1 && node->ObjType == 17)
        scheme.ShowObject(node->IdObj, obCTP);
}

void TMsgForm::SaveMsgs()
{
    const QString fileName =
        GetSaveFileName(this, QString(), QCoreApplication::applicationDirPath(), QStringLiteral("TXT|*.txt"));
    if (fileName.isEmpty())
        return;
    SaveToFile(fileName);
}

bool TMsgForm::SaveToFile(const QString& fileName)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit. An earlier
    // write error makes commit fail, so the result of write needs no check of its own.
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(FormatMsgLog(fModel->Entries()));
        if (file.commit())
            return true;
    }
    ShowMessageBox(QStringLiteral("Ошибка записи файла \"%1\": %2").arg(fileName, file.errorString()));
    return false;
}

void TMsgForm::ExportMsgs()
{
    Service<ITreeExportService>().ExportTreeToExcel(MsgTree, {TMsgTreeModel::ColTime, TMsgTreeModel::ColMsg}, true);
}
