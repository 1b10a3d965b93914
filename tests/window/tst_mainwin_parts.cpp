// The window's smaller rules: free-text line ends, the column under a click, the debug switch,
// the kept serial texts across a restart, the top-level handler of failures in user actions,
// and the command line's answers that need no display.

#include "WindowRig.h"
#include "base/uGlobals.h"
#include "base/uProFun.h"
#include "devices/uDevList.h"
#include "devices/uSerialSettings.h"
#include "tests/support/ChildProcess.h"
#include "transport/uUartTrx.h"
#include "ui/uDialogs.h"
#include "window/uMainActions.h"
#include "window/uMainLanguage.h"
#include "window/uPaneSizes.h"
#include "window/uSendBox.h"
#include "window/uTransportHost.h"
#include "window/uVantaApp.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <stdexcept>

// Checks window rules by table-driven Qt tests: a function ending in _data fills rows, and the
// test of the same name runs once per row, reading the columns through QFETCH. Line ends, column
// lookup and pane widths are plain static calls, while the debug switch, serial texts and write
// failures drive a whole window through TWindowRig, with Prepare before Open. Dialog texts and
// debug mode live outside a single window, so the tests queue the answer before the failure and
// switch debug off again. The command-line test starts the real executable as a child process.
class TestMainwinParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineEnd_data();
    void lineEnd();
    void columnAtX_data();
    void columnAtX();
    void debugSwitch_data();
    void debugSwitch();
    void keptSerialTexts_data();
    void keptSerialTexts();
    void failureInActionIsShown();
    void writeFailureAtEndIsShown_data();
    void writeFailureAtEndIsShown();
    void paneWidths_data();
    void paneWidths();
    void commandLineWithoutDisplay_data();
    void commandLineWithoutDisplay();
};

// The rows separate two rules. A lone LF becomes CR LF in any text, but a closing CR LF is added
// only where the text begins with "at" in any letter case and does not already end in a line
// break. So "+++\na" gets its inner break changed and nothing at its end, and a single "a" is too
// short to count as a command.
void TestMainwinParts::lineEnd_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sent");
    QTest::newRow("lower-case at") << "at+ver"
                                   << "at+ver\r\n";
    QTest::newRow("CR LF kept") << "AT+VER\r\n"
                                << "AT+VER\r\n";
    // A lone CR already counts as a line end, so neither an LF nor a second line end follows it.
    QTest::newRow("lone CR kept") << "AT+VER\r"
                                  << "AT+VER\r";
    QTest::newRow("lone LF becomes CR LF") << "AT+VER\n"
                                           << "AT+VER\r\n";
    // Both rules in one text: the LF after AT+A gains a CR, the CR LF after AT+B is not doubled,
    // and the unfinished AT+C gets its own CR LF.
    QTest::newRow("each line break CR LF") << "AT+A\nAT+B\r\nAT+C"
                                           << "AT+A\r\nAT+B\r\nAT+C\r\n";
    QTest::newRow("line breaks of other texts too") << "+++\na"
                                                    << "+++\r\na";
    QTest::newRow("mixed case At") << "At+Z"
                                   << "At+Z\r\n";
    QTest::newRow("+++ unchanged") << "+++"
                                   << "+++";
    QTest::newRow("single a unchanged") << "a"
                                        << "a";
    QTest::newRow("empty unchanged") << ""
                                     << "";
}

void TestMainwinParts::lineEnd()
{
    QFETCH(QString, text);
    QFETCH(QString, sent);
    QCOMPARE(TSendBox::WithLineEnd(text), sent);
}

