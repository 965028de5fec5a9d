#include "RootServer/PlugIn/PlugInLogFunctor.h"

#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"

GenericFunctor::~GenericFunctor() = default;

PlugInLogFunctor::PlugInLogFunctor(HTTPPlugInInterface& request, const char* prefix)
    : request_(request), prefix_(prefix ? prefix : "") {}

void PlugInLogFunctor::Log(std::string_view text) const { request_.Log(prefix_.c_str(), std::string(text).c_str()); }
