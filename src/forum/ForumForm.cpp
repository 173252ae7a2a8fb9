/*
 * Shows the forum tree and the messages of one opened theme, and sends the user's changes to the
 * server. Tree nodes carry their data in item roles, and fOpenTheme tells which theme the panels
 * below belong to. Selecting a node only sets the buttons, while a double click opens a theme and
 * builds a panel per record. Adding and editing run TNewThemeForm, whose mrYes is the signal to
 * reload or patch the window. Both loaders read their rows from the shared cdsDop and close it
 * when done, so one reply must be finished before the next request.
 */
#include "forum/ForumForm.h"

#include "forum/ForumCalls.h"
#include "forum/NewThemeForm.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/report/RichText.h"
#include "platform/ui/CopyComponent.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "shell/RequestForm.h"

#include <QDateTime>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>

namespace {

// The state marks: an unread theme (and its rubric) carries a dot.
QIcon Mark(bool unread)
{
    // A read node gets an empty transparent icon of the same 12 by 12 size, so captions stay
    // aligned whether or not the dot is drawn.
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    if (unread) {
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setBrush(QColor(0, 120, 215));
        g.setPen(Qt::NoPen);
        g.drawEllipse(2, 2, 8, 8);
    }
    return QIcon(p);
}

// The text depends on the node's place in the tree: caption "News" with a count of 3 gives "News
// (3)" below a parent and plain "News" at the top level. Call it after the parent and roles are
// set, and again when the caption or count changes.
QString NodeText(const QTreeWidgetItem* item)
{
    const QString caption = item->data(0, TForumForm::CaptionRole).toString();
    return item->parent() ? QStringLiteral("%1 (%2)").arg(caption).arg(item->data(0, TForumForm::CountRole).toInt())
                          : caption;
}

// Role and icon are set together because ItemDoubleClicked decides a rubric's mark from the roles
// of its themes. An icon changed alone would leave that decision working on old data.
void SetUnread(QTreeWidgetItem* item, bool unread)
{
    item->setData(0, TForumForm::UnreadRole, unread);
    item->setIcon(0, Mark(unread));
}

QToolButton* Tool(QWidget* parent, const QString& name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

// A plain background colour. A palette, not a style sheet: under a style sheet every message
// panel put into the box would be styled anew, which makes a long theme slow to open.
void Tint(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // A plain child widget does not paint its Window colour by itself; without this flag the
    // palette set above would have no visible effect.
    w->setAutoFillBackground(true);
}

// The control of a message panel whose name holds the template control's name.
template <class T> T* PanelControl(QWidget* panel, const QString& name)
{
    for (T* w : panel->findChildren<T*>())
        if (w->objectName().contains(name))
            return w;
    // Callers use the result straight away, so the object names given to the template's controls
    // in the constructor and the names asked for here have to change together. The type has to
    // match too: a label is not found as a text edit.
    return nullptr;
}

} // namespace

// The form is kept in fForm because the window's constructor later moves the tree into a splitter
// pane, after which parent() no longer leads to the form.
TForumTree::TForumTree(TForumForm* form) : QTreeWidget(form), fForm(form)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
}

void TForumTree::dragMoveEvent(QDragMoveEvent* e)
{
    // The base class runs first for its autoscroll and drop indicator. Its own verdict on the
    // event is then replaced by the check below, so this order matters.
    QTreeWidget::dragMoveEvent(e);
    // Only a theme is carried; a rubric stays where it is.
    QTreeWidgetItem* dragged = currentItem();
    if (!dragged || !dragged->parent())
        e->ignore();
    else
        e->acceptProposedAction();
}

void TForumTree::dropEvent(QDropEvent* e)
{
    // Pressing the mouse on a node makes it current, so the current item is the one being dragged.
    // The target is null when the drop lands on empty space, and then nothing is moved.
    QTreeWidgetItem* dragged = currentItem();
    QTreeWidgetItem* target = itemAt(e->position().toPoint());
    // The tree is not rearranged by itself: the form moves the theme on the server first.
    e->setDropAction(Qt::IgnoreAction);
    // The event counts as handled, but the action reported back is Ignore. After a Move the view's
    // own drag code would remove the source row, while DropTheme still needs that node.
    e->accept();
    if (dragged && dragged->parent() && target)
        fForm->DropTheme(dragged, target);
}

