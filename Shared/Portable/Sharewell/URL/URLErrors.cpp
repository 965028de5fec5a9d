/*
 * Gives each URL error its fixed message, handed through InvalidURLInfoUse to ExceptionPL.
 * Throwing code therefore passes no arguments, and a handler tells the cases apart by class, not
 * by text.
 */
#include "Sharewell/URL/URLErrors.h"

NoSchemeError::NoSchemeError() : InvalidURLInfoUse("URLInfo: Attempt to use missing Scheme.") {}
NoAuthorityError::NoAuthorityError() : InvalidURLInfoUse("URLInfo: Attempt to use missing Authority.") {}
NoUserInfoError::NoUserInfoError() : InvalidURLInfoUse("URLInfo: Attempt to use missing UserInfo.") {}
NoHostError::NoHostError() : InvalidURLInfoUse("URLInfo: Attempt to use missing Host.") {}
NoPortError::NoPortError() : InvalidURLInfoUse("URLInfo: Attempt to use missing Port.") {}
NoPathError::NoPathError() : InvalidURLInfoUse("URLInfo: Attempt to use missing Path.") {}
NoQueryError::NoQueryError() : InvalidURLInfoUse("URLInfo: Attempt to use missing Query.") {}
NoFragmentError::NoFragmentError() : InvalidURLInfoUse("URLInfo: Attempt to use missing Fragment.") {}
// Thrown by URLInfo::GetPort for a port text that is present but no usable number; a missing port
// gives NoPortError before any digit is read.
InvalidPortNumber::InvalidPortNumber() : InvalidURLInfoUse("URLInfo: Invalid port number.") {}
NeedAbsolute::NeedAbsolute() : InvalidURLInfoUse("URLInfo: Attempt to add/subtract to/from a non-absolute URL.") {}
OpaqueError::OpaqueError() : InvalidURLInfoUse("URLInfo: Attempt to add/subtract to/from an opaque URL.") {}
