-- The routines that the Firebird text of the client query calls:
--   FROM CLIENTE, PARAM(:P_CDCLIENTE) P_CDCLIENTE WHERE INSTR(P_CDCLIENTE.PARAM, CLIENTE.CDCLIENTE) <> 0 ...
--
-- Client list layout: the chosen codes, each enclosed by semicolons, e.g. ';000001;000017;'.
-- INSTR matches whole codes only, so '000001' is not found in ';0000010;'.
--
-- Limit: a list holds at most 2000 characters, that is 285 codes of 6 digits (7 characters each
-- with its separator, plus the leading one). A longer list is refused by Firebird with
-- "string right truncation", never cut short. The size is kept small on purpose: INSTR runs once
-- per client row and copies its arguments at their declared size, so a list declared
-- VARCHAR(8000) made the all-clients query many times slower than a plain scan.

SET TERM ^ ;

CREATE PROCEDURE PARAM (CLIENT_LIST VARCHAR(2000))
RETURNS (PARAM VARCHAR(2000))
AS
BEGIN
    PARAM = CLIENT_LIST;
    SUSPEND;
END^

-- The 1-based position of CLIENT_CODE in CLIENT_LIST as a whole code between separators, else 0.
-- Separators at the ends of the list may be left out ('000001;000017' works too).
CREATE FUNCTION INSTR (CLIENT_LIST VARCHAR(2000), CLIENT_CODE VARCHAR(21))
RETURNS INTEGER
AS
BEGIN
    IF (CLIENT_CODE = '') THEN
        RETURN 0;
    RETURN POSITION(';' || CLIENT_CODE || ';' IN ';' || CLIENT_LIST || ';');
END^

SET TERM ; ^
