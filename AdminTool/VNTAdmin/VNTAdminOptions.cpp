/*
 * Turns a parsed command line into the values the commands work with. The grammar comes first,
 * because it says which words carry a value; the other functions then query the resulting
 * CommandLine by option name. Secrets travel as SecretSource descriptions, and most of them are
 * only read when a later step needs them, while the run options are spread over two objects, the
 * run settings and the console's answers. Values already in those objects act as defaults for many
 * options, so both must be filled before the options are applied. Bad values end in a UsageError,
 * which may come after earlier options have been stored.
 */
#include "AdminTool/VNTAdmin/VNTAdminOptions.h"

#include <unistd.h>

#include "AdminTool/Masthead/MastheadParameters.h"
#include "Sharewell/Base/TextCompare.h"

namespace {

// Keywords of option values match in any letter case, so "Locked" and "locked" are the same
// answer.
bool Same(const std::string& a, const char* b) { return EqualsIgnoringCase(ConstData(a), ConstData(b)); }

// Zero is a valid descriptor, standard input, so absence has to be an empty optional and not a 0.
// The upper bound is 1 << 20, that is 1048576.
std::optional<int> Descriptor(const CommandLine& line, std::string_view name) {
    return line.Number<int>(name, 0, 1 << 20);
}

// Nothing is opened or asked here. File and descriptor may both end up set, and the prompt is
// stored in either case, so the choice among them is left to ReadSecret.
SecretSource SourceOf(const CommandLine& line, std::string_view fileOption, std::string_view descriptorOption,
                      std::string prompt) {
    SecretSource source;
    if (const auto file = line.Get(fileOption)) source.file = FileLocation(*file);
    source.descriptor = Descriptor(line, descriptorOption);
    source.prompt = std::move(prompt);
    return source;
}

// Accepts an interval by name or by number and returns its position in kGatheringIntervalNames.
// That position is the stored value, so reordering the table would change what a given name means.
std::uint32_t GatheringInterval(const std::string& text) {
    for (std::size_t i = 0; i < kGatheringIntervalNames.size(); ++i) {
        if (Same(text, kGatheringIntervalNames[i])) return static_cast<std::uint32_t>(i);
    }
    // The two-character limit and the digits-only test keep std::stoul from overflowing or meeting
    // a sign, and the test for empty text keeps it from throwing. "7" and "07" both give 7; "99"
    // passes here and is turned down by the size check below.
    if (text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos && !text.empty()) {
        const unsigned index = static_cast<unsigned>(std::stoul(text));
        if (index < kGatheringIntervalNames.size()) return index;
    }
    // The names and the range in this sentence are written by hand, so a change to the table needs
    // a change here too.
    throw UsageError("--gathering-interval needs one of \"Fifteen Minutes\" ... \"Two Months\", or 0 to 10");
}

// An option that is absent leaves the parameter as it was, so the defaults of MastheadParameters
// show through. The codes stored here go into the masthead parameters as plain numbers, so they
// must not be renumbered on their own.
void ApplyMastheadOptions(const CommandLine& line, ConsoleAnswers& answers) {
    MastheadParameters& parameters = answers.mastheadParameters;
    // Only the range of a port number is checked at this point: 80 gets through, and it is the
    // masthead run that refuses it.
    parameters.serverPort = line.Number<std::uint32_t>("--port", 0, 65535).value_or(parameters.serverPort);
    if (const auto interval = line.Get("--gathering-interval"))
        parameters.gatheringInterval = GatheringInterval(*interval);
    if (const auto controller = line.Get("--action-lock-controller")) {
        if (Same(*controller, "console")) {
            parameters.actionLockController = 0;
        } else if (Same(*controller, "client")) {
            parameters.actionLockController = 1;
        } else if (Same(*controller, "nobody")) {
            parameters.actionLockController = 2;
        } else {
            throw UsageError("--action-lock-controller needs console, client or nobody");
        }
    }
    // One option sets two fields. The codes do not follow the order of the words: locked is 0, a
    // timed lock is 1 and unlocked is 2. "--initial-action-lock 30" gives code 1 with a
    // lockDuration of 30.
    if (const auto lock = line.Get("--initial-action-lock")) {
        if (Same(*lock, "locked")) {
            parameters.initialActionLock = 0;
        } else if (Same(*lock, "unlocked")) {
            parameters.initialActionLock = 2;
        } else {
            parameters.initialActionLock = 1;
            // Anything that is neither keyword is read again as a number of minutes, so a misspelt
            // keyword also ends up here. The last argument replaces the usual range message with
            // one that names the keywords too.
            parameters.lockDuration =
                line.Number<std::int32_t>("--initial-action-lock", 0, 0x7FFFFFFF,
                                          "--initial-action-lock needs locked, unlocked or a number of minutes")
                    .value_or(5);
        }
    }
    // The URL and its check mark belong together: giving the option counts as ticking the
    // exemption. The URL's form is not examined here.
    if (const auto url = line.Get("--exempt-url")) {
        parameters.exemptionURL = *url;
        answers.exemptionChecked = true;
    }
}

}  // namespace

