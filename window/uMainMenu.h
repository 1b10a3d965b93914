#pragma once
// The window's menu bar: File, Device, View, Language and Help hold the tool bar's actions (the
// same QAction objects, so visibility and enabled state follow the tool bar), plus what the
// keyboard needs beyond them: the find field (Ctrl+F), the search and serial drop-downs, the
// jobs pane, quitting and a short help text. Search is F5.

#include <QObject>

class QAction;
class QLineEdit;
class QMainWindow;
class QMenu;
class TMainActions;

class TMainMenu : public QObject
{
    Q_OBJECT
public:
    // AJobs: the action that shows the jobs pane (may be null); AFind: the device list's find
    // field.
    TMainMenu(QMainWindow *AWindow, TMainActions *AActions, QAction *AJobs, QLineEdit *AFind);

    void RetranslateUi();

    QAction *ActionFind;
    QAction *ActionSearchSettings;
    QAction *ActionSerialSettings;
    QAction *ActionQuit;
    QAction *ActionAbout;

private:
    QAction *MakeAction(const char *AsName);
    void ShowAbout();

    QMainWindow *FWindow;
    TMainActions *FActions;
    QMenu *FFile;
    QMenu *FDevice;
    QMenu *FView;
    QMenu *FLanguage;
    QMenu *FHelp;
};
