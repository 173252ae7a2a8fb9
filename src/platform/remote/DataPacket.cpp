#include "platform/remote/DataPacket.h"

#include <QBuffer>
#include <QCborStreamWriter>
#include <QSet>
#include <QtEndian>

int TDataPacket::FieldIndex(const QString& name) const {
  for (int i = 0; i < Fields.size(); ++i)
    if (Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QCborArray EncodeRow(const QList<TFieldDef>& fields, const TRow& row) {
  QCborArray a;
  for (int i = 0; i < fields.size(); ++i)
    a.append(TRemoteValue::PayloadToCbor(fields[i].Type, i < row.size() ? row[i] : QVariant()));
  return a;
}

bool DecodeRow(const QList<TFieldDef>& fields, const QCborValue& c, TRow& out, QString& error) {
  if (!c.isArray()) {
    error = QStringLiteral("строка данных не является массивом");
    return false;
  }
  const QCborArray a = c.toArray();
  if (a.size() != fields.size()) {
    error = QStringLiteral("в строке %1 значений вместо %2").arg(a.size()).arg(fields.size());
    return false;
  }
  out.clear();
  out.reserve(fields.size());
  for (int i = 0; i < fields.size(); ++i) {
    QVariant v;
    QString e;
    if (!TRemoteValue::PayloadFromCbor(fields[i].Type, a.at(i), v, &e)) {
      error = QStringLiteral("поле %1: %2").arg(fields[i].Name, e);
      return false;
    }
    out.append(v);
  }
  return true;
}

QCborMap EncodeDataPacket(const TDataPacket& p) {
  QCborArray f;
  for (const TFieldDef& d : p.Fields)
    f.append(QCborArray{d.Name, static_cast<qint64>(d.Type), d.Size, d.Key ? 1 : 0});
  QCborArray rows;
  for (const TRow& r : p.Rows) rows.append(EncodeRow(p.Fields, r));
  QCborMap m;
  m.insert(QStringLiteral("f"), f);
  m.insert(QStringLiteral("d"), rows);
  return m;
}

bool DecodeDataPacket(const QCborMap& m, TDataPacket& out, QString& error) {
  out = TDataPacket();
  const QCborValue fv = m.value(QStringLiteral("f"));
  const QCborValue dv = m.value(QStringLiteral("d"));
  if (!fv.isArray() || !dv.isArray()) {
    error = QStringLiteral("набор данных без описания полей или строк");
    return false;
  }
  QSet<QString> names;
  for (const QCborValue& c : fv.toArray()) {
    const QCborArray a = c.toArray();
    if (!c.isArray() || a.size() != 4 || !a.at(0).isString() || !a.at(1).isInteger() || !a.at(2).isInteger() ||
        !a.at(3).isInteger()) {
      error = QStringLiteral("неверное описание поля");
      return false;
    }
    TFieldDef d;
    d.Name = a.at(0).toString();
    const qint64 t = a.at(1).toInteger();
    if (t < 0 || t > 10 || !IsFieldType(static_cast<TValueType>(t))) {
      error = QStringLiteral("поле %1: недопустимый тип %2").arg(d.Name).arg(t);
      return false;
    }
    d.Type = static_cast<TValueType>(t);
    const qint64 size = a.at(2).toInteger();
    if (size < 0 || size > 1 << 20) {
      error = QStringLiteral("поле %1: недопустимый размер").arg(d.Name);
      return false;
    }
    d.Size = static_cast<int>(size);
    d.Key = (a.at(3).toInteger() & 1) != 0;
    const QString low = d.Name.toLower();
    if (d.Name.isEmpty() || names.contains(low)) {
      error = QStringLiteral("пустое или повторное имя поля \"%1\"").arg(d.Name);
      return false;
    }
    names.insert(low);
    out.Fields.append(d);
  }
  const QCborArray rows = dv.toArray();
  out.Rows.reserve(rows.size());
  for (const QCborValue& r : rows) {
    TRow row;
    if (!DecodeRow(out.Fields, r, row, error)) {
      out = TDataPacket();
      return false;
    }
    out.Rows.append(std::move(row));
  }
  return true;
}

namespace {
void WritePayload(QCborStreamWriter& w, TValueType t, const QVariant& v) {
  if (!v.isValid() || v.isNull()) {
    w.append(nullptr);
    return;
  }
  switch (t) {
    case TValueType::Int32: w.append(static_cast<qint64>(v.toInt())); return;
    case TValueType::Int16: w.append(static_cast<qint64>(static_cast<short>(v.toInt()))); return;
    case TValueType::Byte: w.append(static_cast<qint64>(static_cast<uchar>(v.toUInt()))); return;
    case TValueType::WideString:
    case TValueType::Dispatch: w.append(v.toString()); return;
    case TValueType::Bool16: w.append(v.toBool()); return;
    case TValueType::Single: w.append(static_cast<double>(v.toFloat())); return;
    case TValueType::Double: w.append(v.toDouble()); return;
    case TValueType::DateTime: w.append(static_cast<qint64>(v.toDateTime().toMSecsSinceEpoch())); return;
    case TValueType::Bytes: w.append(v.toByteArray()); return;
    case TValueType::Null: break;
  }
  w.append(nullptr);
}
}  // namespace

QByteArray EncodeRowsFrame(qint64 id, const QString& provider, const TDataPacket& p) {
  QByteArray out(4, '\0');
  {
    // Written after the room left for the length.
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly | QIODevice::Append);
    QCborStreamWriter w(&buf);
    w.startMap(5);
    w.append(QLatin1String("k"));
    w.append(QLatin1String("rows"));
    w.append(QLatin1String("id"));
    w.append(id);
    w.append(QLatin1String("p"));
    w.append(provider);
    w.append(QLatin1String("f"));
    w.startArray(static_cast<quint64>(p.Fields.size()));
    for (const TFieldDef& d : p.Fields) {
      w.startArray(4);
      w.append(d.Name);
      w.append(static_cast<qint64>(d.Type));
      w.append(static_cast<qint64>(d.Size));
      w.append(static_cast<qint64>(d.Key ? 1 : 0));
      w.endArray();
    }
    w.endArray();
    w.append(QLatin1String("d"));
    w.startArray(static_cast<quint64>(p.Rows.size()));
    for (const TRow& r : p.Rows) {
      w.startArray(static_cast<quint64>(p.Fields.size()));
      for (int i = 0; i < p.Fields.size(); ++i) WritePayload(w, p.Fields[i].Type, i < r.size() ? r[i] : QVariant());
      w.endArray();
    }
    w.endArray();
    w.endMap();
  }
  qToBigEndian<quint32>(static_cast<quint32>(out.size() - 4), out.data());
  return out;
}
