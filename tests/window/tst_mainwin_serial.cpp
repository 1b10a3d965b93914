// The real main window in serial operation, against the module simulator on one end of a socat
// pseudo-terminal pair: open and close, configuration mode, free text, the port vanishing, and
// a change of transport while the serial transceiver waits after a send.

#include "WindowRig.h"
#include "devices/uDevList.h"
#include "devices/uSerialSettings.h"
#include "log/uLogSink.h"
#include "model/uDevice.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "tests/support/SocatPty.h"
#include "window/uMainActions.h"
#include "window/uTransportHost.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

class TestMainwinSerial : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void serialOperation();
    void portVanishes();
    void switchTransportWhileSendWaits();
    void switchTransportWhileTyping();
    void openFailureShowsSettings();

private:
    // Serial operation on the pty's end A, modsim on end B; AbOpen opens the port.
    bool Start(bool AbOpen);
    // Everything the module received, chunks joined.
    QString ModuleReceived();
    TMainActions *Actions() const { return FRig->Form()->Actions(); }

    std::unique_ptr<SocatPty> FPty;
    std::unique_ptr<ModsimProcess> FSim;
    std::unique_ptr<TWindowRig> FRig;
    QString FsSimLog;
};

void TestMainwinSerial::init()
{
    FPty = std::make_unique<SocatPty>();
    FSim = std::make_unique<ModsimProcess>();
    FRig = std::make_unique<TWindowRig>();
    FsSimLog.clear();
}

void TestMainwinSerial::cleanup()
{
    FRig.reset();
    FSim.reset();
    FPty.reset();
}

bool TestMainwinSerial::Start(bool AbOpen)
{
    if (!FPty->start()) {
        qWarning("socat: %s", qPrintable(FPty->errors()));
        return false;
    }
    if (!FSim->start({QStringLiteral("--serial"), FPty->endB(), QStringLiteral("--verbose")})) {
        qWarning("modsim: %s", qPrintable(FSim->errors()));
        return false;
    }
    if (!FRig->Prepare(FreeUdpPort()) || !FRig->Open())
        return false;
    Actions()->ActionUseUart->trigger();
    FRig->Form()->SerialSettings()->CommName()->setEditText(FPty->endA());
    if (AbOpen)
        Actions()->ActionUartOpen->trigger();
    return !AbOpen || Actions()->UartButton()->defaultAction() == Actions()->ActionUartClose;
}

QString TestMainwinSerial::ModuleReceived()
{
    FsSimLog = FSim->errors();
    static const QRegularExpression line(QStringLiteral(R"re(-> module "(.*)"\n)re"));
    QString joined;
    for (auto it = line.globalMatch(FsSimLog); it.hasNext();)
        joined += it.next().captured(1);
    return joined;
}

void TestMainwinSerial::serialOperation()
{
    QVERIFY(Start(false));
    TMainActions *a = Actions();
    // Serial operation shows the serial commands, not the device list or the search.
    QVERIFY(!FRig->Form()->DevList()->isVisible());
    QVERIFY(!a->ActionSearch->isVisible());
    QVERIFY(a->ActionUartQuery->isVisible());
    QVERIFY(a->ActionEnCfg->isVisible());
    QVERIFY(!a->ActionEnCfg->isEnabled());
    QCOMPARE(a->UartButton()->defaultAction(), a->ActionUartOpen);
    // The device menu lists the one of Open and Close that the button would do.
    auto *device = FRig->Part<QMenu>(QStringLiteral("mnuDevice"));
    QVERIFY(device != nullptr);
    const auto shown = [device, a] {
        QList<QAction *> both;
        for (QAction *entry : device->actions())
            if (entry->isVisible() && (entry == a->ActionUartOpen || entry == a->ActionUartClose))
                both << entry;
        return both;
    };
    QCOMPARE(shown(), QList<QAction *>{a->ActionUartOpen});

    a->ActionUartOpen->trigger();
    QCOMPARE(a->UartButton()->defaultAction(), a->ActionUartClose);
    QCOMPARE(shown(), QList<QAction *>{a->ActionUartClose});
    QVERIFY(a->ActionEnCfg->isEnabled() && a->ActionUartQuery->isEnabled());

    a->ActionEnCfg->trigger();
    QTRY_COMPARE(ModuleReceived(), QStringLiteral("+++a"));
    a->ActionEntm->trigger();
    QTRY_COMPARE(ModuleReceived(), QStringLiteral("+++aAT+ENTM\\r\\n"));
    auto *editor = FRig->Part<QPlainTextEdit>(QStringLiteral("cxRichEditSend"));
    editor->setPlainText(QStringLiteral("at+ver"));
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(ModuleReceived(), QStringLiteral("+++aAT+ENTM\\r\\nat+ver\\r\\n"));

    a->ActionUartClose->trigger();
    QCOMPARE(a->UartButton()->defaultAction(), a->ActionUartOpen);
    QCOMPARE(shown(), QList<QAction *>{a->ActionUartOpen});
    QVERIFY(!a->ActionEnCfg->isEnabled());
    // Closing opens the settings so that another port can be chosen.
    QTRY_VERIFY(FRig->Form()->SerialSettings()->Menu()->isVisible());
    FRig->Form()->SerialSettings()->Menu()->hide();
}

