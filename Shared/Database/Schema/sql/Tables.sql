-- Tables of the server database, one object per "-- object:" section; the
-- statements of a section are separated by lines holding only "---".
-- Types: see README.md (TINYINT -> smallint, DATETIME -> timestamp(3),
-- IMAGE/BINARY/VARBINARY -> bytea, TEXT -> text, ROWVERSION -> bigint kept by
-- the row-version scheme, names compared without regard to case -> citext).

-- object: DBINFO
CREATE TABLE DBINFO (
    Version varchar(64) NOT NULL,
    ServerID smallint NOT NULL DEFAULT 0,
    MaxManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    MaxObjectID integer NOT NULL DEFAULT 1,
    DatabaseEpoch timestamp(3) NOT NULL,
    CONSTRAINT pk_dbinfo PRIMARY KEY (Version)
)
---
GRANT SELECT ON DBINFO TO vnt_console_user

-- object: VERSIONS
CREATE TABLE VERSIONS (
    Sitename citext NOT NULL,
    ID integer NOT NULL,
    IsPatchel smallint NOT NULL,
    LatestVersion bytea NOT NULL,
    FirstVersion bytea NOT NULL,
    CONSTRAINT pk_versions PRIMARY KEY (Sitename, ID, IsPatchel)
)
---
GRANT SELECT, INSERT, UPDATE (LatestVersion) ON VERSIONS TO vnt_console_user

-- object: BLOBFIELDS
CREATE TABLE BLOBFIELDS (
    Sitename citext NOT NULL,
    ID integer NOT NULL,
    IsPatchel smallint NOT NULL,
    Version bytea NOT NULL,
    FieldName citext NOT NULL,
    FieldNumber integer NOT NULL,
    FieldContents bytea NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_blobfields PRIMARY KEY (Sitename, ID, IsPatchel, Version, FieldName, FieldNumber)
)
---
GRANT SELECT, INSERT, UPDATE ON BLOBFIELDS TO vnt_console_user

-- object: ACTION_DEFS
CREATE TABLE ACTION_DEFS (
    ID integer NOT NULL,
    Version bytea NOT NULL,
    ParentID integer NOT NULL,
    CreationTime timestamp(3) NOT NULL,
    UserName citext NOT NULL,
    ContentType smallint NOT NULL,
    Name varchar(255) NULL,
    Fields bytea NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_action_defs PRIMARY KEY (ID, Version)
)
---
CREATE INDEX INDEX_ACTION_DEFS_ROWVERSION ON ACTION_DEFS (Sequence) WITH (fillfactor = 100)
---
GRANT SELECT, INSERT ON ACTION_DEFS TO vnt_console_user

-- object: LOCAL_OBJECT_DEFS
CREATE TABLE LOCAL_OBJECT_DEFS (
    ID integer NOT NULL,
    IsPatchel smallint NOT NULL,
    Version bytea NOT NULL,
    ParentID integer NOT NULL,
    CreationTime timestamp(3) NOT NULL,
    UserName citext NOT NULL,
    ContentType smallint NOT NULL,
    Name varchar(255) NULL,
    Fields bytea NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_local_object_defs PRIMARY KEY (ID, Version)
)
---
CREATE INDEX INDEX_LOCAL_OBJECT_DEFS_ROWVERSION ON LOCAL_OBJECT_DEFS (Sequence) WITH (fillfactor = 100)
---
GRANT SELECT, INSERT ON LOCAL_OBJECT_DEFS TO vnt_console_user

-- object: EXTERNAL_OBJECT_DEFS
CREATE TABLE EXTERNAL_OBJECT_DEFS (
    Sitename citext NOT NULL,
    ID integer NOT NULL,
    IsPatchel smallint NOT NULL,
    Version bytea NOT NULL,
    ParentID integer NOT NULL,
    CreationTime timestamp(3) NOT NULL,
    UserName citext NOT NULL,
    ContentType smallint NOT NULL,
    Name varchar(255) NULL,
    Fields bytea NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_external_object_defs PRIMARY KEY (Sitename, ID, IsPatchel, Version)
)
---
GRANT SELECT, INSERT ON EXTERNAL_OBJECT_DEFS TO vnt_console_user

