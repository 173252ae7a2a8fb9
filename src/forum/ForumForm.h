#pragma once

// The forum (TForumForm): the rubrics and themes as a tree with unread marks, the messages of the
// opened theme as panels copied from a hidden template, and the buttons that add rubrics, themes
// and messages and rename, move and delete what the user wrote. Everything is the server's; the
// window shows and sends. In a read-only session it only reads.

#include <QDialog>
#include <QTreeWidget>

class QAbstractButton;
class QScrollArea;
class QTextEdit;
class QToolButton;
class QPushButton;
class TForumForm;

// The tree of rubrics and themes: a theme is dragged onto another node to move it there.
class TForumTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TForumTree(TForumForm* form);

protected:
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    TForumForm* fForm;
};

class TForumForm : public QDialog
{
    Q_OBJECT
public:
    explicit TForumForm(QWidget* owner = nullptr);

    // What a tree node holds.
    enum TRole { IdRole = Qt::UserRole, UserRole, CountRole, CaptionRole, UnreadRole };

    TForumTree* ThemesTree = nullptr;
    QScrollArea* MessagesSB = nullptr;
    QWidget* MessagePanel = nullptr; // the hidden template
    QToolButton* AddRubrikaBtn = nullptr;
    QToolButton* AddThemeBtn = nullptr;
    QToolButton* ThemeEditBtn = nullptr;
    QToolButton* DelThemeBtn = nullptr;
    QToolButton* GoFirstMsgBtn = nullptr;
    QToolButton* GoLastMsgBtn = nullptr;
    QPushButton* AddMsgBtn = nullptr;

    int OpenTheme() const { return fOpenTheme; }
    // The message panels in their order (the template left out).
    QList<QWidget*> MessagePanels() const;

    void LoadThemes();
    void LoadMessages(int theme);
    void ClearMessages();
    // A theme dropped on another node: asked, moved on the server and in the tree.
    void DropTheme(QTreeWidgetItem* theme, QTreeWidgetItem* target);
    QTreeWidgetItem* FindNode(int id) const;

protected:
    void showEvent(QShowEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void SelectionChanged();
    void ItemDoubleClicked(QTreeWidgetItem* item);
    void AddRubric();
    void AddTheme();
    void EditTheme();
    void DeleteTheme();
    void AddMessage();
    void EditMessage(QAbstractButton* sender);
    void DeleteMessage(QAbstractButton* sender);
    void ChangeCount(int theme, int by);
    void Paint(QTreeWidgetItem* item) const;
    void PaintAll();
    bool Mine(const QTreeWidgetItem* item) const;
    bool Writable() const;

    int fOpenTheme = -1;
};
