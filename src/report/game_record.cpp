// The record of one game, read from the game's state as its listener hears of it.
#include "report/game_record.h"

#include <algorithm>
#include <memory>

#include "fire/simulation_clock.h"
#include "machine/graphics.h"
#include "machine/machine_time.h"
#include "machine/video.h"
#include "shell/random.h"

namespace {

// Minutes on the game's clock, with days counted from 1: day 2 at 03:15 gives 1440 + 180 + 15 =
// 1635. Day 0 counts as day 1, so the sum does not fall below the time of day.
uint32_t ClockMinutes() {
  return static_cast<uint32_t>((game.simDay > 0 ? game.simDay - 1 : 0) * 1440 + game.simHour * 60 +
                               game.simMinute);
}

}  // namespace

// Crews keep their own number, while tankers are renumbered from 1, so unit 5 reads "AIR 1". Unit
// 0 and any number past the last tanker fall through to "WIND".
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
  // Reached only by a value outside the enum. The switch has no default, so a compiler can point
  // out a kind added without a name.
  return "";
}

const char* WindFromName(uint8_t direction) {
  // The names go clockwise in steps of 45 degrees from "SE" at 0. The mask keeps the index inside
  // the table, so 8 reads as 0.
  static constexpr const char* kFrom[8] = {"SE", "S", "SW", "W", "NW", "N", "NE", "E"};
  return kFrom[direction & 7];
}

// Wipes the previous game's record, then takes down everything a rerun needs. startScreen must not
// be this record's own StartScreen(), because the wipe would empty it before it is copied.
void GameRecord::Begin(const IndexedImage& startScreen) {
  *this = GameRecord{};
  begun_ = true;
  // Set before Now() and NoteWind() run below, since both count their minute from it and must come
  // out at 0 here.
  startMinute_ = ClockMinutes();
  startScreen_ = startScreen;
  // The game's lists count from 1 and the record's from 0, so marker k lands in fireStarts_[k -
  // 1].
  for (int k = 1; k <= game.markerCount && k <= kMaxFires; ++k) {
    const ScreenPoint start = game.fireStarts[k];
    fireStarts_.push_back(start);
    // When it was lit: the clock the fire has not yet read at GO.
    uint16_t ignitedAt = 0;
    // Starts and burning cells are matched by position alone. A start with no cell in the list
    // keeps 0.
    for (int i = 1; i <= kBurningListSize; ++i) {
      const BurningCell& cell = game.burningCells[i];
      if (cell.y == start.y && cell.x == start.x) {
        ignitedAt = cell.ignitedAt;
        break;
      }
    }
    // Pushed for every start, found or not, so that index k means the same fire here and in
    // fireStarts_.
    startsIgnitedAt_.push_back(ignitedAt);
  }
  humidity_ = game.humidity;
  proMode_ = game.proMode;
  randomAtGo_ = RandomState();
  goMicros_ = MachineMicros();
  // Room for the full table at once: AddMinute thins the rows at this size, so they never outgrow
  // it.
  rows_.reserve(kMostRows);
  // The row of minute 0. Being at index 0, it survives every thinning.
  rows_.push_back(Now());
  NoteWind();
}

uint32_t GameRecord::Minute() const {
  const uint32_t now = ClockMinutes();
  // A clock behind the start gives 0, where the unsigned subtraction would wrap to a huge minute.
  return now >= startMinute_ ? now - startMinute_ : 0;
}

// Reads the live game state, except for the two pixel totals, which the record adds up itself in
// AddMarks. It changes nothing and can be called between minutes.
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
  NoteRunning(running, MachineMicros());
}

void GameRecord::NoteRunning(bool running, uint64_t atMicros) {
  // A call that repeats the present state is ignored, so a second pause does not move pausedAt_
  // and a second resume adds no time.
  if (!begun_ || running != paused_) return;
  // Never before GO nor before the pause being ended: the running time cannot go back.
  const uint64_t now = std::max(atMicros, paused_ ? pausedAt_ : goMicros_);
  if (running) {
    // Only a finished pause is added here. One still open is left out by RunningMicros, which
    // stops its count at pausedAt_.
    pausedMicros_ += now - pausedAt_;
  } else {
    pausedAt_ = now;
  }
  paused_ = !running;
}

// With GO at 1000, a pause at 5000 and a resume at 8000, a call at 10000 gives 10000 - 1000 - 3000
// = 6000. During that pause every call gives 4000.
uint64_t GameRecord::RunningMicros() const {
  const uint64_t end = paused_ ? pausedAt_ : MachineMicros();
  return end - goMicros_ - pausedMicros_;
}