TForumForm::TForumForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ForumForm"));
    setWindowTitle(QStringLiteral("Ведомир - Форум"));
    setMinimumSize(430, 425);
    resize(640, 600);
    auto* root = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical, this);
    root->addWidget(split);

    auto* top = new QWidget(split);
    auto* tl = new QHBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    ThemesTree = new TForumTree(this);
    ThemesTree->setObjectName(QStringLiteral("ThemesTree"));
    ThemesTree->setParent(top);
    ThemesTree->setHeaderHidden(true);
    ThemesTree->setIndentation(20);
    ThemesTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tl->addWidget(ThemesTree, 1);
    auto* side = new QVBoxLayout;
    AddRubrikaBtn =
        Tool(top, QStringLiteral("AddRubrikaBtn"), QStringLiteral("Р+"), QStringLiteral("Добавить рубрику"));
    AddThemeBtn = Tool(top, QStringLiteral("AddThemeBtn"), QStringLiteral("Т+"), QStringLiteral("Добавить тему"));
    ThemeEditBtn =
        Tool(top, QStringLiteral("ThemeEditBtn"), QStringLiteral("✎"), QStringLiteral("Редактировать название темы"));
    DelThemeBtn = Tool(top, QStringLiteral("DelThemeBtn"), QStringLiteral("✕"), QStringLiteral("Удалить рубрику/тему"));
    side->addWidget(AddRubrikaBtn);
    side->addWidget(AddThemeBtn);
    side->addWidget(ThemeEditBtn);
    side->addStretch();
    side->addWidget(DelThemeBtn);
    tl->addLayout(side);
    top->setMinimumHeight(150);

    auto* bottom = new QWidget(split);
    auto* bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Сообщения"), bottom));
    head->addStretch();
    GoFirstMsgBtn = Tool(
        bottom, QStringLiteral("GoFirstMsgBtn"), QStringLiteral("⏶"), QStringLiteral("Перейти к первому сообщению"));
    head->addWidget(GoFirstMsgBtn);
    bl->addLayout(head);
    MessagesSB = new QScrollArea(bottom);
    MessagesSB->setObjectName(QStringLiteral("MessagesSB"));
    // The box follows the width of the viewport, which the switched-off horizontal scroll bar
    // relies on.
    MessagesSB->setWidgetResizable(true);
    MessagesSB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("MessagesBox"));
    Tint(box, QColor(0xDD, 0xEE, 0xFF));
    auto* boxLayout = new QVBoxLayout(box);
    // The stretch takes up the spare height, so a short theme stays at the top. LoadMessages
    // inserts panels just before the last layout item, so nothing may be added after this stretch.
    boxLayout->addStretch();
    MessagesSB->setWidget(box);
    bl->addWidget(MessagesSB, 1);
    auto* foot = new QHBoxLayout;
    AddMsgBtn = new QPushButton(QStringLiteral("Добавить"), bottom);
    AddMsgBtn->setObjectName(QStringLiteral("AddMsgBtn"));
    AddMsgBtn->setToolTip(QStringLiteral("Добавить сообщение в текущую тему"));
    // Push buttons in a dialog are auto-default, so Enter could press one by accident. The two
    // buttons of the message panel are set the same way.
    AddMsgBtn->setAutoDefault(false);
    foot->addWidget(AddMsgBtn);
    foot->addStretch();
    GoLastMsgBtn = Tool(bottom, QStringLiteral("GoLastMsgBtn"), QStringLiteral("⏷"),
        QStringLiteral("Перейти к последнему сообщению"));
    foot->addWidget(GoLastMsgBtn);
    bl->addLayout(foot);
    split->setSizes({185, 400});

    // The template of a message panel: copied once per message.
    MessagePanel = new QFrame(box);
    MessagePanel->setObjectName(QStringLiteral("MessagePanel"));
    static_cast<QFrame*>(MessagePanel)->setFrameShape(QFrame::StyledPanel);
    auto* pl = new QVBoxLayout(MessagePanel);
    auto* info = new QHBoxLayout;
    info->addWidget(new QLabel(QStringLiteral("Автор:"), MessagePanel));
    auto* shape = new QFrame(MessagePanel);
    shape->setObjectName(QStringLiteral("AuthorShape"));
    Tint(shape, QColor(0xC8, 0xE6, 0xFF));
    auto* sl = new QHBoxLayout(shape);
    sl->setContentsMargins(4, 0, 4, 0);
    auto* author = new QLabel(shape);
    author->setObjectName(QStringLiteral("AuthorLab"));
    sl->addWidget(author);
    info->addWidget(shape, 1);
    info->addWidget(new QLabel(QStringLiteral("Дата:"), MessagePanel));
    auto* date = new QLabel(MessagePanel);
    date->setObjectName(QStringLiteral("DateLab"));
    info->addWidget(date);
    pl->addLayout(info);
    auto* memo = new QTextEdit(MessagePanel);
    memo->setObjectName(QStringLiteral("MessageMemo"));
    memo->setReadOnly(true);
    memo->setMinimumHeight(80);
    pl->addWidget(memo);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* edit = new QPushButton(QStringLiteral("Редактировать"), MessagePanel);
    edit->setObjectName(QStringLiteral("EditMsg"));
    edit->setToolTip(QStringLiteral("Редактировать сообщение"));
    edit->setAutoDefault(false);
    auto* del = new QPushButton(QStringLiteral("Удалить"), MessagePanel);
    del->setObjectName(QStringLiteral("DelMsg"));
    del->setToolTip(QStringLiteral("Удалить сообщение"));
    del->setAutoDefault(false);
    buttons->addWidget(edit);
    buttons->addWidget(del);
    pl->addLayout(buttons);
    boxLayout->insertWidget(0, MessagePanel);
    MessagePanel->hide();
    // The handlers receive the pressed button and take its parent widget as the message panel. The
    // buttons must therefore stay direct children of the panel; inside a nested frame the MsgId
    // property would not be found.
    BindClick(edit, [this](QAbstractButton* sender) { EditMessage(sender); });
    BindClick(del, [this](QAbstractButton* sender) { DeleteMessage(sender); });

    // Nothing is selected and no theme is open yet. SelectionChanged later sets the first two
    // buttons, and LoadMessages the three that work on the messages.
    ThemeEditBtn->setEnabled(false);
    DelThemeBtn->setEnabled(false);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*> {AddMsgBtn, GoFirstMsgBtn, GoLastMsgBtn})
        b->setEnabled(false);
    // In a read-only session the forum only reads.
    AddRubrikaBtn->setEnabled(Writable());
    AddThemeBtn->setEnabled(Writable());
    connect(AddRubrikaBtn, &QToolButton::clicked, this, &TForumForm::AddRubric);
    connect(AddThemeBtn, &QToolButton::clicked, this, &TForumForm::AddTheme);
    connect(ThemeEditBtn, &QToolButton::clicked, this, &TForumForm::EditTheme);
    connect(DelThemeBtn, &QToolButton::clicked, this, &TForumForm::DeleteTheme);
    connect(AddMsgBtn, &QPushButton::clicked, this, &TForumForm::AddMessage);
    connect(GoFirstMsgBtn, &QToolButton::clicked, this, [this] { MessagesSB->verticalScrollBar()->setValue(0); });
    connect(GoLastMsgBtn, &QToolButton::clicked, this,
        [this] { MessagesSB->verticalScrollBar()->setValue(MessagesSB->verticalScrollBar()->maximum()); });
    connect(ThemesTree, &QTreeWidget::itemSelectionChanged, this, &TForumForm::SelectionChanged);
    connect(
        ThemesTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { ItemDoubleClicked(item); });
    CentreOnScreen(*this);
}

