// The record of one game, read from the game's state as its listener hears of it.
#include "report/game_record.h"

#include <memory>

#include "fire/simulation_clock.h"
#include "machine/graphics.h"
#include "machine/machine_time.h"
#include "machine/video.h"

namespace {

uint32_t ClockMinutes() {
  return static_cast<uint32_t>((game.simDay > 0 ? game.simDay - 1 : 0) * 1440 + game.simHour * 60 +
                               game.simMinute);
}

}  // namespace

std::string UnitName(uint8_t unit) {
  if (unit >= 1 && unit <= kCrewCount) return "CREW " + std::to_string(unit);
  if (unit >= kFirstTanker && unit <= kUnitCount) {
    return "AIR " + std::to_string(unit - kFirstTanker + 1);
  }
  return "WIND";
}

std::string OrderName(OrderKind kind) {
  switch (kind) {
    case OrderKind::GoSector:
      return "GO SECTOR";
    case OrderKind::FireLine:
      return "FIRE LINE";
    case OrderKind::Return:
      return "RETURN";
    case OrderKind::RoadNorth:
      return "ROAD N";
    case OrderKind::RoadSouth:
      return "ROAD S";
    case OrderKind::RoadWest:
      return "ROAD W";
    case OrderKind::RoadEast:
      return "ROAD E";
    case OrderKind::CrewStop:
      return "CREW STOP";
    case OrderKind::Drop:
      return "DROP";
    case OrderKind::WindAuto:
      return "AUTO";
    case OrderKind::WindManual:
      return "MANUAL";
    case OrderKind::WindSpeed:
      return "SPEED";
    case OrderKind::WindDirection:
      return "DIRECTION";
  }
  return "";
}

const char* WindFromName(uint8_t direction) {
  static constexpr const char* kFrom[8] = {"SE", "S", "SW", "W", "NW", "N", "NE", "E"};
  return kFrom[direction & 7];
}

void GameRecord::Begin(const IndexedImage& startScreen) {
  *this = GameRecord{};
  begun_ = true;
  startMinute_ = ClockMinutes();
  startScreen_ = startScreen;
  for (int k = 1; k <= game.markerCount && k <= kMaxFires; ++k) {
    const ScreenPoint start = game.fireStarts[k];
    fireStarts_.push_back(start);
    // When it was lit: the clock the fire has not yet read at GO.
    uint16_t ignitedAt = 0;
    for (int i = 1; i <= kBurningListSize; ++i) {
      const BurningCell& cell = game.burningCells[i];
      if (cell.y == start.y && cell.x == start.x) {
        ignitedAt = cell.ignitedAt;
        break;
      }
    }
    startsIgnitedAt_.push_back(ignitedAt);
  }
  humidity_ = game.humidity;
  proMode_ = game.proMode;
  goMicros_ = MachineMicros();
  rows_.reserve(kMostRows);
  rows_.push_back(Now());
  NoteWind();
}

uint32_t GameRecord::Minute() const {
  const uint32_t now = ClockMinutes();
  return now >= startMinute_ ? now - startMinute_ : 0;
}

MinuteRow GameRecord::Now() const {
  MinuteRow row;
  row.minute = Minute();
  row.acresOnFire = game.acresOnFire;
  row.acresBurned = game.acresBurned;
  row.structuresLost = game.structuresLost;
  row.windSpeed = static_cast<uint8_t>(game.windSpeed);
  row.windDirection = game.windDirection & 7;
  row.autoWind = game.autoWind;
  for (int u = 1; u <= kUnitCount; ++u) row.unitsLost += game.unitLost[u] ? 1 : 0;
  row.linePixels = linePixels_;
  row.retardantPixels = retardantPixels_;
  return row;
}

void GameRecord::NoteRunning(bool running) {
  if (!begun_ || running != paused_) return;
  const uint64_t now = MachineMicros();
  if (running) {
    pausedMicros_ += now - pausedAt_;
  } else {
    pausedAt_ = now;
  }
  paused_ = !running;
}

uint64_t GameRecord::RunningMicros() const {
  const uint64_t end = paused_ ? pausedAt_ : MachineMicros();
  return end - goMicros_ - pausedMicros_;
}

void GameRecord::AddMinute() {
  if (!begun_) return;
  // The first minute is counted at the first pass after GO, whose clock the spread has read;
  // a start placed long before may already have burned out in that pass.
  if (startAges_.empty()) {
    for (const uint16_t ignitedAt : startsIgnitedAt_) {
      startAges_.push_back(ClockUnitsBetween(ignitedAt, game.spreadClock));
    }
  }
  NoteWind();
  const MinuteRow row = Now();
  if (!rows_.empty() && row.minute < rows_.back().minute + minutesPerRow_) return;
  if (rows_.size() == kMostRows) {
    // Keep every second row, the first and the newest included.
    size_t kept = 0;
    for (size_t i = 0; i < rows_.size(); i += 2) rows_[kept++] = rows_[i];
    rows_.resize(kept);
    minutesPerRow_ *= 2;
    if (row.minute < rows_.back().minute + minutesPerRow_) return;
  }
  rows_.push_back(row);
}

void GameRecord::AddOrder(const Order& order) {
  if (!begun_) return;
  if (orders_.size() == kMostOrders) {
    ++ordersNotKept_;
    return;
  }
  orders_.push_back(order);
}

void GameRecord::AddMarks(int pixels, bool retardant) {
  if (!begun_ || pixels <= 0) return;
  (retardant ? retardantPixels_ : linePixels_) += static_cast<uint32_t>(pixels);
}

void GameRecord::NoteWind() {
  const uint8_t speed = static_cast<uint8_t>(game.windSpeed);
  const uint8_t direction = game.windDirection & 7;
  if (!wind_.empty() && wind_.back().speed == speed && wind_.back().direction == direction) return;
  if (wind_.size() == kMostWindChanges) {
    ++windNotKept_;
    return;
  }
  const uint32_t minute = Minute();
  // Two changes within a minute: the fire of that minute blew in the later one.
  if (!wind_.empty() && wind_.back().minute == minute) {
    wind_.back() = {minute, speed, direction};
  } else {
    wind_.push_back({minute, speed, direction});
  }
}

IndexedImage CaptureScreen(PaletteId palette) {
  const auto frame = std::make_unique<ComposedFrame>();
  ComposeFrame(*frame);
  ApplyPresentationPalette(*frame, palette);
  IndexedImage image;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.colours.assign(frame->colours, frame->colours + 16);
  image.pixels.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      image.pixels[static_cast<size_t>(y) * kScreenWidth + x] = GetPixel(x, y) & 15;
    }
  }
  return image;
}
