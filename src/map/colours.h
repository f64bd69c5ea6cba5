// What each colour index means on the map: the ground is the picture, so these are its states.
#pragma once

#include <cstdint>

// Several meanings share an index: the fire, the crews and the tankers tell them apart by
// where they look, not by the colour alone.
enum MapColour : uint8_t {
  BurntRoad = 0,  // crews still walk it as road
  FireLineOnRoad = 0,
  Lake = 1,
  BurntRiver = 1,
  Grass = 2,
  UnitMarker = 3,  // centre pixel of a crew or tanker sprite
  SpriteRed = 4,   // crew body, tanker number
  StructureMarker = 5,
  Structure = 6,
  BurntGround = 7,
  FireLine = 7,
  Runway = 8,
  BurntForest = 8,
  River = 9,
  ForestSpeck = 10,
  SpriteLightCyan = 11,  // tanker body, crew number
  Burning = 12,
  BurntStructure = 13,
  Retardant = 13,
  WindBurning = 14,
  Road = 15,
};
