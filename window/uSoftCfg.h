#pragma once
// The kept texts of the serial tool bar: the displayed text of a few named fields survives a
// restart in "SoftCfg.ini" in the working folder, one section per field.

#include <QList>
#include <QString>
#include <QWidget>

#include "base/uAppPaths.h"

// The working folder in a portable run, the user's settings folder when installed.
inline QString CSoftCfgFileName()
{
    return GetSoftCfgIniFile();
}

class TSoftCfg
{
public:
    // AFields: editable combo boxes or line edits, each with its objectName set.
    explicit TSoftCfg(QList<QWidget *> AFields) : FFields(std::move(AFields)) {}

    // Fields without a kept text keep what they show.
    void Load(const QString &AsFileName = CSoftCfgFileName());
    // Raises EIniFileError when the file cannot be written.
    void Save(const QString &AsFileName = CSoftCfgFileName()) const;

    static QString TextOf(const QWidget *AField);
    static void SetTextOf(QWidget *AField, const QString &AsText);

private:
    QList<QWidget *> FFields;
};
