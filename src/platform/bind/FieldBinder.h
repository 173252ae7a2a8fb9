#pragma once

// Data binding of widgets to fields of a TClientDataSet: each binding shows its field's value
// in its widget and, as the user edits, writes the edited value back, putting the data set
// into edit first. Texts, numbers (either decimal separator typed, the system's shown, a
// factor between the stored and the shown value), dates, Boolean check boxes, fixed lists
// whose item index (plus a base) is stored, and directory lists whose item's id is stored.
// A typed text that is not a number (or not a date) is not written; Check() names the first
// such binding so that a form can refuse it before anything is sent.

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;
class TClientDataSet;
class TField;

enum class TBindKind { Text, Number, Date, Check, Index, Id };

struct TBinding
{
    QWidget* Widget = nullptr;
    TClientDataSet* DataSet = nullptr;
    QString Field;
    TBindKind Kind = TBindKind::Text;
    double Factor = 1.0; // Number: shown = stored × Factor
    int IndexBase = 0; // Index: stored = index + IndexBase
    bool WriteOnEdit = true; // false: only Store() writes it
};

class TFieldBinder
{
public:
    TFieldBinder();
    ~TFieldBinder();
    TFieldBinder(const TFieldBinder&) = delete;
    TFieldBinder& operator=(const TFieldBinder&) = delete;

    // Binds and shows the field's current value.
    void Bind(const TBinding& b);
    // Shows every field's value again.
    void Load();
    // Writes the bindings that write only on demand (WriteOnEdit false); a list with nothing
    // chosen leaves its field as it is.
    void Store();
    // The first widget whose text cannot be stored, with the message; nullptr when all can.
    QWidget* Check(QString& message) const;

    // The shown text of a number, with the system's separator; "" for a null.
    static QString NumberText(const QVariant& v);
    // A typed number with ',' or '.'; empty text gives a null; false when it is not a number.
    static bool ParseNumber(const QString& text, QVariant& out);
    static QString NotANumber(const QString& text);

private:
    struct TItem;
    void Show(TItem& it);
    bool Write(TItem& it);
    QList<std::shared_ptr<TItem>> fItems;
};
