// Parameters: the three indexed values and the comma lists of a command's parameters.
#include "model/uCommaText.h"
#include "model/uParam.h"

#include <QTest>

namespace {
// Appends one new parameter per value and writes only the value that AIndex addresses. Nothing is
// cleared first, so a caller that needs exactly AValues.size() parameters must pass an empty
// collection.
void FillValues(TOdrParams &AParams, const QStringList &AValues, int AIndex)
{
    for (const QString &value : AValues)
        AParams.Add()->setSParamValue(AIndex, value);
}

// Reads one of the three values of each parameter in collection order. Comparing the result with a
// whole list therefore checks the number of parameters as well as their texts.
QStringList Values(const TOdrParams &AParams, int AIndex)
{
    QStringList values;
    for (int i = 0; i < AParams.Count(); ++i)
        values << AParams.GetItem(i)->sParamValue(AIndex);
    return values;
}
} // namespace

class TstParam : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void indexedValue_data();
    void indexedValue();
    void join_data();
    void join();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void split_data();
    void split();
    void splitIntoEmptyCollectionIsIgnored();
    void changed();
};

// Indexes -1, 0 and 1 address the default, queried and changed value. Outside that range reading
// and writing differ: index 2 reads "d" as -1 does, but a write through it is dropped, so the
// three values stay d, q, c.
void TstParam::indexedValue_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QStringList>("afterWrite"); // def, queried, changed after writing "w"

    QTest::newRow("-1 default") << -1 << "d" << QStringList{"w", "q", "c"};
    QTest::newRow("0 queried") << 0 << "q" << QStringList{"d", "w", "c"};
    QTest::newRow("1 changed") << 1 << "c" << QStringList{"d", "q", "w"};
    QTest::newRow("2 reads default, writes nothing") << 2 << "d" << QStringList{"d", "q", "c"};
    QTest::newRow("-2 reads default, writes nothing") << -2 << "d" << QStringList{"d", "q", "c"};
}

// The three values start as different letters, so a read or write that lands on the wrong one
// shows up. The read is compared before the write, while all three still hold their first texts.
void TstParam::indexedValue()
{
    QFETCH(int, index);
    QFETCH(QString, read);
    QFETCH(QStringList, afterWrite);

    TOdrParam param;
    param.setSParamDef(QStringLiteral("d"));
    param.setSParamQueried(QStringLiteral("q"));
    param.setSParamChanged(QStringLiteral("c"));
    QCOMPARE(param.sParamValue(index), read);

    param.setSParamValue(index, QStringLiteral("w"));
    QCOMPARE((QStringList{param.sParamDef(), param.sParamQueried(), param.sParamChanged()}),
             afterWrite);
}

// Quotes appear around a value that holds a blank, a control character such as tab, a comma or a
// quote. An empty value among several is written as nothing between commas, so "a", "b c", ""
// gives a,"b c", with the comma as its last character.
void TstParam::join_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("joined");

    QTest::newRow("no parameter") << QStringList{} << "";
    // A single empty value needs the quotes: without them its text would be the same as that of a
    // collection with no parameter.
    QTest::newRow("one empty value is quoted") << QStringList{""} << "\"\"";
    QTest::newRow("two empty values") << QStringList{"", ""} << ",";
    QTest::newRow("plain") << QStringList{"a", "1"} << "a,1";
    QTest::newRow("blank and empty") << QStringList{"a", "b c", ""} << "a,\"b c\",";
    QTest::newRow("comma") << QStringList{"x,y"} << "\"x,y\"";
    QTest::newRow("quote doubled") << QStringList{"say \"hi\""} << "\"say \"\"hi\"\"\"";
    QTest::newRow("control char") << QStringList{"a\tb", QString(QChar(1))}
                                  << QStringLiteral("\"a\tb\",\"") + QChar(1) + "\"";
    QTest::newRow("above 255 never quoted")
        << QStringList{QStringLiteral("模块")} << QStringLiteral("模块");
    // Code 127 lies above the blank, so it is written bare, unlike the control characters 9 and 1
    // in the row further up.
    QTest::newRow("DEL is not blank") << QStringList{QString(QChar(127))} << QString(QChar(127));
}

void TstParam::join()
{
    QFETCH(QStringList, values);
    QFETCH(QString, joined);

    // Each index gets a fresh collection, because FillValues appends and would otherwise add to
    // the parameters of the round before.
    for (int index : {CParamDefIdx, CParamQueriedIdx, CParamChangedIdx}) {
        TOdrParams params;
        FillValues(params, values, index);
        QCOMPARE(params.sParams(index), joined);
    }
    TOdrParams params;
    FillValues(params, values, CParamChangedIdx);
    QCOMPARE(params.sParamsChanged(), joined);
}

// Here count is the number of parameters that exist before the split. The text is fitted to them:
// "1,2,3" fills two parameters with 1 and 2, and of four parameters the last becomes empty.
void TstParam::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("empty text") << "" << 2 << QStringList{"", ""};
    QTest::newRow("blanks only") << "   " << 2 << QStringList{"", ""};
    QTest::newRow("extra value dropped") << "1,2,3" << 2 << QStringList{"1", "2"};
    QTest::newRow("missing value empty") << "1,2,3" << 4 << QStringList{"1", "2", "3", ""};
    QTest::newRow("blank after comma skipped") << "x, y" << 2 << QStringList{"x", "y"};
    QTest::newRow("blank inside a value kept") << "x y" << 2 << QStringList{"x y", ""};
    // Blanks next to a comma or at either end go, inner ones stay: " a b " becomes "a b", the tab
    // before c and the line end after it vanish, and the third parameter gets an empty text.
    QTest::newRow("blanks at the ends dropped") << " a b ,\tc\r\n"
                                                << 3 << QStringList{"a b", "c", ""};
    QTest::newRow("two commas") << "a,,b" << 3 << QStringList{"a", "", "b"};
    QTest::newRow("trailing comma") << "a," << 3 << QStringList{"a", "", ""};
    QTest::newRow("quoted comma") << "\"q,r\",s" << 2 << QStringList{"q,r", "s"};
    QTest::newRow("quoted blanks kept") << "\" q \",s" << 2 << QStringList{" q ", "s"};
}

