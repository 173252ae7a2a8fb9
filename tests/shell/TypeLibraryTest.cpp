/*
 * Follows the path from type library text to a working callback client: the text is parsed into a
 * TTypeLibrary, TClient::Create accepts or refuses that library for a host, and Invoke checks a
 * named operation's arguments before it reaches the host. Good input is the shipped library read
 * from the source tree; bad input is either a short broken text or the shipped text with one
 * replacement. TRecordingHost turns host calls into strings, so their order and arguments compare
 * as one list. Queued server messages go to the shared ServerMsgs list instead, which is read
 * under ServerMsgLock.
 */
#include "shell/Client.h"
#include "shell/ClientDataModul.h"
#include "shell/TypeLibrary.h"

#include <QFile>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QString ShippedLibrary()
{
    // VD_SOURCE_DIR must be a string literal, since it is joined to the path at compile time.
    // ASSERT_TRUE cannot be used in a function that returns a value; if the file does not open,
    // the text is empty, the parser refuses it and the caller's own ASSERT stops the test.
    QFile f(QStringLiteral(VD_SOURCE_DIR "/src/app/VDserverN.tlb"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

// Each override appends one line with its arguments split by bars; the bool comes out as 1 or 0,
// so a shown progress reads "progress Расчет|-1|1".
struct TRecordingHost : IClientHost
{
    QStringList Calls;
    void ClientShowProgress(const QString& t, const QString& d, bool s) override
    {
        Calls << QStringLiteral("progress %1|%2|%3").arg(t, d).arg(s);
    }
    void ClientAddToMessages(const QString& m, const QString& i, const QString& o) override
    {
        Calls << QStringLiteral("log %1|%2|%3").arg(m, i, o);
    }
    void ClientShowServerMessage(const QString& t) override { Calls << QStringLiteral("message %1").arg(t); }
    void ClientShutDownNotice(int s) override { Calls << QStringLiteral("shutdown %1").arg(s); }
};
} // namespace

TEST(TypeLibrary, TheShippedLibraryDescribesBothInterfaces)
{
    TTypeLibrary lib;
    QString err;
    ASSERT_TRUE(ParseTypeLibrary(ShippedLibrary(), lib, err)) << err.toStdString();
    ASSERT_NE(lib.Interface(QStringLiteral("{7c773c6e-639a-444c-804e-090029ae17c1}")), nullptr);
    const TTypeLibInterface* cb = lib.Interface(kCallbackInterfaceGuid);
    ASSERT_NE(cb, nullptr);
    EXPECT_TRUE(cb->IsDispatch);
    // The count pins the whole callback interface: a method added to or removed from the shipped
    // file fails here even if no other test calls it.
    EXPECT_EQ(cb->Methods.size(), 6);
    TRecordingHost host;
    EXPECT_NE(TClient::Create(lib, &host, err), nullptr) << err.toStdString();
}

TEST(TypeLibrary, BrokenFilesAreRefused)
{
    // Each text leaves the accepted form at one point: a library line with name and version,
    // operations inside an interface block, a closing end. Banana, for example, stands in an
    // otherwise complete dispinterface, so the refusal can only come from the type name.
    const QList<std::pair<const char*, QString>> cases = {
        {"empty", QString()},
        {"no library line", QStringLiteral("interface X {7C773C6E-639A-444C-804E-090029AE17C1}\nend\n")},
        {"bad guid", QStringLiteral("library L 1.0\ninterface X {nope}\nend\n")},
        {"unknown type",
            QStringLiteral(
                "library L 1.0\ndispinterface X {915C3A80-E9E8-4CFD-9B69-5452E96B5213}\n  Op(A: Banana)\nend\n")},
        {"no end", QStringLiteral("library L 1.0\n")},
        {"method outside interface", QStringLiteral("library L 1.0\nOp(A: Integer)\nend\n")},
    };
    for (const auto& [name, text] : cases) {
        // Both are new in each pass, so a non-empty err was written for this text and not for the
        // one before.
        TTypeLibrary lib;
        QString err;
        EXPECT_FALSE(ParseTypeLibrary(text, lib, err)) << name;
        EXPECT_FALSE(err.isEmpty()) << name;
    }
    TTypeLibrary lib;
    QString err;
    EXPECT_FALSE(LoadTypeLibrary(QStringLiteral("/nonexistent/VDserverN.tlb"), lib, err));
}

TEST(TypeLibrary, ALibraryOfAnotherVersionGivesNoCallbackObject)
{
    QString text = ShippedLibrary();
    // The changed text still parses, because Integer is a known type. The difference is found only
    // in Create, which compares the parameter types with those the client implements and names the
    // operation in err.
    text.replace(QStringLiteral("Show: SmallInt"), QStringLiteral("Show: Integer"));
    TTypeLibrary lib;
    QString err;
    ASSERT_TRUE(ParseTypeLibrary(text, lib, err));
    TRecordingHost host;
    EXPECT_EQ(TClient::Create(lib, &host, err), nullptr);
    EXPECT_TRUE(err.contains(QStringLiteral("ShowProgress")));

    QString noCallbacks = ShippedLibrary();
    // One changed digit leaves a well-formed GUID, so parsing succeeds, but the callback interface
    // is no longer found under its own GUID and Create has nothing to bind to.
    noCallbacks.replace(QStringLiteral("915C3A80"), QStringLiteral("915C3A81"));
    ASSERT_TRUE(ParseTypeLibrary(noCallbacks, lib, err));
    EXPECT_EQ(TClient::Create(lib, &host, err), nullptr);
}

TEST(Client, OperationsAreCheckedAgainstTheLibraryAndDispatched)
{
    TTypeLibrary lib;
    QString err;
    ASSERT_TRUE(ParseTypeLibrary(ShippedLibrary(), lib, err));
    TRecordingHost host;
    auto client = TClient::Create(lib, &host, err);
    ASSERT_NE(client, nullptr);
    using V = TRemoteValue;
    // The third argument is built with V::Int16 to match "Show: SmallInt" in the library; the host
    // gets it as a bool.
    EXPECT_EQ(client->Invoke(
                  QStringLiteral("ShowProgress"), {V(QStringLiteral("Расчет")), V(QStringLiteral("-1")), V::Int16(1)}),
        0);
    EXPECT_EQ(client->Invoke(QStringLiteral("AddToMessages"),
                  {V(QStringLiteral("m")), V(QStringLiteral("x5")), V(QStringLiteral("2"))}),
        0);
    // This one operation makes two host calls, first the text as a server message and then the
    // number as the notice, so three Invoke calls leave four records.
    EXPECT_EQ(client->Invoke(QStringLiteral("ShutDownNotice"), {V(QStringLiteral("Сервер")), V(5)}), 0);
    EXPECT_EQ(host.Calls,
        (QStringList {QStringLiteral("progress Расчет|-1|1"), QStringLiteral("log m|x5|2"),
            QStringLiteral("message Сервер"), QStringLiteral("shutdown 5")}));

    {
        // The list is shared by the whole program, so it is emptied first and the size of 1 below
        // counts this message alone. The inner block releases the lock before Invoke, which adds
        // to the same list.
        QMutexLocker lock(&ServerMsgLock);
        ServerMsgs.clear();
    }
    EXPECT_EQ(client->Invoke(QStringLiteral("QueueServerMsg"), {V(1), V(2), V(3), V(4), V::Byte(5), V(0)}), 0);
    {
        QMutexLocker lock(&ServerMsgLock);
        ASSERT_EQ(ServerMsgs.size(), 1);
        // The arguments 1, 2, 3, 4 and 5 differ so that a swapped position shows: the third
        // becomes IdObject and the fifth, a byte, becomes ObjType.
        EXPECT_EQ(ServerMsgs[0].IdObject, 3);
        EXPECT_EQ(ServerMsgs[0].ObjType, 5);
    }
    // Wrong arity, wrong types and unknown operations are refused with an error code, never run.
    host.Calls.clear();
    EXPECT_NE(client->Invoke(QStringLiteral("ShowProgress"), {V(QStringLiteral("a"))}), 0);
    // The first argument is valid here and the second is the text "5", which is not converted to
    // an integer.
    EXPECT_NE(client->Invoke(QStringLiteral("ShutDownNotice"), {V(QStringLiteral("a")), V(QStringLiteral("5"))}), 0);
    EXPECT_NE(client->Invoke(QStringLiteral("FormatDisk"), {}), 0);
    // An empty list shows that all arguments are checked before the first host call; otherwise the
    // valid text of ShutDownNotice would already have been shown.
    EXPECT_TRUE(host.Calls.isEmpty());
}
