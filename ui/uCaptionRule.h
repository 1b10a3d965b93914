#pragma once
// Which of a caption's texts the window shows: the English one, the Chinese one, or a
// translation found by the caption's key. The localizer supplies the real rule; until one is set
// the system locale decides.

#include <QString>
#include <functional>

using TCaptionRule =
    std::function<QString(const QString &AsEn, const QString &AsZh, const QString &AsKey)>;

// The Chinese text when the system locale is Chinese (the English one when that text is empty),
// else the English text (the Chinese one when that is empty).
QString DefaultCaptionRule(const QString &AsEn, const QString &AsZh, const QString &AsKey);
