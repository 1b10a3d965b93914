/*
 * Takes an import file from the file box into an editor and from there to the selected modules. A
 * chosen name starts a background read; the lines it returns go into the editor slice by slice on
 * a timer. Executing the import then takes one of two ways: text that parses as settings is handed
 * to a job, first to compare and then to apply, and other text is sent line by line by the runner.
 * Loading and sending exclude each other, and the enabled state of the two actions follows them.
 */
#include "exchange/uImportPanel.h"

#include "base/uGlobals.h"
#include "jobs/uJobValues.h"
#include "ui/uExImResStr.h"
#include "ui/uGridResStr.h"
#include "ui/uJobsResStr.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A file of AT commands is a few kB; one this large is most likely the wrong file.
constexpr qint64 CAskAboveBytes = 1 << 20;
// Lines put into the editor per turn of the event loop: a text document grows by about 10 ms
// per thousand lines, so a large file fills in steps and the window stays responsive.
constexpr qsizetype CFillLines = 2000;

// The button takes its text and enabled state from the action, so the panel switches the actions
// only and the buttons follow.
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
    // Emitted before the base class handles the press, because that opens the list: the directly
    // connected RefillFiles has then already put the current files in.
    Q_EMIT Pressed();
    QComboBox::mousePressEvent(AEvent);
}

// Builds the widgets, then gives the hooks defaults that an owner can replace afterwards.
// SelectedCount and RunSettingsJob stay empty, and LoadFile tests for that: without them it
// neither checks the selection nor tries a settings job.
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
    cxComboBoxImport->setInsertPolicy(QComboBox::NoInsert);
    cxComboBoxImport->setMinimumWidth(266);
    cxLabel2->setBuddy(cxComboBoxImport);
    cxButtonPerformImport =
        ActionButton(ActionLoadFile, QStringLiteral("cxButtonPerformImport"), this);
    cxButtonStopImport = ActionButton(ActionStopImport, QStringLiteral("cxButtonStopImport"), this);
    cxLabelImportProgress = new QLabel(this);
    cxLabelImportProgress->setObjectName(QStringLiteral("cxLabelImportProgress"));
    cxRichEditImport = new QPlainTextEdit(this);
    cxRichEditImport->setObjectName(QStringLiteral("cxRichEditImport"));
    cxRichEditImport->setLineWrapMode(QPlainTextEdit::NoWrap);

    chkImportSendAll = new QCheckBox(this);
    chkImportSendAll->setObjectName(QStringLiteral("chkImportSendAll"));
    chkImportBackup = new QCheckBox(this);
    chkImportBackup->setObjectName(QStringLiteral("chkImportBackup"));
    chkImportBackup->setChecked(true);
    tvImportDiff = new QTreeWidget(this);
    tvImportDiff->setObjectName(QStringLiteral("tvImportDiff"));
    tvImportDiff->setColumnCount(4);
    tvImportDiff->setRootIsDecorated(false);
    // The panel is narrow: every column gets its share (cut texts carry tool tips) rather than
    // the new value falling off the right edge.
    tvImportDiff->header()->setSectionResizeMode(QHeaderView::Stretch);
    tvImportDiff->hide();

    // Two rows, so that the panel never needs more width than the file row: the options and
    // the outcome below it (the outcome wraps rather than widening the window's middle).
    auto *bar = new QHBoxLayout;
    bar->addWidget(cxLabel2);
    bar->addWidget(cxComboBoxImport, 1);
    bar->addWidget(cxButtonPerformImport);
    bar->addWidget(cxButtonStopImport);
    auto *options = new QHBoxLayout;
    options->addWidget(chkImportSendAll);
    options->addWidget(chkImportBackup);
    cxLabelImportProgress->setWordWrap(true);
    options->addWidget(cxLabelImportProgress, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(options);
    auto *texts = new QHBoxLayout;
    texts->addWidget(cxRichEditImport, 1);
    texts->addWidget(tvImportDiff, 1);
    layout->addLayout(texts);
    // Has to follow the setObjectName calls, as the description is a copy of the name at this
    // moment.
    for (QWidget *w : std::initializer_list<QWidget *>{
             this, cxLabel2, cxComboBoxImport, cxButtonPerformImport, cxButtonStopImport,
             cxLabelImportProgress, cxRichEditImport, chkImportSendAll, chkImportBackup,
             tvImportDiff})
        w->setAccessibleDescription(w->objectName());
    // A comparison holds for the text compared only.
    connect(cxRichEditImport, &QPlainTextEdit::textChanged, this, [this] {
        // The empty check comes first, so that typing costs no copy of the whole text while no
        // comparison is shown.
        if (!FsCompared.isEmpty() && cxRichEditImport->toPlainText() != FsCompared)
            ForgetComparison();
    });
    // Needs the check boxes and the difference table to exist, as it writes their captions.
    RetranslateCaptions();

    LegacyCodePage = [] { return QByteArray("windows-1252"); };
    IntervalMs = [] { return GSendIntervalMs; };
    ShowError = [this](const QString &AsMessage) {
        QMessageBox::critical(this, windowTitle(), AsMessage);
    };
    AskYesNo = [this](const QString &AsQuestion) {
        return QMessageBox::question(this, windowTitle(), AsQuestion) == QMessageBox::Yes;
    };
    Report = [](const QString &, bool) {};
    connect(cxComboBoxImport, &TFileComboBox::Pressed, this, &TImportPanel::RefillFiles);
    connect(cxComboBoxImport, &QComboBox::currentTextChanged, this, &TImportPanel::FileTextChanged);
    connect(ActionLoadFile, &QAction::triggered, this, [this] { LoadFile(); });
    connect(ActionStopImport, &QAction::triggered, this, &TImportPanel::StopImport);
    connect(&FRunner, &TImportRunner::Progress, this, &TImportPanel::ShowProgress);
    connect(&FReader, &TImportFileReader::Progress, this, [this](qint64 AiRead, qint64 AiTotal) {
        // 300 of 1200 bytes give 25; a total of 0 counts as 100 instead of dividing by zero.
        const qint64 percent = AiTotal > 0 ? AiRead * 100 / AiTotal : 100;
        SetStatus([percent] { return GetResStr(resImportReading).arg(percent); });
    });
    connect(&FReader, &TImportFileReader::Finished, this, &TImportPanel::FileRead);
    FFillTimer = new QTimer(this);
    // Zero interval: the timer fires once per turn of the event loop, so clicks and repaints get
    // their turn between two slices.
    FFillTimer->setInterval(0);
    connect(FFillTimer, &QTimer::timeout, this, &TImportPanel::FillSlice);
}

