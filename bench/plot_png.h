#ifndef VEX_BENCH_PLOT_PNG_H_
#define VEX_BENCH_PLOT_PNG_H_

#include <string>
#include <vector>

namespace vex::bench {

// One measured size: x the size (users, names), y the cost.
struct PlotPoint {
  double x;
  double y;
};

// One chart: a measured series against a size on a log scale, the limit
// that the targets set (a multiple of the smallest size's cost) and, where
// there is one, a floor under the series.
struct PlotPanel {
  std::string title;
  std::string xTitle;
  std::string yTitle;
  std::string seriesName;
  std::vector<PlotPoint> points;
  double limitRatio = 0;
  std::string floorName;  // empty: no floor
  double floor = 0;
};

// Draws the panels one under the other and writes them as a PNG file. No
// library: the image is stored uncompressed in its deflate stream. Returns
// false when there is nothing to draw or the file cannot be written.
bool WritePlot(const std::string& path, const std::vector<PlotPanel>& panels);

}  // namespace vex::bench

#endif  // VEX_BENCH_PLOT_PNG_H_
