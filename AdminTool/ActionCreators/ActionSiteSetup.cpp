#include "AdminTool/ActionCreators/ActionSiteSetup.h"

#include "AdminTool/ActionCreators/ActionSiteInitializer.h"
#include "AdminTool/ActionCreators/SiteSubscriber.h"
#include "AdminTool/Propagation/ObjectSigners.h"
#include "AdminTool/Propagation/PropagationDataProvider.h"
#include "AdminTool/Propagation/PropagationDriverTemplates.h"
#include "Database/Interface/ServerURLs.h"
#include "Database/Queries/Objects/ActionFlags.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Time/Clock.h"
#include "Windows/Certificates/PrivateKeyFiles.h"

namespace {

// The operator of the masthead with the database name, ASCII case ignored;
// the empty entry when none has it.
MastheadOperator FindOperator(const MastheadItem& masthead, const std::string& name) {
    const MastheadOperatorList& operators = masthead.GetOperatorList();
    for (std::size_t i = 0; i < operators.GetCount(); ++i) {
        const MastheadOperator& entry = operators.GetAt(i);
        if (EqualsIgnoringCase(ConstData(entry.GetDatabaseName()), ConstData(name))) return entry;
    }
    return MastheadOperator();
}

}  // namespace

SubscriptionActionMaker MakeActionSiteSubscriptionMaker(DatabaseConnection& connection, const FileLocation& siteKeyFile,
                                                        ConstData siteKeyPassword) {
    return [&connection, siteKeyFile, siteKeyPassword](const MastheadItem& masthead, const FileLocation& file) {
        const TemporaryFile certificateFile;
        SaveAdminFieldToFile(connection, "SiteCertificate", certificateFile.GetLocation());
        const SimpleCredentialSet credentials(siteKeyFile, certificateFile.GetLocation(),
                                              certificateFile.GetLocation());
        DummyStatusUpdater status;
        PropagationSiteCollection sites;
        sites.AddSite(PropagationSite::MasterActionSite());
        PropagationHelper context(status, siteKeyPassword, masthead, MastheadOperator(), credentials,
                                  ZonedTime::FromInstant(GetCurrentInstant(), 0), sites, connection);
        const std::string digest = ComputeFileHash(file, GetSHA1Digest()).ToHex();
        return MakeSubscribeAction(context, "ActionSite.apxm", masthead.GetSiteID(), masthead.GetGatherURL(), "true",
                                   digest, true);
    };
}

void InitializeActionSite(DatabaseConnection& connection, const std::string& operatorName, ConstData siteKeyPassword,
                          const CredentialSet& credentials) {
    if (ActionSiteExists(connection)) return;
    const FileLocation keyFile = credentials.GetSiteKeyFile();
    if (!CheckPrivateKeyPassword(keyFile, siteKeyPassword)) {
        throw ExceptionPL("Incorrect password or error reading private key file");
    }
    connection.SetConnectionTimeout(TimeInterval());
    const TemporaryFile mastheadFile;
    SaveAdminFieldToFile(connection, "Masthead", mastheadFile.GetLocation());
    StoreActionSiteMasthead(connection, mastheadFile.GetLocation(), keyFile, siteKeyPassword,
                            MakeActionSiteSubscriptionMaker(connection, keyFile, siteKeyPassword));
    ActionSiteMastheadItem masthead;
    masthead.Load(mastheadFile.GetLocation());
    const ZonedTime now = ZonedTime::FromInstant(GetCurrentInstant(), 0);
    DatabaseConnectionPropagationDataProvider provider(connection, now);
    ActionSiteInitializer task(FileLocation(ProgramDirectory() + "/Default Mastheads"));
    const MastheadOperator user = FindOperator(masthead, operatorName);
    PropagationSiteCollection sites;
    sites.AddUserSite(user);
    DummyStatusUpdater status;
    PropagationHelper helper(status, siteKeyPassword, masthead, user, credentials, now, std::move(sites), connection);
    helper.Do(task, provider);
}

ManagementRightsPropagationTask::ManagementRightsPropagationTask(const ZonedTime& time, const std::string& operatorName,
                                                                 const std::map<std::string, std::string>& rights,
                                                                 const std::set<ActionID>& earlierActions)
    : creator_(time), earlierActions_(earlierActions) {
    SetManagementRights(creator_, operatorName, rights);
}

ActionID ManagementRightsPropagationTask::Do(PropagationHelper& context) {
    DatabaseConnection& connection = context.GetConnection();
    const Stringy server = QueryReplicationServerURL(connection.GetODBCHandle());
    DeleteActions(connection, earlierActions_, context.GetStatus(), MakeDownloadMirrorNotifier(server.GetText()));
    return static_cast<ActionID>(creator_.Do(context));
}
