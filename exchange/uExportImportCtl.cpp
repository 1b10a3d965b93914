/*
 * Switches the centre between export, import and neither, with the checks of the two actions as
 * the only record of the mode. Both Execute methods flip their own check, clear the other when
 * switching on, set the grid's marks and end in UpdateActions, which derives what is visible from
 * the checks. MarksChanged refreshes the export text between switches.
 */
#include "exchange/uExportImportCtl.h"

#include "exchange/uExportPanel.h"
#include "exchange/uImportPanel.h"

#include <QAction>
#include <QTimer>

namespace {
// The action list's idle update: the grid's row count changes without telling us.
constexpr int CUpdateMs = 250;
} // namespace

// The two actions and the two panels are used without a null test and must be set. They must also
// outlive this object, as the timer touches them every 250 ms.
TExportImportCtl::TExportImportCtl(const TExportImportParts &AParts, TExportGridHooks AGrid,
                                   QObject *AParent)
    : QObject(AParent), FParts(AParts), FGrid(std::move(AGrid))
{
    FParts.ActionExport->setCheckable(true);
    FParts.ActionImport->setCheckable(true);
    // Checking is ours: the handlers flip the check themselves.
    connect(FParts.ActionExport, &QAction::triggered, this, [this](bool AbChecked) {
        // Qt has already flipped the check when triggered arrives. Undoing it lets the handler
        // start from the old state, so a click and a direct call work alike. setChecked does not
        // emit triggered, so there is no loop.
        FParts.ActionExport->setChecked(!AbChecked);
        ActionExportExecute();
    });
    connect(FParts.ActionImport, &QAction::triggered, this, [this](bool AbChecked) {
        FParts.ActionImport->setChecked(!AbChecked);
        ActionImportExecute();
    });
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &TExportImportCtl::UpdateActions);
    timer->start(CUpdateMs);
    UpdateActions();
}

void TExportImportCtl::ActionExportExecute()
{
    const bool on = !FParts.ActionExport->isChecked();
    FParts.ActionExport->setChecked(on);
    if (on)
        LeaveImport();
    // The marks are set before the text is fetched, since the text is made from the marked rows.
    FGrid.GridRowSelectStatus(on ? 4 : -1);
    FParts.ExportPanel->SetExportText(FGrid.ExportTextByGridRowSelect());
    FParts.ExportPanel->SetDefaultFileName();
    UpdateActions();
}

void TExportImportCtl::ActionImportExecute()
{
    const bool on = !FParts.ActionImport->isChecked();
    FParts.ActionImport->setChecked(on);
    if (on)
        FParts.ActionExport->setChecked(false);
    else
        LeaveImport();
    FGrid.GridRowSelectStatus(-1);
    UpdateActions();
}

// Also runs when export is switched on with no import active, so StopImport gets called with
// nothing to stop.
void TExportImportCtl::LeaveImport()
{
    FParts.ActionImport->setChecked(false);
    // Its panel and Stop button go out of sight: a run must not go on unseen.
    FParts.ImportPanel->StopImport();
}

void TExportImportCtl::UpdateActions()
{
    // One row is not enough: 1 disables export, 2 enables it. Disabling does not uncheck the
    // action, so an open export panel stays visible.
    FParts.ActionExport->setEnabled(FGrid.RowCount() > 1);
    const bool exporting = FParts.ActionExport->isChecked();
    const bool importing = FParts.ActionImport->isChecked();
    FParts.ExportPanel->setVisible(exporting);
    if (FParts.ExportSplitter != nullptr)
        FParts.ExportSplitter->setVisible(exporting);
    FParts.ImportPanel->setVisible(importing);
    if (FParts.ParamGroup != nullptr)
        FParts.ParamGroup->setVisible(!importing);
}

void TExportImportCtl::MarksChanged()
{
    // The new text replaces the whole editor content, including changes typed by hand.
    if (FParts.ActionExport->isChecked())
        FParts.ExportPanel->SetExportText(FGrid.ExportTextByGridRowSelect());
}
