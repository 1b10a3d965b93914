/*
 * Compares the results of a JSON document, one by one, with what the simulated modules recorded.
 * Each check finds the result's module by MAC, decides whether the record bears the result out,
 * and passes status and verdict to Count, which files it as right, uncertain or wrong. Values are
 * compared as lists from ValuesOf, not as raw text, so quoting makes no difference. The totals
 * grow from call to call, so one object can take several documents before Summary is read.
 */
#include "TruthCheck.h"

#include "model/uCommaText.h"

#include <QJsonArray>

namespace {

// Returns a pointer into ATruth, valid only while that list lives unchanged, or null when no
// module has the MAC. If two modules share one, the first in the list is taken.
const ModsimTruth *ModuleOf(const QList<ModsimTruth> &ATruth, const QJsonObject &AResult)
{
    const QString mac =
        AResult[QStringLiteral("module")].toObject()[QStringLiteral("mac")].toString();
    for (const ModsimTruth &m : ATruth)
        if (m.mac.compare(mac, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

// The answers are looked up by upper-case command. "+OK=512" gives "512"; a command without an
// answer, or one answered otherwise, gives an empty string.
QString HeldValues(const ModsimTruth &AModule, const QString &AsCmd)
{
    const QString answer = QString::fromLatin1(AModule.answers.value(AsCmd.toUpper()));
    return answer.startsWith(QLatin1String("+OK=")) ? answer.mid(4) : QString();
}

// Reports mask keys: a masked field stands for whatever the module holds.
bool SameValues(const QString &AsHeld, const QString &AsReported)
{
    // The number of fields must agree even when some are masked: held "a,secret" matches reported
    // "a,******" but not "a".
    const QStringList held = ValuesOf(AsHeld);
    const QStringList reported = ValuesOf(AsReported);
    if (held.size() != reported.size())
        return false;
    for (int i = 0; i < held.size(); ++i)
        if (held.at(i) != reported.at(i) && reported.at(i) != QLatin1String("******"))
            return false;
    return true;
}

} // namespace

// Both sides of a comparison come through here, so an empty text counts as one empty field on
// either side.
QStringList ValuesOf(const QString &AsList)
{
    const QStringList values = SplitValueList(AsList);
    return values.isEmpty() ? QStringList{QString()} : values; // "+OK=" holds one empty value
}

void TTruthCheck::Count(const QString &AsStatus, bool AbRight, const QString &AsWhat)
{
    // "unchanged": the module was read and held the values already, as sure as a read back.
    if (AsStatus != QLatin1String("ok") && AsStatus != QLatin1String("verified") &&
        AsStatus != QLatin1String("unchanged")) {
        // The verdict is ignored here: a result that claims no success cannot be wrong.
        ++iUncertain;
        return;
    }
    if (AbRight)
        ++iOk;
    else
        Wrong << AsWhat;
}

void TTruthCheck::CheckRead(const QJsonObject &ADoc, const QList<ModsimTruth> &ATruth)
{
    for (const QJsonValue &v : ADoc[QStringLiteral("results")].toArray()) {
        const QJsonObject r = v.toObject();
        const QString cmd = r[QStringLiteral("command")].toString();
        const QString shown = r[QStringLiteral("values")].toString();
        const ModsimTruth *module = ModuleOf(ATruth, r);
        const QString held = module != nullptr ? HeldValues(*module, cmd) : QString();
        // A success reported for a MAC that no module has counts as wrong.
        Count(r[QStringLiteral("status")].toString(),
              module != nullptr && ValuesOf(shown) == ValuesOf(held),
              QStringLiteral("read %1 shown %2, module holds %3").arg(cmd, shown, held));
    }
}

void TTruthCheck::CheckSet(const QJsonObject &ADoc, const QList<ModsimTruth> &ATruth)
{
    for (const QJsonValue &v : ADoc[QStringLiteral("results")].toArray()) {
        const QJsonObject r = v.toObject();
        const QString cmd = r[QStringLiteral("command")].toString();
        const QString sent = r[QStringLiteral("values")].toString();
        const ModsimTruth *module = ModuleOf(ATruth, r);
        // One matching write anywhere in the module's history is enough, even if a later write
        // replaced the value. CheckRead, in contrast, compares with what is held now.
        bool taken = false;
        if (module != nullptr)
            for (const ModsimWrite &w : module->writes)
                taken =
                    taken || (w.cmd.compare(cmd, Qt::CaseInsensitive) == 0 && w.answer == "+OK" &&
                              ValuesOf(QString::fromLatin1(w.values)) == ValuesOf(sent));
        Count(r[QStringLiteral("status")].toString(), taken,
              QStringLiteral("set %1=%2 shown ok, the module never took it").arg(cmd, sent));
    }
}

void TTruthCheck::CheckVerified(const QJsonObject &ADoc, const QList<ModsimTruth> &ATruth)
{
    for (const QJsonValue &v : ADoc[QStringLiteral("results")].toArray()) {
        const QJsonObject r = v.toObject();
        const ModsimTruth *module = ModuleOf(ATruth, r);
        QStringList differing;
        for (const QJsonValue &c : r[QStringLiteral("changes")].toArray()) {
            const QJsonObject change = c.toObject();
            const QString cmd = change[QStringLiteral("command")].toString();
            const QString wanted = change[QStringLiteral("wanted")].toString();
            // SameValues is used because wanted values may be masked; CheckRead and CheckSet
            // compare without that allowance.
            if (module == nullptr || !SameValues(HeldValues(*module, cmd), wanted))
                differing << cmd;
        }
        // One result counts once however many of its commands differ; the message lists them all.
        Count(r[QStringLiteral("status")].toString(), differing.isEmpty(),
              QStringLiteral("%1 shown %2, but the module differs in %3")
                  .arg(r[QStringLiteral("module")].toObject()[QStringLiteral("mac")].toString(),
                       r[QStringLiteral("status")].toString(), differing.join(QLatin1Char(','))));
    }
}

QString TTruthCheck::Summary() const
{
    return QStringLiteral("%1 ok, %2 failed or uncertain, %3 wrong")
        .arg(iOk)
        .arg(iUncertain)
        .arg(Wrong.size());
}
