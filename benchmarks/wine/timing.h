// A small timing harness for the Wine benchmarks. A figure is a ratio to its
// floor, taken in paired rounds: in each round the figure and its floor run
// the same number of times, one right after the other (which goes first
// alternates), and the round's ratio is their times' ratio. The median of the
// rounds' ratios is the figure, with the lowest and highest beside it: what
// disturbs the machine during a round disturbs both sides of that round.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

inline double Seconds() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / frequency;
}

struct Spread {
  double median = 0, min = 0, max = 0;
  double figure = 0, floor = 0;  // the medians of each side's own times, per call, in seconds
};

inline double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The rounds of one figure and its floor: Round runs `figure` and `floor`
// `calls` times each (their own loops, so that a body may run a batch), one
// right after the other, the first alternating from round to round.
class PairedRounds {
 public:
  template <typename Figure, typename Floor>
  void Round(long calls, Figure figure, Floor floor) {
    double took[2];
    for (int side = 0; side < 2; ++side) {
      const bool figureSide = (side + static_cast<int>(ratios.size())) % 2 == 0;
      const double start = Seconds();
      if (figureSide)
        for (long n = 0; n < calls; ++n) figure();
      else
        for (long n = 0; n < calls; ++n) floor();
      took[figureSide ? 0 : 1] = Seconds() - start;
    }
    ratios.push_back(took[0] / took[1]);
    figures.push_back(took[0] / static_cast<double>(calls));
    floors.push_back(took[1] / static_cast<double>(calls));
  }

  // The median of the rounds' ratios, their lowest and highest.
  Spread Result() const {
    Spread s;
    if (ratios.empty()) return s;
    s.median = MedianOf(ratios);
    s.min = *std::min_element(ratios.begin(), ratios.end());
    s.max = *std::max_element(ratios.begin(), ratios.end());
    s.figure = MedianOf(figures);
    s.floor = MedianOf(floors);
    return s;
  }

 private:
  std::vector<double> ratios, figures, floors;
};

// `rounds` rounds of one figure beside its floor, one after another.
template <typename Figure, typename Floor>
Spread PairedRatio(int rounds, long calls, Figure figure, Floor floor) {
  PairedRounds paired;
  for (int round = 0; round < rounds; ++round) paired.Round(calls, figure, floor);
  return paired.Result();
}

// One line a person reads, then one `tools/bench` collects: the figure, its
// spread and its goal (`<=` a ratio at most, `>=` at least).
inline void Goal(const char* figure, const char* unit, double scale, const Spread& s, const char* relation,
                 double target) {
  const bool met = relation[0] == '<' ? s.median <= target : s.median >= target;
  std::printf("%-46s %9.2f %-2s %9.2f %-2s  ratio %5.2f [%5.2f .. %5.2f]  goal %s %.2f: %s\n", figure, s.figure * scale,
              unit, s.floor * scale, unit, s.median, s.min, s.max, relation, target, met ? "met" : "NOT MET");
  std::printf("GOAL|%s|%.4f|%.4f|%.4f|%s|%.2f|%.4g|%.4g|%s\n", figure, s.median, s.min, s.max, relation, target,
              s.figure * scale, s.floor * scale, unit);
}

}  // namespace bench
