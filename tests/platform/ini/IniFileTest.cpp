/*
 * Exercises TIniFile on real files in a temporary folder and judges it both by what its read
 * methods return and by the exact bytes left on disk. A test either writes through the object and
 * looks at the result through raw bytes or a second object, or lays down raw bytes first and
 * checks how they are parsed. Together the tests pin number parsing, name matching, encoding and
 * layout retention, refusal of input that would damage the file, and behaviour when saving fails.
 * A write is expected to be on disk when the call returns, so the tests have no flushing step.
 */
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file, so a test that
    // cares about existence has to ask QFile::exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT macros leave only this helper, not the calling test, which would run on after a
    // failure recorded here.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class IniFileTest : public ::testing::Test
{
protected:
    QString path(const QString& name = QStringLiteral("VDclient.ini")) const { return dir.filePath(name); }
    // GoogleTest builds a new fixture for each test, so each one starts in an empty folder, which
    // is removed with its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(IniFileTest, ValuesRoundTripThroughTheFile)
{
    {
        TIniFile ini(path());
        EXPECT_EQ(ini.FileName(), path());
        ASSERT_TRUE(ini.WriteString("Connection", "DB_Name", QStringLiteral("ведомир")));
        ASSERT_TRUE(ini.WriteInteger("Connection", "VDServerPort", 2110));
        // -16777216 is 0xFF000000 taken as a signed 32-bit number; it has to be stored in signed
        // decimal and come back with its sign.
        ASSERT_TRUE(ini.WriteInteger("VDColors", "Info/Red", -16777216));
        ASSERT_TRUE(ini.WriteBool("Bgnd", "Vector", false));
        ASSERT_TRUE(ini.WriteBool("Bgnd", "Schema", true));
        ASSERT_TRUE(ini.WriteFloat("TeploPoteri", "UsrVeter", 3.5));
        ASSERT_TRUE(ini.WriteFloat("Raschet", "Tochnost", 0.001));
        ASSERT_TRUE(ini.WriteString("Update", "UpdatePath", QStringLiteral("C:\\Temp\\dir")));
        // The closing backslash must stay part of the value and not join the next line to it or
        // escape the line end.
        ASSERT_TRUE(ini.WriteString("Update", "UNC", QStringLiteral("\\\\server\\share\\новая\\")));
        // Only the first '=' separates key from value: the line is "Formula=a=b; c # d [e]", and
        // comment signs or brackets inside a value have no special meaning.
        ASSERT_TRUE(ini.WriteString("Misc", "Formula", QStringLiteral("a=b; c # d [e]")));
        ASSERT_TRUE(ini.WriteString("Misc", "Empty", QString()));
    }
    // a second object sees only what reached the disk
    const TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("Connection", "DB_Name"), QStringLiteral("ведомир"));
    EXPECT_EQ(ini.ReadInteger("Connection", "VDServerPort", 211), 2110);
    EXPECT_EQ(ini.ReadInteger("VDColors", "Info/Red", 0), -16777216);
    EXPECT_FALSE(ini.ReadBool("Bgnd", "Vector", true));
    EXPECT_TRUE(ini.ReadBool("Bgnd", "Schema", false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("TeploPoteri", "UsrVeter", 0), 3.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Raschet", "Tochnost", 0), 0.001);
    EXPECT_EQ(ini.ReadString("Update", "UpdatePath"), QStringLiteral("C:\\Temp\\dir"));
    EXPECT_EQ(ini.ReadString("Update", "UNC"), QStringLiteral("\\\\server\\share\\новая\\"));
    EXPECT_EQ(ini.ReadString("Misc", "Formula"), QStringLiteral("a=b; c # d [e]"));
    EXPECT_TRUE(ini.ValueExists("Misc", "Empty"));
    // A key that is present but empty yields the empty string; the default is for a missing key
    // only, as the next check shows.
    EXPECT_EQ(ini.ReadString("Misc", "Empty", "default"), QString());
    EXPECT_EQ(ini.ReadString("Misc", "Missing", "default"), QStringLiteral("default"));

    const QByteArray text = readBytes(path());
    // The line end in each pattern pins the whole value: "Vector=0\n" would not match a file that
    // says "Vector=0.0" or "Vector=01".
    EXPECT_TRUE(text.contains("Vector=0\n"));
    EXPECT_TRUE(text.contains("Schema=1\n"));
    EXPECT_TRUE(text.contains("UsrVeter=3.5\n"));
    EXPECT_TRUE(text.contains("Info/Red=-16777216\n"));
    EXPECT_TRUE(text.contains("UpdatePath=C:\\Temp\\dir\n"));
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndFirstWriteCreatesUtf8)
{
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("Connection", "DB_Name", "x"), QStringLiteral("x"));
    EXPECT_EQ(ini.ReadInteger("Connection", "VDServerPort", 211), 211);
    EXPECT_FALSE(ini.SectionExists("Connection"));
    EXPECT_TRUE(ini.ReadSection("Connection").isEmpty());
    // Removing something that is not there counts as success, since the wanted state already
    // holds.
    EXPECT_TRUE(ini.DeleteKey("Connection", "DB_Name"));
    EXPECT_TRUE(ini.EraseSection("Connection"));
    EXPECT_FALSE(QFile::exists(path())) << "reading and removing nothing must not create the file";

    ASSERT_TRUE(ini.WriteString("Connection", "DB_Name", QStringLiteral("ведомир")));
    ASSERT_TRUE(ini.WriteInteger("Connection", "VDServerPort", 211));
    ASSERT_TRUE(ini.WriteString("Путь", "Ключ", QStringLiteral("Значение")));
    // Sections are separated by one blank line and the last one is followed by none. Non-Latin
    // section names, keys and values go out as UTF-8 without a byte order mark.
    EXPECT_EQ(readBytes(path()),
        QStringLiteral("[Connection]\nDB_Name=ведомир\nVDServerPort=211\n\n"
                       "[Путь]\nКлюч=Значение\n")
            .toUtf8());
}

TEST_F(IniFileTest, NamesAreCaseInsensitiveAndKeepTheirFirstSpelling)
{
    TIniFile ini(path());
    ASSERT_TRUE(ini.WriteInteger("Connection", "VDServerPort", 211));
    ASSERT_TRUE(ini.WriteString("Настройки", "Путь", QStringLiteral("a")));

    EXPECT_EQ(ini.ReadInteger("CONNECTION", "vdserverport", 0), 211);
    EXPECT_EQ(ini.ReadString("НАСТРОЙКИ", "путь"), QStringLiteral("a"));
    EXPECT_TRUE(ini.ValueExists("настройки", "ПУТЬ"));

    ASSERT_TRUE(ini.WriteInteger("connection", "VDSERVERPORT", 2000));
    ASSERT_TRUE(ini.WriteString("настройки", "ПУТЬ", QStringLiteral("b")));
    // A single key in the list shows that the write in another case replaced the value instead of
    // adding a second entry; the spelling first used stays in the file.
    EXPECT_EQ(ini.ReadSection("CONNECTION"), QStringList {"VDServerPort"});
    EXPECT_EQ(readBytes(path()), QStringLiteral("[Connection]\nVDServerPort=2000\n\n[Настройки]\nПуть=b\n").toUtf8());
}

TEST_F(IniFileTest, IntegerForms)
{
    // Hexadecimal is accepted with either prefix and may fill all 32 bits, so $FFFFFFFF reads as
    // -1. Decimal has to fit the signed range: 2147483648 is one above INT_MAX and is turned down.
    // Blanks around the number are ignored, but a blank or a letter inside or after it spoils the
    // whole value.
    writeBytes(path(),
        "[I]\n"
        "dec=42\nneg=-7\nplus=+8\nhex=0x1F\nhexUpper=0X1f\ndollar=$1F\nallBits=$FFFFFFFF\n"
        "min=-2147483648\nblanks=  12  \n"
        "over=2147483648\nhexOver=$123456789\nbareHex=0x\nfloat=1.5\ntail=12abc\n"
        "word=abc\nempty=\ninner=1 2\n");
    const TIniFile ini(path());
    const struct
    {
        const char* key;
        int expected;
    } cases[] = {
        {"dec", 42},
        {"neg", -7},
        {"plus", 8},
        {"hex", 31},
        {"hexUpper", 31},
        {"dollar", 31},
        {"allBits", -1},
        {"min", INT_MIN},
        {"blanks", 12},
        {"over", 99},
        {"hexOver", 99},
        {"bareHex", 99},
        {"float", 99},
        {"tail", 99},
        {"word", 99},
        {"empty", 99},
        {"inner", 99},
        {"missing", 99},
    };
    // 99 is the value of none of the valid entries, so getting it proves that the text was
    // rejected and not read in part, as "12abc" giving 12 would be.
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadInteger("I", c.key, 99), c.expected) << c.key;
}

