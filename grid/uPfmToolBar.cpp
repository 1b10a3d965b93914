/*
 * Builds one button per quick-action row of the database, with a matching device-menu entry, and
 * sends a clicked button's text to the selected modules. A button keeps that text in its tooltip
 * and a menu entry keeps it in its data. Both are found again by object name, so a rebuild creates
 * only what is new and refreshes the captions. A click passes the selection check and the
 * confirmation, then goes to SendToMany or to a plain send. Menu entries send nothing themselves:
 * they emit devMenuContentChosen.
 */
#include "grid/uPfmToolBar.h"

#include "log/uRichEditCtrl.h"
#include "model/uDevice.h"
#include "store/uDmDatabase.h"
#include "transport/uSendIntf.h"
#include "ui/uDialogs.h"
#include "ui/uFlowLayout.h"
#include "ui/uGridResStr.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>

namespace {

constexpr int CSpacerWidth = 6;

} // namespace

TPfmToolBar::TPfmToolBar(TDmDatabase &ADb, TCaptionRule ARule, QWidget *AParent)
    : QWidget(AParent), FDb(ADb), FLayout(new TFlowLayout(this, 0))
{
    setObjectName(QStringLiteral("RzToolbarPfm"));
    setAccessibleDescription(objectName());
    SetCaptionRule(std::move(ARule));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The layout wraps its buttons, so the height the bar needs depends on its width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    hide(); // until a module is selected
}

void TPfmToolBar::SetCaptionRule(TCaptionRule ARule)
{
    // BuildPfmToolBar calls the rule without testing it, and calling an empty std::function
    // throws, so an empty one is replaced here. Buttons already built keep their captions until
    // the next build.
    FCaptionRule = ARule ? std::move(ARule) : TCaptionRule(DefaultCaptionRule);
}

