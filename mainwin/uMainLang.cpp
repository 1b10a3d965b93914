/*
 * Puts the active language's texts on the main window's widgets whenever the translation changes.
 * A static table pairs object names with resource keys; TranslationChanged looks each object up
 * below the window, SetCaption picks the setter that fits its class, and ResStrOfKey supplies the
 * text. The parameter group, whose caption depends on the export action, and the device list's
 * hint and columns are handled after the table. No widget pointer but the window's is kept, so
 * each call searches anew.
 */
#include "mainwin/uMainLang.h"

#include "mainwin/uResStrTable.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QTreeWidget>

namespace {

struct TCaption
{
    const char *sName; // the component's object name
    const char *sKey;  // its resource string
};

// clang-format off
const TCaption CCaptions[] = {
    {"ActionUseUdp", "resCptActionUseUdp"},       {"ActionUseUart", "resCptActionUseUart"},
    {"ActionSearch", "resCptActionSearch"},       {"ActionUartOpen", "resCptActionUartOpen"},
    {"ActionUartClose", "resCptActionUartClose"}, {"ActionUartQuery", "resCptActionUartQuery"},
    {"ActionEnCfg", "resCptActionEnCfg"},         {"ActionEntm", "resCptActionEntm"},
    {"ActionImport", "resCptActionImport"},       {"ActionExport", "resCptActionExport"},
    {"ActionSaveFile", "resCptActionSaveFile"},   {"ActionLoadFile", "resCptActionLoadFile"},
    {"ActionFwUp", "resCptActionFwUp"},           {"ActionSend", "resCptActionSend"},
    {"ActionLang", "resCptdxBarLargeButtonLang"},
    {"cxButtonClearLvDevs", "resCptClearLvDevs"}, {"cxButton8", "resCptSelectAll"},
    {"cxButton4", "resCptSelectInvert"},          {"cxCheckBoxAutoSingle", "resCptAutoSingle"},
    {"cxButton10", "resCptClear"},                {"cxGroupBoxDevs", "resCptcxGroupBoxDevs"},
};
// The device list's columns 0 to 4.
const char *const CColumns[] = {"resCptLvDevSel", "resCptLvDevIP", "resCptLvDevName",
                                "resCptLvDevMAC", "resCptLvDevVer"};
// clang-format on

void SetCaption(QObject *AObject, const QString &AsText)
{
    // QAction is no widget, hence the QObject parameter; an object of none of these three classes
    // stays unchanged.
    if (auto *action = qobject_cast<QAction *>(AObject))
        action->setText(AsText);
    else if (auto *button = qobject_cast<QAbstractButton *>(AObject))
        button->setText(AsText);
    else if (auto *group = qobject_cast<QGroupBox *>(AObject))
        group->setTitle(AsText);
}

} // namespace

void TMainLang::TranslationChanged()
{
    // The QPointer turns null when the window is destroyed, so a late notification ends here.
    if (!FWindow)
        return;
    for (const TCaption &caption : CCaptions)
        if (QObject *obj = FWindow->findChild<QObject *>(QLatin1String(caption.sName)))
            SetCaption(obj, ResStrOfKey(caption.sKey));
    if (auto *params = FWindow->findChild<QGroupBox *>(QStringLiteral("cxGroupBoxParams"))) {
        // In export mode the caption keeps asking for the rows to export.
        auto *exporting = FWindow->findChild<QAction *>(QStringLiteral("ActionExport"));
        // Without the action the window counts as not exporting.
        const bool marks = exporting != nullptr && exporting->isChecked();
        params->setTitle(ResStrOfKey(marks ? "resParamArea2" : "resParamArea"));
    }
    if (auto *list = FWindow->findChild<QTreeWidget *>(QStringLiteral("cxListViewDevs"))) {
        list->setToolTip(ResStrOfKey("resHintLvDevs"));
        QTreeWidgetItem *header = list->headerItem();
        // Bounded twice: by the five entries of CColumns and by the list, so a list with three
        // columns gets the first three captions.
        for (int i = 0; i < 5 && i < list->columnCount(); ++i)
            header->setText(i, ResStrOfKey(CColumns[i]));
    }
}
