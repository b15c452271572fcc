#pragma once

// Brackets around a lane kernel's source compiled for a wider instruction set than the library's
// own (x86-64 baseline). Every function defined between the brackets is compiled for the set;
// what was included before them keeps the library's flags, so no inline function of a shared
// header gets a wider copy that the linker could hand to the baseline code. No fused multiply-add:
// the wider forms give the baseline form's bits. GCC takes its target pragmas, clang its attribute
// pragma (it ignores GCC's).
#if defined(__clang__)
 #define HALMO_KERNEL_TARGET_AVX2 _Pragma ("clang attribute push (__attribute__ ((target (\"avx2\"))), apply_to = function)")
 #define HALMO_KERNEL_TARGET_AVX512 \
     _Pragma ("clang attribute push (__attribute__ ((target (\"avx2,avx512f,avx512vl\"))), apply_to = function)")
 #define HALMO_KERNEL_TARGET_END _Pragma ("clang attribute pop")
#else
 #define HALMO_KERNEL_TARGET_AVX2 _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx2\", \"no-fma\")")
 #define HALMO_KERNEL_TARGET_AVX512 _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx2\", \"avx512f\", \"avx512vl\", \"no-fma\")")
 #define HALMO_KERNEL_TARGET_END _Pragma ("GCC pop_options")
#endif
