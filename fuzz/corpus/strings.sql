SELECT 'it''s; a note -- not a comment', "quoted ""name""", `back``tick`, [brackets; here], X'0aFF', 'größe', '';
INSERT INTO "my table" ("a b", [c]) VALUES ('/* not a comment */', x'');
