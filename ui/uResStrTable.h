#pragma once
// The group "Custom Resource Strings": every resource string of the program with its built-in
// English text and the Chinese text of the built-in language file.

#include <QString>
#include <vector>

struct TResStrEntry
{
    const char *sKey;
    const char *sEnglish;
    const char *sChinese;
};

// "_Translator" first, then the resource strings by key.
const std::vector<TResStrEntry> &ResStrTable();

// The text of a group entry in the active language; the key itself for an unknown key.
QString ResStrOfKey(const char *AsKey);
