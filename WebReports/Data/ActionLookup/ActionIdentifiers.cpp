/*
 * Resolves an action's textual identifier to a cursor, and reduces that lookup to a yes or no.
 */
#include "WebReports/Data/ActionLookup/ActionIdentifiers.h"

#include <cstdint>
#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"

WebReportsDataContext::AllActionHandle FindActionByIdentifier(WebReportsDataContext& context,
                                                              std::string_view identifier) {
    // An empty text never reaches the parser, so it gives a default handle instead of an
    // exception.
    if (identifier.empty()) return WebReportsDataContext::AllActionHandle();
    std::string databaseName;
    std::uint32_t number = 0;
    ParseObjectIdentifier(identifier, databaseName, number);
    return context.FindActionInDatabase(context.GetDatabaseID(databaseName), number);
}

// The catch covers the lookup as well as the parsing: a DebuggableException from either gives
// false.
bool IsActionOpenToUser(WebReportsDataContext& context, std::string_view identifier) {
    try {
        return !FindActionByIdentifier(context, identifier).AtEnd();
    } catch (const DebuggableException&) {
        // Not the form of an action's identifier: it names no action.
        return false;
    }
}
