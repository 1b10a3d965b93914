#include "tools/cli/CliReport.h"

#include "model/uOrder.h"
#include "tools/cli/CliText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

const QChar CTab = QLatin1Char('\t');

void Out(const QString &AsText)
{
    const QByteArray bytes = AsText.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void OutJson(const QJsonObject &AObject)
{
    Out(QString::fromUtf8(QJsonDocument(AObject).toJson(QJsonDocument::Indented)));
}

QString StateText(const TCliResult &AResult)
{
    switch (AResult.State) {
    case TCliResult::rsOk:
        return QStringLiteral("OK");
    case TCliResult::rsFailed:
        return QStringLiteral("FAILED (%1)").arg(EscapeForLine(AResult.sReply));
    case TCliResult::rsTimedOut:
        return QStringLiteral("TIMED OUT");
    case TCliResult::rsSkipped:
        break;
    }
    return QStringLiteral("SKIPPED");
}

QString StateWord(TCliResult::TState AState)
{
    switch (AState) {
    case TCliResult::rsOk:
        return QStringLiteral("ok");
    case TCliResult::rsFailed:
        return QStringLiteral("failed");
    case TCliResult::rsTimedOut:
        return QStringLiteral("timed-out");
    case TCliResult::rsSkipped:
        break;
    }
    return QStringLiteral("skipped");
}

QJsonObject ModuleJson(const TCliModule &AModule)
{
    QJsonObject o;
    o[QStringLiteral("ip")] = AModule.sIp;
    o[QStringLiteral("mac")] = AModule.sMac;
    o[QStringLiteral("name")] = AModule.sName;
    o[QStringLiteral("version")] = AModule.sVersion;
    return o;
}

QString ModuleColumns(const TCliModule &AModule)
{
    return EscapeForLine(AModule.sIp) + CTab +
           (AModule.sMac.isEmpty() ? QStringLiteral("-") : AModule.sMac);
}

QJsonObject ResultJson(const TCliResult &AResult)
{
    QJsonObject o;
    o[QStringLiteral("command")] = AResult.sCmd;
    o[QStringLiteral("status")] = StateWord(AResult.State);
    if (AResult.State == TCliResult::rsFailed)
        o[QStringLiteral("reply")] = AResult.sReply;
    return o;
}

} // namespace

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
        r.sReply = AOrder->sNewRcv();
        break;
    case osRequestTimedOut:
    case osWaitResult: // still waiting when the run's deadline passed
        r.State = TCliResult::rsTimedOut;
        break;
    case osUnExecuted:
        r.State = TCliResult::rsSkipped;
        break;
    }
    if (const TQueryOrder *q = AOrder->AsQuery()) {
        r.sCmd = q->sCmdWord();
        const TOdrParams &params = q->Params();
        for (int i = 0; i < params.Count(); ++i) {
            r.Names << params.GetItem(i)->sParamName();
            r.Values << params.GetItem(i)->sParamQueried();
        }
        r.sValues = params.Count() > 0 ? params.sParamsQueried() : QString();
        // A command the database lists without parameters: show what the module said.
        if (params.Count() == 0 && r.State == TCliResult::rsOk) {
            QString rest = AOrder->sNewRcv();
            r.sValues = rest.mid(rest.indexOf(QLatin1Char('=')) + 1);
        }
    } else if (const TSaveOrder *s = AOrder->AsSave()) {
        r.sCmd = s->sCmdWord();
        QString text = s->sToSendText();
        text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        r.sValues = text.mid(text.indexOf(QLatin1Char('=')) + 1);
    }
    return r;
}

bool AllOk(const std::vector<TCliResult> &AResults)
{
    for (const TCliResult &r : AResults)
        if (r.State != TCliResult::rsOk)
            return false;
    return true;
}

void PrintModules(const std::vector<TCliModule> &AModules, bool AbJson)
{
    if (AbJson) {
        QJsonArray list;
        for (const TCliModule &m : AModules)
            list.append(ModuleJson(m));
        OutJson(QJsonObject{{QStringLiteral("modules"), list}});
        return;
    }
    QString text;
    for (const TCliModule &m : AModules)
        text += ModuleColumns(m) + CTab + EscapeForLine(m.sName) + CTab +
                EscapeForLine(m.sVersion) + QLatin1Char('\n');
    Out(text);
}

void PrintReadResults(const TCliModule &AModule, const std::vector<TCliResult> &AResults,
                      bool AbJson)
{
    if (AbJson) {
        QJsonArray list;
        for (const TCliResult &r : AResults) {
            QJsonObject o = ResultJson(r);
            if (r.State == TCliResult::rsOk) {
                o[QStringLiteral("values")] = r.sValues;
                QJsonArray params;
                for (int i = 0; i < r.Names.size(); ++i)
                    params.append(QJsonObject{{QStringLiteral("name"), r.Names.at(i)},
                                              {QStringLiteral("value"), r.Values.at(i)}});
                o[QStringLiteral("params")] = params;
            }
            list.append(o);
        }
        OutJson(QJsonObject{{QStringLiteral("module"), ModuleJson(AModule)},
                            {QStringLiteral("commands"), list}});
        return;
    }
    QString text;
    for (const TCliResult &r : AResults) {
        text += r.State == TCliResult::rsOk ? r.sCmd + QLatin1Char('=') + EscapeForLine(r.sValues)
                                            : r.sCmd + QStringLiteral(": ") + StateText(r);
        text += QLatin1Char('\n');
    }
    Out(text);
}

void PrintSetResults(const std::vector<TCliResult> &AResults, bool AbJson)
{
    if (AbJson) {
        QJsonArray list;
        for (const TCliResult &r : AResults) {
            QJsonObject o = ResultJson(r);
            o[QStringLiteral("module")] = ModuleJson(r.Module);
            o[QStringLiteral("values")] = r.sValues;
            list.append(o);
        }
        OutJson(QJsonObject{{QStringLiteral("results"), list}});
        return;
    }
    QString text;
    for (const TCliResult &r : AResults)
        text += ModuleColumns(r.Module) + CTab + r.sCmd + QStringLiteral(": ") + StateText(r) +
                QLatin1Char('\n');
    Out(text);
}

void PrintReplies(const QString &AsSent, const std::vector<std::pair<TCliModule, QString>> &AGot,
                  const std::vector<TCliModule> &ASilent, bool AbJson)
{
    if (AbJson) {
        QJsonArray replies;
        for (const auto &g : AGot)
            replies.append(QJsonObject{{QStringLiteral("module"), ModuleJson(g.first)},
                                       {QStringLiteral("text"), g.second}});
        QJsonArray silent;
        for (const TCliModule &m : ASilent)
            silent.append(ModuleJson(m));
        OutJson(QJsonObject{{QStringLiteral("sent"), AsSent},
                            {QStringLiteral("replies"), replies},
                            {QStringLiteral("silent"), silent}});
        return;
    }
    QString text;
    for (const auto &g : AGot)
        text += ModuleColumns(g.first) + CTab + EscapeForLine(g.second) + QLatin1Char('\n');
    Out(text);
}

void CliMessage(const QString &AsMessage)
{
    std::fprintf(stderr, "vanta-cli: %s\n", AsMessage.toUtf8().constData());
    std::fflush(stderr);
}
