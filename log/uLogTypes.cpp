/*
 * Gives the texts that go between the brackets of a head line; the three receive kinds share one
 * label, so only colour and weight tell them apart.
 */
#include "log/uLogTypes.h"

QString LineTypeLabel(TeLineType AType)
{
    switch (AType) {
    case ltTx:
        return QStringLiteral("Tx ->");
    case ltRxOk:
    case ltRxErr:
    case ltRxOther:
        return QStringLiteral("Rx <-");
    case ltHint:
        return QStringLiteral("Hint");
    case ltWarn:
        return QStringLiteral("Warn");
    case ltOk:
        return QStringLiteral("Success");
    case ltCustom:
        return QStringLiteral("Custom");
    }
    // Reached only for a value outside the enum.
    return QString();
}

QString HexAscLabel(THexAscType AType)
{
    switch (AType) {
    case haHex:
        return QStringLiteral("Hex");
    case haAsc:
        return QStringLiteral("Asc");
    case haUnknow:
        break;
    }
    return QString();
}