-- object: SITENAMEMAP
CREATE TABLE SITENAMEMAP (
    SiteID integer NOT NULL,
    SiteURL citext NOT NULL,
    Sitename citext NOT NULL,
    UndecoratedSitename citext NOT NULL,
    Masthead text NOT NULL,
    SubscribeSMIME text NOT NULL,
    UnsubscribeSMIME text NOT NULL,
    SubscriptionGroup bytea NULL,
    ModificationTime timestamp(3) NOT NULL,
    OldSiteID integer NULL,
    IsDeleted smallint NOT NULL,
    ManyVersion bytea NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_sitenamemap PRIMARY KEY (SiteID)
)
---
GRANT SELECT ON SITENAMEMAP TO vnt_console_user

-- object: USERINFO
CREATE TABLE USERINFO (
    Username citext NOT NULL,
    UserCreationTime timestamp(3) NOT NULL,
    LastLoginTime timestamp(3) NOT NULL,
    UserID integer NOT NULL,
    UnmanagedAssetPrivilege smallint NOT NULL,
    IsMaster smallint NOT NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    SignedEncryptedPassword text NULL,
    PublisherCertSHA1Hash bytea NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_userinfo PRIMARY KEY (Username)
)
---
GRANT SELECT (Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, IsMaster, IsDeleted,
              PublisherCertSHA1Hash, Sequence, ManyVersion, OriginServerID, OriginSequence),
      UPDATE (LastLoginTime) ON USERINFO TO vnt_console_user

-- object: CUSTOM_SITES
CREATE TABLE CUSTOM_SITES (
    Sitename citext NOT NULL,
    CreatorUserID integer NOT NULL,
    CreationDate timestamp(3) NOT NULL,
    IsGloballyReadable smallint NOT NULL,
    SiteDescription text NOT NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_customSites PRIMARY KEY (Sitename)
)
---
GRANT SELECT, INSERT, UPDATE, DELETE ON CUSTOM_SITES TO vnt_console_user

-- object: CUSTOM_SITE_READERS
CREATE TABLE CUSTOM_SITE_READERS (
    Sitename citext NOT NULL,
    UserID integer NOT NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_customSiteReaders PRIMARY KEY (Sitename, UserID)
)
---
GRANT SELECT, INSERT, UPDATE, DELETE ON CUSTOM_SITE_READERS TO vnt_console_user

-- object: CUSTOM_SITE_WRITERS
CREATE TABLE CUSTOM_SITE_WRITERS (
    Sitename citext NOT NULL,
    UserID integer NOT NULL,
    IsOwner smallint NOT NULL,
    AuthorizingMasterOperatorID integer NULL,
    AuthorizingOwnerID integer NULL,
    Certificate text NOT NULL,
    SupportingCerts text NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    ServerID smallint NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_customSiteWriters PRIMARY KEY (Sitename, UserID, IsOwner, ServerID)
)
---
GRANT SELECT, INSERT, UPDATE, DELETE ON CUSTOM_SITE_WRITERS TO vnt_console_user

-- object: EXTERNAL_SITE_VISIBILITY
CREATE TABLE EXTERNAL_SITE_VISIBILITY (
    SiteID integer NOT NULL,
    Username citext NOT NULL,
    AllOperators smallint NOT NULL,
    IsVisible smallint NOT NULL DEFAULT 1,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_external_site_visibility PRIMARY KEY (SiteID, Username, AllOperators)
)
---
GRANT SELECT, INSERT, UPDATE ON EXTERNAL_SITE_VISIBILITY TO vnt_console_user

