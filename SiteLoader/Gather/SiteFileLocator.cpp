#include "SiteLoader/Gather/SiteFileLocator.h"

#include "Sharewell/Files/FileErrors.h"

FileLocator::~FileLocator() = default;

FileLocation WindowsFileLocator::Locate(ConstData name) const {
    if (!IsAcceptableSiteFileName(name)) throw BadFileNameError();
    return FileLocation::FileLocationJoin(folder_, name);
}
