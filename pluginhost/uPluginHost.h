#pragma once
// The main window's side of the plug-ins: loads them from the program's folder, makes their
// device-menu entries and quick-action buttons, hands a plug-in window its module and shows it
// modally, forwards every text the module sends to it, and carries out what the window asks:
// send a text to the module ("Str") or write a line to the main log ("Log"), in the colour of
// the outcome it names. A plug-in button works on the module shown or the one ticked module.
// Everything it works on is handed in; it owns only the plug-ins it loaded.

#include "plugins/framework/uPluginIntf.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class ISend;
class QAction;
class QMenu;
class QToolBar;
class TDevice;
class TPluginManager;
class TRichEditCtrl;

class TPluginHost : public QObject, public INotifyReceiver
{
    Q_OBJECT
public:
    explicit TPluginHost(QObject *AParent = nullptr);
    ~TPluginHost() override; // unloads the plug-ins, their services and windows first

    // The device menu that gets one entry per menu service, after its own entries.
    void SetDevMenu(QMenu *AMenu);
    // The quick-action tool bar that gets one button per tool bar service.
    void SetQuickBar(QToolBar *ABar);
    // Instead of a menu and a tool bar: the window's own places for the entries and buttons.
    // The menu adder gets the caption and the object name; the button adder the action.
    void SetMenuEntryAdder(std::function<QAction *(const QString &, const QString &)> AAdder)
    {
        FMenuEntryAdder = std::move(AAdder);
    }
    void SetButtonAdder(std::function<QWidget *(QAction *)> AAdder)
    {
        FButtonAdder = std::move(AAdder);
    }
    // The MAC in the device menu's title line: the module whose menu was opened last.
    void SetMenuMacSource(std::function<QString()> ASource) { FMenuMac = std::move(ASource); }
    void SetLog(TRichEditCtrl *ALog) { FLog = ALog; }
    // The transceiver in use (nullptr: none) and whether it is the serial one. Call again on
    // every change of transport.
    void SetSend(ISend *ASend, bool AbSerial);

    // Loads the plug-ins of AsFolder and makes the device-menu entries; once, at the first
    // showing of the main window.
    void LoadPlugins(const QString &AsFolder);
    // Creates the tool bar buttons once and adjusts their widths; at every read of a device.
    void BuildPluginToolBar();
    // Whether any service is registered under the path (e.g. the serial upgrade).
    static bool HasService(const QString &AsPath);

    // The captions of the device-menu entries and buttons anew, from the plug-ins, which read
    // them in the language the host handed them (SetPluginTexts).
    void RetranslateCaptions();

    void PluginMenuItemClick(QAction *AItem);
    void PluginToolButtonClick(QAction *AButton);
    // The transceiver's raw-text event: every text a module sent, before it is parsed.
    void OnDevRcvStr(TDevice *ADev, const QString &AsStr);
    // OnPluginNotify: a "Dll2Dev/" notification of a plug-in window.
    void Notify(int AId, const TPluginParams &AParams, bool &AFireNext) override;

    // The plug-in window open right now, or nullptr.
    QObject *OpenWindow() const;

Q_SIGNALS:
    // A plug-in's firmware upgrade of the module ended: taken (AbTaken) or failed with
    // AsReason; AsFile is the firmware it sent.
    void upgradeEnded(TDevice *ADev, bool AbTaken, const QString &AsFile, const QString &AsReason);

private:
    void PickService(const QString &AsPath, int AiIndex, TDevice *ADev,
                     const TPluginParams &AParams);
    TDevice *MenuDevice() const;
    TDevice *ButtonDevice(QString &AsWhy) const;

    std::unique_ptr<TPluginManager> FManager;
    QPointer<QMenu> FDevMenu;
    QPointer<QToolBar> FQuickBar;
    std::function<QAction *(const QString &, const QString &)> FMenuEntryAdder;
    std::function<QWidget *(QAction *)> FButtonAdder;
    std::function<QString()> FMenuMac;
    TRichEditCtrl *FLog = nullptr;
    ISend *FSend = nullptr;
    bool FbSerial = false;
    QPointer<QObject> FOpenWindow;
};
