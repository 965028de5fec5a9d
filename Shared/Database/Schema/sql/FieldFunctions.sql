-- Field extraction and small utility functions. The Fields documents are
-- bytes; comparisons are exact and case-sensitive. Texts taken out of them
-- are read as Windows-1252, the code page the programs write them in.

-- object: fn_TextCharIndex
{verb} FUNCTION fn_TextCharIndex(val varchar, txt bytea, start integer) RETURNS integer
LANGUAGE plpgsql IMMUTABLE AS $$
-- PostgreSQL searches a bytea value whole, so no windows are needed.
DECLARE
    needle bytea := convert_to(val, 'UTF8');
    first integer := greatest(coalesce(start, 1), 1);
    found integer;
BEGIN
    IF val IS NULL OR txt IS NULL OR octet_length(needle) = 0 OR first > octet_length(txt) THEN
        RETURN 0;
    END IF;
    found := position(needle IN substring(txt FROM first));
    RETURN CASE WHEN found > 0 THEN found + first - 1 ELSE 0 END;
END
$$

-- object: fn_ExtractField
{verb} FUNCTION fn_ExtractField(fieldName varchar, fieldNumber integer, fieldsXml bytea) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
-- The contents of the entry with this name and number; a name tag inside a
-- CDATA section of another field is no markup. Contents are returned whole,
-- however long (a CDATA value is never cut short).
DECLARE
    nameTag bytea := convert_to('<Name>' || fieldName || '</Name>', 'UTF8');
    numberTag bytea := convert_to('<Number>' || fieldNumber::text || '</Number>', 'UTF8');
    cdataOpen bytea := convert_to('<![CDATA[', 'UTF8');
    cdataClose bytea := convert_to(']]>', 'UTF8');
    contentsOpen bytea := convert_to('<Contents>', 'UTF8');
    contentsClose bytea := convert_to('</Contents>', 'UTF8');
    total integer := octet_length(fieldsXml);
    cdStart integer;
    cdEnd integer;
    nameAt integer;
    afterName integer;
    numberAt integer;
    contentsAt integer;
    contentsEnd integer;
    contents bytea;
    cdataAt integer;
    result text;
BEGIN
    IF fieldsXml IS NULL OR fieldName IS NULL OR fieldNumber IS NULL THEN
        RETURN NULL;
    END IF;
    cdStart := position(cdataOpen IN fieldsXml);
    IF cdStart > 0 THEN
        cdEnd := position(cdataClose IN substring(fieldsXml FROM cdStart + 9));
        -- A section that is never closed runs to the end.
        cdEnd := CASE WHEN cdEnd > 0 THEN cdEnd + cdStart + 8 ELSE total + 1 END;
    END IF;
    nameAt := position(nameTag IN fieldsXml);
    WHILE nameAt > 0 LOOP
        WHILE cdStart > 0 AND cdEnd < nameAt LOOP
            cdStart := position(cdataOpen IN substring(fieldsXml FROM cdEnd + 3));
            IF cdStart > 0 THEN
                cdStart := cdStart + cdEnd + 2;
                cdEnd := position(cdataClose IN substring(fieldsXml FROM cdStart + 9));
                cdEnd := CASE WHEN cdEnd > 0 THEN cdEnd + cdStart + 8 ELSE total + 1 END;
            END IF;
        END LOOP;
        IF cdStart = 0 OR cdStart IS NULL OR nameAt < cdStart THEN
            afterName := nameAt + octet_length(nameTag);
            numberAt := position(numberTag IN substring(fieldsXml FROM afterName FOR 31 + octet_length(numberTag)));
            IF numberAt > 0 THEN
                numberAt := numberAt + afterName - 1;
                contentsAt := position(contentsOpen IN substring(fieldsXml FROM numberAt));
                contentsEnd := position(contentsClose IN substring(fieldsXml FROM numberAt));
                IF contentsAt > 0 AND contentsEnd > 0 AND contentsEnd >= contentsAt + 10 THEN
                    contentsAt := contentsAt + numberAt - 1 + 10;
                    contentsEnd := contentsEnd + numberAt - 1;
                    contents := substring(fieldsXml FROM contentsAt FOR contentsEnd - contentsAt);
                    cdataAt := position(cdataOpen IN contents);
                    IF cdataAt = 0 THEN
                        result := convert_from(contents, 'WIN1252');
                        result := replace(result, '&lt;', '<');
                        result := replace(result, '&gt;', '>');
                        result := replace(result, '&quot;', '"');
                        result := replace(result, '&amp;', '&');
                        result := replace(result, '&#xd;', chr(13));
                        result := replace(result, '&#xa;', chr(10));
                        RETURN result;
                    ELSIF cdataAt = 1 THEN
                        IF octet_length(contents) >= 12
                           AND substring(contents FROM octet_length(contents) - 2) = cdataClose THEN
                            RETURN convert_from(substring(contents FROM 10 FOR octet_length(contents) - 12), 'WIN1252');
                        END IF;
                        RETURN convert_from(substring(contents FROM 10), 'WIN1252');
                    ELSE
                        RETURN convert_from(contents, 'WIN1252');
                    END IF;
                END IF;
            END IF;
        END IF;
        afterName := position(nameTag IN substring(fieldsXml FROM nameAt + 1));
        nameAt := CASE WHEN afterName > 0 THEN afterName + nameAt ELSE 0 END;
    END LOOP;
    RETURN NULL;
