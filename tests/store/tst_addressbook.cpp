// The address book file: what a save keeps, what a broken file does, import and export.

#include "store/uAddressBook.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike to the caller. The file is opened without text mode, so line ends are compared byte for
// byte.
QByteArray ReadAll(const QString &AsFile)
{
    QFile file(AsFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file. A failed QVERIFY here marks the test as failed but returns only from
// this helper, so the calling test runs on. Data with NUL bytes must arrive as a QByteArray of
// explicit length, because a plain literal converts only up to its first NUL.
void WriteAll(const QString &AsFile, const QByteArray &AData)
{
    QFile file(AsFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(AData);
}

} // namespace

// Exercises the address book at two levels: single lines parsed and written in memory, and whole
// files loaded, edited, saved, imported and exported. The file tests share one temporary folder
// for the life of the object, so each test must use file names of its own or write its files
// afresh before reading them.
class TstAddressBook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lines_data();
    void lines();
    void saveKeepsWhatItCannotRead();
    void unreadableFileIsNeverOverwritten_data();
    void unreadableFileIsNeverOverwritten();
    void importExportAndGroups();

private:
    QTemporaryDir FDir;
};

void TstAddressBook::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("addresses"); // empty: refused
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("written"); // how a save writes it back

    QTest::newRow("addresses only") << "10.20.0.0/16"
                                    << "10.20.0.0/16"
                                    << ""
                                    << ""
                                    << "10.20.0.0/16";
    // The blanks around the fields go when the line is read, and a save puts exactly one blank
    // after each comma.
    QTest::newRow("name and group") << " 192.168.7.10-40 ,Hall 3 drives, Plant B"
                                    << "192.168.7.10-40"
                                    << "Hall 3 drives"
                                    << "Plant B"
                                    << "192.168.7.10-40, Hall 3 drives, Plant B";
    // The empty middle field has to be written back as ", ," or "Gates" would be read as the name
    // next time.
    QTest::newRow("group without name") << "172.16.5.9,,Gates"
                                        << "172.16.5.9"
                                        << ""
                                        << "Gates"
                                        << "172.16.5.9, , Gates";
    // Without the C++ escapes the name field is "Gate, ""north""": the outer quotes protect the
    // comma and each doubled quote stands for one. A save must quote the name again, or its comma
    // would split it into two fields.
    QTest::newRow("quoted comma and quote") << "172.16.5.9, \"Gate, \"\"north\"\"\", B"
                                            << "172.16.5.9"
                                            << "Gate, \"north\""
                                            << "B"
                                            << "172.16.5.9, \"Gate, \"\"north\"\"\", B";
    QTest::newRow("unicode name") << "10.0.0.1, Halle Süd"
                                  << "10.0.0.1"
                                  << "Halle Süd"
                                  << ""
                                  << "10.0.0.1, Halle Süd";
    // A line holds at most three fields. A surplus comma is refused rather than dropped or joined
    // to the group.
    QTest::newRow("four fields") << "10.0.0.1, a, b, c"
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("open quote") << "10.0.0.1, \"a"
                                << ""
                                << ""
                                << ""
                                << "";
    QTest::newRow("text after quote") << "10.0.0.1, \"a\"b"
                                      << ""
                                      << ""
                                      << ""
                                      << "";
    // The last octet runs from 40 down to 10; a range must not run backwards.
    QTest::newRow("bad range") << "10.0.0.40-10, x"
                               << ""
                               << ""
                               << ""
                               << "";
    QTest::newRow("list in one entry") << "10.0.0.1 10.0.0.2"
                                       << ""
                                       << ""
                                       << ""
                                       << "";
}

void TstAddressBook::lines()
{
    QFETCH(QString, line);
    QFETCH(QString, addresses);
    QFETCH(QString, name);
    QFETCH(QString, group);
    QFETCH(QString, written);

    TAddressBookEntry entry;
    QString why;
    const bool read = TAddressBook::FromLine(line, entry, why);
    // For a refused line only the result and a non-empty reason count. What the entry holds
    // afterwards is left unchecked, so callers should not rely on it.
    if (addresses.isEmpty()) {
        QVERIFY2(!read, qPrintable(line));
        QVERIFY(!why.isEmpty());
        return;
    }
    QVERIFY2(read, qPrintable(why));
    QCOMPARE(entry.sAddresses, addresses);
    QCOMPARE(entry.sName, name);
    QCOMPARE(entry.sGroup, group);
    QCOMPARE(TAddressBook::ToLine(entry), written);
    TAddressBookEntry again;
    // Reading the written form must give an equal entry, otherwise repeated loads and saves would
    // slowly change the book.
    QVERIFY(TAddressBook::FromLine(written, again, why));
    QVERIFY(again == entry);
}