void GameRecord::AddMinute() {
  if (!begun_) return;
  // The first minute is counted at the first pass after GO, whose clock the spread has read;
  // a start placed long before may already have burned out in that pass.
  if (startAges_.empty()) {
    // Filled once, at the first counted minute; later calls find the list filled and leave the
    // ages alone.
    for (const uint16_t ignitedAt : startsIgnitedAt_) {
      startAges_.push_back(ClockUnitsBetween(ignitedAt, game.spreadClock));
    }
  }
  // Wind and losses are noted before the returns below, so they keep their exact minute even when
  // the rows stand for several minutes each.
  NoteWind();
  NoteLosses();
  const MinuteRow row = Now();
  // At two minutes a row with the last one at 10, minute 11 is passed over and 12 is kept. The
  // same test drops a minute seen twice or a clock that went back.
  if (!rows_.empty() && row.minute < rows_.back().minute + minutesPerRow_) return;
  if (rows_.size() == kMostRows) {
    // Keep every second row, the first and the newest included.
    size_t kept = 0;
    // Packs the rows in place: kept never runs ahead of i, so no row is overwritten before it is
    // read. Rows 0 to 1439 leave the 720 even ones, the last at index 1438.
    for (size_t i = 0; i < rows_.size(); i += 2) rows_[kept++] = rows_[i];
    rows_.resize(kept);
    minutesPerRow_ *= 2;
    // With one row a minute, the last row left is 1438 and the new one 1440, just the doubled
    // step, so it is kept. Rows from a saved state are only known to rise, so their spacing is
    // tested again.
    if (row.minute < rows_.back().minute + minutesPerRow_) return;
  }
  rows_.push_back(row);
}

void GameRecord::AddOrder(const Order& order) {
  if (!begun_) return;
  // The earliest orders stay and later ones only raise the counter, so a reader can tell that the
  // list is cut short.
  if (orders_.size() == kMostOrders) {
    ++ordersNotKept_;
    return;
  }
  orders_.push_back(order);
}

void GameRecord::AddMarks(int pixels, bool retardant) {
  // Zero and negative counts are dropped: cast to unsigned, a negative one would add billions of
  // pixels.
  if (!begun_ || pixels <= 0) return;
  (retardant ? retardantPixels_ : linePixels_) += static_cast<uint32_t>(pixels);
}

void GameRecord::NoteLosses(bool minuteJustCounted) {
  if (!begun_) return;
  const uint32_t now = Minute();
  // When minute 12 has just been counted, the loss is dated 11; at minute 0 it stays 0. The first
  // sighting stands, so a call with this flag has to come before AddMinute, which would otherwise
  // date the loss 12.
  const uint32_t minute = minuteJustCounted && now > 0 ? now - 1 : now;
  for (int u = 1; u <= kUnitCount; ++u) {
    if (!game.unitLost[u]) continue;
    bool known = false;
    // Each unit enters the list once, so losses_ holds at most kUnitCount entries, the limit that
    // Read enforces.
    for (const UnitLoss& loss : losses_) known = known || loss.unit == u;
    if (!known) losses_.push_back({static_cast<uint8_t>(u), minute});
  }
}

