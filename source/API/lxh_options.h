// lxhOptions: the options exchanged by lxhsSetOptions and lxhsGetOptions.
// No pointers, so the record keeps its 2844 bytes:
//
//   offset    0  i32        structSize (2844)
//             4  i16        BinaryFiles
//             6  i16        reserved
//             8  char[256]  BinaryFilterTextChars
//           264  i16        Hyphens
//           266  i16        reserved
//           268  char[512]  AlphabetName
//           780  u8         IndexNumbers (yes/no)
//           781  3 bytes    reserved
//           784  char[512]  NoiseWordFile
//          1296  char[512]  StemmingRulesFile
//          1808  i32        MaxWordsToRetrieve
//          1812  i32        MaxStoredFieldSize
//          1816  i32        TitleSize
//          1820  1024 bytes reserved
#pragma once

#include <assert.h>
#include <stdint.h>
#include <string.h>

typedef struct lxhOptions lxhOptions;

#pragma pack(push, 1)
struct lxhOptions {
  int32_t structSize;
  int16_t BinaryFiles;
  int16_t reserved1;
  char BinaryFilterTextChars[256];
  int16_t Hyphens;
  int16_t reserved2;
  char AlphabetName[512];
  uint8_t IndexNumbers;
  uint8_t reserved3[3];
  char NoiseWordFile[512];
  char StemmingRulesFile[512];
  int32_t MaxWordsToRetrieve;
  int32_t MaxStoredFieldSize;
  int32_t TitleSize;
  uint8_t reserved4[1024];

#ifdef __cplusplus
  lxhOptions() {
    memset(static_cast<void*>(this), 0, sizeof(*this));
    structSize = sizeof(*this);
  }  // zeroed, structSize set
#endif
};
#pragma pack(pop)

static_assert(sizeof(lxhOptions) == 2844, "lxhOptions is a 2844-byte record");
