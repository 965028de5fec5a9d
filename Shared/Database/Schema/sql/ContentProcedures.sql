-- Procedures that change sites, actions, certificates, operators and console
-- data. Every write marks the row as made here (origin columns NULL) and, where
-- the table has a version vector, increments it.

-- object: update_adminfields
{verb} FUNCTION update_adminfields(FieldName varchar, FieldContents text) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE ADMINFIELDS a SET FieldContents = update_adminfields.FieldContents,
           ManyVersion = fn_IncrementManyVersion(a.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE a.FieldName = update_adminfields.FieldName::citext;
    IF NOT FOUND THEN
        INSERT INTO ADMINFIELDS (FieldName, FieldContents, ManyVersion)
        VALUES (update_adminfields.FieldName, update_adminfields.FieldContents,
                fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: site_subscribe
{verb} FUNCTION site_subscribe(SiteID integer, SiteURL varchar, UndecoratedSitename varchar, Masthead text,
                               SubscribeSMIME text, UnsubscribeSMIME text, SubscriptionGroup bytea) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    modified timestamp(3) := now() AT TIME ZONE 'UTC';
BEGIN
    UPDATE SITENAMEMAP s SET IsDeleted = 0, ModificationTime = modified, Masthead = site_subscribe.Masthead,
           SubscribeSMIME = site_subscribe.SubscribeSMIME, UnsubscribeSMIME = site_subscribe.UnsubscribeSMIME,
           SubscriptionGroup = site_subscribe.SubscriptionGroup, ManyVersion = fn_IncrementManyVersion(s.ManyVersion),
           OriginServerID = NULL, OriginSequence = NULL
     WHERE s.SiteURL = site_subscribe.SiteURL::citext;
    IF NOT FOUND THEN
        INSERT INTO SITENAMEMAP (SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME,
                                 UnsubscribeSMIME, SubscriptionGroup, ModificationTime, IsDeleted, ManyVersion)
        VALUES (site_subscribe.SiteID, site_subscribe.SiteURL,
                CASE WHEN site_subscribe.UndecoratedSitename::citext = 'ActionSite' THEN 'ActionSite'
                     ELSE site_subscribe.UndecoratedSitename || '__0' END,
                site_subscribe.UndecoratedSitename, site_subscribe.Masthead, site_subscribe.SubscribeSMIME,
                site_subscribe.UnsubscribeSMIME, site_subscribe.SubscriptionGroup, modified, 0,
                fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: site_unsubscribe
{verb} FUNCTION site_unsubscribe(SiteURL varchar, UnsubscribeSMIME text) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE SITENAMEMAP s SET IsDeleted = 1, ModificationTime = now() AT TIME ZONE 'UTC', SubscribeSMIME = '',
           UnsubscribeSMIME = site_unsubscribe.UnsubscribeSMIME, ManyVersion = fn_IncrementManyVersion(s.ManyVersion),
           OriginServerID = NULL, OriginSequence = NULL
     WHERE s.SiteURL = site_unsubscribe.SiteURL::citext;
END
$$

-- object: site_updateVersion
{verb} FUNCTION site_updateVersion(SiteID integer, Version integer) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE SITENAMEMAP s SET Sitename = s.UndecoratedSitename || '__' || site_updateVersion.Version::text
     WHERE s.SiteID = site_updateVersion.SiteID;
END
$$

-- object: action_create
{verb} FUNCTION action_create(ActionId integer) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    INSERT INTO ACTION_FLAGS (ActionID, ManyVersion)
    VALUES (action_create.ActionId, fn_IncrementManyVersion(decode('00000000', 'hex')));
END
$$

-- object: action_delete
{verb} FUNCTION action_delete(ActionID integer) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE ACTION_FLAGS f SET IsDeleted = 1, ManyVersion = fn_IncrementManyVersion(f.ManyVersion),
           OriginServerID = NULL, OriginSequence = NULL
     WHERE f.ActionID = action_delete.ActionID;
END
$$

-- object: undelete_action
{verb} FUNCTION undelete_action(ActionID integer) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE ACTION_FLAGS f SET IsDeleted = 0, ManyVersion = fn_IncrementManyVersion(f.ManyVersion),
           OriginServerID = NULL, OriginSequence = NULL
     WHERE f.ActionID = undelete_action.ActionID;
END
$$

-- object: certificates_addCertificate
{verb} FUNCTION certificates_addCertificate(SHA1Hash bytea, Subject varchar, Issuer varchar, SerialNumber integer,
                                            UserID varchar, Certificate bytea) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    IF certificates_addCertificate.UserID IS NOT NULL THEN
        UPDATE USERINFO u SET PublisherCertSHA1Hash = certificates_addCertificate.SHA1Hash,
               OriginServerID = NULL, OriginSequence = NULL
         WHERE u.Username = certificates_addCertificate.UserID::citext AND u.PublisherCertSHA1Hash IS NULL;
    END IF;
    IF EXISTS (SELECT 1 FROM CERTIFICATES c WHERE c.SHA1Hash = certificates_addCertificate.SHA1Hash) THEN
        RETURN;
    END IF;
    INSERT INTO CERTIFICATES (SHA1Hash, Subject, Issuer, SerialNumber, Certificate, ManyVersion)
    VALUES (certificates_addCertificate.SHA1Hash, certificates_addCertificate.Subject,
            certificates_addCertificate.Issuer, certificates_addCertificate.SerialNumber,
            certificates_addCertificate.Certificate, fn_IncrementManyVersion(decode('00000000', 'hex')));
END
$$

-- object: certificates_addSupportingCertificate
{verb} FUNCTION certificates_addSupportingCertificate(SiteType smallint, SiteTag varchar, SHA1Hash bytea) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    INSERT INTO SITE_SUPPORTING_CERTIFICATES (SiteType, SiteTag, SHA1Hash)
    VALUES (certificates_addSupportingCertificate.SiteType, certificates_addSupportingCertificate.SiteTag,
            certificates_addSupportingCertificate.SHA1Hash)
    ON CONFLICT DO NOTHING;
END
$$

-- object: certificates_updateRevocations
{verb} FUNCTION certificates_updateRevocations(SHA1Hash bytea, Revocations bytea) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE CERTIFICATES c SET Revocations = certificates_updateRevocations.Revocations,
           ManyVersion = fn_IncrementManyVersion(c.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE c.SHA1Hash = certificates_updateRevocations.SHA1Hash;
END
$$

-- object: update_patchel_visibility
{verb} FUNCTION update_patchel_visibility(siteID integer, patchelID integer, isVisible smallint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE PATCHEL_VISIBILITY v SET IsVisible = update_patchel_visibility.isVisible,
           ManyVersion = fn_IncrementManyVersion(v.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE v.SiteID = update_patchel_visibility.siteID AND v.PatchelID = update_patchel_visibility.patchelID;
    IF NOT FOUND THEN
        INSERT INTO PATCHEL_VISIBILITY (SiteID, PatchelID, IsVisible, ManyVersion)
        VALUES (update_patchel_visibility.siteID, update_patchel_visibility.patchelID,
                update_patchel_visibility.isVisible, fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: update_user_patchel_visibility
{verb} FUNCTION update_user_patchel_visibility(username varchar, siteID integer, patchelID integer, isVisible smallint)
RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE USER_PATCHEL_VISIBILITY v SET IsVisible = update_user_patchel_visibility.isVisible,
           ManyVersion = fn_IncrementManyVersion(v.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE v.SiteID = update_user_patchel_visibility.siteID AND v.PatchelID = update_user_patchel_visibility.patchelID
       AND v.Username = update_user_patchel_visibility.username::citext;
    IF NOT FOUND THEN
        INSERT INTO USER_PATCHEL_VISIBILITY (Username, SiteID, PatchelID, IsVisible, ManyVersion)
        VALUES (update_user_patchel_visibility.username, update_user_patchel_visibility.siteID,
                update_user_patchel_visibility.patchelID, update_user_patchel_visibility.isVisible,
                fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: update_userinfo
{verb} FUNCTION update_userinfo(Username varchar, IsMaster smallint, LastLoginTime timestamp,
                                UnmanagedAssetPrivilege smallint, IsDeleted smallint, SignedEncryptedPassword text,
                                PublisherCertSHA1Hash bytea) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    newUserID integer := GetNewID('USERINFO', 'UserID');
BEGIN
    UPDATE USERINFO u SET IsMaster = update_userinfo.IsMaster, UserCreationTime = now() AT TIME ZONE 'UTC',
           LastLoginTime = update_userinfo.LastLoginTime, UnmanagedAssetPrivilege = update_userinfo.UnmanagedAssetPrivilege,
           IsDeleted = update_userinfo.IsDeleted, SignedEncryptedPassword = update_userinfo.SignedEncryptedPassword,
           PublisherCertSHA1Hash = update_userinfo.PublisherCertSHA1Hash,
           ManyVersion = fn_IncrementManyVersion(u.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE u.Username = update_userinfo.Username::citext;
    IF NOT FOUND THEN
        INSERT INTO USERINFO (Username, UserCreationTime, LastLoginTime, UserID, UnmanagedAssetPrivilege, IsMaster,
                              IsDeleted, SignedEncryptedPassword, PublisherCertSHA1Hash, ManyVersion)
        VALUES (update_userinfo.Username, now() AT TIME ZONE 'UTC', update_userinfo.LastLoginTime, newUserID,
                update_userinfo.UnmanagedAssetPrivilege, update_userinfo.IsMaster, update_userinfo.IsDeleted,
                update_userinfo.SignedEncryptedPassword, update_userinfo.PublisherCertSHA1Hash,
                fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: update_userinfo_password
{verb} FUNCTION update_userinfo_password(Username varchar, SignedEncryptedPassword text) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE USERINFO u SET SignedEncryptedPassword = update_userinfo_password.SignedEncryptedPassword,
           ManyVersion = fn_IncrementManyVersion(u.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE u.Username = update_userinfo_password.Username::citext;
END
$$

-- object: update_custom_sites
{verb} FUNCTION update_custom_sites(Sitename varchar, CreatorUserID integer, CreationDate timestamp,
                                    IsGloballyReadable smallint, SiteDescription text, IsDeleted smallint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE CUSTOM_SITES c SET CreatorUserID = coalesce(update_custom_sites.CreatorUserID, c.CreatorUserID),
           CreationDate = coalesce(update_custom_sites.CreationDate, c.CreationDate),
           IsGloballyReadable = coalesce(update_custom_sites.IsGloballyReadable, c.IsGloballyReadable),
           SiteDescription = coalesce(update_custom_sites.SiteDescription, c.SiteDescription),
           IsDeleted = coalesce(update_custom_sites.IsDeleted, c.IsDeleted),
           ManyVersion = fn_IncrementManyVersion(c.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE c.Sitename = update_custom_sites.Sitename::citext;
    IF NOT FOUND THEN
        INSERT INTO CUSTOM_SITES (Sitename, CreatorUserID, CreationDate, IsGloballyReadable, SiteDescription, ManyVersion)
        VALUES (update_custom_sites.Sitename, update_custom_sites.CreatorUserID, update_custom_sites.CreationDate,
                update_custom_sites.IsGloballyReadable, update_custom_sites.SiteDescription,
                fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: update_custom_site_readers
{verb} FUNCTION update_custom_site_readers(Sitename varchar, UserID integer, IsDeleted smallint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE CUSTOM_SITE_READERS r SET IsDeleted = update_custom_site_readers.IsDeleted,
           ManyVersion = fn_IncrementManyVersion(r.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE r.Sitename = update_custom_site_readers.Sitename::citext AND r.UserID = update_custom_site_readers.UserID;
    IF NOT FOUND THEN
        INSERT INTO CUSTOM_SITE_READERS (Sitename, UserID, ManyVersion)
        VALUES (update_custom_site_readers.Sitename, update_custom_site_readers.UserID,
                fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: insert_custom_site_writers
{verb} FUNCTION insert_custom_site_writers(Sitename varchar, UserID integer, IsOwner smallint,
                                           AuthorizingMasterOperatorID integer, AuthorizingOwnerID integer,
                                           Certificate text, SupportingCerts text) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    thisServer smallint;
BEGIN
    SELECT d.ServerID INTO thisServer FROM DBINFO d;
    UPDATE CUSTOM_SITE_WRITERS w SET AuthorizingMasterOperatorID = insert_custom_site_writers.AuthorizingMasterOperatorID,
           AuthorizingOwnerID = insert_custom_site_writers.AuthorizingOwnerID,
           Certificate = insert_custom_site_writers.Certificate, SupportingCerts = insert_custom_site_writers.SupportingCerts,
           IsDeleted = 0, ManyVersion = fn_IncrementManyVersion(w.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE w.Sitename = insert_custom_site_writers.Sitename::citext AND w.UserID = insert_custom_site_writers.UserID
       AND w.IsOwner = insert_custom_site_writers.IsOwner AND w.ServerID = thisServer;
    IF NOT FOUND THEN
        INSERT INTO CUSTOM_SITE_WRITERS (Sitename, UserID, IsOwner, AuthorizingMasterOperatorID, AuthorizingOwnerID,
                                         Certificate, SupportingCerts, ServerID, ManyVersion)
        VALUES (insert_custom_site_writers.Sitename, insert_custom_site_writers.UserID, insert_custom_site_writers.IsOwner,
                insert_custom_site_writers.AuthorizingMasterOperatorID, insert_custom_site_writers.AuthorizingOwnerID,
                insert_custom_site_writers.Certificate, insert_custom_site_writers.SupportingCerts, thisServer,
                fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: update_external_site_visibility
{verb} FUNCTION update_external_site_visibility(SiteID integer, Username varchar, AllOperators smallint,
                                                IsVisible smallint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE EXTERNAL_SITE_VISIBILITY v SET IsVisible = update_external_site_visibility.IsVisible,
           ManyVersion = fn_IncrementManyVersion(v.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE v.SiteID = update_external_site_visibility.SiteID
       AND v.Username = update_external_site_visibility.Username::citext
       AND v.AllOperators = update_external_site_visibility.AllOperators;
    IF NOT FOUND THEN
        INSERT INTO EXTERNAL_SITE_VISIBILITY (SiteID, Username, AllOperators, ManyVersion)
        VALUES (update_external_site_visibility.SiteID, update_external_site_visibility.Username,
                update_external_site_visibility.AllOperators, fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: insert_actionpreset
{verb} FUNCTION insert_actionpreset(UserName varchar, IsPrivate smallint, PresetName varchar, PresetData bytea)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    newID integer := GetNewID('ACTIONPRESETS', 'PresetID');
BEGIN
    INSERT INTO ACTIONPRESETS (PresetID, UserName, IsPrivate, PresetName, PresetData, IsDeleted, ManyVersion)
    VALUES (newID, insert_actionpreset.UserName, insert_actionpreset.IsPrivate, insert_actionpreset.PresetName,
            insert_actionpreset.PresetData, 0, fn_IncrementManyVersion(decode('00000000', 'hex')));
    RETURN newID;
END
$$

-- object: insert_namedfilter
{verb} FUNCTION insert_namedfilter(UserName varchar, IsPrivate smallint, FilterName varchar, FilterData bytea)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    newID integer := GetNewID('NAMEDFILTERS', 'FilterID');
BEGIN
    INSERT INTO NAMEDFILTERS (FilterID, UserName, IsPrivate, FilterName, FilterData, ManyVersion)
    VALUES (newID, insert_namedfilter.UserName, insert_namedfilter.IsPrivate, insert_namedfilter.FilterName,
            insert_namedfilter.FilterData, fn_IncrementManyVersion(decode('00000000', 'hex')));
    RETURN newID;
END
$$

-- object: insert_visualizationpreset
{verb} FUNCTION insert_visualizationpreset(UserName varchar, IsPrivate smallint, PresetName varchar, PresetData bytea)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    newID integer := GetNewID('VISUALIZATIONPRESETS', 'PresetID');
BEGIN
    INSERT INTO VISUALIZATIONPRESETS (PresetID, UserName, IsPrivate, PresetName, PresetData, ManyVersion)
    VALUES (newID, insert_visualizationpreset.UserName, insert_visualizationpreset.IsPrivate,
            insert_visualizationpreset.PresetName, insert_visualizationpreset.PresetData,
            fn_IncrementManyVersion(decode('00000000', 'hex')));
    RETURN newID;
END
$$

-- object: insert_dashboarddata
{verb} FUNCTION insert_dashboarddata(DashboardID varchar, UserName varchar, IsPrivate smallint, Name varchar,
                                     Value bytea) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    INSERT INTO DASHBOARDDATA (DashboardID, UserName, IsPrivate, Name, Value, IsDeleted, ManyVersion)
    VALUES (insert_dashboarddata.DashboardID, insert_dashboarddata.UserName, insert_dashboarddata.IsPrivate,
            insert_dashboarddata.Name, insert_dashboarddata.Value, 0, fn_IncrementManyVersion(decode('00000000', 'hex')));
END
$$

-- object: update_dashboarddata
{verb} FUNCTION update_dashboarddata(DashboardID varchar, Username varchar, IsPrivate smallint, Name varchar,
                                     Value bytea) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    owner varchar := CASE WHEN update_dashboarddata.IsPrivate = 1 THEN update_dashboarddata.Username ELSE '' END;
BEGIN
    UPDATE DASHBOARDDATA d SET Value = update_dashboarddata.Value, IsDeleted = 0,
           ManyVersion = fn_IncrementManyVersion(d.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE d.DashboardID = update_dashboarddata.DashboardID::citext AND d.UserName = owner::citext
       AND d.Name = update_dashboarddata.Name::citext AND d.IsPrivate = update_dashboarddata.IsPrivate;
    IF NOT FOUND THEN
        INSERT INTO DASHBOARDDATA (DashboardID, UserName, IsPrivate, Name, Value, IsDeleted, ManyVersion)
        VALUES (update_dashboarddata.DashboardID, owner, update_dashboarddata.IsPrivate, update_dashboarddata.Name,
                update_dashboarddata.Value, 0, fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: insert_unmanagedassetSource
{verb} FUNCTION insert_unmanagedassetSource(sourceName varchar) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    newID integer := GetNewID('UNMANAGEDASSET_SOURCES', 'SourceID');
BEGIN
    INSERT INTO UNMANAGEDASSET_SOURCES (SourceID, SourceName, ManyVersion)
    VALUES (newID, insert_unmanagedassetSource.sourceName, fn_IncrementManyVersion(decode('00000000', 'hex')));
    RETURN newID;
END
$$

-- object: update_unmanagedassetSource
{verb} FUNCTION update_unmanagedassetSource(sourceID integer, sourceName varchar) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE UNMANAGEDASSET_SOURCES s SET SourceName = update_unmanagedassetSource.sourceName,
           ManyVersion = fn_IncrementManyVersion(s.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE s.SourceID = update_unmanagedassetSource.sourceID;
END
$$

-- object: insert_unmanagedassetFieldType
{verb} FUNCTION insert_unmanagedassetFieldType(fieldName varchar, isFilterable smallint, isEditable smallint)
RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    newID integer := GetNewID('UNMANAGEDASSET_FIELDS_TYPES', 'FieldID');
BEGIN
    INSERT INTO UNMANAGEDASSET_FIELDS_TYPES (FieldID, FieldName, IsFilterable, IsEditable, ManyVersion)
    VALUES (newID, insert_unmanagedassetFieldType.fieldName, insert_unmanagedassetFieldType.isFilterable,
            insert_unmanagedassetFieldType.isEditable, fn_IncrementManyVersion(decode('00000000', 'hex')));
    RETURN newID;
END
$$

-- object: update_unmanagedassetFieldsTypes
{verb} FUNCTION update_unmanagedassetFieldsTypes(FieldID integer, FieldName varchar, IsFilterable smallint,
                                                 IsEditable smallint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE UNMANAGEDASSET_FIELDS_TYPES t SET FieldName = update_unmanagedassetFieldsTypes.FieldName,
           IsFilterable = update_unmanagedassetFieldsTypes.IsFilterable,
           IsEditable = update_unmanagedassetFieldsTypes.IsEditable,
           ManyVersion = fn_IncrementManyVersion(t.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE t.FieldID = update_unmanagedassetFieldsTypes.FieldID;
END
$$

-- object: insert_unmanagedassetAsset
{verb} FUNCTION insert_unmanagedassetAsset(SourceID integer, ClientInstalled integer) RETURNS integer
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    newID integer := GetNewID('UNMANAGEDASSET_ASSETS', 'AssetID');
BEGIN
    INSERT INTO UNMANAGEDASSET_ASSETS (AssetID, SourceID, ClientInstalled, IsDeleted, ManyVersion)
    VALUES (newID, insert_unmanagedassetAsset.SourceID, insert_unmanagedassetAsset.ClientInstalled, 0,
            fn_IncrementManyVersion(decode('00000000', 'hex')));
    RETURN newID;
END
$$

-- object: update_unmanagedassetAsset
{verb} FUNCTION update_unmanagedassetAsset(AssetID integer, SourceID integer, ClientInstalled smallint,
                                           IsDeleted smallint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE UNMANAGEDASSET_ASSETS a SET SourceID = coalesce(update_unmanagedassetAsset.SourceID, a.SourceID),
           ClientInstalled = coalesce(update_unmanagedassetAsset.ClientInstalled, a.ClientInstalled),
           IsDeleted = coalesce(update_unmanagedassetAsset.IsDeleted, a.IsDeleted),
           ManyVersion = fn_IncrementManyVersion(a.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE a.AssetID = update_unmanagedassetAsset.AssetID;
END
$$

-- object: update_unmanagedassetFields
{verb} FUNCTION update_unmanagedassetFields(AssetID integer, FieldID integer, FieldContents text, IsDeleted smallint)
RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE UNMANAGEDASSET_FIELDS f SET FieldContents = coalesce(update_unmanagedassetFields.FieldContents, f.FieldContents),
           IsDeleted = coalesce(update_unmanagedassetFields.IsDeleted, f.IsDeleted),
           ManyVersion = fn_IncrementManyVersion(f.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE f.AssetID = update_unmanagedassetFields.AssetID AND f.FieldID = update_unmanagedassetFields.FieldID;
    IF NOT FOUND THEN
        INSERT INTO UNMANAGEDASSET_FIELDS (AssetID, FieldID, FieldContents, IsDeleted, ManyVersion)
        VALUES (update_unmanagedassetFields.AssetID, update_unmanagedassetFields.FieldID,
                update_unmanagedassetFields.FieldContents, update_unmanagedassetFields.IsDeleted,
                fn_IncrementManyVersion(decode('00000000', 'hex')));
    END IF;
END
$$

-- object: update_property_results_exclusions
{verb} FUNCTION update_property_results_exclusions(SiteID integer, AnalysisID integer, PropertyID integer,
                                                   Exclude smallint) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
    UPDATE PROPERTY_RESULTS_EXCLUSIONS e SET Exclude = update_property_results_exclusions.Exclude,
           ManyVersion = fn_IncrementManyVersion(e.ManyVersion), OriginServerID = NULL, OriginSequence = NULL
     WHERE e.SiteID = update_property_results_exclusions.SiteID AND e.AnalysisID = update_property_results_exclusions.AnalysisID
       AND e.PropertyID = update_property_results_exclusions.PropertyID;
    IF NOT FOUND THEN
        INSERT INTO PROPERTY_RESULTS_EXCLUSIONS (SiteID, AnalysisID, PropertyID, Exclude, ManyVersion)
        VALUES (update_property_results_exclusions.SiteID, update_property_results_exclusions.AnalysisID,
                update_property_results_exclusions.PropertyID, update_property_results_exclusions.Exclude,
                fn_IncrementManyVersion(decode('00000000', 'hex')));
    ELSIF update_property_results_exclusions.Exclude = 0 THEN
        -- New row versions make the next changed-rows fetch return the
        -- results withheld while the property was excluded.
        UPDATE QUESTIONRESULTS q SET SiteID = q.SiteID
         WHERE q.SiteID = update_property_results_exclusions.SiteID
           AND q.AnalysisID = update_property_results_exclusions.AnalysisID
           AND q.PropertyID = update_property_results_exclusions.PropertyID;
    END IF;
END
$$
