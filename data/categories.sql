-- The category tree of the parameter grid. Top-level categories hang under "Dev" (the module);
-- commands sit in leaf categories only, so every command has exactly one path in the tree.
-- catg_expand 0 starts a category collapsed: its commands are read when it is opened.
INSERT INTO category
  (catg_name, catg_caption, catg_caption_en, catg_hint, catg_own_category, catg_order,
   catg_enable, catg_visible, catg_expand)
VALUES
  ('Sys', '系统设置', 'System', '模块名称、版本与运行方式 / Module name, version and operation', 'Dev', 1, 1, 1, 1),
  ('SysInfo', '模块信息', 'Module information', '模块名称、固件版本、MAC 地址 / Name, firmware version, MAC address', 'Sys', 1, 1, 1, 1),
  ('SysRun', '运行方式', 'Operation', '回显、工作模式与省电 / Echo, working mode and power saving', 'Sys', 2, 1, 1, 1),

  ('Wifi', '无线设置', 'Wi-Fi', '无线工作模式、STA 与 AP 参数 / Wi-Fi mode, station and access point', 'Dev', 2, 1, 1, 1),
  ('WifiMode', '工作模式', 'Working mode', '模块作为 STA、AP 或两者同时工作 / Module as station, access point or both', 'Wifi', 1, 1, 1, 1),
  ('WifiSta', 'STA 设置', 'Station', '模块连接的路由器 / The router the module joins', 'Wifi', 2, 1, 1, 1),
  ('WifiAp', 'AP 设置', 'Access point', '模块自身发出的无线网络 / The network the module offers', 'Wifi', 3, 1, 1, 0),

  ('Net', '网络设置', 'Network', 'IP 地址与 Socket 连接 / IP addressing and socket connections', 'Dev', 3, 1, 1, 1),
  ('NetIp', 'IP 地址', 'IP address', 'STA 侧与 AP 侧的地址 / Addresses of the station and access-point sides', 'Net', 1, 1, 1, 1),
  ('NetSock', 'Socket 设置', 'Sockets', '串口数据经由的网络连接 / Network connections that carry the serial data', 'Net', 2, 1, 1, 1),
  ('SockA', 'Socket A', 'Socket A', '主连接 / Main connection', 'NetSock', 1, 1, 1, 1),
  ('SockAConn', '连接参数', 'Connection', '协议、角色、远端地址与端口 / Protocol, role, remote address and port', 'SockA', 1, 1, 1, 1),
  ('SockAAdv', '高级设置', 'Advanced', '超时、连接状态与注册包 / Time-out, link state and registration packet', 'SockA', 2, 1, 1, 0),
  ('SockB', 'Socket B', 'Socket B', '第二路连接，默认关闭 / Second connection, off by default', 'NetSock', 2, 1, 1, 0),

  ('Uart', '串口设置', 'Serial port', '串口参数与打包方式 / Serial line settings and framing', 'Dev', 4, 1, 1, 1),
  ('UartLine', '串口参数', 'Line settings', '波特率、数据位、校验、停止位、流控 / Baud rate, data bits, parity, stop bits, flow control', 'Uart', 1, 1, 1, 1),
  ('UartFrame', '打包设置', 'Framing', '串口数据如何打包成网络帧 / How serial data is cut into network frames', 'Uart', 2, 1, 1, 0);
