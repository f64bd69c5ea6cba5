// The pointer's glide under a gamepad: a d-pad tap is one pixel, a lean held speeds up to a
// limit that crosses the screen in about a second, a stick at rest moves nothing, every way
// goes alike, and the fractions of a pixel add up whatever the polling.
#include "presentation/pointer_glide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint64_t kMs = 1000;

struct Moved {
  int x = 0, y = 0;
  std::vector<GlideStep> steps;
};

// Polls every `every` microseconds from `from` up to `to` with controls held.
Moved Hold(PointerGlide& glide, const GlideControls& controls, uint64_t from, uint64_t to,
           uint64_t every = 8 * kMs) {
  Moved moved;
  for (uint64_t now = from; now <= to; now += every) {
    const GlideStep step = glide.Step(controls, now);
    moved.x += step.dx;
    moved.y += step.dy;
    moved.steps.push_back(step);
  }
  return moved;
}

GlideControls Stick(double x, double y) {
  GlideControls controls;
  controls.stickX = x;
  controls.stickY = y;
  return controls;
}

GlideControls Pad(int x, int y) {
  GlideControls controls;
  controls.padX = x;
  controls.padY = y;
  return controls;
}

TEST(PointerGlideTest, ADpadTapMovesExactlyOnePixelEachWayItPoints) {
  const struct {
    int x, y;
  } ways[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  for (const auto& way : ways) {
    for (const uint64_t heldMs : {0, 40, 120, 280}) {
      PointerGlide glide;
      uint64_t now = 1000 * kMs;
      Moved moved = Hold(glide, Pad(way.x, way.y), now, now + heldMs * kMs);
      now += heldMs * kMs + 8 * kMs;
      const Moved after = Hold(glide, {}, now, now + 500 * kMs);
      EXPECT_EQ(moved.x + after.x, way.x) << way.x << "," << way.y << " held " << heldMs;
      EXPECT_EQ(moved.y + after.y, way.y) << way.x << "," << way.y << " held " << heldMs;
      EXPECT_EQ(moved.steps.front(), (GlideStep{way.x, way.y})) << "the pixel comes at once";
    }
  }
  // Taps in a row: a pixel each.
  PointerGlide glide;
  int x = 0;
  for (uint64_t now = 0; now < 10 * 200 * kMs; now += 200 * kMs) {
    x += Hold(glide, Pad(1, 0), now, now + 50 * kMs).x;
    x += Hold(glide, {}, now + 100 * kMs, now + 150 * kMs).x;
  }
  EXPECT_EQ(x, 10);
}

TEST(PointerGlideTest, HeldItSpeedsUpToALimitThatCrossesTheScreenInAboutASecond) {
  for (const GlideControls& held : {Stick(1, 0), Pad(1, 0)}) {
    const bool pad = held.padX != 0;
    PointerGlide glide;
    const Moved moved = Hold(glide, held, 0, 4000 * kMs);
    // Where the pointer is at each poll, 8 ms apart.
    std::vector<int> at;
    int x = 0;
    for (const GlideStep& step : moved.steps) {
      EXPECT_EQ(step.dy, 0);
      at.push_back(x += step.dx);
    }
    const size_t start = pad ? 300 / 8 : 0;  // the d-pad glides after its first pixel's pause
    const auto inTenth = [&](size_t fromMs) {
      return at[start + (fromMs + 100) / 8] - at[start + fromMs / 8];
    };
    EXPECT_LT(inTenth(0) * 3, inTenth(400)) << "it speeds up while held";
    EXPECT_NEAR(inTenth(1600), inTenth(3200), 1) << "up to a limit";
    EXPECT_GT(inTenth(3200), 0);
    const size_t crossed =
        std::find_if(at.begin(), at.end(), [&](int p) { return p - at[start] >= 640; }) -
        at.begin();
    EXPECT_GE((crossed - start) * 8, 750u) << (pad ? "d-pad" : "stick");
    EXPECT_LE((crossed - start) * 8, 1300u) << (pad ? "d-pad" : "stick");
  }
  // A small lean is slow and stays slow: a few pixels a second, to be stopped on the one
  // wanted.
  PointerGlide glide;
  const Moved slow = Hold(glide, Stick(0.3, 0), 0, 3000 * kMs);
  EXPECT_GT(slow.x, 0);
  EXPECT_LT(slow.x, 3 * 30);
  for (const GlideStep& step : slow.steps) EXPECT_LE(std::abs(step.dx), 1);
}

TEST(PointerGlideTest, AStickNearItsMiddleIsAtRest) {
  for (const GlideControls& rest :
       {Stick(0, 0), Stick(0.1, 0), Stick(-0.19, 0), Stick(0, 0.19), Stick(0.13, -0.13)}) {
    PointerGlide glide;
    const Moved moved = Hold(glide, rest, 0, 3000 * kMs);
    EXPECT_EQ(moved.x, 0) << rest.stickX << "," << rest.stickY;
    EXPECT_EQ(moved.y, 0) << rest.stickX << "," << rest.stickY;
    EXPECT_FALSE(glide.Moving());
  }
  // Just past it moves, and back inside stops at once, with nothing carried over.
  PointerGlide glide;
  EXPECT_GT(Hold(glide, Stick(0.25, 0), 0, 3000 * kMs).x, 0);
  EXPECT_TRUE(glide.Moving());
  EXPECT_EQ(Hold(glide, Stick(0.15, 0), 3008 * kMs, 4000 * kMs).x, 0);
  EXPECT_FALSE(glide.Moving());
}

TEST(PointerGlideTest, EveryWayGoesAlikeStepForStep) {
  // Leans that change as a hand's would, and a d-pad hold, mirrored into each quarter.
  struct Held {
    double x, y;
    uint64_t forMs;
  };
  const Held script[] = {
      {0.4, 0.1, 600}, {0.9, 0.3, 400}, {1.0, 0.0, 900}, {0.5, 0.5, 300}, {0.25, 0.0, 700}};
  const int signs[][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  std::vector<GlideStep> first;
  for (const auto& sign : signs) {
    PointerGlide glide;
    std::vector<GlideStep> steps;
    uint64_t now = 0;
    for (const Held& held : script) {
      const Moved moved = Hold(glide, Stick(sign[0] * held.x, sign[1] * held.y), now,
                               now + held.forMs * kMs, 7 * kMs);
      now += held.forMs * kMs + 7 * kMs;
      for (const GlideStep& step : moved.steps) {
        steps.push_back({step.dx * sign[0], step.dy * sign[1]});
      }
    }
    const Moved pad = Hold(glide, Pad(sign[0], sign[1]), now, now + 900 * kMs);
    for (const GlideStep& step : pad.steps) steps.push_back({step.dx * sign[0], step.dy * sign[1]});
    if (first.empty()) {
      first = steps;
      int x = 0;
      for (const GlideStep& step : steps) x += step.dx;
      EXPECT_GT(x, 100) << "the script moves the pointer";
    } else {
      EXPECT_EQ(steps, first) << "signs " << sign[0] << "," << sign[1];
    }
  }
}

TEST(PointerGlideTest, FractionsOfAPixelAreCarriedSoThePollingDoesNotChangeTheDistance) {
  for (const double lean : {0.3, 0.6, 1.0}) {
    int distances[3] = {};
    const uint64_t everies[] = {1 * kMs, 4 * kMs, 16 * kMs};
    for (int i = 0; i < 3; ++i) {
      PointerGlide glide;
      distances[i] = Hold(glide, Stick(0, lean), 0, 2000 * kMs, everies[i]).y;
    }
    EXPECT_GT(distances[0], 0) << lean;
    EXPECT_NEAR(distances[0], distances[1], 2) << lean;
    EXPECT_NEAR(distances[0], distances[2], 2) << lean;
  }
  // A poll that comes late moves no further than a short step would: the pointer never leaps.
  PointerGlide glide;
  Hold(glide, Stick(1, 0), 0, 2000 * kMs);
  EXPECT_LE(glide.Step(Stick(1, 0), 3000 * kMs).dx, 50);
}

}  // namespace
