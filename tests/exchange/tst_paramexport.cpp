// Export text, the export file on disk, and the export and import modes over a small grid.

#include "exchange/uExportImportCtl.h"
#include "exchange/uExportPanel.h"
#include "exchange/uImportPanel.h"
#include "exchange/uParamExport.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Expected bytes of a saved export: the UTF-16LE mark FF FE, then two bytes for each UTF-16 unit,
// low byte first.
QByteArray Utf16Bom(const QString &AsText)
{
    QStringEncoder enc(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return enc.encode(AsText);
}

// A file that cannot be opened reads as "<missing>", so a failed comparison tells a missing file
// from an empty one.
QByteArray ReadAll(const QString &AsFile)
{
    QFile f(AsFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The part of the parameter grid the modes use: command rows with marks.
struct TMarkGrid
{
    std::vector<TExportRow> Rows;
    std::vector<int> Marks; // picture of each row's first cell, -1: none

    // The hooks capture this, so the grid must stay in place and outlive the controller that holds
    // them. Row count, marking and chosen text are all computed from Rows and Marks at the time of
    // the call.
    TExportGridHooks Hooks()
    {
        // One more than the command rows, for the device row: an empty grid reports 1, not 0.
        return {[this] { return static_cast<int>(Rows.size()) + 1; },
                [this](int AiStatus) { Marks.assign(Rows.size(), AiStatus); },
                [this] {
                    std::vector<TExportRow> chosen;
                    // Marks is read with the index of Rows, so both must have the same length
                    // here. Picture 5 is a chosen row; 4 and -1 are left out.
                    for (size_t i = 0; i < Rows.size(); ++i)
                        if (Marks[i] == 5)
                            chosen.push_back(Rows[i]);
                    return ExportText(chosen);
                }};
    }
};

} // namespace

// Each slot builds its own panels. Only the temporary folder is shared, so the slots use different
// file names in it.
class TstParamExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportText_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("line");
        QTest::newRow("one value") << QStringList{"DHCP"} << "AT+WORD=DHCP\r\n";
        QTest::newRow("two values") << QStringList{"1", "2"} << "AT+WORD=1,2\r\n";
        QTest::newRow("all empty") << QStringList{"", ""} << "AT+WORD=\r\n";
        QTest::newRow("no cells") << QStringList{} << "AT+WORD=\r\n";
        // An empty cell is dropped together with its comma: a, empty, c gives "a,c", not "a,,c".
        QTest::newRow("empty between") << QStringList{"a", "", "c"} << "AT+WORD=a,c\r\n";
    }
    void exportText()
    {
        QFETCH(QStringList, cells);
        QFETCH(QString, line);
        QCOMPARE(ExportText({TExportRow{QStringLiteral("WORD"), cells}}), line);
    }

    void twoRowsGiveExactlyThoseBytes()
    {
        TExportPanel panel;
        panel.SetExportText(ExportText({{QStringLiteral("WANN"), {QStringLiteral("DHCP")}},
                                        {QStringLiteral("UART"), {"1", "2"}}}));
        const QString file = FDir.filePath(QStringLiteral("two.txt"));
        panel.cxTextEditExport->setText(file);
        // The file does not exist yet, so this save has to succeed before any answer to a question
        // is set up.
        QVERIFY(panel.SaveFile());
        // 14 characters in the first line and 13 in the second make 27, two bytes each after the
        // two-byte mark: 56 bytes. The length is given because the zero bytes would otherwise end
        // the array early. "\0001" is a zero byte followed by the digit 1; "\01" would be a single
        // byte.
        QCOMPARE(ReadAll(file), QByteArray("\xFF\xFE"
                                           "A\0T\0+\0W\0A\0N\0N\0=\0D\0H\0C\0P\0\r\0\n\0"
                                           "A\0T\0+\0U\0A\0R\0T\0=\0001\0,\0002\0\r\0\n\0",
                                           2 + 2 * 27));
        // An edited last line without line end still ends with CR LF on disk.
        panel.cxRichEditIE->setPlainText(QStringLiteral("AT+Z"));
        // The second save meets the file just written, so it needs a yes.
        panel.AskYesNo = [](const QString &) { return true; };
        QVERIFY(panel.SaveFile());
        QCOMPARE(ReadAll(file), Utf16Bom(QStringLiteral("AT+Z\r\n")));
    }

    void replacingAsksAndFailuresKeepTheText()
    {
        TExportPanel panel;
        QStringList questions, errors;
        // Captured by reference below, so setting it later changes the reply without a new
        // callback.
        bool answer = false;
        panel.AskYesNo = [&](const QString &AsQ) {
            questions << AsQ;
            return answer;
        };
        panel.ShowError = [&](const QString &AsE) { errors << AsE; };
        const QString file = FDir.filePath(QStringLiteral("kept.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        panel.SetExportText(QStringLiteral("AT+A=1\r\n"));
        panel.cxTextEditExport->setText(file);

        // Answered with no: one question naming the file, and the old bytes stay on disk.
        QVERIFY(!panel.SaveFile());
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.first().contains(file));
        QCOMPARE(ReadAll(file), QByteArray("old"));
        answer = true;
        QVERIFY(panel.SaveFile());
        QCOMPARE(ReadAll(file), Utf16Bom(QStringLiteral("AT+A=1\r\n")));

        // The parent folders do not exist, so the file cannot be created.
        const QString bad = FDir.filePath(QStringLiteral("no/such/folder/x.txt"));
        panel.cxTextEditExport->setText(bad);
        QVERIFY(!panel.SaveFile());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(bad), qPrintable(errors.first()));
        // The editor gives line breaks back as LF alone, hence "\n" for the text set with CR LF.
        QCOMPARE(panel.cxRichEditIE->toPlainText(), QStringLiteral("AT+A=1\n"));
    }

    void modesMarkAndClear()
    {
        TMarkGrid grid;
        grid.Rows = {{QStringLiteral("WANN"), {QStringLiteral("DHCP")}},
                     {QStringLiteral("UART"), {"1", "2"}}};
        // Declared before the actions, which are its children on the stack: they are destroyed
        // first and leave its child list, so the window does not delete them a second time.
        QWidget window;
        QAction exportAction(&window), importAction(&window);
        auto *exportPanel = new TExportPanel(&window);
        auto *importPanel = new TImportPanel([](const QString &) { return 0; }, {}, &window);
        auto *params = new QWidget(&window);
        TExportImportCtl ctl(
            {&exportAction, &importAction, exportPanel, nullptr, importPanel, params},
            grid.Hooks());
        // isVisible() is true only when the parents are shown too, so the visibility checks below
        // need this.
        window.show();

        exportAction.trigger();
        QVERIFY(exportAction.isChecked());
        QVERIFY(exportPanel->isVisible());
        QCOMPARE(grid.Marks, (std::vector<int>{4, 4}));
        QVERIFY(exportPanel->cxRichEditIE->toPlainText().isEmpty());
        // The pattern is anchored at both ends, so the suggested name has the shape
        // 12345678_123456.txt with no folder in front.
        QVERIFY(exportPanel->cxTextEditExport->text().contains(
            QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}\\.txt$"))));
        // Stands for the user choosing the second row. The grid sends no signal, so the controller
        // has to be told.
        grid.Marks[1] = 5;
        ctl.MarksChanged();
        QCOMPARE(exportPanel->cxRichEditIE->toPlainText(), QStringLiteral("AT+UART=1,2\n"));

        // Off and on again: no row is chosen any more.
        exportAction.trigger();
        QVERIFY(!exportPanel->isVisible());
        QCOMPARE(grid.Marks, (std::vector<int>{-1, -1}));
        exportAction.trigger();
        // The 5 set earlier is gone: switching on marks both rows 4 again.
        QCOMPARE(grid.Marks, (std::vector<int>{4, 4}));
        QVERIFY(exportPanel->cxRichEditIE->toPlainText().isEmpty());

        // Import turns export off and takes the grid's place.
        importAction.trigger();
        QVERIFY(importAction.isChecked());
        QVERIFY(!exportAction.isChecked());
        QCOMPARE(grid.Marks, (std::vector<int>{-1, -1}));
        QVERIFY(importPanel->isVisible());
        QVERIFY(!exportPanel->isVisible());
        QVERIFY(!params->isVisible());
        exportAction.trigger();
        QVERIFY(!importAction.isChecked());
        QVERIFY(params->isVisible());

        // Both are cleared to keep their lengths equal; the row count hook then gives 0 + 1 = 1.
        grid.Rows.clear();
        grid.Marks.clear();
        ctl.UpdateActions();
        QVERIFY(!exportAction.isEnabled()); // only the device row: nothing read yet
    }

private:
    QTemporaryDir FDir;
};

// Creates the QApplication that the widgets need. The moc include below is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstParamExport)
#include "tst_paramexport.moc"