-- object: ACTIONPRESETS
CREATE TABLE ACTIONPRESETS (
    PresetID integer NOT NULL,
    UserName citext NOT NULL,
    IsPrivate smallint NOT NULL,
    PresetName citext NOT NULL,
    PresetData bytea NOT NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_actionpresets PRIMARY KEY (PresetID)
)
---
GRANT SELECT, INSERT, UPDATE, DELETE ON ACTIONPRESETS TO vnt_console_user

-- object: NAMEDFILTERS
CREATE TABLE NAMEDFILTERS (
    FilterID integer NOT NULL,
    UserName citext NOT NULL,
    IsPrivate smallint NOT NULL,
    FilterName citext NOT NULL,
    FilterData bytea NOT NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_namedfilters PRIMARY KEY (FilterID)
)
---
GRANT SELECT, INSERT, UPDATE, DELETE ON NAMEDFILTERS TO vnt_console_user

-- object: DASHBOARDDATA
CREATE TABLE DASHBOARDDATA (
    DashboardID citext NOT NULL,
    UserName citext NOT NULL,
    IsPrivate smallint NOT NULL,
    Name citext NOT NULL,
    Value bytea NOT NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_dashboarddata PRIMARY KEY (DashboardID, UserName, Name, IsPrivate)
)
---
GRANT SELECT, INSERT, UPDATE ON DASHBOARDDATA TO vnt_console_user

-- object: VISUALIZATIONPRESETS
CREATE TABLE VISUALIZATIONPRESETS (
    PresetID integer NOT NULL,
    UserName citext NOT NULL,
    IsPrivate smallint NOT NULL,
    PresetName citext NOT NULL,
    PresetData bytea NOT NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_visualizationpresets PRIMARY KEY (PresetID)
)
---
GRANT SELECT, INSERT, UPDATE, DELETE ON VISUALIZATIONPRESETS TO vnt_console_user

-- object: ACTION_FLAGS
CREATE TABLE ACTION_FLAGS (
    ActionID integer NOT NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_Action_Flags PRIMARY KEY (ActionID)
)
---
CREATE INDEX ACTION_FLAGS_IX_ISDELETED ON ACTION_FLAGS (IsDeleted)
---
GRANT SELECT ON ACTION_FLAGS TO vnt_console_user

-- object: ACTIONSTATESTRINGS
CREATE TABLE ACTIONSTATESTRINGS (
    ActionState integer NOT NULL,
    ActionStateString text NULL,
    CONSTRAINT pk_actionStateStrings PRIMARY KEY (ActionState)
)
---
GRANT SELECT ON ACTIONSTATESTRINGS TO vnt_console_user

-- object: ADMINFIELDS
CREATE TABLE ADMINFIELDS (
    FieldName citext NOT NULL,
    FieldContents text NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_adminfields PRIMARY KEY (FieldName)
)
---
GRANT SELECT ON ADMINFIELDS TO vnt_console_user

-- object: AGGREGATEDBY
CREATE TABLE AGGREGATEDBY (
    WebReportsURL text NULL,
    LastAggregatedTime timestamp(3) NOT NULL,
    CONSTRAINT pk_AggregatedBy PRIMARY KEY (LastAggregatedTime)
)
---
GRANT SELECT ON AGGREGATEDBY TO vnt_console_user

-- object: COMPUTER_ADMINISTRATORS
CREATE TABLE COMPUTER_ADMINISTRATORS (
    ComputerID integer NOT NULL,
    UserID integer NOT NULL,
    IsAdministerable smallint NOT NULL DEFAULT 1,
    Sequence bigint NOT NULL DEFAULT 0,
    CONSTRAINT pk_computerAdministrators PRIMARY KEY (ComputerID, UserID)
)
---
CREATE INDEX IX_COMPUTER_ADMINISTRATORS_ROWVERSION ON COMPUTER_ADMINISTRATORS (Sequence) WITH (fillfactor = 100)
---
CREATE INDEX IX_COMPUTER_ADMINISTRATORS ON COMPUTER_ADMINISTRATORS (UserID, IsAdministerable, ComputerID)
---
GRANT SELECT ON COMPUTER_ADMINISTRATORS TO vnt_console_user

