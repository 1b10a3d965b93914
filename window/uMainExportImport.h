#pragma once
// Export and import in the window: the two panels placed below and instead of the parameter
// group, the modes over the grid's marks, and the import's sends through the current transport.

#include <QObject>
#include <QPointer>
#include <functional>

class ISend;
class QAction;
class QGroupBox;
class QSplitter;
class TRichEditCtrl;
class TExportImportCtl;
class TExportPanel;
class TImportPanel;
class TParamGrid;

class TMainExportImport : public QObject
{
    Q_OBJECT

public:
    // AParamsGroup sits in a splitter of the window: it is replaced there by a centre holding
    // the group, the export panel below it and the import panel. ALog (null when gone) gets
    // where an export went and how an import ended.
    TMainExportImport(QGroupBox *AParamsGroup, QAction *AExport, QAction *AImport,
                      std::function<ISend *()> ACurrentSend,
                      std::function<QByteArray()> ALegacyCodePage,
                      std::function<TRichEditCtrl *()> ALog);

    // The grid whose rows are exported; null while there is none (export stays disabled).
    void SetGrid(TParamGrid *AGrid);
    TExportPanel *ExportPanel() const { return FExport; }
    TImportPanel *ImportPanel() const { return FImport; }
    TExportImportCtl *Modes() const { return FCtl; }
    // The modules an import was sending to are gone (list cleared, transport changed).
    void StopImport();

protected:
    // Closing the window during an import asks first, then stops the import.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void ImportFinished();

    QPointer<TParamGrid> FGrid;
    TExportPanel *FExport;
    TImportPanel *FImport;
    QSplitter *cxSplitter2;
    TExportImportCtl *FCtl;
    QStringList FsLeftOut; // marked rows whose values were not read from the module
    bool FbQuitAfterImport = false; // the window was closed while the import ran
};
