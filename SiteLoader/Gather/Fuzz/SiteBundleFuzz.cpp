// Fuzz target of the bundles the site loader reads from the gather mirror:
// any bytes are read as a diff bundle against an old folder of two files, or
// as a full-site bundle, into an empty folder, with the two versions' file
// lists fixed. Nothing may be written anywhere but into that folder, and
// only plain files there; the old folder must stay unchanged
// (FuzzOutputFolder checks both).

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "Sharewell/FuzzSupport/FuzzInput.h"
#include "Sharewell/FuzzSupport/FuzzOutputFolder.h"
#include "Sharewell/Threads/Interruptor.h"
#include "Sharewell/Trust/STDFileList.h"
#include "SiteLoader/Gather/GatheredFiles.h"
#include "SiteLoader/Gather/SiteFileLocator.h"

namespace {

// A file list of the named files, as the list writer lays it out.
std::string ListText(std::uint32_t version, const std::string& entries) {
    return "MIME-Version: 1.0\r\nContent-Type: multipart/x-directory2; boundary=\"b\"\r\n"
           "Date: Sun, 13 Dec 2026 10:00:00 +0000\r\nVersion: " +
           std::to_string(version) + "\r\n\r\n\r\n" + entries + "--b--\r\n";
}

std::string Entry(const std::string& name, std::size_t size) {
    return "--b\r\n\r\nName: " + name + "\r\nType: FILE\r\nSize: " + std::to_string(size) +
           "\r\nModified: Sat, 12 Dec 2026 09:30:00 +0000\r\n\r\n\r\n";
}

const std::string kFirst = "first file of the old version\n";
const std::string kSecond = "second\nfile\n";

struct SiteScratch {
    FuzzOutputFolder folder{"vnt-fuzz-sitebundle"};
    STDFileList oldList{FileListEntries::AllFiles};
    STDFileList newList{FileListEntries::AllFiles};

    SiteScratch() {
        folder.AddReadOnlyFile("old/first.txt", kFirst);
        folder.AddReadOnlyFile("old/second.bin", kSecond);
        folder.AddReadOnlyFile("old.list",
                               ListText(1, Entry("first.txt", kFirst.size()) + Entry("second.bin", kSecond.size())));
        folder.AddReadOnlyFile("new.list", ListText(2, Entry("first.txt", 40) + Entry("second.bin", kSecond.size()) +
                                                           Entry("third.txt", 2)));
        LoadFileList(folder.BesidePath("old.list"), 0, oldList);
        LoadFileList(folder.BesidePath("new.list"), 0, newList);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SiteScratch scratch;
    FuzzInput input(data, size);
    const bool diff = input.TakeBool();
    scratch.folder.WriteInput(input.TakeRest());
    const WindowsFileLocator oldFiles(scratch.folder.BesidePath("old"));
    const WindowsFileLocator newFiles(scratch.folder.OutputPath());
    try {
        if (diff) {
            ReadDiffBundle(scratch.folder.InputPath(), scratch.oldList, oldFiles, scratch.newList, newFiles);
        } else {
            Interruptor never;
            ReadFullSiteBundle(scratch.folder.InputPath(), scratch.newList, newFiles, never);
        }
    } catch (const std::exception&) {}
    scratch.folder.CheckAndClear();
    return 0;
}
