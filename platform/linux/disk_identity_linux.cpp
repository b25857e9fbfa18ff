#include "platform/linux/disk_identity_linux.h"

#include <fcntl.h>
#include <linux/hdreg.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/file_descriptor_linux.h"
#include "platform/linux/linux_services.h"

namespace gamebox::platform::linux_ {

namespace {

constexpr std::uint8_t kIdentifyDevice = 0xec;
constexpr std::uint8_t kIdentifyPacketDevice = 0xa1;
constexpr unsigned kPassThroughTimeoutMs = 5000;

// The first disk's name depends on its driver: SCSI/SATA, old IDE, virtio.
const std::vector<std::string>& DefaultDevicePaths() {
  static const std::vector<std::string> paths{"/dev/sda", "/dev/hda", "/dev/vda"};
  return paths;
}

// The identify data the kernel's ATA layer keeps, in the machine's word order.
std::optional<IdentifyWords> ReadThroughDriver(int fd) {
  std::uint16_t native[kIdentifyBytes / 2];
  std::memset(native, 0, sizeof native);
  if (ioctl(fd, HDIO_GET_IDENTITY, native) != 0) return std::nullopt;
  IdentifyWords words;
  std::copy(std::begin(native), std::end(native), words.begin());
  if (std::all_of(words.begin(), words.end(), [](std::uint16_t w) { return w == 0; })) return std::nullopt;
  return words;
}

// ATA PASS-THROUGH (16) through the SCSI generic interface, PIO data-in, one block.
std::optional<IdentifyWords> ReadThroughPassThrough(int fd, std::uint8_t command) {
  std::uint8_t cdb[16] = {};
  cdb[0] = 0x85;                // ATA PASS-THROUGH (16)
  cdb[1] = 4 << 1;              // protocol: PIO data-in
  cdb[2] = 0x08 | 0x04 | 0x02;  // from the device, length in blocks, in the sector count
  cdb[6] = 1;                   // one block
  cdb[14] = command;
  std::uint8_t data[kIdentifyBytes] = {};
  std::uint8_t sense[32] = {};
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.dxfer_direction = SG_DXFER_FROM_DEV;
  io.cmd_len = sizeof cdb;
  io.cmdp = cdb;
  io.dxfer_len = sizeof data;
  io.dxferp = data;
  io.mx_sb_len = sizeof sense;
  io.sbp = sense;
  io.timeout = kPassThroughTimeoutMs;
  if (ioctl(fd, SG_IO, &io) != 0) return std::nullopt;
  if ((io.info & SG_INFO_OK_MASK) != SG_INFO_OK || io.resid != 0) return std::nullopt;
  return IdentifyWordsFromBytes(data, sizeof data);
}

class LinuxDiskIdentity final : public DiskIdentity {
 public:
  explicit LinuxDiskIdentity(std::vector<std::string> device_paths) : device_paths_(std::move(device_paths)) {}

  std::optional<IdentifyWords> ReadFirstDisk() override {
    for (const std::string& path : device_paths_) {
      FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
      if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENXIO || errno == ENODEV) continue;  // no such disk: try the next name
        return std::nullopt;  // the first disk exists but may not be read (no rights)
      }
      // The first disk found is the one asked; nothing when it does not answer.
      if (auto words = ReadThroughDriver(fd.get())) return words;
      if (auto words = ReadThroughPassThrough(fd.get(), kIdentifyDevice)) return words;
      return ReadThroughPassThrough(fd.get(), kIdentifyPacketDevice);
    }
    return std::nullopt;
  }

 private:
  std::vector<std::string> device_paths_;
};

}  // namespace

std::optional<IdentifyWords> IdentifyWordsFromBytes(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size != kIdentifyBytes) return std::nullopt;
  IdentifyWords words;
  bool any = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    any = any || words[i] != 0;
  }
  if (!any) return std::nullopt;
  return words;
}

std::unique_ptr<DiskIdentity> CreateDiskIdentity() { return std::make_unique<LinuxDiskIdentity>(DefaultDevicePaths()); }

std::unique_ptr<DiskIdentity> CreateDiskIdentity(std::vector<std::string> device_paths) {
  return std::make_unique<LinuxDiskIdentity>(std::move(device_paths));
}

}  // namespace gamebox::platform::linux_
