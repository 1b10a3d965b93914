// The real main window at the keyboard, offscreen: the menu bar holds the tool bar's actions
// with a mnemonic per menu in both languages, F5 searches, Ctrl+F goes to the find field, Tab
// leaves the send box.

#include "WindowRig.h"
#include "devices/uDevList.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "window/uMainActions.h"
#include "window/uSendBox.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

namespace {

QAction *LanguageEntry(TWindowRig &ARig, bool AbEnglish)
{
    const QList<QAction *> entries = ARig.Form()->Actions()->LangMenu()->actions();
    return AbEnglish ? entries.value(0) : entries.value(1);
}

QList<QAction *> TopMenus(TWindowRig &ARig)
{
    QList<QAction *> menus;
    for (QAction *a : ARig.Form()->menuBar()->actions())
        if (a->menu() != nullptr && a->isVisible())
            menus << a;
    return menus;
}

bool HasHan(const QString &AsText)
{
    for (const QChar c : AsText)
        if (c.script() == QChar::Script_Han)
            return true;
    return false;
}

} // namespace

class TestMainwinKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { FRig.reset(); }

    // Every tool bar action is in a menu; the menus' mnemonics are there and differ, in both
    // languages, and Alt with one opens its menu.
    void menuBarHoldsTheToolBar()
    {
        FRig = std::make_unique<TWindowRig>();
        QVERIFY2(FRig->Prepare(FreeUdpPort()), qPrintable(FRig->Error()));
        QVERIFY2(FRig->Open(), qPrintable(FRig->Error()));
        TMainActions *a = FRig->Form()->Actions();
        QSet<QAction *> inMenus;
        for (QAction *top : FRig->Form()->menuBar()->actions())
            if (top->menu() != nullptr)
                for (QAction *entry : top->menu()->actions())
                    inMenus.insert(entry);
        for (QAction *action :
             {a->ActionUseUdp, a->ActionUseUart, a->ActionSearch, a->ActionUartOpen,
              a->ActionUartClose, a->ActionEnCfg, a->ActionUartQuery, a->ActionEntm, a->ActionFwUp,
              a->ActionExport, a->ActionImport})
            QVERIFY2(inMenus.contains(action), qPrintable(action->objectName()));
        // The language list is the language button's own.
        auto *languages =
            FRig->Form()->menuBar()->findChild<QMenu *>(QStringLiteral("mnuLanguage"));
        QVERIFY(languages != nullptr);
        Q_EMIT languages->aboutToShow();
        QCOMPARE(languages->actions(), a->LangMenu()->actions());

        FRig->Form()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FRig->Form()));
        for (const bool english : {true, false}) {
            LanguageEntry(*FRig, english)->trigger();
            const QList<QAction *> menus = TopMenus(*FRig);
            QCOMPARE(menus.size(), 5);
            QSet<int> keys;
            for (QAction *menu : menus) {
                const QKeySequence key = QKeySequence::mnemonic(menu->text());
                QVERIFY2(!key.isEmpty(), qPrintable(menu->text()));
                keys.insert(key[0].toCombined());
                QVERIFY2(HasHan(menu->text()) != english, qPrintable(menu->text()));
            }
            QCOMPARE(keys.size(), menus.size());
        }
        // Alt+D opens the device menu, where the search is.
        QMenu *device = FRig->Form()->menuBar()->findChild<QMenu *>(QStringLiteral("mnuDevice"));
        QVERIFY(device != nullptr);
        QTest::keyClick(FRig->Form(), Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(device->isVisible());
        QVERIFY(device->actions().contains(a->ActionSearch));
        device->close();
    }

    // F5 finds the modules with no mouse; Ctrl+F goes to the find field; Tab leaves the send
    // box without typing a tab, and Ctrl+Enter there still sends.
    void keysReachSearchFindAndSend()
    {
        ModsimProcess sim;
        const quint16 port = FreeUdpPort();
        QVERIFY2(sim.start({QStringLiteral("--count"), QStringLiteral("2"),
                            QStringLiteral("--port"), QString::number(port)}),
                 qPrintable(sim.errors()));
        FRig = std::make_unique<TWindowRig>();
        QVERIFY2(FRig->Prepare(port), qPrintable(FRig->Error()));
        QVERIFY2(FRig->Open(), qPrintable(FRig->Error()));
        TfrmMain *form = FRig->Form();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));

        QPlainTextEdit *editor = form->SendBox()->Editor();
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClick(editor, Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(FRig->List()->topLevelItemCount(), 2, 10000);

        QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
        QLineEdit *find = form->DevList()->FindEdit();
        QTRY_VERIFY(find->hasFocus());

        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClicks(editor, QStringLiteral("AT+VER"));
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(editor->toPlainText(), QStringLiteral("AT+VER"));
        QTRY_VERIFY(!editor->hasFocus());

        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        QSignalSpy sent(form->SendBox()->SendAction(), &QAction::triggered);
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(sent.count(), 1);
    }

private:
    std::unique_ptr<TWindowRig> FRig;
};

QTEST_MAIN(TestMainwinKeys)
#include "tst_mainwin_keys.moc"
