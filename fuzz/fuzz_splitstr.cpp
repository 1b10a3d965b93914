// SplitStr on any text with any delimiter (the first byte): no piece holds the delimiter or a
// separating character (codes 1..32), and the pieces never hold more than the text did.

#include "FuzzText.h"
#include "base/uPublic.h"

namespace {

void Split(const QString &AsText, QChar ADelimiter)
{
    const QStringList pieces = SplitStr(AsText, ADelimiter);
    qsizetype total = 0;
    for (const QString &piece : pieces) {
        FUZZ_CHECK(!piece.contains(ADelimiter));
        for (const QChar c : piece)
            FUZZ_CHECK(c.unicode() == 0 || c.unicode() > 32);
        total += piece.size();
    }
    FUZZ_CHECK(total <= AsText.size());
    // Pieces are separated by at least one character each.
    FUZZ_CHECK(pieces.isEmpty() || total + pieces.size() - 1 <= AsText.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    if (ASize == 0)
        return 0;
    const QChar delimiter(static_cast<char16_t>(AData[0]));
    Split(FuzzUtf8(AData + 1, ASize - 1), delimiter);
    Split(FuzzLatin1(AData + 1, ASize - 1), delimiter);
    return 0;
}
