/*
 * Edits one cell of a parameter tree directly on the aValue it holds by reference. PrepareEdit
 * either changes the value at once or creates a hidden control, BeginEdit puts that control into
 * the cell, and EndEdit or CancelEdit finishes through Close, which removes it and queues the done
 * callback. Keys arrive through an event filter that posts its actions to the event loop, because
 * ending the edit removes the control whose key event is still being handled. The aValue, the tree
 * and the node must outlive the edit.
 */
#include "output/ParamCellEditor.h"

#include "platform/core/LocaleNumber.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/remote/SocketConnection.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

// EndEdit raises earlier dates to this one: a typed 1 May 1850 is stored as 1 January 1901.
const QDate kEarliestDate(1901, 1, 1);

// Reads the directory rows ("Id", "Cap") of the data set from its first row into the combo.
void AddRows(QComboBox& combo, TClientDataSet& ds)
{
    // The id travels as the item's data, from where EndEdit reads it back for the chosen row.
    ds.Open();
    TField* id = ds.FieldByName(QStringLiteral("Id"));
    TField* cap = ds.FieldByName(QStringLiteral("Cap"));
    for (ds.First(); !ds.Eof(); ds.Next())
        combo.addItem(cap->AsString(), id->AsInteger());
    ds.Close();
}

} // namespace

TVTCustomEditor::TVTCustomEditor(aValue& p, std::function<void()> done, QObject* parent)
    : QObject(parent), fP(p), fDone(std::move(done))
{}

TVTCustomEditor::~TVTCustomEditor()
{
    // A control that was prepared but not yet put into the tree has no parent to delete it. If the
    // tree has already destroyed it, the QPointer is null and the delete does nothing.
    delete fEdit.data();
}

bool TVTCustomEditor::PrepareEdit(QTreeWidget* tree, QTreeWidgetItem* node, int column)
{
    fTree = tree;
    fNode = node;
    fColumn = column;
    // Deleting the old control also nulls the QPointer, so after a column that changes its value
    // at once fEdit is empty and BeginEdit knows there is nothing to show.
    delete fEdit.data();
    if (column < 1 || column > 5)
        return false;
    const auto box = [&](const QString& text, bool numeric) {
        auto* e = new QLineEdit(text);
        e->setObjectName(QStringLiteral("CellEdit"));
        fNumeric = numeric;
        fEdit = e;
    };
    if (column == 5) {
        fP.NoValue = !fP.NoValue;
    } else if (column == 3 && fP.aType == tpBool) {
        fP.aBool = !fP.aBool;
    } else if ((column == 3 || column == 4) && fP.aType == tpArrStr) {
        const int next = fP.aArrStr.N + 1;
        // The choice advances by one and wraps: with three strings N goes 0, 1, 2, 0. An empty
        // list gives 0 as well, since 1 is already past its end.
        fP.aArrStr.N = std::uint8_t(next >= fP.aArrStr.StrValues.size() ? 0 : next);
    } else if (column == 1 || column == 2) {
        const bool min = column == 1;
        if (fP.aType == tpInt) {
            box(QString::number(min ? fP.aIntMin : fP.aIntMax), true);
        } else if (fP.aType == tpFloat) {
            box(LocaleGeneral(min ? fP.aFloatMin : fP.aFloatMax), true);
        } else if (fP.aType == tpDate) {
            auto* d = new TDateField;
            d->setObjectName(QStringLiteral("CellDate"));
            d->SetDate(min ? fP.aDateMin : fP.aDateMax);
            fEdit = d;
        }
    } else if (column == 4 && fP.aType == tpString) {
        box(fP.aString, false);
    } else if (column == 4 && fP.aType == tpStrId) {
        auto* c = new QComboBox;
        c->setObjectName(QStringLiteral("CellLookup"));
        fEdit = c;
        FillLookupList();
        c->setCurrentIndex(0);
    }
    if (fEdit) {
        fEdit->installEventFilter(this);
        fEdit->hide();
    }
    return true;
}

void TVTCustomEditor::FillLookupList()
{
    auto* combo = qobject_cast<QComboBox*>(fEdit.data());
    // This entry comes before the directory rows, so index 0, which PrepareEdit selects, exists
    // even when the directory returns nothing.
    combo->addItem(QStringLiteral("Нет"), kNoEntryId);
    TSocketConnection& conn = *Dm->SConnection1;
    int none = 0;
    // The data set is closed before the remote call and opened again in AddRows after it, which
    // keeps the rows of an earlier lookup out of the list.
    switch (fP.aStrId.siType) {
    case siStreets:
        Dm->cdsDop->Close();
        conn.Call(QStringLiteral("Streets"), {0, 1, TArg::Ref(none), QString(), QString()});
        AddRows(*combo, *Dm->cdsDop);
        break;
    case siPrin:
    case siNazn:
        Dm->cdsDop->Close();
        conn.Call(fP.aStrId.siType == siPrin ? QStringLiteral("Organiz") : QStringLiteral("Nazn"), {0, 1});
        AddRows(*combo, *Dm->cdsDop);
        break;
    case siIsol:
        Dm->cdsSpisok->Close();
        conn.Call(QStringLiteral("Isolations"), {0, 0});
        AddRows(*combo, *Dm->cdsSpisok);
        break;
    }
}

