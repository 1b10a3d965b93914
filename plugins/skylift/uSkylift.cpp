/*
 * Runs a module's firmware upgrade from a dialog. DoAction stores the module's MAC and the address
 * to serve from and subscribes to its notifications; the button then hands the chosen file to
 * TWifiUpgrade, whose signals return as progress, log lines and messages to the host. Commands
 * leave through SendToHost and the module's text enters through Notify. AMAC addresses every
 * outgoing message, so DoAction has to supply it before an upgrade starts. Closing ends both
 * subscription and upgrade, and a later DoAction with a MAC subscribes afresh.
 */
#include "plugins/skylift/uSkylift.h"

#include "plugins/framework/uNotifyManager.h"
#include "plugins/framework/uPluginManager.h"
#include "plugins/framework/uPluginTexts.h"
#include "plugins/skylift/uSkyliftResStr.h"
#include "plugins/wifi/uWifiUpgrade.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString CFeedpostName = QStringLiteral("Feedpost");
// Leaves the success line on screen for one second before the window closes itself.
constexpr int CCloseAfterSuccessMs = 1000;

// A message that never blocks its caller: the window is made while the host starts up.
void ShowMessage(const QString &AsText)
{
    // The box has no parent to delete it, so WA_DeleteOnClose below is what frees it.
    auto *box = new QMessageBox(QMessageBox::Warning,
                                PluginResStr(resCptWifiFwUp, QStringLiteral("固件升级")), AsText);
    box->setObjectName(QStringLiteral("SkyliftMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// The object name is also a lookup key: showEvent finds the label again as cxLabel1, so renaming a
// widget here can break a search elsewhere.
void Name(QWidget *AWidget, const QString &AsName)
{
    AWidget->setObjectName(AsName);
    AWidget->setAccessibleDescription(AsName);
}

} // namespace

TFrmSkylift::TFrmSkylift(QWidget *AParent) : QDialog(AParent)
{
    // The callback reads AMAC when a command is sent, not now, so it is fine that no module is
    // known yet.
    FUpgrade = new TWifiUpgrade(
        [this](const QString &AsCommand) { SendToHost(CNotifyKindStr, AsCommand); }, this);
    connect(FUpgrade, &TWifiUpgrade::Succeeded, this, &TFrmSkylift::UpgradeSucceeded);
    connect(FUpgrade, &TWifiUpgrade::Failed, this, &TFrmSkylift::UpgradeFailed);
    connect(FUpgrade, &TWifiUpgrade::TimedOut, this, &TFrmSkylift::UpgradeTimedOut);
    connect(FUpgrade, &TWifiUpgrade::ServerFailed, this, &TFrmSkylift::ServerFailed);
    connect(FUpgrade, &TWifiUpgrade::Progress, this, &TFrmSkylift::ShowProgress);
    // The widget pointers are null until this has run, so it must come before the first use of the
    // button and before any slot can fire.
    BuildForm();
    cxButtonFwUp->setEnabled(true);
    // CheckFolders falls back on ExePath, so the path is settled first. Paths are built by plain
    // joining, hence the separator added to the application folder.
    ExePath = PluginHostFolder();
    if (ExePath.isEmpty())
        ExePath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    CheckFolders();
}

TFrmSkylift::~TFrmSkylift()
{
    // Covers a window destroyed without being closed. After done the id is -1, so nothing is
    // unsubscribed twice.
    if (FNotifyId >= 0)
        NotifyManager().Unsubscribe(FNotifyId, this);
}

void TFrmSkylift::BuildForm()
{
    setObjectName(QStringLiteral("TFrmSkylift"));
    setWindowTitle(PluginResStr(resCptWifiFwUp, QStringLiteral("固件升级")));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(529, 335);
    setMinimumSize(420, 240);

    auto *label = new QLabel(PluginResStr(resCptSkyChooseFile, QStringLiteral("选择固件：")), this);
    Name(label, QStringLiteral("cxLabel1"));
    QFont labelFont(QStringLiteral("Tahoma"));
    labelFont.setPixelSize(16);
    label->setFont(labelFont);

    cxButtonEditFile = new QLineEdit(this);
    Name(cxButtonEditFile, QStringLiteral("cxButtonEditFile"));
    // The end of a long path (the file name) is what the user needs to see.
    cxButtonEditFile->setAlignment(Qt::AlignRight);
    cxButtonEditFile->setPlaceholderText(QStringLiteral("*.bin"));
    QAction *browse = cxButtonEditFile->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                  QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("cxButtonEditFileBrowse"));
    browse->setToolTip(QStringLiteral("…"));
    connect(browse, &QAction::triggered, this, &TFrmSkylift::ChooseFile);
    connect(cxButtonEditFile, &QLineEdit::textChanged, this, &TFrmSkylift::FileTextChanged);
    label->setBuddy(cxButtonEditFile);

    cxButtonFwUp = new QPushButton(PluginResStr(resSkyStartUp, QStringLiteral("固件升级")), this);
    Name(cxButtonFwUp, QStringLiteral("cxButtonFwUp"));
    cxButtonFwUp->setMinimumSize(81, 32);
    // A dialog's buttons are auto-default otherwise, and Enter in the file field would then start
    // an upgrade.
    cxButtonFwUp->setAutoDefault(false);
    connect(cxButtonFwUp, &QPushButton::clicked, this, &TFrmSkylift::cxButtonFwUpClick);

    pbDownload = new QProgressBar(this);
    Name(pbDownload, QStringLiteral("pbDownload"));
    // ShowProgress delivers whole percentages, so the range has to stay 0 to 100.
    pbDownload->setRange(0, 100);
    pbDownload->setValue(0);
    pbDownload->setFormat(QStringLiteral("%p%"));

    cxRichEditLog = new QTextEdit(this);
    Name(cxRichEditLog, QStringLiteral("cxRichEditLog"));
    cxRichEditLog->setReadOnly(true);
    cxRichEditLog->setFrameShape(QFrame::NoFrame);
    // Long instruction lines wrap rather than hide behind a sideways scroll bar.
    cxRichEditLog->setLineWrapMode(QTextEdit::WidgetWidth);
    cxRichEditLog->document()->setDocumentMargin(8);
    QFont logFont(QStringLiteral("Tahoma"));
    logFont.setPixelSize(21);
    cxRichEditLog->setFont(logFont);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(label);
    fileRow->addWidget(cxButtonEditFile, 1);
    fileRow->addWidget(cxButtonFwUp);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(pbDownload);
    layout->addWidget(cxRichEditLog, 1);
}

void TFrmSkylift::CheckFolders()
{
    // Kept for the module's own web pages; nothing of ours reads them.
    const QString sWork = PluginWorkFolder().isEmpty() ? ExePath : PluginWorkFolder();
    // mkpath also succeeds when the folder already exists. The second folder is tried only if the
    // first succeeded, and a failure here skips the check for the server program, so at most one
    // message appears.
    const bool made = QDir().mkpath(sWork + QStringLiteral("htdocs/sys")) &&
                      QDir().mkpath(sWork + QStringLiteral("htdocs/www"));
    if (!made)
        ShowMessage(QStringLiteral("Force Directories Failure"));
    else if (!QFileInfo(FeedpostPath()).isFile())
        ShowMessage(QStringLiteral("%1 file loss").arg(FeedpostPath()));
}

QString TFrmSkylift::FeedpostPath() const
{
    // No separator is inserted before the program's name, so whichever folder is used must already
    // end with one.
    const QString sPrograms = PluginProgramFolder();
    return (sPrograms.isEmpty() ? ExePath : sPrograms) + CFeedpostName;
}

int TFrmSkylift::TimeoutSeconds() const
{
    return FUpgrade->TimeoutSeconds();
}

void TFrmSkylift::SetTimeoutSeconds(int AiSeconds)
{
    FUpgrade->SetTimeoutSeconds(AiSeconds);
}

// The value of "@" picks the case: GetMessage describes the window to the caller, SetMessage or no
// "@" at all takes over the module's data, and anything else is accepted without effect.
bool TFrmSkylift::DoAction(const TPluginParams &AParams, TPluginParams *AResult)
{
    const TPluginParam *at = AParams.ByName(QStringLiteral("@"));
    if (at != nullptr && at->Value == QLatin1String("GetMessage")) {
        // A caller may pass no result object; the request still counts as handled.
        if (AResult != nullptr) {
            AResult->Add(QStringLiteral("@"), QStringLiteral("GetMessage"));
            AResult->Add(QStringLiteral("Caption"),
                         PluginResStr(resCptWifiFwUp, QStringLiteral("固件升级")));
            AResult->Add(QStringLiteral("Name"), QStringLiteral("FwUp"));
        }
        return true;
    }
    if (at != nullptr && at->Value != QLatin1String("SetMessage"))
        return true;
    // Without a BindIP parameter the address from an earlier call stays in force.
    if (const TPluginParam *bindIp = AParams.ByName(QStringLiteral("BindIP")))
        ABIP = bindIp->Value;
    FsCaptionMac = AParams.AsString(QStringLiteral("MAC"));
    FsCaptionIp = AParams.AsString(QStringLiteral("IP"));
    setWindowTitle(ModuleCaption(PluginResStr(resCptWifiFwUp, QStringLiteral("固件升级")),
                                 FsCaptionMac, FsCaptionIp));
    if (const TPluginParam *mac = AParams.ByName(QStringLiteral("MAC"))) {
        AMAC = mac->Value;
        // An id of -1 means not subscribed, so repeated calls while the window is in use do not
        // subscribe it again.
        if (FNotifyId == -1) {
            // Incoming text uses the Dev2DllName channel of the MAC, while the send methods use
            // Dll2DevName; swapping them would cut the window off from the module.
            FNotifyId = NotifyManager().IdByName(Dev2DllName(AMAC));
            NotifyManager().Subscribe(FNotifyId, this);
        }
    }
    return true;
}

void TFrmSkylift::Notify(int AId, const TPluginParams &AParams, bool &AFireNext)
{
    Q_UNUSED(AFireNext)
    if (FNotifyId < 0 || AId != FNotifyId)
        return;
    // Only the first value is the module's text; further values are ignored.
    FUpgrade->ModuleText(AParams.AsString(0));
}

void TFrmSkylift::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Spontaneous events come from the window system, for example on restoring a minimised window.
    // Going on would reset the progress bar and log the instructions again in the middle of an
    // upgrade.
    if (AEvent->spontaneous())
        return;
    // A successful upgrade leaves the button disabled, so a window shown again has to enable it
    // here.
    cxButtonFwUp->setEnabled(true);
    pbDownload->setValue(0);
    // The window is made once; its texts follow the language the host has now.
    setWindowTitle(ModuleCaption(PluginResStr(resCptWifiFwUp, QStringLiteral("固件升级")),
                                 FsCaptionMac, FsCaptionIp));
    if (auto *label = findChild<QLabel *>(QStringLiteral("cxLabel1")))
        label->setText(PluginResStr(resCptSkyChooseFile, QStringLiteral("选择固件：")));
    cxButtonFwUp->setText(PluginResStr(resSkyStartUp, QStringLiteral("固件升级")));
    AddLog(PluginResStr(resSkyNote1,
                        QStringLiteral(" 注意：请在搜索到设备后30秒内进行下列操作，否则，")),
           TLogColour::Instruction);
    AddLog(PluginResStr(resSkyNote2, QStringLiteral(" 请关闭窗口，重新搜索设备！")),
           TLogColour::Instruction);
    AddLog(PluginResStr(resSkyStep1, QStringLiteral(" 1. 选择固件路径")), TLogColour::Instruction);
    AddLog(PluginResStr(resSkyStep2, QStringLiteral(" 2. 点击【固件升级】按钮")),
           TLogColour::Instruction);
}

