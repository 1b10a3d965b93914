// The device list's rows of modules that are flagged where their answers registered: a
// conflict (another module on the same IP, the same MAC at another address, an answer from
// another address than the module reports) or several paths, and rows not heard in the latest
// search round (stale: greyed). Such a row carries a picture in
// its name column and a tool tip naming what is wrong and, for several paths, every path with
// the one commands take.

#include "devices/uDevList.h"
#include "model/uDevice.h"
#include "transport/uSendIntf.h"
#include "ui/uDevResStr.h"
#include "ui/uIcons.h"
#include "ui/uReachResStr.h"
#include "ui/uResStrings.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

constexpr TConflicts CRealConflicts = ckIp | ckMac | ckSource;

} // namespace

QString TDevListPane::ReachToolTip(const TDevice *ADev) const
{
    const TConflicts conflicts = ADev->Conflicts();
    if (conflicts == ckNone)
        return QString();
    QStringList lines;
    ISend *send = FCurrentSend();
    if (send != nullptr && (conflicts & (ckIp | ckMac)) != 0) {
        // The modules it clashes with, named by what tells them apart.
        const QString mac = TDevices::MacKey(ADev->DsMac());
        TDevices &devices = send->GetDevices();
        for (int i = 0; i < devices.Count(); ++i) {
            const TDevice *other = devices.GetItem(i);
            if (other == ADev)
                continue;
            const bool sameMac = TDevices::MacKey(other->DsMac()) == mac;
            if (ADev->HasConflict(ckIp) && other->DsIp() == ADev->DsIp() && !sameMac)
                lines << GetResStr(resConflictIp).arg(other->DsMac());
            else if (ADev->HasConflict(ckMac) && sameMac && other->DsIp() != ADev->DsIp())
                lines << GetResStr(resConflictMac).arg(other->DsIp());
        }
    }
    if (ADev->HasConflict(ckSource)) {
        for (const TUdpBinding &path : ADev->Paths())
            if (path.PeerIP != ADev->DsIp()) {
                lines << GetResStr(resConflictSource).arg(path.PeerIP);
                break;
            }
    }
    if (ADev->Paths().size() > 1) {
        lines << GetResStr(resConflictPaths).arg(ADev->Paths().size());
        bool first = true;
        for (const TUdpBinding &path : ADev->Paths()) {
            // The first path heard is the one commands take.
            lines << QStringLiteral("  ") + TDevice::PathText(path) +
                         (first ? QStringLiteral(" ") + GetResStr(resConflictPathUsed) : QString());
            first = false;
        }
    }
    if (!ADev->Subnet().isEmpty())
        lines << GetResStr(resFoundIn).arg(ADev->Subnet());
    return lines.join(QLatin1Char('\n'));
}

void TDevListPane::ShowReach(QTreeWidgetItem *AItem, const TDevice *ADev) const
{
    const TConflicts conflicts = ADev->Conflicts();
    QIcon icon;
    if ((conflicts & CRealConflicts) != 0)
        icon = OwnIcon(QStringLiteral("dev-conflict"));
    else if (conflicts != ckNone)
        icon = OwnIcon(QStringLiteral("dev-paths"));
    AItem->setIcon(lcName, icon);
    QString tip = ReachToolTip(ADev);
    if (ADev->Stale())
        tip = tip.isEmpty() ? GetResStr(resRowStale)
                            : GetResStr(resRowStale) + QLatin1Char('\n') + tip;
    // A stale row stays listed (its settings may still be wanted), greyed like a disabled one.
    const QVariant grey =
        ADev->Stale()
            ? QVariant(cxListViewDevs->palette().brush(QPalette::Disabled, QPalette::Text))
            : QVariant();
    // An unflagged row keeps the list's own hint.
    for (int column = 0; column < lcCount; ++column) {
        AItem->setData(column, Qt::ToolTipRole, tip.isEmpty() ? QVariant() : QVariant(tip));
        AItem->setData(column, Qt::ForegroundRole, grey);
    }
}

void TDevListPane::OnDevChanged(TDevice *ADev)
{
    // A row still waiting for its batch shows the device as it is when it is listed.
    const auto found = FItems.constFind(ADev);
    if (ADev == nullptr || found == FItems.constEnd())
        return;
    // A module back from an upgrade answers with its new version.
    found.value()->setText(lcVer, ADev->DsVer());
    ShowReach(found.value(), ADev);
}

void TDevListPane::RetranslateNames()
{
    cxListViewDevs->setAccessibleName(GetResStr(resCptcxGroupBoxDevs));
    cxTextEditPos->setAccessibleName(GetResStr(resCptFindDevice));
    cxButtonFindNext->setAccessibleName(GetResStr(resAccFindNext));
    cxButtonFindNext->setToolTip(GetResStr(resAccFindNext));
    cxLabelISelectedDevsHint->setAccessibleName(GetResStr(resAccTicked));
    for (auto it = FItems.constBegin(); it != FItems.constEnd(); ++it)
        it.value()->setData(lcSel, Qt::AccessibleTextRole, GetResStr(resCptLvDevSel));
}

void TDevListPane::RetranslateRows()
{
    RetranslateNames();
    for (auto it = FItems.constBegin(); it != FItems.constEnd(); ++it)
        if (it.key()->Conflicts() != ckNone || it.key()->Stale())
            ShowReach(it.value(), it.key());
    // The hint on the ticked modules, once there is one.
    if (ISend *send = FCurrentSend();
        send != nullptr && !cxLabelISelectedDevsHint->text().isEmpty())
        cxLabelISelectedDevsHint->setText(send->GetDevsCaption());
}
