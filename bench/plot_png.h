#ifndef VEX_BENCH_PLOT_PNG_H_
#define VEX_BENCH_PLOT_PNG_H_

#include <string>
#include <vector>

namespace vex::bench {

// One measured size of the replay.
struct CostPoint {
  double users;
  double nanosecondsPerLine;
};

// Draws the replay's cost per line against the number of users (log scale)
// with two reference lines, the limit of 1.5 times the smallest size's cost
// and the floor (cutting lines and reading codes only), and writes it as a
// PNG file. No library: the image is stored uncompressed in its deflate
// stream. Returns false when the file cannot be written.
bool WriteCostPerLinePlot(const std::string& path,
                          const std::vector<CostPoint>& replay,
                          double floorNanosecondsPerLine, double limitRatio);

}  // namespace vex::bench

#endif  // VEX_BENCH_PLOT_PNG_H_
