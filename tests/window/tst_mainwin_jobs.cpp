// Fleet jobs in the real window against simulated modules, some of them faulty: the import's
// difference table, the per-module states in the jobs pane, retrying the failed ones once the
// fault is gone, the report, and an edit of the grid for several ticked modules as a job.

#include "WindowRig.h"
#include "exchange/uImportPanel.h"
#include "grid/uParamGrid.h"
#include "jobs/uJobReport.h"
#include "jobsui/uJobsPane.h"
#include "jobsui/uWindowJobs.h"
#include "model/uDevice.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "ui/uDialogs.h"
#include "window/uMainActions.h"
#include "window/uMainExportImport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

constexpr int CJobWaitMs = 60000;

// Column texts of every row of a tree, row by row.
QList<QStringList> Rows(const QTreeWidget *ATree, const QList<int> &AColumns)
{
    QList<QStringList> rows;
    for (int i = 0; i < ATree->topLevelItemCount(); ++i) {
        QStringList row;
        for (int c : AColumns)
            row << ATree->topLevelItem(i)->text(c);
        rows << row;
    }
    return rows;
}

// IP -> state shown in the jobs pane.
QMap<QString, QString> States(const QTreeWidget *ATree)
{
    QMap<QString, QString> states;
    for (const QStringList &row : Rows(ATree, {0, 4}))
        states.insert(row[0], row[1]);
    return states;
}

QTreeWidgetItem *RowOf(const QTreeWidget *ATree, const QString &AsIp)
{
    for (int i = 0; i < ATree->topLevelItemCount(); ++i)
        if (ATree->topLevelItem(i)->text(0) == AsIp)
            return ATree->topLevelItem(i);
    return nullptr;
}

} // namespace

