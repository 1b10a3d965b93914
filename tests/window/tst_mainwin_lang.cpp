// The real main window's languages and component inspector, offscreen.

#include "WindowRig.h"
#include "devices/uDevList.h"
#include "grid/uParamGrid.h"
#include "inspector/uFrmView.h"
#include "plugins/framework/uPluginTexts.h"
#include "plugins/linkwell/uLinkwellResStr.h"
#include "plugins/skylift/uSkyliftResStr.h"
#include "store/uDmDatabase.h"
#include "store/uSettings.h"
#include "tests/support/FreePort.h"
#include "tests/support/ModsimProcess.h"
#include "ui/uDialogs.h"
#include "ui/uGridResStr.h"
#include "window/uMainActions.h"

#include <QAbstractButton>
#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Takes columns 0 to 4, so each expected list holds five headings. Column 5 has a heading too,
// which everyTextSwitchesAtOnce() compares on its own.
QStringList Headers(QTreeWidget *AList)
{
    QStringList texts;
    for (int i = 0; i < 5; ++i)
        texts << AList->headerItem()->text(i);
    return texts;
}

QString ActionText(TWindowRig &ARig, const char *AsName)
{
    // A name that matches no action gives "<no ActionSend>" or the like, so the caller's
    // comparison fails with the missing name in its message instead of using a null pointer.
    auto *action = ARig.Part<QAction>(QLatin1String(AsName));
    return action != nullptr ? action->text()
                             : QStringLiteral("<no %1>").arg(QLatin1String(AsName));
}

// What a part shows: an action's or label's text, a group's title, a field's placeholder.
QString ShownText(QObject *APart)
{
    // qobject_cast gives null for a null pointer as well as for a wrong type, so a part that was
    // not found falls through all the branches to the last line. The six classes do not derive
    // from one another, so the order of the branches does not matter.
    if (auto *action = qobject_cast<QAction *>(APart))
        return action->text();
    if (auto *label = qobject_cast<QLabel *>(APart))
        return label->text();
    if (auto *group = qobject_cast<QGroupBox *>(APart))
        return group->title();
    // The placeholder is read because the field's own text is what the user types and does not
    // change with the language.
    if (auto *edit = qobject_cast<QLineEdit *>(APart))
        return edit->placeholderText();
    // Check boxes, push buttons and tool buttons all derive from QAbstractButton, so this one
    // branch serves them all.
    if (auto *button = qobject_cast<QAbstractButton *>(APart))
        return button->text();
    if (auto *dock = qobject_cast<QDockWidget *>(APart))
        return dock->windowTitle();
    return QStringLiteral("<no such part>");
}

// Walks down one name at a time: "cxGroupBoxExport/cxLabel1" finds the group first and then looks
// for the label inside that group alone. findChild() searches all levels below, so a path may
// leave out the widgets between. Once a name is not found the part stays null to the end, and
// ShownText() turns that into "<no such part>".
QObject *FindPath(QWidget *AWindow, const QString &AsPath)
{
    QObject *part = AWindow;
    for (const QString &name : AsPath.split(QLatin1Char('/')))
        if (part != nullptr)
            part = part->findChild<QObject *>(name);
    return part;
}

// An English sentence: three or more Latin words in a row. Single words (AT+NAME, MAC, IP) and
// numbers may stand in a Chinese text.
QString EnglishRun(const QString &AsText)
{
    // One word of two or more letters, then at least two more, parted by spaces or the listed
    // marks. "the range runs backwards" is captured whole; "AT+NAME" is not, because the plus sign
    // parts no words here, and a one-letter word breaks a run. A line break is not in the set
    // either, so a run cannot reach from one line into the next.
    static const QRegularExpression words(
        QStringLiteral("[A-Za-z]{2,}(?:[ ,;:'\"()]+[A-Za-z]{2,}){2,}"));
    return words.match(AsText).captured();
}

// The newest lines of the log, as the user reads them.
QString LogTail(TWindowRig &ARig, int AiLines)
{
    const QStringList lines = ARig.Part<QPlainTextEdit>(QStringLiteral("cxRichEditLog"))
                                  ->toPlainText()
                                  .split(QLatin1Char('\n'));
    return lines.mid(std::max(0, int(lines.size()) - AiLines)).join(QLatin1Char('\n'));
}