// A column covers its start up to, but not including, the next start: 37 is still column 0 and 38
// is column 1. An x outside the columns is clamped, so -5 gives 0 and 5000 gives the last column,
// 5.
void TestMainwinParts::columnAtX_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("column");
    // Widths 38, 100, 200, 90, 60 and a hidden 0: starts 0, 38, 138, 338, 428, 488.
    QTest::newRow("before the first column") << -5 << 0;
    QTest::newRow("start of Sel") << 0 << 0;
    QTest::newRow("end of Sel") << 37 << 0;
    QTest::newRow("start of IP") << 38 << 1;
    QTest::newRow("inside Name") << 200 << 2;
    QTest::newRow("inside Ver") << 487 << 4;
    // The five visible widths add up to 488, so this x is just past them. It lands on the
    // zero-width column rather than staying on column 4, whose last pixel is 487.
    QTest::newRow("the hidden column at its start") << 488 << 5;
    QTest::newRow("far right") << 5000 << 5;
}

void TestMainwinParts::columnAtX()
{
    QFETCH(int, x);
    QFETCH(int, column);
    QCOMPARE(TDevListPane::ColumnAtX({38, 100, 200, 90, 60, 0}, x), column);
}

// The switch takes the exact text only: a capital D or a trailing blank leaves it off. Both fields
// can turn it on.
void TestMainwinParts::debugSwitch_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("on");
    QTest::newRow("find field on") << "cxTextEditPos"
                                   << "debug=on" << true;
    QTest::newRow("send editor on") << "cxRichEditSend"
                                    << "debug=on" << true;
    QTest::newRow("upper-case D") << "cxTextEditPos"
                                  << "Debug=on" << false;
    QTest::newRow("trailing blank") << "cxRichEditSend"
                                    << "debug=on " << false;
    QTest::newRow("other text") << "cxTextEditPos"
                                << "127.0" << false;
}

void TestMainwinParts::debugSwitch()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, on);
    TWindowRig rig;
    // No simulator is started here, so nothing in this test relies on a module answering.
    QVERIFY(rig.Prepare(48899) && rig.Open());
    QAction *uiDebug = rig.Form()->Actions()->ActionUiDebug;
    QVERIFY(!uiDebug->isVisible());
    // Part is asked for a line edit first. For a field of another widget class it gives null, and
    // the text then goes to the plain text editor instead.
    if (auto *line = rig.Part<QLineEdit>(field))
        line->setText(text);
    else
        rig.Part<QPlainTextEdit>(field)->setPlainText(text);
    // Checked straight after the text is set, without running the event loop, so the switch must
    // react within the change itself, with no Enter key needed.
    QCOMPARE(uiDebug->isVisible(), on);
    QCOMPARE(GDebugMode, on);
    // Switching off goes through the find field even when the send editor switched debug on, as
    // both act on one mode. It also leaves the global GDebugMode false, so the next row starts
    // with the action hidden.
    rig.Part<QLineEdit>(QStringLiteral("cxTextEditPos"))->setText(QStringLiteral("debug=off"));
    QVERIFY(!uiDebug->isVisible());
    QVERIFY(!GDebugMode);
}

void TestMainwinParts::keptSerialTexts_data()
{
    QTest::addColumn<QString>("stored");    // SoftCfg.ini before the start; empty: no file
    QTest::addColumn<QStringList>("shown"); // baud, parity, data bits, stop bits, flow control
    QTest::newRow("first start") << QString() << QStringList{"115200", "None", "_8", "_1", "NFC"};
    // The file has no section for the data bits, so "_8" in the expected list is the default
    // standing beside four kept texts.
    QTest::newRow("kept texts") << "[dxBarComboBaud]\nText=9600\n[dxBarComboParity]\nText=Even\n"
                                   "[dxBarComboStopBits]\nText=_2\n[dxBarComboFC]\nText=FC\n"
                                << QStringList{"9600", "Even", "_8", "_2", "FC"};
    // A stored text that is not one of the parity choices is dropped in favour of "None", and the
    // other fields keep their defaults.
    QTest::newRow("parity naming no value") << "[dxBarComboParity]\nText=8N1\n"
                                            << QStringList{"115200", "None", "_8", "_1", "NFC"};
}