void TImportPanel::RefillFiles()
{
    // Clearing and refilling change the current text; unblocked, that would reach FileTextChanged
    // and could load a file nobody chose. The text typed so far is put back under the same block.
    const QSignalBlocker blocker(cxComboBoxImport);
    const QString text = cxComboBoxImport->currentText();
    cxComboBoxImport->clear();
    cxComboBoxImport->addItems(ImportFileList(QDir::currentPath()));
    cxComboBoxImport->setEditText(text);
}

// Runs for each change of the text, typed letters included, so a name that is not yet an existing
// file is passed over silently. During a run nothing is loaded, which keeps the editor's text the
// one being sent.
void TImportPanel::FileTextChanged(const QString &AsText)
{
    const QString name = AsText.trimmed();
    const QFileInfo info(name);
    if (name.isEmpty() || !info.isFile() || FRunner.IsRunning())
        return;
    // The size is shown in units of 1 << 20 bytes with one decimal: 1572864 bytes ask with "1.5".
    // A file of exactly 1 << 20 bytes is read without asking.
    if (info.size() > CAskAboveBytes &&
        !AskYesNo(GetResStr(resImportLargeFile)
                      .arg(name)
                      .arg(double(info.size()) / (1 << 20), 0, 'f', 1)))
        return;
    // Ends the fill of an earlier file first; its timer would otherwise go on adding old lines
    // while the new file is read.
    StopFill();
    ShowLoading(true);
    SetStatus([] { return GetResStr(resImportReading).arg(0); });
    FReader.Start(name, LegacyCodePage());
}

void TImportPanel::FileRead(const TImportFileData &AData)
{
    // A failed read leaves the editor's text alone. The buttons and the status are set back before
    // the message, since the default ShowError returns only when its box is closed.
    if (!AData.sError.isEmpty()) {
        ShowLoading(false);
        SetStatus(nullptr);
        ShowError(AData.sError);
        return;
    }
    FFillLines = AData.Lines;
    FiFilled = 0;
    // Line count and encoding are captured by value, because FillSlice empties FFillLines before
    // it shows this status.
    FFilled = [lines = AData.Lines.size(), encoding = QString::fromLatin1(AData.sEncoding)] {
        return GetResStr(resImportFileLines).arg(lines).arg(encoding);
    };
    cxRichEditImport->clear();
    // Undo steps for every slice would double the memory of a large file.
    cxRichEditImport->document()->setUndoRedoEnabled(false);
    // The first slice goes in at once; the timer starts only if lines are left after it.
    FillSlice();
}