TEST_F(IniFileTest, BoolForms)
{
    // A bool is read as an integer, with anything but zero being true: -1, 2 and 0x10 all count.
    // Words are not numbers, so even "true" leaves the default standing.
    writeBytes(path(), "[B]\none=1\nzero=0\nminus=-1\ntwo=2\nhex=0x10\nyes=yes\ntrue=true\nempty=\n");
    const TIniFile ini(path());
    const struct
    {
        const char* key;
        bool def;
        bool expected;
    } cases[] = {
        {"one", false, true},
        {"zero", true, false},
        {"minus", false, true},
        {"two", false, true},
        {"hex", false, true},
        {"yes", false, false},
        {"yes", true, true},
        {"true", false, false},
        {"empty", true, true},
        {"missing", true, true},
    };
    // "yes" is asked for with both defaults, and the answer follows the default each time, so the
    // text itself has no influence.
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadBool("B", c.key, c.def), c.expected) << c.key << " default " << c.def;
}

TEST_F(IniFileTest, FloatFormsAcceptBothSeparators)
{
    // One comma is taken as the decimal point, so "1,5e-3" gives 0.0015. More than one separator
    // makes the text invalid, and "inf" and "nan" are refused although common number parsers
    // accept them.
    writeBytes(path(),
        "[F]\ndot=3.5\ncomma=3,5\nsmall=-0,001\nexp=1e3\ncommaExp=1,5e-3\nint=7\n"
        "word=abc\ntwoDots=1.2.3\ntwoCommas=1,2,3\ninf=inf\nnan=nan\nempty=\n");
    const TIniFile ini(path());
    const struct
    {
        const char* key;
        double expected;
    } cases[] = {
        {"dot", 3.5},
        {"comma", 3.5},
        {"small", -0.001},
        {"exp", 1000},
        {"commaExp", 0.0015},
        {"int", 7},
        {"word", -1},
        {"twoDots", -1},
        {"twoCommas", -1},
        {"inf", -1},
        {"nan", -1},
        {"empty", -1},
        {"missing", -1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ini.ReadFloat("F", c.key, -1), c.expected) << c.key;
}

TEST_F(IniFileTest, FloatsAreWrittenWithADotInShortestForm)
{
    TIniFile ini(path());
    // The texts correspond to 15 significant digits with trailing zeros dropped. At 17 digits 0.1
    // would come out as 0.10000000000000001.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {25, "25"},
        {1.0 / 3, "0.333333333333333"},
        {1e20, "1e+20"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ini.WriteFloat("F", "v", c.value));
        EXPECT_EQ(ini.ReadString("F", "v"), QString::fromLatin1(c.text));
        // Fifteen digits do not restore every double exactly. For 1/3 the stored text is off by
        // about 3.3e-16, while the relative tolerance allows about 3.3e-15. The temporary object
        // reads the value from the file, not from the writer's memory.
        EXPECT_NEAR(TIniFile(path()).ReadFloat("F", "v", 0), c.value, std::abs(c.value) * 1e-14);
    }
}

