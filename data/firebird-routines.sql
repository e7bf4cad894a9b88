-- The routines that the Firebird text of the client query calls:
--   FROM CLIENTE, PARAM(:P_CDCLIENTE) P_CDCLIENTE WHERE INSTR(P_CDCLIENTE.PARAM, CLIENTE.CDCLIENTE) <> 0 ...
--
-- Client list layout: every chosen code enclosed by semicolons, the list beginning and ending with
-- one: ';000001;000017;'. INSTR matches whole codes only, so '000001' is not found in ';0000010;'.
--
-- Limit: a list holds at most 2000 characters, that is 285 codes of 6 digits (7 characters each
-- with its separator, plus the leading one). Firebird refuses a longer list with "string right
-- truncation"; it is never cut short. The size is kept small on purpose: Firebird sorts the
-- all-clients result with PARAM's column in every row at its declared size, and runs INSTR once per
-- row, so VARCHAR(8000) made that query three times slower than VARCHAR(2000) (bench/ClientQueryBench).

SET TERM ^ ;

CREATE PROCEDURE PARAM (CLIENT_LIST VARCHAR(2000))
RETURNS (PARAM VARCHAR(2000))
AS
BEGIN
    PARAM = CLIENT_LIST;
    SUSPEND;
END^

-- The 1-based position of CLIENT_CODE in CLIENT_LIST as a whole code between separators, else 0.
-- The separators come with the list rather than being added here: concatenating the list on every
-- row cost a third of the query's time.
CREATE FUNCTION INSTR (CLIENT_LIST VARCHAR(2000), CLIENT_CODE VARCHAR(21))
RETURNS INTEGER
AS
    DECLARE SEPARATOR_AT INTEGER;
BEGIN
    SEPARATOR_AT = POSITION(';' || CLIENT_CODE || ';' IN CLIENT_LIST);
    RETURN SEPARATOR_AT + SIGN(SEPARATOR_AT);
END^

SET TERM ; ^
