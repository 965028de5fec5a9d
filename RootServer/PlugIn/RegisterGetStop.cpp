#include "RootServer/PlugIn/RegisterGetStop.h"

#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"

bool RegisterGetStop::IsStopRequested() { return request_.IsAborted(); }

bool RegisterGetStop::ShouldStop() { return request_.IsAborted(); }
