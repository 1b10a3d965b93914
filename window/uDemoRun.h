#pragma once
// Unattended runs of the window for the run script and the start-up benchmark: search, read
// the first module, write a screenshot and quit; or quit as soon as the window is shown.

#include <QObject>
#include <QString>

class TfrmMain;

class TDemoRun : public QObject
{
    Q_OBJECT
public:
    TDemoRun(TfrmMain *AForm, const QString &AsScreenshot);

    // Prints "shown" at the first showing of the window and quits.
    static void QuitWhenShown(TfrmMain *AForm);

private:
    void Start();
    void AfterSearch(int AiTriesLeft);
    void Finish();

    TfrmMain *FForm;
    QString FsScreenshot;
};