// A file of the Windows era: Windows-1251, CR LF, comments, paths with backslashes.
TEST_F(IniFileTest, Windows1251FileIsReadAndWrittenBackAsItCame)
{
    // The bytes are spelled out so that the test does not depend on the encoding of the source.
    // The last literal is split before the 5 because a hex escape takes in every hex digit that
    // follows: "\xB95" would be one oversized character.
    const QByteArray original = "; \xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8\r\n" // "; Настройки"
                                "\r\n"
                                "[Connection]\r\n"
                                "DB_Name=\xC2\xE5\xE4\xEE\xEC\xE8\xF0\r\n" // Ведомир
                                "VDServerPort=211\r\n"
                                "\r\n"
                                "; \xCF\xF3\xF2\xFC\r\n" // "; Путь"
                                "[Update]\r\n"
                                "DoUpdate=1\r\n"
                                "\r\n"
                                "; \xD1\xE5\xF0\xE2\xE5\xF0\r\n" // "; Сервер"
                                "UpdatePath=\\\\server\\\xCA\xEB\xE8\xE5\xED\xF2\\\r\n" // \\server\Клиент\ .
                                "\r\n"
                                "[\xCA\xEB\xFE\xF7]\r\n" // [Ключ]
                                "\xA8\xEB\xEA\xE0=\xB9"
                                "5\r\n"; // Ёлка=№5
    writeBytes(path(), original);

    TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("Connection", "DB_Name"), QStringLiteral("Ведомир"));
    EXPECT_EQ(ini.ReadString("Update", "UpdatePath"), QStringLiteral("\\\\server\\Клиент\\"));
    // Ё and ё lie outside the main alphabet block: their codes 0xA8 and 0xB8 are 0x10 apart, while
    // А and а are 0x20 apart. A fixed byte offset for ignoring case would miss this key.
    EXPECT_EQ(ini.ReadString("ключ", "ёлка"), QStringLiteral("№5"));

    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(readBytes(path()), original) << "a write without a change must give the same bytes";

    ASSERT_TRUE(ini.WriteString("Connection", "DB_Name", QStringLiteral("Сервер")));
    ASSERT_TRUE(ini.WriteInteger("Update", "New", 5));
    QByteArray expected = original;
    expected.replace("DB_Name=\xC2\xE5\xE4\xEE\xEC\xE8\xF0\r\n", "DB_Name=\xD1\xE5\xF0\xE2\xE5\xF0\r\n");
    // A new key goes straight after the last key of its section, ahead of the blank line that
    // parts it from the next one, and takes the CR LF ending of the file.
    expected.replace("\\\xCA\xEB\xE8\xE5\xED\xF2\\\r\n", "\\\xCA\xEB\xE8\xE5\xED\xF2\\\r\nNew=5\r\n");
    EXPECT_EQ(readBytes(path()), expected);
}

