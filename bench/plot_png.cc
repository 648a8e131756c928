/*
 * Draws charts into an in-memory canvas of palette indices and writes it out as a PNG, with its
 * own font, line drawing, checksums and encoder. The panels share one canvas, each in a horizontal
 * band of fixed height, and later strokes cover earlier ones, so the drawing order decides what
 * stays visible. Only when all panels are drawn is the canvas encoded in memory, and only then is
 * the output file opened.
 */
#include "bench/plot_png.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/format.h"

namespace vex::bench {

namespace {

// --- A small indexed-colour canvas --------------------------------------

enum Colour : uint8_t { kWhite, kBlack, kGrid, kBlue, kRed, kGrey };

// Indexed by Colour, and written to the file in this order, so a new colour needs its entry at the
// same position in both.
constexpr uint8_t kPalette[][3] = {
    {255, 255, 255}, {0, 0, 0},     {225, 225, 225},
    {31, 87, 180},   {200, 40, 40}, {120, 120, 120},
};

// Rows of a 5x7 glyph, the high bit of five on the left.
struct Glyph {
  char c;
  uint8_t rows[7];
};

constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},
};

// One byte per pixel, row after row from the top left, white at first. Drawing goes through Set,
// which clips; reading with At does not.
class Canvas {
 public:
  Canvas(int width, int height)
      : width_(width),
        height_(height),
        pixels_(static_cast<size_t>(width) * static_cast<size_t>(height),
                kWhite) {}

  int width() const { return width_; }
  int height() const { return height_; }
  // The caller must keep x and y inside the canvas, as the encoder's loops do.
  uint8_t At(int x, int y) const {
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) +
                   static_cast<size_t>(x)];
  }

  // Pixels outside are dropped, so labels and markers may hang over the edge without writing
  // beyond the vector.
  void Set(int x, int y, uint8_t colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) +
            static_cast<size_t>(x)] = colour;
  }

  // Both corners are included: x0 = 2 and x1 = 4 fill three columns. Reversed corners fill
  // nothing.
  void Fill(int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) Set(x, y, colour);
    }
  }

  // A line `thickness` pixels wide; with `dash` > 0, drawn `dash` pixels on
  // and `dash` off.
  void Line(int x0, int y0, int x1, int y1, uint8_t colour, int thickness,
            int dash = 0) {
    // Bresenham's algorithm in integers. dy is kept negative so that one error term serves every
    // direction. From (0,0) to (4,2) the error starts at 2 and the points are (0,0), (1,1), (2,1),
    // (3,2) and (4,2).
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (int step = 0;; ++step) {
      // With a dash of 8, steps 0 to 7 are drawn and 8 to 15 left out. Testing for zero first
      // avoids a division by zero.
      if (dash == 0 || (step / dash) % 2 == 0) {
        // The brush is a square that grows right and down from the point, so a thick line is not
        // centred on its coordinates.
        Fill(x0, y0, x0 + thickness - 1, y0 + thickness - 1, colour);
      }
      if (x0 == x1 && y0 == y1) break;
      // Taken once, before error changes, so that both tests judge the same position and a step
      // can move diagonally.
      const int twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x0 += sx;
      }
      if (twice <= dx) {
        error += dx;
        y0 += sy;
      }
    }
  }

  // Text in capitals at `scale` pixels per font pixel; lower case is drawn
  // as upper case and characters without a glyph as blanks.
  void Text(int x, int y, const std::string& text, uint8_t colour, int scale) {
    for (char c : text) {
      const char upper = (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
      for (const Glyph& glyph : kFont) {
        if (glyph.c != upper) continue;
        for (int row = 0; row < 7; ++row) {
          for (int column = 0; column < 5; ++column) {
            // Column 0 is bit 4: a row of 0x12, binary 10010, lights columns 0 and 3.
            if ((glyph.rows[row] >> (4 - column)) & 1) {
              Fill(x + column * scale, y + row * scale,
                   x + column * scale + scale - 1, y + row * scale + scale - 1,
                   colour);
            }
          }
        }
      }
      // Five columns and one blank, also for a character without a glyph, so that the text keeps
      // the width TextWidth gives.
      x += 6 * scale;
    }
  }

  // The gap after the last character does not count: three characters at scale 2 take 3 * 12 - 2 =
  // 34 pixels.
  static int TextWidth(const std::string& text, int scale) {
    return static_cast<int>(text.size()) * 6 * scale - scale;
  }

 private:
  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
};

// --- PNG -------------------------------------------------------------------