void TFrmSkylift::ChooseFile()
{
    auto *dialog =
        new QFileDialog(this, PluginResStr(resCptSkyChooseTitle, QStringLiteral("选择固件")));
    dialog->setObjectName(QStringLiteral("RzOpenDialog1"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({QStringLiteral("Bin File (*.bin)"), QStringLiteral("All File (*)")});
    // Browsing starts beside the file already entered, provided that path exists.
    const QFileInfo current(cxButtonEditFile->text());
    if (current.exists())
        dialog->setDirectory(current.absolutePath());
    // Setting the text fires textChanged, so a picked file updates the tool tip just as a typed
    // one does.
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString &AsFile) { cxButtonEditFile->setText(AsFile); });
    dialog->open();
}

void TFrmSkylift::FileTextChanged(const QString &AsText)
{
    if (QFileInfo(AsText).isFile())
        cxButtonEditFile->setToolTip(AsText);
}

void TFrmSkylift::cxButtonFwUpClick()
{
    const QString path = cxButtonEditFile->text().trimmed();
    if (path.isEmpty())
        return;
    // Disabled before the start so that a second click cannot begin another upgrade over this one;
    // ReportFailure or the next showing enables it again.
    cxButtonFwUp->setEnabled(false);
    pbDownload->setValue(0);
    AddLog(PluginResStr(resSkyPlsWait, QStringLiteral("请耐心等待。。。")), TLogColour::Progress);
    QString error;
    // A refused start takes the same path as a later server failure, so the button, the log and
    // the host are all brought up to date.
    if (!FUpgrade->Start(FeedpostPath(), path, ABIP, error))
        ServerFailed(error);
}

