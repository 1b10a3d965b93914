/*
 * Puts the active language's texts on the parts of a window that already exists. A language change
 * arrives at TranslationChanged, which first hands the plug-ins their texts, then sets captions
 * from a table of object names and resource keys, and last asks the larger parts to redo their
 * own. The table depends on the object names given where the parts are built: a part renamed there
 * is passed over without a message and keeps its former text. The window is held by a guarded
 * pointer, so a change after its destruction reaches the plug-in texts alone.
 */
#include "window/uMainLang.h"

#include "base/uResStr.h"
#include "devices/uDevList.h"
#include "devices/uSearchSettings.h"
#include "devices/uSweepBar.h"
#include "exchange/uImportPanel.h"
#include "grid/uParamGrid.h"
#include "grid/uPfmToolBar.h"
#include "jobsui/uWindowJobs.h"
#include "pluginhost/uPluginHost.h"
#include "plugins/framework/uPluginTexts.h"
#include "ui/uResStrTable.h"
#include "window/uMainMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>

namespace {

// One row of the caption table. Rows may share a key, as ActionFwUp and dxBarLargeButtonLvFwUp do
// with resCptEthFwUp; the order of the rows has no effect.
struct TCaption
{
    const char
        *sName;       // the component's object name; "parent/child" where the child's is not unique
    const char *sKey; // its resource string
};

// clang-format off
const TCaption CCaptions[] = {
    {"ActionUseUdp", "resCptActionUseUdp"},       {"ActionUseUart", "resCptActionUseUart"},
    {"ActionSearch", "resCptActionSearch"},       {"ActionUartOpen", "resCptActionUartOpen"},
    {"ActionUartClose", "resCptActionUartClose"}, {"ActionUartQuery", "resCptActionUartQuery"},
    {"ActionEnCfg", "resCptActionEnCfg"},         {"ActionEntm", "resCptActionEntm"},
    {"ActionImport", "resCptActionImport"},       {"ActionExport", "resCptActionExport"},
    {"ActionSaveFile", "resCptActionSaveFile"},   {"ActionLoadFile", "resCptActionLoadFile"},
    {"ActionFwUp", "resCptEthFwUp"},              {"ActionSend", "resCptActionSend"},
    {"ActionLang", "resCptdxBarLargeButtonLang"},
    {"cxButtonClearLvDevs", "resCptClearLvDevs"}, {"cxButton8", "resCptSelectAll"},
    {"cxButton4", "resCptSelectInvert"},          {"cxCheckBoxAutoSingle", "resCptAutoSingle"},
    {"cxButton10", "resCptClear"},                {"cxGroupBoxDevs", "resCptcxGroupBoxDevs"},
    {"cxTextEditPos", "resCptFindDevice"},        {"cxGroupBoxLog", "resCptLog"},
    {"cxRichEditLog", "resCptLog"},               {"cxVerticalGridParams", "resParamArea"},
    {"lblStartHint", "resHintStartSearch"},
    // the device menu
    {"dxBarLargeButtonLvQuery", "resCptActionUartQuery"},
    {"dxBarLargeButtonLvWeb", "resCptLvWeb"},
    {"dxBarLargeButtonLvFwUp", "resCptEthFwUp"},
    {"dxBarButtonLvUpgradeTickedEth", "resCptUpgradeTickedEth"},
    {"dxBarButtonLvUpgradeTickedWifi", "resCptUpgradeTickedWifi"},
    // the search and serial drop-downs
    {"dxBarPopupMenuSearch_Header", "resCptSearchSettings"},
    {"dxBarEditSearchWord_Label", "resCptSearchWord"},
    {"dxBarEditSearchPort_Label", "resCptSearchPort"},
    {"dxBarEditSearchRanges_Label", "resCptSearchRanges"},
    {"dxBarSpinSearchRate_Label", "resCptSearchRate"},
    {"dxBarSpinSendInterval_Label", "resCptSendInterval"},
    {"dxBarSpinResend_Label", "resCptResendCount"},
    {"dxBarPopupMenuUart_Header", "resCptSerialSettings"},
    {"dxBarComboCommName_Label", "resCptSerialPort"},
    {"dxBarComboBaud_Label", "resCptSerialBaud"},
    {"dxBarComboParity_Label", "resCptSerialParity"},
    {"dxBarComboByteSize_Label", "resCptSerialByteSize"},
    {"dxBarComboStopBits_Label", "resCptSerialStopBits"},
    {"dxBarComboFC_Label", "resCptSerialFc"},
    // export and import
    {"cxGroupBoxExport", "resCptActionExport"},   {"cxGroupBoxExport/cxLabel1", "resCptExportFile"},
    {"cxGroupBoxImport", "resCptActionImport"},   {"cxGroupBoxImport/cxLabel2", "resCptImportFile"},
    {"ActionStopImport", "resCptStopImport"},
};
// The device list's columns 0 to 5.
const char *const CColumns[] = {"resCptLvDevSel", "resCptLvDevIP",  "resCptLvDevName",
                                "resCptLvDevMAC", "resCptLvDevVer", "resCptLvDevOper"};
// clang-format on

QObject *FindPart(QWidget *AWindow, const QString &AsPath)
{
    // Each step searches all descendants of the part found before it, not just its direct
    // children. For "cxGroupBoxExport/cxLabel1" the group box is found under the window first,
    // then the label inside that box, so a cxLabel1 elsewhere is not taken. A name without a slash
    // is a single step.
    QObject *part = AWindow;
    for (const QString &name : AsPath.split(QLatin1Char('/'))) {
        part = part->findChild<QObject *>(name);
        if (part == nullptr)
            return nullptr;
    }
    return part;
}

// The QWidget branch has to stay last: buttons, group boxes, labels and line edits are widgets
// too, and would otherwise get an accessible name instead of their visible text. An object that
// matches no branch, or a null one, is left as it is.
void SetCaption(QObject *AObject, const QString &AsText)
{
    if (auto *action = qobject_cast<QAction *>(AObject))
        action->setText(AsText);
    else if (auto *button = qobject_cast<QAbstractButton *>(AObject))
        button->setText(AsText);
    else if (auto *group = qobject_cast<QGroupBox *>(AObject))
        group->setTitle(AsText);
    else if (auto *label = qobject_cast<QLabel *>(AObject))
        label->setText(AsText);
    else if (auto *edit = qobject_cast<QLineEdit *>(AObject))
        edit->setPlaceholderText(AsText);
    else if (auto *widget = qobject_cast<QWidget *>(AObject))
        widget->setAccessibleName(AsText); // a part without a caption: what a screen reader says
}

// Every translation of the group, for the plug-ins' own copy of the resource strings.
QHash<QString, QString> ActiveTranslations()
{
    // Only texts that differ from the English ones are collected, so a key missing here means that
    // the English text applies. With English texts throughout, the result is an empty hash.
    QHash<QString, QString> texts;
    for (const TResStrEntry &entry : ResStrTable()) {
        const QString text = ResStrOfKey(entry.sKey);
        if (text != QString::fromUtf8(entry.sEnglish))
            texts.insert(QString::fromLatin1(entry.sKey), text);
    }
    return texts;
}

} // namespace