uint32_t Crc32(const uint8_t* data, size_t length, uint32_t crc = 0) {
  // Built on the first call and kept: the CRC of each byte value, for the bit-reversed polynomial
  // that PNG prescribes.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Inverted here and again on return, so an earlier result can be passed as crc to continue over
  // more data.
  crc = ~crc;
  for (size_t i = 0; i < length; ++i) {
    crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

// The checksum that ends a zlib stream: a sums the bytes from 1, b sums the successive values of
// a. The single byte 97 gives 98 for both, hence 0x00620062.
uint32_t Adler32(const std::vector<uint8_t>& data) {
  uint32_t a = 1;
  uint32_t b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// PNG stores its integers with the high byte first, and so does zlib its checksum.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

void PutChunk(std::vector<uint8_t>& out, const char type[4],
              const std::vector<uint8_t>& data) {
  // The length counts the data alone, while the CRC covers type and data; that is why the two are
  // joined first.
  PutBigEndian(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  PutBigEndian(out, Crc32(typed.data(), typed.size()));
}

// The image as 8-bit palette PNG, its zlib stream made of stored blocks.
std::vector<uint8_t> EncodePng(const Canvas& canvas) {
  std::vector<uint8_t> raw;
  // One byte more than the width per row, for the filter type that leads it.
  raw.reserve(static_cast<size_t>(canvas.height()) *
              static_cast<size_t>(canvas.width() + 1));
  for (int y = 0; y < canvas.height(); ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < canvas.width(); ++x) raw.push_back(canvas.At(x, y));
  }
  // The zlib header: deflate with a 32K window, the second byte making the pair a multiple of 31
  // as the format demands.
  std::vector<uint8_t> zlib = {0x78, 0x01};
  // A stored block's length has 16 bits, so the data is cut at 65,535 bytes. One panel has 500
  // rows of 761 bytes, 380,500 in all: five full blocks and one of 52,825. An empty image still
  // gets its one final block.
  for (size_t at = 0; at < raw.size() || raw.empty();) {
    const size_t length = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + length == raw.size();
    // The low bit marks the final block and the two type bits above it are 0 for stored. The
    // length follows low byte first, then its complement, which decoders check.
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(static_cast<uint8_t>(length));
    zlib.push_back(static_cast<uint8_t>(length >> 8));
    zlib.push_back(static_cast<uint8_t>(~length));
    zlib.push_back(static_cast<uint8_t>(~length >> 8));
    zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
    if (last) break;
  }
  // Computed over the uncompressed rows, filter bytes included, not over the blocks.
  PutBigEndian(zlib, Adler32(raw));

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBigEndian(header, static_cast<uint32_t>(canvas.width()));
  PutBigEndian(header, static_cast<uint32_t>(canvas.height()));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8 bits, palette
  PutChunk(png, "IHDR", header);
  // The palette has to precede the image data in an indexed PNG.
  std::vector<uint8_t> palette;
  for (const auto& rgb : kPalette) palette.insert(palette.end(), rgb, rgb + 3);
  PutChunk(png, "PLTE", palette);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});
  return png;
}

// A round upper end for the y axis and its tick step.
void NiceScale(double maximum, double* top, double* step) {
  // Needs a positive maximum because of the logarithm. For 330 the magnitude is 100; steps of 20,
  // 40 and 50 would need 17, 9 and 7 intervals, so the step becomes 100 and the top 400. The last
  // unit always fits, since the maximum is below ten magnitudes and the step is two.
  const double magnitude = std::pow(10.0, std::floor(std::log10(maximum)));
  for (double unit : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    *step = unit * magnitude / 5;
    *top = std::ceil(maximum / *step) * *step;
    if (*top / *step <= 6) return;
  }
}

std::string UsersLabel(double users) {
  if (users >= 1e6) return Format("%gM", users / 1e6);
  if (users >= 1e3) return Format("%gK", users / 1e3);
  return Format("%g", users);
}

constexpr int kPanelWidth = 760;
constexpr int kPanelHeight = 500;

// Draws `panel` with its top edge at `y0`.
void DrawPanel(Canvas& canvas, int y0, const PlotPanel& panel) {
  // The panel needs at least one point, with positive sizes in ascending order: the x range is
  // taken from the first and last, on a log scale.
  const std::vector<PlotPoint>& points = panel.points;
  const int left = 100;
  const int right = kPanelWidth - 30;
  const int top = y0 + 90;
  const int bottom = y0 + kPanelHeight - 100;

  // The first point sets the limit: a cost of 200 with a ratio of 1.5 puts the line at 300.
  const double limit = points.front().y * panel.limitRatio;
  // Limit and floor count too, so that their lines stay inside the plot even when every
  // measurement is below them.
  double highest = std::max(limit, panel.floor);
  for (const PlotPoint& point : points) highest = std::max(highest, point.y);
  double yTop = 0;
  double yStep = 0;
  NiceScale(highest * 1.1, &yTop, &yStep);
  const double xLow = std::floor(std::log10(points.front().x));
  double xHigh = std::ceil(std::log10(points.back().x));
  // A single size of 1,000 gives 3 for both ends; widening to a whole decade avoids dividing by
  // zero in xAt.
  if (xHigh <= xLow) xHigh = xLow + 1;
  // Equal ratios get equal distances: on an axis from 1K to 1M, 630 pixels wide, 10K lies a third
  // along, at 100 + 210 = 310.
  auto xAt = [&](double x) {
    return left +
           static_cast<int>(std::lround((std::log10(x) - xLow) /
                                        (xHigh - xLow) * (right - left)));
  };
  // Canvas rows count downwards, so larger values are subtracted from the bottom edge.
  auto yAt = [&](double y) {
    return bottom - static_cast<int>(std::lround(y / yTop * (bottom - top)));
  };

  // Grid, axes, tick labels and the axes' titles.
  for (double y = 0; y <= yTop + yStep / 2; y += yStep) {
    // The half step of slack in the loop's bound keeps the topmost line when repeated addition
    // rounds slightly past yTop.
    canvas.Line(left, yAt(y), right, yAt(y), kGrid, 1);
    const std::string label = Format("%g", y);
    // Right-aligned 10 pixels short of the axis, and raised by half the 14-pixel glyph height.
    canvas.Text(left - 10 - Canvas::TextWidth(label, 2), yAt(y) - 7, label,
                kBlack, 2);
  }
  for (double e = xLow; e <= xHigh; e += 1) {
    // One grid line for each power of ten, since e steps through whole exponents.
    const double x = std::pow(10.0, e);
    canvas.Line(xAt(x), top, xAt(x), bottom, kGrid, 1);
    const std::string label = UsersLabel(x);
    canvas.Text(xAt(x) - Canvas::TextWidth(label, 2) / 2, bottom + 10, label,
                kBlack, 2);
  }
  canvas.Line(left, top, left, bottom, kBlack, 2);
  canvas.Line(left, bottom, right, bottom, kBlack, 2);
  canvas.Text(left - 60, top - 26, panel.yTitle, kBlack, 2);
  canvas.Text((left + right - Canvas::TextWidth(panel.xTitle, 2)) / 2,
              bottom + 34, panel.xTitle, kBlack, 2);

  // The reference lines, then the measurements on top.
  canvas.Line(left, yAt(limit), right, yAt(limit), kRed, 2, 8);
  // An empty name hides the floor's line and legend entry, though the floor's value still took
  // part in the scale.
  if (!panel.floorName.empty()) {
    canvas.Line(left, yAt(panel.floor), right, yAt(panel.floor), kGrey, 2, 4);
  }
  // Written as i + 1 so that the unsigned size is never reduced below zero; a single point draws
  // no segment.
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    canvas.Line(xAt(points[i].x), yAt(points[i].y), xAt(points[i + 1].x),
                yAt(points[i + 1].y), kBlue, 3);
  }
  for (const PlotPoint& point : points) {
    const int x = xAt(point.x);
    const int y = yAt(point.y);
    // A 12-pixel square, drawn after the segments so that it covers their joints.
    canvas.Fill(x - 5, y - 5, x + 6, y + 6, kBlue);
    const std::string value = Format("%.0f", point.y);
    canvas.Text(x - Canvas::TextWidth(value, 2) / 2, y - 24, value, kBlue, 2);
  }

  canvas.Text((kPanelWidth - Canvas::TextWidth(panel.title, 3)) / 2, y0 + 20,
              panel.title, kBlack, 3);
  // The legend: a short stretch of each line and what it is.
  int x = left;
  const int legendY = bottom + 62;
  // Each call moves x past what it drew, so the calls' order is the order from left to right: 30
  // pixels of line, a gap of 8, the text, then 30 free.
  auto entry = [&](uint8_t colour, int thickness, int dash,
                   const std::string& text) {
    canvas.Line(x, legendY + 6, x + 30, legendY + 6, colour, thickness, dash);
    canvas.Text(x + 38, legendY, text, colour, 2);
    x += 38 + Canvas::TextWidth(text, 2) + 30;
  };
  entry(kBlue, 3, 0, panel.seriesName);
  entry(kRed, 2, 8,
        Format("limit %.1fx %s", panel.limitRatio,
               UsersLabel(points.front().x).c_str()));
  if (!panel.floorName.empty()) entry(kGrey, 2, 4, panel.floorName);
}

}  // namespace

bool WritePlot(const std::string& path, const std::vector<PlotPanel>& panels) {
  // Checked for all panels before any drawing, because DrawPanel reads the first and last point
  // unconditionally.
  for (const PlotPanel& panel : panels) {
    if (panel.points.empty()) return false;
  }
  if (panels.empty()) return false;
  Canvas canvas(kPanelWidth, kPanelHeight * static_cast<int>(panels.size()));
  for (size_t i = 0; i < panels.size(); ++i) {
    DrawPanel(canvas, kPanelHeight * static_cast<int>(i), panels[i]);
  }
  const std::vector<uint8_t> png = EncodePng(canvas);
  // The deleter closes the file on return, and is not called when fopen gave null.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  return std::fwrite(png.data(), 1, png.size(), file.get()) == png.size();
}

}  // namespace vex::bench
