#pragma once

namespace ostra
{
// Four ring positions held as two registers of two doubles (lanes 0 and 1, then 2 and 3),
// and the slots truncated from them likewise, for the instruction sets `Isa` whose
// registers hold two doubles: the quad forms of its pair operations, half by half.
// `Registers` names the set's PairPositions and PairSlots (a vector type is no template
// argument of its own: the compiler would drop its attributes).
template <class Isa, class Registers>
struct QuadsAsHalves
{
    struct QuadPositions
    {
        typename Registers::PairPositions low, high;
    };

    struct QuadSlots
    {
        typename Registers::PairSlots low, high;
    };

    template <class Wrap>
    static QuadPositions wrapQuad (QuadPositions p, Wrap wrap) noexcept
    {
        return { Isa::wrapPair (p.low, wrap), Isa::wrapPair (p.high, wrap) };
    }

    static QuadPositions passEnd (QuadPositions p, const double* capacity) noexcept
    {
        return { Isa::passEnd (p.low, capacity), Isa::passEnd (p.high, capacity) };
    }

    static QuadPositions passStart (QuadPositions p, const double* negativeCapacity) noexcept
    {
        return { Isa::passStart (p.low, negativeCapacity), Isa::passStart (p.high, negativeCapacity) };
    }

    // The frames at lane `lane`'s slot and the next one: left, right, left, right.
    template <int lane>
    static auto framesOf (const float* frames, QuadSlots slots) noexcept
    {
        return Isa::template framesOfPair<lane % 2> (frames, lane < 2 ? slots.low : slots.high);
    }
};
} // namespace ostra
