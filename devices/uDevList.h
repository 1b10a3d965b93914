#pragma once
// The device list of network operation: one row per module that answered the search, its
// selection (shown by the row's picture and copied into the device), finding a row, clearing
// the list, and the device menu. A view of the transceiver's registry: rows point to devices,
// the registry owns them.

#include <QGroupBox>
#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>

class ISend;
class QAction;
class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDevice;
class TDevMenu;
class TRichEditCtrl;
class TSaveOrder;
class TSweepBar;

class TDevListPane : public QGroupBox
{
    Q_OBJECT
public:
    // Row pictures.
    enum TRowPicture
    {
        rpNotSelected = 0,
        rpSelected = 1,
        rpSaveFailed = 5
    };
    // Columns.
    enum TColumn
    {
        lcSel,
        lcIp,
        lcName,
        lcMac,
        lcVer,
        lcOprt,
        lcCount
    };

    TDevListPane(std::function<ISend *()> ACurrentSend, std::function<TRichEditCtrl *()> AMainLog,
                 QWidget *AParent = nullptr);

    QTreeWidget *List() const { return cxListViewDevs; }
    TDevMenu *DevMenu() const { return FDevMenu; }
    QLineEdit *FindEdit() const { return cxTextEditPos; }
    QLabel *SelectedDevsHint() const { return cxLabelISelectedDevsHint; }
    QCheckBox *AutoSingle() const { return cxCheckBoxAutoSingle; }
    // The progress of a search by address, in the list's tool bar while one runs.
    TSweepBar *SweepBar() const { return FSweepBar; }

    // The new-device event: the row is appended with the next batch (a search answered by
    // many modules costs one layout pass per batch, not one per row).
    void OnDevFound(TDevice *ADev);
    // A save was queued or decided: the row's picture follows (the grid logs the outcome).
    void OnDevRcvSave(TDevice *ADev, TSaveOrder *AOrder);
    // A listed module got a conflict or another path: its row's picture and tool tip follow.
    void OnDevChanged(TDevice *ADev);
    // Rows still waiting for their batch are listed now.
    void FlushPending();
    // The conflict tool tips again, in the current language.
    void RetranslateRows();
    // The names screen readers speak, in the language of the moment.
    void RetranslateNames();
    // Sizes the fixed columns (picture, IP, MAC, version) to their widest text and caption;
    // again after the captions or the font changed.
    void FitColumns();
    // The width the pane needs to show every column whole beside a vertical scroll bar.
    int FittingWidth() const;

    TDevice *DevOfItem(const QTreeWidgetItem *AItem) const;
    // First row whose device has the same MAC and IP.
    QTreeWidgetItem *ItemOfDev(const TDevice *ADev) const;
    // APos (viewport coordinates) lies on the row.
    bool IsCursorOnItem(const QTreeWidgetItem *AItem, const QPoint &APos) const;
    // The column under x (viewport coordinates), counting the horizontal scroll; 0 before the
    // first column.
    int ColumnAtX(int AiX) const;
    static int ColumnAtX(const QList<int> &AWidths, int AiScrolledX);
    // -1 unchecks every row, 0 inverts every row, 1 checks every row.
    void SetAllChecks(int AiMode);
    bool IsChecked(const QTreeWidgetItem *AItem) const;
    void SetChecked(QTreeWidgetItem *AItem, bool AbChecked);
    int RowPicture(const QTreeWidgetItem *AItem) const;
    // With ARefresh the device's reachability is asked again first (off the UI thread; the
    // answer applies to the next check).
    bool IsDevInSameNet(TDevice *ADev, bool AbRefresh);
    // Rows only (the registry is the owner's to clear).
    void ClearRows();
    // Selects the first row from AiStart on whose texts contain the find text; false if none.
    bool FindFrom(int AiStart);

Q_SIGNALS:
    // Read the device's parameters into the grid.
    void queryRequested(TDevice *ADev);
    // A row's selection changed the registry's selection.
    void selectionChanged();
    // "清空列表": the owner clears grid, rows and registry.
    void clearRequested();
    // The find field's text changed (the debug switch listens).
    void textEdited(const QString &AsText);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void OnItemCheckChanged(QTreeWidgetItem *AItem);
    void SetPicture(QTreeWidgetItem *AItem, int AiPicture);
    void OnListClick(const QPoint &APos);
    // A click on the row, or on its tick column: a read, a tick, or both with auto single.
    void ActOnRow(QTreeWidgetItem *AItem, bool AbTickColumn);
    void OnContextMenu(const QPoint &APos);
    // APos: viewport coordinates where the menu opens.
    void OpenDevMenu(QTreeWidgetItem *AItem, const QPoint &APos);
    // Enter reads the highlighted row, Space ticks it, the menu key or Shift+F10 opens its
    // device menu; true when the key was one of these.
    bool OnListKey(const QKeyEvent *AKey);
    void FindNext();
    // The conflict picture (IP column) and the tool tip that names the conflicts and paths.
    void ShowReach(QTreeWidgetItem *AItem, const TDevice *ADev) const;
    QString ReachToolTip(const TDevice *ADev) const;

    std::function<ISend *()> FCurrentSend;
    std::function<TRichEditCtrl *()> FMainLog;
    QToolBar *RzToolbarOprtDevs;
    QLineEdit *cxTextEditPos;
    QToolButton *cxButtonFindNext;
    QToolButton *cxButtonClearLvDevs;
    QTreeWidget *cxListViewDevs;
    QToolBar *RzToolbar3;
    QToolButton *cxButton8;
    QToolButton *cxButton4;
    QCheckBox *cxCheckBoxAutoSingle;
    QLabel *cxLabelISelectedDevsHint;
    TDevMenu *FDevMenu;
    TSweepBar *FSweepBar;
    QAction *FSweepBarAction;
    QList<TDevice *> FPending;
    QHash<const TDevice *, QTreeWidgetItem *> FItems; // listed rows by device
    bool FbFlushPosted = false;
};
