// A replica of the platform's single-precision exponential, step for step,
// so that the vector kernel gives the very bits of expf. The platform picks
// one of two builds of the same steps: with fused multiply-adds, or with
// every operation rounded on its own.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace engine::exp_replica {

// 2^(i/32) as the bits of the nearest double, less i << 47.
inline constexpr uint64_t kTable[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f,
    0x3fef9301d0125b51, 0x3fef72b83c7d517b, 0x3fef54873168b9aa,
    0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715,
    0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
    0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74,
    0x3feea11473eb0187, 0x3feea589994cce13, 0x3feeace5422aa0db,
    0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
    0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c,
    0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};

inline constexpr double kInvLn2N = 0x1.71547652b82fep+5;  // 32 / ln 2
inline constexpr double kShift = 0x1.8p52;
inline constexpr double kC0 = 0x1.c6af84b912394p-20;
inline constexpr double kC1 = 0x1.ebfce50fac4f3p-13;
inline constexpr double kC2 = 0x1.62e42ff0c52d6p-6;

inline constexpr float kOverflowAbove = 0x1.62e42ep6f;
inline constexpr float kUnderflowBelow = -0x1.9fe368p6f;

// Two inputs on which the fused and the plain build differ.
inline constexpr float kTellingInputs[2] = {0x1.04845ep+5f, -0x1.f8cbb2p+5f};

template <bool Fused>
inline double mul_add(double a, double b, double c) {
  if constexpr (Fused) {
    return std::fma(a, b, c);
  } else {
    return a * b + c;
  }
}

template <bool Fused>
inline float expf_replica(float x) {
  // Special inputs first.
  if (x == -INFINITY) return 0.0f;
  if (std::isnan(x) || x == INFINITY) return x + x;
  if (x > kOverflowAbove) return INFINITY;
  if (x < kUnderflowBelow) return 0.0f;
  double xd = x;
  double kd = mul_add<Fused>(kInvLn2N, xd, kShift);
  uint64_t ki = std::bit_cast<uint64_t>(kd);
  kd -= kShift;
  double r = mul_add<Fused>(kInvLn2N, xd, -kd);
  double s = std::bit_cast<double>(kTable[ki % 32] + (ki << 47));
  double z = mul_add<Fused>(kC0, r, kC1);
  double r2 = r * r;
  double y = mul_add<Fused>(kC2, r, 1.0);
  y = mul_add<Fused>(z, r2, y);
  y = y * s;
  return static_cast<float>(y);
}

}  // namespace engine::exp_replica
