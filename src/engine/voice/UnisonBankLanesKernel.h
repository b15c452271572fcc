// The held unison banks' sample (UnisonBankLaneState). This file is compiled once per instruction
// set, each time inside its own namespace (HALMO_UNISON_KERNEL_NAMESPACE) and with everything it
// includes already seen under the library's own flags: UnisonBankLanes.cpp,
// UnisonBankLanesAvx2.cpp and UnisonBankLanesAvx512.cpp include it, nothing else does. Eight
// voices to a group in vectors the compiler splits into the set's registers. Each lane takes the
// steps of the one-voice advance (advancePhases and easePulseWidth in UnisonBank.cpp) with the
// same double and float operations in the same order, and no lane's bits depend on the lanes
// beside it. Keep the two in step.

#include "engine/lanes/EngineMath.h"
#include "engine/voice/UnisonBankLanes.h"

#include <cstdint>

#ifndef HALMO_UNISON_KERNEL_NAMESPACE
 #error "define HALMO_UNISON_KERNEL_NAMESPACE before including the unison bank kernel"
#endif

namespace engine::HALMO_UNISON_KERNEL_NAMESPACE
{
namespace
{
constexpr int groupLanes = 8;
using D8 = double __attribute__ ((vector_size (8 * sizeof (double))));
using L8 = std::int64_t __attribute__ ((vector_size (8 * sizeof (std::int64_t))));
using F8 = float __attribute__ ((vector_size (8 * sizeof (float))));
static_assert (maxUnisonBankLanes % groupLanes == 0);
} // namespace

bool advanceUnisonBankLanes (UnisonBankLaneState& s, const UnisonBankCallValues& call, int laneCount) noexcept
{
    const D8 cycle = D8 {} + twoPi;
    L8 beyond = {};

    for (int first = 0; first < laneCount; first += groupLanes)
    {
        for (int bank = 0; bank < SynthVoice::numBanks; ++bank)
        {
            if (! call.sounds[(size_t) bank])
                continue;
            for (int j = 0; j < call.copies; ++j)
            {
                auto& phase = *reinterpret_cast<D8*> (s.phase[bank][j] + first);
                const auto& step = *reinterpret_cast<const D8*> (s.increment[bank][j] + first);
                // wrapPhase's first subtraction, then its test for what is still beyond; a cast
                // between vectors of one size keeps the bits.
                D8 moved = phase + step;
                moved = moved - (D8) ((moved >= cycle) & (L8) cycle);
                beyond |= moved >= cycle;
                phase = moved;
            }
        }

        if (call.pulseEases > 0)
        {
            auto& width = *reinterpret_cast<F8*> (s.pulseWidth + first);
            for (int k = 0; k < call.pulseEases; ++k)
                width += (call.pulseTarget - width) * 0.0025f;
        }
    }

    std::int64_t any = 0;
    for (int l = 0; l < groupLanes; ++l)
        any |= beyond[l];
    return any != 0;
}
} // namespace engine::HALMO_UNISON_KERNEL_NAMESPACE
