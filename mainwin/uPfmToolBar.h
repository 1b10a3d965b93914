#pragma once
// The quick-action bar below the parameter grid: one button per row of the database's quick
// actions, sending its text to every selected module, and the same actions as entries of the
// device menu. Buttons wrap to further rows; plug-ins may add buttons after them.

#include "mainwin/uCaptionRule.h"

#include <QWidget>

class ISend;
class QAbstractButton;
class QAction;
class QMenu;
class QToolButton;
class TDmDatabase;
class TFlowLayout;
class TRichEditCtrl;
struct TPfmRow;

class TPfmToolBar : public QWidget
{
    Q_OBJECT
public:
    // ADb must outlive the bar. An empty ARule means DefaultCaptionRule.
    explicit TPfmToolBar(TDmDatabase &ADb, TCaptionRule ARule = {}, QWidget *AParent = nullptr);

    // The current transceiver, null while there is none.
    void SetSend(ISend *ASend) { FSend = ASend; }
    // The log that gets the no-selection hint; may be null.
    void SetLog(TRichEditCtrl *ALog) { FLog = ALog; }
    void SetCaptionRule(TCaptionRule ARule);

    // Creates the buttons and, in ADevMenu (may be null), the entries that do not exist yet, and
    // captions all of them anew.
    void BuildPfmToolBar(QMenu *ADevMenu);
    // Sends the button's text (its hint) to every selected module; with none selected, sends
    // nothing and logs the no-selection hint.
    void PfmButtonClick(QAbstractButton *ASender);
    // A button for a plug-in's action, after the quick actions; the action keeps its handler.
    QToolButton *AddPluginButton(QAction *AAction);

    // The text a quick action sends: its content with "[0D]"/"[0A]" (any case) as CR/LF, or
    // "AT+<name>" and CR when the content is empty.
    static QString PfmContent(const TPfmRow &ARow);

Q_SIGNALS:
    // A device-menu entry was chosen: the menu's owner sends AsContent to the menu's module.
    void devMenuContentChosen(const QString &AsContent);

private:
    TDmDatabase &FDb;
    TCaptionRule FCaptionRule;
    ISend *FSend = nullptr;
    TRichEditCtrl *FLog = nullptr;
    TFlowLayout *FLayout;
};
