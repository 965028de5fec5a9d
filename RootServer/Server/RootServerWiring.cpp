#include "RootServer/Server/RootServerProcessObjects.h"

#include "RootServer/Results/PostResultsPlugIn.h"
#include "RootServer/Server/PlugInLogFunctor.h"
#include "RootServer/Server/RootServerHandlers.h"
#include "RootServer/Upload/PostFile.h"

std::unique_ptr<HTTPPlugIn> InstallRootServerHandlers() {
    GetRootServerHandlers().postFile = [](ClientWriter& writer, const char* method, const Stringy& url,
                                          const PlugInLogFunctor& log) { HandlePostFile(writer, method, url, log); };
    return std::make_unique<PostResultsPlugIn>();
}
