-- The AT commands of the parameter grid and their parameters. A command is queried as
-- "AT+<cmd_name>" and saved as "AT+<cmd_name>=<p1>,<p2>,..." in param_order.
-- Every grid command has at least one parameter, and parameter names are unique across the
-- table: the grid's query keeps one row per parameter name.
-- Editor kinds: TcxComboBoxProperties (drop-down of param_optional), TcxRadioGroupProperties
-- (one button per entry of param_optional), TcxTextEditProperties (free text),
-- TcxLabelProperties (a value the module reports and the user cannot set: saving it would only
-- earn an error from every selected module), TcxSecretEditProperties (a key: masked text).
-- AT+WSCAN and AT+HTTPUPG belong to the Wi-Fi windows, not to the grid.
INSERT INTO cmd (cmd_name, cmd_own_category, cmd_order) VALUES
  ('MID', 'SysInfo', 1),
  ('VER', 'SysInfo', 2),
  ('MAC', 'SysInfo', 3),
  ('E', 'SysRun', 1),
  ('TMODE', 'SysRun', 2),
  ('MSLP', 'SysRun', 3),
  ('WMODE', 'WifiMode', 1),
  ('WSTA', 'WifiSta', 1),
  ('WSLK', 'WifiSta', 2),
  ('WAP', 'WifiAp', 1),
  ('WAKEY', 'WifiAp', 2),
  ('WAPMXSTA', 'WifiAp', 3),
  ('WANN', 'NetIp', 1),
  ('DNS', 'NetIp', 2),
  ('LANN', 'NetIp', 3),
  ('DHCPDEN', 'NetIp', 4),
  ('NETP', 'SockAConn', 1),
  ('LPORT', 'SockAConn', 2),
  ('TCPLK', 'SockAAdv', 1),
  ('TCPTO', 'SockAAdv', 2),
  ('TCPDIS', 'SockAAdv', 3),
  ('REGEN', 'SockAAdv', 4),
  ('SOCKB', 'SockB', 1),
  ('TCPLKB', 'SockB', 2),
  ('UART', 'UartLine', 1),
  ('UARTTE', 'UartFrame', 1),
  ('UARTFL', 'UartFrame', 2);

INSERT INTO param
  (param_name, param_caption, param_caption_en, param_hint, param_type, param_optional,
   param_def, param_own_cmd, param_order)
