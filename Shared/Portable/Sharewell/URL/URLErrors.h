#pragma once
// Errors of the URL parser, builder and resolver. Every one carries its text
// and derives from InvalidURLInfoUse, so a caller that only wants to know
// "this text is no usable URL" catches that one class.

#include "Sharewell/Base/Exceptions.h"

class InvalidURLInfoUse : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// A getter asked for a part the URL does not have.
class NoSchemeError : public InvalidURLInfoUse {
public:
    NoSchemeError();
};

class NoAuthorityError : public InvalidURLInfoUse {
public:
    NoAuthorityError();
};

class NoUserInfoError : public InvalidURLInfoUse {
public:
    NoUserInfoError();
};

class NoHostError : public InvalidURLInfoUse {
public:
    NoHostError();
};

class NoPortError : public InvalidURLInfoUse {
public:
    NoPortError();
};

class NoPathError : public InvalidURLInfoUse {
public:
    NoPathError();
};

class NoQueryError : public InvalidURLInfoUse {
public:
    NoQueryError();
};

class NoFragmentError : public InvalidURLInfoUse {
public:
    NoFragmentError();
};

// The port text holds a non-digit or does not fit a signed 32-bit number.
class InvalidPortNumber : public InvalidURLInfoUse {
public:
    InvalidPortNumber();
};

// Resolution against a base without a scheme.
class NeedAbsolute : public InvalidURLInfoUse {
public:
    NeedAbsolute();
};

// Resolution against a base with neither authority nor absolute path.
class OpaqueError : public InvalidURLInfoUse {
public:
    OpaqueError();
};
