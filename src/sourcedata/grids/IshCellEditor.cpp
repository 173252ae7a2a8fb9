#include "sourcedata/grids/IshCellEditor.h"

#include "platform/core/LocaleNumber.h"
#include "platform/remote/ClientDataSet.h"
#include "platform/ui/DateField.h"
#include "platform/ui/Dialogs.h"
#include "shell/ClientDataModul.h"
#include "sourcedata/grids/IshTreeModel.h"
#include "sourcedata/model/SourceCalls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

const QString TIshCellEditor::kNotGiven = QStringLiteral("Не указано");

namespace {

const char* const kTypeProperty = "ishType";

// Day 0 is the cell's empty value: no date on or before it can be stored.
QDate NoDate()
{
    return DaysToDateTime(0.0).date();
}

QDate CellDate(const TTabValue& v)
{
    return v.AsFloat() == 0.0 ? QDate() : DaysToDateTime(v.AsFloat()).date();
}

} // namespace

TIshCellEditor::TIshCellEditor(TIshTreeModel& model, TStore store, QObject* parent)
    : QStyledItemDelegate(parent), fModel(model), fStore(std::move(store))
{}

QWidget* TIshCellEditor::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const TIshRow* row = fModel.RowOf(index);
    if (!row || !fModel.CellEditable(*row, index.column()))
        return nullptr;
    const TColCapField& col = fModel.Columns()[size_t(index.column())];
    QWidget* w = nullptr;
    switch (col.fType) {
    case TFType::tpInt:
    case TFType::tpFloat:
    case TFType::tpString:
        w = new QLineEdit(parent);
        break;
    case TFType::tpBool:
        w = new QCheckBox(QStringLiteral("Да/Нет"), parent);
        w->setAutoFillBackground(true);
        break;
    case TFType::tpDate:
        w = new TDateField(parent);
        break;
    case TFType::tpArrStr: {
        auto* c = new QComboBox(parent);
        c->setEditable(true);
        for (int i = 0; i < col.strValues.size(); ++i)
            c->addItem(col.strValues[i], i);
        w = c;
        break;
    }
    case TFType::tpLink: {
        auto* c = new QComboBox(parent);
        c->setEditable(true);
        c->addItem(kNotGiven, 0);
        try {
            TClientDataSet& ds = *RequireDataModule()->cdsDop;
            ds.Close();
            SourceCalls::Lookup(col.LinkQuery);
            ds.Open();
            for (ds.First(); !ds.Eof(); ds.Next())
                c->addItem(ds.FieldByName(QStringLiteral("Caption"))->AsString(),
                    ds.FieldByName(QStringLiteral("Id"))->AsInteger());
            ds.Close();
        } catch (const std::exception& e) {
            // The edit does not start without its list.
            delete c;
            ShowMessageBox(QString::fromUtf8(e.what()));
            return nullptr;
        }
        w = c;
        break;
    }
    }
    w->setProperty(kTypeProperty, int(col.fType));
    w->setObjectName(QStringLiteral("IshCellEditor"));
    w->installEventFilter(const_cast<TIshCellEditor*>(this));
    return w;
}

void TIshCellEditor::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const TIshRow* row = fModel.RowOf(index);
    if (!row)
        return;
    const TColCapField& col = fModel.Columns()[size_t(index.column())];
    const TTabValue& v = row->Node.Values[size_t(index.column())];
    if (auto* d = qobject_cast<TDateField*>(editor)) {
        d->SetDate(CellDate(v));
        d->selectAll();
    } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        if (col.fType == TFType::tpInt)
            e->setText(QString::number(v.AsInt()));
        else if (col.fType == TFType::tpFloat)
            e->setText(TabFloatText(v.AsFloat() * col.Koef));
        else
            e->setText(v.AsString());
        e->selectAll();
    } else if (auto* b = qobject_cast<QCheckBox*>(editor)) {
        b->setChecked(v.AsBool());
    } else if (auto* c = qobject_cast<QComboBox*>(editor)) {
        const int i = c->findData(v.AsInt());
        // The entry that carries the value; a value the list lacks opens at the first entry
        // ("Не указано" for a lookup).
        c->setCurrentIndex(i >= 0 ? i : 0);
    }
}

void TIshCellEditor::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    QString value;
    QString shown;
    if (auto* d = qobject_cast<TDateField*>(editor)) {
        // The date itself, as typed; a text that is no date (or none after day 0) goes to the
        // grid as it is, which refuses it with its message and keeps the cell.
        QDate date;
        if (d->TypedDate(date) && (!date.isValid() || date > NoDate()))
            return fStore(index, date, date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString());
        value = shown = d->text();
    } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        value = shown = e->text();
    } else if (auto* b = qobject_cast<QCheckBox*>(editor)) {
        value = shown = b->isChecked() ? QStringLiteral("+") : QString();
    } else if (auto* c = qobject_cast<QComboBox*>(editor)) {
        // A value comes only from a chosen entry: the one the list shows as chosen (two entries
        // may share a caption); a typed text that names no entry is refused.
        int i = c->currentIndex();
        if (i < 0 || c->itemText(i) != c->currentText())
            i = c->findText(c->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (i < 0) {
            ShowMessageBox(QStringLiteral("Значение \"%1\" отсутствует в списке.").arg(c->currentText()));
            return;
        }
        value = QString::number(c->itemData(i).toInt());
        shown = c->itemText(i);
    }
    fStore(index, value.trimmed(), shown);
}

void TIshCellEditor::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // A date's editor shows its whole text beside its calendar button, over the next cell if
    // its own is narrower.
    auto* date = qobject_cast<TDateField*>(editor);
    editor->setGeometry(
        date && editor->parentWidget() ? DateEditorRect(*date, option.rect, *editor->parentWidget()) : option.rect);
}

bool TIshCellEditor::eventFilter(QObject* watched, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(watched);
    if (!editor || event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    const TFType type = TFType(editor->property(kTypeProperty).toInt());
    if (type == TFType::tpInt || type == TFType::tpFloat) {
        const QString t = k->text();
        if (t.size() == 1 && t[0].isPrint() && !NumberKeyAccepted(t[0], type == TFType::tpFloat))
            return true;
    }
    switch (k->key()) {
    case Qt::Key_Escape:
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
            return false;
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (combo && combo->view() && combo->view()->isVisible())
            return false;
        auto* date = qobject_cast<TDateField*>(editor);
        if (date && date->CalendarOpen())
            return false;
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        // The tree takes the key: the focus goes to the row above or below.
        if (auto* view = qobject_cast<QAbstractItemView*>(parent())) {
            QKeyEvent move(QEvent::KeyPress, k->key(), Qt::NoModifier);
            QApplication::sendEvent(view, &move);
        }
        return true;
    }
    default:
        return QStyledItemDelegate::eventFilter(watched, event);
    }
}
