#pragma once
// A root server below a parent makes no computer ids of its own: ids it made
// would collide with those its parent and the parent's other relays make
// (24 random bits and the same ThisServerID), and two computers under one
// id mix their reports in the parent's database. It passes each agent's
// registration on to its parent's client register as the agent sent it,
// with the User-Agent of a relay, its own computer id as ParentID (unless
// the agent names a parent) and the agent's address (x-vnt-relayed-for, the
// address a relay below named when the agent came through one). The parent
// makes the id, checks it, bounds and limits it, and lists the agent under
// this relay; the relay answers the agent with the parent's word and lists
// the agent under the id the parent gave, so that its notifications reach
// the agent from here. An id the parent does not know (one this relay made
// before) is taken as it is.
//
// Each relay marks what it passes on with a random mark of its own, and a
// registration that comes back to it with its mark (relays whose parents
// lead back to one of them, or a relay that names itself) is refused at once.
//
// When the parent cannot be asked (it does not answer, or not as a client
// register does), the agent is told so and to try again later, and nothing
// is stored: it never gets an id its parent did not make. What the agent
// held here before stays, so its notifications still reach it.

#include <string>

#include "RootServer/ClientRegister/RegistrationHandling.h"
#include "Sharewell/Base/Exceptions.h"

// The parent could not be asked, or gave no registration reply; the agent's
// reply says so.
class ParentRegistrationUnavailable : public ExceptionPL {
public:
    ParentRegistrationUnavailable(const std::string& parentURL, const std::string& reason);
};

// A registration this relay passed on before came back to it: the parents
// of the relays lead back to this one.
class RegistrationCameBack : public ExceptionPL {
public:
    explicit RegistrationCameBack(const std::string& parentURL);
};

// The parent refused the registration with an error (its words).
class ParentRefusedRegistration : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

void RegisterThroughParent(const RegistrationCall& call, const ClientRegisterConfiguration& configuration,
                           ClientRegistrationList& list, const RegistrationFacts& facts, const std::string& parentURL);
