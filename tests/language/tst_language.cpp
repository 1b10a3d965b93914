// The localizer over real "Language.ini" and "Cfg.ini" files in a temporary folder.

#include "base/uTextDecode.h"
#include "fwup/uFwUpResStr.h"
#include "language/uLanguageRes.h"
#include "language/uLocaleIds.h"
#include "model/uDevice.h"
#include "store/uSettings.h"
#include "transport/uUartTrx.h"
#include "transport/uUdpSvr.h"
#include "ui/uDevResStr.h"
#include "ui/uGridResStr.h"
#include "ui/uResStrTable.h"
#include "ui/uResStrings.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened gives an empty array, the same result as an empty file, so checks
// that depend on the difference also use QFile::exists.
QByteArray ReadAll(const QString &AsFile)
{
    QFile f(AsFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly truncates, so an existing file is replaced whole. QVERIFY expands to a
// plain return, which is why this is a void function; on failure it leaves only this helper, not
// the calling test. The destructor closes the file, so its bytes are flushed before the caller
// loads it.
void WriteAll(const QString &AsFile, const QByteArray &AData)
{
    QFile f(AsFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(AData);
}

// Produces what a translator's editor saves as "Unicode": without the WriteBom flag the encoder
// would leave out the leading FF FE bytes.
QByteArray Utf16File(const QString &AsText)
{
    QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return enc.encode(AsText);
}

// Looks the encoder up by code page name, for test data in the legacy encodings that
// QStringConverter has no enum value for.
QByteArray Encode(const QString &AsText, const char *AsCodePage)
{
    QStringEncoder enc(AsCodePage);
    return enc.encode(AsText);
}

// The delivered Chinese: 开, 一, 言, 退 and 需 have a zero low byte in UTF-16LE.
QString BuiltInText()
{
    // Going through ToBytes gives the line ends and quotes of a written file.
    // fileSurvivesARun_data relies on that when it removes one whole line from this text.
    return DecodeText(BuiltInLanguageFile().ToBytes(), QByteArray());
}

// Reads the file afresh, so a check sees what was saved and not what a TLanguageRes holds in
// memory. Failures come back as text in angle brackets, so that the caller's QCOMPARE prints the
// reason, for example "<no section 1029>". The first section with the wanted locale decides.
QString TextOnDisk(const QString &AsFile, int AiLocale, const QString &AsKey)
{
    TLanguageFile file;
    QString error;
    if (!TLanguageFile::Load(AsFile, &file, &error))
        return QStringLiteral("<%1>").arg(error);
    for (const TLanguage &lang : file.Languages)
        if (lang.iLocaleId == AiLocale)
            return lang.Dict.Value(AsKey);
    return QStringLiteral("<no section %1>").arg(AiLocale);
}

// Counts the notifications and keeps the caption as it reads during the latest one.
struct TListener : ITranslationListener
{
    int iCalls = 0;
    QString sSeen;
    void TranslationChanged() override
    {
        ++iCalls;
        // Looked up inside the callback on purpose: if listeners were told before the new language
        // is active, the old caption would be recorded here and the test would fail.
        sSeen = GetResStr(resCptActionUseUdp);
    }
};

} // namespace

// Most tests write a Language.ini, play a program run with TLanguageRes (load, select, save) and
// then compare captions, settings and the bytes on disk. A block around a TLanguageRes marks the
// end of one run. The tests share the folder and the global GIniSys, and GetResStr takes no
// localizer, so captions follow the latest selection; init() therefore resets files and locale,
// and each test selects a language before it checks a caption.
class TstLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // a file or backup left by the one before. QFile::remove just returns false when there is
    // nothing to delete.
    void init()
    {
        QVERIFY(FDir.isValid());
        QFile::remove(LangFile());
        QFile::remove(LangFile() + QStringLiteral(".bak"));
        // -1 stands for "no language chosen yet" and lets the system language decide. It differs
        // from 0, which is a stored choice of English.
        GIniSys.setSystemLocale(-1);
    }

    void firstStartFollowsSystemLanguage_data()
    {
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<int>("locale");
        QTest::addColumn<QString>("selCaption");
        QTest::addColumn<QString>("sendCaption");
        QTest::newRow("Chinese system")
            << QLocale(QLocale::Chinese, QLocale::China) << 2052 << QStringLiteral("选中")
            << QStringLiteral("发送（Ctrl+Enter）");
        // The built-in file has no section 1031, so the start falls back to English, and the
        // stored locale becomes 0 rather than 1031.
        QTest::newRow("German system, no German in the file")
            << QLocale(QLocale::German, QLocale::Germany) << 0 << QStringLiteral("Sel")
            << QStringLiteral("Send(Ctrl+Enter)");
        QTest::newRow("English system")
            << QLocale(QLocale::English, QLocale::UnitedStates) << 0 << QStringLiteral("Sel")
            << QStringLiteral("Send(Ctrl+Enter)");
    }
    void firstStartFollowsSystemLanguage()
    {
        QFETCH(QLocale, system);
        QFETCH(int, locale);
        QFETCH(QString, selCaption);
        QFETCH(QString, sendCaption);
        TLanguageRes loc(LangFile());
        // There is no Language.ini at this point and SaveLanguages is not called in this test, so
        // the file read below has to come from the load or the selection.
        loc.LoadLanguages();
        QVERIFY2(loc.LastError().isEmpty(), qPrintable(loc.LastError()));
        // init() left SystemLocale at -1, so the second argument, the system's language, makes the
        // choice.
        loc.SelectStartLanguage(GIniSys.SystemLocale(), system);

        const QByteArray bytes = ReadAll(LangFile());
        // FF FE is the UTF-16LE byte order mark.
        QVERIFY(bytes.startsWith("\xFF\xFE"));
        const QString text = DecodeText(bytes, QByteArray());
        QVERIFY(text.contains(QStringLiteral("[2052]\r\n_Translator=\"简体中文 - ")));
        QVERIFY(text.contains(QStringLiteral("\r\nresCptActionEnCfg=\"进入配置状态\"\r\n")));
        QVERIFY(text.contains(
            QStringLiteral("[Custom Resource Strings]\r\n_Translator=\"Official English")));
        // The selection writes its result back to GIniSys. With a German system the value goes
        // from -1 to 0, so a later start no longer depends on the system language.
        QCOMPARE(GIniSys.SystemLocale(), locale);
        QCOMPARE(GetResStr(resCptLvDevSel), selCaption);
        QCOMPARE(GetResStr(resCptActionSend), sendCaption);
        QCOMPARE(loc.ActiveLanguageHint(), locale == 2052
                                               ? LocaleDisplayName(2052)
                                               : QStringLiteral("English (Original translation)"));
    }

    // Two TLanguageRes objects play two program runs, with Cfg.ini carrying the choice from one to
    // the other. The system stays Chinese throughout, so English in the second run can only come
    // from the stored setting.
    void englishIsKeptAcrossRestart()
    {
        const QString cfg = FDir.filePath(QStringLiteral("Cfg.ini"));
        {
            TLanguageRes loc(LangFile());
            TListener listener;
            loc.RegisterListener(&listener);
            loc.LoadLanguages();
            loc.SelectStartLanguage(-1, QLocale(QLocale::Chinese, QLocale::China));
            QCOMPARE(listener.sSeen, QStringLiteral("通过网络操作"));
            loc.SelectLanguage(-1); // the "English" entry
            QCOMPARE(listener.sSeen, QStringLiteral("By UDP"));
            // One call for the start selection and one for the switch to English. Both changed
            // sSeen, so registering and loading added no notification of their own.
            QCOMPARE(listener.iCalls, 2);
            QCOMPARE(GIniSys.SystemLocale(), 0);
            SaveAllSettings(cfg);
        }
        QVERIFY(ReadAll(cfg).contains("Locale=0"));
        // Clears the value in memory; otherwise the 0 from the first run would still be there and
        // the next check would pass even if loading did nothing.
        GIniSys.setSystemLocale(-1);
        LoadAllSettings(cfg);
        QCOMPARE(GIniSys.SystemLocale(), 0);
        TLanguageRes loc(LangFile());
        loc.LoadLanguages();
        loc.SelectStartLanguage(GIniSys.SystemLocale(), QLocale(QLocale::Chinese, QLocale::China));
        // Index -1 means that no section of the file is active and the English texts are in use.
        QCOMPARE(loc.ActiveIndex(), -1);
        QCOMPARE(GetResStr(resCptActionSearch), QStringLiteral("Search Dev"));
    }

    // A section with two keys is used as it is, with English for the rest, and is filled up to the
    // full set of keys when the run ends.
    void sparseLanguageIsCompletedAtEnd()
    {
        // The first key belongs to ResStrTable; the second does not and must survive the
        // completion all the same.
        WriteAll(LangFile(),
                 Utf16File(QStringLiteral("[1031]\r\nresCptActionUseUdp=\"Über UDP\"\r\n"
                                          "cxGrid_Catg_NET=\"Netzwerk\"\r\n")));
        {
            TLanguageRes loc(LangFile());
            loc.LoadLanguages();
            loc.SelectLanguageByLocale(1031);
            QCOMPARE(loc.ActiveIndex(), 0);
            QCOMPARE(GetResStr(resCptActionUseUdp), QStringLiteral("Über UDP"));
            // The section has no such key, so the English text shows through.
            QCOMPARE(GetResStr(resCptActionSearch), QStringLiteral("Search Dev"));
            QString error;
            QVERIFY2(loc.SaveLanguages(&error), qPrintable(error));
        }
        TLanguageFile file;
        QString error;
        QVERIFY2(TLanguageFile::Load(LangFile(), &file, &error), qPrintable(error));
        QCOMPARE(file.Languages.size(), size_t(1));
        const TLanguageDict &de = file.Languages[0].Dict;
        // Each table entry once, "_Translator" among them, plus cxGrid_Catg_NET, which the table
        // does not hold.
        QCOMPARE(de.Count(), static_cast<int>(ResStrTable().size()) + 1);
        // Keys already in the file keep their place, and the missing ones go after them.
        QCOMPARE(de.Keys().first(), QStringLiteral("resCptActionUseUdp"));
        QCOMPARE(de.Value(QStringLiteral("cxGrid_Catg_NET")), QStringLiteral("Netzwerk"));
        // The translator entry is filled with the locale's own name instead of the English table
        // text, while other missing German keys, such as the one below, get the English text.
        QCOMPARE(de.Value(QStringLiteral("_Translator")), LocaleDisplayName(1031));
        QCOMPARE(de.Value(QStringLiteral("resCptClearLvDevs")),
                 QString::fromLatin1(resCptClearLvDevs.sText));
    }

    // The rule depends on the active language: none or English gives the first caption, Chinese
    // the second, and any other language its dictionary entry. If that entry is missing, the
    // English caption is shown and the key is added to the dictionary.
    void captionsFollowLanguageRule_data()
    {
        QTest::addColumn<int>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("added");
        QTest::newRow("no language") << 0 << "cxGrid_Catg_NET"
                                     << "Network" << false;
        // Section 1033 holds "x" for this key, yet "Network" is expected: for English the
        // dictionary is not consulted.
        QTest::newRow("English") << 1033 << "cxGrid_Catg_NET"
                                 << "Network" << false;
        QTest::newRow("Chinese") << 2052 << "cxGrid_Catg_NET"
                                 << "网络" << false;
        QTest::newRow("German, translated") << 1031 << "cxGrid_Catg_NET"
                                            << "Netzwerk" << false;
        // The expected text is simply the English caption passed to CaptionByRule; it has nothing
        // to do with the key's name.
        QTest::newRow("German, missing") << 1031 << "btnPfm_Reboot"
                                         << "Network" << true;
    }
    void captionsFollowLanguageRule()
    {
        QFETCH(int, locale);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(bool, added);
        WriteAll(LangFile(),
                 Utf16File(QStringLiteral("[2052]\r\n[1033]\r\ncxGrid_Catg_NET=\"x\"\r\n"
                                          "[1031]\r\ncxGrid_Catg_NET=\"Netzwerk\"\r\n")));
        TLanguageRes loc(LangFile());
        loc.LoadLanguages();
        loc.SelectLanguageByLocale(locale);
        QCOMPARE(loc.CaptionByRule(QStringLiteral("Network"), QStringLiteral("网络"), key),
                 expected);
        const TLanguage *lang = loc.CurrentLanguage();
        // The expected count without an added key: the completed table plus cxGrid_Catg_NET. It is
        // worked out from the table, not measured before the call, so the row with the missing key
        // ends at table size + 2. The -1 for other locales is not used.
        const int before = locale == 1031 ? static_cast<int>(ResStrTable().size()) + 1 : -1;
        if (locale == 1031)
            QCOMPARE(lang->Dict.Count(), before + (added ? 1 : 0));
    }

    void fileWithoutMarkReadInEachSectionsCodePage()
    {
        // The data is put together as bytes because no single encoding covers it: section 2052 is
        // in GBK and section 1049 in windows-1251. A reader that picked one code page for the
        // whole file would garble one of them.
        QByteArray data("[2052]\r\nresCptLvDevSel=\"");
        data += QStringEncoder("GBK").encode(QStringLiteral("选中"));
        data += "\"\r\n[1049]\r\nresCptLvDevSel=\"";
        data += QStringEncoder("windows-1251").encode(QStringLiteral("Выбор"));
        data += "\"\r\n[Custom Resource Strings]\r\nresCptLvDevSel=\"Sel\"\r\n";
        const TLanguageFile file = TLanguageFile::FromBytes(data);
        // The group of English strings is kept in file.Group and does not count as a language.
        QCOMPARE(file.Languages.size(), size_t(2));
        QCOMPARE(file.Languages[0].Dict.Value(QStringLiteral("resCptLvDevSel")),
                 QStringLiteral("选中"));
        QCOMPARE(file.Languages[1].Dict.Value(QStringLiteral("resCptLvDevSel")),
                 QStringLiteral("Выбор"));
        QCOMPARE(file.Group.Value(QStringLiteral("resCptLvDevSel")), QStringLiteral("Sel"));
        // What we write reads back the same.
        const TLanguageFile again = TLanguageFile::FromBytes(file.ToBytes());
        QCOMPARE(again.Languages[0].Dict.Value(QStringLiteral("resCptLvDevSel")),
                 QStringLiteral("选中"));
        QCOMPARE(again.Languages[1].iLocaleId, 1049);
    }

    // Files as translators' editors save them: one run (start, the language, end) keeps every
    // text, the kept language, and the file before the rewrite as Language.ini.bak.
    void fileSurvivesARun_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // One key short, so that the end of the run rewrites the file.
        const QString builtIn = BuiltInText().remove(QStringLiteral("resCptClear=\"清空\"\r\n"));
        // Without the WriteBom flag these encoders write no mark, so the byte order has to be
        // found from the content.
        QStringEncoder le(QStringConverter::Utf16LE);
        QStringEncoder be(QStringConverter::Utf16BE);
        QTest::newRow("UTF-16LE without mark")
            << QByteArray(le.encode(builtIn)) << 2052 << "resCptActionEntm"
            << "退出配置状态";
        QTest::newRow("UTF-16BE without mark")
            << QByteArray(be.encode(builtIn)) << 2052 << "resUartEffectDevsHint"
            << "下列参数修改后,需重启才能生效。";
        // DC is "Ü" in Latin-1 but in UTF-8 a lead byte that needs a continuation byte, and "b" is
        // not one. The literal is split after \xDC because the compiler would otherwise read the
        // following "be" as more hex digits.
        QTest::newRow("UTF-8 with a stray Latin-1 byte")
            << builtIn.toUtf8() + "[1031]\r\nresCptActionUseUdp=\"\xDC"
                                  "ber UDP\"\r\n"
            << 1031 << "resCptActionUseUdp"
            << "Über UDP";
        // The same bytes as the row above, now checking that the stray byte does not spoil the
        // valid UTF-8 text in another section.
        QTest::newRow("UTF-8, Chinese beside the stray byte")
            << builtIn.toUtf8() + "[1031]\r\nresCptActionUseUdp=\"\xDC"
                                  "ber UDP\"\r\n"
            << 2052 << "resCptcxLabelLoIp"
            << "本机 IP";
        QTest::newRow("Czech in cp1250")
            << "[1029]\r\nresCptLvDevSel=\"" +
                   Encode(QStringLiteral("Výběr řádku"), "windows-1250") + "\"\r\n"
            << 1029 << "resCptLvDevSel"
            << "Výběr řádku";
        QTest::newRow("Greek in cp1253")
            << "[1032]\r\nresCptLvDevSel=\"" + Encode(QStringLiteral("Επιλογή"), "windows-1253") +
                   "\"\r\n"
            << 1032 << "resCptLvDevSel"
            << "Επιλογή";
    }
    // The first block is the run that rewrites the file; the second TLanguageRes plays the next
    // run, which finds nothing to add.
    void fileSurvivesARun()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, locale);
        QFETCH(QString, key);
        QFETCH(QString, text);
        WriteAll(LangFile(), data);
        {
            TLanguageRes loc(LangFile());
            loc.LoadLanguages();
            QVERIFY2(loc.LastError().isEmpty(), qPrintable(loc.LastError()));
            loc.SelectStartLanguage(locale);
            QCOMPARE(loc.ActiveIndex() >= 0, true);
            QCOMPARE(loc.CurrentLanguage()->Dict.Value(key), text);
            QString error;
            QVERIFY2(loc.SaveLanguages(&error), qPrintable(error));
        }
        QCOMPARE(GIniSys.SystemLocale(), locale);
        QCOMPARE(TextOnDisk(LangFile(), locale, key), text);
        // The backup has to equal the input byte for byte, in its original encoding, even though
        // the file itself was rewritten.
        QCOMPARE(ReadAll(LangFile() + QStringLiteral(".bak")), data);
        // The rewritten file is complete, so the next end leaves it alone.
        const QByteArray written = ReadAll(LangFile());
        TLanguageRes again(LangFile());
        again.LoadLanguages();
        again.SelectStartLanguage(locale);
        QString error;
        QVERIFY2(again.SaveLanguages(&error), qPrintable(error));
        // Comparing bytes also catches a rewrite that changes only the order or the encoding,
        // which a comparison of the texts would miss.
        QCOMPARE(ReadAll(LangFile()), written);
    }

    // A file the program cannot read exactly, or that holds no section, stays as it is.
    void unreadableFileIsNotReplaced_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no section")
            << QByteArray("just notes\r\nno=\"section\"\r\n") << "no section";
        // An existing empty file is an error and stays empty, unlike a missing file, which is
        // created from the built-in texts.
        QTest::newRow("empty") << QByteArray() << "no section";
        QTest::newRow("bytes that are no GBK text")
            << QByteArray("[2052]\r\nresCptLvDevSel=\"\xD6\x20\xD6\"\r\n") << "line 2 is not GBK";
        // Nine bytes: the mark (2), "[", "2" and "]" (2 each) and a lone 0D whose high byte is
        // missing. The length is passed because the literal contains zero bytes, and the literal
        // is split so that the digit 2 is not read as part of \x00.
        QTest::newRow("UTF-16 cut in a character") << QByteArray("\xFF\xFE[\x00"
                                                                 "2\x00]\x00\x0D",
                                                                 9)
                                                   << "not well-formed UTF-16";
    }
    void unreadableFileIsNotReplaced()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, reason);
        WriteAll(LangFile(), data);
        TLanguageRes loc(LangFile());
        loc.LoadLanguages();
        QVERIFY2(loc.LastError().contains(reason), qPrintable(loc.LastError()));
        // Choosing a language after the failed load must not make the file look replaceable: the
        // save below still refuses and gives the same reason.
        loc.SelectStartLanguage(2052);
        QString error;
        QVERIFY(!loc.SaveLanguages(&error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(ReadAll(LangFile()), data);
        QVERIFY(!QFile::exists(LangFile() + QStringLiteral(".bak")));
    }

    // A folder with the file's name exists but cannot be read as a file, so it must be reported
    // and not be treated like a missing file.
    void folderInPlaceOfTheFileIsReported()
    {
        QVERIFY(QDir(FDir.path()).mkdir(QStringLiteral("Language.ini")));
        TLanguageRes loc(LangFile());
        loc.LoadLanguages();
        QVERIFY(!loc.LastError().isEmpty());
        QString error;
        QVERIFY(!loc.SaveLanguages(&error));
        QVERIFY(error.contains(LangFile()));
        QVERIFY(QFileInfo(LangFile()).isDir());
        // QFile::remove in init() does not delete folders, so without this step the tests that
        // follow would find the folder in place of their file.
        QVERIFY(QDir(FDir.path()).rmdir(QStringLiteral("Language.ini")));
    }

    // A translator edits the file while the program runs: at the end the file is read again and
    // gains only the keys it lacks.
    void translatorsEditsSurviveTheEnd()
    {
        // Holds what a plain rewrite from the dictionaries would lose: comments, a blank line, a
        // foreign section [Tools], and the group twice, spelled in different case.
        const QString original = QStringLiteral("; Deutsche Texte, bitte UTF-16 speichern\r\n"
                                                "[1031]\r\n"
                                                "; Stand 3. März\r\n"
                                                "resCptActionUseUdp=\"Über UDP\"\r\n"
                                                "\r\n"
                                                "[Custom Resource Strings]\r\n"
                                                "resCptActionUseUdp=\"By UDP\"\r\n"
                                                "[Tools]\r\n"
                                                "Editor=notepad\r\n"
                                                "[custom resource strings]\r\n"
                                                "resCptClear=\"Clear\"\r\n");
        WriteAll(LangFile(), Utf16File(original));
        TLanguageRes loc(LangFile());
        loc.LoadLanguages();
        loc.SelectLanguageByLocale(1031);
        QCOMPARE(GetResStr(resCptActionUseUdp), QStringLiteral("Über UDP"));

        // Works on a copy, since replace() changes the string it is called on. The edit changes
        // one text and adds a key that the loaded dictionary did not get from the file.
        const QString edited = QString(original).replace(
            QStringLiteral("resCptActionUseUdp=\"Über UDP\"\r\n"),
            QStringLiteral("resCptActionUseUdp=\"Per UDP\"\r\nresCptClear=\"Leeren\"\r\n"));
        WriteAll(LangFile(), Utf16File(edited));
        QString error;
        // loc still holds "Über UDP" from its load. Saving from memory would undo the edit to "Per
        // UDP".
        QVERIFY2(loc.SaveLanguages(&error), qPrintable(error));

        // The backup is the file as it stood just before the rewrite, with the translator's edit,
        // not the version read at the start.
        QCOMPARE(ReadAll(LangFile() + QStringLiteral(".bak")), Utf16File(edited));
        const QString text = DecodeText(ReadAll(LangFile()), QByteArray());
        QVERIFY2(text.startsWith(QStringLiteral("; Deutsche Texte, bitte UTF-16 speichern\r\n"
                                                "[1031]\r\n; Stand 3. März\r\n"
                                                "resCptActionUseUdp=\"Per UDP\"\r\n"
                                                "resCptClear=\"Leeren\"\r\n")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("[Tools]\r\nEditor=notepad\r\n")));
        // count() is case-sensitive, so together with the next check this shows that both
        // spellings were merged under a single header.
        QCOMPARE(text.count(QStringLiteral("[Custom Resource Strings]")), 1);
        QVERIFY(!text.contains(QStringLiteral("[custom resource strings]")));
        TLanguageFile file;
        QVERIFY(TLanguageFile::Load(LangFile(), &file, &error));
        const TLanguageDict &de = file.Languages.at(0).Dict;
        QCOMPARE(de.Count(), static_cast<int>(ResStrTable().size()));
        QCOMPARE(de.Value(QStringLiteral("resCptClear")), QStringLiteral("Leeren"));
        // This key stood only in the second, lower-case group, so the merge must carry its entries
        // over.
        QCOMPARE(file.Group.Value(QStringLiteral("resCptClear")), QStringLiteral("Clear"));
    }

    // An older file, or one without the group, gains the group's new keys at the end of a run.
    void groupGainsNewKeys_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("no group") << "[2052]\r\nresCptClear=\"清空\"\r\n";
        QTest::newRow("older group") << "[2052]\r\nresCptClear=\"清空\"\r\n"
                                        "[Custom Resource Strings]\r\nresCptClear=\"Clear\"\r\n";
    }
    void groupGainsNewKeys()
    {
        QFETCH(QString, content);
        WriteAll(LangFile(), Utf16File(content));
        {
            TLanguageRes loc(LangFile());
            loc.LoadLanguages();
            // English is active here, so the group is completed without any language section being
            // selected.
            loc.SelectStartLanguage(0);
            QString error;
            QVERIFY2(loc.SaveLanguages(&error), qPrintable(error));
        }
        TLanguageFile file;
        QString error;
        QVERIFY(TLanguageFile::Load(LangFile(), &file, &error));
        // Both rows must end with exactly one entry for each table key, whether the group was
        // missing or had one key already.
        QCOMPARE(file.Group.Count(), static_cast<int>(ResStrTable().size()));
        for (const TResStr *res : {&resFwUpPortDenied, &resFwUpPortFailed, &resFwUpNoAddress})
            QCOMPARE(file.Group.Value(QLatin1String(res->sName)), QString::fromUtf8(res->sText));
        QCOMPARE(file.Languages.at(0).Dict.Value(QStringLiteral("resCptClear")),
                 QStringLiteral("清空"));
    }

    // A Chinese file from an older version: keys added since show their built-in Chinese, not
    // English in the middle of a Chinese window, and reach the file in Chinese.
    void olderChineseFileGainsChineseTexts()
    {
        WriteAll(LangFile(), Utf16File(QStringLiteral("[2052]\r\nresCptClear=\"清空\"\r\n")));
        {
            TLanguageRes loc(LangFile());
            loc.LoadLanguages();
            loc.SelectLanguageByLocale(2052);
            // The file's only key is resCptClear, so this text comes from the built-in Chinese. A
            // German section would show English here.
            QCOMPARE(GetResStr(resCptEthFwUp), QStringLiteral("以太网固件升级"));
            QCOMPARE(GetResStr(resCptClear), QStringLiteral("清空"));
            QString error;
            QVERIFY2(loc.SaveLanguages(&error), qPrintable(error));
        }
        QCOMPARE(TextOnDisk(LangFile(), 2052, QStringLiteral("resFwUpNoAddress")),
                 QStringLiteral("没有本机 IPv4 地址：升级服务器在所有地址上监听"));
    }

    // Each Windows ANSI code page: a section without mark in its locale's code page reads back
    // right, the locale has its language's name, and a system of that language finds it.
    void everyAnsiCodePage_data()
    {
        QTest::addColumn<int>("locale");
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QLocale>("system");
        QTest::newRow("874 Thai") << 1054 << QByteArray("windows-874") << "ภาษาไทย"
                                  << QLocale(QLocale::Thai, QLocale::Thailand);
        QTest::newRow("932 Japanese") << 1041 << QByteArray("Shift_JIS") << "日本語の選択"
                                      << QLocale(QLocale::Japanese, QLocale::Japan);
        QTest::newRow("936 Chinese")
            << 2052 << QByteArray("GBK") << "开关选中" << QLocale(QLocale::Chinese, QLocale::China);
        // 똠 exists in code page 949 only, not in EUC-KR.
        QTest::newRow("949 Korean") << 1042 << QByteArray("windows-949") << "한국어 똠"
                                    << QLocale(QLocale::Korean, QLocale::SouthKorea);
        QTest::newRow("950 Chinese Taiwan") << 1028 << QByteArray("Big5") << "繁體中文"
                                            << QLocale(QLocale::Chinese, QLocale::Taiwan);
        QTest::newRow("1250 Czech") << 1029 << QByteArray("windows-1250") << "Příliš žluťoučký"
                                    << QLocale(QLocale::Czech, QLocale::CzechRepublic);
        QTest::newRow("1250 Hungarian") << 1038 << QByteArray("windows-1250") << "Kijelölés ő"
                                        << QLocale(QLocale::Hungarian, QLocale::Hungary);
        QTest::newRow("1251 Ukrainian") << 1058 << QByteArray("windows-1251") << "Вибір ї"
                                        << QLocale(QLocale::Ukrainian, QLocale::Ukraine);
        // 10266 is 0x281A: sub-language 0x0A over primary language 0x1A, which Windows shares
        // between Serbian, Croatian and Bosnian. The primary language alone therefore cannot give
        // the code page, and the QLocale has to name the Cyrillic script.
        QTest::newRow("1251 Serbian Cyrillic")
            << 10266 << QByteArray("windows-1251") << "Избор ђ"
            << QLocale(QLocale::Serbian, QLocale::CyrillicScript, QLocale::Serbia);
        QTest::newRow("1252 French") << 1036 << QByteArray("windows-1252") << "Sélection œ €"
                                     << QLocale(QLocale::French, QLocale::France);
        QTest::newRow("1253 Greek") << 1032 << QByteArray("windows-1253") << "Επιλογή"
                                    << QLocale(QLocale::Greek, QLocale::Greece);
        QTest::newRow("1254 Turkish") << 1055 << QByteArray("windows-1254") << "Seçim ğış"
                                      << QLocale(QLocale::Turkish, QLocale::Turkey);
        QTest::newRow("1255 Hebrew") << 1037 << QByteArray("windows-1255") << "בחירה"
                                     << QLocale(QLocale::Hebrew, QLocale::Israel);
        QTest::newRow("1256 Arabic Egypt") << 3073 << QByteArray("windows-1256") << "اختيار"
                                           << QLocale(QLocale::Arabic, QLocale::Egypt);
        QTest::newRow("1257 Lithuanian") << 1063 << QByteArray("windows-1257") << "Pasirinkti ų"
                                         << QLocale(QLocale::Lithuanian, QLocale::Lithuania);
        // The sample uses only letters that windows-1258 holds as single characters. Tone marks
        // are stored there as separate combining characters, which would make an exact comparison
        // depend on normalization.
        QTest::newRow("1258 Vietnamese") << 1066 << QByteArray("windows-1258") << "đơn ưu"
                                         << QLocale(QLocale::Vietnamese, QLocale::Vietnam);
    }
    void everyAnsiCodePage()
    {
        QFETCH(int, locale);
        QFETCH(QByteArray, codePage);
        QFETCH(QString, text);
        QFETCH(QLocale, system);
        QStringEncoder encoder(codePage.constData());
        // Checks that this Qt build knows the code page, so that a missing codec is not taken for
        // a reading error.
        QVERIFY(encoder.isValid());
        const QByteArray data = "[" + QByteArray::number(locale) + "]\r\nresCptLvDevSel=\"" +
                                QByteArray(encoder.encode(text)) + "\"\r\n";
        // Has to come after the conversion to QByteArray above, because encode() only does its
        // work then.
        QVERIFY(!encoder.hasError());
        const TLanguageFile file = TLanguageFile::FromBytes(data);
        QVERIFY2(file.sKeepReason.isEmpty(), qPrintable(file.sKeepReason));
        QCOMPARE(file.Languages.at(0).Dict.Value(QStringLiteral("resCptLvDevSel")), text);

        // The expected name is built from Qt's own locale data, so the check does not depend on
        // how Qt spells a language or territory.
        const QLocale named(system.language(), system.script(), system.territory());
        QCOMPARE(
            LocaleDisplayName(locale),
            QStringLiteral("%1 (%2)").arg(named.nativeLanguageName(), named.nativeTerritoryName()));
        // The opposite direction, from the system's QLocale to the id; SelectStartLanguage needs a
        // matching id to find the section on a first start.
        QCOMPARE(LocaleIdOf(system), locale);
    }

    void localeNames_data()
    {
        QTest::addColumn<int>("locale");
        QTest::addColumn<QString>("name");
        QTest::newRow("Czech") << 1029 << "čeština (Česko)";
        QTest::newRow("Spanish, Mexico") << 2058 << "español de México (México)";
        QTest::newRow("Welsh, home territory") << 1106 << "Cymraeg (Y Deyrnas Unedig)";
        // 0x3C07 is sub-language 15 of primary language 7, German. No territory belongs to it, so
        // only the language is named.
        QTest::newRow("unlisted sub-language") << (0x3C00 | 0x07) << "Deutsch";
        // Bits above the low 16 hold the sort order. The low word is 1031, but with a sort order
        // set the name is expected without the territory.
        QTest::newRow("sort order bits") << (0x10000 | 1031) << "Deutsch";
        // With no language to name, the id itself is shown in decimal: 0x7F is 127.
        QTest::newRow("no language") << 0x7F << "Locale 127";
        QTest::newRow("negative") << -5 << "Locale -5";
    }
    void localeNames()
    {
        QFETCH(int, locale);
        QFETCH(QString, name);
        QCOMPARE(LocaleDisplayName(locale), name);
    }

    // Strings declared where they are used carry the group's English text.
    void declaredStringsMatchTheGroup()
    {
        // The list is kept by hand: a string declared elsewhere is compared with the table only
        // once it is added here.
        const TResStr *declared[] = {
            &resParamsQueryFromDevice, &resDevsSelectedNum, &resSelectedEffect, &resPortBeOccupied,
            &resUartEffectDevsHint,    &resCptActionSend,   &resDevDiffNetwork, &resParamArea2,
            &resNoSelectedHint,        &resQueryFail,       &resFwUpPortDenied, &resFwUpPortFailed,
            &resFwUpNoAddress};
        for (const TResStr *res : declared) {
            const auto &table = ResStrTable();
            const auto it = std::find_if(table.begin(), table.end(), [res](const TResStrEntry &e) {
                // Compares the characters, since equal keys in two places need not share one
                // address.
                return qstrcmp(e.sKey, res->sName) == 0;
            });
            // Returns from the test when the key is missing, before the next line would
            // dereference end().
            QVERIFY2(it != table.end(), res->sName);
            QCOMPARE(QString::fromUtf8(it->sEnglish), QString::fromUtf8(res->sText));
        }
    }

private:
    QString LangFile() const { return FDir.filePath(QStringLiteral("Language.ini")); }
    // One folder for the whole test object, deleted with its contents when the object is
    // destroyed.
    QTemporaryDir FDir;
};

// Runs on a QCoreApplication, so the tests need no display. The .moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstLanguage)
#include "tst_language.moc"