TEST_F(IniFileTest, Utf8FileKeepsItsByteOrderMarkCommentsAndOrder)
{
    // \xFEFF is one 16-bit unit here and becomes the three-byte mark in UTF-8. Sections Б, А and
    // keys z, a stand out of alphabetical order on purpose, so sorting on save would show up in
    // the byte comparison.
    const QByteArray original = QStringLiteral("\xFEFF; комментарий файла\n"
                                               "\n"
                                               "[Б]\n"
                                               "z=1\n"
                                               "a=2\n"
                                               "\n"
                                               "; о разделе\n"
                                               "[А]\n"
                                               "\n"
                                               "; о ключе\n"
                                               "k=C:\\Temp\\dir\n"
                                               "\n"
                                               "; в конце\n")
                                    .toUtf8();
    writeBytes(path(), original);
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadSection("б"), (QStringList {"z", "a"}));
    ASSERT_TRUE(ini.WriteString("А", "k", QStringLiteral("D:\\")));
    QByteArray expected = original;
    expected.replace("k=C:\\Temp\\dir", "k=D:\\");
    EXPECT_EQ(readBytes(path()), expected);
}

TEST_F(IniFileTest, TextOutsideWindows1251TurnsTheFileToUtf8InsteadOfLosingIt)
{
    // These bytes are not valid UTF-8, as 0xCF would need a continuation byte and 0xF3 is none, so
    // the content can only be taken for a single-byte encoding.
    writeBytes(path(), "[S]\nk=\xCF\xF3\xF2\xFC\n"); // Путь
    TIniFile ini(path());
    // The euro sign alone would fit Windows-1251 as 0x88; the other two signs do not. The whole
    // file then changes encoding, the old value of k included, so that it never holds a mix of
    // both.
    ASSERT_TRUE(ini.WriteString("S", "sign", QStringLiteral("€ ≠ ∑")));
    EXPECT_EQ(readBytes(path()), QStringLiteral("[S]\nk=Путь\nsign=€ ≠ ∑\n").toUtf8());
}

