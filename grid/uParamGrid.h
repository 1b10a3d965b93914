#pragma once
// The parameter grid: the module's row, the category tree and one row per AT command with one
// editor cell per parameter, built from the command database for the shown module. Building it
// reads the module (the query orders of the visible commands are queued); each decided read
// fills and colours its row; editing a cell saves the whole command to every selected module.
// Defined by concern: rows and cells (uParamGrid.cpp), building the rows (uParamGridBuild),
// reading (uParamGridRead), edits and export marks (uParamGridEdit), Tab order (uParamGridFocus).

#include "grid/uGridLook.h"
#include "ui/uCaptionRule.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

class ISend;
class QMenu;
class TDevice;
class TDmDatabase;
struct TCatgRow;
class TCmdRowWidget;
class TGridCell;
class TOdrParam;
class TOrder;
class TPfmToolBar;
class TQueryOrder;
class TRichEditCtrl;
class TSaveOrder;

// The fixed hint when a module is read again before its last read has finished.
inline const QString CWaitAMomentHint = QStringLiteral("Please wait a moment !");

class TParamGrid : public QTreeWidget
{
    Q_OBJECT
public:
    enum TRowKind
    {
        rkNone,
        rkDevs,     // the selected-devices row
        rkDev,      // the shown module's row
        rkCategory, // a category of the database
        rkCommand   // an AT command with its cells
    };

    // ADb and ALog must outlive the grid. An empty ARule means DefaultCaptionRule.
    TParamGrid(TDmDatabase &ADb, TRichEditCtrl *ALog, TCaptionRule ARule = {},
               QWidget *AParent = nullptr);
    ~TParamGrid() override;

    // The current transceiver, null while there is none. A change empties the grid: its cells
    // point into the old transceiver's devices.
    void SetSend(ISend *ASend);
    ISend *Send() const { return FSend; }
    void SetCaptionRule(TCaptionRule ARule);
    // The quick-action bar that QueryDevParams builds (with ADevMenu for its entries) and that
    // RefreshSelectedDevsRow shows only while a module is selected. Either may be null.
    void SetPfmToolBar(TPfmToolBar *ABar, QMenu *ADevMenu);
    // The module the grid shows; null when empty.
    TDevice *ShownDev() const { return FDev; }

    // Builds the grid for ADev and queues the reads of its visible commands; a module whose
    // queue is still busy is left alone with the hint CWaitAMomentHint.
    void QueryDevParams(TDevice *ADev);
    // Rebuilds every row for ADev (null empties the grid; call it before the shown module's
    // registry is cleared or destroyed).
    void BuildParamGrid(TDevice *ADev);
    // Creates or updates the selected-devices row; shows the quick-action bar exactly while a
    // module is selected. Call on every selection change.
    void RefreshSelectedDevsRow();
    // Category, command and cell captions again by the caption rule, at a language change:
    // the rows and their values stay.
    void RetranslateCaptions();
    // When set, an edit for several ticked modules goes here (as one job) instead of a save
    // per module; false: not taken, the saves go out as before.
    std::function<bool(const QString &AsCmd, const QStringList &AFields)> SaveToMany;
    // Queues the reads of the visible commands below a category row.
    void QueryCatgParams(QTreeWidgetItem *ARow);
    // The transceiver's query and save events.
    void OnDevRcvQuery(TDevice *ADev, TQueryOrder *AOrder);
    void OnDevRcvSave(TDevice *ADev, TSaveOrder *AOrder);

    QTreeWidgetItem *GridRowByName(const QString &AsName) const;
    // The values of the row's cells in order; an empty value keeps its place, empty values at
    // the end are left out.
    QStringList GetsParamFieldsByGridRow(QTreeWidgetItem *ARow) const;
    // Those values joined with "," (no quoting).
    QString GetsParamsByGridRow(QTreeWidgetItem *ARow) const;
    // The command word of a command row; empty for any other row or a row without cells.
    QString GetsCmdWordByGridRow(QTreeWidgetItem *ARow) const;
    // Every ancestor of the row is expanded.
    bool GetCmdRowVisiable(QTreeWidgetItem *ARow) const;
    // -1: the normal caption, no pictures; 4 (or 5): the export caption, and the first cell of
    // every command row gets that picture. Every cell becomes editable.
    void GridRowSelectStatus(int AiStatus);

    static QString RowName(const QTreeWidgetItem *ARow);
    static TRowKind RowKind(const QTreeWidgetItem *ARow);
    // The query order a command row shows; null for other rows.
    static TQueryOrder *OrderOfRow(const QTreeWidgetItem *ARow);
    // The editor cells of a command row (made now if the row was never in view).
    QList<TGridCell *> CellsOfRow(QTreeWidgetItem *ARow) const;
    TValueStyle RowValueStyle(QTreeWidgetItem *ARow) const;
    // Command rows in display order (top to bottom, children after their parent).
    QList<QTreeWidgetItem *> CmdRows() const;

