#pragma once
// Whether models use the AVX-512 kernels. The release build targets x86-64-v3;
// the wide kernels live in translation units of their own, compiled for
// AVX-512 (F, BW, DQ, VL), and a model picks them once, when it is built.
// Message thread: the switch is read while a model is built, never per sample.
namespace nam::wide_kernels {

// Template tags for kernels compiled once per instruction set: every
// instantiation then has a distinct symbol, so the linker can never keep the
// AVX-512 copy of a function that baseline code calls.
struct Avx2 { };
struct Avx512 { };

// True when the processor runs AVX-512 F, BW, DQ and VL.
bool cpu_supports();
// True when models built now get the wide kernels: the processor has them and
// they are allowed.
bool in_use();
// Tests and benchmarks turn the wide kernels off to run the baseline on the same machine.
void allow(bool allowed);

}  // namespace nam::wide_kernels
