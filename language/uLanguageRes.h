#pragma once
// The localizer: the languages of "Language.ini", the active one, and what follows from it —
// the translations of the resource strings, the captions taken from the database, and the
// choice kept in the settings. Index -1 means no language: the built-in English texts.

#include "language/uLanguageIni.h"

#include <QLocale>
#include <QObject>
#include <vector>

class ITranslationListener
{
public:
    virtual ~ITranslationListener() = default;
    virtual void TranslationChanged() = 0;
};

// The built-in language file: Chinese ("2052") and the group's English texts.
TLanguageFile BuiltInLanguageFile();

class TLanguageRes : public QObject
{
    Q_OBJECT

public:
    explicit TLanguageRes(const QString &AsFileName, QObject *AParent = nullptr);
    ~TLanguageRes() override;

    // Writes the built-in file when the file is missing, then reads the file.
    void LoadLanguages();
    // The language kept in the settings; -1 there means the system's language (ASystem).
    void SelectStartLanguage(int AiKeptLocale, const QLocale &ASystem = QLocale());

    void SelectLanguageByLocale(int AiLocaleId);
    int LanguageIndexOfLocale(int AiLocaleId) const;
    void SelectLanguage(int AiIndex);
    const TLanguage *CurrentLanguage() const;
    int ActiveIndex() const { return FiActive; }
    const std::vector<TLanguage> &Languages() const { return FFile.Languages; }
    void AddMissingTranslations();

    // A database caption: English with no language or 1033, Chinese for 2052, else the active
    // language's text for AsKey, which is added with the English text when missing.
    QString CaptionByRule(const QString &AsEnglish, const QString &AsChinese, const QString &AsKey);

    static QString LanguageName(const TLanguage &ALanguage);
    // The language button's hint.
    QString ActiveLanguageHint() const;

    // At program end, so entries added since reach the translators: merged into the file as it
    // is then (TLanguageFile::MergeInto). False with a message when the file is not written.
    bool SaveLanguages(QString *AsError) const;

    void RegisterListener(ITranslationListener *AListener);
    void UnregisterListener(ITranslationListener *AListener);

    const QString &FileName() const { return FsFileName; }
    // The last read or write failure, empty when none.
    const QString &LastError() const { return FsLastError; }

Q_SIGNALS:
    void LanguageApplied(int AiIndex);

private:
    void ReadFile();
    void CompleteGroup();
    void ApplyActive();

    QString FsFileName;
    TLanguageFile FFile;
    int FiActive = -1;
    std::vector<ITranslationListener *> FListeners;
    QString FsLastError;
};