// Relies on the order of the menu, English first and Chinese second, which
// chineseSystemThenEnglishKept() checks. value() gives null when the menu is shorter.
QAction *MenuEntry(TWindowRig &ARig, bool AbEnglish)
{
    const QList<QAction *> entries = ARig.Form()->Actions()->LangMenu()->actions();
    return AbEnglish ? entries.value(0) : entries.value(1);
}

} // namespace

// Runs the real window in Chinese and English and reads back what its parts show. init() makes the
// process look like a Chinese system and prepares a rig; each function then opens that window, or
// has OpenOnModules() replace the rig with one that has listed simulated modules. The language is
// switched by triggering an entry of the language menu, after which the texts must have changed
// with no further action. cleanup() destroys the window and puts the process-wide locale back.
class TestMainwinLang : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function. It leaves the window closed, because the
    // locale has to be Chinese before Open(); the functions that need modules throw this rig away
    // and build another.
    void init()
    {
        FRig = std::make_unique<TWindowRig>();
        QVERIFY2(FRig->Prepare(FreeUdpPort()), qPrintable(FRig->Error()));
        // Takes away a language picked earlier, so that the start depends on the system's locale.
        // Picking English later stores 0 here.
        GIniSys.setSystemLocale(-1);
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    }
    void cleanup()
    {
        // The window goes while the Chinese locale is still the default. QLocale::setDefault()
        // acts on the whole process, so without the line after it the locale would carry over to
        // whatever runs next.
        FRig.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Starts in Chinese because of the system, picks English from the menu, then closes and opens
    // the window again to see that the pick outlives it.
    void chineseSystemThenEnglishKept()
    {
        QVERIFY2(FRig->Open(), qPrintable(FRig->Error()));
        QVERIFY(QFile::exists(FRig->Dir() + QStringLiteral("/Language.ini")));
        QCOMPARE(Headers(FRig->List()), (QStringList{"选中", "IP", "名称", "MAC", "版本"}));
        QCOMPARE(ActionText(*FRig, "ActionSend"), QStringLiteral("发送（Ctrl+Enter）"));
        QCOMPARE(ActionText(*FRig, "ActionUseUdp"), QStringLiteral("通过网络操作"));

        // The menu: English and the file's Chinese, each with its flag; the active one bold.
        QMenu *menu = FRig->Form()->Actions()->LangMenu();
        // The same action pointers are used again after the switch, so the menu has to keep its
        // entries and change their fonts in place; a menu rebuilt on each switch would leave them
        // dangling.
        const QList<QAction *> entries = menu->actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0]->text(), QStringLiteral("English"));
        for (QAction *entry : entries)
            QVERIFY(!entry->icon().isNull());
        QVERIFY(entries[1]->font().bold());
        QVERIFY(!entries[0]->font().bold());

        // No event loop runs between this and the comparisons, so the texts have to change inside
        // the trigger itself.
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
        QCOMPARE(GIniSys.SystemLocale(), 0);

        // The next start on the same Chinese system stays English.
        FRig->Close();
        // The default locale is still Chinese, as init() left it. English can therefore come only
        // from the stored pick, not from the system.
        QVERIFY2(FRig->Open(), qPrintable(FRig->Error()));
        QCOMPARE(ActionText(*FRig, "ActionUseUdp"), QStringLiteral("By UDP"));
    }

    // Parts outside the tool bars switch with the language at once, both ways.
    void everyTextSwitchesAtOnce()
    {
        // The strings are raw UTF-8 bytes, hence fromUtf8() on the expected text. The paths are
        // plain ASCII and double as the failure message, which names the part that did not switch.
        struct TCase
        {
            const char *sPath;
            const char *sEnglish;
            const char *sChinese;
        };
        const TCase cases[] = {
            {"dxBarLargeButtonLvQuery", "Query Params", "读取参数"},
            {"dxBarLargeButtonLvWeb", "Open web page", "打开网页"},
            {"dxBarLargeButtonLvFwUp", "Ethernet firmware upgrade", "以太网固件升级"},
            {"dxBarButtonLvUpgradeTickedEth", "Ethernet firmware upgrade of the ticked modules...",
             "以太网固件升级（勾选的模块）..."},
            {"dxBarButtonLvUpgradeTickedWifi", "Wi-Fi firmware upgrade of the ticked modules...",
             "Wi-Fi 固件升级（勾选的模块）..."},
            {"ActionFwUp", "Ethernet firmware upgrade", "以太网固件升级"},
            {"dxBarPopupMenuSearch_Header", "Search settings", "设置搜索参数"},
            {"dxBarEditSearchWord_Label", "Search word", "搜索字"},
            {"dxBarEditSearchRanges_Label", "Addresses", "地址"},
            {"dxBarSpinSearchRate_Label", "Rate (/s)", "速率（个/秒）"},
            {"dxBarButtonAddrBook", "Address book ...", "地址簿 ..."},
            {"cxButtonStopSweep", "Stop", "停止"},
            {"dxBarPopupMenuUart_Header", "Serial settings", "设置串口参数"},
            {"dxBarComboBaud_Label", "Baud rate", "波特率"},
            {"dxBarComboFC_Label", "Flow control", "流控"},
            {"cxGroupBoxExport", "Export", "导出"},
            {"cxGroupBoxExport/cxLabel1", "Specify file name:", "指定文件名"},
            {"cxGroupBoxImport", "Import", "导入"},
            {"cxGroupBoxImport/cxLabel2", "Select the import file:", "选择导入文件"},
            {"cxTextEditPos", "Find device ...", "查找设备 ..."},
            {"dockJobs", "Jobs", "任务"},
            {"chkJobsFailedOnly", "Failed only", "只看失败"},
            {"btnJobsRetry", "Retry failed", "重试失败"},
            {"btnJobsExport", "Export report", "导出报告"},
            {"btnJobsRestore", "Restore backup", "恢复备份"},
            {"cxGroupBoxImport/chkImportSendAll", "Send all commands", "发送全部指令"},
            {"cxGroupBoxImport/chkImportBackup", "Back up first", "先备份"},
        };
        QVERIFY2(FRig->Open(), qPrintable(FRig->Error()));
        // The window starts in Chinese, so English first makes both rounds a real change; Chinese
        // first would pass its round without any switching.
        for (const bool english : {true, false}) {
            MenuEntry(*FRig, english)->trigger();
            for (const TCase &c : cases)
                QVERIFY2(ShownText(FindPath(FRig->Form(), QLatin1String(c.sPath))) ==
                             QString::fromUtf8(english ? c.sEnglish : c.sChinese),
                         c.sPath);
            QCOMPARE(FRig->List()->headerItem()->text(5),
                     english ? QStringLiteral("Action") : QStringLiteral("操作"));
            // The plug-in windows read the same language; the two upgrades are named apart.
            QCOMPARE(PluginResStr(resCptLinkwell, QStringLiteral("配网")),
                     english ? QStringLiteral("Wi-Fi setup") : QStringLiteral("配网"));
            // The Chinese result differs from the second argument, so this also shows that the
            // language's own text is used and not the one passed in. For the entry compared before
            // it the two are the same in Chinese.
            QCOMPARE(PluginResStr(resCptWifiFwUp, QStringLiteral("固件升级")),
                     english ? QStringLiteral("Wi-Fi firmware upgrade")
                             : QStringLiteral("Wi-Fi 固件升级"));
            // A new inspector for each round, so its title is checked as it is built in that
            // language. It lives on the stack and leaves its parent's child list when the round
            // ends, well before the window is destroyed.
            TfrmView inspector(FRig->Form());
            QCOMPARE(inspector.windowTitle(),
                     english ? QStringLiteral("Properties") : QStringLiteral("属性"));
        }
    }

    // The hint on the ticked modules, beside the list and atop the grid (no module shown),
    // follows a language change without another tick.
    void selectionHintSwitchesAtOnce()
    {
        ModsimProcess sim;
        QVERIFY2(OpenOnModules(sim, 2), qPrintable(FsError));
        MenuEntry(*FRig, true)->trigger();
        // Ticks both modules. This is done once, in English, and nothing is ticked again below, so
        // a changed text can come only from the language switch.
        QTest::mouseClick(FRig->Part<QToolButton>(QStringLiteral("cxButton8")), Qt::LeftButton);
        QLabel *hint = FRig->Form()->DevList()->SelectedDevsHint();
        auto *grid = FRig->Part<QTreeWidget>(QStringLiteral("cxVerticalGridParams"));
        QVERIFY(grid != nullptr && grid->topLevelItemCount() > 0);
        // Chinese first, because English is already active; each round then changes the language.
        for (const bool english : {false, true}) {
            MenuEntry(*FRig, english)->trigger();
            const QString head = english ? QStringLiteral("Devices Selected number : 2")
                                         : QStringLiteral("设备选中个数 : 2");
            // Compares the beginning only, because the hint goes on after the count with the
            // details of the ticked modules.
            QVERIFY2(hint->text().startsWith(head), qPrintable(hint->text()));
            QVERIFY2(grid->topLevelItem(0)->text(0).startsWith(head),
                     qPrintable(grid->topLevelItem(0)->text(0)));
        }
    }

    // Grid captions and quick-action buttons of a module already read follow a language
    // change without another read.
    void gridAndQuickActionsSwitchAtOnce()
    {
        ModsimProcess sim;
        QVERIFY2(OpenOnModules(sim, 1), qPrintable(FsError));
        // A click in the IP column reads the module, which fills the grid; a click in the
        // selection column would tick it instead.
        FRig->ClickRow(0, TDevListPane::lcIp);
        TParamGrid *grid = FRig->Form()->ParamGrid();
        QTRY_VERIFY_WITH_TIMEOUT(grid->ShownDev() != nullptr && !grid->CmdRows().isEmpty(), 10000);

        std::vector<TCatgRow> catgs = GDmDatabase->QueryCatgs();
        // A category whose two captions are the same would pass without any switch, so one with
        // different captions is looked for. The iterator points into the local list, which
        // therefore has to stay as it is until the loop is done.
        const auto catg = std::find_if(catgs.begin(), catgs.end(), [](const TCatgRow &c) {
            return c.sCatgCaption != c.sCatgCaptionEn;
        });
        QVERIFY(catg != catgs.end());
        // This row and the command row below are held across the switches, so the grid must change
        // their captions in place. The button is looked up by name in each round and may be a new
        // one.
        QTreeWidgetItem *row = grid->GridRowByName(TDmDatabase::GetCatgRowName(catg->sCatgName));
        QVERIFY(row != nullptr);
        const std::vector<TPfmRow> pfms = GDmDatabase->QueryPfm();
        QVERIFY(!pfms.empty());
        const QString button = QStringLiteral("btnPfm_") + pfms.front().sPfmName;
        QTRY_VERIFY(FRig->Part<QToolButton>(button) != nullptr);
        QTreeWidgetItem *cmd = grid->CmdRows().first();
        // Taken before any switch, while the window is in Chinese. No English text is at hand for
        // this row, so English has to differ from it and the return to Chinese has to bring
        // exactly this text back.
        const QString cmdChinese = cmd->text(0);

        for (const bool english : {true, false}) {
            MenuEntry(*FRig, english)->trigger();
            QCOMPARE(row->text(0), english ? catg->sCatgCaptionEn : catg->sCatgCaption);
            QCOMPARE(FRig->Part<QToolButton>(button)->text(),
                     english ? pfms.front().sPfmCaptionEn : pfms.front().sPfmCaption);
            if (english)
                QVERIFY2(cmd->text(0) != cmdChinese, qPrintable(cmd->text(0)));
            else
                QCOMPARE(cmd->text(0), cmdChinese);
        }
        // The simulator is a local variable and would end before cleanup() runs, so the window is
        // closed here while its module still answers.
        FRig.reset();
    }

    // Messages made while the window runs in Chinese are Chinese through and through, and the
    // ones that stay on screen follow a switch back to English.
    void messagesInOneLanguage()
    {
        ModsimProcess sim;
        QVERIFY2(OpenOnModules(sim, 1), qPrintable(FsError));
        MenuEntry(*FRig, false)->trigger();
        // Passes a text without an English run, and otherwise logs which text failed and the words
        // found. An empty text passes too, so the callers also check that there is something to
        // read.
        const auto chinese = [](const QString &AsWhat, const QString &AsText) {
            const QString run = EnglishRun(AsText);
            return run.isEmpty() ? true
                                 : (qWarning("%s: \"%s\" in %s", qPrintable(AsWhat),
                                             qPrintable(run), qPrintable(AsText)),
                                    false);
        };

        // The range field's tool tip, then the search's error box.
        auto *ranges = FRig->Part<QLineEdit>(QStringLiteral("dxBarEditSearchRanges"));
        // Four entries the field must refuse, each with a tool tip that gives the reason; the
        // first one ends, at 3, below its start, at 9.
        for (const QString &typed : {QStringLiteral("10.0.0.9-3"), QStringLiteral("10.0.0.09"),
                                     QStringLiteral("plant-b"), QStringLiteral("10.0.0.0/7")}) {
            ranges->setText(typed);
            QVERIFY(!ranges->toolTip().isEmpty());
            QVERIFY(chinese(typed, ranges->toolTip()));
        }
        ranges->setText(QStringLiteral("10.0.0.09"));
        QVERIFY2(ranges->toolTip().contains(QStringLiteral("前导零")),
                 qPrintable(ranges->toolTip()));
        // The answer is queued before the search starts, so the error box is answered without a
        // user. The texts taken afterwards show that exactly one box came up.
        TDialogs::setNextAnswer(QMessageBox::Ok);
        FRig->Form()->Actions()->ActionSearch->trigger();
        const QStringList box = TDialogs::takeAnsweredTexts();
        QCOMPARE(box.size(), 1);
        QVERIFY(chinese(QStringLiteral("search error box"), box.front()));
        ranges->clear();

        // The address book refuses an entry.
        QTest::mouseClick(FRig->Part<QPushButton>(QStringLiteral("dxBarButtonAddrBook")),
                          Qt::LeftButton);
        QWidget *book = nullptr;
        // The assignment inside the condition is repeated until the window exists, and leaves the
        // pointer set for the lines below. The inner parentheses mark the assignment as intended.
        QTRY_VERIFY((book = FRig->Form()->findChild<QWidget *>(QStringLiteral("frmAddressBook"))));
        book->findChild<QLineEdit *>(QStringLiteral("cxEditAddrBookAddresses"))
            ->setText(QStringLiteral("10.0.0.9-3"));
        TDialogs::setNextAnswer(QMessageBox::Ok);
        book->findChild<QPushButton *>(QStringLiteral("cxButtonAddrBookAdd"))->click();
        const QStringList bookBox = TDialogs::takeAnsweredTexts();
        QCOMPARE(bookBox.size(), 1);
        QVERIFY(chinese(QStringLiteral("address book error"), bookBox.front()));
        book->close();

        // The send box refuses text the network cannot carry.
        FRig->ClickRow(0, TDevListPane::lcSel);
        auto *editor = FRig->Part<QPlainTextEdit>(QStringLiteral("cxRichEditSend"));
        // The character after the equals sign lies outside ASCII, which is what makes the send box
        // refuse the line.
        editor->setPlainText(QStringLiteral("AT+NAME=北"));
        FRig->Form()->activateWindow();
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(LogTail(*FRig, 2).contains(QStringLiteral("未发送到")));
        QVERIFY(chinese(QStringLiteral("send box"), LogTail(*FRig, 2)));

        // The grid's help texts: the module read, every row and category in one language.
        FRig->ClickRow(0, TDevListPane::lcIp);
        TParamGrid *grid = FRig->Form()->ParamGrid();
        QTRY_VERIFY_WITH_TIMEOUT(grid->ShownDev() != nullptr && !grid->CmdRows().isEmpty(), 10000);
        // Visits every row, children included, each time it is called, so the calls after the
        // switch see the new texts. Tips are joined by line breaks, which EnglishRun() does not
        // count as a gap between words, so two short tips cannot add up to a false sentence.
        const auto gridHints = [grid] {
            QStringList tips;
            for (QTreeWidgetItemIterator it(grid); *it; ++it)
                tips << (*it)->toolTip(0);
            return tips.join(QLatin1Char('\n'));
        };
        QVERIFY(chinese(QStringLiteral("grid hints"), gridHints()));
        // Shows that the Chinese tips are really there, since empty ones would have passed the
        // check before it.
        QVERIFY(gridHints().contains(QStringLiteral("模块")));

        // The log's title, and the import's status line, redrawn on a switch.
        auto *log = FRig->Part<QGroupBox>(QStringLiteral("cxGroupBoxLog"));
        QCOMPARE(log->title(), QStringLiteral("日志"));
        FRig->ClickRow(0, TDevListPane::lcSel); // no module ticked
        FRig->Part<QAction>(QStringLiteral("ActionImport"))->trigger();
        FRig->Part<QPlainTextEdit>(QStringLiteral("cxRichEditImport"))
            ->setPlainText(QStringLiteral("AT+NAME=Pump"));
        FRig->Part<QAction>(QStringLiteral("ActionLoadFile"))->trigger();
        auto *status = FRig->Part<QLabel>(QStringLiteral("cxLabelImportProgress"));
        // GetResStr() gives the text of the active language, so the same comparison after the
        // switch to English shows that the line already on screen was redrawn.
        QCOMPARE(status->text(), GetResStr(resNoSelectedHint));
        QVERIFY(chinese(QStringLiteral("import status"), status->text()));

        MenuEntry(*FRig, true)->trigger();
        QCOMPARE(log->title(), QStringLiteral("LOG"));
        QCOMPARE(status->text(), GetResStr(resNoSelectedHint));
        QVERIFY2(!EnglishRun(status->text()).isEmpty(), qPrintable(status->text()));
        QVERIFY(EnglishRun(gridHints()).size() > 0);
        QVERIFY2(!gridHints().contains(QStringLiteral("模块")), qPrintable(gridHints()));
        ranges->setText(QStringLiteral("10.0.0.9-3"));
        QVERIFY2(ranges->toolTip().contains(QStringLiteral("the range runs backwards")),
                 qPrintable(ranges->toolTip()));
        FRig.reset();
    }

    // The debug action is hidden until "debug=on" is typed into the find field. It then opens the
    // inspector, which lists the window's components by name.
    void uiDebugOpensInspector()
    {
        QVERIFY2(FRig->Open(), qPrintable(FRig->Error()));
        QAction *uiDebug = FRig->Part<QAction>(QStringLiteral("ActionUiDebug"));
        QVERIFY(!uiDebug->isVisible());
        QTest::keyClicks(FRig->Part<QLineEdit>(QStringLiteral("cxTextEditPos")),
                         QStringLiteral("debug=on"));
        QVERIFY(uiDebug->isVisible());
        uiDebug->trigger();
        TfrmView *view = Inspector();
        QVERIFY(view);
        QVERIFY(view->isVisible());
        auto *list = view->findChild<QListWidget *>(QStringLiteral("cxListBoxComponents"));
        QCOMPARE(list->item(0)->text(), QStringLiteral("frmMain"));
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        for (const char *name : {"ActionExport", "cxGroupBoxExport", "cxGroupBoxImport",
                                 "cxListViewDevs", "cxRichEditLog", "dxBarSubItemLang"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
        view->hide();
        uiDebug->trigger(); // the same window again
        // The same pointer shows that the hidden inspector was brought back and no second one
        // built.
        QCOMPARE(Inspector(), view);
        QVERIFY(view->isVisible());
    }

private:
    // A window of its own (the rig of init() works on another port) on ACount simulated modules,
    // searched and listed.
    bool OpenOnModules(ModsimProcess &ASim, int ACount)
    {
        // One port for both sides: the simulator listens on it and the window searches on it. The
        // simulator has to run before the search goes out. A failure is returned with its text in
        // FsError, because the QVERIFY macros return without a value and cannot stand in a
        // function that returns bool.
        const quint16 port = FreeUdpPort();
        if (!ASim.start({QStringLiteral("--count"), QString::number(ACount),
                         QStringLiteral("--port"), QString::number(port)})) {
            FsError = ASim.errors();
            return false;
        }
        // Assigning the new rig alone would build it while the old one still exists.
        FRig.reset(); // one window at a time
        FRig = std::make_unique<TWindowRig>();
        if (!FRig->OpenAndSearch(port, ACount)) {
            FsError = FRig->Error();
            return false;
        }
        return true;
    }
    // Finds the first inspector among the application's top-level windows, hidden ones too, or
    // null when there is none.
    static TfrmView *Inspector()
    {
        TfrmView *found = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *view = qobject_cast<TfrmView *>(w); view != nullptr && found == nullptr)
                found = view;
        return found;
    }
    std::unique_ptr<TWindowRig> FRig;
    // Why the last OpenOnModules() call failed; read only after it returned false.
    QString FsError;
};

// Supplies main() with a QApplication. The class is defined in this source file, so its moc output
// has to be included after it.
QTEST_MAIN(TestMainwinLang)
#include "tst_mainwin_lang.moc"
