// The pairing of answers with commands for modules whose MAC is known. A module's answer names
// neither its command nor itself, and answers may come late, twice, or not at all, so an answer
// is taken only in the right shape for the order in flight, and held orders count only once a
// checkpoint (a MAC query, whose answer is known) comes back with every send accounted for.
// Whatever cannot be proved is asked again, one order between two checkpoints, and after a few
// rounds reported as failed: never as another command's value or another module's "ok".
#include "base/uTextUtils.h"
#include "model/uDevice.h"
#include "model/uParseImpl.h"
#include "model/uRestartOrder.h"
#include "transport/uAnswerShape.h"
#include "transport/uTRX.h"

#include <QTimer>

namespace {

using TPhase = TLinkState::TPhase;

const QStringList CLineEnds{QStringLiteral("\r"), QStringLiteral("\n")};
const QString CSyncWord = QStringLiteral("MAC");

// Orders confirmed by one checkpoint on a module that behaves: a 27-command read costs a sync and
// one checkpoint.
constexpr int CSegmentOrders = 32;
// Times an order is asked again before its result is reported as uncertain.
constexpr int CMaxReruns = 3;
// Refusals of AT+MAC, each to a send of its own with no MAC answer between them, that make a
// module one without AT+MAC (fewer when the resend count allows fewer sends).
constexpr int CMacRefusals = 3;
// Checkpoints a careful module must pass before it gets whole segments again.
constexpr int CCarefulCheckpoints = 8;
// Steps a checkpoint waits after its answer for answers still owed to resends.
constexpr int COwedSteps = 2;
// Answers remembered with the command they answered, to spot one arriving for another command.
constexpr int CTextOwners = 256;
// A repeated datagram follows its original within this time; an answer later than that is a
// new one, or a late one that the checkpoints catch when the module answers in order.
constexpr qint64 CRepeatWindowMs = 400;

QString DevText(const TDevice *ADev)
{
    return QStringLiteral("%1 (%2)").arg(ADev->DsIp(), ADev->DsMac());
}

bool IsBareOk(const QString &AsAnswer)
{
    return AsAnswer.trimmed().compare(QLatin1String("+OK"), Qt::CaseInsensitive) == 0;
}

// What a save may be answered with: each save's answer looks like every other's.
bool IsSaveLike(const QString &AsAnswer)
{
    return IsBareOk(AsAnswer) || AsAnswer.startsWith(QLatin1String("+ERR"), Qt::CaseInsensitive);
}

QString CmdWordOf(const TOrder &AOrder)
{
    if (const TQueryOrder *query = AOrder.AsQuery())
        return query->sCmdWord();
    if (const TSaveOrder *save = AOrder.AsSave())
        return save->sCmdWord();
    return AOrder.sToSendText();
}

void OweUnknown(TLinkState &ALink, int AiAnswers)
{
    if (AiAnswers <= 0)
        return;
    ALink.iOwedUnknown += AiAnswers;
    ALink.iOwedUnknownSteps = 0;
}

// AsText was taken within the repeat window (older entries are dropped on the way) for another
// order than a read of AsWord: a copy of the answer to the same read, with no save of that
// command since, says the same and is harmless.
bool IsRecentCopy(TLinkState &ALink, const QString &AsText, const QString &AsWord, qint64 AiNow)
{
    while (!ALink.Taken.isEmpty() && ALink.Taken.first().iAtMs + CRepeatWindowMs < AiNow)
        ALink.Taken.removeFirst();
    for (int i = 0; i < ALink.Taken.size(); ++i) {
        const TLinkState::TTaken &taken = ALink.Taken.at(i);
        if (taken.sText != AsText)
            continue;
        if (AsWord.isEmpty() || taken.bSave || taken.sWord != AsWord)
            return true;
        for (int j = i + 1; j < ALink.Taken.size(); ++j)
            if (ALink.Taken.at(j).bSave && ALink.Taken.at(j).sWord == AsWord)
                return true;
    }
    return false;
}

} // namespace