bool TForumForm::Writable() const
{
    return !ReadOnlyMode;
}

bool TForumForm::Mine(const QTreeWidgetItem* item) const
{
    return item && item->data(0, UserRole).toInt() == UserId;
}

void TForumForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored. Skipping it keeps the tree and its selection instead of loading everything
    // again.
    if (!e->spontaneous())
        LoadThemes();
}

QTreeWidgetItem* TForumForm::FindNode(int id) const
{
    for (QTreeWidgetItemIterator it(ThemesTree); *it; ++it)
        if ((*it)->data(0, IdRole).toInt() == id)
            return *it;
    return nullptr;
}

void TForumForm::LoadThemes()
{
    // This deletes the nodes, so item pointers taken before a reload must not be used after it.
    // Ids remain usable, which is why fOpenTheme holds an id.
    ThemesTree->clear();
    ForumCalls::Tree();
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    dop.Open();
    for (dop.First(); !dop.Eof(); dop.Next()) {
        const int from = dop.FieldByName(QStringLiteral("IdFrom"))->AsInteger();
        // A row finds its parent only if that parent was read earlier. With IdFrom 2 the node goes
        // under node 2 when it is already in the tree; with IdFrom 0, or an id not found, it
        // becomes a top-level node.
        QTreeWidgetItem* parent = from == 0 ? nullptr : FindNode(from);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ThemesTree);
        item->setData(0, IdRole, dop.FieldByName(QStringLiteral("Id"))->AsInteger());
        item->setData(0, UserRole, dop.FieldByName(QStringLiteral("IdUser"))->AsInteger());
        item->setData(0, CountRole, dop.FieldByName(QStringLiteral("Msgs"))->AsInteger());
        item->setData(0, CaptionRole, dop.FieldByName(QStringLiteral("Caption"))->AsString());
        item->setText(0, NodeText(item));
        const bool unread = parent && dop.FieldByName(QStringLiteral("NoRead"))->AsInteger() >= 1;
        SetUnread(item, unread);
        // One unread theme is enough to mark the parent, and later read themes do not clear the
        // mark. The parent's own row came before this one, so it cannot overwrite the mark either.
        if (unread)
            SetUnread(parent, true);
    }
    dop.Close();
    ThemesTree->expandAll();
    // The reload leaves fOpenTheme alone, so the open theme gets its highlight back here by its id
    // although its node is a new object.
    PaintAll();
}

