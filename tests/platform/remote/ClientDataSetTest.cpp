/*
 * Exercises an in-memory data set that is filled from a packet of field definitions and rows, then
 * read through a cursor and fields looked up by name. The tests load a packet first, because an
 * inactive set has no fields to give. Changes go through Edit or Append, then the field setters,
 * then Post or Cancel, and stay in a change log that CancelUpdates can undo. Filters narrow what
 * the cursor and the record count see, and a view browses another set's rows with its own cursor.
 */
#include "platform/remote/ClientDataSet.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
// A field is given as name, type, size and key flag, and a row holds one value per field in that
// order. An invalid QVariant is a null. The ids have gaps, so an id cannot be mistaken for a
// record number.
TDataPacket Pipes()
{
    TDataPacket p;
    p.Fields = {{QStringLiteral("Id"), TValueType::Int32, 0, true},
        {QStringLiteral("IdFrom"), TValueType::Int32, 0, false},
        {QStringLiteral("Cap"), TValueType::WideString, 40, false},
        {QStringLiteral("Len"), TValueType::Double, 0, false}, {QStringLiteral("Pix"), TValueType::Bytes, 0, false}};
    p.Rows = {{1, 3, QStringLiteral("ТК-1"), 10.5, QVariant()},
        {5, 3, QStringLiteral("ТК-5"), 2.25, QByteArray("\x01\x02", 2)},
        {7, 4, QStringLiteral("O'Brien"), QVariant(), QVariant()}};
    return p;
}

// Walks the set's own cursor and leaves it at the end, so a caller that needs a certain row must
// move there afterwards.
QList<int> Ids(TClientDataSet& ds)
{
    QList<int> ids;
    for (ds.First(); !ds.Eof(); ds.Next())
        ids.append(ds.FieldByName(QStringLiteral("Id"))->AsInteger());
    return ids;
}
} // namespace

TEST(ClientDataSet, NavigatesAndReadsTypedFields)
{
    TClientDataSet ds(QStringLiteral("dspUchastki"), nullptr);
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.LoadPacket(Pipes());
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(Ids(ds), (QList<int> {1, 5, 7}));
    EXPECT_TRUE(ds.Eof());

    ASSERT_TRUE(ds.Locate(QStringLiteral("Id"), 5));
    EXPECT_EQ(ds.RecNo(), 2);
    // The field is defined as "Cap": names are matched without regard to case.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("cap"))->AsString(), QStringLiteral("ТК-5"));
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("Len"))->AsFloat(), 2.25);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Len"))->AsInteger(), 2);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Pix"))->AsBytes(), QByteArray("\x01\x02", 2));
    ds.Next();
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("Len"))->IsNull());
    // A null reads as 0.0, so only IsNull tells it from a stored zero.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Len"))->AsFloat(), 0.0);
    EXPECT_FALSE(ds.Locate(QStringLiteral("Id"), 99));
    // FieldByName throws for an unknown name, while FindField answers with a null pointer. After
    // Close even a name that was valid throws.
    EXPECT_THROW(ds.FieldByName(QStringLiteral("NoSuch")), EDataSetError);
    EXPECT_EQ(ds.FindField(QStringLiteral("NoSuch")), nullptr);

    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_THROW(ds.FieldByName(QStringLiteral("Id")), EDataSetError);
}

// A number read as text is written in the general form of its precision (15 digits for a
// double, 7 for a single), whole numbers and the edges of that form alike.
TEST(ClientDataSet, NumbersReadAsTextsKeepTheirGeneralForm)
{
    // The values straddle the switch to an exponent. With 15 digits 999999999999999 stays plain
    // and 1e15 becomes 1e+15; with 7 digits 9999999 stays plain and 1e7 becomes 1e+07.
    const QList<double> values = {0.0, -0.0, 1.0, -7.0, 219.0, 0.219, 10.5, 1e-5, 123456.0, 9999999.0, 1e7,
        999999999999999.0, 1e15, -1e15, 1e20, 1.0 / 3.0, 2.5e-300, std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()};
    TDataPacket p;
    p.Fields = {
        {QStringLiteral("D"), TValueType::Double, 0, false}, {QStringLiteral("S"), TValueType::Single, 0, false}};
    for (double v : values)
        p.Rows.append({v, static_cast<float>(v)});
    TClientDataSet ds(QStringLiteral("dspNumbers"), nullptr);
    ds.LoadPacket(p);
    int row = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
        const double v = values[row];
        EXPECT_EQ(ds.FieldByName(QStringLiteral("D"))->AsString(), QString::number(v, 'g', 15)) << v;
        EXPECT_EQ(ds.FieldByName(QStringLiteral("S"))->AsString(), QString::number(static_cast<float>(v), 'g', 7)) << v;
    }
    // Without this count a loop that ended early would pass with rows unchecked.
    EXPECT_EQ(row, values.size());
}

