// Fuzz target of the file set readers: any bytes are unpacked as a full
// site into an empty folder, or applied as a diff site to an old folder of
// two files. Whatever the members are named, nothing may be written
// anywhere but into the output folder, and only plain files there; the old
// folder's files must stay unchanged (FuzzOutputFolder checks both).

#include <cstddef>
#include <cstdint>
#include <exception>

#include "RootServer/FileSets/ApplyFileSets.h"
#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/FuzzSupport/FuzzOutputFolder.h"
#include "Sharewell/Trust/STDFileList.h"

namespace {

FuzzOutputFolder& Folder() {
    static FuzzOutputFolder folder = [] {
        FuzzOutputFolder made("vnt-fuzz-fileset");
        made.AddReadOnlyFile("old/first.txt", "first file of the old version\n");
        made.AddReadOnlyFile("old/second.bin", "second\nfile\n");
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzOutputFolder& folder = Folder();
    FuzzInput input(data, size);
    const bool diff = input.TakeBool();
    folder.WriteInput(input.TakeRest());
    try {
        if (diff) {
            const STDFileList list;
            ApplyDiffSite(folder.InputPath(), folder.BesidePath("old"), folder.OutputPath(), list);
        } else {
            UnpackFileSet(folder.InputPath(), folder.OutputPath(), ReplacementFile::Flush::Deferred);
        }
    } catch (const std::exception&) {}
    folder.CheckAndClear();
    return 0;
}
