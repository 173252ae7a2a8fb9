#pragma once
// The parameter text of a calculation: pairs name=value joined by ", ", numbers with '.' as
// the decimal separator.

#include <QHash>
#include <QString>

#include <optional>

namespace calc {

class TCalcParams
{
public:
    // Empty when the text is well formed, else why not (naming the pair). Names the
    // calculation does not know are kept and never asked for.
    QString Parse(const QString& text);
    double Number(const QString& name, double byDefault) const;
    bool Flag(const QString& name) const { return Number(name, 0) != 0; }

private:
    QHash<QString, double> fValues; // by lower-case name
};

} // namespace calc
