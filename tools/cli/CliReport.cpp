/*
 * Turns what a run produced into the text, JSON and status words that a caller reads.
 * ResultOfOrder condenses an order into a TCliResult; PrintReport then renders the collected
 * results through ResultLine or ResultJson, while OverallStatus folds them into one word for the
 * JSON document. Bytes for stdout go through Out, which keeps a shared flag of past failures, so
 * StdoutOk is worth asking only after the writes. CliMessage goes to stderr and leaves that flag
 * alone.
 */
#include "tools/cli/CliReport.h"

#include "model/uOrder.h"
#include "tools/cli/CliText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

const QChar CTab = QLatin1Char('\t');
// Once Out clears this it stays false, so an early failure still shows after a later write
// succeeds.
bool GStdoutOk = true;

bool Out(const QByteArray &ABytes)
{
    // Nothing to write is not a success of its own: the outcome of the earlier writes is returned.
    if (ABytes.isEmpty())
        return GStdoutOk;
    const size_t written = std::fwrite(ABytes.constData(), 1, size_t(ABytes.size()), stdout);
    // fwrite may only fill the stdio buffer, so a full disk can show up as late as the flush.
    if (written != size_t(ABytes.size()) || std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        GStdoutOk = false;
    return GStdoutOk;
}

QString StateText(const TCliResult &AResult)
{
    QString word = StateWord(AResult.State).toUpper();
    // The state word "timed-out" becomes "TIMED OUT" here.
    word.replace(QLatin1Char('-'), QLatin1Char(' '));
    if (AResult.State == TCliResult::rsOk)
        return word;
    // The run's own reason wins. The module's reply stands in only for rsFailed, so a failed
    // result without detail and with the reply "ERR" gives "FAILED (ERR)".
    const QString why = !AResult.sDetail.isEmpty()              ? AResult.sDetail
                        : AResult.State == TCliResult::rsFailed ? AResult.sReply
                                                                : QString();
    return why.isEmpty() ? word : word + QStringLiteral(" (%1)").arg(EscapeForLine(why));
}

QJsonObject ModuleJson(const TCliModule &AModule)
{
    // "conflict" is always present and holds the first word or "none"; the full list follows under
    // "conflicts" only when there is one.
    QJsonObject o{{QStringLiteral("ip"), AModule.sIp},
                  {QStringLiteral("mac"), AModule.sMac},
                  {QStringLiteral("name"), AModule.sName},
                  {QStringLiteral("version"), AModule.sVersion},
                  {QStringLiteral("macRepeated"), AModule.bMacRepeated},
                  {QStringLiteral("conflict"), AModule.Conflicts.isEmpty()
                                                   ? QStringLiteral("none")
                                                   : AModule.Conflicts.first()}};
    if (!AModule.Conflicts.isEmpty())
        o[QStringLiteral("conflicts")] = QJsonArray::fromStringList(AModule.Conflicts);
    if (!AModule.sSubnet.isEmpty())
        o[QStringLiteral("subnet")] = AModule.sSubnet;
    if (!AModule.Paths.isEmpty())
        o[QStringLiteral("paths")] = QJsonArray::fromStringList(AModule.Paths);
    o[QStringLiteral("stale")] = AModule.bStale;
    return o;
}

QString ModuleColumns(const TCliModule &AModule)
{
    // A missing MAC is written as "-" so that the field is never empty and the columns keep their
    // places.
    return EscapeForLine(AModule.sIp) + CTab +
           (AModule.sMac.isEmpty() ? QStringLiteral("-") : AModule.sMac);
}

QJsonObject ResultJson(const TCliResult &AResult)
{
    // The extra fields go in first, so a standard field of the same name set below replaces them.
    QJsonObject o = AResult.Extra;
    o[QStringLiteral("module")] = ModuleJson(AResult.Module);
    o[QStringLiteral("status")] = StateWord(AResult.State);
    o[QStringLiteral("reply")] = AResult.sReply;
    o[QStringLiteral("detail")] = AResult.sDetail;
    if (!AResult.sCmd.isEmpty()) {
        o[QStringLiteral("command")] = AResult.sCmd;
        o[QStringLiteral("values")] = AResult.sValues;
    }
    if (!AResult.Names.isEmpty()) {
        QJsonArray params;
        // Names sets the length; value(i) gives an empty string where Values is shorter, while
        // at(i) would be out of range.
        for (int i = 0; i < AResult.Names.size(); ++i)
            params.append(QJsonObject{{QStringLiteral("name"), AResult.Names.at(i)},
                                      {QStringLiteral("value"), AResult.Values.value(i)}});
        o[QStringLiteral("params")] = params;
    }
    return o;
}

QString ResultLine(const QString &AsCommand, const TCliResult &AResult)
{
    const TCliModule &m = AResult.Module;
    // The flags come after the four fixed columns, and several can follow each other on one line.
    if (AsCommand == QLatin1String("search"))
        return ModuleColumns(m) + CTab + EscapeForLine(m.sName) + CTab + EscapeForLine(m.sVersion) +
               (m.bMacRepeated ? CTab + QStringLiteral("MAC REPEATED") : QString()) +
               (m.Conflicts.contains(QStringLiteral("ip")) ? CTab + QStringLiteral("IP CONFLICT")
                                                           : QString()) +
               (m.Conflicts.contains(QStringLiteral("nat"))
                    ? CTab + QStringLiteral("ANSWERS FROM ANOTHER ADDRESS")
                    : QString()) +
               (m.bStale ? CTab + QStringLiteral("STALE") : QString());
    if (AsCommand == QLatin1String("read"))
        return AResult.State == TCliResult::rsOk
                   ? AResult.sCmd + QLatin1Char('=') + EscapeForLine(AResult.sValues)
                   : AResult.sCmd + QStringLiteral(": ") + StateText(AResult);
    // A set result without a command word concerns the module as a whole and falls through to the
    // last line.
    if (AsCommand == QLatin1String("set") && !AResult.sCmd.isEmpty())
        return ModuleColumns(m) + CTab + AResult.sCmd + QStringLiteral(": ") + StateText(AResult);
    if (AsCommand == QLatin1String("send")) {
        // What came back, as received; a silent module is told on stderr.
        QStringList lines;
        // The pieces are not escaped here, so they must already be free of line breaks. Without
        // pieces the result is an empty string, which PrintReport leaves out.
        for (const QString &piece : AResult.Lines)
            lines << ModuleColumns(m) + CTab + piece;
        return lines.join(QLatin1Char('\n'));
    }
    return ModuleColumns(m) + CTab + StateText(AResult);
}

} // namespace