bool TTrx::Linked(const TDevice *ADev)
{
    return !ADev->FLink.bNoMacCheck && TDevices::MacKey(ADev->DsMac()).size() == 12;
}

void TTrx::UnlinkRefusingModule(TDevice *ADev)
{
    TLinkState &link = ADev->FLink;
    LogWarning(QStringLiteral("%1 refuses AT+MAC: its answers are paired by their order only")
                   .arg(DevText(ADev)));
    const int count = std::min(link.iHeld + (link.Phase == TPhase::Order ? 1 : 0),
                               static_cast<int>(ADev->Queue().size()));
    for (int i = 0; i < count; ++i)
        ADev->Queue()[static_cast<size_t>(i)]->setOrderStatus(osUnExecuted);
    ResetLink(ADev);
    link.bNoMacCheck = true;
    StepDevice(ADev, TStepCause::Reply);
}

TOrder *TTrx::LinkInFlight(TDevice *ADev) const
{
    const TLinkState &link = ADev->FLink;
    if (link.Phase != TPhase::Order || static_cast<int>(ADev->Queue().size()) <= link.iHeld)
        return nullptr;
    return ADev->Queue()[static_cast<size_t>(link.iHeld)];
}

void TTrx::SendSync(TDevice *ADev, bool AbCheckpoint, TStepCause ACause)
{
    TLinkState &link = ADev->FLink;
    link.Phase = AbCheckpoint ? TPhase::Checkpoint : TPhase::Syncing;
    link.iSyncSends = 1;
    link.iMacRefusals = 0;
    link.iRefusedSend = 0;
    link.iStaleMacs = link.iMacsOwed;
    ++link.iMacsOwed;
    link.bMacSeen = false;
    link.iOwedSteps = 0;
    link.bSentByReply = ACause == TStepCause::Reply;
    SendStrToDev(ADev, TQueryOrder::EncodeToSend(CSyncWord));
}

void TTrx::SendLinkedOrder(TDevice *ADev, TOrder *AOrder, TStepCause ACause)
{
    TLinkState &link = ADev->FLink;
    link.Phase = TPhase::Order;
    link.bConfirming = false;
    link.bReaskPlanned = false;
    AOrder->ResetSendNum();
    AOrder->setOrderStatus(osWaitResult);
    if (ACause == TStepCause::Reply)
        FSentBetweenSteps.insert(AOrder);
    SendOrderToDev(ADev, AOrder);
}

// True when the order may go out in the segment that is open now (after AsPrevious), false when
// the held orders must be closed by a checkpoint first.
bool TTrx::MayJoinSegment(const TDevice *ADev, const TOrder *ANext, const QString &AsPrevious) const
{
    const TLinkState &link = ADev->FLink;
    if (link.bCareful || link.iHeld >= CSegmentOrders)
        return false;
    if (ANext->OrderStatus() != osUnExecuted && ANext->OrderStatus() != osWaitResult)
        return false;
    if (link.Reruns.value(ANext) > CMaxReruns || !ANext->WhyUnsendable(WireCodec()).isEmpty() ||
        RepeatWaitMs(ADev, ANext) > 0)
        return false;
    // Two saves in a row would both be answered "+OK": a copy of the first could stand in for a
    // lost second. A checkpoint between them tells them apart.
    return !(ANext->AsSave() != nullptr && IsBareOk(AsPrevious));
}

