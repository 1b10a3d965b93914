-- Columns added after the first format, each the last of its table, one statement a line. The
-- program adds any of them that a database lacks (it reads this file, built into the store
-- library); data.db is built with them, so a fresh data.db looks exactly like an upgraded one.
ALTER TABLE category ADD catg_caption_en varchar;
ALTER TABLE param ADD param_caption_en varchar;
ALTER TABLE perform ADD pfm_caption_en varchar;
