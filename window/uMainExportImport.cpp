/*
 * Puts the parameter group, the export panel and the import panel into a new centre widget and
 * connects them by callbacks. An export runs from the marked grid rows through the hooks to text;
 * an import runs from its panel line by line to whatever transceiver is current at that moment.
 * The grid arrives later through SetGrid and may vanish, so each hook checks for it. Closing the
 * window during an import passes through eventFilter, which leaves a flag for ImportFinished to
 * end the program.
 */
#include "window/uMainExportImport.h"

#include "exchange/uExportImportCtl.h"
#include "exchange/uExportPanel.h"
#include "exchange/uImportPanel.h"
#include "exchange/uParamExport.h"
#include "grid/uParamGrid.h"
#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "transport/uSendIntf.h"
#include "ui/uDialogs.h"
#include "ui/uExImResStr.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QSplitter>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {
constexpr int CExportHeight = 234;
constexpr int CImportHeight = 98;

// Only Yes counts as consent; any other result is a no.
bool AskYesNo(QWidget *AParent, const QString &AsTitle, const QString &AsQuestion)
{
    return TDialogs::Message(AParent, QMessageBox::Question, AsTitle, AsQuestion,
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
} // namespace

TMainExportImport::TMainExportImport(QGroupBox *AParamsGroup, QAction *AExport, QAction *AImport,
                                     std::function<ISend *()> ACurrentSend,
                                     std::function<QByteArray()> ALegacyCodePage,
                                     std::function<TRichEditCtrl *()> ALog)
    : QObject(AParamsGroup)
{
    // The index is needed before the exchange: replaceWidget takes the group out of the outer
    // splitter and leaves it without a parent until cxSplitter2 adopts it below.
    auto *outer = qobject_cast<QSplitter *>(AParamsGroup->parentWidget());
    const int index = outer != nullptr ? outer->indexOf(AParamsGroup) : -1;
    auto *centre = new QWidget;
    centre->setObjectName(QStringLiteral("pnlCentre"));
    if (outer != nullptr)
        outer->replaceWidget(index, centre);
    cxSplitter2 = new QSplitter(Qt::Vertical, centre);
    cxSplitter2->setObjectName(QStringLiteral("cxSplitter2"));
    cxSplitter2->setChildrenCollapsible(false);
    FExport = new TExportPanel(cxSplitter2);
    // Asked at every line: the transport may change while the import waits. A closed port or
    // no transport reaches nobody.
    const auto receivers = [ACurrentSend] {
        // Zero stands for no transport, a closed port and no selected device alike; the import
        // needs no further distinction.
        ISend *send = ACurrentSend();
        return send != nullptr && send->GetIsActive() ? send->GetDevices().SelectedCount() : 0;
    };
    FImport = new TImportPanel(
        [ACurrentSend, receivers](const QString &AsText) {
            const int count = receivers();
            if (count == 0)
                return 0;
            // A line the wire cannot carry is refused (the transport logs why): it reached nobody.
            const bool bRefused = !ACurrentSend()->UnsendableIn(AsText).isEmpty();
            // Sent even when refused, since the transport's log entry comes from this call. With
            // three devices selected, a good line returns 3 and a refused one 0.
            ACurrentSend()->SendStrToDevs(AsText);
            return bRefused ? 0 : count;
        },
        {}, centre);
    FImport->SelectedCount = receivers;
    cxSplitter2->addWidget(AParamsGroup);
    // As a child of the splitter the panel already sits in it, ahead of the group. Adding it again
    // moves it to the end, which makes the group index 0 for the stretch factor and the sizes.
    cxSplitter2->addWidget(FExport);
    // Extra height goes to the group; the export panel keeps its own.
    cxSplitter2->setStretchFactor(0, 1);
    cxSplitter2->setSizes({600, CExportHeight});
    FImport->setMinimumHeight(CImportHeight);
    auto *layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxSplitter2, 1);
    layout->addWidget(FImport, 1);

    FImport->LegacyCodePage = std::move(ALegacyCodePage);
    // Valid only now that the group hangs in the window again: between replaceWidget and
    // addWidget, window() would have returned the group itself.
    QWidget *window = AParamsGroup->window();
    FExport->AskYesNo = [window](const QString &AsQuestion) {
        return AskYesNo(window, QStringLiteral("Export"), AsQuestion);
    };
    FExport->ShowError = [window](const QString &AsText) { TDialogs::Error(window, AsText); };
    FImport->ShowError = FExport->ShowError;
    FImport->AskYesNo = [window](const QString &AsQuestion) {
        return AskYesNo(window, QStringLiteral("Import"), AsQuestion);
    };
    FImport->Report = [ALog](const QString &AsText, bool AbOk) {
        if (TRichEditCtrl *log = ALog())
            AbOk ? log->AddOk(AsText) : log->AddWarn(AsText);
    };
    // FsLeftOut still holds what the last ExportTextByGridRowSelect skipped, so the warning
    // belongs to the text built last.
    connect(FExport, &TExportPanel::Saved, this, [this, ALog](const QString &AsPath, int AiLines) {
        TRichEditCtrl *log = ALog();
        if (log == nullptr)
            return;
        // The path goes in last, so a "%1" in a file name is not taken for a placeholder.
        log->AddOk(GetResStr(resExportedTo).arg(AiLines).arg(AsPath));
        if (!FsLeftOut.isEmpty())
            log->AddWarn(GetResStr(resExportLeftOut).arg(FsLeftOut.join(QStringLiteral(", "))));
    });
    window->installEventFilter(this);
    connect(&FImport->Runner(), &TImportRunner::Finished, this, &TMainExportImport::ImportFinished);

    TExportGridHooks hooks;
    // The iterator visits every level of the tree, so child rows count as well as top-level ones.
    hooks.RowCount = [this] {
        int count = 0;
        if (FGrid)
            for (QTreeWidgetItemIterator it(FGrid); *it; ++it)
                ++count;
        return count;
    };
    hooks.GridRowSelectStatus = [this](int AiStatus) {
        if (!FGrid)
            return;
        // Status -1 ends the export mode; any other value turns it on before the rows are marked.
        FGrid->setExportMode(AiStatus != -1);
        FGrid->GridRowSelectStatus(AiStatus);
    };
    hooks.ExportTextByGridRowSelect = [this] {
        std::vector<TExportRow> rows;
        // Emptied at each build, or names from an earlier export would be reported again.
        FsLeftOut.clear();
        if (FGrid)
            for (QTreeWidgetItem *row : FGrid->MarkedRows()) {
                // A row without a command word is skipped silently; it does not enter FsLeftOut.
                const QString word = FGrid->GetsCmdWordByGridRow(row);
                if (word.isEmpty())
                    continue;
                // A row still waiting, failed or never read holds no value of the module's:
                // exporting it would write a setting the module never had.
                if (FGrid->RowValueStyle(row) != TValueStyle::Default) {
                    FsLeftOut << word;
                    continue;
                }
                rows.push_back({word, {FGrid->GetsParamsByGridRow(row)}});
            }
        return ExportText(rows);
    };
    FCtl = new TExportImportCtl({AExport, AImport, FExport, nullptr, FImport, cxSplitter2},
                                std::move(hooks), this);
}

