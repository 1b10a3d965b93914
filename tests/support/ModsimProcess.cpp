/*
 * Drives the modsim program for tests and reads back the state it dumps as JSON. start() launches
 * it, perhaps through a wrapper command, and takes its first output line as the ready message.
 * requestDump() then sends SIGUSR1 and waits for the dump file to be replaced, after which
 * readDump() can turn the file into ModsimTruth entries. The dump path comes from the arguments of
 * start(), so without "--dump" no dump can be requested.
 */
#include "ModsimProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

namespace {

constexpr int CStartMs = 10000;
constexpr int CPollMs = 10;

// The file's inode, 0 when there is none. modsim renames a new file over the old one while the
// old one still exists, so the inode changes with every dump.
ino_t inodeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Fields missing from the object become 0 or empty instead of an error. Name, answers and written
// values are unescaped to raw bytes, as they may hold bytes that are not text.
ModsimTruth truthOf(const QJsonObject &o)
{
    ModsimTruth t;
    t.number = o.value(QLatin1String("number")).toInt();
    t.ip = o.value(QLatin1String("ip")).toString();
    t.mac = o.value(QLatin1String("mac")).toString();
    t.name = ModsimProcess::fromDumpText(o.value(QLatin1String("name")).toString());
    t.version = o.value(QLatin1String("version")).toString();
    const QJsonObject answers = o.value(QLatin1String("answers")).toObject();
    for (auto it = answers.begin(); it != answers.end(); ++it)
        t.answers.insert(it.key(), ModsimProcess::fromDumpText(it.value().toString()));
    for (const QJsonValue &w : o.value(QLatin1String("writes")).toArray()) {
        const QJsonObject write = w.toObject();
        t.writes << ModsimWrite{
            write.value(QLatin1String("cmd")).toString(),
            ModsimProcess::fromDumpText(write.value(QLatin1String("values")).toString()),
            ModsimProcess::fromDumpText(write.value(QLatin1String("answer")).toString())};
    }
    return t;
}

} // namespace

QString ModsimProcess::program()
{
    return BinPath(QStringLiteral("modsim"));
}

QStringList ModsimProcess::withDb(const QStringList &arguments) const
{
    if (arguments.contains(QStringLiteral("--db")))
        return arguments;
    // The built-in command set, whatever the delivered database holds today.
    return arguments + QStringList{QStringLiteral("--db"), QStringLiteral("/nonexistent/data.db")};
}

bool ModsimProcess::start(const QStringList &arguments, const QStringList &wrapper)
{
    const int dump = arguments.indexOf(QStringLiteral("--dump"));
    // When "--dump" is the last argument, value() gives an empty path and requestDump() will
    // refuse.
    FDumpPath = dump >= 0 ? arguments.value(dump + 1) : QString();
    // With a wrapper, its first word is the program started, and modsim with its arguments follows
    // the remaining words. The pid is then that of the wrapper, so it must exec modsim for signals
    // to arrive.
    const bool started =
        wrapper.isEmpty()
            ? FProcess.Launch(program(), withDb(arguments))
            : FProcess.Launch(wrapper.first(),
                              wrapper.mid(1) + QStringList{program()} + withDb(arguments));
    if (!started || !FProcess.WaitForOutput("\n", 1, CStartMs))
        return false;
    const QByteArray out = FProcess.Stdout();
    FReady = QString::fromLocal8Bit(out.left(out.indexOf('\n'))).trimmed();
    return FReady.startsWith(QLatin1String("modsim: "));
}

int ModsimProcess::run(const QStringList &arguments, QString *stderrText)
{
    const int code = FProcess.Run(program(), withDb(arguments), CStartMs);
    *stderrText = errors();
    return code;
}

bool ModsimProcess::stop()
{
    return FProcess.Finish(CStartMs);
}

QString ModsimProcess::errors()
{
    return QString::fromLocal8Bit(FProcess.Stderr());
}

bool ModsimProcess::requestDump(int timeoutMs)
{
    // The pid is 0 when nothing runs, and kill() with 0 would signal the test's own process group.
    if (FDumpPath.isEmpty() || FProcess.Pid() <= 0)
        return false;
    // The inode is taken before the signal; taken afterwards, a quick dump could already be in
    // place and the change would be missed.
    const ino_t before = inodeOf(FDumpPath);
    if (::kill(pid_t(FProcess.Pid()), SIGUSR1) != 0)
        return false;
    for (int waited = 0; waited < timeoutMs; waited += CPollMs) {
        const ino_t now = inodeOf(FDumpPath);
        // An inode of 0 means no file yet, so the very first dump is recognised by the change from
        // 0.
        if (now != 0 && now != before)
            return true;
        QTest::qWait(CPollMs);
    }
    return false;
}

bool ModsimProcess::readDump(const QString &path, QList<ModsimTruth> *modules, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    const QJsonValue list = doc.object().value(QLatin1String("modules"));
    if (parse.error != QJsonParseError::NoError || !list.isArray()) {
        *error = QStringLiteral("%1 is no truth dump: %2").arg(path, parse.errorString());
        return false;
    }
    // The list is cleared only once the file has parsed, so a failed read leaves the caller's
    // modules as they were.
    modules->clear();
    for (const QJsonValue &module : list.toArray())
        modules->append(truthOf(module.toObject()));
    return true;
}

QByteArray ModsimProcess::fromDumpText(const QString &text)
{
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('\\') && text.mid(i + 1, 1) == QLatin1String("\\")) {
            out += '\\';
            ++i;
        } else if (ch == QLatin1Char('\\') && text.mid(i + 1, 1) == QLatin1String("x")) {
            out += QByteArray::fromHex(text.mid(i + 2, 2).toLatin1());
            // The escape is four characters long: three are skipped here and the loop adds the
            // fourth.
            i += 3;
        } else {
            // Only the low eight bits are kept, so a character up to U+00FF becomes the byte of
            // the same value.
            out += char(ch.unicode());
        }
    }
    return out;
}
