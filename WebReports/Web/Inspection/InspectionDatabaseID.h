#pragma once
// An inspector's database number as the stores' signed database ID.

#include <cstdint>

namespace inspection_ids {

inline std::int32_t AsDatabaseID(std::uint32_t database) { return static_cast<std::int32_t>(database); }

}  // namespace inspection_ids
