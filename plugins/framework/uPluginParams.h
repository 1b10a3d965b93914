#pragma once
// An ordered list of named text values: what the host and a plug-in window hand each other in
// an action call or a notification. Names may be empty and may repeat; a look-up by name takes
// the first match.

#include "plugins/framework/uVantaPluginExport.h"

#include <QString>
#include <vector>

struct TPluginParam
{
    QString Name;
    QString Value;
};

class VANTAPLUGIN_EXPORT TPluginParams
{
public:
    TPluginParams() = default;
    TPluginParams(std::initializer_list<TPluginParam> AItems) : FItems(AItems) {}

    void Add(const QString &AsName, const QString &AsValue);
    // Appends the value under an empty name (positional parameters).
    void Add(const QString &AsValue) { Add(QString(), AsValue); }

    int Count() const { return static_cast<int>(FItems.size()); }
    // nullptr when absent.
    const TPluginParam *ByName(const QString &AsName) const;
    const TPluginParam *ByIndex(int AIndex) const;
    // The value, or an empty text when absent.
    QString AsString(const QString &AsName) const;
    QString AsString(int AIndex) const;

private:
    std::vector<TPluginParam> FItems;
};
