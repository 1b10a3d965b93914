/*
 * Takes free text from an editor, by button or shortcut, and hands it to whichever sender is
 * current at that moment. Both ways in trigger one action, so ActionSendExecute is the single
 * path: it locks the controls, checks focus, sender and selection, converts the line ends, asks
 * for confirmation and sends. Sender and log are fetched through callbacks at each use, not held,
 * so they may change between sends.
 */
#include "window/uSendBox.h"

#include "grid/uPfmToolBar.h"
#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "transport/uSendIntf.h"
#include "ui/uGridResStr.h"
#include "ui/uIcons.h"
#include "ui/uNamed.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

TSendBox::TSendBox(std::function<ISend *()> ACurrentSend, std::function<void()> AClearLog,
                   std::function<TRichEditCtrl *()> AMainLog, QWidget *AParent)
    : QWidget(AParent), FCurrentSend(std::move(ACurrentSend)), FClearLog(std::move(AClearLog)),
      FMainLog(std::move(AMainLog))
{
    Named(this, QStringLiteral("pnlSend"));
    cxRichEditSend = Named(new QPlainTextEdit(this), QStringLiteral("cxRichEditSend"));
    cxRichEditSend->setFrameShape(QFrame::NoFrame);
    cxRichEditSend->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on, as in every other field: AT commands never hold a tab character.
    cxRichEditSend->setTabChangesFocus(true);
    QFont font = cxRichEditSend->font();
    font.setPixelSize(21);
    cxRichEditSend->setFont(font);
    cxRichEditSend->setMinimumHeight(76);
    cxRichEditSend->setAccessibleName(tr("Text to send"));

    ActionSend = Named(new QAction(VantaIcon(QStringLiteral("mail-send"), QStringLiteral("send")),
                                   QStringLiteral("发送(Ctrl+Enter)"), this),
                       QStringLiteral("ActionSend"));
    // Both Enter keys; the window-wide context lets the action decide by the focus itself.
    ActionSend->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    ActionSend->setShortcutContext(Qt::WindowShortcut);
    connect(ActionSend, &QAction::triggered, this, &TSendBox::ActionSendExecute);

    cxButton9 = Named(new QToolButton(this), QStringLiteral("cxButton9"));
    cxButton9->setDefaultAction(ActionSend);
    cxButton9->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click gives it the focus, which the send requires.
    cxButton9->setFocusPolicy(Qt::StrongFocus);
    cxButton10 = Named(new QToolButton(this), QStringLiteral("cxButton10"));
    cxButton10->setText(QStringLiteral("清空"));
    cxButton10->setIcon(VantaIcon(QStringLiteral("edit-clear"), QStringLiteral("clear")));
    cxButton10->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(cxButton10, &QToolButton::clicked, this, &TSendBox::Clear);
    connect(cxRichEditSend, &QPlainTextEdit::textChanged, this,
            [this] { Q_EMIT textEdited(cxRichEditSend->toPlainText()); });

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(cxButton9);
    buttons->addStretch(1);
    buttons->addWidget(cxButton10);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(cxRichEditSend, 1);
    layout->addLayout(buttons);
}

QString TSendBox::WithLineEnd(const QString &AsText)
{
    QString sText;
    sText.reserve(AsText.size() + 8);
    for (qsizetype i = 0; i < AsText.size(); ++i) {
        // Adds a CR only before a bare LF, so an existing CR LF is not doubled; i == 0 is tested
        // first because no character precedes it.
        if (AsText.at(i) == QLatin1Char('\n') && (i == 0 || AsText.at(i - 1) != QLatin1Char('\r')))
            sText += QLatin1Char('\r');
        sText += AsText.at(i);
    }
    // Tested on the converted text: "AT+A\nAT+B" has become "AT+A\r\nAT+B" and gains a final CR
    // LF, while "at\n" is already "at\r\n" and stays. Text without the prefix, empty text
    // included, gets no ending.
    if (sText.startsWith(QLatin1String("AT"), Qt::CaseInsensitive) &&
        !sText.endsWith(QLatin1Char('\r')) && !sText.endsWith(QLatin1String("\r\n")))
        sText += QStringLiteral("\r\n");
    return sText;
}

void TSendBox::ActionSendExecute()
{
    // The serial transceiver waits after each send with the event loop running: the locked
    // editor and the disabled action keep a second send from starting meanwhile.
    cxButton9->setDefaultAction(nullptr);
    // The button is detached first because it takes over its default action's enabled state:
    // disabled with the action, it would lose the focus that the check below reads. The editor is
    // made read-only, not disabled, for the same reason.
    ActionSend->setEnabled(false);
    cxRichEditSend->setReadOnly(true);
    // Runs on every way out, early returns and exceptions included, so a refused send leaves the
    // box usable.
    const auto restore = qScopeGuard([this] {
        ActionSend->setEnabled(true);
        cxButton9->setDefaultAction(ActionSend);
        cxRichEditSend->setReadOnly(false);
    });
    // The shortcut works in the whole window, so Ctrl+Enter pressed in another field also lands
    // here and ends without sending.
    QWidget *focus = QApplication::focusWidget();
    if (focus != cxRichEditSend && focus != cxButton9)
        return;
    ISend *send = FCurrentSend();
    if (!send)
        return;
    if (send->GetDevices().SelectedCount() == 0) {
        // FMainLog may be empty or give null: the hint is then dropped, and nothing is sent either
        // way.
        if (TRichEditCtrl *log = FMainLog ? FMainLog() : nullptr)
            log->AddWarn(GetResStr(resNoSelectedHint));
        return;
    }
    const QString text = WithLineEnd(cxRichEditSend->toPlainText());
    // Typed or clicked, a restart of many modules is asked for first.
    if (!TPfmToolBar::ConfirmWeighty(this, text, send->GetDevices().SelectedCount()))
        return;
    send->SendStrToDevs(text);
}

void TSendBox::Clear()
{
    // Also goes out as textEdited through textChanged. A send still waiting is not affected, as it
    // works on its own copy of the text.
    cxRichEditSend->clear();
    FClearLog();
}
