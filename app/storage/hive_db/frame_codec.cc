#include "storage/hive_db/frame_codec.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "storage/hive_db/binary_reader.h"

namespace moravin {

uint32_t FrameCodec::crc32(const uint8_t* data, size_t size) {
  uLong crc = ::crc32(0L, Z_NULL, 0);
  // zlib takes at most uInt bytes per call.
  while (size > 0) {
    const uInt chunk = size > std::numeric_limits<uInt>::max() ? std::numeric_limits<uInt>::max()
                                                                : static_cast<uInt>(size);
    crc = ::crc32(crc, data, chunk);
    data += chunk;
    size -= chunk;
  }
  return static_cast<uint32_t>(crc);
}

HiveStatus FrameCodec::append(BinaryWriter& out, const HiveKey& key,
                              const std::function<void(BinaryWriter&)>& writeValue) {
  if (!key.isInt() && key.text().size() > HiveKey::kMaxTextBytes) {
    return HiveStatus::failure("key of " + std::to_string(key.text().size()) +
                               " bytes is longer than the 255 bytes a box key can hold");
  }
  const size_t start = out.size();
  out.writeUint32(0);  // patched below
  if (key.isInt()) {
    out.writeByte(kIntKey);
    out.writeUint32(key.intValue());
  } else {
    out.writeByte(kTextKey);
    out.writeByte(static_cast<uint8_t>(key.text().size()));
    out.writeBytes(key.text());
  }
  if (writeValue) writeValue(out);
  const size_t length = out.size() - start + 4;
  if (length > std::numeric_limits<uint32_t>::max()) {
    return HiveStatus::failure("record too large for one frame");
  }
  out.patchUint32(start, static_cast<uint32_t>(length));
  out.writeUint32(crc32(out.data() + start, length - 4));
  return HiveStatus::success();
}

FrameCodec::Scan FrameCodec::scan(const uint8_t* data, size_t size) {
  Scan result;
  size_t offset = 0;
  while (offset < size) {
    const size_t remaining = size - offset;
    if (remaining < 4) {
      result.damaged = true;
      break;
    }
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    if (length < kMinFrameLength || length > remaining) {
      result.damaged = true;
      break;
    }
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= static_cast<uint32_t>(data[offset + length - 4 + i]) << (8 * i);
    if (stored != crc32(data + offset, length - 4)) {
      result.damaged = true;
      break;
    }

    // The checksum holds: anything not understood from here on is not damage but a frame
    // this program cannot read, and opening must not cut it away.
    BinaryReader body(data + offset + 4, length - 8);
    std::optional<HiveKey> key = readKey(body, result.error);
    if (!key) {
      result.error = "frame at " + std::to_string(offset) + result.error;
      break;
    }
    Frame frame{offset, length, std::move(*key), body.remaining() == 0, offset + 4 + body.position(), body.remaining()};
    result.frames.push_back(std::move(frame));
    offset += length;
    result.goodEnd = offset;
  }
  return result;
}

std::optional<HiveKey> FrameCodec::readKey(BinaryReader& body, std::string& error) {
  uint8_t keyType = 0;
  if (!body.readByte(keyType)) {
    error = " has no key";
    return std::nullopt;
  }
  if (keyType == kIntKey) {
    uint32_t keyInt = 0;
    if (body.readUint32(keyInt)) return HiveKey(keyInt);
  } else if (keyType == kTextKey) {
    uint8_t n = 0;
    std::string keyText;
    if (body.readByte(n) && body.readBytes(n, keyText)) return HiveKey(std::move(keyText));
  } else {
    error = ": unsupported key type " + std::to_string(keyType);
    return std::nullopt;
  }
  error = ": key ends early";
  return std::nullopt;
}

size_t FrameCodec::countLostRecords(const uint8_t* data, size_t size, size_t from) {
  if (from >= size) return 0;
  // Each key's last state in the tail: a day saved five times there is one day lost, and a
  // key whose last frame there deletes it lost nothing (it was going anyway).
  std::map<HiveKey, bool> held;
  size_t unnamed = 0;  // frames whose key cannot be read
  std::string ignored;

  // The bad frame itself: its key is read where its bytes are left; it counts as a record
  // unless its own length (if whole) says it is a deletion.
  {
    uint32_t length = 0;
    const bool lengthRead = size - from >= 4;
    for (int i = 0; lengthRead && i < 4; ++i) length |= static_cast<uint32_t>(data[from + i]) << (8 * i);
    BinaryReader body(data + from + (lengthRead ? 4 : size - from), lengthRead ? size - from - 4 : 0);
    const std::optional<HiveKey> key = readKey(body, ignored);
    if (key) {
      const bool deletion = length <= size - from && length == 4 + body.position() + 4;
      held[*key] = !deletion;
    } else {
      ++unnamed;
    }
  }

  size_t budget = kMaxLostScanBytes;
  size_t offset = from + 1;
  while (offset < size && size - offset >= kMinFrameLength) {
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(data[offset + i]) << (8 * i);
    if (length >= kMinFrameLength && length <= size - offset) {
      if (length > budget) break;
      budget -= length;
      uint32_t stored = 0;
      for (int i = 0; i < 4; ++i) stored |= static_cast<uint32_t>(data[offset + length - 4 + i]) << (8 * i);
      if (stored == crc32(data + offset, length - 4)) {
        BinaryReader body(data + offset + 4, length - 8);
        if (const std::optional<HiveKey> key = readKey(body, ignored)) {
          held[*key] = body.remaining() != 0;
        } else {
          ++unnamed;
        }
        offset += length;
        continue;
      }
    }
    ++offset;
  }
  return unnamed + static_cast<size_t>(std::count_if(held.begin(), held.end(), [](const auto& k) { return k.second; }));
}

}  // namespace moravin