END
$$

-- object: fn_ExtractSingularField
{verb} FUNCTION fn_ExtractSingularField(fieldName varchar, fieldsXml bytea) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT fn_ExtractField(fieldName, 0, fieldsXml)
$$

-- object: fn_ExtractSingularUnixTimeField
{verb} FUNCTION fn_ExtractSingularUnixTimeField(fieldName varchar, fieldsXml bytea) RETURNS timestamp(3)
LANGUAGE sql IMMUTABLE AS $$
    SELECT timestamp '1970-01-01' + fn_ExtractSingularField(fieldName, fieldsXml)::bigint * interval '1 second'
$$

-- object: fn_IsActionExpired
{verb} FUNCTION fn_IsActionExpired(fieldsXml bytea, asOfUtcDate timestamp) RETURNS varchar
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    endTime timestamp := fn_ExtractSingularUnixTimeField('EndTime', fieldsXml);
    expirationTime timestamp;
BEGIN
    IF endTime IS NOT NULL THEN
        -- The end time is the agents' local time: wait for the last time zone.
        RETURN CASE WHEN asOfUtcDate > endTime + interval '12 hours' THEN '1' ELSE '0' END;
    END IF;
    expirationTime := fn_ExtractSingularUnixTimeField('ExpirationTime', fieldsXml);
    IF expirationTime IS NOT NULL THEN
        RETURN CASE WHEN asOfUtcDate > expirationTime THEN '1' ELSE '0' END;
    END IF;
    RETURN '0';
END
$$

-- object: fn_CheckIsPatchel
{verb} FUNCTION fn_CheckIsPatchel(fieldsXml bytea) RETURNS smallint
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN coalesce(fn_ExtractSingularField('Patchel Type', fieldsXml), '')
                     IN ('Baseline', 'ComputerGroup', 'Task', 'Analysis') THEN 0::smallint ELSE 1::smallint END
$$

-- object: fn_GetActionStatus
{verb} FUNCTION fn_GetActionStatus(actionStateString varchar) RETURNS varchar
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    at integer := strpos(actionStateString, ':s=');
    rest text;
    colon integer;
BEGIN
    IF at = 0 OR at IS NULL THEN
        RETURN '';
    END IF;
    rest := substring(actionStateString FROM at + 3);
    colon := strpos(rest, ':');
    IF colon = 0 THEN
        RETURN '';
    END IF;
    RETURN left(rest, colon - 1);
END
$$

-- object: fn_GetVersionFromSitename
{verb} FUNCTION fn_GetVersionFromSitename(decoratedSitename varchar) RETURNS integer
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    last integer := 0;
    next integer;
BEGIN
    LOOP
        next := strpos(substring(decoratedSitename FROM last + 1), '__');
        EXIT WHEN next = 0 OR next IS NULL;
        last := last + next;
    END LOOP;
    IF last = 0 THEN
        RETURN 0;
    END IF;
    RETURN substring(decoratedSitename FROM last + 2 FOR 32)::integer;
END
$$

-- object: fn_GetPropertyIDFromPropertyReference
{verb} FUNCTION fn_GetPropertyIDFromPropertyReference(propertyReference varchar) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN strpos(propertyReference, chr(9)) = 0 THEN 0
                ELSE left(propertyReference, strpos(propertyReference, chr(9)) - 1)::integer END
$$

-- object: fn_min_float
{verb} FUNCTION fn_min_float(a double precision, b double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN a <= b THEN a ELSE b END
$$

-- object: fn_max_float
{verb} FUNCTION fn_max_float(a double precision, b double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN a >= b THEN a ELSE b END
$$

-- object: fn_max_int
{verb} FUNCTION fn_max_int(a integer, b integer) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN a >= b THEN a ELSE b END
$$

-- object: fn_max_datetime
{verb} FUNCTION fn_max_datetime(a timestamp, b timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN b <= a - interval '1 millisecond' THEN a ELSE b END
$$