void TMainExportImport::SetGrid(TParamGrid *AGrid)
{
    // Without this the former grid's marks would still reach the controller, and setting the same
    // grid twice would signal each mark twice. A destroyed grid reads as null here and has lost
    // its connections already.
    if (FGrid)
        disconnect(FGrid, nullptr, FCtl, nullptr);
    FGrid = AGrid;
    if (FGrid)
        connect(FGrid, &TParamGrid::exportMarkToggled, FCtl, &TExportImportCtl::MarksChanged);
}

void TMainExportImport::StopImport()
{
    FImport->StopImport();
}

bool TMainExportImport::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() != QEvent::Close || !FImport->Runner().IsRunning())
        return QObject::eventFilter(AWatched, AEvent);
    // Quitting closes the windows once more, the one already closed among them: ask only the
    // user's own close of the shown window.
    auto *window = qobject_cast<QWidget *>(AWatched);
    // A window no longer visible is not asked about; the import just stops and the close goes on.
    if (window == nullptr || !window->isVisible()) {
        FImport->StopImport();
        return QObject::eventFilter(AWatched, AEvent);
    }
    const TImportTally &tally = FImport->Runner().Tally();
    const QString question = GetResStr(resImportCloseAsk).arg(tally.iDone).arg(tally.iCount);
    if (!AskYesNo(window, QStringLiteral("Import"), question)) {
        // Both are needed: ignore keeps the window open, and true keeps the event from the
        // window's own handler, which could accept it again.
        AEvent->ignore();
        return true;
    }
    FImport->StopImport();
    FbQuitAfterImport = true;
    return QObject::eventFilter(AWatched, AEvent);
}

void TMainExportImport::ImportFinished()
{
    // The exchange comes first in the condition, so the flag is cleared even when quitting is
    // switched off; one confirmed close can end the program once at most. An import that ends
    // without such a close returns here.
    if (!std::exchange(FbQuitAfterImport, false) || !QGuiApplication::quitOnLastWindowClosed())
        return;
    // The close came while the import's wait ran an event loop of its own, and the toolkit does
    // not end a program from inside one: end it here, as it would have, once no window is left.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->parentWidget() == nullptr && w->testAttribute(Qt::WA_QuitOnClose))
            return;
    // Reached only if no visible, parentless window with WA_QuitOnClose is left; a second open
    // main window, for example, keeps the program running.
    QCoreApplication::quit();
}
