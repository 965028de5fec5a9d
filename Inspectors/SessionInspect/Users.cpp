// "vnt user": the console users, what their records say, the computers they
// administer and the actions they issued.

#include <string>

#include "Database/Queries/Computers/UserInfo.h"
#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"
#include "Store/Action/Action.h"

namespace SessionInspect {

namespace {

using string = inspector_string;
using UV = UserValue;

// Source of both the walk over the users and the user set, so the two draw on the same list of the
// host.
ObjectSet<UserObject> AllUsers(DatastoreInspectorContext& context) {
    return MakeObjectSet<UserSetTraits>(*context.GetAllUsers());
}

// Like the other evaluators here, it fills the slot the caller provides and returns that same
// pointer.
UV* CurrentConsoleUser(UV* out) {
    DatastoreInspectorContext& context = Context();
    *out = MakeUser(context, context.GetCurrentConsoleUser());
    return out;
}

// The length is counted from c_str(), so a key with a NUL inside yields just the text before it,
// which is also what FingerprintUser feeds. The unnamed void* stands where an index would come;
// this property takes none.
string* Name(string* out, void*, const UV* user) {
    *out = string{user->id.key.c_str(), std::char_traits<char>::length(user->id.key.c_str())};
    return out;
}

bool* MasterFlag(bool* out, void*, const UV* user) {
    *out = user->record->IsMaster();
    return out;
}

bool* CustomContentFlag(bool* out, void*, const UV* user) {
    *out = Context().HasCustomContentRight(user->id);
    return out;
}

moment* CreationTime(moment* out, void*, const UV* user) {
    *out = MomentOf(user->record->GetCreationTime());
    return out;
}

moment* LastLoginTime(moment* out, void*, const UV* user) {
    // A user who has never logged in has no such time, so the property has no value for them. The
    // test has to come before the time is read.
    if (!user->record->HasLoggedIn()) throw NoSuchObject();
    *out = MomentOf(user->record->GetLastLoginTime());
    return out;
}

// The privilege is a template argument because the registration takes a plain function address,
// and each instance is a function of its own with the common signature. A record with privilege 1
// makes PrivilegeFlag<1> true and the instances for 0 and 2 false.
template <std::int32_t Privilege>
bool* PrivilegeFlag(bool* out, void*, const UV* user) {
    *out = user->record->GetUnmanagedAssetPrivilege() == Privilege;
    return out;
}

// The actions of the user's database whose issuer is the user; an action or
// issuer that cannot be made fails the whole set.
ObjectSet<ActionObject> IssuedActions(DatastoreInspectorContext& context, const UV& user) {
    // Identities are collected, not values: the ActionValue made in each round serves to read the
    // issuer and is then dropped.
    std::vector<ActionObject> kept;
    const Handle<ObjectList<ActionID>> actions = context.GetAllActions();
    for (const ActionObject& id : *actions) {
        const ActionValue action = MakeAction(context, id);
        // The issuer is read from the action's S/MIME fields and paired with the action's own
        // database id, which makes it a full user identity that can be compared with the user's.
        const UV issuer =
            MakeUser(context, context.MakeUserObject(id.databaseID, action.record->GetSMIMEFields().GetIssuer()));
        // UserEqual ignores letter case, so an action issued by "Ann" counts for the user "ann" of
        // the same database.
        if (UserEqual(issuer.id, user.id)) kept.push_back(id);
    }
    return MakeObjectSet<ActionSetTraits>(kept);
}

// Asks the host about each computer in turn, by identity alone. No ComputerValue is made here, and
// the number of questions grows with the number of computers.
ObjectSet<ComputerObject> AdministeredComputers(DatastoreInspectorContext& context, const UV& user) {
    std::vector<ComputerObject> kept;
    const Handle<ObjectList<ComputerID>> computers = context.GetAllComputers();
    for (const ComputerObject& computer : *computers)
        if (context.IsAdministrator(user.id, computer)) kept.push_back(computer);
    return MakeObjectSet<ComputerSetTraits>(kept);
}

// The four administrator evaluators below end here. They differ in where the user and the computer
// arrive; this call fixes the order for the host's question, user first.
bool* Administers(bool* out, const UserObject& user, const ComputerObject& computer) {
    *out = Context().IsAdministrator(user, computer);
    return out;
}

// For the form with the user as index and the computer as object: the arguments come as result,
// index, an unused pointer, object.
bool* AdministratorOfComputer(bool* out, const UV* user, void*, const ComputerValue* computer) {
    return Administers(out, user->id, *computer);
}

// Here the computer is the index and the user the object, so they are put back into the shared
// order.
bool* AdministersComputer(bool* out, const ComputerValue* computer, void*, const UV* user) {
    return Administers(out, user->id, *computer);
}

// The positions must match the tuple type registered with this evaluator, {kUser, kComputer},
// since the type named for each cell has to be the one that lies there.
bool* AdministratorOfUserAndComputer(bool* out, const InspectorTupleCell* pair) {
    return Administers(out, TupleItem<UV>(pair, 0).id, TupleItem<ComputerValue>(pair, 1));
}

// The same pair the other way round: cell 0 holds the computer and cell 1 the user.
bool* AdministratorOfComputerAndUser(bool* out, const InspectorTupleCell* pair) {
    return Administers(out, TupleItem<UV>(pair, 1).id, TupleItem<ComputerValue>(pair, 0));
}

bool* UsersEqual(bool* out, const UV* left, const UV* right) {
    *out = UserEqual(left->id, right->id);
    return out;
}

// Letter case counts here, although it does not in equality.
void FingerprintUser(Fingerprinter& fingerprinter, const void* value) {
    // The pointer comes without its type; it must point to a UV, which holds because this function
    // is registered for kUser.
    const UserObject& id = static_cast<const UV*>(value)->id;
    // The database id goes in before the name, so users of the same name in two databases feed
    // different data.
    Feed(fingerprinter, id.databaseID);
    FeedText(fingerprinter, id.key.c_str());
}

using UserWalk = SetWalk<UserSetTraits, &AllUsers>;
using IssuedWalk = SetWalkOf<ActionSetTraits, UV, &IssuedActions>;
using AdministeredWalk = SetWalkOf<ComputerSetTraits, UV, &AdministeredComputers>;

}  // namespace

// In each entry the template arguments give the C++ types and the k constants the inspector types
// of the same result, index and object. Both must agree with the evaluator's signature; kNone
// marks an index or object that is absent.
void RegisterUsers(RegistrationList& list) {
    const char* userAndComputer = TupleTypeName({kUser, kComputer});
    const char* computerAndUser = TupleTypeName({kComputer, kUser});
    using Tuple = InspectorTupleCell;
    list.Type(kUser, sizeof(UV), &DestroyValue<UV>, &FingerprintUser);
    list.Binary<bool, UV, UV>(kBinaryEqual, kUser, kUser, kBoolean, &UsersEqual);
    list.Iterated<UserWalk, UV>("vnt user", "vnt users", kNone, kNone, kUser, &UserWalk::Start, &UserWalk::Next);
    list.Property<ObjectSet<UserObject>>("vnt user set", "vnt user sets", kNone, kNone, kUserSet,
                                         &SetProperty<UserSetTraits, &AllUsers>);
    list.Property<UV>("current console user", "current console users", kNone, kNone, kUser, &CurrentConsoleUser);
    list.Property<string, NoValue, UV>("name", "names", kNone, kUser, kString, &Name);
    list.Property<bool, NoValue, UV>("master flag", "master flags", kNone, kUser, kBoolean, &MasterFlag);
    list.Property<bool, NoValue, UV>("custom content flag", "custom content flags", kNone, kUser, kBoolean,
                                     &CustomContentFlag);
    list.Property<moment, NoValue, UV>("creation time", "creation times", kNone, kUser, kTime, &CreationTime);
    list.Property<moment, NoValue, UV>("last login time", "last login times", kNone, kUser, kTime, &LastLoginTime);
    // These three flags test one stored number against 2, 1 and 0, so at most one of them is true
    // for a user.
    list.Property<bool, NoValue, UV>("unmanagedasset privilege scanpoint flag",
                                     "unmanagedasset privilege scanpoint flags", kNone, kUser, kBoolean,
                                     &PrivilegeFlag<2>);
    list.Property<bool, NoValue, UV>("unmanagedasset privilege showall flag", "unmanagedasset privilege showall flags",
                                     kNone, kUser, kBoolean, &PrivilegeFlag<1>);
    list.Property<bool, NoValue, UV>("unmanagedasset privilege shownone flag",
                                     "unmanagedasset privilege shownone flags", kNone, kUser, kBoolean,
                                     &PrivilegeFlag<0>);
    list.Property<ObjectSet<ActionObject>, NoValue, UV>("issued action set", "issued action sets", kNone, kUser,
                                                        kActionSet,
                                                        &SetPropertyOf<ActionSetTraits, UV, &IssuedActions>);
    list.Iterated<IssuedWalk, ActionValue, NoValue, UV>("issued action", "issued actions", kNone, kUser, kAction,
                                                        &IssuedWalk::Start, &IssuedWalk::Next);
    list.Property<ObjectSet<ComputerObject>, NoValue, UV>(
        "administered computer set", "administered computer sets", kNone, kUser, kComputerSet,
        &SetPropertyOf<ComputerSetTraits, UV, &AdministeredComputers>);
    list.Iterated<AdministeredWalk, ComputerValue, NoValue, UV>("administered computer", "administered computers",
                                                                kNone, kUser, kComputer, &AdministeredWalk::Start,
                                                                &AdministeredWalk::Next);
    // One question in four forms: user as index of a computer, computer as index of a user, and a
    // pair in either order. A new form needs an evaluator that unpacks its arguments for
    // Administers.
    list.Property<bool, UV, ComputerValue>("administrator", "administrators", kUser, kComputer, kBoolean,
                                           &AdministratorOfComputer);
    list.Property<bool, ComputerValue, UV>("administrator", "administrators", kComputer, kUser, kBoolean,
                                           &AdministersComputer);
    list.Property<bool, Tuple>("administrator", "administrators", userAndComputer, kNone, kBoolean,
                               &AdministratorOfUserAndComputer);
    list.Property<bool, Tuple>("administrator", "administrators", computerAndUser, kNone, kBoolean,
                               &AdministratorOfComputerAndUser);
    RegisterObjectSet<UserSetTraits>(list);
}

}  // namespace SessionInspect
