/*
 * Builds the metrics page as text from the fleet state and the latest search figures.
 * RenderMetrics first picks the modules to show, then writes one family after the other, running
 * through the same modules each time, because the format wants all samples of a family together.
 * Family writes the head of each, Sample a line with labels, and label values pass through
 * EscapeLabelValue. The state is only read.
 */
#include "watch/uWatchMetrics.h"

#include <vector>

namespace {

// Declares a gauge, so a metric that is a counter needs another TYPE line.
void Family(QByteArray &AOut, const char *AsName, const char *AsHelp)
{
    AOut += "# HELP ";
    AOut += AsName;
    AOut += ' ';
    AOut += AsHelp;
    AOut += "\n# TYPE ";
    AOut += AsName;
    AOut += " gauge\n";
}

// name{mac="..",k="v"} value
void Sample(QByteArray &AOut, const char *AsName,
            const std::vector<std::pair<const char *, QString>> &ALabels, const QByteArray &AValue)
{
    // For the MAC "AA" and the value "1" this makes: vanta_module_up{mac="AA"} 1
    AOut += AsName;
    AOut += '{';
    for (size_t i = 0; i < ALabels.size(); ++i) {
        if (i > 0)
            AOut += ',';
        AOut += ALabels[i].first;
        AOut += "=\"";
        AOut += EscapeLabelValue(ALabels[i].second).toUtf8();
        AOut += '"';
    }
    AOut += "} ";
    AOut += AValue;
    AOut += '\n';
}

} // namespace

QString EscapeLabelValue(const QString &AsValue)
{
    QString out;
    out.reserve(AsValue.size());
    // One pass over the characters, so a backslash added for a quote is not escaped again: a"b\c
    // becomes a\"b\\c.
    for (const QChar c : AsValue) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

QByteArray MetricsContentType()
{
    return QByteArrayLiteral("text/plain; version=0.0.4; charset=utf-8");
}

QByteArray RenderMetrics(const TFleetState &AState, const TSearchFigures &ASearch, qint64 AiNow,
                         qint64 AiForgetAfterS)
{
    std::vector<const TWatchedModule *> shown;
    for (const auto &entry : AState.Modules()) {
        const TWatchedModule &m = entry.second;
        // The limit itself still counts: last seen at 1000 with 3600 s to forget, a gone module
        // shows at 4600 and drops out at 4601. A module not gone is shown whatever its age.
        if (!m.bGone || AiNow - m.iLastSeen <= AiForgetAfterS)
            shown.push_back(&m);
    }
    QByteArray out;
    // A rough guess to save reallocations, 2224 bytes for 3 modules; the text grows past it when
    // needed.
    out.reserve(static_cast<int>(shown.size()) * 400 + 1024);

    Family(out, "vanta_module_up", "1 while the module answers the search, 0 once it is gone.");
    for (const TWatchedModule *m : shown)
        Sample(out, "vanta_module_up", {{"mac", m->sMac}}, m->bGone ? "0" : "1");

    // Address, name and version are labels here alone. A change of one starts a new series in this
    // family, while the others, labelled by MAC, go on.
    Family(out, "vanta_module_info", "Always 1: the module's address, name and version.");
    for (const TWatchedModule *m : shown)
        Sample(out, "vanta_module_info",
               {{"mac", m->sMac}, {"ip", m->sIp}, {"name", m->sName}, {"version", m->sVersion}},
               "1");

    Family(out, "vanta_module_last_seen_timestamp_seconds",
           "When the module last answered the search (Unix time).");
    for (const TWatchedModule *m : shown)
        Sample(out, "vanta_module_last_seen_timestamp_seconds", {{"mac", m->sMac}},
               QByteArray::number(m->iLastSeen));

    // A conflict that has ended has no line at all, not a 0. The kind is part of the identity, so
    // it must not occur twice in one module's list.
    Family(out, "vanta_module_conflict",
           "1 per conflict the module is in now: ip (address shared), mac (MAC repeated), nat "
           "(answered from another address), paths (heard through several local addresses).");
    for (const TWatchedModule *m : shown)
        for (const QString &kind : m->Conflicts)
            Sample(out, "vanta_module_conflict", {{"mac", m->sMac}, {"kind", kind}}, "1");

    Family(out, "vanta_module_drift",
           "1 per command whose value differed from the desired one at the latest capture.");
    for (const TWatchedModule *m : shown)
        for (const QString &cmd : m->Drift)
            Sample(out, "vanta_module_drift", {{"mac", m->sMac}, {"command", cmd}}, "1");

    Family(out, "vanta_capture_last_success_timestamp_seconds",
           "When every settable command of the module was last read and kept (Unix time).");
    for (const TWatchedModule *m : shown)
        if (m->iLastCapture > 0)
            Sample(out, "vanta_capture_last_success_timestamp_seconds", {{"mac", m->sMac}},
                   QByteArray::number(m->iLastCapture));

    // Before the first round both families are left out, since zeros would look like a round that
    // nobody answered.
    if (ASearch.bDone) {
        Family(out, "vanta_search_duration_seconds", "How long the latest search round took.");
        // Written without labels, so Sample and its braces are not used. Three decimals keep
        // milliseconds: 2.34567 becomes 2.346.
        out += "vanta_search_duration_seconds " + QByteArray::number(ASearch.dDurationS, 'f', 3) +
               '\n';
        Family(out, "vanta_search_answers", "Modules that answered the latest search round.");
        out += "vanta_search_answers " + QByteArray::number(ASearch.iAnswers) + '\n';
    }
    return out;
}