-- object: COMPUTERS
CREATE TABLE COMPUTERS (
    ComputerID integer NOT NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    LastReportTime timestamp(3) NOT NULL,
    IsRelay smallint NOT NULL DEFAULT 0,
    ReportNumber bigint NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_Computers PRIMARY KEY (ComputerID)
)
---
CREATE INDEX INDEX_COMPUTERS_ROWVERSION ON COMPUTERS (Sequence) WITH (fillfactor = 100)
---
CREATE INDEX COMPUTERS_IX_ISDELETED ON COMPUTERS (IsDeleted, ComputerID)
---
GRANT SELECT, UPDATE (IsDeleted) ON COMPUTERS TO vnt_console_user

-- object: ACTIONRESULTS
CREATE TABLE ACTIONRESULTS (
    ComputerID integer NOT NULL,
    ActionID integer NOT NULL,
    StartTime timestamp(3) NULL,
    EndTime timestamp(3) NULL,
    TryCount smallint NOT NULL,
    RetryCount smallint NOT NULL,
    LineNumber smallint NOT NULL,
    State smallint NOT NULL,
    ReportNumber bigint NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_ActionResults PRIMARY KEY (ComputerID, ActionID)
)
---
CREATE INDEX INDEX_ACTIONRESULTS_ROWVERSION ON ACTIONRESULTS (Sequence) WITH (fillfactor = 100)
---
GRANT SELECT ON ACTIONRESULTS TO vnt_console_user

-- object: PATCHELRESULTS
CREATE TABLE PATCHELRESULTS (
    SiteID integer NOT NULL,
    ID integer NOT NULL,
    ComputerID integer NOT NULL,
    IsRelevant smallint NOT NULL,
    FirstBecameRelevant timestamp(3) NULL,
    LastBecameRelevant timestamp(3) NULL,
    LastBecameNonRelevant timestamp(3) NULL,
    ReportNumber bigint NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_patchelresults PRIMARY KEY (ComputerID, SiteID, ID)
)
---
CREATE INDEX INDEX_PATCHELRESULTS_ROWVERSION ON PATCHELRESULTS (Sequence) WITH (fillfactor = 100)
---
GRANT SELECT ON PATCHELRESULTS TO vnt_console_user

-- object: QUESTIONRESULTS
CREATE TABLE QUESTIONRESULTS (
    SiteID integer NOT NULL,
    AnalysisID integer NOT NULL,
    PropertyID integer NOT NULL,
    ComputerID integer NOT NULL,
    IsFailure smallint NOT NULL,
    IsPlural smallint NOT NULL,
    ResultsCount integer NOT NULL,
    ResultsText varchar(7936) NULL,
    ReportNumber bigint NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_questionresults PRIMARY KEY (SiteID, AnalysisID, PropertyID, ComputerID)
)
---
CREATE INDEX IX_CID ON QUESTIONRESULTS (ComputerID)
---
CREATE INDEX IX_Sequence ON QUESTIONRESULTS (Sequence) WITH (fillfactor = 100)
---
GRANT SELECT ON QUESTIONRESULTS TO vnt_console_user

-- object: LONGQUESTIONRESULTS
CREATE TABLE LONGQUESTIONRESULTS (
    SiteID integer NOT NULL,
    AnalysisID integer NOT NULL,
    PropertyID integer NOT NULL,
    ComputerID integer NOT NULL,
    ResultsText text NOT NULL,
    CONSTRAINT pk_longquestionresults PRIMARY KEY (SiteID, AnalysisID, PropertyID, ComputerID)
)
---
GRANT SELECT ON LONGQUESTIONRESULTS TO vnt_console_user

