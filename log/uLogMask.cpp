#include "log/uLogMask.h"

#include <algorithm>

namespace {

constexpr char CMask[] = "******";
// Answers kept in mind per peer: enough for every resend of a few queries.
constexpr int CMaxPendingAnswers = 16;
// The longest unfinished answer line kept for its next piece.
constexpr qsizetype CMaxCarry = 4096;

struct TKeyCommand
{
    const char *sWord;
    int iKeyField; // 1-based, the command's last field
};
constexpr TKeyCommand CKeyCommands[] = {{"WSTA", 2}, {"WAKEY", 3}};

qsizetype IndexOfNoCase(const QByteArray &AText, const char *AsWhat, qsizetype AiFrom,
                        qsizetype AiTo)
{
    const qsizetype n = qstrlen(AsWhat);
    for (qsizetype i = AiFrom; i + n <= AiTo; ++i)
        if (qstrnicmp(AText.constData() + i, AsWhat, n) == 0)
            return i;
    return -1;
}

bool IsWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

int KeyFieldOf(const QByteArray &AWord)
{
    for (const TKeyCommand &cmd : CKeyCommands)
        if (AWord.compare(cmd.sWord, Qt::CaseInsensitive) == 0)
            return cmd.iKeyField;
    return 0;
}

// Where field AiField (1-based) of the values from AiFrom starts, or -1 when the line has fewer
// fields. A field that opens with a double quote runs to its closing quote (doubled quotes stand
// for one), so a comma inside it separates nothing.
qsizetype FieldStart(const QByteArray &ALine, qsizetype AiFrom, qsizetype AiTo, int AiField)
{
    qsizetype i = AiFrom;
    for (int field = 1; field < AiField; ++field) {
        while (i < AiTo && (ALine[i] == ' ' || ALine[i] == '\t'))
            ++i;
        if (i < AiTo && ALine[i] == '"') {
            for (++i; i < AiTo; ++i) {
                if (ALine[i] != '"')
                    continue;
                if (i + 1 < AiTo && ALine[i + 1] == '"')
                    ++i;
                else
                    break;
            }
        }
        while (i < AiTo && ALine[i] != ',')
            ++i;
        if (i >= AiTo)
            return -1;
        ++i; // the comma
    }
    return i;
}

// One line without its line end; AiAnswered is the key field an "+OK=" line answers, and is
// updated by a query found on the line.
QByteArray MaskLine(const QByteArray &ALine, int &AiAnswered)
{
    const qsizetype n = ALine.size();
    qsizetype valuesFrom = -1;
    int keyField = 0;
    const qsizetype at = IndexOfNoCase(ALine, "AT+", 0, n);
    if (at >= 0) {
        qsizetype end = at + 3;
        while (end < n && IsWordChar(ALine[end]))
            ++end;
        keyField = KeyFieldOf(ALine.mid(at + 3, end - at - 3));
        if (end < n && ALine[end] == '=') {
            valuesFrom = end + 1;
        } else {
            AiAnswered = keyField; // a query: its answer follows
            return ALine;
        }
    } else {
        const qsizetype ok = IndexOfNoCase(ALine, "+OK=", 0, n);
        if (ok < 0)
            return ALine;
        valuesFrom = ok + 4;
        keyField = AiAnswered;
    }
    if (keyField <= 0)
        return ALine;
    const qsizetype key = FieldStart(ALine, valuesFrom, n, keyField);
    if (key < 0)
        return ALine;
    return ALine.left(key) + CMask;
}

// Answer lines ("+OK=..." or "+ERR...") in ABytes.
int CountAnswers(const QByteArray &ABytes)
{
    int count = 0;
    for (const char *what : {"+OK=", "+ERR"})
        for (qsizetype i = IndexOfNoCase(ABytes, what, 0, ABytes.size()); i >= 0;
             i = IndexOfNoCase(ABytes, what, i + 4, ABytes.size()))
            ++count;
    return count;
}

} // namespace

QByteArray MaskSecrets(const QByteArray &ABytes, int AiAnsweredKeyField)
{
    // Only a command ("AT+") or an answer ("+OK=") line can carry a key; most traffic (every
    // search answer) has neither and is handed back shared.
    if (!ABytes.contains('+'))
        return ABytes;
    QByteArray out;
    out.reserve(ABytes.size());
    int answered = AiAnsweredKeyField;
    qsizetype pos = 0;
    while (pos < ABytes.size()) {
        qsizetype end = pos;
        while (end < ABytes.size() && ABytes[end] != '\r' && ABytes[end] != '\n')
            ++end;
        out += MaskLine(ABytes.mid(pos, end - pos), answered);
        pos = end;
        while (pos < ABytes.size() && (ABytes[pos] == '\r' || ABytes[pos] == '\n'))
            out += ABytes[pos++];
    }
    return out;
}

QByteArray TSecretMask::Sent(const QString &AsPeer, const QByteArray &ABytes)
{
    // Each key-bearing query sent (a resend too) is one answer to come.
    qsizetype pos = 0;
    while ((pos = IndexOfNoCase(ABytes, "AT+", pos, ABytes.size())) >= 0) {
        qsizetype end = pos + 3;
        while (end < ABytes.size() && IsWordChar(ABytes[end]))
            ++end;
        const int keyField = KeyFieldOf(ABytes.mid(pos + 3, end - pos - 3));
        if (keyField > 0 && (end >= ABytes.size() || ABytes[end] != '=')) {
            TPending &pending = FPending[AsPeer];
            pending.iKeyField =
                pending.iAnswers > 0 ? std::min(pending.iKeyField, keyField) : keyField;
            pending.iAnswers = std::min(pending.iAnswers + 1, CMaxPendingAnswers);
        }
        pos = end;
    }
    return MaskSecrets(ABytes);
}

QByteArray TSecretMask::Received(const QString &AsPeer, const QByteArray &ABytes)
{
    const auto it = FPending.find(AsPeer);
    if (it == FPending.end())
        return MaskSecrets(ABytes);
    TPending &pending = *it;
    // An answer may arrive in pieces: the unfinished line of the last piece is read again with
    // this one, so a key cut in two is still recognised.
    const QByteArray carry = pending.Carry;
    const QByteArray whole = carry + ABytes;
    QByteArray shown = MaskSecrets(whole, pending.iKeyField);
    if (!carry.isEmpty()) {
        if (MaskSecrets(carry, pending.iKeyField) == carry) {
            shown = shown.mid(carry.size()); // the key starts in this piece, if anywhere
        } else {
            // The key began in the last piece, already shown masked: its rest is left out.
            qsizetype end = 0;
            while (end < shown.size() && shown[end] != '\r' && shown[end] != '\n')
                ++end;
            shown = shown.mid(end);
        }
    }
    pending.iAnswers -= CountAnswers(whole) - CountAnswers(carry);
    const qsizetype lineEnd = std::max(whole.lastIndexOf('\r'), whole.lastIndexOf('\n'));
    pending.Carry = whole.size() - lineEnd - 1 <= CMaxCarry ? whole.mid(lineEnd + 1) : QByteArray();
    if (pending.iAnswers <= 0 && pending.Carry.isEmpty())
        FPending.erase(it);
    return shown;
}
