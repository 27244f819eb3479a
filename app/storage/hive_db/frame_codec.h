// The frame layout of a box data file: length (u32, whole frame), key, typed value (none in a
// deletion frame), CRC-32 over everything before it. Little-endian. Pure functions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "storage/hive_db/binary_writer.h"
#include "storage/hive_db/hive_key.h"
#include "storage/hive_db/hive_status.h"

namespace moravin {

class BinaryReader;

class FrameCodec {
 public:
  static constexpr uint8_t kIntKey = 0;
  static constexpr uint8_t kTextKey = 1;
  static constexpr uint32_t kMinFrameLength = 8;  // length and checksum alone

  // A frame found in a data file; the value lies at [valueOffset, valueOffset + valueLength).
  struct Frame {
    size_t offset = 0;
    uint32_t length = 0;
    HiveKey key = HiveKey(0u);
    bool deleted = false;
    size_t valueOffset = 0;
    size_t valueLength = 0;
  };

  struct Scan {
    std::vector<Frame> frames;  // the good frames in file order
    size_t goodEnd = 0;         // end of the last good frame
    bool damaged = false;       // decoding stopped at a bad frame (cut, wrong length or checksum)
    std::string error;          // a frame with a good checksum that cannot be understood
  };

  // CRC-32 as in zlib (reflected 0xEDB88320, initial and final 0xFFFFFFFF).
  [[nodiscard]] static uint32_t crc32(const uint8_t* data, size_t size);

  // Appends one frame; `writeValue` empty gives a deletion frame. A text key longer than 255
  // UTF-8 bytes cannot be stored and is refused (nothing is appended).
  [[nodiscard]] static HiveStatus append(BinaryWriter& out, const HiveKey& key,
                                         const std::function<void(BinaryWriter&)>& writeValue);

  // Splits a data file into frames from the start until the end or the first bad frame. A
  // length is checked against the bytes remaining before anything is read or allocated.
  [[nodiscard]] static Scan scan(const uint8_t* data, size_t size);

  // How many records the damaged tail from `from` (where a bad frame begins) took, as far
  // as can be told: the keys of the bad frame and of every frame with a good checksum
  // found after it byte by byte, each counted once, and none whose last frame there
  // deletes it. At most kMaxLostScanBytes are checksummed; past that the count so far.
  static constexpr size_t kMaxLostScanBytes = size_t{64} << 20;  // a damaged 50 MB box in well under a second
  [[nodiscard]] static size_t countLostRecords(const uint8_t* data, size_t size, size_t from);

 private:
  // Reads a frame's key from the start of its body; none (with why, to follow a frame's
  // name) when it is cut or of an unknown type.
  [[nodiscard]] static std::optional<HiveKey> readKey(BinaryReader& body, std::string& error);
};

}  // namespace moravin
