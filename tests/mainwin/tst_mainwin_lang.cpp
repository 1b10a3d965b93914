// The real main window's languages and component inspector, offscreen.

#include "WindowRig.h"
#include "mainwin/uFrmView.h"
#include "mainwin/uMainActions.h"
#include "store/uSettings.h"
#include "tests/support/FreePort.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Reads exactly five columns by index, so the expected lists must name five headers in column
// order.
QStringList Headers(QTreeWidget *AList)
{
    QStringList texts;
    for (int i = 0; i < 5; ++i)
        texts << AList->headerItem()->text(i);
    return texts;
}

// A missing action gives a text such as "<no ActionSend>" instead of a null dereference, so the
// failing comparison names the action.
QString ActionText(TWindowRig &ARig, const char *AsName)
{
    auto *action = ARig.Part<QAction>(QLatin1String(AsName));
    return action != nullptr ? action->text()
                             : QStringLiteral("<no %1>").arg(QLatin1String(AsName));
}

} // namespace

class TestMainwinLang : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test. The stored choice and the default locale are process-wide and would
    // otherwise carry over from the test before; both must be set before Open(), which picks the
    // language.
    void init()
    {
        FRig = std::make_unique<TWindowRig>();
        QVERIFY2(FRig->Prepare(FreeUdpPort()), qPrintable(FRig->Error()));
        // With -1 stored the window follows the system locale; choosing English stores 0, as the
        // first test checks.
        GIniSys.setSystemLocale(-1);
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    }
    // Runs after failed tests too. The window goes first, while the locale it was opened under is
    // still in force.
    void cleanup()
    {
        FRig.reset();
        QLocale::setDefault(QLocale::c());
    }

    void chineseSystemThenEnglishKept()
    {
        QVERIFY2(FRig->Open(), qPrintable(FRig->Error()));
        QVERIFY(QFile::exists(FRig->Dir() + QStringLiteral("/Language.ini")));
        QCOMPARE(Headers(FRig->List()), (QStringList{"选中", "IP", "名称", "MAC", "版本"}));
        QCOMPARE(ActionText(*FRig, "ActionSend"), QStringLiteral("发送（Ctrl+Enter）"));
        QCOMPARE(ActionText(*FRig, "ActionUseUdp"), QStringLiteral("通过网络操作"));

        // The menu: English and the file's Chinese, each with its flag; the active one bold.
        QMenu *menu = FRig->Form()->Actions()->LangMenu();
        // The same QAction pointers are used again after the language switch, so the menu must
        // keep its entries rather than rebuild them.
        const QList<QAction *> entries = menu->actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0]->text(), QStringLiteral("English"));
        for (QAction *entry : entries)
            QVERIFY(!entry->icon().isNull());
        QVERIFY(entries[1]->font().bold());
        QVERIFY(!entries[0]->font().bold());

        // The texts below are read straight after the trigger: the switch has to reach actions,
        // list headers and the bold mark at once, without reopening the window.
        entries[0]->trigger();
        QCOMPARE(ActionText(*FRig, "ActionUseUdp"), QStringLiteral("By UDP"));
        QCOMPARE(ActionText(*FRig, "ActionSearch"), QStringLiteral("Search Dev"));
        QCOMPARE(ActionText(*FRig, "ActionExport"), QStringLiteral("Export"));
        QCOMPARE(ActionText(*FRig, "ActionSaveFile"), QStringLiteral("Execute export"));
        QCOMPARE(Headers(FRig->List()), (QStringList{"Sel", "IP", "Name", "MAC", "Ver"}));
        QVERIFY(entries[0]->font().bold());
        QCOMPARE(ActionText(*FRig, "ActionLang"), QStringLiteral("Language"));
        QCOMPARE(FRig->Part<QAction>(QStringLiteral("ActionLang"))->toolTip(),
                 QStringLiteral("English (Original translation)"));
        // This stored value is what the second Open() has to honour.
        QCOMPARE(GIniSys.SystemLocale(), 0);

        // The next start on the same Chinese system stays English.
        FRig->Close();
        QVERIFY2(FRig->Open(), qPrintable(FRig->Error()));
        QCOMPARE(ActionText(*FRig, "ActionUseUdp"), QStringLiteral("By UDP"));
    }

    void uiDebugOpensInspector()
    {
        QVERIFY2(FRig->Open(), qPrintable(FRig->Error()));
        QAction *uiDebug = FRig->Part<QAction>(QStringLiteral("ActionUiDebug"));
        QVERIFY(!uiDebug->isVisible());
        // The keys go one by one into the find field, without Enter: the typed text alone must
        // reveal the action.
        QTest::keyClicks(FRig->Part<QLineEdit>(QStringLiteral("cxTextEditPos")),
                         QStringLiteral("debug=on"));
        QVERIFY(uiDebug->isVisible());
        uiDebug->trigger();
        TfrmView *view = Inspector();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        auto *list = view->findChild<QListWidget *>(QStringLiteral("cxListBoxComponents"));
        // The main window itself heads the list, before its components.
        QCOMPARE(list->item(0)->text(), QStringLiteral("frmMain"));
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        // A sample of different kinds: an action, group boxes, the device list, the log and a
        // menu. The second QVERIFY2 argument names the one that is absent.
        for (const char *name : {"ActionExport", "cxGroupBoxExport", "cxGroupBoxImport",
                                 "cxListViewDevs", "cxRichEditLog", "dxBarSubItemLang"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
        // Hidden, not destroyed, so the next trigger has to show this same object again.
        view->hide();
        uiDebug->trigger(); // the same window again
        QCOMPARE(Inspector(), view);
        QVERIFY(view->isVisible());
    }

private:
    // Returns the first inspector among the application's top-level widgets, or null when none
    // exists. Hidden windows are in that list too, so it also finds an inspector that is not on
    // screen.
    static TfrmView *Inspector()
    {
        TfrmView *found = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *view = qobject_cast<TfrmView *>(w); view != nullptr && found == nullptr)
                found = view;
        return found;
    }
    // Created in init() and released in cleanup(), so each test has a window and folder of its
    // own.
    std::unique_ptr<TWindowRig> FRig;
};

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMainwinLang)
#include "tst_mainwin_lang.moc"