// Rows read by many field names, given as texts and as Latin-1 literals, find each its own
// field however the names' places in the lookup's cache fall.
TEST(ClientDataSet, ManyFieldNamesEachFindTheirOwnField)
{
    TDataPacket p;
    TRow row;
    for (int i = 0; i < 60; ++i) {
        p.Fields.append({QStringLiteral("Field%1").arg(i), TValueType::Int32, 0, false});
        // The value equals the field's index, so a lookup that lands on another field shows up as
        // a wrong number.
        row.append(i);
    }
    p.Rows = {row, row};
    TClientDataSet ds(QStringLiteral("dspWide"), nullptr);
    ds.LoadPacket(p);
    QList<QString> names;
    QList<QByteArray> latin1;
    for (int i = 0; i < 60; ++i) {
        names.append(QStringLiteral("field%1").arg(i));
        latin1.append(QByteArray("FIELD") + QByteArray::number(i));
    }
    // Repeated passes ask for names already looked up, and the second row checks that a field
    // found earlier follows the cursor. The Latin-1 views only point into the byte arrays, which
    // must therefore outlive the calls.
    for (ds.First(); !ds.Eof(); ds.Next())
        for (int pass = 0; pass < 3; ++pass)
            for (int i = 0; i < 60; ++i) {
                EXPECT_EQ(ds.FieldByName(names[i])->AsInteger(), i);
                EXPECT_EQ(ds.FieldByName(QLatin1String(latin1[i]))->AsInteger(), i);
            }
}

TEST(ClientDataSet, FiltersByTheTextsInUse)
{
    TClientDataSet ds(QStringLiteral("dspUchastki"), nullptr);
    ds.LoadPacket(Pipes());
    const QList<std::pair<QString, QList<int>>> cases = {
        {QStringLiteral("Id=5"), {5}},
        {QStringLiteral("IdFrom=3"), {1, 5}},
        {QStringLiteral("IdFrom = 3 and Id <> 1"), {5}},
        {QStringLiteral("Id=1 or Id=7"), {1, 7}},
        {QStringLiteral("Cap='O''Brien'"), {7}},
        {QStringLiteral("Len>=2,5"), {1}}, // a typed decimal comma is taken as a separator
        {QStringLiteral("Len>0"), {1, 5}}, // null never matches
        {QString(), {1, 5, 7}},
    };
    // The filter is switched off after each case so that the next starts from all rows. "Len>=2,5"
    // tells a decimal comma from a cut number: read as 2 it would also let in row 5, whose Len is
    // 2.25.
    for (const auto& [filter, want] : cases) {
        ds.SetFilter(filter);
        ds.SetFiltered(true);
        EXPECT_EQ(Ids(ds), want) << filter.toStdString();
        EXPECT_EQ(ds.RecordCount(), want.size()) << filter.toStdString();
        ds.SetFiltered(false);
    }
    EXPECT_EQ(ds.RecordCount(), 3);
    // Setting the text while filtering is off raises nothing; the unknown field is reported when
    // the filter is switched on.
    ds.SetFilter(QStringLiteral("Nope=1"));
    EXPECT_THROW(ds.SetFiltered(true), EDataSetError);
}

TEST(ClientDataSet, EditsAreTrackedAndCanBeCancelled)
{
    TClientDataSet ds(QStringLiteral("dspUchastki"), nullptr);
    ds.LoadPacket(Pipes());
    EXPECT_THROW(ds.FieldByName(QStringLiteral("Cap"))->SetAsString(QStringLiteral("x")), EDataSetError);

    ds.Locate(QStringLiteral("Id"), 1);
    ds.Edit();
    ds.FieldByName(QStringLiteral("Cap"))->SetAsString(QStringLiteral("ТК-1а"));
    ds.FieldByName(QStringLiteral("Len"))->SetValue(QStringLiteral("3,5"));
    // The refused value leaves the edit open, so the two changes made before it are still posted.
    EXPECT_THROW(ds.FieldByName(QStringLiteral("Id"))->SetValue(QStringLiteral("abc")), EDataSetError);
    ds.Post();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Cap"))->AsString(), QStringLiteral("ТК-1а"));
    EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("Len"))->AsFloat(), 3.5);

    ds.Edit();
    ds.FieldByName(QStringLiteral("Cap"))->SetAsString(QStringLiteral("discarded"));
    // Cancel drops only what was set since the last Edit; the caption posted earlier stays.
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Cap"))->AsString(), QStringLiteral("ТК-1а"));

    ds.Append();
    ds.FieldByName(QStringLiteral("Id"))->SetAsInteger(-1);
    ds.FieldByName(QStringLiteral("Pix"))->SetAsBytes(QByteArray(8, '\x7f'));
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.RecNo(), 4);

    ds.Locate(QStringLiteral("Id"), 7);
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 3);
    // Changes are counted by row, not by field: row 1 had two fields posted and a later edit
    // cancelled, and counts once.
    EXPECT_EQ(ds.ChangeCount(), 3); // one modified, one inserted, one deleted

    // Goes back to the rows as loaded: the appended -1 disappears, the deleted 7 returns and row 1
    // regains its caption.
    ds.CancelUpdates();
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(Ids(ds).size(), 3);
    ds.Locate(QStringLiteral("Id"), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Cap"))->AsString(), QStringLiteral("ТК-1"));
    EXPECT_TRUE(ds.Locate(QStringLiteral("Id"), 7));
    EXPECT_FALSE(ds.Locate(QStringLiteral("Id"), -1));
}