// Sets font and colours outright, whatever they were, so a repaint also takes the underline and
// the highlight off nodes that are no longer selected or open.
void TForumForm::Paint(QTreeWidgetItem* item) const
{
    const bool theme = item->parent() && !item->parent()->parent();
    QFont f = ThemesTree->font();
    f.setBold(!theme);
    f.setUnderline(item->isSelected());
    item->setFont(0, f);
    item->setForeground(0, theme ? QColor(Qt::black) : QColor(Qt::red));
    item->setBackground(
        0, theme && item->data(0, IdRole).toInt() == fOpenTheme ? QColor(159, 255, 215) : QColor(Qt::white));
}

void TForumForm::PaintAll()
{
    for (QTreeWidgetItemIterator it(ThemesTree); *it; ++it)
        Paint(*it);
}

void TForumForm::SelectionChanged()
{
    QTreeWidgetItem* item = ThemesTree->currentItem();
    if (!item)
        return;
    // Deleting needs the user's own node without children, so a rubric has to be emptied first.
    // Renaming asks for ownership alone.
    DelThemeBtn->setEnabled(Writable() && Mine(item) && item->childCount() == 0);
    ThemeEditBtn->setEnabled(Writable() && Mine(item));
    PaintAll();
}

void TForumForm::ItemDoubleClicked(QTreeWidgetItem* item)
{
    // Every node below a rubric is a theme, those that were dropped onto another theme too.
    if (!item || !item->parent())
        return;
    // Loading comes before the mark is cleared: if the request throws, the theme stays marked as
    // unread.
    LoadMessages(item->data(0, IdRole).toInt());
    SetUnread(item, false);
    // A rubric stays marked while another of its themes is unread. A theme above this one keeps
    // its mark: its own messages may be unread.
    QTreeWidgetItem* parent = item->parent();
    if (!parent->parent()) {
        // The opened theme's role was cleared above, so it no longer counts. In a rubric with two
        // unread themes, opening the first leaves the rubric marked and opening the second clears
        // it.
        bool any = false;
        for (int i = 0; i < parent->childCount(); ++i)
            any = any || parent->child(i)->data(0, UnreadRole).toBool();
        SetUnread(parent, any);
    }
    PaintAll();
}

QList<QWidget*> TForumForm::MessagePanels() const
{
    // The box's children include its layout, which the cast filters out, and the hidden template,
    // which is skipped by pointer. What remains is one widget per message, so the size of this
    // list is the number of messages shown.
    QList<QWidget*> r;
    for (QObject* c : MessagesSB->widget()->children())
        if (auto* w = qobject_cast<QWidget*>(c); w && w != MessagePanel)
            r << w;
    return r;
}

void TForumForm::ClearMessages()
{
    // The loop runs over a separate list, so deleting a panel does not disturb it although the box
    // loses a child each time. Deletion is immediate: do not call this from a panel button's own
    // handler.
    for (QWidget* w : MessagePanels())
        delete w;
}

