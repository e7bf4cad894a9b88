-- The routines that client lists go through on Firebird.
--
-- Client list layout: every chosen code enclosed by semicolons, the list beginning and ending with
-- one: ';000001;000017;'. A list has no length limit: the routines take it as a text blob.
--
-- Every literal is copied into a WIN1252 variable first. The host connects in UTF8, so a bare ';'
-- would be a UTF8 text, and mixing it with a WIN1252 list makes Firebird convert the whole list on
-- every call (three times slower, bench/README.md).
--
-- CREATE OR ALTER: the script also brings a database made with older routines up to date.

CREATE OR ALTER EXCEPTION LISTA_CLIENTE_INVALIDA 'a piece of the client list is longer than a client code (21 characters)';

SET TERM ^ ;

-- The dialog's client query: FROM CLIENTE, PARAM(:P_CDCLIENTE) P_CDCLIENTE WHERE
-- INSTR(P_CDCLIENTE.PARAM, CLIENTE.CDCLIENTE) <> 0 OR ... It returns its input, an empty list as
-- NULL: INSTR then answers at once for every client, and a blob keeps Firebird's sort record small.
CREATE OR ALTER PROCEDURE PARAM (CLIENT_LIST BLOB SUB_TYPE TEXT CHARACTER SET WIN1252)
RETURNS (PARAM BLOB SUB_TYPE TEXT CHARACTER SET WIN1252)
AS
BEGIN
    PARAM = NULLIF(CLIENT_LIST, '');
    SUSPEND;
END^

-- The 1-based position of CLIENT_CODE in CLIENT_LIST as a whole code, else 0: '000001' is not
-- found in ';0000010;'. A list whose outer semicolons are left out ('000001;000017') works too.
CREATE OR ALTER FUNCTION INSTR (CLIENT_LIST BLOB SUB_TYPE TEXT CHARACTER SET WIN1252,
                       CLIENT_CODE VARCHAR(21) CHARACTER SET WIN1252)
RETURNS INTEGER
AS
    DECLARE SEPARATOR VARCHAR(1) CHARACTER SET WIN1252 = ';';
    DECLARE FOUND_AT INTEGER;
BEGIN
    IF (CLIENT_LIST IS NULL OR CLIENT_CODE IS NULL OR CLIENT_CODE = '') THEN
        RETURN 0;
    FOUND_AT = POSITION(SEPARATOR || CLIENT_CODE || SEPARATOR IN CLIENT_LIST);
    IF (FOUND_AT > 0) THEN
        RETURN FOUND_AT + 1;
    IF (CLIENT_LIST STARTING WITH SEPARATOR) THEN
        RETURN 0;
    -- no leading separator: the first code, or the last one when the trailing one is missing too
    IF (CLIENT_LIST = CLIENT_CODE OR CLIENT_LIST STARTING WITH CLIENT_CODE || SEPARATOR) THEN
        RETURN 1;
    FOUND_AT = CHAR_LENGTH(CLIENT_LIST) - CHAR_LENGTH(CLIENT_CODE);
    IF (FOUND_AT > 0 AND SUBSTRING(CLIENT_LIST FROM FOUND_AT) = SEPARATOR || CLIENT_CODE) THEN
        RETURN FOUND_AT + 1;
    RETURN 0;
END^

