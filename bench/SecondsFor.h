#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// The seconds one call of `block` takes; its result is kept from being optimised away.
template <typename Block>
double secondsFor (Block&& block)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize (block());
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
