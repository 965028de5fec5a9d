/*
 * Checks the forwarding secret on a real file system and the request signatures against a given
 * clock. The first two tests change modes, links and owners on the disk and see whether the secret
 * is still handed out, so each begins with its own TemporaryInstallationRoot. The third signs with
 * a given secret, time and nonce and puts a table of requests to one verifier in order, since that
 * verifier remembers the nonces between calls. It ends with the calls that read the secret and the
 * clock themselves.
 */
#include "RootServer/DownloadTransfer/ForwardingCredentialsInternal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace {

std::string Folder() { return DataDirectory() + "/GatherService"; }
std::string SecretFile() { return Folder() + "/forwarding-secret"; }

// Uses lstat, so a link would report itself and not its target. The mask keeps the set-id and
// sticky bits, so comparing with 0700 also shows that none of them is set. If lstat fails, the
// expectation is recorded and the result is 0.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// 64 hexadecimal digits, the length of 32 bytes written out as the secret file holds them.
const std::string kSecret(64, 'a');
const std::string kNonce = "0123456789abcdef0123456789abcdef";

}  // namespace

TEST(ForwardingCredentials, TheSecretIsMadeOnceAndOnlyForTheAccount) {
    TemporaryInstallationRoot root;
    // Programs that need it at once all go on with the one that got the name.
    std::vector<std::string> secrets(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so no lock is needed. The vector has its full size
    // beforehand, because growing it would leave the threads with dangling references.
    for (std::string& secret : secrets) threads.emplace_back([&secret] { secret = ReadForwardingSecret(); });
    for (std::thread& thread : threads) thread.join();
    // The set drops equal strings, so eight results that agree leave one entry.
    EXPECT_EQ(std::set<std::string>(secrets.begin(), secrets.end()).size(), 1u);
    EXPECT_EQ(secrets[0].size(), 64u);
    EXPECT_EQ(ReadForwardingSecret(), secrets[0]);
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    EXPECT_EQ(ModeOf(SecretFile()), 0600u);
    // Nothing but the secret is left in the folder.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Folder())) ++entries;
    EXPECT_EQ(entries, 1u);

    // A folder opened to others is closed again; a secret opened to others
    // may have been read and is refused, not repaired.
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    EXPECT_EQ(ReadForwardingSecret(), secrets[0]);
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    ASSERT_EQ(::chmod(SecretFile().c_str(), 0640), 0);
    try {
        ReadForwardingSecret();
        FAIL() << "a secret open to the group must be refused";
    } catch (const ForwardingSecretError& error) {
        EXPECT_NE(std::string(error.GetMessage()).find("is open to other accounts (mode 0640)"), std::string::npos)
            << error.GetMessage();
    }
    // The refusal left the mode as it was: a quiet change back to 0600 would hide that the group
    // could read the secret.
    EXPECT_EQ(ModeOf(SecretFile()), 0640u);

    // Removed, a new one is made.
    std::filesystem::remove(SecretFile());
    const std::string renewed = ReadForwardingSecret();
    EXPECT_NE(renewed, secrets[0]);
}

TEST(ForwardingCredentials, LinksStrangeFilesAndOtherAccountsAreRefused) {
    TemporaryInstallationRoot root;
    // Made by hand, because the link below must stand in the folder's place before any call
    // creates a real folder there.
    std::filesystem::create_directories(DataDirectory());
    const std::string elsewhere = root.Path() + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    // Mode 0700 and the same owner, so that being a link is the only thing left to refuse.
    std::filesystem::permissions(elsewhere, std::filesystem::perms::owner_all);

    // The folder is a link to one the account also owns.
    std::filesystem::create_directory_symlink(elsewhere, Folder());
    EXPECT_THROW(ForwardingServiceFolder(), ForwardingSecretError);
    EXPECT_THROW(ReadForwardingSecret(), ForwardingSecretError);
    // Removes the link alone; the directory it points to is used again below.
    std::filesystem::remove(Folder());

    // The secret is a link to a file of the right mode, or holds no secret.
    ASSERT_NO_THROW(ForwardingServiceFolder());
    const std::string target = elsewhere + "/secret";
    std::ofstream(target) << kSecret << "\n";
    // Set explicitly, since the mode of a new file depends on the umask and a wider one would be
    // refused for another reason than the link.
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(target, SecretFile());
    EXPECT_THROW(ReadForwardingSecret(), ForwardingSecretError);
    std::filesystem::remove(SecretFile());
    { std::ofstream(SecretFile()) << "not a secret\n"; }
    // Again 0600, so that the content is what gets refused.
    std::filesystem::permissions(SecretFile(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_THROW(ReadForwardingSecret(), ForwardingSecretError);
    std::filesystem::remove(SecretFile());

    // Another account's file, which that account could have written.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another account needs root";
    // A valid secret is made first, so that the change of owner is the only difference when it is
    // read again.
    ASSERT_EQ(ReadForwardingSecret().size(), 64u);
    ASSERT_EQ(::chown(SecretFile().c_str(), 65534, 65534), 0);
    EXPECT_THROW(ReadForwardingSecret(), ForwardingSecretError);
    // The file goes back to root, so the last check has only the folder's owner to object to.
    ASSERT_EQ(::chown(SecretFile().c_str(), 0, 0), 0);
    ASSERT_EQ(::chown(Folder().c_str(), 65534, 65534), 0);
    EXPECT_THROW(ForwardingServiceFolder(), ForwardingSecretError);
}

TEST(ForwardingCredentials, OnlyTheSignedRequestIsTakenAndOnlyOnce) {
    const std::int64_t now = 1700000000;
    const std::string signedNow =
        MakeForwardingAuthorization(kSecret, now, kNonce, "ForwardGet.exe", "HttpGet", "http://a/b");
    struct Case {
        const char* what;
        std::string authorization;
        const char* plugIn;
        const char* type;
        const char* url;
        const char* reason;  // nullptr: taken
    };
    // Each row passes its own nonce, so that a refusal for reuse cannot stand in for the reason
    // the row expects.
    const auto at = [](std::int64_t time, const char* nonce) {
        return MakeForwardingAuthorization(kSecret, time, nonce, "ForwardGet.exe", "HttpGet", "http://a/b");
    };
    // Changes only the last 64 characters, the hexadecimal HMAC-SHA256, and leaves the version,
    // time and nonce alone. The text must have at least 64 characters, or the start index wraps
    // around.
    const auto upper = [](std::string text) {
        for (std::size_t i = text.size() - 64; i < text.size(); ++i)
            text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        return text;
    };
    // With 120 seconds, the times 1699999880 and 1700000120 are still taken, while 1699999879 and
    // 1700000121 are refused.
    const std::int64_t window = kForwardingSignatureWindowSeconds;
    // The order counts: the second row is a repeat only because the first was taken. The row cut
    // to 100 characters keeps 47 up to the signature and 53 of its 64 digits.
    const Case cases[] = {
        {"signed now", signedNow, "ForwardGet.exe", "HttpGet", "http://a/b", nullptr},
        {"the same again", signedNow, "ForwardGet.exe", "HttpGet", "http://a/b", "was used before"},
        {"another URL", at(now, "10000000000000000000000000000000"), "ForwardGet.exe", "HttpGet", "http://a/c",
         "does not match"},
        {"another type", at(now, "20000000000000000000000000000000"), "ForwardGet.exe", "HttpUrlMonGet", "http://a/b",
         "does not match"},
        {"another plug-in", at(now, "30000000000000000000000000000000"), "ForwardGetPost.exe", "HttpGet", "http://a/b",
         "does not match"},
        {"another secret",
         MakeForwardingAuthorization(std::string(64, 'b'), now, "40000000000000000000000000000000", "ForwardGet.exe",
                                     "HttpGet", "http://a/b"),
         "ForwardGet.exe", "HttpGet", "http://a/b", "does not match"},
        {"at the window's start", at(now - window, "50000000000000000000000000000000"), "ForwardGet.exe", "HttpGet",
         "http://a/b", nullptr},
        {"before it", at(now - window - 1, "60000000000000000000000000000000"), "ForwardGet.exe", "HttpGet",
         "http://a/b", "of another time"},
        {"at its end", at(now + window, "70000000000000000000000000000000"), "ForwardGet.exe", "HttpGet", "http://a/b",
         nullptr},
        {"after it", at(now + window + 1, "80000000000000000000000000000000"), "ForwardGet.exe", "HttpGet",
         "http://a/b", "of another time"},
        {"the secret itself", kSecret, "ForwardGet.exe", "HttpGet", "http://a/b", "malformed"},
        {"a field too many", signedNow + " x", "ForwardGet.exe", "HttpGet", "http://a/b", "malformed"},
        {"another version", "v2" + signedNow.substr(2), "ForwardGet.exe", "HttpGet", "http://a/b", "malformed"},
        {"capital hex", upper(at(now, "90000000000000000000000000000000")), "ForwardGet.exe", "HttpGet", "http://a/b",
         "malformed"},
        {"cut short", at(now, "a0000000000000000000000000000000").substr(0, 100), "ForwardGet.exe", "HttpGet",
         "http://a/b", "malformed"},
        {"a negative time", "v1 -5 " + kNonce + " " + std::string(64, '0'), "ForwardGet.exe", "HttpGet", "http://a/b",
         "malformed"},
    };
    ForwardingRequestVerifier verifier;
    for (const Case& c : cases) {
        try {
            // The clock stays at now for the whole table, so only the signed times move against
            // the window.
            verifier.Verify(c.authorization, c.plugIn, c.type, c.url, kSecret, now);
            EXPECT_EQ(c.reason, nullptr) << c.what << " was taken";
        } catch (const ForwardingRequestRefused& refused) {
            // Must stop the test here, because a null reason may not be passed to find below.
            ASSERT_NE(c.reason, nullptr) << c.what << ": " << refused.GetMessage();
            EXPECT_NE(std::string(refused.GetMessage()).find(c.reason), std::string::npos)
                << c.what << ": " << refused.GetMessage();
        }
    }
    // Once its window has passed, a nonce is forgotten; its signature is then
    // refused for its time.
    try {
        // The signature is now 121 seconds old, one past the window.
        verifier.Verify(signedNow, "ForwardGet.exe", "HttpGet", "http://a/b", kSecret, now + window + 1);
        FAIL();
    } catch (const ForwardingRequestRefused& refused) {
        EXPECT_NE(std::string(refused.GetMessage()).find("of another time"), std::string::npos);
    }
    // Needed only from here on: the calls above were given their secret, while the following ones
    // use the file under the data directory.
    TemporaryInstallationRoot root;
    EXPECT_THROW(verifier.Verify("", "ForwardGet.exe", "HttpGet", "http://a/b"), ForwardingRequestRefused);
    // Signer and verifier each get the secret for themselves, so this passes only if both arrive
    // at the same one and build the signed text alike.
    EXPECT_NO_THROW(verifier.Verify(SignForwardingRequest("ForwardGet.exe", "HttpGet", "http://a/b"), "ForwardGet.exe",
                                    "HttpGet", "http://a/b"));
}
