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

} // namespace

QStringList ParseScanReply(const QString &AsReply, int AiMarkerPos)
{
    // The header line ends with the first line end after the marker; the rest of the header's
    // columns are not counted, so a module with other columns after the marker parses alike.
    const qsizetype markerEnd = qMax(0, AiMarkerPos - 1) + CScanMarker.size();
    qsizetype bodyStart = AsReply.size();
    for (qsizetype i = markerEnd; i < AsReply.size(); ++i) {
        if (AsReply[i] == u'\n') {
            bodyStart = i + 1;
            break;
        }
    }
    QString body = AsReply.mid(bodyStart);
    if (body.endsWith(CCrLf))
        body.chop(2);
    QStringList names;
    for (const QString &line : SplitLines(body)) {
        const QString name = FirstField(line);
        if (!name.isEmpty())
            names << name;
    }
    return names;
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
    step.Networks = ParseScanReply(step.State.sCollected, step.State.iMarkerPos);
    step.State.bCollecting = false;
    step.State.sCollected.clear();
    return step;
}
