// Crc32c.h: the CRC-32C checksum (Castagnoli polynomial, as iSCSI and ext4 use it), which
// the edit journal puts behind every record to tell a whole record from a torn one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace karometto {

// Crc32c() extends the checksum Crc of earlier bytes by Length bytes at Data; start with 0.
// Uses the processor's crc32 instruction where it has one (Kernels.h). Raises Exception
// only while KAROMETTO_KERNELS is refused.
//   EXPECT_EQ(Crc32c(0, "123456789", 9), 0xE3069283u);
//   EXPECT_EQ(Crc32c(Crc32c(0, "1234", 4), "56789", 5), 0xE3069283u);
uint32_t Crc32c(uint32_t Crc, const void* Data, size_t Length);

}  // namespace karometto