void TestMainwinParts::keptSerialTexts()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, shown);
    TWindowRig rig;
    QVERIFY(rig.Prepare(48899));
    // The file has to be in place after Prepare, which sets up the directory, and before Open,
    // which reads it. Leaving this block destroys the QFile, which flushes and closes it in time.
    if (!stored.isEmpty()) {
        QFile file(rig.Dir() + QStringLiteral("/SoftCfg.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored.toUtf8());
    }
    QVERIFY(rig.Open());
    TSerialSettings *serial = rig.Form()->SerialSettings();
    // The lambda holds a copy of the pointer, so it keeps reading the first window's settings even
    // after serial is reassigned below. The checks after the restart therefore read the boxes
    // directly.
    const auto texts = [serial] {
        return QStringList{serial->Baud()->currentText(), serial->Parity()->currentText(),
                           serial->ByteSize()->currentText(), serial->StopBits()->currentText(),
                           serial->FlowControl()->currentText()};
    };
    QCOMPARE(texts(), shown);
    QVERIFY(serial->CommName()->currentText().isEmpty());

    // Changed texts reach the serial transceiver and survive a restart.
    rig.Form()->Actions()->ActionUseUart->trigger();
    serial->Baud()->setEditText(QStringLiteral("57600"));
    serial->Parity()->setCurrentText(QStringLiteral("Odd"));
    serial->CommName()->setEditText(QStringLiteral("ttyV0"));
    // Fetched only after ActionUseUart has been triggered. The checks that follow show that box
    // texts arrive converted: "57600" as a number and "Odd" as parity 1.
    TUartTrx *uart = rig.Form()->Transport()->Uart();
    QVERIFY(uart != nullptr);
    QCOMPARE(uart->Comm()->BaudRate(), 57600u);
    QCOMPARE(uart->Comm()->Parity(), 1);
    QCOMPARE(uart->Comm()->CommName(), QStringLiteral("ttyV0"));
    rig.Close();
    QVERIFY(rig.Open());
    // Reopening gives a new form, so the settings must be fetched again; the earlier pointer
    // belongs to the window just closed.
    serial = rig.Form()->SerialSettings();
    QCOMPARE(serial->Baud()->currentText(), QStringLiteral("57600"));
    QCOMPARE(serial->Parity()->currentText(), QStringLiteral("Odd"));
    QCOMPARE(serial->CommName()->currentText(), QStringLiteral("ttyV0"));
}

namespace {
// Raises from inside an event handler, as a database failure inside a user action would.
class TThrower : public QObject
{
protected:
    // Only QEvent::User throws. Other types go to QObject::event, which lets the same object serve
    // for the normal event afterwards.
    bool event(QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::User)
            throw std::runtime_error("disk I/O error");
        return QObject::event(AEvent);
    }
};
} // namespace

void TestMainwinParts::failureInActionIsShown()
{
    TThrower thrower;
    // The answer is queued first because sendEvent runs the handler, and with it the dialog,
    // before it returns.
    TDialogs::setNextAnswer(QMessageBox::Ok);
    QEvent event(QEvent::User);
    // The exception must not leave sendEvent: the event counts as not handled, and the exception's
    // what() text is what the dialog shows.
    QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);
    QCOMPARE(TDialogs::takeAnsweredTexts(), QStringList{QStringLiteral("disk I/O error")});
    // The program goes on: the next event is handled normally.
    QEvent other(QEvent::Type(QEvent::User + 1));
    QCoreApplication::sendEvent(&thrower, &other);
    QVERIFY(TDialogs::takeAnsweredTexts().isEmpty());
}

// Two ways to make a write fail when the window closes: a settings file without write permission,
// and a path whose folder is never created.
void TestMainwinParts::writeFailureAtEndIsShown_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("SoftCfg.ini read-only") << "SoftCfg.ini";
    QTest::newRow("Language.ini in a folder that is gone") << "gone/Language.ini";
}