// Every parameter starts as "old", so one that the split skipped instead of clearing would fail
// the comparison.
void TstParam::split()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QStringList, values);

    for (int index : {CParamDefIdx, CParamQueriedIdx, CParamChangedIdx}) {
        TOdrParams params;
        FillValues(params, QStringList(count, QStringLiteral("old")), index);
        params.setSParams(index, text);
        QCOMPARE(Values(params, index), values);
    }
    // Only the addressed value changes.
    TOdrParams params;
    FillValues(params, QStringList(count, QStringLiteral("def")), CParamDefIdx);
    params.setSParamsQueried(text);
    QCOMPARE(Values(params, CParamDefIdx), QStringList(count, QStringLiteral("def")));
}

// Splitting only assigns to parameters that are already there and adds none. GetItem answers an
// index outside the collection, on either side, with a null pointer.
void TstParam::splitIntoEmptyCollectionIsIgnored()
{
    TOdrParams params;
    params.setSParamsChanged(QStringLiteral("a,b"));
    QCOMPARE(params.Count(), 0);
    QCOMPARE(params.sParamsChanged(), QString());
    QVERIFY(params.GetItem(0) == nullptr);
    QVERIFY(params.GetItem(-1) == nullptr);
}

void TstParam::changed()
{
    // A new parameter counts as unchanged, since its queried and changed values are equal from the
    // start.
    TOdrParam fresh;
    QVERIFY(!fresh.bIsChanged());

    TOdrParam param;
    param.setSParamQueried(QStringLiteral("ABC"));
    param.setSParamChanged(QStringLiteral("abc"));
    QVERIFY(param.bIsChanged()); // case-sensitive
    param.setSParamChanged(QStringLiteral("ABC "));
    QVERIFY(param.bIsChanged()); // no trimming
    param.setSParamChanged(QStringLiteral("ABC"));
    QVERIFY(!param.bIsChanged());

    TOdrParams params;
    QVERIFY(!params.bIsParamsChanged());
    FillValues(params, {"1", "2", "3"}, CParamQueriedIdx);
    params.setSParamsChanged(QStringLiteral("1,2,3"));
    QVERIFY(!params.bIsParamsChanged());
    // One differing parameter is enough to mark the collection as changed: only the third pair
    // becomes "3" against "4".
    params.GetItem(2)->setSParamChanged(QStringLiteral("4"));
    QVERIFY(params.bIsParamsChanged());
}

// Values read from a module and saved back arrive as they were: both the save's join and the
// shown join split back into exactly the values.
void TstParam::valuesRoundTrip_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("saved");

    QTest::newRow("plain") << QStringList{"11BGN", "HomeNet", "CH1"} << "11BGN,HomeNet,CH1";
    // Unlike sParams, which quotes "b c", JoinValueList leaves an inner blank bare. Only blanks at
    // the ends need quotes, because the split would drop them.
    QTest::newRow("space goes out as typed")
        << QStringList{"11BGN", "My Net", "CH1"} << "11BGN,My Net,CH1";
    QTest::newRow("comma quoted") << QStringList{"11BGN", "Cafe, Free", "CH1"}
                                  << "11BGN,\"Cafe, Free\",CH1";
    QTest::newRow("quote doubled") << QStringList{"say \"hi\"", "x"} << "\"say \"\"hi\"\"\",x";
    // The value is a quote followed by q. Its text opens with the enclosing quote, then has the
    // doubled one, then q and the closing quote.
    QTest::newRow("leading quote") << QStringList{"\"q", "x"} << "\"\"\"q\",x";
    QTest::newRow("empty middle") << QStringList{"a", "", "c"} << "a,,c";
    QTest::newRow("empty last") << QStringList{"a", ""} << "a,";
    QTest::newRow("only value empty") << QStringList{""} << "\"\"";
    QTest::newRow("blanks at the ends") << QStringList{" pad ", "x"} << "\" pad \",x";
    QTest::newRow("not ASCII") << QStringList{QStringLiteral("车间"), "x"}
                               << QStringLiteral("车间,x");
}

void TstParam::valuesRoundTrip()
{
    QFETCH(QStringList, values);
    QFETCH(QString, saved);
    QCOMPARE(JoinValueList(values), saved);
    QCOMPARE(SplitValueList(saved), values);

    // The second trip goes through the collections. The receiving one needs as many parameters as
    // there are values before the split, because the split adds none.
    TOdrParams params;
    FillValues(params, values, CParamQueriedIdx);
    TOdrParams back;
    FillValues(back, QStringList(values.size(), QStringLiteral("old")), CParamQueriedIdx);
    back.setSParamsQueried(params.sParamsQueried());
    QCOMPARE(Values(back, CParamQueriedIdx), values);
}

QTEST_GUILESS_MAIN(TstParam)
#include "tst_param.moc"
