/*
 * Turns a notification raised on this server into the arguments of the request handlers and picks
 * the handler by computer id, giving the loopback address as the sender.
 */
#include "RootServer/ClientRegister/LocalNotifications.h"

#include "RootServer/ClientRegister/ClientNotifications.h"

std::uint32_t SendLocalClientNotification(const LocalClientNotification& notification) {
    // The shared pointer is held for the whole call, because the reference below points into what
    // it owns.
    const std::shared_ptr<const ClientRegisterConfiguration> current = CurrentClientRegisterConfiguration();
    const ClientRegisterConfiguration& configuration = *current;
    ClientRegistrationList& list = ClientRegistrationList::The();
    NotificationArguments arguments;
    arguments.typeName = notification.command;
    arguments.argument = notification.argument.value_or(0);
    // Presence travels separately from the value, so a many-version argument of 0 still differs
    // from none.
    arguments.hasArgument1MV = notification.argument1MV.has_value();
    arguments.argument1MV = notification.argument1MV.value_or(0);
    arguments.argument2 = notification.argument2.value_or(0);
    if (notification.computerID == 0)
        return HandleNotifyAllClients(configuration, list, arguments, 0, "", kLoopbackAddress, true,
                                      configuration.ThisServerID);
    HandleNotifyClient(configuration, list, arguments, notification.computerID, "", kLoopbackAddress);
    return 1;
}
