#pragma once
// The import panel: a file box listing the ".txt" files of the working folder, the lines of
// the chosen file in an editor, and the run that sends them to every selected module.

#include "exchange/uImportFileRead.h"
#include "exchange/uParamImport.h"
#include "jobs/uJobRecord.h"
#include "jobs/uSettingsFile.h"

#include <QComboBox>
#include <QGroupBox>
#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QTreeWidget;
class QPlainTextEdit;
class QTimer;
class QToolButton;

// A file box that refills its list when pressed, before the list opens.
class TFileComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

Q_SIGNALS:
    void Pressed();

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
};

class TImportPanel : public QGroupBox
{
    Q_OBJECT

public:
    // ASend sends a text to every selected module (SendStrToDevs of the current transport).
    explicit TImportPanel(TImportRunner::TSendFn ASend, TImportRunner::TWaitFn AWait = {},
                          QWidget *AParent = nullptr);

    void RefillFiles();
    // A name of an existing file starts reading it in the background (asking first when it is
    // large); its lines replace the editor's when read. A file that is not text is refused.
    void FileTextChanged(const QString &AsText);
    // ActionLoadFile: every line of the editor, empty ones too, at the send interval. Refused,
    // with the no-selection hint, while no module would receive the lines. The end is reported
    // with true counts.
    bool LoadFile();
    // Stops a run, and a read going on (the editor is then left empty, never half filled).
    void StopImport();
    // A file is being read or put into the editor.
    bool IsLoading() const;
    QStringList EditorLines() const;
    TImportRunner &Runner() { return FRunner; }
    TImportFileReader &Reader() { return FReader; }

    // The code page of the interface language, the first guess for a file that is neither
    // UTF-16 nor UTF-8.
    std::function<QByteArray()> LegacyCodePage;
    std::function<int()> IntervalMs; // default GSendIntervalMs
    // How many modules a line would go to now; default: do not check.
    std::function<int()> SelectedCount;
    std::function<void(const QString &AsMessage)> ShowError;
    std::function<bool(const QString &AsQuestion)> AskYesNo;
    // A line for the log: the refusal and the outcome of a run (AbOk: all lines went out).
    std::function<void(const QString &AsText, bool AbOk)> Report;
    // When set, an editor holding settings (one AT+CMD=VALUES per command) imports as a job:
    // the first "Execute import" compares (AbCompareOnly), ShowComparison fills the difference
    // table, and the next one on the same text applies. False when the job could not start.
    std::function<bool(const std::vector<TJobSetting> &ASettings, bool AbCompareOnly)>
        RunSettingsJob;
    // The comparison's records: per module the commands whose values differ.
    void ShowComparison(const std::vector<TJobRecord> &ARecords);
    // How the import's job ended, in one line.
    void ShowApplied(std::function<QString()> ASummary);
    // The comparison no longer holds (the modules changed).
    void ForgetComparison();
    bool SendAll() const;
    bool BackUpFirst() const;
    void RetranslateCaptions();

    QAction *ActionLoadFile;
    QAction *ActionStopImport;
    QLabel *cxLabel2;
    TFileComboBox *cxComboBoxImport;
    QToolButton *cxButtonPerformImport;
    QToolButton *cxButtonStopImport;
    QLabel *cxLabelImportProgress;
    QPlainTextEdit *cxRichEditImport;
    QCheckBox *chkImportSendAll;
    QCheckBox *chkImportBackup;
    QTreeWidget *tvImportDiff;

private:
    void ShowProgress(int AiLine, int AiCount);
    void ShowRunning(bool AbRunning);
    void FileRead(const TImportFileData &AData);
    void FillSlice();
    void StopFill();
    void ShowLoading(bool AbLoading);
    // The status line as a text made in the language of the moment: a language switch redraws
    // it. An empty function clears the line.
    void SetStatus(std::function<QString()> AText);

    TImportRunner FRunner;
    TImportFileReader FReader;
    QTimer *FFillTimer;
    QStringList FFillLines; // a read file's lines still to go into the editor
    qsizetype FiFilled = 0;
    std::function<QString()> FFilled; // the status once all are in
    std::function<QString()> FStatus;
    QString FsComparing; // the editor's text while it is compared
    QString FsCompared;  // the text the difference table shows
};
