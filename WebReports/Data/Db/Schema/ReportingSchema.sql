-- The reporting database of the web-reports server: its users and their
-- logins, user settings and contacts, stored reports and favourites, saved
-- filters and scheduled activities. The statements are separated by lines
-- holding only "---"; each of them can run again on a current database, so
-- the same text creates a database and refreshes one.
--
-- Version 16 adds WEBREPORTS.HTMLAuthor: whose HTML a custom report holds
-- (the user who wrote it, or whose it became by an edit of their own); a
-- report stored before it has none and is nobody's own. Version 17 adds
-- LOGIN_PLACES: where each user logged in from (an address, or a browser
-- known by the digest of its login cookie) and when last, so that the
-- places survive the server's restarts. A version 15 or 16 database is
-- brought to 17 by the same text.
--
-- User and filter names compare without regard to case (citext), as the
-- server's SQL always found them. ISSUED_NUMBERS hands out the numbers of
-- stored reports and scheduled activities: a number is never given twice,
-- also after its row is deleted.
CREATE EXTENSION IF NOT EXISTS citext
---
CREATE TABLE IF NOT EXISTS DBINFO (
    Name varchar(32) PRIMARY KEY,
    Value varchar(255) NOT NULL)
---
CREATE TABLE IF NOT EXISTS USERS (
    Username citext PRIMARY KEY,
    PasswordHash varchar(255) NOT NULL,
    IsAdmin integer NOT NULL DEFAULT 0,
    Salted integer NOT NULL DEFAULT 1)
---
CREATE TABLE IF NOT EXISTS SESSION (
    SessionToken varchar(128) PRIMARY KEY,
    Username citext NOT NULL,
    ExpirationTime bigint NOT NULL)
---
CREATE INDEX IF NOT EXISTS SESSION_USERNAME ON SESSION (Username)
---
CREATE INDEX IF NOT EXISTS SESSION_EXPIRATIONTIME ON SESSION (ExpirationTime)
---
CREATE TABLE IF NOT EXISTS MAGIC_LOGINS (
    Token bigint PRIMARY KEY,
    Parameters text NOT NULL,
    ExpirationTime bigint NOT NULL)
---
ALTER TABLE MAGIC_LOGINS ADD COLUMN IF NOT EXISTS Username citext NOT NULL DEFAULT ''
---
CREATE INDEX IF NOT EXISTS MAGIC_LOGINS_USERNAME ON MAGIC_LOGINS (Username)
---
CREATE TABLE IF NOT EXISTS LOGIN_PLACES (
    Username citext NOT NULL,
    Kind varchar(16) NOT NULL,
    Place varchar(128) NOT NULL,
    LastLogin bigint NOT NULL,
    PRIMARY KEY (Username, Kind, Place))
---
CREATE TABLE IF NOT EXISTS USER_DEFAULT_MISC (
    Username citext NOT NULL,
    UserSetting varchar(32) NOT NULL,
    SettingValue text NOT NULL)
---
CREATE INDEX IF NOT EXISTS USER_DEFAULT_MISC_USERNAME ON USER_DEFAULT_MISC (Username)
---
CREATE TABLE IF NOT EXISTS USER_EMAILS (
    Username citext NOT NULL,
    ContactName text NOT NULL,
    Email text NOT NULL)
---
CREATE INDEX IF NOT EXISTS USER_EMAILS_USERNAME ON USER_EMAILS (Username)
---
CREATE TABLE IF NOT EXISTS WEBREPORTS (
    ID integer PRIMARY KEY,
    ReportName varchar(255) NOT NULL,
    Username citext NOT NULL,
    IsPublic integer NOT NULL,
    IsVisible integer NOT NULL DEFAULT 1,
    LastModified timestamp(0),
    LastEditedBy varchar(128),
    ReportXML text NOT NULL)
