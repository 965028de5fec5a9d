#include <gtest/gtest.h>

#include <filesystem>

#include "AdminTool/ActionCreators/ActionSiteSetup.h"
#include "AdminTool/ActionCreators/SiteSubscriber.h"
#include "AdminTool/Masthead/MastheadWriterInternal.h"
#include "AdminTool/Propagation/DeploymentTestSupport.h"
#include "AdminTool/Propagation/PublishingRootServer.h"
#include "Database/Queries/Objects/SiteObjectReads.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Signing/SMIMESigning.h"

namespace {

using deployment_test::DeploymentTest;
using deployment_test::kSiteKeyPassword;
using deployment_test::PublishingRootServer;
using deployment_test::ReadText;
using deployment_test::WriteText;

class InitializeActionSiteTest : public DeploymentTest {
protected:
    InitializeActionSiteTest() {
        parameters_.serverPort = server_.Port();
        createActionSiteRoot_ = false;
    }

    void SetUp() override {
        DeploymentTest::SetUp();
        server_.Publish(mastheadFile_, pki_->Root().certificate.Get());
        MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindEnterprise, pki_->Root().certificate.Get());
        defaultMastheads_ = ProgramDirectory() + "/Default Mastheads";
        std::filesystem::create_directories(defaultMastheads_);
        credentials_ = std::make_unique<SimpleCredentialSet>(
            FileLocation(siteKeyFile_), FileLocation(siteCertificateFile_), FileLocation(siteCertificateFile_));
    }

    // A content site's masthead in the default folder, signed by the site key
    // (trusted) or by a key of its own (not).
    void AddDefaultMasthead(const std::string& name, bool trusted) {
        std::string document = MakeMastheadDocument(parameters_, {}, site_.certificate.Get());
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"X-Patchel-Site-Name: actionsite", "X-Patchel-Site-Name: " + name},
              {"vngather.exe/actionsite", "vngather.exe/" + name}}) {
            const std::size_t at = document.find(from);
            ASSERT_NE(at, std::string::npos);
            document.replace(at, from.size(), to);
        }
        const CommandLinePKI::Identity stranger = pki_->MakeCertificate("stranger-" + name, "/CN=Stranger", nullptr, 99,
                                                                        {"basicConstraints = critical,CA:TRUE"});
        const AutoEVPKey strangerKey = deployment_test::KeyOf(stranger);
        const AutoX509Stack issuers = pki_->Stack({&pki_->Authority()});
        SMIMESigner signer;
        signer.certificate = trusted ? site_.certificate.Get() : stranger.certificate.Get();
        signer.key = trusted ? siteKey_.Get() : strangerKey.Get();
        signer.extraCertificates = trusted ? &issuers : nullptr;
        signer.digest = GetSigningDigest();
        SignLinesToFile(ConstData(document), FileLocation(defaultMastheads_ + "/" + name + ".epxm"), signer, nullptr);
    }

    void Initialize(const std::string& operatorName) {
        InitializeActionSite(*connection_, operatorName, ConstData(kSiteKeyPassword), *credentials_);
    }

    std::map<std::string, DatabaseObject> ObjectsByName() {
        std::map<std::string, DatabaseObject> objects;
        for (std::uint32_t id = 0; id < 200; ++id) {
            try {
                const DatabaseObject object = LoadObject(*connection_, kActionSiteName, id, false);
                // Site files (the revocation files a propagation writes) aside.
                if (object.ContentType != kContentTypeFile || object.ID == 0) objects.emplace(object.Name, object);
            } catch (const std::exception&) {}
        }
        return objects;
    }

    PublishingRootServer server_;
    std::string defaultMastheads_;
    std::unique_ptr<SimpleCredentialSet> credentials_;
};

