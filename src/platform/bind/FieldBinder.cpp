/*
 * Moves values between dataset fields and the widgets bound to them. Bind shows the field at once
 * and, for a WriteOnEdit binding, connects the widget's change signal to Write; Load shows every
 * binding again, and Store writes the bindings that are not written on edit. Store does not look
 * at the result of Write, so Check has to be called before it if the user is to hear of a number
 * or date that cannot be parsed.
 */
#include "platform/bind/FieldBinder.h"

#include "platform/core/LocaleDate.h"
#include "platform/core/LocaleNumber.h"
#include "platform/remote/ClientDataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

QString WidgetText(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText();
    return {};
}

void SetWidgetText(QWidget* w, const QString& s)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(s);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(s);
}

bool ParseDate(const QString& text, QVariant& out)
{
    QDate d;
    if (!ParseTypedDate(text, d, kDateFormat))
        return false;
    // A parse that succeeds without a valid date gives a null value, which Write then puts into
    // the field.
    out = d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
    return true;
}

void EnsureEdit(TClientDataSet& ds)
{
    // Only a browsing dataset is switched to editing; one in another state, such as an insert in
    // progress, keeps it.
    if (ds.State() == TDataSetState::dsBrowse)
        ds.Edit();
}

} // namespace

struct TFieldBinder::TItem
{
    TBinding B;
    // True while Show fills the widget. Check boxes, combo boxes and plain text edits signal
    // changes made by code as well, and without this flag a load would write the field back and
    // start an edit.
    bool Loading = false;
};

TFieldBinder::TFieldBinder() = default;
TFieldBinder::~TFieldBinder() = default;

QString TFieldBinder::NumberText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    // Fifteen significant digits hide binary rounding: the sum of 0.1 and 0.2 shows as 0.3.
    QString s = QString::number(v.toDouble(), 'g', 15);
    const QChar sep = LocaleDecimalPoint();
    if (sep != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), sep);
    return s;
}

bool TFieldBinder::ParseNumber(const QString& text, QVariant& out)
{
    const QString t = text.trimmed();
    // Blank text is accepted as null, so clearing the widget clears the field.
    if (t.isEmpty()) {
        out = QVariant();
        return true;
    }
    double v = 0;
    if (!ParseTypedNumber(t, v))
        return false;
    out = v;
    return true;
}

QString TFieldBinder::NotANumber(const QString& text)
{
    return QStringLiteral("\"%1\" не является правильным числом!").arg(text.trimmed());
}

void TFieldBinder::Bind(const TBinding& b)
{
    auto it = std::make_shared<TItem>();
    it->B = b;
    fItems.append(it);
    // The item lives on the heap and is shared by fItems, so this pointer stays good when the list
    // grows. The connections below end with the widget, not with the binder, so the binder must
    // still exist whenever the widget signals.
    TItem* raw = it.get();
    Show(*raw);
    if (!b.WriteOnEdit)
        return;
    auto write = [this, raw] {
        if (!raw->Loading)
            Write(*raw);
    };
    if (auto* e = qobject_cast<QLineEdit*>(b.Widget))
        QObject::connect(e, &QLineEdit::textEdited, e, write);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(b.Widget))
        QObject::connect(m, &QPlainTextEdit::textChanged, m, write);
    else if (auto* c = qobject_cast<QCheckBox*>(b.Widget))
        QObject::connect(c, &QCheckBox::toggled, c, write);
    else if (auto* cb = qobject_cast<QComboBox*>(b.Widget))
        QObject::connect(cb, &QComboBox::currentIndexChanged, cb, write);
}

void TFieldBinder::Load()
{
    for (const auto& it : fItems)
        Show(*it);
}