-- object: ACTION_COMMENTS
CREATE TABLE ACTION_COMMENTS (
    ActionID integer NOT NULL,
    CommentTime timestamp(3) NOT NULL DEFAULT (now() AT TIME ZONE 'UTC'),
    Username citext NOT NULL,
    Comment text NOT NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    RowID integer NOT NULL,
    CONSTRAINT pk_action_comments PRIMARY KEY (ActionID, RowID)
)
---
GRANT SELECT, INSERT, UPDATE ON ACTION_COMMENTS TO vnt_console_user

-- object: COMPUTER_COMMENTS
CREATE TABLE COMPUTER_COMMENTS (
    ComputerID integer NOT NULL,
    CommentTime timestamp(3) NOT NULL DEFAULT (now() AT TIME ZONE 'UTC'),
    Username citext NOT NULL,
    Comment text NOT NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    RowID integer NOT NULL,
    CONSTRAINT pk_computer_comments PRIMARY KEY (ComputerID, RowID)
)
---
GRANT SELECT, INSERT, UPDATE ON COMPUTER_COMMENTS TO vnt_console_user

-- object: PATCHEL_COMMENTS
CREATE TABLE PATCHEL_COMMENTS (
    SiteID integer NOT NULL,
    ID integer NOT NULL,
    CommentTime timestamp(3) NOT NULL DEFAULT (now() AT TIME ZONE 'UTC'),
    Username citext NOT NULL,
    Comment text NOT NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    RowID integer NOT NULL,
    CONSTRAINT pk_patchel_comments PRIMARY KEY (SiteID, ID, RowID)
)
---
GRANT SELECT, INSERT, UPDATE ON PATCHEL_COMMENTS TO vnt_console_user

-- object: PATCHEL_VISIBILITY
CREATE TABLE PATCHEL_VISIBILITY (
    SiteID integer NOT NULL,
    PatchelID integer NOT NULL,
    IsVisible smallint NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_patchel_visibility PRIMARY KEY (SiteID, PatchelID)
)
---
GRANT SELECT, INSERT, UPDATE ON PATCHEL_VISIBILITY TO vnt_console_user

-- object: USER_PATCHEL_VISIBILITY
CREATE TABLE USER_PATCHEL_VISIBILITY (
    Username citext NOT NULL,
    SiteID integer NOT NULL,
    PatchelID integer NOT NULL,
    IsVisible smallint NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_user_patchel_visibility PRIMARY KEY (Username, SiteID, PatchelID)
)
---
GRANT SELECT, INSERT, UPDATE ON USER_PATCHEL_VISIBILITY TO vnt_console_user

-- object: HISTORICAL_COMPUTER_COUNTS
CREATE TABLE HISTORICAL_COMPUTER_COUNTS (
    ComputerCount integer NOT NULL,
    Time timestamp(3) NOT NULL,
    CONSTRAINT pk_historicalComputerCounts PRIMARY KEY (Time)
)
---
GRANT SELECT ON HISTORICAL_COMPUTER_COUNTS TO vnt_console_user

-- object: HISTORICAL_PATCHEL_COUNTS
CREATE TABLE HISTORICAL_PATCHEL_COUNTS (
    RelevantPatchels integer NOT NULL,
    Time timestamp(3) NOT NULL,
    Severity varchar(128) NULL,
    RowID integer GENERATED BY DEFAULT AS IDENTITY (START WITH 1 INCREMENT BY 1) NOT NULL,
    CONSTRAINT pk_historicalPatchelCounts PRIMARY KEY (RowID)
)
---
GRANT SELECT ON HISTORICAL_PATCHEL_COUNTS TO vnt_console_user

-- object: UNMANAGEDASSET_SOURCES
CREATE TABLE UNMANAGEDASSET_SOURCES (
    SourceID integer NOT NULL,
    SourceName citext NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_unmanagedasset_sources PRIMARY KEY (SourceID)
)
---
GRANT SELECT, INSERT, UPDATE, DELETE ON UNMANAGEDASSET_SOURCES TO vnt_console_user

