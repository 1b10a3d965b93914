// The provisioning window against simulated modules: a scan in pieces fills the list once, the
// station settings with and without a key, APSTA, the restart, and the key kept out of sight.

#include "PluginRig.h"
#include "base/uGlobals.h"
#include "model/uDevice.h"
#include "plugins/framework/uNotifyManager.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

// Works the provisioning window from outside, by object names and mouse clicks, and checks what
// follows in the widgets, in the raw texts the modules send back and in the traffic log. One rig
// is installed and loaded in initTestCase and shared by the tests, so they count new texts from a
// size noted beforehand. Each test opens its own window and rejects it at the end. AskModule goes
// through the host's channel for the module and so needs that module's window to be open.
class TestLinkwell : public QObject
{
    Q_OBJECT
    TPluginRig rig;

    // Gives null when the dialog has no child with both this type and this name, so renaming a
    // widget in the plug-in shows up here.
    template <typename T> T *Child(QDialog *ADialog, const char *AsName)
    {
        return ADialog->findChild<T *>(QString::fromLatin1(AsName));
    }

    // First column of the top-level rows in their order, so comparing the result also catches a
    // doubled or misplaced network.
    QStringList Listed(QTreeWidget *AList)
    {
        QStringList names;
        for (int i = 0; i < AList->topLevelItemCount(); ++i)
            names << AList->topLevelItem(i)->text(0);
        return names;
    }

    // The module's stored value, asked through the host as a plug-in would.
    QString AskModule(int AiModule, const QString &AsWord)
    {
        const QString mac = TPluginRig::MacOf(AiModule);
        const qsizetype before = rig.RawTexts.size();
        // The values are read by position: first the kind of request, then the command with its
        // own line end.
        NotifyManager().Send(QStringLiteral("Dll2Dev/") + mac,
                             TPluginParams{{QString(), QStringLiteral("Str")},
                                           {QString(), QStringLiteral("AT+%1\r\n").arg(AsWord)}});
        (void)QTest::qWaitFor([&] { return rig.RawTexts.size() > before; }, 1000);
        // Only texts that came after the sending count. If the one-second wait ran out there are
        // none and the result is empty, which restartSilencesTheModule takes as silence. Trimming
        // touches the ends only, so inner line breaks stay.
        return rig.RawTexts.mid(before).join(QString()).trimmed();
    }

private Q_SLOTS:
    void initTestCase()
    {
        GShowStream = true;
        QString error;
        QVERIFY2(rig.Install({QStringLiteral("Linkwell.so")}, {}, &error), qPrintable(error));
        // The scan test counts on the three pieces. The 1500 ms restart is longer than the 1000 ms
        // AskModule waits, so one question can go wholly unanswered.
        QVERIFY2(rig.StartModules(
                     2, {QStringLiteral("--wifi"), QStringLiteral("scan-pieces=3,restart-ms=1500")},
                     &error),
                 qPrintable(error));
        rig.LoadPlugins();
        // The tests open their windows through the tool bar, so the buttons are made here, after
        // the plug-ins are loaded.
        rig.Host.BuildPluginToolBar();
    }

