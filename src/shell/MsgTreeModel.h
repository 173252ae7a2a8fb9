#pragma once
// The entries of the message log: a tree of at most two levels, top-level
// entries and the children of each, shown in two columns ("Время",
// "Сообщение") with the colour and weight of each entry's kind.

#include <QAbstractItemModel>
#include <QList>
#include <QString>

struct TMsgNode
{
    QString Msg;
    qint32 IdObj = 0; // the scheme object the message concerns; 0 for none
    qint32 ObjType = 0; // the object's server type code; 0 for none
    qint32 Mode = 0; // 2 error, 3 heading, anything else ordinary (1 success)
    QString aDate; // "[hh:mm:ss]"

    bool operator==(const TMsgNode&) const = default;
};

class TMsgTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum { ColTime = 0, ColMsg = 1, ColCount = 2 };

    explicit TMsgTreeModel(QObject* parent = nullptr);

    // Appends the node: with toParent as the last child of the last top-level
    // entry (a top-level entry when there is none yet), else as a new
    // top-level entry. Returns its index.
    QModelIndex Append(const TMsgNode& node, bool toParent);
    void Clear();

    // The record behind an index of either column; nullptr for an invalid one.
    const TMsgNode* Node(const QModelIndex& index) const;
    // Every entry in tree order: each top-level entry followed by its children.
    QList<TMsgNode> Entries() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TTopEntry
    {
        TMsgNode Node;
        QList<TMsgNode> Children;
    };
    // A top-level index carries 0 as its internal id, a child index the row of
    // its parent plus 1.
    QList<TTopEntry> fTop;
};
