#pragma once
// The module's answer to an access-point scan arrives in pieces: a header line holding the
// marker "SSID,BSSID", one line per network (name first), and the end of the answer where a
// piece ends with CR LF. Collecting and parsing are one pure step so they can be tested alone.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

inline const QString CScanMarker = QStringLiteral("SSID,BSSID");

struct TScanState
{
    bool bCollecting = false;
    int iMarkerPos = 0; // 1-based position of the marker in the first piece
    QString sCollected;
};

// One network of a reply: its name, and what the header's "Indicator" (signal) and "Security"
// columns give for it (empty when the module sends no such column).
struct TScanNetwork
{
    QString sName;
    QString sSignal;
    QString sSecurity;
};

struct TScanStep
{
    TScanState State;
    // The network names, set when this piece completed a reply.
    std::optional<QStringList> Networks;
    // The same networks with their signal and security, in the same order.
    std::vector<TScanNetwork> Details{};
};

// One received piece: a piece with "+ERR=" is ignored; a piece with the marker starts a new
// reply; a collected reply is complete when it ends with CR LF.
TScanStep ScanFeed(const TScanState &AState, const QString &AsPiece);

// The network names of a complete reply whose marker stands at AiMarkerPos (1-based): the
// header line is dropped, each further line gives its first comma field when that is not
// empty. A field that begins with a double quote runs to the matching quote (a doubled quote
// stands for one), so a quoted name may hold commas and line breaks.
QStringList ParseScanReply(const QString &AsReply, int AiMarkerPos);

// The networks of a complete reply with the columns the header names; the same networks, in the
// same order, as ParseScanReply.
std::vector<TScanNetwork> ParseScanNetworks(const QString &AsReply, int AiMarkerPos);
