/*
 * Reads a line-based description of interfaces into nested lists and checks it on the way.
 * LoadTypeLibrary tests the file's presence, size and encoding, then passes the decoded text to
 * ParseTypeLibrary. That walks the lines once: a library line, then interfaces, each followed by
 * its methods, and a closing end. The first problem stops the work with a message in error. The
 * parser uses the two lookup methods to find duplicates.
 */
#include "shell/TypeLibrary.h"

#include <QFile>
#include <QStringDecoder>
#include <QRegularExpression>

namespace {
constexpr qint64 kMaxTypeLibSize = 1024 * 1024;

// Matches without regard to case and leaves t untouched when the name is unknown.
bool TypeFromName(const QString& n, TValueType& t)
{
    static const QList<std::pair<QString, TValueType>> names = {
        {QStringLiteral("integer"), TValueType::Int32},
        {QStringLiteral("widestring"), TValueType::WideString},
        {QStringLiteral("wordbool"), TValueType::Bool16},
        {QStringLiteral("byte"), TValueType::Byte},
        {QStringLiteral("single"), TValueType::Single},
        {QStringLiteral("double"), TValueType::Double},
        {QStringLiteral("tdatetime"), TValueType::DateTime},
        {QStringLiteral("bytes"), TValueType::Bytes},
        {QStringLiteral("smallint"), TValueType::Int16},
        {QStringLiteral("idispatch"), TValueType::Dispatch},
    };
    for (const auto& [name, type] : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            t = type;
            return true;
        }
    return false;
}
} // namespace

// The result points into Methods, so it holds only while that list is unchanged. Names are matched
// with case, unlike the GUIDs in Interface.
const TTypeLibMethod* TTypeLibInterface::Method(const QString& name) const
{
    for (const TTypeLibMethod& m : Methods)
        if (m.Name == name)
            return &m;
    return nullptr;
}

const TTypeLibInterface* TTypeLibrary::Interface(const QString& guid) const
{
    for (const TTypeLibInterface& i : Interfaces)
        if (i.Guid.compare(guid, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

bool ParseTypeLibrary(const QString& text, TTypeLibrary& lib, QString& error)
{
    // Starts clean so that a reused lib does not mix two files. After a failure lib keeps what was
    // read up to the faulty line, so only a true result makes it usable.
    lib = TTypeLibrary();
    // The version must be there, made of digits and points, but it is not kept.
    static const QRegularExpression libRx(QStringLiteral("^library\\s+(\\w+)\\s+[0-9.]+$"));
    static const QRegularExpression ifRx(
        QStringLiteral("^(interface|dispinterface)\\s+(\\w+)\\s+(\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-"
                       "[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\})$"));
    // "Login(name: WideString; id: Integer): WordBool" gives the name, the text between the
    // parentheses and WordBool. The result part may be missing.
    static const QRegularExpression methodRx(QStringLiteral("^(\\w+)\\((.*)\\)\\s*(?::\\s*(\\w+))?$"));
    static const QRegularExpression paramRx(QStringLiteral("^\\s*(\\w+)\\s*:\\s*(\\w+)\\s*$"));
    TTypeLibInterface* current = nullptr;
    bool ended = false;
    int lineNo = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Counted before blank and # lines are skipped, so the number in a message matches the
        // line in the file.
        ++lineNo;
        // Trimming also removes the carriage return of files with CRLF line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        auto fail = [&](const QString& why) {
            error = QStringLiteral("строка %1: %2").arg(lineNo).arg(why);
            return false;
        };
        if (ended)
            return fail(QStringLiteral("текст после end"));
        // The empty name doubles as the state "no library line yet"; the pattern needs at least
        // one character, so a match ends that state.
        if (lib.Name.isEmpty()) {
            const auto m = libRx.match(line);
            if (!m.hasMatch())
                return fail(QStringLiteral("ожидалось объявление library"));
            lib.Name = m.captured(1);
            continue;
        }
        // Tested before the method pattern, which would refuse the bare word. After it only blank
        // and # lines may follow.
        if (line == QLatin1String("end")) {
            ended = true;
            continue;
        }
        if (const auto m = ifRx.match(line); m.hasMatch()) {
            TTypeLibInterface i;
            i.IsDispatch = m.captured(1) == QLatin1String("dispinterface");
            i.Name = m.captured(2);
            i.Guid = m.captured(3).toUpper();
            if (lib.Interface(i.Guid))
                return fail(QStringLiteral("повторный GUID"));
            lib.Interfaces.append(i);
            // An append can move the list's elements, so the pointer is taken anew after each one.
            current = &lib.Interfaces.last();
            continue;
        }
        // A method line before the first interface is refused too, since current is still null.
        const auto m = methodRx.match(line);
        if (!m.hasMatch() || !current)
            return fail(QStringLiteral("непонятная строка"));
        TTypeLibMethod method;
        method.Name = m.captured(1);
        const QString params = m.captured(2).trimmed();
        // Splitting an empty string gives one empty piece, which the parameter pattern refuses, so
        // "Ping()" needs this test. A trailing ';' is refused for that same reason.
        if (!params.isEmpty()) {
            for (const QString& p : params.split(QLatin1Char(';'))) {
                const auto pm = paramRx.match(p);
                TValueType t;
                if (!pm.hasMatch() || !TypeFromName(pm.captured(2), t))
                    return fail(QStringLiteral("неверный параметр %1").arg(p.trimmed()));
                method.Params.append(t);
            }
        }
        // Without a result type the method keeps TValueType::Null.
        if (!m.captured(3).isEmpty() && !TypeFromName(m.captured(3), method.Result))
            return fail(QStringLiteral("неверный тип результата"));
        if (current->Method(method.Name))
            return fail(QStringLiteral("повторный метод %1").arg(method.Name));
        current->Methods.append(method);
    }
    if (lib.Name.isEmpty()) {
        error = QStringLiteral("файл не содержит библиотеки типов");
        return false;
    }
    // A file cut off at a line boundary would otherwise pass as a shorter library.
    if (!ended) {
        error = QStringLiteral("нет завершающего end");
        return false;
    }
    return true;
}

bool LoadTypeLibrary(const QString& path, TTypeLibrary& lib, QString& error)
{
    QFile f(path);
    if (!f.exists()) {
        error = QStringLiteral("файл %1 не найден").arg(path);
        return false;
    }
    if (f.size() > kMaxTypeLibSize) {
        error = QStringLiteral("файл %1 слишком велик").arg(path);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.read(kMaxTypeLibSize + 1);
    auto decoder = QStringDecoder(QStringDecoder::Utf8);
    // decode() is lazy and the conversion to QString does the work, so hasError must be asked
    // after this line; with auto here nothing would be decoded yet.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        error = QStringLiteral("файл %1 не является текстом UTF-8").arg(path);
        return false;
    }
    return ParseTypeLibrary(text, lib, error);
}