// AOrder must not be null: it is read without a check.
TCliResult ResultOfOrder(const TCliModule &AModule, const TOrder *AOrder)
{
    TCliResult r;
    r.Module = AModule;
    switch (AOrder->OrderStatus()) {
    case osSuccess:
        r.State = TCliResult::rsOk;
        break;
    case osFailure:
        r.State = TCliResult::rsFailed;
        break;
    case osRequestTimedOut:
    case osWaitResult: // still waiting when the run's deadline passed
        r.State = TCliResult::rsTimedOut;
        break;
    case osUnExecuted:
        r.State = TCliResult::rsSkipped;
        break;
    }
    // A reply is kept only for an order the module decided; the other states leave it empty.
    if (r.State == TCliResult::rsOk || r.State == TCliResult::rsFailed)
        r.sReply = AOrder->sNewRcv();
    if (const TQueryOrder *q = AOrder->AsQuery()) {
        r.sCmd = q->sCmdWord();
        const TOdrParams &params = q->Params();
        // The state is part of the loop condition, so names and values are collected only for a
        // successful query.
        for (int i = 0; r.State == TCliResult::rsOk && i < params.Count(); ++i) {
            r.Names << params.GetItem(i)->sParamName();
            r.Values << params.GetItem(i)->sParamQueried();
        }
        r.sValues = params.Count() > 0 ? params.sParamsQueried() : QString();
        // A command the database lists without parameters: show what the module said.
        if (params.Count() == 0 && r.State == TCliResult::rsOk) {
            QString rest = AOrder->sNewRcv();
            // Cuts after the first equals sign: "A=b=c" gives "b=c". Without one, indexOf returns
            // -1, the cut starts at 0 and the whole text stays.
            r.sValues = rest.mid(rest.indexOf(QLatin1Char('=')) + 1);
        }
    } else if (const TSaveOrder *s = AOrder->AsSave()) {
        r.sCmd = s->sCmdWord();
        QString text = s->sToSendText();
        // The line end belongs to the wire, not to the values: "A=1,2" with CR LF is reported as
        // "1,2".
        text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        r.sValues = text.mid(text.indexOf(QLatin1Char('=')) + 1);
    }
    return r;
}

