// The Win32 error codes that the seam's calls return and the module tests
// for; the Windows side checks each against its header.
#pragma once

namespace dezariz::platform {

inline constexpr long kErrorSuccess = 0;
inline constexpr long kErrorFileNotFound = 2;
inline constexpr long kErrorInvalidHandle = 6;
inline constexpr long kErrorMoreData = 234;

}  // namespace dezariz::platform