void TTrx::StepLinked(TDevice *ADev, TStepCause ACause)
{
    TLinkState &link = ADev->FLink;
    if (ACause == TStepCause::Timer && !link.OwedTexts.isEmpty() &&
        ++link.iOwedAge > FiReSendNum + COwedSteps + 1)
        link.OwedTexts.clear(); // lost on the way, or later than any module here answers
    if (ACause == TStepCause::Timer && link.iOwedUnknown > 0 &&
        ++link.iOwedUnknownSteps > FiReSendNum + COwedSteps)
        link.iOwedUnknown = 0;
    if (ACause == TStepCause::Timer && !link.sFragment.isEmpty()) {
        // A whole step after its start the answer still has no line end: a module that ends
        // none. It is taken as it is.
        const QString pending = link.sFragment;
        link.sFragment.clear();
        OnLinkedText(ADev, pending);
        if (!HasDevice(ADev))
            return;
    }
    switch (link.Phase) {
    case TPhase::Syncing:
    case TPhase::Checkpoint:
        if (ACause == TStepCause::Reply)
            return;
        if (link.bSentByReply) {
            link.bSentByReply = false;
            return;
        }
        if (link.bMacSeen) {
            // Answered; what is still owed to resends may be lost, or may yet come late.
            if (++link.iOwedSteps >= COwedSteps)
                ConfirmHeld(ADev);
            return;
        }
        // A restarting module hears nothing: asking on costs nothing, and its resends count
        // only once it should be back.
        if (const bool restarting = link.iComeBackByMs > 0 && FNow() < link.iComeBackByMs;
            restarting || link.iSyncSends <= FiReSendNum) {
            if (!restarting)
                ++link.iSyncSends;
            ++link.iMacsOwed;
            SendStrToDev(ADev, TQueryOrder::EncodeToSend(CSyncWord));
        } else {
            LinkLost(ADev);
        }
        return;
    case TPhase::Order: {
        TOrder *order = LinkInFlight(ADev);
        if (order == nullptr) {
            link.Phase = TPhase::Idle;
            break;
        }
        if (ACause == TStepCause::Reply || FSentBetweenSteps.erase(order) > 0)
            return;
        if (link.bReaskPlanned) {
            // Waiting out the repeat window is no time-out; past it the timer asks again too.
            if (FNow() >= link.iReaskAtMs)
                Reask(ADev, order);
            return;
        }
        if (order->iSendedNum() < FiReSendNum) {
            order->IncSendNum();
            SendOrderToDev(ADev, order);
            return;
        }
        // No answer to any send: decided as timed out, reported after the held ones.
        order->setOrderStatus(osRequestTimedOut);
        OweUnknown(link, order->iSendedNum() + 1);
        link.HeldAnswers.append(QString());
        ++link.iHeld;
        SendSync(ADev, true, ACause);
        return;
    }
    case TPhase::Idle:
        break;
    }
    if (ADev->Queue().empty())
        return;
    TOrder *order = ADev->Queue().front();
    switch (order->OrderStatus()) {
    case osSuccess:
    case osFailure:
    case osRequestTimedOut:
        // Decided by whoever queued it: leaves the queue as the plain queue would let it.
        StepDevice(ADev, ACause, true);
        return;
    case osUnExecuted:
    case osWaitResult:
        break;
    }
    if (link.Reruns.value(order) > CMaxReruns) {
        RefuseHead(ADev, order,
                   QStringLiteral("uncertain: the module's answers could not be paired with this "
                                  "command"),
                   QString());
        return;
    }
    const QString why = order->WhyUnsendable(WireCodec());
    if (!why.isEmpty()) {
        RefuseHead(ADev, order, why, QStringLiteral("not sent: "));
        return;
    }
    if (!link.bSynced) {
        SendSync(ADev, false, ACause);
        return;
    }
    if (link.iOwedUnknown > 0)
        return; // an answer still under way would be taken as this order's
    if (const qint64 wait = RepeatWaitMs(ADev, order); wait > 0) {
        StepLinkedLater(ADev, wait);
        return;
    }
    link.bStepLater = false;
    SendLinkedOrder(ADev, order, ACause);
}

void TTrx::OnLinkedText(TDevice *ADev, const QString &AsRcv)
{
    TLinkState &link = ADev->FLink;
    // An answer in pieces is whole at its line end.
    const QString whole = link.sFragment + AsRcv;
    link.sFragment.clear();
    if (!AsRcv.isEmpty() && !whole.endsWith(QLatin1Char('\n')) &&
        !whole.endsWith(QLatin1Char('\r')) && link.Phase != TPhase::Idle) {
        link.sFragment = whole;
        return;
    }
    QString text = StrRemoveAll(whole, CLineEnds);
    if (text.isEmpty())
        return;
    TOrder *order = LinkInFlight(ADev);
    const QString sent = StrRemoveAll(
        order != nullptr ? order->sToSendText() : TQueryOrder::EncodeToSend(CSyncWord), CLineEnds);
    if (text == sent)
        return; // the module's echo: the answer is still to come
    text = StrRemove(text, sent);
    OnLinkedAnswer(ADev, text);
}

