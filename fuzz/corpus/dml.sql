INSERT OR REPLACE INTO t (a, b) VALUES (1, :name), (2, @v), (3, $tcl::var(x)) ON CONFLICT (a) DO UPDATE SET b = excluded.b WHERE b <> 0 RETURNING *;
UPDATE OR IGNORE t SET (a, b) = (SELECT 1, 2), c = c + 1 FROM u WHERE t.id = u.id RETURNING a AS x;
DELETE FROM t INDEXED BY ix WHERE a = ? ;
REPLACE INTO t DEFAULT VALUES;
