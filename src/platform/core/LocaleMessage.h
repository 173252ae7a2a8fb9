#pragma once

#include <QString>

// A text composed elsewhere (a server's message) with its decimal numbers written with a point
// ("70.1865") given the user's separator; dates, versions and other dotted groups ("18.12.2026",
// "1.2.3") stay as they are.
QString LocaliseDecimalPoints(const QString& text);