TEST_F(InitializeActionSiteTest, ANewSiteGetsItsFirstContentAndIsPropagated) {
    AddDefaultMasthead("support", true);
    AddDefaultMasthead("unsigned", false);
    ASSERT_FALSE(ActionSiteExists(*connection_));
    Initialize("ADMIN");

    ASSERT_TRUE(ActionSiteExists(*connection_));
    const std::map<std::string, DatabaseObject> objects = ObjectsByName();
    ASSERT_EQ(objects.count("Heartbeat Analysis"), 1u);
    ASSERT_EQ(objects.count("Universal Properties"), 1u);
    const DatabaseObject& heartbeat = objects.at("Heartbeat Analysis");
    EXPECT_EQ(heartbeat.GetFieldText("Delay"), "00:15:00");
    EXPECT_LT(heartbeat.ID, objects.at("Universal Properties").ID);
    std::uint32_t previous = objects.at("Universal Properties").ID;
    for (const char* name : {"Computer Name", "OS", "Distance to VNT Relay", "VNT Relay Service Installed",
                             "Relay Name of Client", "VNT Root Server", "User Name", "Subnet Address"}) {
        ASSERT_EQ(objects.count(name), 1u) << name;
        EXPECT_GT(objects.at(name).ID, previous) << name << " in number order";
        previous = objects.at(name).ID;
    }
    EXPECT_EQ(objects.at("OS").GetFieldText("IsReserved"), "Yes");
    EXPECT_EQ(objects.at("RAM").GetFieldText("IsDefault"), "Yes");
    EXPECT_EQ(objects.size(), 2u + 2u + 18u + 7u) << "site, trash, two analyses and 25 properties";

    // The default site with an authorised signature is subscribed; the other
    // one is skipped.
    SiteRecordMap sites;
    GetSites(*connection_, sites, false);
    std::set<std::string> names;
    for (const auto& entry : sites) names.insert(entry.second.UndecoratedName);
    EXPECT_EQ(names.count("support"), 1u);
    EXPECT_EQ(names.count("unsigned"), 0u);
    // The action site's own subscription is signed by the site.
    const auto actionSite = sites.find(static_cast<SiteID>(masthead_.GetSiteID()));
    ASSERT_NE(actionSite, sites.end());
    const std::string subscription = pki_->Path("subscription.smime");
    WriteText(subscription, actionSite->second.SubscribeSMIME);
    std::string output;
    EXPECT_EQ(RunProgram({"openssl", "smime", "-verify", "-purpose", "any", "-in", subscription, "-CAfile",
                          pki_->Root().certificatePath, "-out", subscription + ".txt"},
                         output),
              0)
        << output;
    EXPECT_NE(ReadText(subscription + ".txt").find("subscribe ActionSite.apxm"), std::string::npos);

    // The first version is served, with the heartbeat analysis in it.
    EXPECT_EQ(ReadText(server_.Served(1, "Analysis " + std::to_string(heartbeat.ID) + ".pxf")),
              SMIMEFields(heartbeat).GetSignedText());
    EXPECT_TRUE(std::filesystem::exists(server_.Served(1, "Subscription for support.pxf")));
    EXPECT_TRUE(std::filesystem::exists(server_.Served(1, "Universal Properties.pxf")));

    // A second run changes nothing and sends nothing.
    Initialize("admin");
    EXPECT_EQ(ObjectsByName().size(), objects.size());
    EXPECT_FALSE(std::filesystem::exists(server_.Served(2, "__sdirlist")));
}

TEST_F(InitializeActionSiteTest, AnUnlistedOperatorRunsAsTheEmptyEntry) {
    // No default folder at all: the site is made all the same.
    std::filesystem::remove_all(defaultMastheads_);
    Initialize("nobody");
    const std::map<std::string, DatabaseObject> objects = ObjectsByName();
    ASSERT_EQ(objects.count("Heartbeat Analysis"), 1u);
    EXPECT_EQ(objects.at("Heartbeat Analysis").GetFieldText("Issuer"), "");
    EXPECT_EQ(objects.at("OS").GetFieldText("IsOperatorSite"), "");
    EXPECT_TRUE(std::filesystem::exists(server_.Served(1, "__sdirlist")));
}

TEST_F(InitializeActionSiteTest, AWrongPasswordWritesNothing) {
    EXPECT_THROW(InitializeActionSite(*connection_, "admin", ConstData("wrong"), *credentials_), ExceptionPL);
    EXPECT_FALSE(ActionSiteExists(*connection_));
}

}  // namespace
