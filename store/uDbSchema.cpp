/*
 * Supplies what is needed to bring a command database up to date: the SQL that creates its tables,
 * the columns to be added afterwards and the option rows to be filled in. The first two are read
 * from text resources on each call, while the options are built in code. Nothing here touches a
 * database; TDmDatabase::DataModuleCreate applies the three results in that order.
 */
#include "store/uDbSchema.h"

#include "base/uGlobals.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace {
QString ResourceText(const QString &AsPath)
{
    QFile file(AsPath);
    // The text is built into the program, so a failed open means a faulty build rather than a bad
    // user file, hence logic_error.
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("the store library lacks its built-in " + AsPath.toStdString());
    return QString::fromUtf8(file.readAll());
}
} // namespace

QString CreateTablesSql()
{
    return ResourceText(QStringLiteral(":/store/schema.sql"));
}

std::vector<TAddedColumn> AddedColumns()
{
    // Captures table, column and type: "ALTER TABLE t ADD COLUMN c VARCHAR(20);" gives t, c and
    // VARCHAR(20). The word COLUMN is optional. The type ends at the semicolon, so a statement
    // without one would run on into the next. A line starting with "--" does not match.
    static const QRegularExpression rxAlter(
        QStringLiteral(R"(^\s*ALTER\s+TABLE\s+(\w+)\s+ADD\s+(?:COLUMN\s+)?(\w+)\s+([^;]+?)\s*;)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    std::vector<TAddedColumn> columns;
    const QString sText = ResourceText(QStringLiteral(":/store/added_columns.sql"));
    for (auto it = rxAlter.globalMatch(sText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        columns.push_back({m.captured(1), m.captured(2), m.captured(3)});
    }
    return columns;
}

std::vector<TDefOption> DefaultOptions()
{
    const QString sOem = QStringLiteral("OEM");
    const QString sSys = QStringLiteral("SYS");
    const QString sOn = QStringLiteral("1");
    return {
        {QStringLiteral("company_name"), QStringLiteral("Orbrix IOT"), QStringLiteral("公司名称"),
         sOem},
        {QStringLiteral("company_short_name"), QStringLiteral("Orbrix"),
         QStringLiteral("公司短名称"), sOem},
        {QStringLiteral("website"), QStringLiteral("www.orbrix-iot.example"),
         QStringLiteral("网址"), sOem},
        {QStringLiteral("technical_support"), QStringLiteral("support.orbrix-iot.example"),
         QStringLiteral("技术支持"), sOem},
        {QStringLiteral("product_name"), GProductName, QStringLiteral("产品名称"), sOem},
        {QStringLiteral("eth_fw_up_enable"), sOn, QStringLiteral("ETH固件升级（1:启用 0:禁用）"),
         sSys},
        {QStringLiteral("fw_up_enable"), sOn, QStringLiteral("固件升级（1:启用 0:禁用）"), sSys},
        {QStringLiteral("use_uart_enable"), sOn, QStringLiteral("通过串口操作（1:启用 0:禁用）"),
         sSys},
        {QStringLiteral("use_udp_enable"), sOn, QStringLiteral("通过网络操作（1:启用 0:禁用）"),
         sSys},
        {QStringLiteral("default_use_udp"), sOn, QStringLiteral("默认用UDP（1:是 0:否）"), sSys},
        {QStringLiteral("multi_lang_enable"), sOn, QStringLiteral("切换语言（1:启用 0:禁用）"),
         sSys},
        {QStringLiteral("encfg_enable"), sOn, QStringLiteral("进入配置状态（1:显示 0:隐藏）"),
         sSys},
        {QStringLiteral("entm_enable"), sOn, QStringLiteral("退出配置状态（1:显示 0:隐藏）"), sSys},
        {QStringLiteral("auto_send_e"), sOn, QStringLiteral("自动发送 AT+E（1:是 0:否）"),
         QStringLiteral("CMD")},
    };
}