QString TPfmToolBar::PfmContent(const TPfmRow &ARow)
{
    // A row named "Z" without content yields "AT+Z" and CR; no line feed is added.
    if (ARow.sPfmContent.isEmpty())
        return QStringLiteral("AT+%1\r").arg(ARow.sPfmName);
    static const QRegularExpression cr(QStringLiteral("\\[0d\\]"),
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lf(QStringLiteral("\\[0a\\]"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString sContent = ARow.sPfmContent;
    // "AT+Z[0D][0a]" becomes AT+Z, CR, LF; other bracketed codes stay as they are.
    sContent.replace(cr, QStringLiteral("\r"));
    sContent.replace(lf, QStringLiteral("\n"));
    return sContent;
}

TPfmToolBar::TPfmWeight TPfmToolBar::PfmWeight(const QString &AsContent)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n]+"));
    TPfmWeight weight = pwPlain;
    for (const QString &line : AsContent.split(lineBreak, Qt::SkipEmptyParts)) {
        // The whole line has to match: " at+z " counts as a restart, "AT+Z=1" does not.
        const QString command = line.trimmed().toUpper();
        if (command == QLatin1String("AT+RELD"))
            return pwFactory;
        // A restart is only noted, because a later line may still be the heavier factory reset:
        // "AT+Z", CR, "AT+RELD" gives pwFactory.
        if (command == QLatin1String("AT+Z"))
            weight = pwRestart;
    }
    return weight;
}

bool TPfmToolBar::ConfirmForSelected(const QString &AsContent)
{
    // FSend must be set here; PfmButtonClick returns earlier when it is null.
    return ConfirmWeighty(this, AsContent, FSend->GetDevices().SelectedCount());
}

bool TPfmToolBar::ConfirmWeighty(QWidget *AParent, const QString &AsContent, int AiSelected)
{
    const TPfmWeight weight = PfmWeight(AsContent);
    if (weight == pwPlain || AiSelected < 2)
        return true;
    const QString question =
        GetResStr(weight == pwFactory ? resAskFactoryDevs : resAskRestartDevs).arg(AiSelected);
    return TDialogs::Message(AParent, QMessageBox::Question, QString(), question,
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TPfmToolBar::BuildPfmToolBar(QMenu *ADevMenu)
{
    // The earlier state is restored at the end, so a caller that had already suspended updates
    // keeps them suspended.
    const bool bUpdates = updatesEnabled();
    setUpdatesEnabled(false);
    if (ADevMenu)
        ADevMenu->setToolTipsVisible(true);
    for (const TPfmRow &row : FDb.QueryPfm()) {
        const QString sSpacer = QStringLiteral("spcPfm_") + row.sPfmName;
        if (!findChild<QWidget *>(sSpacer, Qt::FindDirectChildrenOnly)) {
            auto *spacer = new QWidget(this);
            spacer->setObjectName(sSpacer);
            spacer->setFixedSize(CSpacerWidth, 1);
            FLayout->addWidget(spacer);
        }
        const QString sContent = PfmContent(row);
        const QString sCaption = FCaptionRule(row.sPfmCaptionEn, row.sPfmCaption,
                                              QStringLiteral("btnPfm_") + row.sPfmName);
        const QString sButton = QStringLiteral("btnPfm_") + row.sPfmName;
        auto *button = findChild<QToolButton *>(sButton, Qt::FindDirectChildrenOnly);
        if (!button) {
            // Hint and weight are set once, when the button is made.
            button = new QToolButton(this);
            button->setObjectName(sButton);
            button->setAccessibleDescription(sButton);
            // PfmButtonClick sends this tooltip, so changing it changes what the modules receive.
            button->setToolTip(sContent);
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            if (row.bPfmBold) {
                QFont bold = button->font();
                bold.setBold(true);
                button->setFont(bold);
            }
            connect(button, &QToolButton::clicked, this,
                    [this, button] { PfmButtonClick(button); });
            FLayout->addWidget(button);
        }
        button->setText(sCaption);
        const int iTextWidth = button->fontMetrics().horizontalAdvance(sCaption);
        // A caption 100 pixels wide with a size hint of 103 gets a minimum of 140; a hint of 105
        // or more is left alone.
        if (button->sizeHint().width() < iTextWidth + 5)
            button->setMinimumWidth(iTextWidth + 40);

        if (ADevMenu) {
            const QString sItem = QStringLiteral("pmlvItem_") + row.sPfmName;
            // The entry belongs to the menu, so each menu passed in gets its own set, and a
            // repeated build finds the entries again.
            auto *item = ADevMenu->findChild<QAction *>(sItem);
            if (!item) {
                item = new QAction(ADevMenu);
                item->setObjectName(sItem);
                item->setToolTip(sContent);
                item->setData(sContent);
                connect(item, &QAction::triggered, this,
                        [this, item] { Q_EMIT devMenuContentChosen(item->data().toString()); });
                ADevMenu->addAction(item);
            }
            item->setText(sCaption);
        }
    }
    setUpdatesEnabled(bUpdates);
    updateGeometry();
}

void TPfmToolBar::PfmButtonClick(QAbstractButton *ASender)
{
    if (!ASender || !FSend)
        return;
    if (FSend->GetDevices().SelectedCount() == 0) {
        if (FLog)
            FLog->AddWarn(GetResStr(resNoSelectedHint));
        return;
    }
    if (!ConfirmForSelected(ASender->toolTip()))
        return;
    // When SendToMany declines by returning false, the text falls through to the plain send below.
    if (SendToMany && FSend->GetDevices().SelectedCount() > 1 && SendToMany(ASender->toolTip()))
        return;
    FSend->SendStrToDevs(ASender->toolTip());
}

QToolButton *TPfmToolBar::AddPluginButton(QAction *AAction)
{
    auto *button = new QToolButton(this);
    // The button takes its text and enabled state from the action, and a click triggers it, so no
    // connection to PfmButtonClick is made.
    button->setDefaultAction(AAction);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (!AAction->objectName().isEmpty()) {
        button->setObjectName(QStringLiteral("btn_") + AAction->objectName());
        button->setAccessibleDescription(button->objectName());
    }
    FLayout->addWidget(button);
    return button;
}

void TPfmToolBar::RetranslateCaptions(QMenu *ADevMenu)
{
    // Plug-in buttons are named "btn_..." and do not match, so they alone do not count as a built
    // bar.
    const auto built = findChildren<QToolButton *>(QRegularExpression(QStringLiteral("^btnPfm_")),
                                                   Qt::FindDirectChildrenOnly);
    if (!built.isEmpty())
        BuildPfmToolBar(ADevMenu);
}
