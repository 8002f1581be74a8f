// What must hold of a Paradox table before pxlib may open it.
//
// pxlib trusts a table's header. Opening a file it walks the chain of data blocks the header
// starts, as far as the header's block count, and then on along the chain without any bound;
// it decrypts every block it reads when the header says the table is encrypted, takes the bytes a
// short file lacks from uninitialised memory, and reads the description of as many fields as the
// header counts one byte and one seek at a time. A damaged header or block chain thus makes it
// run without end, or for hours. So before pxlib sees a file, these few fields are read from its
// bytes:
//
//   header, little-endian                        data block n, at header size + (n-1) * block size
//   0x00  2  record size                         0x00  2  next block (0: the last)
//   0x02  2  header size                         0x02  2  previous block
//   0x04  1  file type (0 keyed, 2 unkeyed)      0x04  2  bytes used after the first record
//   0x05  1  block size in KiB (1..32)
//   0x0C  2  number of data blocks
//   0x0E  2  first data block
//   0x21  2  number of fields (1..255)
//   0x25  4  encryption (0xFF00FF00: see 0x5C)
//   0x39  1  file version (5 to 12 have the part from 0x58)
//   0x5C  4  encryption, second place
//
// and the table passes when its header and blocks lie inside the file, it has no more fields
// than Paradox allows, it is not encrypted (the program's tables never have passwords), and its
// chain runs from the first block through distinct blocks of the count and ends. Whatever else is
// wrong is pxlib's to find and ours to check after it.
#pragma once

#include <cstdio>
#include <string>

namespace vantdb {

// `size` is the file's size. False with *error (one English line) when pxlib must not open it.
bool CheckBeforePxlib(std::FILE* file, long long size, std::string* error);

}  // namespace vantdb