void TForumForm::LoadMessages(int theme)
{
    fOpenTheme = theme;
    AddMsgBtn->setEnabled(Writable());
    GoFirstMsgBtn->setEnabled(true);
    GoLastMsgBtn->setEnabled(true);
    ClearMessages();
    ForumCalls::Messages(theme);
    TClientDataSet& dop = *RequireDataModule()->cdsDop;
    dop.Open();
    auto* layout = static_cast<QVBoxLayout*>(MessagesSB->widget()->layout());
    // The copies are made in one go from the record count, so the set must be open by now. The
    // loop below checks both Eof and the list size and cannot run past either.
    const QList<QWidget*> panels = CopyComponents(MessagePanel, dop.RecordCount());
    int at = 0;
    for (dop.First(); !dop.Eof() && at < panels.size(); dop.Next()) {
        QWidget* panel = panels[at++];
        // The message id travels with the panel, and EditMessage and DeleteMessage read it back
        // from there. No separate list of ids has to be kept in step.
        panel->setProperty("MsgId", dop.FieldByName(QStringLiteral("Id"))->AsInteger());
        PanelControl<QLabel>(panel, QStringLiteral("AuthorLab"))
            ->setText(dop.FieldByName(QStringLiteral("UserName"))->AsString());
        // The time is converted to the local zone before formatting, which can change the day:
        // 21:30 UTC reads 00:30 of the next day in a UTC+3 zone.
        PanelControl<QLabel>(panel, QStringLiteral("DateLab"))
            ->setText(dop.FieldByName(QStringLiteral("Date"))
                          ->AsDateTime()
                          .toLocalTime()
                          .toString(QStringLiteral("dd.MM.yyyy hh:mm")));
        RtfToDocument(dop.FieldByName(QStringLiteral("Msg"))->AsBytes(),
            *PanelControl<QTextEdit>(panel, QStringLiteral("MessageMemo"))->document());
        const bool mine = Writable() && dop.FieldByName(QStringLiteral("IdUser"))->AsInteger() == UserId;
        PanelControl<QPushButton>(panel, QStringLiteral("EditMsg"))->setEnabled(mine);
        PanelControl<QPushButton>(panel, QStringLiteral("DelMsg"))->setEnabled(mine);
        // In the server's order, oldest first, above the stretch at the end.
        layout->insertWidget(layout->count() - 1, panel);
        panel->show();
    }
    dop.Close();
    PaintAll();
}

// Patches the number on the node instead of reloading the tree, which would lose the selection.
// With a count of 4 and by = -1, the role becomes 3 and the text is rebuilt from it, so the role
// has to be written first.
void TForumForm::ChangeCount(int theme, int by)
{
    for (QTreeWidgetItemIterator it(ThemesTree); *it; ++it)
        if ((*it)->data(0, IdRole).toInt() == theme) {
            (*it)->setData(0, CountRole, (*it)->data(0, CountRole).toInt() + by);
            (*it)->setText(0, NodeText(*it));
        }
}

void TForumForm::AddRubric()
{
    TNewThemeForm d(this);
    d.NType = 0;
    // The new node's id is not known here, so the tree is read again. EditTheme knows what changed
    // and patches its one node.
    if (ExecModal(d, d.windowTitle()) == mrYes)
        LoadThemes();
}

void TForumForm::AddTheme()
{
    QTreeWidgetItem* item = ThemesTree->currentItem();
    if (!item)
        return;
    TNewThemeForm d(this);
    d.NType = 1;
    // A new theme goes beside the selected theme or into the selected rubric: with theme 12 under
    // rubric 3, selecting either node gives 3.
    d.ThemeId = (item->parent() ? item->parent() : item)->data(0, IdRole).toInt();
    if (ExecModal(d, d.windowTitle()) == mrYes)
        LoadThemes();
}

void TForumForm::EditTheme()
{
    QTreeWidgetItem* item = ThemesTree->currentItem();
    if (!item)
        return;
    TNewThemeForm d(this);
    d.NType = 4;
    d.ThemeId = item->data(0, IdRole).toInt();
    // In this mode MessId carries the id of the node's parent, not of a message, and 0 for a
    // rubric. ForumCalls::Rename takes a parent along with the caption.
    d.MessId = item->parent() ? item->parent()->data(0, IdRole).toInt() : 0;
    d.ThemeEdit->setText(item->data(0, CaptionRole).toString());
    if (ExecModal(d, d.windowTitle()) != mrYes)
        return;
    item->setData(0, CaptionRole, d.ThemeEdit->text());
    item->setText(0, NodeText(item));
}

