// The settings files: value reading, in-place writing, atomic replace and the four sections.
#include "base/uGlobals.h"
#include "store/uIniFile.h"
#include "store/uSettings.h"
#include "tests/support/SkipOrFail.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// The QVERIFY here returns from this helper only: a failed open is recorded as a failure, but the
// calling test goes on. The file is opened without text translation, so "\r\n" and BOM bytes reach
// the disk exactly as given.
void WriteFile(const QString &AsPath, const QByteArray &AContent)
{
    QFile file(AsPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(AContent);
}

// A missing or unreadable file gives the same empty array as an empty one.
QByteArray ReadFile(const QString &AsPath)
{
    QFile file(AsPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the folder unwritable even for root where the system allows it; false when it can't.
bool LockFolder(const QString &AsDir)
{
    // The execute bit stays, since without it files inside the folder could not be opened either.
    QFile::setPermissions(AsDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(AsDir + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return true;
    // The probe has to go before the folder becomes immutable. Afterwards it could not be removed,
    // and the test that counts the files in the folder would find two.
    probe.remove();
    // QProcess::execute gives a negative number when chattr cannot be started, so only a real
    // success counts as locked.
    return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), AsDir}) == 0;
}

void UnlockFolder(const QString &AsDir)
{
    // The flag is cleared first, because the mode of an immutable folder cannot be changed. The
    // result is ignored: where the mode bits were enough, the flag was never set.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), AsDir});
    QFile::setPermissions(AsDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

class TstIniFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row. The settings
    // objects are globals, so without this reset a value set by one test would show up as a
    // "default" in the next.
    void init()
    {
        GIniOpt = TIniOpt();
        GIniSearch = TIniSearch();
        GIniSys = TIniSys();
        GIniFwUp = TIniFwUp();
        GShowStream = true;
        QVERIFY(FDir.isValid());
        FsIni = FDir.filePath(QStringLiteral("Cfg.ini"));
        QFile::remove(FsIni);
    }

    // The default of this key is 3, so each row expecting 3 checks that the text was refused as a
    // whole: "12ms" must not be read as 12. 4294967296 is 2 to the power of 32, which would become
    // 0 if it were merely cut to 32 bits.
    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("42") << 42;
        QTest::newRow("negative") << QByteArray("-1") << -1;
        QTest::newRow("blanks around") << QByteArray("  17  ") << 17;
        QTest::newRow("0x hex") << QByteArray("0x1F") << 31;
        QTest::newRow("$ hex") << QByteArray("$ff") << 255;
        QTest::newRow("word") << QByteArray("three") << 3;
        QTest::newRow("trailing text") << QByteArray("12ms") << 3;
        QTest::newRow("empty") << QByteArray("") << 3;
        QTest::newRow("bare 0x") << QByteArray("0x") << 3;
        QTest::newRow("beyond 32 bits") << QByteArray("4294967296") << 3;
    }
    void readInteger()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        WriteFile(FsIni, "[AT]\nATMaxReSendNum=" + value + "\n");
        GIniOpt.LoadFromFile(FsIni);
        QCOMPARE(GIniOpt.ATMaxReSendNum(), expected);
    }

    // In the numeric rows the default is the opposite of the expected result, so falling back to
    // it would be noticed. In the word rows the word says the opposite of the default, so reading
    // "true" or "false" as a word would be noticed too.
    void readBool_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("def");
        QTest::addColumn<bool>("expected");
        QTest::newRow("0") << QByteArray("0") << true << false;
        QTest::newRow("1") << QByteArray("1") << false << true;
        QTest::newRow("2 is true") << QByteArray("2") << false << true;
        QTest::newRow("hex non-zero") << QByteArray("$10") << false << true;
        QTest::newRow("word gives default true") << QByteArray("false") << true << true;
        QTest::newRow("word gives default false") << QByteArray("true") << false << false;
    }
    void readBool()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, def);
        QFETCH(bool, expected);
        WriteFile(FsIni, "[S]\nflag=" + value + "\n");
        QCOMPARE(TIniFile(FsIni).ReadBool(QStringLiteral("S"), QStringLiteral("flag"), def),
                 expected);
    }

    // Sections and keys in any case; the first of two equal keys wins; keys before any section
    // or in another section are not found.
    void lookupIgnoresCase()
    {
        // Port appears three times: 1 before any section, then 7000 and 7001 under [search], so
        // 7000 must win. Locale=5 belongs to [Other] and [SYSTEM] is empty, which leaves the
        // locale at its default of -1.
        WriteFile(FsIni, "Port=1\n[search]\nWORD=hello\nport=7000\nPORT=7001\n"
                         "[Other]\nLocale=5\n[SYSTEM]\n");
        GIniSearch.LoadFromFile(FsIni);
        GIniSys.LoadFromFile(FsIni);
        QCOMPARE(GIniSearch.SearchWord(), QStringLiteral("hello"));
        QCOMPARE(GIniSearch.SearchPort(), 7000);
        QCOMPARE(GIniSys.SystemLocale(), -1);
    }

    void firstStartDefaultsAndNewFile()
    {
        // init() has removed the file, so this load finds nothing and must yield the defaults
        // alone.
        LoadAllSettings(FsIni);
        QCOMPARE(GIniOpt.ATUartSendIntervalMs(), 1200);
        QCOMPARE(GIniOpt.ATUdpSendIntervalMs(), 2000);
        QCOMPARE(GIniOpt.ATMaxReSendNum(), 3);
        QVERIFY(GIniOpt.ATWaitModuleRespond());
        QVERIFY(GIniOpt.ATShowStream());
        QCOMPARE(GIniSearch.SearchWord(), CDefSearchWord);
        QCOMPARE(GIniSearch.SearchPort(), 48899);
        QVERIFY(GIniSearch.SweepRanges().isEmpty());
        QCOMPARE(GIniSearch.SweepRate(), 2000);
        QCOMPARE(GIniSys.SystemLocale(), -1);
        QVERIFY(GIniFwUp.FwUpDevMac().isEmpty() && GIniFwUp.FwUpPath().isEmpty());
        QVERIFY(GIniFwUp.FwUpChkMac());

        SaveAllSettings(FsIni);
        // The whole text is compared, which fixes the order of sections and keys, the "\n" line
        // ends and the single blank line between sections with none after the last. Keys with
        // empty values are written as well.
        const QByteArray expected = "[AT]\nATUartSendIntervalMs=1200\nATUdpSendIntervalMs=2000\n"
                                    "ATMaxReSendNum=3\nShowStream=1\n\n"
                                    "[Search]\nWord=" +
                                    CDefSearchWord.toUtf8() +
                                    "\nPort=48899\nRanges=\nRate=2000\n\n"
                                    "[System]\nLocale=-1\n\n"
                                    "[FwUp]\nDevMac=\nDevIp=\nLoIp=\nPath=\nChkMac=1\n";
        QCOMPARE(ReadFile(FsIni), expected);
    }

    // A hand-kept file: BOM, CRLF, comments, foreign sections and keys all survive in place;
    // written keys keep their spelling; WaitModuleRespond is read but never written; ShowStream
    // comes from the switch.
    void saveKeepsFileInPlace()
    {
        const QByteArray before =
            "\xEF\xBB\xBF; settings of the tool\r\n"
            "[Mine]\r\nkeep=this\r\n\r\n"
            "[at]\r\n# timing\r\natmaxresendnum = 9\r\nWaitModuleRespond=0\r\nExtra=x\r\n"
            "showstream=1\r\n\r\n"
            "[FwUp]\r\nPath=/old\r\n; trailing comment\r\n";
        WriteFile(FsIni, before);
        LoadAllSettings(FsIni);
        QCOMPARE(GIniOpt.ATMaxReSendNum(), 9);
        QVERIFY(!GIniOpt.ATWaitModuleRespond());
        GIniOpt.setATMaxReSendNum(4);
        GShowStream = false;
        // Non-ASCII characters and a blank in the path check that values are stored as UTF-8 and
        // read back whole.
        GIniFwUp.setFwUpPath(QStringLiteral("/固件/新 版.bin"));
        SaveAllSettings(FsIni);

        // The result starts at the semicolon, without the three BOM bytes. A changed line loses
        // the blanks around its "=": "atmaxresendnum = 9" becomes "atmaxresendnum=4". Missing keys
        // go in after the last key of their section, before the blank line or comment that follows
        // it, and missing sections go to the end of the file. New lines take the CRLF of the rest.
        const QByteArray after =
            "; settings of the tool\r\n"
            "[Mine]\r\nkeep=this\r\n\r\n"
            "[at]\r\n# timing\r\natmaxresendnum=4\r\nWaitModuleRespond=0\r\nExtra=x\r\n"
            "showstream=0\r\nATUartSendIntervalMs=1200\r\nATUdpSendIntervalMs=2000\r\n\r\n"
            "[FwUp]\r\nPath=" +
            QStringLiteral("/固件/新 版.bin").toUtf8() +
            "\r\nDevMac=\r\nDevIp=\r\nLoIp=\r\nChkMac=1\r\n; trailing comment\r\n\r\n"
            "[Search]\r\nWord=" +
            CDefSearchWord.toUtf8() +
            "\r\nPort=48899\r\nRanges=\r\nRate=2000\r\n\r\n[System]\r\nLocale=-1\r\n";
        QCOMPARE(ReadFile(FsIni), after);

        // A fresh object is used because GIniFwUp already holds the path and would prove nothing
        // about the file.
        TIniFwUp reread;
        reread.LoadFromFile(FsIni);
        QCOMPARE(reread.FwUpPath(), QStringLiteral("/固件/新 版.bin"));
    }

    void waitModuleRespondNeverWritten()
    {
        // False differs from the default, so a save that wrote only changed values would be caught
        // here as well.
        GIniOpt.setATWaitModuleRespond(false);
        GIniOpt.SaveToFile(FsIni);
        QVERIFY(!TIniFile(FsIni).ValueExists(QStringLiteral("AT"),
                                             QStringLiteral("WaitModuleRespond")));
    }

    // A value must not break the file into further lines.
    void lineBreakInValueStaysOnItsLine()
    {
        // CR and LF each become one blank, so "\r\n" leaves two blanks after the "a" and the later
        // "\n" leaves one before ShowStream.
        GIniSearch.setSearchWord(QStringLiteral("a\r\n[AT]\nShowStream=0"));
        GIniSearch.SaveToFile(FsIni);
        const TIniFile ini(FsIni);
        // Only the search settings were saved, so an [AT] section could come from nowhere but the
        // value.
        QVERIFY(!ini.SectionExists(QStringLiteral("AT")));
        QCOMPARE(ini.ReadString(QStringLiteral("Search"), QStringLiteral("Word"), QString()),
                 QStringLiteral("a  [AT] ShowStream=0"));
    }

    void unreadableFileGivesDefaults()
    {
        QVERIFY(QDir(FDir.path()).mkdir(QStringLiteral("Cfg.ini"))); // a folder, not a file
        // With 8 set beforehand, the check for 3 shows that a failed load resets the value instead
        // of keeping the old one.
        GIniOpt.setATMaxReSendNum(8);
        GIniOpt.LoadFromFile(FsIni);
        QCOMPARE(GIniOpt.ATMaxReSendNum(), 3);
        // QFile::remove in init() does not delete a folder, so it has to be removed here or it
        // would block the file of later tests.
        QDir(FsIni).removeRecursively();
    }

    // Nothing may be replaced when the file cannot be written: read-only by its mode (which
    // root could still write, and must not) or a path whose folder is a file.
    void unwritableFile_data()
    {
        QTest::addColumn<bool>("readOnlyFile");
        QTest::newRow("read-only file") << true;
        QTest::newRow("folder is a file") << false;
    }
    void unwritableFile()
    {
        QFETCH(bool, readOnlyFile);
        QTemporaryDir dir;
        QString sFile = dir.filePath(QStringLiteral("Cfg.ini"));
        const QByteArray old = "[AT]\nATMaxReSendNum=5\n";
        if (readOnlyFile) {
            WriteFile(sFile, old);
            QVERIFY(::chmod(QFile::encodeName(sFile).constData(), 0444) == 0);
            GIniOpt.setATMaxReSendNum(6);
            try {
                GIniOpt.SaveToFile(sFile);
                // QFAIL records the failure and returns from the test, so the checks below run
                // only after the exception was caught.
                QFAIL("no error raised");
            } catch (const EIniFileError &e) {
                QCOMPARE(QString::fromStdString(e.what()),
                         QStringLiteral("Unable to write to %1").arg(sFile));
            }
            QCOMPARE(ReadFile(sFile), old);
            struct stat st = {};
            QVERIFY(::stat(QFile::encodeName(sFile).constData(), &st) == 0);
            // The mask drops the file type bits and leaves the permission bits for the comparison.
            QCOMPARE(st.st_mode & 07777, mode_t(0444));
            // A single entry, hidden ones included, means that no temporary file was left behind.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        } else {
            // "sub" is a plain file, so no path below it can be opened, not even by root.
            WriteFile(dir.filePath(QStringLiteral("sub")), "x");
            sFile = dir.filePath(QStringLiteral("sub/Cfg.ini"));
            QVERIFY_THROWS_EXCEPTION(EIniFileError, SaveAllSettings(sFile));
        }
    }

    // No temporary file can be made beside a writable file in a read-only folder: the file is
    // written in place instead.
    void readOnlyFolderSavesInPlace()
    {
        QTemporaryDir dir;
        const QString sFile = dir.filePath(QStringLiteral("Cfg.ini"));
        WriteFile(sFile, "[AT]\nATMaxReSendNum=5\n");
        const bool bLocked = LockFolder(dir.path());
        // The guard is set before the skip, so the folder is unlocked on each way out. It is
        // declared after dir and thus runs before dir's destructor, which could not delete the
        // contents of a locked folder.
        auto unlock = qScopeGuard([&] { UnlockFolder(dir.path()); });
        if (!bLocked)
            VANTA_SKIP_OR_FAIL("this system cannot make a folder read-only for the current user");
        GIniOpt.setATMaxReSendNum(6);
        GIniOpt.SaveToFile(sFile);
        // Only the start is compared, because the save adds the [AT] keys that were missing below
        // this line.
        QVERIFY(ReadFile(sFile).startsWith("[AT]\nATMaxReSendNum=6\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Saving the values a file already holds, spaced its own way around "=", leaves it as it is.
    void unchangedValuesLeaveFileUntouched()
    {
        SaveAllSettings(FsIni);
        QByteArray spaced = ReadFile(FsIni);
        spaced.replace("=", " = ");
        WriteFile(FsIni, spaced);
        const QFileInfo before(FsIni);
        LoadAllSettings(FsIni);
        SaveAllSettings(FsIni);
        // A rewritten line would have lost the blanks around its "=", so equal bytes show that no
        // line was written anew.
        QCOMPARE(ReadFile(FsIni), spaced);
        QCOMPARE(QFileInfo(FsIni).lastModified(), before.lastModified());
    }

private:
    // One folder serves all tests of this object and is deleted with it; init() clears the
    // settings file between them.
    QTemporaryDir FDir;
    QString FsIni;
};

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
