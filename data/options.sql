-- Tool options of the delivered database: branding and the feature switches ("1" on, "0" off).
-- The program adds any of these that a database lacks, with the same values.
INSERT INTO option (opt_key, opt_value, opt_caption, opt_type) VALUES
  ('company_name', 'Orbrix IOT', '公司名称', 'OEM'),
  ('company_short_name', 'Orbrix', '公司短名称', 'OEM'),
  ('website', 'www.orbrix-iot.example', '网址', 'OEM'),
  ('technical_support', 'support.orbrix-iot.example', '技术支持', 'OEM'),
  ('product_name', 'WIFI', '产品名称', 'OEM'),
  ('eth_fw_up_enable', '1', 'ETH固件升级（1:启用 0:禁用）', 'SYS'),
  ('fw_up_enable', '1', '固件升级（1:启用 0:禁用）', 'SYS'),
  ('use_uart_enable', '1', '通过串口操作（1:启用 0:禁用）', 'SYS'),
  ('use_udp_enable', '1', '通过网络操作（1:启用 0:禁用）', 'SYS'),
  ('default_use_udp', '1', '默认用UDP（1:是 0:否）', 'SYS'),
  ('multi_lang_enable', '1', '切换语言（1:启用 0:禁用）', 'SYS'),
  ('encfg_enable', '1', '进入配置状态（1:显示 0:隐藏）', 'SYS'),
  ('entm_enable', '1', '退出配置状态（1:显示 0:隐藏）', 'SYS'),
  ('auto_send_e', '1', '自动发送 AT+E（1:是 0:否）', 'CMD');
