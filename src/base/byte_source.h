// An input's encoded bytes, read where the reader wants them: a file read as
// it is decoded, or bytes held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace imgb64::base {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // How many bytes the content has, as far as is known: a file's size when it
  // was opened, or less once a read has found it ending sooner.
  virtual uint64_t size() const = 0;

  // Copies the bytes from `offset` on into `into`, as many as fit: fewer only
  // where the content ends. A read that fails ends the content where it
  // failed; whoever opened the content tells that failure
  // (platform/input_bytes.h).
  virtual size_t readAt(uint64_t offset, std::span<uint8_t> into) = 0;
};

// Bytes held in memory, which must outlive the source.
class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint64_t size() const override { return bytes_.size(); }
  size_t readAt(uint64_t offset, std::span<uint8_t> into) override;

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace imgb64::base
