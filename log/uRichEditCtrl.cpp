/*
 * Turns messages into finished log entries, with head text and character formats, and posts them
 * to a shared sink that writes them later. The Add methods for traffic and notices all end in
 * AddLine, which drops silenced traffic, builds the head and queues the entry. Settings and the
 * cached time stamp sit under one lock, so that threads can log while settings change; the stream
 * switch is atomic and read without it.
 */
#include "log/uRichEditCtrl.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPalette>

namespace {

QColor SystemWindowText()
{
    // Without a GUI application (command-line front end, some tests) there is no palette.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::WindowText);
    return QColor(Qt::black);
}

struct TLineLook
{
    QColor Colour; // invalid: window text
    bool Bold;
};

// An invalid colour stands for the window text colour, which rebuildFormats fills in. Kinds
// without a colour of their own are told apart from plain text by bold alone.
TLineLook LookOf(TeLineType AType)
{
    const QColor blue(0, 0, 255), green(0, 128, 0), red(255, 0, 0);
    switch (AType) {
    case ltTx:
        return {blue, false};
    case ltRxOk:
        return {green, false};
    case ltRxErr:
        return {red, true};
    case ltWarn:
        return {red, true};
    case ltOk:
        return {green, true};
    case ltRxOther:
    case ltHint:
    case ltCustom:
        break;
    }
    return {QColor(), true};
}

} // namespace

TRichEditCtrl::TRichEditCtrl(TLogSink *AOwner, const QString &aWhois)
    : FEdt(AOwner), FWhois(aWhois), FWindowText(SystemWindowText())
{
    rebuildFormats();
}

// Builds the formats once per change of size, so that adding a line only copies them. The setters
// call it with FLock held; the constructor needs no lock.
void TRichEditCtrl::rebuildFormats()
{
    FHeadFmt = QTextCharFormat();
    FHeadFmt.setForeground(FWindowText);
    FHeadFmt.setFontPointSize(FHeadFontSize);
    FHeadFmt.setFontWeight(QFont::Normal);
    // The index is the line type's own value, which AddLine relies on when it picks a format.
    for (int i = 0; i < CLineTypeCount; ++i) {
        const TLineLook look = LookOf(static_cast<TeLineType>(i));
        QTextCharFormat &fmt = FMsgFmts[i];
        fmt = QTextCharFormat();
        fmt.setForeground(look.Colour.isValid() ? look.Colour : FWindowText);
        fmt.setFontPointSize(FMsgFontSize);
        fmt.setFontWeight(look.Bold ? QFont::Bold : QFont::Normal);
    }
}

TsetHeadType TRichEditCtrl::HeadFilter() const
{
    QMutexLocker lock(&FLock);
    return FHeadFilter;
}

void TRichEditCtrl::setHeadFilter(TsetHeadType AFilter)
{
    QMutexLocker lock(&FLock);
    FHeadFilter = AFilter;
}

int TRichEditCtrl::HeadFontSize() const
{
    QMutexLocker lock(&FLock);
    return FHeadFontSize;
}

void TRichEditCtrl::setHeadFontSize(int AiPoints)
{
    QMutexLocker lock(&FLock);
    // Zero and negative sizes are ignored. Entries already posted carry their own copy of the
    // format and keep the old size.
    if (AiPoints > 0 && AiPoints != FHeadFontSize) {
        FHeadFontSize = AiPoints;
        rebuildFormats();
    }
}

int TRichEditCtrl::MsgFontSize() const
{
    QMutexLocker lock(&FLock);
    return FMsgFontSize;
}

void TRichEditCtrl::setMsgFontSize(int AiPoints)
{
    QMutexLocker lock(&FLock);
    if (AiPoints > 0 && AiPoints != FMsgFontSize) {
        FMsgFontSize = AiPoints;
        rebuildFormats();
    }
}

QString TRichEditCtrl::Whois() const
{
    QMutexLocker lock(&FLock);
    return FWhois;
}

void TRichEditCtrl::setWhois(const QString &AsWhois)
{
    QMutexLocker lock(&FLock);
    FWhois = AsWhois;
}

THexAscType TRichEditCtrl::DataHexAscType() const
{
    QMutexLocker lock(&FLock);
    return FDataHexAscType;
}

void TRichEditCtrl::setDataHexAscType(THexAscType AType)
{
    QMutexLocker lock(&FLock);
    FDataHexAscType = AType;
}

bool TRichEditCtrl::ShowStream() const
{
    // Relaxed order is enough, as the flag stands alone and guards no other data.
    return FbShowStream.load(std::memory_order_relaxed);
}

void TRichEditCtrl::setShowStream(bool AbShow)
{
    FbShowStream.store(AbShow, std::memory_order_relaxed);
}

// Uses the filter and the cache without locking, so the caller must hold FLock.
void TRichEditCtrl::appendStamp(QString &AsHead) const
{
    // A flood of traffic writes hundreds of heads per second: the date and the time down to the
    // second are formatted once per second, the milliseconds by hand. Local time moves in whole
    // seconds, so a cached second is exact.
    const bool bDate = FHeadFilter.contains(htDate);
    const bool bTime = FHeadFilter.contains(htTime);
    const qint64 iMs = QDateTime::currentMSecsSinceEpoch();
    const qint64 iSecond = iMs / 1000;
    // 1 for date, 2 for time, 3 for both. It is part of the cache key, because a filter changed
    // within the same second needs a new prefix.
    const int iKind = (bDate ? 1 : 0) | (bTime ? 2 : 0);
    if (iSecond != FiStampSecond || iKind != FiStampKind) {
        const QDateTime second = QDateTime::fromMSecsSinceEpoch(iSecond * 1000);
        FsStampPrefix.clear();
        if (bDate)
            FsStampPrefix += second.toString(QStringLiteral("[yyyy-MM-dd]"));
        if (bTime)
            FsStampPrefix += second.toString(QStringLiteral("[hh:mm:ss:"));
        FiStampSecond = iSecond;
        FiStampKind = iKind;
    }
    AsHead += FsStampPrefix;
    if (bTime) {
        const int iMilli = int(iMs % 1000);
        // The prefix ends in an open "[hh:mm:ss:", completed here: 42 ms gives "042]", with
        // leading zeros kept.
        const char16_t digits[] = {char16_t('0' + iMilli / 100), char16_t('0' + iMilli / 10 % 10),
                                   char16_t('0' + iMilli % 10), ']'};
        AsHead.append(reinterpret_cast<const QChar *>(digits), 4);
    }
}

