// The publisher's output read back the way gathering servers read it: the
// masthead verified under the publisher's root as an enterprise site's, the
// signed list verified with the root server's own check of a site's list
// and naming each file with its size and SHA-1, the full-site bundle
// unpacked to the same files; and the inputs a gather could not take are
// refused with nothing published.

#include "Tools/SitePublisher/SitePublisher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "RootServer/FileSets/ApplyFileSets.h"
#include "RootServer/FileSets/ApplyFileSetsInternal.h"
#include "RootServer/Gather/SiteGatherJob.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/OpenSSL/TestPKI.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/ProgramRun.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Sharewell/Trust/STDFileList.h"
#include "Windows/Certificates/PrivateKeyFiles.h"

namespace {

// Fixture with a temporary folder, a generated certificate hierarchy and a site ready to publish.
// A test fills the input folder with Write, calls the publisher, and looks under Output for what
// came of it.
class SitePublisherTest : public ::testing::Test {
protected:
    // The gather URL given to the hierarchy has to stay equal to baseURL + "/sites/" + name as set
    // below, because the first test expects the published masthead to carry exactly this URL.
    SitePublisherTest() : pki_(TestHierarchy::Make("Content", "http://127.0.0.1:52382/sites/DemoContent")) {
        // The site's certificate goes first and the authority's after it. The root is left out of
        // the chain: whoever verifies must already hold it as an anchor.
        signer_.certificates.Push(pki_.site.certificate.Get());
        signer_.certificates.Push(pki_.authority.certificate.Get());
        // A duplicate, so that pki_ keeps its own key; the program test still writes that one to a
        // file.
        signer_.key = pki_.site.key.Duplicate();
        site_.name = "DemoContent";
        site_.baseURL = "http://127.0.0.1:52382";
        site_.organization = "Demo Content";
        site_.input = FileLocation(folder_.Path() + "/input");
        site_.output = FileLocation(folder_.Path() + "/output");
        // The input folder alone is made here. The output folder is left to the publisher, so a
        // test can take its absence as proof that nothing was written.
        std::filesystem::create_directories(site_.input.GetSystemPath());
    }

    // Binary mode keeps "\r\n" and the byte count as given, which the size and SHA-1 checks rely
    // on. The temporary stream closes at the end of the statement, so the file is complete when
    // the publisher reads it.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(site_.input.GetSystemPath() + "/" + name, std::ios::binary) << text;
    }
    std::string Output(const std::string& relative) const { return site_.output.GetSystemPath() + "/" + relative; }

    test_support::TemporaryFolder folder_;
    TestHierarchy pki_;
    SiteSigner signer_;
    SitePublication site_;
};

TEST_F(SitePublisherTest, TheMastheadListAndBundleVerifyAndNameEveryFile) {
    // Both names contain a space, and the second file, at 70000 bytes, is larger than 64 KiB.
    const std::map<std::string, std::string> files = {{"Patchel 1.pxf", "Subject: one\r\nX-Patchel-ID: 1\r\n"},
                                                      {"Task 5.pxf", std::string(70000, 't')}};
    for (const auto& [name, text] : files) Write(name, text);
    // The second round publishes the same files into the same output folder, so version 2 has to
    // replace the masthead and list of version 1 and add a folder of its own.
    for (const std::uint32_t version : {1u, 2u}) {
        site_.version = version;
        ASSERT_EQ(PublishSiteVersion(site_, signer_), files.size());

        MastheadTrustAnchors anchors;
        anchors.AddAnchor(MastheadKindEnterprise, pki_.root.certificate.Get());
        MastheadItem masthead;
        masthead.Load(FileLocation(Output("DemoContent.epxm")), MastheadKindEnterprise, anchors);
        EXPECT_EQ(masthead.GetSiteName(), "DemoContent");
        EXPECT_EQ(masthead.GetGatherURL(), "http://127.0.0.1:52382/sites/DemoContent");

        // VerifySiteListing is passed no anchors, so the root also goes into the process-wide
        // instance. Nothing here takes it out again.
        MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindEnterprise, pki_.root.certificate.Get());
        STDFileList list(FileListEntries::AllFiles);
        VerifySiteListing(FileLocation(Output("sites/DemoContent")), masthead.GetGatherURL(), masthead, list);
        EXPECT_EQ(list.GetVersion(), version);
        // Version 2 gives "sites/DemoContent_2", while the current list stays at
        // "sites/DemoContent", the path of the gather URL.
        const std::string folder = "sites/DemoContent_" + std::to_string(version);
        EXPECT_EQ(list.GetFullSiteURL(), "http://127.0.0.1:52382/" + folder + "/__fullsite");
        EXPECT_EQ(list.GetFullSiteURLSize(), std::filesystem::file_size(Output(folder + "/__fullsite")));
        // The version's folder keeps its own copy of the list, byte for byte the one at the gather
        // URL.
        EXPECT_EQ(ReadFileToString(FileLocation(Output(folder + "/__sdirlist"))),
                  ReadFileToString(FileLocation(Output("sites/DemoContent"))));
        // An equal count together with a hit for each name below means that nothing else is
        // listed, the publisher's own __fullsite and __sdirlist included.
        ASSERT_EQ(list.GetEntryCount(), files.size());
        for (const auto& [name, text] : files) {
            const STDFileListEntry* entry = list.FindEntry(ConstData(name));
            ASSERT_NE(entry, nullptr) << name;
            EXPECT_EQ(entry->size, text.size());
            EXPECT_EQ(entry->sha1.ToHex(), ComputeHash(ConstData(text), GetSHA1Digest()).ToHex());
            // The space in the name stays unescaped: ".../sites/DemoContent_1/Patchel 1.pxf".
            EXPECT_EQ(entry->url, "http://127.0.0.1:52382/" + folder + "/" + name);
        }

        // A folder per version, so files unpacked in round one cannot satisfy the checks of round
        // two.
        const std::string unpacked = folder_.Path() + "/unpacked" + std::to_string(version);
        std::filesystem::create_directories(unpacked);
        // The callback turns a member's name into the list of places to write it to, here a single
        // one.
        const auto written = UnpackCheckedFileSetMembers(
            FileLocation(Output(folder + "/__fullsite")),
            [&](const std::string& name) { return std::vector<FileLocation>{FileLocation(unpacked + "/" + name)}; });
        ASSERT_EQ(written.size(), files.size());
        for (const auto& [name, text] : files) EXPECT_EQ(ReadFileToString(FileLocation(unpacked + "/" + name)), text);
    }
}

