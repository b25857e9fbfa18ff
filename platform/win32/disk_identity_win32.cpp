/*
 * Reads the first disk's identify data by two routes: a SMART request to the physical drive, then
 * a miniport request to the first SCSI port. Each route opens its device, sends the command and
 * accepts the answer only when the driver returned the full 512 bytes. A failure at any point
 * gives an empty optional, which lets the second route run or tells the caller that neither
 * worked.
 */
#include <windows.h>

#include <ntddscsi.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "platform/win32/undef_windows_macros.h"

#include "platform/win32/win32_services.h"

namespace gamebox::platform::win32 {
namespace {

// The SCSI miniport's identify request (the disk drivers' "SCSIDISK" interface).
constexpr DWORD kScsiMiniportIdentify = 0x001B0501;     // FILE_DEVICE_SCSI << 16 | 0x0501
constexpr DWORD kIdentifyBytes = IDENTIFY_BUFFER_SIZE;  // 256 words

// Owns one open device. Copying is deleted because two owners would close the same handle twice.
class Handle {
 public:
  // The device requests below need both read and write access; where that is refused, the open
  // fails and valid() is false.
  explicit Handle(const wchar_t* path)
      : handle_(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr)) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so a null test would let a
  // failed open through.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// The caller must have checked that 512 bytes are there. Copying also avoids reading words in
// place from a byte buffer.
IdentifyWords WordsFrom(const unsigned char* bytes) {
  IdentifyWords words{};
  std::memcpy(words.data(), bytes, kIdentifyBytes);
  return words;
}

// IDENTIFY DEVICE (or IDENTIFY PACKET DEVICE for an ATAPI drive) through SMART.
std::optional<IdentifyWords> ReadThroughSmart() {
  Handle drive(L"\\\\.\\PhysicalDrive0");
  if (!drive.valid()) return std::nullopt;
  GETVERSIONINPARAMS version{};
  DWORD returned = 0;
  BYTE command = ID_CMD;
  if (DeviceIoControl(drive.get(), SMART_GET_VERSION, nullptr, 0, &version, sizeof version, &returned, nullptr)) {
    if (version.bIDEDeviceMap & 0x10) command = ATAPI_ID_CMD;  // drive 0 is a packet device
  }
  SENDCMDINPARAMS in{};
  in.cBufferSize = kIdentifyBytes;
  in.irDriveRegs.bSectorCountReg = 1;
  in.irDriveRegs.bSectorNumberReg = 1;
  in.irDriveRegs.bDriveHeadReg = 0xA0;  // master
  in.irDriveRegs.bCommandReg = command;
  in.bDriveNumber = 0;
  std::vector<unsigned char> out(sizeof(SENDCMDOUTPARAMS) + kIdentifyBytes);
  if (!DeviceIoControl(drive.get(), SMART_RCV_DRIVE_DATA, &in, sizeof in, out.data(), static_cast<DWORD>(out.size()),
                       &returned, nullptr)) {
    return std::nullopt;
  }
  const auto* result = reinterpret_cast<const SENDCMDOUTPARAMS*>(out.data());
  // The data starts 16 bytes into the packed struct, so a full answer has at least 16 + 512 = 528
  // bytes. A shorter one would leave zeros from the vector in the words.
  if (returned < offsetof(SENDCMDOUTPARAMS, bBuffer) + kIdentifyBytes) return std::nullopt;
  return WordsFrom(result->bBuffer);
}

// The same request through the SCSI port's miniport, for drives behind a SCSI driver.
std::optional<IdentifyWords> ReadThroughScsiMiniport() {
  Handle port(L"\\\\.\\Scsi0:");
  if (!port.valid()) return std::nullopt;
  // One buffer serves both ways: the header and input parameters go out, and the driver writes its
  // header and output parameters over them.
  std::vector<unsigned char> buffer(sizeof(SRB_IO_CONTROL) + sizeof(SENDCMDOUTPARAMS) + kIdentifyBytes);
  auto* control = reinterpret_cast<SRB_IO_CONTROL*>(buffer.data());
  control->HeaderLength = sizeof(SRB_IO_CONTROL);
  std::memcpy(control->Signature, "SCSIDISK", 8);
  control->Timeout = 10000;
  // Counts only what follows the 28-byte header: 557 - 28 = 529.
  control->Length = static_cast<ULONG>(buffer.size() - sizeof(SRB_IO_CONTROL));
  control->ControlCode = kScsiMiniportIdentify;
  auto* in = reinterpret_cast<SENDCMDINPARAMS*>(buffer.data() + sizeof(SRB_IO_CONTROL));
  in->cBufferSize = kIdentifyBytes;
  in->irDriveRegs.bSectorCountReg = 1;
  in->irDriveRegs.bSectorNumberReg = 1;
  in->irDriveRegs.bDriveHeadReg = 0xA0;
  in->irDriveRegs.bCommandReg = ID_CMD;
  in->bDriveNumber = 0;
  DWORD returned = 0;
  // The input struct ends in a one-byte data placeholder, left out as this command sends no data:
  // 28 + 33 - 1 = 60.
  const DWORD in_size = sizeof(SRB_IO_CONTROL) + sizeof(SENDCMDINPARAMS) - 1;
  if (!DeviceIoControl(port.get(), IOCTL_SCSI_MINIPORT, buffer.data(), in_size, buffer.data(),
                       static_cast<DWORD>(buffer.size()), &returned, nullptr)) {
    return std::nullopt;
  }
  // The reply's header comes before the output parameters here, so the data starts at 28 + 16 = 44
  // and a full answer needs 556 bytes.
  const std::size_t data_at = sizeof(SRB_IO_CONTROL) + offsetof(SENDCMDOUTPARAMS, bBuffer);
  if (returned < data_at + kIdentifyBytes) return std::nullopt;
  return WordsFrom(buffer.data() + data_at);
}

class Win32Disk final : public DiskIdentity {
 public:
  std::optional<IdentifyWords> ReadFirstDisk() override {
    if (auto words = ReadThroughSmart()) return words;
    return ReadThroughScsiMiniport();
  }
};

}  // namespace

std::unique_ptr<DiskIdentity> CreateDiskIdentity() { return std::make_unique<Win32Disk>(); }

}  // namespace gamebox::platform::win32