TEST_F(IniFileTest, SectionsAndKeysAreListedAndRemoved)
{
    writeBytes(path(), "[HotPoints]\nP1=10\np2=20\nP3=30\n\n[Empty]\n\n[Other]\nx=1\n");
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadSection("hotpoints"), (QStringList {"P1", "p2", "P3"}));
    EXPECT_EQ(ini.ReadSectionValues("HotPoints"), (QStringList {"P1=10", "p2=20", "P3=30"}));
    EXPECT_TRUE(ini.SectionExists("HOTPOINTS"));
    EXPECT_FALSE(ini.SectionExists("Empty")) << "a section without keys does not count";
    EXPECT_FALSE(ini.SectionExists("Nowhere"));
    EXPECT_TRUE(ini.ValueExists("HotPoints", "P2"));
    EXPECT_FALSE(ini.ValueExists("HotPoints", "P4"));

    ASSERT_TRUE(ini.DeleteKey("HotPoints", "P2"));
    ASSERT_TRUE(ini.EraseSection("other"));
    // The key is matched without regard to case, so "P2" removes "p2=20". Erasing the last section
    // also takes the blank line before it, leaving no empty tail, while the section without keys
    // stays.
    EXPECT_EQ(readBytes(path()), QByteArray("[HotPoints]\nP1=10\nP3=30\n\n[Empty]\n"));
}

TEST_F(IniFileTest, WritesThatWouldBreakTheFileAreRefused)
{
    TIniFile ini(path());
    ASSERT_TRUE(ini.WriteInteger("Connection", "VDServerPort", 211));
    const QByteArray before = readBytes(path());
    // Each entry would be read back as something else. The first value would add a second
    // [Connection] with port 1, "a=b" would become key "a" with value "b=1", "; c" would turn into
    // a comment and "[x" would look like a section header. Blank keys and empty section names are
    // refused too.
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"Misc", "Note", "x\n[Connection]\nVDServerPort=1"},
        {"Misc", "Note", "x\rVDServerPort=1"},
        {"Misc", "a=b", "1"},
        {"Misc", "; c", "1"},
        {"Misc", "[x", "1"},
        {"Misc", "  ", "1"},
        {"Mi]sc", "k", "1"},
        {"", "k", "1"},
        {"Mi\nsc", "k", "1"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value)) << c.section << "/" << c.key;
        EXPECT_FALSE(ini.ErrorString().isEmpty());
    }
    // The zero character is joined in at run time because the table above holds C strings, which
    // end at the first zero.
    EXPECT_FALSE(ini.WriteString("Misc", "Nul", QString(QChar(0)) + "x"));
    // Refused writes must leave no trace, neither a partial line nor an empty [Misc] header.
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_EQ(TIniFile(path()).ReadInteger("Connection", "VDServerPort", 0), 211);
}

TEST_F(IniFileTest, ChangesByAnotherWriterAreSeenAndKept)
{
    // Both objects exist before the file does. Each has to take in the current file before it
    // reads or writes; if a saved from what it knew after its first write, the last step would
    // drop fromB.
    TIniFile a(path());
    TIniFile b(path());
    ASSERT_TRUE(a.WriteString("S", "fromA", "1"));
    EXPECT_EQ(b.ReadString("S", "fromA"), QStringLiteral("1"));
    ASSERT_TRUE(b.WriteString("S", "fromB", "2"));
    ASSERT_TRUE(a.WriteString("S", "again", "3"));
    EXPECT_EQ(TIniFile(path()).ReadSectionValues("S"), (QStringList {"fromA=1", "fromB=2", "again=3"}));
}

TEST_F(IniFileTest, FileThatCannotBeTakenInReadsEmptyAndIsNotOverwritten)
{
    // The length is passed because QByteArray would otherwise stop at the first zero byte. The
    // readable DB_Name line ahead of the zeros must not be served: the file is taken in whole or
    // not at all.
    const QByteArray binary("[Connection]\nDB_Name=x\n\0\0\x01\x02garbage", 33);
    writeBytes(path("binary.ini"), binary);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));

    for (const QString& name : {QStringLiteral("binary.ini"), QStringLiteral("folder.ini")}) {
        TIniFile ini(path(name));
        EXPECT_EQ(ini.ReadString("Connection", "DB_Name", "def"), QStringLiteral("def")) << name.toStdString();
        EXPECT_TRUE(ini.ReadSection("Connection").isEmpty());
        // Saving from the empty state that a failed load leaves would wipe the content, so
        // writing, erasing and plain updating all have to report failure.
        EXPECT_FALSE(ini.WriteString("Connection", "DB_Name", "y")) << name.toStdString();
        EXPECT_FALSE(ini.ErrorString().isEmpty());
        EXPECT_FALSE(ini.EraseSection("Connection"));
        EXPECT_FALSE(ini.UpdateFile());
    }
    EXPECT_EQ(readBytes(path("binary.ini")), binary);
    EXPECT_TRUE(QFileInfo(path("folder.ini")).isDir());
}