void TestMainwinSerial::portVanishes()
{
    QVERIFY(Start(true));
    std::vector<TLogEntry> logged;
    TLogSink *sink = FRig->Form()->LogSink();
    sink->Flush(); // the open's lines are not looked at
    sink->setTap([&](const TLogEntry &AEntry) { logged.push_back(AEntry); });
    FSim->stop();
    FPty->kill();
    QTRY_COMPARE_WITH_TIMEOUT(Actions()->UartButton()->defaultAction(), Actions()->ActionUartOpen,
                              10000);
    QVERIFY(!Actions()->ActionEnCfg->isEnabled());
    QVERIFY(!FRig->Form()->CurrentSend()->GetIsActive());
    // The loss and the close that follows it are warnings: nothing green about a lost port.
    sink->Flush();
    sink->setTap(nullptr);
    QStringList warned;
    for (const TLogEntry &entry : logged) {
        QVERIFY2(entry.LineType != ltOk, qPrintable(entry.Msg));
        if (entry.LineType == ltWarn)
            warned << entry.Msg;
    }
    QVERIFY2(warned.size() == 2 && warned[0].contains(QStringLiteral(" lost")) &&
                 warned[1].contains(QStringLiteral(" closed")),
             qPrintable(warned.join(QLatin1Char('|'))));
}

void TestMainwinSerial::switchTransportWhileSendWaits()
{
    QVERIFY(Start(true));
    TTransportHost *host = FRig->Form()->Transport();
    auto *editor = FRig->Part<QPlainTextEdit>(QStringLiteral("cxRichEditSend"));
    editor->setPlainText(QStringLiteral("AT+WAIT"));
    editor->setFocus();
    // The click lands while the serial transceiver waits after its send.
    QTimer::singleShot(50, Actions()->ActionUseUdp, &QAction::trigger);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(host->IsNetwork());
    QTRY_COMPARE(host->RetiredCount(), 0);
    QVERIFY(ModuleReceived().contains(QStringLiteral("AT+WAIT\\r\\n")));
    QVERIFY(!editor->isReadOnly());
    // And back: a fresh serial transceiver opens the same port again.
    Actions()->ActionUseUart->trigger();
    Actions()->ActionUartOpen->trigger();
    QCOMPARE(Actions()->UartButton()->defaultAction(), Actions()->ActionUartClose);
}

// The one module is always selected: a field typed in and then left by a change of transport
// must neither save nor touch the rows that go with the change.
void TestMainwinSerial::switchTransportWhileTyping()
{
    QVERIFY(Start(true));
    Actions()->ActionUartQuery->trigger();
    ISend *send = FRig->Form()->CurrentSend();
    QVERIFY(send->GetCurrentDev() != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(send->GetCurrentDev()->Queue().empty(), 15000);
    auto *grid = FRig->Part<QTreeWidget>(QStringLiteral("cxVerticalGridParams"));
    auto *edit = grid->findChild<QWidget *>(QStringLiteral("cell_MID_0"))->findChild<QLineEdit *>();
    FRig->Form()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FRig->Form()));
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("LAB3"));
    Actions()->ActionUseUdp->trigger();
    QVERIFY(FRig->Form()->Transport()->IsNetwork());
    QCOMPARE(grid->topLevelItemCount(), 0);
    QTest::qWait(300);
    QVERIFY(!ModuleReceived().contains(QStringLiteral("AT+MID=")));
}

void TestMainwinSerial::openFailureShowsSettings()
{
    QVERIFY(Start(false));
    FRig->Form()->SerialSettings()->CommName()->setEditText(QStringLiteral("/nonexistent/ttyX"));
    Actions()->ActionUartOpen->trigger();
    QCOMPARE(Actions()->UartButton()->defaultAction(), Actions()->ActionUartOpen);
    QTRY_VERIFY(FRig->Form()->SerialSettings()->Menu()->isVisible());
    FRig->Form()->SerialSettings()->Menu()->hide();
    QTRY_VERIFY(FRig->Form()->LogEdit()->toPlainText().contains(QStringLiteral("Open Failure")));
}

QTEST_MAIN(TestMainwinSerial)
#include "tst_mainwin_serial.moc"