// Needs FLock held. The order of the fields is fixed here, whatever the filter holds: with type,
// whois, time and rendering set, a sent line reads ">[Tx ->][name][12:34:56:042][Hex]". An empty
// result makes the sink write no head line.
QString TRichEditCtrl::buildHead(TeLineType aLineType, const QString &asWhois,
                                 THexAscType aHat) const
{
    if (FHeadFilter.contains(htNull))
        return QString();
    QString sHead;
    sHead.reserve(64 + asWhois.size()); // one allocation for the whole head
    sHead += QLatin1Char('>');
    const auto appendField = [&sHead](const QString &AsField) {
        sHead += QLatin1Char('[');
        sHead += AsField;
        sHead += QLatin1Char(']');
    };
    if (FHeadFilter.contains(htLineType))
        appendField(LineTypeLabel(aLineType));
    if (!asWhois.isEmpty() && FHeadFilter.contains(htWhois))
        appendField(asWhois);
    if (FHeadFilter.contains(htDate) || FHeadFilter.contains(htTime))
        appendStamp(sHead);
    const QString sHat = HexAscLabel(aHat);
    if (!sHat.isEmpty() && FHeadFilter.contains(htHexAscType))
        appendField(sHat);
    // A head with no field is not worth a line of its own.
    return sHead.size() > 1 ? sHead : QString();
}

void TRichEditCtrl::AddLine(const QString &asMsg, TeLineType aLineType, const QString &asWhois,
                            THexAscType aHat, const QString &asMd)
{
    // Tested before the lock and any formatting, so silenced traffic costs next to nothing.
    if (!ShowStream() && IsTrafficLine(aLineType))
        return;
    // The type indexes FMsgFmts below, so a value outside the enum must not get through.
    if (aLineType < ltTx || aLineType > ltCustom)
        aLineType = ltCustom;
    try {
        // Held until the entry is posted, so lines of this console enter the queue in the order of
        // their stamps. The sink takes its queue lock inside this one; code holding the queue lock
        // must not call back here.
        QMutexLocker lock(&FLock);
        TLogSink *sink = FEdt.data();
        if (!sink)
            return;
        TLogEntry entry;
        entry.LineType = aLineType;
        entry.Head = buildHead(aLineType, asWhois, aHat);
        entry.Msg = asMd.isEmpty() ? asMsg : asMd + asMsg;
        entry.HeadFmt = FHeadFmt;
        entry.MsgFmt = FMsgFmts[aLineType];
        sink->Post(std::move(entry));
    } catch (...) {
        // Logging must never take its caller down; the entry is lost.
    }
}

void TRichEditCtrl::AddTx(const QString &sStr, THexAscType aHat, const QString &asMd)
{
    // Whois() has released the lock again before AddLine takes it.
    AddLine(sStr, ltTx, Whois(), aHat, asMd);
}

void TRichEditCtrl::AddRxOk(const QString &sStr, THexAscType aHat, const QString &asMd)
{
    AddLine(sStr, ltRxOk, Whois(), aHat, asMd);
}

void TRichEditCtrl::AddRxErr(const QString &sStr, THexAscType aHat, const QString &asMd)
{
    AddLine(sStr, ltRxErr, Whois(), aHat, asMd);
}

void TRichEditCtrl::AddRxOther(const QString &sStr, THexAscType aHat, const QString &asMd)
{
    AddLine(sStr, ltRxOther, Whois(), aHat, asMd);
}

// An empty aTmpWhois falls back to the console's own name. With haUnknow the head gets no
// rendering field, since a notice is not data.
void TRichEditCtrl::addTool(TeLineType aLineType, const QString &sStr, const QString &aTmpWhois,
                            const QString &asMd)
{
    AddLine(sStr, aLineType, aTmpWhois.isEmpty() ? Whois() : aTmpWhois, haUnknow, asMd);
}

void TRichEditCtrl::AddWarn(const QString &sStr, const QString &aTmpWhois, const QString &asMd)
{
    addTool(ltWarn, sStr, aTmpWhois, asMd);
}

void TRichEditCtrl::AddHint(const QString &sStr, const QString &aTmpWhois, const QString &asMd)
{
    addTool(ltHint, sStr, aTmpWhois, asMd);
}

void TRichEditCtrl::AddOk(const QString &sStr, const QString &aTmpWhois, const QString &asMd)
{
    addTool(ltOk, sStr, aTmpWhois, asMd);
}

// Saves the sink's whole document, lines of other consoles included. Call it on the sink's thread,
// since elsewhere the flush is only scheduled. False when there is no sink.
bool TRichEditCtrl::Save2File(const QString &AsFileName, bool AbPlainText)
{
    TLogSink *sink = FEdt.data();
    return sink && sink->Save2File(AsFileName, AbPlainText);
}