void TForumForm::DeleteTheme()
{
    QTreeWidgetItem* item = ThemesTree->currentItem();
    if (!item || !Request(QStringLiteral("Удалить выбранную тему и все её сообщения?"), true, true))
        return;
    // Read before the node is deleted, because the comparison with fOpenTheme below still needs
    // it. The node goes after the server call, so it stays in the tree if that call throws.
    const int id = item->data(0, IdRole).toInt();
    ForumCalls::Delete(id);
    delete item;
    if (id == fOpenTheme) {
        // -1 stands for no open theme. The buttons are switched off with it because AddMessage
        // would otherwise pass -1 to the dialog as its theme.
        fOpenTheme = -1;
        for (QAbstractButton* b : std::initializer_list<QAbstractButton*> {AddMsgBtn, GoFirstMsgBtn, GoLastMsgBtn})
            b->setEnabled(false);
        ClearMessages();
    }
}

void TForumForm::AddMessage()
{
    TNewThemeForm d(this);
    d.NType = 2;
    // The message goes to the opened theme, which need not be the selected one: a single click
    // moves the selection without opening anything.
    d.ThemeId = fOpenTheme;
    if (ExecModal(d, d.windowTitle()) != mrYes)
        return;
    // Reloading brings the new message in with its id, author and date. The tree is not reloaded,
    // so its count is raised separately.
    LoadMessages(fOpenTheme);
    ChangeCount(fOpenTheme, 1);
}

void TForumForm::EditMessage(QAbstractButton* sender)
{
    QWidget* panel = sender->parentWidget();
    auto* memo = PanelControl<QTextEdit>(panel, QStringLiteral("MessageMemo"));
    TNewThemeForm d(this);
    d.NType = 3;
    d.ThemeId = fOpenTheme;
    d.MessId = panel->property("MsgId").toInt();
    // The text is copied through RTF, so the dialog edits its own document and cancelling leaves
    // the panel as it was. After mrYes the same conversion runs the other way, which updates this
    // panel without rebuilding the list.
    RtfToDocument(DocumentToRtf(*memo->document()), *d.MsgMemo->document());
    if (ExecModal(d, d.windowTitle()) != mrYes)
        return;
    RtfToDocument(DocumentToRtf(*d.MsgMemo->document()), *memo->document());
}

void TForumForm::DeleteMessage(QAbstractButton* sender)
{
    // The template is not counted, so a theme with two messages passes this check and one with a
    // single message stops here.
    if (MessagePanels().size() <= 1) {
        ShowMessageBox(QStringLiteral("Нельзя удалять единственное сообщение... Удалите всю тему!"), this);
        return;
    }
    if (!Request(QStringLiteral("Удалить сообщение?"), true, true))
        return;
    QWidget* panel = sender->parentWidget();
    ForumCalls::DeleteMessage(panel->property("MsgId").toInt(), fOpenTheme);
    // The pressed button belongs to this panel and its click is still being handled, so deletion
    // waits for the event loop. Taking the panel out of the box at once keeps it out of
    // MessagePanels, and the next single-message check counts correctly.
    panel->deleteLater();
    panel->hide();
    panel->setParent(nullptr);
    ChangeCount(fOpenTheme, -1);
}

void TForumForm::DropTheme(QTreeWidgetItem* theme, QTreeWidgetItem* target)
{
    const int id = theme->data(0, IdRole).toInt();
    const int to = target->data(0, IdRole).toInt();
    if (to == id)
        return;
    const QString caption = theme->data(0, CaptionRole).toString();
    if (!Request(QStringLiteral("Перемещение темы %1! Продолжить?").arg(caption), true, true))
        return;
    // The server is asked before the tree changes. If the call throws, the tree is loaded again to
    // show what the server holds; both node pointers are dead after that, hence the return.
    try {
        ForumCalls::Rename(id, to, caption);
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Ошибка перемещения темы!"), this);
        LoadThemes();
        return;
    }
    (theme->parent() ? theme->parent() : ThemesTree->invisibleRootItem())->removeChild(theme);
    // removeChild only detaches the node, so the same object goes under its new parent with its
    // roles and any children intact.
    target->addChild(theme);
    target->setExpanded(true);
    theme->setText(0, NodeText(theme));
    ThemesTree->setCurrentItem(theme);
    PaintAll();
}

void TForumForm::wheelEvent(QWheelEvent* e)
{
    QScrollBar* bar = MessagesSB->verticalScrollBar();
    // Moves three single steps per event, whatever the size of the turn: with a step of 20, a
    // delta of -120 adds 60 and so does -15. The scroll bar limits the value to its range, so the
    // ends need no check.
    bar->setValue(bar->value() + (e->angleDelta().y() < 0 ? bar->singleStep() : -bar->singleStep()) * 3);
    e->accept();
}
