#pragma once
// Command databases for the grid's tests and benchmark: a small fixture with the awkward cases,
// and a generated one of many commands. Made as the program makes a database, then filled.

#include "store/uDmDatabase.h"
#include "store/uSqlite.h"

#include <QString>
#include <QStringList>

// Categories: Top (expanded) > Inner > Deep (Deep sorts before its parent), Closed (collapsed),
// Orphan (its parent is missing). Commands: TRI (three texts), RAD (radio), CMB (drop-down),
// FEW (three texts, FEW_PARAMS of them in the module's copy), ODD (an editor kind nobody
// knows), HID (in the collapsed category), DEEP. No quick actions.
inline QString GridFixtureSql(int AiFewParams = 3)
{
    QString sql = QStringLiteral(
        "INSERT INTO category (catg_name, catg_caption, catg_caption_en, catg_hint, "
        "catg_own_category, catg_order, catg_expand) VALUES "
        "('Top', '顶层', 'Top', 'top hint', 'Dev', 1, 1),"
        "('Closed', '收起', 'Closed', 'closed hint', 'Dev', 2, 0),"
        "('Inner', '内层', 'Inner', 'inner hint', 'Top', 1, 1),"
        "('Deep', '深层', 'Deep', 'deep hint', 'Inner', 1, 1),"
        "('Orphan', '孤儿', 'Orphan', 'orphan hint', 'Nowhere', 1, 1);"
        "INSERT INTO cmd (cmd_name, cmd_own_category, cmd_order) VALUES "
        "('TRI', 'Top', 1), ('RAD', 'Top', 2), ('CMB', 'Top', 3), ('FEW', 'Inner', 1),"
        "('ODD', 'Inner', 2), ('DEEP', 'Deep', 1), ('HID', 'Closed', 1);"
        "INSERT INTO param (param_name, param_caption, param_caption_en, param_hint, "
        "param_type, param_optional, param_def, param_own_cmd, param_order) VALUES "
        "('t1', '一', 'One', 'h1', 'TcxTextEditProperties', '', 'a', 'TRI', 1),"
        "('t2', '二', 'Two', 'h2', 'TcxTextEditProperties', '', 'b', 'TRI', 2),"
        "('t3', '三', 'Three', 'h3', 'TcxTextEditProperties', '', 'c', 'TRI', 3),"
        "('r1', '开关', 'Switch', 'hr', 'TcxRadioGroupProperties', 'on,off', 'on', 'RAD', 1),"
        "('c1', '模式', 'Mode', 'hc', 'TcxComboBoxProperties', 'STA,AP,\"A B\"', 'AP', 'CMB', 1),"
        "('f1', '甲', 'F1', 'hf', 'TcxTextEditProperties', '', '1', 'FEW', 1),"
        "('f2', '乙', 'F2', 'hf', 'TcxTextEditProperties', '', '2', 'FEW', 2),"
        "('o1', '怪', 'Odd', 'ho', 'TcxMaskEditProperties', '', 'zzz', 'ODD', 1),"
        "('d1', '深', 'Deep value', 'hd', 'TcxTextEditProperties', '', 'd', 'DEEP', 1),"
        "('h1', '藏', 'Hidden', 'hh', 'TcxComboBoxProperties', 'x,y', 'x', 'HID', 1)");
    if (AiFewParams >= 3)
        sql +=
            QStringLiteral(",('f3', '丙', 'F3', 'hf', 'TcxTextEditProperties', '', '3', 'FEW', 3)");
    return sql + QLatin1Char(';');
}

// ACommands commands in ACommands / 10 categories under five top categories, three
// parameters each (drop-down, radio group, text), and ten quick actions.
inline QString GeneratedGridSql(int ACommands)
{
    QStringList catgs, cmds, params, pfms;
    const int iCatgs = std::max(1, ACommands / 10);
    for (int t = 0; t < 5; ++t)
        catgs << QStringLiteral("('T%1', '类%1', 'Top %1', 'h', 'Dev', %1, 1)").arg(t);
    for (int c = 0; c < iCatgs; ++c)
        catgs << QStringLiteral("('C%1', '组%1', 'Group %1', 'h', 'T%2', %1, 1)").arg(c).arg(c % 5);
    for (int i = 0; i < ACommands; ++i) {
        cmds << QStringLiteral("('CMD%1', 'C%2', %1)").arg(i).arg(i % iCatgs);
        params << QStringLiteral("('p%1a', '模式', 'Mode', 'h', 'TcxComboBoxProperties', "
                                 "'A,B,C,D', 'A', 'CMD%1', 1)")
                      .arg(i)
               << QStringLiteral("('p%1b', '开关', 'Switch', 'h', 'TcxRadioGroupProperties', "
                                 "'on,off', 'on', 'CMD%1', 2)")
                      .arg(i)
               << QStringLiteral("('p%1c', '值', 'Value', 'h', 'TcxTextEditProperties', '', "
                                 "'%1', 'CMD%1', 3)")
                      .arg(i);
    }
    for (int i = 0; i < 10; ++i)
        pfms << QStringLiteral("('Q%1', '动作%1', 'Action %1', 0, '', %1)").arg(i);
    return QStringLiteral(
               "INSERT INTO category (catg_name, catg_caption, catg_caption_en, catg_hint, "
               "catg_own_category, catg_order, catg_expand) VALUES %1;"
               "INSERT INTO cmd (cmd_name, cmd_own_category, cmd_order) VALUES %2;"
               "INSERT INTO param (param_name, param_caption, param_caption_en, param_hint, "
               "param_type, param_optional, param_def, param_own_cmd, param_order) VALUES %3;"
               "INSERT INTO perform (pfm_name, pfm_caption, pfm_caption_en, pfm_bolda, "
               "pfm_content, pfm_order) VALUES %4;")
        .arg(catgs.join(QLatin1Char(',')), cmds.join(QLatin1Char(',')),
             params.join(QLatin1Char(',')), pfms.join(QLatin1Char(',')));
}

// A database at AsFile as the program creates it, filled by AsSql.
inline void MakeGridDb(const QString &AsFile, const QString &AsSql)
{
    TDmDatabase(AsFile, QString()).DataModuleCreate();
    TSqliteDb db;
    db.Open(AsFile);
    db.ExecBatch(AsSql);
}
