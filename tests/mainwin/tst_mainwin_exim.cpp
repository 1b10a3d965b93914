// In the real window against three simulated modules: a read module's rows exported to a file,
// and that file imported to all three modules.

#include "WindowRig.h"
#include "mainwin/uExportImportCtl.h"
#include "mainwin/uExportPanel.h"
#include "mainwin/uImportPanel.h"
#include "mainwin/uMainActions.h"
#include "mainwin/uMainExportImport.h"
#include "mainwin/uParamExport.h"
#include "mainwin/uParamGrid.h"
#include "model/uDevice.h"
#include "store/uSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"

#include <QAction>
#include <QFile>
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
        // operator[] starts an empty list at the first text for an address, and texts keep their
        // log order, which the final comparison relies on.
        texts[m.captured(1)] << m.captured(2);
    }
    return texts;
}

} // namespace

// A single slot holds the whole round trip, since the import needs the file that the export half
// has just written.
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
                       QStringLiteral("--db"), BinPath(QStringLiteral("data.db"))}),
            qPrintable(sim.errors()));
        // Declared after sim, so it is destroyed first: the window goes before the simulator, also
        // when a failed check returns early.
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
        // Both conditions count: rows can already be present while reads are still queued, and an
        // export taken then could miss values.
        QTRY_VERIFY_WITH_TIMEOUT(!grid->CmdRows().isEmpty() && dev->Queue().empty(), 30000);
        QTRY_VERIFY(form->Actions()->ActionExport->isEnabled());
        form->Actions()->ActionExport->trigger();
        TExportPanel *exportPanel = form->ExportImport()->ExportPanel();
        QVERIFY(exportPanel->isVisible());
        grid->GridRowSelectStatus(5); // every row chosen
        form->ExportImport()->Modes()->MarksChanged();
        // These lines are the reference for the rest of the test: the import editor, the progress
        // label and the traffic are all compared with them.
        const QStringList exported = TextToLines(exportPanel->cxRichEditIE->toPlainText());
        // At least two lines, so that the order check at the end has something to order.
        QVERIFY(exported.size() >= 2);
        QVERIFY(exported.contains(QStringLiteral("AT+UART=115200,8,1,NONE,NFC")));
        exportPanel->cxTextEditExport->setText(QStringLiteral("exported.txt"));
        exportPanel->ActionSaveFile->trigger();
        QVERIFY(QFile::exists(rig.Dir() + QStringLiteral("/exported.txt")));

        // Import it to all three.
        form->Actions()->ActionImport->trigger();
        TImportPanel *importPanel = form->ExportImport()->ImportPanel();
        QVERIFY(importPanel->isVisible());
        QVERIFY(!exportPanel->isVisible());
        QTest::mouseClick(importPanel->cxComboBoxImport, Qt::LeftButton);
        importPanel->cxComboBoxImport->hidePopup();
        // The lookup follows a real click that opened the list, so entries filled in on opening
        // are there too. The file saved by bare name in the rig's folder is listed with a leading
        // "./".
        const int index = importPanel->cxComboBoxImport->findText(QStringLiteral("./exported.txt"));
        QVERIFY(index >= 0);
        importPanel->cxComboBoxImport->setCurrentIndex(index);
        QCOMPARE(importPanel->EditorLines(), exported);
        // Ticks all modules; the import goes to the ticked ones.
        QTest::mouseClick(rig.Part<QToolButton>(QStringLiteral("cxButton8")), Qt::LeftButton);
        QString log = sim.errors();
        importPanel->ActionLoadFile->trigger();
        QCOMPARE(importPanel->cxLabelImportProgress->text(),
                 QStringLiteral("line %1 of %1").arg(exported.size()));

        // The log shows CR LF as four visible characters, hence the doubled backslashes: the UART
        // line is expected as AT+UART=115200,8,1,NONE,NFC\r\n.
        QStringList wire;
        for (const QString &line : exported)
            wire << line + QStringLiteral("\\r\\n");
        QTRY_VERIFY((log += sim.errors(), Received(log).value("127.0.0.4").size() >= wire.size()));
        for (const char *module : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
            // Drops texts without '=', such as plain reads. Each exported line must therefore
            // contain '=', or it would be missing from the comparison.
            QStringList got = Received(log).value(QLatin1String(module));
            got.erase(std::remove_if(got.begin(), got.end(),
                                     [](const QString &t) { return !t.contains('='); }),
                      got.end());
            // Compares only the tail, in order: with 14 texts left and 12 expected, it starts at
            // index 2. Fewer texts than expected fail.
            QCOMPARE(got.mid(got.size() - wire.size()), wire);
        }
    }
};

QTEST_MAIN(TestMainwinExim)
#include "tst_mainwin_exim.moc"