void TImportPanel::FillSlice()
{
    // 4500 lines go in as 2000, 2000 and 500, with the status showing 44 and then 88 percent
    // before the final text.
    const qsizetype count = std::min(CFillLines, FFillLines.size() - FiFilled);
    QTextCursor cursor(cxRichEditImport->document());
    cursor.movePosition(QTextCursor::End);
    // The break between two slices goes in front of the later one, so the text ends without an
    // extra empty line, which would be sent as a line of its own.
    cursor.insertText((FiFilled > 0 ? QStringLiteral("\n") : QString()) +
                      FFillLines.mid(FiFilled, count).join(QLatin1Char('\n')));
    FiFilled += count;
    if (FiFilled < FFillLines.size()) {
        const qsizetype percent = FiFilled * 100 / FFillLines.size();
        SetStatus([percent] { return GetResStr(resImportShowing).arg(percent); });
        FFillTimer->start();
        return;
    }
    // The timer has to stop here: IsLoading counts an active timer as loading, and LoadFile would
    // go on refusing.
    FFillTimer->stop();
    FFillLines.clear();
    // Undo is available again from here, for the user's own edits; the fill itself cannot be
    // undone.
    cxRichEditImport->document()->setUndoRedoEnabled(true);
    cxRichEditImport->moveCursor(QTextCursor::Start);
    SetStatus(FFilled);
    ShowLoading(false);
}

void TImportPanel::StopFill()
{
    // An active timer means a fill is half done. Without it the editor holds a finished text,
    // which must not be cleared.
    if (!FFillTimer->isActive())
        return;
    // Part of a file in the editor would import as if it were all of it.
    FFillTimer->stop();
    FFillLines.clear();
    cxRichEditImport->clear();
    cxRichEditImport->document()->setUndoRedoEnabled(true);
}

bool TImportPanel::IsLoading() const
{
    return FReader.IsReading() || FFillTimer->isActive();
}

void TImportPanel::ShowLoading(bool AbLoading)
{
    // The runner is asked as well, so the end of loading cannot offer a second start while lines
    // are being sent.
    ActionLoadFile->setEnabled(!AbLoading && !FRunner.IsRunning());
    ActionStopImport->setEnabled(AbLoading || FRunner.IsRunning());
}

