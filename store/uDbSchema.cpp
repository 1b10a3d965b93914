#include "store/uDbSchema.h"

#include "base/uGlobals.h"

// Older files may hold these tables already; IF NOT EXISTS keeps them as they are.
const char *const CCreateTablesSql = R"sql(
CREATE TABLE IF NOT EXISTS category (
  catg_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  catg_name varchar NOT NULL,
  catg_caption varchar,
  catg_hint varchar,
  catg_own_category varchar NOT NULL,
  catg_order REAL NOT NULL,
  catg_enable INTEGER,
  catg_visible INTEGER,
  catg_expand INTEGER DEFAULT 0,
  CONSTRAINT "分类名" UNIQUE (catg_name ASC)
);
CREATE TABLE IF NOT EXISTS cmd (
  cmd_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  cmd_name varchar NOT NULL,
  cmd_own_category varchar NOT NULL,
  cmd_order REAL NOT NULL,
  CONSTRAINT "命令字" UNIQUE (cmd_name ASC)
);
CREATE TABLE IF NOT EXISTS param (
  param_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  param_name varchar NOT NULL,
  param_caption varchar,
  param_hint varchar,
  param_type varchar,
  param_optional varchar,
  param_def varchar,
  param_own_cmd varchar,
  param_order REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS perform (
  pfm_name varchar NOT NULL,
  pfm_caption varchar,
  pfm_bolda INTEGER NOT NULL DEFAULT 0,
  pfm_content varchar,
  pfm_order REAL NOT NULL,
  PRIMARY KEY (pfm_name ASC)
);
CREATE TABLE IF NOT EXISTS option (
  opt_key varchar NOT NULL,
  opt_value varchar NOT NULL,
  opt_caption varchar,
  opt_type varchar,
  PRIMARY KEY (opt_key ASC)
);
)sql";

const TAddedColumn CAddedColumns[3] = {
    {"category", "catg_caption_en", "varchar"},
    {"param", "param_caption_en", "varchar"},
    {"perform", "pfm_caption_en", "varchar"},
};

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