TEST(ClientDataSet, MovingAwayPostsTheEditAndDeletingTheLastRowLeavesAnEmptySet)
{
    TClientDataSet ds(QStringLiteral("dspUchastki"), nullptr);
    TDataPacket p = Pipes();
    p.Rows.resize(1);
    ds.LoadPacket(p);
    ds.Edit();
    ds.FieldByName(QStringLiteral("IdFrom"))->SetAsInteger(9);
    ds.First(); // navigation posts the pending edit, as a data set does
    EXPECT_EQ(ds.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("IdFrom"))->AsInteger(), 9);
    ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof());
    // An empty set is still active: record numbers start at 1, so 0 means no current row, and
    // fields are found but read as null. Edit and Delete need a row and throw.
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("Id"))->IsNull());
    EXPECT_THROW(ds.Edit(), EDataSetError);
    EXPECT_THROW(ds.Delete(), EDataSetError);
}

TEST(ClientDataSet, AFloatBeyondTheIntegerRangeIsAnErrorNotAWrappedNumber)
{
    TDataPacket p;
    p.Fields = {{QStringLiteral("V"), TValueType::Double, 0, false}};
    p.Rows = {{7.06e35}, {-2.9}};
    TClientDataSet ds(QStringLiteral("dspDop"), nullptr);
    ds.LoadPacket(p);
    // Converting a double outside the range of int is undefined in C++, so the range has to be
    // tested before the cast. Within it the fraction is dropped towards zero: -2.9 gives -2, not
    // -3.
    EXPECT_THROW(ds.FieldByName(QStringLiteral("V"))->AsInteger(), EDataSetError);
    ds.Next();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("V"))->AsInteger(), -2);
}

// A view reads the rows of its source with a cursor of its own, as the source filters them,
// and refuses edits; the source's cursor does not move.
TEST(ClientDataSet, AViewBrowsesTheRowsOfItsSourceReadOnly)
{
    TClientDataSet source(QStringLiteral("dspUchastki"), nullptr);
    source.LoadPacket(Pipes());
    source.Filter = QStringLiteral("IdFrom = 3");
    source.SetFiltered(true);
    // Puts the source on its second row while the view starts on its first, so a shared cursor
    // would be noticed.
    source.Last();

    TClientDataSet view(QString(), nullptr);
    view.BrowseRowsOf(source);
    EXPECT_EQ(view.RecordCount(), 2);
    EXPECT_EQ(view.RecNo(), 1);
    EXPECT_EQ(Ids(view), (QList<int> {1, 5}));
    view.SetRecNo(2);
    EXPECT_EQ(view.FieldByName(QStringLiteral("Cap"))->AsString(), QStringLiteral("ТК-5"));
    EXPECT_EQ(view.FieldByName(QStringLiteral("Pix"))->AsBytes(), QByteArray("\x01\x02", 2));
    EXPECT_EQ(source.RecNo(), 2);
    EXPECT_EQ(source.FieldByName(QStringLiteral("Id"))->AsInteger(), 5);

    EXPECT_THROW(view.Edit(), EDataSetError);
    EXPECT_THROW(view.Append(), EDataSetError);
    EXPECT_THROW(view.Delete(), EDataSetError);
    // The refused calls leave the view on its row.
    EXPECT_EQ(view.FieldByName(QStringLiteral("Id"))->AsInteger(), 5);

    // Closed, it is a data set of its own again.
    view.Close();
    view.LoadPacket(Pipes());
    EXPECT_NO_THROW(view.Edit());
    view.FieldByName(QStringLiteral("Cap"))->SetAsString(QStringLiteral("ТК-2"));
    view.Post();
    EXPECT_EQ(view.FieldByName(QStringLiteral("Cap"))->AsString(), QStringLiteral("ТК-2"));
    // The view's edit went to the rows it loaded itself, so the source keeps its own caption for
    // the same id.
    source.First();
    EXPECT_EQ(source.FieldByName(QStringLiteral("Cap"))->AsString(), QStringLiteral("ТК-1"));
}
