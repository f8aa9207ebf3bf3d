-- leading comment; with semicolon
/* block; comment */ SELECT 1 /* inside */ + 2 -- trailing
; /* between */ SELECT 3; -- after
/* unterminated
