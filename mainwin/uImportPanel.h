#pragma once
// The import panel: a file box listing the ".txt" files of the working folder, the lines of
// the chosen file in an editor, and the run that sends them to every selected module.

#include "mainwin/uParamImport.h"

#include <QComboBox>
#include <QGroupBox>
#include <functional>

class QAction;
class QLabel;
class QPlainTextEdit;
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
    // A name of an existing file replaces the editor's lines with the file's.
    void FileTextChanged(const QString &AsText);
    // ActionLoadFile: every line of the editor, empty ones too, at the send interval.
    bool LoadFile();
    QStringList EditorLines() const;
    TImportRunner &Runner() { return FRunner; }

    // The code page of a file that is neither UTF-16 nor UTF-8 (the interface language's).
    std::function<QByteArray()> LegacyCodePage;
    std::function<int()> IntervalMs; // default GSendIntervalMs
    std::function<void(const QString &AsMessage)> ShowError;

    QAction *ActionLoadFile;
    QAction *ActionStopImport;
    QLabel *cxLabel2;
    TFileComboBox *cxComboBoxImport;
    QToolButton *cxButtonPerformImport;
    QToolButton *cxButtonStopImport;
    QLabel *cxLabelImportProgress;
    QPlainTextEdit *cxRichEditImport;

private:
    void ShowProgress(int AiLine, int AiCount);
    void ShowRunning(bool AbRunning);

    TImportRunner FRunner;
};
