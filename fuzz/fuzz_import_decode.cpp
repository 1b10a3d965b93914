// An import file's bytes as the import panel decodes them, under each kind of interface code
// page (the first byte picks it): either a refusal and no text, or text without a control
// character or a replacement character.

#include "FuzzText.h"
#include "base/uImportDecode.h"

#include <iterator>

namespace {

const char *const CInterfacePages[] = {"windows-1252", "GBK",       "windows-1251",
                                       "Big5",         "Shift_JIS", "EUC-KR"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize == 0)
        return 0;
    const QByteArray page(CInterfacePages[AData[0] % std::size(CInterfacePages)]);
    const QByteArray bytes(reinterpret_cast<const char *>(AData + 1),
                           static_cast<qsizetype>(ASize - 1));
    const TImportText text = DecodeImportBytes(bytes, page);
    FUZZ_CHECK(!text.sEncoding.isEmpty());
    if (!text.sError.isEmpty()) {
        FUZZ_CHECK(text.sText.isEmpty());
        return 0;
    }
    for (const QChar c : text.sText) {
        const char16_t u = c.unicode();
        FUZZ_CHECK(u == u'\t' || u == u'\r' || u == u'\n' || (u >= 0x20 && u < 0x7F) || u > 0x9F);
        FUZZ_CHECK(u != 0xFFFD);
    }
    return 0;
}
