// The centring rule's arithmetic: halving toward zero, clamping to the
// limiting area, and the low edges kept in the area for a window too large.
#include "app/winkit/centre_rule.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

struct CCentreCase {
  const char* name;
  CBox area;
  CBox target;
  int width;
  int height;
  COrigin expected;
};

void ExpectCases(const CCentreCase* cases, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const CCentreCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const COrigin at = CentredOrigin(c.area, c.target, c.width, c.height);
    EXPECT_EQ(at.x, c.expected.x);
    EXPECT_EQ(at.y, c.expected.y);
  }
}

// ---- Centring within the area ----------------------------------------------

const CCentreCase kCentred[] = {
    {"on the work area itself", {0, 0, 1024, 738}, {0, 0, 1024, 738}, 400, 200, {312, 269}},
    {"odd sizes: each half drops its fraction",
     {0, 0, 1024, 768},
     {0, 0, 1024, 768},
     401,
     201,
     {312, 284}},
    {"odd target: its middle rounds down", {0, 0, 1000, 1000}, {0, 0, 101, 101}, 10, 10, {45, 45}},
    {"negative target: its middle rounds toward zero, not down",
     {-2000, -2000, 2000, 2000},
     {-101, -101, 0, 0},
     10,
     10,
     {-55, -55}},
    {"on an owner window away from the edges",
     {0, 0, 1024, 768},
     {100, 100, 500, 300},
     200,
     100,
     {200, 150}},
};

TEST(CentreRule, CentresOnTheTarget) { ExpectCases(kCentred, std::size(kCentred)); }

// ---- Clamping to the area ---------------------------------------------------

const CCentreCase kClamped[] = {
    {"past the left and top edges", {0, 0, 1000, 1000}, {0, 0, 100, 100}, 300, 300, {0, 0}},
    {"past the right and bottom edges",
     {0, 0, 1000, 1000},
     {900, 900, 1000, 1000},
     300,
     300,
     {700, 700}},
    {"a work area below a task bar at the top",
     {0, 30, 1024, 768},
     {0, 30, 1024, 100},
     200,
     200,
     {412, 30}},
    {"larger than the work area: left and top edges on the area's",
     {0, 0, 100, 100},
     {0, 0, 100, 100},
     150,
     160,
     {0, 0}},
};

TEST(CentreRule, KeepsTheWindowInsideTheArea) { ExpectCases(kClamped, std::size(kClamped)); }

// ---- Former bugs ------------------------------------------------------------

const CCentreCase kFormerBugs[] = {
    // Centred at exactly the left edge, the right-edge clamp then pushed the
    // window one pixel out of the area.
    {"one pixel larger than the area moved off its left and top edges",
     {0, 0, 100, 100},
     {0, 0, 100, 100},
     101,
     101,
     {0, 0}},
    // The right-edge clamp alone put the title bar above the screen.
    {"larger than the area, centred on a window near the far corner",
     {0, 0, 1000, 800},
     {900, 700, 1000, 800},
     1200,
     900,
     {0, 0}},
};

TEST(CentreRule, FormerBugs) { ExpectCases(kFormerBugs, std::size(kFormerBugs)); }

}  // namespace
