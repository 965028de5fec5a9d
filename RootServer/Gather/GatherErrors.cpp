/*
 * Gives the exception for non-custom site URLs its fixed message.
 */
#include "RootServer/Gather/GatherErrors.h"

NotACustomSiteURL::NotACustomSiteURL() : ExceptionPL("Attempt to get custom site tag from a non-custom site URL.") {}
