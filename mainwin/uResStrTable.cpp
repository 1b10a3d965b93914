/*
 * Holds the English and Chinese texts of the resource strings and resolves a key that is given as
 * plain text at run time. ResStrOfKey searches the table for the key and passes it on with its
 * English text to GetResStr, which settles the text to show. TMainLang depends on this path,
 * because its tables hold keys as character strings instead of declared constants.
 */
#include "mainwin/uResStrTable.h"

#include "base/uResStr.h"

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Each row is key, English, Chinese. The search does not rely on the row order, but
// with a duplicate key the first row would win. For captions also declared in uResStrings.h the
// English text stands in both places, so change both together.
const std::vector<TResStrEntry> &ResStrTable()
{
    // clang-format off
    static const std::vector<TResStrEntry> table = {
        {"_Translator", "Official English - Vanta developers", "简体中文 - Vanta developers"},
        {"resCptActionEnCfg", "Enter Cfg Mode", "进入配置状态"},
        {"resCptActionEntm", "Exit Cfg Mode", "退出配置状态"},
        {"resCptActionExport", "Export", "导出"},
        {"resCptActionFwUp", "Fw Update", "固件升级"},
        {"resCptActionImport", "Import", "导入"},
        {"resCptActionLoadFile", "Execute import", "执行导入"},
        {"resCptActionSaveFile", "Execute export", "执行导出"},
        {"resCptActionSearch", "Search Dev", "刷新设备列表"},
        {"resCptActionSend", "Send(Ctrl+Enter)", "发送（Ctrl+Enter）"},
        {"resCptActionUartClose", "Close Serial", "关闭串口"},
        {"resCptActionUartOpen", "Open Serial", "打开串口"},
        {"resCptActionUartQuery", "Query Params", "读取参数"},
        {"resCptActionUseUart", "By UART", "通过串口操作"},
        {"resCptActionUseUdp", "By UDP", "通过网络操作"},
        {"resCptAutoSingle", "Auto Select Single", "自动单选"},
        {"resCptClear", "Clear", "清空"},
        {"resCptClearLvDevs", "Clear List", "清空列表"},
        {"resCptcxButtonStartUp", "Start upgrade", "开始升级"},
        {"resCptcxCheckBoxNoChkMac", "Do not veify MAC", "不校验MAC"},
        {"resCptcxGroupBoxDevs", "Device List", "设备列表"},
        {"resCptcxLabelDevIp", "Device IP:", "设备 IP:"},
        {"resCptcxLabelDevMac", "Device MAC:", "设备 MAC:"},
        {"resCptcxLabelFile", "Firmware:", "固件路径:"},
        {"resCptcxLabelLoIp", "Local IP", "本机 IP"},
        {"resCptdxBarLargeButtonLang", "Language", "语言"},
        {"resCptExportFile", "Specify file name:", "指定文件名"},
        {"resCptFwForm", "Firmware upgrade", "固件升级"},
        {"resCptImportFile", "Select the import file:", "选择导入文件"},
        {"resCptLvDevIP", "IP", "IP"},
        {"resCptLvDevMAC", "MAC", "MAC"},
        {"resCptLvDevName", "Name", "名称"},
        {"resCptLvDevSel", "Sel", "选中"},
        {"resCptLvDevVer", "Ver", "版本"},
        {"resCptSelectAll", "Select All", "全选"},
        {"resCptSelectInvert", "Invert", "反选"},
        {"resDevDiffNetwork", "The device is not working in the same network with PC, so it is unable to be operated ", "此设备和PC不在同一网段,无法操作"},
        {"resDevsSelectedNum", "Devices Selected number", "设备选中个数"},
        {"resFailure", "failure", "失败"},
        {"resFwTagNotMatch", "Firmware does not match", "固件标识不匹配"},
        {"resFwUp", "firmware upgrade", "固件升级"},
        {"resFwUp1EnterState", "1. Enter upgrade state", "1. 进入升级状态"},
        {"resFwUp2VerifyInfo", "2. Verify upgrade info", "2. 验证升级信息"},
        {"resFwUp3TransferFile", "3. Transfer the file", "3. 传输固件"},
        {"resHintLvDevs", "Right click on the device", "右键点击设备"},
        {"resMacNotMatch", "MAC does not match", "MAC不匹配"},
        {"resNoSelectedHint", "Only send instruction to the selected devices,but none is selected now", "只向选中的设备发送指令,当前无选中的设备"},
        {"resNotRead", "not read", "未读取"},
        {"resOutTime", "Timeout", "超时"},
        {"resParamArea", "Params", "参数区"},
        {"resParamArea2", "Params -- Please check the parameters to be exported", "参数区 -- 请勾选要导出的参数"},
        {"resParamsQueryFromDevice", "Params request from the device", "从设备读取到的参数"},
        {"resPlsWait", "Please wait patiently...", "请耐心等待"},
        {"resPlsWaitMoment", "Please wait a moment", "请稍等"},
        {"resPortBeOccupied", "Port is occupied", "端口被占用"},
        {"resQueryFail", "Query fail", "查询失败"},
        {"resQuerySuccess", "Query success", "查询成功"},
        {"resRequestFile", "Request file", "请求文件"},
        {"resRequestTimedOut", "Request Timed Out", "请求超时"},
        {"resSelectedEffect", "Operation effect all selected devices.please reboot after operate", "操作会对所有选中的设备生效。修改参数后需重启。"},
        {"resSetFail", "Set fail", "设置失败"},
        {"resSetSuccess", "Set success", "设置成功"},
        {"resSpecifyCorrectFile", "Please specify correct file", "请指定正确的文件"},
        {"resSuccess", "success", "成功"},
        {"resUartEffectDevsHint", "After modify, please reboot to take effect.", "下列参数修改后,需重启才能生效。"},
    };
    // clang-format on
    return table;
}

// A linear search, which is enough for relabelling a window but costs a pass over the table per
// call. Keys match whole and case-sensitively: "resCptClear" does not stop at "resCptClearLvDevs",
// and it reaches GetResStr with the default "Clear".
QString ResStrOfKey(const char *AsKey)
{
    for (const TResStrEntry &entry : ResStrTable())
        if (qstrcmp(entry.sKey, AsKey) == 0)
            return GetResStr(TResStr{entry.sKey, entry.sEnglish});
    // An unknown key comes back as its own text, so a misspelt key in a caption table shows up on
    // the widget itself instead of leaving it blank.
    return QString::fromLatin1(AsKey);
}