void TstAddressBook::saveKeepsWhatItCannotRead()
{
    const QString file = FDir.filePath(QStringLiteral("AddressBook.txt"));
    // Starts with a UTF-8 byte order mark and uses CRLF line ends. The lines are 1 comment, 2
    // entry, 3 blank, 4 mistyped address, 5 entry.
    WriteAll(file, "\xEF\xBB\xBF# plant B\r\n10.20.0.0/16, Site\r\n\r\n10.1.0.300, typo\r\n"
                   "172.16.5.9\r\n");
    TAddressBook book;
    QString why;
    QVERIFY2(book.Load(file, why), qPrintable(why));
    QCOMPARE(book.Count(), 2);
    QCOMPARE(book.Problems().size(), 1);
    QVERIFY2(book.Problems().first().startsWith(QStringLiteral("line 4:")),
             qPrintable(book.Problems().first()));

    // An edit and a save: the comment, the blank line and the mistyped line stay where they were.
    QVERIFY(
        book.Append({QStringLiteral("192.168.7.10-40"), QStringLiteral("Hall"), QString()}, why));
    book.Remove(1);
    // Append checks its input as well; the refused entry must not show up in the file compared
    // below.
    QVERIFY(!book.Append({QStringLiteral("10.0.0.0/4"), QString(), QString()}, why));
    QVERIFY2(book.Save(file, why), qPrintable(why));
    // The save drops the byte order mark and writes plain LF. Text that was not understood is kept
    // word for word, and an entry without a group gets no trailing comma.
    QCOMPARE(ReadAll(file), QByteArray("# plant B\n10.20.0.0/16, Site\n\n10.1.0.300, typo\n"
                                       "192.168.7.10-40, Hall\n"));
}

void TstAddressBook::unreadableFileIsNeverOverwritten_data()
{
    QTest::addColumn<QByteArray>("content");
    // The byte FC is not valid UTF-8 at this place. The literal is split because a following "d"
    // would be taken as one more hex digit of the escape.
    QTest::newRow("legacy code page") << QByteArray("10.0.0.1, Halle S\xFC"
                                                    "d\n");
    // The length 13 is 9 bytes of text with its line end plus 4 control bytes; without it the
    // array would end at the first NUL. These bytes are valid UTF-8 as such, yet the refusal must
    // give the same kind of message.
    QTest::newRow("binary") << QByteArray("10.0.0.1\n\0\0\x01\x02", 13);
}

// A failed load has to be remembered by the book, since a later save to the same path would
// replace content the user never saw.
void TstAddressBook::unreadableFileIsNeverOverwritten()
{
    QFETCH(QByteArray, content);
    const QString file = FDir.filePath(QStringLiteral("broken.txt"));
    WriteAll(file, content);
    TAddressBook book;
    QString why;
    QVERIFY(!book.Load(file, why));
    QVERIFY2(why.contains(QStringLiteral("UTF-8")), qPrintable(why));
    // Nothing is taken from a refused file, not even its first line, which is a good entry in the
    // binary case.
    QCOMPARE(book.Count(), 0);
    QVERIFY(book.Append({QStringLiteral("10.0.0.2"), QString(), QString()}, why));
    // The book now holds an entry and could be written, so the refusal comes from the earlier
    // failed load of this path.
    QVERIFY(!book.Save(file, why));
    QVERIFY2(why.contains(QStringLiteral("not overwritten")), qPrintable(why));
    QCOMPARE(ReadAll(file), content);
    // Saved elsewhere, the edits are not lost either.
    QVERIFY(book.Save(FDir.filePath(QStringLiteral("other.txt")), why));
}

void TstAddressBook::importExportAndGroups()
{
    const QString mine = FDir.filePath(QStringLiteral("mine.txt"));
    const QString theirs = FDir.filePath(QStringLiteral("theirs.txt"));
    WriteAll(mine, "10.20.0.0/16, Site, A\n10.30.0.1, Gate, B\n");
    WriteAll(theirs, "10.30.0.1, Gate, B\n10.40.0.0/24, Lab, B\nnonsense\n");
    TAddressBook book;
    QString why;
    QVERIFY(book.Load(mine, why));
    QStringList problems;
    // The result counts entries added: of three lines one is already known, one is new and one is
    // nonsense, which gives 1 and one problem. The book grows from 2 to 3.
    QCOMPARE(book.Import(theirs, problems, why), 1); // the known entry is not taken twice
    QCOMPARE(problems.size(), 1);
    QCOMPARE(book.Count(), 3);
    QCOMPARE(book.Groups(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // An import from a missing file adds nothing and returns 0.
    QCOMPARE(book.Import(FDir.filePath(QStringLiteral("none")), problems, why), 0);

    TAddressTargets targets;
    QVERIFY(book.Targets(QStringLiteral("B"), targets, why));
    QCOMPARE(targets.Count(), 255ull);
    // A group without entries is an error, not an empty target list.
    QVERIFY(!book.Targets(QStringLiteral("C"), targets, why));

    const QString exported = FDir.filePath(QStringLiteral("b.txt"));
    QVERIFY(book.Export(exported, QStringLiteral("B"), why));
    TAddressBook back;
    QVERIFY(back.Load(exported, why));
    // Only the two entries of group B were exported, in book order, so index 1 is "Lab".
    QCOMPARE(back.Count(), 2);
    QCOMPARE(back.Entry(1).sName, QStringLiteral("Lab"));

    // A folder in the file's place is refused with a message.
    QVERIFY(!back.Load(FDir.path(), why));
    QVERIFY(why.contains(QStringLiteral("folder")));
}

// Runs without an application object, so the code under test must not need one. The moc include
// below is required because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(TstAddressBook)
#include "tst_addressbook.moc"
