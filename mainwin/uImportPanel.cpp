/*
 * Loads a text file into an editor and sends the editor's lines one run at a time. Pressing the
 * file box refills its list, a changed name loads that file, and LoadFile hands the editor's
 * current lines, edits included, to the runner. The runner reports back through ShowProgress and
 * is stopped by its own slot. The function members get defaults in the constructor and are called
 * at the moment of use, so an owner can replace them afterwards.
 */
#include "mainwin/uImportPanel.h"

#include "base/uGlobals.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The button follows its action's text, font and enabled state, so ShowRunning only has to switch
// the actions.
QToolButton *ActionButton(QAction *AAction, const QString &AsName, QWidget *AParent)
{
    auto *button = new QToolButton(AParent);
    button->setObjectName(AsName);
    button->setDefaultAction(AAction);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

void TFileComboBox::mousePressEvent(QMouseEvent *AEvent)
{
    // Emitted before the base class handles the press, because that opens the list; the directly
    // connected RefillFiles has then already run.
    Q_EMIT Pressed();
    QComboBox::mousePressEvent(AEvent);
}

TImportPanel::TImportPanel(TImportRunner::TSendFn ASend, TImportRunner::TWaitFn AWait,
                           QWidget *AParent)
    : QGroupBox(QStringLiteral("导入"), AParent), FRunner(std::move(ASend), std::move(AWait))
{
    setObjectName(QStringLiteral("cxGroupBoxImport"));
    ActionLoadFile = new QAction(QStringLiteral("执行导入"), this);
    ActionLoadFile->setObjectName(QStringLiteral("ActionLoadFile"));
    QFont bold = ActionLoadFile->font();
    bold.setBold(true);
    ActionLoadFile->setFont(bold);
    ActionStopImport = new QAction(QStringLiteral("Stop"), this);
    ActionStopImport->setObjectName(QStringLiteral("ActionStopImport"));
    ActionStopImport->setEnabled(false);

    cxLabel2 = new QLabel(QStringLiteral("选择导入文件:"), this);
    cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    cxComboBoxImport = new TFileComboBox(this);
    cxComboBoxImport->setObjectName(QStringLiteral("cxComboBoxImport"));
    cxComboBoxImport->setEditable(true);
    // Pressing Enter in the edit field must not add the typed name to the list, which holds only
    // what ImportFileList returned.
    cxComboBoxImport->setInsertPolicy(QComboBox::NoInsert);
    cxComboBoxImport->setFixedWidth(266);
    cxLabel2->setBuddy(cxComboBoxImport);
    cxButtonPerformImport =
        ActionButton(ActionLoadFile, QStringLiteral("cxButtonPerformImport"), this);
    cxButtonStopImport = ActionButton(ActionStopImport, QStringLiteral("cxButtonStopImport"), this);
    cxLabelImportProgress = new QLabel(this);
    cxLabelImportProgress->setObjectName(QStringLiteral("cxLabelImportProgress"));
    cxRichEditImport = new QPlainTextEdit(this);
    cxRichEditImport->setObjectName(QStringLiteral("cxRichEditImport"));
    cxRichEditImport->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *bar = new QHBoxLayout;
    bar->addWidget(cxLabel2);
    bar->addWidget(cxComboBoxImport);
    bar->addWidget(cxButtonPerformImport);
    bar->addWidget(cxButtonStopImport);
    bar->addWidget(cxLabelImportProgress);
    bar->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(cxRichEditImport);
    // Repeats each object name as the accessible description, where accessibility clients can read
    // it.
    for (QWidget *w : std::initializer_list<QWidget *>{this, cxLabel2, cxComboBoxImport,
                                                       cxButtonPerformImport, cxButtonStopImport,
                                                       cxLabelImportProgress, cxRichEditImport})
        w->setAccessibleDescription(w->objectName());

    LegacyCodePage = [] { return QByteArray("windows-1252"); };
    IntervalMs = [] { return GSendIntervalMs; };
    ShowError = [this](const QString &AsMessage) {
        QMessageBox::critical(this, windowTitle(), AsMessage);
    };
    connect(cxComboBoxImport, &TFileComboBox::Pressed, this, &TImportPanel::RefillFiles);
    connect(cxComboBoxImport, &QComboBox::currentTextChanged, this, &TImportPanel::FileTextChanged);
    connect(ActionLoadFile, &QAction::triggered, this, [this] { LoadFile(); });
    connect(ActionStopImport, &QAction::triggered, &FRunner, &TImportRunner::Stop);
    connect(&FRunner, &TImportRunner::Progress, this, &TImportPanel::ShowProgress);
}

void TImportPanel::RefillFiles()
{
    // Clearing and filling the box changes its text. Without the blocker each change would reach
    // FileTextChanged, which could load a listed file over lines edited by hand.
    const QSignalBlocker blocker(cxComboBoxImport);
    const QString text = cxComboBoxImport->currentText();
    cxComboBoxImport->clear();
    cxComboBoxImport->addItems(ImportFileList(QDir::currentPath()));
    // Puts back the name that clear() and addItems() displaced, still under the blocker, so the
    // file is not read again.
    cxComboBoxImport->setEditText(text);
}

void TImportPanel::FileTextChanged(const QString &AsText)
{
    // Runs on every keystroke in the box, so a half-typed name is passed over without a message. A
    // relative name is looked up in the working folder.
    const QString name = AsText.trimmed();
    if (name.isEmpty() || !QFileInfo(name).isFile())
        return;
    QStringList lines;
    QString error;
    // On a read error the editor keeps its previous lines.
    if (!ReadImportFile(name, LegacyCodePage(), &lines, &error)) {
        ShowError(error);
        return;
    }
    cxRichEditImport->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TImportPanel::EditorLines() const
{
    const QString text = cxRichEditImport->toPlainText();
    // Splitting an empty text would give one empty line; the test makes an empty editor mean no
    // lines, so LoadFile refuses it. A text "a\n" still gives two lines, "a" and an empty one.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

bool TImportPanel::LoadFile()
{
    // The lines are copied before the run starts, so typing in the editor meanwhile does not
    // change what is sent. The result is false when there is nothing to send or a run is under
    // way, and true once Run has returned, also after Stop.
    const QStringList lines = EditorLines();
    if (lines.isEmpty() || FRunner.IsRunning())
        return false;
    ShowRunning(true);
    FRunner.Run(lines, IntervalMs());
    ShowRunning(false);
    return true;
}

void TImportPanel::ShowProgress(int AiLine, int AiCount)
{
    cxLabelImportProgress->setText(QStringLiteral("line %1 of %2").arg(AiLine).arg(AiCount));
}

void TImportPanel::ShowRunning(bool AbRunning)
{
    ActionLoadFile->setEnabled(!AbRunning);
    ActionStopImport->setEnabled(AbRunning);
    // Cleared only at the start, so the last progress text stays readable after the run.
    if (AbRunning)
        cxLabelImportProgress->clear();
}
