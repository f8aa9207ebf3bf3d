CREATE TEMP TRIGGER IF NOT EXISTS items_log AFTER INSERT ON items FOR EACH ROW WHEN new.id > 0 BEGIN
  INSERT INTO log(id, what) VALUES (new.id, 'insert; logged');
  UPDATE items SET note = CASE WHEN note IS NULL THEN '' ELSE note END WHERE id = new.id;
  SELECT RAISE(ABORT, 'no') WHERE new.id = 13;
END;