---
ALTER TABLE WEBREPORTS ADD COLUMN IF NOT EXISTS HTMLAuthor citext
---
CREATE TABLE IF NOT EXISTS WEBREPORTS_FILES (
    ReportID integer NOT NULL,
    Filename varchar(255) NOT NULL,
    Data bytea NOT NULL)
---
CREATE INDEX IF NOT EXISTS WEBREPORTS_FILES_REPORTID ON WEBREPORTS_FILES (ReportID)
---
CREATE TABLE IF NOT EXISTS FAVORITE_WEBREPORTS (
    Username citext NOT NULL,
    ID integer NOT NULL,
    SiteID integer)
---
CREATE INDEX IF NOT EXISTS FAVORITE_WEBREPORTS_USERNAME ON FAVORITE_WEBREPORTS (Username)
---
CREATE TABLE IF NOT EXISTS SAVED_COLUMN_HEADINGS_FILTERS (
    FilterName citext NOT NULL,
    Username citext NOT NULL,
    Name varchar(255) NOT NULL,
    Value text NOT NULL,
    Type integer NOT NULL,
    Direction integer NOT NULL,
    CompareType integer NOT NULL DEFAULT 0)
---
CREATE INDEX IF NOT EXISTS SAVED_COLUMN_HEADINGS_FILTERS_OWNER ON SAVED_COLUMN_HEADINGS_FILTERS (Username, FilterName)
---
CREATE TABLE IF NOT EXISTS SCHEDULED_ACTIVITY (
    ScheduledID integer PRIMARY KEY,
    Username citext NOT NULL,
    Type integer NOT NULL,
    Options integer NOT NULL,
    ScheduleInterval integer NOT NULL,
    StartTime integer NOT NULL,
    EndTime integer NOT NULL,
    NextAttempt integer NOT NULL,
    IsDisabled integer NOT NULL,
    TypeParameters text NOT NULL)
---
CREATE TABLE IF NOT EXISTS SCHEDULED_ACTIVITY_OPTIONS (
    ScheduledID integer NOT NULL,
    OptionName varchar(127) NOT NULL,
    OptionValue text NOT NULL)
---
CREATE INDEX IF NOT EXISTS SCHEDULED_ACTIVITY_OPTIONS_ID ON SCHEDULED_ACTIVITY_OPTIONS (ScheduledID)
---
CREATE TABLE IF NOT EXISTS SCHEDULED_ACTIVITY_RELEVANCE_ANSWERS (
    ScheduledID integer NOT NULL,
    LastAnswers text NOT NULL)
---
CREATE TABLE IF NOT EXISTS ISSUED_NUMBERS (
    Name varchar(64) PRIMARY KEY,
    LastNumber integer NOT NULL)
---
INSERT INTO ISSUED_NUMBERS (Name, LastNumber) VALUES ('WEBREPORTS', 0), ('SCHEDULED_ACTIVITY', 0)
    ON CONFLICT (Name) DO NOTHING
---
UPDATE ISSUED_NUMBERS SET LastNumber = greatest(LastNumber, (SELECT coalesce(max(ID), 0) FROM WEBREPORTS))
    WHERE Name = 'WEBREPORTS'
---
UPDATE ISSUED_NUMBERS SET LastNumber = greatest(LastNumber,
        (SELECT coalesce(max(ScheduledID), 0) FROM SCHEDULED_ACTIVITY))
    WHERE Name = 'SCHEDULED_ACTIVITY'
---
CREATE OR REPLACE FUNCTION issue_number(counter varchar) RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
    issued integer;
BEGIN
    UPDATE ISSUED_NUMBERS SET LastNumber = LastNumber + 1 WHERE Name = counter RETURNING LastNumber INTO issued;
    IF issued IS NULL THEN
        RAISE EXCEPTION 'no number counter named %', counter;
    END IF;
    RETURN issued;
END
$$
---
INSERT INTO DBINFO (Name, Value) VALUES ('Version', '17') ON CONFLICT (Name) DO UPDATE SET Value = EXCLUDED.Value
