#pragma once
// Small database operations shared by the report path and replication: the
// operator name -> ID table, an admin field written to a file, the checks
// that two databases may replicate into each other, and text helpers.

#include <sql.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Trust/ManyVersion.h"

// Operator user name (compared byte by byte) -> UserID.
using UserIDMap = std::map<std::string, std::int32_t>;

// Replaces the map's contents with every USERINFO row (names as read, at most
// 32 characters); a later row with the same name wins.
void LoadUserIDs(SQLHDBC connection, UserIDMap& users);

// The common major version of the two database servers (the first two
// characters of their version texts, source first). NonDumpableExceptionPL
// "couldn't get DBMS version" or "incompatible DBMS versions"; NotANumeral
// when a version text does not begin with two digits.
std::uint32_t CheckDBMSVersions(SQLHDBC source, SQLHDBC local);

// Returns when both databases' master action sites were created at the same
// instant, or when the local one has none; NoActionSiteFound when the source
// has none; NonDumpableExceptionPL "epochs do not match" otherwise.
void CheckActionSiteEpochs(SQLHDBC source, SQLHDBC local);

// Inside a catch handler: the current exception's text, " - " and the current
// time at offset 0.
std::string DescribeExceptionWithTime();

// Gives every UNMANAGEDASSET_SOURCES row a new row version (values unchanged).
void TouchUnmanagedAssetSources(SQLHDBC connection);

// "name__12" -> ("name", 12); no "__" after the first character -> (text, 0).
// The text after the last "__" must be a decimal numeral of 32 bits
// (NotANumeral, NumeralTooLarge).
std::pair<std::string, std::uint32_t> SplitTrailingNumber(std::string_view decoratedName);

// A version text ("1.2.3") as a ManyVersion.
ManyVersion ParseManyVersionText(ConstData text);
