#pragma once
// Rows of the command database's queries, returned as plain values.

#include <QString>

// One row of the parameter query: a command and one of its parameters. The parameter fields are
// empty for a command without parameters, sCmdName for a category without commands.
struct TCcpRow
{
    QString sCmdName;
    QString sCmdOwnCategory;
    double fCmdOrder = 0;
    QString sParamName;
    QString sParamCaption;
    QString sParamCaptionEn;
    QString sParamHint;
    QString sParamType;
    QString sParamOptional;
    QString sParamDef;
    QString sParamOwnCmd;
    double fParamOrder = 0;
};

// One category of the tree; sCatgOwnCategory is "Dev" for a top-level category.
struct TCatgRow
{
    QString sCatgName;
    QString sCatgCaption;
    QString sCatgCaptionEn;
    QString sCatgHint;
    QString sCatgOwnCategory;
    double fCatgOrder = 0;
    bool bCatgExpand = false; // the row starts expanded
};

// One quick-action button.
struct TPfmRow
{
    QString sPfmName;
    QString sPfmCaption;
    QString sPfmCaptionEn;
    bool bPfmBold = false;
    QString sPfmContent; // "[0D]"/"[0A]" stand for CR/LF; empty: "AT+<name>" and CR
    double fPfmOrder = 0;
};

// One tool option.
struct TOptRow
{
    QString sOptKey;
    QString sOptValue;
    QString sOptCaption;
    QString sOptType; // "OEM", "SYS" or "CMD"
};
