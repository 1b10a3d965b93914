#pragma once
// The export panel: the export text in an editor, a file name and the save action.

#include <QGroupBox>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

class TExportPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit TExportPanel(QWidget *AParent = nullptr);

    void SetExportText(const QString &AsText);
    void SetDefaultFileName();
    // ActionSaveFile: writes the editor's lines to the named file. Asks before replacing a file;
    // a failure is shown with the file name and the editor keeps its text.
    bool SaveFile();

    // Seams for the questions and messages, answered by tests.
    std::function<bool(const QString &AsQuestion)> AskYesNo;
    std::function<void(const QString &AsMessage)> ShowError;

    QAction *ActionSaveFile;
    QPlainTextEdit *cxRichEditIE;
    QLabel *cxLabel1;
    QLineEdit *cxTextEditExport;
    QToolButton *cxButtonPerformExport;

Q_SIGNALS:
    // After the file was written: its full path, so the user learns where it went.
    void Saved(const QString &AsFilePath, int AiLines);
};