// An empty list counts as all ok, which is why OverallStatus tests for it separately.
bool AllOk(const std::vector<TCliResult> &AResults)
{
    for (const TCliResult &r : AResults)
        if (r.State != TCliResult::rsOk)
            return false;
    return true;
}

QString StateWord(TCliResult::TState AState)
{
    // With no default label a compiler can warn when a new state lacks a word. The words go
    // unchanged into the JSON status, and StateText derives its text from them.
    switch (AState) {
    case TCliResult::rsOk:
        return QStringLiteral("ok");
    case TCliResult::rsFailed:
        return QStringLiteral("failed");
    case TCliResult::rsTimedOut:
        return QStringLiteral("timed-out");
    case TCliResult::rsNotStarted:
        return QStringLiteral("not-started");
    case TCliResult::rsInterrupted:
        return QStringLiteral("interrupted");
    case TCliResult::rsSkipped:
        break;
    }
    return QStringLiteral("skipped");
}

QString OverallStatus(const TCliReport &AReport)
{
    // The order decides when several apply: an interrupted run is "interrupted" even if all its
    // results are ok.
    if (AReport.bRefused)
        return QStringLiteral("refused");
    if (AReport.bInterrupted)
        return QStringLiteral("interrupted");
    if (AReport.bNotFound)
        return QStringLiteral("not-found");
    if (AReport.Results.empty() || !AllOk(AReport.Results))
        return QStringLiteral("failed");
    return QStringLiteral("ok");
}

bool PrintReport(const TCliReport &AReport, bool AbJson)
{
    if (AbJson) {
        QJsonArray results;
        for (const TCliResult &r : AReport.Results)
            results.append(ResultJson(r));
        QJsonObject doc{{QStringLiteral("command"), AReport.sCommand},
                        {QStringLiteral("status"), OverallStatus(AReport)},
                        {QStringLiteral("message"), AReport.sMessage},
                        {QStringLiteral("results"), results}};
        if (AReport.sCommand == QLatin1String("send"))
            doc[QStringLiteral("sent")] = AReport.sSent;
        return Out(QJsonDocument(doc).toJson(QJsonDocument::Indented));
    }
    // The text form has no place for the report's message; only the JSON document carries it.
    QString text;
    for (const TCliResult &r : AReport.Results) {
        const QString line = ResultLine(AReport.sCommand, r);
        if (!line.isEmpty())
            text += line + QLatin1Char('\n');
    }
    return Out(text.toUtf8());
}

QString RenderReceived(const QByteArray &ABytes, bool AbOneLine)
{
    const QString text = WireToText(ABytes, TWireCodec::System);
    return AbOneLine ? EscapeForLine(text) : text;
}

void CliMessage(const QString &AsMessage)
{
    // The temporary from toUtf8 lives until the end of this statement, long enough for fprintf to
    // read it.
    std::fprintf(stderr, "vanta-cli: %s\n", AsMessage.toUtf8().constData());
    std::fflush(stderr);
}

bool WriteStdout(const QByteArray &ABytes)
{
    return Out(ABytes);
}

bool StdoutOk()
{
    return GStdoutOk;
}
