// The localizer over real "Language.ini" and "Cfg.ini" files in a temporary folder.

#include "mainwin/uDevList.h"
#include "mainwin/uGridResStr.h"
#include "mainwin/uLanguageRes.h"
#include "mainwin/uLocaleIds.h"
#include "mainwin/uResStrTable.h"
#include "mainwin/uResStrings.h"
#include "mainwin/uTextDecode.h"
#include "model/uDevice.h"
#include "store/uSettings.h"
#include "transport/uUartTrx.h"
#include "transport/uUdpSvr.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs TLanguageRes on small language files in a temporary folder and checks the strings in use,
// the captions and what is saved back. Each test names the file, calls LoadLanguages and then
// selects a language; a selection changes what GetResStr returns and stores the locale in the
// global GIniSys. Since that global and the folder outlive a single test, init resets both. Other
// tests work on TLanguageFile directly, without a localizer, or compare declared strings with the
// table. Reading a file that cannot be opened gives an empty array, which the checks after it then
// reject.
QByteArray ReadAll(const QString &AsFile)
{
    QFile f(AsFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY here leaves only this helper: the test is marked as failed, but its caller
// carries on. The file is closed on return, so the data is on disk before a loader reads it.
void WriteAll(const QString &AsFile, const QByteArray &AData)
{
    QFile f(AsFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(AData);
}

// Writes the byte order mark as well, so the text is read as UTF-16 and not by the code page of
// each section.
QByteArray Utf16File(const QString &AsText)
{
    QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return enc.encode(AsText);
}

// Reads a string from inside the callback, which shows that the new language is already in force
// when listeners are told.
struct TListener : ITranslationListener
{
    int iCalls = 0;
    QString sSeen;
    void TranslationChanged() override
    {
        ++iCalls;
        sSeen = GetResStr(resCptActionUseUdp);
    }
};

} // namespace

class TstLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and each table row. The saved locale goes back
    // to -1, meaning no choice made yet; otherwise a row would start with the language picked by
    // the row before it.
    void init()
    {
        QVERIFY(FDir.isValid());
        QFile::remove(LangFile());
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
        // The file has no section for this system language, so the start falls back to English and
        // stores 0, the same as on an English system.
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
        // init has removed the file, so loading has to create it from the built-in strings without
        // reporting an error.
        loc.LoadLanguages();
        QVERIFY2(loc.LastError().isEmpty(), qPrintable(loc.LastError()));
        loc.SelectStartLanguage(GIniSys.SystemLocale(), system);

        const QByteArray bytes = ReadAll(LangFile());
        // FF FE is the byte order mark of little-endian UTF-16.
        QVERIFY(bytes.startsWith("\xFF\xFE"));
        const QString text = DecodeText(bytes, QByteArray());
        QVERIFY(text.contains(QStringLiteral("[2052]\r\n_Translator=\"简体中文 - ")));
        QVERIFY(text.contains(QStringLiteral("\r\nresCptActionEnCfg=\"进入配置状态\"\r\n")));
        QVERIFY(text.contains(
            QStringLiteral("[Custom Resource Strings]\r\n_Translator=\"Official English")));
        // The language chosen at first start is stored at once, so from then on it counts as the
        // user's choice.
        QCOMPARE(GIniSys.SystemLocale(), locale);
        QCOMPARE(GetResStr(resCptLvDevSel), selCaption);
        QCOMPARE(GetResStr(resCptActionSend), sendCaption);
        QCOMPARE(loc.ActiveLanguageHint(), locale == 2052
                                               ? LocaleDisplayName(2052)
                                               : QStringLiteral("English (Original translation)"));
    }

    void englishIsKeptAcrossRestart()
    {
        const QString cfg = FDir.filePath(QStringLiteral("Cfg.ini"));
        {
            TLanguageRes loc(LangFile());
            TListener listener;
            loc.RegisterListener(&listener);
            loc.LoadLanguages();
            // -1 means that nothing is saved, so the Chinese system language decides.
            loc.SelectStartLanguage(-1, QLocale(QLocale::Chinese, QLocale::China));
            QCOMPARE(listener.sSeen, QStringLiteral("通过网络操作"));
            loc.SelectLanguage(-1); // the "English" entry
            QCOMPARE(listener.sSeen, QStringLiteral("By UDP"));
            // One call for each of the two selections. The listener was registered before
            // LoadLanguages, so loading alone does not notify.
            QCOMPARE(listener.iCalls, 2);
            // English is stored as 0 and not as -1. With -1 the next start would follow the system
            // again and switch back to Chinese.
            QCOMPARE(GIniSys.SystemLocale(), 0);
            SaveAllSettings(cfg);
        }
        QVERIFY(ReadAll(cfg).contains("Locale=0"));
        // Wipes the value in memory, so the 0 checked below can only come from the settings file.
        GIniSys.setSystemLocale(-1);
        LoadAllSettings(cfg);
        QCOMPARE(GIniSys.SystemLocale(), 0);
        TLanguageRes loc(LangFile());
        loc.LoadLanguages();
        loc.SelectStartLanguage(GIniSys.SystemLocale(), QLocale(QLocale::Chinese, QLocale::China));
        // Index -1 means that no section of the file is active and the English texts apply, even
        // though the system is Chinese.
        QCOMPARE(loc.ActiveIndex(), -1);
        QCOMPARE(GetResStr(resCptActionSearch), QStringLiteral("Search Dev"));
    }

    void sparseLanguageIsCompletedAtEnd()
    {
        // This section has only two keys, one program string and one grid caption; all others are
        // missing.
        WriteAll(LangFile(),
                 Utf16File(QStringLiteral("[1031]\r\nresCptActionUseUdp=\"Über UDP\"\r\n"
                                          "cxGrid_Catg_NET=\"Netzwerk\"\r\n")));
        {
            TLanguageRes loc(LangFile());
            loc.LoadLanguages();
            loc.SelectLanguageByLocale(1031);
            QCOMPARE(loc.ActiveIndex(), 0);
            QCOMPARE(GetResStr(resCptActionUseUdp), QStringLiteral("Über UDP"));
            // A string the section lacks is shown in English.
            QCOMPARE(GetResStr(resCptActionSearch), QStringLiteral("Search Dev"));
            QString error;
            QVERIFY2(loc.SaveLanguages(&error), qPrintable(error));
        }
        TLanguageFile file;
        QString error;
        QVERIFY2(TLanguageFile::Load(LangFile(), &file, &error), qPrintable(error));
        QCOMPARE(file.Languages.size(), size_t(1));
        const TLanguageDict &de = file.Languages[0].Dict;
        // Only missing keys are added: resCptActionUseUdp is in the file already and must not be
        // counted twice.
        QCOMPARE(de.Count(), static_cast<int>(ResStrTable().size()) + 1);
        // The file's own keys keep their place at the front, and the added ones follow.
        QCOMPARE(de.Keys().first(), QStringLiteral("resCptActionUseUdp"));
        QCOMPARE(de.Value(QStringLiteral("cxGrid_Catg_NET")), QStringLiteral("Netzwerk"));
        QCOMPARE(de.Value(QStringLiteral("_Translator")), LocaleDisplayName(1031));
        QCOMPARE(de.Value(QStringLiteral("resCptClearLvDevs")),
                 QString::fromLatin1(resCptClearLvDevs.sText));
    }

    // English and "no language" use the English text passed in, and Chinese uses the Chinese text
    // passed in. Other languages look up the key in their section, and a key that is not found
    // gives the English text and is added to the section.
    void captionsFollowLanguageRule_data()
    {
        QTest::addColumn<int>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("added");
        QTest::newRow("no language") << 0 << "cxGrid_Catg_NET"
                                     << "Network" << false;
        QTest::newRow("English") << 1033 << "cxGrid_Catg_NET"
                                 << "Network" << false;
        QTest::newRow("Chinese") << 2052 << "cxGrid_Catg_NET"
                                 << "网络" << false;
        QTest::newRow("German, translated") << 1031 << "cxGrid_Catg_NET"
                                            << "Netzwerk" << false;
        QTest::newRow("German, missing") << 1031 << "btnPfm_Reboot"
                                         << "Network" << true;
    }
    void captionsFollowLanguageRule()
    {
        QFETCH(int, locale);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(bool, added);
        // The sections are chosen to mislead: 2052 is empty and 1033 holds "x", so a lookup in the
        // file would give the wrong caption for either one.
        WriteAll(LangFile(),
                 Utf16File(QStringLiteral("[2052]\r\n[1033]\r\ncxGrid_Catg_NET=\"x\"\r\n"
                                          "[1031]\r\ncxGrid_Catg_NET=\"Netzwerk\"\r\n")));
        TLanguageRes loc(LangFile());
        loc.LoadLanguages();
        loc.SelectLanguageByLocale(locale);
        QCOMPARE(loc.CaptionByRule(QStringLiteral("Network"), QStringLiteral("网络"), key),
                 expected);
        const TLanguage *lang = loc.CurrentLanguage();
        // The German section was completed from the string table when it was loaded or selected,
        // and its caption key is the one on top. Asking for btnPfm_Reboot then raises the count by
        // one, while a key that was found leaves it unchanged.
        const int before = locale == 1031 ? static_cast<int>(ResStrTable().size()) + 1 : -1;
        if (locale == 1031)
            QCOMPARE(lang->Dict.Count(), before + (added ? 1 : 0));
    }

    void fileWithoutMarkReadInEachSectionsCodePage()
    {
        // These bytes have no byte order mark, and the two language sections use different
        // encodings, so the file cannot be decoded as a whole. The section number has to choose
        // the code page: GBK for 2052 and windows-1251 for 1049.
        QByteArray data("[2052]\r\nresCptLvDevSel=\"");
        data += QStringEncoder("GBK").encode(QStringLiteral("选中"));
        data += "\"\r\n[1049]\r\nresCptLvDevSel=\"";
        data += QStringEncoder("windows-1251").encode(QStringLiteral("Выбор"));
        data += "\"\r\n[Custom Resource Strings]\r\nresCptLvDevSel=\"Sel\"\r\n";
        const TLanguageFile file = TLanguageFile::FromBytes(data);
        // The custom strings section is kept apart in Group and is not counted as a language.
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

    // Strings declared where they are used carry the group's English text.
    void declaredStringsMatchTheGroup()
    {
        const TResStr *declared[] = {
            &resParamsQueryFromDevice, &resDevsSelectedNum, &resSelectedEffect, &resPortBeOccupied,
            &resUartEffectDevsHint,    &resCptActionSend,   &resDevDiffNetwork, &resParamArea2,
            &resNoSelectedHint,        &resQueryFail};
        for (const TResStr *res : declared) {
            const auto &table = ResStrTable();
            // Keys are C strings from different places, so their characters are compared and not
            // their pointers.
            const auto it = std::find_if(table.begin(), table.end(), [res](const TResStrEntry &e) {
                return qstrcmp(e.sKey, res->sName) == 0;
            });
            // Must come before the comparison below, which would otherwise read through the end
            // iterator. The message names the string that has no entry.
            QVERIFY2(it != table.end(), res->sName);
            QCOMPARE(QString::fromUtf8(it->sEnglish), QString::fromUtf8(res->sText));
        }
    }

private:
    QString LangFile() const { return FDir.filePath(QStringLiteral("Language.ini")); }
    // One folder serves all tests of the run and is deleted together with the test object.
    QTemporaryDir FDir;
};

QTEST_GUILESS_MAIN(TstLanguage)
#include "tst_language.moc"
