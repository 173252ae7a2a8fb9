#include "platform/remote/Frame.h"

#include <QCborStreamReader>
#include <QCborValue>
#include <QtEndian>

QByteArray EncodeFrame(const QCborMap& frame) {
  const QByteArray payload = frame.toCborValue().toCbor();
  QByteArray out;
  out.resize(4);
  qToBigEndian<quint32>(static_cast<quint32>(payload.size()), out.data());
  out.append(payload);
  return out;
}

bool DecodeFramePayload(const QByteArray& payload, QCborMap& frame, QString& error) {
  QCborStreamReader reader(payload);
  // fromCbor on a reader stops after one item, so trailing bytes can be detected.
  const QCborValue v = QCborValue::fromCbor(reader);
  if (reader.lastError() != QCborError::NoError) {
    error = QStringLiteral("неверный формат кадра (%1)").arg(reader.lastError().toString());
    return false;
  }
  if (reader.currentOffset() != payload.size()) {
    error = QStringLiteral("лишние данные после кадра");
    return false;
  }
  if (!v.isMap()) {
    error = QStringLiteral("кадр не является словарём");
    return false;
  }
  frame = v.toMap();
  if (!frame.value(QStringLiteral("k")).isString()) {
    error = QStringLiteral("в кадре нет вида");
    return false;
  }
  return true;
}

TFrameReader::Status TFrameReader::Next(QCborMap& frame, QString& error) {
  if (fFailed) {
    error = QStringLiteral("поток кадров повреждён");
    return Status::Error;
  }
  if (fBuffer.size() < 4) return Status::NeedMore;
  const quint32 len = qFromBigEndian<quint32>(fBuffer.constData());
  if (len == 0 || static_cast<qint64>(len) > fMax) {
    fFailed = true;
    error = QStringLiteral("недопустимая длина кадра: %1 байт").arg(len);
    return Status::Error;
  }
  if (fBuffer.size() - 4 < static_cast<qsizetype>(len)) return Status::NeedMore;
  const QByteArray payload = fBuffer.mid(4, len);
  fBuffer.remove(0, 4 + static_cast<qsizetype>(len));
  if (!DecodeFramePayload(payload, frame, error)) {
    fFailed = true;
    return Status::Error;
  }
  return Status::Frame;
}
