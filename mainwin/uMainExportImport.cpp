/*
 * Rearranges the window's centre so that the parameter group, the export panel and the import
 * panel share one new widget, and connects them to a controller. The controller reaches the grid
 * only through the hooks built here. The grid arrives later through SetGrid and may be absent, so
 * each hook checks for it first.
 */
#include "mainwin/uMainExportImport.h"

#include "mainwin/uDialogs.h"
#include "mainwin/uExportImportCtl.h"
#include "mainwin/uExportPanel.h"
#include "mainwin/uImportPanel.h"
#include "mainwin/uParamExport.h"
#include "mainwin/uParamGrid.h"
#include "transport/uSendIntf.h"

#include <QGroupBox>
#include <QSplitter>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
// The export height is only the splitter's starting size, while the import height is a lower
// limit.
constexpr int CExportHeight = 234;
constexpr int CImportHeight = 98;
} // namespace

TMainExportImport::TMainExportImport(QGroupBox *AParamsGroup, QAction *AExport, QAction *AImport,
                                     std::function<ISend *()> ACurrentSend,
                                     std::function<QByteArray()> ALegacyCodePage)
    : QObject(AParamsGroup)
{
    auto *outer = qobject_cast<QSplitter *>(AParamsGroup->parentWidget());
    // The position has to be read while the group is still in the outer splitter; the new widget
    // then takes that place, and addWidget below moves the group into the inner splitter.
    const int index = outer != nullptr ? outer->indexOf(AParamsGroup) : -1;
    auto *centre = new QWidget;
    centre->setObjectName(QStringLiteral("pnlCentre"));
    if (outer != nullptr)
        outer->replaceWidget(index, centre);
    cxSplitter2 = new QSplitter(Qt::Vertical, centre);
    cxSplitter2->setObjectName(QStringLiteral("cxSplitter2"));
    cxSplitter2->setChildrenCollapsible(false);
    FExport = new TExportPanel(cxSplitter2);
    FImport = new TImportPanel(
        [ACurrentSend](const QString &AsText) {
            // Asked at every line: the transport may change while the import waits.
            if (ISend *send = ACurrentSend())
                send->SendStrToDevs(AsText);
        },
        {}, centre);
    cxSplitter2->addWidget(AParamsGroup);
    cxSplitter2->addWidget(FExport);
    // Only the parameter group has a stretch factor, so it takes the extra height when the window
    // grows.
    cxSplitter2->setStretchFactor(0, 1);
    cxSplitter2->setSizes({600, CExportHeight});
    FImport->setMinimumHeight(CImportHeight);
    auto *layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxSplitter2, 1);
    layout->addWidget(FImport, 1);

    // Replaces the panel's own windows-1252 default.
    FImport->LegacyCodePage = std::move(ALegacyCodePage);
    // Taken after the group has moved, so this is the top-level widget it now belongs to and the
    // dialogs get that as parent.
    QWidget *window = AParamsGroup->window();
    FExport->AskYesNo = [window](const QString &AsQuestion) {
        return TDialogs::Message(window, QMessageBox::Question, QStringLiteral("Export"),
                                 AsQuestion,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    FExport->ShowError = [window](const QString &AsText) { TDialogs::Error(window, AsText); };
    FImport->ShowError = FExport->ShowError;

    TExportGridHooks hooks;
    hooks.RowCount = [this] {
        int count = 0;
        // The iterator walks the whole tree, so nested rows count as well as top-level ones.
        if (FGrid)
            for (QTreeWidgetItemIterator it(FGrid); *it; ++it)
                ++count;
        return count;
    };
    hooks.GridRowSelectStatus = [this](int AiStatus) {
        if (!FGrid)
            return;
        // A status of -1 ends export mode and every other value turns it on; the mode is set
        // before the status is applied to the rows.
        FGrid->setExportMode(AiStatus != -1);
        FGrid->GridRowSelectStatus(AiStatus);
    };
    hooks.ExportTextByGridRowSelect = [this] {
        std::vector<TExportRow> rows;
        if (FGrid)
            for (QTreeWidgetItem *row : FGrid->MarkedRows()) {
                const QString word = FGrid->GetsCmdWordByGridRow(row);
                // Marked rows without a command word are left out of the text; the others each
                // give the word and one parameter string.
                if (!word.isEmpty())
                    rows.push_back({word, {FGrid->GetsParamsByGridRow(row)}});
            }
        return ExportText(rows);
    };
    FCtl = new TExportImportCtl({AExport, AImport, FExport, nullptr, FImport, cxSplitter2},
                                std::move(hooks), this);
}

void TMainExportImport::SetGrid(TParamGrid *AGrid)
{
    // Cuts the old grid off first, so its marks no longer reach the controller and setting the
    // same grid twice does not connect it twice. With nullptr the hooks report no rows.
    if (FGrid)
        disconnect(FGrid, nullptr, FCtl, nullptr);
    FGrid = AGrid;
    if (FGrid)
        connect(FGrid, &TParamGrid::exportMarkToggled, FCtl, &TExportImportCtl::MarksChanged);
}