void TFrmSkylift::ShowProgress(qint64 AiSent, qint64 AiSize)
{
    // The division truncates: 1023 of 1024 bytes gives 102300 / 1024 = 99, so 100 appears only
    // once everything is sent. A size of zero shows 100 and avoids dividing by zero.
    pbDownload->setValue(AiSize > 0 ? static_cast<int>(AiSent * 100 / AiSize) : 100);
}

void TFrmSkylift::UpgradeSucceeded()
{
    // Success fills the bar whatever the last progress report said.
    pbDownload->setValue(100);
    AddLog(PluginResStr(resSkyUpSuccess, QStringLiteral("升级成功!")), TLogColour::Success);
    SendToHost(CNotifyKindLog, PluginResStr(resSkyUpSuccess, QStringLiteral("升级成功")),
               CNotifyLogOk);
    SendUpgradeEnd(CNotifyLogOk, QString());
    // With this window as its context the timer is dropped if the window is destroyed first. The
    // visibility check covers a user who closed it within that second; accept goes on to done,
    // which cleans up.
    QTimer::singleShot(CCloseAfterSuccessMs, this, [this] {
        if (isVisible())
            accept();
    });
}

// A failure keeps the window open with its reason, so the user can read it and try again; the
// main log keeps it too, for after the window is gone.
void TFrmSkylift::ReportFailure(const QString &AsLine, const QString &AsReason)
{
    cxButtonFwUp->setEnabled(true);
    // "Upgrade failed" with reason "x" becomes "Upgrade failed: x". Both places are filled in one
    // pass, so a "%1" inside a reason is left as it is.
    const QString line =
        AsReason.isEmpty() ? AsLine : QStringLiteral("%1: %2").arg(AsLine, AsReason);
    AddLog(line, TLogColour::Failure);
    SendToHost(CNotifyKindLog, line, CNotifyLogFail);
    SendUpgradeEnd(CNotifyLogFail, line);
}

