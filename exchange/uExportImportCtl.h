#pragma once
// The three modes of the centre (none, export, import) over the two check actions, the grid's
// marks and the two panels.

#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QWidget;
class TExportPanel;
class TImportPanel;

// What the mode needs of the parameter grid.
struct TExportGridHooks
{
    std::function<int()> RowCount;
    std::function<void(int AiStatus)> GridRowSelectStatus; // 4: marks on, -1: marks off
    std::function<QString()> ExportTextByGridRowSelect;
};

struct TExportImportParts
{
    QAction *ActionExport = nullptr;
    QAction *ActionImport = nullptr;
    TExportPanel *ExportPanel = nullptr;
    QWidget *ExportSplitter = nullptr; // may be null
    TImportPanel *ImportPanel = nullptr;
    QWidget *ParamGroup = nullptr;
};

class TExportImportCtl : public QObject
{
    Q_OBJECT

public:
    TExportImportCtl(const TExportImportParts &AParts, TExportGridHooks AGrid,
                     QObject *AParent = nullptr);

    void ActionExportExecute();
    void ActionImportExecute();
    // Enables export after a read and shows the panels of the mode.
    void UpdateActions();
    // The grid calls this after a mark flipped: the editor gets the new export text.
    void MarksChanged();

private:
    void LeaveImport();

    TExportImportParts FParts;
    TExportGridHooks FGrid;
};