void TFieldBinder::Show(TItem& it)
{
    TField* f = it.B.DataSet->FieldByName(it.B.Field);
    it.Loading = true;
    switch (it.B.Kind) {
    case TBindKind::Text:
        SetWidgetText(it.B.Widget, f->IsNull() ? QString() : f->AsString());
        break;
    case TBindKind::Number:
        // The factor applies to the shown value only: with a factor of 100 a field of 0.25 shows
        // 25, and Write divides 25 by 100 again.
        SetWidgetText(it.B.Widget, f->IsNull() ? QString() : NumberText(f->AsFloat() * it.B.Factor));
        break;
    case TBindKind::Date:
        SetWidgetText(it.B.Widget, f->IsNull() ? QString() : f->AsDateTime().date().toString(kDateFormat));
        break;
    case TBindKind::Check:
        if (auto* c = qobject_cast<QCheckBox*>(it.B.Widget))
            c->setChecked(!f->IsNull() && f->AsBoolean());
        break;
    case TBindKind::Index:
        if (auto* c = qobject_cast<QComboBox*>(it.B.Widget)) {
            // With an IndexBase of 1 a field of 3 selects item 2, and Write adds the base back. A
            // value outside the list shows no item.
            const int i = f->IsNull() ? -1 : f->AsInteger() - it.B.IndexBase;
            c->setCurrentIndex(i >= 0 && i < c->count() ? i : -1);
        }
        break;
    case TBindKind::Id:
        if (auto* c = qobject_cast<QComboBox*>(it.B.Widget))
            c->setCurrentIndex(f->IsNull() ? -1 : c->findData(f->AsInteger()));
        break;
    }
    it.Loading = false;
}

bool TFieldBinder::Write(TItem& it)
{
    TClientDataSet& ds = *it.B.DataSet;
    TField* f = ds.FieldByName(it.B.Field);
    QVariant v;
    switch (it.B.Kind) {
    case TBindKind::Text:
        v = WidgetText(it.B.Widget);
        break;
    case TBindKind::Number:
        // Unparsable text returns before EnsureEdit, so the field keeps its value and the dataset
        // is not put into editing.
        if (!ParseNumber(WidgetText(it.B.Widget), v))
            return false;
        if (!v.isNull() && it.B.Factor != 1.0)
            v = v.toDouble() / it.B.Factor;
        break;
    case TBindKind::Date:
        if (!ParseDate(WidgetText(it.B.Widget), v))
            return false;
        break;
    case TBindKind::Check:
        v = qobject_cast<QCheckBox*>(it.B.Widget)->isChecked();
        break;
    case TBindKind::Index: {
        const int i = qobject_cast<QComboBox*>(it.B.Widget)->currentIndex();
        // A field that holds nothing and shows no item stays empty.
        if (i < 0 && f->IsNull())
            return true;
        v = i + it.B.IndexBase;
        break;
    }
    case TBindKind::Id: {
        auto* c = qobject_cast<QComboBox*>(it.B.Widget);
        // No item selected leaves the field alone, so an id that the list does not hold is not
        // lost on storing.
        if (c->currentIndex() < 0)
            return true;
        v = c->currentData();
        break;
    }
    }
    EnsureEdit(ds);
    f->SetValue(v);
    return true;
}

void TFieldBinder::Store()
{
    for (const auto& it : fItems)
        if (!it->B.WriteOnEdit)
            Write(*it);
}

QWidget* TFieldBinder::Check(QString& message) const
{
    for (const auto& it : fItems) {
        QVariant v;
        const QString text = WidgetText(it->B.Widget);
        // Stops at the first text that does not parse and returns its widget along with the
        // message; nullptr means none was found. Nothing is written to the dataset here.
        if (it->B.Kind == TBindKind::Number && !ParseNumber(text, v)) {
            message = NotANumber(text);
            return it->B.Widget;
        }
        if (it->B.Kind == TBindKind::Date && !ParseDate(text, v)) {
            message = QStringLiteral("\"%1\" не является правильной датой!").arg(text.trimmed());
            return it->B.Widget;
        }
    }
    return nullptr;
}
