// CRC-16: the catalogue's values, the block checks and an independent implementation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "Crc16.h"
#include "DwgFormat.h"
#include "TempFolder.h"

using namespace toolkit;

namespace {

// Holds Crc16 to fixed values first and then to a second implementation, run in a Python process
// on the same random bytes. The fixed checks come before the skip, so they run on machines without
// crcmod too.
TEST(Crc16, TheCatalogueValuesAndAnIndependentImplementation) {
  EXPECT_EQ(Crc16Table()[1], 0xC0C1);
  EXPECT_EQ(Crc16(0, "123456789", 9), 0xBB3D);
  // Empty input hands the starting value back, so a checksum can be carried on piece by piece.
  EXPECT_EQ(Crc16(0x1234, "", 0), 0x1234);
  const u8 two[2] = {0x00, 0x02};
  EXPECT_EQ(Crc16(kObjectCrcSeed, two, 2), 0x01D0);
  u8 block[2] = {0xEE, 0xEE};
  // The checksum is stored low byte first and here fills the whole two-byte block.
  StoreBlockCrc(block, 2, 0xA55A);
  EXPECT_EQ(block[0], 0x5A);
  EXPECT_EQ(block[1], 0xA5);

  // The same bytes through python3-crcmod's CRC-16 (the same polynomial, reflected, from 0).
  if (std::system("/usr/bin/python3 -c 'import crcmod' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-crcmod is not installed";
  // A fixed seed gives the same bytes on each run.
  std::mt19937 random(16);
  std::string bytes(1000, '\0');
  for (char& c : bytes) c = char(random());
  vltest::TempFolder folder;
  const std::string path = folder.Write("bytes", bytes);
  const std::string command = "/usr/bin/python3 -c \"import crcmod.predefined as p, sys; "
                              "print(p.mkCrcFun('crc-16')(open(sys.argv[1], 'rb').read()))\" " + path;
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  unsigned peer = 0;
  ASSERT_EQ(std::fscanf(pipe, "%u", &peer), 1);
  pclose(pipe);
  EXPECT_EQ(Crc16(0, bytes.data(), u32(bytes.size())), peer);
}

}  // namespace
