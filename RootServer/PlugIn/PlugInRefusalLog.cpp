#include "RootServer/PlugIn/PlugInRefusalLog.h"

#include <exception>
#include <typeinfo>

PlugInRefusalLog& PlugInRefusalLog::Instance() {
    static PlugInRefusalLog log;
    return log;
}

std::string RefusalReasonOfCurrentException() {
    try {
        throw;
    } catch (const std::exception& error) {
        return typeid(error).name();
    } catch (...) {
        return "an exception of no standard type";
    }
}
