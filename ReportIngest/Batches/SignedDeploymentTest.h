#pragma once
// The fixture of the tests that fill a deployment through the filling
// service's program: a server database (FillTestDatabase) with this suite's
// PKI and masthead and the first actions the console's object writers create,
// signed by the administrator; a folder of the test with the buffer, bad
// documents and the test's own subfolders; and Fill, which hands report files
// to the store fill program (vntstorefill) until the buffer is empty.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "ReportIngest/Batches/FillTestDatabase.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

class SignedDeploymentTest : public FillTestDatabase {
protected:
    static constexpr const char* kDeploymentURL = "http://root.example:52311/cgi-bin/vngather.exe/actionsite";
    static constexpr std::uint32_t kFirstAction = 10;

    // The program that fills, the folder's name, the test's own subfolders
    // and the number of actions made from kFirstAction on.
    SignedDeploymentTest(std::string fillProgram, std::string folderName, std::vector<std::string> subfolders,
                         std::uint32_t actions)
        : fillProgram_(std::move(fillProgram)),
          folderName_(std::move(folderName)),
          subfolders_(std::move(subfolders)),
          actions_(actions) {}

    static void SetUpTestSuite() {
        pki_ = new CommandLinePKI("Deployment", kDeploymentURL);
        MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindActionSite, pki_->Root().certificate.Get());
        masthead_ = new std::string(pki_->MakeMastheadText(kDeploymentURL, {}));
        admin_ = new CommandLinePKI::Identity(pki_->MakeOperator("Admin", "Administrator", 1, "admin"));
    }
    static void TearDownTestSuite() {
        delete admin_;
        delete masthead_;
        delete pki_;
    }

    void SetUp() override {
        FillTestDatabase::SetUp();
        if (HasFatalFailure()) return;
        folder_ = std::make_unique<test_support::TemporaryFolder>(folderName_);
        std::filesystem::create_directory(folder_->Path() + "/buffer");
        std::filesystem::create_directory(folder_->Path() + "/bad");
        for (const std::string& name : subfolders_) std::filesystem::create_directory(folder_->Path() + "/" + name);
        // The filling program finds its database here (never on its command line).
        ::setenv("VNT_FILL_DATABASE", role_->GetDatabase().c_str(), 1);
        ::setenv("VNT_FILL_USER", role_->GetName().c_str(), 1);
        ::setenv("VNT_FILL_PASSWORD", role_->GetPassword().c_str(), 1);
        SetAdminField(*connection_, "Masthead", *masthead_);
        for (std::uint32_t id = kFirstAction; id < kFirstAction + actions_; ++id) AddAction(id);
    }
    void TearDown() override {
        folder_.reset();
        FillTestDatabase::TearDown();
    }

    // An action as the console creates it: signed by the administrator.
    void AddAction(std::uint32_t id) {
        DatabaseObject action(CPropertiesRow(kActionSiteName, id, false, ManyVersion(), 0, ZonedTime(), "", 7,
                                             "Action " + std::to_string(id)));
        action.SetFieldText("Relevance", "true");
        action.SetFieldText("SMIME", ConstData(pki_->Sign("Action " + std::to_string(id) + "\r\n", *admin_)));
        CreateObject(*connection_, action);
    }

    // The reports go as buffer files through the filling service's passes,
    // run by a program of their own, until the buffer is empty.
    void Fill(const std::vector<std::string>& reports) {
        const std::string buffer = folder_->Path() + "/buffer";
        nextFile_ = WritePlainReportFiles(FileLocation(buffer), reports, nextFile_);
        const std::string command = "'" + fillProgram_ + "' '" + buffer + "' '" + folder_->Path() + "/bad'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    static inline CommandLinePKI* pki_ = nullptr;
    static inline std::string* masthead_ = nullptr;
    static inline CommandLinePKI::Identity* admin_ = nullptr;
    std::unique_ptr<test_support::TemporaryFolder> folder_;

private:
    const std::string fillProgram_;
    const std::string folderName_;
    const std::vector<std::string> subfolders_;
    const std::uint32_t actions_;
    std::uint64_t nextFile_ = 1;
};
