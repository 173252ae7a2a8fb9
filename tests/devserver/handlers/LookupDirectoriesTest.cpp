// Every look-up column of every source-data table kind, over the wire on the demo town: the
// rows the grid offers for it are the rows the passport that writes the same field lists with
// its own call, and every caption the grid shows for a stored id is that id's caption in the
// passport's list.

#include "DevServer.h"

#include "storage/LookupDirectories.h"
#include "storage/SourceKinds.h"

#include "platform/remote/SocketConnection.h"

#include <QMap>

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// The rows of a provider as id -> caption.
using TEntries = std::map<int, std::string>;
TEntries Captions(const TDataPacket& p, const QString& captionField)
{
    TEntries r;
    const int id = p.FieldIndex(QStringLiteral("Id"));
    const int cap = p.FieldIndex(captionField);
    if (id < 0 || cap < 0)
        return r;
    for (const TRow& row : p.Rows)
        r[row[id].toInt()] = S(row[cap].toString());
    return r;
}

class LookupDirectoriesTest : public ::testing::Test
{
protected:
    static TDevServer::TOptions Demo() { return TDevServer::Demo(QStringLiteral("ivanov")); }

    void SetUp() override
    {
        ASSERT_TRUE(fServer.Started()) << S(fServer.Error());
        fConn = fServer.Connect(QStringLiteral("ivanov"));
        ASSERT_EQ(TDevServer::Login(*fConn).Result, 1);
    }

    // What the passport's own call lists of the directory.
    TEntries PassportList(const TLookupDirectory& d)
    {
        TArgs args;
        for (const QVariant& v : d.Args)
            args.append(v.typeId() == QMetaType::QString ? TArg(v.toString()) : TArg(v.toInt()));
        fConn->Call(d.Name, args);
        return Captions(fConn->OpenProvider(d.Provider), d.CaptionField);
    }

    // The rows a grid lists of the kind in the opening contour of the heat network.
    TDataPacket GridRows(const TSourceKind& k)
    {
        int network = 1;
        int group = fServer
                        .SqlRows(QStringLiteral("SELECT p.LastKontur FROM user_params p JOIN users u ON u.Id = "
                                                "p.UserId WHERE u.OsLogin = 'ivanov'"))
                        .value(0)
                        .toInt();
        if (k.Kind >= 200 && k.Kind < 1000) { // the pipelines' grids
            int diameters = 0;
            fConn->Call(QStringLiteral("SourceUchDat"),
                {TArg::Ref(network), TArg::Ref(group), 0, 1, QString::number(k.Kind), TArg::Ref(diameters)});
        } else {
            int kind = k.Kind;
            fConn->Call(QStringLiteral("SourceDat"),
                {TArg::Ref(network), TArg::Ref(group), 0, TArg::Ref(kind), 1, QString(), 0});
        }
        return fConn->OpenProvider(QStringLiteral("dspDop"));
    }

    TDevServer fServer {Demo()};
    std::unique_ptr<TSocketConnection> fConn;
};

TEST_F(LookupDirectoriesTest, EveryLookupColumnOffersAndShowsTheDirectoryItsPassportFieldReads)
{
    int columns = 0, shown = 0;
    for (const TSourceKind& k : SourceKinds()) {
        TDataPacket rows;
        bool listed = false;
        for (const TSourceColumn& col : k.Columns) {
            if (col.FieldCap.isEmpty())
                continue;
            SCOPED_TRACE(QStringLiteral("kind %1, %2").arg(k.Kind).arg(col.Field).toStdString());
            ++columns;
            const TSourcePlace place = SourcePlace(k, col);
            const TLookupDirectory* d = FieldDirectory(place.Table, place.Column);
            ASSERT_NE(d, nullptr) << "the stored field " << S(place.Table) << "." << S(place.Column)
                                  << " names no directory";
            const TEntries passport = PassportList(*d);
            EXPECT_FALSE(passport.empty()) << "the demo's " << S(d->Name) << " has entries";

            // What the grid's cell editor offers for the column.
            fConn->Call(QStringLiteral("ClientQuery"), {col.Lookup});
            EXPECT_EQ(Captions(fConn->OpenProvider(QStringLiteral("dspDop")), QStringLiteral("Caption")), passport)
                << "the grid offers another directory than the passport's " << S(d->Name);

            // What the grid shows for the stored ids of the contour's rows.
            if (!listed) {
                rows = GridRows(k);
                listed = true;
            }
            const int id = rows.FieldIndex(col.Field);
            const int cap = rows.FieldIndex(col.FieldCap);
            QStringList names;
            for (const TFieldDef& fd : rows.Fields)
                names << fd.Name;
            ASSERT_GE(id, 0) << rows.Rows.size() << " rows: " << S(names.join(QLatin1Char(',')));
            ASSERT_GE(cap, 0);
            QStringList wrong;
            for (const TRow& row : std::as_const(rows.Rows)) {
                const int stored = row[id].toInt();
                const auto entry = passport.find(stored);
                const std::string want = entry == passport.end() ? std::string() : entry->second;
                if (S(row[cap].toString()) != want)
                    wrong << QStringLiteral("%1: \"%2\", not \"%3\"")
                                 .arg(stored)
                                 .arg(row[cap].toString(), QString::fromStdString(want));
                shown += entry == passport.end() ? 0 : 1;
            }
            EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " captions the passport does not show, as "
                                         << S(wrong.mid(0, 3).join(QStringLiteral("; ")));
        }
    }
    EXPECT_GE(columns, 10);
    EXPECT_GT(shown, 100) << "the demo's rows name entries of the directories";
}

// Grids of several kinds offer one look-up text: the text stands for one directory whichever
// column offers it.
TEST(LookupDirectories, OneLookupTextNamesOneDirectory)
{
    QMap<QString, QString> byText;
    for (const TSourceKind& k : SourceKinds())
        for (const TSourceColumn& col : k.Columns) {
            if (col.FieldCap.isEmpty())
                continue;
            const TSourcePlace place = SourcePlace(k, col);
            const TLookupDirectory* d = FieldDirectory(place.Table, place.Column);
            ASSERT_NE(d, nullptr) << k.Kind << " " << S(col.Field);
            const QString known = byText.value(col.Lookup, d->Name);
            EXPECT_EQ(S(known), S(d->Name)) << S(col.Lookup);
            byText.insert(col.Lookup, d->Name);
        }
    EXPECT_GE(byText.size(), 6);
}

} // namespace
