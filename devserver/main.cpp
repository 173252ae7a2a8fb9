// devserver: the stand-in application server. Usage:
//   devserver --db FILE [--port 211] [--listen 127.0.0.1] [--demo] [--demo-user NAME [--demo-read-only]]
//             [--test-hooks] [--ping-ms 5000] [--generate-town N [--town-density dense]]
//             [--max-connections 500]
//             [--max-per-address 100] [--hello-timeout-ms 10000] [--require-credentials]
//   devserver --db FILE --set-secret USER   (the secret on standard input)
//   devserver --list-methods
// Prints "listening on PORT" once it accepts connections (--port 0 picks a free port).
// --list-methods prints the method table (with the test hooks) as the markdown
// section of README.md, and exits.

#include "storage/BlankRows.h"
#include "gate/Credentials.h"
#include "Demo.h"
#include "gate/Models.h"
#include "handlers/Handlers.h"
#include "network/Server.h"
#include "platform/core/CLibraryNumbers.h"
#include "storage/Storage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <QTextStream>

#include <cstdio>

#include <malloc.h>

namespace {

int Fail(const QString& msg, int code = 1)
{
    std::fprintf(stderr, "devserver: %s\n", msg.toLocal8Bit().constData());
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    // The packets of a load are read and encoded into long buffers, one after another: taken
    // from the heap and kept there when freed, they are used again, where mapped and unmapped
    // each time every page of each is faulted in anew (dear on a virtual machine). These are
    // the largest limits glibc itself moves to after the first long frees.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    TStorage::ConfigureLibrary();
    QCoreApplication app(argc, argv);
    KeepCLibraryNumbersPlain();
    QCoreApplication::setApplicationName(QStringLiteral("devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Учебный сервер приложений \"Ведомир\" (SQLite)"));
    parser.addHelpOption();
    const QCommandLineOption dbOpt(
        QStringLiteral("db"), QStringLiteral("Файл базы SQLite (создаётся при отсутствии)."), QStringLiteral("FILE"));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Порт TCP (0 - любой свободный)."),
        QStringLiteral("PORT"), QStringLiteral("211"));
    const QCommandLineOption listenOpt(QStringLiteral("listen"),
        QStringLiteral("Адрес, на котором принимать соединения."), QStringLiteral("ADDRESS"),
        QStringLiteral("127.0.0.1"));
    const QCommandLineOption demoOpt(
        QStringLiteral("demo"), QStringLiteral("Заполнить новую базу демонстрационными данными."));
    const QCommandLineOption demoUserOpt(QStringLiteral("demo-user"),
        QStringLiteral("Пользователь ОС, которому дать роль администратора."), QStringLiteral("NAME"));
    const QCommandLineOption demoReadOnlyOpt(QStringLiteral("demo-read-only"),
        QStringLiteral("Дать пользователю --demo-user роль \"Просмотр\" в сеансе только для чтения."));
    const QCommandLineOption hooksOpt(
        QStringLiteral("test-hooks"), QStringLiteral("Включить методы Test_* для тестов."));
    const QCommandLineOption pingOpt(QStringLiteral("ping-ms"),
        QStringLiteral("Период ping при задержанном ответе, мс."), QStringLiteral("MS"), QStringLiteral("5000"));
    const QCommandLineOption townOpt(QStringLiteral("generate-town"),
        QStringLiteral("Добавить сгенерированный город из N элементов схемы; без --port затем завершиться."),
        QStringLiteral("N"));
    const QCommandLineOption densityOpt(QStringLiteral("town-density"),
        QStringLiteral("Плотность сгенерированного города: sparse (по умолчанию) или dense - кварталы по 185 домов, "
                       "каждый со своей трубой от камеры квартала."),
        QStringLiteral("KIND"), QStringLiteral("sparse"));
    const QCommandLineOption prepareOpt(QStringLiteral("prepare-only"),
        QStringLiteral("Подготовить базу (--demo, --generate-town) и завершиться, не принимая соединений."));
    const QCommandLineOption listOpt(
        QStringLiteral("list-methods"), QStringLiteral("Вывести таблицу методов (markdown) и завершиться."));
    const QCommandLineOption maxConnOpt(QStringLiteral("max-connections"),
        QStringLiteral("Наибольшее число соединений."), QStringLiteral("N"),
        QString::number(TServerOptions().MaxConnections));
    const QCommandLineOption maxPerAddrOpt(QStringLiteral("max-per-address"),
        QStringLiteral("Наибольшее число соединений с одного адреса."), QStringLiteral("N"),
        QString::number(TServerOptions().MaxPerAddress));
    const QCommandLineOption helloOpt(QStringLiteral("hello-timeout-ms"),
        QStringLiteral("Срок приветствия нового соединения, мс."), QStringLiteral("MS"),
        QString::number(TServerOptions().HelloTimeoutMs));
    const QCommandLineOption credentialsOpt(QStringLiteral("require-credentials"),
        QStringLiteral("Требовать в приветствии секрет пользователя (вне loopback требуется всегда)."));
    const QCommandLineOption setSecretOpt(QStringLiteral("set-secret"),
        QStringLiteral(
            "Задать секрет пользователя ОС (читается из стандартного ввода, хранится только хеш) и завершиться."),
        QStringLiteral("USER"));
    parser.addOptions({dbOpt, portOpt, listenOpt, demoOpt, demoUserOpt, demoReadOnlyOpt, hooksOpt, pingOpt, townOpt,
        densityOpt, maxConnOpt, maxPerAddrOpt, helloOpt, listOpt, credentialsOpt, setSecretOpt, prepareOpt});
    parser.process(app);

