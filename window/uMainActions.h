#pragma once
// The main tool bar and its actions: transport choice, search, serial open/close with its
// settings drop-down, configuration mode, upgrade, debug, export/import and language. Which of
// them show depends on the transport and on the database's feature options.

#include <QObject>
#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;

// Feature switches of the database that decide what the tool bar shows.
struct TToolOptions
{
    bool bUseUdp = false;
    bool bUseUart = false;
    bool bEthFwUp = false;
    bool bFwUp = false;
    bool bMultiLang = false;
    bool bEnCfg = false;
    bool bEntm = false;
};

class TMainActions : public QObject
{
    Q_OBJECT
public:
    TMainActions(QWidget *AParent, QMenu *ASearchMenu, QMenu *ASerialMenu);

    QToolBar *ToolBar() const { return MainTool; }

    QAction *ActionUseUdp;
    QAction *ActionUseUart;
    QAction *ActionSearch;
    QAction *ActionUartOpen;
    QAction *ActionUartClose;
    QAction *ActionEnCfg;
    QAction *ActionUartQuery;
    QAction *ActionEntm;
    QAction *ActionFwUp;
    QAction *ActionUiDebug;
    QAction *ActionExport;
    QAction *ActionImport;
    QAction *ActionLang;
    QMenu *LangMenu() const { return dxBarSubItemLang; }
    // The one button of the serial port; bound to ActionUartOpen or ActionUartClose.
    QToolButton *UartButton() const { return dxBarLargeButtonUart; }

    // Whether a plug-in offers the serial upgrade (decides ActionFwUp in serial operation).
    void setUartFwUpAvailable(std::function<bool()> ACheck)
    {
        FUartFwUpAvailable = std::move(ACheck);
    }

    void ApplyTransportUi(bool AbNetwork, const TToolOptions &AOptions);
    // The update cycle: the serial button follows the port; the serial commands are enabled only
    // while it is open.
    void UpdateUartActions(bool AbPortOpen);
    // Opens the serial settings drop-down below its button.
    void ShowUartMenu();
    // Opens the search settings drop-down below the search button.
    void ShowSearchMenu();

private:
    void ShowUartOpenOrClose();
    QAction *MakeAction(const QString &AsName, const QString &AsCaption, const QString &AsTheme,
                        const QString &AsOwn);

    QWidget *FParent;
    QToolBar *MainTool;
    QMenu *FSearchMenu;
    QMenu *FSerialMenu;
    QMenu *dxBarSubItemLang;
    QToolButton *dxBarLargeButtonUart;
    QAction *FUartButtonEntry = nullptr; // the tool bar entry holding the serial button
    std::function<bool()> FUartFwUpAvailable;
    bool FbSerial = false;
};