-- object: UNMANAGEDASSET_ASSETS
CREATE TABLE UNMANAGEDASSET_ASSETS (
    AssetID integer NOT NULL,
    SourceID integer NOT NULL,
    ClientInstalled smallint NOT NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_unmanagedasset_assets PRIMARY KEY (AssetID),
    CONSTRAINT fk_unmanagedasset_assets_ref_sources FOREIGN KEY (SourceID) REFERENCES UNMANAGEDASSET_SOURCES (SourceID)
)
---
GRANT SELECT, INSERT, UPDATE, DELETE ON UNMANAGEDASSET_ASSETS TO vnt_console_user

-- object: UNMANAGEDASSET_FIELDS_TYPES
CREATE TABLE UNMANAGEDASSET_FIELDS_TYPES (
    FieldID integer NOT NULL,
    FieldName citext NOT NULL UNIQUE,
    IsFilterable smallint NOT NULL,
    IsEditable smallint NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_unmanagedasset_fields_types PRIMARY KEY (FieldID)
)
---
GRANT SELECT, INSERT, UPDATE, DELETE ON UNMANAGEDASSET_FIELDS_TYPES TO vnt_console_user

-- object: UNMANAGEDASSET_FIELDS
CREATE TABLE UNMANAGEDASSET_FIELDS (
    AssetID integer NOT NULL,
    FieldID integer NOT NULL,
    FieldContents text NOT NULL,
    IsDeleted smallint NOT NULL DEFAULT 0,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_unmanagedasset_fields PRIMARY KEY (AssetID, FieldID),
    CONSTRAINT fk_unmanagedasset_fields_ref_assets FOREIGN KEY (AssetID) REFERENCES UNMANAGEDASSET_ASSETS (AssetID),
    CONSTRAINT fk_unmanagedasset_fields_ref_fields_types FOREIGN KEY (FieldID) REFERENCES UNMANAGEDASSET_FIELDS_TYPES (FieldID)
)
---
GRANT SELECT, INSERT, UPDATE, DELETE ON UNMANAGEDASSET_FIELDS TO vnt_console_user

-- object: PROPERTY_RESULTS_EXCLUSIONS
CREATE TABLE PROPERTY_RESULTS_EXCLUSIONS (
    SiteID integer NOT NULL,
    AnalysisID integer NOT NULL,
    PropertyID integer NOT NULL,
    Exclude smallint NOT NULL,
    ManyVersion bytea NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_property_results_exclusions PRIMARY KEY (SiteID, AnalysisID, PropertyID)
)

-- object: CERTIFICATES
CREATE TABLE CERTIFICATES (
    SHA1Hash bytea NOT NULL,
    Subject varchar(2048) NOT NULL,
    Issuer varchar(2048) NOT NULL,
    SerialNumber integer NOT NULL,
    Certificate bytea NOT NULL,
    Revocations bytea NULL,
    ManyVersion bytea NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_certificates PRIMARY KEY (SHA1Hash)
)
---
GRANT SELECT ON CERTIFICATES TO vnt_console_user

-- object: SITE_SUPPORTING_CERTIFICATES
CREATE TABLE SITE_SUPPORTING_CERTIFICATES (
    SiteType smallint NOT NULL,
    SiteTag citext NOT NULL,
    SHA1Hash bytea NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_site_supporting_certificates PRIMARY KEY (SiteType, SiteTag, SHA1Hash)
)
---
GRANT SELECT ON SITE_SUPPORTING_CERTIFICATES TO vnt_console_user

