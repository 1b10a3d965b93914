// The firmware upgrade window against simulated modules that really fetch the file from a real
// download server process: success, the module's errors, silence, a taken port, a file name
// with blanks, and no server left behind.

#include "PluginRig.h"
#include "base/uGlobals.h"
#include "model/uDevice.h"
#include "plugins/wifi/uFeedpostServer.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>
#include <QFileInfo>
#include <QtTest>

// Runs whole upgrades: a click starts the download server as a child process of the window and
// sends the module the command to fetch the file. The outcome is checked in the window's log, the
// main log, the host's upgradeEnded signal and the process table. The module number picks the
// behaviour set in initTestCase: 1 succeeds, 2 answers with an error, 3 reports a failure, 4 falls
// silent. The main log is shared by all tests and keeps the lines of earlier ones.
class TestSkylift : public QObject
{
    Q_OBJECT
    TPluginRig rig;
    // Kept apart from the plug-in folder, so the server has to deliver a file from elsewhere; the
    // directory is removed with the test object.
    QTemporaryDir files;
    QString firmware;

    // The widgets belong to the dialog; the pointers here own nothing.
    struct TWindow
    {
        QDialog *Dialog = nullptr;
        QLineEdit *File = nullptr;
        QPushButton *Button = nullptr;
        QProgressBar *Progress = nullptr;
        QTextEdit *Log = nullptr;
        // The id of the first child process that has not ended, or 0 when there is none.
        qint64 ServerPid() const
        {
            for (QProcess *p : Dialog->findChildren<QProcess *>())
                if (p->state() != QProcess::NotRunning)
                    return p->processId();
            return 0;
        }
    };

    TWindow Open(int AiModule)
    {
        TWindow w;
        w.Dialog = rig.OpenFromMenu(QStringLiteral("固件升级"), AiModule);
        if (w.Dialog == nullptr)
            return w;
        // Longer than the 20 seconds the tests wait at most, so the window's own time limit cannot
        // decide their outcome. The silence test lowers it.
        w.Dialog->setProperty("timeoutSeconds", 60);
        w.File = w.Dialog->findChild<QLineEdit *>(QStringLiteral("cxButtonEditFile"));
        w.Button = w.Dialog->findChild<QPushButton *>(QStringLiteral("cxButtonFwUp"));
        w.Progress = w.Dialog->findChild<QProgressBar *>(QStringLiteral("pbDownload"));
        w.Log = w.Dialog->findChild<QTextEdit *>(QStringLiteral("cxRichEditLog"));
        return w;
    }

    // Looks in Linux's /proc. An ended process keeps its entry until its parent has collected it,
    // so this also shows that the window did so.
    static bool ProcessGone(qint64 APid)
    {
        return !QFile::exists(QStringLiteral("/proc/%1").arg(APid));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The signal spies record the device pointer as a variant, and for that its type has to be
        // registered before they are made.
        qRegisterMetaType<TDevice *>();
        GShowStream = true;
        QString error;
        QVERIFY2(
            rig.Install({QStringLiteral("Skylift.so"), QStringLiteral("Feedpost")}, {}, &error),
            qPrintable(error));
        // Module 1 gets no option and therefore behaves normally.
        QVERIFY2(rig.StartModules(4,
                                  {QStringLiteral("--module"), QStringLiteral("2:upg=err"),
                                   QStringLiteral("--module"), QStringLiteral("3:upg=failed"),
                                   QStringLiteral("--module"), QStringLiteral("4:upg=stall")},
                                  &error),
                 qPrintable(error));
        rig.LoadPlugins();
        QVERIFY(QDir(rig.Folder()).exists(QStringLiteral("htdocs/sys")));
        QVERIFY(QDir(rig.Folder()).exists(QStringLiteral("htdocs/www")));
        // Large enough for the progress to be seen moving at the module's reading pace.
        firmware = files.filePath(QStringLiteral("fw image 1.bin"));
        QFile fw(firmware);
        QVERIFY(fw.open(QIODevice::WriteOnly));
        QByteArray data(400 * 1024, '\0');
        // A byte pattern that repeats every 256 bytes, in place of a file of zeros.
        for (int i = 0; i < data.size(); ++i)
            data[i] = char(i * 7);
        // The file is closed when the function returns, so the data is on disk before the first
        // upgrade.
        fw.write(data);
    }

