#pragma once
// The log console: writes time-stamped, coloured entries (an optional head line in small plain
// type, then the message line in the colour and weight of its kind) into a log sink. Several
// consoles (main window, transceiver, upgrade server) share one sink.

#include "log/uLogSink.h"
#include "log/uLogTypes.h"

#include <QColor>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>
#include <array>
#include <atomic>

class TRichEditCtrl
{
public:
    // AOwner must outlive the console's last call; when it is gone the console writes nothing.
    explicit TRichEditCtrl(TLogSink *AOwner, const QString &aWhois = QString());
    TRichEditCtrl(const TRichEditCtrl &) = delete;
    TRichEditCtrl &operator=(const TRichEditCtrl &) = delete;

    TLogSink *Owner() const { return FEdt; }

    TsetHeadType HeadFilter() const;
    void setHeadFilter(TsetHeadType AFilter);
    int HeadFontSize() const;
    void setHeadFontSize(int AiPoints);
    int MsgFontSize() const;
    void setMsgFontSize(int AiPoints);
    QString Whois() const;
    void setWhois(const QString &AsWhois);
    THexAscType DataHexAscType() const;
    void setDataHexAscType(THexAscType AType);
    // Traffic lines (the first four kinds) are written at all; the program's stream switch,
    // handed in by whoever creates the console.
    bool ShowStream() const;
    void setShowStream(bool AbShow);

    // Thread-safe. Traffic kinds are dropped while ShowStream() is off. Never throws.
    void AddLine(const QString &asMsg, TeLineType aLineType, const QString &asWhois,
                 THexAscType aHat = haUnknow, const QString &asMd = QString());

    // Data lines; the origin is Whois().
    void AddTx(const QString &sStr, THexAscType aHat = haUnknow, const QString &asMd = QString());
    void AddRxOk(const QString &sStr, THexAscType aHat = haUnknow, const QString &asMd = QString());
    void AddRxErr(const QString &sStr, THexAscType aHat = haUnknow,
                  const QString &asMd = QString());
    void AddRxOther(const QString &sStr, THexAscType aHat = haUnknow,
                    const QString &asMd = QString());
    // Tool messages; the origin is aTmpWhois, or Whois() when that is empty.
    void AddWarn(const QString &sStr, const QString &aTmpWhois = QString(),
                 const QString &asMd = QString());
    void AddHint(const QString &sStr, const QString &aTmpWhois = QString(),
                 const QString &asMd = QString());
    void AddOk(const QString &sStr, const QString &aTmpWhois = QString(),
               const QString &asMd = QString());

    // Writes the whole log of the sink (all consoles on it); see TLogSink::Save2File.
    bool Save2File(const QString &AsFileName, bool AbPlainText = true);

private:
    QString buildHead(TeLineType aLineType, const QString &asWhois, THexAscType aHat) const;
    void appendStamp(QString &AsHead) const;
    void rebuildFormats();
    void addTool(TeLineType aLineType, const QString &sStr, const QString &aTmpWhois,
                 const QString &asMd);

    QPointer<TLogSink> FEdt;
    mutable QMutex FLock; // serialises additions and property changes of this console
    TsetHeadType FHeadFilter{htLineType, htWhois, htTime};
    int FHeadFontSize = 8;
    int FMsgFontSize = 24;
    QString FWhois;
    THexAscType FDataHexAscType = haHex;
    std::atomic<bool> FbShowStream{true}; // read by AddLine without the lock

    // Prebuilt once per size change rather than per line.
    QColor FWindowText;
    QTextCharFormat FHeadFmt;
    std::array<QTextCharFormat, CLineTypeCount> FMsgFmts;

    // The head's date and time up to the second, kept while the second lasts (under FLock).
    mutable qint64 FiStampSecond = -1;
    mutable int FiStampKind = 0; // which of date and time it holds
    mutable QString FsStampPrefix;
};
