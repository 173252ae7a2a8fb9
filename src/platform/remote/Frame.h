#pragma once
// Length-prefixed CBOR frames (docs/protocol.md).

#include <QByteArray>
#include <QCborMap>
#include <QString>

class QIODevice;

struct TDataPacket;
class TRowTable;

constexpr qsizetype kMaxFrameSize = 64 * 1024 * 1024;

QByteArray EncodeFrame(const QCborMap& frame);

// Incremental decoder: feed bytes as they arrive, take frames out.
class TFrameReader
{
public:
    enum class Status { NeedMore, Frame, Error };

    void Append(const QByteArray& bytes) { fBuffer.append(bytes); }
    // What the device has to read, read straight into the buffer: the bytes of a long frame are
    // copied once on their way to its decoding.
    void ReadFrom(QIODevice& device);
    // Takes the next whole frame out of the buffer. On Error the reader stays
    // in error; the connection is to be closed.
    Status Next(QCborMap& frame, QString& error, TDataPacket* rows = nullptr, bool* hasRows = nullptr);
    // The same with the rows decoded into columns.
    Status Next(QCborMap& frame, QString& error, TRowTable* rows, bool* hasRows);
    // The next whole frame's payload, undecoded and taken out (a long one keeps the buffer it
    // was read into), so that it can be decoded elsewhere (DecodeFramePayload); a frame that
    // does not decode is then the caller's error.
    Status NextPayload(QByteArray& payload, QString& error);
    void Clear()
    {
        fBuffer.clear();
        fPos = 0;
        fFailed = false;
    }
    qsizetype Buffered() const { return fBuffer.size() - fPos; }

    void SetMaxFrameSize(qsizetype n) { fMax = n; }

private:
    // Whether a whole frame stands at the start, of the payload length len.
    Status Peek(qsizetype& len, QString& error);
    void Consume(qsizetype len); // past the frame of that payload length
    Status Take(QCborMap& frame, QString& error, TDataPacket* packet, TRowTable* table, bool* hasRows);

    QByteArray fBuffer;
    qsizetype fPos = 0; // start of the first unread frame in fBuffer
    qsizetype fMax = kMaxFrameSize;
    bool fFailed = false;
};

// Decodes one frame payload (the CBOR bytes without the length). With rows
// given, a "d" member that follows an "f" member is decoded straight into
// rows (fields and rows) and left out of the map; hasRows tells whether that
// happened.
bool DecodeFramePayload(
    const QByteArray& payload, QCborMap& frame, QString& error, TDataPacket* rows = nullptr, bool* hasRows = nullptr);
bool DecodeFramePayload(const QByteArray& payload, QCborMap& frame, QString& error, TRowTable* rows, bool* hasRows);
// The same with only the last of the rows decoded into rows, those before it skipped: where a
// long answer of rows ends, told well before the whole of it is decoded. The last row is found
// from the frame's end when it can be, without reading the rows before it; as bytes inside it
// could read as a row too, what it tells holds only until the frame is decoded whole. Where it
// cannot be (a last row longer than the stretch looked through), the rows are walked to it, or,
// without walk, the frame is refused: a caller that must not spend that long does without. A
// frame whose rows are not an array of known length is refused.
bool DecodeFramePayloadLastRow(
    const QByteArray& payload, QCborMap& frame, QString& error, TRowTable* rows, bool* hasRows, bool walk = true);
// False only for a frame whose first entry says it is not an answer of rows ("k" other than
// "rows"), told from its first bytes: its last row is not worth looking for.
bool MayBeRowsFramePayload(const QByteArray& payload);