void TTrx::OnLinkedAnswer(TDevice *ADev, const QString &AsText)
{
    TLinkState &link = ADev->FLink;
    const bool mac = IsMacAnswer(AsText, ADev->DsMac());
    if (!mac) {
        // A module answers in order: the MAC answers owed from before this one are in.
        link.iStaleMacs = 0;
        link.iMacsOwed = 0;
    } else if (link.iMacsOwed > 0)
        --link.iMacsOwed;
    if (!mac && link.OwedTexts.removeOne(AsText))
        return; // owed to a resend: the same text, whichever copy it is
    // A repeat of an answer taken moments ago is passed over; but while a checkpoint closes the
    // held orders only a repeat of the last one is: anything else is the answer of a held order
    // that took another's, arriving after it.
    const TOrder *inFlight = LinkInFlight(ADev);
    const QString readWord = inFlight != nullptr && inFlight->AsQuery() != nullptr
                                 ? inFlight->AsQuery()->sCmdWord()
                                 : QString();
    const bool recentCopy =
        !mac && link.Phase != TPhase::Syncing && IsRecentCopy(link, AsText, readWord, FNow());
    // A repeat of an answer taken moments ago for another command is passed over: the order in
    // flight is asked again once the window for such repeats has passed, and takes that answer.
    if (recentCopy && (link.Phase != TPhase::Checkpoint || AsText == link.sLastAnswer)) {
        if (link.Phase == TPhase::Order)
            ReaskAfterRepeatWindow(ADev);
        return;
    }
    if (!mac && link.iOwedUnknown > 0) {
        // Perhaps one owed; a checkpoint that sees it cannot tell and asks again.
        --link.iOwedUnknown;
        if (link.Phase == TPhase::Idle) {
            if (link.iOwedUnknown == 0)
                StepLinked(ADev, TStepCause::Reply);
            return;
        }
    }
    switch (link.Phase) {
    case TPhase::Idle:
        if (!mac && link.bSynced) {
            link.bSynced = false;
            LogWarning(QStringLiteral("%1 sent an answer no command was waiting for; its next "
                                      "command waits for a check of its MAC")
                           .arg(DevText(ADev)));
        }
        return;
    case TPhase::Syncing:
        if (!mac && AsText.startsWith(QLatin1String("+ERR"), Qt::CaseInsensitive) &&
            link.iStaleMacs == 0 && link.iOwedUnknown == 0 && link.OwedTexts.isEmpty() &&
            !link.bCareful) {
            // Nothing is owed, so it is its answer, unless it is a stale or repeated one: only
            // refusals of separate sends, with no MAC answer among them, make a module one
            // without AT+MAC. The resends follow on the timer.
            if (link.iRefusedSend < link.iSyncSends) {
                link.iRefusedSend = link.iSyncSends;
                if (++link.iMacRefusals >= std::min(CMacRefusals, FiReSendNum + 1))
                    UnlinkRefusingModule(ADev);
            }
            return;
        }
        // Everything before the sync's answer is old.
        if (mac && link.iStaleMacs > 0)
            --link.iStaleMacs;
        else if (mac) {
            link.Phase = TPhase::Idle;
            link.bSynced = true;
            link.sLastAnswer = AsText;
            StepLinked(ADev, TStepCause::Reply);
        }
        return;
    case TPhase::Checkpoint:
        if (mac) {
            if (link.iStaleMacs > 0) {
                --link.iStaleMacs;
                return;
            }
            link.bMacSeen = true;
        } else {
            DistrustHeld(ADev, QStringLiteral("more answers than commands"), true);
            return;
        }
        if (link.OwedTexts.isEmpty() && link.iOwedUnknown == 0)
            ConfirmHeld(ADev);
        return;
    case TPhase::Order:
        break;
    }
    TOrder *order = LinkInFlight(ADev);
    if (order == nullptr)
        return;
    if (mac && !IsMacQuery(*order))
        return; // a late copy of a sync's answer: carries nothing
    const TAnswerFit fit = AnswerFits(*order, AsText);
    if (fit == TAnswerFit::Mismatch) {
        DistrustHeld(ADev, QStringLiteral("an answer of another command's shape"), false);
        return;
    }
    FSentBetweenSteps.erase(order);
    const TQueryOrder *query = order->AsQuery();
    if (link.bConfirming) {
        // The order was asked again because its first answer looked like another's: the two
        // must agree (a stray copy and a lost answer would have to happen twice alike).
        link.bConfirming = false;
        if (AsText != link.sConfirmText) {
            DistrustHeld(ADev, QStringLiteral("two answers to one command differ"), false);
            return;
        }
    } else if (fit != TAnswerFit::Fits || query != nullptr) {
        // The same text as the answer before, or one another command was answered with, may be
        // a late copy of that one: asked again at once, the two answers must agree.
        const bool otherOwner =
            query != nullptr &&
            link.TextOwner.value(AsText, query->sCmdWord()) != query->sCmdWord();
        if ((AsText == link.sLastAnswer || otherOwner) && !IsMacQuery(*order)) {
            link.bConfirming = true;
            link.sConfirmText = AsText;
            SendOrderToDev(ADev, order);
            return;
        }
    }
    link.HeldAnswers.append(AsText);
    link.Taken.append({FNow(), AsText, CmdWordOf(*order), order->AsSave() != nullptr});
    if (query != nullptr) {
        if (link.TextOwner.size() >= CTextOwners)
            link.TextOwner.clear();
        link.TextOwner.insert(AsText, query->sCmdWord());
    }
    ++link.iHeld;
    link.sLastAnswer = AsText;
    for (int i = 0; i < order->iSendedNum(); ++i)
        link.OwedTexts.append(AsText);
    if (order->iSendedNum() > 0)
        link.iOwedAge = 0;
    const bool last = static_cast<int>(ADev->Queue().size()) <= link.iHeld;
    // Taken, a restart is proved only by the module coming back with its own MAC: nothing
    // else may go out before that.
    const std::chrono::milliseconds restart =
        fit == TAnswerFit::Refusal ? std::chrono::milliseconds(0) : AwaitedRestartTime(*order);
    if (restart.count() > 0 || fit == TAnswerFit::Refusal || order->iSendedNum() > 0 || last ||
        !MayJoinSegment(ADev, ADev->Queue()[static_cast<size_t>(link.iHeld)], AsText)) {
        SendSync(ADev, true, TStepCause::Reply);
        if (restart.count() > 0)
            link.iComeBackByMs = FNow() + restart.count();
        return;
    }
    SendLinkedOrder(ADev, ADev->Queue()[static_cast<size_t>(link.iHeld)], TStepCause::Reply);
}