    void successWithProgress()
    {
        TWindow w = Open(1);
        QVERIFY(w.Dialog && w.Button && w.File && w.Progress && w.Log);
        QCOMPARE(w.Dialog->windowTitle(),
                 QStringLiteral("固件升级 - %1, %2").arg(rig.MacOf(1), rig.Module(1)->DsIp()));
        QVERIFY(w.Log->toPlainText().contains(QStringLiteral("2. 点击【固件升级】按钮")));
        // Both spies are attached before the click so that no early signal is missed.
        QSignalSpy progress(w.Progress, &QProgressBar::valueChanged);
        QSignalSpy ended(&rig.Host, &TPluginHost::upgradeEnded);
        w.File->setText(firmware);
        QTest::mouseClick(w.Button, Qt::LeftButton);
        // Disabled within the click itself, so a second click cannot start another attempt while
        // one is running.
        QVERIFY(!w.Button->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(rig.Lines(ltOk).contains(QStringLiteral("升级成功")), 20000);
        QVERIFY(w.Log->toPlainText().contains(QStringLiteral("升级成功!")));
        // The host hears how it ended, to look for the module's new version.
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(0).value<TDevice *>(), rig.Module(1));
        QCOMPARE(ended.at(0).at(1).toBool(), true);
        QCOMPARE(ended.at(0).at(2).toString(), QFileInfo(firmware).absoluteFilePath());
        QCOMPARE(w.Progress->value(), 100);
        bool between = false;
        // One value strictly between the ends is enough; a jump from 0 to 100 would fail.
        for (const QList<QVariant> &args : progress)
            between |= args.at(0).toInt() > 0 && args.at(0).toInt() < 100;
        QVERIFY2(between, "the progress never stood between 0 and 100");
        // The bare name, blanks and all, in the command and at the server.
        QVERIFY(rig.TrafficLog().contains(QStringLiteral(",fw image 1.bin")));
        // Read after the success, when the server may already have ended; the id is then 0 and the
        // check below accepts that.
        const qint64 pid = w.ServerPid();
        QTRY_VERIFY(!w.Dialog->isVisible()); // closes by itself a moment later
        QTRY_VERIFY(pid == 0 || ProcessGone(pid));
        // The window is only hidden at this point and its widgets can still be read; closing has
        // emptied the log.
        QVERIFY(w.Log->toPlainText().isEmpty());
    }

