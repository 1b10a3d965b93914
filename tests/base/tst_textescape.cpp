// Text from a module made safe to show: what is escaped in the log and on a terminal line, and
// that text needing nothing comes back as it was.
#include "base/uTextEscape.h"

#include <QTest>

Q_DECLARE_METATYPE(TEscapeMode)

class TestTextEscape : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void escape_data();
    void escape();
};

void TestTextEscape::escape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TEscapeMode>("mode");
    QTest::addColumn<QString>("shown");
    const auto log = TEscapeMode::KeepLineBreaks;
    const auto line = TEscapeMode::OneLine;
    const QString answer = QStringLiteral("192.168.1.5,ACCF23000001,Lab \\ 3,V1.0");
    QTest::newRow("search answer, log") << answer << log << answer;
    QTest::newRow("non-ASCII untouched")
        << QStringLiteral("Gerät 车间\uFFFD") << log << QStringLiteral("Gerät 车间\uFFFD");
    QTest::newRow("empty") << QString() << line << QString();
    QTest::newRow("line ends and tab stay in the log")
        << QStringLiteral("+OK=a\tb\r\n") << log << QStringLiteral("+OK=a\tb\r\n");
    QTest::newRow("line ends and tab escaped on one line")
        << QStringLiteral("+OK=a\tb\r\n") << line << QStringLiteral("+OK=a\\tb\\r\\n");
    // Received text carries its backslashes escaped already: one line shows them as they are.
    QTest::newRow("backslash kept on one line")
        << QStringLiteral("a\\b") << line << QStringLiteral("a\\b");
    QTest::newRow("NUL, escape and DEL")
        << QString::fromLatin1("\0[\x1b[2J\x7f", 7) << log << QStringLiteral("\\x00[\\x1B[2J\\x7F");
    QTest::newRow("last character escaped")
        << QString::fromLatin1("ok\x01", 3) << line << QStringLiteral("ok\\x01");
}

void TestTextEscape::escape()
{
    QFETCH(QString, text);
    QFETCH(TEscapeMode, mode);
    QFETCH(QString, shown);
    QCOMPARE(EscapeControlChars(text, mode), shown);
}

QTEST_GUILESS_MAIN(TestTextEscape)
#include "tst_textescape.moc"
