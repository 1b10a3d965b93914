#pragma once
// The device menu of the device list: a title line with the MAC of the device it was opened
// for, reading, the web page, the Ethernet upgrade, plug-in entries and quick actions. Every
// entry finds its device again by that MAC when it runs, so an entry whose device has gone
// (the list was cleared meanwhile) does nothing.

#include <QObject>
#include <functional>

class ISend;
class QAction;
class QMenu;
class QWidget;
class TDevice;
class TRichEditCtrl;

class TDevMenu : public QObject
{
    Q_OBJECT
public:
    // AMainLog: where a web page that could not be opened is reported (may give null).
    TDevMenu(QWidget *AParent, std::function<ISend *()> ACurrentSend,
             std::function<TRichEditCtrl *()> AMainLog);

    QMenu *Menu() const { return dxBarPopupMenuLv; }
    QString TitleMac() const;
    void setTitleMac(const QString &AsMac);
    // The device of the current registry with the title's MAC; null when there is none.
    TDevice *MenuDevice() const;

    QAction *QueryEntry() const { return dxBarLargeButtonLvQuery; }
    QAction *WebEntry() const { return dxBarLargeButtonLvWeb; }
    // Hidden in network operation; the Ethernet upgrade dialog connects to it.
    QAction *FwUpEntry() const { return dxBarLargeButtonLvFwUp; }

    // A plug-in's entry, placed after the fixed entries and before the quick actions. The
    // caller connects it and reads MenuDevice() when it runs.
    QAction *AddPluginEntry(const QString &AsName, const QString &AsCaption);
    // Quick-action entries ("pmlvItem_<name>") are added by the quick-action bar.

Q_SIGNALS:
    void queryRequested(TDevice *ADev);

private:
    std::function<ISend *()> FCurrentSend;
    std::function<TRichEditCtrl *()> FMainLog;
    QMenu *dxBarPopupMenuLv;
    QAction *dxBarSeparator_PmLvTitle;
    QAction *dxBarLargeButtonLvQuery;
    QAction *dxBarLargeButtonLvWeb;
    QAction *dxBarLargeButtonLvFwUp;
    QAction *FPluginEnd; // separator before the quick actions
};
