/*
 * Copies the displayed texts of a fixed list of fields to and from an INI file, with the
 * objectName as section, so names must be unique or fields overwrite each other's text. The
 * widgets are only pointed to and must outlive each Load and Save.
 */
#include "window/uSoftCfg.h"

#include "store/uIniFile.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

namespace {
const QString CKey = QStringLiteral("Text");
}

QString TSoftCfg::TextOf(const QWidget *AField)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(AField))
        return combo->currentText();
    if (const auto *edit = qobject_cast<const QLineEdit *>(AField))
        return edit->text();
    return QString();
}

void TSoftCfg::SetTextOf(QWidget *AField, const QString &AsText)
{
    if (auto *combo = qobject_cast<QComboBox *>(AField)) {
        const int index = combo->findText(AsText);
        if (index >= 0)
            combo->setCurrentIndex(index);
        else if (combo->isEditable())
            combo->setEditText(AsText);
        else {
            // Held as it is until the owner maps it onto its list.
            combo->addItem(AsText);
            // The new item is last: with three items before, count is now 4 and index 3 is
            // selected. Setting the same text again finds this item, so it is not added twice.
            combo->setCurrentIndex(combo->count() - 1);
        }
    } else if (auto *edit = qobject_cast<QLineEdit *>(AField)) {
        edit->setText(AsText);
    }
}

void TSoftCfg::Load(const QString &AsFileName)
{
    const TIniFile ini(AsFileName);
    for (QWidget *field : FFields) {
        // Asking for existence first tells a kept empty text, which empties the field, from a
        // missing one.
        if (ini.ValueExists(field->objectName(), CKey))
            SetTextOf(field, ini.ReadString(field->objectName(), CKey, QString()));
    }
}

void TSoftCfg::Save(const QString &AsFileName) const
{
    // The full path, so that a failure tells the user which file it was.
    TIniFile ini(QFileInfo(AsFileName).absoluteFilePath());
    for (const QWidget *field : FFields)
        ini.WriteString(field->objectName(), CKey, TextOf(field));
    ini.UpdateFile();
}