void TTrx::ConfirmHeld(TDevice *ADev)
{
    TLinkState &link = ADev->FLink;
    link.Phase = TPhase::Idle;
    // Owed answers of known text are passed over when they come; those of a timed-out order
    // could be anything, so the next exchange starts with a sync, which outwaits them.
    link.bSynced = link.iOwedUnknown == 0;
    if (link.bCareful && ++link.iCleanCheckpoints >= CCarefulCheckpoints) {
        link.bCareful = false;
        link.iCleanCheckpoints = 0;
    }
    if (link.iComeBackByMs > 0) {
        // Back after its restart: the checks sent while it was starting again are lost with it,
        // not owed.
        link.iComeBackByMs = 0;
        link.iMacsOwed = 0;
    }
    const QStringList answers = link.HeldAnswers;
    const int held = link.iHeld;
    link.HeldAnswers.clear();
    link.iHeld = 0;
    link.sLastAnswer = QStringLiteral("+OK=") + ADev->DsMac();
    for (int i = 0; i < held && !ADev->Queue().empty(); ++i) {
        TOrder *order = ADev->Queue().front();
        link.Reruns.remove(order);
        if (order->OrderStatus() == osRequestTimedOut) {
            ReportDecided(ADev, order);
            if (HasDevice(ADev) && DropQueue(ADev))
                ReportIfDrained(ADev);
            return;
        }
        order->setSNewRcv(answers[i]);
        TOrderStatus status = osFailure;
        if (TQueryOrder *query = order->AsQuery())
            status = FIParseOrder->GetQueryOrder(query, query->Params(), answers[i]);
        else
            status = FIParseOrder->GetSaveOrder(order, answers[i]);
        ReportDecided(ADev, order);
        // The handler may have cleared the registry or the queue.
        if (!HasDevice(ADev) || ADev->Queue().empty() || ADev->Queue().front() != order)
            return;
        if (status == osFailure && FRefusalPolicy == TRefusalPolicy::StopDevice) {
            DropQueue(ADev);
            ReportIfDrained(ADev);
            return;
        }
        PopHead(ADev);
    }
    if (ReportIfDrained(ADev))
        StepLinked(ADev, TStepCause::Reply);
}

