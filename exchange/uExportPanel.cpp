/*
 * Shows the export text in an editor and saves what the editor holds at that moment, so changes
 * made by hand are written too. The owner fills it through SetExportText and SetDefaultFileName;
 * the button and ActionSaveFile both lead to SaveFile. Questions and errors go through two
 * replaceable functions, and Saved reports a written file.
 */
#include "exchange/uExportPanel.h"

#include "exchange/uParamExport.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

TExportPanel::TExportPanel(QWidget *AParent) : QGroupBox(QStringLiteral("导出"), AParent)
{
    setObjectName(QStringLiteral("cxGroupBoxExport"));
    ActionSaveFile = new QAction(QStringLiteral("执行导出"), this);
    ActionSaveFile->setObjectName(QStringLiteral("ActionSaveFile"));
    QFont bold = ActionSaveFile->font();
    bold.setBold(true);
    ActionSaveFile->setFont(bold);

    cxLabel1 = new QLabel(QStringLiteral("指定文件名:"), this);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    cxTextEditExport = new QLineEdit(this);
    cxTextEditExport->setObjectName(QStringLiteral("cxTextEditExport"));
    cxTextEditExport->setFixedWidth(266);
    cxLabel1->setBuddy(cxTextEditExport);
    cxButtonPerformExport = new QToolButton(this);
    cxButtonPerformExport->setObjectName(QStringLiteral("cxButtonPerformExport"));
    // The button takes its text, bold font and enabled state from the action, so changes belong on
    // the action.
    cxButtonPerformExport->setDefaultAction(ActionSaveFile);
    cxButtonPerformExport->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cxRichEditIE = new QPlainTextEdit(this);
    cxRichEditIE->setObjectName(QStringLiteral("cxRichEditIE"));
    cxRichEditIE->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *bar = new QHBoxLayout;
    bar->addWidget(cxLabel1);
    bar->addWidget(cxTextEditExport);
    bar->addWidget(cxButtonPerformExport);
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cxRichEditIE);
    layout->addLayout(bar);
    // Must come after all the object names are set, because each name is copied once.
    for (QWidget *w : std::initializer_list<QWidget *>{this, cxLabel1, cxTextEditExport,
                                                       cxButtonPerformExport, cxRichEditIE})
        w->setAccessibleDescription(w->objectName());

    // Replacements must be callable: SaveFile does not test them, and calling an empty
    // std::function throws.
    AskYesNo = [this](const QString &AsQuestion) {
        return QMessageBox::question(this, windowTitle(), AsQuestion) == QMessageBox::Yes;
    };
    ShowError = [this](const QString &AsMessage) {
        QMessageBox::critical(this, windowTitle(), AsMessage);
    };
    connect(ActionSaveFile, &QAction::triggered, this, [this] { SaveFile(); });
}

void TExportPanel::SetExportText(const QString &AsText)
{
    // Drops the earlier content together with its undo history.
    cxRichEditIE->setPlainText(AsText);
}

// Replaces a name the user typed.
void TExportPanel::SetDefaultFileName()
{
    cxTextEditExport->setText(DefaultExportFileName());
}

// False means either a refused replacement, which shows no message, or a failed write, which does.
// A blank name skips the question and goes to SaveExportFile as it is.
bool TExportPanel::SaveFile()
{
    const QString name = cxTextEditExport->text().trimmed();
    // A relative name is looked up in the current working directory, which is why Saved reports
    // the absolute path.
    if (!name.isEmpty() && QFileInfo::exists(name) &&
        !AskYesNo(QStringLiteral("\"%1\" already exists. Replace it?").arg(name)))
        return false;
    QString error;
    const QStringList lines = TextToLines(cxRichEditIE->toPlainText());
    if (!SaveExportFile(name, lines, &error)) {
        ShowError(error);
        return false;
    }
    // The count is of the lines after splitting the text, the same list that was written.
    Q_EMIT Saved(QFileInfo(name).absoluteFilePath(), static_cast<int>(lines.size()));
    return true;
}
