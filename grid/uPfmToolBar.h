#pragma once
// The quick-action bar below the parameter grid: one button per row of the database's quick
// actions, sending its text to every selected module, and the same actions as entries of the
// device menu. Buttons wrap to further rows; plug-ins may add buttons after them.

#include "ui/uCaptionRule.h"

#include <QWidget>
#include <functional>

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
    // At a language change: captions anew, once the bar has been built.
    void RetranslateCaptions(QMenu *ADevMenu);
    // When set, a quick action for several ticked modules goes here (as one job) instead of a
    // plain send to each; false: not taken.
    std::function<bool(const QString &AsText)> SendToMany;
    // Sends the button's text (its hint) to every selected module, asking first before a restart
    // or factory defaults of several; with none selected, sends nothing and logs the hint.
    void PfmButtonClick(QAbstractButton *ASender);
    // A button for a plug-in's action, after the quick actions; the action keeps its handler.
    QToolButton *AddPluginButton(QAction *AAction);

    // The text a quick action sends: its content with "[0D]"/"[0A]" (any case) as CR/LF, or
    // "AT+<name>" and CR when the content is empty.
    static QString PfmContent(const TPfmRow &ARow);

    // Texts that take modules out of work for a while: a restart ("AT+Z") or a return to the
    // factory defaults ("AT+RELD"), on any line of the text. Sent to more than one module at
    // once they are asked for first.
    enum TPfmWeight
    {
        pwPlain,
        pwRestart,
        pwFactory
    };
    static TPfmWeight PfmWeight(const QString &AsContent);
    // Asks first when AsContent restarts or resets more than one module (AiSelected); true: send.
    static bool ConfirmWeighty(QWidget *AParent, const QString &AsContent, int AiSelected);

Q_SIGNALS:
    // A device-menu entry was chosen: the menu's owner sends AsContent to the menu's module.
    void devMenuContentChosen(const QString &AsContent);

private:
    // True when the text may go to the selected modules: asked first for a restart or factory
    // defaults of several modules.
    bool ConfirmForSelected(const QString &AsContent);

    TDmDatabase &FDb;
    TCaptionRule FCaptionRule;
    ISend *FSend = nullptr;
    TRichEditCtrl *FLog = nullptr;
    TFlowLayout *FLayout;
};