void TMainLang::TranslationChanged()
{
    // Done before the window is checked, since these texts do not depend on it, and before
    // RetranslateParts, which has the plug-in host renew its captions.
    SetPluginTexts(ActiveTranslations());
    if (!FWindow)
        return;
    ApplyCaptions();
    RetranslateParts();
}

void TMainLang::ApplyCaptions()
{
    // The ending is cut off and replaced: dxBarEditSearchPort_Label loses its last 6 characters
    // and leads to dxBarEditSearchPort_Entry, which gets the same text.
    static const QLatin1String labelEnd("_Label");
    for (const TCaption &caption : CCaptions) {
        const QString name = QLatin1String(caption.sName);
        if (QObject *obj = FindPart(FWindow, name))
            SetCaption(obj, ResStrOfKey(caption.sKey));
        // A drop-down field's menu entry is named like its label.
        if (name.endsWith(labelEnd))
            if (QObject *entry = FindPart(FWindow, name.chopped(labelEnd.size()) + "_Entry"))
                SetCaption(entry, ResStrOfKey(caption.sKey));
    }
    // This group is not in the table because its key depends on whether ActionExport is checked.
    // Without that action the plain caption is used.
    if (auto *params = FWindow->findChild<QGroupBox *>(QStringLiteral("cxGroupBoxParams"))) {
        // In export mode the caption keeps asking for the rows to export.
        auto *exporting = FWindow->findChild<QAction *>(QStringLiteral("ActionExport"));
        const bool marks = exporting != nullptr && exporting->isChecked();
        params->setTitle(ResStrOfKey(marks ? "resParamArea2" : "resParamArea"));
    }
    if (auto *list = FWindow->findChild<QTreeWidget *>(QStringLiteral("cxListViewDevs"))) {
        list->setToolTip(ResStrOfKey("resHintLvDevs"));
        QTreeWidgetItem *header = list->headerItem();
        // The 6 is the length of CColumns and has to change with it. The second bound keeps a list
        // with fewer columns from growing: with 4 columns only the first four headings are set.
        for (int i = 0; i < 6 && i < list->columnCount(); ++i)
            header->setText(i, ResStrOfKey(CColumns[i]));
    }
    // The inspector is a window of its own.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("frmView"))
            top->setWindowTitle(ResStrOfKey("resCptInspector"));
}

void TMainLang::RetranslateParts()
{
    auto *devMenu = FWindow->findChild<QMenu *>(QStringLiteral("dxBarPopupMenuLv"));
    // These parts are looked up by type, not by name, so the first descendant of that type is the
    // one retranslated. A second grid in the same window would keep its old captions.
    if (auto *grid = FWindow->findChild<TParamGrid *>())
        grid->RetranslateCaptions();
    if (auto *quick = FWindow->findChild<TPfmToolBar *>())
        quick->RetranslateCaptions(devMenu);
    if (auto *plugins = FWindow->findChild<TPluginHost *>())
        plugins->RetranslateCaptions();
    if (auto *jobs = FWindow->findChild<TWindowJobs *>())
        jobs->RetranslateCaptions();
    if (auto *import = FWindow->findChild<TImportPanel *>())
        import->RetranslateCaptions();
    if (auto *menu = FWindow->findChild<TMainMenu *>())
        menu->RetranslateUi();
    if (auto *search = FWindow->findChild<TSearchSettings *>())
        search->RetranslateUi();
    if (auto *devices = FWindow->findChild<TDevListPane *>()) {
        devices->SweepBar()->RetranslateUi();
        devices->RetranslateRows();
    }
}
