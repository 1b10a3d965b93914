#pragma once
// What the transceiver knows about pairing one module's answers with its commands. Answers
// carry no command and no request id, so the pairing rests on order: one command in flight, an
// answer of the right shape, and checkpoints whose answer is known (the module's own MAC) that
// prove nothing was shifted, repeated or lost in between. Kept by the transceiver only.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TOrder;

struct TLinkState
{
    enum class TPhase : quint8
    {
        Idle,      // nothing of ours in flight
        Syncing,   // the MAC query went out; everything before its answer is old and dropped
        Order,     // the order after the held ones is in flight
        Checkpoint // the MAC query closes the held orders: its answer must come next
    };
    TPhase Phase = TPhase::Idle;
    // The module refuses AT+MAC: no check is possible, its queue runs plain.
    bool bNoMacCheck = false;
    // A sync or checkpoint answered and nothing unexplained arrived since.
    bool bSynced = false;
    // The module has shown repeated, lost or stray answers: one order per checkpoint until it
    // has behaved for a while again.
    bool bCareful = false;
    int iCleanCheckpoints = 0;
    // The first iHeld orders of the queue were answered; their answers (HeldAnswers, same order)
    // count only once the checkpoint after them comes back right.
    int iHeld = 0;
    QStringList HeldAnswers;
    // The text of the previous answer taken, the sync's included; a repeat of it cannot be told
    // from a copy of that answer.
    QString sLastAnswer;
    // Answers still owed to resends whose first answer was taken: a resent command is answered
    // with the same text, so such a text is passed over wherever it arrives, which is right
    // whichever copy it is. Forgotten after a while (iOwedAge steps): then they were lost.
    QStringList OwedTexts;
    int iOwedAge = 0;
    // Answers of unknown text that may still come: sends of an order that timed out or whose
    // answer was not trusted. No order goes out while they are owed (they would be taken as its
    // answer), until they came or iOwedUnknownSteps show they were lost.
    int iOwedUnknown = 0;
    int iOwedUnknownSteps = 0;
    // The checkpoint's MAC answer came; steps waited since for answers still owed.
    bool bMacSeen = false;
    int iOwedSteps = 0;
    // Sends of the sync or checkpoint now in flight, and MAC answers that may still come from
    // earlier ones (any other answer proves those are in: a module answers in order).
    int iSyncSends = 0;
    int iMacsOwed = 0;
    int iStaleMacs = 0;
    // The sync or checkpoint went out on a reply, between two timer steps.
    bool bSentByReply = false;
    // Answers taken lately, with the time they came: a copy of one may still arrive (a module
    // or network that repeats a datagram does so within CRepeatWindowMs), so the same text
    // within that window is not taken as another order's answer.
    struct TTaken
    {
        qint64 iAtMs;
        QString sText;
        QString sWord; // the command it answered
        bool bSave;
    };
    QList<TTaken> Taken;
    // The command each answer text was taken for: a stray copy of one arrives for another.
    QHash<QString, QString> TextOwner;
    // A timer will step the device when the window of a save's possible look-alike has passed.
    bool bStepLater = false;
    // The start of an answer that arrived without its line end; the rest follows.
    QString sFragment;
    // How often an order had to be asked again because its answer could not be trusted.
    QHash<const TOrder *, int> Reruns;
    // The order in flight was asked a second time: its first answer (sConfirmText) looked like
    // another command's, and counts only if the second one agrees.
    bool bConfirming = false;
    QString sConfirmText;
    // A timer will ask the order in flight again after the repeat window.
    bool bReaskPlanned = false;
    qint64 iReaskAtMs = 0;
    // Refusals of the sync in flight, each counted for a send of its own: a stale or repeated
    // "+ERR" must not pass for a module without AT+MAC.
    int iMacRefusals = 0;
    int iRefusedSend = 0; // the send (iSyncSends) the last refusal counted for
    // The held orders end with a restart: the module is silent until it has started again, so
    // the checkpoint keeps asking until this time (0: no restart) before its resends count.
    qint64 iComeBackByMs = 0;
};