TEST_F(SitePublisherTest, RefusesInputsAGatherCannotTake) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    // The first case prepares nothing and so leaves the folder empty. The last uses the name the
    // publisher gives its own bundle, which an input file would collide with.
    const Case cases[] = {
        {"an empty folder", [] {}},
        {"a folder inside", [&] { std::filesystem::create_directories(site_.input.GetSystemPath() + "/sub"); }},
        {"a name beginning with a dot", [&] { Write(".hidden", "x"); }},
        {"a bookkeeping name", [&] { Write("__fullsite", "x"); }},
    };
    for (const Case& test : cases) {
        // The input starts afresh for each case, but the output is not cleared: anything published
        // by one case would fail the later ones too.
        std::filesystem::remove_all(site_.input.GetSystemPath());
        std::filesystem::create_directories(site_.input.GetSystemPath());
        test.prepare();
        EXPECT_THROW(PublishSiteVersion(site_, signer_), ExceptionPL) << test.what;
        EXPECT_FALSE(std::filesystem::exists(Output("sites/DemoContent"))) << test.what;
        EXPECT_FALSE(std::filesystem::exists(Output("DemoContent.epxm"))) << test.what;
    }
}

// The program as a publisher runs it: a site name that is no single file
// name, or a masthead value with a line break, is refused before anything
// is written, inside the output folder or beside it.
TEST_F(SitePublisherTest, TheProgramRefusesNamesOutsideItsFolderAndHeaderLines) {
    // The input is valid, so a refusal below can come from the name or the organization alone.
    Write("Patchel 1.pxf", "Subject: one\r\nX-Patchel-ID: 1\r\n");
    const std::string chain = folder_.Path() + "/chain.pem";
    std::ofstream(chain) << CertificateToPEM(pki_.site.certificate.Get())
                         << CertificateToPEM(pki_.authority.certificate.Get());
    const std::string key = folder_.Path() + "/site.key";
    const std::string password = folder_.Path() + "/password";
    WritePrivateKeyFile(pki_.site.key.Get(), FileLocation(key), ConstData(std::string("secret")));
    std::ofstream(password) << "secret\n";
    std::filesystem::permissions(password, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Two levels down, so that an escaping name still lands inside the temporary folder. With
    // "../../escaped" the masthead would be folder_/escaped.epxm, and the list, starting from
    // output/sites, would be deep/escaped.
    const std::string output = folder_.Path() + "/deep/output";
    const auto publish = [&](const std::string& name, const std::string& organization) {
        return test_support::RunProgram({VNTPUBLISHSITE_PATH, "--name", name, "--organization", organization, "--url",
                                         "http://127.0.0.1:52382", "--input", site_.input.GetSystemPath(), "--output",
                                         output, "--certificate", chain, "--key", key, "--key-password-file",
                                         password});
    };

    struct Case {
        const char* name;
        const char* organization;
        const char* refusal;
    };
    // The first six have a bad name and a good organization, the last two the reverse. Text after
    // the line break would stand in the masthead as a header line of its own, whether the break is
    // "\r\n" or a bare "\n".
    const Case refused[] = {
        {"../../escaped", "Org", "cannot be a file name"},
        {"../escaped", "Org", "cannot be a file name"},
        {"sub/site", "Org", "cannot be a file name"},
        {".hidden", "Org", "cannot be a file name"},
        {"back\\slash", "Org", "cannot be a file name"},
        {"line\nbreak", "Org", "cannot be a file name"},
        {"Good", "Org\r\nX-Patchel-Site-Gather-URL: http://elsewhere.example/sites/x", "line break"},
        {"Good", "Org\nX-Patchel-Site-Name: other", "line break"},
    };
    for (const Case& test : refused) {
        const test_support::ProgramRun run = publish(test.name, test.organization);
        EXPECT_NE(run.status, 0) << test.name;
        EXPECT_NE(run.err.find(test.refusal), std::string::npos) << test.name << ": " << run.err;
        EXPECT_NE(run.err.find("Nothing was published."), std::string::npos) << test.name << ": " << run.err;
        for (const std::string& place : {folder_.Path() + "/escaped", folder_.Path() + "/escaped.epxm",
                                         folder_.Path() + "/deep/escaped", folder_.Path() + "/deep/escaped.epxm"}) {
            EXPECT_FALSE(std::filesystem::exists(place)) << test.name << ": " << place;
        }
        // Not even the output folder may exist, so the refusal has to come before the folder is
        // created.
        EXPECT_FALSE(std::filesystem::exists(output)) << test.name;
    }

    // The control: the same input, key and password file with good values do publish, as version 1
    // since no version is passed.
    const test_support::ProgramRun good = publish("Good", "Good Org");
    ASSERT_EQ(good.status, 0) << good.err;
    EXPECT_TRUE(std::filesystem::exists(output + "/Good.epxm"));
    EXPECT_TRUE(std::filesystem::exists(output + "/sites/Good_1/__fullsite"));
}

}  // namespace
