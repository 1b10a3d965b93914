-- Quick-action buttons below the parameter grid, in pfm_order. pfm_content is sent as it is,
-- with "[0D]"/"[0A]" standing for CR/LF; an empty content sends "AT+<pfm_name>" and CR.
INSERT INTO perform (pfm_name, pfm_caption, pfm_caption_en, pfm_bolda, pfm_content, pfm_order)
VALUES
  ('Z', '重启模块', 'Restart', 1, '', 1),
  ('RELD', '恢复出厂设置', 'Factory defaults', 1, 'AT+RELD[0D][0A]', 2),
  ('VER', '查询版本', 'Firmware version', 0, 'AT+VER[0d][0a]', 3),
  ('MAC', '查询 MAC', 'MAC address', 0, 'AT+MAC[0D][0A]', 4),
  ('WSLK', '无线连接状态', 'Wi-Fi link state', 0, 'AT+WSLK[0D][0A]', 5),
  ('CFGTF', '保存为用户默认', 'Save as user defaults', 0, 'AT+CFGTF[0D][0A]', 6),
  ('ENTM', '退出配置模式', 'Exit configuration mode', 0, 'AT+ENTM[0D][0A]', 7);
