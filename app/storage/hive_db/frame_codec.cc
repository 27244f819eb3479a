#include "storage/hive_db/frame_codec.h"

#include <zlib.h>

#include <limits>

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
    uint8_t keyType = 0;
    std::string keyText;
    uint32_t keyInt = 0;
    if (!body.readByte(keyType)) {
      result.error = "frame at " + std::to_string(offset) + " has no key";
      break;
    }
    if (keyType == kIntKey) {
      if (!body.readUint32(keyInt)) {
        result.error = "frame at " + std::to_string(offset) + ": key ends early";
        break;
      }
    } else if (keyType == kTextKey) {
      uint8_t n = 0;
      if (!body.readByte(n) || !body.readBytes(n, keyText)) {
        result.error = "frame at " + std::to_string(offset) + ": key ends early";
        break;
      }
    } else {
      result.error = "frame at " + std::to_string(offset) + ": unsupported key type " + std::to_string(keyType);
      break;
    }
    Frame frame{offset,
                length,
                keyType == kIntKey ? HiveKey(keyInt) : HiveKey(std::move(keyText)),
                body.remaining() == 0,
                offset + 4 + body.position(),
                body.remaining()};
    result.frames.push_back(std::move(frame));
    offset += length;
    result.goodEnd = offset;
  }
  return result;
}

size_t FrameCodec::countLostFrames(const uint8_t* data, size_t size, size_t from) {
  if (from >= size) return 0;
  size_t lost = 1;  // the bad frame itself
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
        ++lost;
        offset += length;
        continue;
      }
    }
    ++offset;
  }
  return lost;
}

}  // namespace moravin
