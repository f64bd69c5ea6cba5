// The controls of the panel column by name: their order as the dispatch tests them, and boxes.
#pragma once

#include <cstdint>

// One name a row of the dispatch's table, in the table's order: a press goes to the first
// control whose box holds it and whose state matches, so the order is part of the game.
enum class Control : uint8_t {
  // Options panel.
  ProModeHelpOk = 1,
  Humidity,
  CrewSpeed,
  AirSpeed,
  DropTime,
  FuelTime,
  ProMode,
  FirstChoice,
  SecondChoice,
  ThirdChoice,
  // Pause panel.
  Resume,
  Exit,
  New,
  Yes,
  No,
  // Fire start panel.
  FireCount,
  ManualStart,
  RandomStart,
  Go,
  // Wind panel.
  AutoWind,
  ManualWind,
  SpeedUp,
  SpeedDown,
  CompassN,
  CompassSE,
  CompassSW,
  CompassNE,
  CompassNW,
  CompassS,
  CompassE,
  CompassW,
  // The control column.
  Crew1,
  Crew2,
  Crew3,
  Crew4,
  Air1,
  Air2,
  Wind,
  Start,
  Stop,
  Option,
  // Crew panel.
  RoadN,
  RoadS,
  RoadW,
  RoadE,
  CrewStop,
  GoSector,
  FireLine,
  Return,
  // Air tanker panel.
  AirEnter,
};

constexpr int kFirstControl = static_cast<int>(Control::ProModeHelpOk);
constexpr int kLastControl = static_cast<int>(Control::AirEnter);

// A control's box, every edge inside it.
struct ControlRect {
  int x1, x2, y1, y2;
};

struct ControlPoint {
  int x, y;
};

namespace controls_detail {
// clang-format off
inline constexpr ControlRect kBoxes[kLastControl + 1] = {
    {},
    { 2, 84, 336, 346},  // ProModeHelpOk
    { 1, 81, 212, 221},  // Humidity
    { 1, 81, 222, 231},  // CrewSpeed
    { 1, 81, 232, 241},  // AirSpeed
    { 1, 81, 242, 251},  // DropTime
    { 1, 81, 252, 261},  // FuelTime
    { 1, 81, 262, 271},  // ProMode
    { 1, 81, 290, 299},  // FirstChoice
    { 1, 81, 300, 309},  // SecondChoice
    { 1, 81, 310, 319},  // ThirdChoice
    { 1, 81, 212, 222},  // Resume
    { 1, 81, 236, 246},  // Exit
    { 1, 81, 224, 234},  // New
    { 1, 40, 312, 322},  // Yes
    {41, 80, 312, 322},  // No
    { 1, 81, 310, 320},  // FireCount (# FIRES=)
    { 1, 81, 298, 308},  // ManualStart
    { 1, 81, 286, 296},  // RandomStart
    { 1, 81, 274, 284},  // Go
    { 1, 81, 303, 313},  // AutoWind
    { 1, 81, 314, 324},  // ManualWind
    { 3, 13, 294, 302},  // SpeedUp
    {68, 78, 295, 303},  // SpeedDown
    {38, 48, 220, 230},  // CompassN
    {62, 82, 266, 276},  // CompassSE
    { 4, 24, 266, 276},  // CompassSW
    {62, 82, 226, 236},  // CompassNE
    { 4, 24, 226, 236},  // CompassNW
    {38, 48, 275, 285},  // CompassS
    {72, 82, 247, 257},  // CompassE
    { 2, 12, 247, 257},  // CompassW
    {12, 68,  15,  33},  // Crew1
    {12, 68,  37,  55},  // Crew2
    {12, 68,  59,  77},  // Crew3
    {12, 68,  81,  99},  // Crew4
    {12, 68, 103, 121},  // Air1
    {12, 68, 125, 143},  // Air2
    {12, 68, 147, 165},  // Wind
    {12, 68, 190, 208},  // Start
    {12, 68, 190, 208},  // Stop
    {12, 68, 169, 187},  // Option
    {35, 45, 228, 238},  // RoadN
    {35, 45, 262, 272},  // RoadS
    {12, 24, 246, 254},  // RoadW
    {56, 68, 246, 254},  // RoadE
    { 1, 81, 277, 288},  // CrewStop
    { 1, 81, 289, 300},  // GoSector
    { 1, 81, 301, 312},  // FireLine
    { 1, 81, 313, 324},  // Return
    { 1, 81, 225, 236},  // AirEnter
};
// clang-format on
}  // namespace controls_detail

constexpr int ControlRow(Control c) {
  return static_cast<int>(c);
}

// The control of a row of the table; rows 1 to kLastControl only.
constexpr Control ControlOfRow(int row) {
  return static_cast<Control>(row);
}

constexpr ControlRect ControlBox(Control c) {
  return controls_detail::kBoxes[ControlRow(c)];
}

// The middle of a control's box, rounded down.
constexpr ControlPoint ControlCentre(Control c) {
  const ControlRect box = ControlBox(c);
  return {(box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2};
}