// An option that takes a value must be in values and one that stands alone in flags, since this is
// what tells the parser whether the next word belongs to the option. Operands are accepted because
// the command itself and names such as the operator in "delete-user jane" come without an option.
CommandLineGrammar VNTAdminGrammar() {
    CommandLineGrammar grammar{
        .values = DatabaseOptions::kValueOptions,
        .flags = {"--administrator", "--owner", "--readable-by-all", "--yes", "--quiet", "--silent", "--resign",
                  "--master", "--custom-content", "--list-in-web-reports", "--create-database", "--replace",
                  "--no-start", "--content-site"},
        .operands = CommandLineGrammar::Operands::Accepted};
    // Appends to the grammar's own copy of the database options, so these stay accepted beside the
    // ones listed here.
    grammar.values.insert(grammar.values.end(), {"--site-certificate",
                                                 "--site-key",
                                                 "--key-password-file",
                                                 "--key-password-fd",
                                                 "--operator",
                                                 "--port",
                                                 "--output",
                                                 "--name",
                                                 "--database-name",
                                                 "--serial",
                                                 "--new-key-password-file",
                                                 "--key-output",
                                                 "--certificate-output",
                                                 "--certificate",
                                                 "--key",
                                                 "--input",
                                                 "--issuer-certificate",
                                                 "--issuer-key",
                                                 "--revocation-store",
                                                 "--masthead",
                                                 "--parent",
                                                 "--root-certificate",
                                                 "--site-url",
                                                 "--custom-site",
                                                 "--description",
                                                 "--gathering-interval",
                                                 "--action-lock-controller",
                                                 "--initial-action-lock",
                                                 "--exempt-url",
                                                 "--new-administrator-password-file",
                                                 "--master-server",
                                                 "--master-database",
                                                 "--master-driver",
                                                 "--master-user",
                                                 "--master-password-file",
                                                 "--master-password-fd",
                                                 "--server-dns",
                                                 "--server-url",
                                                 "--first-administrator",
                                                 "--first-administrator-email",
                                                 "--first-administrator-password-file",
                                                 "--first-administrator-keys",
                                                 "--email",
                                                 "--user-password-file",
                                                 "--user-password-fd",
                                                 "--key-length",
                                                 "--unmanaged-assets",
                                                 "--keys-output",
                                                 "--attach",
                                                 "--script",
                                                 "--relevance",
                                                 "--host",
                                                 "--organization",
                                                 "--days",
                                                 "--db-host",
                                                 "--db-port",
                                                 "--db-user",
                                                 "--db-password-file",
                                                 "--reporting-database",
                                                 "--certificates",
                                                 "--service-account",
                                                 "--service-password-file",
                                                 "--root-port",
                                                 "--reports-port",
                                                 "--gather-port",
                                                 "--refresh-seconds"});
    return grammar;
}

// Shared by RequireKeyPassword and ApplyRunOptions, so both honour the same two options; the
// latter puts its own prompt in place of this one.
SecretSource KeyPasswordSource(const CommandLine& line) {
    return SourceOf(line, "--key-password-file", "--key-password-fd", "Key password: ");
}

// Only a missing password is refused. One that was read but is empty is returned as it is.
std::string RequireKeyPassword(const CommandLine& line) {
    const std::optional<std::string> password = ReadSecret(KeyPasswordSource(line));
    if (!password) throw UsageError("the key's password is needed: --key-password-file FILE or --key-password-fd N");
    return *password;
}

// The secret that is read is dropped: the call is made for the exception it raises on a bad file.
// Without the option nothing is checked.
void CheckDatabasePasswordFile(const CommandLine& line) {
    if (const auto file = line.Get("--password-file")) {
        SecretSource source;
        source.file = FileLocation(*file);
        ReadSecret(source);
    }
}