bool TVTCustomEditor::BeginEdit()
{
    // Without a control the value was already changed in PrepareEdit, or the cell has nothing to
    // edit for this type. Closing here still queues the done callback.
    if (!fEdit) {
        Close();
        return false;
    }
    // The tree owns the control from here on; until now only fEdit referred to it.
    fTree->setItemWidget(fNode, fColumn, fEdit);
    // A date's editor shows its whole text beside its calendar button: a narrower column
    // widens while it is open.
    if (auto* date = qobject_cast<TDateField*>(fEdit.data());
        date && fTree->columnWidth(fColumn) < date->WholeWidth()) {
        fNarrowWidth = fTree->columnWidth(fColumn);
        fTree->setColumnWidth(fColumn, date->WholeWidth());
    }
    fEdit->show();
    fEdit->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(fEdit.data()))
        e->selectAll();
    return true;
}

bool TVTCustomEditor::CancelEdit()
{
    Close();
    return true;
}

bool TVTCustomEditor::EndEdit()
{
    if (!fEdit) {
        Close();
        return true;
    }
    const bool min = fColumn == 1;
    bool ok = true;
    QString text;
    if (auto* e = qobject_cast<QLineEdit*>(fEdit.data()))
        text = e->text();
    switch (fP.aType) {
    case tpInt: {
        // A text that fails to convert leaves v at 0, so the bound is written only after the
        // check.
        const int v = text.trimmed().toInt(&ok);
        if (ok)
            (min ? fP.aIntMin : fP.aIntMax) = v;
        break;
    }
    case tpFloat: {
        double v = 0;
        ok = ParseTypedNumber(text, v);
        if (ok)
            (min ? fP.aFloatMin : fP.aFloatMax) = v;
        break;
    }
    case tpDate: {
        // A date as typed; an empty text is no date and is refused like any other.
        QDate d;
        ok = qobject_cast<TDateField*>(fEdit.data())->TypedDate(d) && d.isValid();
        if (ok)
            (min ? fP.aDateMin : fP.aDateMax) = std::max(d, kEarliestDate);
        break;
    }
    case tpStrId: {
        auto* c = qobject_cast<QComboBox*>(fEdit.data());
        fP.aStrId.Id = c->currentData().toInt();
        // Fifty characters fit within the 51 that a text in a parameter-set file may have.
        fP.aStrId.name = c->currentText().left(50);
        break;
    }
    case tpString:
        fP.aString = text.left(50);
        break;
    default:
        break;
    }
    if (!ok) {
        ShowMessageBox(QStringLiteral("'%1' - неверное значение.").arg(text));
        // The control stays open with the refused text, and the parameter keeps its previous
        // value.
        fEdit->setFocus();
        return false;
    }
    Close();
    return true;
}

void TVTCustomEditor::Close()
{
    if (fEdit && fTree)
        fTree->removeItemWidget(fNode, fColumn); // deletes the control
    // Must run before the mark is reset below; -1 means that BeginEdit did not widen the column
    // and there is nothing to put back.
    if (fTree && fNarrowWidth >= 0)
        fTree->setColumnWidth(fColumn, fNarrowWidth);
    fNarrowWidth = -1;
    if (fTree)
        fTree->setFocus();
    // The posted lambda holds its own copy of the callback, so the callback can destroy the editor
    // and fDone with it while it runs. With this as the context the call is dropped if the editor
    // goes first.
    if (fDone)
        QTimer::singleShot(0, this, [done = fDone] { done(); });
}

bool TVTCustomEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != fEdit.data() || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    switch (k->key()) {
    case Qt::Key_Escape:
        QTimer::singleShot(0, this, [this] { CancelEdit(); });
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        QTimer::singleShot(0, this, [this] { EndEdit(); });
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The arrows stay in an open list or calendar; otherwise they end the edit as Enter does
        // (a text that does not convert keeps the box open) and then move to the row above or
        // below.
        if (k->modifiers() != Qt::NoModifier)
            return false;
        auto* combo = qobject_cast<QComboBox*>(fEdit.data());
        // Returning false hands the key to the control itself, which moves within its open list.
        if (combo && combo->view() && combo->view()->isVisible())
            return false;
        auto* date = qobject_cast<TDateField*>(fEdit.data());
        if (date && date->CalendarOpen())
            return false;
        QTimer::singleShot(0, this, [this, key = k->key()] {
            // The local pointer turns null if the tree is gone when EndEdit returns. The arrow key
            // is sent directly, so it reaches the tree before the done callback, which Close has
            // only queued.
            QPointer<QTreeWidget> tree = fTree;
            if (EndEdit() && tree) {
                QKeyEvent move(QEvent::KeyPress, key, Qt::NoModifier);
                QCoreApplication::sendEvent(tree, &move);
            }
        });
        return true;
    }
    default:
        break;
    }
    // Either decimal separator passes, in the integer boxes too (such a text is refused when the
    // edit ends).
    if (fNumeric && !k->text().isEmpty()) {
        // Printable characters that cannot belong to a number are swallowed. Codes below 32, such
        // as Backspace with 8, pass through so that editing keys keep working.
        const QChar ch = k->text().at(0);
        if (!NumberKeyAccepted(ch, true) && ch.unicode() >= 32)
            return true;
    }
    return false;
}
