#pragma once
// 64-bit number writers of the reply buffer.

#include <cstdint>

#include "Sharewell/Base/BufferWriter.h"
