/*
 * Lists a folder's text files, reads one into lines and sends lines at a fixed pace. Run is
 * synchronous: for each line it sends, emits Progress and waits, and a Stop that arrives meanwhile
 * takes effect before the next line.
 */
#include "mainwin/uParamImport.h"

#include "base/uPublic.h"
#include "mainwin/uParamExport.h"
#include "mainwin/uTextDecode.h"

#include <QDir>
#include <QFile>

QStringList ImportFileList(const QString &AsFolder)
{
    QStringList list;
    const QStringList names =
        QDir(AsFolder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        list << QStringLiteral("./") + name;
    return list;
}

bool ReadImportFile(const QString &AsFileName, const QByteArray &AsLegacyCodePage,
                    QStringList *ALines, QString *AsError)
{
    QFile file(AsFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *AsError = QStringLiteral("Cannot read \"%1\": %2").arg(AsFileName, file.errorString());
        return false;
    }
    *ALines = TextToLines(DecodeText(file.readAll(), AsLegacyCodePage));
    return true;
}

TImportRunner::TImportRunner(TSendFn ASend, TWaitFn AWait, QObject *AParent)
    : QObject(AParent), FSend(std::move(ASend)), FWait(std::move(AWait))
{
    if (!FWait)
        FWait = [](int AiMs) { DelayMs(AiMs); };
}

bool TImportRunner::Run(const QStringList &ALines, int AiIntervalMs)
{
    // The wait may process events, so Run can be entered again from inside itself; refusing keeps
    // the second call from resetting FbStop.
    if (FbRunning)
        return false;
    FbRunning = true;
    FbStop = false;
    const int count = static_cast<int>(ALines.size());
    for (int i = 0; i < count && !FbStop; ++i) {
        FSend(ALines.at(i) + QStringLiteral("\r\n"));
        Q_EMIT Progress(i + 1, count);
        FWait(AiIntervalMs);
    }
    FbRunning = false;
    // FbRunning is already false, so a slot may start the next run. A Stop during the last wait
    // still reports true.
    Q_EMIT Finished(FbStop);
    return true;
}
