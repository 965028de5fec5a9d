#pragma once
// The failures of site gathering. Each is caught by class where an outcome
// is decided: the site gather processing maps them one to one onto the
// outcomes it reports to the gather state.

#include <cstdint>
#include <string>

#include "Sharewell/Base/Exceptions.h"

// A site URL without an id in the site map, or an id without a record.
VNT_DECLARE_EXCEPTION(NoSiteIDMatchesURL, DebuggableException);
// The gather queue holds no request (for the id asked about).
VNT_DECLARE_EXCEPTION(NoSiteGatherRequestsPending, DebuggableException);
// The site map could not give a URL an id.
VNT_DECLARE_EXCEPTION(UnableToGenerateSiteID, DebuggableException);
// The value of an unset requested version was read.
VNT_DECLARE_EXCEPTION(InvalidVersionORCRCUsed, DebuggableException);
// An id that no site URL has.
VNT_DECLARE_EXCEPTION(NoSuchGatherSiteID, DebuggableException);
// A site map file that cannot be read as one.
VNT_DECLARE_EXCEPTION(MalformedMapFile, DebuggableException);
// A gather state file that cannot be read as one.
VNT_DECLARE_EXCEPTION(MalformedFile, DebuggableException);
// A listing names another action-site epoch than the site named as the
// master action site may set.
VNT_DECLARE_EXCEPTION(InvalidActionSiteEpoch, DebuggableException);
// No masthead is known for a site URL.
VNT_DECLARE_EXCEPTION(NoMastheadMatchesURL, DebuggableException);

// A step of a gather failed; the text says which.
class GatherError : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
// The gather's transfers ran past its time limit
// (Download_GatherTimeLimitSeconds); the text names the transfer.
class GatherTimeLimitReached : public GatherError {
public:
    using GatherError::GatherError;
};
// Gathered content failed its SHA-1 or signature checks.
class GatheredInvalidContent : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};
// A download ended because the service is stopping.
VNT_DECLARE_EXCEPTION(GatherCancelled, DebuggableException);
// There is nothing new to gather.
VNT_DECLARE_EXCEPTION(GatherFinishedEarly, DebuggableException);
// The version directory is being prepared by another gather.
VNT_DECLARE_EXCEPTION(GatherFilesInUse, DebuggableException);

// "Attempt to get custom site tag from a non-custom site URL."
class NotACustomSiteURL : public ExceptionPL {
public:
    NotACustomSiteURL();
};

// A failure of the gather commands with its status code, which travels in
// the x-vnt-gather-mirror-status header.
class VNTGatherError : public ExceptionPL {
public:
    VNTGatherError(std::int32_t code, const std::string& message) : ExceptionPL(message), code_(code) {}
    std::int32_t GetCode() const { return code_; }

private:
    std::int32_t code_;
};

// A failure of the gather-mirror control commands with its status code.
class MirrorGatherError : public ExceptionPL {
public:
    MirrorGatherError(std::int32_t code, const std::string& message) : ExceptionPL(message), code_(code) {}
    std::int32_t GetCode() const { return code_; }

private:
    std::int32_t code_;
};