    void scanInPiecesFillsTheListOnce()
    {
        QDialog *w = rig.OpenFromToolBar(QStringLiteral("Linkwell"), 1);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("配网 - %1, 127.0.0.2").arg(rig.MacOf(1)));
        auto *list = Child<QTreeWidget>(w, "cxLv1");
        auto *search = Child<QPushButton>(w, "cxButtonSearch");
        QVERIFY(list && search);
        const QStringList expected{QStringLiteral("Vanta-Lab"), QStringLiteral("Workshop 2.4G"),
                                   QStringLiteral("Guest,Net"), QStringLiteral("Store-Room")};
        for (int round = 0; round < 2; ++round) { // the second scan replaces the first
            const qsizetype before = rig.RawTexts.size();
            QTest::mouseClick(search, Qt::LeftButton);
            QTRY_COMPARE(Listed(list), expected);
            // The comparison before this passes at the first match, which in the second round may
            // still be the first round's list. The pause lets late pieces arrive, so that a list
            // filled twice is seen and the pieces can be counted.
            QTest::qWait(200);
            QCOMPARE(Listed(list), expected);
            QVERIFY2(rig.RawTexts.size() - before >= 3, "the answer came in fewer pieces");
        }
        // Each network with its signal and security, as the module's columns give them.
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("92"));
        QCOMPARE(list->topLevelItem(2)->text(2), QStringLiteral("OPEN/NONE"));
        list->setCurrentItem(list->topLevelItem(1));
        // Making a row current puts its name into the network field; row 1 is the second network.
        QCOMPARE(Child<QLineEdit>(w, "cxTextEdit1")->text(), QStringLiteral("Workshop 2.4G"));
        w->reject();
        // Closing must drop the window's subscription as well as the host's, at once and without a
        // wait.
        QCOMPARE(NotifyManager().TotalSubscriptions(), 0);
    }

    void stationSettings_data()
    {
        QTest::addColumn<bool>("apsta");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("stored");
        // An empty key means an open network, which the module reports as "none"; the key with a
        // blank in the other row comes back in quotes.
        QTest::newRow("STA, open network") << false << QString() << QStringLiteral("+OK=STA")
                                           << QStringLiteral("+OK=Vanta-Lab,none");
        QTest::newRow("APSTA with a key")
            << true << QStringLiteral("s3cret pass") << QStringLiteral("+OK=APSTA")
            << QStringLiteral("+OK=Vanta-Lab,\"s3cret pass\"");
    }
    void stationSettings()
    {
        QFETCH(bool, apsta);
        QFETCH(QString, key);
        QFETCH(QString, mode);
        QFETCH(QString, stored);
        QDialog *w = rig.OpenFromToolBar(QStringLiteral("Linkwell"), 2);
        QVERIFY(w);
        Child<QRadioButton>(w, apsta ? "cxRadioButtonAPSTA" : "cxRadioButtonSTA")->setChecked(true);
        auto *keyField = Child<QLineEdit>(w, "cxTextEdit2");
        Child<QLineEdit>(w, "cxTextEdit1")->setText(QStringLiteral("Vanta-Lab"));
        keyField->setText(key);
        QCOMPARE(keyField->echoMode(), QLineEdit::Password);
        const qsizetype before = rig.RawTexts.size();
        QTest::mouseClick(Child<QPushButton>(w, "cxButton2"), Qt::LeftButton);
        // Both answers must be in before AskModule runs, because it takes the first text that
        // arrives after its start and would mistake a late "+OK" for its own answer.
        QTRY_COMPARE(rig.RawTexts.size(), before + 2); // "+OK" to the mode, then to the station
        QCOMPARE(AskModule(2, QStringLiteral("WMODE")), mode);
        // Cut at the first carriage return, so that only the first line of the answer is compared.
        QCOMPARE(AskModule(2, QStringLiteral("WSTA")).section(u'\r', 0, 0), stored);
        if (!key.isEmpty()) {
            // An empty key leaves nothing to hide. For the other row the masked line must also be
            // there, as the missing key alone would prove nothing if the command had not been
            // logged.
            QVERIFY(!rig.TrafficLog().contains(QStringLiteral("AT+WSTA=Vanta-Lab,") + key));
            QVERIFY(rig.TrafficLog().contains(QStringLiteral("AT+WSTA=Vanta-Lab,******")));
        }
        w->reject();
    }

    // The action is a toggle: the first trigger shows the key, the second hides it again. The
    // placeholder marks an empty key field as unencrypted.
    void keyCanBeRevealed()
    {
        QDialog *w = rig.OpenFromToolBar(QStringLiteral("Linkwell"), 1);
        QVERIFY(w);
        auto *keyField = Child<QLineEdit>(w, "cxTextEdit2");
        auto *reveal = Child<QAction>(w, "actRevealKey");
        QVERIFY(reveal);
        QCOMPARE(keyField->placeholderText(), QStringLiteral("[未加密]"));
        reveal->trigger();
        QCOMPARE(keyField->echoMode(), QLineEdit::Normal);
        reveal->trigger();
        QCOMPARE(keyField->echoMode(), QLineEdit::Password);
        w->reject();
    }

    void restartSilencesTheModule()
    {
        QDialog *w = rig.OpenFromToolBar(QStringLiteral("Linkwell"), 1);
        QVERIFY(w);
        const qsizetype before = rig.RawTexts.size();
        QTest::mouseClick(Child<QPushButton>(w, "cxButton1"), Qt::LeftButton);
        // The command is answered once before the module goes silent, so the question after it
        // falls into the restart.
        QTRY_COMPARE(rig.RawTexts.size(), before + 1);
        QVERIFY(rig.RawTexts.last().startsWith(QStringLiteral("+OK")));
        QVERIFY(rig.TrafficLog().contains(QStringLiteral("AT+Z")));
        // While it restarts it hears nothing; afterwards it answers again.
        QCOMPARE(AskModule(1, QStringLiteral("VER")), QString());
        QString answer;
        // Each unanswered question costs a second. With a 1500 ms restart the question at about
        // 1000 ms is lost as well and the one at about 2000 ms gets through; five rounds leave
        // room for a slow machine.
        for (int i = 0; i < 5 && answer.isEmpty(); ++i)
            answer = AskModule(1, QStringLiteral("VER"));
        QVERIFY(answer.startsWith(QStringLiteral("+OK=")));
        w->reject();
    }
};

// Creates the QApplication that the windows need. The moc file is included below because the
// Q_OBJECT class stands in a source file.
QTEST_MAIN(TestLinkwell)
#include "tst_linkwell.moc"
