/*
 * Keeps the parameters in a vector in the order they were added; the AsString forms build on
 * ByName and ByIndex, so an absent entry reads like an empty value.
 */
#include "plugins/framework/uPluginParams.h"

void TPluginParams::Add(const QString &AsName, const QString &AsValue)
{
    FItems.push_back(TPluginParam{AsName, AsValue});
}

const TPluginParam *TPluginParams::ByName(const QString &AsName) const
{
    for (const TPluginParam &item : FItems)
        if (item.Name == AsName)
            return &item;
    return nullptr;
}

const TPluginParam *TPluginParams::ByIndex(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return nullptr;
    // Points into the vector, so it holds only until the next Add, which may move the items.
    return &FItems[static_cast<size_t>(AIndex)];
}

QString TPluginParams::AsString(const QString &AsName) const
{
    const TPluginParam *param = ByName(AsName);
    return param ? param->Value : QString();
}

QString TPluginParams::AsString(int AIndex) const
{
    const TPluginParam *param = ByIndex(AIndex);
    return param ? param->Value : QString();
}
