/*
 * Keeps three texts per parameter and turns one of them, picked by index, into a comma list for
 * all parameters and back. The order in which Add was called is the only link between a parameter
 * and its place in the list, and setting a list never adds or removes parameters. sParams and
 * setSParams do the list work through sParamValue and setSParamValue, one parameter at a time.
 */
#include "model/uParam.h"

#include "model/uCommaText.h"

const QString &TOdrParam::sParamValue(int AIndex) const
{
    switch (AIndex) {
    case CParamQueriedIdx:
        return FsParamQueried;
    case CParamChangedIdx:
        return FsParamChanged;
    default:
        return FsParamDef;
    }
}

void TOdrParam::setSParamValue(int AIndex, const QString &AValue)
{
    switch (AIndex) {
    case CParamDefIdx:
        FsParamDef = AValue;
        break;
    case CParamQueriedIdx:
        FsParamQueried = AValue;
        break;
    case CParamChangedIdx:
        FsParamChanged = AValue;
        break;
    default:
        break; // not one of the three values
    }
}

TOdrParam *TOdrParams::Add()
{
    // Each parameter is allocated on its own, so a pointer handed out earlier stays valid when the
    // vector grows.
    FItems.push_back(std::make_unique<TOdrParam>());
    return FItems.back().get();
}

TOdrParam *TOdrParams::GetItem(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return nullptr;
    return FItems[static_cast<size_t>(AIndex)].get();
}

QString QuoteParamValue(const QString &AsValue)
{
    bool needsQuotes = false;
    for (const QChar c : AsValue) {
        const ushort code = c.unicode();
        // Code 0 does not lead to quoting. As an example, a"b becomes "a""b", while ab stays as it
        // is.
        if (c == QLatin1Char('"') || c == QLatin1Char(',') || (code >= 1 && code <= 32)) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return AsValue;
    QString quoted = AsValue;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TOdrParams::sParams(int AIndex) const
{
    // A single empty value is written quoted, so that the list still names one value.
    if (FItems.size() == 1 && FItems.front()->sParamValue(AIndex).isEmpty())
        return QStringLiteral("\"\"");
    // Empty values still keep their place: two parameters without a value give a single comma.
    QString list;
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (i > 0)
            list += QLatin1Char(',');
        list += QuoteParamValue(FItems[i]->sParamValue(AIndex));
    }
    return list;
}

void TOdrParams::setSParams(int AIndex, const QString &AsText)
{
    if (FItems.empty())
        return;
    const QStringList values = SplitValueList(AsText);
    // The loop runs over the parameters, not the values, so surplus values are dropped: two
    // parameters given "1,2,3" take 1 and 2.
    for (size_t i = 0; i < FItems.size(); ++i)
        FItems[i]->setSParamValue(AIndex, values.value(static_cast<int>(i)));
}

bool TOdrParams::bIsParamsChanged() const
{
    for (const auto &param : FItems)
        if (param->bIsChanged())
            return true;
    return false;
}