// Keeps changes only: a wind entry holds until the next one. Begin calls this on an empty list, so
// the first entry is the wind at GO.
void GameRecord::NoteWind() {
  const uint8_t speed = static_cast<uint8_t>(game.windSpeed);
  const uint8_t direction = game.windDirection & 7;
  if (!wind_.empty() && wind_.back().speed == speed && wind_.back().direction == direction) return;
  // Any count in windNotKept_ makes WindComplete() false, which marks the wind as not kept whole.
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

namespace {

// The number of pixels is not written, because ReadImage works it out from width times height. The
// pixels must therefore fill the image exactly.
void SaveImage(StateWriter& out, const IndexedImage& image) {
  out.U16(static_cast<uint16_t>(image.width));
  out.U16(static_cast<uint16_t>(image.height));
  out.U16(static_cast<uint16_t>(image.colours.size()));
  for (const uint32_t colour : image.colours) out.U32(colour);
  out.Bytes(image.pixels.data(), image.pixels.size());
}

// A screen of the game or none: 640 x 350 of 16 colours.
bool ReadImage(StateReader& in, IndexedImage& image) {
  image.width = in.U16();
  image.height = in.U16();
  const size_t colours = in.U16();
  // A record saved before GO has no screen, which is written as three zeros and accepted here.
  const bool none = image.width == 0 && image.height == 0 && colours == 0;
  // The size is settled before anything is allocated, so a damaged state cannot ask for more than
  // one screen of 640 x 350 = 224000 pixels.
  if (!in.Check(
          none || (image.width == kScreenWidth && image.height == kScreenHeight && colours == 16),
          "the report's screen is not the game's")) {
    return false;
  }
  image.colours.resize(colours);
  for (uint32_t& colour : image.colours) {
    colour = in.U32();
    in.Check(colour <= 0xFFFFFF, "the report's screen has a colour no screen shows");
  }
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  if (!in.Bytes(image.pixels.data(), image.pixels.size())) return false;
  for (const uint8_t pixel : image.pixels) {
    if (!in.Check(pixel < 16, "the report's screen has a colour beyond 16")) return false;
  }
  return true;
}

// The order and width of these fields must match ReadRow exactly, since nothing in the bytes names
// them.
void SaveRow(StateWriter& out, const MinuteRow& row) {
  out.U32(row.minute);
  out.I32(row.acresOnFire);
  out.I32(row.acresBurned);
  out.I32(row.structuresLost);
  out.U8(row.windSpeed);
  out.U8(row.windDirection);
  out.Bool(row.autoWind);
  out.U8(row.unitsLost);
  out.U32(row.linePixels);
  out.U32(row.retardantPixels);
}

MinuteRow ReadRow(StateReader& in) {
  MinuteRow row;
  row.minute = in.U32();
  row.acresOnFire = in.I32();
  row.acresBurned = in.I32();
  row.structuresLost = in.I32();
  row.windSpeed = in.U8();
  row.windDirection = in.U8();
  row.autoWind = in.Bool();
  row.unitsLost = in.U8();
  row.linePixels = in.U32();
  row.retardantPixels = in.U32();
  in.Check(row.windSpeed <= 60 && row.windDirection < 8 && row.unitsLost <= kUnitCount,
           "the report's minute holds a wind or a loss no game has");
  return row;
}

// A count read from a state, within what a record keeps.
size_t Count(StateReader& in, size_t most, const char* what) {
  const uint32_t count = in.U32();
  // A count over the limit becomes 0, so the caller's loop does not run on it.
  return in.Check(count <= most, what) ? count : 0;
}

}  // namespace

// Read takes the fields back in this same order, so a field added, moved or widened here must
// change there too.
void GameRecord::Save(StateWriter& out) const {
  out.Bool(begun_);
  out.U32(startMinute_);
  SaveImage(out, startScreen_);
  out.U32(static_cast<uint32_t>(fireStarts_.size()));
  for (size_t k = 0; k < fireStarts_.size(); ++k) {
    out.I16(fireStarts_[k].x);
    out.I16(fireStarts_[k].y);
    out.U16(k < startsIgnitedAt_.size() ? startsIgnitedAt_[k] : 0);
  }
  // The ages carry their own count because they are still missing in a game saved before its first
  // minute.
  out.U32(static_cast<uint32_t>(startAges_.size()));
  for (const int age : startAges_) out.I32(age);
  out.U8(humidity_);
  out.Bool(proMode_);
  out.U32(static_cast<uint32_t>(rows_.size()));
  for (const MinuteRow& row : rows_) SaveRow(out, row);
  out.U32(minutesPerRow_);
  out.U32(static_cast<uint32_t>(orders_.size()));
  for (const Order& order : orders_) {
    out.U32(order.minute);
    out.U8(order.unit);
    // Kinds are saved by number, so reordering OrderKind would change the meaning of orders
    // already saved.
    out.U8(static_cast<uint8_t>(order.kind));
    out.I16(order.x);
    out.I16(order.y);
    out.I16(order.x2);
    out.I16(order.y2);
  }
  out.U64(ordersNotKept_);
  out.U32(static_cast<uint32_t>(wind_.size()));
  for (const WindChange& change : wind_) {
    out.U32(change.minute);
    out.U8(change.speed);
    out.U8(change.direction);
  }
  out.U64(windNotKept_);
  out.U32(linePixels_);
  out.U32(retardantPixels_);
  out.U64(goMicros_);
  out.U64(pausedMicros_);
  out.U64(pausedAt_);
  out.Bool(paused_);
  out.U32(static_cast<uint32_t>(losses_.size()));
  for (const UnitLoss& loss : losses_) {
    out.U8(loss.unit);
    out.U32(loss.minute);
  }
  out.U64(randomAtGo_);
  // Where the game stands as it is saved: a game loaded from it goes on from this minute.
  out.U32(begun_ ? Minute() : 0);
}

// Everything is read into a local record and moved out only at the end, so a failure on the way
// leaves the caller's record untouched. Most checks drop their result and rely on in.Ok() to stop
// the loops and refuse the whole.
bool GameRecord::Read(StateReader& in, GameRecord& record) {
  GameRecord read;
  read.begun_ = in.Bool();
  read.startMinute_ = in.U32();
  if (!ReadImage(in, read.startScreen_)) return false;
  const size_t starts = Count(in, kMaxFires, "the report holds more fire starts than a game");
  for (size_t k = 0; k < starts && in.Ok(); ++k) {
    const int16_t x = in.I16(), y = in.I16();
    in.Check(x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight,
             "the report's fire start is off the screen");
    read.fireStarts_.push_back({x, y});
    read.startsIgnitedAt_.push_back(in.U16());
  }
  const size_t ages = Count(in, kMaxFires, "the report holds more fire ages than a game");
  for (size_t k = 0; k < ages && in.Ok(); ++k) read.startAges_.push_back(in.I32());
  read.humidity_ = in.U8();
  // A record that never began passes too, with its default of 7.
  in.Check(read.humidity_ >= 6 && read.humidity_ <= 8, "the report's humidity is no game's");
  read.proMode_ = in.Bool();
  const size_t rows = Count(in, kMostRows, "the report holds more minutes than it keeps");
  for (size_t k = 0; k < rows && in.Ok(); ++k) {
    read.rows_.push_back(ReadRow(in));
    // Strictly rising, as AddMinute writes them: it measures the next row from the last one.
    in.Check(k == 0 || read.rows_[k].minute > read.rows_[k - 1].minute,
             "the report's minutes do not rise");
  }
  read.minutesPerRow_ = in.U32();
  // AddMinute only doubles this from 1, so it must be a power of two: 4 & 3 is 0 and passes, 6 & 5
  // is 4 and is refused.
  in.Check(read.minutesPerRow_ != 0 && (read.minutesPerRow_ & (read.minutesPerRow_ - 1)) == 0,
           "the report's rows stand for no number of minutes it makes");
  const size_t orders = Count(in, kMostOrders, "the report holds more orders than it keeps");
  for (size_t k = 0; k < orders && in.Ok(); ++k) {
    Order order;
    order.minute = in.U32();
    order.unit = in.U8();
    const uint8_t kind = in.U8();
    // Tested on the raw byte, before it becomes an OrderKind. WindDirection is the last kind; one
    // added after it would be refused until this bound moves.
    in.Check(order.unit <= kUnitCount && kind <= static_cast<uint8_t>(OrderKind::WindDirection),
             "the report holds an order no game gives");
    order.kind = static_cast<OrderKind>(kind);
    order.x = in.I16();
    order.y = in.I16();
    order.x2 = in.I16();
    order.y2 = in.I16();
    read.orders_.push_back(order);
  }
  read.ordersNotKept_ = in.U64();
  const size_t winds = Count(in, kMostWindChanges, "the report holds more winds than it keeps");
  for (size_t k = 0; k < winds && in.Ok(); ++k) {
    WindChange change;
    change.minute = in.U32();
    change.speed = in.U8();
    change.direction = in.U8();
    in.Check(change.speed <= 60 && change.direction < 8, "the report holds a wind no game has");
    read.wind_.push_back(change);
  }
  read.windNotKept_ = in.U64();
  read.linePixels_ = in.U32();
  read.retardantPixels_ = in.U32();
  read.goMicros_ = in.U64();
  read.pausedMicros_ = in.U64();
  read.pausedAt_ = in.U64();
  read.paused_ = in.Bool();
  const size_t losses = Count(in, kUnitCount, "the report holds more units lost than a game has");
  for (size_t k = 0; k < losses && in.Ok(); ++k) {
    UnitLoss loss;
    loss.unit = in.U8();
    loss.minute = in.U32();
    // Unit 0 stands for the wind in orders, but it cannot be lost, so losses start at 1.
    in.Check(loss.unit >= 1 && loss.unit <= kUnitCount, "the report lost a unit no game has");
    read.losses_.push_back(loss);
  }
  read.randomAtGo_ = in.U64();
  read.restoredAtMinute_ = in.U32();
  if (!in.Ok()) return false;
  // Gives a game in progress the same room for rows as Begin does.
  if (!read.rows_.empty()) read.rows_.reserve(kMostRows);
  record = std::move(read);
  return true;
}

IndexedImage CaptureScreen(PaletteId palette) {
  const auto frame = std::make_unique<ComposedFrame>();
  ComposeFrame(*frame);
  // Changes only the frame's colours that are copied below. The pixels come from GetPixel as
  // colour numbers, so the same screen gives the same pixels in any palette.
  ApplyPresentationPalette(*frame, palette);
  IndexedImage image;
  image.width = kScreenWidth;
  image.height = kScreenHeight;
  image.colours.assign(frame->colours, frame->colours + 16);
  image.pixels.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // The mask keeps each pixel within the 16 colours, which ReadImage insists on when the
      // picture comes back from a saved state.
      image.pixels[static_cast<size_t>(y) * kScreenWidth + x] = GetPixel(x, y) & 15;
    }
  }
  return image;
}
