#pragma once
// A look at a frame's CBOR before it is decoded: the lengths it announces and
// the number of values it holds, so that a small frame cannot make the
// decoder reserve or build far more than it carries.

#include <QByteArray>
#include <QString>

// Empty when the payload may be decoded, else why not. Malformed CBOR passes
// here and is left to the decoder to report.
QString CheckFrameShape(const QByteArray& payload, qint64 maxItems);