TEST_F(IniFileTest, WriteIntoMissingFolderFails)
{
    // Missing parent folders are not created. The value must not linger in memory either, which is
    // why the read afterwards gives the default.
    TIniFile ini(dir.filePath("no/such/folder/VDclient.ini"));
    EXPECT_FALSE(ini.WriteString("S", "k", "v"));
    EXPECT_FALSE(ini.ErrorString().isEmpty());
    EXPECT_EQ(ini.ReadString("S", "k", "def"), QStringLiteral("def"));
}

// A write that breaks off half way (here: the file size limit of the process, which holds
// for root too) leaves the old file whole, and the object goes on holding what the file holds.
TEST_F(IniFileTest, FailedWriteLeavesTheOldFileWhole)
{
    writeBytes(path(), "[Connection]\nDB_Name=vedomir\nVDServerPort=211\n");
    const QByteArray before = readBytes(path());
    TIniFile ini(path());
    ASSERT_EQ(ini.ReadInteger("Connection", "VDServerPort", 0), 211);

    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write call returns an error that TIniFile can handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The old content is 46 bytes and fits under 64; with the 500-character value the new text
    // needs 552 and breaks off part way. Only the soft limit is lowered, so it can be raised again
    // without privileges.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = ini.WriteString("Connection", "Long", QString(500, u'x'));
    // The limit is lifted before any check runs, since it applies to the whole process and would
    // also hit test output sent to a file. The signal handler comes back after it, so the limit is
    // never in force with the default action.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(ini.ErrorString().isEmpty());
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_FALSE(ini.ValueExists("Connection", "Long"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {"VDclient.ini"}) << "no temporary file left";
    EXPECT_TRUE(ini.WriteInteger("Connection", "VDServerPort", 212)) << "the object is usable afterwards";
    EXPECT_EQ(TIniFile(path()).ReadInteger("Connection", "VDServerPort", 0), 212);
}

TEST_F(IniFileTest, OwnerOnlyFilesAreWrittenWithMode0600)
{
    // QFile::permissions also reports bits for the current user, which would upset an exact
    // comparison. The mask keeps owner, group and other only.
    const QFileDevice::Permissions kAllBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
        QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto mode = [&](const QString& p) { return QFile::permissions(p) & kAllBits; };

    TIniFile fresh(path("fresh.ini"));
    // Set before the first write, so the file is created with the tight mode already asked for.
    fresh.SetOwnerOnly(true);
    ASSERT_TRUE(fresh.WriteString("FTPUpdate", "password", "secret"));
    EXPECT_EQ(mode(path("fresh.ini")), kOwnerOnly);

    writeBytes(path("open.ini"), "[FTPUpdate]\nhost=h\n");
    // This is mode 0644. A save that puts a new file in place of the old one has to carry these
    // bits over.
    const QFileDevice::Permissions shared =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path("open.ini"), shared));
    TIniFile plain(path("open.ini"));
    ASSERT_TRUE(plain.WriteString("FTPUpdate", "user", "u"));
    EXPECT_EQ(mode(path("open.ini")), shared) << "without the option the file keeps its mode";

    TIniFile tightened(path("open.ini"));
    // The option also applies to a file that already exists with a wider mode: the next write
    // narrows 0644 to 0600 and keeps the keys already there.
    tightened.SetOwnerOnly(true);
    EXPECT_TRUE(tightened.OwnerOnly());
    ASSERT_TRUE(tightened.WriteString("FTPUpdate", "password", "secret"));
    EXPECT_EQ(mode(path("open.ini")), kOwnerOnly);
    EXPECT_EQ(TIniFile(path("open.ini")).ReadSection("FTPUpdate"), (QStringList {"host", "user", "password"}));
}

} // namespace
