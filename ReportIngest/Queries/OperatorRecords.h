#pragma once
// Operator records: which operators a computer reports as its administrators,
// and the signed password texts of USERINFO rows.

#include <sql.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ReportIngest/Queries/ComputerRowStatements.h"
#include "ReportIngest/Queries/OperatorLookups.h"
#include "Sharewell/Trust/ManyVersion.h"

// The computer's set becomes the UserIDs of the reported names found in the
// user map (exact comparison); unknown names are dropped, so it may be empty.
void CollectComputerAdministrators(ComputerAdministrators& administrators, const UserIDMap& users,
                                   std::int32_t computerID, const std::vector<std::string>& names);

// True when exactly one live (IsDeleted = 0) USERINFO row has the name;
// ExceptionPL "More than one user with the same name in the USERINFO table,
// violation of primary key" when several have.
bool CountActiveUsersNamed(SQLHDBC connection, const std::string& userName);

// The parsed signed password text.
struct SignedPasswordRecord {
    std::string Username;
    std::string Password;  // hexadecimal text of the password hash
    ManyVersion Version;
    bool IsDeleted = false;
};

// The value after the first occurrence of the key, up to the end of its
// line (without a CR before the LF) or of the text. False when the key is
// absent.
bool ReadSignedPasswordValue(std::string_view text, std::string_view key, std::string& value);

// Reads "Username: ", "Password: ", "ManyVersion: " and "IsDeleted: "; true
// when all four were found.
bool ParseSignedPasswordText(std::string_view text, SignedPasswordRecord& record);

// What the destination's SQL Server-style login of an operator needs after a
// replicated USERINFO row: made, dropped, or dropped and made again.
enum class LoginChangeKind : std::int32_t { Create = 0, Drop = 1, Replace = 2 };

struct LoginChange {
    LoginChangeKind Kind = LoginChangeKind::Create;
    std::string Username;
    std::string Password;  // the password hash bytes (empty for Drop)

    friend bool operator==(const LoginChange&, const LoginChange&) = default;
};

// A USERINFO row the destination applied, whose signed password text
// verified (VerifyOperatorPasswordText).
struct ReplicatedOperatorRow {
    std::string Username;
    bool IsDeleted = false;
    ManyVersion Version;         // the row's ManyVersion column
    bool ExistedBefore = false;  // CountActiveUsersNamed before the row was applied
};

// The login's current password hash, or std::nullopt when it has none.
using LoginPasswordHashReader = std::function<std::optional<std::string>(const std::string& userName)>;

// The longest password hash taken from a signed text: room for a SCRAM
// verifier (Database/Queries/Operators/SCRAMVerifier.h), about 130 bytes.
inline constexpr std::size_t kMaximumPasswordHashBytes = 512;

// The login change a verified row asks for, from the verified content of its
// signed text (never from text outside the signature), or none: none when it
// lacks a key or names another operator, or when the row and the text
// disagree on deletion; "ManyVersions do not match for user: " + name is
// logged to "critical" (and nothing changes) when the versions differ. The
// hash reader is asked only for a live operator that existed before.
std::optional<LoginChange> DecideLoginChange(const ReplicatedOperatorRow& row, std::string_view signedText,
                                             const LoginPasswordHashReader& currentHash);
