// In the real window against three simulated modules: a read module's rows exported to a file,
// and that file imported to all three modules.

#include "WindowRig.h"
#include "exchange/uExportImportCtl.h"
#include "exchange/uExportPanel.h"
#include "exchange/uImportPanel.h"
#include "exchange/uParamExport.h"
#include "grid/uParamGrid.h"
#include "jobsui/uWindowJobs.h"
#include "model/uDevice.h"
#include "store/uSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "ui/uDialogs.h"
#include "window/uMainActions.h"
#include "window/uMainExportImport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// What each simulated module received, from its traffic log: module address -> texts.
QMap<QString, QStringList> Received(const QString &AsLog)
{
    static const QRegularExpression line(QStringLiteral("-> (127\\.0\\.0\\.\\d+):\\d+ \"(.*)\"$"),
                                         QRegularExpression::MultilineOption);
    QMap<QString, QStringList> texts;
    for (auto it = line.globalMatch(AsLog); it.hasNext();) {
        const auto m = it.next();
        texts[m.captured(1)] << m.captured(2);
    }
    return texts;
}

// The import lines of a test that a module received, in order.
QStringList ImportLines(const QString &AsLog, const char *AsModule)
{
    QStringList lines = Received(AsLog).value(QLatin1String(AsModule));
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString &t) { return !t.startsWith("AT+IMPORT="); }),
                lines.end());
    return lines;
}