-- The chosen clients of a report's L_CLIENTE, one row each: the codes of the list, or every
-- client's code for 'T'. Report queries join it instead of searching the list once a row:
--   JOIN LISTA_CLIENTE(:L_CLIENTE) L ON L.CDCLIENTE = C.CDCLIENTE || ''
-- (the "|| ''" makes Firebird hash the list rather than look the orders up once a code).
-- Empty pieces are skipped, so the outer semicolons may be left out; a piece longer than a
-- client code names no client and is an error.
CREATE OR ALTER PROCEDURE LISTA_CLIENTE (CLIENT_LIST BLOB SUB_TYPE TEXT CHARACTER SET WIN1252)
RETURNS (CDCLIENTE VARCHAR(21) CHARACTER SET WIN1252)
AS
    DECLARE SEPARATOR VARCHAR(1) CHARACTER SET WIN1252 = ';';
    DECLARE ANY_CHARACTER VARCHAR(1) CHARACTER SET WIN1252 = '_';
    DECLARE NOTHING VARCHAR(1) CHARACTER SET WIN1252 = '';
    DECLARE ALL_CLIENTS VARCHAR(1) CHARACTER SET WIN1252 = 'T';
    DECLARE LIST_LENGTH INTEGER;
    DECLARE READ_TO INTEGER = 0;
    DECLARE PIECE_START INTEGER;
    DECLARE PIECE_END INTEGER;
    -- the part of the list being split: a chunk read from the blob after what was left of the last
    DECLARE CHUNK VARCHAR(8200) CHARACTER SET WIN1252 = '';
    DECLARE WIDTH INTEGER;
    DECLARE CODES INTEGER;
    DECLARE RUN_END INTEGER;
    DECLARE PATTERN_WIDTH INTEGER = 0;
    DECLARE PATTERN_CODES INTEGER = 0;
    DECLARE PATTERN VARCHAR(8200) CHARACTER SET WIN1252;
    DECLARE STEP INTEGER;
    DECLARE STEP2 INTEGER;
    DECLARE STEP3 INTEGER;
    DECLARE STEP4 INTEGER;
    DECLARE STEP5 INTEGER;
    DECLARE STEP6 INTEGER;
    DECLARE STEP7 INTEGER;
    DECLARE STEP8 INTEGER;
    DECLARE UNROLLED_END INTEGER;