QStringList TImportPanel::EditorLines() const
{
    const QString text = cxRichEditImport->toPlainText();
    // Splitting an empty text would give one empty line, and LoadFile would send it; hence the
    // empty list. "A\n" still gives two lines, "A" and an empty one.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Returns true once a job was started or a line run has ended, and false when nothing was begun.
// The line run keeps this call busy until its end, while a settings job reports back later through
// ShowComparison and ShowApplied.
bool TImportPanel::LoadFile()
{
    if (FRunner.IsRunning() || IsLoading())
        return false;
    const QStringList lines = EditorLines();
    if (lines.isEmpty())
        return false;
    if (SelectedCount && SelectedCount() <= 0) {
        SetStatus([] { return GetResStr(resNoSelectedHint); });
        Report(GetResStr(resNoSelectedHint), false);
        return false;
    }
    std::vector<TJobSetting> settings;
    QString notSettings;
    const QString text = cxRichEditImport->toPlainText();
    // Without a RunSettingsJob hook the text is not even parsed. Text that does not parse as
    // settings is no error: it falls through to the line run below.
    if (RunSettingsJob && ParseSettingsText(text, QStringLiteral("import"), TWireCodec::Ascii,
                                            settings, notSettings)) {
        // Only a text equal to the one in the difference table is applied; after the slightest
        // edit the next execution compares again.
        const bool compare = text != FsCompared;
        // Set before the job starts, so that records arriving during the call already find their
        // text. For an applying job it is empty, which makes ShowComparison ignore its records.
        FsComparing = compare ? text : QString();
        if (!RunSettingsJob(settings, compare)) {
            FsComparing.clear();
            return false;
        }
        if (compare) {
            const int count = SelectedCount ? SelectedCount() : 0;
            SetStatus([count] { return GetResStr(resImportComparing).arg(count); });
        } else {
            // Applying changes the modules' values, so the table is dropped and a further
            // execution of the same text starts with a new comparison.
            ForgetComparison();
            SetStatus(nullptr); // the jobs pane follows the modules from here
        }
        return true;
    }
    // Stop must be enabled before Run, which returns only at the end; the click arrives while Run
    // waits between lines.
    ShowRunning(true);
    FRunner.Run(lines, IntervalMs());
    ShowRunning(false);
    const TImportTally &tally = FRunner.Tally();
    // The lambda holds a copy of the tally, so a language switch redraws this run's numbers even
    // after the runner has reset its own.
    SetStatus([tally] { return ImportSummary(tally); });
    Report(GetResStr(resImportDone).arg(ImportSummary(tally)),
           !tally.bStopped && tally.iFailed == 0);
    return true;
}

void TImportPanel::StopImport()
{
    // Harmless when no run is going on, since Run clears the flag at its start. A run ends after
    // the wait it is in, not in the middle of it.
    FRunner.Stop();
    if (IsLoading()) {
        FReader.Cancel();
        StopFill();
        SetStatus(nullptr);
        ShowLoading(false);
    }
}

void TImportPanel::ShowProgress(int AiLine, int AiCount)
{
    SetStatus([AiLine, AiCount] { return GetResStr(resImportLineOf).arg(AiLine).arg(AiCount); });
}

void TImportPanel::ShowRunning(bool AbRunning)
{
    ActionLoadFile->setEnabled(!AbRunning);
    ActionStopImport->setEnabled(AbRunning);
    if (AbRunning)
        SetStatus(nullptr);
}

void TImportPanel::ShowComparison(const std::vector<TJobRecord> &ARecords)
{
    // Records are dropped when no comparison is awaited or the text was edited meanwhile: they
    // would describe another text than the one in the editor.
    if (FsComparing.isEmpty() || cxRichEditImport->toPlainText() != FsComparing)
        return;
    // From here the same text counts as compared, and the next execution applies it.
    FsCompared = std::exchange(FsComparing, QString());
    tvImportDiff->clear();
    // Two modules read with three commands each, where the first differs in two and the second in
    // none, give all = 6, modules = 2, differ = 2 and differing = 1.
    int differ = 0;
    int all = 0;
    int modules = 0;   // the modules read
    int differing = 0; // those holding a value other than the file's
    for (const TJobRecord &r : ARecords) {
        const QString who = r.Module.sIp + QLatin1Char(' ') + r.Module.sMac;
        if (!IsJobSuccess(r.State)) {
            // A module not read shows why, so that nothing looks equal that was never compared.
            auto *row =
                new QTreeWidgetItem(tvImportDiff, {who, QString(), QString(),
                                                   GetResStr(resImportNotRead).arg(r.sReason)});
            row->setForeground(3, QColor(0xc0, 0x1c, 0x28));
            continue;
        }
        ++modules;
        bool any = false;
        for (const TJobChange &c : r.Changes) {
            ++all;
            if (!c.bDiffers)
                continue;
            ++differ;
            any = true;
            new QTreeWidgetItem(tvImportDiff, {who, c.sCmd, ShownValues(c.sCmd, c.sBefore),
                                               ShownValues(c.sCmd, c.sWanted)});
        }
        differing += any ? 1 : 0;
    }
    // Done after the loop, so that rows of modules not read get their tool tips too.
    for (int i = 0; i < tvImportDiff->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = tvImportDiff->topLevelItem(i);
        for (int c = 0; c < row->columnCount(); ++c)
            row->setToolTip(c, row->text(c));
    }
    tvImportDiff->show();
    // With "send all" checked the status counts every compared value, equal ones included, instead
    // of the differing ones.
    if (SendAll())
        SetStatus([all, modules] { return GetResStr(resImportDiffAll).arg(all).arg(modules); });
    else if (differ == 0)
        SetStatus([] { return GetResStr(resImportDiffNone); });
    else
        SetStatus([differ, differing] {
            return GetResStr(resImportDiffCount).arg(differ).arg(differing);
        });
}

void TImportPanel::ShowApplied(std::function<QString()> ASummary)
{
    SetStatus(std::move(ASummary));
}

void TImportPanel::ForgetComparison()
{
    // Clearing both texts makes the next execution compare again and lets ShowComparison discard
    // the records of a comparison still under way.
    FsCompared.clear();
    FsComparing.clear();
    tvImportDiff->clear();
    tvImportDiff->hide();
}

bool TImportPanel::SendAll() const
{
    return chkImportSendAll->isChecked();
}

bool TImportPanel::BackUpFirst() const
{
    return chkImportBackup->isChecked();
}

void TImportPanel::SetStatus(std::function<QString()> AText)
{
    // The function is kept and called again by RetranslateCaptions, so it must capture its values
    // by copy; passing nullptr stores an empty function.
    FStatus = std::move(AText);
    cxLabelImportProgress->setText(FStatus ? FStatus() : QString());
}

void TImportPanel::RetranslateCaptions()
{
    // Calling an empty std::function throws, hence the test; a cleared status line needs no
    // redraw.
    if (FStatus)
        cxLabelImportProgress->setText(FStatus());
    chkImportSendAll->setText(GetResStr(resCptImportSendAll));
    chkImportBackup->setText(GetResStr(resCptImportBackup));
    tvImportDiff->setHeaderLabels({GetResStr(resCptDiffModule), GetResStr(resCptDiffCmd),
                                   GetResStr(resCptDiffBefore), GetResStr(resCptDiffAfter)});
}
