// The module's one export, through which the host asks its model questions.
#pragma once

#include <cstdint>

extern "C" std::intptr_t OupmFunction(std::int32_t request, std::uint32_t modelId,
                                      std::intptr_t in, void* out);
