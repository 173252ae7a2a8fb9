#pragma once
// Length-prefixed CBOR frames (docs/protocol.md).

#include <QByteArray>
#include <QCborMap>
#include <QString>

constexpr qsizetype kMaxFrameSize = 64 * 1024 * 1024;

QByteArray EncodeFrame(const QCborMap& frame);

// Incremental decoder: feed bytes as they arrive, take frames out.
class TFrameReader {
public:
  enum class Status { NeedMore, Frame, Error };

  void Append(const QByteArray& bytes) { fBuffer.append(bytes); }
  // Takes the next whole frame out of the buffer. On Error the reader stays
  // in error; the connection is to be closed.
  Status Next(QCborMap& frame, QString& error);
  void Clear() { fBuffer.clear(); fFailed = false; }
  qsizetype Buffered() const { return fBuffer.size(); }

  void SetMaxFrameSize(qsizetype n) { fMax = n; }

private:
  QByteArray fBuffer;
  qsizetype fMax = kMaxFrameSize;
  bool fFailed = false;
};

// Decodes one frame payload (the CBOR bytes without the length).
bool DecodeFramePayload(const QByteArray& payload, QCborMap& frame, QString& error);