void TestMainwinParts::writeFailureAtEndIsShown()
{
    QFETCH(QString, file);
    TWindowRig rig;
    QVERIFY(rig.Prepare(48899));
    const QString path = rig.Dir() + QLatin1Char('/') + file;
    if (file == QLatin1String("SoftCfg.ini")) {
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write("[dxBarComboBaud]\nText=9600\n");
        kept.close();
        QVERIFY(kept.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    } else {
        // Set before Open so that the window works with this path throughout and meets the missing
        // folder when it saves.
        SetLanguageIniFile(path);
    }
    QVERIFY(rig.Open());
    // Drops any texts collected while opening, so the count below covers only what closing shows.
    TDialogs::takeAnsweredTexts();
    TDialogs::setNextAnswer(QMessageBox::Ok);
    rig.Close();
    const QStringList shown = TDialogs::takeAnsweredTexts();
    // Exactly one message per failed file, and it must name the full path so that the user can
    // tell which file was not written.
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(path), qPrintable(shown[0]));
}

// The three widths always add up to the total. Up to the designed size, what the list leaves is
// shared 600 to 440: for 1012 with a list of 437, 575 remains, the log gets 575 * 440 / 1040 = 243
// and the parameters 332. In wider windows the log stays at 440 and the parameters take the gain.
void TestMainwinParts::paneWidths_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("listNeeds");
    QTest::addColumn<bool>("listShown");
    QTest::addColumn<QList<int>>("widths"); // list, parameters, log
    QTest::newRow("designed size") << 1448 << 390 << true << QList<int>{408, 600, 440};
    QTest::newRow("wide: the parameters grow") << 1900 << 390 << true
                                               << QList<int>{408, 1052, 440};
    QTest::newRow("wide, wider list columns") << 1900 << 450 << true
                                              << QList<int>{450, 1010, 440};
    QTest::newRow("small: the list keeps its columns") << 1012 << 437 << true
                                                       << QList<int>{437, 332, 243};
    // The list needs 437 but may take only half of 300, which is 150. The other 150 is split into
    // 87 and 63.
    QTest::newRow("tiny: the list takes half at most") << 300 << 437 << true
                                                        << QList<int>{150, 87, 63};
    QTest::newRow("serial operation: no list") << 1012 << 437 << false
                                               << QList<int>{0, 584, 428};
}

void TestMainwinParts::paneWidths()
{
    QFETCH(int, total);
    QFETCH(int, listNeeds);
    QFETCH(bool, listShown);
    QFETCH(QList<int>, widths);
    QCOMPARE(TPaneSizes::Widths(total, listNeeds, listShown), widths);
}

void TestMainwinParts::commandLineWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected"); // "%v": the version embedded in the executable
    QTest::newRow("--help") << QStringList{"--help"} << "--bind <address>";
    QTest::newRow("-h") << QStringList{"-h"} << "--quit-when-shown";
    // The newline is part of the expected text, so anything printed after the version on that line
    // fails the row.
    QTest::newRow("--version") << QStringList{"--version"} << "Vanta %v\n";
    QTest::newRow("a window-system option before --help")
        << QStringList{"-platform", "xcb", "--help"} << "Usage:";
}

void TestMainwinParts::commandLineWithoutDisplay()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    const QString program = BinPath(QStringLiteral("Vanta"));
    const QString version = GetFileVersionStr(program);
    // An empty version would turn "%v" into nothing and make the --version row check less than it
    // seems to.
    QVERIFY(!version.isEmpty());
    TChildProcess vanta;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables the child finds no display and no preset platform, so an exit code
    // of 0 shows that the answer came without opening a window. The "-platform xcb" row asks for a
    // display explicitly and must still print the help.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    vanta.Process().setProcessEnvironment(env);
    QCOMPARE(vanta.Run(program, args, 20000), 0);
    const QString out = QString::fromLocal8Bit(vanta.Stdout());
    QVERIFY2(out.contains(QString(expected).replace(QStringLiteral("%v"), version)),
             qPrintable(out + QString::fromLocal8Bit(vanta.Stderr())));
}

// Written out instead of using QTEST_MAIN because the tests need TVantaApp as the application
// object: Qt passes sent events through its notify, which failureInActionIsShown depends on.
int main(int argc, char *argv[])
{
    TVantaApp app(argc, argv);
    TestMainwinParts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwin_parts.moc"