VALUES
  -- System
  ('mid_name', '模块名称', 'Module name', '显示在搜索结果中的名称，最长 20 个字符 / Name shown in the search, up to 20 characters', 'TcxTextEditProperties', '', 'OX-W100', 'MID', 1),
  ('ver_version', '固件版本', 'Firmware version', '只读：模块固件的版本 / Read only: version of the module firmware', 'TcxLabelProperties', '', '', 'VER', 1),
  ('mac_address', 'MAC 地址', 'MAC address', '只读：模块的 MAC 地址，12 位十六进制 / Read only: the module MAC address, 12 hexadecimal digits', 'TcxLabelProperties', '', '', 'MAC', 1),
  ('e_echo', '命令回显', 'Command echo', 'on：模块回送收到的命令 / on: the module echoes each command it receives', 'TcxRadioGroupProperties', 'on,off', 'on', 'E', 1),
  ('tmode_mode', '数据模式', 'Data mode', 'THROUGH：透明传输；CMD：串口只接受命令 / THROUGH: transparent; CMD: serial port takes commands only', 'TcxRadioGroupProperties', 'THROUGH,CMD', 'THROUGH', 'TMODE', 1),
  ('mslp_mode', '省电模式', 'Power saving', 'NORMAL：正常；STANDBY：无线空闲时休眠 / NORMAL: always on; STANDBY: sleep while the radio is idle', 'TcxRadioGroupProperties', 'NORMAL,STANDBY', 'NORMAL', 'MSLP', 1),

  -- Wi-Fi
  ('wmode_mode', '无线模式', 'Wi-Fi mode', 'STA：连接路由器；AP：作为热点；APSTA：两者同时 / STA: join a router; AP: be an access point; APSTA: both', 'TcxComboBoxProperties', 'STA,AP,APSTA', 'AP', 'WMODE', 1),
  ('wsta_ssid', '路由器名称', 'Router network name', '要连接的路由器 SSID，区分大小写 / SSID of the router to join, case-sensitive', 'TcxTextEditProperties', '', '', 'WSTA', 1),
  ('wsta_key', '路由器密码', 'Router key', '8 至 63 个字符；开放网络留空 / 8 to 63 characters; empty for an open network', 'TcxSecretEditProperties', '', '', 'WSTA', 2),
  ('wslk_state', '连接状态', 'Link state', '只读：已连接路由器的 SSID 与 MAC，或 Disconnected / Read only: SSID and MAC of the joined router, or Disconnected', 'TcxLabelProperties', '', '', 'WSLK', 1),
  ('wap_standard', '无线标准', 'Wireless standard', '热点使用的 802.11 标准 / 802.11 standard of the access point', 'TcxComboBoxProperties', '11B,11BG,11BGN', '11BGN', 'WAP', 1),
  ('wap_ssid', '热点名称', 'Access point SSID', '模块热点的 SSID / SSID of the module access point', 'TcxTextEditProperties', '', 'OX-W100-AP', 'WAP', 2),
  ('wap_channel', '信道', 'Channel', '热点信道；AUTO 选择最空闲的信道 / Access point channel; AUTO picks the quietest one', 'TcxComboBoxProperties', 'AUTO,CH1,CH2,CH3,CH4,CH5,CH6,CH7,CH8,CH9,CH10,CH11', 'CH1', 'WAP', 3),
  ('wakey_auth', '认证方式', 'Authentication', 'OPEN：无需密码；WPA2PSK：需要密码 / OPEN: no key; WPA2PSK: key required', 'TcxComboBoxProperties', 'OPEN,WPAPSK,WPA2PSK', 'OPEN', 'WAKEY', 1),
  ('wakey_encry', '加密算法', 'Encryption', 'OPEN 认证时选 NONE / NONE with OPEN authentication', 'TcxComboBoxProperties', 'NONE,TKIP,AES', 'NONE', 'WAKEY', 2),
  ('wakey_key', '热点密码', 'Access point key', '8 至 63 个字符；OPEN 时忽略 / 8 to 63 characters; ignored with OPEN', 'TcxSecretEditProperties', '', '', 'WAKEY', 3),
  ('wapmxsta_count', '最大接入数', 'Maximum stations', '同时连接热点的设备数上限 / Most devices joined to the access point at once', 'TcxComboBoxProperties', '1,2,3,4', '4', 'WAPMXSTA', 1),

  -- Network
  ('wann_mode', '地址模式', 'IP mode', 'DHCP：自动获取；STATIC：使用下列地址 / DHCP: obtained automatically; STATIC: the addresses below', 'TcxRadioGroupProperties', 'DHCP,STATIC', 'DHCP', 'WANN', 1),
  ('wann_address', 'IP 地址', 'IP address', 'STA 侧的静态 IP 地址 / Static IP address of the station side', 'TcxTextEditProperties', '', '192.168.1.100', 'WANN', 2),
  ('wann_mask', '子网掩码', 'Subnet mask', 'STA 侧的子网掩码 / Subnet mask of the station side', 'TcxTextEditProperties', '', '255.255.255.0', 'WANN', 3),
  ('wann_gateway', '网关', 'Gateway', 'STA 侧的默认网关 / Default gateway of the station side', 'TcxTextEditProperties', '', '192.168.1.1', 'WANN', 4),
  ('dns_address', 'DNS 服务器', 'DNS server', '静态地址模式下使用的 DNS 服务器 / DNS server used with a static address', 'TcxTextEditProperties', '', '192.168.1.1', 'DNS', 1),
  ('lann_address', '热点 IP 地址', 'Access point IP address', 'AP 侧的模块地址 / Module address on the access-point side', 'TcxTextEditProperties', '', '10.10.100.254', 'LANN', 1),
  ('lann_mask', '热点子网掩码', 'Access point subnet mask', 'AP 侧的子网掩码 / Subnet mask of the access-point side', 'TcxTextEditProperties', '', '255.255.255.0', 'LANN', 2),
  ('dhcpden_state', 'DHCP 服务', 'DHCP server', 'on：向连接热点的设备分配地址 / on: hand out addresses to devices on the access point', 'TcxRadioGroupProperties', 'on,off', 'on', 'DHCPDEN', 1),

  -- Socket A
  ('netp_protocol', '协议', 'Protocol', 'TCP 或 UDP / TCP or UDP', 'TcxRadioGroupProperties', 'TCP,UDP', 'TCP', 'NETP', 1),
  ('netp_role', '工作角色', 'Role', 'SERVER：等待连接；CLIENT：主动连接远端 / SERVER: wait for peers; CLIENT: connect to the remote host', 'TcxRadioGroupProperties', 'SERVER,CLIENT', 'SERVER', 'NETP', 2),
  ('netp_port', '远端端口', 'Remote port', '客户端连接的端口，服务器监听的端口 / Port a client connects to, port a server listens on', 'TcxTextEditProperties', '', '8899', 'NETP', 3),
  ('netp_host', '远端地址', 'Remote address', '客户端连接的 IP 地址或域名 / IP address or host name a client connects to', 'TcxTextEditProperties', '', '10.10.100.100', 'NETP', 4),
  ('lport_port', '本地端口', 'Local port', '客户端使用的本地端口；0 为随机 / Local port of a client; 0 picks one at random', 'TcxTextEditProperties', '', '0', 'LPORT', 1),
  ('tcplk_state', 'TCP 连接状态', 'TCP link state', '只读：on 表示已建立连接 / Read only: on while a connection is up', 'TcxLabelProperties', '', '', 'TCPLK', 1),
  ('tcpto_seconds', 'TCP 超时', 'TCP time-out', '无数据多少秒后断开，0 为不断开（0-600） / Seconds without data before closing, 0 never (0-600)', 'TcxTextEditProperties', '', '300', 'TCPTO', 1),
  ('tcpdis_state', '允许连接', 'Connection allowed', 'off：客户端暂不连接服务器 / off: the client holds off connecting', 'TcxRadioGroupProperties', 'on,off', 'on', 'TCPDIS', 1),
  ('regen_type', '注册包', 'Registration packet', '连接建立后首先发送的内容 / What the module sends first on a new connection', 'TcxComboBoxProperties', 'OFF,MAC,USER', 'OFF', 'REGEN', 1),

  -- Socket B
  ('sockb_protocol', 'B 协议', 'Socket B protocol', 'OFF 关闭第二路连接 / OFF disables the second connection', 'TcxComboBoxProperties', 'OFF,TCP,UDP', 'OFF', 'SOCKB', 1),
  ('sockb_port', 'B 远端端口', 'Socket B remote port', '第二路连接的远端端口 / Remote port of the second connection', 'TcxTextEditProperties', '', '18899', 'SOCKB', 2),
  ('sockb_host', 'B 远端地址', 'Socket B remote address', '第二路连接的远端地址 / Remote address of the second connection', 'TcxTextEditProperties', '', '10.10.100.100', 'SOCKB', 3),
  ('tcplkb_state', 'B 连接状态', 'Socket B link state', '只读：on 表示第二路已连接 / Read only: on while the second connection is up', 'TcxLabelProperties', '', '', 'TCPLKB', 1),

  -- Serial port
  ('uart_baud', '波特率', 'Baud rate', '串口速率（bit/s） / Serial line speed in bit/s', 'TcxComboBoxProperties', '1200,2400,4800,9600,19200,38400,57600,115200,230400,460800,921600', '115200', 'UART', 1),
  ('uart_databits', '数据位', 'Data bits', '每个字符的数据位数 / Data bits per character', 'TcxRadioGroupProperties', '7,8', '8', 'UART', 2),
  ('uart_stopbits', '停止位', 'Stop bits', '每个字符的停止位数 / Stop bits per character', 'TcxRadioGroupProperties', '1,2', '1', 'UART', 3),
  ('uart_parity', '校验位', 'Parity', 'NONE 无校验，EVEN 偶校验，ODD 奇校验 / NONE, EVEN or ODD parity', 'TcxComboBoxProperties', 'NONE,EVEN,ODD', 'NONE', 'UART', 4),
  ('uart_flowctrl', '流控', 'Flow control', 'NFC 无流控，FC 硬件流控（RTS/CTS） / NFC none, FC hardware flow control (RTS/CTS)', 'TcxRadioGroupProperties', 'NFC,FC', 'NFC', 'UART', 5),
  ('uartte_mode', '打包时间', 'Framing interval', 'FAST：字符间隔 50 ms 即打包；NORMAL：200 ms / FAST: a 50 ms gap closes a frame; NORMAL: 200 ms', 'TcxRadioGroupProperties', 'FAST,NORMAL', 'NORMAL', 'UARTTE', 1),
  ('uartfl_length', '打包长度', 'Frame length', '达到该字节数即发送（32-1024） / A frame is sent at this many bytes (32-1024)', 'TcxTextEditProperties', '', '1024', 'UARTFL', 1);
