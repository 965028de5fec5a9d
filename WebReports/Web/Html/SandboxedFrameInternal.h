#pragma once
// What only SandboxedFrame.cpp and its tests use.

#include <string>

// The policy of the document of a frame of someone else's content ('self' is
// the server the page came from, also in the sandbox's origin of its own):
// no script but the frame's height reporter, by its hash.
const std::string& SandboxedDocumentPolicy();
