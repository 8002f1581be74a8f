/*
 * Reads the header from the raw bytes, then follows the chain of data blocks with one seek and a
 * two-byte read per block. The checks build on each other: header and block sizes are known to lie
 * in the file before a block's position is worked out from them. The first failure puts its reason
 * in *error and ends the check. The file position stays wherever the last read left it.
 */
#include "tools/vantdb/paradox_precheck.h"

#include <cstdint>
#include <vector>

namespace vantdb {
namespace {

constexpr long kHeaderSizeAt = 0x02;
constexpr long kFileTypeAt = 0x04;
constexpr long kBlockKibAt = 0x05;
constexpr long kBlockCountAt = 0x0C;
constexpr long kFirstBlockAt = 0x0E;
constexpr long kFieldCountAt = 0x21;
constexpr long kEncryptionAt = 0x25;
constexpr long kFileVersionAt = 0x39;
constexpr long kSecondEncryptionAt = 0x5C;
constexpr long kFixedHeaderBytes = 0x58;
constexpr long kWithDataHeaderBytes = 0x78;
constexpr std::uint32_t kEncryptionElsewhere = 0xFF00FF00;
// pxlib reads the part from 0x58 for these versions only.
constexpr int kFirstVersionWithDataHeader = 5;
constexpr int kLastVersionWithDataHeader = 12;
constexpr long long kMaxBlocks = 0x7FFF;  // pxlib reads the count as a signed number
constexpr unsigned kMaxFields = 255;      // Paradox's own limit

}  // namespace

bool CheckBeforePxlib(std::FILE* file, long long size, std::string* error) {
  unsigned char head[kWithDataHeaderBytes] = {};
  // A file of 100 bytes fills head[0] to head[99]; the rest stays zero from the initialiser, so no
  // later check reads unset memory.
  const long have = size < kWithDataHeaderBytes ? static_cast<long>(size) : kWithDataHeaderBytes;
  if (size < kFixedHeaderBytes || std::fseek(file, 0, SEEK_SET) != 0 ||
      std::fread(head, 1, static_cast<std::size_t>(have), file) != static_cast<std::size_t>(have)) {
    *error = "cut short, or no Paradox table: the file has " + std::to_string(size) +
             " bytes, less than any Paradox header";
    return false;
  }
  // Put together byte by byte, so the machine's byte order does not matter: 00 08 gives 0x0800,
  // 2048.
  const auto u16 = [&](long at) { return unsigned{head[at]} | unsigned{head[at + 1]} << 8; };
  const auto u32 = [&](long at) {
    return std::uint32_t{u16(at)} | std::uint32_t{u16(at + 2)} << 16;
  };
  const long long header = u16(kHeaderSizeAt);
  if (header < kFixedHeaderBytes || header > size) {
    *error = "cut short, or no Paradox table: its header would take " + std::to_string(header) +
             " bytes, the file has " + std::to_string(size);
    return false;
  }
  // pxlib reads the description of every field byte by byte, with a seek for each.
  const unsigned fields = u16(kFieldCountAt);
  if (fields == 0 || fields > kMaxFields) {
    *error = "damaged header: it counts " + std::to_string(static_cast<std::int16_t>(fields)) +
             " fields";
    return false;
  }
  // pxlib refuses these itself, before it reads any block.
  const unsigned type = head[kFileTypeAt];
  const long long block = static_cast<long long>(head[kBlockKibAt]) * 0x400;
  // True only hands the file on for pxlib to refuse; a block size of 0 would put all blocks at one
  // position.
  if (type > 8 || block < 0x400 || block > 32 * 0x400) return true;

  const bool data_header =
      (type == 0 || type == 2 || type == 3 || type == 5 || type == 6 || type == 8) &&
      head[kFileVersionAt] >= kFirstVersionWithDataHeader &&
      head[kFileVersionAt] <= kLastVersionWithDataHeader;
  std::uint32_t encryption = u32(kEncryptionAt);
  if (encryption == kEncryptionElsewhere) {
    // The header itself must reach 0x78, not just the file. As the header lies in the file, the
    // bytes at 0x5C were then really read.
    if (!data_header || header < kWithDataHeaderBytes) {
      // pxlib would take the key from memory it never filled.
      *error = "damaged header: it points to a second header part it does not have";
      return false;
    }
    encryption = u32(kSecondEncryptionAt);
  }
  if (encryption != 0) {
    *error = "encrypted (it has a password); only tables without one can be read";
    return false;
  }

  // With a header of 2048 bytes, 3 blocks of 2048 need 8192. The largest sum accepted is about
  // 1.07e9, so positions fit a 32-bit long for fseek.
  const long long blocks = u16(kBlockCountAt);
  if (blocks > kMaxBlocks || header + blocks * block > size) {
    *error = "cut short, or damaged: the header counts " + std::to_string(blocks) +
             " data blocks of " + std::to_string(block) + " bytes after " + std::to_string(header) +
             " bytes of header, but the file has " + std::to_string(size);
    return false;
  }
  // The chain, as pxlib reads the numbers: signed, ending at the first that is not positive.
  std::vector<bool> seen(static_cast<std::size_t>(blocks) + 1, false);
  long long n = static_cast<std::int16_t>(u16(kFirstBlockAt));
  // Each turn marks a new block, so the loop ends after at most `blocks` turns. A first block of 0
  // passes at once.
  while (n > 0) {
    // The range test comes first because it guards the index into `seen`. The chain 1, 3, 2, 3
    // stops here as coming back to block 3.
    if (n > blocks || seen[static_cast<std::size_t>(n)]) {
      *error = "damaged: its chain of data blocks " +
               std::string(n > blocks ? "leads to block " + std::to_string(n) + " of " +
                                            std::to_string(blocks)
                                      : "comes back to block " + std::to_string(n));
      return false;
    }
    seen[static_cast<std::size_t>(n)] = true;
    unsigned char next[2];
    if (std::fseek(file, static_cast<long>(header + (n - 1) * block), SEEK_SET) != 0 ||
        std::fread(next, 1, 2, file) != 2) {
      *error = "cannot be read";
      return false;
    }
    // FF FF becomes -1 and ends the chain just as 0 does.
    n = static_cast<std::int16_t>(next[0] | next[1] << 8);
  }
  return true;
}

}  // namespace vantdb