void TTrx::DistrustHeld(TDevice *ADev, const QString &AsWhy, bool AbSyncInFlight)
{
    TLinkState &link = ADev->FLink;
    int count = link.iHeld + (link.Phase == TPhase::Order ? 1 : 0);
    count = std::min(count, static_cast<int>(ADev->Queue().size()));
    // A held order may have taken another's answer while its own is still under way.
    OweUnknown(link, link.iHeld);
    if (TOrder *inFlight = LinkInFlight(ADev))
        OweUnknown(link, inFlight->iSendedNum() + 1);
    for (int i = 0; i < count; ++i) {
        TOrder *order = ADev->Queue()[static_cast<size_t>(i)];
        order->setOrderStatus(osUnExecuted);
        FSentBetweenSteps.erase(order);
        link.Reruns[order] += 1;
    }
    LogWarning(QStringLiteral("Answers from %1 could not be paired with their commands (%2); "
                              "%3 command(s) asked again after a check of its MAC")
                   .arg(DevText(ADev), AsWhy)
                   .arg(count));
    link.iHeld = 0;
    link.HeldAnswers.clear();
    link.bConfirming = false;
    link.bCareful = true;
    link.iCleanCheckpoints = 0;
    link.bSynced = false;
    link.iComeBackByMs = 0;
    if (AbSyncInFlight) {
        // The checkpoint's answer is still to come: it now ends the resynchronisation.
        link.Phase = TPhase::Syncing;
        link.bMacSeen = false;
        return;
    }
    SendSync(ADev, false, TStepCause::Reply);
}

void TTrx::LinkLost(TDevice *ADev)
{
    TLinkState &link = ADev->FLink;
    link.Phase = TPhase::Idle;
    link.bSynced = false;
    // Silent through every resend of the check: what it still owed is taken as lost, or a
    // module that comes back would have its first answers counted against old sends.
    link.iMacsOwed = 0;
    link.iOwedUnknown = 0;
    // Answers that came before the module fell silent are unproved: timed out, like the rest.
    const int held = std::max(link.iHeld, 1);
    const bool restarted = link.iComeBackByMs > 0;
    link.iComeBackByMs = 0;
    for (int i = 0; i < held && i < static_cast<int>(ADev->Queue().size()); ++i) {
        TOrder *order = ADev->Queue()[static_cast<size_t>(i)];
        order->setOrderStatus(osRequestTimedOut);
        // A restart answered and never followed by the module's return keeps that answer, so
        // its report can say the module took it and did not come back.
        if (restarted && i < link.HeldAnswers.size() && AwaitedRestartTime(*order).count() > 0) {
            order->setSNewRcv(link.HeldAnswers.at(i));
            LogWarning(QStringLiteral("%1 answered %2 with %3 but did not come back after "
                                      "restarting")
                           .arg(DevText(ADev), StrRemoveAll(order->sToSendText(), CLineEnds),
                                link.HeldAnswers.at(i)));
        }
    }
    link.iHeld = 0;
    link.HeldAnswers.clear();
    for (int i = 0; i < held && !ADev->Queue().empty(); ++i) {
        TOrder *order = ADev->Queue().front();
        link.Reruns.remove(order);
        ReportDecided(ADev, order);
        if (!HasDevice(ADev) || ADev->Queue().empty() || ADev->Queue().front() != order)
            return;
        PopHead(ADev);
    }
    if (HasDevice(ADev)) {
        DropQueue(ADev);
        ReportIfDrained(ADev);
    }
}

