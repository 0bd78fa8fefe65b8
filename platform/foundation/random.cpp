/*
 * Keeps one Mersenne Twister engine, made on first use and seeded with eight std::random_device
 * words, behind a mutex. random32 draws from it and seedRandom reseeds it, both under that mutex,
 * so draws and reseeds from different threads never interleave.
 */
#include "platform/foundation/random.h"

#include <mutex>
#include <random>

namespace platform {

namespace {

struct RandomSource {
    RandomSource() {
        std::random_device device;
        std::seed_seq sequence{device(), device(), device(), device(),
                               device(), device(), device(), device()};
        engine.seed(sequence);
    }

    std::mutex mutex;
    std::mt19937 engine;
};

RandomSource& source() {
    // Never destroyed: background threads may draw numbers while the process exits.
    static RandomSource* s = new RandomSource;
    return *s;
}

}  // namespace

uint32_t random32() {
    RandomSource& s = source();
    std::lock_guard lock(s.mutex);
    return static_cast<uint32_t>(s.engine());
}

void seedRandom(uint64_t seed) {
    // The seed's low 32 bits come first and the high 32 bits second, so seeds that differ only in
    // the high half still give different sequences.
    std::seed_seq sequence{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
    RandomSource& s = source();
    std::lock_guard lock(s.mutex);
    s.engine.seed(sequence);
}

}  // namespace platform
