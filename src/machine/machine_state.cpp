// Saving and restoring the whole machine and program, and the program's moments at rest.
#include "machine/machine_state.h"

#include <cstring>
#include <limits>

#include "machine/digest.h"

void StateWriter::U8(uint8_t value) {
  bytes_.push_back(value);
}

void StateWriter::U16(uint16_t value) {
  U8(static_cast<uint8_t>(value));
  U8(static_cast<uint8_t>(value >> 8));
}

void StateWriter::U32(uint32_t value) {
  U16(static_cast<uint16_t>(value));
  U16(static_cast<uint16_t>(value >> 16));
}

void StateWriter::U64(uint64_t value) {
  U32(static_cast<uint32_t>(value));
  U32(static_cast<uint32_t>(value >> 32));
}

void StateWriter::F64(double value) {
  static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  U64(bits);
}

void StateWriter::Bytes(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

void StateWriter::Text(const std::string& text) {
  U32(static_cast<uint32_t>(text.size()));
  Bytes(text.data(), text.size());
}

uint8_t StateReader::U8() {
  if (!Ok()) return 0;
  if (at_ >= size_) {
    Fail("the state ends too soon");
    return 0;
  }
  return data_[at_++];
}

uint16_t StateReader::U16() {
  const uint16_t low = U8();
  return static_cast<uint16_t>(low | U8() << 8);
}

uint32_t StateReader::U32() {
  const uint32_t low = U16();
  return low | uint32_t{U16()} << 16;
}

uint64_t StateReader::U64() {
  const uint64_t low = U32();
  return low | uint64_t{U32()} << 32;
}

bool StateReader::Bool() {
  const uint8_t value = U8();
  Check(value <= 1, "a yes-or-no value is neither");
  return value == 1;
}

double StateReader::F64() {
  const uint64_t bits = U64();
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool StateReader::Bytes(void* data, size_t size) {
  if (!Ok()) return false;
  if (Left() < size) {
    Fail("the state ends too soon");
    return false;
  }
  std::memcpy(data, data_ + at_, size);
  at_ += size;
  return true;
}

std::string StateReader::Text(size_t most) {
  const uint32_t size = U32();
  if (!Check(size <= most && size <= Left(), "a text is longer than any state holds")) return "";
  std::string text(size, '\0');
  Bytes(text.data(), size);
  return text;
}

bool StateReader::Check(bool inRange, const char* why) {
  if (!inRange) Fail(why);
  return Ok();
}

void StateReader::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
}

namespace {

RestHooks restHooks;
bool (*inPlayCheck)() = nullptr;

}  // namespace

void ProgramAtRest() {
  if (restHooks.atRest != nullptr) restHooks.atRest();
}

bool ProgramGoesOn() {
  return restHooks.goesOn != nullptr && restHooks.goesOn();
}

bool ProgramInPlay() {
  return inPlayCheck != nullptr && inPlayCheck();
}

bool ProgramStartsFromState() {
  return restHooks.startsFromState;
}

void SetRestHooks(const RestHooks& hooks) {
  restHooks = hooks;
}

void SetInPlayCheck(bool (*inPlay)()) {
  inPlayCheck = inPlay;
}

uint64_t MachineStateDigest(const std::vector<uint8_t>& state) {
  return Fnv1a(state.data(), state.size());
}

// (Being built: the machine's own drivers are not in the state yet, only the program's parts.)
namespace {

constexpr char kStateMagic[] = "WILDBLAZE STATE";
constexpr uint16_t kStateFormat = 1;

std::vector<StatePart>& Parts() {
  static std::vector<StatePart> parts;
  return parts;
}

}  // namespace

void AddStatePart(const StatePart& part) {
  for (const StatePart& added : Parts()) {
    if (std::strcmp(added.name, part.name) == 0) return;
  }
  Parts().push_back(part);
}

std::vector<uint8_t> SaveMachineState() {
  StateWriter out;
  out.Bytes(kStateMagic, sizeof kStateMagic - 1);
  out.U16(kStateFormat);
  for (const StatePart& part : Parts()) {
    out.Text(part.name);
    part.save(out);
  }
  return out.Take();
}

bool RestoreMachineState(const std::vector<uint8_t>& state, std::string& why) {
  for (const bool apply : {false, true}) {
    StateReader in(state.data(), state.size());
    char magic[sizeof kStateMagic - 1];
    in.Bytes(magic, sizeof magic);
    in.Check(std::memcmp(magic, kStateMagic, sizeof magic) == 0, "not a state of this game");
    in.Check(in.U16() == kStateFormat, "a state of another format");
    for (const StatePart& part : Parts()) {
      in.Check(in.Text(64) == part.name, "a state of other parts");
      part.restore(in, apply);
    }
    if (!in.Ok()) {
      why = in.Error();
      return false;
    }
  }
  return true;
}
