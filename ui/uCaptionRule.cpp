/*
 * Picks a caption by system language, read anew on each call; two empty texts give an empty one.
 */
#include "ui/uCaptionRule.h"

#include <QLocale>

QString DefaultCaptionRule(const QString &AsEn, const QString &AsZh, const QString &AsKey)
{
    Q_UNUSED(AsKey);
    const bool bChinese = QLocale::system().language() == QLocale::Chinese;
    const QString &sFirst = bChinese ? AsZh : AsEn;
    return sFirst.isEmpty() ? (bChinese ? AsEn : AsZh) : sFirst;
}
