/*
 * Plays a module and its network on a millisecond counter that moves only in the run loop. A send
 * for the watched device is answered at once, and the delivery plan turns that answer into
 * arrivals, possibly none, in one shared list. The loop hands due arrivals to the transceiver's
 * parser, then steps its send timer. One seeded generator serves both the plan and the stale
 * copies, so adding or moving a random draw changes what a seed replays.
 */
#include "ScriptedLink.h"

#include <QRegularExpression>

QString TScriptedModule::Answer(const QString &AsLine)
{
    // The second group is captured only when there is an "=": "AT+C01" reads and "AT+C01=" saves
    // one empty field. Lower case does not match and gets -1.
    static const QRegularExpression form(QStringLiteral("^AT\\+([A-Z0-9]+)(?:=(.*))?$"));
    const QRegularExpressionMatch m = form.match(AsLine.trimmed());
    QString answer;
    if (!m.hasMatch()) {
        answer = QStringLiteral("+ERR=-1");
    } else if (m.captured(1) == QLatin1String("Z") && m.capturedStart(2) < 0) {
        ++iRestarts;
        answer = QStringLiteral("+OK");
    } else if (m.captured(1) == QLatin1String("MAC")) {
        answer =
            m.capturedStart(2) >= 0 ? QStringLiteral("+ERR=-5") : QStringLiteral("+OK=") + sMac;
    } else if (!Values.contains(m.captured(1))) {
        answer = QStringLiteral("+ERR=-2");
    } else if (m.capturedStart(2) < 0) {
        answer = QStringLiteral("+OK=") + Values.value(m.captured(1)).join(QLatin1Char(','));
    } else {
        const QStringList fields = m.captured(2).split(QLatin1Char(','));
        if (Refused.contains(m.captured(1)) ||
            fields.size() != Values.value(m.captured(1)).size()) {
            answer = QStringLiteral("+ERR=-4");
        } else {
            Values.insert(m.captured(1), fields);
            Accepted << m.captured(1) + QLatin1Char('=') + m.captured(2);
            answer = QStringLiteral("+OK");
        }
    }
    Answered << answer;
    return answer;
}

TScriptedLink::TScriptedLink(TFakeTrx &ATrx, TDevice *ADev, TScriptedModule &AModule,
                             TDeliveryPlan APlan, unsigned ASeed)
    : FTrx(ATrx), FDev(ADev), FModule(AModule), FPlan(std::move(APlan)), FRandom(ASeed)
{
    // Both callbacks capture this, so the link must outlive any send or clock reading of the
    // transceiver.
    FTrx.SetClock([this] { return static_cast<qint64>(FiNowMs); });
    FTrx.OnSend = [this](TDevice *ADevice, const QString &AsText) {
        if (ADevice != FDev)
            return;
        if (FiSilentUntil < 0 || FiNowMs < FiSilentUntil)
            return; // starting again: hears nothing
        // Sends A, A, B, A give 0, 1, 0, 0. Sends during a restart returned earlier and are not
        // counted.
        FiCopy = AsText == FsLastSent ? FiCopy + 1 : 0;
        FsLastSent = AsText;
        const int restarts = FModule.iRestarts;
        const QString answer = FModule.Answer(AsText);
        if (qEnvironmentVariableIsSet("VANTA_TRACE"))
            qInfo("%6d send %s -> %s", FiNowMs, qPrintable(AsText.trimmed()), qPrintable(answer));
        const std::vector<int> copies = FPlan(FiCopy, FRandom);
        if (FModule.Answered.size() > 1 && !copies.empty() &&
            std::uniform_real_distribution<double>(0.0, 1.0)(FRandom) < FdStale) {
            // The current answer is already last in Answered, so counting back starts at 2; 9
            // reaches the eighth answer before it.
            const int back = std::uniform_int_distribution<int>(
                2, static_cast<int>(std::min<qsizetype>(FModule.Answered.size(), 9)))(FRandom);
            const QString stale = FModule.Answered.at(FModule.Answered.size() - back);
            FInFlight.push_back(
                {FiNowMs + std::max(copies.front(), 1), stale + QStringLiteral("\r\n\r\n")});
        }
        for (const int delay : copies)
            FInFlight.push_back(
                {FiNowMs + std::max(delay, 1), answer + QStringLiteral("\r\n\r\n")});
        // The restart's own "+OK" is already in flight and still arrives; only later sends go
        // unheard.
        if (FModule.iRestarts > restarts)
            FiSilentUntil = FModule.iRestartMs < 0 ? -1 : FiNowMs + FModule.iRestartMs;
    };
}

void TScriptedLink::Inject(const QString &AsAnswer, int AiAtMs)
{
    FInFlight.push_back({AiAtMs, AsAnswer + QStringLiteral("\r\n\r\n")});
}

bool TScriptedLink::RunUntilDrained(int AiIntervalMs, int AiMaxMs)
{
    FTrx.StartQueue(FDev);
    for (; FiNowMs <= AiMaxMs; ++FiNowMs) {
        if (FDev->Queue().empty() && FiNowMs > 0)
            return true;
        // Arrivals due now, in the order they were planned for this millisecond.
        for (size_t i = 0; i < FInFlight.size();) {
            if (FInFlight[i].iAtMs <= FiNowMs) {
                const QString text = FInFlight[i].sText;
                // Taken out before parsing, because a send made by the parser appends to this same
                // list.
                FInFlight.erase(FInFlight.begin() + static_cast<std::ptrdiff_t>(i));
                if (qEnvironmentVariableIsSet("VANTA_TRACE"))
                    qInfo("%6d   arrives %s", FiNowMs, qPrintable(text.trimmed()));
                FTrx.PerformParseOrder(FDev, text);
            } else {
                ++i;
            }
        }
        // Arrivals go first, so an answer due at 300 ms beats a timer step at 300 ms.
        if (FiNowMs > 0 && FiNowMs % AiIntervalMs == 0)
            FTrx.tmrSendTimer();
    }
    return FDev->Queue().empty();
}