    if (parser.isSet(listOpt)) {
        THandlerTable table;
        RegisterAllHandlers(table, true);
        std::fputs(table.Markdown().toUtf8().constData(), stdout);
        return 0;
    }

    if (!parser.isSet(dbOpt) || parser.value(dbOpt).isEmpty())
        return Fail(QStringLiteral("не указан файл базы (--db FILE)"), 2);
    bool ok = false;
    const uint port = parser.value(portOpt).toUInt(&ok);
    if (!ok || port > 65535)
        return Fail(QStringLiteral("неверный порт: %1").arg(parser.value(portOpt)), 2);
    TServerOptions options;
    options.PingMs = parser.value(pingOpt).toInt(&ok);
    if (!ok || options.PingMs < 1)
        return Fail(QStringLiteral("неверный период ping: %1").arg(parser.value(pingOpt)), 2);
    options.TestHooks = parser.isSet(hooksOpt);
    const struct
    {
        const QCommandLineOption& option;
        int& value;
    } positives[] = {{maxConnOpt, options.MaxConnections}, {maxPerAddrOpt, options.MaxPerAddress},
        {helloOpt, options.HelloTimeoutMs}};
    for (const auto& p : positives) {
        p.value = parser.value(p.option).toInt(&ok);
        if (!ok || p.value < 1)
            return Fail(
                QStringLiteral("неверное значение --%1: %2").arg(p.option.names().constFirst(), parser.value(p.option)),
                2);
    }
    int townSize = 0;
    if (parser.isSet(townOpt)) {
        townSize = parser.value(townOpt).toInt(&ok);
        if (!ok || townSize < 1)
            return Fail(QStringLiteral("неверный размер города: %1").arg(parser.value(townOpt)), 2);
    }
    const QString densityName = parser.value(densityOpt);
    if (densityName != QLatin1String("sparse") && densityName != QLatin1String("dense"))
        return Fail(QStringLiteral("неверная плотность города: %1 (sparse или dense)").arg(densityName), 2);
    const TTownDensity density = densityName == QLatin1String("dense") ? TTownDensity::Dense : TTownDensity::Sparse;
    QHostAddress address;
    if (!address.setAddress(parser.value(listenOpt)))
        return Fail(QStringLiteral("неверный адрес: %1").arg(parser.value(listenOpt)), 2);
    // Beyond this machine a hello's user name proves nothing: the user must show
    // a secret, and test controls (which need no login) are not offered at all.
    if (!address.isLoopback() && options.TestHooks)
        return Fail(
            QStringLiteral("--test-hooks допускается только на адресе loopback, не на %1").arg(address.toString()), 2);
    options.RequireCredentials = parser.isSet(credentialsOpt) || !address.isLoopback();
    if (!InitCredentials())
        return Fail(QStringLiteral("библиотека libsodium недоступна"));

    TStorage storage;
    QString error;
    if (!storage.Open(parser.value(dbOpt), error))
        return Fail(error);
    try {
        RemoveUnfinishedVariants(storage);
        // Rows made empty for clients that a killed server never saw written or removed.
        if (const int blank = RemoveBlankRowsLeft(storage); blank > 0)
            std::fprintf(stderr, "devserver: %d blank rows left by a stopped server removed\n", blank);
        if (parser.isSet(demoOpt) && storage.IsNew())
            CreateDemoData(storage);
        if (townSize > 0) {
            if (storage.IsNew() && !parser.isSet(demoOpt))
                CreateDemoAccounts(storage);
            const int model = density == TTownDensity::Dense
                ? GenerateTown(storage, townSize, QStringLiteral("Плотный город %1").arg(townSize), false, density)
                : GenerateTown(storage, townSize, QStringLiteral("Город %1").arg(townSize));
            SetDemoPlace(storage);
            std::fprintf(stderr, "devserver: town of %d elements generated as model %d\n", townSize, model);
        }
        if (parser.isSet(demoUserOpt) && !parser.value(demoUserOpt).isEmpty())
            MapDemoUser(storage, parser.value(demoUserOpt), parser.isSet(demoReadOnlyOpt));
        // A town's rows just made are encoded for the loads, as those of a big file opened are.
        if (townSize > 0)
            InTransaction(storage, [&] {
                storage.FillSchemeRowsWire();
                return true;
            });
    } catch (const EDevServerError& e) {
        return Fail(QStringLiteral("не удалось создать демонстрационные данные: %1").arg(e.Message()));
    }
    if (parser.isSet(prepareOpt) || (townSize > 0 && !parser.isSet(portOpt)))
        return 0;

    if (parser.isSet(setSecretOpt)) {
        // One line of standard input, never echoed or logged.
        QTextStream in(stdin);
        QString secret = in.readLine();
        bool stored = false;
        try {
            stored = SetUserSecret(storage, parser.value(setSecretOpt), secret, error);
        } catch (const EDevServerError& e) {
            error = e.Message();
        }
        secret.fill(QLatin1Char(' '));
        if (!stored)
            return Fail(QStringLiteral("секрет не сохранён: %1").arg(error));
        std::fprintf(stderr, "devserver: secret of %s stored\n", parser.value(setSecretOpt).toLocal8Bit().constData());
        return 0;
    }

    TServer server(storage, options);
    if (!server.Listen(address, static_cast<quint16>(port), error))
        return Fail(QStringLiteral("не удалось открыть порт %1 на %2: %3").arg(port).arg(address.toString(), error));
    if (options.RequireCredentials)
        Fail(QStringLiteral("пользователи подтверждают себя секретом (devserver --set-secret USER)"));

    std::printf("listening on %u\n", static_cast<unsigned>(server.Port()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