qint64 TTrx::RepeatWaitMs(const TDevice *ADev, const TOrder *AOrder) const
{
    if (AOrder->AsQuery() != nullptr)
        return 0; // a query's answer is told from a copy by its text, once it comes
    const qint64 now = FNow();
    qint64 wait = 0;
    for (const TLinkState::TTaken &taken : ADev->FLink.Taken)
        if (IsSaveLike(taken.sText))
            wait = std::max(wait, taken.iAtMs + CRepeatWindowMs - now);
    return wait;
}

void TTrx::ReaskAfterRepeatWindow(TDevice *ADev)
{
    TOrder *order = LinkInFlight(ADev);
    TLinkState &link = ADev->FLink;
    if (order == nullptr || link.bReaskPlanned)
        return;
    qint64 at = FNow();
    for (const TLinkState::TTaken &taken : link.Taken)
        at = std::max(at, taken.iAtMs + CRepeatWindowMs + 1);
    link.bReaskPlanned = true;
    link.iReaskAtMs = at;
    QTimer::singleShot(std::chrono::milliseconds(at - FNow()), this,
                       [this, ADev, order, clears = FDevices.ClearCount()] {
                           if (FDevices.ClearCount() == clears && HasDevice(ADev) &&
                               ADev->FLink.bReaskPlanned && LinkInFlight(ADev) == order)
                               Reask(ADev, order);
                       });
}

void TTrx::Reask(TDevice *ADev, TOrder *AOrder)
{
    // Not counted as a resend: the answer passed over stands for the first send's, or an answer
    // owed to it would hold up a later command with the same text.
    ADev->FLink.bReaskPlanned = false;
    FSentBetweenSteps.insert(AOrder);
    SendOrderToDev(ADev, AOrder);
}

void TTrx::StepLinkedLater(TDevice *ADev, qint64 AiMs)
{
    if (ADev->FLink.bStepLater)
        return;
    ADev->FLink.bStepLater = true;
    QTimer::singleShot(std::chrono::milliseconds(AiMs + 1), this,
                       [this, ADev, clears = FDevices.ClearCount()] {
                           if (FDevices.ClearCount() != clears || !HasDevice(ADev))
                               return;
                           ADev->FLink.bStepLater = false;
                           StepDevice(ADev, TStepCause::Reply);
                       });
}

void TTrx::ReportDecided(TDevice *ADev, TOrder *AOrder)
{
    if (TQueryOrder *query = AOrder->AsQuery()) {
        if (OnRcvQuery)
            OnRcvQuery(ADev, query);
    } else if (TSaveOrder *save = AOrder->AsSave()) {
        if (OnRcvSave)
            OnRcvSave(ADev, save);
    }
}

void TTrx::ResetLink(TDevice *ADev)
{
    TLinkState &link = ADev->FLink;
    // What is in flight may still be answered: the next command starts with a sync.
    if (link.Phase != TPhase::Idle || link.iHeld > 0)
        link.bSynced = false;
    if (TOrder *inFlight = LinkInFlight(ADev))
        OweUnknown(link, inFlight->iSendedNum() + 1);
    link.Phase = TPhase::Idle;
    link.iHeld = 0;
    link.HeldAnswers.clear();
    link.bConfirming = false;
    link.sFragment.clear();
    link.Reruns.clear();
    link.iComeBackByMs = 0;
}