-- object: STATISTICAL_SAMPLES
CREATE TABLE STATISTICAL_SAMPLES (
    SiteID integer NOT NULL,
    AnalysisID integer NOT NULL,
    PropertyID integer NOT NULL,
    ComputerID integer NOT NULL,
    Time double precision NOT NULL,
    Success double precision NOT NULL,
    SumV_1 double precision NOT NULL,
    SumV_X double precision NOT NULL,
    SumV_X2 double precision NOT NULL,
    SumV_X3 double precision NOT NULL,
    SumV_X4 double precision NOT NULL,
    SumV_XIsNonZero double precision NOT NULL,
    SumV_LnAbsX double precision NOT NULL,
    SumV_Ln2AbsX double precision NOT NULL,
    SumV_Ln3AbsX double precision NOT NULL,
    SumV_Ln4AbsX double precision NOT NULL,
    MinV_X double precision NOT NULL,
    MaxV_X double precision NOT NULL,
    Min_5min_SumV_X double precision NOT NULL,
    Max_5min_SumV_X double precision NOT NULL,
    Min_1hr_SumV_X double precision NOT NULL,
    Max_1hr_SumV_X double precision NOT NULL,
    Min_1day_SumV_X double precision NOT NULL,
    Max_1day_SumV_X double precision NOT NULL,
    ReportNumber bigint NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT PK_STATISTICAL_SAMPLES PRIMARY KEY (SiteID, AnalysisID, PropertyID, ComputerID)
)
---
CREATE INDEX INDEX_STATISTICAL_SAMPLES_ROWVERSION ON STATISTICAL_SAMPLES (Sequence, OriginServerID, OriginSequence)
---
GRANT SELECT ON STATISTICAL_SAMPLES TO vnt_console_user

-- object: STATISTICAL_BINS
CREATE TABLE STATISTICAL_BINS (
    SiteID integer NOT NULL,
    AnalysisID integer NOT NULL,
    PropertyID integer NOT NULL,
    StartTime double precision NOT NULL,
    Duration double precision NOT NULL,
    IntegralT_SumC_SampleRate double precision NOT NULL,
    IntegralT_SumC_1 double precision NOT NULL,
    IntegralT_SumC_T double precision NOT NULL,
    IntegralT_SumC_T2 double precision NOT NULL,
    IntegralT_SumC_SampleInterval double precision NOT NULL,
    IntegralT_SumC_Success double precision NOT NULL,
    IntegralT_SumC_SumV_1 double precision NOT NULL,
    IntegralT_SumC_SumV_X double precision NOT NULL,
    IntegralT_SumC_SumV_X2 double precision NOT NULL,
    IntegralT_SumC_SumV_X3 double precision NOT NULL,
    IntegralT_SumC_SumV_X4 double precision NOT NULL,
    IntegralT_SumC_SumV_T double precision NOT NULL,
    IntegralT_SumC_SumV_T2 double precision NOT NULL,
    IntegralT_SumC_SumV_TX double precision NOT NULL,
    IntegralT_SumC_SumV_XIsNonZero double precision NOT NULL,
    IntegralT_SumC_SumV_LnAbsX double precision NOT NULL,
    IntegralT_SumC_SumV_Ln2AbsX double precision NOT NULL,
    IntegralT_SumC_SumV_Ln3AbsX double precision NOT NULL,
    IntegralT_SumC_SumV_Ln4AbsX double precision NOT NULL,
    IntegralT_SumC_SumV_TXIsNonZero double precision NOT NULL,
    IntegralT_SumC_SumV_T2XIsNonZero double precision NOT NULL,
    IntegralT_SumC_SumV_TLnAbsX double precision NOT NULL,
    MinT_MinC_MinV_X double precision NOT NULL,
    MaxT_MaxC_MaxV_X double precision NOT NULL,
    MinT_MinC_SumV_X double precision NOT NULL,
    MaxT_MaxC_SumV_X double precision NOT NULL,
    MinT_SumC_SumV_X double precision NOT NULL,
    MaxT_SumC_SumV_X double precision NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    OriginServerID smallint NOT NULL,
    OriginSequence bigint NULL,
    CONSTRAINT PK_STATISTICAL_BINS PRIMARY KEY (SiteID, AnalysisID, PropertyID, OriginServerID, StartTime, Duration)
)
---
CREATE INDEX INDEX_STATISTICAL_BINS_ROWVERSION ON STATISTICAL_BINS (Sequence, OriginServerID, OriginSequence)
---
GRANT SELECT ON STATISTICAL_BINS TO vnt_console_user

