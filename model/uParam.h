#pragma once
// One parameter of an AT command with its three values (default, read from the module, set by
// the user), and the ordered collection that reads and writes each value for all parameters at
// once as one comma list.

#include <QString>
#include <memory>
#include <vector>

// Index of one of the three values, as taken by sParamValue and TOdrParams::sParams.
constexpr int CParamDefIdx = -1;
constexpr int CParamQueriedIdx = 0;
constexpr int CParamChangedIdx = 1;

class TOdrParam
{
public:
    TOdrParam() = default;
    TOdrParam(const TOdrParam &) = delete;
    TOdrParam &operator=(const TOdrParam &) = delete;

    const QString &sParamOwnCmd() const { return FsParamOwnCmd; }
    void setSParamOwnCmd(const QString &AValue) { FsParamOwnCmd = AValue; }
    const QString &sParamType() const { return FsParamType; }
    void setSParamType(const QString &AValue) { FsParamType = AValue; }
    const QString &sParamName() const { return FsParamName; }
    void setSParamName(const QString &AValue) { FsParamName = AValue; }
    const QString &sParamCaption() const { return FsParamCaption; }
    void setSParamCaption(const QString &AValue) { FsParamCaption = AValue; }
    const QString &sParamCaptionEn() const { return FsParamCaptionEn; }
    void setSParamCaptionEn(const QString &AValue) { FsParamCaptionEn = AValue; }
    const QString &sParamHint() const { return FsParamHint; }
    void setSParamHint(const QString &AValue) { FsParamHint = AValue; }
    const QString &sParamOptional() const { return FsParamOptional; }
    void setSParamOptional(const QString &AValue) { FsParamOptional = AValue; }

    // AIndex -1 default, 0 queried, 1 changed. Reading another index gives the default;
    // writing another index changes nothing.
    const QString &sParamValue(int AIndex) const;
    void setSParamValue(int AIndex, const QString &AValue);

    const QString &sParamDef() const { return FsParamDef; }
    void setSParamDef(const QString &AValue) { FsParamDef = AValue; }
    const QString &sParamQueried() const { return FsParamQueried; }
    void setSParamQueried(const QString &AValue) { FsParamQueried = AValue; }
    const QString &sParamChanged() const { return FsParamChanged; }
    void setSParamChanged(const QString &AValue) { FsParamChanged = AValue; }

    // The changed value differs from the queried one (exact comparison).
    bool bIsChanged() const { return FsParamQueried != FsParamChanged; }

private:
    QString FsParamOwnCmd;
    QString FsParamType;
    QString FsParamName;
    QString FsParamCaption;
    QString FsParamCaptionEn;
    QString FsParamHint;
    QString FsParamOptional;
    QString FsParamDef;
    QString FsParamQueried;
    QString FsParamChanged;
};

class TOdrParams
{
public:
    TOdrParams() = default;
    TOdrParams(const TOdrParams &) = delete;
    TOdrParams &operator=(const TOdrParams &) = delete;

    TOdrParam *Add();                     // appends a new, empty parameter; owned by the collection
    TOdrParam *GetItem(int AIndex) const; // nullptr outside 0..Count()-1
    int Count() const { return static_cast<int>(FItems.size()); }

    // One value of every parameter as one comma list (AIndex as for TOdrParam::sParamValue).
    // Reading joins with quoting; writing splits with SplitValueList (quotes honoured, blanks
    // inside a value kept) and gives parameter i value i, or the empty text when there are fewer.
    QString sParams(int AIndex) const;
    void setSParams(int AIndex, const QString &AsText);

    QString sParamsDef() const { return sParams(CParamDefIdx); }
    void setSParamsDef(const QString &AsText) { setSParams(CParamDefIdx, AsText); }
    QString sParamsQueried() const { return sParams(CParamQueriedIdx); }
    void setSParamsQueried(const QString &AsText) { setSParams(CParamQueriedIdx, AsText); }
    QString sParamsChanged() const { return sParams(CParamChangedIdx); }
    void setSParamsChanged(const QString &AsText) { setSParams(CParamChangedIdx, AsText); }

    // At least one parameter's bIsChanged is true.
    bool bIsParamsChanged() const;

private:
    std::vector<std::unique_ptr<TOdrParam>> FItems;
};

// The quoting rule of the comma lists: AsValue as it is, or in double quotes (inner quotes
// doubled) when it holds a double quote, a comma or a character with code 1..32.
QString QuoteParamValue(const QString &AsValue);
