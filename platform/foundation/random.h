#pragma once

#include <cstdint>

namespace platform {

// The uniform 32-bit random source. Seeded from the system by default; tests may seed it to
// make a sequence repeatable. Safe to call from any thread.
uint32_t random32();
void seedRandom(uint64_t seed);

}  // namespace platform