// "AT+IMPORT=1" .. "AT+IMPORT=n", one per line, as the editor holds them.
QString NumberedLines(int AiCount)
{
    QStringList lines;
    for (int i = 1; i <= AiCount; ++i)
        lines << QStringLiteral("AT+IMPORT=%1").arg(i);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestMainwinExim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportedRowsImportToThreeModules()
    {
        const quint16 port = FreeUdpPort();
        ModsimProcess sim;
        QVERIFY2(
            sim.start({QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--port"),
                       QString::number(port), QStringLiteral("--verbose"),
                       // every command of the delivered set: the export holds only rows read
                       QStringLiteral("--db"), BinPath(QStringLiteral("data.db")),
                       // one command the first module refuses: its row has no value to export
                       QStringLiteral("--module"), QStringLiteral("1:error=TCPTO")}),
            qPrintable(sim.errors()));
        TWindowRig rig;
        QVERIFY2(rig.Prepare(port), qPrintable(rig.Error()));
        QVERIFY2(rig.Open(), qPrintable(rig.Error()));
        TfrmMain *form = rig.Form();
        form->Actions()->ActionSearch->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(rig.List()->topLevelItemCount(), 3, 10000);
        QVERIFY(!form->Actions()->ActionExport->isEnabled());

        // Read the first module; export all its command rows.
        TDevice *dev = rig.DevOfRow(0);
        form->QueryDevParams(dev);
        auto *grid = rig.Part<TParamGrid>(QStringLiteral("cxVerticalGridParams"));
        QVERIFY(grid);
        QTRY_VERIFY_WITH_TIMEOUT(!grid->CmdRows().isEmpty() && dev->Queue().empty(), 30000);
        QTRY_VERIFY(form->Actions()->ActionExport->isEnabled());
        form->Actions()->ActionExport->trigger();
        TExportPanel *exportPanel = form->ExportImport()->ExportPanel();
        QVERIFY(exportPanel->isVisible());
        grid->GridRowSelectStatus(5); // every row chosen
        form->ExportImport()->Modes()->MarksChanged();
        const QStringList exported = TextToLines(exportPanel->cxRichEditIE->toPlainText());
        QVERIFY(exported.size() >= 2);
        QVERIFY(exported.contains(QStringLiteral("AT+UART=115200,8,1,NONE,NFC")));
        QVERIFY(!exported.join(QLatin1Char('\n')).contains(QStringLiteral("AT+TCPTO")));
        exportPanel->cxTextEditExport->setText(QStringLiteral("exported.txt"));
        exportPanel->ActionSaveFile->trigger();
        QVERIFY(QFile::exists(rig.Dir() + QStringLiteral("/exported.txt")));
        // The log says where the file went.
        QTRY_VERIFY(form->LogEdit()->toPlainText().contains(
            QStringLiteral("Exported %1 lines to %2")
                .arg(exported.size())
                .arg(QDir::current().absoluteFilePath(QStringLiteral("exported.txt")))));
        // The refused command, and rows of categories never opened, are named, not exported.
        static const QRegularExpression leftOut(
            QStringLiteral("Left out of the export, their values were not read: .*\\bTCPTO\\b"));
        QTRY_VERIFY2(leftOut.match(form->LogEdit()->toPlainText()).hasMatch(),
                     qPrintable(form->LogEdit()->toPlainText().right(600)));

        // Import it to all three.
        form->Actions()->ActionImport->trigger();
        TImportPanel *importPanel = form->ExportImport()->ImportPanel();
        QVERIFY(importPanel->isVisible());
        QVERIFY(!exportPanel->isVisible());
        QTest::mouseClick(importPanel->cxComboBoxImport, Qt::LeftButton);
        importPanel->cxComboBoxImport->hidePopup();
        const int index = importPanel->cxComboBoxImport->findText(QStringLiteral("./exported.txt"));
        QVERIFY(index >= 0);
        importPanel->cxComboBoxImport->setCurrentIndex(index);
        QTRY_COMPARE(importPanel->EditorLines(), exported);
        QTest::mouseClick(rig.Part<QToolButton>(QStringLiteral("cxButton8")), Qt::LeftButton);
        // The station line as exported carries no key, and a module refuses an empty station:
        // it is left out here, or every module would rightly fail on it.
        QStringList lines = exported;
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString &l) { return l.startsWith("AT+WSTA="); }),
                    lines.end());
        importPanel->cxRichEditImport->setPlainText(lines.join(QLatin1Char('\n')));
        QString log = sim.errors();
        // Settings import as a job: compared first (the three hold the same values), then sent
        // whole with "Send all commands", backed up and read back.
        importPanel->ActionLoadFile->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!form->Jobs()->IsRunning(), 60000);
        // Only what is the module's own differs (its name, address, MAC), never what all
        // three hold alike.
        auto *diff = rig.Part<QTreeWidget>(QStringLiteral("tvImportDiff"));
        QStringList differing;
        for (int i = 0; i < diff->topLevelItemCount(); ++i)
            differing << diff->topLevelItem(i)->text(0).section(QLatin1Char(' '), 0, 0) +
                             QLatin1Char(':') + diff->topLevelItem(i)->text(1);
        QVERIFY2(differing.contains(QStringLiteral("127.0.0.3:MID")) &&
                     differing.contains(QStringLiteral("127.0.0.4:WANN")) &&
                     !differing.contains(QStringLiteral("127.0.0.2:MID")) &&
                     !differing.join(QLatin1Char(' ')).contains(QStringLiteral(":UART")),
                 qPrintable(differing.join(QLatin1Char(' '))));
        // The new value stays in sight in the narrow panel.
        QVERIFY(diff->header()->sectionViewportPosition(3) + 20 < diff->viewport()->width());
        importPanel->chkImportSendAll->setChecked(true);
        // Sent whole, the one name goes to all three: the window asks first, and Yes sends.
        TDialogs::takeAnsweredTexts();
        TDialogs::setNextAnswer(QMessageBox::Yes);
        importPanel->ActionLoadFile->trigger();
        const QStringList asked = TDialogs::takeAnsweredTexts();
        QVERIFY2(asked.size() == 1 && asked.front().contains(QStringLiteral("AT+MID=")),
                 qPrintable(asked.join(QLatin1Char('|'))));
        QTRY_VERIFY_WITH_TIMEOUT(!form->Jobs()->IsRunning(), 60000);
        QTRY_VERIFY(
            form->LogEdit()->toPlainText().contains(QStringLiteral("3 modules: 3 verified")));
        // What the modules only report is left out, and said.
        static const QRegularExpression readOnly(
            QStringLiteral("Left out of the import, the modules only report them: (.*)$"),
            QRegularExpression::MultilineOption);
        const auto leftOutOfImport = readOnly.match(form->LogEdit()->toPlainText());
        QVERIFY(leftOutOfImport.hasMatch());
        const QStringList reportedOnly = leftOutOfImport.captured(1).split(QStringLiteral(", "));
        QVERIFY2(reportedOnly.contains(QStringLiteral("VER")) &&
                     !reportedOnly.contains(QStringLiteral("UART")),
                 qPrintable(leftOutOfImport.captured(1)));

        QStringList wire;
        for (const QString &line : lines)
            if (!reportedOnly.contains(line.mid(3).section(QLatin1Char('='), 0, 0)))
                wire << line + QStringLiteral("\\r\\n");
        QTRY_VERIFY((log += sim.errors(), Received(log).value("127.0.0.4").size() >= wire.size()));
        for (const char *module : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
            QStringList got = Received(log).value(QLatin1String(module));
            got.erase(std::remove_if(got.begin(), got.end(),
                                     [](const QString &t) { return !t.contains('='); }),
                      got.end());
            QCOMPARE(got.mid(got.size() - wire.size()), wire);
        }
    }

    // Closing the window while an import runs asks; "No" keeps both going, "Yes" stops the
    // import at once and the program ends: no line goes out after the close.
    void closingDuringAnImportAsksThenStopsIt()
    {
        ModsimProcess sim;
        TWindowRig rig;
        QVERIFY2(OpenOnModules(sim, rig, 2), qPrintable(FsError));
        TfrmMain *form = rig.Form();
        QTest::mouseClick(rig.Part<QToolButton>(QStringLiteral("cxButton8")), Qt::LeftButton);
        form->Actions()->ActionImport->trigger();
        TImportPanel *panel = form->ExportImport()->ImportPanel();
        panel->cxRichEditImport->setPlainText(NumberedLines(20));

        bool bShownAfterNo = false;
        QStringList questions;
        connect(&panel->Runner(), &TImportRunner::Progress, form, [&](int AiLine, int) {
            if (AiLine != 3)
                return;
            TDialogs::setNextAnswer(QMessageBox::No);
            form->close();
            bShownAfterNo = form->isVisible();
            TDialogs::setNextAnswer(QMessageBox::Yes);
            form->close();
            questions = TDialogs::takeAnsweredTexts();
        });
        QTimer::singleShot(0, panel->ActionLoadFile, &QAction::trigger);
        QTimer::singleShot(60000, form, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0); // the last window closed: the program ends
        QVERIFY(bShownAfterNo);
        QVERIFY(!form->isVisible());
        QCOMPARE(questions.size(), 2);
        QVERIFY2(questions.first().contains(QLatin1String("line 3 of 20")),
                 qPrintable(questions.first()));
        QVERIFY(panel->Runner().Tally().bStopped);
        QCOMPARE(panel->Runner().Tally().iDone, 3);

        // Long enough for several more lines had the import gone on.
        QTest::qWait(4 * GIniOpt.ATUdpSendIntervalMs());
        const QString log = sim.errors();
        QStringList first3; // as the module log shows them
        for (int i = 1; i <= 3; ++i)
            first3 << QStringLiteral("AT+IMPORT=%1\\r\\n").arg(i);
        for (const char *module : {"127.0.0.2", "127.0.0.3"})
            QCOMPARE(ImportLines(log, module), first3);
    }

    // Nothing starts without a module to receive it; a run stops when its modules or its panel
    // go, and says so with true counts.
    void importNeedsReceiversAndStopsWhenTheyGo_data()
    {
        QTest::addColumn<QString>("stopBy");
        QTest::newRow("import mode left") << "ActionImport";
        QTest::newRow("list cleared") << "cxButtonClearLvDevs";
    }
    void importNeedsReceiversAndStopsWhenTheyGo()
    {
        QFETCH(QString, stopBy);
        ModsimProcess sim;
        TWindowRig rig;
        QVERIFY2(OpenOnModules(sim, rig, 2), qPrintable(FsError));
        TfrmMain *form = rig.Form();
        form->Actions()->ActionImport->trigger();
        TImportPanel *panel = form->ExportImport()->ImportPanel();
        panel->cxRichEditImport->setPlainText(NumberedLines(20));

        QSignalSpy finished(&panel->Runner(), &TImportRunner::Finished);
        panel->ActionLoadFile->trigger();
        QCOMPARE(finished.size(), 0);
        const QString hint = QStringLiteral(
            "Only send instruction to the selected devices,but none is selected now");
        QCOMPARE(panel->cxLabelImportProgress->text(), hint);
        QTRY_VERIFY(form->LogEdit()->toPlainText().contains(hint));

        QTest::mouseClick(rig.Part<QToolButton>(QStringLiteral("cxButton8")), Qt::LeftButton);
        connect(&panel->Runner(), &TImportRunner::Progress, form, [&](int AiLine, int) {
            if (AiLine != 2)
                return;
            if (stopBy == QLatin1String("ActionImport"))
                form->Actions()->ActionImport->trigger();
            else
                QTest::mouseClick(rig.Part<QToolButton>(stopBy), Qt::LeftButton);
        });
        panel->ActionLoadFile->trigger();
        QCOMPARE(finished.size(), 1);
        const QString summary =
            QStringLiteral("stopped at line 2 of 20: 2 lines sent to 2 modules, 0 failed");
        QCOMPARE(panel->cxLabelImportProgress->text(), summary);
        QTRY_VERIFY(form->LogEdit()->toPlainText().contains(QStringLiteral("Import: ") + summary));
        QCOMPARE(panel->isVisible(), stopBy != QLatin1String("ActionImport"));
    }

private:
    // modsim with the modules on loopback, the window open on them and searched.
    bool OpenOnModules(ModsimProcess &ASim, TWindowRig &ARig, int AiCount)
    {
        const quint16 port = FreeUdpPort();
        if (!ASim.start({QStringLiteral("--count"), QString::number(AiCount),
                         QStringLiteral("--port"), QString::number(port),
                         QStringLiteral("--verbose")})) {
            FsError = ASim.errors();
            return false;
        }
        FsError = ARig.OpenAndSearch(port, AiCount) ? QString() : ARig.Error();
        return FsError.isEmpty();
    }

    QString FsError;
};

QTEST_MAIN(TestMainwinExim)
#include "tst_mainwin_exim.moc"