-- object: REPLICATION_SEQUENCES
CREATE TABLE REPLICATION_SEQUENCES (
    TableName citext NOT NULL,
    DstServerID integer NOT NULL,
    SrcServerID integer NOT NULL,
    Sequence bigint NOT NULL,
    CONSTRAINT pk_replication_sequences PRIMARY KEY (TableName, DstServerID, SrcServerID)
)

-- object: REPLICATION_SERVERS
CREATE TABLE REPLICATION_SERVERS (
    ServerID smallint NOT NULL,
    DNS citext NOT NULL,
    URL citext NOT NULL,
    IntervalSeconds integer NOT NULL,
    IsDeleted smallint NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_replication_servers PRIMARY KEY (ServerID)
)
---
GRANT SELECT ON REPLICATION_SERVERS TO vnt_console_user

-- object: REPLICATION_EDGE_WEIGHTS
CREATE TABLE REPLICATION_EDGE_WEIGHTS (
    SrcServerID smallint NOT NULL,
    DstServerID smallint NOT NULL,
    EdgeWeight integer NOT NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_replication_edge_weights PRIMARY KEY (SrcServerID, DstServerID),
    CONSTRAINT fk_replication_edge_weights_ref_servers_src FOREIGN KEY (SrcServerID) REFERENCES REPLICATION_SERVERS (ServerID),
    CONSTRAINT fk_replication_edge_weights_ref_servers_dst FOREIGN KEY (DstServerID) REFERENCES REPLICATION_SERVERS (ServerID)
)
---
GRANT SELECT ON REPLICATION_EDGE_WEIGHTS TO vnt_console_user

-- object: REPLICATION_EDGE_CONNECTIVITY
CREATE TABLE REPLICATION_EDGE_CONNECTIVITY (
    SrcServerID smallint NOT NULL,
    DstServerID smallint NOT NULL,
    IsConnected smallint NOT NULL,
    LastReplicationTime timestamp(3) NULL,
    LastError text NOT NULL DEFAULT '',
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL,
    CONSTRAINT pk_replication_edge_connectivity PRIMARY KEY (SrcServerID, DstServerID),
    CONSTRAINT fk_replication_edge_connectivity_ref_servers_src FOREIGN KEY (SrcServerID) REFERENCES REPLICATION_SERVERS (ServerID),
    CONSTRAINT fk_replication_edge_connectivity_ref_servers_dst FOREIGN KEY (DstServerID) REFERENCES REPLICATION_SERVERS (ServerID)
)
---
GRANT SELECT ON REPLICATION_EDGE_CONNECTIVITY TO vnt_console_user

-- object: REPLICATION_GRAPH_VIEW_SETTINGS
CREATE TABLE REPLICATION_GRAPH_VIEW_SETTINGS (
    BackgroundRed smallint NULL,
    BackgroundGreen smallint NULL,
    BackgroundBlue smallint NULL,
    RestrictView char(1) NOT NULL,
    BackgroundSizeX double precision NULL,
    BackgroundSizeY double precision NULL,
    BackgroundImage bytea NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL
)
---
INSERT INTO REPLICATION_GRAPH_VIEW_SETTINGS (BackgroundRed, BackgroundGreen, BackgroundBlue, RestrictView,
                                             BackgroundSizeX, BackgroundSizeY, BackgroundImage)
VALUES (0, 0, 0, '1', 2000, 1500, NULL)

-- object: REPLICATION_GRAPH_VIEW_NODES
CREATE TABLE REPLICATION_GRAPH_VIEW_NODES (
    NodeData bytea NULL,
    ServerId char(1) NULL,
    Sequence bigint NOT NULL DEFAULT 0,
    ManyVersion bytea NOT NULL DEFAULT decode('00000000', 'hex'),
    OriginServerID smallint NULL,
    OriginSequence bigint NULL
)