void TFrmSkylift::UpgradeFailed(const QString &AsReason)
{
    ReportFailure(PluginResStr(resSkyUpFailure, QStringLiteral("升级失败")), AsReason);
}

void TFrmSkylift::UpgradeTimedOut()
{
    ReportFailure(PluginResStr(resSkyTimeout, QStringLiteral("超时，请重新搜索设备升级！")),
                  QString());
}

void TFrmSkylift::ServerFailed(const QString &AsReason)
{
    // The module never got a command (or cannot fetch anything now): the user may try again.
    ReportFailure(QStringLiteral("升级失败"), AsReason);
}

// Accepting, rejecting and the title bar's close button all end here, so this is the place for
// clean-up that must happen on closing.
void TFrmSkylift::done(int AResult)
{
    if (FNotifyId >= 0)
        NotifyManager().Unsubscribe(FNotifyId, this);
    cxRichEditLog->clear();
    FUpgrade->Stop();
    // Lets the next DoAction subscribe again, since the same window can be shown later. It must
    // follow the Unsubscribe above, which needs the old id.
    FNotifyId = -1;
    QDialog::done(AResult);
}

void TFrmSkylift::AddLog(const QString &AsLine, TLogColour AColour)
{
    QColor colour;
    // Each outcome needs its own case, as the colour is invalid until one sets it.
    switch (AColour) {
    case TLogColour::Instruction:
        colour = Qt::blue;
        break;
    case TLogColour::Progress:
        // Taken from the palette so that neutral text stays readable in a dark theme.
        colour = palette().color(QPalette::WindowText);
        break;
    case TLogColour::Success:
        colour = QColor(0, 128, 0);
        break;
    case TLogColour::Failure:
        colour = Qt::red;
        break;
    }
    QTextCharFormat format;
    format.setForeground(colour);
    QTextCursor cursor(cxRichEditLog->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already holds one block; adding another first would leave a blank line at
    // the top.
    if (!cxRichEditLog->document()->isEmpty())
        cursor.insertBlock();
    // Inserted as plain text, so markup characters in a reason are shown literally, and the colour
    // applies to this line alone.
    cursor.insertText(AsLine, format);
    // The view scrolls to its own cursor, so that cursor is moved to the new end first.
    cxRichEditLog->setTextCursor(cursor);
    cxRichEditLog->ensureCursorVisible();
}

// The values are told apart by position: kind, outcome, absolute file path, reason. The reason is
// added even when empty, so there are always four.
void TFrmSkylift::SendUpgradeEnd(const QString &AsOutcome, const QString &AsReason)
{
    TPluginParams params;
    params.Add(CNotifyKindUpgrade);
    params.Add(AsOutcome);
    params.Add(QFileInfo(cxButtonEditFile->text().trimmed()).absoluteFilePath());
    params.Add(AsReason);
    NotifyManager().Send(Dll2DevName(AMAC), params);
}

void TFrmSkylift::SendToHost(const QString &AsKind, const QString &AsText, const QString &AsOutcome)
{
    TPluginParams params;
    params.Add(AsKind);
    params.Add(AsText);
    // A command goes out as two values, kind and text; a log line carries its outcome as a third.
    if (!AsOutcome.isEmpty())
        params.Add(AsOutcome);
    NotifyManager().Send(Dll2DevName(AMAC), params);
}