    void moduleErrorFails_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("line");
        // The numbers match the options given to StartModules: 2 answers with an error code, 3
        // reports the failure in words.
        QTest::newRow("+ERR") << 2 << QStringLiteral("升级失败: +ERR=-6");
        QTest::newRow("failed") << 3 << QStringLiteral("升级失败: upgrade failed");
    }
    // The window stays with the reason in red; the main log keeps the outcome as a failure.
    void moduleErrorFails()
    {
        QFETCH(int, module);
        QFETCH(QString, line);
        // The success test has already left lines of this type, so only an increase would be
        // wrong.
        const qsizetype okBefore = rig.Lines(ltOk).size();
        TWindow w = Open(module);
        QVERIFY(w.Dialog);
        QSignalSpy ended(&rig.Host, &TPluginHost::upgradeEnded);
        w.File->setText(firmware);
        QTest::mouseClick(w.Button, Qt::LeftButton);
        // Each row has its own text, so the count over the whole log can be exactly one.
        QTRY_COMPARE_WITH_TIMEOUT(rig.Lines(ltWarn).count(line), 1, 20000);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.at(0).at(1).toBool(), false);
        QCOMPARE(ended.at(0).at(3).toString(), line);
        QVERIFY(w.Log->toPlainText().endsWith(line));
        QTest::qWait(500); // the window used to close a moment after the failure
        QVERIFY(w.Dialog->isVisible());
        QVERIFY(w.Button->isEnabled());
        QCOMPARE(rig.Lines(ltOk).size(), okBefore);
        QVERIFY(rig.Hints().filter(QStringLiteral("升级")).isEmpty());
        w.Dialog->reject();
        QVERIFY(!rig.Host.OpenWindow());
    }

    void silenceTimesOutAndANewAttemptReplacesTheServer()
    {
        TWindow w = Open(4);
        QVERIFY(w.Dialog);
        w.Dialog->setProperty("timeoutSeconds", 2);
        w.File->setText(firmware);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(w.Button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            w.Log->toPlainText().contains(QStringLiteral("超时，请重新搜索设备升级！")), 10000);
        // The clock starts before the click, so less than two seconds would mean that the limit
        // was cut short.
        QVERIFY2(clock.elapsed() >= 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(w.Button->isEnabled());
        QVERIFY(rig.Lines(ltWarn).contains(QStringLiteral("超时，请重新搜索设备升级！")));
        // The time-out leaves the server running; it is the next attempt or the closing of the
        // window that ends it.
        const qint64 first = w.ServerPid();
        QVERIFY(first != 0);
        // The server listens only on the address the module was told to fetch from.
        static const QRegularExpression sent(
            QStringLiteral("AT\\+HTTPUPG=127\\.0\\.0\\.1:(\\d+),"));
        quint16 port = 0; // of this attempt: the log holds the earlier ones too
        // Runs through all the matches, so the last one stays, which is the newest command.
        for (auto it = sent.globalMatch(rig.TrafficLog()); it.hasNext();)
            port = quint16(it.next().captured(1).toUInt());
        QVERIFY(port != 0);
        QTcpSocket elsewhere;
        elsewhere.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), port);
        QVERIFY(!elsewhere.waitForConnected(2000));
        QCOMPARE(elsewhere.error(), QAbstractSocket::ConnectionRefusedError);

        QTest::mouseClick(w.Button, Qt::LeftButton);
        QTRY_VERIFY(ProcessGone(first));
        QTRY_VERIFY(w.ServerPid() != 0);
        const qint64 second = w.ServerPid();
        // Closed in the middle of the second attempt, which must take the running server down too.
        w.Dialog->reject();
        QTRY_VERIFY(ProcessGone(second));
    }

    void takenPortMovesOn()
    {
        QTcpServer holder;
        const quint16 held = TFeedpostServer::FirstFreeTcpPort(TFeedpostServer::CFirstPort);
        QVERIFY(holder.listen(QHostAddress::AnyIPv4, held));
        // Searched for and not simply taken as the next number, because another program may hold
        // that one.
        const quint16 expected = TFeedpostServer::FirstFreeTcpPort(held + 1);
        TWindow w = Open(1);
        QVERIFY(w.Dialog);
        w.File->setText(firmware);
        QTest::mouseClick(w.Button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.TrafficLog().contains(
                QStringLiteral("AT+HTTPUPG=127.0.0.1:%1,fw image 1.bin").arg(expected)),
            10000);
        // The upgrade must also run to its end on the other port, since the window closes by
        // itself only after a success.
        QTRY_VERIFY_WITH_TIMEOUT(!w.Dialog->isVisible(), 20000);
        QTRY_COMPARE(w.ServerPid(), qint64(0));
    }

    void emptyFileBoxDoesNothing()
    {
        TWindow w = Open(1);
        QVERIFY(w.Dialog);
        w.File->clear();
        QTest::mouseClick(w.Button, Qt::LeftButton);
        // Checked right after the click: a started attempt would have disabled the button by now.
        QVERIFY(w.Button->isEnabled());
        QCOMPARE(w.ServerPid(), qint64(0));
        w.Dialog->reject();
    }
};

// The upgrade window needs a full QApplication, whose event loop also serves the child process and
// the sockets while the tests wait.
QTEST_MAIN(TestSkylift)
#include "tst_skylift.moc"