class TestMainwinJobs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { FiPort = FreeUdpPort(); }

    // One healthy module, one that forgets a save, one silent, one refusing a command: the
    // comparison lists only differing commands, the import ends per module as it really did,
    // Retry failed brings the others to verified once the faults are gone, the report says it.
    void importWithFailuresThenRetry()
    {
        ModsimProcess sim;
        QVERIFY2(StartSim(sim, {QStringLiteral("2:forget=TCPTO"), QStringLiteral("3:silent"),
                                QStringLiteral("4:error=UARTTE")}),
                 qPrintable(sim.errors()));
        TWindowRig rig;
        QVERIFY2(OpenAndSearch(rig, 4), qPrintable(FsError));
        TfrmMain *form = rig.Form();
        QFile file(rig.Dir() + QStringLiteral("/fleet.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // WMODE holds this value already: it must not show as a difference.
        file.write("AT+TCPTO=120\r\nAT+UARTTE=FAST\r\nAT+WMODE=AP\r\n");
        file.close();

        form->Actions()->ActionImport->trigger();
        TImportPanel *panel = form->ExportImport()->ImportPanel();
        panel->cxComboBoxImport->setEditText(QStringLiteral("fleet.txt"));
        QTRY_COMPARE(panel->EditorLines().size(), 3);
        QTest::mouseClick(rig.Part<QToolButton>(QStringLiteral("cxButton8")), Qt::LeftButton);
        QString log = sim.errors();

        // First press: compared, nothing sent.
        QTest::mouseClick(panel->cxButtonPerformImport, Qt::LeftButton);
        auto *diff = rig.Part<QTreeWidget>(QStringLiteral("tvImportDiff"));
        QTRY_VERIFY_WITH_TIMEOUT(diff->isVisible(), CJobWaitMs);
        const QList<QStringList> expected{{"127.0.0.2", "TCPTO", "300", "120"},
                                          {"127.0.0.2", "UARTTE", "NORMAL", "FAST"},
                                          {"127.0.0.3", "TCPTO", "300", "120"},
                                          {"127.0.0.3", "UARTTE", "NORMAL", "FAST"}};
        QList<QStringList> shown;
        QStringList notRead;
        for (const QStringList &row : Rows(diff, {0, 1, 2, 3})) {
            const QString ip = row[0].section(QLatin1Char(' '), 0, 0);
            if (row[1].isEmpty())
                notRead << ip;
            else
                shown << QStringList{ip, row[1], row[2], row[3]};
        }
        QCOMPARE(shown, expected);
        QCOMPARE(notRead, (QStringList{"127.0.0.4", "127.0.0.5"}));
        QCOMPARE(
            panel->cxLabelImportProgress->text(),
            QStringLiteral("4 commands differ on 2 modules; press Execute import to send them"));
        log += sim.errors();
        QVERIFY2(!log.contains(QStringLiteral("AT+TCPTO=")), qPrintable(log.right(800)));

        // Second press: applied, backed up first.
        QTest::mouseClick(panel->cxButtonPerformImport, Qt::LeftButton);
        TWindowJobs *jobs = form->Jobs();
        QVERIFY(jobs->IsRunning());
        // The window is not blocked while the job runs.
        QVERIFY(jobs->Pane()->StopButton()->isEnabled());
        // A read would renew the orders the job has in flight: refused while it runs.
        form->QueryDevParams(rig.DevOfRow(0));
        QTRY_VERIFY(
            form->LogEdit()->toPlainText().contains(QStringLiteral("A job is still running")));
        QTRY_VERIFY_WITH_TIMEOUT(!jobs->IsRunning(), CJobWaitMs);
        QTreeWidget *rows = jobs->Pane()->List();
        const QMap<QString, QString> states{{"127.0.0.2", "verified"},
                                            {"127.0.0.3", "differs"},
                                            {"127.0.0.4", "timed out"},
                                            {"127.0.0.5", "failed"}};
        QCOMPARE(States(rows), states);
        QVERIFY(RowOf(rows, QStringLiteral("127.0.0.3"))
                    ->text(5)
                    .contains(QStringLiteral("TCPTO: the module holds 300")));
        const QString summary =
            QStringLiteral("4 modules: 1 verified, 1 differs, 1 failed, 1 timed out");
        QTRY_VERIFY(form->LogEdit()->toPlainText().contains(summary));
        QCOMPARE(panel->cxLabelImportProgress->text(), summary);
        QVERIFY(!diff->isVisible());
        // Only the modules that were read have a backup (and only they were touched).
        QCOMPARE(QDir(jobs->BackupFolder()).entryList(QDir::Files),
                 (QStringList{"02A5C0000001.txt", "02A5C0000002.txt"}));
        if (const QString shot = qEnvironmentVariable("VANTA_JOBS_SCREENSHOT"); !shot.isEmpty()) {
            form->resize(1600, 900); // the README's picture: a usual screen, not the test's size
            QTest::qWait(100);
            form->grab().save(shot);
        }

        // Failed only: the verified module is hidden.
        QTest::mouseClick(jobs->Pane()->FailedOnly(), Qt::LeftButton);
        for (const char *ip : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
            QCOMPARE(RowOf(rows, QLatin1String(ip))->isHidden(), ip == QLatin1String("127.0.0.2"));

        // The report, through the file dialog.
        const QString report = rig.Dir() + QStringLiteral("/report.json");
        TDialogs::setNextFileName(report);
        QTest::mouseClick(jobs->Pane()->ExportButton(), Qt::LeftButton);
        TJobReportHead head;
        std::vector<TJobRecord> records;
        QString error;
        QVERIFY2(ReadJobReport(report, head, records, error), qPrintable(error));
        QCOMPARE(records.size(), size_t(4));
        QMap<QString, QString> words;
        for (const TJobRecord &r : records)
            words.insert(r.Module.sIp, JobStateWord(r.State));
        QCOMPARE(words.value(QStringLiteral("127.0.0.4")), QStringLiteral("timed-out"));
        QCOMPARE(words.value(QStringLiteral("127.0.0.3")), QStringLiteral("differs"));
        QCOMPARE(head.sAction, QStringLiteral("apply"));

        // The faults gone (the same modules, answering properly), the failed ones again.
        QVERIFY(sim.stop());
        ModsimProcess healthy;
        QVERIFY2(StartSim(healthy, {}), qPrintable(healthy.errors()));
        QVERIFY(jobs->Pane()->RetryButton()->isEnabled());
        jobs->Pane()->RetryButton()->setFocus();
        QTest::keyClick(jobs->Pane()->RetryButton(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!jobs->IsRunning(), CJobWaitMs);
        // The first run's verified module stays beside the three the retry verified, in the
        // pane, the summary and the report; the title still names the job and its file.
        const QMap<QString, QString> retried{{"127.0.0.2", "verified"},
                                             {"127.0.0.3", "verified"},
                                             {"127.0.0.4", "verified"},
                                             {"127.0.0.5", "verified"}};
        QCOMPARE(States(rows), retried);
        QVERIFY(!jobs->Pane()->RetryButton()->isEnabled());
        QCOMPARE(jobs->Pane()->findChild<QLabel *>(QStringLiteral("lblJobsSummary"))->text(),
                 QStringLiteral("4 modules: 4 verified"));
        const QString title = jobs->Pane()->Title()->text();
        QVERIFY2(title.startsWith(QStringLiteral("Import at ")) &&
                     title.contains(QStringLiteral("file fleet.txt; retried at ")),
                 qPrintable(title));
        TDialogs::setNextFileName(report);
        QTest::mouseClick(jobs->Pane()->ExportButton(), Qt::LeftButton);
        QVERIFY2(ReadJobReport(report, head, records, error), qPrintable(error));
        QCOMPARE(records.size(), size_t(4));
        QCOMPARE(head.sStatus, QStringLiteral("ok"));

        // Restore asks first, naming the modules and the backup; No sends nothing.
        const auto restores = [&healthy] {
            return healthy.errors().count(QStringLiteral("\"AT+TCPTO=300"));
        };
        const int restoredBefore = restores();
        TDialogs::takeAnsweredTexts();
        TDialogs::setNextAnswer(QMessageBox::No);
        QTest::mouseClick(jobs->Pane()->RestoreButton(), Qt::LeftButton);
        const QStringList asked = TDialogs::takeAnsweredTexts();
        QCOMPARE(asked.size(), 1);
        for (const char *part :
             {"Restore 4 modules", "127.0.0.2 02A5C0000001", "127.0.0.5 02A5C0000004", "Backups"})
            QVERIFY2(asked[0].contains(QLatin1String(part)), qPrintable(asked[0]));
        QVERIFY(!jobs->IsRunning());
        QTest::qWait(200);
        QCOMPARE(restores(), restoredBefore);

        // Yes: each module from its earliest backup, the first run's verified one too (the
        // restarted simulator holds its old value already: nothing to send there).
        TDialogs::setNextAnswer(QMessageBox::Yes);
        QTest::mouseClick(jobs->Pane()->RestoreButton(), Qt::LeftButton);
        QCOMPARE(TDialogs::takeAnsweredTexts().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!jobs->IsRunning(), CJobWaitMs);
        QMap<QString, QString> restored = retried;
        restored.insert(QStringLiteral("127.0.0.2"), QStringLiteral("unchanged"));
        QCOMPARE(States(rows), restored);
        QVERIFY(jobs->Pane()->Title()->text().startsWith(QStringLiteral("Restore backup at ")));
        QCOMPARE(restores() - restoredBefore, 3);
    }

    // An edit of the grid and a quick action while several modules are ticked are jobs: each
    // module backed up, saved only where it differs, read back; a silent module is never shown
    // as done.
    void bulkGridActionsRunAsJobs()
    {
        ModsimProcess sim;
        QVERIFY2(StartSim(sim, {QStringLiteral("4:silent")}), qPrintable(sim.errors()));
        TWindowRig rig;
        QVERIFY2(OpenAndSearch(rig, 4), qPrintable(FsError));
        TfrmMain *form = rig.Form();
        TDevice *dev = rig.DevOfRow(0);
        QVERIFY(dev->DsIp() != QLatin1String("127.0.0.5"));
        form->QueryDevParams(dev);
        QTRY_VERIFY_WITH_TIMEOUT(dev->Queue().empty(), 30000);
        QTest::mouseClick(rig.Part<QToolButton>(QStringLiteral("cxButton8")), Qt::LeftButton);
        auto *grid = rig.Part<QTreeWidget>(QStringLiteral("cxVerticalGridParams"));
        auto *edit =
            grid->findChild<QWidget *>(QStringLiteral("cell_MID_0"))->findChild<QLineEdit *>();
        QVERIFY(edit);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        edit->setFocus();
        // One name for four modules: refused, naming the command and the count, unless meant.
        TDialogs::takeAnsweredTexts();
        TDialogs::setNextAnswer(QMessageBox::No);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("LAB2"));
        QTest::keyClick(edit, Qt::Key_Return);
        const QStringList refused = TDialogs::takeAnsweredTexts();
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused[0].startsWith(QStringLiteral("AT+MID=LAB2 would give 4 modules the same "
                                                      "name")),
                 qPrintable(refused[0]));
        QVERIFY(!form->Jobs()->IsRunning());
        QTRY_VERIFY(
            form->LogEdit()->toPlainText().contains(QStringLiteral("Nothing sent: AT+MID=LAB2")));
        TDialogs::setNextAnswer(QMessageBox::Yes);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("LAB3"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(TDialogs::takeAnsweredTexts().size(), 1);
        TWindowJobs *jobs = form->Jobs();
        QTRY_VERIFY(jobs->Dock()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!jobs->IsRunning(), CJobWaitMs);
        // Closed, the pane comes back by keyboard with its list focused.
        jobs->Dock()->close();
        QTest::keyClick(form, Qt::Key_J, Qt::ControlModifier);
        QVERIFY(jobs->Dock()->isVisible());
        QTRY_VERIFY(jobs->Pane()->List()->hasFocus());
        const QMap<QString, QString> saved{{"127.0.0.2", "verified"},
                                           {"127.0.0.3", "verified"},
                                           {"127.0.0.4", "verified"},
                                           {"127.0.0.5", "timed out"}};
        QCOMPARE(States(jobs->Pane()->List()), saved);
        QCOMPARE(QDir(jobs->BackupFolder()).entryList(QDir::Files).size(), 3);
        QString log = sim.errors();
        QCOMPARE(log.count(QStringLiteral("\"AT+MID=LAB3")), 3);
        QVERIFY(!log.contains(QStringLiteral("\"AT+MID=LAB2")));
        // The field shows the value read back from the shown module, to screen readers too.
        QCOMPARE(edit->text(), QStringLiteral("LAB3"));
        QTreeWidgetItem *mid = static_cast<TParamGrid *>(grid)->GridRowByName(
            TQueryOrder::GetCmdRowName(QStringLiteral("MID")));
        QVERIFY(mid->data(1, Qt::AccessibleTextRole).toString().contains(QStringLiteral("LAB3")));

        // A quick action: "ok" only where the module answered.
        auto *version = rig.Part<QToolButton>(QStringLiteral("btnPfm_VER"));
        QVERIFY(version);
        QTest::mouseClick(version, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!jobs->IsRunning(), CJobWaitMs);
        const QMap<QString, QString> asked{{"127.0.0.2", "ok"},
                                           {"127.0.0.3", "ok"},
                                           {"127.0.0.4", "ok"},
                                           {"127.0.0.5", "timed out"}};
        QCOMPARE(States(jobs->Pane()->List()), asked);
        QTRY_VERIFY(form->LogEdit()->toPlainText().contains(
            QStringLiteral("4 modules: 3 ok, 1 timed out")));

        // Clearing the list while a job runs stops it: what had not ended is cancelled, and
        // nothing touches the devices that are gone.
        QTest::mouseClick(version, Qt::LeftButton);
        QVERIFY(jobs->IsRunning());
        QTest::mouseClick(rig.Part<QToolButton>(QStringLiteral("cxButtonClearLvDevs")),
                          Qt::LeftButton);
        QVERIFY(!jobs->IsRunning());
        QCOMPARE(States(jobs->Pane()->List()).value(QStringLiteral("127.0.0.5")),
                 QStringLiteral("cancelled"));
        QTest::qWait(1500); // late replies and timer steps find nothing of the job
    }

    // A sheet from the jobs pane: one name for two rows is refused unless meant; a good sheet
    // shows each module's difference before anything is sent, then runs as a job, and each
    // module holds its own row's values; a listed module without a row is skipped.
    void sheetFromJobsPane()
    {
        ModsimProcess sim;
        QTemporaryDir dumpDir;
        const QString dump = dumpDir.filePath(QStringLiteral("truth.txt"));
        QVERIFY2(StartSim(sim, {}, {QStringLiteral("--dump"), dump}), qPrintable(sim.errors()));
        TWindowRig rig;
        QVERIFY2(OpenAndSearch(rig, 4), qPrintable(FsError));
        TfrmMain *form = rig.Form();
        TWindowJobs *jobs = form->Jobs();
        const auto write = [&rig](const QString &AsName, const QByteArray &AText) {
            QFile file(rig.Dir() + QLatin1Char('/') + AsName);
            const bool ok = file.open(QIODevice::WriteOnly) && file.write(AText) == AText.size();
            return ok ? file.fileName() : QString();
        };
        const QString same = write(QStringLiteral("same.csv"), "mac,MID\r\n"
                                                               "02A5C0000001,Hall\r\n"
                                                               "02A5C0000002,Hall\r\n");
        TDialogs::takeAnsweredTexts();
        TDialogs::setNextFileName(same);
        TDialogs::setNextAnswer(QMessageBox::No);
        QTest::mouseClick(jobs->Pane()->SheetButton(), Qt::LeftButton);
        QStringList asked = TDialogs::takeAnsweredTexts();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].startsWith(QStringLiteral("AT+MID=Hall would give 2 modules the same "
                                                    "name")),
                 qPrintable(asked[0]));
        QVERIFY(!jobs->IsRunning());

        const QString sheet =
            write(QStringLiteral("sheet.csv"), "mac,MID,LPORT\r\n"
                                               "02:A5:C0:00:00:01,Line3-1,8801\r\n"
                                               "02A5C0000002,Line3-2,8802\r\n"
                                               "02a5c0000003,Line3-3,8803\r\n");
        TDialogs::setNextFileName(sheet);
        QTest::mouseClick(jobs->Pane()->SheetButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!jobs->IsRunning(), CJobWaitMs);
        QTreeWidget *diff = jobs->Pane()->SheetDiff();
        QVERIFY(diff->isVisible());
        QList<QStringList> wanted;
        for (const QStringList &row : Rows(diff, {1, 2, 4}))
            wanted << row;
        const QList<QStringList> expected{{"02A5C0000001", "MID", "Line3-1"},
                                          {"02A5C0000001", "LPORT", "8801"},
                                          {"02A5C0000002", "MID", "Line3-2"},
                                          {"02A5C0000002", "LPORT", "8802"},
                                          {"02A5C0000003", "MID", "Line3-3"},
                                          {"02A5C0000003", "LPORT", "8803"},
                                          {"02A5C0000004", "", "(skipped: not in the sheet)"}};
        QCOMPARE(wanted, expected);
        QCOMPARE(jobs->Pane()->SheetDiffLabel()->text(),
                 QStringLiteral("6 commands differ on 3 modules; press Send sheet to back up, "
                                "send and verify them"));
        QVERIFY(!sim.errors().contains(QStringLiteral("\"AT+MID=")));

        QVERIFY(jobs->Pane()->SheetSendButton()->isEnabled());
        QTest::mouseClick(jobs->Pane()->SheetSendButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!jobs->IsRunning(), CJobWaitMs);
        const QMap<QString, QString> states{{"127.0.0.2", "verified"},
                                            {"127.0.0.3", "verified"},
                                            {"127.0.0.4", "verified"},
                                            {"127.0.0.5", "skipped"}};
        QCOMPARE(States(jobs->Pane()->List()), states);
        QVERIFY(!diff->isVisible());
        QVERIFY(jobs->Pane()->Title()->text().startsWith(QStringLiteral("Sheet at ")));
        QCOMPARE(QDir(jobs->BackupFolder()).entryList(QDir::Files).size(), 3);

        QVERIFY(sim.requestDump());
        QList<ModsimTruth> truth;
        QString error;
        QVERIFY2(ModsimProcess::readDump(dump, &truth, &error), qPrintable(error));
        QCOMPARE(truth.size(), 4);
        for (const ModsimTruth &m : truth) {
            const int n = m.mac.right(1).toInt();
            QCOMPARE(m.name, n < 4 ? QByteArray("Line3-") + QByteArray::number(n) : m.name);
            if (n < 4)
                QCOMPARE(m.answers.value(QStringLiteral("LPORT")),
                         QByteArray("+OK=880") + QByteArray::number(n));
            else
                QVERIFY(m.writes.isEmpty());
        }
    }

    // The Wi-Fi upgrade of the ticked modules: only a module found again with a new version is
    // verified; a refusal, an unchanged version and silence each end as what they are, the
    // list shows the new version, the report is an upgrade report, and Retry failed upgrades
    // the others once their faults are gone.
    void wifiUpgradeOfTickedModulesIsProved()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString image = dir.filePath(QStringLiteral("wifi.bin"));
        QFile fw(image);
        QVERIFY(fw.open(QIODevice::WriteOnly) && fw.write(QByteArray(4096, '\x5A')) == 4096);
        fw.close();
        const QStringList upgrading{QStringLiteral("--wifi"),
                                    QStringLiteral("upg-version=V2.0.0,restart-ms=300")};
        ModsimProcess sim;
        QVERIFY2(StartSim(sim,
                          {QStringLiteral("2:upg=err"), QStringLiteral("3:upg-version=V1.0.0"),
                           QStringLiteral("4:silent")},
                          upgrading),
                 qPrintable(sim.errors()));
        TWindowRig rig;
        QVERIFY2(OpenAndSearch(rig, 4), qPrintable(FsError));
        TfrmMain *form = rig.Form();
        TWindowJobs *jobs = form->Jobs();
        jobs->UpgradeServices.sFeedpost = BinPath(QStringLiteral("Feedpost"));
        jobs->UpgradeServices.iProofWaitS = 4;
        jobs->UpgradeServices.iWifiTimeoutS = 3;
        jobs->UpgradeServices.iSearchEveryMs = 500;
        auto *upgrade =
            form->findChild<QAction *>(QStringLiteral("dxBarButtonLvUpgradeTickedWifi"));
        QVERIFY(upgrade != nullptr);
        // Nothing ticked: said, nothing asked.
        upgrade->trigger();
        QVERIFY(!jobs->IsRunning());
        QTRY_VERIFY(form->LogEdit()->toPlainText().contains(QStringLiteral("Tick the modules")));
        QTest::mouseClick(rig.Part<QToolButton>(QStringLiteral("cxButton8")), Qt::LeftButton);
        TDialogs::setNextFileName(image);
        TDialogs::setNextAnswer(QMessageBox::Yes);
        upgrade->trigger();
        QCOMPARE(TDialogs::takeAnsweredTexts(),
                 QStringList{QStringLiteral("Upgrade 4 modules with wifi.bin?")});
        QVERIFY(jobs->IsRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!jobs->IsRunning(), CJobWaitMs);
        QTreeWidget *list = jobs->Pane()->List();
        const QMap<QString, QString> states{
            {QStringLiteral("127.0.0.2"), QStringLiteral("verified")},
            {QStringLiteral("127.0.0.3"), QStringLiteral("failed")},
            {QStringLiteral("127.0.0.4"), QStringLiteral("failed")},
            {QStringLiteral("127.0.0.5"), QStringLiteral("timed out")}};
        QCOMPARE(States(list), states);
        const auto reason = [list](const char *AsIp) {
            return RowOf(list, QLatin1String(AsIp))->text(5);
        };
        QCOMPARE(reason("127.0.0.2"), QStringLiteral("upgraded V1.0.0 \u2192 V2.0.0"));
        QVERIFY2(reason("127.0.0.3").contains(QLatin1String("+ERR")),
                 qPrintable(reason("127.0.0.3")));
        QCOMPARE(reason("127.0.0.4"), QStringLiteral("not confirmed: still reports V1.0.0"));
        QCOMPARE(reason("127.0.0.5"), QStringLiteral("no word for 3 s"));
        // The device list shows the version the module reports now.
        QStringList versions;
        for (int i = 0; i < rig.List()->topLevelItemCount(); ++i)
            versions << rig.List()->topLevelItem(i)->text(4);
        versions.sort();
        QCOMPARE(versions, (QStringList{QStringLiteral("V1.0.0"), QStringLiteral("V1.0.0"),
                                        QStringLiteral("V1.0.0"), QStringLiteral("V2.0.0")}));
        QTRY_VERIFY(form->LogEdit()->toPlainText().contains(
            QStringLiteral("4 modules: 1 verified, 2 failed, 1 timed out")));
        // The look-ups for the new versions do not fill the log.
        QVERIFY(!form->LogEdit()->toPlainText().contains(QStringLiteral("Unicast search")));
        if (const QString shot = qEnvironmentVariable("VANTA_UPGRADE_SCREENSHOT");
            !shot.isEmpty()) {
            form->resize(1600, 900);
            QTest::qWait(100);
            form->grab().save(shot);
        }

        // The report is the command line's upgrade report, so its retry takes it too.
        const QString report = dir.filePath(QStringLiteral("upgrade.json"));
        TDialogs::setNextFileName(report);
        QTest::mouseClick(jobs->Pane()->ExportButton(), Qt::LeftButton);
        QFile saved(report);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QJsonObject doc = QJsonDocument::fromJson(saved.readAll()).object();
        QCOMPARE(doc[QStringLiteral("command")].toString(), QStringLiteral("wifi-upgrade"));
        QVERIFY2(QJsonDocument(doc).toJson().contains(QFileInfo(image).absoluteFilePath().toUtf8()),
                 "the report names the firmware file");

        QVERIFY(sim.stop());
        ModsimProcess healthy;
        QVERIFY2(StartSim(healthy, {}, upgrading), qPrintable(healthy.errors()));
        QTest::mouseClick(jobs->Pane()->RetryButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!jobs->IsRunning(), CJobWaitMs);
        // The module the first run upgraded stays in the pane beside the retried ones.
        QCOMPARE(States(list), (QMap<QString, QString>{
                                   {QStringLiteral("127.0.0.2"), QStringLiteral("verified")},
                                   {QStringLiteral("127.0.0.3"), QStringLiteral("verified")},
                                   {QStringLiteral("127.0.0.4"), QStringLiteral("verified")},
                                   {QStringLiteral("127.0.0.5"), QStringLiteral("verified")}}));
        QVERIFY(healthy.stop());

        // The command line retries the window's report: the same upgrade for the same three
        // (the window gives up the search port first).
        rig.Close();
        ModsimProcess fresh;
        QVERIFY2(StartSim(fresh, {}, upgrading), qPrintable(fresh.errors()));
        QProcess cli;
        cli.start(BinPath(QStringLiteral("vanta-cli")),
                  {QStringLiteral("--port"), QString::number(FiPort), QStringLiteral("--bind"),
                   QStringLiteral("127.0.0.1"), QStringLiteral("--proof-wait"), QStringLiteral("4"),
                   QStringLiteral("--json"), QStringLiteral("retry"), report});
        QVERIFY(cli.waitForFinished(CJobWaitMs));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        const QJsonArray results = QJsonDocument::fromJson(cli.readAllStandardOutput())
                                       .object()[QStringLiteral("results")]
                                       .toArray();
        QCOMPARE(results.size(), 3);
        for (const QJsonValue &r : results)
            QCOMPARE(r[QStringLiteral("detail")].toString(),
                     QStringLiteral("upgraded V1.0.0 → V2.0.0"));
        QVERIFY(fresh.stop());
    }

    // An upgrade that ran elsewhere (the one-module dialog, the plug-in's window) is followed in
    // the pane: taken, the module must still show a new version; failed, its reason stays.
    void upgradeRunElsewhereIsFollowed()
    {
        ModsimProcess sim;
        QVERIFY2(StartSim(sim, {}), qPrintable(sim.errors()));
        TWindowRig rig;
        QVERIFY2(OpenAndSearch(rig, 4), qPrintable(FsError));
        TWindowJobs *jobs = rig.Form()->Jobs();
        jobs->UpgradeServices.iProofWaitS = 2;
        jobs->UpgradeServices.iSearchEveryMs = 500;
        TDevice *dev = rig.DevOfRow(0);
        QVERIFY(jobs->FollowUpgrade(TUpgradeKind::Wifi, dev, true, QStringLiteral("fw.bin"), {}));
        QTRY_VERIFY_WITH_TIMEOUT(!jobs->IsRunning(), CJobWaitMs);
        QTreeWidget *list = jobs->Pane()->List();
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("failed"));
        QCOMPARE(list->topLevelItem(0)->text(5),
                 QStringLiteral("not confirmed: still reports V1.0.0"));
        QVERIFY(jobs->FollowUpgrade(TUpgradeKind::Ethernet, dev, false, QStringLiteral("fw.bin"),
                                    QStringLiteral("2. Request file(timeout)")));
        QVERIFY(!jobs->IsRunning());
        QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("failed"));
        QCOMPARE(list->topLevelItem(0)->text(5), QStringLiteral("2. Request file(timeout)"));
        QCOMPARE(jobs->LastCommand(), QStringLiteral("eth-upgrade"));
    }

private:
    bool StartSim(ModsimProcess &ASim, const QStringList &AModuleOptions,
                  const QStringList &AMore = {})
    {
        QStringList args = AMore;
        args << QStringList{QStringLiteral("--count"),         QStringLiteral("4"),
                            QStringLiteral("--port"),          QString::number(FiPort),
                            QStringLiteral("--verbose"),       QStringLiteral("--db"),
                            BinPath(QStringLiteral("data.db"))};
        for (const QString &m : AModuleOptions)
            args << QStringLiteral("--module") << m;
        return ASim.start(args);
    }

    bool OpenAndSearch(TWindowRig &ARig, int AiCount)
    {
        FsError = ARig.OpenAndSearch(FiPort, AiCount) ? QString() : ARig.Error();
        return FsError.isEmpty();
    }

    quint16 FiPort = 0;
    QString FsError;
};

QTEST_MAIN(TestMainwinJobs)
#include "tst_mainwin_jobs.moc"
