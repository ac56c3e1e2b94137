#pragma once
// The operations of the VexaLink32W driver library (vexalink.h) as an interface, so the cores can be tested
// against a fake driver (tests/support/fake_driver.h). DriverBinding implements it on the loaded library.
// Method names are the library's own, arguments in the library's order.

#include <cstdint>

namespace kelvane::link {

class DriverApi {
 public:
  virtual ~DriverApi() = default;

  // Devices
  virtual int32_t DrvNumberOfDevices() = 0;
  virtual int32_t DrvDeviceNumber(int32_t index) = 0;
  virtual int32_t DrvDeviceDescription(int32_t index, char* buffer, int32_t capacity) = 0;
  virtual int32_t OpenVexaDevice(int32_t device) = 0;
  virtual int32_t CloseVexaDevice(int32_t device) = 0;
  virtual int32_t VexaGetVexaType(int32_t device) = 0;
  virtual int32_t VexaGetLocation(int32_t device) = 0;

  // Command exchange
  virtual int32_t VexaGetResponseA(int32_t device, char* reply, int32_t capacity, const char* command) = 0;
  virtual int32_t VexaSendCharA(int32_t device, int32_t character) = 0;
  virtual int32_t VexaSendLineA(int32_t device, const char* line) = 0;
  virtual int32_t VexaGetLineA(int32_t device, char* buffer, int32_t capacity) = 0;
  virtual int32_t LockVexa(int32_t device) = 0;
  virtual int32_t ReleaseVexa(int32_t device) = 0;
  virtual void VexaFlush(int32_t device) = 0;
  virtual int32_t VexaSave(int32_t device, const char* line) = 0;
  virtual int32_t VexaReset(int32_t device, const char* line) = 0;
  virtual int32_t VexaDownloadA(int32_t device, int32_t reserved1, int32_t reserved2, int32_t reserved3,
                                const char* path, int32_t macro, int32_t map, int32_t log,
                                int32_t download) = 0;

  // I-variables
  virtual int16_t VexaGetIVariable(int32_t device, int32_t number, int16_t defaultValue) = 0;
  virtual int32_t VexaGetIVariableLong(int32_t device, int32_t number, int32_t defaultValue) = 0;
  virtual void VexaSetIVariable(int32_t device, int32_t number, int32_t value) = 0;
  virtual int32_t compare_Ivar(int32_t device, int32_t number, const char* value) = 0;

  // Status of a motor (motorIndex = motor number - 1); 1 when true
  virtual int32_t VexaAmpEnabled(int32_t device, int32_t motorIndex) = 0;
  virtual int32_t VexaAmpFault(int32_t device, int32_t motorIndex) = 0;
  virtual int32_t VexaOnPositiveLimit(int32_t device, int32_t motorIndex) = 0;
  virtual int32_t VexaOnNegativeLimit(int32_t device, int32_t motorIndex) = 0;

  // Logging
  virtual void VexaSetCommandLogging(int32_t device, int32_t on, const char* fileName) = 0;
  virtual void VexaCommandLog(int32_t device, const char* text) = 0;

  // Helpers
  virtual int32_t ConvertToHex(int32_t value, char* buffer, int32_t capacity) = 0;
};

}  // namespace kelvane::link
