#pragma once
// A benchmark's body that fails is skipped with its reason, so the other benchmarks still run.
#include "AnsiString.h"
#include "Exceptions.h"

#include <benchmark/benchmark.h>

#include <exception>

template <typename F> void Guarded(benchmark::State& state, F body)
{
    try {
        body();
    } catch (const Exception& e) {
        state.SkipWithError(AnsiToUtf8(e.Message()).c_str());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