    // Export marking: while on, a click on a command row toggles its first cell between
    // "not marked" (4) and "marked" (5).
    bool isExportMode() const { return FbExportMode; }
    void setExportMode(bool AbOn) { FbExportMode = AbOn; }
    // Command rows whose first cell is marked, in display order.
    QList<QTreeWidgetItem *> MarkedRows() const;
    QTreeWidgetItem *LastClickedCatgRow() const { return FLastCatgRow; }
    QTreeWidgetItem *LastClickedCmdRow() const { return FLastCmdRow; }

Q_SIGNALS:
    // A save order was queued (osUnExecuted) or decided: the device list sets the module's
    // picture from it.
    void saveStatusChanged(TDevice *ADev, TSaveOrder *AOrder);
    // The first cell of a command row was marked or unmarked for export.
    void exportMarkToggled(QTreeWidgetItem *ARow, bool AbMarked);
    // The caption the parameter group should carry.
    void paramGroupCaptionChanged(const QString &AsCaption);
    // The grid was built for ADev by a read (plug-in buttons come after the quick actions).
    void paramsGridBuilt(TDevice *ADev);

protected:
    void resizeEvent(QResizeEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    // Tab and Shift+Tab go from cell to cell in display order, through rows not yet in view,
    // and leave the grid after its last (before its first) cell.
    bool focusNextPrevChild(bool ANext) override;

private:
    QTreeWidgetItem *NewRow(QTreeWidgetItem *AParent, const QString &AsName, TRowKind AKind);
    QTreeWidgetItem *AddCmdRow(TQueryOrder *AOrder);
    QString CellCaption(const QString &AsWord, const TOdrParam *AParam) const;
    // The database's help texts hold both languages ("中文 / English"): the one to show.
    QString ParamHint(const QString &AsWord, const TOdrParam *AParam) const;
    QString CatgHint(const TCatgRow &ACatg) const;
    // AsHint, led by the whole caption unless it holds it already.
    static QString WholeCaptionTip(const QString &AsCaption, const QString &AsHint);
    QString HintInLanguage(const QString &AsHint, const QString &AsKey) const;
    // The editors of a command row, made on first need from its order and its stored state.
    TCmdRowWidget *Realise(QTreeWidgetItem *ARow);
    void RealiseVisibleRows();
    // Scrolls to the place kept from before the grid was rebuilt, as far as the rows reach yet.
    void KeepScroll();
    int FirstCellPicture(QTreeWidgetItem *ARow) const;
    void SetFirstCellPicture(QTreeWidgetItem *ARow, int AiPicture);
    void SetRowValueStyle(QTreeWidgetItem *ARow, TValueStyle AStyle);
    // Queues the read of a command row's order: style, status, queue.
    void QueueRowRead(QTreeWidgetItem *ARow, TQueryOrder *AOrder);
    void CellEdited(TGridCell *ACell);
    // Why a save of AFields to AsCmd could not go out as it is (the transport would refuse it
    // at the head of every queue); empty when it can.
    QString WhyNotSendable(const QString &AsCmd, const QStringList &AFields) const;
    // The value the module holds as far as the grid knows: read, or not read (empty), or the
    // database's default before any read.
    QString ModuleValue(QTreeWidgetItem *ARow, const TOdrParam *AParam) const;
    // The row's cells show the module's values again, except a cell being edited.
    void ShowModuleValues(QTreeWidgetItem *ARow);
    // A decided save of the shown module: its values are the module's now, or the module kept
    // its own.
    void SaveDecided(TSaveOrder *AOrder);
    // Another's read of the shown module (a job's read-back) carries the module's values too.
    void TakeOtherRead(QTreeWidgetItem *ARow, const TQueryOrder *AOrder);
    // Drops what is left of ADev's read when its queue holds nothing else.
    void StopRead(TDevice *ADev);
    void CellReleased(TGridCell *ACell);
    void MarkRelease(QTreeWidgetItem *ARow, TGridCell *ACell);
    QTreeWidgetItem *RowOfCell(const TGridCell *ACell) const;
    // Cuts the cells off from the grid before their rows go, so a field that loses the focus
    // then posts nothing.
    void DropOpenEdit();
    // Rows still waiting although their read is no longer queued show that they were not read.
    void MarkRowsNotRead();
    // The values column as a screen reader reads it (keys masked).
    void UpdateRowAccessText(QTreeWidgetItem *ARow);
    // The cell after (before) ACell in display order that Tab can reach; from a null cell, the
    // first one from the current row on. Null when there is none.
    TGridCell *NeighbourCell(TGridCell *ACell, bool ANext);
    // Gives the focus to the first widget outside the grid after (before) it in the tab chain.
    bool LeaveGrid(bool ANext);
    void Enqueue(TDevice *ADev, TOrder *AOrder);
    void KickQueue(TDevice *ADev);
    void LogHint(const QString &AsText);
    void LogWarn(const QString &AsText);
    void LogOk(const QString &AsText);

    TDmDatabase &FDb;
    TRichEditCtrl *FLog;
    TCaptionRule FCaptionRule;
    ISend *FSend = nullptr;
    QPointer<TPfmToolBar> FPfmBar;
    QPointer<QMenu> FDevMenu;
    TDevice *FDev = nullptr;
    QHash<QString, QTreeWidgetItem *> FRows;                // by row name
    QHash<TCmdRowWidget *, QTreeWidgetItem *> FRowOfValues; // command row by its value area
    int FiScrollWanted = -1;            // the place to scroll back to once the rows reach it
    QHash<QString, bool> FExpandChosen; // categories the user expanded or collapsed, by row name
    QTimer FRealiseTimer;
    QTimer FReadEndTimer;
    bool FbBuilding = false;
    bool FbExportMode = false;
    QTreeWidgetItem *FLastCatgRow = nullptr;
    QTreeWidgetItem *FLastCmdRow = nullptr;
    QPointer<TGridCell> FLastCell;
};
