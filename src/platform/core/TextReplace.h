#pragma once

#include <QRegularExpression>
#include <QString>

#include <functional>

// The text with every match of re replaced by what with makes of it; the text between the
// matches is kept as it is.
QString ReplaceMatches(const QString& text, const QRegularExpression& re,
    const std::function<QString(const QRegularExpressionMatch&)>& with);
