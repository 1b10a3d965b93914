#include "plugins/wifi/uScanReply.h"

namespace {

const QString CCrLf = QStringLiteral("\r\n");
constexpr QChar CQuote = u'"';

bool IsLineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// Index just past the quoted field that opens at AiOpen (the closing quote), or the text's end.
qsizetype SkipQuoted(const QString &AsText, qsizetype AiOpen)
{
    qsizetype i = AiOpen + 1;
    while (i < AsText.size()) {
        if (AsText[i] == CQuote) {
            if (i + 1 < AsText.size() && AsText[i + 1] == CQuote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

// Lines split at CR and LF, empty ones dropped. Only a double quote that opens a field protects
// a line break: names such as "Bob's phone" carry lone apostrophes, which must not swallow the
// lines after them.
QStringList SplitLines(const QString &AsText)
{
    QStringList lines;
    QString line;
    qsizetype i = 0;
    while (i < AsText.size()) {
        const QChar c = AsText[i];
        if (IsLineBreak(c)) {
            if (!line.isEmpty())
                lines << line;
            line.clear();
            ++i;
            continue;
        }
        const bool opensField = line.isEmpty() || line.back() == u',';
        if (c == CQuote && opensField) {
            const qsizetype end = SkipQuoted(AsText, i);
            line += AsText.mid(i, end - i);
            i = end;
            continue;
        }
        line += c;
        ++i;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// The first comma field of a line, unquoted.
QString FirstField(const QString &AsLine)
{
    if (!AsLine.startsWith(CQuote))
        return AsLine.section(u',', 0, 0);
    const qsizetype end = SkipQuoted(AsLine, 0);
    const bool closed = end > 1 && AsLine[end - 1] == CQuote;
    QString inner = AsLine.mid(1, end - 1 - (closed ? 1 : 0));
    return inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

// The comma fields of a line after its first (which FirstField reads): the name may be quoted,
// the rest are plain words.
QStringList LaterFields(const QString &AsLine)
{
    const qsizetype nameEnd = AsLine.startsWith(CQuote) ? SkipQuoted(AsLine, 0) : 0;
    const qsizetype comma = AsLine.indexOf(u',', nameEnd);
    return comma < 0 ? QStringList() : AsLine.mid(comma + 1).split(u',');
}

// The header line and the body of a reply whose marker stands at AiMarkerPos (1-based). The
// header ends with the first line end after the marker.
void SplitReply(const QString &AsReply, int AiMarkerPos, QString &AsHeader, QString &AsBody)
{
    const qsizetype marker = qMax(0, AiMarkerPos - 1);
    const qsizetype markerEnd = marker + CScanMarker.size();
    qsizetype bodyStart = AsReply.size();
    for (qsizetype i = markerEnd; i < AsReply.size(); ++i) {
        if (AsReply[i] == u'\n') {
            bodyStart = i + 1;
            break;
        }
    }
    AsHeader = AsReply.mid(marker, bodyStart - marker).trimmed();
    AsBody = AsReply.mid(bodyStart);
    if (AsBody.endsWith(CCrLf))
        AsBody.chop(2);
}

} // namespace

QStringList ParseScanReply(const QString &AsReply, int AiMarkerPos)
{
    // The columns after the marker are not counted, so a module with other columns after it
    // parses alike.
    QStringList names;
    for (const TScanNetwork &n : ParseScanNetworks(AsReply, AiMarkerPos))
        names << n.sName;
    return names;
}

std::vector<TScanNetwork> ParseScanNetworks(const QString &AsReply, int AiMarkerPos)
{
    QString header;
    QString body;
    SplitReply(AsReply, AiMarkerPos, header, body);
    // Positions among the fields after the name, as the header names them.
    const QStringList columns = header.split(u',').mid(1);
    const auto column = [&columns](const char *AsName) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].trimmed().compare(QLatin1String(AsName), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int signal = column("Indicator");
    const int security = column("Security");
    std::vector<TScanNetwork> networks;
    for (const QString &line : SplitLines(body)) {
        TScanNetwork n;
        n.sName = FirstField(line);
        if (n.sName.isEmpty())
            continue;
        const QStringList rest = LaterFields(line);
        n.sSignal = rest.value(signal).trimmed();
        n.sSecurity = rest.value(security).trimmed();
        networks.push_back(n);
    }
    return networks;
}

TScanStep ScanFeed(const TScanState &AState, const QString &AsPiece)
{
    TScanStep step{AState, std::nullopt};
    if (AsPiece.contains(QStringLiteral("+ERR=")))
        return step;
    const qsizetype marker = AsPiece.indexOf(CScanMarker);
    if (marker >= 0) {
        step.State.bCollecting = true;
        step.State.iMarkerPos = static_cast<int>(marker) + 1;
        step.State.sCollected.clear();
    }
    if (!step.State.bCollecting)
        return step;
    step.State.sCollected += AsPiece;
    if (!step.State.sCollected.endsWith(CCrLf))
        return step;
    step.Details = ParseScanNetworks(step.State.sCollected, step.State.iMarkerPos);
    QStringList names;
    for (const TScanNetwork &n : step.Details)
        names << n.sName;
    step.Networks = names;
    step.State.bCollecting = false;
    step.State.sCollected.clear();
    return step;
}
