/*
 * Holds one process-wide translation table, with a flag that tells an empty table from none set,
 * and looks texts up in it by resource name.
 */
#include "plugins/framework/uPluginTexts.h"

namespace {
struct TTexts
{
    QHash<QString, QString> Table;
    bool bSet = false;
};
TTexts &Texts()
{
    static TTexts texts;
    return texts;
}
} // namespace

void SetPluginTexts(const QHash<QString, QString> &ATexts)
{
    Texts().Table = ATexts;
    Texts().bSet = true;
}

void ClearPluginTexts()
{
    Texts() = TTexts();
}

bool PluginTextsSet()
{
    return Texts().bSet;
}

QString PluginResStr(const TResStr &ARes, const QString &AsDesign)
{
    if (!Texts().bSet && !AsDesign.isEmpty())
        return AsDesign;
    // Once a table is set AsDesign no longer counts; a missing or empty entry gives the built-in
    // text.
    const auto it = Texts().Table.constFind(QLatin1String(ARes.sName));
    return it != Texts().Table.constEnd() && !it.value().isEmpty() ? it.value()
                                                                   : QString::fromUtf8(ARes.sText);
}