// Run this after the settings have been filled from the other sources, because several fallbacks
// below read them.
void ApplyRunOptions(const CommandLine& line, AdminRunSettings& settings, ConsoleAnswers& answers) {
    answers.assumeYes = line.Has("--yes");
    answers.quiet = line.Has("--quiet");
    // Descriptor 0 is standard input, so a run with piped or redirected input counts as not
    // interactive.
    answers.interactive = ::isatty(0) != 0;
    // These flags can only switch a setting on. Leaving one out keeps a true that was set earlier,
    // unlike --yes and --quiet above, which overwrite the answer either way.
    if (line.Has("--silent")) settings.silent = true;
    if (line.Has("--resign")) settings.resignInvalidSignatures = true;
    if (line.Has("--list-in-web-reports")) settings.listInWebReports = true;
    if (line.Has("--create-database")) settings.createDatabase = true;

    // The key file is kept in both objects and they must agree: the option sets both, and without
    // it the answer is taken from the settings.
    if (const auto key = line.Get("--site-key")) {
        answers.siteKeyFile = FileLocation(*key);
        settings.sitePrivateKeyFile = FileLocation(*key);
    } else if (!settings.sitePrivateKeyFile.IsEmpty()) {
        answers.siteKeyFile = settings.sitePrivateKeyFile;
    }
    answers.siteKeyPassword = KeyPasswordSource(line);
    answers.siteKeyPassword.prompt = "Site Admin Private Key Password: ";
    // This must follow the assignment of the source, which would otherwise wipe the value. A
    // password from the settings counts only when the options named no source of their own.
    if (!settings.siteKeyPassword.empty() && !answers.siteKeyPassword.IsGiven()) {
        answers.siteKeyPassword.value = settings.siteKeyPassword;
    }
    // The same two-way rule as for the site key file.
    if (const auto masthead = line.Get("--masthead")) {
        answers.mastheadFile = FileLocation(*masthead);
        settings.mastheadLocation = FileLocation(*masthead);
    } else if (!settings.mastheadLocation.IsEmpty()) {
        answers.mastheadFile = settings.mastheadLocation;
    }
    if (const auto certificate = line.Get("--site-certificate"))
        answers.siteCertificateFile = FileLocation(*certificate);
    ApplyMastheadOptions(line, answers);
    if (const auto output = line.Get("--output")) answers.mastheadOutput = FileLocation(*output);
    if (const auto file = line.Get("--new-administrator-password-file")) {
        answers.newAdministratorPassword.file = FileLocation(*file);
    }

    // Unlike the settings below, these answers are overwritten even when the option is absent, and
    // then become empty. The login is always by SQL Server authentication, with the password kept
    // apart in masterPassword.
    answers.master.server = line.Get("--master-server").value_or("");
    answers.master.database = line.Get("--master-database").value_or("");
    answers.master.driver = line.Get("--master-driver").value_or("");
    answers.master.userName = line.Get("--master-user").value_or("");
    answers.master.sqlServerAuthentication = true;
    answers.master.windowsAuthentication = false;
    answers.masterPassword =
        SourceOf(line, "--master-password-file", "--master-password-fd", "Password of the master database's login: ");
    if (const auto dns = line.Get("--server-dns")) settings.databaseDNS = *dns;
    if (const auto url = line.Get("--server-url")) settings.serverURL = *url;

    answers.administratorName = line.Get("--first-administrator").value_or("");
    answers.administratorEmail = line.Get("--first-administrator-email").value_or("");
    if (const auto file = line.Get("--first-administrator-password-file")) {
        answers.administratorPassword.file = FileLocation(*file);
    }
    answers.administratorKeysFolder = FileLocation(line.Get("--first-administrator-keys").value_or(""));

    if (const auto email = line.Get("--email")) settings.operatorEmail = *email;
    const SecretSource userPassword =
        SourceOf(line, "--user-password-file", "--user-password-fd", "Password of the operator: ");
    // This password is read at once, not kept as a source, because the setting holds plain text.
    // The IsGiven test leaves an earlier operatorPassword alone when neither option is there.
    if (userPassword.IsGiven()) settings.operatorPassword = ReadSecret(userPassword).value_or("");
    if (const auto length = line.Number<std::uint32_t>("--key-length", 0, 0xFFFFFFFF)) settings.keyLength = *length;
    if (line.Has("--master")) settings.masterOperator = true;
    if (line.Has("--custom-content")) settings.customContent = true;
    if (const auto assets = line.Get("--unmanaged-assets")) {
        // Two conditions must hold: the shared parameter code accepts the value, and it is one of
        // the three words in any letter case. The first call also stores the value, so it has to
        // stay even though the words are compared here.
        if (!ApplyAdminParameter(settings, "unmanagedAssetPrivilege", *assets) ||
            !(Same(*assets, "All") || Same(*assets, "None") || Same(*assets, "ScanPoint"))) {
            throw UsageError("--unmanaged-assets needs All, None or ScanPoint");
        }
    }
    if (const auto folder = line.Get("--keys-output")) settings.operatorKeysOutputFolder = FileLocation(*folder);
    if (const auto attach = line.Get("--attach")) settings.fileToAttach = *attach;
}
