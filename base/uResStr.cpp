/*
 * Looks up translated texts by name in one table shared by the whole process, falling back to the
 * built-in UTF-8 text.
 */
#include "base/uResStr.h"

#include <QHash>

namespace {
QHash<QString, QString> &translations()
{
    // Built on first use, so calls during static initialisation work too.
    static QHash<QString, QString> table;
    return table;
}
} // namespace

QString GetResStr(const TResStr &ARes)
{
    const auto it = translations().constFind(QLatin1String(ARes.sName));
    if (it != translations().constEnd())
        return it.value();
    return QString::fromUtf8(ARes.sText);
}

void SetResStrTranslation(const QString &AsName, const QString &AsText)
{
    if (AsText.isEmpty())
        translations().remove(AsName);
    else
        translations().insert(AsName, AsText);
}

void ClearResStrTranslations()
{
    translations().clear();
}
