// Language.ini reading on any bytes. A file read exactly is written back so that it reads the
// same and writes the same again: nothing a translator wrote is lost or changed by a run.

#include "FuzzText.h"
#include "language/uLanguageIni.h"

#include <QByteArray>

namespace {

bool SameDict(const TLanguageDict &A, const TLanguageDict &B)
{
    if (A.Keys() != B.Keys())
        return false;
    for (const QString &key : A.Keys())
        if (A.Value(key) != B.Value(key))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QByteArray data(reinterpret_cast<const char *>(AData), static_cast<qsizetype>(ASize));
    const TLanguageFile file = TLanguageFile::FromBytes(data);
    if (!file.sKeepReason.isEmpty())
        return 0;
    const QByteArray written = file.ToBytes();
    const TLanguageFile again = TLanguageFile::FromBytes(written);
    FUZZ_CHECK(again.sKeepReason.isEmpty());
    FUZZ_CHECK(again.Languages.size() == file.Languages.size());
    for (size_t i = 0; i < file.Languages.size(); ++i) {
        FUZZ_CHECK(again.Languages[i].iLocaleId == file.Languages[i].iLocaleId);
        FUZZ_CHECK(SameDict(again.Languages[i].Dict, file.Languages[i].Dict));
    }
    FUZZ_CHECK(SameDict(again.Group, file.Group));
    FUZZ_CHECK(again.Others.size() == file.Others.size());
    FUZZ_CHECK(again.ToBytes() == written);
    return 0;
}