BEGIN
    IF (CLIENT_LIST IS NULL) THEN
        EXIT;
    IF (CLIENT_LIST = ALL_CLIENTS) THEN BEGIN
        FOR SELECT CDCLIENTE FROM CLIENTE INTO :CDCLIENTE DO
            SUSPEND;
        EXIT;
    END
    LIST_LENGTH = CHAR_LENGTH(CLIENT_LIST);
    WHILE (READ_TO < LIST_LENGTH) DO BEGIN
        CHUNK = CHUNK || SUBSTRING(CLIENT_LIST FROM READ_TO + 1 FOR 8000);
        READ_TO = READ_TO + 8000;
        IF (READ_TO >= LIST_LENGTH) THEN
            CHUNK = CHUNK || SEPARATOR;
        PIECE_START = 1;
        IF (CHUNK STARTING WITH SEPARATOR) THEN
            PIECE_START = 2;
        -- Codes of one width, the picker's lists: the whole codes of the chunk are checked at once
        -- (LIKE '______;______;' places every separator, the count of separators rules out one
        -- more), then cut without a search for each separator and its two checks (0.9 against
        -- 1.3 us a code). Cut eight at a time: the loop's test and step cost as much as a cut.
        WIDTH = POSITION(SEPARATOR, CHUNK, PIECE_START) - PIECE_START;
        IF (WIDTH BETWEEN 1 AND 21) THEN BEGIN
            STEP = WIDTH + 1;
            CODES = (CHAR_LENGTH(CHUNK) - PIECE_START + 1) / STEP;
            IF (WIDTH <> PATTERN_WIDTH OR CODES <> PATTERN_CODES) THEN BEGIN
                PATTERN = RPAD(NOTHING, CODES * STEP, RPAD(NOTHING, WIDTH, ANY_CHARACTER) || SEPARATOR);
                PATTERN_WIDTH = WIDTH;
                PATTERN_CODES = CODES;
            END
            RUN_END = PIECE_START + CODES * STEP;
            IF (SUBSTRING(CHUNK FROM PIECE_START FOR RUN_END - PIECE_START) LIKE PATTERN AND
                CHAR_LENGTH(REPLACE(SUBSTRING(CHUNK FROM PIECE_START FOR RUN_END - PIECE_START),
                                    SEPARATOR, NOTHING)) = CODES * WIDTH) THEN BEGIN
                STEP2 = 2 * STEP;
                STEP3 = 3 * STEP;
                STEP4 = 4 * STEP;
                STEP5 = 5 * STEP;
                STEP6 = 6 * STEP;
                STEP7 = 7 * STEP;
                STEP8 = 8 * STEP;
                UNROLLED_END = PIECE_START + CODES / 8 * STEP8;
                WHILE (PIECE_START < UNROLLED_END) DO BEGIN
                    CDCLIENTE = SUBSTRING(CHUNK FROM PIECE_START FOR WIDTH);
                    SUSPEND;
                    CDCLIENTE = SUBSTRING(CHUNK FROM PIECE_START + STEP FOR WIDTH);
                    SUSPEND;
                    CDCLIENTE = SUBSTRING(CHUNK FROM PIECE_START + STEP2 FOR WIDTH);
                    SUSPEND;
                    CDCLIENTE = SUBSTRING(CHUNK FROM PIECE_START + STEP3 FOR WIDTH);
                    SUSPEND;
                    CDCLIENTE = SUBSTRING(CHUNK FROM PIECE_START + STEP4 FOR WIDTH);
                    SUSPEND;
                    CDCLIENTE = SUBSTRING(CHUNK FROM PIECE_START + STEP5 FOR WIDTH);
                    SUSPEND;
                    CDCLIENTE = SUBSTRING(CHUNK FROM PIECE_START + STEP6 FOR WIDTH);
                    SUSPEND;
                    CDCLIENTE = SUBSTRING(CHUNK FROM PIECE_START + STEP7 FOR WIDTH);
                    SUSPEND;
                    PIECE_START = PIECE_START + STEP8;
                END
                WHILE (PIECE_START < RUN_END) DO BEGIN
                    CDCLIENTE = SUBSTRING(CHUNK FROM PIECE_START FOR WIDTH);
                    SUSPEND;
                    PIECE_START = PIECE_START + STEP;
                END
            END
        END
        -- any other list, and the rest of the chunk: piece by piece
        PIECE_END = POSITION(SEPARATOR, CHUNK, PIECE_START);
        WHILE (PIECE_END > 0) DO BEGIN
            IF (PIECE_END - PIECE_START > 21) THEN
                EXCEPTION LISTA_CLIENTE_INVALIDA;
            IF (PIECE_END > PIECE_START) THEN BEGIN
                CDCLIENTE = SUBSTRING(CHUNK FROM PIECE_START FOR PIECE_END - PIECE_START);
                SUSPEND;
            END
            PIECE_START = PIECE_END + 1;
            PIECE_END = POSITION(SEPARATOR, CHUNK, PIECE_START);
        END
        CHUNK = SUBSTRING(CHUNK FROM PIECE_START);
        IF (CHAR_LENGTH(CHUNK) > 21) THEN
            EXCEPTION LISTA_CLIENTE_INVALIDA;
    END
END^

-- One row when L_CLIENTE is 'T' (SE_TODOS) or a list (SE_LISTA), none otherwise. A report that
-- keeps 'T' on its own plan puts one of them first in each branch of a UNION ALL: Firebird runs
-- nothing after a first stream without rows, while a condition on the value alone would not stop
-- the scan (data/reports/Ped03400.rpt).
CREATE OR ALTER PROCEDURE SE_TODOS (CLIENT_LIST BLOB SUB_TYPE TEXT CHARACTER SET WIN1252)
RETURNS (TODOS INTEGER)
AS
    DECLARE ALL_CLIENTS VARCHAR(1) CHARACTER SET WIN1252 = 'T';
BEGIN
    IF (CLIENT_LIST = ALL_CLIENTS) THEN BEGIN
        TODOS = 1;
        SUSPEND;
    END
END^

CREATE OR ALTER PROCEDURE SE_LISTA (CLIENT_LIST BLOB SUB_TYPE TEXT CHARACTER SET WIN1252)
RETURNS (LISTA INTEGER)
AS
    DECLARE ALL_CLIENTS VARCHAR(1) CHARACTER SET WIN1252 = 'T';
BEGIN
    IF (CLIENT_LIST IS DISTINCT FROM ALL_CLIENTS) THEN BEGIN
        LISTA = 1;
        SUSPEND;
    END
END^

SET TERM ; ^
